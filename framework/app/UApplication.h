// UApplication: the application object, one per process. It names the program, makes the
// platform controller (which refuses a second start and hands its command line to the first),
// runs the start-up (translations, schemes with the system's colours and fonts, about dialog, the
// four hook lists, the default menus) and then the controller's loop, chooses and loads the skin,
// answers "Quit" and "About" and opens the documents named on the command line. While it lives it
// is the controller's application hooks and owns the controller's menu bar. User-interface thread
// only.
#pragma once

#include <cstdint>

#include "framework/core/CmObject.h"
#include "framework/core/CmStr.h"
#include "framework/core/FThread.h"
#include "framework/ui/windows/controller/IApplicationHooks.h"

class FControllerInterface;
class FPath;
class FSkinManager;
class UController;
class UIDescriptionNode;
class UMenu;
class UMenuBar;
class UMenuItem;
class UView;
class UWindow;
class UWindowSizer;

// The start-up splash as the application shows its progress on it (the about box implements it).
class ISplashWindow {
 public:
  virtual ~ISplashWindow() = default;
  // A fading splash asks for the "Initializing: " prefix.
  virtual bool isFading() const = 0;
  virtual void setInfoText(const char* text) = 0;
};

class UApplication : public CmObject, public IApplicationHooks {
 public:
  CM_CLASS_NAME_OPERATIONS(UApplication, CmObject)
  CmObject* clone() const override { return nullptr; }  // one per process

  // The process-wide application; null before and after.
  static UApplication* instance;

  enum SkinLoadState : int32_t { kSkinNotStarted = -2, kSkinFailed = -1, kSkinLoaded = 0, kSkinLoading = 1 };
  // The default menus' tags: 1-7 File, 8-15 Edit, 16 the about item of the special menu.
  enum StandardTag : int32_t {
    kTagNew = 1, kTagOpen, kTagClose, kTagSave, kTagSaveAs, kTagRevert, kTagQuit, kTagUndo, kTagRedo, kTagCut, kTagCopy,
    kTagPaste, kTagDelete, kTagSelectAll, kTagSelectNone, kTagAbout,
  };
  // The steps of the shut-down whose owners live in layers above or beside this one; each runs in
  // its place in the order when installed.
  enum ShutdownStep : int32_t {
    kShutdownClipboard, kShutdownClassRegistry, kShutdownWindowManager, kShutdownScriptObjects, kShutdownStepCount,
  };
  using ShutdownHook = void (*)();
  static void setShutdownHook(ShutdownStep step, ShutdownHook hook);

  // Makes the platform controller in `windowMode` (1 an application, 3 a plug-in; 0 runs as 1)
  // unless one exists, which it then uses without owning. A controller that quits at once (a
  // later start that handed over, a failed platform) leaves the application aborted; otherwise
  // the deferred registrations run. A hidden start shows the frame only at the end of start-up.
  UApplication(int32_t windowMode, const char* name, bool startHidden = false);
  UApplication(const UApplication&) = delete;
  UApplication& operator=(const UApplication&) = delete;
  // Empties the clipboard package, shuts the framework down (see shutdownFramework) and lets go of the
  // process-wide pointer. The process's messenger stays: only what is queued for it is dropped.
  ~UApplication() override;

  // --- The start ---------------------------------------------------------------------------------
  // The start-up, then the controller's loop until a quit the application agrees to. False when
  // the start was refused (a second start, failing initializers).
  virtual bool start();
  // The end of start-up, called by the controller as its loop begins: post-initializers, the
  // module's folder as the current directory, the skin being loaded, the about dialog closed, the
  // menu bar attached, a hidden frame shown, the command line's document opened.
  virtual void started();
  virtual bool runPreInitializers();
  // Everything of `start` before the loop: false when refused.
  bool runStartUp();
  // For programs and tests that pump on their own: runStartUp, then of `started` what does not
  // belong to a program's own start (the post-initializers, the skin wait, the about dialog, the
  // menu bar); the current directory and the command line stay the caller's.
  bool startWithoutLoop();
  // The loop: the controller runs the application (plug-ins have their host's).
  virtual void run();
  bool isAborted() const { return aborted; }
  bool isStarted() const { return hasStarted; }

