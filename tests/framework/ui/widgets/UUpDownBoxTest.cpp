// Up/down boxes: the style words, the arrows each style draws (on a recording device), the steps of
// a held two-button box on the fake clock, and a single button held and released, with and
// without "repeat".
#include "framework/ui/widgets/UUpDownBox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/ui/windows/controls/URationalValueBox.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "tests/framework/ui/widgets/DisplayTestSupport.h"
#include "tests/framework/ui/widgets/SwitchTestSupport.h"

namespace {

using namespace switch_test;

TEST(UpDownBoxWordsTest, EachWordGivesItsBitAndTheLedLookHasNone) {
  struct Row {
    const char* word;
    uint32_t bits;
  };
  // Each word has its own bit, and several words are or-ed: "up repeat" is 0x4 | 0x80 = 0x84.
  // "led" gives 0 although kLedLook exists as a style, so the words alone can't turn that look on.
  const Row rows[] = {{"updown", 0x1}, {"leftright", 0x2}, {"up", 0x4},          {"down", 0x8},
                      {"left", 0x10},  {"right", 0x20},    {"transparent", 0x40}, {"repeat", 0x80},
                      {"led", 0},      {"up repeat", 0x84}};
  for (const Row& row : rows) EXPECT_EQ(UUpDownBox::styleFromWords(row.word), row.bits) << row.word;
}

class UpDownBoxDrawTest : public SwitchFixture {};

TEST_F(UpDownBoxDrawTest, ArrowsAreCentredInTheirHalvesAndTheSingleArrowMovesWithTheValue) {
  struct Case {
    const char* what;
    int32_t style;
    // This moves only a single arrow. Unmoved, the up arrow's tip would be at (15, 8); at zero it
    // goes up to (15, 7), and at 1 it goes right to (16, 8).
    int32_t number;
    // The numbers are the x y pairs of the three corners. For "updown" the top half's centre is
    // (15, 5), so with e = 3 the led arrow runs from a tip at y = 3 to a base at y = 6, from x =
    // 12 to 18. Without the led look, every corner moves by (-1, -1).
    std::vector<std::string> arrows;
  };
  constexpr int32_t kLed = UUpDownBox::kLedLook;
  // A 30 x 20 box: "updown" halves 30 x 10 with e = 3; "leftright" halves 15 x 20 with e = 5; a
  // single button has c = 4.
  const Case cases[] = {
      {"updown, moved up and left", UUpDownBox::kUpDown, 0,
       {"fillPolygon 14 2 17 5 11 5", "fillPolygon 14 15 17 12 11 12"}},
      {"updown in the led look, not moved", UUpDownBox::kUpDown | kLed, 0,
       {"fillPolygon 15 3 18 6 12 6", "fillPolygon 15 16 18 13 12 13"}},
      {"leftright: left then right", UUpDownBox::kLeftRight, 0,
       {"fillPolygon 4 9 9 4 9 14", "fillPolygon 19 4 24 9 19 14"}},
      {"up at zero is 1 pixel up", UUpDownBox::kUp, 0, {"fillPolygon 15 7 19 11 11 11"}},
      {"up when on is 1 pixel right", UUpDownBox::kUp, 1, {"fillPolygon 16 8 20 12 12 12"}},
      {"down", UUpDownBox::kDown, 0, {"fillPolygon 15 11 19 7 11 7"}},
      {"up wins over down", UUpDownBox::kUp | UUpDownBox::kDown, 0, {"fillPolygon 15 7 19 11 11 11"}},
      {"right", UUpDownBox::kRight, 0, {"fillPolygon 13 5 17 9 13 13"}},
      {"transparent draws nothing", UUpDownBox::kUpDown | UUpDownBox::kTransparent, 0, {}},
  };
  for (const Case& c : cases) {
    // With the range 0 to 1, a number of 1 is the maximum, which a single button shows as on.
    CmRef<UValue> value(new UIntValue(0, 1));
    value->setValue(c.number);
    CmRef<UUpDownBox> box(new UUpDownBox(URectCoords{0, 0, 30, 20}, c.style, value.get(), "box"));
    // Whole lists are compared, so a missing or extra arrow fails, and so does a wrong order: up
    // comes before down, and left before right.
    EXPECT_EQ(display_test::recordedCallsOf(*box, "fillPolygon", " brush"), c.arrows) << c.what;
  }
}

TEST_F(UpDownBoxDrawTest, TheLedLookTakesTheLedArrowColourAndARationalBoxStepsWithUpDownPairs) {
  CmRef<UUpDownBox> plain(new UUpDownBox(URectCoords{0, 0, 30, 20}, UUpDownBox::kUp, nullptr, nullptr));
  EXPECT_EQ(plain->getArrowColor().toRgb(), UColor::named(0).toRgb());
  plain->setStyle(UUpDownBox::kUp | UUpDownBox::kLedLook);
  EXPECT_TRUE(plain->getArrowColor().isEqual(UColor("datafieldledgadget", 1)));
  // The factory is static and may already be set by earlier code. Clearing it first shows that the
  // install call is what fills it, and that has to happen before the rational box below is built.
  URationalValueBox::stepBoxFactory = nullptr;
  ASSERT_TRUE(UUpDownBox::installRationalStepBoxes());
  CmRef<URationalValueBox> rational(new URationalValueBox(URectCoords{0, 0, 60, 16}, 0, "", nullptr));
  for (UControl* step : {rational->getNumeratorBox(), rational->getDenominatorBox()}) {
    auto* box = dynamic_cast<UUpDownBox*>(step);
    // Fatal, because the cast gives null for any other kind of control and the box is used right
    // after.
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getStyle(), UUpDownBox::kUpDown);
    EXPECT_EQ(box->getWidth(), 10);
  }
}

