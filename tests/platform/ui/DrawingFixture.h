// Drawing tests on the headless layer: canvases (DIB sections in memory contexts), snapshots,
// exact and tolerant pixel comparisons that leave PNGs of a failure behind, golden pictures.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "platform/ui/Gdi.h"
#include "platform/ui/Surface.h"
#include "tests/platform/ui/HeadlessFixture.h"

namespace ui_test {

// A DIB section selected into its own memory context.
struct Canvas {
  Hdc dc;
  Hbitmap bitmap;
  Hbitmap previous;
  uint8_t* bits = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  int32_t bitsPerPixel = 32;

  uint32_t rgbAt(int32_t x, int32_t y) const { return Surface::pixelOf(getPixel(dc, x, y)); }
};

// Every test ends with all the GDI objects it made freed again.
class DrawingTest : public HeadlessTest {
 protected:
  void TearDown() override;
  // Filled with `fill` (0x00RRGGBB) unless the depth is below 16.
  Canvas& canvas(int32_t width, int32_t height, int32_t bitsPerPixel = 32, bool bottomUp = false, uint32_t fill = 0xFFFFFF);
  void release(Canvas& c);

  std::deque<Canvas> canvases;
};

Hbitmap makeDib(int32_t width, int32_t height, int32_t bitsPerPixel, bool bottomUp, const std::vector<uint32_t>& table, void** bits);
// The context's pixels as 0x00RRGGBB in a 32-bit top-down surface.
Surface snapshot(Hdc dc, int32_t width, int32_t height);
Surface solid(int32_t width, int32_t height, uint32_t rgb);

::testing::AssertionResult pixelsEqual(const Surface& actual, const Surface& expected);
// A pixel differs when one of its channels is off by more than `delta`; at most `share` of the
// pixels may differ.
::testing::AssertionResult pixelsNear(const Surface& actual, const Surface& expected, int32_t delta, double share);
// Against tests/data/golden/<name>.png; VARNIX_UPDATE_GOLDEN=1 rewrites the file instead.
::testing::AssertionResult matchesGolden(const Surface& actual, const std::string& name, int32_t delta, double share);

std::string testData(const std::string& relative);

}  // namespace ui_test
