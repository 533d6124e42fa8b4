// The window manager: factories, the layout lists and workspaces, project and settings
// persistence, the command and menu answers.
#include "framework/desk/windows/layouts/UWindowManager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>
#include <utility>

#include "framework/app/GAction.h"
#include "framework/app/GCommandManager.h"
#include "framework/app/UApplication.h"
#include "framework/app/UMenu.h"
#include "framework/app/UMenuBar.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FBinaryArchive.h"
#include "framework/core/FInitializer.h"
#include "framework/core/FMessage.h"
#include "framework/core/FStream.h"
#include "framework/persistence/FXmlArchive.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/runtime/FDefaults.h"
#include "framework/ui/graphics/ITranslator.h"
#include "framework/ui/views/tree/UKeyCode.h"
#include "framework/ui/windows/UWindow.h"
#include "framework/ui/windows/desktop/UDesktop.h"
#include "framework/desk/windows/layouts/UWindowLayout.h"
#include "framework/ui/windows/controller/UController.h"
#include "framework/ui/windows/controller/UControllerHooks.h"

// Keeps saved window arrangements in three lists (general layouts, project layouts and workspaces)
// and answers the menu items and commands that capture, restore, lock and organize them. A list
// holds one reference per entry, while the current layout and the active workspace are bare
// pointers into the lists, so code that drops or replaces an entry has to reset them too. Picks
// arrive in handleMessage, become an index or an id, and lead to restoreLayout or
// activateWorkspace, after which the menus are rebuilt. Until initialize has run, messages and
// menu updates are ignored. Projects carry the workspaces; settings and archives carry the general
// layouts and options.
CM_DEFINE_CLASS(UWindowManager, CmObject)

namespace {

// Process-wide state outside the object. The two callbacks stay null until other code sets them:
// without an opener openPanel does nothing, and without an asker askName answers false, which
// callers treat as a cancelled dialog.
UWindowManager* managerInstance = nullptr;
bool layoutsEnabled = false;
UWindowManager::PanelOpener panelOpener = nullptr;
UWindowManager::NameAsker nameAsker = nullptr;

constexpr uint8_t kPad0 = UKeyCode::kPad0;
constexpr uint8_t kAlt = UKeyCode::kAlt;
// The names double as identifiers: handleMessage compares them as text, parses the digit out of
// "Workspace 1" to "Workspace 9", and fillWorkspacesMenu rebuilds the same strings to look up
// keys. A name changed here has to change in those places too.
const GCommandTableRow kWorkspaceCommands[] = {
    {"Workspaces", "New", 0, kPad0, UKeyCode::kCtrl},
    {"Workspaces", "Lock/Unlock Active Workspace", 0, kPad0, kAlt},
    {"Workspaces", "Organize", 'W', 0, 0},
    {"Workspaces", "Workspace 1", 0, kPad0 + 1, kAlt},
    {"Workspaces", "Workspace 2", 0, kPad0 + 2, kAlt},
    {"Workspaces", "Workspace 3", 0, kPad0 + 3, kAlt},
    {"Workspaces", "Workspace 4", 0, kPad0 + 4, kAlt},
    {"Workspaces", "Workspace 5", 0, kPad0 + 5, kAlt},
    {"Workspaces", "Workspace 6", 0, kPad0 + 6, kAlt},
    {"Workspaces", "Workspace 7", 0, kPad0 + 7, kAlt},
    {"Workspaces", "Workspace 8", 0, kPad0 + 8, kAlt},
    {"Workspaces", "Workspace 9", 0, kPad0 + 9, kAlt},
};

const char* tr(const char* key) { return ITranslator::get().translate(key); }

// A translated format that takes one number: the translation table is a file, so a text with
// any other conversion (or none) gives way to the key itself.
const char* numberFormat(const char* key) {
  // Checked because the result goes to snprintf with exactly one int argument. "Space %d" and
  // "100%% %d" count one number and pass; "%s", "%2d" or a lone trailing percent sign fall back to
  // the key at once, and "%d %d" or a null translation fail the final count.
  const char* translated = tr(key);
  int32_t numbers = 0;
  for (const char* c = translated; c && *c; ++c) {
    if (*c != '%') continue;
    if (c[1] == '%') {
      ++c;
    } else if (c[1] == 'd') {
      ++numbers;
      ++c;
    } else {
      return key;
    }
  }
  return numbers == 1 ? translated : key;
}

void releaseAll(std::vector<UWindowLayout*>& list) {
  // The list is emptied before the first release, so code that runs while a layout is destroyed
  // finds an empty list rather than pointers to objects already gone.
  std::vector<UWindowLayout*> gone;
  gone.swap(list);
  for (UWindowLayout* layout : gone) layout->release();
}

// Null for an index out of range, including the -1 that the search methods return, so callers can
// pass a search result straight in and test only the pointer.
UWindowLayout* at(const std::vector<UWindowLayout*>& list, int32_t index) {
  return index >= 0 && index < static_cast<int32_t>(list.size()) ? list[static_cast<size_t>(index)] : nullptr;
}

// Compares addresses without looking into the layout; -1 for null or an entry that is not in the
// list.
int32_t positionIn(const std::vector<UWindowLayout*>& list, const UWindowLayout* layout) {
  const auto found = std::find(list.begin(), list.end(), layout);
  return layout && found != list.end() ? static_cast<int32_t>(found - list.begin()) : -1;
}

// An independent copy with one reference for the caller, or null when memory runs out. The
// workspace flag is added to whatever flags the layout had, so a locked layout gives a locked
// workspace if the copy carries its lock.
UWindowLayout* workspaceCopy(const UWindowLayout& layout) {
  auto* copy = new (std::nothrow) UWindowLayout(layout);
  if (copy) copy->flags |= UWindowLayout::kWorkspace;
  return copy;
}

// Every "Layouts" entry of the set, as new layouts.
void readLayouts(FAttributes& from, std::vector<UWindowLayout*>& into) {
  from.resetList("Layouts");
  while (FAttributes* entry = from.nextAttributesFromList("Layouts")) {
    if (auto* layout = new (std::nothrow) UWindowLayout) {
      layout->loadAttributes(*entry);
      into.push_back(layout);
    }
    entry->release();
  }
}

// An entry changed by name or id: the menus show it, the manager is modified.
template <class Change>
bool changeEntry(UWindowManager& manager, UWindowLayout* entry, Change change) {
  // The lookup result is passed in unchecked by the rename and set-id methods, so a bad index ends
  // here with false and without marking the manager modified.
  if (!entry) return false;
  change(*entry);
  manager.updateMenus();
  manager.setModified(true);
  return true;
}

// A command item shows its command's key where the application runs commands.
void bindCommand(UMenuItem* item, const char* category, const char* name) {
  UController* controller = UController::instance;
  UApplication* application = controller ? controller->getApplication() : nullptr;
  // The class is tested by name before the command manager is asked, so under another kind of
  // application the item simply stays without a key.
  if (!item || !application || !application->isKindOf("GApplication")) return;
  item->setKeyCode(GCommandManager::instance().mainKeyOf(category, name));
}

void retitle(CmObject* object, const CmStr& title) {
  // Accepts null or an object that is not a menu bar, since the cast then yields null. The title
  // is set only when it differs, which spares the item a needless change on the frequent menu
  // updates.
  auto* bar = dynamic_cast<UMenuBar*>(object);
  UMenuItem* item = bar ? bar->findMenu("Window") : nullptr;
  if (item && !(item->getTitle() == title.text())) item->setTitle(title.text());
}

}  // namespace

