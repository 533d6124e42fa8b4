/*
 * Runs the open, save and folder dialogs and turns their answers into FNPath results, with an
 * optional extra view shown inside the dialog. run picks a start path, then runOpen, runSave or
 * runFolder builds a request and waits in ui::runFileDialog. Meanwhile a Listener passes changes
 * to tell, which sends them as messages to the added window. That window is made once the dialog
 * is shown and must last until the final OkClicked or CancelClicked. addResult and tell each use
 * up one reference to a path, so a path given to both needs an addRef in between.
 */
#include "framework/ui/windows/desktop/UFileSelector.h"

#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "framework/core/FMessage.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/runtime/FDefaults.h"
#include "framework/runtime/FFileType.h"
#include "framework/runtime/FNFileSystem.h"
#include "framework/runtime/FNPath.h"
#include "framework/ui/graphics/ITranslator.h"
#include "framework/ui/graphics/UPoint.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/windows/UTextInputBox.h"
#include "framework/ui/windows/UWindowDisabler.h"
#include "framework/ui/windows/desktop/UDesktop.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/shell/Shell.h"
#include "platform/ui/Window.h"

namespace ui = plat::ui;

namespace {

// Points at the added window constructed last. The destructor clears it only if it still names the
// dying window, so a newer one keeps its place.
UAddedWindow* currentAddedWindow = nullptr;

const char* selectorText(const char* key) { return ITranslator::get().translate(key); }

// Asks the file system through stat, which follows symbolic links, so a link to a folder counts as
// a folder. isFolder is written only when the result is true; callers must initialise it
// themselves.
bool selectorPathExists(const std::string& text, bool* isFolder = nullptr) {
  struct stat st {};
  if (text.empty() || stat(text.c_str(), &st) != 0) return false;
  if (isFolder) *isFolder = S_ISDIR(st.st_mode);
  return true;
}

// The folder a path names, or a file's folder, as native text.
std::string selectorFolderText(const FPath& path) {
  if (path.isFolder()) return FNFileSystem::nativeText(path);
  std::string folder = path.folderText().text();
  // Backslashes become slashes before trailing ones are cut, so both kinds are trimmed. The size
  // check keeps a lone "/" for the root instead of emptying it.
  for (char& c : folder)
    if (c == '\\') c = '/';
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

// The part after the last slash: "/home/a.txt" gives "a.txt", a text without a slash comes back
// whole, and one that ends in a slash gives an empty string.
std::string selectorLeaf(const std::string& text) {
  const size_t slash = text.find_last_of('/');
  return slash == std::string::npos ? text : text.substr(slash + 1);
}

// May return null when there is no pool, so callers test the group before they use it.
FDefaults* selectorDefaults() {
  FDefaultPool* pool = FDefaultPool::instance();
  return pool ? pool->getDefaults("UFileSelector", 0, true) : nullptr;
}

// Where the dialog opens: the stored corner, unless it lies off the desktop (whose right and
// bottom 5 pixels count as off), where the provider's own choice is better.
std::optional<ui::Point> selectorLocation() {
  // This corner stands when no location is stored, and it goes through the same desktop check as a
  // stored one.
  UPointCoords where{300, 200};
  if (FDefaults* group = selectorDefaults()) {
    if (auto* stored = dynamic_cast<UPoint*>(group->getObject("Location", "UPoint"))) where = *stored;
  }
  // On a desktop from 0 to 1920 across, x = 1914 is kept and x = 1915 is refused. Without a
  // desktop there is nothing to check against and the corner is used as it is.
  if (UDesktop::getDesktop()) {
    const URectCoords d = UDesktop::getDesktopRect();
    if (where.x < d.left || where.y < d.top || where.x >= d.right - 5 || where.y >= d.bottom - 5) return std::nullopt;
  }
  return ui::Point{where.x, where.y};
}

// The guard is a local so that it covers the whole time the message box is up and ends when the
// answer is returned.
int32_t selectorMessageBox(ui::Hwnd owner, const std::string& text, uint32_t type) {
  const UNativeModalGuard modal;
  return ui::messageBox(owner, text, UController::getApplicationPrefix().text(), type);
}

// The type's extensions for a filter: the first, and the second when it differs and is set.
void selectorExtensions(const FFileType& type, std::string& first, std::string& second) {
  first = type.getDosExtension();
  second = type.getUnixExtension();
  if (second == first) second.clear();
}

}  // namespace

// --- UAddedWindow ------------------------------------------------------------------------------

UAddedWindow::UAddedWindow(UView* embedded) : UWindow(embedded ? URectCoords(embedded->getFrame()) : URectCoords{}, 0, "AddedWindow") {
  // The window takes its own reference to the view on top of whatever addSubview does, and the
  // destructor gives it back. A null view leaves an empty window with an empty frame.
  if (embedded) {
    view = embedded;
    view->addRef();
    view->setAttachment(UView::kAttachAll);
    addSubview(view);
  }
  currentAddedWindow = this;
}

UAddedWindow::~UAddedWindow() {
  if (currentAddedWindow == this) currentAddedWindow = nullptr;
  if (view && removeSubview(view)) view->release();
  view = nullptr;
  // The native window is destroyed before its class is unregistered, because a window class should
  // not go away while a window still uses it.
  destroyKindWindow(false);
  ui::unregisterClass(kWindowClassName);
}

UAddedWindow* UAddedWindow::getCurrent() { return currentAddedWindow; }

// Makes a child window inside the dialog, or a popup when there is no dialog. Calling it again
// once a handle exists changes nothing and returns true.
bool UAddedWindow::createNativeWindow(ui::Hwnd dialog) {
  if (hasHandle()) return true;
  ui::WindowClass windowClass;
  windowClass.name = kWindowClassName;
  windowClass.proc = &UAddedWindow::windowProc;
  ui::registerClass(windowClass);
  uint32_t nativeStyle = ui::WS_POPUP;
  if (dialog) {
    // The dialog keeps the view's height free at the bottom of its client area, below its controls.
    ui::Rect client{};
    ui::getClientRect(dialog, client);
    const int32_t height = getFrame().height();
    // With a client height of 500 and a view height of 120, top is 380 and the window fills 380 to
    // 500. A view taller than the client area starts at 0 rather than above it.
    const int32_t top = std::max(0, static_cast<int32_t>(client.height()) - height);
    setFrame(URectCoords{0, top, client.width(), top + height}, false);
    nativeStyle = ui::WS_CHILD | ui::WS_VISIBLE;
  }
  return createKindWindow(kWindowClassName, nativeStyle, 0, dialog, &UAddedWindow::windowProc);
}

// The embedded view gets the message first, and an answer of 1 means it is dealt with. Other
// answers let the window's own handling have it. The messages sent by tell come through here as
// well.
int32_t UAddedWindow::handleMessage(FMessage& message) {
  if (view) {
    UScheme::setCurrent(getScheme());
    if (view->handleMessage(message) == 1) return 1;
  }
  return UWindow::handleMessage(message);
}

void UAddedWindow::show() {
  // Both the framework's flag and the native state must say visible before this is skipped. A
  // child created with WS_VISIBLE is already visible natively but still has to go through open
  // once.
  if (!hasHandle() || (isVisible() && ui::isWindowVisible(getHandle()))) return;
  if (UController* controller = UController::instance) controller->setIdleSuppressed(false);
  UWindow::open();
  updateBounds();
  updateFrame();
}

// There is no scheme of its own here; the window takes whichever one is current.
UScheme* UAddedWindow::getScheme() const { return UScheme::getCurrent(); }

intptr_t UAddedWindow::windowProc(ui::Hwnd hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  // Mouse activation goes straight to the default procedure, so the framework's handler does not
  // see it. For other messages an answer of -1 means not handled and also falls back to the
  // default.
  if (msg == ui::WM_MOUSEACTIVATE) return ui::defWindowProc(hwnd, msg, wParam, lParam);
  const intptr_t answer = handleWindowMessage(hwnd, msg, wParam, lParam);
  return answer == -1 ? ui::defWindowProc(hwnd, msg, wParam, lParam) : answer;
}

// --- The dialog's listener ---------------------------------------------------------------------

// Turns what the dialog tells into the selector's messages to its added window.
class UFileSelector::Listener final : public ui::FileDialogListener {
 public:
  // Both arguments are kept as references, so the selector and the filters must outlive the
  // listener. The run methods keep the filters as a local declared before it.
  Listener(UFileSelector& selector, const Filters& filters) : selector(selector), filters(filters) {}

