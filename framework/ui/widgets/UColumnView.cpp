// UColumnView: the header's drawing, its following of the list and the client, and the mouse.
#include "framework/ui/widgets/UColumnView.h"

#include <algorithm>

#include "framework/core/FMessage.h"
#include "framework/runtime/FDependencies.h"
#include "framework/ui/graphics/UBrush.h"
#include "framework/ui/graphics/UControllerFacade.h"
#include "framework/ui/graphics/UCursor.h"
#include "framework/ui/graphics/UDrawPort.h"
#include "framework/ui/graphics/UPen.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/graphics/USprite.h"
#include "framework/ui/views/tree/UScrollView.h"
#include "framework/ui/widgets/UColumnList.h"
#include "framework/ui/windows/controller/UController.h"

// Registered directly under the root, as the header always was: stored layouts name it so.
CM_CLASS_INFO_RECORD(UColumnView, CmObject, &::cm::createInstance<UColumnView>, 0)

namespace {

// Without a current scheme the result is a default UFont, so a header can still be built.
UFont columnViewSchemeFont() {
  UScheme* scheme = UScheme::getCurrent();
  return scheme ? scheme->getFont(UScheme::kColumnFont) : UFont();
}

// Takes a counted reference for `slot` and hears its changes.
template <class T>
void columnViewAttach(UColumnView& header, T*& slot, T* object) {
  // The slot's old content is overwritten without a release, so the slot must be null or already
  // detached. A null object leaves it empty.
  slot = object;
  if (!object) return;
  object->addRef();
  object->addDependent(&header);
}

// Undoes columnViewAttach in reverse order: the header stops being a dependent while its own
// reference still keeps the object alive, and gives that reference up last.
template <class T>
void columnViewDetach(UColumnView& header, T*& slot) {
  if (!slot) return;
  slot->removeDependent(&header);
  cmRelease(slot);
}

}  // namespace

UColumnView::UColumnView() : font(columnViewSchemeFont()) {}

UColumnView::UColumnView(const URectCoords& frame, UColumnList* list, UView* clientView)
    : UView(frame), font(columnViewSchemeFont()) {
  columnViewAttach(*this, columns, list);
  columnViewAttach(*this, client, clientView);
}

// The copy shares the list and the client but takes its own reference and its own registration on
// both, so either header can be destroyed first. The cursor feedback is not copied and starts at
// kNone.
UColumnView::UColumnView(const UColumnView& other)
    : UView(other),
      resizeColumn(other.resizeColumn),
      pressedColumn(other.pressedColumn),
      font(other.font),
      locked(other.locked) {
  columnViewAttach(*this, columns, other.columns);
  columnViewAttach(*this, client, other.client);
}

// Both objects must forget the header here, or a later change would be reported to a destroyed
// dependent.
UColumnView::~UColumnView() {
  columnViewDetach(*this, columns);
  columnViewDetach(*this, client);
}

void UColumnView::setColumnList(UColumnList* list) {
  // Setting the same list again has to stop here: detaching first could release the last reference
  // before the attach takes a new one.
  if (list == columns) return;
  columnViewDetach(*this, columns);
  columnViewAttach(*this, columns, list);
  // Both pointers lead into the previous list, whose columns may have gone with it.
  resizeColumn = pressedColumn = nullptr;
  redrawNow();
}

bool UColumnView::areColumnsMovable() const { return columns && columns->isMovable(); }
bool UColumnView::areColumnsResizable() const { return columns && columns->isResizable(); }
bool UColumnView::areColumnsSortable() const { return columns && columns->isSortable(); }

void UColumnView::redrawNow() {
  if (!isAttached()) return;
  redrawTarget(!isDrawDeferred() && isVisible());
}