class UpDownBoxPressTest : public SwitchFixture {
 protected:
  // A 30 x 20 box at (10, 10) of the window: its top-left is (110, 110) on the screen.
  UUpDownBox* place(int32_t style, UValue* value) {
    return window->add(new UUpDownBox(URectCoords{10, 10, 40, 30}, style, value, "box"));
  }
  CmRef<UValue> rangeLogged(int32_t minimum, int32_t maximum, int32_t number) {
    CmRef<UValue> value(new UIntValue(minimum, maximum));
    // The number is set before the log is attached, so this first change isn't logged.
    value->setValue(number);
    value->setObject(&log, 7, false);
    return value;
  }
  // The gaps between the logged changes match the expected ones, each at most one round of the
  // press loop (a few ticks of the fake clock) late.
  void expectGaps(const std::vector<uint32_t>& expected, const char* what) const {
    // There is one gap fewer than there are changes. The check is fatal because the loop indexes
    // the ticks by the expected gaps.
    ASSERT_EQ(log.ticks.size(), expected.size() + 1) << what;
    for (size_t i = 0; i < expected.size(); ++i) {
      const uint32_t gap = log.ticks[i + 1] - log.ticks[i];
      // The tolerance is added to the gap rather than taken from the expected value, because these
      // are unsigned and an expected gap of 0 would wrap around. Gaps can also come out short: if
      // one change is 4 ticks late and the next is on time, 50 becomes 46.
      EXPECT_GE(gap + kLateTicks, expected[i]) << what << " " << i;
      EXPECT_LE(gap, expected[i] + kLateTicks) << what << " " << i;
    }
  }
  static constexpr uint32_t kLateTicks = 8;
};

