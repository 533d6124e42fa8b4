// The application object: start-up, the loop's start, skin choice, the default menus and the
// shut-down order.
#include "framework/app/UApplication.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "framework/app/FSkinManager.h"
#include "framework/app/GTextEditorCommandKeys.h"
#include "framework/app/UMenu.h"
#include "framework/app/UMenuBar.h"
#include "framework/app/UTranslator.h"
#include "framework/core/CmString.h"
#include "framework/core/FHostClassEntry.h"
#include "framework/core/FInitializer.h"
#include "framework/core/FMessage.h"
#include "framework/core/FMessenger.h"
#include "framework/runtime/FAlertFromThread.h"
#include "framework/runtime/FCrashLog.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/runtime/FModuleFolder.h"
#include "framework/runtime/FNPath.h"
#include "framework/runtime/NMessenger.h"
#include "framework/ui/graphics/ITranslator.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/skin/UIDescription.h"
#include "framework/ui/skin/UIEventCollection.h"
#include "framework/ui/skin/UIWizard.h"
#include "framework/ui/views/tree/UKeyCode.h"
#include "framework/ui/windows/UWindow.h"
#include "framework/ui/windows/desktop/UWindowSizer.h"
#include "framework/ui/windows/controller/UController.h"
#include "framework/ui/windows/controller/UControllerHooks.h"
#include "platform/system/StateFolder.h"
#include "platform/ui/Window.h"

// Set by the constructor and cleared at the end of the destructor. The plain-function callbacks in
// this file have no object of their own, so they reach the application through it and test it for
// null first.
UApplication* UApplication::instance = nullptr;

namespace {

constexpr const char* kSettingsGroup = "UApplication";
constexpr const char* kLastSkinKey = "LastSkinfile";
constexpr uint32_t kSplashStepMs = 20;

// Beside the object, as the process keeps them.
CmStr& applicationName() {
  // A function-local static is built on its first use, so the name can be read or set before any
  // application object exists, and it outlives that object.
  static CmStr text("Uninitialized");
  return text;
}
CmStr& infoText() {
  static CmStr text("Uninitialized");
  return text;
}
CmStr& dataFolderName() {
  static CmStr text;
  return text;
}
int32_t userValue = -1;
uint32_t splashTime = 8000;
// One slot per step, indexed by ShutdownStep. A null slot means that no layer installed the step,
// and the shut-down passes over it.
UApplication::ShutdownHook shutdownHooks[UApplication::kShutdownStepCount] = {};

const char* translated(const char* key) { return ITranslator::get().translate(key); }

std::string nativeText(const FPath& path) { return skin_packs::nativeTextOf(path); }

bool fileExists(const FPath& path) {
  // An empty path never reaches stat. Since stat succeeds for anything that exists, a folder also
  // counts as existing here; telling a skin from something else is left to the checks that follow
  // in loadSkin.
  const std::string text = nativeText(path);
  struct stat info {};
  return !text.empty() && ::stat(text.c_str(), &info) == 0;
}

void alert(const std::string& text) {
  FAlertFromThread::show(FAlertFromThread::kNotice, text.c_str(), nullptr, nullptr, nullptr, nullptr);
}

// The printf-style key with its one "%s".
std::string formatted(const char* key, const std::string& argument) {
  std::string text = translated(key);
  // Replaces just the two characters of the first "%s": "Skin file '%s' not found!" with "a.skin"
  // gives "Skin file 'a.skin' not found!". A translation without the placeholder is shown
  // unchanged, and no printf call ever interprets the translated text.
  const size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, argument);
  return text;
}

// The wizard takes a plain function pointer, so this forwards to the virtual createFallbackControl
// of the living application. The shut-down compares against this address to remove only its own
// registration.
UView* fallbackTrampoline(UIDescriptionNode& node, FControllerInterface* controller) {
  return UApplication::instance ? UApplication::instance->createFallbackControl(node, controller) : nullptr;
}

}  // namespace

// The controller asks the installed hooks for its menu bar: the application's, while it lives.
class UApplication::MenuBarHooks final : public UControllerHooks {
 public:
  explicit MenuBarHooks(UApplication& owner) : owner(owner) {}
  CmObject* getMenuBar() override {
    // Reads the owner's field at each call, so a bar exchanged by setMenuBar is seen at once.
    // While the field is null, the base class's answer is used.
    if (owner.menuBar) return owner.menuBar;
    return UControllerHooks::getMenuBar();
  }

