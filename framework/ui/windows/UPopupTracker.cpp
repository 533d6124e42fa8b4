/*
 * Shows a view in a popup window and waits, in a message loop of its own, until the user picks an
 * item or gives up. runPopup hands the window pointers to its caller's item variables and to a
 * result of its own; the window updates them as the pointer moves, asking the tracker which item
 * lies where and having it switch the highlight. Only one popup runs at a time: a shared pointer
 * names it, and clearing that pointer ends the loop. The matrix and tree trackers translate
 * between items and what their views hold.
 */
#include "framework/ui/windows/UPopupTracker.h"

#include <algorithm>
#include <utility>

#include "framework/core/CmLinkedList.h"
#include "framework/ui/graphics/UControllerFacade.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/views/tree/UKeyCode.h"
#include "framework/ui/views/tree/UScrollView.h"
#include "framework/ui/views/values/UScrollValue.h"
#include "framework/ui/windows/IPopupMatrix.h"
#include "framework/ui/windows/IPopupTree.h"
#include "framework/ui/windows/UWindowHold.h"
#include "framework/ui/windows/desktop/UDesktop.h"
#include "framework/ui/windows/controller/UController.h"

namespace {

UPopupViewWindow* trackedPopupWindow = nullptr;

bool isNoItem(int32_t item, int32_t subItem) { return item == -1 && subItem == -1; }

// The scroll view the popup steps while the mouse is held beyond the list: the only one inside
// the content, else the content itself when it is one.
UScrollView* popupScrollViewOf(UView* content) {
  CmLinkedList found;  // not owning: the views count themselves
  content->findViewsOfClass("UScrollView", &found, true);
  // Several scroll views inside leave it open which one to step, so the content itself is then
  // tried, as when there is none.
  if (found.count() == 1) return dynamic_cast<UScrollView*>(found.at(0));
  return dynamic_cast<UScrollView*>(content);
}

// Offers the key to the view and then, depth first, to everything inside it.
bool offerPopupKey(UView& view, const UKeyCode& key) {
  if (view.keyDown(key)) return true;
  for (UView* s : view.getSubviews())
    if (offerPopupKey(*s, key)) return true;
  return false;
}

}  // namespace

// --- UPopupTracker ---------------------------------------------------------------------------------

bool UPopupTracker::mouseDown(const UPointCoords& where) {
  (void)where;
  return false;
}

CmObject* UPopupTracker::getDropTarget() { return nullptr; }

UPopupViewWindow* UPopupTracker::getTrackedPopup() { return trackedPopupWindow; }

bool UPopupTracker::runPopup(const UPointCoords& screenPoint, int32_t& item, int32_t& subItem, uint32_t windowStyle) {
  if (trackedPopupWindow || !content) return false;
  const int32_t width = content->getFrame().width(), height = content->getFrame().height();
  // Moved to the origin because the window takes the content's size: 120 by 200 asked for at 50,
  // 60 gives a window of 50, 60, 170, 260, before it is fitted onto the monitor.
  content->setFrame(URectCoords{0, 0, width, height}, false);
  URectCoords rect{screenPoint.x, screenPoint.y, screenPoint.x + width, screenPoint.y + height};
  if (UDesktop* desktop = UDesktop::getDesktop())
    desktop->moveRectOntoMonitor(screenPoint, rect, UPopupViewWindow::kMonitorMargin);

  uint8_t result = 0;
  auto* popup = new UPopupViewWindow(this, windowStyle, content, rect, &item, &subItem, &result);
  trackedPopupWindow = popup;
  // The loop's own reference: closing lets go of the creation's, and the window must outlive
  // the loop that still asks about it.
  UWindowHold hold(popup);
  popup->open();
  UController* c = UController::instance;
  if (c) {
    c->setFocusView(popup);
    const bool wasSuspended = c->suspendMouseTracking(false);
    UWindow::setExclusiveWheelWindow(popup);
    // The order matters: a closed popup is noticed before another message is processed, which
    // might otherwise wait for input that nobody needs.
    while (trackedPopupWindow == popup && hold.alive() && c->processMessage()) {
    }
    if (UWindow::getExclusiveWheelWindow() == popup) UWindow::setExclusiveWheelWindow(nullptr);
    if (wasSuspended) c->suspendMouseTracking(true);
  }
  // A loop that ended otherwise (no controller, the native window destroyed, the controller
  // quitting) still closes the popup.
  if (trackedPopupWindow == popup) popup->deactivate();
  return result == 1;
}

// --- UPopupViewWindow ------------------------------------------------------------------------------

