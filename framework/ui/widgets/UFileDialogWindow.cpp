// The framework's own file dialog and the provider it gives the window layer on a display.
#include "framework/ui/widgets/UFileDialogWindow.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

#include "framework/ui/graphics/ITranslator.h"
#include "framework/ui/graphics/UDrawDevice.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/windows/controls/ULabel.h"
#include "framework/ui/windows/controls/UTextEdit.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "framework/ui/widgets/UCheckBox.h"
#include "framework/ui/widgets/UColumnList.h"
#include "framework/ui/widgets/UDisplayDialogHooks.h"
#include "framework/ui/widgets/UMatrixView.h"
#include "framework/ui/widgets/UOptionMenu.h"
#include "framework/ui/widgets/UStringList.h"
#include "framework/ui/windows/UWindowDisabler.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/Window.h"

namespace ui = plat::ui;

namespace {

// The list's window actions (double click or Return, and Escape) and the dialog's own controls.
constexpr int32_t kFileListDefault = 1;
// The list's actions arrive in update as tags too, so the dialog's own tags start at 100, clear of
// 1 and -1.
constexpr int32_t kFileListCancel = -1;
enum FileDialogTag : int32_t { kOkTag = 100, kCancelTag, kUpTag, kCreateTag, kTypeTag, kHiddenTag };

// A label ends at the margin plus 95 and the fields start at kFieldLeft, 105, so a margin above 10
// would make them overlap.
constexpr int32_t kFileLabelWidth = 95;
constexpr int32_t kSizeColumnWidth = 80;
constexpr int32_t kDateColumnWidth = 120;
constexpr int32_t kFileCellMargin = 4;
// The dialog's style bit that has its text fields hand Return and Escape on to it: Return in the
// name field saves.
constexpr uint32_t kPassesReturn = 0x80000000u;

// The innermost dialog run by provide; a dialog opened from within another one hides the outer
// until it returns.
UFileDialogWindow* currentFileDialog = nullptr;

const char* fileDialogText(const char* key) { return ITranslator::get().translate(key); }

// "/a/b" gives "/a"; "/a", "/" and a name without a slash all give "/", so repeated calls always
// end at the root.
std::string fileParentOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return path.substr(0, slash);
}

// "/a//" becomes "/a", while "/" keeps its only slash.
std::string fileWithoutSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// stat follows links, so a link to a folder counts as a folder.
bool fileIsFolder(const std::string& path) {
  struct stat st {};
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// lstat looks at the link itself, so a link that leads nowhere still counts as existing and is
// asked about before it is replaced.
bool fileExists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

// Case folded in ASCII only: UTF-8 names keep their byte order after the letters they share.
int fileCompareNames(const std::string& a, const std::string& b) {
  const int folded = strcasecmp(a.c_str(), b.c_str());
  // Names equal but for case, such as "README" and "readme", fall back to the byte order, so only
  // identical names compare equal.
  return folded != 0 ? folded : a.compare(b);
}

// On a display the framework's dialog is the window layer's first file dialog.
UDisplayDialogHooks fileDialogHooks([](bool install) {
  ui::setFileDialogProvider(install ? ui::FileDialogProvider(&UFileDialogWindow::provide) : nullptr);
});

}  // namespace

// --- The list's cell source ------------------------------------------------------------------------

class UFileDialogWindow::ListDef final : public UMatrixDef {
 public:
  // The pointer back is not owned. The dialog's destructor sets it to null, which is why each
  // method tests it first.
  explicit ListDef(UFileDialogWindow* dialog) : dialog(dialog) {}

