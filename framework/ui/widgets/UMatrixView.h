// UMatrixView: the framework's list and table view. A scroll view whose content is a
// UMatrixClient covering every row and column; rows come from a row scale, columns from a shared
// UColumnList, and a UMatrixDef cell source draws the cells and answers the hooks. The view
// owns the row selection (unless the cell source keeps it), an optional cursor cell and the
// in-place editor of one cell. Cells are addressed by column number and row; a column's visible
// index is its place among the shown columns. User-interface thread only.
#pragma once

#include <cstdint>

#include "framework/core/CmBitSet.h"
#include "framework/ui/graphics/UColor.h"
#include "framework/ui/views/tree/UScrollView.h"
#include "framework/ui/widgets/UKeySelector.h"
#include "framework/ui/widgets/UStyleWords.h"
#include "framework/ui/windows/IPopupMatrix.h"

class UColumnList;
class UDIBitmap;
class UDrawPort;
class UFont;
class UKeySelector;
class UMatrixDef;
class UMatrixView;
class UScale;

// The list's bits of the scroll view's style word.
namespace matrix_style {
inline constexpr uint32_t kDeferredRedraw = 0x80;       // row redraws and changes invalidate
inline constexpr uint32_t kEditorStaysOnMove = 0x2000;  // the editor stays when the client scrolls
inline constexpr uint32_t kVerticalLines = 0x10000;
inline constexpr uint32_t kHorizontalLines = 0x20000;   // a cell ends one pixel short of its row
inline constexpr uint32_t kRowSelection = 0x40000;      // clicks select rows; the client takes the focus
inline constexpr uint32_t kSingleSelection = 0x80000;
inline constexpr uint32_t kKeepSelection = 0x100000;    // never left empty while there are rows
inline constexpr uint32_t kDefSelection = 0x200000;     // the cell source keeps the selection
inline constexpr uint32_t kPressSelection = 0x400000;   // no range tracking; a multiple selection waits
inline constexpr uint32_t kCellCursor = 0x800000;
inline constexpr uint32_t kDropTarget = 0x1000000;
inline constexpr uint32_t kWindowActions = 0x2000000;   // double click and Return: default; Escape: cancel
inline constexpr uint32_t kTypeAhead = 0x4000000;
inline constexpr uint32_t kPressKeeps = 0x8000000;      // any button keeps a selection; off the rows clears
inline constexpr uint32_t k3DLines = 0x10000000;
inline constexpr uint32_t kCursorUnfocused = 0x20000000;
inline constexpr uint32_t kLinesToBottom = 0x40000000;
inline constexpr uint32_t kStretchLast = 0x80000000;
}  // namespace matrix_style

// The words of the "style" attribute of skins' "listbox" and "matrix" elements.
extern const UStyleWord kMatrixStyleWords[];
extern const int32_t kMatrixStyleWordCount;

// drawFlags, the view's second flag word.
namespace matrix_draw {
inline constexpr uint32_t kFillCursor = 1;     // the cursor cell is filled, not framed
inline constexpr uint32_t kShadeOddRows = 2;   // list colour 8
inline constexpr uint32_t kSortColumnText = 4; // only the sorting column in list colour 4
inline constexpr uint32_t kBoldColumn0 = 8;
}  // namespace matrix_draw

class UMatrixClient : public UView, public KeySelectorClient {
  CM_CLASS_NAME_OPERATIONS(UMatrixClient, UView)
  // It belongs to its list: a copy would have no owner.
  CmObject* clone() const override { return nullptr; }

 public:
  static constexpr int32_t kListColorCount = 9;
  enum ListColor : int32_t {
    kBack = 0, kOtherColumnText, kSelectFill, kSelectText, kText, kGrid, kGrid2, kCursorFocused, kOddRow,
  };

  UMatrixClient(const URectCoords& frame, UMatrixView* owner, bool typeAhead);
  UMatrixClient(const UMatrixClient&) = delete;
  ~UMatrixClient() override;

  // --- Added operations ---------------------------------------------------------------------
  // The cell under a client point: its column number, row and rectangle (client coordinates).
  virtual bool cellAt(const UPointCoords& where, int32_t& column, int32_t& row, URect& cell);
  // Draws one row at once (or invalidates it, see the body).
  virtual void drawRow(int32_t row);

