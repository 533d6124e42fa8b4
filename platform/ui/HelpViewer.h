// The help viewer and the shell's opening of documents, as the online help calls them: start and
// stop a session of the viewer (a cookie), close its windows, show a topic ("file::page"), the
// contents or the index of a help document, and open a document with its program. The viewer
// keeps one window per document shown until its windows are closed; a topic of a document already
// shown moves that window to the topic's page. The headless back end records the calls and its
// windows are records only; otherwise a window is the desktop's program started through an
// argument vector, as a process group of its own that closing ends: the contents and the index
// open the document itself, a topic its page as the address "ms-its:<document>::/<page>" that
// help viewers take. The desktop offers no way to steer a program already running, so a window
// moves to another page by being ended and started anew at it; a program that hands the document
// on and ends is no window of ours any more. User-interface thread only.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/Handle.h"

namespace plat::ui {

enum HelpCommand : uint32_t {
  HH_DISPLAY_TOPIC = 0x0000,
  HH_DISPLAY_TOC = 0x0001,
  HH_DISPLAY_INDEX = 0x0002,
  HH_CLOSE_ALL = 0x0012,
  HH_INITIALIZE = 0x001C,
  HH_UNINITIALIZE = 0x001D,
};

// HH_INITIALIZE writes the cookie through `data` (a uint32_t*), HH_UNINITIALIZE takes it as the
// value of `data`; the display commands take the file (with "::page" for a topic). Answers
// whether the call was carried out.
bool htmlHelp(Hwnd owner, std::string_view file, uint32_t command, uintptr_t data);
// The verb "open" on a document, from its folder. Answers whether its program was started.
bool shellOpen(Hwnd owner, std::string_view file, std::string_view folder);

struct HelpViewerCall {
  uint32_t command = 0;   // a HelpCommand, or kShellOpen
  std::string file;       // as given ("path::page" for a topic)
  uintptr_t data = 0;
  Hwnd owner;
  static constexpr uint32_t kShellOpen = 0xFFFF;
};

// One window of the viewer: its document, the page it shows (empty: the document's start) and,
// outside the headless layer, the program's process (group leader); -1 for a record.
struct OpenHelpViewer {
  std::string document;
  std::string page;
  pid_t process = -1;
};
// What the desktop's program is given to show a page of a compiled help document; the document
// itself for an empty page.
std::string helpPageAddress(std::string_view document, std::string_view page);
struct HelpViewerState {
  size_t sessions = 0;  // started and not stopped
  std::vector<OpenHelpViewer> windows;
};
HelpViewerState helpViewerState();

namespace headless {
// What the help viewer and the shell were asked, in order, since the last clear.
const std::vector<HelpViewerCall>& helpViewerCalls();
void clearHelpViewerCalls();
}  // namespace headless

}  // namespace plat::ui
