/*
 * Moves and resizes windows with the mouse. `mouseMoved` shows a cursor for the edge band under
 * the mouse, and `mouseDown` tries a resize there first, then a move. A resize runs in its own
 * loop inside `resizeTrack` until the buttons are up or Escape is pressed. A move is spread over
 * calls: `beginMoveFrom` stores the grab offset and sets `kMoving`, then `followMove` must be
 * called repeatedly until it ends the move and answers false. That state belongs to the sizer, not
 * the window, so it holds one move at a time. Size grips start the same resize with a fixed
 * direction.
 */
#include "framework/ui/windows/desktop/UWindowSizer.h"

#include <algorithm>

#include "framework/ui/graphics/UCursor.h"
#include "framework/ui/windows/UWindow.h"
#include "framework/ui/windows/desktop/UDesktop.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/Window.h"

namespace ui = plat::ui;

namespace {

// Keeps one extent between its limits by moving the edge that follows the mouse: the left or top
// edge for a negative direction, else the right or bottom one. A maximum of 0 or less is none.
void sizerHoldExtent(int32_t& low, int32_t& high, int32_t direction, int32_t minimum, int32_t maximum) {
  // An axis that is not being dragged is left alone, even when its extent is outside the limits.
  if (direction == 0) return;
  const int32_t extent = high - low;
  int32_t limit = extent;
  if (extent < minimum) limit = minimum;
  // Tested after the minimum, so the maximum wins if the two conflict.
  if (maximum > 0 && extent > maximum) limit = maximum;
  if (limit == extent) return;
  // Dragging the left edge of 100 to 150 with a minimum of 80 gives 70 to 150; the opposite edge
  // stays put.
  if (direction < 0)
    low = high - limit;
  else
    high = low + limit;
}

// With an extent of 200 and an edge of 5, position 4 gives -1, 195 gives 0 and 196 gives 1.
int32_t sizerBandDirection(int32_t at, int32_t extent, int32_t edge) {
  if (at < edge) return -1;
  if (at > extent - edge) return 1;
  return 0;
}

}  // namespace

UWindowSizer::~UWindowSizer() {
  // Only the registered sizer clears the registration; destroying another one must not remove it.
  if (UWindow::getWindowSizer() == this) UWindow::setWindowSizer(nullptr);
}

bool UWindowSizer::isResizable(const UWindow& window) {
  const uint32_t style = window.getStyle();
  return (style & kNoFrame) && (style & UWindow::kResizable) && !window.isMaximized();
}

UPointCoords UWindowSizer::directionAt(const UWindow& window, const UPointCoords& where) const {
  const URect& frame = window.getFrame();
  // `where` counts from the window's top left corner, as it is compared with the frame's size and
  // not its position. Near a corner both directions are nonzero.
  return UPointCoords{sizerBandDirection(where.x, frame.width(), edgeSize.x),
                      sizerBandDirection(where.y, frame.height(), edgeSize.y)};
}

int32_t UWindowSizer::cursorFor(int32_t dx, int32_t dy) {
  if (dx == 0 && dy == 0) return 0;
  if (dy == 0) return kSizeWE;
  if (dx == 0) return kSizeNS;
  // Equal signs mean the top left or bottom right corner, opposite signs the other two.
  return dx == dy ? kSizeNWSE : kSizeNESW;
}

bool UWindowSizer::showCursor(UView* owner, int32_t dx, int32_t dy) {
  const int32_t number = cursorFor(dx, dy);
  UController* c = UController::instance;
  if (number == 0 || !c) return false;
  c->setCursor(UCursor::create(number), owner);
  return true;
}

bool UWindowSizer::mouseMoved(UWindow* window, const UPointCoords& where) {
  if (!window || !isResizable(*window)) return false;
  const UPointCoords d = directionAt(*window, where);
  return showCursor(window, d.x, d.y);
}

bool UWindowSizer::mouseDown(UWindow* window) {
  UController* c = UController::instance;
  if (!window || !c || c->getMouseEventButtons() != UController::kPrimaryButton) return false;
  if (isResizable(*window)) {
    const UPointCoords d = directionAt(*window, window->getMousePosition());
    // Returns only when the drag is over. Away from the edges the direction is 0,0, so it answers
    // false and the press can become a move.
    if (resizeTrack(window, d.x, d.y)) return true;
  }
  if ((window->getStyle() & UWindow::kClientMovable) && !window->isMaximized()) {
    beginMove(window);
    return true;
  }
  return false;
}

void UWindowSizer::beginMove(UWindow* window) {
  if (UController* c = UController::instance) beginMoveFrom(window, c->getMousePosition());
}

void UWindowSizer::beginMoveFrom(UWindow* window, const UPointCoords& grabbed) {
  // The enabled flag is read only when a move begins, so `disable` does not stop one already
  // running.
  if (!window || !UController::instance || !isEnabled()) return;
  UPointCoords position;
  window->getPosition(position);
  // Stays constant during the move: a window at 100,50 grabbed at 130,60 gives -30,-10, so a mouse
  // at 200,80 puts it at 170,70.
  grabOffset = UPointCoords{position.x - grabbed.x, position.y - grabbed.y};
  flags |= kMoving;
  if (window->getHandle()) ui::setCapture(window->getHandle());
  trackMove(window);
}