  bool drawCell(UDrawDevice& device, const URectCoords& cell, int32_t column, int32_t row) override {
    if (!dialog || row < 0 || row >= static_cast<int32_t>(dialog->entries.size())) return false;
    const UFileDialogEntry& e = dialog->entries[static_cast<size_t>(row)];
    switch (column) {
      case kNameColumn:
        // The slash marks a folder on screen only; the entry's name stays without it, as rowOf and
        // pathOf need it.
        device.drawTextInRect((e.folder ? e.name + "/" : e.name).c_str(), cell, UDrawDevice::kAlignLeft, kFileCellMargin);
        return true;
      case kSizeColumn:
        // A folder or an entry with no known size leaves the cell blank but still counts as drawn.
        if (!e.folder && e.known) device.drawTextInRect(sizeText(e.size).c_str(), cell, UDrawDevice::kAlignRight, kFileCellMargin);
        return true;
      case kDateColumn:
        if (e.known) device.drawTextInRect(dateText(e.modified).c_str(), cell, UDrawDevice::kAlignLeft, kFileCellMargin);
        return true;
      default:
        return false;
    }
  }

  const char* getRowText(int32_t row) override {
    if (!dialog || row < 0 || row >= static_cast<int32_t>(dialog->entries.size())) return nullptr;
    // The pointer leads into the entry's own string and holds only until showFolder replaces the
    // entries.
    return dialog->entries[static_cast<size_t>(row)].name.c_str();
  }

  bool rowSelected(int32_t /*row*/) override {
    // Selecting and deselecting both end here; selectionMoved compares the whole selection with
    // the last one, so repeated calls for one change do no harm.
    if (dialog) dialog->selectionMoved();
    return true;
  }
  bool rowDeselected(int32_t /*row*/) override {
    if (dialog) dialog->selectionMoved();
    return true;
  }

  UFileDialogWindow* dialog;
};

// --- Dialog ----------------------------------------------------------------------------------------

UFileDialogWindow::UFileDialogWindow(const ui::FileDialogRequest& given, ui::FileDialogListener* listener)
    : UModalDialog(URectCoords{0, 0, kWidth, kHeight + (listener ? std::max(0, listener->embeddedViewHeight()) : 0)},
                   kPassesReturn, nullptr),
      request(given),
      listener(listener) {
  // The frame was made kHeight plus the listener's height, so a listener that wants 100 gives a
  // frame of 460 and 100 here, without asking it again.
  embeddedHeight = getFrame().height() - kHeight;
  const char* fallback = request.mode == ui::FileDialogMode::Save     ? "Save"
                         : request.mode == ui::FileDialogMode::Folder ? "Select directory"
                                                                      : "Select";
  setTitle(request.title.empty() ? fileDialogText(fallback) : request.title.c_str());
  const int32_t filters = static_cast<int32_t>(request.filters.size());
  // An index outside the filters falls back to the first one. With no filters this is 0 as well,
  // and the places that use it check it against the count.
  filterIndex = request.filterIndex >= 0 && request.filterIndex < filters ? request.filterIndex : 0;
  result.filterIndex = request.filterIndex;
  // Must come before showFolder, which fills the list and labels made here and passes over those
  // that are still null.
  build();
  // The requested folder, or the nearest one that exists; else the home folder.
  std::string start = fileWithoutSlashes(request.folder);
  while (!start.empty() && start != "/" && !fileIsFolder(start)) start = fileParentOf(start);
  // With "/home/u/gone/x" the loop above tries "/home/u/gone" and then "/home/u". Only an empty
  // request, or a root that is not usable, leads to the home folder, and a missing HOME to "/".
  if (start.empty() || !fileIsFolder(start)) {
    const char* home = std::getenv("HOME");
    start = home && fileIsFolder(home) ? fileWithoutSlashes(home) : "/";
  }
  showFolder(start);
  if (!request.name.empty()) {
    if (nameField) nameField->setText(request.name.c_str());
    // When saving, the name only goes into the field; in the other modes its row is also selected
    // and scrolled to, if the folder lists it.
    if (const int32_t row = rowOf(request.name); row >= 0 && request.mode != ui::FileDialogMode::Save) {
      list->selectRow(row);
      list->scrollCellVisible(0, row);
    }
  }
  // provide puts the closing position in its answer, so a caller can hand it back here to reopen
  // the dialog in the same place.
  if (request.position) {
    setPosition(UPointCoords{request.position->x, request.position->y});
    setStateApplied(true);
    positionRestored = true;
  }
}

