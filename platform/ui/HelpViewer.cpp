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

// The document and the page of a display command's file ("document::page" for a topic).
std::pair<std::string, std::string> helpDocumentAndPage(std::string_view file) {
  const size_t pageMark = file.find("::");
  if (pageMark == std::string_view::npos) return {std::string(file), std::string()};
  return {std::string(file.substr(0, pageMark)), std::string(file.substr(pageMark + 2))};
}

// A program that ended by itself (one that handed the document to a program already running, say)
// is no window of ours any more.
void forgetEndedViewers() {
  std::erase_if(helpViewers(), [](const OpenHelpViewer& viewer) {
    if (viewer.process <= 0 || plat::shell::leaderRunning(viewer.process)) return false;
    plat::shell::endProcessGroup(viewer.process);
    return true;
  });
}

void closeHelpViewers() {
  for (const OpenHelpViewer& viewer : helpViewers())
    if (viewer.process > 0) plat::shell::endProcessGroup(viewer.process);
  helpViewers().clear();
}

// Ends the window's program when it has one and starts one at the window's page in its place.
bool startHelpViewer(OpenHelpViewer& viewer) {
  if (viewer.process > 0) plat::shell::endProcessGroup(viewer.process);
  viewer.process = plat::shell::openInDesktopGroup(helpPageAddress(viewer.document, viewer.page));
  return viewer.process > 0;
}

// A document already shown keeps its window: its contents and index are that window's, and a
// topic moves it to the topic's page.
bool showHelpDocument(std::string_view file, bool records) {
  auto [document, page] = helpDocumentAndPage(file);
  if (document.empty()) return false;
  if (!records) forgetEndedViewers();
  std::vector<OpenHelpViewer>& viewers = helpViewers();
  for (auto it = viewers.begin(); it != viewers.end(); ++it) {
    if (it->document != document) continue;
    if (page.empty() || it->page == page) return true;
    it->page = std::move(page);
    if (records || startHelpViewer(*it)) return true;
    viewers.erase(it);
    return false;
  }
  OpenHelpViewer viewer{std::move(document), std::move(page), -1};
  if (!records && !startHelpViewer(viewer)) return false;
  viewers.push_back(std::move(viewer));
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
  return !file.empty() && plat::shell::openInDesktop(std::string(file));
}

std::string helpPageAddress(std::string_view document, std::string_view page) {
  if (page.empty()) return std::string(document);
  while (!page.empty() && page.front() == '/') page.remove_prefix(1);
  return "ms-its:" + std::string(document) + "::/" + std::string(page);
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
