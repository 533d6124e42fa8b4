#include "platform/ui/HelpViewer.h"

#include "platform/shell/Shell.h"
#include "platform/ui/WindowCore.h"

namespace plat::ui {

namespace {

std::vector<HelpViewerCall>& helpCallLog() {
  static std::vector<HelpViewerCall> calls;
  return calls;
}

bool helpViewerRecords() {
  WindowCore* core = ownerCore();
  return !core || core->back->kind() == BackendKind::Headless;
}

uint32_t helpViewerCookie = 0;

bool openHelpDocument(std::string_view file) {
  const size_t pageMark = file.find("::");
  const std::string document(pageMark == std::string_view::npos ? file : file.substr(0, pageMark));
  return !document.empty() && platform::shell::openInDesktop(document);
}

}  // namespace

bool htmlHelp(Hwnd owner, std::string_view file, uint32_t command, uintptr_t data) {
  if (command == HH_INITIALIZE) {
    ++helpViewerCookie;
    if (data) *reinterpret_cast<uint32_t*>(data) = helpViewerCookie;
  }
  if (helpViewerRecords()) {
    helpCallLog().push_back(HelpViewerCall{command, std::string(file), command == HH_INITIALIZE ? 0 : data, owner});
    return true;
  }
  switch (command) {
    case HH_INITIALIZE:
    case HH_UNINITIALIZE:
    case HH_CLOSE_ALL:
      // The desktop's program is a process of its own, which outlives and is not closed by us.
      return true;
    case HH_DISPLAY_TOPIC:
    case HH_DISPLAY_TOC:
    case HH_DISPLAY_INDEX:
      return openHelpDocument(file);
    default:
      return false;
  }
}

bool shellOpen(Hwnd owner, std::string_view file, std::string_view folder) {
  (void)folder;
  if (helpViewerRecords()) {
    helpCallLog().push_back(HelpViewerCall{HelpViewerCall::kShellOpen, std::string(file), 0, owner});
    return true;
  }
  return !file.empty() && platform::shell::openInDesktop(std::string(file));
}

namespace headless {

const std::vector<HelpViewerCall>& helpViewerCalls() { return helpCallLog(); }
void clearHelpViewerCalls() { helpCallLog().clear(); }

}  // namespace headless

}  // namespace plat::ui