UFileDialogWindow::~UFileDialogWindow() {
  // provide puts the outer dialog back before it releases this one, so this matters only for a
  // dialog destroyed while it is still the current one.
  if (currentFileDialog == this) currentFileDialog = nullptr;
  // Once the pointer is null the cell source answers as for an empty list and cannot reach members
  // that are being destroyed.
  if (list)
    if (auto* def = dynamic_cast<ListDef*>(list->getMatrixDef())) def->dialog = nullptr;
  // Gives up the dialog's own reference to the value; build makes none in the folder mode, so it
  // is null there.
  cmRelease(typeValue);
}

UFileDialogWindow* UFileDialogWindow::getCurrent() { return currentFileDialog; }

void UFileDialogWindow::build() {
  UScheme* scheme = getScheme();
  const int32_t m = scheme->getMetric(UScheme::kMargin);
  const int32_t f = scheme->getMetric(UScheme::kDataFieldHeight);
  const int32_t bh = scheme->getMetric(UScheme::kButtonHeight);
  const int32_t bw = scheme->getMetric(UScheme::kButtonWidth);
  const int32_t w = getFrame().width();
  const int32_t bottom = kHeight;  // the controls end here; the embedded view lies below
  const bool folderMode = request.mode == ui::FileDialogMode::Folder;
  const bool save = request.mode == ui::FileDialogMode::Save;
  // The lines are spaced by the taller of a field and a button, so either fits without touching
  // the next line.
  const int32_t row = std::max(f, bh);

  auto button = [&](const URectCoords& r, const char* title, int32_t tag, uint32_t attach) {
    return addTextButton(r, fileDialogText(title), tag, attach);
  };
  auto label = [&](int32_t top, const char* text) {
    addSubview(new ULabel(URectCoords{m, top, m + kFileLabelWidth, top + f}, fileDialogText(text), ULabel::kLeft, 0));
  };

  // The folder line: its label, the folder and Up.
  label(m, "Look in:");
  upButton = button(URectCoords{w - m - bw, m, w - m, m + bh}, "Up", kUpTag, kAttachRight | kAttachTop);
  // With a margin of 10 and buttons 80 wide in a frame of 560, Up spans 470 to 550 and this label
  // ends at 460, one margin before it.
  folderLabel = new ULabel(URectCoords{kFieldLeft, m, w - 2 * m - bw, m + f}, "", ULabel::kLeft, 0);
  folderLabel->setAttachment(kAttachLeft | kAttachRight | kAttachTop);
  addSubview(folderLabel);

  // From the bottom up: the buttons' line (with "Show hidden"), the type and name lines (files
  // only), the status line; the list takes the rest.
  int32_t y = bottom - m - bh;
  cancelButton = button(URectCoords{w - m - bw, y, w - m, y + bh}, "Cancel", kCancelTag, kAttachRight | kAttachBottom);
  // One button and one margin left of Cancel: with the same numbers OK spans 380 to 460 and Cancel
  // 470 to 550.
  okButton = button(URectCoords{w - 2 * (m + bw), y, w - 2 * m - bw, y + bh},
                    save ? "Save" : folderMode ? "OK" : "Open", kOkTag, kAttachRight | kAttachBottom);
  if (okButton) setDefaultButton(okButton);
  int32_t boxLeft = m;
  if (folderMode) {
    createButton = button(URectCoords{m, y, m + bw, y + bh}, "Create", kCreateTag, kAttachLeft | kAttachBottom);
    // The box moves right of the Create button, which only the folder mode has.
    boxLeft += bw + m;
  }
  const int32_t boxHeight = scheme->getMetric(UScheme::kCheckboxHeight);
  const int32_t boxTop = y + (bh - boxHeight) / 2;
  hiddenBox = new UCheckBox(URectCoords{boxLeft, boxTop, w - 2 * (m + bw) - m, boxTop + boxHeight}, nullptr,
                            fileDialogText("Show hidden"));
  hiddenBox->setController(this, kHiddenTag);
  hiddenBox->setAttachment(kAttachLeft | kAttachBottom);
  addSubview(hiddenBox);
  if (!folderMode) {
    // y is the top of the line last placed; each step up takes a margin and a line, so the order
    // of these blocks sets the order on screen.
    y -= m + row;
    label(y, "Files of type:");
    typeValue = new UStringListValue;
    for (const ui::FileFilter& filter : request.filters) typeValue->addItem(filter.description.c_str());
    // This entry only fills the menu. chooseFilter refuses its index because there are no filters,
    // and showFolder then lists every file.
    if (request.filters.empty()) typeValue->addItem(fileDialogText("Any Type (*.*)"));
    // Set before the dialog is made the value's object; an update for this same index would do
    // nothing in chooseFilter anyway.
    typeValue->setValue(filterIndex);
    typeValue->setObject(this, kTypeTag, false);
    typeChoice = new UOptionMenu(URectCoords{kFieldLeft, y, w - m, y + f}, UOptionMenu::kBorder | UOptionMenu::kNoTitle,
                                 typeValue, nullptr, nullptr);
    typeChoice->setAttachment(kAttachLeft | kAttachRight | kAttachBottom);
    addSubview(typeChoice);
  }
  if (!folderMode) {
    y -= m + row;
    label(y, "File name:");
    nameField = new UTextEdit(URectCoords{kFieldLeft, y, w - m, y + f},
                              UTextDisplay::kFramed | UTextDisplay::kLive | UTextDisplay::kFollowFrameWidth, "", nullptr,
                              w - m - kFieldLeft);
    nameField->setAlignment(UTextDisplay::kLeft);
    nameField->setAttachment(kAttachLeft | kAttachRight | kAttachBottom);
    addSubview(nameField);
  }
  y -= m + f;
  statusLabel = new ULabel(URectCoords{m, y, w - m, y + f}, "", ULabel::kLeft, 0);
  statusLabel->setAttachment(kAttachLeft | kAttachRight | kAttachBottom);
  addSubview(statusLabel);

  auto* columns = new UColumnList(UColumnList::kResizable);
  const int32_t listTop = 2 * m + row, listRight = w - m;
  // The name column gets what the fixed columns and 20 more units leave: with a margin of 10 that
  // is 550 - 10 - 80 - 120 - 20 = 320.
  columns->addColumn(listRight - m - kSizeColumnWidth - kDateColumnWidth - 20, fileDialogText("Name"));
  columns->addColumn(kSizeColumnWidth, fileDialogText("Size"));
  columns->addColumn(kDateColumnWidth, fileDialogText("Date"));
  uint32_t style = UScrollView::kVerticalBar | UScrollView::kHeader | UScrollView::kOnePixelFrame |
                   matrix_style::kRowSelection | matrix_style::kWindowActions | matrix_style::kTypeAhead |
                   matrix_style::kStretchLast;
  // Only OpenMultiple may hold several rows, so accept's answer with more than one file comes from
  // that mode alone.
  if (request.mode != ui::FileDialogMode::OpenMultiple) style |= matrix_style::kSingleSelection;
  // y is now the top of the status line, so the list ends half a margin above it.
  list = new UMatrixView(URectCoords{m, listTop, listRight, y - m / 2}, style, new ListDef(this), columns);
  list->setAttachment(kAttachAll);
  UStringList::applyListRowHeight(*list);
  addSubview(list);
  if (UMatrixClient* client = list->getMatrixClient()) setFocusView(client);
}

