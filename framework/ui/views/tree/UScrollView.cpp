/*
 * Scrolls a content view inside a client view by turning two scroll values into an offset of the
 * content's frame. Those values are the shared state: bars, wheel, paging, middle-button dragging
 * and bringing into sight just set them, and the scroll view, registered as their dependent, moves
 * and repaints the content in update. In the other direction, a changed content or client size
 * leads to updateScrollBars, which adds or removes automatic bars or recomputes the values'
 * ranges. The values must exist before the bars, because a bar is bound to its value when it is
 * made.
 */
#include "framework/ui/views/tree/UScrollView.h"

#include <algorithm>
#include <cstdlib>

#include "framework/core/FMessage.h"
#include "framework/core/FMessenger.h"
#include "framework/ui/graphics/UControllerFacade.h"
#include "framework/ui/graphics/UCursor.h"
#include "framework/ui/graphics/UDrawPort.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/views/values/UScrollValue.h"

namespace {

constexpr int32_t kScrollCursor = 5;
// An automatic bar appears once the content is this much larger than the client.
constexpr int32_t kAutoBarSlack = 16;
// A share of the client: the automatic line and wheel step (a fifth), the page step (nine tenths).
constexpr int32_t kStepDivisor = 5;
// A page step leaves out this share of the client so that some of the old content stays in sight:
// 200 visible gives a step of 180.
constexpr int32_t kPageKeepDivisor = 10;
// Bringing into sight: the distance that makes the quickest smooth step.
constexpr int32_t kQuickestDistance = 50;
constexpr int32_t kHorizontalAxis = 2;

// A step of zero or less means that the value counts pixels, so the factor is 1.
int32_t stepOf(int32_t step) { return step > 0 ? step : 1; }

// Can still be null when the view has no scheme and none is current, so callers check.
UScheme* schemeOf(const UView& view) {
  UScheme* scheme = view.getScheme();
  return scheme ? scheme : UScheme::getCurrent();
}

// The animator's next position towards the target, when it lets a new step start.
bool animate(UScrollValue& value, int32_t& target, int32_t distance, int32_t range) {
  // Without an animator the target stays as it is and the caller jumps there directly.
  IScrollAnimator* animator = value.getAnimator();
  if (!animator) return true;
  // A distance of 25 in a range of 50 gives 0.5; a larger distance can exceed 1.
  const float fraction = range > 0 ? static_cast<float>(std::abs(distance)) / static_cast<float>(range) : 1.0f;
  if (!value.beginAnimationStep(fraction)) return false;
  target = animator->step(value.getValue(),
                          target > value.getValue() ? IScrollAnimator::kTowardsGreater : IScrollAnimator::kTowardsSmaller);
  return true;
}

// The scroll view that serves a view directly (its parent or grandparent is one).
UScrollView* directScrollView(const UView& view) {
  UView* parent = view.getParent();
  if (parent && parent->isKindOf("UScrollView")) return static_cast<UScrollView*>(parent);
  // Content sits in the client, so its scroll view is the grandparent; a header has it as its
  // parent.
  UView* grand = parent ? parent->getParent() : nullptr;
  if (grand && grand->isKindOf("UScrollView")) return static_cast<UScrollView*>(grand);
  return nullptr;
}

}  // namespace

// --- Client --------------------------------------------------------------------------------------

UScrollClient::UScrollClient(const URectCoords& frame) : UView(frame) {
  if (UScheme* scheme = UScheme::getCurrent()) background = scheme->getBrush(UScheme::kWorkArea);
}

// Null as long as the client is not inside a scroll view, which is so while it is being
// constructed; users of the result test for it.
UScrollView* UScrollClient::scrollView() const {
  UView* parent = getParent();
  return parent && parent->isKindOf("UScrollView") ? static_cast<UScrollView*>(parent) : nullptr;
}

bool UScrollClient::draw(const URectCoords& update) {
  UScrollView* owner = scrollView();
  const int32_t flags = owner ? owner->getScrollFlags() : 0;
  UView* content = owner ? owner->getContentView() : nullptr;
  {
    // The inner block ends the port's life before UView::draw runs below.
    UDrawPort port(*this);
    port.setBrush(background);
    if ((flags & UScrollView::kEraseAroundContent) && content) {
      const URect& c = content->getFrame();
      // Left and right strips run the full height, top and bottom ones only between them, so none
      // overlap. For an update of 0, 0, 100, 100 around content at 10, 20, 60, 80 they cover x 0
      // to 10, x 60 to 100, and between them y 0 to 20 and 80 to 100.
      const URect strips[] = {
          URect(update.left, update.top, std::min(update.right, c.left), update.bottom),
          URect(std::max(update.left, c.left), update.top, std::min(update.right, c.right), std::min(update.bottom, c.top)),
          URect(std::max(update.left, c.right), update.top, update.right, update.bottom),
          URect(std::max(update.left, c.left), std::max(update.top, c.bottom), std::min(update.right, c.right), update.bottom),
      };
      // A side that the content reaches or passes gives an empty or inverted strip, which is
      // skipped.
      for (const URect& strip : strips)
        if (strip.left < strip.right && strip.top < strip.bottom) port.fillRect(strip);
    } else if (!(flags & UScrollView::kContentCovers)) {
      port.fillRect(update);
    }
  }
  UView::draw(update);
  return true;
}

