/*
 * Runs a document application from its start to its shut-down: it loads the settings, takes the
 * start-up action, opens and saves documents through class archives and keeps the undo history in
 * use in step with the "Edit" menu. Menu items are bound to commands of the GCommandManager; an
 * action comes back as an "Interpret" or "CanInterpret" message, which handleMessage passes to
 * interpret, and from there to the document methods. The list of open documents holds a reference
 * to each of them, so the pointers openDocument returns are borrowed.
 * GActionProcessorBase::defaultProcessor is moved together with currentProcessor. Settings have to
 * be seeded before they are loaded, and loaded before they are read.
 */
#include "framework/workbench/GApplication.h"

#include <cstring>
#include <new>
#include <string>

#include "framework/app/GAction.h"
#include "framework/app/GActionProcessor.h"
#include "framework/app/GCommand.h"
#include "framework/app/GCommandManager.h"
#include "framework/app/UMenu.h"
#include "framework/workbench/GPreferenceManager.h"
#include "framework/workbench/GRecentDocumentPaths.h"
#include "framework/core/FClassArchive.h"
#include "framework/core/FInitializer.h"
#include "framework/core/FMessage.h"
#include "framework/core/FMessenger.h"
#include "framework/desk/windows/layouts/UWindowManager.h"
#include "framework/editing/GEditController.h"
#include "framework/runtime/FAlertFromThread.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/runtime/FDefaults.h"
#include "framework/runtime/FFileType.h"
#include "framework/runtime/FNFileSystem.h"
#include "framework/runtime/FNPath.h"
#include "framework/ui/views/tree/UKeyCode.h"
#include "framework/ui/windows/UWindow.h"
#include "framework/ui/windows/desktop/UDesktop.h"
#include "framework/ui/windows/desktop/UFileSelector.h"
#include "framework/ui/windows/controller/UController.h"
#include "framework/ui/windows/controller/UWaitCursor.h"

CM_DEFINE_CLASS(GDocument, CmObject)

namespace {

const char* appText(const char* key) { return ITranslator::get().translate(key); }

// Ignores case; a null text equals nothing, not even another null.
bool sameText(const char* a, const char* b) { return a && b && ::strcasecmp(a, b) == 0; }

// Whether the path's extension is the type's.
bool isOfType(const FPath& path, const FFileType& type) {
  CmStr extension;
  // A file without an extension is turned away before the comparison, so it cannot match a type
  // whose own extension is empty.
  if (!path.getExtension(extension) || extension.isEmpty()) return false;
  return sameText(extension.text(), type.getDosExtension()) || sameText(extension.text(), type.getUnixExtension());
}

// Two missing paths do not count as equal, so documents that were never saved are not taken for
// one another.
bool pathsEqual(const FNPath* a, const FNPath* b) { return a && b && a->isEqual(b); }

// Seeds the application's settings group and makes the recent list an auto-saver.
bool initializeApplicationSettings() {
  UController* controller = UController::instance;
  // Without a controller or a pool there is nothing to seed; the answer is still true.
  if (!controller) return true;
  FDefaultPool* pool = FDefaultPool::instance();
  if (!pool) return true;
  pool->addAutoSaver(&GApplication::getRecentDocuments());
  if (FDefaults* group = pool->getDefaults(GApplication::kSettingsGroup, 0, true)) {
    group->setIntIfMissing("Auto Save State", 0);
    group->setIntIfMissing("Auto Save Interval", 600000);
    // In application mode 5 leads to the options dialog: takeStartupAction adds 1 there, and 6
    // falls into its default case. In the other modes 0 does nothing.
    group->setIntIfMissing("Startup Action", controller->getMode() == UController::kApplicationMode ? 5 : 0);
    group->setIntIfMissing("Usage Profile", 0);
  }
  return true;
}
[[maybe_unused]] FInitializer applicationSettingsStart(&initializeApplicationSettings, GApplication::kSettingsGroup);

// The hook is static and looks up the running application at each save, so it can be installed
// before an application exists.
const bool saveHookInstalled = [] {
  FDefaultPool::addSaveHook(&GApplication::saveSettingsHook);
  return true;
}();

}  // namespace

// --- GDocument -----------------------------------------------------------------------------------

GDocument::GDocument(const GDocument& other) : CmObject(other) {
  // Each document deletes its own path, so the copy needs a path object of its own.
  if (other.path) path = new (std::nothrow) FNPath(*other.path);
}

GDocument::~GDocument() { delete path; }

