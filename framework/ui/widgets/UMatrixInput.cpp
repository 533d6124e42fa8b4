// The matrix client's input: presses that select rows (single, toggled, ranges tracked while the
// button is held, with autoscroll), the keyboard's moves of the selection, the cursor cell and
// the in-place editor, the window actions and the rows' side of type-ahead.
#include <algorithm>

#include "framework/ui/graphics/UControllerFacade.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "framework/ui/widgets/UColumnList.h"
#include "framework/ui/widgets/UMatrixDef.h"
#include "framework/ui/widgets/UMatrixView.h"
#include "framework/ui/windows/desktop/UScale.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/Window.h"

namespace {

using namespace matrix_style;

// A tracking step that scrolled lasts at least this long, so autoscroll keeps a readable pace.
constexpr uint32_t kMatrixAutoscrollStepMs = 100;
// Tags that sendWindowAction puts on its value: 1 for Return or a double click, -1 for Esc.
constexpr int32_t kMatrixDefaultAction = 1;
constexpr int32_t kMatrixCancelAction = -1;

// A missing controller, or one that is not a UController, counts as no double click, because
// dynamic_cast then gives null.
bool matrixDoubleClick() {
  auto* controller = dynamic_cast<UController*>(UControllerFacade::get());
  return controller && controller->isDoubleClick();
}

// Sleeps on the controller's clock (the fake one on the headless layer) until the step has
// lasted its time.
void matrixPaceStep(UControllerFacade& controller, uint32_t stepStart) {
  // The unsigned difference stays right when the tick counter wraps: a start of 0xFFFFFFF0 and a
  // current count of 0x10 give 32 ms, which leaves 68 ms to sleep.
  const uint32_t spent = controller.getTickCount() - stepStart;
  if (spent >= kMatrixAutoscrollStepMs) return;
  if (auto* platform = dynamic_cast<UController*>(&controller)) platform->sleep(kMatrixAutoscrollStepMs - spent);
}

// The tracking loop calls this after each step, so the rows it changed are painted while the
// button is still held.
void matrixRedrawWindowNow(UView& view) {
  if (UView* window = view.getWindow())
    if (const plat::ui::Hwnd hwnd = window->getTargetWindowHandle()) plat::ui::updateWindow(hwnd);
}

bool isMatrixNavigationKey(uint8_t key) {
  switch (key) {
    case UKeyCode::kTab:
    case UKeyCode::kUpArrow:
    case UKeyCode::kDownArrow:
    case UKeyCode::kPageUp:
    case UKeyCode::kPageDown:
    case UKeyCode::kHome:
    case UKeyCode::kEnd:
    case UKeyCode::kLeftArrow:
    case UKeyCode::kRightArrow:
      return true;
    default:
      return false;
  }
}

}  // namespace

// --- Helpers ---------------------------------------------------------------------------------------

int32_t UMatrixClient::visibleIndexOfColumn(int32_t column) const {
  // Columns are known by number to the cell source and by visible index to the layout. The result
  // is -1 without a column list.
  UColumnList* list = owner->getColumnList();
  return list ? list->visibleIndexOfNumber(column) : -1;
}

// Measures the parent, which is the visible window onto the rows; the client itself is as tall as
// its content. A height of 100 with 16 pixel rows gives 6, and the minimum of 1 keeps the Page
// keys moving in a very low list.
int32_t UMatrixClient::rowsPerPage() const {
  const int32_t height = owner->getRowHeight();
  const UView* client = getParent();
  return height > 0 && client ? std::max(1, client->getHeight() / height) : 1;
}

// Scrolling moves the client up inside its parent, so the negated top is the scroll offset. With
// 16 pixel rows a top of -50 gives row 3. The clamp yields 0 for an empty list.
int32_t UMatrixClient::topVisibleRow() const {
  int32_t row = 0;
  owner->getRowScale()->getItemAt(std::max(0, -getFrame().top), row);
  return std::clamp(row, 0, std::max(0, owner->getRowCount() - 1));
}

// The window's update runs before this returns, and the value is a local object, so a receiver
// must not keep the pointer.
void UMatrixClient::sendWindowAction(int32_t tag) {
  UView* window = getWindow();
  if (!window) return;
  UIntValue value(0, 1);
  value.setTag(tag);
  value.setValue(1);
  window->update(&value, UView::kChanged);
}