bool UFileDialogWindow::open() {
  const bool opened = UModalDialog::open();
  // The listener is told once, and only after the base class has opened the window, as dialogShown
  // passes on its handle.
  if (opened && !shownTold && listener) {
    // Set first, because selectionMoved tells the listener nothing while this is false.
    shownTold = true;
    listener->dialogShown(getHandle());
    listener->folderChanged(folder);
    // A row the constructor selected may already be stored here; clearing it makes selectionMoved
    // see it as new and report it. With no selection both sides are empty and nothing is sent.
    lastSelection.clear();
    selectionMoved();
  }
  return opened;
}

// The match is exact, case included, unlike the order of the list.
int32_t UFileDialogWindow::rowOf(const std::string& name) const {
  for (size_t i = 0; i < entries.size(); ++i)
    if (entries[i].name == name) return static_cast<int32_t>(i);
  return -1;
}

std::string UFileDialogWindow::pathOf(const std::string& name) const {
  // In the root the name follows the slash directly, giving "/tmp" and not "//tmp". folder must
  // not be empty here; showFolder sees to that.
  return folder + (folder.back() == '/' ? "" : "/") + name;
}

bool UFileDialogWindow::readFolder(const std::string& where, std::vector<UFileDialogEntry>& out, std::string& error,
                                   bool hidden) {
  // Emptied before the folder is opened, so a failure leaves no entries of an earlier one.
  out.clear();
  DIR* dir = opendir(where.c_str());
  if (!dir) {
    // errno has to be read before another call can change it.
    error = std::strerror(errno);
    return false;
  }
  while (const dirent* d = readdir(dir)) {
    const std::string_view name = d->d_name;
    if (name == "." || name == "..") continue;
    if (!hidden && name.front() == '.') continue;
    UFileDialogEntry e;
    // The name is copied because the next readdir may overwrite the record it came from.
    e.name = d->d_name;
    const std::string path = where + (where.back() == '/' ? "" : "/") + e.name;
    struct stat st {};
    // Links count as what they lead to; one that leads nowhere is a file of unknown size.
    if (stat(path.c_str(), &st) == 0) {
      e.folder = S_ISDIR(st.st_mode);
      e.size = static_cast<int64_t>(st.st_size);
      e.modified = st.st_mtime;
    } else {
      // folder stays false, so such an entry sorts among the files and shows neither size nor
      // date.
      e.known = false;
    }
    out.push_back(std::move(e));
  }
  closedir(dir);
  std::sort(out.begin(), out.end(), [](const UFileDialogEntry& a, const UFileDialogEntry& b) {
    if (a.folder != b.folder) return a.folder;
    return fileCompareNames(a.name, b.name) < 0;
  });
  error.clear();
  return true;
}

