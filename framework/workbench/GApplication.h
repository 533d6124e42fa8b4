// GApplication: the application of document-style programs. It binds the File and Edit menus to
// named commands and answers the File commands (New, Open, Close, Save, Save New Version, Save
// As, Revert, Preferences, Key Commands, Quit) and Undo and Redo on its current action
// processor; it reads and writes documents as whole objects through the class archive, remembers
// the recent ones (GRecentDocumentPaths), acts at start-up as the user chose, keeps the
// automatic-save settings and carries the usage profile. It releases the process-wide preference
// manager with itself. User-interface thread only.
#pragma once

#include <atomic>
#include <cstdint>

#include "framework/app/UApplication.h"
#include "framework/app/UMenuBar.h"
#include "framework/core/CmLinkedList.h"

class FFileType;
class FNPath;
class GActionProcessor;
class GActionProcessorBase;
class GRecentDocumentPaths;

// What the application asks of a document. The concrete application's document class derives
// from this (and is registered under a class name that derives from "GDocument").
class GDocument : public CmObject {
  CM_DECLARE_CLASS(GDocument, CmObject)

 public:
  GDocument() = default;
  GDocument(const GDocument& other);
  ~GDocument() override;

  virtual void setPath(const FNPath& path);
  // Back to never saved.
  virtual void clearPath();
  // Null while the document was never saved.
  virtual const FNPath* getPath() const { return path; }
  // Fills in where a first save should go; false leaves `out` as it was.
  virtual bool getSuggestedPath(FNPath& out) const;
  virtual bool canSave() const { return true; }
  virtual void saved() {}
  // After it was read: false refuses the document.
  virtual bool openDocument() { return true; }
  // The second call after loading (argument 0).
  virtual void documentLoaded(int32_t stage) { (void)stage; }
  // Closes the document's windows and takes it out of the application's list.
  virtual void closeDocument();

 private:
  FNPath* path = nullptr;  // owned
};

class GApplication : public UApplication {
 public:
  CM_CLASS_NAME_OPERATIONS(GApplication, UApplication)

  // The settings group of the application's own settings.
  static constexpr const char* kSettingsGroup = "GApplication";
  // The default path key of the open dialog.
  static constexpr const char* kProjectPathKey = "Project";
  // Menu flag of the recent-documents menus and their items.
  static constexpr uint32_t kRecentMenuFlag = 0x100;

  GApplication(int32_t windowMode, const char* name, bool startHidden = false);
  ~GApplication() override;

  // The running application when it is a GApplication, else null.
  static GApplication* running();
  // The menu bar of the running application when it is a GApplication, else null.
  static UMenuBar* runningMenuBar();

  // The framework's default commands (File, Edit, Navigate) with their keys; the application
  // answers the File ones and Undo and Redo, views and editors the rest.
  static void registerApplicationCommands();

  // --- Start ---------------------------------------------------------------------------------
  // The base start-up, the settings store loaded (unless it is), the application's settings and
  // usage profile read, the recent menus filled and the start-up action taken.
  bool startUp();
  bool start() override;
  // The store's load, once per process; a concrete application may read it elsewhere.
  virtual void loadSettings();
  // Reads "Auto Save State", "Auto Save Interval", "Auto Save Files", "Startup Action" and
  // "Usage Profile" of the group.
  void readSettings();
  // Step 5 of the start: nothing when documents are open; the options dialog with Ctrl held;
  // else the start-up action (one more in mode 1).
  void takeStartupAction();
  // Whether Ctrl is held as the start decides.
  virtual bool isControlHeld();