 private:
  UApplication& owner;
};

void UApplication::setShutdownHook(ShutdownStep step, ShutdownHook hook) {
  // The range check keeps the index inside the table, since kShutdownStepCount itself is no step.
  // A later hook for the same step replaces the earlier one, and null uninstalls it.
  if (step >= 0 && step < kShutdownStepCount) shutdownHooks[step] = hook;
}

UApplication::UApplication(int32_t mode, const char* name, bool hidden)
    : startHidden(hidden), windowMode(mode == UController::kMdiMode ? UController::kApplicationMode : mode) {
  // Ties mainThread to the thread that constructs the application, so construction belongs on the
  // user-interface thread.
  mainThread.adoptCurrentThread();
  // During construction a virtual call resolves to this class, so a subclass's own setName does
  // not run here. The name must be set before the controller is made below, because it becomes the
  // controller's application prefix.
  setName(name && *name ? name : translated("Application"));
  instance = this;
  // The module scans of start-up (the component registry's) show their folder.
  FModuleFolder::setStatusText([](const char* text) {
    if (instance) instance->setStartupStatus(text);
  });
  controller = UController::instance;
  // A controller that already exists is used as it is, and ownsController stays false so that the
  // shut-down leaves it alive. Otherwise the prefix is set first, so that the new controller finds
  // it while it is being built.
  if (!controller) {
    UController::setApplicationPrefix(getName());
    controller = new UController(windowMode);
    ownsController = true;
  }
  // The controller, the hook chain and the wizard now all point at this object. shutdownFramework
  // takes each of these registrations back, so one added here needs its counterpart there.
  controller->setApplication(this);
  controller->setApplicationHooks(this);
  controller->setHandOverReceiver(this);
  barHooks = new MenuBarHooks(*this);
  UControllerHooks::chain(barHooks);
  UIWizard::setControlFallback(&fallbackTrampoline);
  // An aborted application is still a complete object: the registrations above stand and the
  // destructor undoes them as usual. Just the deferred registrations are left out.
  if (controller->isQuitting()) {
    aborted = true;
    return;
  }
  runDeferredRegistrations();
}

UApplication::~UApplication() {
  closeAboutDialog();
  // Runs ahead of shutdownFramework, while the controller, the menu bar and the skin are still
  // there for the hook to use.
  if (ShutdownHook emptyClipboard = shutdownHooks[kShutdownClipboard]) emptyClipboard();
  shutdownFramework();
  // The pointer is cleared last, because hooks and callbacks may still look for the application
  // during the shut-down. The comparison leaves the pointer alone if another application object
  // has taken it over.
  if (instance == this) {
    FModuleFolder::setStatusText(nullptr);
    instance = nullptr;
  }
}

// Runs once per object: it uses `controller` without a null test and ends by setting it to null.
// The order matters, as objects go before the things they may still refer to, with the controller
// close to the end.
void UApplication::shutdownFramework() {
  NMessenger::deleteProcessMessenger();
  auto runStep = [](ShutdownStep step) {
    if (ShutdownHook hook = shutdownHooks[step]) hook();
  };
  runStep(kShutdownClassRegistry);
  runStep(kShutdownWindowManager);
  delete skinManager;
  skinManager = nullptr;
  // The wizard is the process's; what this application loaded into it goes.
  if (UIWizard* wizard = UIWizard::getActive()) wizard->setDescription(nullptr);
  UIEventCollection::instance().setEnabled(false);
  UIEventCollection::instance().clear();
  runStep(kShutdownScriptObjects);
  // This is a borrowed pointer to the start object, so it is cleared before the one reference held
  // in startObject is released.
  windowSizer = nullptr;
  cmRelease(startObject);
  startObject = nullptr;

  if (menuBar) {
    // The field is emptied before the bar is detached, so a question for the menu bar that arrives
    // through MenuBarHooks meanwhile no longer gets the bar that is going.
    UMenuBar* bar = std::exchange(menuBar, nullptr);
    bar->detach();
    bar->release();
  }
  // Both menus belong to the bar released above, so the borrowed pointers may not outlive it.
  fileMenu = editMenu = nullptr;
  // The hooks object holds a reference to this application and must leave the chain before it is
  // deleted.
  UControllerHooks::unchain(barHooks);
  delete barHooks;
  barHooks = nullptr;
  if (UIWizard::getControlFallback() == &fallbackTrampoline) UIWizard::setControlFallback(nullptr);

  // What is still queued was meant for objects of this application, which are going; the
  // messenger itself serves the process for as long as it runs.
  if (FMessenger* messenger = FMessenger::instance) messenger->discardPending();
  // The registrations are cleared only where they still name this application, so that those of a
  // successor on a shared controller survive. They must go before the controller is deleted or
  // handed back.
  if (controller->getApplicationHooks() == this) controller->setApplicationHooks(nullptr);
  if (controller->getApplication() == this) controller->setApplication(nullptr);
  controller->setHandOverReceiver(nullptr);
  if (ownsController) delete controller;
  controller = nullptr;
  ownsController = false;
  // The windows are gone; the next start fills the two references from the default again.
  UScheme::setDialog(nullptr);
  UScheme::setMenu(nullptr);
  clearEveryHookList();
}