void UScrollClient::redraw(const URectCoords& rect) {
  UScrollView* owner = scrollView();
  if (!owner || !(owner->getScrollFlags() & UScrollView::kContentCovers) || !isVisible() || isDrawDeferred()) {
    UView::redraw(rect);
    return;
  }
  // The content covers the client: only what it leaves free is erased.
  UDrawPort port(*this);
  URect rest(rect);
  // Without content nothing is subtracted and the whole rectangle is erased.
  if (UView* content = owner->getContentView()) rest.subtract(content->getFrame());
  if (rest.width() > 0 && rest.height() > 0) port.eraseRect(rest);
  draw(rect);
}

UBrush* UScrollClient::getBackground() const { return &background; }

bool UScrollClient::sizeChanged(const URectCoords& oldBounds) {
  if (UScrollView* owner = scrollView())
    if (UView* content = owner->getContentView()) {
      // The content hears of the new client size before the base class handles the change, so it
      // can adapt its own frame first.
      FMessage size("UpdateSize");
      content->handleMessage(size);
    }
  return UView::sizeChanged(oldBounds);
}

bool UScrollClient::setSubviewFrame(UView* subview, const URectCoords& frame, bool redraw) {
  UView::setSubviewFrame(subview, frame, redraw);
  // Content that changes size through its parent's hook arrives here, which keeps bars and ranges
  // in step with it.
  if (UScrollView* owner = scrollView()) owner->updateScrollBars();
  return true;
}

int32_t UScrollClient::handleMessage(FMessage& message) {
  if (message.isMessage("ContextMenu"))
    if (UScrollView* owner = scrollView())
      if (UView* content = owner->getContentView()) return content->handleMessage(message);
  return UView::handleMessage(message);
}

// --- Scroll view ---------------------------------------------------------------------------------

UScrollView::UScrollView(const URectCoords& frame, int32_t flags, UView* view, int32_t header)
    : UView(frame), scrollFlags(flags), content(view), headerHeight(header) {
  // A height of -1 asks for the scheme's column header height, or 0 when there is no scheme.
  if (headerHeight == -1) {
    UScheme* scheme = UScheme::getCurrent();
    headerHeight = scheme ? scheme->getMetric(UScheme::kColumnHeaderHeight) : 0;
  }
  updateBounds();
  client = new UScrollClient(getClientRect());
  client->setAttachment(kAttachAll);
  if (content) client->addSubview(content);
  addSubview(client);
  horizontalValue = new UScrollValue;
  verticalValue = new UScrollValue;
  horizontalValue->addDependent(this);
  verticalValue->addDependent(this);
  if (scrollFlags & kHorizontalBar) horizontalBar = makeBar(0);
  if (scrollFlags & kVerticalBar) verticalBar = makeBar(1);
  // The first bar was made before the second existed and so took the shared corner; placing both
  // again shortens it.
  layoutBars();
  updateScrollBars();
}

UScrollView::~UScrollView() {
  // The view leaves each value's dependents before giving up its reference, because a value set
  // from outside may live on and would notify a view that is gone.
  for (UScrollValue* value : {horizontalValue, verticalValue}) {
    value->removeDependent(this);
    value->release();
  }
}

int32_t UScrollView::thickness() const {
  UScheme* scheme = schemeOf(*this);
  return scheme ? scheme->getMetric(UScheme::kScrollbarWidth) : 0;
}

// With both bars 16 thick, a header of 20 and a size of 200 by 100, the client is 0, 20, 184, 84.
// It depends on the bars that exist, not on the flags, so it must be asked again after a bar comes
// or goes.
URect UScrollView::getClientRect() const {
  const int32_t t = thickness();
  const int32_t top = (scrollFlags & kHeader) ? headerHeight : 0;
  return URect(0, top, getWidth() - (verticalBar ? t : 0), getHeight() - (horizontalBar ? t : 0));
}

bool UScrollView::findBarsMeetGrip() const {
  // Cleared first so that the early return below leaves no old answer behind; drawBackground reads
  // this member later.
  barsMeetGrip = false;
  UView* window = getWindow();
  if (!window || !window->hasSizeGripCorner()) return false;
  const int32_t t = thickness();
  UPointCoords corner{getWidth(), getHeight()};
  localToWindow(corner);
  const URect& bounds = window->getBounds();
  // The view's lower right corner counts as meeting the grip when it lies within one bar thickness
  // of the window's corner in both directions.
  barsMeetGrip = std::abs(bounds.right - corner.x) <= t && std::abs(bounds.bottom - corner.y) <= t;
  return barsMeetGrip;
}