// An existing path object is assigned to, not replaced. A pointer from getPath() stays valid but
// then shows the new path, so a caller that needs the old one must copy it first, as saveAs does.
void GDocument::setPath(const FNPath& given) {
  if (path) {
    *path = given;
    return;
  }
  path = new (std::nothrow) FNPath(given);
}

void GDocument::clearPath() {
  // Pointers obtained from getPath() earlier are dead after this.
  delete path;
  path = nullptr;
}

bool GDocument::getSuggestedPath(FNPath& out) const {
  // On false the caller's path is left untouched.
  if (!path) return false;
  out = *path;
  return true;
}

void GDocument::closeDocument() {
  // Taking the document off the list may drop its last reference, so a caller without a reference
  // of its own should not use it afterwards.
  if (GApplication* application = GApplication::running()) application->removeDocument(this);
}

// --- GApplication --------------------------------------------------------------------------------

namespace {

// An editing window that becomes active brings its history; one that stops takes the default back.
void editingWindowActivated(GActionProcessorBase* processor) {
  if (GApplication* application = GApplication::running())
    application->setActionProcessor(processor ? processor : application->getDefaultActionProcessor());
}

}  // namespace

GApplication::GApplication(int32_t windowMode, const char* name, bool startHidden)
    : UApplication(windowMode, name, startHidden) {
  documents.setOwnership(kCmShared);
  recentMenus.setOwnership(kCmShared);
  usageProfileEntries.setOwnership(kCmOwned);
  // When the controller is already quitting, no processor is made and no hook is set.
  // updateEditMenus and interpret therefore test currentProcessor for null.
  if (getController()->isQuitting()) return;
  defaultProcessor = new (std::nothrow) GActionProcessor;
  currentProcessor = defaultProcessor;
  GActionProcessorBase::defaultProcessor = defaultProcessor;
  GEditController::setApplicationProcessorHook(&editingWindowActivated);
  getRecentDocuments().setTarget(this);
  // Window layouts are in use from the start: the "Window" menus built from now on carry the
  // workspaces, the workspace commands are registered before the key commands load, and the
  // stored layouts come in with the settings. The manager goes with the application's shut-down.
  UWindowManager::enable();
}

GApplication::~GApplication() {
  // The hook goes first, so that a window changing its state during the shut-down no longer
  // reaches an application that is being taken apart.
  GEditController::setApplicationProcessorHook(nullptr);
  if (UController* controller = getController()) controller->removeIdleReceiver(this);
  // The shared pointer is cleared before the processor is released, or it would point to a dead
  // object. A processor that is neither of ours is left in place.
  if (GActionProcessorBase::defaultProcessor == defaultProcessor || GActionProcessorBase::defaultProcessor == currentProcessor)
    GActionProcessorBase::defaultProcessor = nullptr;
  cmRelease(defaultProcessor);
  defaultProcessor = nullptr;
  // These two are only forgotten, not released: the application owns no processor but its default
  // one.
  currentProcessor = documentProcessor = nullptr;
  if (GPreferenceManager* manager = GPreferenceManager::instance()) manager->release();
  // The recent list is a static object and outlives the application, so it must not keep this as
  // its target. Another target set in the meantime stays.
  if (getRecentDocuments().getTarget() == this) getRecentDocuments().setTarget(nullptr);
  cmRelease(usageProfiler);
  usageProfiler = nullptr;
  // The command manager has to let go of the menus while the list still holds them; removeAll()
  // then drops the list's references.
  for (int32_t i = 0; i < recentMenus.count(); ++i) GCommandManager::instance().removeMacroMenu(static_cast<UMenu*>(recentMenus.at(i)));
  recentMenus.removeAll();
  documents.removeAll();
  usageProfileEntries.removeAll();
}

// The class is checked by name before the cast, so an application of another kind gives null, just
// as none at all does.
GApplication* GApplication::running() {
  UApplication* app = UApplication::instance;
  return app && app->isKindOf("GApplication") ? static_cast<GApplication*>(app) : nullptr;
}

UMenuBar* GApplication::runningMenuBar() {
  GApplication* app = running();
  return app ? app->getMenuBar() : nullptr;
}

GRecentDocumentPaths& GApplication::getRecentDocuments() {
  // Built on first use, because the start-up hook needs the list and may run before an application
  // has been constructed.
  static GRecentDocumentPaths recent(GRecentDocumentPaths::kDefaultLimit);
  return recent;
}

CmLinkedList& GApplication::getRecentPaths() { return getRecentDocuments().getPaths(); }

void GApplication::registerApplicationCommands() {
  GCommandManager::instance().registerCommands(GCommandManager::kApplicationCommands,
                                               GCommandManager::kApplicationCommandCount);
}

// --- Start -----------------------------------------------------------------------------------------