// --- Singleton -----------------------------------------------------------------------------------

UWindowManager::UWindowManager() = default;

// Copies the options and deep-copies the general layouts, leaving out entries that memory does not
// allow. Workspaces, project layouts and factories are not carried over, and the restoring flag is
// cleared because the copy is not in the middle of a restore.
UWindowManager::UWindowManager(const UWindowManager& other)
    : CmObject(other), flags(other.flags & ~kRestoring), reserved(other.reserved), context(other.context) {
  for (const UWindowLayout* layout : other.layouts)
    if (auto* copy = new (std::nothrow) UWindowLayout(*layout)) layouts.push_back(copy);
}

UWindowManager::~UWindowManager() {
  // The handler goes first so that the command manager cannot call into a manager whose lists are
  // being released.
  if (initialized) GCommandManager::instance().removeCommandHandler(this);
  // A copy can be destroyed while the shared manager lives on, so the global pointer is cleared
  // only by the object it names.
  if (managerInstance == this) managerInstance = nullptr;
  releaseAll(projectLayouts);
  releaseAll(workspaces);
  releaseAll(layouts);
  std::vector<UWindowFactory*> gone;
  gone.swap(factories);
  for (UWindowFactory* factory : gone) factory->release();
}

// Makes the manager on first use, without initializing it; that takes enable. Code that must not
// create one asks existing instead.
UWindowManager& UWindowManager::instance() {
  if (!managerInstance) {
    managerInstance = new UWindowManager;
    // The application's end takes the manager with it, in its place in the shut-down order.
    UApplication::setShutdownHook(UApplication::kShutdownWindowManager, &UWindowManager::destroyInstance);
  }
  return *managerInstance;
}

UWindowManager* UWindowManager::existing() { return managerInstance; }

void UWindowManager::enable() { instance().initialize(); }

bool UWindowManager::isEnabled() { return layoutsEnabled; }

void UWindowManager::destroyInstance() {
  layoutsEnabled = false;
  // The menu callbacks are withdrawn before the manager goes, so menu bars made or destroyed later
  // no longer reach for it.
  UMenuBar::setWindowManagerMenu(nullptr, nullptr);
  if (UWindowManager* manager = managerInstance) {
    // Cleared before the release, so existing already answers null while the destructor runs, and
    // a reference still held elsewhere does not keep the object reachable as the shared one.
    managerInstance = nullptr;
    manager->release();
  }
}

void UWindowManager::initialize() {
  if (initialized) return;
  // Set before the registrations below, so a nested or repeated call returns at once and the
  // handler and commands are registered a single time.
  initialized = true;
  layoutsEnabled = true;
  // "Window" menus made from now on carry the workspaces menu; it leaves this list with them.
  UMenuBar::setWindowManagerMenu([]() -> UMenu* { return isEnabled() && existing() ? existing()->createWorkspacesMenu() : nullptr; },
                                 [](UMenu* menu) {
                                   // Goes through existing instead of a captured pointer, since a
                                   // menu may be destroyed after the manager.
                                   if (UWindowManager* manager = existing()) manager->removeMenu(menu);
                                 });
  // The command manager is process-wide and always made by the application layer below.
  GCommandManager& commands = GCommandManager::instance();
  commands.addCommandHandler(this);
  commands.registerCommands(kWorkspaceCommands, static_cast<int32_t>(std::size(kWorkspaceCommands)));
}

