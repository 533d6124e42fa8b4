// Stand-in until the common dialogs subsystem is built.
// UCommonDialog's login prompt handed to its answerer, and its installation as the HTTP client's login dialog.
#include "framework/ui/windows/UCommonDialog.h"

#include <atomic>

#include "framework/runtime/FUrlHttpHandler.h"

namespace {

std::atomic<UCommonDialog::Answerer> answerer{nullptr};

bool loginPrompt(const char* title, const char* message, const char* name, const char* password, CmStr& outName,
                 CmStr& outPassword) {
  return UCommonDialog::runLoginDialog(title, message, name, password, outName, outPassword);
}

[[maybe_unused]] const FLoginPrompt installed = FUrlHttpHandler::setLoginPrompt(&loginPrompt);

}  // namespace

bool UCommonDialog::runLoginDialog(const char* title, const char* message, const char* initialName,
                                   const char* initialPassword, CmStr& outName, CmStr& outPassword) {
  Answerer answer = answerer.load();
  if (!answer) return false;
  CmStr name(initialName);
  CmStr password(initialPassword);
  if (!answer(title ? title : "", message ? message : "", name, password)) return false;
  outName = name;
  outPassword = password;
  return true;
}

UCommonDialog::Answerer UCommonDialog::setAnswerer(Answerer next) { return answerer.exchange(next); }