bool GApplication::startUp() {
  if (!runStartUp()) return false;
  // The store is read after the start-up hooks registered their preferences and seeded the
  // defaults, so that the settings below are the stored ones.
  loadSettings();
  // The order matters: the members are filled from the loaded store, the recent menus show the
  // restored list, and the start-up action depends on both, since it may open the first recent
  // document.
  readSettings();
  updateRecentMenus(nullptr);
  takeStartupAction();
  return true;
}

// Returns only after the event loop has ended; false means that the start-up failed and the loop
// never ran.
bool GApplication::start() {
  if (!startUp()) return false;
  run();
  loopEnded();
  return true;
}

void GApplication::loadSettings() {
  FDefaultPool* pool = FDefaultPool::instance();
  // A pool that is already loaded is left as it is, so values changed since then are not
  // overwritten from the file.
  if (!pool || pool->isLoaded()) return;
  pool->loadFile();  // none on a first run
  pool->restore();
}

void GApplication::readSettings() {
  FDefaultPool* pool = FDefaultPool::instance();
  FDefaults* group = pool ? pool->getDefaults(kSettingsGroup, 0, true) : nullptr;
  // One variable serves all queries. It is used only after a query that returned true, so a
  // missing key leaves the member at its present value.
  int32_t number = 0;
  const bool autoSaveOn = group && group->queryInt("Auto Save State", number) && number != 0;
  if (group && group->queryInt("Auto Save Interval", number)) autoSaveInterval = number;
  if (group && group->queryInt("Auto Save Files", number)) maxBackupFiles = number;
  if (group && group->queryInt("Startup Action", number)) startupAction = number;
  // Comes after the interval and the backup count were read, because switching auto-save on
  // registers the application for idle calls.
  setAutoSave(autoSaveOn);
  setUsageProfiling(group && group->queryInt("Usage Profile", number) && number != 0);
  loadUsageProfile();
}

bool GApplication::isControlHeld() {
  UController* controller = getController();
  return controller && (controller->getModifierKeys() & UController::kCtrl) != 0;
}

void GApplication::takeStartupAction() {
  // A document opened before this point, for example from the command line or by a start-up hook,
  // replaces the start-up action.
  if (documents.count() > 0) return;
  // Holding Ctrl at the start overrides the stored action with the options dialog.
  if (isControlHeld()) {
    GOpenDocumentOptions::show(*this);
    return;
  }
  // Mode 1's choice list has no "Do Nothing": its first entry is the second action.
  const int32_t action = startupAction + (getWindowMode() == UController::kApplicationMode ? 1 : 0);
  // A stored 0 gives 1 in application mode and reopens the latest document; in the other modes it
  // stays 0 and does nothing. Numbers outside 0 to 4, negative ones included, show the options
  // dialog.
  switch (action) {
    case 0:
      break;
    case 1:
      if (FNPath* first = getRecentDocuments().pathAt(0)) {
        // The entry belongs to the recent list, and openDocument changes that list when it
        // succeeds, so it is given a copy.
        const FNPath copy(*first);
        openDocument(&copy, false);
      }
      break;
    case 2:
      openDocument(nullptr, true);
      break;
    case 3:
      openDocument(nullptr, false);
      break;
    case 4:
      newDocument(nullptr);
      break;
    default:
      GOpenDocumentOptions::show(*this);
      break;
  }
}

// --- Menus ---------------------------------------------------------------------------------------

UMenuBar* GApplication::createMenuBar() {
  UMenuBar* bar = UApplication::createMenuBar();
  UMenu* file = getFileMenu();
  UMenu* edit = getEditMenu();
  static const struct {
    int32_t tag;
    const char* category;
    const char* name;
  } bindings[] = {
      {kTagNew, "File", "New"},          {kTagOpen, "File", "Open"},         {kTagClose, "File", "Close"},
      {kTagSave, "File", "Save"},        {kTagSaveAs, "File", "Save As"},    {kTagRevert, "File", "Revert"},
      {kTagQuit, "File", "Quit"},        {kTagUndo, "Edit", "Undo"},         {kTagRedo, "Edit", "Redo"},
      {kTagCut, "Edit", "Cut"},          {kTagCopy, "Edit", "Copy"},         {kTagPaste, "Edit", "Paste"},
      {kTagDelete, "Edit", "Delete"},    {kTagSelectAll, "Edit", "Select All"}, {kTagSelectNone, "Edit", "Select None"},
  };
  // The tag's value selects the menu: up to kTagQuit it is looked up in "File", above that in
  // "Edit". A new "File" entry in the table needs a tag that is not above kTagQuit.
  for (const auto& binding : bindings) bindMenuTag(binding.tag <= kTagQuit ? file : edit, binding.tag, binding.category, binding.name);
  if (file) {
    if (UMenuItem* quit = file->findItem(kTagQuit)) quit->setName("quit item");
    int32_t at = file->indexOf(file->findItem(kTagRevert));
    // The three additions follow Revert. With Revert at 5, the separator goes to 6, Preferences to
    // 7 and Key Commands to 8. Without a Revert item none of them is added.
    if (at >= 0) {
      file->insertItem(at + 1, UMenuItem::kSeparator, 0, nullptr, nullptr, 0);
      if (UMenuItem* item = insertCommandItem(file, "File", "Preferences", appText("Preferences..."), at + 2))
        item->setName("preferences item");
      insertCommandItem(file, "File", "Key Commands", appText("Key Commands..."), at + 3);
    }
  }
  return bar;
}

