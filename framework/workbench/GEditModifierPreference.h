// The "Tool Modifiers" preference page: it edits a working copy of the process-wide edit-modifier
// pool (GEditModifierView: the sets on the left, the actions of the chosen set with their keys on
// the right, "Assign" takes the keys held while it is pressed) and applies it to the pool; the
// pool is kept in the settings file "Edit Modifiers". User-interface thread only.
#pragma once

#include <cstdint>

#include "framework/workbench/GPreference.h"
#include "framework/ui/views/tree/UView.h"
#include "framework/ui/widgets/UMatrixDef.h"

class GEditModifierPool;
class GEditModifiers;
class UIntValue;
class UMatrixView;
class UStringList;
class UTextDisplay;

// The cells of the page's action list: the action's name and its keys ("(none)" for 0).
class EditModifierCells : public UMatrixDef {
  CM_DECLARE_CLASS_NAME(EditModifierCells, UMatrixDef)

 public:
  EditModifierCells() = default;
  EditModifierCells(const EditModifierCells& other) : UMatrixDef(other) {}

  GEditModifiers* getSet() const { return set; }
  // Shows the set's entries and selects the first row.
  void setSet(GEditModifiers* shown);
  // Gives the selected row the keys; keys another entry of the set already has are taken from
  // it only when the user chooses "Overwrite".
  void assign(int32_t bits);
  // The row the first selected bit names; -1 without a view or a selection.
  int32_t selectedRow() const;

  bool drawCell(UDrawDevice& device, const URectCoords& cell, int32_t column, int32_t row) override;

 private:
  GEditModifiers* set = nullptr;  // not counted
};

class GEditModifierView : public UView {
  CM_DECLARE_CLASS(GEditModifierView, UView)

 public:
  enum Tag : int32_t { kCategoryTag = 1000, kAssignTag = 1001 };

  GEditModifierView() = default;
  // Holds a reference on the pool: the page may close its working copy before the view goes.
  GEditModifierView(const URectCoords& rect, GEditModifierPool* edited);
  // Its list, cells and display belong to the view they were made for: a copy is empty.
  GEditModifierView(const GEditModifierView& other) : UView(other) {}
  ~GEditModifierView() override;

  EditModifierCells* getCells() const { return cells; }
  UStringList* getCategoryList() const { return categoryList; }
  UTextDisplay* getModifierDisplay() const { return modifierDisplay; }
  int32_t getLastModifiers() const { return lastModifiers; }

  void update(CmObject* changedObject, int32_t code) override;
  void idle(uint32_t ticks) override;
  void attached(UView* parent) override;
  void detached(UView* parent) override;

 private:
  GEditModifierPool* pool = nullptr;    // one reference
  UStringList* categoryList = nullptr;  // a subview
  UMatrixView* matrix = nullptr;        // a subview
  EditModifierCells* cells = nullptr;   // the matrix view's
  UTextDisplay* modifierDisplay = nullptr;
  UIntValue* assignValue = nullptr;     // one reference
  int32_t lastModifiers = 0;
};

class GEditModifierPreference : public GPreference {
  CM_DECLARE_CLASS(GEditModifierPreference, GPreference)

 public:
  GEditModifierPreference();
  // Shares the working copy (a reference of its own) and the view.
  GEditModifierPreference(const GEditModifierPreference& other);
  GEditModifierPreference& operator=(const GEditModifierPreference&) = delete;
  ~GEditModifierPreference() override;

  static constexpr const char* kFileName = "Edit Modifiers";
  static constexpr const char* kRootName = "EditModifiers";
  static constexpr int32_t kMinimumWidth = 350;

  GEditModifierPool* getWorkingCopy() const { return workingCopy; }
  GEditModifierView* getView() const { return view; }
  // The pool as it was before the first load; null until then.
  static GEditModifierPool* getDefaultsSnapshot();

  void resetToDefault() override;
  void apply() override;
  UView* createView(const URectCoords& frame) override;
  void editorClosed() override;
  // The settings file.
  void store() override;
  void load() override;
  bool storeAttributes(FAttributes& attributes) const override;
  bool loadAttributes(FAttributes& attributes) override;

 private:
  GEditModifierPool* workingCopy = nullptr;  // one reference
  GEditModifierView* view = nullptr;         // not counted
};

// The first set added to the process-wide pool registers the page under "Editing" with the
// preference manager that exists then.
void enableEditModifierPreference();
