// GCommandManager: the process-wide command registry (the first manager made is the instance and
// its own first command handler): categories of commands from static tables, the handlers that
// receive action messages, the one key table with its pending assignments and their files
// ("Key Commands.xml", the legacy "Key Commands.bin"), macros and the menus that list them, and
// the ICommandManager face for outside components. User-interface thread, except fireCommand
// through the face, which posts from other threads.
//
// Sections: registry (GCommandManager.cpp), key commands and their files
// (GCommandManagerKeys.cpp), the component face (GCommandManagerInterface.cpp).
#pragma once

#include <cstdint>
#include <vector>

#include "framework/app/GCommand.h"
#include "framework/app/GKeyCommand.h"
#include "framework/app/ICommandManager.h"
#include "framework/core/CmObject.h"

class FMessage;
class FPath;
class UMenu;
class GPlugCommandHandler;

// One row of a static command table.
struct GCommandTableRow {
  const char* category;
  const char* name;
  uint8_t character;
  uint8_t virtualKey;
  uint8_t modifiers;
};

class GCommandManager : public CmObject {
 public:
  CM_DECLARE_CLASS(GCommandManager, CmObject)

  static constexpr uint32_t kPersistent = 1;
  static constexpr uint32_t kRegistrationClosed = 2;
  static constexpr uint32_t kMacrosEnabled = 4;
  static constexpr const char* kMacroCategory = "Macro";
  static constexpr const char* kSettingsFile = "Key Commands";
  static constexpr const char* kSettingsRoot = "KeyCommands";
  static constexpr const char* kLegacyFile = "Key Commands.bin";

  GCommandManager();
  GCommandManager(const GCommandManager& other);
  ~GCommandManager() override;

  static GCommandManager& instance();
  // The framework's own table that the application registers at start.
  static const GCommandTableRow kApplicationCommands[];
  static const int32_t kApplicationCommandCount;

  // --- Flags ----------------------------------------------------------------------------------
  void setPersistent(bool on) { setFlag(kPersistent, on); }
  bool isPersistent() const { return (flags & kPersistent) != 0; }
  bool isRegistrationClosed() const { return (flags & kRegistrationClosed) != 0; }
  void setMacrosEnabled(bool on) { setFlag(kMacrosEnabled, on); }
  bool areMacrosEnabled() const { return (flags & kMacrosEnabled) != 0; }

  // --- Registry -------------------------------------------------------------------------------
  GCommandCategory* findCategory(const char* name) const;
  GCommand* findCommand(const char* category, const char* name) const;
  bool addCategory(const char* name);
  bool removeCategory(const char* name);
  int32_t countCategories() const { return static_cast<int32_t>(categories.size()); }
  GCommandCategory* categoryAt(int32_t index) const;
  int32_t indexOfCategory(const char* name) const;
  // Takes over the caller's reference; null (the command released) when it cannot be added.
  GCommand* addCommand(GCommand* command);
  GCommand* registerCommand(const char* category, const char* name, const UKeyCode* key, const char* title);
  GCommand* registerCommandWithKey(const char* category, const char* name, const UKeyCode& key);
  GCommand* findOrCreateCommand(const char* category, const char* name, const char* title);
  // Runs the command (a temporary one when none is registered): 0 done, E_FAIL refused, 1 else.
  // Off the user-interface thread a "MenuSelect" with "Command" is posted to it and 0 answered.
  int32_t executeCommand(const char* category, const char* name);
  // 0 when the command (or a temporary one) can run, 1 otherwise.
  int32_t canExecuteCommand(const char* category, const char* name);
  void registerCommands(const GCommandTableRow* table, int32_t rowCount);
  void removeCommand(const char* category, const char* name);
  void removeAllCommands();
  void renameCommand(const char* category, const char* oldName, const char* newName);

  // --- Handlers and dispatch ------------------------------------------------------------------
  void addCommandHandler(CmObject* handler);
  void removeCommandHandler(CmObject* handler);
  const std::vector<CmObject*>& handlers() const { return handlerList; }
  // The handlers in order; the first non-zero answer.
  int32_t askHandlers(FMessage& message);
  // "EditorCanInterpret" first; the first handler that accepts gets the message.
  bool dispatchEditorMessage(CmObject* view, FMessage& message);
  int32_t handleMessage(FMessage& message) override;

  static GCommand& lastCommand();
  // Opens the key command editor; 0. Nothing until the editor's step installs its hook.
  int32_t editKeyCommands(int32_t flag);
  using EditorHook = void (*)(GCommandManager& manager);
  static void setEditorHook(EditorHook hook);
  // "Toggle Alternate Key Commands" loads the next stored key set through this hook; without one
  // (or when it answers false) the command is refused.
  using AlternateSetHook = bool (*)();
  static void setAlternateSetHook(AlternateSetHook hook);

  // --- Macros ---------------------------------------------------------------------------------
  GMacroCommand* addMacro(const char* name, const UKeyCode& key);
  GMacroCommand* createMacro(const char* name, const char* title);
  // The caller owns it and removes it with removeMacroMenu before releasing it.
  UMenu* createMacroMenu();
  void fillMacroMenu(UMenu& menu);
  void updateMacroMenus();
  void removeMacroMenu(UMenu* menu);