URect UScrollView::horizontalBarRect() const {
  const int32_t t = thickness();
  const int32_t left = barInsets.left > 0 ? barInsets.left : 0;
  const int32_t right = barInsets.right > 0 ? barInsets.right : 0;
  // The corner is left free for the other bar or for the window's grip. When the vertical bar
  // exists, the grip is not looked for and barsMeetGrip keeps its last value.
  const bool cornerTaken = verticalBar || findBarsMeetGrip();
  return URect(left, getHeight() - t, getWidth() - (cornerTaken ? t : 0) - right, getHeight());
}

URect UScrollView::verticalBarRect() const {
  const int32_t t = thickness();
  const int32_t top = ((scrollFlags & kHeader) ? headerHeight : 0) + (barInsets.top > 0 ? barInsets.top : 0);
  const int32_t bottom = barInsets.bottom > 0 ? barInsets.bottom : 0;
  // Asked here too: without a horizontal bar nothing else finds the grip.
  const bool cornerTaken = horizontalBar || findBarsMeetGrip();
  // With a height of 100, a thickness of 16, a header of 20 and a top inset of 10, the bar runs
  // from 30 to 84 when the corner is taken.
  return URect(getWidth() - t, top, getWidth(), getHeight() - (cornerTaken ? t : 0) - bottom);
}

UView* UScrollView::makeBar(int32_t orientation) {
  UScheme* scheme = schemeOf(*this);
  if (!scheme) return nullptr;
  // Orientation 0 is the horizontal bar, anything else the vertical one. The result is null when
  // there is no scheme or it makes no control, and callers carry on without a bar.
  UScrollValue* value = orientation ? verticalValue : horizontalValue;
  // A fresh bar keeps the position the value has now: the content stays where it was scrolled.
  value->setMax(std::max(value->getMax(), 10));
  const URect rect = orientation ? verticalBarRect() : horizontalBarRect();
  UView* bar = scheme->createControl(UScheme::kScrollBar, rect, orientation, value, nullptr);
  if (!bar) return nullptr;
  bar->setAttachment(orientation ? (kAttachTop | kAttachRight | kAttachBottom) : (kAttachLeft | kAttachRight | kAttachBottom));
  addSubview(bar);
  return bar;
}

void UScrollView::layoutBars() {
  if (horizontalBar) horizontalBar->setFrame(placeSideViews(horizontalBarRect(), true), false);
  if (verticalBar) verticalBar->setFrame(placeSideViews(verticalBarRect(), false), false);
}

URect UScrollView::placeSideViews(URect bar, bool horizontal) {
  if (!(scrollFlags & kSideViews)) return bar;
  // Along the bar: its start and end, the insets before and after it, and a view's edge.
  int32_t& start = horizontal ? bar.left : bar.top;
  // Both references point into the parameter's own copy, so changing them alters the rectangle
  // that is returned.
  int32_t& end = horizontal ? bar.right : bar.bottom;
  const int32_t before = std::max(horizontal ? barInsets.left : barInsets.top, 0);
  const int32_t after = std::max(horizontal ? barInsets.right : barInsets.bottom, 0);
  const bool roomy = end - start > kSideViewsMinBar;
  // The bar has already been shortened by its insets, so the zone before it begins at start -
  // before and the zone after it at end.
  const int32_t beforeZone = start - before, afterZone = end;
  for (UView* s : getSubviews()) {
    if (s == client || s == horizontalBar || s == verticalBar || s == header) continue;
    const int32_t edge = horizontal ? s->getFrame().left : s->getFrame().top;
    const bool inBefore = before > 0 && edge >= beforeZone && edge < beforeZone + before;
    const bool inAfter = after > 0 && edge >= afterZone && edge < afterZone + after;
    // A subview counts as a side view only if its leading edge lies in one of the two zones;
    // others are left alone.
    if (!inBefore && !inAfter) continue;
    if (roomy)
      s->show();
    else
      s->hide();
  }
  // When the bar is too short its side views are hidden and it takes over their room: a bar from
  // 40 to 60 with insets of 40 and 20 grows to 0 to 80.
  if (!roomy) {
    start -= before;
    end += after;
  }
  return bar;
}

UView* UScrollView::setContentView(UView* view) {
  UView* old = content;
  if (old) client->removeSubview(old);
  content = view;
  // The remembered offsets belong to the old content. They are cleared before the update below,
  // which can already change a value and bring control to update.
  lastX = lastY = 0;
  if (content) client->addSubview(content);
  updateScrollBars();
  // The old content is handed back without being released; what happens to it is the caller's
  // decision.
  return old;
}

bool UScrollView::isPointInContent(const UPointCoords& where) const {
  if (!content) return false;
  UPointCoords p = where;
  // The point comes in this view's coordinates and must pass through the client's before it can be
  // turned into the content's.
  client->parentToLocal(p);
  content->parentToLocal(p);
  return content->containsPoint(p);
}

void UScrollView::setHeaderView(UView* view) {
  // Without the header flag the view is not taken over. Otherwise the scroll view owns it and
  // releases it when another one replaces it.
  if (!(scrollFlags & kHeader)) return;
  if (header) {
    removeSubview(header);
    header->release();
  }
  header = view;
  if (header) {
    header->setFrame(URect(0, 0, getWidth(), headerHeight), false);
    header->setAttachment(kAttachLeft | kAttachTop | kAttachRight);
    addSubview(header);
  }
  updateScrollBars();
}