  // --- Menus ------------------------------------------------------------------------------------
  UMenuBar* createMenuBar() override;
  // Hooks of the concrete application, in the order the framework calls them.
  virtual int32_t applicationHook(int32_t first, int32_t second) {
    (void)first;
    (void)second;
    return 0;
  }
  virtual void knobModeChanged(int32_t mode) { (void)mode; }
  virtual GDocument* newDocument(CmObject* templateObject) {
    (void)templateObject;
    return nullptr;
  }
  // Reads the document (a file dialog without a path) and adds it to the open documents, which
  // hold it; an open document of the path is answered unless `alwaysNew`. Null when none.
  virtual GDocument* openDocument(const FNPath* path, bool alwaysNew);
  virtual bool saveDocument(GDocument* document, const FNPath* path);
  virtual void documentHook(int32_t argument) { (void)argument; }
  virtual GDocument* getCurrentDocument() { return nullptr; }
  // Appends copies of the types (for opening, or for saving).
  virtual void getDocumentFileTypes(bool forOpening, CmLinkedList& list);
  virtual const FFileType& getDocumentFileType();
  // An item that runs the command (category, name) at `index` (-1 the end); a null title takes
  // the command's own. Null when none could be made.
  virtual UMenuItem* insertCommandItem(UMenu* menu, const char* category, const char* name, const char* title,
                                       int32_t index);
  virtual void bindMenuTag(UMenu* menu, int32_t tag, const char* category, const char* name);
  virtual void bindMenuItem(UMenuItem* item, const char* category, const char* name, const char* title);
  // A marked menu kept in the recent-menus list (placed in the File menu in mode 0, else filled
  // and left to the caller, who owns the reference answered).
  virtual UMenu* createRecentMenu(const char* title);
  virtual void addRecentDocument(const FNPath& path);
  // Fills the menu, or every recent menu for null.
  virtual void updateRecentMenus(UMenu* menu);
  // A menu that goes leaves the recent menus, else the command manager's macro menus.
  void menuDestroyed(UMenu* menu);
  void menuDestroyed(IMenu* menu) override;
  // The Undo and Redo items of the bar from the processor.
  static void updateUndoItems(UMenuBar& bar, GActionProcessorBase& processor);
  void updateEditMenus();

  // --- Documents ---------------------------------------------------------------------------------
  bool openFile(const FPath& path, int32_t flags) override;
  bool canOpen(const FPath& path) override;
  void addDocument(GDocument* document);
  void removeDocument(GDocument* document);
  const CmLinkedList& getDocuments() const { return documents; }
  void documentClosed(CmObject* document) override;
  static GRecentDocumentPaths& getRecentDocuments();
  static CmLinkedList& getRecentPaths();

  // --- Undo -------------------------------------------------------------------------------------
  // Null: the document's processor, else the default one.
  void setActionProcessor(GActionProcessorBase* processor);
  void setDocumentActionProcessor(GActionProcessorBase* processor);
  GActionProcessorBase* getActionProcessor() const { return currentProcessor; }
  GActionProcessor* getDefaultActionProcessor() const { return defaultProcessor; }

  // --- Settings ---------------------------------------------------------------------------------
  void setAutoSave(bool on);
  bool isAutoSave() const { return autoSave != 0; }
  void setAutoSaveInterval(int32_t milliseconds) { autoSaveInterval = milliseconds; }
  int32_t getAutoSaveInterval() const { return autoSaveInterval; }
  void setMaxBackupFiles(int32_t count) { maxBackupFiles = count; }
  int32_t getMaxBackupFiles() const { return maxBackupFiles; }
  void setStartupAction(int32_t action) { startupAction = action; }
  int32_t getStartupAction() const { return startupAction; }

  // --- Usage profile ------------------------------------------------------------------------------
  // Counts one use of (category, name); any thread.
  void recordUsage(const char* category, const char* name, int32_t count) override;
  void setUsageProfiling(bool on) override;
  bool isUsageProfiling() const override { return usageProfiling.load(std::memory_order_relaxed); }
  CmObject* getUsageProfiler() const override { return usageProfiler; }
  // Retained; released with the application.
  void setUsageProfiler(CmObject* profiler);
  CmLinkedList& getUsageProfileEntries() { return usageProfileEntries; }
  // The usage profile file: read at start, written by the settings save, sent on request.
  virtual bool loadUsageProfile();
  virtual bool saveUsageProfile();
  virtual bool sendUsageProfile();

  bool handleKey(const UKeyCode& key) override;
  int32_t handleMessage(FMessage& message) override;

  // The settings store's save hook: the application's settings into its group, then the usage
  // profile file.
  static void saveSettingsHook();

 private:
  int32_t interpret(FMessage& message, bool onlyAsk);
  int32_t save(bool newVersion, bool onlyAsk);
  int32_t saveAs(bool onlyAsk);
  int32_t revert(bool onlyAsk);
  // The open or save dialog of the document's types, preset with `preset`; false when cancelled.
  bool askPath(bool forOpening, const FNPath* preset, FNPath& chosen);
  void startupMessage(FMessage& message);

  CmLinkedList documents;        // one reference each
  CmLinkedList recentMenus;      // one reference each
  GActionProcessorBase* currentProcessor = nullptr;   // not counted
  GActionProcessorBase* documentProcessor = nullptr;  // not counted
  GActionProcessor* defaultProcessor = nullptr;       // owned
  uint8_t autoSave = 0;
  int32_t autoSaveInterval = 600000;
  int32_t maxBackupFiles = 1;
  int32_t startupAction = 0;
  CmLinkedList usageProfileEntries;  // owned
  std::atomic<bool> usageProfiling{false};  // read by recordUsage on any thread
  CmObject* usageProfiler = nullptr;  // retained
};
