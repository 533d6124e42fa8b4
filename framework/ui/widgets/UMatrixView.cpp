/*
 * Shows rows and columns whose contents come from a cell source, inside a scroll view. The matrix
 * view holds the row count, the selection, the columns and the row scale, while its client does
 * the painting, hit testing and editor handling and reads all of that through its owner pointer. A
 * change of columns or row scale arrives in the view's update, which resizes the client and
 * redraws it. Painting walks the rows that meet the update area and hands each cell to the cell
 * source. Selection changes go through selectRow and deselectRow, which keep cursor, anchor, hooks
 * and redraw in step.
 */
#include "framework/ui/widgets/UMatrixView.h"

#include <algorithm>
#include <new>
#include <typeinfo>

#include "framework/core/FMessage.h"
#include "framework/core/FMessenger.h"
#include "framework/ui/graphics/UBrush.h"
#include "framework/ui/graphics/UControllerFacade.h"
#include "framework/ui/graphics/UDIBitmap.h"
#include "framework/ui/graphics/UDrawPort.h"
#include "framework/ui/graphics/UFont.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/graphics/UScreen.h"
#include "framework/ui/windows/controls/UTextEdit.h"
#include "framework/ui/widgets/UColumnList.h"
#include "framework/ui/widgets/UColumnView.h"
#include "framework/ui/widgets/UMatrixDef.h"
#include "framework/ui/windows/UWindow.h"
#include "framework/ui/windows/desktop/UScale.h"
#include "platform/ui/Window.h"

namespace {

using namespace matrix_style;

// Drag images stop at this many rows.
constexpr int32_t kMatrixDragImageRows = 20;
// Used for the single column the constructor makes when it is given no column list.
constexpr int32_t kMatrixDefaultColumnWidth = 100;
constexpr uint16_t kMatrixDefaultListFlags = 0x3;
// Column-list flags the view reads.
constexpr uint16_t kMatrixSortableList = 0x8;
constexpr uint16_t kMatrixSortingChanged = 0x40;

// The result can still be null when no scheme is current, so callers test it or pass a fallback.
UScheme* matrixScheme(const UView& view) {
  UScheme* scheme = view.getScheme();
  return scheme ? scheme : UScheme::getCurrent();
}

int32_t matrixMetric(const UView& view, int32_t index, int32_t fallback) {
  UScheme* scheme = matrixScheme(view);
  return scheme ? scheme->getMetric(index) : fallback;
}

// The scroll view's word with what the list's own bits imply.
int32_t matrixScrollFlags(uint32_t style) {
  // draw paints vertical lines only when kVerticalLines is set, so asking for lines to the bottom
  // has to set that bit too.
  if (style & kLinesToBottom) style |= kVerticalLines;
  if (style & UScrollView::kHeader) style |= UScrollView::kHeaderFollows;
  return static_cast<int32_t>(style);
}

void matrixFill(UDrawPort& port, const URectCoords& rect, const UColor& color) {
  // An empty or inverted rectangle is dropped here, so callers can pass computed edges without
  // testing them. A fill leaves its brush set in the port.
  if (rect.left >= rect.right || rect.top >= rect.bottom) return;
  port.setBrush(UBrush(color));
  port.fillRect(rect);
}

void matrixFrame(UDrawPort& port, const URectCoords& rect, const UColor& color) {
  // Four one-pixel strips inside the rectangle, whose right and bottom edges are exclusive: a
  // bottom of 16 is drawn from 15 to 16.
  const URectCoords edges[] = {{rect.left, rect.top, rect.right, rect.top + 1},
                               {rect.left, rect.bottom - 1, rect.right, rect.bottom},
                               {rect.left, rect.top, rect.left + 1, rect.bottom},
                               {rect.right - 1, rect.top, rect.right, rect.bottom}};
  for (const URectCoords& edge : edges) matrixFill(port, edge, color);
}

}  // namespace

// Pairs each style word with its bit. The count below is taken from the table, so a new entry
// needs no second edit.
const UStyleWord kMatrixStyleWords[] = {
    {"hscroll", UScrollView::kHorizontalBar}, {"vscroll", UScrollView::kVerticalBar},
    {"title", UScrollView::kHeader},          {"border", UScrollView::kTwoPixelFrame},
    {"transparent", kDeferredRedraw},         {"noscreencopy", UScrollView::kRedrawOnScroll},
    {"vlines", kVerticalLines},               {"hlines", kHorizontalLines},
    {"select", kRowSelection},                {"exclusive", kSingleSelection},
    {"selectAlways", kKeepSelection},         {"close", kWindowActions},
};
const int32_t kMatrixStyleWordCount = static_cast<int32_t>(std::size(kMatrixStyleWords));

// --- Client --------------------------------------------------------------------------------------

UMatrixClient::UMatrixClient(const URectCoords& frame, UMatrixView* owner, bool typeAhead)
    : UView(frame), owner(owner) {
  // Stays null without type-ahead, which is why keyDown tests it.
  if (typeAhead) keySelector = new UKeySelector(this);
  // The order must match the list colour indices, since entry i fills listColors[i].
  static constexpr int32_t kSchemeColors[kListColorCount] = {
      UScheme::kListBack,   UScheme::kListFore, UScheme::kListSelect, UScheme::kListSelectText, UScheme::kListFore,
      UScheme::kFrameBottom, UScheme::kFrameTop, UScheme::kFocus,      UScheme::kFrameBottom};
  if (UScheme* scheme = UScheme::getCurrent())
    for (int32_t i = 0; i < kListColorCount; ++i) listColors[i] = scheme->getColor(kSchemeColors[i]);
}

