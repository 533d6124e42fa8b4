/*
 * Draws the focus outline as four joined segments in one styled pen, each starting where the last
 * ended and the fourth closing the rectangle at its first corner.
 */
#include "framework/ui/widgets/UPressTracking.h"

#include "framework/ui/graphics/UDrawPort.h"
#include "framework/ui/graphics/UPen.h"

namespace {
constexpr int32_t kFocusOutlinePenStyle = 10;
}  // namespace

void drawFocusOutline(UDrawPort& port, const URectCoords& rect) {
  UPen pen(UColor::named(0));
  pen.setStyle(kFocusOutlinePenStyle);
  port.setPen(pen);
  port.moveTo(UPoint(rect.left, rect.top));
  port.lineTo(UPoint(rect.right, rect.top));
  port.lineTo(UPoint(rect.right, rect.bottom));
  port.lineTo(UPoint(rect.left, rect.bottom));
  port.lineTo(UPoint(rect.left, rect.top));
}
