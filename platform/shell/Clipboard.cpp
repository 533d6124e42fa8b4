// The text clipboard, in the process or behind an installed back end.
#include "platform/shell/Clipboard.h"

#include <mutex>

namespace plat::shell {
namespace {
std::mutex guard;
std::string held;
// Kept apart from the text so that an empty string that was set still counts as text, while a
// cleared clipboard does not.
bool holding = false;
const ClipboardBackend* installed = nullptr;
}  // namespace

// The pointer is stored, not the struct, so the back end must outlive its installation. Text held
// in the process stays there meanwhile and shows again after null is passed.
void setClipboardBackend(const ClipboardBackend* backend) {
  std::lock_guard<std::mutex> lock(guard);
  installed = backend;
}

bool clipboardHasText() {
  if (installed != nullptr) return installed->hasText();
  std::lock_guard<std::mutex> lock(guard);
  return holding;
}

bool getClipboardText(std::string& out) {
  if (installed != nullptr) return installed->getText(out);
  std::lock_guard<std::mutex> lock(guard);
  if (!holding) return false;
  out = held;
  return true;
}

bool setClipboardText(const std::string& text) {
  if (installed != nullptr) return installed->setText(text);
  std::lock_guard<std::mutex> lock(guard);
  held = text;
  holding = true;
  return true;
}

bool clearClipboard() {
  if (installed != nullptr) return installed->clear();
  std::lock_guard<std::mutex> lock(guard);
  held.clear();
  holding = false;
  return true;
}

}  // namespace plat::shell
