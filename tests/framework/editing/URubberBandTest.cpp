// The rubber band: how tracking moves the shape, and that it draws by inverting pixels.
#include "framework/editing/URubberBand.h"

#include "framework/ui/windows/UDocWindow.h"
#include "tests/framework/ui/windows/NativeWindowFixture.h"

namespace native_window_test {
namespace {

// Exercises a rubber band in two ways: as plain geometry without a view, and drawn on a window.
// The geometry tests build a band from a rectangle, a grab point and flags, feed pointer positions
// to track() and read the rectangle back through this helper. The drawing tests compare captures
// of the window. Since the band inverts pixels, drawing it twice restores them, so show, track and
// hide have to stay in step.
URectCoords bandRect(const URubberBand& band) {
  URectCoords r;
  band.getRect(r);
  return r;
}

TEST(URubberBandTrack, EdgesFollowThePointer) {
  struct Case {
    uint16_t flags;
    UPointCoords to;
    URectCoords expected;
    uint16_t flagsAfter;
  };
  const URectCoords start{100, 100, 200, 200};
  const Case cases[] = {
      // The right edge crosses the left one: the left edge now follows.
      {0x8 | 0x20 | 0x8000, {50, 250}, {50, 100, 100, 250}, 0x4 | 0x20 | 0x8000},
      // Without 0x8000 the width stops at 0.
      {0x8 | 0x20, {50, 250}, {100, 100, 100, 250}, 0x8 | 0x20},
      {0x4 | 0x10 | 0x8000, {250, 300}, {200, 200, 250, 300}, 0x8 | 0x20 | 0x8000},
      {0x4 | 0x10, {150, 120}, {150, 120, 200, 200}, 0x4 | 0x10},
      {0x1, {10, 20}, {100, 100, 10, 20}, 0x1},
  };
  // As the rows show, 0x4, 0x8, 0x10 and 0x20 tie the left, right, top and bottom edge to the
  // pointer. In the third row left goes to 250, past right at 200: the edges become 200 and 250,
  // and 0x4 turns into 0x8. The last row's flag moves the second corner without ordering the two.
  for (const Case& c : cases) {
    URubberBand band(start, {0, 0}, c.flags);
    band.track(c.to);
    const URectCoords r = bandRect(band);
    EXPECT_EQ(r.left, c.expected.left) << c.flags;
    EXPECT_EQ(r.top, c.expected.top) << c.flags;
    EXPECT_EQ(r.right, c.expected.right) << c.flags;
    EXPECT_EQ(r.bottom, c.expected.bottom) << c.flags;
    EXPECT_EQ(band.getFlags(), c.flagsAfter) << c.flags;
    band.hide();
  }
}

TEST(URubberBandTrack, CrossedEdgesKeepLeftBeforeRightAsThePointerGoesOn) {
  URubberBand band(URectCoords{100, 100, 200, 200}, {0, 0}, 0x8 | 0x20 | 0x8000);
  // From 100 to 200 the edges go to 100-150, 90-100, 40-100, 100-120 and 100-260, so the band
  // crosses over at 90 and back again at 120.
  for (int32_t x : {150, 90, 40, 120, 260}) {
    band.track({x, 150});
    const URectCoords r = bandRect(band);
    EXPECT_LE(r.left, r.right) << x;
    EXPECT_TRUE(r.left == x || r.right == x) << x;
  }
  band.hide();
}

TEST(URubberBandTrack, AMovedBandStaysInsideItsLimit) {
  URubberBand band(URectCoords{50, 10, 150, 30}, {60, 20}, URubberBand::kMove);
  band.setLimit({0, 0, 300, 100});
  // A band 100 wide within 0 to 300 can have its left edge from 0 to 200. Pointer 210 less the
  // grab offset of 10 just reaches 200; 260 and 5000 are held there.
  for (int32_t x : {-500, -10, 0, 75, 210, 260, 5000}) {
    band.track({x, 20});
    const URectCoords r = bandRect(band);
    EXPECT_GE(r.left, 0) << x;
    EXPECT_LE(r.left, 200) << x;
    EXPECT_EQ(r.width(), 100) << x;
    EXPECT_EQ(r.height(), 20) << x;
  }
  band.track({75, 20});
  EXPECT_EQ(bandRect(band).left, 65);  // the grab offset of 10 is kept
  band.hide();
}

// A window filled by one view in one colour, shown and painted.
class URubberBandDrawing : public NativeWindowTest {
 protected:
  void SetUp() override {
    NativeWindowTest::SetUp();
    window = new UDocWindow(URectCoords{100, 100, 220, 180}, 0, "Band");
    view = new ColourView({0, 0, 120, 80}, kBandBack);
    window->addSubview(view);
    window->open();
    drain();
  }
  void TearDown() override {
    window->close();
    NativeWindowTest::TearDown();
  }
  ui::Surface shot() const { return hl::capture(window->getHandle()); }
  static constexpr uint32_t kBandBack = 0x3060A0;
  UDocWindow* window = nullptr;
  ColourView* view = nullptr;
};

TEST_F(URubberBandDrawing, ShowThenHideLeavesTheWindowAsItWas) {
  const ui::Surface before = shot();
  // The rectangle and the line both start at (10, 10), so one corner pixel serves to check either
  // shape.
  for (uint16_t flags : {uint16_t{0}, uint16_t{URubberBand::kLine}}) {
    URubberBand band(view, URectCoords{10, 10, 60, 50}, {10, 10}, flags);
    band.show();
    const ui::Surface shown = shot();
    EXPECT_FALSE(sameSurface(before, shown)) << flags;
    // Not-xor of black inverts: the corner pixel is the inverse of the view's colour.
    EXPECT_EQ(shown.rgbAt(10, 10) & 0xFFFFFF, ~kBandBack & 0xFFFFFF) << flags;
    band.hide();
    EXPECT_TRUE(sameSurface(before, shot())) << flags;
  }
}

TEST_F(URubberBandDrawing, TheSamePointTwiceDrawsOnceAndAnEmptyBandNotAtAll) {
  const ui::Surface before = shot();

  URubberBand empty(view, URectCoords{5, 5, 5, 5}, {5, 5}, 0);
  empty.show();
  EXPECT_FALSE(empty.isVisible());
  EXPECT_TRUE(sameSurface(before, shot()));

  URubberBand band(view, URectCoords{10, 10, 20, 20}, {10, 10}, URubberBand::kRightEdge | URubberBand::kBottomEdge);
  band.track({40, 30});
  const ui::Surface once = shot();
  // Right and bottom are exclusive: with the edges at 40 and 30 the last pixel drawn is (39, 29).
  // track() has shown the band without a call to show().
  EXPECT_EQ(once.rgbAt(39, 29) & 0xFFFFFF, ~kBandBack & 0xFFFFFF);
  // A second drawing would erase the band.
  band.track({40, 30});
  EXPECT_TRUE(sameSurface(once, shot()));
  band.hide();
  EXPECT_TRUE(sameSurface(before, shot()));
}

}  // namespace
}  // namespace native_window_test