UMenuItem* GApplication::insertCommandItem(UMenu* menu, const char* category, const char* name, const char* title,
                                           int32_t index) {
  return menu ? menu->addCommand(category, name, title, index) : nullptr;
}

void GApplication::bindMenuTag(UMenu* menu, int32_t tag, const char* category, const char* name) {
  if (!menu) return;
  // A tag the menu does not have is passed over, so the table may list more than a particular menu
  // bar offers.
  if (UMenuItem* item = menu->findItem(tag)) bindMenuItem(item, category, name, nullptr);
}

void GApplication::bindMenuItem(UMenuItem* item, const char* category, const char* name, const char* title) {
  if (!item) return;
  GCommandManager& manager = GCommandManager::instance();
  // The command is created when it is not registered yet, so items can be bound before their
  // commands are.
  GCommand* command = manager.findOrCreateCommand(category, name, title);
  if (!command) return;
  item->setTarget(command, false);
  item->setEnabled(command->isEnabled());
  // bindMenuTag passes no title, and the item then keeps the one it already has.
  if (title) item->setTitle(title);
  // The first of the command's keys, as every command item shows it.
  const UKeyCode key = manager.mainKeyOf(category, name);
  // A key with neither a character nor a virtual key means that the command has none; the item's
  // present key code is then left alone.
  if (key.character || key.virtualKey) item->setKeyCode(key);
}

UMenu* GApplication::createRecentMenu(const char* title) {
  auto* menu = new (std::nothrow) UMenu(title, kRecentMenuFlag);
  if (!menu) return nullptr;
  recentMenus.append(menu);
  UMenu* file = getFileMenu();
  if (getWindowMode() == UController::kMdiMode && file) {
    const int32_t quitAt = file->indexOf(file->findItem(kTagQuit));
    // With Quit at 7, the separator goes in at 6, which moves the item before Quit to 7 and Quit
    // to 8. Inserting the menu at 7 then gives separator, recent menu, that item, Quit. With Quit
    // missing or first, the menu goes to the end.
    if (quitAt > 0) {
      // In front of the item before Quit, with a separator of its own.
      file->insertItem(quitAt - 1, UMenuItem::kSeparator, 0, nullptr, nullptr, 0);
      // The extra reference is for the "File" menu; the one from the creation stays with the
      // caller.
      menu->addRef();
      file->insertItem(menu, quitAt);
    } else {
      file->addSeparator();
      menu->addRef();
      file->addItem(menu);
    }
    menu->setFlag(kRecentMenuFlag, true);
    updateRecentMenus(menu);
    return menu;
  }
  updateRecentMenus(menu);
  return menu;
}

void GApplication::addRecentDocument(const FNPath& path) {
  // The menus are filled again only when addPath reports true.
  if (getRecentDocuments().addPath(&path)) updateRecentMenus(nullptr);
}

void GApplication::updateRecentMenus(UMenu* menu) {
  GRecentDocumentPaths& recent = getRecentDocuments();
  // A given menu is filled alone; null means all the recent menus.
  if (menu) {
    recent.fillMenu(*menu);
    return;
  }
  for (int32_t i = 0; i < recentMenus.count(); ++i) recent.fillMenu(*static_cast<UMenu*>(recentMenus.at(i)));
}

// Every menu the hook reports is one of ours; the menu is inside its own destructor then, where
// it is still a UMenu.
void GApplication::menuDestroyed(IMenu* menu) {
  if (auto* own = dynamic_cast<UMenu*>(menu)) menuDestroyed(own);
}

void GApplication::menuDestroyed(UMenu* menu) {
  if (recentMenus.remove(menu)) return;
  // A menu that was not in the recent list is treated as one of the command manager's macro menus.
  GCommandManager::instance().removeMacroMenu(menu);
}

