// The file and colour dialogs: the installed provider first, then an external helper program
// (zenity or kdialog, started with an argument vector: nothing of the request passes a shell),
// then the headless script, else cancel with one alert.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

#include "platform/shell/Shell.h"
#include "platform/ui/DialogSettings.h"

namespace plat::ui {

namespace {

// Upper bound, in milliseconds, on one wait in runHelper; between waits it checks the helper's
// exit and pumps messages, so a larger value makes our windows repaint less smoothly.
constexpr int kPollMs = 10;

std::atomic<int32_t> helpersRunning{0};

// Counts a helper while it runs.
struct HelperCount {
  HelperCount() { helpersRunning.fetch_add(1); }
  ~HelperCount() { helpersRunning.fetch_sub(1); }
  // A copy would lower the count twice for one start, so copying is off.
  HelperCount(const HelperCount&) = delete;
  HelperCount& operator=(const HelperCount&) = delete;
};

// Joins folder and name with exactly one added slash when the folder lacks it: "/a" and "b.wav"
// give "/a/b.wav". An empty name leaves "/a/", whose trailing slash marks a folder to start in.
std::string startPath(const FileDialogRequest& r) {
  if (r.folder.empty()) return r.name;
  const bool slash = r.folder.back() == '/';
  return r.folder + (slash ? "" : "/") + r.name;
}

// "*.wav;*.aif" as the words "*.wav *.aif".
std::string patternWords(const std::string& patterns) {
  std::string out;
  size_t from = 0;
  // The test is <= so that the last word, which no semicolon follows, is handled like the rest;
  // from then becomes size + 1 and the loop ends. For "*.wav; *.aif" the words start at 0 and 6,
  // and the blank before the second is trimmed.
  while (from <= patterns.size()) {
    size_t end = patterns.find(';', from);
    if (end == std::string::npos) end = patterns.size();
    std::string word = patterns.substr(from, end - from);
    while (!word.empty() && word.front() == ' ') word.erase(word.begin());
    while (!word.empty() && word.back() == ' ') word.pop_back();
    if (!word.empty()) out += (out.empty() ? "" : " ") + word;
    from = end + 1;
  }
  return out;
}

// The helpers show their first filter: the preselected one leads, the others follow in order.
std::vector<const FileFilter*> preselectedFirst(const FileDialogRequest& r) {
  std::vector<const FileFilter*> out;
  // filterIndex counts from zero here. A negative or too large index falls back to the first
  // filter. The returned pointers refer into the request, so it must outlive them.
  const size_t lead = r.filterIndex > 0 && static_cast<size_t>(r.filterIndex) < r.filters.size() ? static_cast<size_t>(r.filterIndex) : 0;
  if (!r.filters.empty()) out.push_back(&r.filters[lead]);
  for (size_t i = 0; i < r.filters.size(); ++i)
    if (i != lead) out.push_back(&r.filters[i]);
  return out;
}

bool onPath(const char* name, std::string& found) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::string all(path);
  size_t from = 0;
  while (from <= all.size()) {
    size_t end = all.find(':', from);
    if (end == std::string::npos) end = all.size();
    const std::string candidate = all.substr(from, end - from) + "/" + name;
    // Empty PATH entries stand for the current directory by convention; end > from skips them, so
    // a helper lying in the working directory is not picked up that way.
    if (end > from && access(candidate.c_str(), X_OK) == 0) {
      found = candidate;
      return true;
    }
    from = end + 1;
  }
  return false;
}

void alertOnce(const FileDialogRequest& request) {
  DialogSettings* d = dialogSettings();
  if (!d || d->alerted) return;
  // Set before the box opens, so that a dialog requested while the box is still up does not raise
  // a second one.
  d->alerted = true;
  messageBox(request.owner, "No file dialog is available. Install zenity or kdialog to choose files.", "Files",
             MB_OK | MB_ICONWARNING);
}

// Runs the helper while the loop keeps our windows painting; none when it cannot be started.
std::optional<FileDialogResult> runHelper(const std::string& program, DialogHelperKind kind, const FileDialogRequest& request) {
  int fd = -1;
  const pid_t pid = plat::shell::spawnProgramWithOutput(program, dialogHelperArguments(kind, request), &fd);
  // No value means the helper did not start, which makes runFileDialog show its alert. A cancelled
  // dialog is a real result without paths, and no alert follows it.
  if (pid < 0) return std::nullopt;
  // Modal to its owner: the owner's window takes no input while the helper runs.
  const Hwnd top = request.owner ? getAncestor(request.owner, GA_ROOT) : Hwnd();
  // Remembered so that an owner that was already disabled, for instance by another modal dialog,
  // is not enabled when this one ends.
  const bool ownerWasEnabled = top && isWindowEnabled(top);
  if (ownerWasEnabled) enableWindow(top, false);
  std::string output;
  int status = -1;
  {
    const HelperCount counted;
    LoopScope scope("the file dialog helper");
    char chunk[4096];
    bool cancelled = false;
    for (;;) {
      // Takes whatever output is ready before looking at the exit status, so long selections do
      // not pile up unread. An interrupted read is retried; end of output or another error leaves
      // the loop. The windows stay responsive only if the descriptor does not block.
      for (;;) {
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n > 0) output.append(chunk, static_cast<size_t>(n));
        if (n > 0 || (n < 0 && errno == EINTR)) continue;
        break;
      }
      status = plat::shell::processExitStatus(pid, false);
      if (status != -1) break;
      pollfd p{fd, POLLIN, 0};
      poll(&p, 1, kPollMs);
      Msg m;
      while (peekMessage(m, Hwnd(), 0, 0, PM_REMOVE)) {
        if (m.message == WM_QUIT) {
          // The quit is posted again so that the caller's own message loop also sees it. The break
          // below is needed with it: without leaving the pump, the same quit would be fetched and
          // reposted without end.
          postQuitMessage(static_cast<int32_t>(m.wParam));
          // A quit cancels the dialog as its Cancel would: the helper is asked to end, and the
          // loop ends with it.
          if (!cancelled) ::kill(pid, SIGTERM);
          // The reposted quit can come back on later passes while the helper is still closing;
          // this flag keeps the signal to one.
          cancelled = true;
          break;
        }
        translateMessage(m);
        dispatchMessage(m);
      }
    }
    // The helper may have written its answer between the last drain and its exit, so the rest is
    // read once more after the status is known.
    ssize_t n;
    while ((n = read(fd, chunk, sizeof chunk)) > 0) output.append(chunk, static_cast<size_t>(n));
  }
  close(fd);
  // Messages were dispatched while the helper ran, so the owner may have been destroyed in the
  // meantime.
  if (ownerWasEnabled && isWindow(top)) enableWindow(top, true);
  FileDialogResult result;
  result.filterIndex = request.filterIndex;
  // Any status but 0 counts as a cancel, whatever was printed.
  if (status != 0) return result;
  size_t from = 0;
  // One path per line: "/a/x\n/a/y\n" gives two paths. A last line without a newline still counts,
  // and empty lines are dropped.
  while (from < output.size()) {
    size_t end = output.find('\n', from);
    if (end == std::string::npos) end = output.size();
    if (end > from) result.paths.push_back(output.substr(from, end - from));
    from = end + 1;
  }
  if (request.mode != FileDialogMode::OpenMultiple && result.paths.size() > 1) result.paths.resize(1);
  // A helper that ends with 0 but prints no path is not accepted; tellListener depends on this
  // when it takes the first path.
  result.accepted = !result.paths.empty();
  return result;
}

