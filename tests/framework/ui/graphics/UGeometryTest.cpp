// Points and rectangles: the edge rules of containment and intersection, subtraction, moving
// and centring, clamping, line clipping, point arithmetic and the stored forms.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "framework/core/FAttributes.h"
#include "framework/ui/graphics/URect.h"
#include "tests/framework/ui/graphics/GraphicsFixture.h"
#include "tests/framework/ui/graphics/RecordingDrawDevice.h"

namespace graphics_test {
namespace {

// Runs the integer geometry through tables of inputs and hand-worked results, mostly comparing
// them as text so that a failure shows the coordinates. The plain coordinate structs do the
// arithmetic, often in place, which is why loops work on a copy of the row's value. URect and
// UPoint add object behaviour on top: archives, attributes, cloning and reference counts. Edge
// rules differ between methods: containment leaves out the right and bottom edges, while
// constraining and line clipping include them.
URectCoords rect(int32_t l, int32_t t, int32_t r, int32_t b) { return URectCoords{l, t, r, b}; }

// With x from 10 to 30, the points 10 to 29 are inside and 30 is not, so of two rectangles that
// share an edge only one claims a point on it. The point's isInside() must give the same answer as
// contains().
TEST(GeometryTest, ContainsTakesLeftAndTopEdgesButNotRightAndBottom) {
  const URectCoords r = rect(10, 20, 30, 40);
  const struct {
    UPointCoords p;
    bool inside;
  } cases[] = {
      {{10, 25}, true},  {{29, 25}, true}, {{30, 25}, false}, {{9, 25}, false},
      {{15, 20}, true},  {{15, 39}, true}, {{15, 40}, false}, {{15, 19}, false},
      {{30, 40}, false}, {{10, 20}, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(r.contains(c.p), c.inside) << text(c.p);
    EXPECT_EQ(c.p.isInside(r), c.inside) << text(c.p);
  }
  EXPECT_TRUE(r.containsSegment({10, 20}, {29, 39}));
  EXPECT_FALSE(r.containsSegment({10, 20}, {30, 39}));
  // Rectangles are compared edge against edge, so a rectangle contains itself even though its own
  // bottom right corner fails contains().
  EXPECT_TRUE(r.containsRect(r));
  EXPECT_FALSE(r.containsRect(rect(10, 20, 31, 40)));
}

TEST(GeometryTest, IntersectsCountsTouchingWhileIntersectDoesNot) {
  const struct {
    URectCoords other;
    bool intersects;
    bool intersect;
    URectCoords inPlace;
    bool hasIntersection;
    URectCoords intersection;
  } cases[] = {
      {rect(5, 5, 15, 15), true, true, rect(5, 5, 10, 10), true, rect(5, 5, 10, 10)},
      {rect(10, 0, 20, 10), true, false, rect(10, 0, 10, 10), true, rect(10, 0, 10, 10)},
      {rect(10, 10, 20, 20), true, false, rect(10, 10, 10, 10), true, rect(10, 10, 10, 10)},
      // Disjoint: clamped to a zero-size rectangle at the other one's corner, never negative.
      {rect(20, 20, 30, 30), false, false, rect(20, 20, 20, 20), false, rect(0, 0, 0, 0)},
      {rect(-30, 2, -20, 4), false, false, rect(0, 2, 0, 4), false, rect(0, 0, 0, 0)},
  };
  // The other rectangle at x 10 to 20 meets the base at x 10: the larger left and the smaller
  // right are both 10, which leaves no width. intersects() and getIntersection() accept that,
  // while intersect() returns false because no area remains.
  for (const auto& c : cases) {
    const URectCoords base = rect(0, 0, 10, 10);
    SCOPED_TRACE(text(c.other));
    EXPECT_EQ(base.intersects(c.other), c.intersects);
    URectCoords cut = base;
    EXPECT_EQ(cut.intersect(c.other), c.intersect);
    EXPECT_EQ(text(cut), text(c.inPlace));
    // The sevens show that getIntersection() writes its result even on failure: it sets zeros for
    // disjoint rectangles, where intersect() leaves its clamped one.
    URectCoords out = rect(7, 7, 7, 7);
    EXPECT_EQ(base.getIntersection(c.other, out), c.hasIntersection);
    EXPECT_EQ(text(out), text(c.intersection));
  }
}

TEST(GeometryTest, JoinWidensEvenToAnEmptyRectangle) {
  // An empty rectangle still counts as a place: the origin stays included, giving 0 0 10 10
  // instead of 5 5 10 10. The return value tells whether the result has an area; the zero-width
  // join below returns false and still updates the rectangle.
  URectCoords r = rect(0, 0, 0, 0);
  EXPECT_TRUE(r.join(rect(5, 5, 10, 10)));
  EXPECT_EQ(text(r), "0 0 10 10");
  URectCoords line = rect(0, 0, 0, 0);
  EXPECT_FALSE(line.join(rect(0, 5, 0, 9)));
  EXPECT_EQ(text(line), "0 0 0 9");
}

TEST(GeometryTest, SubtractRemovesOnlyWhatLeavesOneRectangle) {
  const struct {
    const char* what;
    URectCoords removed;
    URectCoords result;
  } cases[] = {
      {"cover", rect(-1, -1, 11, 11), rect(0, 0, 0, 0)},
      {"exact cover", rect(0, 0, 10, 10), rect(0, 0, 0, 0)},
      {"full-width strip at the top", rect(-5, 0, 15, 4), rect(0, 4, 10, 10)},
      {"full-width strip at the bottom", rect(0, 6, 10, 12), rect(0, 0, 10, 6)},
      {"full-height strip at the left", rect(-2, -2, 3, 12), rect(3, 0, 10, 10)},
      {"full-height strip at the right", rect(7, 0, 10, 10), rect(0, 0, 7, 10)},
      {"hole", rect(3, 3, 6, 6), rect(0, 0, 10, 10)},
      {"corner bite", rect(8, 8, 12, 12), rect(0, 0, 10, 10)},
      {"middle band", rect(-1, 4, 11, 6), rect(0, 0, 10, 4)},
      {"disjoint", rect(20, 20, 30, 30), rect(0, 0, 10, 10)},
  };
  // A removal takes effect only if it spans the full width or the full height; a hole or a corner
  // bite changes nothing. The middle band spans the width with rows left on both sides, and the
  // upper part, 0 to 4, is what stays.
  for (const auto& c : cases) {
    URectCoords r = rect(0, 0, 10, 10);
    r.subtract(c.removed);
    EXPECT_EQ(text(r), text(c.result)) << c.what;
  }
}

TEST(GeometryTest, MoveInsideKeepsTheSizeAndRefusesWhatDoesNotFit) {
  const struct {
    URectCoords moved;
    URectCoords target;
    bool fits;
    URectCoords result;
  } cases[] = {
      {rect(0, 0, 50, 50), rect(10, 10, 30, 30), false, rect(0, 0, 50, 50)},
      {rect(0, 0, 10, 30), rect(0, 0, 40, 20), false, rect(0, 0, 10, 30)},
      {rect(0, 0, 10, 10), rect(20, 20, 40, 40), true, rect(20, 20, 30, 30)},
      {rect(35, 5, 45, 15), rect(0, 0, 40, 40), true, rect(30, 5, 40, 15)},
      {rect(5, 38, 15, 48), rect(0, 0, 40, 40), true, rect(5, 30, 15, 40)},
      {rect(0, 0, 40, 40), rect(0, 0, 40, 40), true, rect(0, 0, 40, 40)},
  };
  // Both dimensions must fit before anything moves: 10 by 30 is narrow enough for 40 by 20 but too
  // tall, so it stays put. Otherwise the shift is the smallest that works: 35 to 45 sticks out of
  // 40 by 5 and moves to 30 to 40. An equal size fits.
  for (const auto& c : cases) {
    URectCoords r = c.moved;
    EXPECT_EQ(r.moveInside(c.target), c.fits) << text(c.moved);
    EXPECT_EQ(text(r), text(c.result)) << text(c.moved);
  }
}

TEST(GeometryTest, CentringTruncatesTowardZero) {
  // 15 wide in 10: a difference of -5 moves by -2, not -3.
  URectCoords both = rect(100, 100, 115, 104);
  // Only the size counts, not the old position at 100. Vertically (10 - 4) / 2 is 3, so the result
  // runs from 3 to 7. The one-direction versions below leave the other pair of sides untouched.
  both.centerIn(rect(0, 0, 10, 10));
  EXPECT_EQ(text(both), "-2 3 13 7");
  URectCoords across = rect(100, 100, 115, 104);
  across.centerHorizontallyIn(rect(0, 0, 10, 10));
  EXPECT_EQ(text(across), "-2 100 13 104");
  URectCoords down = rect(100, 100, 115, 104);
  down.centerVerticallyIn(rect(0, 0, 10, 10));
  EXPECT_EQ(text(down), "100 3 115 7");
}

TEST(GeometryTest, ConstrainingIncludesTheRightAndBottomEdges) {
  const URectCoords r = rect(0, 0, 10, 10);
  const struct {
    UPointCoords in;
    UPointCoords out;
  } cases[] = {{{15, -3}, {10, 0}}, {{5, 5}, {5, 5}}, {{-1, 20}, {0, 10}}, {{10, 10}, {10, 10}}};
  // A point pushed back to x 10 lies on the right edge, so contains() would still reject it.
  // constrainTo() does the same from the point's side and returns true even for 5, 5, which does
  // not move.
  for (const auto& c : cases) {
    UPointCoords p = c.in;
    r.constrainPoint(p);
    EXPECT_EQ(text(p), text(c.out));
    UPointCoords q = c.in;
    EXPECT_TRUE(q.constrainTo(r));
    EXPECT_EQ(text(q), text(c.out));
  }
}

TEST(GeometryTest, ClipLineCutsSegmentsToTheEdges) {
  // The diagonal follows y = x + 10 and meets the square only at 0, 10, so both ends land there
  // and the segment still counts as visible. In the truncated rows the cut at x 10 gives y 1.5,
  // stored as 1, and its mirror image gives -1.5, stored as -1.
  const struct {
    const char* what;
    URectCoords r;
    UPointCoords p1, p2;
    bool visible;
    UPointCoords q1, q2;
  } cases[] = {
      {"inside", rect(0, 0, 10, 10), {1, 1}, {5, 5}, true, {1, 1}, {5, 5}},
      {"on the edges", rect(0, 0, 10, 10), {0, 10}, {10, 0}, true, {0, 10}, {10, 0}},
      {"vertical", rect(0, 0, 10, 10), {5, -5}, {5, 15}, true, {5, 0}, {5, 10}},
      {"horizontal", rect(0, 0, 10, 10), {-5, 5}, {15, 5}, true, {0, 5}, {10, 5}},
      {"diagonal through a corner", rect(0, 0, 10, 10), {-10, 0}, {10, 20}, true, {0, 10}, {0, 10}},
      {"truncated", rect(0, 0, 10, 10), {0, 0}, {20, 3}, true, {0, 0}, {10, 1}},
      {"truncated toward zero", rect(-10, -10, 0, 0), {0, 0}, {-20, -3}, true, {0, 0}, {-10, -1}},
      {"both left", rect(0, 0, 10, 10), {-5, 1}, {-1, 8}, false, {-5, 1}, {-1, 8}},
      {"past a corner", rect(0, 0, 10, 10), {-6, 5}, {5, 16}, false, {0, 11}, {5, 16}},
  };
  for (const auto& c : cases) {
    UPointCoords p1 = c.p1, p2 = c.p2;
    EXPECT_EQ(c.r.clipLine(p1, p2), c.visible) << c.what;
    // A segment that passes a corner can be cut at one edge before it proves to miss, so rejected
    // points are compared only for the row that lies wholly to the left. The row is picked by its
    // label, so the two strings must change together.
    if (!c.visible && std::string(c.what) == "both left") {
      EXPECT_EQ(text(p1), text(c.q1)) << "a rejected segment is left alone";
    }
    if (c.visible) {
      EXPECT_EQ(text(p1), text(c.q1)) << c.what;
      EXPECT_EQ(text(p2), text(c.q2)) << c.what;
    }
  }
}

TEST(GeometryTest, NormalizeAndOffsetsWork) {
  // The steps build on each other: each expected text is the input of the next call, so a changed
  // step alters the ones after it.
  URectCoords r = rect(10, 20, 0, 5);
  r.normalize();
  EXPECT_EQ(text(r), "0 5 10 20");
  r.offset(1, -1);
  EXPECT_EQ(text(r), "1 4 11 19");
  // The arguments go left, top, right, bottom, and each moves its side inwards: 1 4 11 19 becomes
  // 1 + 1, 4 + 2, 11 - 3, 19 - 4. Negative insets, as in the next call, make the rectangle grow.
  r.insetSides(1, 2, 3, 4);
  EXPECT_EQ(text(r), "2 6 8 15");
  r.insetXY(-2, -1);
  EXPECT_EQ(text(r), "0 5 10 16");
  r.moveTo({100, 200});
  EXPECT_EQ(text(r), "100 200 110 211");
  EXPECT_EQ(text(URect(UPointCoords{3, 4}, 10, 20)), "3 4 13 24");
  EXPECT_EQ(text(URect(UPointCoords{3, 4}, UPointCoords{5, 6})), "3 4 5 6");
  EXPECT_EQ(text(URect(7, 8)), "0 0 7 8");
  // Far coordinates wrap as the devices' do instead of overflowing.
  URectCoords far = rect(INT32_MAX - 1, 0, INT32_MAX, 1);
  // INT32_MAX - 1 + 2 is one past the largest value and becomes INT32_MIN. Signed overflow is
  // undefined in C++, so the addition cannot be done as plain int32_t arithmetic.
  far.offset(2, 0);
  EXPECT_EQ(far.left, INT32_MIN);
}

TEST(GeometryTest, PointArithmetic) {
  const UPointCoords p{3, 4};
  EXPECT_EQ(p.dot({2, -1}), 2);
  EXPECT_DOUBLE_EQ(p.length(), 5.0);
  EXPECT_DOUBLE_EQ(p.distanceTo({0, 0}), 5.0);
  const UPointCoords farLeft{INT32_MIN, 0};
  // The distance is 2^32 - 1, more than an int32_t holds, so the coordinates have to be widened
  // before they are subtracted.
  EXPECT_DOUBLE_EQ(farLeft.distanceTo({INT32_MAX, 0}), 4294967295.0);
  EXPECT_EQ(text(p.difference({1, 10})), "2 -6");
  EXPECT_EQ(text(p), "3 4");

  const double pi = std::numbers::pi;
  // The angle is that of the line's slope and stays within -pi/2 to pi/2: towards 2, 5 the step is
  // -1, 1 and gives -pi/4, not 3pi/4. A vertical step has no slope and takes its sign from the
  // direction; identical points give 0.
  const struct {
    UPointCoords to;
    double angle;
  } angles[] = {{{4, 5}, pi / 4}, {{2, 5}, -pi / 4}, {{3, 9}, pi / 2}, {{3, -1}, -pi / 2}, {{3, 4}, 0.0}, {{8, 4}, 0.0}};
  for (const auto& c : angles) EXPECT_DOUBLE_EQ(p.angleTo(c.to), c.angle) << text(c.to);

  // The factor is the dot product over the target's squared length: 5, 5 onto 2, 1 is 15 / 5 = 3,
  // hence 6, 3. For 1, 2 onto 3, 1 it is 0.5, and 1.5, 0.5 truncates to 1, 0. A zero target would
  // divide by zero and yields 0, 0 instead.
  const struct {
    UPointCoords point, onto, out;
  } projections[] = {
      {{3, 4}, {1, 0}, {3, 0}}, {{5, 5}, {2, 1}, {6, 3}}, {{1, 2}, {3, 1}, {1, 0}},
      {{-1, -2}, {3, 1}, {-1, 0}}, {{3, 4}, {0, 0}, {0, 0}},
  };
  for (const auto& c : projections) {
    UPointCoords out{99, 99};
    c.point.projectOnto(c.onto, out);
    EXPECT_EQ(text(out), text(c.out)) << text(c.point) << " onto " << text(c.onto);
  }
}

TEST(GeometryTest, ArchivesHoldTopLeftBottomRightInTheStreamsByteOrder) {
  const URect r(1, 2, 3, -4);
  // The values 1, 2, 3, -4 are stored as 2, 1, -4, 3, vertical before horizontal. A point below is
  // stored the other way round, horizontal first.
  EXPECT_EQ(hex(ownArchiveForm(r)), "0200000001000000FCFFFFFF03000000");
  EXPECT_EQ(hex(ownArchiveForm(r, true)), "0000000200000001FFFFFFFC00000003");
  for (bool big : {false, true}) {
    URect back;
    ASSERT_TRUE(loadOwnForm(back, ownArchiveForm(r, big), big));
    EXPECT_TRUE(back.isEqual(r));
    CmRef<CmObject> made = roundTripByClass(r, big);
    ASSERT_TRUE(made);
    ASSERT_TRUE(made->isClass("URect"));
    EXPECT_TRUE(static_cast<URect*>(made.get())->isEqual(r));
  }
  const UPoint p(-1, 2);
  EXPECT_EQ(hex(ownArchiveForm(p)), "FFFFFFFF02000000");
  EXPECT_EQ(hex(ownArchiveForm(p, true)), "FFFFFFFF00000002");
  CmRef<CmObject> point = roundTripByClass(p);
  ASSERT_TRUE(point && point->isClass("UPoint"));
  EXPECT_TRUE(static_cast<UPoint*>(point.get())->isEqual(p));

  // A short read leaves the rectangle as it was.
  Bytes cut = ownArchiveForm(URect(9, 9, 9, 9));
  // Twelve bytes hold three of the four coordinates. They must not reach the rectangle before the
  // fourth has been read as well.
  cut.resize(12);
  URect kept(5, 6, 7, 8);
  EXPECT_FALSE(loadOwnForm(kept, cut));
  EXPECT_EQ(text(kept), "5 6 7 8");
}

TEST(GeometryTest, AttributesLeaveMissingCoordinates) {
  // With only "H" present, the first coordinate changes and the second keeps its 2. Missing names
  // are not an error: loading from an empty set also returns true.
  FAttributes onlyH;
  ASSERT_TRUE(onlyH.setInt64("H", 7));
  UPoint p(1, 2);
  EXPECT_TRUE(p.loadAttributes(onlyH));
  EXPECT_EQ(text(p), "7 2");

  FAttributes stored;
  ASSERT_TRUE(URect(-1, 2, 3, 4).storeAttributes(stored));
  EXPECT_EQ(stored.getInt64("L"), -1);
  EXPECT_EQ(stored.getInt64("B"), 4);
  URect back;
  EXPECT_TRUE(back.loadAttributes(stored));
  EXPECT_EQ(text(back), "-1 2 3 4");
  FAttributes none;
  EXPECT_TRUE(back.loadAttributes(none));
  EXPECT_EQ(text(back), "-1 2 3 4");
}

TEST(GeometryTest, CopiesAndAssignmentKeepTheirOwnCount) {
  URect r(1, 2, 3, 4);
  // The count is raised to 2 so that a copied count would show: the assigned object and the clone
  // must each stand at 1, their own.
  r.addRef();
  URect other(9, 9, 9, 9);
  other = r;
  EXPECT_EQ(other.getRefCount(), 1);
  EXPECT_EQ(r.getRefCount(), 2);
  EXPECT_TRUE(other.isEqual(r));
  CmRef<CmObject> copy(r.clone());
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->getRefCount(), 1);
  EXPECT_TRUE(static_cast<URect*>(copy.get())->isEqual(r));
  // Takes back the addRef() above, so the stack object ends with the count it started with.
  r.decrementRefCount();
}

}  // namespace
}  // namespace graphics_test