void UMatrixClient::scrollCellVisible(int32_t visibleIndex, int32_t row) {
  URect cell;
  // When the column has no rectangle, for example because it is not visible, a zero-width strip
  // over the row's height still lets the list scroll vertically.
  if (!getCellRect(visibleIndex, row, cell)) {
    UScale* scale = owner->getRowScale();
    cell = URect(0, scale->positionOf(row), 0, scale->positionOf(row + 1));
  }
  URectCoords visible;
  const UView* client = getParent();
  // A row below the visible part is moved down by a page less one row, so that scrolling the
  // shifted rectangle into view leaves the real row at the top. With a height of 96 and 16 pixel
  // rows, a row at 160 to 176 is shifted by 80 to 240 to 256; showing that at the bottom edge
  // means an offset of 160.
  if (getVisibleRect(visible) && client && cell.bottom > visible.bottom) cell.offset(0, client->getHeight() - owner->getRowHeight());
  scrollRectVisible(cell);
}

// --- Type-ahead ------------------------------------------------------------------------------------

const char* UMatrixClient::firstItem(int32_t& index, KeySelectorCursor*& cursor) {
  // The rows need no cursor object, so it is null here and the delete in selectItem has nothing to
  // free. The search starts at the first selected row, or at row 0 when none is selected.
  cursor = nullptr;
  UMatrixDef* def = owner->getMatrixDef();
  if (owner->getRowCount() <= 0 || !def) return nullptr;
  index = std::max(owner->getFirstSelectedRow(), 0);
  return def->getRowText(index);
}

const char* UMatrixClient::nextItem(int32_t& index, KeySelectorCursor* cursor) {
  (void)cursor;
  UMatrixDef* def = owner->getMatrixDef();
  const int32_t rows = owner->getRowCount();
  if (rows <= 0 || !def) return nullptr;
  // Wraps around: with 5 rows, index 4 is followed by 0. Nothing here signals that the search has
  // come full circle, so the caller has to notice that itself.
  index = index + 1 >= rows ? 0 : index + 1;
  return def->getRowText(index);
}

void UMatrixClient::selectItem(int32_t index, KeySelectorCursor* cursor) {
  // Freed before the range test, so that an index out of range does not leak the cursor.
  delete cursor;
  if (index < 0 || index >= owner->getRowCount()) return;
  owner->deselectAll();
  scrollCellVisible(0, index);
  owner->selectRow(index);
}

// --- Mouse -----------------------------------------------------------------------------------------

bool UMatrixClient::mouseDown(const UPointCoords& where) {
  // Subviews such as an open editor get the press first. A disabled list swallows it by answering
  // true.
  if (UView::mouseDown(where) || !owner->isEnabled()) return true;
  UMatrixDef* def = owner->getMatrixDef();
  const uint32_t s = style();
  int32_t column = 0;
  int32_t row = 0;
  URect cell;
  // A press off the cells closes the editor and is offered to the cell source as row -1. If that
  // declines, the selection is cleared when kPressKeeps is set and kKeepSelection is not.
  if (!cellAt(where, column, row, cell)) {
    endEditing();
    if (def) {
      def->cellPressed(-1, -1, false);
      if (def->clickCell(URect(), 0, -1, false)) return true;
    }
    if ((s & kPressKeeps) && !(s & kKeepSelection)) owner->deselectAll();
    return false;
  }
  if (def) def->cellPressed(row, column, true);
  endEditing();
  return pressOnCell(where, column, row, cell);
}

