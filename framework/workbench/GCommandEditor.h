// The key command editor built in code: GCommandEditorView lists the registry's categories, the
// enabled commands of the chosen one and that command's keys, captures a key in a UKeyCodeEdit,
// names the key's owner, and assigns, removes and resets keys; GCommandEditor is the modal
// dialog around it with "Reset All", the macro editor below it and the command search. Every
// change goes to the registry at once; OK writes "Key Commands". User-interface thread only.
#pragma once

#include <cstdint>

#include "framework/core/CmStr.h"
#include "framework/ui/views/tree/UView.h"
#include "framework/ui/views/tree/UKeyCode.h"
#include "framework/ui/windows/UModalDialog.h"

class GCommand;
class GCommandManager;
class GMacroCommandView;
class UFrame;
class UKeyCodeEdit;
class ULabel;
class UStringList;
class UStringListWithTranslation;

class GCommandEditorView : public UView {
  CM_CLASS_NAME_OPERATIONS(GCommandEditorView, UView)
  CmObject* clone() const override { return nullptr; }

 public:
  enum Tag : int32_t {
    kCommands = 1000,
    kCategories = 1001,
    kKeys = 1002,
    kAssign = 1003,
    kRemove = 1004,
    kReset = 1005,
    kImport = 1006,
    kExport = 1007,
    kShowList = 1008,
  };
  static constexpr int32_t kButtonCount = 6;

  GCommandEditorView(const URectCoords& frame, GCommandManager& manager);
  ~GCommandEditorView() override;

  void reloadCategories();
  void reloadCommands();
  void reloadKeys();
  void assignKey();
  void removeSelectedKey();
  void resetCommandKeys();
  void resetAllKeys(bool ask);
  // The first row of each list whose shown text is the given one, selected and scrolled to.
  void selectCommandByText(const char* category, const char* title);
  // The category row, then its command row, as a user choosing them would.
  void chooseCategory(int32_t row);
  void chooseCommand(int32_t row);
  void chooseKey(int32_t row);

  // "SelectCommand" with the string objects "Category" and "Title".
  int32_t handleMessage(FMessage& message) override;
  void update(CmObject* changedObject, int32_t code) override;

  GCommandManager& getManager() const { return *manager; }
  GCommand* getSelectedCommand() const { return selectedCommand; }
  UStringListWithTranslation* getCategoryList() const { return categoryList; }
  UStringListWithTranslation* getCommandList() const { return commandList; }
  UStringList* getKeyList() const { return keyList; }
  UKeyCodeEdit* getKeyField() const { return keyField; }
  ULabel* getOwnerLabel() const { return ownerLabel; }
  UControl* getButton(int32_t tag) const;

 private:
  void layOut();
  void refreshOwner();
  void clearKeyField();
  // Asks before another command's key is taken; true when the key may be given.
  bool takeOver(const UKeyCode& key, const char* keyText);
  void showFirstKeyOf(GCommand* command);
  const char* categoryName() const;

  GCommandManager* manager;  // not counted
  int32_t categoryIndex = 0;
  int32_t commandIndex = -1;
  int32_t keyIndex = -1;
  GCommand* selectedCommand = nullptr;  // not counted; the registry's
  UStringListWithTranslation* categoryList = nullptr;
  UStringListWithTranslation* commandList = nullptr;
  UStringList* keyList = nullptr;
  UKeyCodeEdit* keyField = nullptr;
  ULabel* ownerLabel = nullptr;
  ULabel* prompt = nullptr;
  UView* group = nullptr;
  UControl* buttons[kButtonCount] = {};
  bool choosing = false;
};

class GCommandEditor : public UModalDialog {
  CM_CLASS_NAME_OPERATIONS(GCommandEditor, UModalDialog)
  CmObject* clone() const override { return nullptr; }

 public:
  enum Tag : int32_t { kOk = 1, kResetAll = 10000, kShowMacros = 10001, kSearch = 10002 };
  static constexpr int32_t kWidth = 540;
  static constexpr int32_t kHeight = 330;
  static constexpr uint32_t kStyle = 12289;

  explicit GCommandEditor(GCommandManager& manager);
  ~GCommandEditor() override;

  // Made, run modally (through the alert presenter when there is one) and released.
  static void run(GCommandManager& manager);

  void setMacrosShown(bool show);
  bool areMacrosShown() const { return macrosShown; }
  void update(CmObject* changedObject, int32_t code) override;
  void close() override;
  // Presses the button of the tag as a click would.
  void press(int32_t tag);

  GCommandEditorView* getEditorView() const { return view; }
  GMacroCommandView* getMacroView() const { return macroView; }
  UControl* getMacroButton() const { return macroButton; }

 private:
  GCommandManager* manager;  // not counted
  GCommandEditorView* view = nullptr;
  UFrame* editorFrame = nullptr;
  UFrame* macroFrame = nullptr;  // one reference of ours, and the dialog's while shown
  GMacroCommandView* macroView = nullptr;
  UControl* macroButton = nullptr;
  bool macrosShown = false;
};

// The translated text of a key as the editors show it; the character upper-cased.
CmStr keyCommandText(const UKeyCode& key);