UPopupViewWindow::UPopupViewWindow(UPopupTracker* tracker, uint32_t windowStyle, UView* content,
                                   const URectCoords& frame, int32_t* itemOut, int32_t* subItemOut,
                                   uint8_t* resultOut)
    : UPopupWindow(frame, windowStyle, nullptr),
      tracker(tracker),
      content(content),
      itemOut(itemOut),
      subItemOut(subItemOut),
      resultOut(resultOut) {
  scrollView = popupScrollViewOf(content);
  if (tracker) setDropTarget(tracker->getDropTarget());
  if (tracker)
    if (IWindowShape* outline = tracker->getWindowShape()) setShape(outline);
  // The window lets go of its subviews when it goes; the caller keeps the content.
  content->addRef();
  addSubview(content);
  *resultOut = 0;
  setWantsFocus(true);
  // Starting from the tracker's current item lets the first hover elsewhere turn its highlight
  // off. The matrix and tree trackers leave the caller's values alone when they have no current
  // item.
  if (tracker) tracker->getCurrentItem(*itemOut, *subItemOut);
}

UPopupViewWindow::~UPopupViewWindow() {
  // A window destroyed without being closed must still end the loop in runPopup.
  if (trackedPopupWindow == this) trackedPopupWindow = nullptr;
}

int32_t UPopupViewWindow::scrollInterval(int32_t distance) {
  // The wait shrinks for each full ten of distance: 25 takes off two gains, as 25 / 10 is 2.
  // kFastestStep is the lower limit.
  return std::max(kFastestStep, kSlowestStep - (distance / 10) * kStepGain);
}

void UPopupViewWindow::deactivate() { close(); }

void UPopupViewWindow::close() {
  // Closing deactivates it again, and a close lets go of the window's reference: once only.
  if (std::exchange(finished, true)) return;
  if (trackedPopupWindow == this) trackedPopupWindow = nullptr;
  UPopupWindow::close();
}

// Confirming with no item counts as cancelling. One index is enough: item 3 with sub-item -1 keeps
// the given result.
void UPopupViewWindow::finish(uint8_t result) {
  *resultOut = *itemOut < 0 && *subItemOut < 0 ? 0 : result;
  deactivate();
}

void UPopupViewWindow::hover(const UPointCoords& where) {
  UPointCoords p = where;
  content->windowToLocal(p);
  int32_t item = -1, subItem = -1;
  if (!content->containsPoint(p) || !tracker->itemAt(p, item, subItem)) item = subItem = -1;
  if (item == *itemOut && subItem == *subItemOut) return;
  // Off before on: with the matrix tracker, moving from row 2, column 0 to row 2, column 1
  // deselects and selects the same row, and the other order would leave it deselected.
  if (!isNoItem(*itemOut, *subItemOut)) tracker->highlightItem(*itemOut, *subItemOut, false);
  *itemOut = item;
  *subItemOut = subItem;
  if (!isNoItem(item, subItem)) tracker->highlightItem(item, subItem, true);
}

bool UPopupViewWindow::mouseMove(const UPointCoords& where) {
  if (tracker) hover(where);
  return true;
}

// A release is acted on in trackPress, which polls the buttons; here it is only marked as handled.
bool UPopupViewWindow::mouseUp(const UPointCoords& where) {
  (void)where;
  return true;
}

bool UPopupViewWindow::mouseLeave(const UPointCoords& where) {
  (void)where;
  return true;
}

bool UPopupViewWindow::keyUp(const UKeyCode& key) {
  (void)key;
  return true;
}

bool UPopupViewWindow::keyDown(const UKeyCode& key) {
  if (key.virtualKey == UKeyCode::kEsc) {
    *resultOut = 0;
    deactivate();
    return true;
  }
  if (key.virtualKey == UKeyCode::kReturn) {
    // Copies, so that a tracker without a current item leaves the hovered one as it was; Return is
    // then used up and the popup stays open.
    int32_t item = *itemOut, subItem = *subItemOut;
    if (tracker && tracker->getCurrentItem(item, subItem)) {
      // Keys may have moved the current item away from the one last hovered.
      *itemOut = item;
      *subItemOut = subItem;
      finish(1);
    }
    return true;
  }
  return offerPopupKey(*content, key);
}

bool UPopupViewWindow::mouseDown(const UPointCoords& where) {
  UPointCoords local = where;
  content->windowToLocal(local);
  // A press outside the content is swallowed and leaves the popup open.
  if (!content->containsPoint(local) || !tracker) return true;
  if (tracker->mouseDown(local)) return true;
  UView* deepest = content->findViewAt(local, true);
  if (deepest && deepest->isKindOf("UControl")) return content->mouseDown(local);
  trackPress();
  return true;
}