void GApplication::updateUndoItems(UMenuBar& bar, GActionProcessorBase& processor) {
  struct Row {
    int32_t tag;
    const char* word;
    GAction* action;
  };
  const bool locked = processor.isLocked();
  Row rows[] = {{kTagUndo, appText("Undo"), processor.lastUndoAction()},
                {kTagRedo, appText("Redo"), processor.lastRedoAction()}};
  int32_t handled = 0;
  // The scan ends as soon as both items have been found, in whichever menus they are.
  for (int32_t m = 0; m < bar.countMenus() && handled < 2; ++m) {
    UMenu* menu = bar.menuAt(m);
    for (Row& row : rows) {
      UMenuItem* item = menu ? menu->findItem(row.tag) : nullptr;
      // Only the beginning of the title is compared. "Undo" still matches after an earlier update
      // made it "Undo Typing", while an item of another menu that happens to carry the same tag is
      // left alone.
      if (!item || !row.word || std::strncmp(item->getTitle().text(), row.word, std::strlen(row.word)) != 0) continue;
      std::string title = row.word;
      // A locked processor disables both items and takes them back to the bare word, even when
      // there are actions to undo or redo.
      const bool available = row.action && !locked;
      if (available && !row.action->description().isEmpty()) {
        title += ' ';
        title += row.action->description().text();
      }
      item->setTitle(title.c_str());
      item->setEnabled(available);
      ++handled;
    }
  }
}

void GApplication::updateEditMenus() {
  if (UMenuBar* bar = getMenuBar(); bar && currentProcessor) updateUndoItems(*bar, *currentProcessor);
  // In mode 1 an editing window's own menu bar follows its own history.
  UDesktop* desktop = getWindowMode() == UController::kApplicationMode ? UDesktop::getDesktop() : nullptr;
  if (!desktop) return;
  for (int32_t plane : {UDesktop::kDocumentPlane, UDesktop::kPanelPlane, UDesktop::kFullScreenPlane})
    for (UWindow* window : desktop->getPlane(plane)->getWindows()) {
      auto* edits = dynamic_cast<GEditController*>(window->getController());
      auto* bar = dynamic_cast<UMenuBar*>(window->getMenuBar());
      // A window takes part only when its controller is an edit controller and its menu bar is a
      // UMenuBar; the others are skipped.
      GActionProcessorBase* processor = edits && bar ? edits->getActionProcessor() : nullptr;
      if (processor) updateUndoItems(*bar, *processor);
    }
}

// --- Documents ---------------------------------------------------------------------------------

bool GApplication::openFile(const FPath& path, int32_t flags) {
  (void)flags;
  if (!canOpen(path)) return false;
  // The path may be of another FPath class, so it is rebuilt from its native text.
  const FNPath native(FNFileSystem::nativeText(path).c_str(), FPath::kFile);
  return openDocument(&native, false) != nullptr;
}

bool GApplication::canOpen(const FPath& path) {
  CmLinkedList types;
  // getDocumentFileTypes appends copies made with new; the owning list frees them on return.
  types.setOwnership(kCmOwned);
  getDocumentFileTypes(true, types);
  for (int32_t i = 0; i < types.count(); ++i)
    if (isOfType(path, *static_cast<FFileType*>(types.at(i)))) return true;
  return false;
}

void GApplication::addDocument(GDocument* document) {
  // A document is listed once at most, so a single removal is enough to let it go.
  if (document && !documents.contains(document)) documents.append(document);
}

void GApplication::removeDocument(GDocument* document) {
  if (document) documents.remove(document);
}

void GApplication::documentClosed(CmObject* document) {
  if (auto* closed = dynamic_cast<GDocument*>(document)) removeDocument(closed);
}

void GApplication::getDocumentFileTypes(bool forOpening, CmLinkedList& list) {
  (void)forOpening;
  const FFileType& type = getDocumentFileType();
  if (auto* copy = new (std::nothrow) FFileType(type)) list.append(copy);
}

const FFileType& GApplication::getDocumentFileType() {
  // Static because the caller receives a reference.
  static const FFileType none;
  return none;
}