// Works in stages: row selection, cursor cell, double click, and last the cell source's own click.
// A press with Shift or Ctrl, or a drag that ended on another row, stops after the selection, so
// it does not open an editor.
bool UMatrixClient::pressOnCell(const UPointCoords& where, int32_t column, int32_t row, const URect& cell) {
  UMatrixDef* def = owner->getMatrixDef();
  UControllerFacade* controller = UControllerFacade::get();
  const uint32_t s = style();
  bool collapsePending = false;
  // A select column of -1 lets a press in any column select the row; otherwise only a press in
  // that column does.
  if ((s & kRowSelection) && (owner->getSelectColumn() == -1 || owner->getSelectColumn() == column)) {
    const int32_t modifiers = controller ? controller->getModifierKeys() : 0;
    const bool shift = (modifiers & UControllerFacade::kShift) != 0;
    const bool ctrl = (modifiers & UControllerFacade::kCtrl) != 0;
    const bool rightButton = controller && (controller->getMouseEventButtons() & UControllerFacade::kSecondaryButton);
    // A press on a row that is already selected can leave the whole selection standing, so a right
    // press on one of five selected rows still finds five selected.
    const bool kept = owner->isRowSelected(row) && ((s & kPressKeeps) || rightButton);
    int32_t endRow = row;
    if ((s & kPressSelection) && !shift && !ctrl) {
      if (!kept) {
        owner->deselectAll();
        owner->selectRow(row);
      } else {
        // With several rows selected, reducing them to the pressed one waits until clickCell has
        // declined the press. If the cell source handles it, all of them stay selected.
        collapsePending = owner->getFirstSelectedRow() != owner->getLastSelectedRow();
      }
    } else if (ctrl) {
      if (owner->isRowSelected(row)) {
        owner->deselectRow(row);
      } else {
        if (s & kSingleSelection) owner->deselectAll();
        owner->selectRow(row);
      }
    } else {
      // Returns once the button is up, the controller stops polling or the list has left its
      // window.
      endRow = trackSelection(row, modifiers, kept);
    }
    if (endRow != row || shift || ctrl) return true;
  }
  if ((s & kCellCursor) && (column != cursorColumn || row != cursorRow)) {
    if (def && !def->canFocusCell(column, row)) return true;
    const int32_t oldRow = cursorRow;
    cursorColumn = column;
    cursorRow = row;
    // An old row of -1, meaning no cursor yet, makes redrawRow repaint the whole visible area.
    owner->redrawRow(oldRow);
    if (oldRow != row) owner->redrawRow(row);
  }
  if ((s & kWindowActions) && getWindow() && matrixDoubleClick()) {
    sendWindowAction(kMatrixDefaultAction);
    return true;
  }
  // Recorded even without kCellCursor, because navigateEditing starts from this cell once
  // clickCell has opened an editor.
  cursorColumn = column;
  cursorRow = row;
  if (def && def->clickCell(cell, column, row, false)) {
    // The editor the cell source may just have made takes the press too.
    UView::mouseDown(where);
    return true;
  }
  if (collapsePending) {
    owner->deselectAll();
    owner->selectRow(row);
  }
  return false;
}