// For "*.wav; *.aif" and "B.AIF" the first word ends at 5 and fails; the second starts at 6, loses
// its space and matches without regard to case. Empty patterns give one empty word and match
// nothing.
bool UFileDialogWindow::matchesPatterns(const std::string& name, const std::string& patterns) {
  size_t from = 0;
  while (from <= patterns.size()) {
    size_t end = patterns.find(';', from);
    if (end == std::string::npos) end = patterns.size();
    std::string word = patterns.substr(from, end - from);
    // For a word of spaces only, find_first_not_of gives npos and the erase empties it.
    word.erase(0, word.find_first_not_of(' '));
    while (!word.empty() && word.back() == ' ') word.pop_back();
    // Tested apart because fnmatch would want a dot for "*.*" and so refuse a name like "README".
    if (word == "*.*" || word == "*") return true;
    if (!word.empty() && fnmatch(word.c_str(), name.c_str(), FNM_CASEFOLD) == 0) return true;
    from = end + 1;
  }
  return false;
}

std::string UFileDialogWindow::sizeText(int64_t bytes) {
  char text[32];
  if (bytes < 1024) {
    std::snprintf(text, sizeof text, "%lld B", static_cast<long long>(bytes));
  } else {
    const char* units[] = {"KB", "MB", "GB", "TB"};
    double shown = static_cast<double>(bytes) / 1024.0;
    size_t unit = 0;
    // 5242880 bytes start as 5120 KB and are divided once more to "5.0 MB"; 1536 stop at once as
    // "1.5 KB". TB is the last unit, so larger values just grow in number.
    while (shown >= 1024.0 && unit + 1 < std::size(units)) {
      shown /= 1024.0;
      ++unit;
    }
    std::snprintf(text, sizeof text, "%.1f %s", shown, units[unit]);
  }
  return text;
}

std::string UFileDialogWindow::dateText(time_t when) {
  tm local{};
  // A time whose year cannot be represented gives an empty text, not a wrong date.
  if (!localtime_r(&when, &local)) return {};
  char text[32];
  return std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local) ? text : "";
}