GDocument* GApplication::openDocument(const FNPath* given, bool alwaysNew) {
  FNPath chosen;
  if (given) {
    chosen = *given;
  } else {
    FNPath preset(FPath::kFolder);
    // The dialog starts in the folder of the last chosen file, if one was stored.
    const bool hasPreset = preset.loadDefaultPath(kProjectPathKey);
    if (!askPath(true, hasPreset ? &preset : nullptr, chosen)) return nullptr;
    FNPath folder(chosen);
    // Turns the file's path into that of its folder: "/a/b/c" is stored as "/a/b".
    folder.ascend();
    folder.storeDefaultPath(kProjectPathKey);
  }
  // revert relies on alwaysNew: without it the search would return the very document that is to be
  // read again.
  if (!alwaysNew) {
    // An open document of that path is the answer: the file is not read twice.
    for (int32_t i = 0; i < documents.count(); ++i) {
      auto* open = static_cast<GDocument*>(documents.at(i));
      if (pathsEqual(open->getPath(), &chosen)) return open;
    }
  }
  FNFileSystem* files = FNFileSystem::instance();
  if (!files) return nullptr;
  FStream* stream = files->openStream(chosen, FFileSystem::kRead | FFileSystem::kShareRead, nullptr);
  if (!stream) return nullptr;
  GDocument* document = nullptr;
  {
    FClassArchive archive(stream, false);
    CmObject* object = archive.readObject("GDocument", false);
    document = dynamic_cast<GDocument*>(object);
    // The object must pass both the C++ cast and the class name test. One that fails is released
    // here, since nobody else holds it.
    if (object && (!document || !object->isKindOf("GDocument"))) {
      object->release();
      document = nullptr;
    }
  }
  files->closeStream(stream);
  if (!document) return nullptr;
  // The path is set before openDocument() is called on the document, so that it can already ask
  // for its location there.
  document->setPath(chosen);
  if (!document->openDocument()) {
    document->release();
    return nullptr;
  }
  document->documentLoaded(0);
  // The open documents hold it from now on; it leaves them when it closes.
  addDocument(document);
  // Drops the reference from the reading. The returned pointer is valid only as long as the
  // document stays in the list.
  document->release();
  // The path is asked from the document again, so one that has none after loading is not recorded.
  if (document->getPath()) addRecentDocument(*document->getPath());
  return document;
}

bool GApplication::saveDocument(GDocument* document, const FNPath* given) {
  if (!document) return false;
  const FNPath* own = document->getPath();
  // A given path wins over the document's own; without either there is nowhere to write, and the
  // answer is false.
  const FNPath* target = given ? given : own;
  if (!target) return false;
  FNPath path(*target);
  FNFileSystem* files = FNFileSystem::instance();
  if (!files) return false;
  FStream* stream = files->createStream(path, FFileSystem::kWrite, nullptr);
  if (!stream) return false;
  bool written = false;
  {
    FClassArchive archive(stream, true);
    written = archive.writeObject(document, false);
  }
  files->closeStream(stream);
  // A document whose write failed is not saved: it keeps what tells it so, and is not recent.
  if (!written) return false;
  // Writing to a path other than the document's own makes a copy elsewhere, and that copy does not
  // enter the recent list.
  if (!given || pathsEqual(given, own)) addRecentDocument(path);
  document->saved();
  return true;
}

// --- Undo -----------------------------------------------------------------------------------------

void GApplication::setActionProcessor(GActionProcessorBase* processor) {
  // Null asks for the fallback: the document's processor when there is one, otherwise the default.
  if (!processor) processor = documentProcessor ? documentProcessor : defaultProcessor;
  // Leaving early avoids a menu update when nothing changes.
  if (processor == currentProcessor) return;
  currentProcessor = processor;
  GActionProcessorBase::defaultProcessor = processor;
  GActionProcessorBase::postUpdateEditMenus();
}

void GApplication::setDocumentActionProcessor(GActionProcessorBase* processor) {
  GActionProcessorBase* previous = documentProcessor;
  // Stored before setActionProcessor is called, because its fallback reads this member.
  documentProcessor = processor;
  if (processor) {
    // The document's history takes over only from the default one. When an editing window's
    // history is current, it stays until that window gives it up.
    if (currentProcessor == defaultProcessor) setActionProcessor(processor);
  } else if (previous && currentProcessor == previous) {
    // The history being withdrawn must not remain current, so the default is put in its place.
    setActionProcessor(defaultProcessor);
  }
}

// --- Settings ---------------------------------------------------------------------------------------

void GApplication::setAutoSave(bool on) {
  // Nothing happens when the state stays the same, so the application is not registered twice for
  // idle calls.
  if ((autoSave != 0) == on) return;
  autoSave = on ? 1 : 0;
  UController* controller = getController();
  if (!controller) return;
  if (on)
    controller->addIdleReceiver(this);
  else
    controller->removeIdleReceiver(this);
}

