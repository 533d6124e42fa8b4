// UMatrixDef: the cell source of a matrix view. The view owns geometry, selection, the cursor
// cell and input; the cell source owns the data, draws each cell and answers the view's hooks.
// The hooks keep their slot order: cell sources elsewhere override them by position. Every
// default ignores its arguments. User-interface thread only.
#pragma once

#include <cstdint>

#include "framework/core/CmObject.h"
#include "framework/ui/graphics/UColor.h"
#include "framework/ui/graphics/URect.h"

class UDrawDevice;
class UMatrixView;
struct UKeyCode;

class UMatrixDef : public CmObject {
  CM_DECLARE_CLASS_NAME(UMatrixDef, CmObject)

 public:
  UMatrixDef() = default;
  // A copy shows in no view until a view takes it.
  UMatrixDef(const UMatrixDef& other) : CmObject(other) {}
  UMatrixDef& operator=(const UMatrixDef&) = delete;

  // --- Hooks, in slot order ---------------------------------------------------------------------
  // 1. The client joined a window: the place to set the view's row count.
  virtual bool prepareRows();
  // 2. Every visible cell that meets the update area; the device is clipped to the cell.
  virtual bool drawCell(UDrawDevice& device, const URectCoords& cell, int32_t column, int32_t row);
  // 3. A selected row before its cells; false lets the list fill it in list colour 2.
  virtual bool drawRowBackground(UDrawDevice& device, const URectCoords& rowRect, int32_t row);
  // 4. A press on a cell, or Return and keyboard moves with a cursor cell; true when handled
  // (typically an editor was started).
  virtual bool clickCell(const URectCoords& cell, int32_t column, int32_t row, bool byKeyboard);
  // 5. Before the cursor cell moves to the cell.
  virtual bool canFocusCell(int32_t column, int32_t row);
  // 6. Every press: (row, column, true) on a cell, (-1, -1, false) off the rows; (row, -1, false)
  // when the keyboard changes the current row.
  virtual bool cellPressed(int32_t row, int32_t column, bool onCell);
  // 7. Right after prepareRows.
  virtual void attached();
  // 8-11. Selection; isRowSelected is asked only when the cell source keeps the selection.
  virtual bool rowSelected(int32_t row);
  virtual bool rowDeselected(int32_t row);
  virtual bool isRowSelected(int32_t row);
  virtual void rowFocused(int32_t row);
  // 12-13. Slots kept so the hooks after them stay in place; the list never asks them.
  virtual bool reservedQuery1();
  virtual bool reservedQuery2();
  // 14-15. Drops on a list that is a drop target; the low byte of dragEnter is the answer.
  virtual int32_t dragEnter(CmObject* data, int32_t column, int32_t row);
  virtual bool drop(CmObject* data, int32_t column, int32_t row);
  // 16. First for every key the client receives; true consumes it.
  virtual bool keyDown(const UKeyCode& key);
  // 17. The mouse over a cell (to set a cursor shape, for example).
  virtual bool mouseMove(int32_t column, int32_t row);
  // 18. The text type-ahead compares; null for none.
  virtual const char* getRowText(int32_t row);
  // 19-21. Around a full draw; nextRow follows every row, also those skipped above the update.
  virtual void beginDraw();
  virtual void nextRow();
  virtual void endDraw();
  // 22. The view that shows this cell source; null when it lets go.
  virtual void setView(UMatrixView* newView);

  UMatrixView* getView() const { return view; }
  // Restyling the view's list colours (index 0-8); nothing without a view.
  void setListColor(int32_t index, const UColor& color);
  // The current scheme's skin colour of that name; a name it does not know changes nothing.
  void setListColor(int32_t index, const char* skinColorName);
  // Named colour 0 without a view.
  UColor getListColor(int32_t index) const;

 private:
  UMatrixView* view = nullptr;  // not counted
};