UMatrixClient::~UMatrixClient() {
  if (editControl) {
    // The client leaves the editor's dependents first, so that taking the editor apart cannot call
    // update on a client that is being destroyed.
    editControl->removeDependent(this);
    removeSubview(editControl);
    cmRelease(editControl);
  }
  cmRelease(keySelector);
  // A ResetEditControl message may still be queued; cancelling keeps it from being delivered to a
  // destroyed client.
  if (FMessenger::instance) FMessenger::instance->cancel(static_cast<CmObject*>(this), static_cast<FMessage*>(nullptr));
}

uint32_t UMatrixClient::style() const { return owner ? owner->getStyle() : 0; }

void UMatrixClient::setListColor(int32_t index, const UColor& color) {
  if (index >= 0 && index < kListColorCount) listColors[index] = color;
}

UColor UMatrixClient::getListColor(int32_t index) const {
  return index >= 0 && index < kListColorCount ? listColors[index] : UColor();
}

// A stretched last column reaches at least the client's right edge. In a client 300 wide, a column
// at 200 with width 50 ends at 300, and one with width 150 ends at 350.
int32_t UMatrixClient::cellRight(int32_t x, int32_t width, bool lastStretched) const {
  return lastStretched ? std::max(getWidth(), x + width) : x + width;
}

// Turns a point in client coordinates into a column number, a row and the cell's rectangle. The
// outputs are reset first, so after a false answer they hold 0, 0 and an empty rectangle.
bool UMatrixClient::cellAt(const UPointCoords& where, int32_t& column, int32_t& row, URect& cell) {
  column = 0;
  row = 0;
  cell = URect();
  UColumnList* list = owner->getColumnList();
  if (!list || owner->getRowCount() <= 0) return false;
  int32_t r = 0;
  owner->getRowScale()->getItemAt(where.y, r);
  if (where.y < 0 || r < 0 || r >= owner->getRowCount()) return false;
  const int32_t count = list->getVisibleCount();
  const bool stretched = owner->isLastColumnStretched();
  // The right edge of the visible area in client coordinates. With a width of 200 and the client
  // scrolled to a left of -50 it is 250. Cell rectangles are cut there, but the hit test uses the
  // full column.
  const int32_t limit = owner->getClientWidth() - getFrame().left;
  int32_t x = 0;
  for (int32_t i = 0; i < count && x <= getWidth(); ++i) {
    UColumn* c = list->columnAtVisibleIndex(i);
    const int32_t right = cellRight(x, c->getWidth(), stretched && i == count - 1);
    // The left edge belongs to the cell and the right edge to the next one, so neighbouring cells
    // do not both claim a point.
    if (right > where.x && where.x >= x) {
      column = c->getNumber();
      row = r;
      cell = URect(x, owner->getRowScale()->positionOf(r), std::min(right, limit),
                   owner->getRowScale()->positionOf(r + 1));
      return true;
    }
    x = right;
  }
  return false;
}

// Takes a visible index where cellAt returns a column number. It leaves out unchanged when it
// answers false, and it does not check the row, so the caller must pass a valid one.
bool UMatrixClient::getCellRect(int32_t visibleIndex, int32_t row, URect& out) const {
  UColumnList* list = owner->getColumnList();
  if (!list || visibleIndex < 0 || visibleIndex >= list->getVisibleCount()) return false;
  const int32_t count = list->getVisibleCount();
  const bool stretched = owner->isLastColumnStretched();
  int32_t x = 0;
  for (int32_t i = 0; i < visibleIndex; ++i) x += list->columnAtVisibleIndex(i)->getWidth();
  const int32_t right = std::min(cellRight(x, list->columnAtVisibleIndex(visibleIndex)->getWidth(),
                                           stretched && visibleIndex == count - 1),
                                 owner->getClientWidth() - getFrame().left);
  // The column starts to the right of the visible area, so nothing of it is left after the cut.
  if (right < x) return false;
  out = URect(x, owner->getRowScale()->positionOf(row), right, owner->getRowScale()->positionOf(row + 1));
  return true;
}

// An open editor hides the cursor, and a client without focus shows it only with kCursorUnfocused.
bool UMatrixClient::cursorShown() const {
  return (style() & kCellCursor) && !editing && (isFocused() || (style() & kCursorUnfocused));
}

UColor UMatrixClient::cursorColor() const {
  if (!isFocused()) return UColor::named(UColor::kGreen);
  // A focus colour equal to the selection fill could not be seen on a selected row, so red takes
  // its place.
  if (listColors[kCursorFocused].isEqual(listColors[kSelectFill])) return UColor::named(UColor::kRed);
  return listColors[kCursorFocused];
}