void UScrollView::setHeaderHeight(int32_t height) {
  headerHeight = height;
  client->setFrame(getClientRect(), false);
  layoutBars();
  updateScrollBars();
}

void UScrollView::rebind(UScrollValue*& slot, UScrollValue* value, UView*& bar) {
  if (!value || value == slot) return;
  // This view holds one reference to each value, which the destructor gives back. The new one is
  // taken before the old value is let go.
  value->addRef();
  slot->removeDependent(this);
  slot->release();
  slot = value;
  slot->addDependent(this);
  // The factory binds a bar once: a new value gets a new bar.
  if (bar) {
    removeSubview(bar);
    bar->release();
    // The slot already holds the new value, which makeBar reads through the member. The address of
    // the bar reference tells which of the two bars is meant.
    bar = makeBar(&bar == &verticalBar ? 1 : 0);
  }
  updateScrollBars();
}

void UScrollView::setHorizontalScrollValue(UScrollValue* value) { rebind(horizontalValue, value, horizontalBar); }
void UScrollView::setVerticalScrollValue(UScrollValue* value) { rebind(verticalValue, value, verticalBar); }
void UScrollView::setHorizontalPosition(int32_t position) { horizontalValue->setValue(position); }
// Setting the value is enough: the content moves when the value notifies update. With a stepY of
// 20, position 3 means an offset of 60 pixels.
void UScrollView::setVerticalPosition(int32_t position) { verticalValue->setValue(position); }

void UScrollView::setScrollStep(int32_t x, int32_t y) {
  stepX = x;
  stepY = y;
  updateScrollBars();
}

void UScrollView::setWheelStep(int32_t x, int32_t y) {
  // Read when a wheel message arrives, so nothing has to be refreshed here.
  wheelStepX = x;
  wheelStepY = y;
}

void UScrollView::setHorizontalBarInsets(int32_t left, int32_t right) {
  // An inset of -1 is stored but counts as 0 when the bar is placed; anything lower keeps the
  // inset set before.
  if (left >= -1) barInsets.left = left;
  if (right >= -1) barInsets.right = right;
  if (horizontalBar) horizontalBar->setFrame(horizontalBarRect(), false);
  updateScrollBars();
}

void UScrollView::setVerticalBarInsets(int32_t top, int32_t bottom) {
  if (top >= -1) barInsets.top = top;
  if (bottom >= -1) barInsets.bottom = bottom;
  if (verticalBar) verticalBar->setFrame(verticalBarRect(), false);
  updateScrollBars();
}

void UScrollView::updateScrollValues() {
  if (!content) return;
  struct Axis {
    UScrollValue* value;
    int32_t visible;
    int32_t extent;
    int32_t step;
  };
  const URect& c = content->getFrame();
  const Axis axes[] = {{horizontalValue, client->getWidth(), c.width(), stepX},
                       {verticalValue, client->getHeight(), c.height(), stepY}};
  // Copied on purpose: the loop converts visible and extent to steps in place. For a client of 200
  // and content of 1000 without a step, the line step is 40, the page step 180 and the maximum
  // 800.
  for (Axis a : axes) {
    if (a.step > 0) {
      a.visible /= a.step;
      // The visible part is rounded down and the extent up, so the end of the content can be
      // reached. With a step of 30, a client of 200 and content of 1000 give 6 and 34 steps and a
      // maximum of 28, which is 840 pixels.
      a.extent = (a.extent + a.step - 1) / a.step;
    }
    a.visible = std::max(a.visible, 1);
    a.extent = std::max(a.extent, 1);
    a.value->setLineStep(a.step > 0 ? 1 : a.visible / kStepDivisor);
    a.value->setPageStep(a.visible - a.visible / kPageKeepDivisor);
    // Content smaller than the client counts as fully shown, which makes the maximum 0 instead of
    // negative.
    const int32_t shown = std::min(a.visible, a.extent);
    a.value->setPageSize(shown);
    a.value->setMax(a.extent - shown);
  }
}

void UScrollView::updateScrollBars() {
  // The updatingBars guard is needed because adding or removing a bar resizes the client, and
  // frame changes made meanwhile can lead back here. With fixed bars neither bars nor ranges are
  // touched.
  if (!content || (scrollFlags & kFixedBars) || updatingBars) return;
  updatingBars = true;
  int32_t add = 0;
  int32_t remove = 0;
  const URect& c = content->getFrame();
  if (scrollFlags & kAutoHorizontalBar) {
    if (horizontalBar && client->getWidth() >= c.width()) remove |= kHorizontalBar;
    // Adding and removing use different limits so that a bar does not flicker near the edge. For a
    // client of 200, content of 210 adds no bar and 217 does; the bar then stays until the content
    // is no wider than the client.
    if (!horizontalBar && c.width() - client->getWidth() > kAutoBarSlack) add |= kHorizontalBar;
  }
  if (scrollFlags & kAutoVerticalBar) {
    if (verticalBar && client->getHeight() >= c.height()) remove |= kVerticalBar;
    if (!verticalBar && c.height() - client->getHeight() > kAutoBarSlack) add |= kVerticalBar;
  }
  // Adding goes first, and a removal found in the same pass waits for a later call. Both refresh
  // the ranges themselves once the client has its new size.
  if (add)
    addScrollBars(add);
  else if (remove)
    removeScrollBars(remove);
  else
    updateScrollValues();
  updatingBars = false;
}