// Handles the list and a client that changed its size; other senders, and other codes from the
// client, go on to UView. The test for a null sender keeps it from matching a list or client that
// is not set.
void UColumnView::update(CmObject* changedObject, int32_t code) {
  if (changedObject && changedObject == columns) {
    // The columns under the pointer may be gone; the next move finds them again.
    resizeColumn = pressedColumn = nullptr;
    redrawNow();
    return;
  }
  if (changedObject && changedObject == client && code == kSizeChanged) {
    int32_t width = client->getFrame().width();
    // With fewer than two visible columns the header is 30 pixels wider than its client: a client
    // of 200 gives 230. From two columns on the widths are equal.
    if (!columns || columns->getVisibleCount() < 2) width += 30;
    if (width == getFrame().width()) return;
    URect frame = getFrame();
    frame.right = frame.left + width;
    setFrame(frame, true);
    return;
  }
  UView::update(changedObject, code);
}

int32_t UColumnView::handleMessage(FMessage& message) {
  (void)message;
  return 0;
}

// --- Drawing -----------------------------------------------------------------------------------

void UColumnView::drawCell(UDrawDevice& port, const URectCoords& cell, const URectCoords& clip, const UColumn& column) {
  // Bevel, sort marker and title are painted in this order, so the later ones lie on top. The
  // caller has checked that the list is set.
  UScheme* scheme = getScheme();
  scheme->drawRaisedBevel(port, cell);
  int32_t titleLeft = cell.left;
  if (columns->isSortable() && column.getNumber() == columns->getSortColumn()) {
    // The marker is a square inset by a quarter of the cell height. A cell 20 high gives an inset
    // of 5, so the arrow spans 5 to 15 from the left edge and the title starts 20 further right.
    const int32_t side = cell.bottom - cell.top;
    const int32_t inset = side / 4;
    const URectCoords marker{cell.left + inset, cell.top + inset, cell.left + side - inset, cell.bottom - inset};
    scheme->drawArrowGlyph(port, marker, columns->isDescending());
    titleLeft += side;
  }
  // A long title is cut kTitleMargin pixels before the right edge. Intersecting with the caller's
  // clip keeps it inside the area being redrawn, and the caller's clip is set again afterwards for
  // the next cell.
  URect titleClip(cell.left, cell.top, cell.right - kTitleMargin, cell.bottom);
  titleClip.intersect(clip);
  port.setClipRect(titleClip);
  scheme->drawLabel(port, URectCoords{titleLeft, cell.top, cell.right, cell.bottom}, column.getTitle());
  port.setClipRect(clip);
}

bool UColumnView::draw(const URectCoords& update) {
  if (!columns) return true;
  UDrawPort port(*this);
  UScrollView* scrollView = getScrollView();
  // The window background is filled in unless the header sits in a scroll view with
  // kRedrawOnScroll set.
  if (!scrollView || !(scrollView->getScrollFlags() & UScrollView::kRedrawOnScroll)) {
    UView* window = getWindow();
    if (UBrush* background = window ? window->getBackground() : nullptr) {
      port.setBrush(*background);
      port.fillRect(update);
    }
  }
  port.setFont(font);
  UScheme* scheme = getScheme();
  const URect whole = getSizeRect();
  const int32_t visible = columns->getVisibleCount();
  // A single visible column takes the whole header whatever its own width, and has no sort marker.
  // With no visible column just the bevel is drawn.
  if (visible <= 1) {
    scheme->drawRaisedBevel(port, whole);
    if (visible == 1) scheme->drawLabel(port, whole, columns->columnAtVisibleIndex(0)->getTitle());
    return true;
  }
  URect clip = whole;
  clip.intersect(update);
  port.setClipRect(clip);
  int32_t x = 0;
  // Cells are laid side by side from 0: widths of 100 and 80 give 0 to 100 and 100 to 180.
  // mouseMove adds up the widths in the same way, so what is drawn and what is hit agree.
  for (int32_t i = 0; i < visible; ++i) {
    const UColumn& column = *columns->columnAtVisibleIndex(i);
    const URectCoords cell{x, 0, x + column.getWidth(), whole.bottom};
    drawCell(port, cell, clip, column);
    x = cell.right;
    // Further cells lie outside the update area. If that ends at 150, drawing stops after the cell
    // that ends at 180.
    if (cell.right > update.right) return true;
  }
  // An empty bevel fills the space right of the last column.
  if (x < whole.right) scheme->drawRaisedBevel(port, URectCoords{x, 0, whole.right, whole.bottom});
  return true;
}