// Called with full from draw, which adds the vertical lines itself afterwards. Without full,
// drawRow repaints one row alone, so the background and this row's pieces of the vertical lines
// are drawn here.
void UMatrixClient::paintRow(UDrawPort& port, UFont& font, int32_t row, const URectCoords& update, bool full) {
  UMatrixDef* def = owner->getMatrixDef();
  UColumnList* list = owner->getColumnList();
  const uint32_t s = style();
  const uint32_t drawFlags = owner->getDrawFlags();
  UScale* scale = owner->getRowScale();
  const URect rowRect(0, scale->positionOf(row), getWidth(), scale->positionOf(row + 1));
  URect content(rowRect);
  // Leaves the lowest pixel line free for the grid line drawn at the end.
  if (s & kHorizontalLines) content.bottom -= 1;
  if (!full) matrixFill(port, rowRect, listColors[kBack]);
  // Painted before the selection, so that the fill of a selected row covers the shading.
  if ((drawFlags & matrix_draw::kShadeOddRows) && (row & 1)) matrixFill(port, content, listColors[kOddRow]);
  const bool selected = owner->isRowSelected(row);
  if (selected && !(def && def->drawRowBackground(port, content, row)))
    matrixFill(port, content, listColors[kSelectFill]);

  const int32_t count = list ? list->getVisibleCount() : 0;
  const bool stretched = owner->isLastColumnStretched();
  const bool sortColours = (drawFlags & matrix_draw::kSortColumnText) && list && (list->getFlags() & kMatrixSortableList);
  // A sort column below 0, meaning none is set, is treated as column 0.
  const int32_t sortColumn = list && list->getSortColumn() >= 0 ? list->getSortColumn() : 0;
  const bool markCursor = cursorShown() && row == cursorRow;
  int32_t x = 0;
  for (int32_t i = 0; i < count; ++i) {
    UColumn* column = list->columnAtVisibleIndex(i);
    const int32_t width = column->getWidth();
    const bool lastStretched = stretched && i == count - 1;
    URect cell(x, content.top, cellRight(x, width, lastStretched), content.bottom);
    if (s & kHorizontalLines) cell.right -= 1;
    // Advanced before the tests below, so that a skipped column still counts towards the position
    // of the next.
    x += width;
    // Columns run from left to right, so the first one past the update area ends the loop, while
    // one before it is merely skipped.
    if (cell.left >= update.right) break;
    if (cell.right <= update.left) continue;
    const int32_t number = column->getNumber();
    UColor text = selected ? listColors[kSelectText] : listColors[kText];
    if (!selected && sortColours && number != sortColumn) text = listColors[kOtherColumnText];
    // A fresh copy for each cell keeps one cell's colour or bold style from carrying over to the
    // next.
    UFont cellFont(font);
    cellFont.setColor(text);
    if ((drawFlags & matrix_draw::kBoldColumn0) && number == 0)
      cellFont.setStyle(static_cast<int16_t>(cellFont.getStyle() | UFont::kBold));
    port.setFont(cellFont);
    const bool isCursor = markCursor && number == cursorColumn;
    // A filled cursor has to lie under the text, so it is painted before drawCell; a framed one is
    // drawn after it, on top.
    if (isCursor && (drawFlags & matrix_draw::kFillCursor)) matrixFill(port, cell, cursorColor());
    // Confines the cell source to its own cell. The clip is widened to the update area again
    // before the cursor frame, which may reach one pixel past the cell.
    port.setClipRect(cell);
    if (def) def->drawCell(port, cell, number, row);
    port.setClipRect(update);
    if (isCursor && !(drawFlags & matrix_draw::kFillCursor)) {
      URect frame(cell);
      if (!lastStretched) frame.right += 1;
      matrixFrame(port, frame, cursorColor());
    }
    if (!full && (s & kVerticalLines) && !lastStretched) {
      // x already stands at the next column's left edge, so x - 1 is the last pixel of this
      // column.
      matrixFill(port, URect(x - 1, rowRect.top, x, rowRect.bottom), listColors[kGrid]);
      if (s & k3DLines) matrixFill(port, URect(x, rowRect.top, x + 1, rowRect.bottom), listColors[kGrid2]);
    }
  }
  if (s & kHorizontalLines) {
    matrixFill(port, URect(0, rowRect.bottom - 1, getWidth(), rowRect.bottom),
               listColors[(s & k3DLines) ? kGrid2 : kGrid]);
    if (s & k3DLines) matrixFill(port, URect(0, rowRect.top, getWidth(), rowRect.top + 1), listColors[kGrid]);
  }
}

// Draws each line in one piece over the whole update area instead of row by row. The lines end
// below the last row, or at the client's bottom with kLinesToBottom.
void UMatrixClient::paintVerticalLines(UDrawPort& port, const URectCoords& update) {
  UColumnList* list = owner->getColumnList();
  if (!list) return;
  const uint32_t s = style();
  const int32_t bottom =
      std::min(update.bottom, (s & kLinesToBottom) ? getHeight() : owner->getRowScale()->positionOf(owner->getRowCount()));
  if (bottom <= update.top) return;
  const int32_t count = list->getVisibleCount();
  const bool stretched = owner->isLastColumnStretched();
  int32_t x = 0;
  for (int32_t i = 0; i < count; ++i) {
    // Lines sit on the last pixel of each column: widths of 100 and 50 put them at 99 and 149. A
    // stretched last column gets none.
    x += list->columnAtVisibleIndex(i)->getWidth();
    if (stretched && i == count - 1) break;
    if (x - 1 >= update.right) break;
    matrixFill(port, URect(x - 1, update.top, x, bottom), listColors[kGrid]);
    if (s & k3DLines) matrixFill(port, URect(x, update.top, x + 1, bottom), listColors[kGrid2]);
  }
  if ((s & k3DLines) && update.left < 1) matrixFill(port, URect(0, update.top, 1, bottom), listColors[kGrid2]);
}