TEST_F(UpDownBoxPressTest, AHeldHalfStepsAtOnceAfter200MsThenEvery50Ms) {
  struct Case {
    const char* what;
    int32_t style;
    // Taking off the box's corner at (110, 110) gives the point inside it: (125, 112) is (15, 2)
    // in the top half, (125, 127) is (15, 17) in the bottom half, and (112, 120) is (2, 10) in the
    // left half.
    UPointCoords at;  // on the screen
    int32_t direction;
  };
  const Case cases[] = {
      {"updown top steps up", UUpDownBox::kUpDown, {125, 112}, 1},
      {"updown bottom steps down", UUpDownBox::kUpDown, {125, 127}, -1},
      {"leftright left steps down", UUpDownBox::kLeftRight, {112, 120}, -1},
      {"leftright right steps up", UUpDownBox::kLeftRight, {137, 120}, 1},
      {"transparent still steps", UUpDownBox::kUpDown | UUpDownBox::kTransparent, {125, 112}, 1},
  };
  for (const Case& c : cases) {
    // Starting at 50 leaves room for six steps either way without reaching an end of the range.
    CmRef<UValue> value = rangeLogged(0, 100, 50);
    UUpDownBox* box = place(c.style, value.get());
    log.sets.clear();
    log.ticks.clear();
    // The hold ends between the step at 400 ms and the one due at 450, so a slightly late round
    // doesn't change the count.
    pressAndRelease(c.at, 420, c.at);
    // At 0, 200, 250, 300, 350 and 400 ms.
    ASSERT_EQ(log.sets.size(), 6u) << c.what;
    // Each change moves the value by one: 51 to 56 going up, or 49 to 44 going down.
    for (size_t i = 0; i < log.sets.size(); ++i)
      EXPECT_EQ(log.sets[i], 50 + c.direction * static_cast<int32_t>(i + 1)) << c.what << " " << i;
    expectGaps({200, 50, 50, 50, 50}, c.what);
    // The next case puts its box in the same place, so this one has to leave the window first;
    // only then is its reference given up.
    window->window->removeSubview(box);
    box->release();
  }
}

TEST_F(UpDownBoxPressTest, AStepAtTheEndOfTheRangeChangesNothing) {
  CmRef<UValue> value = rangeLogged(0, 3, 2);
  place(UUpDownBox::kUpDown, value.get());
  pressAndRelease({125, 112}, 420, {125, 112});
  EXPECT_EQ(value->getValue(), 3);
  // The first step goes from 2 to the maximum 3. The hold is long enough for five more, but they
  // leave the value at 3 and log nothing.
  EXPECT_EQ(log.sets, std::vector<int32_t>({3}));
}

TEST_F(UpDownBoxPressTest, ASingleButtonIsTheMaximumWhileHeldAndPulsesWithRepeat) {
  struct Case {
    const char* what;
    int32_t style;
    std::vector<int32_t> heard;
    // Each pulse is a drop to the minimum and an immediate return to the maximum, hence the gaps
    // of 0. With "repeat", 5 is logged at 0 ms, then 1 and 5 at 300, 350 and 400, and the release
    // logs the final 1 at 420, which makes eight changes.
    std::vector<uint32_t> gaps;
  };
  // Held 420 ms: "repeat" pulses at 300, 350 and 400 ms.
  const Case cases[] = {
      {"up", UUpDownBox::kUp, {5, 1}, {420}},
      {"up repeat", UUpDownBox::kUp | UUpDownBox::kRepeat, {5, 1, 5, 1, 5, 1, 5, 1}, {300, 0, 50, 0, 50, 0, 20}},
  };
  for (const Case& c : cases) {
    CmRef<UValue> value = rangeLogged(1, 5, 1);
    UUpDownBox* box = place(c.style, value.get());
    log.sets.clear();
    log.ticks.clear();
    // The check runs inside the first change, while the button is still held; after
    // pressAndRelease returns it would be too late. It relies on the log having been cleared
    // above.
    log.onChange = [&] {
      // While held the button shows pressed.
      if (log.sets.size() == 1) {
        EXPECT_EQ(box->getFlags() & UView::kActive, UView::kActive) << c.what;
      }
    };
    pressAndRelease({125, 120}, 420, {125, 120});
    // The callback captures this round's locals by reference, so it must be gone before they are.
    log.onChange = nullptr;
    EXPECT_EQ(log.sets, c.heard) << c.what;
    expectGaps(c.gaps, c.what);
    EXPECT_EQ(value->getValue(), 1) << c.what;
    EXPECT_EQ(box->getFlags() & UView::kActive, 0) << c.what;
    window->window->removeSubview(box);
    box->release();
  }
}

TEST_F(UpDownBoxPressTest, ADisabledValueSwallowsThePress) {
  CmRef<UValue> value = rangeLogged(0, 100, 50);
  value->setEnabled(false);
  UUpDownBox* box = place(UUpDownBox::kUpDown, value.get());
  // The press on the top half is answered with true although the value stays at 50, so the box
  // takes the click without stepping.
  EXPECT_TRUE(box->mouseDown(UPointCoords{15, 3}));
  EXPECT_EQ(value->getValue(), 50);
  EXPECT_TRUE(log.sets.empty());
}

}  // namespace