// --- Mouse -------------------------------------------------------------------------------------

void UColumnView::setFeedback(Feedback state) {
  // mouseMove calls this on each completed search, so the cursor is set just when the state
  // changes.
  if (state == feedback) return;
  feedback = state;
  UControllerFacade* controller = UControllerFacade::get();
  if (!controller) return;
  const int32_t number = state == Feedback::kResize ? UCursor::kSplitHorizontal
                         : state == Feedback::kMove ? UCursor::kMoveHand
                                                    : UCursor::kArrow;
  controller->setCursor(UCursor::get(number), this);
}

// Finds what lies under the pointer and leaves it in resizeColumn or pressedColumn for mouseDown
// to act on; a completed search sets at most one of them. While the header is locked, the result
// of the press being handled stays as it is.
bool UColumnView::mouseMove(const UPointCoords& where) {
  if (locked) return true;
  if (!columns || !columns->isResizable() || columns->getColumnCount() < 2) return true;
  UColumn* resize = nullptr;
  UColumn* pressed = nullptr;
  int32_t x = 0;
  for (int32_t i = 0; UColumn* column = columns->columnAtVisibleIndex(i); ++i) {
    const int32_t right = x + column->getWidth();
    // The resize zone reaches into the next cell and is tested first. With widths of 100 and 80, x
    // from 97 to 103 resizes the first column, although 101 already lies in the second cell.
    if (where.x >= right - kResizeZone && where.x <= right + kResizeZone) {
      resize = column;
      break;
    }
    // Moving and sorting each need the consent of both the column and the list.
    if (where.x > x && where.x < right &&
        ((column->isMovable() && columns->isMovable()) || (column->isSortable() && columns->isSortable())))
      pressed = column;
    // The pointer lies left of this column's zone, so no later column can match.
    if (where.x < right + kResizeZone) break;
    x = right;
  }
  resizeColumn = resize;
  pressedColumn = pressed;
  // A column that can be sorted but not moved counts as pressed, yet keeps the arrow cursor.
  const bool movable = pressed && pressed->isMovable() && columns->isMovable();
  setFeedback(resize ? Feedback::kResize : movable ? Feedback::kMove : Feedback::kNone);
  return true;
}

bool UColumnView::mouseEnter(const UPointCoords& where) {
  mouseMove(where);
  return true;
}

bool UColumnView::mouseLeave(const UPointCoords& where) {
  (void)where;
  // A drag may carry the pointer out of the header, and the press must not lose its column then.
  if (locked) return true;
  if (resizeColumn || pressedColumn) {
    resizeColumn = pressedColumn = nullptr;
    setFeedback(Feedback::kNone);
  }
  return true;
}

bool UColumnView::pollMouse(UPointCoords& local, bool& down) {
  UControllerFacade* controller = UControllerFacade::get();
  // The poll has to come before the buttons and the position are read. If it fails, both outputs
  // keep their earlier values.
  if (!controller || !controller->poll()) return false;
  down = controller->getMouseButtons() != 0;
  local = controller->getMousePosition();
  screenToLocal(local);
  return true;
}

void UColumnView::scrollTowards(const UPointCoords& local) {
  URectCoords visible{};
  if (!getVisibleRect(visible) || (local.x >= visible.left && local.x < visible.right)) return;
  // Only sideways: a pointer above or below the header must not scroll the rows.
  scrollPointVisible(UPointCoords{local.x, getHeight() / 2});
}