// --- The start -----------------------------------------------------------------------------------

bool UApplication::runStartUp() {
  // Only a completed start sets hasStarted, so a second call after success is refused without
  // touching anything.
  if (hasStarted) return false;
  if (controller->isQuitting()) {
    aborted = true;
    return false;
  }
  // Settings come first, since everything after this may read them. Translations precede the
  // schemes, the about dialog and the hooks, whose texts come from the table.
  keepSettingsInDataFolder();
  placeCrashLog();
  loadTranslations();
  createScheme();
  // The main window, the controller's frame, is open: the default, dialog and menu schemes take
  // the system's colours and fonts before the splash and the start-up hooks build anything with
  // them. A plug-in has no main window of its own; its schemes come with its skin.
  if (windowMode != UController::kPluginMode && controller->getFrameWindow()) UScheme::loadProcessDefaults();
  // Taken before the about dialog appears, so the time spent in the initializers counts towards
  // the splash time. With the default of 8000 ms and 3000 ms of initializing, waitForSplash adds
  // about 5000 ms.
  const uint32_t startTime = controller->getTickCount();
  showAbout(true);
  if (aboutDialog) controller->processPendingMessages();
  runPreInitializers();
  if (aborted) {
    closeAboutDialog();
    clearEveryHookList();
    return false;
  }
  // A failing initializer ends the start: the splash is closed, the remaining hook lists are
  // emptied so that none of them runs later, and the application reports itself aborted.
  if (!FInitializer::runAll()) {
    closeAboutDialog();
    clearEveryHookList();
    aborted = true;
    return false;
  }
  installCommandManagerKeys();
  // The bar is only stored at this point, because barAttachable is still false; runStartedSteps
  // attaches it. A subclass that returns null from createMenuBar starts without a bar.
  if (UMenuBar* bar = createMenuBar()) setMenuBar(bar);
  waitForSplash(startTime);
  hasStarted = true;
  installWindowSizer();
  return true;
}

void UApplication::installWindowSizer() {
  // Keeps the start object to one per application, also when a start other than runStartUp has
  // made it already.
  if (startObject) return;
  startObject = createStartObject();
  // The start object is the process's window sizer unless an application answers another, or
  // the process has its sizer already.
  auto* sizer = dynamic_cast<UWindowSizer*>(startObject);
  // windowSizer is filled only when this object really became the process's sizer, so
  // getWindowSizer answers null if another one was there first. The object itself is kept in
  // startObject in either case.
  if (sizer && !UWindow::getWindowSizer()) {
    windowSizer = sizer;
    UWindow::setWindowSizer(sizer);
  }
}

void UApplication::loadTranslations() {
  // The texts of everything the start-up hooks build come from the table, loaded once per process:
  // the first translation of a key wins, so a second load would add nothing.
  static const bool translationsLoaded = [] {
    // Runs on the first call in the process only, with the name the application has at that
    // moment; a later setName does not load another table.
    ITranslator::install(&UTranslator::instance());
    UTranslator::instance().load(applicationName().text());
    return true;
  }();
  (void)translationsLoaded;
}

void UApplication::waitForSplash(uint32_t startTime) {
  // Ends on a pressed mouse button or modifier key, when the splash time is over, or when a
  // message handled below closes the dialog and so clears aboutDialog. Without a dialog there is
  // no wait at all.
  while (aboutDialog) {
    if (controller->getMouseButtons() != 0 || controller->getModifierKeys() != 0) break;
    if (controller->getTickCount() - startTime >= splashTime) break;
    controller->sleep(kSplashStepMs);
    controller->processPendingMessages();
  }
}