void GApplication::saveSettingsHook() {
  GApplication* application = running();
  if (!application) return;
  FDefaultPool* pool = FDefaultPool::instance();
  // Writes the keys that readSettings reads; a new setting has to be added in both places. The
  // usage profile is saved below even when there is no group.
  if (FDefaults* group = pool ? pool->getDefaults(kSettingsGroup, 0, true) : nullptr) {
    group->setInt("Auto Save State", application->isAutoSave() ? 1 : 0);
    group->setInt("Auto Save Interval", application->getAutoSaveInterval());
    group->setInt("Auto Save Files", application->getMaxBackupFiles());
    group->setInt("Startup Action", application->getStartupAction());
    group->setInt("Usage Profile", application->isUsageProfiling() ? 1 : 0);
  }
  application->saveUsageProfile();
}

// --- Usage profile -------------------------------------------------------------------------------------

void GApplication::setUsageProfiling(bool on) { usageProfiling.store(on, std::memory_order_relaxed); }

void GApplication::setUsageProfiler(CmObject* profiler) {
  if (profiler == usageProfiler) return;
  // The new object is counted before the old one is released; the destructor releases the last one
  // set.
  if (profiler) profiler->addRef();
  cmRelease(usageProfiler);
  usageProfiler = profiler;
}

// --- Keys and messages ---------------------------------------------------------------------------------

bool GApplication::handleKey(const UKeyCode& key) {
  // The key commands see a key only when the base class did not use it.
  if (UApplication::handleKey(key)) return true;
  return GCommandManager::instance().performKey(key);
}

int32_t GApplication::handleMessage(FMessage& message) {
  if (message.isMessage("UpdateEditMenus")) {
    updateEditMenus();
    return 1;
  }
  if (message.isMessage("StartupAction")) {
    startupMessage(message);
    return 1;
  }
  if (message.isMessage("Interpret") || message.isMessage("CanInterpret")) {
    // Zero passes the message on to the base class; both 1 and -1 end it here.
    if (const int32_t answer = interpret(message, message.isMessage("CanInterpret"))) return answer;
  }
  return UApplication::handleMessage(message);
}

void GApplication::startupMessage(FMessage& message) {
  switch (message.getInt("Type")) {
    case 0:
      newDocument(nullptr);
      break;
    case 1: {
      auto* path = dynamic_cast<FPath*>(message.getObject("Path"));
      if (path) {
        // Copied through its native text because the message may carry a path of another class.
        const FNPath copy(FNFileSystem::nativeText(*path).c_str(), FPath::kFile);
        openDocument(&copy, false);
      } else {
        openDocument(nullptr, false);
      }
      // Opening may fail or be cancelled. The follow-up of type 2 is posted, not called, and shows
      // the options dialog in application mode if there is still no document by then.
      auto* next = new (std::nothrow) FMessage("StartupAction");
      if (next) {
        next->setInt("Type", 2);
        if (FMessenger::instance)
          FMessenger::instance->post(static_cast<CmObject*>(this), next, false);
        else
          next->release();
      }
      break;
    }
    case 2:
      if (getWindowMode() == UController::kApplicationMode && documents.count() == 0) GOpenDocumentOptions::show(*this);
      break;
    default:
      break;
  }
}

int32_t GApplication::interpret(FMessage& message, bool onlyAsk) {
  auto* action = dynamic_cast<GAction*>(message.getObject("Action"));
  if (!action) return 0;
  const char* category = action->category().text();
  const char* name = action->name().text();
  // Category and name must both match exactly, upper and lower case included.
  auto is = [&](const char* c, const char* n) { return std::strcmp(category, c) == 0 && std::strcmp(name, n) == 0; };
  if (is("Edit", "Undo") || is("Edit", "Redo")) {
    if (!currentProcessor) return 0;
    // With onlyAsk set, the branches answer whether the command applies and change nothing. For
    // undo and redo that answer does not depend on whether there is an action on the stack.
    if (onlyAsk) return 1;
    if (is("Edit", "Undo"))
      currentProcessor->undo();
    else
      currentProcessor->redo();
    return 1;
  }
  if (is("File", "New")) {
    if (!onlyAsk) newDocument(nullptr);
    return 1;
  }
  if (is("File", "Open")) {
    if (onlyAsk) return 1;
    UWaitCursor wait;
    openDocument(nullptr, false);
    return -1;
  }
  if (is("File", "Close")) {
    UDesktop* desktop = UDesktop::getDesktop();
    UWindow* front = desktop ? desktop->getFrontDocument() : nullptr;
    // With no document window in front, -1 ends the message without an effect.
    if (!front) return -1;
    if (!onlyAsk) front->requestClose();
    return 1;
  }
  if (is("File", "Save")) return save(false, onlyAsk);
  if (is("File", "Save New Version")) return save(true, onlyAsk);
  if (is("File", "Save As")) return saveAs(onlyAsk);
  if (is("File", "Revert")) return revert(onlyAsk);
  if (is("File", "Preferences")) {
    GPreferenceManager* manager = GPreferenceManager::instance();
    if (!manager) return 0;
    if (!onlyAsk) manager->runEditor(nullptr);
    return 1;
  }
  if (is("File", "Key Commands")) {
    if (!onlyAsk) GCommandManager::instance().editKeyCommands(0);
    return 1;
  }
  if (is("File", "Quit")) {
    if (onlyAsk) return 1;
    // canQuit() can stop the quitting; the action counts as handled all the same.
    if (canQuit() && getController()) getController()->quit();
    return 1;
  }
  return 0;
}