void UScrollView::addScrollBars(int32_t flags) {
  // This flag alone adds no bar; it places the bars and their side views again.
  if (flags == kSideViews) {
    layoutBars();
    return;
  }
  scrollFlags |= flags & (kHorizontalBar | kVerticalBar);
  bool added = false;
  if ((flags & kHorizontalBar) && !horizontalBar) {
    horizontalBar = makeBar(0);
    added = horizontalBar != nullptr;
    // The bar that was there first must now give up the corner.
    if (verticalBar) verticalBar->setFrame(verticalBarRect(), false);
  }
  if ((flags & kVerticalBar) && !verticalBar) {
    verticalBar = makeBar(1);
    added = added || verticalBar != nullptr;
    if (horizontalBar) horizontalBar->setFrame(horizontalBarRect(), false);
  }
  if (!added) return;
  // The client has to shrink before the ranges are computed, since they depend on its size.
  client->setFrame(getClientRect(), false);
  updateScrollValues();
}

void UScrollView::removeScrollBars(int32_t flags) {
  scrollFlags &= ~(flags & (kHorizontalBar | kVerticalBar));
  bool removed = false;
  struct Axis {
    int32_t flag;
    // A reference to the member, so that clearing it in the loop clears the scroll view's own
    // pointer.
    UView*& bar;
    UScrollValue* value;
    bool horizontal;
  };
  Axis axes[] = {{kHorizontalBar, horizontalBar, horizontalValue, true}, {kVerticalBar, verticalBar, verticalValue, false}};
  for (Axis& a : axes) {
    if (!(flags & a.flag) || !a.bar) continue;
    // An axis without a bar goes back to its start. The frame is then set outright, so the content
    // ends at 0 even if the value change did not move it.
    a.value->setValue(0);
    if (content) {
      URect r = content->getFrame();
      r.offset(a.horizontal ? -r.left : 0, a.horizontal ? 0 : -r.top);
      content->setFrame(r, false);
    }
    (a.horizontal ? lastX : lastY) = 0;
    UView* bar = a.bar;
    // Cleared before the bar is removed, so that code running during the removal, and layoutBars
    // after it, already treat the bar as gone.
    a.bar = nullptr;
    removeSubview(bar);
    bar->release();
    layoutBars();
    removed = true;
  }
  if (!removed) return;
  client->setFrame(getClientRect(), false);
  if (content) {
    URect r = content->getFrame();
    // Lets the content fill the room the bar gave back: 200 wide in a client that is now 216
    // becomes 216. Larger content keeps its size.
    r.right = std::max(r.right, r.left + client->getWidth());
    r.bottom = std::max(r.bottom, r.top + client->getHeight());
    content->setFrame(r, false);
  }
  updateScrollValues();
}

bool UScrollView::scrollPage(int32_t direction) {
  UScrollValue* value = (direction == kPageLeft || direction == kPageRight) ? horizontalValue : verticalValue;
  if (!value || !value->isKindOf("UScrollValue")) return false;
  const int32_t sign = direction > 0 ? 1 : -1;
  // The page step comes from updateScrollValues and is in the value's own units, so no conversion
  // is needed here.
  value->setValue(value->getValue() + sign * value->getPageStep());
  return true;
}

// The int32_t argument picks the overload above; a bool would call this function again.
bool UScrollView::scrollPage(bool down) { return scrollPage(down ? int32_t{kPageDown} : int32_t{kPageUp}); }

void UScrollView::setClientBackground(const UBrush& brush) {
  client->setBackground(brush);
  client->invalidateAll();
}

bool UScrollView::drawBackground(const URectCoords&) {
  UScheme* scheme = schemeOf(*this);
  if (!scheme || !(scrollFlags & (kTwoPixelFrame | kOnePixelFrame))) return true;
  UDrawPort port(*this, true);
  // Taken from the frame and not the bounds, because updateBounds insets the bounds by the border
  // that is drawn here.
  const URect outline(getFrame().width(), getFrame().height());
  if (scrollFlags & kTwoPixelFrame) {
    scheme->drawFrame(port, outline, !((horizontalBar && verticalBar) || barsMeetGrip));
  } else {
    port.setPen(scheme->getPen(UScheme::kFrameTop));
    port.frameRect(outline);
  }
  return true;
}

