// The bitmap text display: the text and unit it hands its bitmap font, the middle shortening
// that spares short texts, its hold on the font; and the option toggle's step to the next choice,
// its wrap, the jump of style-1 values, disabled values and the edit bracket around a press.
#include "framework/ui/widgets/UBitmapTextDisplay.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/ui/views/values/UValueKinds.h"
#include "tests/framework/ui/widgets/RecordingBitmapFont.h"
#include "tests/framework/ui/widgets/SwitchTestSupport.h"

namespace {

using namespace switch_test;
using bitmap_text_test::newRecordingFont;
using bitmap_text_test::RecordingBitmapFont;

// The value and the controller log come from the switch fixture; the texts come from a font that
// records them instead of drawing.
class BitmapTextDisplayTest : public SwitchFixture {
 protected:
  // The texts the display hands its font for one draw in the window.
  std::vector<std::string> drawnBy(UBitmapTextDisplay* display, RecordingBitmapFont& font) {
    // Uses the display up: it is put in the window, drawn once, taken out and released, so the
    // caller must not touch it afterwards. The font has to be held by the caller, because its
    // record is read after the display has gone.
    window->add(display);
    font.drawn.clear();
    display->draw(display->getSizeRect());
    window->window->removeSubview(display);
    display->release();
    return font.drawn;
  }
};

// Glyphs are 8 pixels wide, so the twelve letters need 96: they fit in 200 but not in 80.
// "abc...jkl" has nine characters, 72 pixels, and fits. Seven letters need 56 and are still left
// whole in a field of 16.
TEST_F(BitmapTextDisplayTest, TheFontDrawsTheTextWithItsUnitUnlessHiddenAndLongTextsShortenInTheMiddle) {
  struct Case {
    int32_t style;
    bool enabled;
    const char* text;
    const char* unit;
    int32_t width;
    const char* drawn;
  };
  const Case cases[] = {
      {0, true, "12", "dB", 100, "12 dB"},
      {0, false, "12", "dB", 100, "12 dB"},
      {UTextDisplay::kHideWhenDisabled, true, "12", "dB", 100, "12 dB"},
      {UTextDisplay::kHideWhenDisabled, false, "12", "dB", 100, "12"},
      {0, true, "12", "", 100, "12"},
      // Seven characters are never shortened, however narrow the field.
      {UTextDisplay::kEllipsis, true, "abcdefg", "", 16, "abcdefg"},
      {UTextDisplay::kEllipsis, true, "abcdefghijkl", "", 200, "abcdefghijkl"},
      {UTextDisplay::kEllipsis, true, "abcdefghijkl", "", 80, "abc...jkl"},
      {0, true, "abcdefghijkl", "", 80, "abcdefghijkl"},
  };
  CmRef<RecordingBitmapFont> font(newRecordingFont());
  for (const Case& c : cases) {
    CmRef<UStringValue> value(new UStringValue(c.text));
    value->setEnabled(c.enabled);
    auto* display = new UBitmapTextDisplay(URectCoords{0, 0, c.width, 20}, c.style, value.get(), font.get(), nullptr);
    display->setUnit(c.unit);
    display->setAlignment(UTextDisplay::kRight);
    const std::vector<std::string> drawn = drawnBy(display, *font);
    // Stops here unless there was exactly one draw, since the next line reads the first entry.
    ASSERT_EQ(drawn.size(), 1u) << c.text;
    EXPECT_EQ(drawn[0], c.drawn) << c.style << " " << c.text << " width " << c.width;
    // The font stores alignments and modes in drawAligned but not in drawText, so these entries
    // come from an aligned draw.
    EXPECT_EQ(font->alignments.back(), UTextDisplay::kRight);
    EXPECT_EQ(font->modes.back(), 4);
  }
}

TEST_F(BitmapTextDisplayTest, ADisplayHoldsItsFontThroughCopiesAndWithoutOneDrawsNoText) {
  CmRef<RecordingBitmapFont> font(newRecordingFont());
  // The count before any display exists. Later checks are relative to it: one more for the
  // display, two with its clone, back to this number once both are gone.
  const int32_t alone = font->getRefCount();
  auto* display = new UBitmapTextDisplay(URectCoords{0, 0, 100, 20}, 0, nullptr, font.get(), "Level");
  CmStr own;
  display->getValue()->toString(own);
  EXPECT_STREQ(own.text(), "Level") << "without a value the display shows its name";
  EXPECT_EQ(font->getRefCount(), alone + 1);
  auto* copy = static_cast<UBitmapTextDisplay*>(display->clone());
  EXPECT_EQ(copy->getBitmapFont(), font.get());
  EXPECT_EQ(font->getRefCount(), alone + 2);
  display->release();
  // The original has been released by now, so the clone draws the name from what it holds itself.
  // drawnBy also releases the clone, which brings the count below back to the start.
  EXPECT_EQ(drawnBy(copy, *font), std::vector<std::string>{"Level"});
  EXPECT_EQ(font->getRefCount(), alone);

  CmRef<UStringValue> value(new UStringValue("12"));
  // This display gets no bitmap font; the recording font is passed along merely to show that
  // nothing reached it.
  EXPECT_TRUE(drawnBy(new UBitmapTextDisplay(URectCoords{0, 0, 100, 20}, 0, value.get(), nullptr, nullptr), *font)
                  .empty());
}

class OptionToggleTest : public SwitchFixture {};

// Style 0 goes up by one and returns to the minimum after the maximum, so 4 in 2..4 is followed by
// 2, not 0. Style 1 goes straight to the maximum and from there to the minimum: 2 in 0..5 gives 5,
// 0, 5.
TEST_F(OptionToggleTest, APressStepsToTheNextChoiceWrapsAtTheMaximumAndStyleOneJumpsToIt) {
  struct Case {
    int32_t min, max, style, start;
    std::vector<int32_t> afterPresses;
  };
  const Case cases[] = {
      {0, 3, 0, 3, {0, 1}},
      {0, 3, 0, 1, {2, 3, 0}},
      {0, 5, 1, 2, {5, 0, 5}},
      {2, 4, 0, 4, {2, 3}},
  };
  for (const Case& c : cases) {
    CmRef<UIntValue> value(new UIntValue(c.min, c.max));
    value->setStyle(c.style);
    value->setValue(c.start);
    value->setObject(&log, 3, false);
    // The log belongs to the fixture and is shared by the cases, so it has to be emptied before
    // the presses of this one.
    log.sets.clear();
    CmRef<UOptionToggle> toggle(new UOptionToggle(URectCoords{0, 0, 60, 20}, 0, value.get(), nullptr));
    std::vector<int32_t> seen;
    for (size_t i = 0; i < c.afterPresses.size(); ++i) {
      EXPECT_TRUE(toggle->mouseDown(UPointCoords{5, 5}));
      seen.push_back(value->getValue());
    }
    EXPECT_EQ(seen, c.afterPresses) << c.min << ".." << c.max << " style " << c.style << " at " << c.start;
    // Without an edit bracket a press is logged once, so the log matches the numbers seen one for
    // one.
    EXPECT_EQ(log.sets, c.afterPresses) << "each step goes through the user setter";
  }
}

TEST_F(OptionToggleTest, ADisabledValueIgnoresPressesAndAnEditBracketedOneIsSetWithinItsBracket) {
  CmRef<UIntValue> value(new UIntValue(0, 3));
  value->setValue(1);
  value->setObject(&log, 3, false);
  CmRef<UOptionToggle> toggle(new UOptionToggle(URectCoords{0, 0, 60, 20}, 0, value.get(), nullptr));
  value->setEnabled(false);
  // The press is still answered with true although the value is disabled; what must not happen is
  // a change or a logged set.
  EXPECT_TRUE(toggle->mouseDown(UPointCoords{5, 5}));
  EXPECT_EQ(value->getValue(), 1);
  EXPECT_TRUE(log.sets.empty());

  value->setEnabled(true);
  value->setEditBracketed(true);
  value->setSendsEditMessages(true);
  EXPECT_TRUE(toggle->mouseDown(UPointCoords{5, 5}));
  EXPECT_EQ(value->getValue(), 2);
  // The old number 1 is sent as the edit begins, 2 by the step itself, and 2 again as the edit
  // ends.
  EXPECT_EQ(log.sets, (std::vector<int32_t>{1, 2, 2}));
  EXPECT_EQ(log.messages, (std::vector<std::string>{"BeginEdit", "EndEdit"}));
  // The bracket is closed by the time mouseDown returns, so one press leaves no edit open.
  EXPECT_FALSE(value->isEditing());
}

TEST_F(OptionToggleTest, WithoutAValueTheToggleFlipsAnOnOffValueOfItsOwn) {
  CmRef<UOptionToggle> toggle(new UOptionToggle(URectCoords{0, 0, 60, 20}, 0, nullptr, nullptr));
  ASSERT_NE(toggle->getValue(), nullptr);
  EXPECT_EQ(toggle->getValue()->getMax(), 1);
  const int32_t before = toggle->getValue()->getValue();
  toggle->mouseDown(UPointCoords{5, 5});
  // Written as 1 - before so that the test holds for either starting number; the second press must
  // lead back to it.
  EXPECT_EQ(toggle->getValue()->getValue(), 1 - before);
  toggle->mouseDown(UPointCoords{5, 5});
  EXPECT_EQ(toggle->getValue()->getValue(), before);
}

}  // namespace