// The folder, selection and type notifications an answered dialog gives its listener.
void tellListener(const FileDialogRequest& request, const FileDialogResult& result, FileDialogListener* listener) {
  if (!listener || !result.accepted) return;
  const std::string& first = result.paths.front();
  const size_t slash = first.find_last_of('/');
  std::string folder = request.mode == FileDialogMode::Folder ? first : slash == std::string::npos ? std::string() : first.substr(0, slash);
  // For "/b.wav" the slash is at 0 and the cut leaves an empty folder, so the root is put back. A
  // bare name without a slash sends no folder notification.
  if (folder.empty() && slash == 0) folder = "/";
  if (!folder.empty()) listener->folderChanged(folder);
  listener->selectionChanged(result.paths);
  // runHelper hands back the index it was given, so in this file this fires only for scripted
  // answers.
  if (result.filterIndex != request.filterIndex) listener->typeChanged(result.filterIndex);
}

}  // namespace

std::vector<std::string> dialogHelperArguments(DialogHelperKind kind, const FileDialogRequest& r) {
  std::vector<std::string> a;
  const bool save = r.mode == FileDialogMode::Save;
  const bool folder = r.mode == FileDialogMode::Folder;
  if (kind == DialogHelperKind::Zenity) {
    a.push_back("--file-selection");
    if (!r.title.empty()) a.push_back("--title=" + r.title);
    if (save) a.push_back("--save");
    if (save && r.overwritePrompt) a.push_back("--confirm-overwrite");
    if (folder) a.push_back("--directory");
    if (r.mode == FileDialogMode::OpenMultiple) {
      a.push_back("--multiple");
      // Zenity joins several paths with "|" by default; runHelper splits at newlines, so the two
      // must agree.
      a.push_back("--separator=\n");
    }
    if (!r.folder.empty() || !r.name.empty()) a.push_back("--filename=" + startPath(r));
    if (!folder) {
      for (const FileFilter* f : preselectedFirst(r)) a.push_back("--file-filter=" + f->description + " | " + patternWords(f->patterns));
    }
    return a;
  }
  if (!r.title.empty()) {
    a.push_back("--title");
    a.push_back(r.title);
  }
  if (r.mode == FileDialogMode::OpenMultiple) {
    a.push_back("--multiple");
    a.push_back("--separate-output");
  }
  a.push_back(folder ? "--getexistingdirectory" : save ? "--getsavefilename" : "--getopenfilename");
  const std::string start = startPath(r);
  // kdialog takes the start path and the filter by position. Without the "." an empty start would
  // let the filter be read as the path.
  a.push_back(start.empty() ? "." : start);
  if (!folder && !r.filters.empty()) {
    std::string filter;
    // Filters are separated by newlines, patterns before the description, as in "*.wav
    // *.aif|Audio"; zenity's form above has the description first.
    for (const FileFilter* f : preselectedFirst(r)) filter += (filter.empty() ? "" : "\n") + patternWords(f->patterns) + "|" + f->description;
    a.push_back(filter);
  }
  return a;
}