void UPopupViewWindow::scrollTowards(const UPointCoords& inContent, uint32_t now) {
  UScrollValue* value = scrollView->getVerticalScrollValue();
  if (!value) return;
  int32_t distance = 0, direction = 0;
  if (inContent.y < 0) {
    distance = -inContent.y;
    direction = -1;
  } else if (inContent.y > content->getHeight()) {
    distance = inContent.y - content->getHeight();
    direction = 1;
  } else {
    return;
  }
  // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32. The
  // time is noted only after a step, so calls that come too early don't put off the next one.
  if (now - lastScrollTick <= static_cast<uint32_t>(scrollInterval(distance))) return;
  // A view scrolled in pixels steps by a list row, one scrolled in rows by one.
  int32_t step = 1;
  if (scrollView->getStepY() <= 1)
    if (UScheme* scheme = UScheme::getDefault()) step = scheme->getMetric(UScheme::kListRowHeight);
  scrollView->setVerticalPosition(value->getValue() + direction * step);
  lastScrollTick = now;
}

void UPopupViewWindow::trackPress() {
  UControllerFacade* c = UControllerFacade::get();
  if (!c) return;
  // Polling can let the window be closed and released, so the loop asks the hold before it reads
  // finished.
  UWindowHold hold(this);
  lastScrollTick = c->getTickCount();
  while (hold.alive() && !finished && c->getMouseButtons() != 0) {
    const UPointCoords inWindow = getMousePosition();
    if (scrollView) {
      UPointCoords inContent = inWindow;
      content->windowToLocal(inContent);
      scrollTowards(inContent, c->getTickCount());
    }
    // Done after scrolling, since a resting pointer may then lie over another item.
    hover(inWindow);
    if (!c->poll()) return;
    if (UController::instance && UController::instance->isEscapePressed()) {
      *resultOut = 0;
      deactivate();
      return;
    }
  }
  if (!hold.alive() || finished || c->getMouseButtons() != 0) return;
  UPointCoords released = getMousePosition();
  hover(released);
  content->windowToLocal(released);
  // Released outside the content, the popup stays open. Inside it but on no item, finish turns the
  // 1 into 0 and closes.
  if (content->containsPoint(released)) finish(1);
}

// --- UMatrixPopupTracker ---------------------------------------------------------------------------

bool UMatrixPopupTracker::itemAt(const UPointCoords& where, int32_t& item, int32_t& subItem) {
  int32_t column = 0, row = 0;
  if (!matrix || !matrix->cellAtPoint(where, column, row)) return false;
  item = row;
  subItem = column;
  return true;
}

// A row is highlighted by selecting it, so the highlighted row is also the one getCurrentItem
// looks for when Return is pressed.
void UMatrixPopupTracker::highlightItem(int32_t item, int32_t subItem, bool on) {
  (void)subItem;
  if (!matrix) return;
  if (on)
    matrix->selectRow(item);
  else
    matrix->deselectRow(item);
}

bool UMatrixPopupTracker::getCurrentItem(int32_t& item, int32_t& subItem) {
  (void)subItem;
  if (!matrix) return false;
  const int32_t row = matrix->getFirstSelectedRow();
  if (row < 0) return false;
  item = row;
  return true;
}

// --- UTreePopupTracker -----------------------------------------------------------------------------

namespace {

// The view with the tree face, searched from the view down.
UView* popupTreeViewIn(UView* view) {
  if (!view) return nullptr;
  if (dynamic_cast<IPopupTree*>(view)) return view;
  for (UView* s : view->getSubviews())
    if (UView* found = popupTreeViewIn(s)) return found;
  return nullptr;
}

}  // namespace

// When no tree is found, tree stays null, and the methods below then do nothing or answer false.
UTreePopupTracker::UTreePopupTracker(UScrollView* scrollView) : UPopupTracker(scrollView), scrollView(scrollView) {
  if (scrollView) treeView = popupTreeViewIn(scrollView->getContentView());
  tree = dynamic_cast<IPopupTree*>(treeView);
}

// Points come in the scroll view's coordinates and go by way of the window's into the tree's.
// Callers test tree first, as both views are used here unchecked.
UPointCoords UTreePopupTracker::toTree(const UPointCoords& where) const {
  UPointCoords p = where;
  scrollView->localToWindow(p);
  treeView->windowToLocal(p);
  return p;
}

bool UTreePopupTracker::itemAt(const UPointCoords& where, int32_t& item, int32_t& subItem) {
  return tree && tree->itemAtPoint(toTree(where), item, subItem);
}

void UTreePopupTracker::highlightItem(int32_t item, int32_t subItem, bool on) {
  if (tree) tree->highlightItem(item, subItem, on);
}

bool UTreePopupTracker::getCurrentItem(int32_t& item, int32_t& subItem) {
  (void)subItem;  // the tree's current item has none of its own
  if (!tree) return false;
  const int32_t current = tree->getCurrentItem();
  if (current < 0) return false;
  item = current;
  return true;
}

bool UTreePopupTracker::mouseDown(const UPointCoords& where) {
  // A press outside the scrolled content isn't the tree's; false hands it back to the popup
  // window, which then looks for a control there.
  if (!tree || !scrollView->isPointInContent(where)) return false;
  return tree->pressItem(toTree(where));
}