void UFileDialogWindow::showFolder(const std::string& wanted) {
  // A copy is needed: chooseFilter and setShowHidden pass the folder member itself, which is
  // assigned below.
  std::string next = fileWithoutSlashes(wanted.empty() ? std::string("/") : wanted);
  std::vector<UFileDialogEntry> all;
  std::string error;
  const bool readable = readFolder(next, all, error, showHidden);
  // The folder changes even when it cannot be read: the list is then empty, the status line tells
  // why and Up still leads out.
  folder = next;
  entries.clear();
  const bool folderMode = request.mode == ui::FileDialogMode::Folder;
  // Null means no filtering. The folder mode has no use for patterns, as it lists no files at all.
  const std::string* patterns =
      !folderMode && filterIndex < static_cast<int32_t>(request.filters.size()) ? &request.filters[static_cast<size_t>(filterIndex)].patterns : nullptr;
  for (UFileDialogEntry& e : all) {
    // Folders pass whatever the filter, so that the user can still walk through them.
    if (e.folder || (!folderMode && (!patterns || matchesPatterns(e.name, *patterns)))) entries.push_back(std::move(e));
  }
  errorText = readable ? std::string() : std::string(fileDialogText("This folder cannot be read: ")) + error;
  // Cleared before deselectAll: should that call back into selectionMoved, an empty selection
  // equals this one and nothing is reported.
  lastSelection.clear();
  if (list) {
    list->deselectAll();
    list->setRowCount(0);
    list->setRowCount(static_cast<int32_t>(entries.size()));
    list->redrawRow(-1);
  }
  if (folderLabel) folderLabel->setTitle(folder.c_str());
  if (statusLabel) statusLabel->setTitle(errorText.c_str());
  if (upButton) upButton->enable(folder != "/");
  if (createButton) createButton->enable(readable && listener && listener->canCreateIn(folder));
  // Before the window is up the listener has nowhere to show it yet: open tells it then.
  if (listener && shownTold) listener->folderChanged(folder);
}

void UFileDialogWindow::goUp() {
  if (folder != "/") showFolder(fileParentOf(folder));
}

std::vector<std::string> UFileDialogWindow::selectedPaths(bool filesOnly) const {
  std::vector<std::string> out;
  if (!list) return out;
  // Goes by row, so the paths come in the list's order, not in the order they were picked.
  for (int32_t row = 0; row < static_cast<int32_t>(entries.size()); ++row) {
    if (!list->isRowSelected(row)) continue;
    const UFileDialogEntry& e = entries[static_cast<size_t>(row)];
    if (filesOnly && e.folder) continue;
    out.push_back(pathOf(e.name));
  }
  return out;
}

void UFileDialogWindow::selectionMoved() {
  std::vector<std::string> now = selectedPaths(false);
  // A callback that leaves the selection as it was ends here, so the listener does not hear of the
  // same one twice in a row.
  if (now == lastSelection) return;
  lastSelection = now;
  // A file chosen in the list is the name to save under; to open, a folder's name too, which OK
  // then enters.
  if (nameField && now.size() == 1) {
    const int32_t row = list->getFirstSelectedRow();
    const bool takesFolders = request.mode != ui::FileDialogMode::Save;
    // When saving, selecting a folder leaves the typed name alone, so the user can change folders
    // without losing it.
    if (row >= 0 && row < static_cast<int32_t>(entries.size()) && (takesFolders || !entries[static_cast<size_t>(row)].folder))
      nameField->setText(entries[static_cast<size_t>(row)].name.c_str());
  }
  // An emptied selection is remembered above but not reported.
  if (listener && shownTold && !now.empty()) listener->selectionChanged(now);
}

void UFileDialogWindow::chooseFilter(int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(request.filters.size()) || index == filterIndex) return;
  // Stored before setValue, so that an update coming back for the same index returns at the test
  // above instead of listing again.
  filterIndex = index;
  if (typeValue && typeValue->getValue() != index) typeValue->setValue(index);
  if (listener) listener->typeChanged(filterIndex);
  // Lists the same folder anew under the other filter; the listener hears of the type first and of
  // the folder after it.
  showFolder(folder);
}