bool UApplication::start() {
  if (!runStartUp()) return false;
  run();
  loopEnded();
  return true;
}

void UApplication::run() { controller->run(*this); }

// The started steps run only if the start-up succeeded, and `false` leaves out the folder change
// and the command line.
bool UApplication::startWithoutLoop() { return runStartUp() && runStartedSteps(false); }

void UApplication::started() { runStartedSteps(true); }

bool UApplication::runStartedSteps(bool ownProgram) {
  FPostInitializer::runAll();
  // A plug-in shares its process with the host, so the current directory is changed only for a
  // program of its own. If chdir fails, the directory stays as it was and the start goes on.
  if (ownProgram && windowMode != UController::kPluginMode) {
    // Files the program names relative to itself are found from wherever it was started.
    const char* folder = controller->getModuleFolder();
    if (folder && *folder) {
      const int changed = ::chdir(folder);
      (void)changed;
    }
  }
  // An application that never called startSkinLoading is still at kSkinNotStarted and passes over
  // this. A failed skin asks the controller to quit, but the steps below run all the same.
  if (skinLoadState != kSkinNotStarted) {
    while (skinLoadState == kSkinLoading) controller->sleep(100);
    if (skinLoadState == kSkinFailed) controller->quit();
  }
  closeAboutDialog();
  // Set before the stored bar is attached: from here on setMenuBar attaches a new bar itself,
  // where earlier it only kept it.
  barAttachable = true;
  if (menuBar) menuBar->attach(nullptr);
  // A hidden start would show the frame here in mode 0, which runs as mode 1, whose frame is
  // never shown.
  if (ownProgram) openCommandLine();
  return true;
}

void UApplication::openCommandLine() {
  std::string line = UController::getRecordedCommandLine();
  if (line.empty()) return;
  // Leaves room for the terminating zero within PATH_MAX, the size of the buffer used below.
  if (line.size() > PATH_MAX - 1) line.resize(PATH_MAX - 1);
  // Only a line that begins with a slash is resolved, as one path: "/docs/../a.txt" becomes
  // "/a.txt" if that file exists. When realpath fails, the line stays as it was given.
  if (line[0] == '/') {
    char resolved[PATH_MAX];
    if (::realpath(line.c_str(), resolved)) line = resolved;
  }
  // A quoted name ends at its closing quote: for "a b.txt" in quotes, begin is 1 and end is 8, so
  // the seven characters between them are opened and anything after them is dropped. Without a
  // quote the whole line is the name, spaces included.
  size_t begin = line[0] == '"' ? 1 : 0;
  const size_t end = line.find('"', begin);
  openFileByName(line.substr(begin, end == std::string::npos ? std::string::npos : end - begin).c_str());
}

bool UApplication::runPreInitializers() { return FPreInitializer::runAll(); }

// --- Menus ---------------------------------------------------------------------------------------