bool UMatrixClient::draw(const URectCoords& update) {
  UMatrixDef* def = owner->getMatrixDef();
  {
    // The block ends this port's life before the base class draws.
    UDrawPort port(*this);
    const int32_t rows = owner->getRowCount();
    // The row count may have shrunk since the cursor was set. An empty list turns the cursor row
    // into -1.
    if (cursorRow > rows - 1) cursorRow = rows - 1;
    UScheme* scheme = matrixScheme(*this);
    UFont font = scheme ? scheme->getFont(UScheme::kListFont) : UFont();
    if (def) def->beginDraw();
    UScale* scale = owner->getRowScale();
    for (int32_t i = 0; i < rows; ++i) {
      if (scale->positionOf(i + 1) <= update.top) {
        // Called for skipped rows too, so that a cell source walking through its data in step with
        // the rows arrives at the right one.
        if (def) def->nextRow();
        continue;
      }
      if (scale->positionOf(i) >= update.bottom) break;
      paintRow(port, font, i, update, true);
      if (def) def->nextRow();
    }
    if (def) def->endDraw();
    if (style() & kVerticalLines) paintVerticalLines(port, update);
  }
  UView::draw(update);
  return true;
}

// Repaints a single row, for example after a selection change. Depending on style and state it
// either draws directly or marks the row for the window's next paint.
void UMatrixClient::drawRow(int32_t row) {
  if (!isVisible() || row < 0 || row >= owner->getRowCount()) return;
  UScale* scale = owner->getRowScale();
  const URect rect(0, scale->positionOf(row), getWidth(), scale->positionOf(row + 1));
  // A transparent list shows what lies behind it: the window repaints the row, at once. Windows
  // here defer every direct drawing to their paint, so this comes before that test.
  if ((style() & kDeferredRedraw) && !(row == cursorRow && editing)) {
    invalidate(rect);
    if (UView* window = getWindow())
      if (const plat::ui::Hwnd hwnd = window->getTargetWindowHandle()) plat::ui::updateWindow(hwnd);
    return;
  }
  // Drawing directly over the cursor row would cover an open editor, so that row also goes through
  // a normal paint.
  if (isDrawDeferred() || (row == cursorRow && editing)) {
    invalidate(rect);
    return;
  }
  UDrawPort port(*this);
  UScheme* scheme = matrixScheme(*this);
  UFont font = scheme ? scheme->getFont(UScheme::kListFont) : UFont();
  port.setClipRect(rect);
  paintRow(port, font, row, rect, false);
}

void UMatrixClient::redraw(const URectCoords& rect) {
  if (!isVisible()) return;
  if (isDrawDeferred()) {
    invalidate(rect);
    return;
  }
  const uint32_t s = style();
  UDrawPort port(*this);
  if (!(s & (UScrollView::kHorizontalBar | UScrollView::kVerticalBar))) matrixFill(port, rect, listColors[kBack]);
  else port.eraseRect(rect);
  draw(rect);
}

// Replaces the current editor, or just closes it when view is null. The caller's reference to the
// new editor passes to the client.
void UMatrixClient::setEditControl(UView* view, bool focus) {
  if (editControl) {
    UView* old = editControl;
    // Cleared before the old editor is taken out, so that calls coming back into the client during
    // removal or poll no longer find it.
    editControl = nullptr;
    editing = false;
    old->removeDependent(this);
    UControllerFacade* controller = UControllerFacade::get();
    // Noted before the removal, because the old editor may be gone after its release and must not
    // be looked at again.
    const bool hadFocus = controller && controller->getFocusView() == old;
    removeSubview(old);
    old->release();
    if (hadFocus) controller->clearFocusView();
    if (controller) controller->poll();
  }
  if (!view) return;
  // The client holds the editor through its subview reference, taken over from the caller.
  editControl = view;
  editing = true;
  // As a dependent the client hears of changes in the editor, and update answers them by closing
  // it.
  view->addDependent(this);
  addSubview(view);
  if (focus)
    if (UControllerFacade* controller = UControllerFacade::get()) controller->setFocusView(view);
}

void UMatrixClient::update(CmObject* changedObject, int32_t code) {
  if (changedObject && changedObject == editControl) {
    // Posted, not done at once: the editor is still inside its own notification, and closing it
    // here could free it under its caller. A change of size does not end the editing.
    if (code != UView::kSizeChanged && FMessenger::instance)
      FMessenger::instance->post(static_cast<CmObject*>(this), new FMessage("ResetEditControl"), true);
    return;
  }
  if (changedObject && changedObject == owner->getColumnList()) {
    // The editor was placed for the old column layout, so a change of the columns closes it.
    endEditing();
    redrawVisible();
    return;
  }
  UView::update(changedObject, code);
}

int32_t UMatrixClient::handleMessage(FMessage& message) {
  if (message.isMessage("ResetEditControl")) {
    endEditing();
    return 1;
  }
  if (message.isMessage("RequestFocus")) {
    if (UControllerFacade* controller = UControllerFacade::get()) controller->setFocusView(this);
    return 1;
  }
  UMatrixDef* def = owner->getMatrixDef();
  if (message.isMessage("ContextMenu")) {
    auto* point = dynamic_cast<UPoint*>(message.getObject("Where"));
    // A missing Where object, or one of another type, gives a null point here and leaves the
    // message unhandled.
    if (!def || !point) return 0;
    int32_t column = 0;
    int32_t row = 0;
    URect cell;
    if (!cellAt(*point, column, row, cell)) return 0;
    message.setInt("Column", column);
    message.setInt("Row", row);
    // Relative to the cell: a point at (130, 40) in a cell whose top-left is (100, 32) becomes
    // (30, 8).
    message.setObject("CellPoint", new UPoint(point->x - cell.left, point->y - cell.top), true);
    message.setObject("CellRect", new URect(cell), true);
    return def->handleMessage(message);
  }
  if (message.isMessage("MenuSelect")) return def ? def->handleMessage(message) : 0;
  return 0;
}

