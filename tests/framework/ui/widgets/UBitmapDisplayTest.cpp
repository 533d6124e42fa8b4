// Bitmap displays and scales: the strip frame a number picks (by rectangle and by pixel), ranges
// and numbers that pick none, the full, empty and marker parts a position lights, and the numbers
// a drag chooses on each axis, reversed, fine with Shift and on an empty length.
#include "framework/ui/widgets/UBitmapDisplay.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/ui/widgets/UBitmapScale.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "tests/framework/ui/graphics/RecordingDrawDevice.h"
#include "tests/framework/ui/widgets/SwitchTestSupport.h"
#include "tests/framework/ui/windows/DragScript.h"
#include "tests/framework/ui/windows/DrawnView.h"

namespace {

using namespace switch_test;

// A 24-bit bitmap of w x h in one colour.
CmRef<UDIBitmap> displayPlainBitmap(int32_t w, int32_t h, uint32_t colour) {
  CmRef<UDIBitmap> b(new UDIBitmap(UPointCoords{w, h}, 24, nullptr));
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      // Three bytes per pixel at 24 bits, so column x starts 3 * x bytes into its row.
      uint8_t* p = b->getRow(y) + 3 * x;
      // Lowest byte first, which is the blue, green, red order of a 24-bit DIB: 0xFF0000 is stored
      // as 00, 00, FF.
      p[0] = static_cast<uint8_t>(colour);
      p[1] = static_cast<uint8_t>(colour >> 8);
      p[2] = static_cast<uint8_t>(colour >> 16);
    }
  return b;
}

// A strip of `frames` frames, each `frameHeight` rows of kFrameColours[i].
CmRef<UDIBitmap> displayTallStrip(int32_t frames, int32_t frameHeight) {
  CmRef<UDIBitmap> b(new UDIBitmap(UPointCoords{kStripWidth, frames * frameHeight}, 24, nullptr));
  for (int32_t y = 0; y < frames * frameHeight; ++y)
    for (int32_t x = 0; x < kStripWidth; ++x) {
      // Whole-number division gives the frame: with 40 rows per frame, row 79 is still frame 1 and
      // row 80 starts frame 2. The colour table has nine entries, so frames must not exceed 9.
      const uint32_t c = kFrameColours[y / frameHeight];
      uint8_t* p = b->getRow(y) + 3 * x;
      p[0] = static_cast<uint8_t>(c);
      p[1] = static_cast<uint8_t>(c >> 8);
      p[2] = static_cast<uint8_t>(c >> 16);
    }
  return b;
}

// Draws the view outside any window and returns the device calls as text. The device is a local,
// so it is taken off the view again before the function returns.
std::vector<std::string> displayCalls(UView& view) {
  graphics_test::RecordingDrawDevice device;
  view.setDrawDevice(&device);
  view.draw(view.getSizeRect());
  view.setDrawDevice(nullptr);
  return device.calls;
}

CmRef<UValue> displayIntValue(int32_t minimum, int32_t maximum, int32_t number) {
  CmRef<UValue> value(new UIntValue(minimum, maximum));
  value->setValue(number);
  return value;
}

// A value whose range and number are whatever the test says, unclamped, as a value of another kind
// may report them.
class DisplayRangeValue : public UValue {
 public:
  // All three getters are overridden, so a number such as 4 in 0..3 reaches the display as it is
  // and its own range check is what gets tested.
  DisplayRangeValue(int32_t minimum, int32_t maximum, int32_t number) : lo(minimum), hi(maximum), n(number) {}
  int32_t getMin() const override { return lo; }
  int32_t getMax() const override { return hi; }
  int32_t getValue() const override { return n; }

 private:
  int32_t lo, hi, n;
};

class BitmapDisplayTest : public SwitchFixture {};

