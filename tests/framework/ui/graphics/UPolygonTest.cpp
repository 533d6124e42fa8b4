// Polygons: growth, the rectangle outline, bounds that only widen, moving, and the archive form
// with the counts it refuses.
#include "framework/ui/graphics/UPolygon.h"

#include <gtest/gtest.h>

#include <climits>

#include "framework/core/ClassInfo.h"
#include "tests/framework/ui/graphics/GraphicsFixture.h"

namespace graphics_test {
namespace {

// Checks a polygon that keeps its points as a flat run of integers, x then y, and counts and grows
// in integers rather than points. Its bounds are separate state: adding points widens them, while
// clearing, moving and loading do not recompute them. Archive tests save and reload the run in
// both byte orders and then feed in counts that must be refused.
class UPolygonTest : public GraphicsTest {};

std::vector<int32_t> pointsOf(const UPolygon& polygon) {
  return std::vector<int32_t>(polygon.getPoints(), polygon.getPoints() + polygon.getCount());
}

TEST_F(UPolygonTest, GrowsBy512IntegersWhenFull) {
  UPolygon polygon(48);
  EXPECT_EQ(polygon.getCapacity(), 48);
  EXPECT_EQ(polygon.getCount(), 0);
  // 24 points are 48 integers and fill the buffer exactly without growing it. The next point
  // forces growth to 48 + 512 = 560, and the points already stored must survive the move.
  for (int32_t i = 0; i < 24; ++i) polygon.addPoint(UPointCoords{i, -i});
  EXPECT_EQ(polygon.getCapacity(), 48);
  polygon.addPoint(UPointCoords{24, -24});
  EXPECT_EQ(polygon.getCapacity(), 560);
  ASSERT_EQ(polygon.getPointCount(), 25);
  for (int32_t i = 0; i < 25; ++i) EXPECT_TRUE(polygon.pointAt(i).isEqual(UPointCoords{i, -i})) << i;

  CmRef<CmObject> made(ClassRegistry::createByName("UPolygon"));
  ASSERT_TRUE(made);
  EXPECT_EQ(static_cast<UPolygon*>(made.get())->getCapacity(), 48);
  UPolygon none(0);
  none.addPoint(UPointCoords{1, 1});
  EXPECT_EQ(none.getCapacity(), 512);
}

TEST_F(UPolygonTest, RectanglesAreClosedOutlinesAndBoundsOnlyWiden) {
  UPolygon polygon;
  // Empty bounds are inside out, with left and top large and right and bottom small, so the first
  // point added sets both sides of each axis.
  const URect empty = polygon.bounds();
  EXPECT_TRUE(empty.isEqual(URectCoords{32000, 32000, -32000, -32000}));
  polygon.setRectangle(URectCoords{0, 0, 10, 5});
  EXPECT_EQ(pointsOf(polygon), (std::vector<int32_t>{0, 0, 10, 0, 10, 5, 0, 5, 0, 0}));
  EXPECT_TRUE(polygon.bounds().isEqual(URectCoords{0, 0, 10, 5}));

  polygon.clear();
  EXPECT_EQ(polygon.getCount(), 0);
  EXPECT_TRUE(polygon.bounds().isEqual(URectCoords{0, 0, 10, 5})) << "clearing keeps the bounds";
  polygon.setStartPoint(UPointCoords{-3, 2});
  EXPECT_EQ(pointsOf(polygon), (std::vector<int32_t>{-3, 2}));
  EXPECT_TRUE(polygon.bounds().isEqual(URectCoords{-3, 0, 10, 5})) << "a start point widens, never resets";

  polygon.addPoint(UPointCoords{1, 1});
  // (-3, 2) moves to (2, 1) and (1, 1) to (6, 0).
  polygon.offset(5, -1);
  EXPECT_EQ(pointsOf(polygon), (std::vector<int32_t>{2, 1, 6, 0}));
  polygon.offsetBy(UPointCoords{INT32_MAX, 0});
  // 2 + INT32_MAX is one past INT32_MIN once it wraps around.
  EXPECT_EQ(polygon.pointAt(0).x, INT32_MIN + 1) << "coordinates wrap";
  EXPECT_TRUE(polygon.bounds().isEqual(URectCoords{-3, 0, 10, 5})) << "moving keeps the bounds";
  polygon.setBounds(URectCoords{1, 2, 3, 4});
  EXPECT_TRUE(polygon.bounds().isEqual(URectCoords{1, 2, 3, 4}));

  // The copy takes over the bounds set by hand, which no longer match the points, so they must be
  // copied and not worked out again.
  UPolygon copy(polygon);
  EXPECT_EQ(pointsOf(copy), pointsOf(polygon));
  EXPECT_EQ(copy.getCapacity(), polygon.getCapacity());
  EXPECT_TRUE(copy.bounds().isEqual(polygon.bounds()));
}

TEST_F(UPolygonTest, ArchiveHoldsTheCountThenTheIntegers) {
  UPolygon polygon(2);
  polygon.setStartPoint(UPointCoords{1, -2});
  polygon.addPoint(UPointCoords{300, 4});
  // The leading 4 counts integers, not the two points. 300 is 0x12C, stored low byte first here
  // and high byte first in the next form.
  EXPECT_EQ(hex(ownArchiveForm(polygon)), "04000000" "01000000" "FEFFFFFF" "2C010000" "04000000");
  EXPECT_EQ(hex(ownArchiveForm(polygon, true)), "00000004" "00000001" "FFFFFFFE" "0000012C" "00000004");

  CmRef<CmObject> back = roundTripByClass(polygon, true);
  ASSERT_TRUE(back);
  auto* read = static_cast<UPolygon*>(back.get());
  EXPECT_EQ(pointsOf(*read), pointsOf(polygon));
  EXPECT_GE(read->getCapacity(), 4);
  EXPECT_TRUE(read->bounds().isEqual(URectCoords{32000, 32000, -32000, -32000})) << "bounds are not stored";

  UPolygon big(2);
  ByteBuilder many;
  many.i32(100);
  for (int32_t i = 0; i < 100; ++i) many.i32(static_cast<uint32_t>(i));
  ASSERT_TRUE(loadOwnForm(big, many.out));
  EXPECT_EQ(big.getCount(), 100);
  EXPECT_GE(big.getCapacity(), 100);
  EXPECT_EQ(big.getPoints()[99], 99);
}

TEST_F(UPolygonTest, CountsThatAreNegativeOrBeyondTheDataFailTheRead) {
  // Two integers follow the count. The first two counts are negative as signed values, 3 asks for
  // one integer too many, and the last is far beyond the data.
  for (uint32_t count : {0xFFFFFFFFu, 0x80000000u, 3u, 1000000000u}) {
    ByteBuilder b;
    b.i32(count).i32(7).i32(8);
    UPolygon polygon;
    polygon.setStartPoint(UPointCoords{5, 6});
    EXPECT_FALSE(loadOwnForm(polygon, b.out)) << count;
    // A refused count must leave the earlier point in place, so it has to be rejected before the
    // polygon is changed.
    EXPECT_EQ(pointsOf(polygon), (std::vector<int32_t>{5, 6})) << count;
  }
  UPolygon empty;
  EXPECT_TRUE(loadOwnForm(empty, {0, 0, 0, 0}));
  EXPECT_EQ(empty.getCount(), 0);
}

}  // namespace
}  // namespace graphics_test