bool UMatrixClient::mouseMove(const UPointCoords& where) {
  if (UView::mouseMove(where)) return true;
  if (!owner->isEnabled()) return true;
  UMatrixDef* def = owner->getMatrixDef();
  int32_t column = 0;
  int32_t row = 0;
  URect cell;
  if (def && cellAt(where, column, row, cell)) return def->mouseMove(column, row);
  return false;
}

bool UMatrixClient::mouseEnter(const UPointCoords& where) {
  (void)where;
  return true;
}

bool UMatrixClient::keyUp(const UKeyCode& key) { return owner->keyUp(key); }

// Focus moving back to the client ends the editing.
void UMatrixClient::focusGained() { endEditing(); }

void UMatrixClient::drawFocus(bool focused) {
  (void)focused;
  // The cursor's colour, and without kCursorUnfocused its very presence, depend on the focus, so
  // its row is painted again.
  if ((style() & kCellCursor) && cursorRow >= 0) drawRow(cursorRow);
}

bool UMatrixClient::dragEnter(const UPointCoords& where, CmObject* data) {
  if (!(style() & kDropTarget)) return false;
  int32_t column = -1;
  int32_t row = -1;
  URect cell;
  if (!cellAt(where, column, row, cell)) column = row = -1;
  UMatrixDef* def = owner->getMatrixDef();
  // The low byte is kept because dragOver and dragLeave answer from it without asking the cell
  // source again. An answer of 0x100 therefore counts as a refusal. Off the cells, both column and
  // row are -1.
  dragResult = def ? (def->dragEnter(data, column, row) & 0xFF) : 0;
  return dragResult != 0;
}

bool UMatrixClient::dragLeave(const UPointCoords& where, CmObject* data) {
  (void)where;
  (void)data;
  return (style() & kDropTarget) && dragResult != 0;
}

bool UMatrixClient::dragOver(const UPointCoords& where, CmObject* data) {
  (void)where;
  (void)data;
  return (style() & kDropTarget) && dragResult != 0;
}

int32_t UMatrixClient::drop(const UPointCoords& where, CmObject* data) {
  if (!(style() & kDropTarget)) return 0;
  int32_t column = -1;
  int32_t row = -1;
  URect cell;
  if (!cellAt(where, column, row, cell)) column = row = -1;
  if (UMatrixDef* def = owner->getMatrixDef()) def->drop(data, column, row);
  return 2;
}

void UMatrixClient::moved() {
  UView::moved();
  // Scrolling moves the client, so an open editor is closed unless kEditorStaysOnMove is set.
  if (!(style() & kEditorStaysOnMove)) endEditing();
}

void UMatrixClient::attached(UView* parent) {
  UView::attached(parent);
  if (UMatrixDef* def = owner->getMatrixDef()) {
    // Comes before the attached hook, so that hook already finds the row count that prepareRows
    // set.
    def->prepareRows();
    def->attached();
  }
  if (auto* scrollClient = dynamic_cast<UScrollClient*>(getParent())) scrollClient->setBackground(UBrush(listColors[kBack]));
  auto* window = dynamic_cast<UWindow*>(getWindow());
  // Takes the window's focus only when no other view holds it.
  if (window && acceptsFocus() && !window->getFocusView()) window->setFocusView(this);
}

void UMatrixClient::detached(UView* parent) {
  // The window keeps its focus view as a plain pointer: a client that made itself the focus
  // view takes itself back before it can go.
  if (auto* window = dynamic_cast<UWindow*>(getWindow()))
    if (window->getFocusView() == this) window->setFocusView(nullptr);
  UView::detached(parent);
}

// --- Matrix view ---------------------------------------------------------------------------------

UMatrixView::UMatrixView(const URectCoords& frame, uint32_t style, UMatrixDef* def, UColumnList* list,
                         int32_t headerHeight, uint32_t flags)
    : UScrollView(frame, matrixScrollFlags(style), nullptr, headerHeight), drawFlags(flags) {
  // Takes over the caller's reference to the list, which the destructor releases. A caller that
  // wants to keep the list has to add a reference first, as clone does.
  columns = list;
  if (!columns) {
    columns = new UColumnList(kMatrixDefaultListFlags);
    columns->addColumn(kMatrixDefaultColumnWidth, nullptr, -1, 0);
  }
  columns->addDependent(this);
  rowScale = new UScale(1.0, 0.0, 1.0);
  rowScale->setDefaultSize(matrixMetric(*this, UScheme::kListRowHeight, 16));
  rowScale->addDependent(this);
  const uint32_t s = getStyle();
  const int32_t width = std::max(columns->getVisibleWidth(), getClientWidth());
  // The height of 100 is provisional; applyClientRect below works out the real one.
  matrixClient = new UMatrixClient(URect(0, 0, width, 100), this, (s & kTypeAhead) != 0);
  setContentView(matrixClient);
  matrixClient->setWantsFocus((s & (kCellCursor | kRowSelection)) != 0);
  // The cursor starts in the first cell only if the cell source lets that cell take it.
  if ((s & kCellCursor) && def && def->canFocusCell(0, 0)) {
    matrixClient->cursorColumn = 0;
    matrixClient->cursorRow = 0;
  }
  if (s & kHeader) {
    const int32_t height =
        headerHeight == -1 ? matrixMetric(*this, UScheme::kColumnHeaderHeight, 16) : headerHeight;
    setHeaderView(new UColumnView(URect(0, 0, getWidth(), height), columns, matrixClient));
  }
  applyClientRect();
  // Comes last, so that a cell source reacting to setView finds the client and header in place.
  setMatrixDef(def);
}