  void dialogShown(ui::Hwnd dialog) override { selector.embed(dialog); }
  int32_t embeddedViewHeight() override { return selector.extraView ? selector.extraView->getFrame().height() : 0; }

  void folderChanged(const std::string& folder) override {
    // The same folder told again (the helpers' answers retell it) is no change.
    if (folder == lastFolder) return;
    lastFolder = folder;
    // When saving, the folder is told without a look at the disk. The open modes go through
    // reportPath, which drops a path that does not exist, and the folder modes tell nothing.
    if (selector.mode == kSave) {
      selector.tell("NewSelectedFolder", new FNPath(folder.c_str(), FPath::kFolder));
    } else if (selector.mode == kOpen || selector.mode == kOpenSeveral) {
      reportPath(folder);
    }
  }

  // Only the first selected path is reported. Adding b.txt to a selection that still starts with
  // a.txt therefore sends no new message.
  void selectionChanged(const std::vector<std::string>& paths) override {
    if (paths.empty() || (selector.mode != kOpen && selector.mode != kOpenSeveral)) return;
    if (paths.front() == lastReported) return;
    reportPath(paths.front());
    lastReported = paths.front();
  }

  void typeChanged(int32_t entry) override {
    // This depends on the numeric order of the modes: a mode with a value above kSave reports no
    // type.
    if (selector.mode > kSave) return;
    const bool known = entry >= 0 && entry < static_cast<int32_t>(filters.typeOfEntry.size());
    // Entries that stand for no single type hold -1, for which getFileType returns null. The
    // message is still sent then, but without a FileType.
    FFileType* type = known ? selector.getFileType(filters.typeOfEntry[static_cast<size_t>(entry)]) : nullptr;
    selector.tell("NewFileType", nullptr, type, true);
  }

