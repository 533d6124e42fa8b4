// The GDI device on a memory context, exact pixels: lazy objects, the line and frame rules, clips,
// pattern tiling, segments, and the software blend against the layer's.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/ui/graphics/UPhysicalDrawDevice.h"
#include "platform/ui/Headless.h"
#include "tests/framework/ui/graphics/DeviceCanvas.h"
#include "tests/framework/ui/graphics/GraphicsFixture.h"

namespace graphics_test {
namespace {

using DeviceTest = GraphicsTest;

// Draws through the device onto small canvases that start out white, then reads single pixels back
// to see which were set and which stayed untouched. The tests also watch state the device keeps
// between calls, such as its position, its brush and the clip it believes is selected. The blend
// tests run in software or through the platform by flipping a process-wide switch, and their
// fixture resets that switch and the shared scratch bitmaps afterwards.
UPen pen(int32_t width, int16_t style = UPen::kStyleSolid) {
  UPen p(0);
  p.setWidth(width);
  p.setStyle(style);
  return p;
}

struct LineCase {
  const char* name;
  UPen pen;
  UPointCoords from, to;
  std::vector<UPointCoords> black;
  std::vector<UPointCoords> white;
};

TEST_F(DeviceTest, LinesAndFramesSetExactlyTheirPixels) {
  // A pen of width 1 paints its end point, while the wide pens stop at 19 on the way to 20. Dots
  // are counted from the line's start even when it lies off the canvas: from -3, x = 1 and 3 are 4
  // and 6 steps along and black, while 0, 2 and 4 are an odd number of steps along and stay white.
  const std::vector<LineCase> cases = {
      {"vertical down", pen(1), {5, 5}, {5, 10}, {{5, 5}, {5, 7}, {5, 10}}, {{5, 4}, {5, 11}}},
      {"vertical up", pen(1), {5, 10}, {5, 5}, {{5, 5}, {5, 10}}, {{5, 4}, {5, 11}}},
      {"horizontal", pen(1), {2, 3}, {8, 3}, {{2, 3}, {8, 3}}, {{1, 3}, {9, 3}}},
      // Wide pens end flat at the end point, not a pixel past it.
      {"width 3", pen(3), {10, 10}, {20, 10}, {{10, 10}, {19, 10}, {15, 11}}, {{9, 10}, {20, 10}, {21, 10}}},
      {"width 2", pen(2), {10, 10}, {20, 10}, {{10, 10}, {19, 10}}, {{8, 10}}},
      {"dotted from outside", pen(1, UPen::kStyleDotted), {-3, 0}, {4, 0}, {{1, 0}, {3, 0}}, {{0, 0}, {2, 0}, {4, 0}}},
      {"dotted diagonal", pen(1, UPen::kStyleDotted), {10, 0}, {0, 10}, {{10, 0}, {0, 10}}, {}},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    DeviceCanvas canvas(32, 32);
    canvas.device->setPen(c.pen);
    canvas.device->moveTo(c.from);
    canvas.device->lineTo(c.to);
    for (const UPointCoords& p : c.black) EXPECT_TRUE(canvas.isBlack(p.x, p.y)) << p.x << " " << p.y;
    for (const UPointCoords& p : c.white) EXPECT_EQ(canvas.rgb(p.x, p.y), 0xFFFFFFu) << p.x << " " << p.y;
    // The position moves to the requested end even where that pixel was left unpainted, as with
    // the wide pens.
    EXPECT_EQ(canvas.device->getPosition().x, c.to.x);
  }

  DeviceCanvas canvas(16, 16);
  canvas.device->setPenColor(0);
  // The right and bottom edges are exclusive: 0 to 10 puts the frame on pixels 0 and 9, and the
  // inside stays unfilled.
  canvas.device->frameRect(URectCoords{0, 0, 10, 10});
  for (const UPointCoords p : {UPointCoords{0, 0}, UPointCoords{9, 0}, UPointCoords{9, 9}, UPointCoords{0, 9}, UPointCoords{5, 9}})
    EXPECT_TRUE(canvas.isBlack(p.x, p.y)) << p.x << " " << p.y;
  for (const UPointCoords p : {UPointCoords{10, 0}, UPointCoords{0, 10}, UPointCoords{5, 5}})
    EXPECT_EQ(canvas.rgb(p.x, p.y), 0xFFFFFFu) << p.x << " " << p.y;
}

TEST_F(DeviceTest, OneBrushMakesOnePlatformBrushAndAPatternChangeMakesNone) {
  DeviceCanvas canvas(40, 40);
  CmRef<UDIBitmap> pattern = solidDib(16, 16, 24, 0x00FF00);
  CmRef<UDIBitmap> other = solidDib(16, 16, 24, 0x0000FF);
  canvas.device->setBrush(UBrush(UColor::kRed));
  canvas.device->fillRect(URectCoords{0, 0, 5, 5});
  // The baseline is taken after the first fill, since platform objects are made on first use and
  // not when the brush is set.
  const size_t afterFirst = plat::ui::headless::countGdiObjects();
  canvas.device->fillRect(URectCoords{5, 5, 10, 10});
  EXPECT_EQ(plat::ui::headless::countGdiObjects(), afterFirst);
  // The pattern is changed in place through the device's own brush, so the next fill has to notice
  // it without a setBrush call.
  canvas.device->getBrush().setPatternBitmap(pattern.get());
  canvas.device->fillRect(URectCoords{0, 0, 5, 5});
  canvas.device->getBrush().setPatternBitmap(other.get());
  canvas.device->fillRect(URectCoords{0, 0, 5, 5});
  EXPECT_EQ(plat::ui::headless::countGdiObjects(), afterFirst);
  EXPECT_EQ(canvas.rgb(7, 7), 0xFF0000u);
  EXPECT_EQ(canvas.rgb(2, 2), 0x0000FFu);
}

TEST_F(DeviceTest, APatternTilesExactlyItsRectangle) {
  DeviceCanvas canvas(32, 32);
  CmRef<UDIBitmap> pattern = solidDib(16, 16, 24, 0x00FF00);
  // A marker in each tile's top-left corner shows where the tiles start.
  pattern->getRow(0)[0] = 0;
  pattern->getRow(0)[1] = 0;
  // Pixel bytes run blue, green, red, so 0, 0, 0xFF is a red marker on the green tile.
  pattern->getRow(0)[2] = 0xFF;
  canvas.device->setBrush(UBrush(pattern.get()));
  // 20 is not a multiple of the tile's 16, so the second tile is cut after 4 pixels in both
  // directions.
  canvas.device->fillRect(URectCoords{0, 0, 20, 20});
  EXPECT_EQ(canvas.rgb(0, 0), 0xFF0000u);
  EXPECT_EQ(canvas.rgb(16, 16), 0xFF0000u);
  EXPECT_EQ(canvas.rgb(16, 0), 0xFF0000u);
  EXPECT_EQ(canvas.rgb(19, 19), 0x00FF00u);
  EXPECT_EQ(canvas.rgb(20, 19), 0xFFFFFFu);
  EXPECT_EQ(canvas.rgb(19, 20), 0xFFFFFFu);
}

TEST_F(DeviceTest, AnEmptyClipIsStoredOrderedAndStopsAllDrawing) {
  DeviceCanvas canvas(16, 16);
  canvas.device->setClipRect(URectCoords{10, 10, 5, 20});
  URectCoords stored;
  canvas.device->getClipRect(stored);
  // The left edge 10 is pulled down to the right edge 5, which leaves zero width; swapping the two
  // would have opened a clip from 5 to 10.
  EXPECT_TRUE(stored.isEqual(URectCoords{5, 10, 5, 20}));
  canvas.device->setBrush(UBrush(0));
  canvas.device->fillRect(URectCoords{0, 0, 16, 16});
  canvas.device->setPenColor(0);
  canvas.device->frameRect(URectCoords{0, 0, 16, 16});
  canvas.device->invertRect(URectCoords{0, 0, 16, 16});
  // The clip is opened wide again so that it cannot be what keeps the text away.
  canvas.device->setClipRect(URectCoords{-100, -100, 100, 100});
  // Text far outside the coordinate range the context takes is not drawn.
  canvas.device->drawString("M", UPointCoords{40000, 12});
  for (int32_t y = 0; y < 16; y += 3)
    for (int32_t x = 0; x < 16; x += 3) EXPECT_EQ(canvas.rgb(x, y), 0xFFFFFFu) << x << " " << y;
}

TEST_F(DeviceTest, LineSegmentsDrawOnlyWholeSegments) {
  DeviceCanvas canvas(16, 16);
  canvas.device->setPenColor(0);
  // A segment takes four integers, x and y of both ends. Ten integers make two segments, and the
  // leftover pair (0, 6) must leave no mark.
  int32_t coordinates[10] = {0, 2, 8, 2, 0, 4, 8, 4, 0, 6};
  canvas.device->drawLineSegments(coordinates, 10);
  EXPECT_TRUE(canvas.isBlack(3, 2));
  EXPECT_TRUE(canvas.isBlack(3, 4));
  for (int32_t y : {0, 6, 8}) EXPECT_EQ(canvas.rgb(0, y), 0xFFFFFFu) << y;
}

TEST_F(DeviceTest, TheClipIsAppliedOnceUntilItChangesOrIsMarkedStale) {
  DeviceCanvas canvas(16, 16);
  canvas.device->setPenColor(0);
  canvas.device->setClipRect(URectCoords{0, 0, 8, 16});
  canvas.device->moveTo(UPointCoords{0, 1});
  canvas.device->lineTo(UPointCoords{15, 1});
  EXPECT_TRUE(canvas.device->getCache().appliedClip.isEqual(URectCoords{0, 0, 8, 16}));
  EXPECT_EQ(canvas.rgb(10, 1), 0xFFFFFFu);
  // Someone else resets the context: the device still believes its clip is selected.
  plat::ui::selectClipRgn(canvas.device->getHDC(), plat::ui::Hrgn{});
  canvas.device->moveTo(UPointCoords{0, 3});
  canvas.device->lineTo(UPointCoords{15, 3});
  // The line now reaches x = 10, past the clip's edge at 8: the cached clip still equals the
  // wanted one, so the device did not select it again.
  EXPECT_TRUE(canvas.isBlack(10, 3));
  // Marking the clip stale makes the next drawing call select it again although its rectangle has
  // not changed.
  canvas.device->markClipStale();
  canvas.device->moveTo(UPointCoords{0, 5});
  canvas.device->lineTo(UPointCoords{15, 5});
  EXPECT_EQ(canvas.rgb(10, 5), 0xFFFFFFu);
  EXPECT_TRUE(canvas.isBlack(5, 5));
}

// --- Blending ---------------------------------------------------------------------------------------

class BlendTest : public GraphicsTest {
 protected:
  void TearDown() override {
    plat::ui::headless::setBlendingFunctions(true, true);
    UPhysicalDrawDevice::releaseScratchBitmaps();
    GraphicsTest::TearDown();
  }
  // Blends `source` over a white canvas at `alpha` and answers the pixel at (1, 1).
  static uint32_t blendOverWhite(UBitmap& source, int32_t alpha, bool platform) {
    plat::ui::headless::setBlendingFunctions(platform, true);
    DeviceCanvas canvas(8, 8);
    canvas.device->drawBitmapBlended(&source, URectCoords{0, 0, 4, 4}, URectCoords{0, 0, 4, 4}, alpha, 4);
    return canvas.rgb(1, 1);
  }
};

int channelOf(uint32_t rgb, int shift) { return static_cast<int>((rgb >> shift) & 0xFF); }

TEST_F(BlendTest, TheSoftwareBlendFollowsItsFormulasAndSaturates) {
  CmRef<UDIBitmap> rgb = solidDib(4, 4, 24, 0xC86432);
  const uint32_t soft = blendOverWhite(*rgb, 128, false);
  // The weights 128 and 127 add up to 255 but the sum is divided by 256. For red, 128 * 200 + 127
  // * 255 = 57985, and shifting right by 8 gives 226.
  EXPECT_EQ(channelOf(soft, 16), (128 * 0xC8 + 127 * 255) >> 8);
  EXPECT_EQ(channelOf(soft, 8), (128 * 0x64 + 127 * 255) >> 8);
  EXPECT_EQ(channelOf(soft, 0), (128 * 0x32 + 127 * 255) >> 8);

  // Colour above its alpha (as greyed 32-bit pixels have): the sum passes 255.
  CmRef<UDIBitmap> bright(new UDIBitmap(UPointCoords{4, 4}, 32, nullptr));
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 4; ++x) {
      uint8_t* p = bright->getRow(y) + 4 * x;
      p[0] = p[1] = p[2] = 250;
      p[3] = 10;
    }
  EXPECT_EQ(blendOverWhite(*bright, 255, false), 0xFFFFFFu);

