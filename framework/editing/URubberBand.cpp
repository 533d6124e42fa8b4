/*
 * Draws and drags a selection frame, a line or a moving rectangle by inverting pixels, on a view
 * or, without one, on the desktop. track hides the band, works out the new rectangle from the
 * pointer and the flags, and shows it again. Since drawing twice erases, the rectangle may change
 * only while the band is hidden.
 */
#include "framework/editing/URubberBand.h"

#include <algorithm>
#include <utility>

#include "framework/ui/graphics/UDrawPort.h"
#include "framework/ui/graphics/UPen.h"
#include "framework/ui/views/tree/UView.h"
#include "framework/ui/windows/desktop/UDesktop.h"

namespace {

// The pointer's distance from the top-left corner; a move keeps it constant so that the band does
// not jump to the pointer.
UPointCoords bandOffset(const UPointCoords& grab, const URectCoords& rect) {
  return UPointCoords{geometry::sub(grab.x, rect.left), geometry::sub(grab.y, rect.top)};
}

// One axis of an edge drag: the moved edge, the opposite one and their flags. Answers the flags.
uint16_t bandDragEdge(int32_t& low, int32_t& high, bool movesLow, int32_t to, uint16_t flags, uint16_t lowFlag,
                      uint16_t highFlag) {
  (movesLow ? low : high) = to;
  if (low <= high) return flags;
  if (!(flags & URubberBand::kMayCross)) {
    // The edge stops at the opposite one.
    if (movesLow)
      low = high;
    else
      high = low;
    return flags;
  }
  // Keeps low at or below high. With edges 10 and 50, dragging the left one to 70 gives 50 to 70
  // and makes the right edge the moving one; without kMayCross it stops at 50.
  std::swap(low, high);
  // The same physical edge keeps following the pointer, now on the other side.
  return static_cast<uint16_t>((flags & ~(lowFlag | highFlag)) | (movesLow ? highFlag : lowFlag));
}

}  // namespace

URubberBand::URubberBand(UView* v, const URectCoords& r, const UPointCoords& grabPoint, uint16_t flags)
    : view(v), rect(r), anchor(bandOffset(grabPoint, r)), bandFlags(flags) {}

URubberBand::URubberBand(const URectCoords& r, const UPointCoords& grabPoint, uint16_t flags) : rect(r), bandFlags(flags) {
  if (flags & kMove) anchor = bandOffset(grabPoint, r);
}

void URubberBand::update(CmObject*, int32_t) {}

void URubberBand::setRect(const URectCoords& r, const UPointCoords& grabPoint, bool redraw) {
  // Erases with the old rectangle. Without redraw the band should already be hidden, or its old
  // frame cannot be erased.
  if (redraw) hide();
  rect = r;
  if (bandFlags & kMove) anchor = bandOffset(grabPoint, r);
  if (redraw) show();
}

void URubberBand::track(const UPointCoords& point) {
  if (point.isEqual(lastPoint)) {
    if (!visible) show();
    return;
  }
  lastPoint = point;
  hide();
  if (bandFlags & kLine) {
    // Only the end point follows, and it may lie left of or above the start.
    rect.right = point.x;
    rect.bottom = point.y;
  } else if (bandFlags & kMove) {
    const int32_t w = rect.width();
    const int32_t h = rect.height();
    int32_t x = std::max(geometry::sub(point.x, anchor.x), limit.left);
    int32_t y = std::max(geometry::sub(point.y, anchor.y), limit.top);
    // With limits 0 to 200, width 60 and x 180, the band would end at 240, so x becomes 140.
    if (geometry::add(x, w) > limit.right) x = geometry::sub(limit.right, w);
    if (geometry::add(y, h) > limit.bottom) y = geometry::sub(limit.bottom, h);
    rect = URectCoords{x, y, geometry::add(x, w), geometry::add(y, h)};
  } else {
    if (bandFlags & kLeftEdge) bandFlags = bandDragEdge(rect.left, rect.right, true, point.x, bandFlags, kLeftEdge, kRightEdge);
    else if (bandFlags & kRightEdge) bandFlags = bandDragEdge(rect.left, rect.right, false, point.x, bandFlags, kLeftEdge, kRightEdge);
    if (bandFlags & kTopEdge) bandFlags = bandDragEdge(rect.top, rect.bottom, true, point.y, bandFlags, kTopEdge, kBottomEdge);
    else if (bandFlags & kBottomEdge) bandFlags = bandDragEdge(rect.top, rect.bottom, false, point.y, bandFlags, kTopEdge, kBottomEdge);
    rect.left = std::clamp(rect.left, limit.left, limit.right);
    rect.right = std::clamp(rect.right, limit.left, limit.right);
    rect.top = std::clamp(rect.top, limit.top, limit.bottom);
    rect.bottom = std::clamp(rect.bottom, limit.top, limit.bottom);
  }
  show();
}

void URubberBand::show() {
  // An empty band stays marked hidden, so hide has nothing to erase.
  if (!visible && rect.width() == 0 && rect.height() == 0) return;
  draw();
  visible = true;
}

void URubberBand::hide() {
  if (!visible) return;
  draw();
  visible = false;
}

void URubberBand::draw() {
  UDrawPort* port = nullptr;
  if (view) {
    port = new UDrawPort(*view);
  } else if (UDesktop* desktop = UDesktop::getDesktop()) {
    port = UDrawPort::constructOnDisplay(*desktop);
  }
  if (!port) return;
  UPen pen;
  pen.setMode(UPen::kModeNotXor);
  pen.setStyle(UPen::kStyleSolid);
  pen.setWidth(1);
  port->setPen(pen);
  port->setBrushColor(1);
  if (bandFlags & kLine) {
    port->moveTo(rect.topLeft());
    port->lineTo(rect.bottomRight());
  } else {
    port->frameRect(rect);
  }
  port->release();
}
