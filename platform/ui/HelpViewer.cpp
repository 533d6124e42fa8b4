#include "platform/ui/HelpViewer.h"

#include <set>
#include <utility>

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

// The viewer's sessions and its windows: one per document shown and not closed since.
std::set<uint32_t>& helpSessions() {
  static std::set<uint32_t> sessions;
  return sessions;
}

std::vector<OpenHelpViewer>& helpViewers() {
  static std::vector<OpenHelpViewer> viewers;
  return viewers;
}

std::string helpDocumentOf(std::string_view file) {
  const size_t pageMark = file.find("::");
  return std::string(pageMark == std::string_view::npos ? file : file.substr(0, pageMark));
}

// A program that ended by itself (one that handed the document to a program already running, say)
// is no window of ours any more.
void forgetEndedViewers() {
  std::erase_if(helpViewers(), [](const OpenHelpViewer& viewer) {
    if (viewer.process <= 0 || platform::shell::leaderRunning(viewer.process)) return false;
    platform::shell::endProcessGroup(viewer.process);
    return true;
  });
}

void closeHelpViewers() {
  for (const OpenHelpViewer& viewer : helpViewers())
    if (viewer.process > 0) platform::shell::endProcessGroup(viewer.process);
  helpViewers().clear();
}

// A document already shown keeps its window (a page inside it cannot be addressed from outside).
bool showHelpDocument(std::string_view file, bool records) {
  const std::string document = helpDocumentOf(file);
  if (document.empty()) return false;
  if (!records) forgetEndedViewers();
  for (const OpenHelpViewer& viewer : helpViewers())
    if (viewer.document == document) return true;
  OpenHelpViewer viewer{document, -1};
  if (!records) {
    viewer.process = platform::shell::openInDesktopGroup(document);
    if (viewer.process <= 0) return false;
  }
  helpViewers().push_back(std::move(viewer));
  return true;
}

}  // namespace

bool htmlHelp(Hwnd owner, std::string_view file, uint32_t command, uintptr_t data) {
  const bool records = helpViewerRecords();
  if (records)
    helpCallLog().push_back(HelpViewerCall{command, std::string(file), command == HH_INITIALIZE ? 0 : data, owner});
  switch (command) {
    case HH_INITIALIZE:
      ++helpViewerCookie;
      helpSessions().insert(helpViewerCookie);
      if (data) *reinterpret_cast<uint32_t*>(data) = helpViewerCookie;
      return true;
    case HH_UNINITIALIZE:
      return helpSessions().erase(static_cast<uint32_t>(data)) > 0;
    case HH_CLOSE_ALL:
      closeHelpViewers();
      return true;
    case HH_DISPLAY_TOPIC:
    case HH_DISPLAY_TOC:
    case HH_DISPLAY_INDEX:
      return showHelpDocument(file, records);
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

HelpViewerState helpViewerState() {
  forgetEndedViewers();
  return HelpViewerState{helpSessions().size(), helpViewers()};
}

namespace headless {

const std::vector<HelpViewerCall>& helpViewerCalls() { return helpCallLog(); }
void clearHelpViewerCalls() { helpCallLog().clear(); }

}  // namespace headless

}  // namespace plat::ui