  // The platform's blend gives the same pixels within 2.
  for (UDIBitmap* source : {rgb.get(), bright.get()}) {
    for (int32_t alpha : {64, 128, 255}) {
      // The same source and alpha go through both paths, each on its own white canvas, so neither
      // result feeds the other.
      const uint32_t a = blendOverWhite(*source, alpha, false), b = blendOverWhite(*source, alpha, true);
      for (int shift : {0, 8, 16}) EXPECT_NEAR(channelOf(a, shift), channelOf(b, shift), 2) << alpha;
    }
  }
}

TEST_F(BlendTest, TheScratchBitmapsOnlyGrow) {
  plat::ui::headless::setBlendingFunctions(false, true);
  CmRef<UDIBitmap> source = solidDib(30, 30, 24, 0x000000);
  DeviceCanvas canvas(40, 40);
  canvas.device->drawBitmapBlended(source.get(), URectCoords{0, 0, 20, 4}, URectCoords{0, 0, 20, 4}, 128, 4);
  canvas.device->drawBitmapBlended(source.get(), URectCoords{0, 0, 4, 20}, URectCoords{0, 0, 4, 20}, 128, 4);
  // The second, taller blend kept the first one's width: the wide blend still lands whole.
  canvas.device->drawBitmapBlended(source.get(), URectCoords{0, 0, 20, 20}, URectCoords{0, 20, 20, 40}, 255, 4);
  EXPECT_TRUE(canvas.isBlack(19, 39));
  // (15, 2) belongs to the first blend alone: black at 128 leaves 127 * 255 >> 8 = 126 of the
  // white.
  EXPECT_EQ(channelOf(canvas.rgb(15, 2), 0), (127 * 255) >> 8);
}

}  // namespace
}  // namespace graphics_test
