// What this library hands to the controller below it: the progress window of its hook, the window
// manager's restoring flag, and, while a controller runs, the message box of the window layer and
// the delivery of alerts that other threads ask for.
#include <atomic>

#include "framework/runtime/FAlertFromThread.h"
#include "framework/desk/windows/dialogs/UAlertPresenter.h"
#include "framework/desk/windows/dialogs/UProgressBar.h"
#include "framework/desk/windows/dialogs/UProgressDialog.h"
#include "framework/desk/windows/layouts/UWindowManager.h"
#include "framework/ui/windows/controller/UControllerHooks.h"
#include "platform/ui/Dialogs.h"

namespace {

// The controller's progress window: Abort or Esc also raise the controller's flag.
class UHeldProgressDialog final : public UProgressDialog {
 public:
  UHeldProgressDialog(const char* title, std::atomic<bool>& held)
      : UProgressDialog(title, nullptr, UProgressBar::kIndeterminate), held(held) {
    setCancelFlag(&own);
  }

 protected:
  void cancel() override {
    UProgressDialog::cancel();
    held.store(true);
  }

 private:
  std::atomic<bool>& held;
  uint8_t own = 0;
};

class UAlertProgressHooks final : public UControllerHooks {
 public:
  UWindow* openProgress(const char* title, std::atomic<bool>& cancel) override {
    auto* dialog = new UHeldProgressDialog(title, cancel);
    dialog->open();
    return dialog;
  }
  void closeProgress(UWindow* dialog) override {
    if (!dialog) return;
    dialog->close();
    dialog->release();
  }
  bool isRestoringLayout() override {
    const UWindowManager* manager = UWindowManager::existing();
    return manager && manager->isRestoring();
  }
  // A handler the program installed before (a tool's own answers) stays.
  void controllerStarted() override {
    FAlertFromThread::attachUserInterfaceThread();
    ownsMessageBox = !plat::ui::hasMessageBoxHandler();
    if (ownsMessageBox) plat::ui::setMessageBoxHandler(&alertMessageBox);
    UControllerHooks::controllerStarted();
  }
  void controllerStopping() override {
    UControllerHooks::controllerStopping();
    if (ownsMessageBox) plat::ui::setMessageBoxHandler(nullptr);
    ownsMessageBox = false;
    FAlertFromThread::detachUserInterfaceThread();
  }

 private:
  bool ownsMessageBox = false;
};

UAlertProgressHooks alertProgressHooks;
[[maybe_unused]] const bool alertProgressHooksInstalled = (UControllerHooks::chain(&alertProgressHooks), true);

}  // namespace