  bool canCreateIn(const std::string& folder) override {
    return (selector.mode == kChooseFolder || selector.mode == kChooseOrCreateFolder) && canCreateFolderIn(folder);
  }

  // An empty string tells the dialog that no folder was made, whether the user cancelled, creation
  // was refused or it failed.
  std::string createIn(const std::string& folder) override {
    std::string made;
    return createFolderIn(folder, made) == kCreated ? made : std::string();
  }

 private:
  // An existing item, as a folder or a file, hidden when its name says so.
  void reportPath(const std::string& text) {
    bool folder = false;
    if (!selectorPathExists(text, &folder)) return;
    auto* path = new FNPath(text.c_str(), folder ? FPath::kFolder : FPath::kFile);
    const std::string leaf = selectorLeaf(text);
    // A leading dot marks a hidden item, so ".config" is hidden and "config" is not.
    path->setHidden(!leaf.empty() && leaf[0] == '.');
    selector.tell("NewSelectedPath", path);
  }

  UFileSelector& selector;
  const Filters& filters;
  // The first path of the last selection handled, kept apart from lastFolder so that folder
  // changes and selection changes are filtered separately.
  std::string lastReported;
  std::string lastFolder;
};

// --- UFileSelector -----------------------------------------------------------------------------

UFileSelector::UFileSelector() { results.setOwnership(kCmShared); }

UFileSelector::UFileSelector(int32_t mode, const char* title, const FPath* initialPath) {
  init(mode, title, nullptr, 0, initialPath);
}

UFileSelector::UFileSelector(int32_t mode, const char* title, const FFileType& type, const FPath* initialPath) {
  init(mode, title, nullptr, 0, initialPath);
  // The caller's type is copied, and the list made by init owns the copy, so the caller's object
  // may go away afterwards.
  fileTypes->append(new FFileType(type));
}

// The list is shared with the caller through a reference, not copied. A null list is replaced by
// an empty one.
UFileSelector::UFileSelector(int32_t mode, const char* title, CmLinkedList* types, int32_t index, const FPath* initialPath) {
  init(mode, title, types, index, initialPath);
}

UFileSelector::UFileSelector(const UFileSelector& other)
    : CmObject(other),
      selectedType(other.selectedType),
      filterIndex(other.filterIndex),
      mode(other.mode),
      title(other.title),
      initialPath(other.initialPath),
      fileTypes(other.fileTypes),
      owner(other.owner) {
  // The copy gets its own result list holding the same path objects, while the type list itself is
  // shared, so a type appended through one selector shows up in the other.
  results.setOwnership(kCmShared);
  for (int32_t i = 0; i < other.results.count(); ++i) results.append(other.results.at(i));
  if (fileTypes) fileTypes->addRef();
  setExtraView(other.extraView);
}

UFileSelector::~UFileSelector() {
  // The added window embeds extraView, so it is closed before this object's reference to the view
  // is released.
  closeAddedWindow();
  results.removeAll();
  if (fileTypes) fileTypes->release();
  if (extraView) extraView->release();
}

// Meant for a newly constructed selector, as it sets fileTypes without releasing an earlier list.
// Unlike the list, the start path gets no reference here, so the caller must keep it alive until
// run has used it.
void UFileSelector::init(int32_t newMode, const char* newTitle, CmLinkedList* types, int32_t index, const FPath* start) {
  results.setOwnership(kCmShared);
  mode = newMode;
  title = CmStr(newTitle ? newTitle : "");
  filterIndex = index;
  initialPath = start;
  if (types) {
    fileTypes = types;
    fileTypes->addRef();
  } else {
    fileTypes = new CmLinkedList;
    fileTypes->setOwnership(kCmOwned);
  }
}

void UFileSelector::setExtraView(UView* view) {
  // The new reference is taken before the old one is dropped. If the same view is set again, it
  // could otherwise be destroyed in between.
  if (view) view->addRef();
  if (extraView) extraView->release();
  extraView = view;
}

// Null also covers an item of another class. The -1 held by filter entries without a single type
// ends here as well.
FFileType* UFileSelector::getFileType(int32_t index) const {
  if (!fileTypes || index < 0 || index >= fileTypes->count()) return nullptr;
  return dynamic_cast<FFileType*>(fileTypes->at(index));
}

// The path is lent: the list keeps its reference, and a caller that passes the path on to tell
// must add one first.
FPath* UFileSelector::getResult(int32_t index) const {
  if (index < 0 || index >= results.count()) return nullptr;
  return dynamic_cast<FPath*>(results.at(index));
}

// Types jpg/jpeg and png give entries 0 "*.jpg;*.jpeg", 1 "*.png", 2 with all three patterns, and
// 3 "*.*". typeOfEntry is then 0, 1, -1, -1 and combinedEntry is 2.
UFileSelector::Filters UFileSelector::openFilters(const CmLinkedList& types, int32_t index) {
  Filters f;
  std::vector<std::string> distinct;
  const auto collect = [&distinct](const std::string& ext) {
    // Empty and repeated extensions are left out, and the combined pattern stops growing at 100
    // extensions. The single entries are not limited by this.
    if (ext.empty() || distinct.size() >= 100) return;
    for (const std::string& seen : distinct)
      if (seen == ext) return;
    distinct.push_back(ext);
  };
  for (int32_t i = 0; i < types.count(); ++i) {
    const auto* type = dynamic_cast<const FFileType*>(types.at(i));
    if (!type) continue;
    std::string first, second;
    selectorExtensions(*type, first, second);
    std::string description = std::string(type->getName()) + " (." + first;
    std::string patterns = "*." + first;
    if (!second.empty()) {
      description += ",." + second;
      patterns += ";*." + second;
    }
    f.entries.push_back({description + ")", patterns});
    // Skipped items make entry numbers and type numbers drift apart, so each entry records the
    // type it came from. entries and typeOfEntry must grow together.
    f.typeOfEntry.push_back(i);
    collect(first);
    collect(second);
  }
  // With a single distinct extension a combined entry would only repeat the one above it, so it is
  // left out.
  if (distinct.size() > 1) {
    std::string joined;
    for (const std::string& ext : distinct) joined += (joined.empty() ? "*." : ";*.") + ext;
    f.combinedEntry = static_cast<int32_t>(f.entries.size());
    f.entries.push_back({std::string(selectorText("All Types: (")) + joined + ")", joined});
    f.typeOfEntry.push_back(-1);
  }
  f.entries.push_back({selectorText("Any Type (*.*)"), "*.*"});
  f.typeOfEntry.push_back(-1);
  // kAllTypesFilter stands for the combined entry wherever it falls. Other values are taken as an
  // entry number, and one out of range leaves the default preselection.
  if (index == kAllTypesFilter && f.combinedEntry >= 0)
    f.preselected = f.combinedEntry;
  else if (index >= 0 && index < static_cast<int32_t>(f.entries.size()))
    f.preselected = index;
  return f;
}

// Each type offers its DOS extension alone, with no combined or "*.*" entry.
UFileSelector::Filters UFileSelector::saveFilters(const CmLinkedList& types, int32_t index) {
  Filters f;
  for (int32_t i = 0; i < types.count(); ++i) {
    const auto* type = dynamic_cast<const FFileType*>(types.at(i));
    const std::string ext = type ? type->getDosExtension() : "";
    // A null type also has an empty extension and stops here, so type can be used below.
    if (ext.empty()) continue;
    // index counts types, while preselected counts entries. For txt, a type without extension, and
    // csv, index 2 becomes entry 1, and typeOfEntry holds 0 and 2.
    if (i == index) f.preselected = static_cast<int32_t>(f.entries.size());
    f.entries.push_back({std::string(type->getName()) + " (." + ext + ")", "*." + ext});
    f.typeOfEntry.push_back(i);
  }
  return f;
}

// Tries the selector's owner, then the controller's active window, then its frame window. Windows
// without a native handle are passed over, and without a controller the result is an empty handle.
ui::Hwnd UFileSelector::ownerHandle() const {
  if (owner && owner->getHandle()) return owner->getHandle();
  UController* controller = UController::instance;
  if (!controller) return ui::Hwnd();
  if (UWindow* active = controller->getActiveWindow(); active && active->getHandle()) return active->getHandle();
  return controller->getFrameWindow();
}

ui::FileDialogRequest UFileSelector::makeRequest(ui::FileDialogMode dialogMode, const char* defaultTitle,
                                                 const FPath* start, bool nameWithoutExtension) const {
  ui::FileDialogRequest request;
  request.mode = dialogMode;
  request.title = title.isEmpty() ? selectorText(defaultTitle) : title.text();
  request.owner = ownerHandle();
  request.position = selectorLocation();
  if (start) {
    request.folder = selectorFolderText(*start);
    // Starting from /docs/report.txt, the folder is "/docs" and the name is "report" when saving
    // but "report.txt" when opening. A folder dialog gets no name.
    if (!start->isFolder() && dialogMode != ui::FileDialogMode::Folder) {
      CmStr name;
      if (nameWithoutExtension && start->getNameWithoutExtension(name, false))
        request.name = name.text();
      else
        request.name = start->getName().text();
    }
  }
  return request;
}

// Saves the corner that selectorLocation reads back next time. The run methods call this before
// they look at accepted, so a cancelled dialog is remembered too.
void UFileSelector::storeLocation(const ui::FileDialogResult& result) {
  if (!result.position) return;
  if (FDefaults* group = selectorDefaults()) group->setObject("Location", new UPoint(result.position->x, result.position->y));
}

// Takes over the caller's reference: the list holds its own, and the one from creation is dropped.
// The path stays valid afterwards because it is in results.
void UFileSelector::addResult(FPath* path) {
  results.append(path);
  path->release();
}

// Uses up one reference to path on both ways out, released here without a window or handed to the
// message with one. fileType is only lent, as the false shows.
void UFileSelector::tell(const char* type, CmObject* path, FFileType* fileType, bool withType) {
  if (!addedWindow) {
    if (path) path->release();
    return;
  }
  FMessage message("FileSelector");
  message.setString("Type", type);
  if (path) message.setObject("SelectedPath", path, true);
  if (withType && fileType) message.setObject("FileType", fileType, false);
  addedWindow->handleMessage(message);
}

void UFileSelector::embed(ui::Hwnd dialog) {
  // Without an extra view no added window is made, and tell then has nobody to send to. A second
  // call during the same dialog does nothing.
  if (!extraView || addedWindow) return;
  if (dialog) {
    ui::Rect client{};
    ui::getClientRect(dialog, client);
    URectCoords frame = extraView->getFrame();
    frame.left = 105;
    // In a client area 600 wide the view runs from 105 to 600. In one narrower than 105 its width
    // becomes 0 rather than negative.
    frame.right = std::max(frame.left, static_cast<int32_t>(client.width()));
    extraView->setFrame(frame, false);
  }
  addedWindow = new UAddedWindow(extraView);
  // If native creation fails, addedWindow stays set. It still receives messages, and
  // closeAddedWindow releases it instead of closing it.
  if (addedWindow->createNativeWindow(dialog)) addedWindow->show();
}

void UFileSelector::closeAddedWindow() {
  // The member is cleared before the window closes, so a tell that arrives during the closing
  // finds no window.
  UAddedWindow* window = std::exchange(addedWindow, nullptr);
  if (!window) return;
  if (window->hasHandle())
    window->close();  // lets go of the window's own reference
  else
    window->release();
}

// Returns the number of paths in results, which getResult then hands out one by one.
int32_t UFileSelector::run() {
  results.setOwnership(kCmShared);
  // Looked up before the dialog because runOpen changes filterIndex. The folder is thus stored
  // below under the extension it was loaded with, not the one picked in the dialog.
  FFileType* preselected = getFileType(filterIndex);
  const FPath* start = initialPath;
  // Kept for the process: a run may hand it on to another selector as its start.
  static FNPath* rememberedFolder = new FNPath(FPath::kFolder);
  // The remembered folder is consulted only when the caller gave no start path and the filter
  // index names a type.
  if (!start && preselected && rememberedFolder->loadDefaultPath(preselected->getDosExtension())) start = rememberedFolder;
  switch (mode) {
    case kOpen:
    case kOpenSeveral:
      runOpen(start);
      break;
    case kSave:
      runSave(start);
      break;
    case kChooseFolder:
    case kChooseOrCreateFolder:
      runFolder(start);
      break;
    default:
      break;
  }
  if ((mode == kOpen || mode == kOpenSeveral) && preselected && *preselected->getDosExtension()) {
    if (auto* first = dynamic_cast<FNPath*>(getResult(0))) {
      // Works on a copy, since ascend changes the path and the result itself must keep its file
      // name.
      FNPath folder(*first);
      if (!folder.isFolder()) folder.ascend();
      folder.storeDefaultPath(preselected->getDosExtension());
    }
  }
  if (UController* controller = UController::instance) {
    UWindow* back = owner ? owner : controller->getActiveWindow();
    if (back) controller->activateWindow(back);
  }
  return results.count();
}

void UFileSelector::runOpen(const FPath* start) {
  const Filters filters = openFilters(*fileTypes, filterIndex);
  ui::FileDialogRequest request =
      makeRequest(mode == kOpenSeveral ? ui::FileDialogMode::OpenMultiple : ui::FileDialogMode::Open, "Select", start, false);
  request.filters = filters.entries;
  request.filterIndex = filters.preselected;
  Listener listener(*this, filters);
  const ui::FileDialogResult answer = ui::runFileDialog(request, &listener);
  storeLocation(answer);
  if (answer.accepted && !answer.paths.empty()) {
    // The combined entry's number depends on how many types there are, so it is kept as
    // kAllTypesFilter, which openFilters can translate again.
    filterIndex = answer.filterIndex == filters.combinedEntry ? kAllTypesFilter : answer.filterIndex;
    const bool known = answer.filterIndex >= 0 && answer.filterIndex < static_cast<int32_t>(filters.typeOfEntry.size());
    FFileType* chosen = known ? getFileType(filters.typeOfEntry[static_cast<size_t>(answer.filterIndex)]) : nullptr;
    if (mode == kOpenSeveral) {
      for (const std::string& text : answer.paths) addResult(new FNPath(text.c_str(), FPath::kFile));
      // Several files are told without a path, and the added window learns only that OK was
      // clicked. A single one goes along with the message.
      if (answer.paths.size() > 1) {
        tell("OkClicked", nullptr);
      } else if (FPath* only = getResult(0)) {
        // tell uses up a reference, and the one in results must survive it.
        only->addRef();
        tell("OkClicked", only);
      }
    } else {
      auto* path = new FNPath(answer.paths.front().c_str(), FPath::kFile);
      if (chosen) {
        path->setFileType(*chosen);
        path->appendTypeExtension(true);
      }
      addResult(path);
      path->addRef();
      tell("OkClicked", path);
    }
  }
  // Also covers an accepted answer without paths. It has to come before closeAddedWindow, since
  // tell needs the window.
  if (results.count() == 0) tell("CancelClicked", nullptr);
  closeAddedWindow();
}

void UFileSelector::runSave(const FPath* start) {
  // The first type stands as the selected one if the dialog is cancelled; an accepted answer
  // replaces it, possibly with null.
  selectedType = getFileType(0);
  const Filters filters = saveFilters(*fileTypes, filterIndex);
  ui::FileDialogRequest request = makeRequest(ui::FileDialogMode::Save, "Save", start, true);
  request.filters = filters.entries;
  request.filterIndex = filters.preselected;
  // The question before replacing a file is ours, asked once below.
  request.overwritePrompt = false;
  Listener listener(*this, filters);
  const ui::FileDialogResult answer = ui::runFileDialog(request, &listener);
  storeLocation(answer);
  if (answer.accepted && !answer.paths.empty()) {
    auto* path = new FNPath(answer.paths.front().c_str(), FPath::kFile);
    CmStr extension;
    // A shortcut is resolved first, so the type, the replace question and the result all apply to
    // its target instead of the link.
    if (path->getExtension(extension) && extension == "lnk")
      if (FNFileSystem* files = FNFileSystem::instance()) files->resolveShortcut(*path);
    const bool known = answer.filterIndex >= 0 && answer.filterIndex < static_cast<int32_t>(filters.typeOfEntry.size());
    selectedType = known ? getFileType(filters.typeOfEntry[static_cast<size_t>(answer.filterIndex)]) : nullptr;
    if (selectedType) {
      path->setFileType(*selectedType);
      path->appendTypeExtension(false);
    }
    // Taken after the type's extension is applied, so the check looks at the final name and not at
    // the one typed in the dialog.
    const std::string text = FNFileSystem::nativeText(*path);
    bool keep = true;
    if (selectorPathExists(text)) {
      const std::string question = std::string(selectorText("Do you want to replace ")) + selectorLeaf(text) + "?";
      const ui::Hwnd frame = UController::instance ? UController::instance->getFrameWindow() : ui::Hwnd();
      keep = selectorMessageBox(frame, question, ui::MB_ICONWARNING | ui::MB_YESNO) == ui::IDYES;
    }
    if (keep) {
      addResult(path);
      path->addRef();
      tell("OkClicked", path);
    } else {
      // Answering no drops the path and leaves the dialog closed. If results is empty, the added
      // window is then told CancelClicked.
      path->release();
    }
  }
  if (results.count() == 0) tell("CancelClicked", nullptr);
  closeAddedWindow();
}

void UFileSelector::runFolder(const FPath* start) {
  ui::FileDialogRequest request = makeRequest(ui::FileDialogMode::Folder, "Select directory", start, false);
  // A folder dialog has no filters, but the listener keeps a reference and so needs an object that
  // lives as long as it does.
  const Filters none;
  Listener listener(*this, none);
  const ui::FileDialogResult answer = ui::runFileDialog(request, &listener);
  storeLocation(answer);
  if (answer.accepted && !answer.paths.empty()) {
    auto* path = new FNPath(answer.paths.front().c_str(), FPath::kFolder);
    addResult(path);
    path->addRef();
    tell("OkClicked", path);
  } else {
    tell("CancelClicked", nullptr);
  }
  closeAddedWindow();
}

// --- Creating a folder -------------------------------------------------------------------------

bool UFileSelector::canCreateFolderIn(const std::string& folder) {
  // Besides refusing a meaningless request, this guards createFolderIn, which reads the last
  // character of folder.
  if (folder.empty()) return false;
  if (FNFileSystem* files = FNFileSystem::instance()) {
    FNPath path(folder.c_str(), FPath::kFolder);
    return files->volumeKind(path) != FNFileSystem::kOptical;
  }
  plat::shell::MountEntry mount;
  // Without a file system object the mount table decides. A folder whose mount is not found is
  // allowed; only one known to be optical is refused.
  return !plat::shell::mountOf(plat::shell::parseMountTable(plat::shell::readMountTable()), folder, mount) ||
         plat::shell::classifyVolume(mount) != plat::shell::kOptical;
}

std::string UFileSelector::createPrompt(const std::string& folder) {
  // Up to 50 bytes are shown whole. A longer path keeps its first 48 plus "..", so 60 bytes become
  // 50.
  const std::string shown = folder.size() > 50 ? folder.substr(0, 48) + ".." : folder;
  return std::string(selectorText("In directory:")) + "\r\n" + shown;
}

// made is written only for kCreated. A refusal or a cancelled name returns silently, while a
// failed creation is shown to the user before returning.
UFileSelector::CreateOutcome UFileSelector::createFolderIn(const std::string& folder, std::string& made) {
  if (!canCreateFolderIn(folder)) return kRefused;
  std::string name;
  UWindow* owner = UController::instance ? UController::instance->getActiveWindow() : nullptr;
  if (!showTextInputBox(owner, selectorText("Select/Create new directory"), createPrompt(folder).c_str(), name))
    return kNameCancelled;
  // Adds a slash only where one is missing: "/" and "new" give "/new", "/home" and "new" give
  // "/home/new".
  const std::string path = folder + (folder.back() == '/' ? "" : "/") + name;
  // mkdir makes one level only and fails if the name is taken. The process's umask narrows the
  // 0777 permissions.
  if (mkdir(path.c_str(), 0777) == 0) {
    made = path;
    return kCreated;
  }
  // Checked only after mkdir has failed, to choose the message. Other causes, such as a missing
  // parent or no permission, count as not valid.
  const bool exists = selectorPathExists(path);
  std::string text = selectorText(exists ? "The directory:\n%s\nalready exists!" : "The selected path:\n%s\nis not valid.");
  // The path is put in by plain replacement, not as a format, so a percent sign in it does no harm
  // and a translation without "%s" is shown unchanged.
  if (const size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, path);
  selectorMessageBox(owner ? owner->getHandle() : ui::Hwnd(), text, ui::MB_ICONERROR);
  return exists ? kAlreadyExists : kNotValid;
}
