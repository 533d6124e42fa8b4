// UWindowManager: the process-wide keeper of window arrangements. It holds the registered window
// factories, the global layouts (kept in the settings), the project's layouts and the workspaces
// (layouts that follow the user's work: switching saves the arrangement into the active one
// unless it is locked, then restores the chosen one). It publishes the "Workspaces" menus,
// numbers the window menu with the active workspace and answers the "Workspaces" and
// "Window Layout" commands.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/CmObject.h"
#include "framework/core/CmStr.h"

class FAttributes;
class FBinaryArchive;
class FMessage;
class UMenu;
class UWindow;
class UWindowFactory;
class UWindowLayout;
class UWindowState;

class UWindowManager : public CmObject {
  CM_DECLARE_CLASS(UWindowManager, CmObject)

 public:
  enum Flag : uint16_t {
    kRestoring = 0x1,
    kModified = 0x2,
    kWorkspaceOperation = 0x4,
    kWorkspacesEnabled = 0x8,
    kUseLayoutIds = 0x10,
    kUseProjectLayouts = 0x20,
    kAutoInstantiate = 0x40,
  };
  // Menu tags.
  static constexpr int32_t kTagNewLayout = 2, kTagOrganizeLayouts = 3, kTagFirstLayout = 4;
  static constexpr int32_t kTagRecapture = 1024, kTagNewWorkspace = 1025, kTagFirstWorkspace = 1026;
  static constexpr int32_t kTagOrganize = 2046, kTagLockWorkspace = 2048;
  static constexpr int32_t kMaxMenuWorkspaces = 9;
  // The settings: the document of the layouts and the panel's group.
  static constexpr const char* kSettingsFile = "Window Layouts";
  static constexpr const char* kSettingsRoot = "Layouts";
  static constexpr const char* kPanelGroup = "Window Manager";
  static constexpr const char* kKeepOpenKey = "Keep Open";

  UWindowManager();
  UWindowManager(const UWindowManager& other);
  ~UWindowManager() override;

  static UWindowManager& instance();
  // The manager when one was made, else null (asks nothing into being).
  static UWindowManager* existing();
  // Tests and shut-down: the manager goes; the next `instance` makes a fresh one.
  static void destroyInstance();
  // Once: menus, messages and menu updates take effect; the command table is registered.
  void initialize();
  bool isInitialized() const { return initialized; }
  // The process-wide switch that window layouts are in use (off at start): `enable` makes the
  // manager and initializes it. The settings hooks act only while it is on.
  static void enable();
  static bool isEnabled();

  // --- Factories ------------------------------------------------------------------------------
  void addFactory(UWindowFactory* factory);  // adds a reference
  bool removeFactory(UWindowFactory* factory);  // releases the manager's reference
  UWindowFactory* findFactoryById(const char* id) const;
  UWindowFactory* findFactoryForWindow(UWindow& window) const;

  // --- Layouts (positions in the current list) --------------------------------------------------
  int32_t newLayout(bool askName);
  bool recaptureLayout();
  bool restoreLayout(int32_t index);
  bool removeLayout(int32_t index);
  bool renameLayout(int32_t index, const char* text);
  bool setLayoutId(int32_t index, int32_t id);
  bool toggleLayoutLock(int32_t index);
  bool layoutToWorkspace(int32_t index);
  void setCurrentLayout(UWindowLayout* layout);
  UWindowLayout* getCurrentLayout() const { return currentLayout; }
  int32_t indexOfCurrentLayout() const;
  const char* getLayoutName(int32_t index) const;
  int32_t getLayoutId(int32_t index) const;
  // The project's layouts with UseProjectLayouts, else the global ones.
  const std::vector<UWindowLayout*>& currentList() const;
  const std::vector<UWindowLayout*>& getGlobalLayouts() const { return layouts; }
  const std::vector<UWindowLayout*>& getProjectLayouts() const { return projectLayouts; }
  UWindowLayout* layoutAt(int32_t index) const;
  int32_t countLayouts() const { return static_cast<int32_t>(currentList().size()); }

  // --- Workspaces -----------------------------------------------------------------------------
  int32_t newWorkspace(bool askName);
  bool activateWorkspace(int32_t index);
  bool toggleWorkspaceLock(int32_t index);
  bool workspaceToLayout(int32_t index);
  bool removeWorkspace(int32_t index);
  bool renameWorkspace(int32_t index, const char* text);
  bool setWorkspaceId(int32_t index, int32_t id);
  int32_t indexOfActiveWorkspace() const;
  UWindowLayout* getActiveWorkspace() const { return activeWorkspace; }
  const char* getWorkspaceName(int32_t index) const;
  int32_t getWorkspaceId(int32_t index) const;
  UWindowLayout* workspaceAt(int32_t index) const;
  int32_t countWorkspaces() const { return static_cast<int32_t>(workspaces.size()); }
  int32_t findIndexById(int32_t id, bool inWorkspaces) const;

