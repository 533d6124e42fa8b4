// UListBox: a control that shows the texts of an integer value (a string list value, or any range)
// as rows of a list and keeps the value and the selected row in step. USelectAllNoneView: a view
// around a list that adds "Select All" and "Select None" to the list's context menu.
// User-interface thread only.
#pragma once

#include <cstdint>

#include "framework/core/CmStr.h"
#include "framework/ui/windows/controls/UControl.h"
#include "framework/ui/widgets/UMatrixDef.h"

class CmBitSet;
class UMatrixView;
class UListBox;

// The list box's cell source: the value's text for each value of its range.
class UListBoxDef : public UMatrixDef {
  CM_DECLARE_CLASS_NAME(UListBoxDef, UMatrixDef)

 public:
  explicit UListBoxDef(UListBox* box) : box(box) {}
  UListBoxDef(const UListBoxDef& other) : UMatrixDef(other), box(other.box) {}

  bool drawCell(UDrawDevice& device, const URectCoords& cell, int32_t column, int32_t row) override;
  const char* getRowText(int32_t row) override;
  bool rowSelected(int32_t row) override;

 private:
  UListBox* box;
  CmStr text;
};

class UListBox : public UControl {
  CM_CLASS_NAME_OPERATIONS(UListBox, UControl)
  // A copy is a list box of its own on the same value, with a list of its own.
  CmObject* clone() const override;

 public:
  // The list's own style bit for type-ahead, which a list box always has.
  static constexpr uint32_t kTypeAheadStyle = 0x4000000;

  // Without a value the control makes its own (0..100). A title makes a header with one column
  // of that title.
  UListBox(const URectCoords& frame, uint32_t style, const char* title = nullptr, UValue* value = nullptr);
  ~UListBox() override;

  // A change of the value puts the list in step and tells the list box's dependents (code 1).
  void update(CmObject* changedObject, int32_t code) override;

  UMatrixView* getList() const { return list; }
  // Rows: the value's items for a string list value, else its range max - min + 1.
  int32_t countRows() const;
  // The row count, the selected row and the column's width after the value or its range changed.
  void synchronize();
  // Set while a selection of the list is being written into the value.
  bool isSelecting() const { return selecting != 0; }

 private:
  friend class UListBoxDef;
  UMatrixView* list = nullptr;
  uint8_t selecting = 0;
};

class USelectAllNoneView : public UView {
  CM_DECLARE_CLASS_NAME(USelectAllNoneView, UView)

 public:
  static constexpr int32_t kSelectAllTag = 0;
  static constexpr int32_t kSelectNoneTag = 1;

  // A view of the list's frame, attached on all sides, that draws nothing of its own; put the
  // list inside it. The external selection (may be null: the list's own) is borrowed.
  USelectAllNoneView(UMatrixView* list, CmBitSet* externalSelection = nullptr);
  // "ContextMenu" adds the two items (2), without its menu or point -1; "MenuSelect" runs them (1).
  int32_t handleMessage(FMessage& message) override;

 private:
  UMatrixView* list;
  CmBitSet* externalSelection;
};