CmObject* UMatrixView::clone() const {
  // A subclass is not copied here, since the result would be a plain matrix view; it needs a clone
  // of its own.
  if (typeid(*this) != typeid(UMatrixView)) return nullptr;
  UMatrixDef* def = nullptr;
  if (matrixDef) {
    // A cell source that cannot copy itself whole (its copy is of a base class) makes no copy.
    CmObject* copied = matrixDef->clone();
    def = dynamic_cast<UMatrixDef*>(copied);
    if (!def || typeid(*def) != typeid(*matrixDef)) {
      cmRelease(copied);
      return nullptr;
    }
  }
  UView* header = getHeaderView();
  // The copy shares the column list, and its constructor takes over one reference. If the
  // allocation fails, this reference and the copied cell source are given back.
  columns->addRef();
  auto* copy = new (std::nothrow) UMatrixView(getFrame(), getStyle(), def, columns,
                                              header ? header->getFrame().height() : -1, drawFlags);
  if (!copy) {
    columns->release();
    cmRelease(def);
    return nullptr;
  }
  copyListStateTo(*copy);
  return copy;
}

void UMatrixView::copyListStateTo(UMatrixView& copy) const {
  // Calls the base version on purpose: UMatrixView::setName would also retitle a single column,
  // and that column is shared with the original view.
  copy.UView::setName(getName());
  copy.setHelpText(getToolTip());
  copy.setRowHeight(getRowHeight());
  copy.setSelectColumn(selectColumn);
  // Comes before the selection is copied, because selectRow ignores rows at or beyond the row
  // count.
  copy.setRowCount(rowCount);
  if (getStyle() & kDefSelection) return;
  // With kKeepSelection, setRowCount on the new, empty list has just selected row 0, which need
  // not be selected in the original.
  copy.deselectAll();
  for (int32_t row = 0; row < rowCount; ++row)
    if (isRowSelected(row)) copy.selectRow(row);
}

UMatrixView::~UMatrixView() {
  if (matrixDef) {
    // The cell source may live on through other references, so it must forget this view first.
    matrixDef->setView(nullptr);
    cmRelease(matrixDef);
  }
  rowScale->removeDependent(this);
  cmRelease(rowScale);
  columns->removeDependent(this);
  cmRelease(columns);
  if (FMessenger::instance) FMessenger::instance->cancel(static_cast<CmObject*>(this), static_cast<FMessage*>(nullptr));
}

int32_t UMatrixView::getColumnCount() const { return columns ? columns->getColumnCount() : 0; }

int32_t UMatrixView::getRowHeight() const { return rowScale->getDefaultSize(); }

void UMatrixView::setRowHeight(int32_t height) {
  rowScale->setDefaultSize(height);
  applyClientRect();
  matrixClient->invalidateAll();
}

// Space for the vertical bar is taken off whenever the style has one: a view 200 wide with a 17
// pixel bar gives 183.
int32_t UMatrixView::getClientWidth() const {
  return getWidth() - ((getScrollFlags() & kVerticalBar) ? matrixMetric(*this, UScheme::kScrollbarWidth, 0) : 0);
}

// The client is at least as wide as the view's client area and tall enough for all rows. In a view
// 200 high with 16 pixel rows, a 16 pixel header and no horizontal bar, rest is 168: five rows
// need only 80, so the height is 168, while twenty rows make it 320.
void UMatrixView::computeClientRect(URect& out) const {
  const URect& frame = matrixClient->getFrame();
  const int32_t width = std::max(columns ? columns->getVisibleWidth() : 0, getClientWidth());
  int32_t rest = getHeight() - getRowHeight();
  if (getScrollFlags() & kHorizontalBar) rest -= matrixMetric(*this, UScheme::kScrollbarWidth, 0);
  if (getHeaderView()) rest -= getHeaderView()->getHeight();
  const int32_t height = std::max(rowScale->positionOf(rowCount), rest);
  out = URect(frame.left, frame.top, frame.left + width, frame.top + height);
}

// Answers whether the frame changed, which lets sizeChanged skip a needless redraw.
bool UMatrixView::applyClientRect() {
  URect rect;
  computeClientRect(rect);
  if (rect.isEqual(matrixClient->getFrame())) return false;
  if (UView* parent = matrixClient->getParent()) parent->setSubviewFrame(matrixClient, rect, false);
  else matrixClient->setFrame(rect, false);
  return true;
}

void UMatrixView::relayout() {
  applyClientRect();
  invalidateAll();
}

bool UMatrixView::isLastColumnStretched() const {
  // A single visible column is stretched even without the style bit.
  return (getStyle() & kStretchLast) || (columns && columns->getVisibleCount() == 1);
}

bool UMatrixView::isRowSelected(int32_t row) const {
  if (row < 0) return false;
  // With kDefSelection the cell source holds the selection and the view's own bits are not
  // consulted.
  if (getStyle() & kDefSelection) return matrixDef && matrixDef->isRowSelected(row);
  return selection.testBit(row);
}

int32_t UMatrixView::getFirstSelectedRow() const {
  if (getStyle() & kDefSelection) {
    for (int32_t row = 0; matrixDef && row < rowCount; ++row)
      if (matrixDef->isRowSelected(row)) return row;
    return -1;
  }
  const int32_t first = selection.findFirstSet();
  return first < rowCount ? std::max(first, -1) : -1;
}

int32_t UMatrixView::getLastSelectedRow() const {
  if (getStyle() & kDefSelection) {
    for (int32_t row = rowCount - 1; matrixDef && row >= 0; --row)
      if (matrixDef->isRowSelected(row)) return row;
    return -1;
  }
  const int32_t last = std::min(selection.findLastSet(), rowCount - 1);
  return std::max(last, -1);
}

