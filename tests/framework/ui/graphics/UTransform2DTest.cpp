// The 2-D transform: mapping points and rectangles, mapping back with truncating division, a
// factor of 0, building a transform up and copying it.
#include "framework/ui/graphics/UTransform2D.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// Pins down the integer arithmetic of a transform that multiplies a coordinate by its axis factor
// and then adds the offset, and of the inverse, which subtracts the offset before dividing. This
// helper sets the offset in the constructor and the factors through scaleBy, which multiplies the
// initial factors of 1. The tests compare exact edges, so truncation, wrapping and a factor of 0
// all show.
UTransform2D transformOf(int32_t ox, int32_t oy, int32_t sx, int32_t sy) {
  UTransform2D t(UPointCoords{ox, oy});
  t.scaleBy(UPointCoords{sx, sy});
  return t;
}

TEST(UTransform2DTest, MapsAndMapsBackItsTableOfCases) {
  struct Case {
    int32_t ox, oy, sx, sy;
    URectCoords rect, mapped, back;
  };
  // In the second row 3 * 2 + 10 gives 16, and (16 - 10) / 2 leads back to 3. The row with factor
  // -1 maps left 1 to 4 and right 2 to 3: the edges cross and are not put back in order.
  const Case cases[] = {
      {10, 20, 1, 1, {0, 0, 5, 5}, {10, 20, 15, 25}, {0, 0, 5, 5}},
      {10, 0, 2, 1, {3, 0, 3, 0}, {16, 0, 16, 0}, {3, 0, 3, 0}},
      {0, 0, 3, 2, {-2, 1, 4, 5}, {-6, 2, 12, 10}, {-2, 1, 4, 5}},
      {5, 5, -1, 1, {1, 1, 2, 2}, {4, 6, 3, 7}, {1, 1, 2, 2}},
      {0, 0, 1, 1, {7, -7, 0, 0}, {7, -7, 0, 0}, {7, -7, 0, 0}},
  };
  for (const Case& c : cases) {
    const UTransform2D t = transformOf(c.ox, c.oy, c.sx, c.sy);
    URectCoords r = c.rect;
    t.transformRect(r);
    EXPECT_TRUE(r.isEqual(c.mapped)) << r.left << " " << r.top << " " << r.right << " " << r.bottom;
    t.inverseTransformRect(r);
    EXPECT_TRUE(r.isEqual(c.back)) << r.left << " " << r.top << " " << r.right << " " << r.bottom;
  }
  UPointCoords p{3, 4};
  transformOf(10, 0, 2, 1).transformPoint(p);
  EXPECT_TRUE(p.isEqual(UPointCoords{16, 4}));
}

TEST(UTransform2DTest, MappingBackTruncatesTowardsZeroAndLeavesFactorZeroAlone) {
  URectCoords r{17, -7, 16, 0};
  transformOf(0, 0, 3, 2).inverseTransformRect(r);
  EXPECT_TRUE(r.isEqual(URectCoords{5, -3, 5, 0})) << "17 / 3 and -7 / 2 truncate";

  // A factor of 0 maps everything to the offset. The inverse cannot divide by it, so 13 becomes 13
  // - 10 = 3.
  const UTransform2D flat = transformOf(10, 20, 0, 0);
  URectCoords mapped{3, 4, 5, 6};
  flat.transformRect(mapped);
  EXPECT_TRUE(mapped.isEqual(URectCoords{10, 20, 10, 20}));
  URectCoords back{13, 24, 15, 26};
  flat.inverseTransformRect(back);
  EXPECT_TRUE(back.isEqual(URectCoords{3, 4, 5, 6})) << "only the offset is taken off";

  // Coordinates wrap at 32 bits rather than overflow.
  URectCoords extreme{INT32_MAX, INT32_MIN, 0, 0};
  transformOf(1, -1, 1, 1).transformRect(extreme);
  EXPECT_EQ(extreme.left, INT32_MIN);
  EXPECT_EQ(extreme.top, INT32_MAX);
  URectCoords divided{INT32_MIN, 0, 0, 0};
  // INT32_MIN / -1 has no 32-bit result and would be undefined as a plain division; the answer
  // wraps to INT32_MIN.
  transformOf(0, 0, -1, 1).inverseTransformRect(divided);
  EXPECT_EQ(divided.left, INT32_MIN);
}

TEST(UTransform2DTest, BuildsUpResetsAndCopies) {
  UTransform2D t;
  EXPECT_EQ(t.getScaleX(), 1);
  EXPECT_EQ(t.getOffsetX(), 0);
  t.translate(UPointCoords{3, 4});
  t.translate(UPointCoords{1, -1});
  t.scaleBy(UPointCoords{2, 3});
  t.scaleBy(UPointCoords{2, 1});
  // Offsets add up, 3 + 1 and 4 - 1, and later scaling leaves them alone; factors multiply, 2 * 2
  // and 3 * 1.
  EXPECT_EQ(t.getOffsetX(), 4);
  EXPECT_EQ(t.getOffsetY(), 3);
  EXPECT_EQ(t.getScaleX(), 4);
  EXPECT_EQ(t.getScaleY(), 3);
  CmRef<CmObject> clone(t.clone());
  auto* copy = static_cast<UTransform2D*>(clone.get());
  EXPECT_EQ(copy->getOffsetY(), 3);
  EXPECT_EQ(copy->getScaleX(), 4);
  t.reset();
  EXPECT_EQ(t.getOffsetX(), 0);
  EXPECT_EQ(t.getOffsetY(), 0);
  EXPECT_EQ(t.getScaleX(), 1);
  EXPECT_EQ(t.getScaleY(), 1);
  EXPECT_EQ(copy->getScaleY(), 3);
}

}  // namespace
