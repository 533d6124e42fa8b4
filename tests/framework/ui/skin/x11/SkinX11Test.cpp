// A window shaped from a bitmap mask, read back from another connection: the masked corner lies
// outside the X server's bounding shape of the window, before and after the window grows.
#include "tests/framework/ui/windows/X11WindowFixture.h"
// After Xlib.
#include <X11/extensions/shape.h>

#include <vector>

#include "framework/ui/graphics/UBitmap.h"
#include "framework/ui/graphics/UColor.h"
#include "framework/ui/windows/URegion.h"
#include "framework/ui/skin/UShape.h"
#include "framework/ui/windows/UDocWindow.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/x11/X11.h"

namespace {

namespace ui = plat::ui;

constexpr uint32_t kKey = 0x00FF00;

class SkinX11 : public x11_window_test::X11WindowTest {
 protected:
  // Whether the point lies in the window's bounding shape as the server has it.
  bool inBoundingShape(const UWindow* window, int x, int y) const {
    int count = 0, ordering = 0;
    XRectangle* rects = XShapeGetRectangles(other, xidOf(window), ShapeBounding, &count, &ordering);
    bool inside = false;
    for (int i = 0; i < count && !inside; ++i)
      inside = x >= rects[i].x && y >= rects[i].y && x < rects[i].x + rects[i].width && y < rects[i].y + rects[i].height;
    if (rects) XFree(rects);
    return inside;
  }
};

TEST_F(SkinX11, AShapedWindowsMaskedCornerIsOutsideItsBoundingShape) {
  // 8 by 8 with its lower right 3 by 3 in the key colour, attached to the lower right corner.
  std::vector<uint32_t> bits(64, 0x336699);
  for (int y = 5; y < 8; ++y)
    for (int x = 5; x < 8; ++x) bits[static_cast<size_t>(y * 8 + x)] = kKey;
  auto* mask = new UBitmap(ui::createBitmap(8, 8, 1, 32, bits.data()));
  auto* shape = new UShape();
  shape->addRegion(URegion::fromBitmap(*mask, UColor(kKey)), UView::kAttachRight | UView::kAttachBottom, nullptr);
  mask->release();

  auto* window = new UDocWindow(URect(120, 120, 320, 270), UWindow::kResizable, "shaped");
  window->setShape(shape);
  shape->release();
  ASSERT_TRUE(window->open());
  ASSERT_TRUE(pumpUntil([&] { return viewable(window); }));
  ui::x11::sync();
  EXPECT_FALSE(inBoundingShape(window, 199, 149));
  EXPECT_FALSE(inBoundingShape(window, 197, 147));
  EXPECT_TRUE(inBoundingShape(window, 196, 149));
  EXPECT_TRUE(inBoundingShape(window, 0, 0));

  window->setSize(UPointCoords{260, 190});
  ASSERT_TRUE(pumpUntil([&] { return !inBoundingShape(window, 259, 189); }));
  EXPECT_TRUE(inBoundingShape(window, 199, 149)) << "the cut moved with the corner";
  EXPECT_EQ(ui::x11::errorCount(), 0u);
  window->close();
}

}  // namespace
