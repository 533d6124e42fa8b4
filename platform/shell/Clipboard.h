// The text clipboard: kept in the process until a display's clipboard stands behind it.
#pragma once

#include <string>

namespace plat::shell {

// A display layer that owns a real clipboard installs these; null restores the in-process one.
struct ClipboardBackend {
  bool (*hasText)();
  bool (*getText)(std::string& out);
  bool (*setText)(const std::string& text);
  bool (*clear)();
};
void setClipboardBackend(const ClipboardBackend* backend);

bool clipboardHasText();
// False when the clipboard holds no text.
bool getClipboardText(std::string& out);
bool setClipboardText(const std::string& text);
bool clearClipboard();

}  // namespace plat::shell