void UWindowSizer::trackMove(UWindow* window) {
  UController* c = UController::instance;
  if (!window || !c || !isMoving()) return;
  UPointCoords mouse = c->getMousePosition();
  // The grab point never leaves the desktop, so the window can always be taken back.
  const URectCoords desktop = UDesktop::getDesktopRect();
  // The right and bottom edges lie just outside the desktop, hence the 1. The `std::max` keeps the
  // bounds ordered for an empty desktop.
  mouse.x = std::clamp(mouse.x, desktop.left, std::max(desktop.left, desktop.right - 1));
  mouse.y = std::clamp(mouse.y, desktop.top, std::max(desktop.top, desktop.bottom - 1));
  // This option is shared by all windows, so its earlier value is restored rather than simply
  // cleared.
  bool& unchecked = UWindow::options().noPositionCheck;
  const bool wasUnchecked = unchecked;
  unchecked = true;
  window->setPosition(UPointCoords{mouse.x + grabOffset.x, mouse.y + grabOffset.y});
  unchecked = wasUnchecked;
}

void UWindowSizer::endMove(UWindow* window) {
  if (!isMoving()) return;
  // The release may come with the last move: the window ends where the button was let go.
  trackMove(window);
  // Cleared only after the last `trackMove`, which does nothing once the flag is gone.
  flags &= ~uint32_t(kMoving);
  ui::releaseCapture();
}

bool UWindowSizer::followMove(UWindow* window) {
  UController* c = UController::instance;
  // Any held button keeps the move going, not just the primary one.
  if (c && c->getMouseButtons() != 0) {
    trackMove(window);
    return true;
  }
  endMove(window);
  return false;
}

bool UWindowSizer::resizeTrack(UWindow* window, int32_t dx, int32_t dy) {
  UController* c = UController::instance;
  if (!window || !c || (dx == 0 && dy == 0)) return false;
  const URectCoords start = window->getFrame();
  URectCoords limits;
  // The rectangle carries limits, not a place: left and right are the least and greatest width,
  // top and bottom the same for the height.
  window->getSizeLimits(limits);
  const UPointCoords startMouse = c->getMousePosition();
  UPointCoords last{0, 0};
  // The frame for a mouse position: the moving edges follow it, held by the size limits.
  const auto frameFor = [&](const UPointCoords& m) {
    // Computed from the starting frame and the whole mouse distance, so limits reached on the way
    // cause no drift. With a width of 200 and a minimum of 150, dragging the left edge 80 inward
    // moves it only 50.
    URectCoords r = start;
    const int32_t moveX = m.x - startMouse.x, moveY = m.y - startMouse.y;
    if (dx < 0) r.left += moveX;
    if (dx > 0) r.right += moveX;
    if (dy < 0) r.top += moveY;
    if (dy > 0) r.bottom += moveY;
    sizerHoldExtent(r.left, r.right, dx, limits.left, limits.right);
    sizerHoldExtent(r.top, r.bottom, dy, limits.top, limits.bottom);
    return r;
  };
  // Paired with `sizeEnd` below; the loop is left by `break`, not `return`, so that Escape gets
  // there too.
  window->sizeStart();
  bool escaped = false, followed = false;
  while (c->getMouseButtons() != 0) {
    if (c->isEscapePressed()) {
      window->setFrame(start, true);
      // Keeps the step after the loop from undoing the restored frame.
      escaped = true;
      break;
    }
    const UPointCoords m = c->getMousePosition();
    if (m.x == last.x && m.y == last.y) {
      c->poll();
      continue;
    }
    window->setFrame(frameFor(m), true);
    last = m;
    followed = true;
    c->poll();
    showCursor(window, dx, dy);
  }
  // The release may come with the last move: the edges end where the button was let go.
  if (followed && !escaped) {
    const UPointCoords m = c->getMousePosition();
    if (m.x != last.x || m.y != last.y) window->setFrame(frameFor(m), true);
  }
  window->sizeEnd();
  c->setCursor(nullptr, window);
  return true;
}

// Answers the earlier state, so a caller can enable the sizer again only if it was enabled before.
bool UWindowSizer::disable() {
  const bool was = isEnabled();
  flags &= ~uint32_t(kEnabled);
  return was;
}

bool UWindowSizer::enable() {
  const bool was = isEnabled();
  flags |= kEnabled;
  return was;
}

// --- Size grip -------------------------------------------------------------------------------

bool USizeGrip::mouseDown(const UPointCoords& where) {
  (void)where;
  UWindowSizer* sizer = UWindow::getWindowSizer();
  // Goes straight to the resize, without the `isResizable` test that `mouseDown` makes. The press
  // counts as handled even when there is no sizer.
  if (auto* window = dynamic_cast<UWindow*>(getWindow()); sizer && window) sizer->resizeTrack(window, dx, dy);
  return true;
}

bool USizeGrip::mouseEnter(const UPointCoords& where) {
  (void)where;
  if (!UWindow::getWindowSizer()) return false;
  return UWindowSizer::showCursor(this, dx, dy);
}