void UWindowManager::setPanelOpener(PanelOpener opener) { panelOpener = opener; }

// Hands back the previous asker, so a caller can install its own for a while and then put the old
// one back.
UWindowManager::NameAsker UWindowManager::setNameAsker(NameAsker asker) { return std::exchange(nameAsker, asker); }

void UWindowManager::openPanel() {
  if (panelOpener) panelOpener();
}

bool UWindowManager::askName(UWindowLayout& layout, const char* title) {
  return nameAsker && nameAsker(layout, tr(title));
}

// --- Factories -------------------------------------------------------------------------------------

void UWindowManager::addFactory(UWindowFactory* factory) {
  // Null and repeated registrations are ignored; one reference per factory matches the one release
  // in removeFactory or the destructor.
  if (!factory || std::find(factories.begin(), factories.end(), factory) != factories.end()) return;
  factory->addRef();
  factories.push_back(factory);
}

bool UWindowManager::removeFactory(UWindowFactory* factory) {
  const auto found = std::find(factories.begin(), factories.end(), factory);
  if (!factory || found == factories.end()) return false;
  // Taken out of the list before the release, which may destroy the factory.
  factories.erase(found);
  factory->release();
  return true;
}

UWindowFactory* UWindowManager::findFactoryById(const char* id) const {
  if (!id) return nullptr;
  for (UWindowFactory* factory : factories) {
    const char* own = factory->getFactoryId();
    if (own && std::strcmp(own, id) == 0) return factory;
  }
  return nullptr;
}

UWindowFactory* UWindowManager::findFactoryForWindow(UWindow& window) const {
  // Registration order decides: when two factories would both claim a window, the one added first
  // gets it.
  for (UWindowFactory* factory : factories)
    if (factory->ownsWindow(window)) return factory;
  return nullptr;
}

// --- Layouts ---------------------------------------------------------------------------------------

const std::vector<UWindowLayout*>& UWindowManager::currentList() const {
  // The option picks the list that layout indexes refer to, so an index obtained before the option
  // changes may name a different layout, or none, afterwards.
  return usesProjectLayouts() ? projectLayouts : layouts;
}

std::vector<UWindowLayout*>& UWindowManager::currentListRef() { return usesProjectLayouts() ? projectLayouts : layouts; }

UWindowLayout* UWindowManager::layoutAt(int32_t index) const { return at(currentList(), index); }

UWindowLayout* UWindowManager::workspaceAt(int32_t index) const { return at(workspaces, index); }

int32_t UWindowManager::newLayout(bool ask) {
  CmStr name;
  name.printf("Layout %d", countLayouts() + 1);
  auto* layout = new (std::nothrow) UWindowLayout(name.text());
  if (!layout) return -1;
  // The arrangement is captured before the name dialog opens, so the dialog's own window and what
  // the user does meanwhile stay out of it. A cancelled dialog releases the layout before it has
  // entered a list.
  layout->capture(context);
  if (ask && !askName(*layout, "New Window Layout")) {
    layout->release();
    return -1;
  }
  currentListRef().push_back(layout);
  setCurrentLayout(layout);
  updateMenus();
  setModified(true);
  // The new layout was appended, so its index is the last one; with three layouts before, it is
  // named "Layout 4" and 3 is returned. Failure and cancelling give -1.
  return countLayouts() - 1;
}

bool UWindowManager::recaptureLayout() {
  // The dialog is asked before the capture here, so cancelling leaves the stored arrangement
  // untouched.
  if (!currentLayout || !askName(*currentLayout, "Recapture Layout")) return false;
  currentLayout->capture(context);
  updateMenus();
  setModified(true);
  return true;
}

bool UWindowManager::restoreLayout(int32_t index) {
  UWindowLayout* layout = layoutAt(index);
  if (!layout) return false;
  setCurrentLayout(layout);
  layout->restore(0);
  // An unlocked active workspace follows what is on the desktop, so it takes over the restored
  // layout as a copy. A locked one keeps its stored arrangement, though the windows have moved.
  const int32_t active = indexOfActiveWorkspace();
  if (active >= 0 && !activeWorkspace->isLocked()) {
    if (UWindowLayout* copy = workspaceCopy(*layout)) {
      // The workspace keeps its own name. It must be read before the release on the next line,
      // which may free the text; the list slot and the active pointer are then both moved to the
      // copy.
      copy->setName(activeWorkspace->getName().text());
      activeWorkspace->release();
      workspaces[static_cast<size_t>(active)] = copy;
      activeWorkspace = copy;
    }
  }
  changed(1);
  return true;
}

bool UWindowManager::removeLayout(int32_t index) {
  UWindowLayout* layout = layoutAt(index);
  if (!layout) return false;
  // Cleared before the release, because the current-layout pointer holds no reference of its own.
  if (layout == currentLayout) currentLayout = nullptr;
  std::vector<UWindowLayout*>& list = currentListRef();
  list.erase(list.begin() + index);
  layout->release();
  updateMenus();
  setModified(true);
  return true;
}

bool UWindowManager::renameLayout(int32_t index, const char* text) {
  return changeEntry(*this, layoutAt(index), [text](UWindowLayout& entry) { entry.setName(text); });
}

bool UWindowManager::setLayoutId(int32_t index, int32_t id) {
  // Ids are not checked for uniqueness; findIndexById answers with the first match.
  return changeEntry(*this, layoutAt(index), [id](UWindowLayout& entry) { entry.id = id; });
}

