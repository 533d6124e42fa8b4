// Surfaces of every depth and row order, block transfers with source clipping, stretching with and
// without HALFTONE, colour-keyed and alpha-blended copies, their switches, and scrolling.
#include <cstring>

#include "platform/ui/Headless.h"
#include "tests/platform/ui/DrawingFixture.h"

namespace ui_test {
namespace {

class BlitTest : public DrawingTest {};

// A canvas whose pixel (x, y) is a colour made from x and y.
uint32_t pattern(int32_t x, int32_t y) { return (uint32_t(x * 20 + 5) << 16) | (uint32_t(y * 30 + 7) << 8) | uint32_t(x * 3 + y * 5); }

Canvas& patterned(DrawingTest& t, Canvas& c) {
  (void)t;
  for (int32_t y = 0; y < c.height; ++y) {
    for (int32_t x = 0; x < c.width; ++x) setPixel(c.dc, x, y, Surface::colorRefOf(pattern(x, y)));
  }
  return c;
}

TEST_F(BlitTest, SurfacesOfEveryDepthKeepTheirColoursRowsAndStrides) {
  struct Case {
    int32_t bpp;
    int32_t width;
    int32_t stride;
  };
  const Case cases[] = {{1, 33, 8}, {4, 5, 4}, {8, 3, 4}, {16, 3, 8}, {24, 3, 12}, {32, 3, 12}};
  for (const Case& c : cases) {
    for (const bool bottomUp : {false, true}) {
      std::vector<uint32_t> table;
      if (c.bpp < 16) {
        table = {0x000000, 0xFFFFFF};
        for (uint32_t i = 2; i < (1u << c.bpp); ++i) table.push_back(i * 0x010203u);
      }
      void* bits = nullptr;
      const Hbitmap dib = makeDib(c.width, 4, c.bpp, bottomUp, table, &bits);
      ASSERT_TRUE(dib) << c.bpp;
      Bitmap info;
      ASSERT_TRUE(getObject(dib, info));
      EXPECT_EQ(info.bmBitsPixel, c.bpp);
      EXPECT_EQ(info.bmWidthBytes, c.stride) << c.bpp;
      EXPECT_EQ(info.bmBits, bits);
      const Hdc dc = createCompatibleDC(Hdc());
      const Hbitmap old = selectObject(dc, dib);
      // Row 1 gets white at x = 0, which must land in the memory line the row order says.
      setPixel(dc, 0, 1, rgb(255, 255, 255));
      const int32_t line = bottomUp ? 4 - 1 - 1 : 1;
      const uint8_t* row = static_cast<const uint8_t*>(bits) + size_t(line) * size_t(c.stride);
      EXPECT_NE(row[0], 0) << c.bpp << (bottomUp ? " bottom-up" : " top-down");
      EXPECT_EQ(getPixel(dc, 0, 1), rgb(255, 255, 255));
      // Colours come back as the format holds them: 5 bits a channel at 16, exact above.
      const ColorRef colour = rgb(0x84, 0x42, 0x21);
      setPixel(dc, 2, 2, colour);
      if (c.bpp == 16) {
        EXPECT_EQ(getPixel(dc, 2, 2), rgb(0x84, 0x42, 0x21));  // each channel a multiple of 8 plus its top bits
        uint16_t word;
        std::memcpy(&word, static_cast<const uint8_t*>(bits) + size_t(bottomUp ? 1 : 2) * size_t(c.stride) + 4, 2);
        EXPECT_EQ(word, (0x84 >> 3) << 10 | (0x42 >> 3) << 5 | (0x21 >> 3));
      } else if (c.bpp >= 24) {
        EXPECT_EQ(getPixel(dc, 2, 2), colour);
      } else {
        EXPECT_NE(getPixel(dc, 2, 2), CLR_INVALID);
      }
      EXPECT_EQ(getPixel(dc, c.width, 0), CLR_INVALID) << "outside the bitmap";
      selectObject(dc, old);
      deleteDC(dc);
      deleteObject(dib);
    }
  }
}

TEST_F(BlitTest, CompatibleBitmapsFollowTheirContext) {
  const Hwnd w = topLevel(Rect{0, 0, 20, 20});
  const Hdc window = getDC(w);
  const Hbitmap screenLike = createCompatibleBitmap(window, 8, 8);
  Bitmap info;
  ASSERT_TRUE(getObject(screenLike, info));
  EXPECT_EQ(info.bmBitsPixel, 24);
  EXPECT_EQ(getDeviceCaps(window, BITSPIXEL), 24);
  // A new memory context holds a monochrome bitmap, so what is compatible with it is too.
  const Hdc memory = createCompatibleDC(window);
  const Hbitmap mono = createCompatibleBitmap(memory, 8, 8);
  ASSERT_TRUE(getObject(mono, info));
  EXPECT_EQ(info.bmBitsPixel, 1);
  const Hbitmap old = selectObject(memory, screenLike);
  const Hbitmap again = createCompatibleBitmap(memory, 4, 4);
  ASSERT_TRUE(getObject(again, info));
  EXPECT_EQ(info.bmBitsPixel, 24);
  EXPECT_EQ(info.bmBits, nullptr);
  selectObject(memory, old);
  deleteDC(memory);
  deleteObject(screenLike);
  deleteObject(mono);
  deleteObject(again);
  releaseDC(w, window);
}

TEST_F(BlitTest, TransfersClipTheirSourceToTheSourceBitmap) {
  Canvas& source = patterned(*this, canvas(6, 4, 32));
  for (const int32_t bpp : {24, 32}) {
    Canvas& target = canvas(12, 10, bpp, true, 0x00FF00);
    // The source rectangle reaches 3 columns and 2 rows past the bitmap.
    ASSERT_TRUE(bitBlt(target.dc, 2, 3, 6, 4, source.dc, 3, 2, SRCCOPY));
    Surface expected = solid(12, 10, 0x00FF00);
    for (int32_t y = 0; y < 2; ++y) {
      for (int32_t x = 0; x < 3; ++x) expected.setValue(2 + x, 3 + y, pattern(3 + x, 2 + y));
    }
    EXPECT_TRUE(pixelsEqual(snapshot(target.dc, 12, 10), expected)) << bpp;
    // A negative source origin leaves the leading pixels alone as well.
    ASSERT_TRUE(bitBlt(target.dc, 0, 0, 3, 2, source.dc, -1, -1, SRCCOPY));
    EXPECT_EQ(target.rgbAt(0, 0), 0x00FF00u) << bpp;
    EXPECT_EQ(target.rgbAt(1, 1), pattern(0, 0)) << bpp;
  }
}

TEST_F(BlitTest, OverlappingCopiesWithinOneBitmapReadTheOldPixels) {
  Canvas& c = patterned(*this, canvas(8, 8, 32));
  const Surface before = snapshot(c.dc, 8, 8);
  ASSERT_TRUE(bitBlt(c.dc, 1, 1, 6, 6, c.dc, 0, 0, SRCCOPY));
  for (int32_t y = 1; y < 7; ++y) {
    for (int32_t x = 1; x < 7; ++x) EXPECT_EQ(c.rgbAt(x, y), before.rgbAt(x - 1, y - 1)) << x << "," << y;
  }
}

TEST_F(BlitTest, StretchingByWholeNumbersIsExactAndMirrors) {
  Canvas& source = patterned(*this, canvas(3, 2, 32));
  Canvas& twice = canvas(6, 6, 32, false, 0);
  ASSERT_TRUE(stretchBlt(twice.dc, 0, 0, 6, 4, source.dc, 0, 0, 3, 2, SRCCOPY));
  Canvas& mirrored = canvas(3, 2, 32, false, 0);
  // A negative width runs from x + width to x: pixels 0 to 2 here.
  ASSERT_TRUE(stretchBlt(mirrored.dc, 3, 0, -3, 2, source.dc, 0, 0, 3, 2, SRCCOPY));
  Canvas& halved = canvas(3, 1, 32, false, 0);
  Canvas& wide = patterned(*this, canvas(6, 2, 32));
  ASSERT_TRUE(stretchBlt(halved.dc, 0, 0, 3, 1, wide.dc, 0, 0, 6, 2, SRCCOPY));
  for (int32_t y = 0; y < 4; ++y) {
    for (int32_t x = 0; x < 6; ++x) EXPECT_EQ(twice.rgbAt(x, y), pattern(x / 2, y / 2)) << x << "," << y;
  }
  EXPECT_EQ(twice.rgbAt(0, 4), 0u);
  for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(mirrored.rgbAt(x, 1), pattern(2 - x, 1)) << x;
  // Shrinking takes the source pixel under each destination pixel's centre.
  for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(halved.rgbAt(x, 0), pattern(2 * x + 1, 1)) << x;
}

TEST_F(BlitTest, HalftoneAveragesWhatItShrinks) {
  // Black and white columns shrunk to a third become the grey of their share.
  Canvas& stripes = canvas(12, 6, 32, false, 0xFFFFFF);
  const Hbrush black = createSolidBrush(0);
  for (int32_t x = 0; x < 12; x += 3) fillRect(stripes.dc, Rect{x, 0, x + 1, 6}, black);
  Canvas& small = canvas(4, 2, 24, false, 0);
  setStretchBltMode(small.dc, HALFTONE);
  ASSERT_TRUE(stretchBlt(small.dc, 0, 0, 4, 2, stripes.dc, 0, 0, 12, 6, SRCCOPY));
  EXPECT_TRUE(pixelsNear(snapshot(small.dc, 4, 2), solid(4, 2, 0xAAAAAA), 12, 0.0));
  // Enlarging a smooth ramp stays close to the nearest-pixel picture.
  Canvas& ramp = patterned(*this, canvas(4, 4, 32));
  Canvas& halftone = canvas(12, 12, 32, false, 0);
  Canvas& nearest = canvas(12, 12, 32, false, 0);
  setStretchBltMode(halftone.dc, HALFTONE);
  ASSERT_TRUE(stretchBlt(halftone.dc, 0, 0, 12, 12, ramp.dc, 0, 0, 4, 4, SRCCOPY));
  ASSERT_TRUE(stretchBlt(nearest.dc, 0, 0, 12, 12, ramp.dc, 0, 0, 4, 4, SRCCOPY));
  EXPECT_TRUE(pixelsNear(snapshot(halftone.dc, 12, 12), snapshot(nearest.dc, 12, 12), 20, 0.0));
  // An enormous stretch costs only what shows: the canvas sits at the centre of source pixel (2, 2).
  ASSERT_TRUE(stretchBlt(halftone.dc, -62500, -62500, 100000, 100000, ramp.dc, 0, 0, 4, 4, SRCCOPY));
  EXPECT_TRUE(pixelsNear(snapshot(halftone.dc, 12, 12), solid(12, 12, pattern(2, 2)), 2, 0.0));
  deleteObject(black);
}

TEST_F(BlitTest, TransparentCopiesKeyOnColourAndIgnoreAlpha) {
  constexpr uint32_t kKey = 0xFF00FF;
  Canvas& source = patterned(*this, canvas(4, 4, 32));
  setPixel(source.dc, 1, 1, Surface::colorRefOf(kKey));
  setPixel(source.dc, 2, 1, Surface::colorRefOf(kKey));
  // The key pixel at (2, 1) carries alpha: it is keyed all the same.
  uint32_t* row1 = reinterpret_cast<uint32_t*>(source.bits + 1 * 16);
  row1[2] |= 0x80000000u;
  Canvas& target = canvas(8, 8, 24, false, 0x0000FF);
  ASSERT_TRUE(transparentBlt(target.dc, 1, 1, 4, 4, source.dc, 0, 0, 4, 4, Surface::colorRefOf(kKey)));
  EXPECT_EQ(target.rgbAt(2, 2), 0x0000FFu);
  EXPECT_EQ(target.rgbAt(3, 2), 0x0000FFu);
  EXPECT_EQ(target.rgbAt(1, 1), pattern(0, 0));
  EXPECT_EQ(target.rgbAt(4, 4), pattern(3, 3));
  // Stretched: each source pixel twice as wide, the key still left out.
  Canvas& wide = canvas(8, 4, 24, false, 0x0000FF);
  ASSERT_TRUE(transparentBlt(wide.dc, 0, 0, 8, 4, source.dc, 0, 0, 4, 4, Surface::colorRefOf(kKey)));
  EXPECT_EQ(wide.rgbAt(2, 1), 0x0000FFu);
  EXPECT_EQ(wide.rgbAt(5, 1), 0x0000FFu);
  EXPECT_EQ(wide.rgbAt(7, 1), pattern(3, 1));
}

uint8_t mul(uint32_t a, uint32_t b) { return static_cast<uint8_t>((a * b + 127) / 255); }

TEST_F(BlitTest, AlphaBlendingWithConstantAndPerPixelAlpha) {
  constexpr uint32_t kDst = 0x204080;
  // Constant alpha over an opaque 24-bit source: dst + (src − dst) × a / 255, rounded.
  Canvas& opaque = canvas(2, 1, 24, false, 0xF0C000);
  Canvas& target = canvas(2, 1, 24, false, kDst);
  BlendFunction half{AC_SRC_OVER, 0, 128, 0};
  ASSERT_TRUE(alphaBlend(target.dc, 0, 0, 2, 1, opaque.dc, 0, 0, 2, 1, half));
  const uint32_t expected = (uint32_t((0xF0 * 128 + 0x20 * 127 + 127) / 255) << 16) | (uint32_t((0xC0 * 128 + 0x40 * 127 + 127) / 255) << 8) |
                            uint32_t((0x00 * 128 + 0x80 * 127 + 127) / 255);
  EXPECT_EQ(target.rgbAt(0, 0), expected);

  // Per-pixel premultiplied alpha, with a constant alpha on top.
  Canvas& premultiplied = canvas(3, 1, 32, false, 0);
  auto* px = reinterpret_cast<uint32_t*>(premultiplied.bits);
  px[0] = 0x80402010;  // alpha 128, colour premultiplied
  px[1] = 0x00000000;  // fully clear
  px[2] = 0x40FF8020;  // colour above alpha: saturates instead of wrapping
  Canvas& over = canvas(3, 1, 32, false, kDst);
  BlendFunction perPixel{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  ASSERT_TRUE(alphaBlend(over.dc, 0, 0, 3, 1, premultiplied.dc, 0, 0, 3, 1, perPixel));
  auto blend = [](uint32_t src, uint32_t dst, uint32_t sca) {
    const uint32_t sa = mul(src >> 24, sca);
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
      out |= std::min<uint32_t>(mul(src >> shift & 0xFF, sca) + mul(dst >> shift & 0xFF, 255 - sa), 255) << shift;
    }
    return out;
  };
  EXPECT_EQ(over.rgbAt(0, 0), blend(0x80402010, kDst, 255));
  EXPECT_EQ(over.rgbAt(1, 0), kDst);
  EXPECT_EQ(over.rgbAt(2, 0) >> 16, 0xFFu) << "red saturates at 255";
  EXPECT_EQ(over.rgbAt(2, 0), blend(0x40FF8020, kDst, 255));
  Canvas& faded = canvas(1, 1, 32, false, kDst);
  BlendFunction both{AC_SRC_OVER, 0, 100, AC_SRC_ALPHA};
  ASSERT_TRUE(alphaBlend(faded.dc, 0, 0, 1, 1, premultiplied.dc, 0, 0, 1, 1, both));
  EXPECT_EQ(faded.rgbAt(0, 0), blend(0x80402010, kDst, 100));
  // The destination's alpha composes too in a 32-bit bitmap: a + d × (255 − a) / 255.
  EXPECT_EQ(reinterpret_cast<uint32_t*>(over.bits)[0] >> 24, 128u);
  // Per-pixel alpha needs a 32-bit source.
  EXPECT_FALSE(alphaBlend(target.dc, 0, 0, 1, 1, opaque.dc, 0, 0, 1, 1, perPixel));
}

TEST_F(BlitTest, SwitchesTurnBlendingAndKeyingOff) {
  Canvas& source = canvas(2, 2, 32);
  Canvas& target = canvas(2, 2, 32, false, 0);
  EXPECT_TRUE(alphaBlendAvailable());
  EXPECT_TRUE(transparentBltAvailable());
  headless::setBlendingFunctions(false, false);
  EXPECT_FALSE(alphaBlendAvailable());
  EXPECT_FALSE(transparentBltAvailable());
  EXPECT_FALSE(alphaBlend(target.dc, 0, 0, 2, 2, source.dc, 0, 0, 2, 2, BlendFunction{}));
  EXPECT_FALSE(transparentBlt(target.dc, 0, 0, 2, 2, source.dc, 0, 0, 2, 2, 0));
  EXPECT_EQ(target.rgbAt(0, 0), 0u);
  headless::setBlendingFunctions(true, false);
  EXPECT_TRUE(alphaBlend(target.dc, 0, 0, 2, 2, source.dc, 0, 0, 2, 2, BlendFunction{}));
  EXPECT_EQ(target.rgbAt(0, 0), 0xFFFFFFu);
}

TEST_F(BlitTest, ScrollingMovesPixelsAndReportsWhatItUncovers) {
  Canvas& c = patterned(*this, canvas(10, 8, 32));
  const Surface before = snapshot(c.dc, 10, 8);
  const Rect scroll{1, 1, 9, 7};
  const Hrgn update = createRectRgn(0, 0, 0, 0);
  Rect updateBox;
  ASSERT_TRUE(scrollDC(c.dc, 2, -1, &scroll, nullptr, update, &updateBox));
  // Moved pixels land inside the scrolled rectangle only.
  Surface expected = before;
  for (int32_t y = 1; y < 6; ++y) {
    for (int32_t x = 3; x < 9; ++x) expected.setValue(x, y, before.rgbAt(x - 2, y + 1));
  }
  EXPECT_TRUE(pixelsEqual(snapshot(c.dc, 10, 8), expected));
  // Uncovered: the two left columns and the bottom row of the rectangle.
  const Hrgn left = createRectRgn(1, 1, 3, 7);
  const Hrgn bottom = createRectRgn(1, 6, 9, 7);
  const Hrgn both = createRectRgn(0, 0, 0, 0);
  combineRgn(both, left, bottom, RGN_OR);
  EXPECT_TRUE(equalRgn(update, both));
  EXPECT_EQ(updateBox, (Rect{1, 1, 9, 7}));
  for (Hrgn r : {update, left, bottom, both}) deleteObject(r);
}

}  // namespace
}  // namespace ui_test