// Rows out of range are ignored. With kDefSelection only the cell source is told; anchor, cursor,
// redraw and change notice belong to the view's own selection.
void UMatrixView::selectRow(int32_t row) {
  if (row < 0 || row >= rowCount) return;
  const uint32_t s = getStyle();
  if (s & kSingleSelection) deselectAll();
  if (s & kDefSelection) {
    if (matrixDef) matrixDef->rowSelected(row);
    return;
  }
  // Only the first row of an empty selection becomes the anchor. Rows added later leave it alone,
  // so a Shift range still grows from there.
  if (selection.findFirstSet() < 0) matrixClient->anchorRow = row;
  selection.setBit(row);
  if (matrixDef) matrixDef->rowSelected(row);
  if (matrixClient->cursorRow < 0) matrixClient->cursorRow = row;
  redrawRow(row);
  deferChanged(kChanged);
}

void UMatrixView::deselectRow(int32_t row) {
  if (row < 0) return;
  if (getStyle() & kDefSelection) {
    if (matrixDef) matrixDef->rowDeselected(row);
    return;
  }
  selection.clearBit(row);
  // The cursor row goes with its selection, so code that wants to keep it has to set it again
  // after this call.
  if (matrixClient->cursorRow == row) matrixClient->cursorRow = -1;
  if (matrixDef) matrixDef->rowDeselected(row);
  redrawRow(row);
  deferChanged(kChanged);
}

// Selects row by row, so that the cell source hears of each one, with the redraw held until the
// end. If an outer caller already held it, the redraw is left to that caller.
void UMatrixView::selectAll() {
  const bool held = holdFullRedraw(true);
  for (int32_t row = 0; row < rowCount; ++row)
    if (!isRowSelected(row)) selectRow(row);
  if (!held) {
    holdFullRedraw(false);
    redrawTarget(true);
  }
}

void UMatrixView::deselectAll() {
  if (getStyle() & kDefSelection) {
    for (int32_t row = 0; row < rowCount; ++row)
      if (isRowSelected(row)) deselectRow(row);
  } else if (selection.findFirstSet() >= 0) {
    // The end is fixed before the loop, since each deselectRow clears a bit and so changes what
    // findLastSet would return.
    const int32_t last = std::min(selection.findLastSet(), rowCount - 1);
    for (int32_t row = selection.findFirstSet(); row <= last; ++row)
      if (selection.testBit(row)) deselectRow(row);
  }
  if (matrixClient->cursorRow >= 0) {
    const int32_t row = matrixClient->cursorRow;
    // Cleared before the redraw, so that the row is painted without its cursor. This also covers a
    // cursor row that was not selected.
    matrixClient->cursorRow = -1;
    redrawRow(row);
  }
}

// A negative or unchanged count does nothing. With kKeepSelection the list tries to keep a row
// selected: going from 0 to 5 rows selects row 0, and going from 10 to 5 with row 7 as the first
// selected selects row 4.
void UMatrixView::setRowCount(int32_t n) {
  if (n < 0 || n == rowCount) return;
  const uint32_t s = getStyle();
  int32_t toSelect = -1;
  if (n >= 1 && (s & kKeepSelection)) {
    if (s & kDefSelection) {
      if (matrixClient->cursorRow < 0) {
        for (int32_t row = 0; matrixDef && row < rowCount && toSelect < 0; ++row)
          if (matrixDef->isRowSelected(row)) toSelect = row;
        matrixClient->cursorRow = toSelect;
      }
      if (toSelect < 0 && rowCount == 0) toSelect = 0;
    } else if (rowCount == 0) {
      toSelect = 0;
    } else if (n < rowCount) {
      const int32_t first = getFirstSelectedRow();
      if (first >= n) toSelect = n - 1;
    }
  }
  // The new count and the resized bit set have to be in place before selectRow, which checks the
  // row against them.
  rowCount = n;
  selection.setBitCount(n);
  if (toSelect >= 0) {
    // selectRow sets the cursor only when there is none, so clearing it makes the new row the
    // cursor row.
    matrixClient->cursorRow = -1;
    selectRow(toSelect);
  }
  // The client gets its new size first, so that the scroll bars are updated against the new
  // height.
  applyClientRect();
  updateScrollBars();
  if (getClient()) getClient()->invalidateAll();
  deferChanged(kChanged);
}

void UMatrixView::scrollCellVisible(int32_t visibleIndex, int32_t row) { matrixClient->scrollCellVisible(visibleIndex, row); }

void UMatrixView::redrawRow(int32_t row) {
  // Row -1 stands for the whole visible area, which suits callers passing on an old cursor row
  // that was unset.
  if (row == -1) {
    matrixClient->redrawVisible();
    return;
  }
  if (row >= 0 && row < rowCount) matrixClient->drawRow(row);
}

void UMatrixView::setRowScale(UScale* scale) {
  if (!scale || scale == rowScale) return;
  // The view adds a reference of its own here, unlike setMatrixDef and setColumnList, which take
  // over the caller's.
  scale->addRef();
  rowScale->removeDependent(this);
  rowScale->release();
  rowScale = scale;
  rowScale->addDependent(this);
}

void UMatrixView::setMatrixDef(UMatrixDef* def) {
  // Null is ignored, so a view that has a cell source can exchange it but not drop it this way.
  if (!def || def == matrixDef) return;
  if (matrixDef) {
    matrixDef->setView(nullptr);
    matrixDef->release();
  }
  matrixDef = def;
  matrixDef->setView(this);
}