// Runs its own event loop for the length of the press and returns the row it ended on. The first
// pass applies the press itself; later passes move the far end of the range to the row under the
// mouse, changing only the rows that enter or leave it.
int32_t UMatrixClient::trackSelection(int32_t row, int32_t modifiers, bool kept) {
  UControllerFacade* controller = UControllerFacade::get();
  const uint32_t s = style();
  const bool single = (s & kSingleSelection) != 0;
  const bool shift = (modifiers & UControllerFacade::kShift) != 0;
  // Rows inside a Shift range that were selected before it: the range leaves them selected.
  CmBitSet remembered;
  const int32_t anchor = shift && anchorRow >= 0 ? anchorRow : -1;
  // Held for the loop: a window that closes under the press must not free the list.
  const CmRef<UMatrixView> heldList = CmRef<UMatrixView>::share(owner);
  UView* const window = getWindow();
  // Holding the window keeps its address from being reused, so the comparison after poll tells
  // reliably whether the list is still in the same window.
  const CmRef<UView> heldWindow = CmRef<UView>::share(window);
  owner->tracking = true;
  int32_t last = row;
  int32_t target = row;
  bool first = true;
  bool done = false;
  for (;;) {
    const uint32_t stepStart = controller ? controller->getTickCount() : 0;
    bool scrolled = false;
    // The call answers whether a hold was already in place. Only the pass that set the hold
    // releases it, which leaves an outer caller's hold alone.
    const bool held = holdFullRedraw(true);
    if (first) {
      if (single) {
        if (!owner->isRowSelected(row)) owner->deselectAll();
        owner->selectRow(row);
      } else if (anchor >= 0) {
        // With the anchor at 3 and a press on 6, rows 3 to 6 end up selected and the others are
        // deselected. Rows already selected inside the range go into remembered.
        const int32_t low = std::min(anchor, row);
        const int32_t high = std::max(anchor, row);
        for (int32_t r = 0; r < owner->getRowCount(); ++r)
          if ((r < low || r > high) && owner->isRowSelected(r)) owner->deselectRow(r);
        for (int32_t r = low; r <= high; ++r) {
          if (owner->isRowSelected(r)) remembered.setBit(r);
          else owner->selectRow(r);
        }
        // selectRow moves the anchor when it adds to an empty selection. With anchor 6, a press on
        // 3 and nothing else selected, it would now be 3, so it is put back.
        anchorRow = anchor;
      } else if (!kept) {
        owner->deselectAll();
        owner->selectRow(row);
      }
      first = false;
    } else if (target != last) {
      if (single) {
        if (!owner->isRowSelected(target)) owner->deselectRow(last);
        owner->selectRow(target);
      } else {
        // With the anchor at 3, a move from row 6 to row 1 deselects 4, 5 and 6 unless they are
        // remembered, and then selects 1 and 2. The anchor row itself is not touched.
        const int32_t a = anchorRow >= 0 ? anchorRow : row;
        const int32_t oldLow = std::min(a, last), oldHigh = std::max(a, last);
        const int32_t newLow = std::min(a, target), newHigh = std::max(a, target);
        for (int32_t r = oldLow; r <= oldHigh; ++r)
          if (r != a && (r < newLow || r > newHigh) && !remembered.testBit(r)) owner->deselectRow(r);
        for (int32_t r = newLow; r <= newHigh; ++r)
          if (r != a && (r < oldLow || r > oldHigh) && !owner->isRowSelected(r)) owner->selectRow(r);
        anchorRow = a;
      }
      UScale* scale = owner->getRowScale();
      const UPointCoords mouse = getMousePosition();
      // Moving down aims at the bottom edge of the target row and moving up at its top edge, so
      // the whole row comes into view.
      const UPointCoords edge{mouse.x, target > last ? scale->positionOf(target + 1) : scale->positionOf(target)};
      scrolled = scrollPointVisible(edge);
      last = target;
    }
    if (!held) holdFullRedraw(false);
    matrixRedrawWindowNow(*this);
    if (scrolled && controller) matrixPaceStep(*controller, stepStart);
    if (done || !controller) break;
    // When poll answers false the loop does not stop at once: one more pass applies the last
    // target if it differs from the row already reached.
    done = !controller->poll();
    if (getWindow() != window) break;
    int32_t column = 0;
    int32_t under = 0;
    URect cell;
    // cellAt does not test the visible part, so a mouse held below the view can still meet a row
    // and keep the list scrolling. Where there is no cell, the former target stays.
    if (cellAt(getMousePosition(), column, under, cell)) target = under;
    if (controller->getMouseButtons() == 0) done = true;
    // The position the button was released at still counts.
    if (done && target == last) break;
  }
  owner->tracking = false;
  return last;
}

// --- Keyboard ----------------------------------------------------------------------------------------

bool UMatrixClient::keyDown(const UKeyCode& key) {
  // Keys are offered in a fixed order: the cell source, type-ahead, Return and Esc, navigation,
  // and last the owning view. A step that answers true ends the chain.
  UMatrixDef* def = owner->getMatrixDef();
  if (def && def->keyDown(key)) return true;
  if (keySelector && keySelector->keyDown(key)) return true;
  const uint32_t s = style();
  const uint8_t vk = key.virtualKey;
  if (vk == UKeyCode::kReturn || vk == UKeyCode::kEnter) {
    if (s & kWindowActions) {
      sendWindowAction(kMatrixDefaultAction);
      return true;
    }
    // Without window actions Return clicks the cursor cell by keyboard, provided the cell exists
    // and its column is visible.
    URect cell;
    if ((s & kCellCursor) && def && cursorRow >= 0 && cursorRow < owner->getRowCount() &&
        getCellRect(visibleIndexOfColumn(cursorColumn), cursorRow, cell))
      return def->clickCell(cell, cursorColumn, cursorRow, true);
    return false;
  }
  if (vk == UKeyCode::kEsc && (s & kWindowActions) && getWindow()) {
    sendWindowAction(kMatrixCancelAction);
    return true;
  }
  // Only a bare key or Shift alone counts as navigation; a combination with another modifier goes
  // on to the owner.
  const bool plain = key.modifiers == 0 || key.modifiers == UKeyCode::kShift;
  const bool sideways = vk == UKeyCode::kLeftArrow || vk == UKeyCode::kRightArrow;
  if (plain && isMatrixNavigationKey(vk) && !(sideways && editing)) {
    // Besides consuming the key, this guarantees at least one row to the navigation methods, whose
    // clamps to rows - 1 need a range that is not empty.
    if (owner->getRowCount() <= 0) return true;
    if (editing) return navigateEditing(key);
    if ((s & kRowSelection) && !sideways && vk != UKeyCode::kTab) return navigateRows(key);
    if ((s & kCellCursor) && !(s & kRowSelection) && vk != UKeyCode::kTab) return navigateCursor(key);
  }
  return owner->keyDown(key);
}