bool UWindowManager::toggleLayoutLock(int32_t index) {
  UWindowLayout* layout = layoutAt(index);
  if (!layout) return false;
  layout->setFlag(UWindowLayout::kLocked, !layout->isLocked());
  setModified(true);
  changed(1);
  return true;
}

bool UWindowManager::layoutToWorkspace(int32_t index) {
  UWindowLayout* layout = layoutAt(index);
  // The copy stands on its own, so later changes to the layout do not reach the workspace. It is
  // appended without being activated.
  UWindowLayout* copy = layout ? workspaceCopy(*layout) : nullptr;
  if (!copy) return false;
  workspaces.push_back(copy);
  updateMenus();
  setModified(true);
  return true;
}

void UWindowManager::setCurrentLayout(UWindowLayout* layout) {
  // Choosing the current layout again is no change: the menus are not rebuilt and the manager is
  // not marked modified.
  if (layout == currentLayout) return;
  currentLayout = layout;
  updateMenus();
  setModified(true);
}

void UWindowManager::forgetCurrentLayout() {
  if (!currentLayout) return;
  currentLayout = nullptr;
  updateMenus();
  setModified(true);
}

int32_t UWindowManager::indexOfCurrentLayout() const { return positionIn(currentList(), currentLayout); }

const char* UWindowManager::getLayoutName(int32_t index) const {
  const UWindowLayout* layout = layoutAt(index);
  return layout ? layout->getName().text() : tr("Not found");
}

int32_t UWindowManager::getLayoutId(int32_t index) const {
  const UWindowLayout* layout = layoutAt(index);
  return layout ? layout->id : -1;
}

// --- Workspaces ------------------------------------------------------------------------------------

UWindowLayout* UWindowManager::recaptureAs(const UWindowLayout& model, bool locked) {
  // Captures into a new object and leaves the model alone, so the old workspace survives when
  // memory runs out. The caller owns the result and must swap it into the list itself; name and id
  // carry over, the lock comes from the parameter.
  auto* layout = new (std::nothrow)
      UWindowLayout(model.getName().text(), UWindowLayout::kWorkspace | (locked ? UWindowLayout::kLocked : 0));
  if (!layout) return nullptr;
  layout->id = model.id;
  layout->capture(context);
  return layout;
}

int32_t UWindowManager::newWorkspace(bool ask) {
  char name[1025];
  // The translated format has been vetted to take one int, and snprintf cuts an overlong
  // translation to the buffer.
  std::snprintf(name, sizeof(name), numberFormat("Workspace %d"), countWorkspaces() + 1);
  auto* layout = new (std::nothrow) UWindowLayout(name, UWindowLayout::kWorkspace);
  if (!layout) return -1;
  if (ask && !askName(*layout, "New Workspace")) {
    layout->release();
    return -1;
  }
  // The count before the append is the index of the new workspace. The workspace enters without
  // captured windows; its first capture comes when another one is activated or when it is locked.
  const int32_t before = countWorkspaces();
  workspaces.push_back(layout);
  setModified(true);
  activateWorkspace(countWorkspaces() - 1);
  return before;
}

bool UWindowManager::activateWorkspace(int32_t index) {
  UWindowLayout* chosen = workspaceAt(index);
  // Picking the active workspace again does nothing while it is unlocked, as its windows are
  // already the live ones. When it is locked, picking it again puts the stored arrangement back.
  if (!chosen || (chosen == activeWorkspace && !chosen->isLocked())) return false;
  setFlag(kWorkspaceOperation, true);
  const int32_t active = indexOfActiveWorkspace();
  // Leaving an unlocked workspace saves the desktop into it first; this must come before the
  // restore below, which changes the windows. A locked one is left as it was stored. If the new
  // capture cannot be allocated, the old object simply stays in its slot.
  if (active >= 0 && activeWorkspace != chosen && !activeWorkspace->isLocked()) {
    if (UWindowLayout* saved = recaptureAs(*activeWorkspace, false)) {
      activeWorkspace->release();
      workspaces[static_cast<size_t>(active)] = saved;
    }
  }
  // After the swap above the old pointer may refer to a freed object, so it is replaced before
  // anything else uses it.
  activeWorkspace = chosen;
  chosen->restore(context);
  updateMenus();
  setFlag(kWorkspaceOperation, false);
  return true;
}

bool UWindowManager::toggleWorkspaceLock(int32_t index) {
  UWindowLayout* workspace = workspaceAt(index);
  if (!workspace) return false;
  // Unlocking only clears the flag. Locking the active workspace recaptures it, since its stored
  // windows date from before it was activated and the lock should freeze what is on screen.
  // Locking an inactive one sets the flag, its stored arrangement being the latest.
  if (workspace->isLocked()) {
    workspace->setFlag(UWindowLayout::kLocked, false);
  } else if (workspace == activeWorkspace) {
    setFlag(kWorkspaceOperation, true);
    if (UWindowLayout* locked = recaptureAs(*workspace, true)) {
      workspace->release();
      workspaces[static_cast<size_t>(index)] = locked;
      // The replacement takes over both the list slot and the active pointer; leaving either on
      // the released object would dangle.
      activeWorkspace = locked;
    }
    setFlag(kWorkspaceOperation, false);
  } else {
    workspace->setFlag(UWindowLayout::kLocked, true);
  }
  updateMenus();
  return true;
}

