// The macro editor of the code-built key command editor: the macros (the "Macro" category's
// commands) beside the steps of the selected one, with "New Macro", "Delete Macro", "Add
// Command" (the key command editor's selected command) and "Remove Command". A macro is renamed
// in place; the rename goes through the registry so its keys follow, and a name another macro
// has is refused. Everything edits the registry at once. User-interface thread only.
#pragma once

#include <cstdint>

#include "framework/ui/views/tree/UView.h"
#include "framework/ui/widgets/UMatrixDef.h"

class GCommandEditorView;
class GCommandManager;
class GCommandCategory;
class GMacroCommand;
class GMacroCommandView;
class UControl;
class UMatrixView;

class GMacroCommandListDef : public UMatrixDef {
  CM_CLASS_NAME_OPERATIONS(GMacroCommandListDef, UMatrixDef)
  CmObject* clone() const override { return nullptr; }

 public:
  static constexpr int32_t kRenameTag = 1000;
  GMacroCommandListDef(GMacroCommandView& owner, GCommandManager& manager);
  ~GMacroCommandListDef() override;

  int32_t macroCount() const;
  GMacroCommand* macroAt(int32_t row) const;
  // The category looked up again; true when it exists now.
  bool lookUpCategory();
  // The in-place edit of the row's title.
  void startRename(int32_t row);
  // The registry's rename of the macro's name and title; false (nothing changed) for an empty
  // name or one another macro has.
  bool rename(int32_t row, const char* name);

  bool drawCell(UDrawDevice& device, const URectCoords& cell, int32_t column, int32_t row) override;
  bool clickCell(const URectCoords& cell, int32_t column, int32_t row, bool byKeyboard) override;
  const char* getRowText(int32_t row) override;
  void update(CmObject* changedObject, int32_t code) override;

 private:
  GMacroCommandView* owner;
  GCommandManager* manager;
  GCommandCategory* category = nullptr;  // the registry's
  int32_t renaming = -1;
};

class GMacroStepListDef : public UMatrixDef {
  CM_CLASS_NAME_OPERATIONS(GMacroStepListDef, UMatrixDef)
  CmObject* clone() const override { return nullptr; }

 public:
  GMacroStepListDef(GMacroCommandListDef& macros, UMatrixView& macroList);
  ~GMacroStepListDef() override;

  GMacroCommand* selectedMacro() const;
  // The rows follow the selected macro; row 0 is selected.
  void reload();
  bool drawCell(UDrawDevice& device, const URectCoords& cell, int32_t column, int32_t row) override;
  const char* getRowText(int32_t row) override;
  void update(CmObject* changedObject, int32_t code) override;

 private:
  GMacroCommandListDef* macros;
  UMatrixView* macroList;  // retained
  std::string rowText;
};

class GMacroCommandView : public UView {
  CM_CLASS_NAME_OPERATIONS(GMacroCommandView, UView)
  CmObject* clone() const override { return nullptr; }

 public:
  enum Tag : int32_t { kNewMacro = 5000, kDeleteMacro = 5001, kAddCommand = 5002, kRemoveCommand = 5003 };
  static constexpr const char* kNewMacroName = "New Command";

  GMacroCommandView(const URectCoords& frame, GCommandEditorView& editor);
  ~GMacroCommandView() override;

  void newMacro();
  void deleteMacro();
  void addCommand();
  void removeCommand();
  void update(CmObject* changedObject, int32_t code) override;

  UMatrixView* getMacroList() const { return macroList; }
  UMatrixView* getStepList() const { return stepList; }
  GMacroCommandListDef* getMacroDef() const { return macroDef; }
  GMacroStepListDef* getStepDef() const { return stepDef; }
  GMacroCommand* getSelectedMacro() const;
  UControl* getButton(int32_t tag) const;

 private:
  GCommandEditorView* editor;  // not counted
  GCommandManager* manager;
  UMatrixView* macroList = nullptr;
  UMatrixView* stepList = nullptr;
  GMacroCommandListDef* macroDef = nullptr;  // the macro list's
  GMacroStepListDef* stepDef = nullptr;      // the step list's
  UControl* buttons[4] = {};
};

// Refused in a macro: "This command is not allowed to be used in a macro!" shown, false.
bool acceptMacroStep(const char* category, const char* name);
// The registry's rename of the macro's name and title, its keys following; false (nothing
// changed) for an empty name or one another macro has, which would leave one unreachable.
bool renameMacro(GCommandManager& manager, GMacroCommand& macro, const char* name);