void UFileDialogWindow::setShowHidden(bool show) {
  // If the box reports this change, the nested call finds it already set, does the listing and
  // sets showHidden, and this call then returns at the next test.
  if (hiddenBox && hiddenBox->isOn() != show) hiddenBox->setIntValue(show ? hiddenBox->getMax() : hiddenBox->getMin());
  if (show == showHidden) return;
  showHidden = show;
  showFolder(folder);
}

std::string UFileDialogWindow::typedPath() const {
  if (!nameField) return {};
  CmStr typed;
  nameField->getText(typed);
  std::string name = typed.text();
  name.erase(0, name.find_first_not_of(' '));
  while (!name.empty() && name.back() == ' ') name.pop_back();
  if (name.empty()) return {};
  // Only "~" alone or before a slash means the home folder: with HOME "/home/u", "~/a" becomes
  // "/home/u/a". A name like "~x", or any "~" when HOME is not set, is taken as it stands.
  if (name == "~" || name.rfind("~/", 0) == 0) {
    const char* home = std::getenv("HOME");
    if (home && *home) name = std::string(home) + name.substr(1);
  }
  // In "/home/u", "a.wav" gives "/home/u/a.wav" and "/tmp/" gives "/tmp".
  return fileWithoutSlashes(name.front() == '/' ? name : pathOf(name));
}

bool UFileDialogWindow::takeTypedPath(const std::string& path) {
  // False here is no error: the folder is now shown and the dialog stays open for the next choice.
  if (fileIsFolder(path)) {
    showFolder(path);
    if (nameField) nameField->setText("");
    return false;
  }
  if (!fileIsFolder(fileParentOf(path))) {
    errorText = std::string(fileDialogText("The selected path:\n%s\nis not valid."));
    // Only the first %s is replaced, and by plain text, so percent signs in the path do no harm. A
    // translation without it is shown as it is.
    if (const size_t at = errorText.find("%s"); at != std::string::npos) errorText.replace(at, 2, path);
    // Line breaks become spaces to fit the one-line status label.
    for (char& c : errorText)
      if (c == '\n') c = ' ';
    if (statusLabel) statusLabel->setTitle(errorText.c_str());
    return false;
  }
  return true;
}

bool UFileDialogWindow::confirmReplace(const std::string& path) {
  // Nothing to ask when the caller wants no prompt or the name is free.
  if (!request.overwritePrompt || !fileExists(path)) return true;
  const size_t slash = path.find_last_of('/');
  const std::string question =
      std::string(fileDialogText("Do you want to replace ")) + path.substr(slash == std::string::npos ? 0 : slash + 1) + "?";
  // Named so that it lives until the function returns; an unnamed one would be gone before the
  // message box opens.
  const UNativeModalGuard modal;
  return ui::messageBox(getHandle(), question, getName() ? getName() : "", ui::MB_ICONWARNING | ui::MB_YESNO) ==
         ui::IDYES;
}

bool UFileDialogWindow::accept() {
  const int32_t first = list ? list->getFirstSelectedRow() : -1;
  // Exactly one row selected, and that a folder. If more rows are selected this is false, even
  // when the first is a folder.
  const bool oneFolderSelected = first >= 0 && first < static_cast<int32_t>(entries.size()) &&
                                 entries[static_cast<size_t>(first)].folder && selectedPaths(false).size() == 1;
  switch (request.mode) {
    case ui::FileDialogMode::Folder:
      // With no single folder selected, the folder being shown is itself the answer, so this mode
      // always closes.
      finish({oneFolderSelected ? pathOf(entries[static_cast<size_t>(first)].name) : folder});
      return true;
    case ui::FileDialogMode::Open:
    case ui::FileDialogMode::OpenMultiple: {
      std::vector<std::string> files = selectedPaths(true);
      // Several rows picked are the answer; one row's name is in the field, which decides.
      if (files.size() > 1) {
        // Folders selected along with the files are left out of the answer.
        finish(std::move(files));
        return true;
      }
      const std::string path = typedPath();
      if (path.empty()) {
        // An empty field lets the list decide: one folder is entered and the dialog stays, one
        // file is the answer, nothing selected does nothing.
        if (oneFolderSelected) showFolder(pathOf(entries[static_cast<size_t>(first)].name));
        if (oneFolderSelected || files.empty()) return false;
        finish(std::move(files));
        return true;
      }
      // False when a folder was entered or an error shown; both keep the dialog open.
      if (!takeTypedPath(path)) return false;
      if (!fileExists(path)) {
        errorText = std::string(fileDialogText("The file does not exist: ")) + path;
        if (statusLabel) statusLabel->setTitle(errorText.c_str());
        return false;
      }
      finish({path});
      return true;
    }
    case ui::FileDialogMode::Save: {
      const std::string path = typedPath();
      if (path.empty()) {
        if (oneFolderSelected) showFolder(pathOf(entries[static_cast<size_t>(first)].name));
        return false;
      }
      // The question comes last, so it is asked only for a path whose folder exists and which is
      // not a folder itself.
      if (!takeTypedPath(path) || !confirmReplace(path)) return false;
      finish({path});
      return true;
    }
  }
  return false;
}