  // --- Options --------------------------------------------------------------------------------
  void setWorkspacesEnabled(bool on);
  void setUseLayoutIds(bool on);
  void setUseProjectLayouts(bool on);
  void setAutoInstantiate(bool on) { setFlag(kAutoInstantiate, on); }
  bool isRestoring() const { return hasFlag(kRestoring); }
  bool isModified() const { return hasFlag(kModified); }
  bool isWorkspaceOperation() const { return hasFlag(kWorkspaceOperation); }
  bool areWorkspacesEnabled() const { return hasFlag(kWorkspacesEnabled); }
  bool usesLayoutIds() const { return hasFlag(kUseLayoutIds); }
  bool usesProjectLayouts() const { return hasFlag(kUseProjectLayouts); }
  bool autoInstantiates() const { return hasFlag(kAutoInstantiate); }
  void setModified(bool on) { setFlag(kModified, on); }
  uint16_t getFlags() const { return flags; }
  void setFlag(uint16_t bit, bool on) { flags = on ? (flags | bit) : (flags & ~bit); }
  bool hasFlag(uint16_t bit) const { return (flags & bit) != 0; }
  int32_t getContext() const { return context; }

  // --- Window code --------------------------------------------------------------------------
  // A new unnamed layout of the desktop, with one reference for the caller.
  UWindowLayout* captureNewLayout(int32_t captureContext);
  bool applyLayout(int32_t restoreContext, CmObject* layout);
  bool applyLayoutToWindow(UWindow& window, int32_t restoreContext, CmObject* layout);
  // Reads a layout list and a position; that entry with a reference added, or null.
  UWindowLayout* readLayoutFromArchive(FBinaryArchive& archive);
  // What `UWindowLayout::restoreWindow` hands to the restore it may start.
  void rememberRestored(UWindow* window, UWindowState* state) {
    rememberedWindow = window;
    rememberedState = state;
  }
  UWindow* getRememberedWindow() const { return rememberedWindow; }
  UWindowState* getRememberedState() const { return rememberedState; }

  // --- Projects -------------------------------------------------------------------------------
  bool storeProjectAttributes(FAttributes& attributes) const;
  bool loadProjectAttributes(FAttributes& attributes);
  // Takes the entries (owned) of `list`; an empty list makes the default workspaces.
  void setWorkspaces(std::vector<UWindowLayout*> list);

  // --- Menus ----------------------------------------------------------------------------------
  UMenu* createWorkspacesMenu();  // one reference for the caller, kept in the menus list
  void fillWorkspacesMenu(UMenu& menu);
  void removeMenu(UMenu* menu);
  void updateMenus();
  // The window menu's title: "Window", and with an active workspace " (n)" or " (n.)".
  CmStr windowMenuTitle() const;

  // --- Persistence ----------------------------------------------------------------------------
  bool storeAttributes(FAttributes& attributes) const override;
  bool loadAttributes(FAttributes& attributes) override;
  bool storeToArchive(FBinaryArchive& archive) const override;
  bool loadFromArchive(FBinaryArchive& archive) override;
  int32_t handleMessage(FMessage& message) override;
  // The settings hooks: the layouts document is read after the settings, written before a save.
  static void loadSettings();
  static void saveSettings();

  // Opens the window manager panel; installed by the panel's code.
  using PanelOpener = void (*)();
  static void setPanelOpener(PanelOpener opener);
  // Names a new layout or workspace (true when confirmed); the layout dialog unless replaced.
  using NameAsker = bool (*)(UWindowLayout& layout, const char* title);
  static NameAsker setNameAsker(NameAsker asker);

 private:
  std::vector<UWindowLayout*>& currentListRef();
  void openPanel();
  bool askName(UWindowLayout& layout, const char* title);
  void activateByNumber(int32_t number, bool inWorkspaces);
  // A fresh capture of the desktop as a workspace with the name and id of `model`.
  UWindowLayout* recaptureAs(const UWindowLayout& model, bool locked);
  void forgetCurrentLayout();
  void replaceList(std::vector<UWindowLayout*>& list, FAttributes& from);

  uint16_t flags = kAutoInstantiate;
  int16_t reserved = -1;
  bool initialized = false;
  int32_t context = 0;
  std::vector<UWindowLayout*> layouts;         // owned
  std::vector<UWindowLayout*> workspaces;      // owned
  std::vector<UWindowLayout*> projectLayouts;  // one reference each
  UWindowLayout* activeWorkspace = nullptr;
  UWindowLayout* currentLayout = nullptr;
  std::vector<UWindowFactory*> factories;  // one reference each
  std::vector<UMenu*> menus;               // not owned
  UWindow* rememberedWindow = nullptr;
  UWindowState* rememberedState = nullptr;
};