bool UWindowManager::workspaceToLayout(int32_t index) {
  UWindowLayout* workspace = workspaceAt(index);
  if (!workspace) return false;
  UWindowLayout* layout = nullptr;
  // An unlocked active workspace lives on the desktop, so its layout is captured from the windows;
  // in the other cases the stored states are current and a copy without the workspace flag is
  // enough.
  if (workspace == activeWorkspace && !workspace->isLocked()) {
    layout = new (std::nothrow) UWindowLayout(workspace->getName().text());
    if (layout) {
      layout->id = workspace->id;
      layout->capture(context);
    }
  } else {
    layout = new (std::nothrow) UWindowLayout(*workspace);
    if (layout) layout->setFlag(UWindowLayout::kWorkspace, false);
  }
  if (!layout) return false;
  currentListRef().push_back(layout);
  updateMenus();
  setModified(true);
  return true;
}

bool UWindowManager::removeWorkspace(int32_t index) {
  UWindowLayout* workspace = workspaceAt(index);
  // The active workspace cannot be removed; another has to be activated first.
  if (!workspace || workspace == activeWorkspace) return false;
  workspaces.erase(workspaces.begin() + index);
  workspace->release();
  updateMenus();
  setModified(true);
  return true;
}

bool UWindowManager::renameWorkspace(int32_t index, const char* text) {
  return changeEntry(*this, workspaceAt(index), [text](UWindowLayout& entry) { entry.setName(text); });
}

bool UWindowManager::setWorkspaceId(int32_t index, int32_t id) {
  return changeEntry(*this, workspaceAt(index), [id](UWindowLayout& entry) { entry.id = id; });
}

int32_t UWindowManager::indexOfActiveWorkspace() const { return positionIn(workspaces, activeWorkspace); }

const char* UWindowManager::getWorkspaceName(int32_t index) const {
  const UWindowLayout* workspace = workspaceAt(index);
  return workspace ? workspace->getName().text() : tr("Not found");
}

int32_t UWindowManager::getWorkspaceId(int32_t index) const {
  const UWindowLayout* workspace = workspaceAt(index);
  return workspace ? workspace->id : -1;
}

int32_t UWindowManager::findIndexById(int32_t id, bool inWorkspaces) const {
  const std::vector<UWindowLayout*>& list = inWorkspaces ? workspaces : currentList();
  // Duplicate ids resolve to the lowest index; an unknown id gives -1, which the index-based
  // methods refuse.
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i]->id == id) return static_cast<int32_t>(i);
  return -1;
}

// --- Options ---------------------------------------------------------------------------------------

void UWindowManager::setWorkspacesEnabled(bool on) {
  // This option is not among the three that storeAttributes writes, and changing it does not mark
  // the manager modified.
  setFlag(kWorkspacesEnabled, on);
  updateMenus();
}

void UWindowManager::setUseLayoutIds(bool on) {
  setFlag(kUseLayoutIds, on);
  updateMenus();
  setModified(true);
}

void UWindowManager::setUseProjectLayouts(bool on) {
  setFlag(kUseProjectLayouts, on);
  // The current layout belongs to the list that was in use, so it would have no valid index in the
  // other one.
  currentLayout = nullptr;
  updateMenus();
  setModified(true);
}

// --- Window code -----------------------------------------------------------------------------------

UWindowLayout* UWindowManager::captureNewLayout(int32_t captureContext) {
  // The result goes to the caller with its one reference and enters none of the lists.
  auto* layout = new (std::nothrow) UWindowLayout;
  if (!layout) return nullptr;
  setFlag(kWorkspaceOperation, true);
  layout->capture(captureContext);
  setFlag(kWorkspaceOperation, false);
  return layout;
}

bool UWindowManager::applyLayout(int32_t restoreContext, CmObject* object) {
  // Accepts a plain object and refuses null or another class with false.
  auto* layout = dynamic_cast<UWindowLayout*>(object);
  if (!layout) return false;
  setFlag(kWorkspaceOperation, true);
  const bool restored = layout->restore(restoreContext);
  setFlag(kWorkspaceOperation, false);
  return restored;
}

bool UWindowManager::applyLayoutToWindow(UWindow& window, int32_t restoreContext, CmObject* object) {
  auto* layout = dynamic_cast<UWindowLayout*>(object);
  setFlag(kWorkspaceOperation, true);
  // Without a usable layout the window is still opened and brought to the front, so it appears
  // either way; false tells the caller that no stored state was applied.
  const bool applied = layout && layout->restoreWindow(window, restoreContext);
  if (!applied) {
    window.open();
    window.toFront();
  }
  setFlag(kWorkspaceOperation, false);
  return applied;
}

UWindowLayout* UWindowManager::readLayoutFromArchive(FBinaryArchive& archive) {
  std::vector<UWindowLayout*> list;
  int32_t position = -1;
  UWindowLayout* chosen = nullptr;
  // The stream holds the whole list followed by the position of the chosen layout. A failed read,
  // or a position outside the list, gives null.
  if (UWindowLayout::loadList(archive, list) && archive.getStream()->readInt32(position)) {
    chosen = at(list, position);
    // The extra reference keeps the chosen layout alive through the release of the list; the
    // caller must release it.
    if (chosen) chosen->addRef();
  }
  releaseAll(list);
  return chosen;
}

// --- Projects --------------------------------------------------------------------------------------

