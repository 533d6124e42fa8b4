// The transparent window that follows the view it covers, and the overlay drawing's four ways of
// drawing feedback and taking it away again.
#include "framework/ui/windows/desktop/UTransparentWindow.h"

#include "framework/core/FMessage.h"
#include "framework/core/FMessenger.h"
#include "framework/ui/graphics/UDrawPort.h"
#include "framework/ui/graphics/UFont.h"
#include "framework/ui/graphics/UScheme.h"
#include "platform/ui/Window.h"

namespace {
// The covered view's bounds at its place on the screen.
URectCoords transparentFrameOver(const UView* view) {
  if (!view) return {};
  UPointCoords origin;
  view->frameToScreen(origin);
  URectCoords r;
  r.setOriginAndSize(origin, view->getWidth(), view->getHeight());
  return r;
}

// Where the view's own origin lies in its window; used to go from view to window coordinates, and
// negated to come back.
UPointCoords overlayWindowOffset(const IDrawTarget& view) {
  UPointCoords offset;
  view.getWindowOffset(offset);
  return offset;
}
}  // namespace

// --- UTransparentWindow --------------------------------------------------------------------------

UTransparentWindow::UTransparentWindow(const URectCoords& frame, uint32_t style, bool followsView)
    : UWindow(frame, style), followsView(followsView) {}

UTransparentWindow::UTransparentWindow(UView* view, uint32_t style)
    : UWindow(transparentFrameOver(view), style), overlaidView(view), followsView(true) {
  // The view is not retained, so this watch is what tells `update` that it was resized or
  // destroyed.
  if (overlaidView) overlaidView->addDependent(this);
}

UTransparentWindow::UTransparentWindow(const UTransparentWindow& other)
    : UWindow(other), overlaidView(other.overlaidView), followsView(other.followsView) {
  // The copy needs its own watch, because each window removes only itself when it is destroyed.
  if (overlaidView) overlaidView->addDependent(this);
}

UTransparentWindow::~UTransparentWindow() {
  // A size check posted by `update` may still be queued for this window and must not arrive after
  // it is gone.
  if (FMessenger* messenger = FMessenger::instance) messenger->cancel(this, static_cast<FMessage*>(nullptr));
  if (overlaidView) overlaidView->removeDependent(this);
}

void UTransparentWindow::syncToView(bool redraw) {
  if (!overlaidView) return;
  URectCoords r = overlaidView->getSizeRect();
  r.offsetByPoint(overlayWindowOffset(*overlaidView));
  // setFrame runs the moved-and-resized handling with the old bounds.
  if (r.isNotEqual(getFrame())) setFrame(r, redraw);
}

void UTransparentWindow::drawOverlay(UDrawPort& port, const URectCoords& rect) {
  (void)port;
  (void)rect;
}

// Window painting reaches the same `drawOverlay` hook that `UOverlayDrawing::refresh` calls
// directly with a port on another view.
bool UTransparentWindow::drawBackground(const URectCoords& update) {
  UDrawPort port(*this);
  drawOverlay(port, update);
  return true;
}

int32_t UTransparentWindow::handleMessage(FMessage& message) {
  // Idle is answered here without doing anything.
  if (message.isMessage("Idle")) return 1;
  if (message.isMessage(kSizeCheckMessage)) {
    syncToView(true);
    return 1;
  }
  return 0;
}

void UTransparentWindow::update(CmObject* changedObject, int32_t code) {
  if (!overlaidView || changedObject != overlaidView) return;
  if (code == kDestroyed) {
    // Nothing to follow any more: the pointer and the watch would outlive the view.
    overlaidView->removeDependent(this);
    overlaidView = nullptr;
    return;
  }
  if (code != kSizeChanged) return;
  // Checked again once the layout that resized the view has settled.
  if (FMessenger* messenger = FMessenger::instance) messenger->post(this, new FMessage(kSizeCheckMessage), false);
  // Follows at once so the overlay does not lag behind; the posted message repeats the check later
  // through `handleMessage`.
  syncToView(true);
}

// On a false answer for a missing view or parent, `offset` is left as the caller passed it.
bool UTransparentWindow::getOverlaidParentOffset(UPointCoords& offset) const {
  if (!overlaidView || !overlaidView->getParent()) return false;
  offset = UPointCoords{};
  return overlaidView->getParent()->getWindowOffset(offset);
}

// --- UOverlayDrawing -------------------------------------------------------------------------------

UOverlayDrawing::UOverlayDrawing(const UOverlayDrawing& other)
    : CmObject(other), mode(other.mode), drawnRect(other.drawnRect) {
  // `target` is still null here, so this takes a new reference and a new watch instead of sharing
  // the other's.
  setTarget(other.target);
}

UOverlayDrawing::~UOverlayDrawing() { setTarget(nullptr); }

void UOverlayDrawing::setTarget(CmObject* object) {
  if (object == target) return;
  // The new target is retained before the old one is released, in case the old one held its last
  // reference. By the time of that release `target` already names the new object.
  if (object) {
    object->addRef();
    object->addDependent(this);
  }
  if (CmObject* old = std::exchange(target, object)) {
    old->removeDependent(this);
    old->release();
  }
}