UMenuBar* UApplication::createMenuBar() {
  // A row with a null title is a separator. A row has either a character or a virtual key, or zero
  // in both for an item without a shortcut.
  struct Row {
    const char* title;
    int32_t tag;
    uint8_t character;
    uint8_t virtualKey;
    uint8_t modifiers;
  };
  constexpr uint8_t ctrl = UKeyCode::kCtrl;
  static const Row fileRows[] = {
      {"New", kTagNew, 'N', 0, ctrl},     {"Open...", kTagOpen, 'O', 0, ctrl}, {"Close", kTagClose, 'W', 0, ctrl},
      {nullptr, 0, 0, 0, 0},              {"Save", kTagSave, 'S', 0, ctrl},    {"Save As...", kTagSaveAs, 0, 0, 0},
      {"Revert", kTagRevert, 0, 0, 0},    {nullptr, 0, 0, 0, 0},               {"Quit", kTagQuit, 'Q', 0, ctrl},
  };
  static const Row editRows[] = {
      {"Undo", kTagUndo, 'Z', 0, ctrl},
      {"Redo", kTagRedo, 'Y', 0, ctrl},
      {nullptr, 0, 0, 0, 0},
      {"Cut", kTagCut, 'X', 0, ctrl},
      {"Copy", kTagCopy, 'C', 0, ctrl},
      {"Paste", kTagPaste, 'V', 0, ctrl},
      {"Delete", kTagDelete, 0, UKeyCode::kDelete, 0},
      {nullptr, 0, 0, 0, 0},
      {"Select All", kTagSelectAll, 'A', 0, ctrl},
      {"Select None", kTagSelectNone, 0, 0, 0},
  };
  // Titles are translated here while the tags stay fixed, so messages and getStandardItem work by
  // tag in any language. Each item targets this application, whose handleMessage receives its
  // "MenuSelect".
  auto fill = [this](UMenu& menu, const Row* rows, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      const Row& row = rows[i];
      if (!row.title) {
        menu.addItem(UMenuItem::kSeparator, 0, this);
        continue;
      }
      UMenuItem* item = menu.addItem(translated(row.title), row.tag, this);
      if (item && (row.character || row.virtualKey)) {
        // As the window layer reports the key: a letter carries its character and its key.
        const uint8_t virtualKey =
            row.character ? static_cast<uint8_t>(row.character + UKeyCode::kCharacterKeyOffset) : row.virtualKey;
        item->setKeyCode(UKeyCode(row.character, virtualKey, row.modifiers));
      }
      if (item && row.tag == kTagQuit) item->setName("quit item");
    }
  };
  auto* file = new UMenu(translated("File"));
  // The name is the untranslated word, so the menu can be found by it whatever language its title
  // is in.
  file->setName("File");
  fill(*file, fileRows, std::size(fileRows));
  auto* edit = new UMenu(translated("Edit"), UMenuItem::kAlwaysEnabled);
  edit->setName("Edit");
  fill(*edit, editRows, std::size(editRows));
  auto* bar = new UMenuBar;
  bar->addMenu(file);
  bar->addMenu(edit);
  // Borrowed pointers, valid for as long as the bar lives. The method assigns them at once, before
  // the caller has passed the bar to setMenuBar.
  fileMenu = file;
  editMenu = edit;
  return bar;
}

UMenuItem* UApplication::getStandardItem(int32_t tag) {
  UMenu* menu = nullptr;
  // The ranges rely on the order of StandardTag: kTagNew to kTagQuit are 1 to 7, kTagUndo to
  // kTagSelectNone are 8 to 15. Paste, tag 12, is therefore looked up in the Edit menu. A new tag
  // must be placed inside the range of its menu.
  if (tag >= kTagNew && tag <= kTagQuit) {
    menu = fileMenu;
  } else if (tag >= kTagUndo && tag <= kTagSelectNone) {
    menu = editMenu;
  } else if (tag == kTagAbout) {
    menu = menuBar ? menuBar->getSpecialMenu() : nullptr;
  }
  return menu ? menu->findItem(tag) : nullptr;
}

void UApplication::setMenuBar(UMenuBar* bar) {
  // Setting the same bar again must do nothing, since the code below would detach and release the
  // bar that is to stay.
  if (bar == menuBar) return;
  if (UMenuBar* old = std::exchange(menuBar, bar)) {
    old->detach();
    // The default menus live in the bar that goes.
    if (old->indexOf(fileMenu) >= 0) fileMenu = nullptr;
    if (old->indexOf(editMenu) >= 0) editMenu = nullptr;
    old->release();
  }
  if (menuBar && barAttachable) menuBar->attach(nullptr);
}

// --- Scheme and skin ---------------------------------------------------------------------------

bool UApplication::createScheme() {
  if (!UScheme::getDefault()) {
    auto* scheme = new UScheme;
    UScheme::setDefault(scheme);
    scheme->release();
  }
  UScheme::prepareProcessSchemes();
  UScheme::setCurrent(UScheme::getDefault());
  UIEventCollection::instance().setEnabled(true);
  return true;
}

UView* UApplication::createFallbackControl(UIDescriptionNode& node, FControllerInterface* given) {
  (void)node;
  (void)given;
  return nullptr;
}

bool UApplication::loadSkin(const char* path, bool showErrors) {
  if (!path || !*path) {
    if (showErrors) alert(formatted("Skin file '%s' not found!", ""));
    return false;
  }
  return loadSkin(FNPath(path, FPath::kFile), showErrors);
}