  virtual void setUserFlag(uint8_t flag) { userFlag = flag; }
  virtual uint8_t getUserFlag() const { return userFlag; }

  // --- Menus ---------------------------------------------------------------------------------------
  // A new bar with the File and Edit menus, every item targeting the application.
  virtual UMenuBar* createMenuBar();
  // 1-7 in the File menu, 8-15 in the Edit menu, 16 in the bar's special menu; else null.
  virtual UMenuItem* getStandardItem(int32_t tag);
  virtual UMenu* getFileMenu() const { return fileMenu; }
  virtual UMenu* getEditMenu() const { return editMenu; }
  // The controller's menu bar: takes over the caller's reference and releases the bar it had
  // (detached first). Once started, a new bar is attached at once.
  void setMenuBar(UMenuBar* bar);
  UMenuBar* getMenuBar() const { return menuBar; }

  // --- Scheme and skin ---------------------------------------------------------------------------
  // The default scheme, also current; skin events switched on. The schemes keep their
  // construction defaults (fonts without a face): the start-up loads the system's colours and
  // fonts into them once the main window, the controller's frame, is open.
  virtual bool createScheme();
  virtual bool acceptSkin() { return true; }
  // The skin builder's last resort for a control class nobody registered; null leaves it out.
  virtual UView* createFallbackControl(UIDescriptionNode& node, FControllerInterface* controller);
  // Alerts only with `showErrors`; the previous skin stays on failure.
  // The text form is the one the skins manager calls.
  virtual bool loadSkin(const char* path, bool showErrors);
  bool loadSkin(const FPath& path, bool showErrors);
  // "LastSkinfile" when the skins manager accepts it and it exists, then the manager's default
  // skin, then its first; each tried once.
  bool loadPreferredSkin(bool showErrors);
  // The skin stored as "LastSkinfile" alone (false when none is stored).
  bool loadLastSkin(bool showErrors);
  // Loads the preferred skin without alerts. The load runs here, on the user-interface thread that
  // owns the wizard, the schemes and the bitmaps, so the state is final when this returns.
  void startSkinLoading();
  int32_t getSkinLoadState() const { return skinLoadState; }
  // The skins manager consulted by the skin loading; taken over, deleted at shut-down.
  void setSkinManager(FSkinManager* manager);
  FSkinManager* getSkinManager() const { return skinManager; }

  // --- Start object, quitting, identity ----------------------------------------------------------
  // The object kept from the end of start-up to shut-down: the window sizer (createWindowSizer).
  virtual CmObject* createStartObject();
  CmObject* getStartObject() const { return startObject; }
  virtual bool canQuit() { return true; }
  // Called when the loop has ended, before `start` returns.
  virtual void loopEnded() {}
  virtual const char* getName() const;
  virtual void setName(const char* text);
  virtual const char* getInfoText() const;
  virtual const char* getDataFolderName() const;
  virtual void setTexts(const char* infoText, const char* dataFolderName);
  // How many documents may be open at once: a plain application has one.
  virtual int32_t getDocumentLimit() const { return 1; }
  virtual void setUserValue(int32_t value);
  virtual int32_t getUserValue() const;
  virtual uint32_t getCreatorCode() const { return 0x3F3F3F3F; }
  // The data folder name when set, else the application's name.
  void getEffectiveDataFolderName(CmStr& out) const;
  // The settings store keeps its document in the data folder (of the effective name) inside the
  // settings folder; run by the start-up before anything reads it.
  void keepSettingsInDataFolder();
  // An installed crash-log writer keeps its log in that same data folder from the start on.
  void placeCrashLog();
  static void setSplashTime(uint32_t milliseconds);
  static uint32_t getSplashTime();