bool GApplication::askPath(bool forOpening, const FNPath* preset, FNPath& chosen) {
  auto* types = new (std::nothrow) CmLinkedList;
  if (!types) return false;
  types->setOwnership(kCmOwned);
  getDocumentFileTypes(forOpening, *types);
  CmRef<UFileSelector> selector(new (std::nothrow) UFileSelector(forOpening ? UFileSelector::kOpen : UFileSelector::kSave,
                                                                  appText(forOpening ? "Open" : "Save As"), types, 0, preset));
  // The selector runs after this, so it must hold its own reference to the types. If it could not
  // be made, the list is freed here.
  types->release();
  // A result below 1 or a missing path counts as cancelled, and chosen keeps its value.
  if (!selector || selector->run() < 1 || !selector->getResult(0)) return false;
  chosen = FNPath(FNFileSystem::nativeText(*selector->getResult(0)).c_str(), FPath::kFile);
  return true;
}

int32_t GApplication::save(bool newVersion, bool onlyAsk) {
  GDocument* document = getCurrentDocument();
  if (!document || !document->canSave()) return -1;
  if (onlyAsk) return 1;
  if (const FNPath* own = document->getPath()) {
    if (!newVersion) {
      saveDocument(document, own);
      return 1;
    }
    // The new version gets a path of its own, made unique from the present one, and the document
    // moves there. The file saved before is not written again.
    FNPath next(*own);
    next.makeUnique();
    document->setPath(next);
    saveDocument(document, nullptr);
    return 1;
  }
  // A document without a path is asked for one, for a plain save and for a new version alike.
  FNPath suggested;
  const bool hasSuggestion = document->getSuggestedPath(suggested);
  FNPath chosen;
  if (!askPath(false, hasSuggestion ? &suggested : nullptr, chosen)) return 1;
  document->setPath(chosen);
  saveDocument(document, nullptr);
  return 1;
}

int32_t GApplication::saveAs(bool onlyAsk) {
  GDocument* document = getCurrentDocument();
  if (!document) return -1;
  if (onlyAsk) return 1;
  FNPath preset;
  const FNPath* own = document->getPath();
  // The comma expression copies the own path into preset and yields true; only a document without
  // a path is asked for a suggestion.
  const bool hasPreset = own ? (preset = *own, true) : document->getSuggestedPath(preset);
  FNPath chosen;
  if (!askPath(false, hasPreset ? &preset : nullptr, chosen)) return -1;
  const bool hadPath = own != nullptr;
  // Copied before setPath, which overwrites the object that own points to; otherwise the old
  // location would be lost when the save fails.
  const FNPath previous = hadPath ? *own : FNPath();
  document->setPath(chosen);
  if (!saveDocument(document, nullptr)) {
    // A failed save keeps the document where it was, also when that was nowhere yet.
    if (hadPath)
      document->setPath(previous);
    else
      document->clearPath();
    return 1;
  }
  return 1;
}

int32_t GApplication::revert(bool onlyAsk) {
  GDocument* document = getCurrentDocument();
  if (!document || !document->getPath()) return -1;
  if (onlyAsk) return 1;
  const char* revertTitle = appText("Revert");
  // Only the first button goes on; every other answer leaves the document as it is.
  if (FAlertFromThread::show(FAlertFromThread::kQuestion, appText("Revert to the previously saved version?"), revertTitle,
                             appText("Cancel"), nullptr, nullptr) != 1)
    return -1;
  UWaitCursor wait;
  // A copy, so that the path does not depend on the document that is closed below.
  const FNPath path(*document->getPath());
  // The saved file is opened as a second document first, and the edited one is closed only when
  // that worked. A file that can no longer be read therefore costs no changes.
  if (openDocument(&path, true)) document->closeDocument();
  return 1;
}