bool UWindowManager::storeProjectAttributes(FAttributes& attributes) const {
  auto* spaces = new (std::nothrow) FAttributes;
  auto* project = new (std::nothrow) FAttributes;
  if (!spaces || !project) {
    // Either allocation may have failed alone, so both are passed on and nothing has been written
    // to the attributes yet.
    cmRelease(spaces);
    cmRelease(project);
    return false;
  }
  spaces->setInt64("Active Workspace Index", indexOfActiveWorkspace());
  for (const UWindowLayout* workspace : workspaces) spaces->appendStoredObjectToList("Layouts", *workspace);
  // Writes the list in use, so a project also records the general layouts when project layouts are
  // turned off.
  for (const UWindowLayout* layout : currentList()) project->appendStoredObjectToList("Layouts", *layout);
  // On success the attributes take over the reference; only a refused set has to be released here.
  if (!attributes.setObject("Workspaces", spaces, FAttributes::kOwned)) spaces->release();
  if (!attributes.setObject("Project Layouts", project, FAttributes::kOwned)) project->release();
  return true;
}

bool UWindowManager::loadProjectAttributes(FAttributes& attributes) {
  FAttributes* spaces = attributes.getAttributes("Workspaces");
  // Without a "Workspaces" entry the present workspaces and project layouts stay as they are.
  if (!spaces) return false;
  // Cleared before the list is released, and set again only when a stored index fits the newly
  // read list; a stored -1 or an index too large leaves no workspace active.
  activeWorkspace = nullptr;
  releaseAll(workspaces);
  readLayouts(*spaces, workspaces);
  int32_t active = -1;
  if (spaces->queryInt32("Active Workspace Index", active)) activeWorkspace = at(workspaces, active);
  if (FAttributes* project = attributes.getAttributes("Project Layouts")) {
    // Tested while the old list still holds its layouts; after the release the pointer could no
    // longer be told from a valid one.
    if (positionIn(projectLayouts, currentLayout) >= 0) currentLayout = nullptr;
    releaseAll(projectLayouts);
    readLayouts(*project, projectLayouts);
    forgetCurrentLayout();
    updateMenus();
    setModified(true);
  }
  // A project with a single workspace is filled up from the general layouts, starting at the
  // second: one loaded workspace and three layouts give three workspaces, the loaded one followed
  // by copies of layouts 1 and 2, counted from 0.
  if (autoInstantiates() && workspaces.size() == 1 && layouts.size() > 1)
    for (size_t i = 1; i < layouts.size(); ++i)
      if (UWindowLayout* copy = workspaceCopy(*layouts[i])) workspaces.push_back(copy);
  updateMenus();
  return true;
}

// Takes over the references in the list. An empty list falls back to copies of the general layouts
// when auto-instantiation is on, and otherwise to one empty workspace named "Main"; the first
// entry becomes active without being restored to the desktop.
void UWindowManager::setWorkspaces(std::vector<UWindowLayout*> list) {
  activeWorkspace = nullptr;
  releaseAll(workspaces);
  if (!list.empty()) {
    workspaces = std::move(list);
  } else if (autoInstantiates() && !layouts.empty()) {
    for (const UWindowLayout* layout : layouts)
      if (UWindowLayout* copy = workspaceCopy(*layout)) workspaces.push_back(copy);
  } else if (auto* main = new (std::nothrow) UWindowLayout("Main", UWindowLayout::kWorkspace)) {
    workspaces.push_back(main);
  }
  activeWorkspace = at(workspaces, 0);
  if (usesProjectLayouts()) forgetCurrentLayout();
  if (positionIn(projectLayouts, currentLayout) >= 0) currentLayout = nullptr;
  releaseAll(projectLayouts);
  for (UWindowLayout* layout : layouts) {
    // The project list shares the layout objects with the general list, hence a second reference
    // for each. Renaming a shared layout shows in both lists, while removing it from one leaves it
    // in the other.
    layout->addRef();
    projectLayouts.push_back(layout);
  }
  updateMenus();
}

// --- Menus -----------------------------------------------------------------------------------------

UMenu* UWindowManager::createWorkspacesMenu() {
  auto* menu = new (std::nothrow) UMenu(tr("Workspaces"));
  if (!menu) return nullptr;
  menu->setMenuFlags(menu->getMenuFlags() | 0x100);
  fillWorkspacesMenu(*menu);
  // The list holds no reference to the menu; removeMenu has to be called when the menu goes, or
  // updateMenus would write to a dead one.
  menus.push_back(menu);
  return menu;
}

void UWindowManager::removeMenu(UMenu* menu) { menus.erase(std::remove(menus.begin(), menus.end(), menu), menus.end()); }