  bool getCellRect(int32_t visibleIndex, int32_t row, URect& out) const;
  void scrollCellVisible(int32_t visibleIndex, int32_t row);
  // Removes an installed editor; then installs the view (null: none), with the focus if asked.
  void setEditControl(UView* view, bool focus);
  UView* getEditControl() const { return editControl; }
  bool isEditing() const { return editing; }
  void endEditing() { setEditControl(nullptr, true); }

  int32_t getCursorColumn() const { return cursorColumn; }
  int32_t getCursorRow() const { return cursorRow; }
  int32_t getAnchorRow() const { return anchorRow; }
  void setCursorColumn(int32_t column) { cursorColumn = column; }
  void setCursorRow(int32_t row) { cursorRow = row; }
  UKeySelector* getKeySelector() const { return keySelector; }

  void setListColor(int32_t index, const UColor& color);
  UColor getListColor(int32_t index) const;

  // Type-ahead over the rows: the first selected row (0 when none) and its text; the next row,
  // wrapping; selecting a row alone, scrolled into view. Rows need no cursor: it stays null.
  const char* firstItem(int32_t& index, KeySelectorCursor*& cursor) override;
  const char* nextItem(int32_t& index, KeySelectorCursor* cursor) override;
  void selectItem(int32_t index, KeySelectorCursor* cursor) override;

  // --- View operations ----------------------------------------------------------------------------
  void update(CmObject* changedObject, int32_t code) override;
  int32_t handleMessage(FMessage& message) override;
  bool draw(const URectCoords& update) override;
  void redraw(const URectCoords& rect) override;
  bool mouseDown(const UPointCoords& where) override;
  bool mouseMove(const UPointCoords& where) override;
  bool mouseEnter(const UPointCoords& where) override;
  bool keyDown(const UKeyCode& key) override;
  bool keyUp(const UKeyCode& key) override;
  void focusGained() override;
  void drawFocus(bool focused) override;
  bool dragEnter(const UPointCoords& where, CmObject* data) override;
  bool dragLeave(const UPointCoords& where, CmObject* data) override;
  bool dragOver(const UPointCoords& where, CmObject* data) override;
  int32_t drop(const UPointCoords& where, CmObject* data) override;
  void moved() override;
  void attached(UView* parent) override;
  void detached(UView* parent) override;

  // The drop answer of the last drag-enter.
  int32_t getDragResult() const { return dragResult; }

 private:
  friend class UMatrixView;
  uint32_t style() const;
  // One row's background, cells, cursor mark and lines; `full` is the full-draw form.
  void paintRow(UDrawPort& port, UFont& font, int32_t row, const URectCoords& update, bool full);
  void paintVerticalLines(UDrawPort& port, const URectCoords& update);
  int32_t cellRight(int32_t x, int32_t width, bool lastStretched) const;
  bool cursorShown() const;
  UColor cursorColor() const;
  // Input (the input half of the view).
  bool pressOnCell(const UPointCoords& where, int32_t column, int32_t row, const URect& cell);
  int32_t trackSelection(int32_t row, int32_t modifiers, bool kept);
  bool navigateEditing(const UKeyCode& key);
  bool navigateRows(const UKeyCode& key);
  bool navigateCursor(const UKeyCode& key);
  void sendWindowAction(int32_t tag);
  int32_t visibleIndexOfColumn(int32_t column) const;
  int32_t rowsPerPage() const;
  int32_t topVisibleRow() const;

  UMatrixView* owner;
  UView* editControl = nullptr;
  UKeySelector* keySelector = nullptr;
  int32_t dragResult = 0;
  bool editing = false;
  int32_t cursorColumn = -1;
  int32_t cursorRow = -1;
  int32_t anchorRow = -1;
  UColor listColors[kListColorCount];
};

class UMatrixView : public UScrollView, public IPopupMatrix {
  // Also a scroll view by its exact class test: callers that look for the scroll view find it.
 public:
  bool isClass(const char* className) const override {
    return ::cm::nameEquals(className, "UMatrixView") || UScrollView::isClass(className);
  }
  const char* getClassName() const override { return "UMatrixView"; }
  bool isKindOf(const char* className) const override {
    return ::cm::nameEquals(className, "UMatrixView") || UScrollView::isKindOf(className);
  }
  // A copy is a list of its own on a copy of the cell source and the shared column list, with the
  // frame, style, draw flags, name, tool tip, row height, rows and selection; it never shares the
  // client, header or editor. A class derived from it that does not copy itself makes none.
  CmObject* clone() const override;