bool UApplication::loadSkin(const FPath& given, bool showErrors) {
  UIWizard& wizard = UIWizard::instance();
  if (!UIWizard::getActive()) UIWizard::setActive(&wizard);
  FNPath path(nativeText(given).c_str(), FPath::kFile);
  if (!fileExists(path)) {
    if (showErrors) alert(formatted("Skin file '%s' not found!", nativeText(given)));
    return false;
  }
  // The manager reports what it refuses itself: a header that does not read, another program's
  // skin ("'%s' is no valid skin file for this application!").
  if (skinManager && !skinManager->validateSkin(path, showErrors)) return false;
  if (!wizard.load(path)) {
    if (showErrors) {
      std::string text = translated("Skin parsing failed");
      if (!wizard.getErrorMessage().isEmpty()) text += std::string(": ") + wizard.getErrorMessage().text();
      text += "\n";
      text += translated("Context:");
      text += " ";
      text += wizard.getErrorPosition().text();
      alert(text);
    }
    return false;
  }
  UIDescription* description = wizard.getDescription();
  if (aboutDialog && description) {
    std::string skinName;
    if (description->getHeaderValue("Skin-Name", skinName))
      if (auto* splash = dynamic_cast<ISplashWindow*>(aboutDialog)) splash->setInfoText(skinName.c_str());
  }
  if (acceptSkin()) {
    if (skinManager && description) skinManager->setCurrentSkin(path, *description);
    if (FDefaultPool* pool = FDefaultPool::instance()) pool->setObject(kSettingsGroup, kLastSkinKey, new FNPath(path), 0);
  }
  return true;
}

bool UApplication::loadLastSkin(bool showErrors) {
  FDefaultPool* pool = FDefaultPool::instance();
  auto* last = pool ? static_cast<FNPath*>(pool->getObject(kSettingsGroup, kLastSkinKey, "FNPath", 0)) : nullptr;
  // Nothing stored is a file not found, with its alert.
  const std::string text = last ? nativeText(*last) : std::string();
  return loadSkin(text.c_str(), showErrors);
}

bool UApplication::loadPreferredSkin(bool showErrors) {
  std::vector<std::string> tried;
  auto tryOnce = [&](const FPath& path) {
    const std::string text = nativeText(path);
    if (text.empty()) return false;
    for (const std::string& done : tried)
      if (done == text) return false;
    tried.push_back(text);
    return loadSkin(path, showErrors);
  };
  FDefaultPool* pool = FDefaultPool::instance();
  if (auto* last = pool ? static_cast<FNPath*>(pool->getObject(kSettingsGroup, kLastSkinKey, "FNPath", 0)) : nullptr) {
    const FNPath copy(*last);
    if (fileExists(copy) && (!skinManager || skinManager->validateSkin(copy, false)) && tryOnce(copy)) return true;
  }
  if (!skinManager) return false;
  if (tryOnce(skinManager->getDefaultSkinPath())) return true;
  FSkinPack* first = skinManager->getPack(0);
  return first && first->getPath() && tryOnce(*first->getPath());
}

void UApplication::startSkinLoading() {
  skinLoadState = kSkinLoading;
  skinLoadState = loadPreferredSkin(false) ? kSkinLoaded : kSkinFailed;
}

void UApplication::setSkinManager(FSkinManager* manager) {
  if (manager == skinManager) return;
  delete skinManager;
  skinManager = manager;
}

// --- Start object, identity --------------------------------------------------------------------

CmObject* UApplication::createStartObject() { return createWindowSizer(); }

const char* UApplication::getName() const { return applicationName().text(); }
void UApplication::setName(const char* text) { applicationName() = CmStr(text ? text : ""); }
const char* UApplication::getInfoText() const { return infoText().text(); }
const char* UApplication::getDataFolderName() const { return dataFolderName().text(); }
void UApplication::setTexts(const char* info, const char* folder) {
  infoText() = CmStr(info ? info : "");
  dataFolderName() = CmStr(folder ? folder : "");
}
void UApplication::setUserValue(int32_t value) { userValue = value; }
int32_t UApplication::getUserValue() const { return userValue; }
void UApplication::getEffectiveDataFolderName(CmStr& out) const {
  out = dataFolderName().isEmpty() ? applicationName() : dataFolderName();
}
void UApplication::keepSettingsInDataFolder() {
  FDefaultPool* pool = FDefaultPool::instance();
  if (!pool) return;
  // Until the data folder holds a document, the pool reads the one at the top of the settings
  // folder, where earlier runs kept theirs; its next save writes the data folder's.
  CmStr folder;
  getEffectiveDataFolderName(folder);
  pool->setDocumentFolder(folder.text());
}
void UApplication::placeCrashLog() {
  // A program that installed the crash-log writer has its reports with its settings, in a folder
  // the user can write to, rather than beside the program.
  if (!isCrashLogInstalled()) return;
  CmStr folder;
  getEffectiveDataFolderName(folder);
  const std::string settings = plat::sys::stateFolder();
  placeCrashLogIn(folder.isEmpty() ? settings.c_str() : (settings + "/" + folder.text()).c_str());
}
void UApplication::setSplashTime(uint32_t milliseconds) { splashTime = milliseconds; }
uint32_t UApplication::getSplashTime() { return splashTime; }