void UMatrixView::setColumnList(UColumnList* list) {
  if (!list) return;
  if (columns) {
    columns->removeDependent(this);
    columns->release();
  }
  columns = list;
  columns->addDependent(this);
  // Handled as if the new list had reported a change, which fits the client to its widths and
  // redraws.
  update(columns, kChanged);
  if (auto* header = dynamic_cast<UColumnView*>(getHeaderView())) header->setColumnList(columns);
}

// A change of the columns or the row scale alters the layout and is handled here. Anything else
// goes to the scroll view and then to the cell source.
void UMatrixView::update(CmObject* changedObject, int32_t code) {
  if (!changedObject || (changedObject != columns && changedObject != rowScale)) {
    UScrollView::update(changedObject, code);
    if (matrixDef) matrixDef->update(changedObject, code);
    return;
  }
  // The constructor registers with columns and scale before it makes the client, so a notice can
  // come too early.
  if (!matrixClient) return;
  // The cell source learns of a new sort order before the redraw, so that it can put its rows in
  // that order first.
  if (changedObject == columns && (columns->getFlags() & kMatrixSortingChanged) && matrixDef)
    matrixDef->update(changedObject, code);
  // True only if the list is visible and this call placed the hold itself; only then does it
  // release the hold and redraw at the end.
  const bool took = isVisible() && !holdFullRedraw(true);
  applyClientRect();
  if (getStyle() & kDeferredRedraw) invalidateAll();
  else matrixClient->update(changedObject, code);
  if (took) {
    holdFullRedraw(false);
    redrawTarget(true);
  }
}

void UMatrixView::setName(const char* name) {
  // With a header and one column, the view's name is also that column's title.
  if (getHeaderView() && columns && columns->getColumnCount() == 1)
    if (UColumn* first = columns->columnAtVisibleIndex(0)) {
      first->setTitle(name);
      getHeaderView()->invalidateAll();
    }
  UScrollView::setName(name);
}

bool UMatrixView::sizeChanged(const URectCoords& oldBounds) {
  const bool result = UScrollView::sizeChanged(oldBounds);
  // A new width can change the stretched client, so its frame is fitted again, and the rows are
  // redrawn only if it really changed.
  if (matrixClient && applyClientRect() && isAttached()) getClient()->redrawVisible();
  return result;
}

int32_t UMatrixView::getCursorRow() const { return matrixClient->cursorRow; }
int32_t UMatrixView::getCursorColumn() const { return matrixClient->cursorColumn; }

// Moves the anchor as well, so a following Shift range starts at this row. Nothing is selected or
// redrawn.
void UMatrixView::setCursorRow(int32_t row) {
  matrixClient->cursorRow = row;
  matrixClient->anchorRow = row;
}

void UMatrixView::setCursorColumn(int32_t column) { matrixClient->cursorColumn = column; }

UView* UMatrixView::getEditControl() const { return matrixClient->editControl; }

void UMatrixView::editCell(UView* view, bool focus) { matrixClient->setEditControl(view, focus); }

// Puts a text editor with the list's font and background over the rectangle, which is in client
// coordinates. Null text starts it empty. The new editor's reference passes to the client.
void UMatrixView::editCellText(const URectCoords& rect, const char* text, CmObject* controller, int32_t tag) {
  auto* edit = new UTextEdit(rect, 0, text ? text : "", nullptr);
  if (UScheme* scheme = matrixScheme(*this)) edit->setFont(scheme->getFont(UScheme::kListFont));
  edit->setBackground(UBrush(matrixClient->listColors[UMatrixClient::kBack]));
  edit->setAlignment(UTextDisplay::kLeft);
  edit->setController(controller, tag);
  matrixClient->setEditControl(edit, true);
}

bool UMatrixView::cellAtPoint(const UPointCoords& where, int32_t& column, int32_t& row) {
  UPointCoords p = where;
  // Two conversions lead from the view through the scroll client to the matrix client.
  getClient()->parentToLocal(p);
  matrixClient->parentToLocal(p);
  // containsPoint is given the point in the parent's coordinates, so the client's own origin is
  // added back for this test.
  if (!matrixClient->containsPoint(UPointCoords{p.x + matrixClient->getFrame().left, p.y + matrixClient->getFrame().top}))
    return false;
  URect cell;
  return matrixClient->cellAt(p, column, row, cell);
}

bool UMatrixView::getCellRect(int32_t visibleIndex, int32_t row, URect& out) const {
  return matrixClient->getCellRect(visibleIndex, row, out);
}

// Draws the selected rows one below the other, without the gaps between them, giving column 0 the
// full width. The result is null when nothing is selected. With 25 selected rows of 16 pixels the
// image is 320 high and shows the first 20.
UDIBitmap* UMatrixView::createDragImage() {
  int32_t count = 0;
  for (int32_t row = 0; row < rowCount; ++row)
    if (isRowSelected(row)) ++count;
  if (count == 0) return nullptr;
  const int32_t height = getRowHeight();
  auto* bitmap = new UDIBitmap(UPointCoords{getWidth(), height * std::min(count, kMatrixDragImageRows)}, 32, nullptr);
  // The cell source draws straight onto the bitmap, its origin at the image's top-left.
  UOffscreen offscreen(*bitmap);
  URect rect(0, 0, getWidth(), height);
  // Only drawn rows move the rectangle down, so its top counts them and ends the loop at the
  // limit.
  for (int32_t row = 0; row < rowCount && rect.top < height * kMatrixDragImageRows; ++row) {
    if (!isRowSelected(row)) continue;
    offscreen.setClipRect(rect);
    if (matrixDef) matrixDef->drawCell(offscreen, rect, 0, row);
    rect.offset(0, height);
  }
  return bitmap;
}