// The expected top is (number - minimum) * 40. For -1 in -2..1 that is (-1 + 2) * 40 = 40, so a
// range that starts below zero still counts its frames from the top of the strip.
TEST_F(BitmapDisplayTest, TheNumberPicksItsFrameAndARangeThatHoldsNoneDrawsNothing) {
  struct Case {
    const char* what;
    int32_t minimum, maximum, number;
    int32_t top;  // -1: nothing drawn
  };
  // Four frames of 40 rows in a 160-row strip; the view is 20 x 40.
  const Case cases[] = {
      {"1 of 0..3 shows rows 40 to 79", 0, 3, 1, 40},
      {"3 of 0..3 is the last frame", 0, 3, 3, 120},
      {"-1 of -2..1 is the second frame", -2, 1, -1, 40},
      {"maximum below minimum", 5, 3, 4, -1},
      {"number above the range", 0, 3, 4, -1},
      {"number below the range", 0, 3, -1, -1},
  };
  CmRef<UDIBitmap> strip = displayTallStrip(4, 40);
  for (const Case& c : cases) {
    CmRef<UValue> value(new DisplayRangeValue(c.minimum, c.maximum, c.number));
    CmRef<UBitmapDisplay> view(new UBitmapDisplay(URectCoords{0, 0, 20, 40}, value.get(), strip.get()));
    std::vector<std::string> expected;
    // For a top of -1 the expected list stays empty, so the comparison fails on any recorded call,
    // not just on a wrong frame.
    if (c.top >= 0)
      expected.push_back("drawBitmap 0 " + std::to_string(c.top) + " 20 " + std::to_string(c.top + 40) +
                         " -> 0 0 20 40 mode 4");
    EXPECT_EQ(displayCalls(*view), expected) << c.what;
  }
  // By pixel: 1 of 0..3 shows the second frame's colour.
  CmRef<UValue> one = displayIntValue(0, 3, 1);
  auto* view = new UBitmapDisplay(URectCoords{0, 0, 20, 40}, one.get(), strip.get());
  const plat::ui::Surface s = drawn_view::drawn(view);
  // The first and last rows of the view are both checked, so a frame shifted by a single row would
  // show a neighbour's colour at one end.
  EXPECT_EQ(s.value(10, 0), kFrameColours[1]);
  EXPECT_EQ(s.value(10, 39), kFrameColours[1]);
}

TEST_F(BitmapDisplayTest, WithoutABitmapNothingIsDrawnAndACopyHoldsItsOwnReference) {
  CmRef<UValue> value = displayIntValue(0, 3, 1);
  CmRef<UBitmapDisplay> bare(new UBitmapDisplay(URectCoords{0, 0, 20, 40}, value.get(), nullptr));
  EXPECT_TRUE(displayCalls(*bare).empty());
  CmRef<UDIBitmap> strip = displayTallStrip(4, 40);
  // A plain pointer, because the test gives the original up by hand while the copy lives on.
  auto* original = new UBitmapDisplay(URectCoords{0, 0, 20, 40}, value.get(), strip.get());
  CmRef<UBitmapDisplay> copy(new UBitmapDisplay(*original));
  original->release();
  EXPECT_EQ(copy->getBitmap(), strip.get());
  // Number 1 of 0..3 in frames of 40 rows gives a top of 40, so the copy has taken over the value
  // as well as the bitmap.
  EXPECT_EQ(copy->shownFrameTop(), 40);
  EXPECT_FALSE(copy->isEditable());
}

// Adds a red full and a blue empty bitmap of 20 x 100, the size of the vertical scales, so one
// pixel tells which part was drawn there.
class BitmapScaleTest : public SwitchFixture {
 protected:
  static constexpr uint32_t kFull = 0xFF0000;
  static constexpr uint32_t kEmpty = 0x0000FF;
  void SetUp() override {
    // The base comes first, so the bitmaps are made with the layer and the schemes already up.
    SwitchFixture::SetUp();
    fullBitmap = displayPlainBitmap(20, 100, kFull);
    emptyBitmap = displayPlainBitmap(20, 100, kEmpty);
  }
  void TearDown() override {
    // Dropped by hand because the members would otherwise last until the fixture object is
    // destroyed, after the base has shut the layer down.
    fullBitmap = CmRef<UDIBitmap>();
    emptyBitmap = CmRef<UDIBitmap>();
    SwitchFixture::TearDown();
  }
  CmRef<UDIBitmap> fullBitmap;
  CmRef<UDIBitmap> emptyBitmap;
};

