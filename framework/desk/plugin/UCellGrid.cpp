/*
 * Lays out cells in a grid and lets the user pick one from a popup. A press on the menu converts a
 * point below the control to screen coordinates and runs a blocking tracking loop, which hit-tests
 * the mouse against the layout and moves the highlight. The chosen index travels back to the menu,
 * which writes it to its value. The same grid view is used for each opening, so it has to leave
 * the popup before the popup is closed.
 */
#include "framework/desk/plugin/UCellGrid.h"

#include "framework/ui/graphics/UBrush.h"
#include "framework/ui/graphics/UColor.h"
#include "framework/ui/graphics/UDrawPort.h"
#include "framework/ui/views/values/UValue.h"
#include "framework/ui/windows/UPopupWindow.h"
#include "framework/ui/windows/UWindowHold.h"
#include "framework/ui/windows/desktop/UDesktop.h"
#include "framework/ui/windows/controller/UController.h"

namespace {

// The popup opens only after the press that opened it had time to settle.
constexpr uint32_t kCellGridSettleMs = 100;

}  // namespace

// --- UCellGridLayout -------------------------------------------------------------------------------

URect UCellGridLayout::cellRect(int32_t index) const {
  // A column count of zero or less is treated as one, which keeps the divisions below valid.
  const int32_t across = columns > 0 ? columns : 1;
  int32_t left = 0, top = 0;
  // In this mode `columns` is the number of cells down each column. With columns 4 and cells of 20
  // by 10, index 6 lands at left 20, top 20; in the other mode it lands at left 40, top 10.
  if (columnMajor == 1) {
    left = (index / across) * cellWidth;
    top = (index % across) * cellHeight;
  } else {
    left = (index % across) * cellWidth;
    top = (index / across) * cellHeight;
  }
  return URect(left, top, left + cellWidth, top + cellHeight);
}

URect UCellGridLayout::bounds() const {
  URect all;
  for (int32_t i = 0; i < cellCount; ++i) all.join(cellRect(i));
  return all;
}

// --- UCellGridView ---------------------------------------------------------------------------------

UCellGridView::UCellGridView(int16_t columns, int16_t cellCount, int16_t cellWidth, int16_t cellHeight,
                             int16_t columnMajor)
    : UView(URectCoords{}), layout(columns, cellCount, cellWidth, cellHeight, columnMajor) {
  // The base starts with an empty frame because the size is known only once the layout member has
  // been built.
  setFrame(layout.bounds(), false);
  updateBounds();
}

int32_t UCellGridView::cellAt(const UPointCoords& where) const {
  for (int32_t i = 0; i < layout.cellCount; ++i) {
    const URect cell = layout.cellRect(i);
    // Right and bottom edges are outside, so a point on the border between two neighbours belongs
    // to just one of them.
    if (where.x >= cell.left && where.x < cell.right && where.y >= cell.top && where.y < cell.bottom) return i;
  }
  return -1;
}

bool UCellGridView::draw(const URectCoords& update) {
  (void)update;
  const UDrawPort port(*this);
  for (int32_t i = 0; i < layout.cellCount; ++i) drawCell(i, false);
  return true;
}

// --- trackCellGrid ---------------------------------------------------------------------------------

int32_t trackCellGrid(UCellGridView* grid, const UPointCoords& screenPoint) {
  UController* controller = UController::instance;
  if (!grid || !controller) return -1;
  URect rect(screenPoint.x, screenPoint.y, screenPoint.x + grid->getWidth(), screenPoint.y + grid->getHeight());
  rect.moveInside(UDesktop::getDesktopRect());

  auto* popup = new UPopupWindow(rect, 0, nullptr);
  const UBrush white(UColor::named(UColor::kWhite));
  popup->setBackground(&white);
  // This extra reference is for the grid's time in the popup, so the caller's own stays untouched.
  // It is given back below once the grid has been removed.
  grid->addRef();
  popup->addSubview(grid);
  // The loop's own reference: the close lets go of the creation's.
  UWindowHold hold(popup);
  popup->show();

  controller->sleep(kCellGridSettleMs);
  // Read after the pause, so whatever is held at this moment is the baseline. If the button was
  // let go during the pause, the grid stays open until the next button change.
  const int32_t buttons = controller->getMouseButtons();
  int32_t result = -1;
  while (hold.alive() && controller->poll() && controller->getMouseButtons() == buttons) {
    UPointCoords at = controller->getMousePosition();
    grid->screenToLocal(at);
    const int32_t cell = grid->cellAt(at);
    // Draws only when the cell changes: going from 2 to 3 repaints 2 plain and 3 highlighted. On
    // the first hit `result` is still -1, for which drawCell draws nothing.
    if (cell >= 0 && cell != result) {
      grid->drawCell(result, false);
      grid->drawCell(cell, true);
      result = cell;
    } else if (cell < 0) {
      grid->drawCell(result, false);
      // Leaving the cells forgets the last one, so ending the loop out here answers -1 and not the
      // cell passed before.
      result = -1;
    }
  }

  // A popup closed meanwhile (by the desktop, or its native window gone) is not closed again.
  const bool stillOpen = hold.alive();
  // The hold keeps the popup object valid here even if its window was closed during the loop.
  popup->hide();
  // The grid goes back to its owner, out of the closed popup, so it can open again.
  if (popup->removeSubview(grid)) grid->release();
  if (stillOpen) popup->close();
  controller->processPendingMessages();
  return result;
}

// --- UCellGridMenu ---------------------------------------------------------------------------------

UCellGridMenu::UCellGridMenu(const URectCoords& frame, const char* title, UCellGridView* gridView, UValue* value)
    : UOptionMenu(frame, kSizeDisplay, value, title, nullptr), grid(gridView) {
  if (grid) grid->addRef();
  setMin(0);
  // The value counts cells from zero, so 12 cells give a range of 0 to 11. Without a grid the
  // range collapses to 0.
  setMax(grid ? grid->getLayout().cellCount - 1 : 0);
}

// The copy shows the same grid view, not a duplicate, and holds its own reference, which its
// destructor releases.
UCellGridMenu::UCellGridMenu(const UCellGridMenu& other) : UOptionMenu(other), grid(other.grid) {
  if (grid) grid->addRef();
}

UCellGridMenu::~UCellGridMenu() { cmRelease(grid); }

bool UCellGridMenu::mouseDown(const UPointCoords& where) {
  (void)where;
  // Held for the loop: a controller may rebuild its views while the popup dispatches messages.
  CmRef<UCellGridMenu> hold = CmRef<UCellGridMenu>::share(this);
  UPointCoords at{0, kPopupOffset};
  localToScreen(at);
  // Blocks until tracking ends. An answer of -1, which a missing grid also gives, leaves the value
  // unedited, yet the press still counts as handled.
  const int32_t chosen = trackCellGrid(grid, at);
  if (chosen >= 0)
    if (UValue* value = getValue()) value->editValue(chosen);
  return true;
}

void UCellGridMenu::redraw(const URectCoords& rect) { UView::redraw(rect); }