  // --- About dialog --------------------------------------------------------------------------------
  // At start-up the base shows nothing; later an alert with the application's name.
  virtual void showAbout(bool atStartUp);
  virtual void closeAboutDialog();
  // The start-up status on the about dialog, shown at once.
  virtual void setStartupStatus(const char* text);
  // The dialog shown during start-up (for subclasses' showAbout; a window, or anything that shows
  // the start-up status); retained until closed.
  void setAboutDialog(CmObject* dialog);
  CmObject* getAboutDialog() const { return aboutDialog; }

  // --- Documents and keys -------------------------------------------------------------------------
  virtual bool openFile(const FPath& path, int32_t flags);
  // The services' opening, which may name the project folder the file belongs to; the base
  // opens the file alone.
  virtual bool openFileInProject(const FPath& path, const FPath* projectFolder);
  // openFile of each path of a CmArray; true when any opened.
  virtual bool openFiles(const CmObject& paths);
  virtual bool canOpen(const FPath& path) {
    (void)path;
    return false;
  }
  virtual bool openFileByName(const char* text);
  // False for a key without a character; else the menu bar's.
  bool handleKey(const UKeyCode& key) override;
  // A document was closed; the base keeps no list.
  virtual void documentClosed(CmObject* document) { (void)document; }
  virtual void setUsageProfiling(bool on) { (void)on; }
  virtual bool isUsageProfiling() const { return false; }
  virtual CmObject* getUsageProfiler() const { return nullptr; }

  // "MenuSelect"/"MenuCanSelect" of Quit (7) and About (16), "AppStartedTwice" with
  // "CommandLine", and the services' "ServiceAction" "OpenFile" with its "Path".
  int32_t handleMessage(FMessage& message) override;

  // --- What the controller and the layers below ask ----------------------------------------------
  void startRunning() override { started(); }
  const char* getTitle() override { return getName(); }
  bool mayQuit() override { return canQuit(); }
  CmObject* getMessageReceiver() override { return this; }
  // Files dropped on the desktop open as if named on the command line.
  bool canOpenFile(const FPath& path) override { return canOpen(path); }
  bool openFile(const FPath& path) override { return openFile(path, 0); }

  UController* getController() const { return controller; }
  int32_t getWindowMode() const { return windowMode; }
  // The process-wide window sizer, made as the start object once the start succeeded (unless the
  // process has one) and released with it at shut-down.
  virtual UWindowSizer* createWindowSizer();
  UWindowSizer* getWindowSizer() const { return windowSizer; }
  // The extension object; no application sets one.
  virtual CmObject* getExtensionObject() { return nullptr; }
  // The controller's idle tick.
  void idle();

 protected:
  // For a start that is not `start`'s (the plug-in's).
  void markStarted() { hasStarted = true; }
  // The translation table installed and loaded (once per process).
  static void loadTranslations();
  // The start object made once, when the start succeeded; a window sizer becomes the process's
  // (unless the process has one).
  void installWindowSizer();
  // The shut-down in its order (the network messenger, the class registry, the window manager,
  // the skins manager, the skin wizard's description, the script objects, the start object, the
  // controller, the dialog and menu scheme references, the hook lists).
  void shutdownFramework();

 private:
  class MenuBarHooks;
  bool runStartedSteps(bool ownProgram);
  void waitForSplash(uint32_t startTime);
  void openCommandLine();

  uint8_t userFlag = 0;
  bool aborted = false;
  bool startHidden = false;
  int32_t skinLoadState = kSkinNotStarted;
  UMenu* fileMenu = nullptr;  // borrowed from the bar
  UMenu* editMenu = nullptr;  // borrowed from the bar
  CmObject* aboutDialog = nullptr;  // one reference
  FThread mainThread;

  int32_t windowMode;
  UController* controller = nullptr;
  bool ownsController = false;
  bool hasStarted = false;
  bool barAttachable = false;  // the loop's start attaches bars from then on
  UMenuBar* menuBar = nullptr;  // one reference
  MenuBarHooks* barHooks = nullptr;
  CmObject* startObject = nullptr;  // one reference
  FSkinManager* skinManager = nullptr;  // owned
  UWindowSizer* windowSizer = nullptr;  // the start object, when it is the process's sizer
};