// Lengths are rounded down to whole steps. At 50 of 100 with step 4, 48 of the 100 pixels are lit,
// hence rows 52 to 99 when vertical and columns 0 to 47 when horizontal. A peak of 25 rounds to 24
// and puts its marker, one step high, at rows 76 to 79. A peak of 99 rounds to 96 and still fits
// its 4 columns.
TEST_F(BitmapScaleTest, ThePositionLightsWholeStepsAndTheSecondValueAMarker) {
  struct Case {
    const char* what;
    int32_t style, step;
    int32_t number;  // of 0..100
    int32_t peak;    // of 0..100
    URect fullPart, emptyPart, marker;
  };
  constexpr int32_t V = UBitmapScale::kVertical;
  const Case cases[] = {
      {"vertical step 4 at 0.5 lights rows 52 to 99", V, 4, 50, 0, URect(0, 52, 20, 100), URect(0, 0, 20, 52), URect()},
      {"vertical peak at 0.25", V, 4, 50, 25, URect(0, 52, 20, 100), URect(0, 0, 20, 52), URect(0, 76, 20, 80)},
      {"vertical peak at the top is clamped", V, 4, 0, 100, URect(0, 100, 20, 100), URect(0, 0, 20, 100),
       URect(0, 0, 20, 4)},
      {"horizontal step 4 at 0.5", 0, 4, 50, 0, URect(0, 0, 48, 20), URect(48, 0, 100, 20), URect()},
      {"horizontal peak at 0.99 is clamped to the width", 0, 4, 50, 99, URect(0, 0, 48, 20), URect(48, 0, 100, 20),
       URect(96, 0, 100, 20)},
      {"a step of 0 counts as 1", V, 0, 33, 0, URect(0, 67, 20, 100), URect(0, 0, 20, 67), URect()},
  };
  for (const Case& c : cases) {
    CmRef<UValue> value = displayIntValue(0, 100, c.number);
    CmRef<UValue> peak = displayIntValue(0, 100, c.peak);
    // Horizontal scales lie on their side: 100 x 20.
    const bool vertical = (c.style & UBitmapScale::kVertical) != 0;
    const URect frame = vertical ? URect(20, 100) : URect(100, 20);
    // The full bitmap follows the frame's shape while the empty one stays 20 x 100; this test
    // compares the computed parts and draws nothing, so that difference does not matter.
    CmRef<UDIBitmap> lit = displayPlainBitmap(frame.width(), frame.height(), kFull);
    CmRef<UBitmapScale> scale(
        new UBitmapScale(frame, value.get(), peak.get(), c.style, lit.get(), emptyBitmap.get(), UPointCoords{0, 0}));
    scale->setStep(c.step);
    // Compared exactly, even when nothing is lit: for number 0 the full part must be the empty
    // rectangle at the bottom edge, from row 100 to row 100.
    EXPECT_TRUE(scale->fullPart().isEqual(c.fullPart)) << c.what;
    EXPECT_TRUE(scale->emptyPart().isEqual(c.emptyPart)) << c.what;
    // A case that expects no marker accepts any empty rectangle, wherever it lies; the other cases
    // need the exact one.
    EXPECT_TRUE(scale->markerPart().isEqual(c.marker) || (c.marker.isEmpty() && scale->markerPart().isEmpty()))
        << c.what;
  }
}

TEST_F(BitmapScaleTest, TheFullBitmapShowsOverTheLitRowsAndTheEmptyOneMovedByItsOffset) {
  CmRef<UValue> value = displayIntValue(0, 100, 50);
  CmRef<UValue> peak = displayIntValue(0, 100, 0);
  auto* scale = new UBitmapScale(URectCoords{0, 0, 20, 100}, value.get(), peak.get(), UBitmapScale::kVertical,
                                 fullBitmap.get(), emptyBitmap.get(), UPointCoords{0, 0});
  scale->setStep(4);
  // The order counts too: full part first, then the empty part. A peak of 0 adds no third call.
  EXPECT_EQ(displayCalls(*scale), std::vector<std::string>({"drawBitmap 0 52 20 100 -> 0 52 20 100 mode 4",
                                                        "drawBitmap 0 0 20 52 -> 0 0 20 52 mode 4"}));
  const plat::ui::Surface s = drawn_view::drawn(scale);
  // Row 51 is the last empty row and row 52 the first lit one, so the pixels confirm the boundary
  // that the calls above name.
  EXPECT_EQ(s.value(10, 51), kEmpty);
  EXPECT_EQ(s.value(10, 52), kFull);
  EXPECT_EQ(s.value(10, 99), kFull);
  // A peak at 0.25 and an offset empty part.
  peak->setValue(25);
  // Only the destination of the empty part moves by the offset: 0 0 20 52 lands at 2 3 22 55. Its
  // source, the full part and the marker stay where they were.
  CmRef<UBitmapScale> moved(new UBitmapScale(URectCoords{0, 0, 20, 100}, value.get(), peak.get(),
                                             UBitmapScale::kVertical, fullBitmap.get(), emptyBitmap.get(),
                                             UPointCoords{2, 3}));
  moved->setStep(4);
  EXPECT_EQ(displayCalls(*moved), std::vector<std::string>({"drawBitmap 0 52 20 100 -> 0 52 20 100 mode 4",
                                                        "drawBitmap 0 0 20 52 -> 2 3 22 55 mode 4",
                                                        "drawBitmap 0 76 20 80 -> 0 76 20 80 mode 4"}));
  // A second value that goes is forgotten; the wheel changes nothing.
  peak = CmRef<UValue>();
  // Letting go of the test's own reference must be enough, so the scale may not keep the second
  // value alive, nor go on pointing at it.
  EXPECT_EQ(moved->getSecondValue(), nullptr);
  FMessage wheel("Wheel");
  wheel.setInt("Distance", 3);
  // The message is answered with 1 and yet the number stays at 50, so the answer alone does not
  // tell whether anything changed.
  EXPECT_EQ(moved->handleMessage(wheel), 1);
  EXPECT_EQ(value->getValue(), 50);
}