namespace {

// One step of the keyboard's cell moves from (visible index, row); false when there is none.
struct MatrixMove {
  // The position among the visible columns, not the column's number.
  int32_t visibleIndex;
  int32_t row;
};

}  // namespace

// Closes the open editor, then walks from cell to cell until clickCell accepts one, typically by
// opening an editor there. If the walk reaches an edge first, the cursor cell goes back to where
// it started.
bool UMatrixClient::navigateEditing(const UKeyCode& key) {
  UMatrixDef* def = owner->getMatrixDef();
  UColumnList* list = owner->getColumnList();
  endEditing();
  // The client takes the focus back, so that further keys arrive here even if no new editor opens.
  if (UControllerFacade* controller = UControllerFacade::get()) controller->setFocusView(this);
  const int32_t rows = owner->getRowCount();
  const int32_t count = list ? list->getVisibleCount() : 0;
  if (count <= 0) return true;
  const int32_t startColumn = cursorColumn;
  const int32_t startRow = cursorRow;
  const bool backwards = (key.modifiers & UKeyCode::kShift) != 0;
  MatrixMove at{std::max(visibleIndexOfColumn(cursorColumn), 0), std::clamp(cursorRow, 0, rows - 1)};
  for (;;) {
    MatrixMove to = at;
    switch (key.virtualKey) {
      case UKeyCode::kUpArrow: to.row -= 1; break;
      case UKeyCode::kDownArrow: to.row += 1; break;
      case UKeyCode::kPageUp: to.row = std::max(0, at.row - rowsPerPage()); break;
      case UKeyCode::kPageDown: to.row = std::min(rows - 1, at.row + rowsPerPage()); break;
      default:
        // Tab runs on across row ends. With 3 visible columns, index 2 is followed by index 0 of
        // the next row, and Shift+Tab from index 0 leads to index 2 of the row above.
        to.visibleIndex += backwards ? -1 : 1;
        if (to.visibleIndex >= count) to = MatrixMove{0, at.row + 1};
        if (to.visibleIndex < 0) to = MatrixMove{count - 1, at.row - 1};
        break;
    }
    if (to.row < 0 || to.row >= rows || (to.row == at.row && to.visibleIndex == at.visibleIndex)) {
      cursorColumn = startColumn;
      cursorRow = startRow;
      return true;
    }
    const int32_t number = list->numberOfVisibleIndex(to.visibleIndex);
    const int32_t oldRow = cursorRow;
    cursorColumn = number;
    if (to.row != oldRow) {
      // Set before the selection changes, because deselectRow clears the cursor row when it is the
      // row being deselected.
      cursorRow = to.row;
      if (style() & kRowSelection) {
        owner->deselectRow(oldRow);
        owner->selectRow(to.row);
      }
      // Written again because selectRow in a single selection list goes through deselectAll, which
      // resets the cursor row to -1.
      cursorRow = to.row;
      if (style() & kCellCursor) {
        owner->redrawRow(oldRow);
        owner->redrawRow(to.row);
      }
    }
    scrollCellVisible(to.visibleIndex, to.row);
    URect cell;
    getCellRect(to.visibleIndex, to.row, cell);
    if (def && def->clickCell(cell, number, to.row, true)) return true;
    at = to;
  }
}