void UOverlayDrawing::update(CmObject* changedObject, int32_t code) {
  // The target went under the overlay's reference: forget it and its watch without releasing.
  if (changedObject != target || code != UView::kDestroyed) return;
  changedObject->removeDependent(this);
  target = nullptr;
}

UDrawPort* UOverlayDrawing::makePort(UView* view) { return view ? new UDrawPort(*view) : nullptr; }

void UOverlayDrawing::addDrawnRect(UDrawPort& port, const URectCoords& rect) {
  URectCoords r = rect;
  // Window coordinates let areas drawn through different views of one window be joined. A
  // rectangle at 5,5 in a view at 100,40 is kept at 105,45, and `erase` subtracts the offset
  // again.
  if (mode == kTransparentWindow) r.offsetByPoint(overlayWindowOffset(port.getView()));
  // The first rectangle replaces the empty one, so that the coordinates of an empty rectangle
  // cannot widen the area.
  if (drawnRect.isEmpty())
    drawnRect = r;
  else
    drawnRect.join(r);
}

void UOverlayDrawing::drawRect(UDrawPort& port, const URectCoords& rect) {
  if (mode == kTransparentWindow)
    port.frameRect(rect);
  else
    port.invertRect(rect);
  addDrawnRect(port, rect);
}

void UOverlayDrawing::drawSelection(UDrawPort& port, const URectCoords& rect) {
  if (mode != kTransparentWindow) {
    port.invertRect(rect);
    addDrawnRect(port, rect);
    return;
  }
  // The band is one unit wider on the left and right only: 10 to 20 becomes 9 to 21. The black
  // fill then leaves a light line on both sides, visible on dark content too.
  URectCoords band = rect;
  band.left = geometry::sub(band.left, 1);
  band.right = geometry::add(band.right, 1);
  UBrush white(UColor::kWhite);
  white.setAlpha(0.8f);
  port.setBrush(white);
  port.fillRect(band);
  UBrush black(UColor::kBlack);
  black.setAlpha(0.7f);
  port.setBrush(black);
  port.fillRect(rect);
  // The wider band is recorded, or erasing would leave the light lines behind.
  addDrawnRect(port, band);
}

void UOverlayDrawing::drawLabel(UDrawPort& port, const char* text, const UPointCoords& point) {
  const char* shown = text ? text : "";
  // The port's target need not be a `UView`; then, or when the view has no scheme, the default
  // scheme is used. With neither, the port keeps its current font.
  auto* view = dynamic_cast<UView*>(&port.getView());
  UScheme* scheme = view ? view->getScheme() : nullptr;
  if (!scheme) scheme = UScheme::getDefault();
  if (scheme) {
    UFont font(scheme->getFont(5));
    font.setMode(0);
    font.setColor(UColor());
    port.setFont(font);
  }
  URectCoords box;
  // Measured after the font is set, since the extent depends on it.
  port.getTextExtent(shown, box);
  const int32_t textHeight = box.height();
  box.left = geometry::sub(box.left, 5);
  box.right = geometry::add(box.right, 5);
  // For a point at 100,100 and text 12 high, the box goes to 115,114. The padding added above is
  // not part of `textHeight`.
  box.moveTo(UPointCoords{geometry::add(point.x, 15), geometry::add(point.y, geometry::add(textHeight, 2))});
  port.setBrushColor(UColor::kWhite);
  port.setPenColor(UColor::kBlack);
  port.fillRect(box);
  port.frameRect(box);
  port.drawTextInRect(shown, box, 0, 0);
  addDrawnRect(port, box);
}

void UOverlayDrawing::refresh(UView* view, const URectCoords& rect, bool immediate) {
  if (!view) return;
  switch (mode) {
    case kTransparentWindow: {
      auto* window = dynamic_cast<UTransparentWindow*>(target);
      // This mode works only with a `UTransparentWindow` as target; with another target, or none,
      // nothing is repainted.
      if (!window) return;
      // `makePort` hands over one reference, which the `CmRef` gives back at the end of the block.
      const CmRef<UDrawPort> port(makePort(view));
      window->drawOverlay(*port, rect);
      return;
    }
    case kInvalidate:
      view->invalidate(rect);
      // Invalidating only marks the area; an immediate refresh also has the native window paint
      // now, if there is one.
      if (immediate)
        if (UView* window = view->getWindow())
          if (const plat::ui::Hwnd handle = window->getTargetWindowHandle()) plat::ui::updateWindow(handle);
      return;
    case kInvalidateOrRedraw:
      if (immediate)
        view->redraw(rect);
      else
        view->invalidate(rect);
      return;
    case kDirect: {
      const CmRef<UDrawPort> port(makePort(view));
      // Inverting a second time restores the pixels, so the rectangle must be the one that was
      // inverted before.
      port->invertRect(rect);
      return;
    }
    default:
      return;
  }
}

void UOverlayDrawing::erase(UView* view, bool immediate) {
  if (drawnRect.isEmpty()) return;
  URectCoords r = drawnRect;
  if (mode == kTransparentWindow && view) {
    const UPointCoords offset = overlayWindowOffset(*view);
    r.offset(geometry::sub(0, offset.x), geometry::sub(0, offset.y));
  }
  refresh(view, r, immediate);
  // Forgotten even when `view` is null and `refresh` did nothing, so a later erase has nothing
  // left to take away.
  drawnRect.setEmpty();
}