// A frame at (10, 10) in the window begins at 110 on the screen, so releasing at y 130 is 20 rows
// down: 100 - 20 = 80. Releasing at x 140 is 30 columns in, which gives 30, or 70 reversed.
// Releasing at y 50 lies above the scale and is held at 100.
TEST_F(BitmapScaleTest, ADragChoosesTheNumberUnderThePointer) {
  struct Case {
    const char* what;
    int32_t style;
    // Given to the value, not to the scale; in these cases 4 is what reverses the direction.
    int32_t valueStyle;
    URect frame;       // in the window, whose top-left is (100, 100) on the screen
    UPointCoords to;   // on the screen
    int32_t number;    // of 0..100 at 10
  };
  constexpr int32_t V = UBitmapScale::kVertical | UBitmapScale::kMouseEditing;
  constexpr int32_t H = UBitmapScale::kMouseEditing;
  const Case cases[] = {
      {"vertical: 20 rows from the top is 80", V, 0, URect(10, 10, 30, 110), {115, 130}, 80},
      {"vertical reversed: (20 + 1) of 100", V, 4, URect(10, 10, 30, 110), {115, 130}, 21},
      {"horizontal: 30 of 100 columns is 30", H, 0, URect(10, 10, 110, 30), {140, 115}, 30},
      {"horizontal reversed", H, 4, URect(10, 10, 110, 30), {140, 115}, 70},
      {"above the top is clamped", V, 0, URect(10, 10, 30, 110), {115, 50}, 100},
      {"without mouse editing the press is swallowed", UBitmapScale::kVertical, 0, URect(10, 10, 30, 110),
       {115, 130}, 10},
      {"an empty length edits nothing", V, 0, URect(10, 10, 30, 10), {115, 130}, 10},
  };
  for (const Case& c : cases) {
    // Starts at 10, which none of the working drags ends on, so a result of 10 means that the drag
    // left the value alone.
    CmRef<UValue> value = displayIntValue(0, 100, 10);
    value->setStyle(c.valueStyle);
    value->setObject(&log, 3, false);
    auto* scale = window->add(new UBitmapScale(c.frame, value.get(), c.style, fullBitmap.get(), emptyBitmap.get(),
                                               UPointCoords{0, 0}));
    // The middle of the frame on the screen: (120, 160) for the 20 x 100 one. A height of 0 counts
    // as 1, and the halved 1 is 0, so the empty frame is pressed at its top edge, y 110.
    const ui::Point start{110 + c.frame.width() / 2, 110 + std::max(c.frame.height(), 1) / 2};
    hl::drag(start, ui::Point{c.to.x, c.to.y}, 4, 40);
    drain();
    EXPECT_EQ(value->getValue(), c.number) << c.what;
    // Taken out before the next case, whose scale lies at or near the same place and must get the
    // press itself. The release then gives up the test's own reference.
    window->window->removeSubview(scale);
    scale->release();
  }
}

TEST_F(BitmapScaleTest, ShiftMovesATenthOfTheWayFromWhereItWasPressed) {
  CmRef<UValue> value = displayIntValue(0, 100, 10);
  value->setObject(&log, 3, false);
  UBitmapScale* scale = window->add(new UBitmapScale(URectCoords{10, 10, 30, 110}, value.get(),
                                                     UBitmapScale::kVertical | UBitmapScale::kMouseEditing,
                                                     fullBitmap.get(), emptyBitmap.get(), UPointCoords{0, 0}));
  // Pressed 50 rows down (50), then at the top (100 without Shift) with Shift: 50 + 50 / 10; then
  // Shift let go halfway down the rest (75 unshifted).
  drag_script::DragController script;
  // The same point as the local (5, 50) passed to mouseDown: the scale's top-left is at (110, 110)
  // on the screen.
  script.mouse = UPointCoords{115, 160};
  script.steps = {{UPointCoords{115, 110}, UControllerFacade::kShift},
                  {UPointCoords{115, 135}, 0},
                  {UPointCoords{115, 135}, 0, 0}};
  // Called directly instead of through the timeline. The scripted moves are played inside this
  // call, so the log is complete when it returns.
  EXPECT_TRUE(scale->mouseDown(UPointCoords{5, 50}));
  EXPECT_EQ(log.sets, std::vector<int32_t>({10, 50, 55, 75, 75}));  // sent again as the edit begins and ends
}

}  // namespace
