// Region objects and clipping: combinations, offsets, tests, and clip regions cutting drawing.
#include "tests/platform/ui/DrawingFixture.h"

namespace ui_test {
namespace {

class RegionTest : public DrawingTest {};

TEST_F(RegionTest, CombinationsGiveExactRectangles) {
  const Hrgn a = createRectRgn(0, 0, 10, 10);
  const Hrgn b = createRectRgn(5, 5, 15, 15);
  const Hrgn out = createRectRgn(0, 0, 0, 0);
  struct Case {
    int32_t mode;
    int32_t complexity;
    std::vector<Rect> rects;
  };
  // The rectangles are compared in order and by their exact split: bands from top to bottom, and
  // left to right within a band. For RGN_OR, rows 0 to 4 belong to a alone, rows 5 to 9 span both
  // squares from 0 to 15, and rows 10 to 14 belong to b alone.
  const Case cases[] = {
      {RGN_AND, SIMPLEREGION, {{5, 5, 10, 10}}},
      {RGN_OR, COMPLEXREGION, {{0, 0, 10, 5}, {0, 5, 15, 10}, {5, 10, 15, 15}}},
      {RGN_DIFF, COMPLEXREGION, {{0, 0, 10, 5}, {0, 5, 5, 10}}},
      {RGN_XOR, COMPLEXREGION, {{0, 0, 10, 5}, {0, 5, 5, 10}, {10, 5, 15, 10}, {5, 10, 15, 15}}},
      {RGN_COPY, SIMPLEREGION, {{0, 0, 10, 10}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(combineRgn(out, a, b, c.mode), c.complexity) << c.mode;
    EXPECT_EQ(regionRects(out), c.rects) << c.mode;
  }
  // Disjoint intersection is empty; offsetting moves every rectangle.
  const Hrgn far = createRectRgn(20, 20, 30, 30);
  EXPECT_EQ(combineRgn(out, a, far, RGN_AND), NULLREGION);
  // The intersection above left out empty, so it is filled with the union again before being
  // moved.
  combineRgn(out, a, b, RGN_OR);
  EXPECT_EQ(offsetRgn(out, -5, 3), COMPLEXREGION);
  EXPECT_EQ(regionRects(out), (std::vector<Rect>{{-5, 3, 5, 8}, {-5, 8, 10, 13}, {0, 13, 10, 18}}));
  Rect box;
  EXPECT_EQ(getRgnBox(out, box), COMPLEXREGION);
  EXPECT_EQ(box, (Rect{-5, 3, 10, 18}));
  EXPECT_TRUE(ptInRegion(out, -5, 3));
  EXPECT_FALSE(ptInRegion(out, 5, 3)) << "right edges are outside";
  // This rectangle meets the middle band {-5, 8, 10, 13} at x 8 to 9 in row 8. The next one lies
  // inside the bounding box but touches no band: the top band ends at x = 5 and the middle one
  // starts at y = 8.
  EXPECT_TRUE(rectInRegion(out, Rect{8, 0, 20, 9}));
  EXPECT_FALSE(rectInRegion(out, Rect{5, 3, 10, 8}));
  EXPECT_TRUE(setRectRgn(out, 10, 10, 0, 0));
  EXPECT_TRUE(equalRgn(out, a)) << "corners are put in order";
  for (Hrgn r : {a, b, out, far}) deleteObject(r);
}

// The whole bitmap, whatever the clip (getPixel answers only inside it).
Surface unclipped(const Canvas& c) {
  const Hrgn saved = createRectRgn(0, 0, 0, 0);
  // A result of 1 means that a clip region was set and copied into saved. Otherwise there is
  // nothing to put back, and selecting the empty saved region would block all later drawing.
  const bool had = getClipRgn(c.dc, saved) == 1;
  selectClipRgn(c.dc, Hrgn());
  Surface out = snapshot(c.dc, c.width, c.height);
  if (had) selectClipRgn(c.dc, saved);
  deleteObject(saved);
  return out;
}

TEST_F(RegionTest, ClipRegionsLimitEveryKindOfDrawing) {
  Canvas& source = canvas(10, 10, 32, false, 0x00FF00);
  Canvas& c = canvas(10, 10, 32, false, 0xFFFFFF);
  // The two parts leave columns 4 to 6 uncovered, and r spans just rows 2 to 4, so drawing that
  // ignores the clip shows up between and around them.
  const Hrgn l = createRectRgn(0, 0, 4, 10);
  const Hrgn r = createRectRgn(7, 2, 10, 5);
  const Hrgn both = createRectRgn(0, 0, 0, 0);
  combineRgn(both, l, r, RGN_OR);
  EXPECT_EQ(selectClipRgn(c.dc, both), COMPLEXREGION);
  deleteObject(both);  // the context keeps its own copy
  const Hbrush red = createSolidBrush(rgb(255, 0, 0));
  fillRect(c.dc, Rect{0, 0, 10, 10}, red);
  Surface expected = solid(10, 10, 0xFFFFFF);
  expected.fill(Rect{0, 0, 4, 10}, 0xFF0000);
  expected.fill(Rect{7, 2, 10, 5}, 0xFF0000);
  EXPECT_TRUE(pixelsEqual(unclipped(c), expected));
  // Lines and transfers are cut the same way; excluding a rectangle punches a hole.
  excludeClipRect(c.dc, 1, 1, 3, 3);
  ASSERT_TRUE(bitBlt(c.dc, 0, 0, 10, 10, source.dc, 0, 0, SRCCOPY));
  expected.fill(Rect{0, 0, 4, 10}, 0x00FF00);
  expected.fill(Rect{7, 2, 10, 5}, 0x00FF00);
  // The hole is painted last because its pixels keep the red of the earlier fill while the rest of
  // the clip turns green.
  expected.fill(Rect{1, 1, 3, 3}, 0xFF0000);
  EXPECT_TRUE(pixelsEqual(unclipped(c), expected));
  Rect box;
  EXPECT_EQ(getClipBox(c.dc, box), COMPLEXREGION);
  // The box spans both parts and ignores the hole and the gap, so it equals the whole bitmap
  // although the clip is complex.
  EXPECT_EQ(box, (Rect{0, 0, 10, 10}));
  EXPECT_EQ(getPixel(c.dc, 5, 5), CLR_INVALID) << "outside the clip";
  const Hrgn copy = createRectRgn(0, 0, 0, 0);
  EXPECT_EQ(getClipRgn(c.dc, copy), 1);
  // Point (8, 3) lies in the right-hand part; (2, 2) lies in the excluded hole.
  EXPECT_TRUE(ptInRegion(copy, 8, 3));
  EXPECT_FALSE(ptInRegion(copy, 2, 2));
  // Removing the clip region gives the whole bitmap back.
  selectClipRgn(c.dc, Hrgn());
  EXPECT_EQ(getClipRgn(c.dc, copy), 0);
  EXPECT_EQ(getClipBox(c.dc, box), SIMPLEREGION);
  EXPECT_EQ(box, (Rect{0, 0, 10, 10}));
  // An empty clip draws nothing.
  intersectClipRect(c.dc, 5, 5, 5, 9);
  // The clip from x = 5 to x = 5 has no width, so this fill must leave the green and red picture
  // as it was.
  fillRect(c.dc, Rect{0, 0, 10, 10}, red);
  EXPECT_TRUE(pixelsEqual(unclipped(c), expected));
  for (Hrgn h : {l, r, copy}) deleteObject(h);
  deleteObject(red);
}

TEST_F(RegionTest, ShapedRegionsAndInvalidation) {
  const Hrgn round = createEllipticRgn(0, 0, 10, 10);
  EXPECT_TRUE(ptInRegion(round, 5, 5));
  EXPECT_FALSE(ptInRegion(round, 0, 0));
  Rect box;
  getRgnBox(round, box);
  EXPECT_EQ(box, (Rect{0, 0, 10, 10}));
  const Hrgn corners = createRoundRectRgn(0, 0, 20, 10, 6, 6);
  // Point (10, 0) is on the straight part of the top edge, while (0, 0) is cut off by the 6 × 6
  // corner ellipse.
  EXPECT_TRUE(ptInRegion(corners, 10, 0));
  EXPECT_FALSE(ptInRegion(corners, 0, 0));
  // Invalidating a region adds just its pixels to the window's update area.
  const Hwnd w = topLevel(Rect{0, 0, 40, 40});
  // Messages from creating the window are handled first, so that the update rectangle below comes
  // from the region alone.
  pump();
  ASSERT_TRUE(invalidateRgn(w, round, false));
  Rect update;
  EXPECT_TRUE(getUpdateRect(w, &update, false));
  // The update rectangle is the bounding box of the round region, not its exact shape.
  EXPECT_EQ(update, (Rect{0, 0, 10, 10}));
  deleteObject(round);
  deleteObject(corners);
  // A null rectangle validates the whole client area, so no paint request stays pending after the
  // test.
  validateRect(w, nullptr);
}

}  // namespace
}  // namespace ui_test