namespace {

// True once the pointer leaves two pixels around the press while a button is held.
bool columnViewWaitForDrag(UView& view, const UPointCoords& where) {
  // A controller instance decides for itself; the loop below is the fallback. After a press at x
  // 50, 52 still counts as a click and 53 as a drag. False, from a release or a failed poll, is
  // taken as a click by mouseDown.
  if (UController::instance) return UController::instance->waitForDrag();
  UControllerFacade* controller = UControllerFacade::get();
  while (controller && controller->poll() && controller->getMouseButtons() != 0) {
    UPointCoords p = controller->getMousePosition();
    view.screenToLocal(p);
    if (std::abs(p.x - where.x) > 2 || std::abs(p.y - where.y) > 2) return true;
  }
  return false;
}

// Keeps the header locked while a press is handled, also when it ends early.
struct UColumnViewPressLock {
  explicit UColumnViewPressLock(UColumnView& header) : header(header) { header.setLocked(true); }
  ~UColumnViewPressLock() { header.setLocked(false); }
  UColumnView& header;
};

}  // namespace

bool UColumnView::mouseDown(const UPointCoords& where) {
  // A press that arrives while another is being handled is ignored.
  if (locked || !columns) return true;
  mouseMove(where);  // the press acts on what lies under it, even without a move before
  // A dependent may drop the list or its columns, or close the window, while the press runs.
  const CmRef<UColumnView> self = CmRef<UColumnView>::share(this);
  const CmRef<UColumnList> list = CmRef<UColumnList>::share(columns);
  // Locking comes after mouseMove, which does nothing on a locked header. Being declared after the
  // references, the lock is destroyed before them, so the header still exists when it is unlocked.
  UColumnViewPressLock lock(*this);
  if (resizeColumn) {
    // A change of the list clears resizeColumn through update(), so the press needs its own
    // reference to the column.
    const CmRef<UColumn> column = CmRef<UColumn>::share(resizeColumn);
    if (UController::instance && UController::instance->isDoubleClick())
      resizeByDoubleClick(*column);
    else
      trackResize(*column, where);
    return true;
  }
  if (!pressedColumn || list->getColumnCount() < 2 || !(list->isMovable() || list->isSortable())) return true;
  const CmRef<UColumn> column = CmRef<UColumn>::share(pressedColumn);
  // A release without a drag sorts. If sorting is not allowed the wait is skipped, and a movable
  // column starts its drag at once.
  if (list->isSortable() && column->isSortable() && !columnViewWaitForDrag(*this, where)) {
    list->sortBy(column->getNumber());
    return true;
  }
  // The button may be up again by now, and then there is nothing to drag.
  if (list->isMovable() && column->isMovable() && getMouseButtons() != 0) trackMove(*column, where);
  return true;
}

void UColumnView::resizeByDoubleClick(UColumn& column) {
  IColumnWidthProvider* provider = columns->getWidthProvider();
  if (!provider) return;
  // The column's minimum wins over the provider: a best width of 40 with a minimum of 60 gives 60.
  const int32_t best = std::max(provider->getBestColumnWidth(column.getNumber()), column.getMinWidth());
  if (best == column.getWidth()) return;
  column.setWidth(best);
  UView* window = getWindow();
  // The hold spans the notification and the flush of deferred changes, so that the dependents'
  // updates end in the single redraw below. The value returned here is handed back afterwards to
  // restore the earlier state.
  const bool held = window && window->holdFullRedraw(true);
  columns->notifyChange();
  if (FDependencies::instance) FDependencies::instance->flushDeferredChanges();
  if (window) {
    window->holdFullRedraw(held);
    window->redrawTarget(true);
  }
}