 public:
  // The cell source is taken over; a null column list makes one column of width 100. A header
  // height of -1 takes the scheme's column-header height.
  UMatrixView(const URectCoords& frame, uint32_t style, UMatrixDef* matrixDef, UColumnList* columns = nullptr,
              int32_t headerHeight = -1, uint32_t drawFlags = 0);
  UMatrixView(const UMatrixView&) = delete;
  ~UMatrixView() override;

  // --- Added operations, in slot order ---------------------------------------------------------
  virtual int32_t getColumnCount() const;
  virtual void setRowCount(int32_t count);
  virtual int32_t getRowCount() const { return rowCount; }
  virtual void setRowHeight(int32_t height);
  virtual int32_t getRowHeight() const;
  virtual bool isRowSelected(int32_t row) const;
  void selectRow(int32_t row) override;
  void deselectRow(int32_t row) override;
  virtual void selectAll();
  virtual void deselectAll();
  virtual void scrollCellVisible(int32_t visibleIndex, int32_t row);
  // -1 redraws the visible client at once.
  virtual void redrawRow(int32_t row);
  // The selected rows, at most 20, drawn by the cell source; the caller owns it. Null when none.
  virtual UDIBitmap* createDragImage();
  virtual UScale* getRowScale() const { return rowScale; }
  virtual void setRowScale(UScale* scale);
  // Null or the current one does nothing; the old cell source is deleted.
  virtual void setMatrixDef(UMatrixDef* matrixDef);
  virtual void computeClientRect(URect& out) const;

  // --- View operations -------------------------------------------------------------------------
  void update(CmObject* changedObject, int32_t code) override;
  void setName(const char* name) override;
  bool sizeChanged(const URectCoords& oldBounds) override;

  // --- Other operations ----------------------------------------------------------------------------
  // Takes over the caller's reference; null is ignored.
  void setColumnList(UColumnList* list);
  // What a copy takes over once it is made: name, tool tip, row height, select column, rows and
  // the selected rows (a cell source that keeps the selection copied it itself).
  void copyListStateTo(UMatrixView& copy) const;
  UColumnList* getColumnList() const { return columns; }
  UMatrixDef* getMatrixDef() const { return matrixDef; }
  UMatrixClient* getMatrixClient() const { return matrixClient; }
  uint32_t getStyle() const { return static_cast<uint32_t>(getScrollFlags()); }
  uint32_t getDrawFlags() const { return drawFlags; }
  int32_t getClientWidth() const;
  void relayout();
  int32_t getFirstSelectedRow() const override;
  // The highest selected row, or -1 when none is selected.
  int32_t getLastSelectedRow() const;
  int32_t getCursorRow() const;
  int32_t getCursorColumn() const;
  // Also the anchor row.
  void setCursorRow(int32_t row);
  void setCursorColumn(int32_t column);
  int32_t getSelectColumn() const { return selectColumn; }
  void setSelectColumn(int32_t column) { selectColumn = column; }
  bool isLastColumnStretched() const;
  bool isTracking() const { return tracking; }
  UView* getEditControl() const;
  void editCell(UView* view, bool focus);
  // A text edit over the cell rectangle holding the text, bound to the controller (typically the
  // cell source) with the tag.
  void editCellText(const URectCoords& rect, const char* text, CmObject* controller, int32_t tag);
  // A point of the view; false off the client.
  bool cellAtPoint(const UPointCoords& where, int32_t& column, int32_t& row) override;
  bool getCellRect(int32_t visibleIndex, int32_t row, URect& out) const;

 private:
  friend class UMatrixClient;
  // The client rectangle when it differs from the client's frame: set, laid out.
  bool applyClientRect();

  UScale* rowScale = nullptr;
  int32_t rowCount = 0;
  bool tracking = false;
  int32_t selectColumn = -1;
  UMatrixDef* matrixDef = nullptr;
  UColumnList* columns = nullptr;
  CmBitSet selection;
  uint32_t drawFlags;
  UMatrixClient* matrixClient = nullptr;
};