void UScrollView::redraw(const URectCoords& rect) {
  if (!isVisible()) return;
  // Deferred drawing just marks the area; otherwise it is painted at once, with the client's brush
  // underneath unless the content covers everything.
  if (isDrawDeferred()) {
    invalidate(rect);
    return;
  }
  UDrawPort port(*this);
  if (!(scrollFlags & kContentCovers)) {
    port.setBrush(*client->getBackground());
    port.fillRect(rect);
  }
  draw(rect);
}

bool UScrollView::mouseDown(const UPointCoords& where) {
  UControllerFacade* controller = UControllerFacade::get();
  if (!controller || !(controller->getMouseEventButtons() & UControllerFacade::kMiddleButton))
    return UView::mouseDown(where);
  UView* window = getWindow();
  if (!window) return true;
  // The loop below runs the controller: the window may close, its native window go (a host's)
  // and this view go meanwhile.
  window->addRef();
  addRef();
  FMessage willScroll("WillScroll");
  window->CmObject::handleMessage(willScroll);
  // The controller takes over the reference get hands out.
  if (UCursor* cursor = UCursor::get(kScrollCursor)) controller->setCursor(cursor, this);
  const UPointCoords press = getMousePosition();
  const int32_t startX = horizontalValue->getValue();
  const int32_t startY = verticalValue->getValue();
  UPointCoords last = press;
  // Ends when the buttons are up, when polling fails, or when the view has left this window or the
  // window has closed.
  while (controller->getMouseButtons() != 0 && controller->poll() && getWindow() == window && window->isWindowAlive()) {
    const UPointCoords now = getMousePosition();
    if (now.x == last.x && now.y == last.y) continue;
    last = now;
    // Each position comes from the press and not from the previous move, so nothing adds up on the
    // way. Moving the mouse 30 to the right lowers the value by 30, and the content follows the
    // pointer.
    horizontalValue->setValue(startX + (press.x - now.x));
    verticalValue->setValue(startY + (press.y - now.y));
  }
  controller->setCursor(nullptr, this);
  FMessage done("ScrollDone");
  window->CmObject::handleMessage(done);
  // No member may be used after this, since it can give up the last reference to the view. The
  // window is reached through the local pointer.
  release();
  window->release();
  return true;
}

void UScrollView::updateBounds() {
  // The two-pixel frame wins when both flags are set: a frame of 200 by 100 then gets the bounds
  // 2, 2, 198, 98.
  const int32_t g = (scrollFlags & kTwoPixelFrame) ? 2 : (scrollFlags & kOnePixelFrame) ? 1 : 0;
  setBounds(URect(g, g, getFrame().width() - g, getFrame().height() - g));
}

bool UScrollView::sizeChanged(const URectCoords& oldBounds) {
  const bool result = UView::sizeChanged(oldBounds);
  // Size changes can arrive before the constructor has made the client.
  if (!client) return result;
  if (!getWindow()) {
    updateScrollBars();
    return result;
  }
  // Holds back full redraws while bars come, go and move; the state it returns is put back at the
  // end.
  const bool held = holdFullRedraw(true);
  updateScrollBars();
  layoutBars();
  if (horizontalBar && verticalBar) {
    const int32_t t = thickness() + ((scrollFlags & kTwoPixelFrame) ? 2 : 0);
    // The square between the two bars belongs to neither of them, so it is marked for repainting
    // separately.
    invalidate(URect(getWidth() - t, getHeight() - t, getWidth(), getHeight()));
  }
  holdFullRedraw(held);
  return result;
}

void UScrollView::moveHeader(int32_t dx) {
  if (!header || !dx || !(scrollFlags & kHeaderFollows)) return;
  URect r = header->getFrame();
  // Only the left edge moves, so the header still reaches its old right edge: 0 to 200 becomes -30
  // to 200 for a dx of 30.
  r.left -= dx;
  header->setFrame(r, false);
  header->invalidateAll();
}

void UScrollView::update(CmObject* changedObject, int32_t code) {
  if (changedObject != horizontalValue && changedObject != verticalValue) {
    UView::update(changedObject, code);
    return;
  }
  if (!content) return;
  int32_t dx = 0;
  int32_t dy = 0;
  // Values count steps and offsets count pixels: 3 with a stepY of 20 is an offset of 60.
  const int32_t offsetX = horizontalValue->getValue() * stepOf(stepX);
  const int32_t offsetY = verticalValue->getValue() * stepOf(stepY);
  // A notification that leaves the offset as it was, such as one for a new range, moves nothing on
  // this axis.
  if (offsetX != lastX) {
    lastX = offsetX;
    dx = offsetX + content->getFrame().left;
  }
  if (offsetY != lastY) {
    lastY = offsetY;
    // Measured from where the content really is, not from the last offset. With an offset of 60
    // and the content's top at -40, dy is 20 and the content moves up to -60.
    dy = offsetY + content->getFrame().top;
  }
  if (!dx && !dy) return;
  moveHeader(dx);
  UControllerFacade* controller = UControllerFacade::get();
  // Mouse tracking in a view inside this one ends, because that view may be about to move under
  // the mouse; kKeepTracking prevents this.
  if (controller && !(scrollFlags & kKeepTracking))
    if (UView* tracking = controller->getTrackingView(); tracking && tracking->hasAncestor(this))
      controller->endTracking();
  URect moved = content->getFrame();
  moved.offset(-dx, -dy);
  content->setFrame(moved, false);
  repaintAfterScroll(dx, dy);
  // The mouse may now be over something else without having moved. The message is posted, so it is
  // not handled in the middle of scrolling.
  if (controller && FMessenger::instance)
    if (CmObject* receiver = controller->getMessageReceiver())
      FMessenger::instance->post(receiver, new FMessage("triggerMouseMove"), false);
}