void UWindowManager::fillWorkspacesMenu(UMenu& menu) {
  const bool locked = activeWorkspace && activeWorkspace->isLocked();
  UMenuItem* lock = menu.addItem(tr(locked ? "Unlock Active Workspace" : "Lock Active Workspace"),
                                 kTagLockWorkspace, this);
  // The item stays visible but disabled while no workspace is active.
  if (lock) lock->setEnabled(activeWorkspace != nullptr);
  bindCommand(lock, "Workspaces", "Lock/Unlock Active Workspace");
  bindCommand(menu.addItem(tr("New Workspace"), kTagNewWorkspace, this), "Workspaces", "New");
  bindCommand(menu.addItem(tr("Organize..."), kTagOrganize, this), "Workspaces", "Organize");
  menu.addSeparator();
  for (int32_t n = 1; n <= countWorkspaces(); ++n) {
    // Past the limit a single "More..." item leads to the panel, so further workspaces are
    // reachable there and not from the menu.
    if (n > kMaxMenuWorkspaces) {
      menu.addItem(tr("More..."), kTagOrganize, this);
      break;
    }
    const UWindowLayout* workspace = workspaces[static_cast<size_t>(n - 1)];
    char prefix[21];
    // A dot marks a locked workspace: the second one, named "Edit", shows as "(2) - Edit", or
    // "(2.) - Edit" when locked.
    std::snprintf(prefix, sizeof(prefix), workspace->isLocked() ? "(%d.) - " : "(%d) - ", n);
    CmStr title(prefix);
    title.append(workspace->getName().text());
    UMenuItem* item = menu.addItem(title.text(), kTagNewWorkspace + n, this);
    if (!item) continue;
    item->setChecked(workspace == activeWorkspace);
    // The key shown must match what activateByNumber will do. With ids in use, the third workspace
    // with id 7 shows the key of "Workspace 7"; without them it shows that of "Workspace 3".
    // Commands exist only for 1 to 9, so other numbers get no key.
    const int32_t number = usesLayoutIds() ? workspace->id : n;
    if (number >= 1 && number <= 9) {
      char command[16];
      std::snprintf(command, sizeof(command), "Workspace %d", number);
      bindCommand(item, "Workspaces", command);
    }
  }
}

CmStr UWindowManager::windowMenuTitle() const {
  CmStr title(tr("Window"));
  const int32_t active = indexOfActiveWorkspace();
  if (areWorkspacesEnabled() && active >= 0) {
    char number[24];
    // The title counts from 1 and uses the same dot for a lock: active index 1 gives "Window (2)",
    // or "Window (2.)" when locked. The suffix is left out when workspaces are off or none is
    // active.
    std::snprintf(number, sizeof(number), activeWorkspace->isLocked() ? " (%d.)" : " (%d)", active + 1);
    title.append(number);
  }
  return title;
}

void UWindowManager::updateMenus() {
  // Loading settings into a manager that is not yet initialized ends here, without touching menus
  // or notifying observers.
  if (!initialized) return;
  for (UMenu* menu : menus) {
    // The menus are rebuilt from scratch, since numbering, locks, names and keys may all have
    // shifted; a disabled feature leaves them empty and greyed out.
    menu->removeAllItems();
    menu->setEnabled(areWorkspacesEnabled());
    if (areWorkspacesEnabled()) fillWorkspacesMenu(*menu);
  }
  const CmStr title = windowMenuTitle();
  // One shared menu bar, where the hooks supply it, stands in for the bars of the single windows;
  // otherwise each document window's own bar is retitled.
  if (CmObject* bar = UControllerHooks::get().getMenuBar()) {
    retitle(bar, title);
  } else if (UDesktop* desktop = UDesktop::getDesktop()) {
    for (UWindow* window : desktop->getDocumentPlane()->getWindows()) retitle(window->getMenuBar(), title);
  }
  changed(1);
}

// --- Messages --------------------------------------------------------------------------------------

void UWindowManager::activateByNumber(int32_t number, bool inWorkspaces) {
  if (inWorkspaces) {
    // User-facing numbers start at 1, so 3 means index 2, or the workspace with id 3 when ids are
    // in use. An unknown id becomes -1 and activates nothing. Zero passes through as an index, so
    // a workspace command without a number picks the first workspace.
    const int32_t index = number > 0 ? (usesLayoutIds() ? findIndexById(number, true) : number - 1) : number;
    activateWorkspace(index);
  } else if (number > 0) {
    restoreLayout(usesLayoutIds() ? findIndexById(number, false) : number - 1);
  }
}

int32_t UWindowManager::handleMessage(FMessage& message) {
  if (!initialized) return -1;
  if (message.isMessage("MenuSelect")) {
    if (!areWorkspacesEnabled()) return -1;
    const auto tag = static_cast<int32_t>(message.getInt("Tag"));
    if (tag == kTagNewLayout) {
      newLayout(true);
    } else if (tag == kTagNewWorkspace) {
      newWorkspace(true);
    } else if (tag == kTagRecapture) {
      recaptureLayout();
    } else if (tag == kTagOrganizeLayouts || tag == kTagOrganize) {
      openPanel();
    } else if (tag == kTagLockWorkspace) {
      // With no active workspace the index is -1, which the toggle refuses.
      toggleWorkspaceLock(indexOfActiveWorkspace());
    } else if (tag >= kTagFirstLayout && tag <= 1003) {
      restoreLayout(tag - kTagFirstLayout);
    } else if (tag >= kTagFirstWorkspace && tag <= 2025) {
      activateWorkspace(tag - kTagFirstWorkspace);
    }
    return 1;
  }
  if (!message.isMessage("Interpret")) return 0;
  if (!areWorkspacesEnabled()) return 0;
  auto* action = dynamic_cast<GAction*>(message.getObject("Action"));
  if (!action) return -1;
  const char* name = action->name().text();
  const auto numberAfter = [name](size_t skip) {
    int32_t number = 0;
    // The length test keeps the scan inside the string: "Layout 3" with skip 7 scans "3", while a
    // bare "Layout" is shorter than the skip and gives 0, as does text that is not a number.
    if (std::strlen(name) > skip) std::sscanf(name + skip, "%d", &number);
    return number;
  };
  if (action->category() == "Window Layout") {
    if (action->name() == "New") {
      newLayout(true);
    } else if (action->name() == "Recapture") {
      recaptureLayout();
    } else if (action->name() == "Organize") {
      openPanel();
    } else if (std::strncmp(name, "Layout", 6) == 0) {
      activateByNumber(numberAfter(7), false);
    }
    return 1;
  }
  if (action->category() == "Workspaces") {
    if (action->name() == "New") {
      newWorkspace(true);
    } else if (action->name() == "Lock/Unlock Active Workspace") {
      toggleWorkspaceLock(indexOfActiveWorkspace());
    } else if (action->name() == "Organize") {
      openPanel();
    } else if (std::strncmp(name, "Workspace", 9) == 0) {
      activateByNumber(numberAfter(10), true);
    }
    return 1;
  }
  return 0;
}