  // --- Key commands ---------------------------------------------------------------------------
  bool addKeyCommand(const char* category, const char* name, const UKeyCode& key);
  GKeyCommand* findKeyCommand(const UKeyCode& key) const;
  bool removeKeyCommand(const UKeyCode& key);
  bool findKeyCommands(const char* category, const char* name, std::vector<GKeyCommand*>& out) const;
  bool removeKeyCommandsOf(const char* category, const char* name);
  bool resetKeyCommands();
  void clearKeyCommands();
  bool findPendingKeyCommands(const char* category, const char* name, std::vector<GKeyCommand*>& out) const;
  const std::vector<GKeyCommand*>& keyTable() const { return keys; }
  // True when the key was taken.
  bool performKey(const UKeyCode& key);
  // "(Ctrl+S, F2)" with translated key names; false and unchanged without keys.
  bool getKeyText(const char* category, const char* name, CmStr& text) const;
  // The command's first key, upper-cased, as menus show it; all zero when it has none.
  UKeyCode mainKeyOf(const char* category, const char* name) const;
  void setMenuShortcut(GCommand* command, const UKeyCode& key);
  void updateMenuShortcuts();
  // The menus of the menu bars, walked by the shortcut updates; none until the bars exist.
  using MenuBarWalker = void (*)(void (*visit)(UMenu& menu, void* context), void* context);
  static void setMenuBarWalker(MenuBarWalker walker);

  bool storeAttributes(FAttributes& attributes) const override;
  // The macros alone ("Macros" entries); writes nothing unless macros are enabled.
  bool storeMacros(FAttributes& attributes) const;
  // False when the document lacks a name the assignments need (what was read stays applied).
  bool loadAttributes(FAttributes& attributes) override;
  bool storeToArchive(FBinaryArchive& archive) const override;
  bool loadFromArchive(FBinaryArchive& archive) override;
  // The defaults store's hooks: after it restored its settings, before each save.
  static void loadKeyCommands();
  // Reads a legacy "Key Commands.bin"; false when missing or unreadable (the alert then showed).
  bool loadLegacyFile(FPath& path);
  static void saveKeyCommands();
  static bool saveKeyCommandsOf(GCommandManager& manager);

  // --- The component face ---------------------------------------------------------------------
  HRESULT queryInterface(const GUID& iid, void** object) override;
  ICommandManager* getInterface() { return &face; }

  // Tests: empties the instance back to its state after construction.
  void reset();

 private:
  class Face;
  friend class Face;
  void setFlag(uint32_t bit, bool on) { flags = on ? (flags | bit) : (flags & ~bit); }
  void enterKeyCommand(GKeyCommand* keyCommand);
  void clearTable(std::vector<GKeyCommand*>& table);
  bool loadKeyAssignments(FAttributes& attributes);
  void loadMacros(FAttributes& attributes);
  void forEachMenuItemOf(GCommand* command, const UKeyCode* key);

  class Face final : public ICommandManager {
   public:
    explicit Face(GCommandManager& owner) : owner(owner) {}
    HRESULT queryInterface(const GUID& iid, void** object) override { return owner.queryInterface(iid, object); }
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }
    HRESULT registerCommand(const char* category, const char* name) override;
    HRESULT removeCommand(const char* category, const char* name) override;
    HRESULT addCommandHandler(IPlugCommandHandler* handler) override;
    HRESULT removeCommandHandler(IPlugCommandHandler* handler) override;
    HRESULT fireCommand(const char* category, const char* name) override;
    HRESULT canFireCommand(const char* category, const char* name) override;
    int32_t getCategoryCount() override;
    HRESULT getCategoryName(int32_t index, const char** text) override;
    int32_t findCategory(const char* name) override;
    HRESULT getCategoryTitle(int32_t index, const char** text) override;
    int32_t getCommandCount(int32_t categoryIndex) override;
    HRESULT getCommandName(int32_t categoryIndex, int32_t commandIndex, const char** text) override;
    HRESULT getCommandTitle(int32_t categoryIndex, int32_t commandIndex, const char** text) override;
    int32_t findCommand(int32_t categoryIndex, const char* name) override;
    HRESULT getLastCommand(int32_t reserved, const char** category, const char** name) override;

   private:
    GCommand* commandAt(int32_t categoryIndex, int32_t commandIndex);
    GCommandManager& owner;
  };

  std::vector<CmObject*> handlerList;         // not counted
  std::vector<GCommandCategory*> categories;  // owned
  std::vector<UMenu*> macroMenus;             // not counted
  std::vector<GKeyCommand*> keys;             // owned, ordered by command
  std::vector<GKeyCommand*> pending;          // owned
  uint32_t flags = kPersistent;
  Face face{*this};
};

// Wraps an outside component's handler so it takes part in the action dispatch.
class GPlugCommandHandler : public CmObject {
 public:
  CM_DECLARE_CLASS_NAME(GPlugCommandHandler, CmObject)

  GPlugCommandHandler() = default;
  explicit GPlugCommandHandler(IPlugCommandHandler* handler);
  GPlugCommandHandler(const GPlugCommandHandler& other);
  ~GPlugCommandHandler() override;

  IPlugCommandHandler* wrapped() const { return handler; }
  int32_t handleMessage(FMessage& message) override;

 private:
  IPlugCommandHandler* handler = nullptr;
};