// Takes the cheapest way that is still correct, tested in order: nothing when unseen, a mark when
// drawing is deferred, a full redraw when the flag asks for it, and otherwise shifted pixels.
void UScrollView::repaintAfterScroll(int32_t dx, int32_t dy) {
  if (!getWindow() || !isVisible()) return;
  const URect area = client->getSizeRect();
  if (isDrawDeferred()) {
    client->invalidateAll();
    return;
  }
  if (scrollFlags & kRedrawOnScroll) {
    client->redrawTarget(true);
    return;
  }
  // Part of the old picture is still of use only when the move is smaller than the client in both
  // directions. In a client 200 high, a dy of 20 shifts the pixels, while 250 repaints everything.
  if (std::abs(dx) < area.width() && std::abs(dy) < area.height()) {
    // The device repaints the strip the move uncovers.
    UDrawPort port(*client);
    port.scrollRect(area, UPointCoords{-dx, -dy});
    return;
  }
  if (scrollFlags & kContentCovers) {
    client->redrawTarget(true);
    return;
  }
  client->redraw(area);
}

int32_t UScrollView::wheel(FMessage& message) {
  UControllerFacade* controller = UControllerFacade::get();
  const int32_t modifiers = controller ? controller->getModifierKeys() : 0;
  const bool horizontal = (modifiers & (UControllerFacade::kShift | UControllerFacade::kCtrl)) ||
                          (scrollFlags & kWheelHorizontal) || message.getInt("Axis") == kHorizontalAxis;
  int32_t notch = 0;
  if (horizontal) {
    notch = wheelStepX > 0 ? (stepX > 0 ? wheelStepX / stepX : wheelStepX)
                           : -((stepX > 0 ? client->getWidth() / stepX : client->getWidth()) / kStepDivisor);
  } else {
    // The wheel step is in pixels and is converted to the value's units: 60 with a stepY of 20 is
    // 3. Without one, a client of 200 gives 40 pixels, or 2 steps of 20.
    notch = wheelStepY > 0 ? (stepY > 0 ? wheelStepY / stepY : wheelStepY)
                           : (stepY > 0 ? client->getHeight() / stepY : client->getHeight()) / kStepDivisor;
  }
  UScrollValue* value = horizontal ? horizontalValue : verticalValue;
  // Computed in 64 bits because the product can exceed 32; the result is then limited to what the
  // value can take.
  const int64_t target = int64_t{value->getValue()} - int64_t{notch} * message.getInt("Distance");
  value->setValue(static_cast<int32_t>(std::clamp<int64_t>(target, INT32_MIN, INT32_MAX)));
  return 1;
}

// Messages other than these two are answered by the content, not by UView's own handling.
int32_t UScrollView::handleMessage(FMessage& message) {
  if (message.isMessage("Wheel")) return wheel(message);
  if (message.isMessage("ContextMenu") || !content) return 0;
  return content->handleMessage(message);
}

bool UScrollView::targetFor(int32_t low, int32_t high, int32_t visibleLow, int32_t visibleHigh, int32_t value,
                            int32_t step, int32_t& target, int32_t& distance) {
  // Nothing to do when the range is already in sight; target and distance are then left untouched.
  if (low >= visibleLow && high <= visibleHigh) return false;
  const int32_t pixels = value * stepOf(step);
  // A range that is too long for the visible part is aligned by its start. With 100 to 300 visible
  // at position 100, a range starting at 60 gives distance 40 and target 60.
  if (low < visibleLow || high - low > visibleHigh - visibleLow) {
    distance = visibleLow - low;
    target = pixels - distance;
  } else {
    // With 100 to 300 visible at position 100, a range from 350 to 380 gives distance 80 and
    // target 180, just enough to show its end.
    distance = high - visibleHigh;
    target = pixels + distance;
  }
  // With a step of 20 a target of 180 pixels becomes 9. Negative targets stay undivided.
  if (step > 0 && target > 0) target /= step;
  return true;
}