// Works out a target row, with -1 for no row to go to, and then selects it alone or stretches the
// range from the anchor when Shift is held. A single selection list ignores Shift.
bool UMatrixClient::navigateRows(const UKeyCode& key) {
  UMatrixDef* def = owner->getMatrixDef();
  const int32_t rows = owner->getRowCount();
  const bool shift = (key.modifiers & UKeyCode::kShift) != 0;
  const int32_t first = owner->getFirstSelectedRow();
  const int32_t last = owner->getLastSelectedRow();
  int32_t target = -1;
  switch (key.virtualKey) {
    case UKeyCode::kEnd: target = owner->isRowSelected(rows - 1) ? -1 : rows - 1; break;
    case UKeyCode::kHome: target = owner->isRowSelected(0) ? -1 : 0; break;
    case UKeyCode::kUpArrow:
    case UKeyCode::kDownArrow: {
      const int32_t step = key.virtualKey == UKeyCode::kUpArrow ? -1 : 1;
      if (first < 0) target = 0;
      else target = (first == anchorRow ? last : first) + step;
      if (target < 0 || target >= rows) target = -1;
      break;
    }
    // With row 20 at the top and 6 rows to a page, Page Up goes to row 15 and Page Down to row 26,
    // each limited to the list's ends.
    case UKeyCode::kPageUp: target = std::max(0, topVisibleRow() - rowsPerPage() + 1); break;
    case UKeyCode::kPageDown: target = std::min(rows - 1, topVisibleRow() + rowsPerPage()); break;
    default: break;
  }
  // Copied now, because the deselecting and selecting below can move anchorRow.
  const int32_t anchor = anchorRow;
  if (target != cursorRow) {
    cursorRow = target;
    if (def) def->cellPressed(target, -1, false);
  }
  if (target < 0) return true;
  // Asked before deselectAll, since afterwards the target would count as unselected in any case.
  if (def && !owner->isRowSelected(target)) def->rowFocused(target);
  if (!shift || (style() & kSingleSelection)) owner->deselectAll();
  scrollCellVisible(0, target);
  if (shift && anchor >= 0 && !(style() & kSingleSelection)) {
    const int32_t low = std::min(anchor, target);
    const int32_t high = std::max(anchor, target);
    // Only rows whose state differs are touched, so the others get no hook call and no redraw.
    for (int32_t r = 0; r < rows; ++r) {
      const bool inside = r >= low && r <= high;
      if (inside && !owner->isRowSelected(r)) owner->selectRow(r);
      else if (!inside && owner->isRowSelected(r)) owner->deselectRow(r);
    }
    anchorRow = anchor;
  } else {
    owner->selectRow(target);
  }
  // The selection calls may have cleared the cursor row or set it to the first row they added, so
  // the target is stored last.
  cursorRow = target;
  return true;
}

// Moves the cursor cell without selecting rows, and steps on past cells that canFocusCell refuses.
// When a step no longer changes the position, the cursor stays at its starting cell.
bool UMatrixClient::navigateCursor(const UKeyCode& key) {
  UMatrixDef* def = owner->getMatrixDef();
  UColumnList* list = owner->getColumnList();
  const int32_t rows = owner->getRowCount();
  const int32_t count = list ? list->getVisibleCount() : 0;
  if (count <= 0) return true;
  const int32_t startColumn = cursorColumn;
  const int32_t startRow = cursorRow;
  MatrixMove at{std::clamp(visibleIndexOfColumn(cursorColumn), 0, count - 1), std::clamp(cursorRow, 0, rows - 1)};
  for (;;) {
    MatrixMove to = at;
    switch (key.virtualKey) {
      case UKeyCode::kHome: to.row = 0; break;
      case UKeyCode::kEnd: to.row = rows - 1; break;
      case UKeyCode::kUpArrow: to.row -= 1; break;
      case UKeyCode::kDownArrow: to.row += 1; break;
      case UKeyCode::kPageUp: to.row -= rowsPerPage(); break;
      case UKeyCode::kPageDown: to.row += rowsPerPage(); break;
      case UKeyCode::kLeftArrow:
        // Left from the first column continues at the last column of the row above. In row 0 the
        // index stays at -1 and the clamp below turns it back into 0.
        if (--to.visibleIndex < 0 && to.row > 0) to = MatrixMove{count - 1, to.row - 1};
        break;
      case UKeyCode::kRightArrow:
        if (++to.visibleIndex >= count && to.row < rows - 1) to = MatrixMove{0, to.row + 1};
        break;
      default: return false;
    }
    to.visibleIndex = std::clamp(to.visibleIndex, 0, count - 1);
    to.row = std::clamp(to.row, 0, rows - 1);
    if (to.visibleIndex == at.visibleIndex && to.row == at.row) {
      cursorColumn = startColumn;
      cursorRow = startRow;
      return true;
    }
    const int32_t number = list->numberOfVisibleIndex(to.visibleIndex);
    if (!def || def->canFocusCell(number, to.row)) {
      cursorColumn = number;
      cursorRow = to.row;
      scrollCellVisible(to.visibleIndex, to.row);
      owner->redrawRow(startRow);
      if (to.row != startRow) owner->redrawRow(to.row);
      return true;
    }
    at = to;
  }
}