void UColumnView::trackResize(UColumn& column, const UPointCoords& where) {
  UControllerFacade* controller = UControllerFacade::get();
  if (!controller) return;
  // The start is kept in screen coordinates because local ones shift when the header scrolls under
  // the pointer.
  UPointCoords start = where;
  localToScreen(start);
  const int32_t startWidth = column.getWidth();
  const int32_t startLeft = getFrame().left;
  UPointCoords local{};
  bool down = true;
  // The position that comes with the release counts as well: a quick drag may end on it.
  while (down && columns && pollMouse(local, down)) {
    // Scrolling the header moves the column's edge away from the pointer by as much.
    const int32_t scrolled = startLeft - getFrame().left;
    // Example: a start width of 100, the pointer 30 to the right and the header's left edge moved
    // from 0 to -20 give 100 + 30 + 20 = 150. Counting from the start instead of the last step
    // means that a pointer far below the minimum must come back before the column grows again.
    int32_t width = startWidth + (controller->getMousePosition().x - start.x) + scrolled;
    width = std::max(width, column.getMinWidth());
    if (down) scrollTowards(local);
    if (width == column.getWidth()) continue;
    column.setWidth(width);
    // Dependents may replace the list or close the window here, so the loop tests columns again
    // and the window is fetched anew.
    columns->notifyChange();
    if (UView* window = getWindow()) window->redrawTarget(true);
  }
}

void UColumnView::trackMove(UColumn& column, const UPointCoords& where) {
  UControllerFacade* controller = UControllerFacade::get();
  const int32_t position = columns->positionOf(&column);
  int32_t left = 0, right = 0;
  if (!controller || !columns->getColumnRange(position, left, right)) return;
  UView* window = getWindow();
  // The font and the title are copied into the image function, so drawing the sprite does not
  // depend on the column or on a later setFont.
  const UFont titleFont = font;
  CmCharString title = column.getTitle();
  auto drawImage = [window, titleFont, title](UDrawDevice& device, USprite& sprite) {
    const URectCoords r = sprite.getRect();
    if (UBrush* background = window ? window->getBackground() : nullptr) {
      device.setBrush(*background);
      device.fillRect(r);
    }
    URectCoords saved{};
    device.getClipRect(saved);
    URect textClip(r.left, r.top, r.right - kTitleMargin, r.bottom);
    textClip.intersect(saved);
    device.setClipRect(textClip);
    device.setFont(titleFont);
    device.drawTextInRect(title.text(), r, UDrawDevice::kAlignLeft, kTitleMargin);
    // The frame reaches the right edge, which the title's clip cuts off, so the earlier clip is
    // restored before it is drawn.
    device.setClipRect(saved);
    UPen frame(UColor::named(UColor::kBlack));
    frame.setWidth(2);
    device.setPen(frame);
    device.frameRect(r);
  };
  const CmRef<USprite> sprite(new (std::nothrow) USprite(this, URectCoords{left, 0, right, getHeight()},
                                                         USprite::kFlickerFree, drawImage, where));
  if (!sprite) return;
  {
    UDrawPort port(*this);
    sprite->show(port, getSizeRect());
  }
  UPointCoords start = where;
  localToScreen(start);
  const int32_t startLeft = getFrame().left;
  UPointCoords local = where;
  bool down = true;
  while (down && columns && pollMouse(local, down)) {
    if (down) scrollTowards(local);
    UDrawPort port(*this);
    // The image follows the pointer sideways only; its height stays that of the press.
    sprite->moveTo(port, UPointCoords{local.x, where.y});
  }
  {
    UDrawPort port(*this);
    sprite->hide(port);
  }
  // Corrected for scrolling in the same way as in trackResize.
  const int32_t dx = controller->getMousePosition().x - start.x + (startLeft - getFrame().left);
  // The list may have been replaced or reordered during the drag, and then the remembered position
  // no longer holds.
  if (dx == 0 || !columns || columns->positionOf(&column) != position) return;
  const int32_t newLeft = left + dx;
  // Counts the columns whose left edge is at or before the new left edge. Hidden columns are
  // counted too but add no width, since positions include them.
  int32_t count = 0, x = 0;
  for (int32_t i = 0; i < columns->getColumnCount(); ++i) {
    if (x <= newLeft) ++count;
    if (columns->columnAt(i)->isVisible()) x += columns->columnAt(i)->getWidth();
  }
  // A column moved to the right has counted itself, hence the minus one. With widths 100, 80 and
  // 60, dragging the first by 110 counts two and gives position 1; dragging the third by -90 puts
  // its edge at 90, counts one and also gives position 1.
  columns->moveColumn(position, position < count ? count - 1 : count);
}