bool UScrollView::scrollRectVisibleFor(UView& view, const URectCoords& r) {
  URectCoords visible;
  if (!view.getVisibleRect(visible)) return false;
  bool changed = false;
  struct Axis {
    UScrollValue* value;
    int32_t low, high, visibleLow, visibleHigh, step;
  };
  // The rectangle and the visible part are both in the view's coordinates, so they can be compared
  // directly.
  const Axis axes[] = {{verticalValue, r.top, r.bottom, visible.top, visible.bottom, stepY},
                       {horizontalValue, r.left, r.right, visible.left, visible.right, stepX}};
  for (const Axis& a : axes) {
    int32_t target = 0;
    int32_t distance = 0;
    if (!targetFor(a.low, a.high, a.visibleLow, a.visibleHigh, a.value->getValue(), a.step, target, distance)) continue;
    if (!animate(*a.value, target, distance, kQuickestDistance)) return false;
    const int32_t before = a.value->getValue();
    a.value->setValue(target);
    // The value is read back, because one that is already at its limit may not move; only a real
    // change counts.
    changed = changed || a.value->getValue() != before;
  }
  // Polling after a change lets the controller work between steps while a caller repeats the call.
  if (changed && !isDrawDeferred())
    if (UControllerFacade* controller = UControllerFacade::get()) controller->poll();
  return changed;
}

// --- Bringing into sight from any view -------------------------------------------------------------

UScrollView* UView::getScrollView() const {
  const UView* v = parent;
  // Three levels reach from a child of the content through content and client to the scroll view;
  // views nested deeper get null.
  for (int32_t level = 0; v && level < 3; ++level, v = v->parent)
    if (v->isKindOf("UScrollView")) return static_cast<UScrollView*>(const_cast<UView*>(v));
  return nullptr;
}

bool UView::scrollRectVisible(const URectCoords& rect) {
  if (UScrollView* direct = directScrollView(*this)) return direct->scrollRectVisibleFor(*this, rect);
  // A view that is not served directly hands the request to its parent. This check ends the climb
  // when no scroll view is near enough.
  if (!getScrollView() || !parent) return false;
  URectCoords inParent = rect;
  UPointCoords origin{0, 0};
  localToParent(origin);
  // The rectangle must be in the parent's coordinates before the parent is asked: 5, 5 in a view
  // placed at 50, 200 becomes 55, 205.
  inParent.offsetByPoint(origin);
  return parent->scrollRectVisible(inParent);
}

bool UView::scrollPointVisible(const UPointCoords& point) {
  return scrollRectVisible(URect(point.x, point.y, point.x, point.y));
}

// --- Scrolling while dragging --------------------------------------------------------------------------

bool UScroller::computeAutoScroll(UView& view) {
  // Cleared first, so that an early return cannot leave the last movement for apply to repeat.
  dx = dy = 0;
  UView* target = &view;
  UScrollView* owner = directScrollView(view);
  if (!owner && view.getScrollView() && view.getParent()) {
    // One level up is tried as well, so a view inside the content can scroll it; from here on
    // coordinates are the target's.
    target = view.getParent();
    owner = directScrollView(*target);
  }
  scrollView = owner;
  if (!owner) return false;
  UPointCoords mouse = view.getMousePosition();
  if (target != &view) view.localToParent(mouse);
  // The square around the mouse is what should be in sight, so scrolling starts before the mouse
  // reaches the edge. With a margin of 20, a mouse at 290 and a visible bottom of 300, it sticks
  // out by 10.
  const URect near(mouse.x - margin, mouse.y - margin, mouse.x + margin, mouse.y + margin);
  URectCoords visible;
  if (!target->getVisibleRect(visible)) return false;
  struct Axis {
    UScrollValue* value;
    int32_t low, high, visibleLow, visibleHigh, step;
    int32_t& delta;
  };
  Axis axes[] = {{owner->getHorizontalScrollValue(), near.left, near.right, visible.left, visible.right, owner->getStepX(), dx},
                 {owner->getVerticalScrollValue(), near.top, near.bottom, visible.top, visible.bottom, owner->getStepY(), dy}};
  for (Axis& a : axes) {
    int32_t goal = 0;
    int32_t distance = 0;
    const int32_t current = a.value->getValue();
    // The pixel target, rounded to the nearest step.
    if (!UScrollView::targetFor(a.low, a.high, a.visibleLow, a.visibleHigh, current, 0, goal, distance)) continue;
    if (a.step > 0) goal = (goal + a.step / 2) / a.step;
    // An animator that is not ready leaves this axis at 0 while the other can still move;
    // scrollRectVisibleFor gives up at the same point.
    if (!animate(*a.value, goal, distance, margin)) continue;
    // Limited to the value's range, so at the end of the content the difference is 0 and the
    // caller learns that there is nothing to scroll.
    a.delta = a.value->clamp(goal) - current;
  }
  return dx != 0 || dy != 0;
}

void UScroller::apply() {
  if (!scrollView) return;
  UScrollValue* h = scrollView->getHorizontalScrollValue();
  UScrollValue* v = scrollView->getVerticalScrollValue();
  // A start of -1 means not yet recorded: the first call keeps the positions from before the drag
  // scrolled, and later calls leave them alone.
  if (startX == -1) startX = h->getValue();
  if (startY == -1) startY = v->getValue();
  // Uses the differences from the last computeAutoScroll, which must therefore run before each
  // call; setting the values moves the content through update.
  h->setValue(h->getValue() + dx);
  v->setValue(v->getValue() + dy);
}
