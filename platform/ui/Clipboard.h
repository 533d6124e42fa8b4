// The in-process clipboard: CF_TEXT (UTF-8 bytes, with the terminating zero callers put there)
// and formats registered by name. It is opened by a window (or none), emptied to take
// ownership, filled and closed, as the Windows calls do; a back end may mirror it to the
// desktop's clipboard.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/ControlConstants.h"
#include "platform/ui/WinConstants.h"

namespace plat::ui {

class Clipboard {
 public:
  // Fails while it is open (the calls come from the one UI thread: an open that was never
  // closed is a caller's fault, and refusing keeps the other caller from writing into it).
  bool open(Hwnd owner);
  bool close();
  bool isOpen() const { return opened; }
  // Drops every format; the opener becomes the owner. Only while open.
  bool empty();
  Hwnd owner() const {
    importForeign();
    return ownerWindow;
  }
  // Only while open; replaces the data of that format.
  bool setData(uint32_t format, std::string_view bytes);
  // Only while open; none when the format is not there.
  std::optional<std::string> getData(uint32_t format) const;
  // Also while closed: another program's data is fetched then to tell.
  bool isFormatAvailable(uint32_t format) const;
  std::vector<uint32_t> formats() const;
  // The same name (letter case aside) gives the same id, from 0xC000 up; 0 for an empty name.
  uint32_t registerFormat(std::string_view name);
  std::string formatName(uint32_t format) const;

  // Text without the terminating zero, for the controls' cut, copy and paste.
  bool putText(Hwnd owner, std::string_view text);
  std::optional<std::string> takeText(Hwnd owner);

 private:
  // What another program holds on the desktop's clipboard replaces ours, fetched when first
  // read after an open (a copy of ours empties it unread).
  void importForeign() const;

  bool opened = false;
  bool taken = false;  // emptied since it was opened
  mutable bool importPending = false;
  Hwnd opener;
  mutable Hwnd ownerWindow;
  mutable std::map<uint32_t, std::string> data;
  std::vector<std::string> names;  // registered formats by id - 0xC000
  mutable uint32_t sequence = 0;
};

// The running layer's clipboard (a closed, refusing one without the layer).
Clipboard& clipboard();

bool openClipboard(Hwnd owner);
bool closeClipboard();
bool emptyClipboard();
bool setClipboardData(uint32_t format, std::string_view bytes);
std::optional<std::string> getClipboardData(uint32_t format);
bool isClipboardFormatAvailable(uint32_t format);
uint32_t registerClipboardFormat(std::string_view name);

// The layer's start and end: the shell's text clipboard is served by this one while it runs.
void serveTextClipboard(bool on);

}  // namespace plat::ui