void UFileDialogWindow::finish(std::vector<std::string> paths) {
  // Tested before the move below empties the argument.
  result.accepted = !paths.empty();
  result.paths = std::move(paths);
  result.filterIndex = filterIndex;
  // The result has to be complete before this, as provide copies it once runModal returns.
  close();
}

void UFileDialogWindow::cancel() {
  result.accepted = false;
  result.paths.clear();
  // The chosen filter is given back even when the user cancels.
  result.filterIndex = filterIndex;
  close();
}

void UFileDialogWindow::createFolder() {
  // Asked again although the button is enabled by the same test, since this method is public and
  // can be called without it.
  if (!listener || !listener->canCreateIn(folder)) return;
  const std::string made = listener->createIn(folder);
  if (made.empty()) return;
  // The listener may have made the folder somewhere else; its parent is shown then, otherwise the
  // current folder is read again to list it.
  showFolder(fileParentOf(fileWithoutSlashes(made)) == folder ? folder : fileParentOf(fileWithoutSlashes(made)));
  const size_t slash = made.find_last_of('/');
  if (const int32_t row = rowOf(fileWithoutSlashes(made).substr(slash == std::string::npos ? 0 : slash + 1)); row >= 0) {
    list->selectRow(row);
    list->scrollCellVisible(0, row);
  }
}

void UFileDialogWindow::update(CmObject* changedObject, int32_t code) {
  auto* value = dynamic_cast<UValue*>(changedObject);
  if (!value) {
    UModalDialog::update(changedObject, code);
    return;
  }
  switch (value->getTag()) {
    // The list's double click or Return does the same as OK. accept's answer is not needed here:
    // it closes the dialog itself or leaves it open.
    case kFileListDefault:
    case kOkTag:
      accept();
      break;
    case kFileListCancel:
    case kCancelTag:
      cancel();
      break;
    case kUpTag:
      goUp();
      break;
    case kCreateTag:
      createFolder();
      break;
    case kTypeTag:
      chooseFilter(value->getValue());
      break;
    case kHiddenTag:
      setShowHidden(hiddenBox && hiddenBox->isOn());
      break;
    default:
      UModalDialog::update(changedObject, code);
      break;
  }
}

std::optional<ui::FileDialogResult> UFileDialogWindow::provide(const ui::FileDialogRequest& request,
                                                               ui::FileDialogListener* listener) {
  // No value means that this provider did not answer at all; a cancelled dialog does return a
  // result, with accepted false.
  if (ui::dialogHelperPreferred() || !UController::instance) return std::nullopt;
  auto* dialog = new (std::nothrow) UFileDialogWindow(request, listener);
  if (!dialog) return std::nullopt;
  // The outer dialog is kept and put back after the run, so nested dialogs leave getCurrent right.
  UFileDialogWindow* outer = std::exchange(currentFileDialog, dialog);
  dialog->runModal();
  currentFileDialog = outer;
  // The result and the closing position are copied out first, because the dialog must not be used
  // after its release.
  ui::FileDialogResult answer = dialog->result;
  UPointCoords closedAt{};
  dialog->getPosition(closedAt);
  answer.position = ui::Point{closedAt.x, closedAt.y};
  dialog->release();
  return answer;
}