// --- About dialog --------------------------------------------------------------------------------

void UApplication::showAbout(bool atStartUp) {
  if (atStartUp) return;
  alert(getName());
}

void UApplication::setAboutDialog(CmObject* dialog) {
  if (dialog == aboutDialog) return;
  if (dialog) dialog->addRef();
  cmRelease(aboutDialog);
  aboutDialog = dialog;
}

void UApplication::closeAboutDialog() {
  CmObject* dialog = std::exchange(aboutDialog, nullptr);
  if (!dialog) return;
  if (auto* window = dynamic_cast<UWindow*>(dialog)) window->close();
  dialog->release();
}

void UApplication::setStartupStatus(const char* text) {
  auto* splash = dynamic_cast<ISplashWindow*>(aboutDialog);
  if (!splash) return;
  const char* shown = text ? text : "";
  if (splash->isFading()) {
    CmStr line(translated("Initializing: "));
    line.append(shown);
    splash->setInfoText(line.text());
  } else if (*shown) {
    splash->setInfoText(shown);
  } else {
    return;
  }
  controller->poll();
}

// --- Documents, keys, messages -------------------------------------------------------------------

bool UApplication::openFile(const FPath& path, int32_t flags) {
  (void)path;
  (void)flags;
  return false;
}

bool UApplication::openFileInProject(const FPath& path, const FPath* projectFolder) {
  (void)projectFolder;
  return openFile(path, 0);
}

bool UApplication::openFiles(const CmObject& paths) {
  bool any = false;
  const auto* list = dynamic_cast<const CmArray*>(&paths);
  if (!list) return false;
  for (int32_t i = 0; i < list->count(); ++i)
    if (auto* path = dynamic_cast<FPath*>(list->at(i))) any = openFile(*path, 0) || any;
  return any;
}

bool UApplication::openFileByName(const char* text) {
  if (!text || !*text) return false;
  return openFile(FNPath(text, FPath::kFile), 0);
}

bool UApplication::handleKey(const UKeyCode& key) {
  if (key.character == 0) return false;
  return menuBar && menuBar->handleKey(key);
}

int32_t UApplication::handleMessage(FMessage& message) {
  if (message.isMessage("MenuSelect")) {
    const int64_t tag = message.getInt("Tag");
    if (tag == kTagQuit) {
      if (canQuit()) controller->quit();
      return 1;
    }
    if (tag == kTagAbout) {
      showAbout(false);
      return 1;
    }
    return 0;
  }
  if (message.isMessage("MenuCanSelect")) {
    const int64_t tag = message.getInt("Tag");
    return tag == kTagQuit || tag == kTagAbout ? 1 : 0;
  }
  if (message.isMessage("AppStartedTwice")) {
    const auto* line = dynamic_cast<const CmString*>(message.getObject("CommandLine"));
    if (!line) return 0;
    std::string text = line->text() ? line->text() : "";
    std::erase(text, '"');
    openFileByName(text.c_str());
    return 1;
  }
  if (message.isMessage("ServiceAction")) {
    const char* command = message.getString("Command");
    CmObject* path = message.getObject("Path");
    if (!command || std::strcmp(command, "OpenFile") != 0 || !path || !path->isKindOf("FPath")) return 0;
    CmObject* folder = message.getObject("ProjectDir");
    openFileInProject(*static_cast<FPath*>(path),
                      folder && folder->isKindOf("FPath") ? static_cast<FPath*>(folder) : nullptr);
    return 1;
  }
  return CmObject::handleMessage(message);
}

// --- The rest ----------------------------------------------------------------------------------

UWindowSizer* UApplication::createWindowSizer() { return new UWindowSizer; }

void UApplication::idle() { controller->onIdle(false); }