// --- Settings and archive --------------------------------------------------------------------------

bool UWindowManager::storeAttributes(FAttributes& attributes) const {
  // Only the general layouts are stored here; workspaces and project layouts travel with the
  // project through storeProjectAttributes.
  for (const UWindowLayout* layout : layouts) attributes.appendStoredObjectToList("Layouts", *layout);
  attributes.setInt64("UseLayoutIDs", usesLayoutIds() ? 1 : 0);
  attributes.setInt64("UseProjectLayouts", usesProjectLayouts() ? 1 : 0);
  attributes.setInt64("AutoInstantiate", autoInstantiates() ? 1 : 0);
  return true;
}

bool UWindowManager::loadAttributes(FAttributes& attributes) {
  // The pointer is dropped only when it belongs to the list about to be released, and the test has
  // to run before the release.
  if (positionIn(layouts, currentLayout) >= 0) currentLayout = nullptr;
  releaseAll(layouts);
  readLayouts(attributes, layouts);
  // A flag whose key is missing keeps its value.
  const auto take = [&](const char* key, uint16_t bit) {
    // A stored value above 0 turns the option on; 0 or a negative one turns it off.
    if (attributes.hasAttribute(key)) setFlag(bit, attributes.getInt64(key) > 0);
  };
  take("UseLayoutIDs", kUseLayoutIds);
  take("UseProjectLayouts", kUseProjectLayouts);
  take("AutoInstantiate", kAutoInstantiate);
  updateMenus();
  return true;
}

bool UWindowManager::storeToArchive(FBinaryArchive& archive) const {
  FStream* stream = archive.getStream();
  // The layout is an int32 version of 1, an int16 of option bits, the list, and a closing int16.
  // The chain stops at the first failed write, and loadFromArchive must read the same order.
  return stream && stream->writeInt32(1) && stream->writeInt16(static_cast<int16_t>(flags & 0x70)) &&
         UWindowLayout::storeList(archive, layouts) && stream->writeInt16(reserved);
}

bool UWindowManager::loadFromArchive(FBinaryArchive& archive) {
  FStream* stream = archive.getStream();
  int32_t version = 0;
  int16_t stored = 0;
  if (!stream || !stream->readInt32(version)) return false;
  // Another version is accepted without reading further: the manager keeps its state, and the rest
  // of the data stays unread in the stream.
  if (version != 1) return true;
  if (!stream->readInt16(stored)) return false;
  // Only the bits under the mask come from the archive; the others describe the running session
  // and are kept. With flags 0x12 and a stored 0x60 the result is 0x62.
  flags = static_cast<uint16_t>((flags & ~0x70) | (static_cast<uint16_t>(stored) & 0x70));
  if (positionIn(layouts, currentLayout) >= 0) currentLayout = nullptr;
  releaseAll(layouts);
  const bool listRead = UWindowLayout::loadList(archive, layouts);
  // The menus are updated even after a failed list read, because the old layouts are gone and
  // those read before the failure are kept.
  updateMenus();
  return listRead && stream->readInt16(reserved);
}

// Only a program that uses window layouts keeps them in its settings.
void UWindowManager::loadSettings() {
  // Asks existing rather than instance, so the load hook does not bring a manager into being in a
  // program that has none.
  UWindowManager* manager = existing();
  if (manager && isEnabled()) restoreObjectFromXmlFile(kSettingsFile, kSettingsRoot, *manager);
}

void UWindowManager::saveSettings() {
  UWindowManager* manager = existing();
  if (manager && isEnabled()) storeObjectToXmlFile(kSettingsFile, kSettingsRoot, *manager, false);
}

// --- Start-up registrations ------------------------------------------------------------------------

namespace {

bool initializeWindowManagerDefaults() {
  FDefaultPool* pool = FDefaultPool::instance();
  // The pool or the group may be missing, in which case the default is skipped. A value already
  // stored is kept, as only a missing key is set to 1.
  FDefaults* group = pool ? pool->getDefaults(UWindowManager::kPanelGroup, 0, true) : nullptr;
  if (group) group->setIntIfMissing(UWindowManager::kKeepOpenKey, 1);
  return true;
}

[[maybe_unused]] FInitializer windowManagerStart(&initializeWindowManagerDefaults, "UWindowManager");

// The constant exists for its initializer, which adds the hooks during static initialization. They
// can be added this early because both return without effect until a manager exists and layouts
// are enabled.
[[maybe_unused]] const bool settingsHooksAdded = [] {
  // The store frees its hook lists with its process-wide object: make it first (no file I/O).
  FDefaultPool::instance();
  FDefaultPool::addLoadHook(&UWindowManager::loadSettings);
  FDefaultPool::addSaveHook(&UWindowManager::saveSettings);
  return true;
}();

}  // namespace