int32_t runningDialogHelpers() { return helpersRunning.load(); }

void setFileDialogProvider(FileDialogProvider provider) {
  if (DialogSettings* d = dialogSettings()) d->files = std::move(provider);
}

void setDialogHelper(std::string program, DialogHelperKind kind) {
  if (DialogSettings* d = dialogSettings()) {
    // The flag, not the text, says that a helper was chosen. Setting an empty program therefore
    // turns off the environment and PATH search and leads runFileDialog to the backend's script.
    d->helperSet = true;
    d->helper = std::move(program);
    d->helperKind = kind;
  }
}

namespace {

// The helper the environment names, when the layer's setting does not.
bool environmentHelper(std::string& program, DialogHelperKind& kind) {
  const char* named = std::getenv("VARNIX_FILE_DIALOG_HELPER");
  if (!named || !*named) return false;
  program = named;
  const size_t slash = program.find_last_of('/');
  // Looks at the file name alone: "/opt/kdialog/zenity" is searched from after the last slash and
  // counts as zenity. Any name without "kdialog" in it is driven with zenity's arguments.
  const bool kde = program.find("kdialog", slash == std::string::npos ? 0 : slash + 1) != std::string::npos;
  kind = kde ? DialogHelperKind::Kdialog : DialogHelperKind::Zenity;
  return true;
}

}  // namespace

bool dialogHelperPreferred() {
  DialogSettings* d = dialogSettings();
  std::string program;
  DialogHelperKind kind = DialogHelperKind::Zenity;
  return (d && d->helperSet) || environmentHelper(program, kind);
}

void clearDialogHelper() {
  if (DialogSettings* d = dialogSettings()) {
    d->helperSet = false;
    d->helper.clear();
  }
}

FileDialogResult runFileDialog(const FileDialogRequest& request, FileDialogListener* listener) {
  FileDialogResult cancelled;
  cancelled.filterIndex = request.filterIndex;
  DialogSettings* d = dialogSettings();
  if (!d) return cancelled;
  if (d->files) {
    // A provider that returns no value passes the request on to the helpers below. An answering
    // provider gets the listener itself, so tellListener is not called for it.
    if (std::optional<FileDialogResult> answer = d->files(request, listener)) return *answer;
  }
  WindowCore* core = ownerCore();
  std::string program;
  DialogHelperKind kind = d->helperKind;
  // The layer's setting wins over the environment, which wins over PATH, where zenity is tried
  // before kdialog. A headless backend skips the last two, so it starts a program only when one
  // was set explicitly.
  if (d->helperSet) {
    program = d->helper;
  } else if (core->back->kind() != BackendKind::Headless && !environmentHelper(program, kind)) {
    if (onPath("zenity", program)) kind = DialogHelperKind::Zenity;
    else if (onPath("kdialog", program)) kind = DialogHelperKind::Kdialog;
  }
  if (!program.empty()) {
    // If the helper cannot start, control falls to the alert; the backend's script is asked only
    // when there was no program at all.
    if (std::optional<FileDialogResult> answer = runHelper(program, kind, request)) {
      tellListener(request, *answer, listener);
      return *answer;
    }
  } else if (std::optional<FileDialogResult> scripted = core->back->scriptedFileDialog(request, listener)) {
    tellListener(request, *scripted, listener);
    return *scripted;
  }
  alertOnce(request);
  return cancelled;
}

void setColorDialogProvider(ColorDialogProvider provider) {
  if (DialogSettings* d = dialogSettings()) d->colors = std::move(provider);
}

ColorDialogResult chooseColor(const ColorDialogRequest& request) {
  ColorDialogResult cancelled;
  // The result of a cancel carries the request's own colours, so a caller that reads them
  // regardless sees no change.
  cancelled.color = request.initial;
  cancelled.custom = request.custom;
  DialogSettings* d = dialogSettings();
  if (!d) return cancelled;
  // Unlike a file provider, a colour provider cannot decline: its answer is final.
  if (d->colors) return d->colors(request);
  if (std::optional<ColorDialogResult> scripted = ownerCore()->back->scriptedColorDialog(request)) return *scripted;
  return cancelled;
}

}  // namespace plat::ui
