// The key command editor a skin lays out: when the skin has a "KeyCommands" template its views
// come from there and GCommandEditController supplies what the template names: the command tree
// (GCommandInformer, with a "Store" column that marks commands for storing), the macro tree
// (GMacroCommandInformer), the keys list, the key field and the alternative key sets list, and
// the values its buttons and fields bind to. Every change goes to the registry at once; "ok"
// also writes "Key Commands". User-interface thread only.
#pragma once

#include <cstdint>

#include "framework/app/UPresetListValue.h"
#include "framework/editing/GTreeInformer.h"
#include "framework/ui/views/values/FValueTable.h"
#include "framework/desk/windows/dialogs/UDialogController.h"

class FAttributes;
class GCommand;
class GCommandManager;
class GMacroCommand;
class GTreeEntry;
class GTreeView;
class GTreeViewer;
class UKeyCodeEdit;
class UStringList;

class GCommandInformer : public GTreeInformer {
  CM_CLASS_NAME_OPERATIONS(GCommandInformer, GTreeInformer)
  CmObject* clone() const override { return nullptr; }

 public:
  // Informer flag 4: no "Store" column.
  static constexpr uint32_t kNoStoreColumn = 4;
  // The entry flag of a command marked for storing.
  static constexpr uint16_t kStoreMark = 4;
  enum Column : int32_t { kCommandsColumn = 0, kKeysColumn = 1, kStoreColumn = 2 };

  GCommandInformer(GTree* tree, GCommandManager& manager);
  bool showsStoreColumn() const { return !storeHidden; }
  void setStoreColumnShown(bool shown) { storeHidden = !shown; }

  const char* getObjectName(CmObject* object) override;
  bool hasChildObjects(CmObject* object, GTreeEntry* parent) override;
  bool getChildObjects(CmObject* object, CmContainer& list, int32_t& hint) override;
  bool setupColumns(CmObject* object, UColumnList* columns, int32_t mode) override;
  bool drawCell(GTreeEntry* entry, UDrawPort& port, const URectCoords& cell, int32_t columnId, int32_t row) override;
  // A click in the "Store" column: the entry and those below it take the toggled mark, all
  // entries of the tree with a modifier held.
  bool openCell(GTreeEntry* entry, const URectCoords& cell, int32_t column, CmObject* viewer, int32_t mode) override;
  void toggleStoreMark(GTreeEntry* entry, bool wholeTree);

 private:
  GCommandManager* manager;
  bool storeHidden = true;
  CmStr keysText;
};

class GMacroCommandInformer : public GTreeInformer {
  CM_CLASS_NAME_OPERATIONS(GMacroCommandInformer, GTreeInformer)
  CmObject* clone() const override { return nullptr; }

 public:
  GMacroCommandInformer(GTree* tree, GCommandManager& manager, CmObject* notified);

  const char* getObjectName(CmObject* object) override;
  bool hasChildObjects(CmObject* object, GTreeEntry* parent) override;
  bool getChildObjects(CmObject* object, CmContainer& list, int32_t& hint) override;
  bool setupColumns(CmObject* object, UColumnList* columns, int32_t mode) override;
  bool canRename(CmObject* object) override;
  // Through the registry, so the macro's keys follow; a name another macro has is refused.
  bool renameEntry(GTreeEntry* entry, const char* newName) override;

 private:
  GCommandManager* manager;
  CmObject* notified;  // not counted
  std::string stepText;
};

class GCommandEditController : public UDialogController, public IPresetProvider {
  CM_CLASS_NAME_OPERATIONS(GCommandEditController, UDialogController)
  CmObject* clone() const override { return nullptr; }

 public:
  static constexpr const char* kTemplateName = "KeyCommands";
  static constexpr uint32_t kStyle = 12289;
  enum Tag : int32_t {
    kOk = 1,
    kResetAll = 10000,
    kShowMacros = 10001,
    kExpandAll = 10002,
    kCollapseAll = 10003,
    kAssignedCommand = 10004,
    kFindCommandFromKey = 10005,
    kRemoveKeyCommand = 10006,
    kAssignKeyCommand = 10007,
    kResetCurrent = 10008,
    kSearchText = 10009,
    kSearch = 10010,
    kStorageFilter = 10011,
    kImportKeyFile = 10012,
    kStoreAlternateSet = 10013,
    kDeleteAlternateSet = 10014,
    kLoadAlternateSet = 10015,
    kNewMacro = 5000,
    kDeleteMacro = 5001,
    kAddToMacro = 5002,
    kKeyListTag = 1002,
  };

  explicit GCommandEditController(GCommandManager& manager);
  ~GCommandEditController() override;

  // Runs the skin's "KeyCommands" template as the dialog; false when the skin has none.
  static bool run(GCommandManager& manager);

  UValue* findValue(const char* name) override;
  bool testCondition(const char* name) override;
  UView* createView(CmObject* node, void* extra) override;
  UView* viewCreated(UView* view, CmObject* node) override;
  void viewReady(UView* view, CmObject* node) override;
  int32_t handleMessage(FMessage& message) override;
  void update(CmObject* changedObject, int32_t code) override;

  // --- What the values do ------------------------------------------------------------------
  void search();
  void assignKey();
  void removeKey();
  void resetCurrent();
  void resetAll();
  void findCommandFromKey();
  void setStoreColumnShown(bool shown);
  // Puts the "macroControls" view back into its parent or takes it out again.
  void setMacrosShown(bool show);
  bool areMacrosShown() const { return macrosShown; }
  void newMacro();
  void deleteMacro();
  void addToMacro();
  // The key commands of the marked commands (all of them without the "Store" column) into the
  // attribute set, for a preset or an alternative key set; false when nothing was stored.
  bool storeKeys(FAttributes& attributes);
  // The key-command presets' data: a new attribute set by the storing rule (null when nothing
  // was stored), and the registry restored from one with the editor brought up to date.
  CmObject* makePreset(CmObject* context) override;
  void applyPreset(CmObject* context, CmObject* preset) override;
  // Selects the command's entry in the command tree.
  bool selectCommand(const char* category, const char* name);
  GCommand* selectedCommand() const;
  void refillKeys();
  void refillAlternateSets();
  void reloadTrees();

  bool isModified() const { return modified; }
  FValueTable& getValues() { return values; }
  GTreeView* getCommandTree() const { return commandTree; }
  GTreeView* getMacroTree() const { return macroTree; }
  GCommandInformer* getCommandInformer() const { return commandInformer; }
  UStringList* getKeyList() const { return keyList; }
  UKeyCodeEdit* getKeyField() const { return keyField; }
  UStringList* getAlternateSetList() const { return altKeySetList; }

 private:
  void refreshOwner();
  GTreeViewer* viewerOf(GTreeView* view) const;

  GCommandManager* manager;  // not counted
  FValueTable values;
  GTreeView* commandTree = nullptr;  // the dialog's views, not counted
  GTreeView* macroTree = nullptr;
  GTreeViewer* commandViewer = nullptr;  // the trees' viewers
  GTreeViewer* macroViewer = nullptr;
  GCommandInformer* commandInformer = nullptr;  // the command tree's
  GMacroCommandInformer* macroInformer = nullptr;
  UStringList* keyList = nullptr;
  UStringList* altKeySetList = nullptr;
  UKeyCodeEdit* keyField = nullptr;
  UView* showMacrosView = nullptr;
  UView* macroControls = nullptr;  // one reference of ours while hidden
  UView* macroParent = nullptr;    // not counted
  bool macrosShown = true;
  bool modified = false;
};
