// The slider: where its handle lies for a value (reversed or not), the four click modes run
// through a scripted mouse and clock, fine dragging and snapping onto the default, its keys, the
// process-wide mode, the control factory, a window closed under a drag, and each look's picture.
#include "framework/ui/windows/controls/USlider.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/core/FMessage.h"
#include "framework/ui/graphics/UBitmapFileHandler.h"
#include "framework/ui/graphics/UBitmapKinds.h"
#include "framework/ui/graphics/UControllerFacade.h"
#include "framework/ui/graphics/UGraphicFileHandler.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/views/tree/UKeyCode.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/Headless.h"
#include "tests/framework/ui/windows/ControlTestSupport.h"
#include "tests/framework/ui/windows/DrawnView.h"
#include "tests/platform/ui/DrawingFixture.h"

namespace {

using control_test::ControlWindow;

// A mouse and a clock that move one scripted step at each poll; the button goes up when the
// script runs out. It notes the value the slider holds at each poll.
class SliderScript final : public UControllerFacade {
 public:
  // The mouse position is in screen coordinates, so a step for a slider's own point has to be
  // converted first, as the fixture's at() does. The ticks are the clock reading in milliseconds
  // that goes with that position.
  struct Step {
    UPointCoords mouse;
    int32_t modifiers = 0;
    uint32_t ticks = 0;
  };
  // Installing returns the facade that was in place, and the destructor puts it back. Scripts must
  // therefore end in the reverse order of their creation, or a facade that is already gone would
  // be installed again.
  SliderScript() { previous = UControllerFacade::install(this); }
  ~SliderScript() { UControllerFacade::install(previous); }
  // A copy would hold the same previous facade, and its destructor would install that one while
  // the original script is still in use.
  SliderScript(const SliderScript&) = delete;
  SliderScript& operator=(const SliderScript&) = delete;

  const char* getModuleFolder() override { return "/"; }
  UPointCoords getMousePosition() override { return now.mouse; }
  // Only the button state follows the script. The button of the event itself stays the primary
  // one, so each press counts as a primary press even after the script has run out.
  int32_t getMouseButtons() override { return down ? kPrimaryButton : 0; }
  int32_t getMouseEventButtons() override { return kPrimaryButton; }
  int32_t getModifierKeys() override { return now.modifiers; }
  int32_t getCachedModifiers() override { return now.modifiers; }
  uint32_t getTickCount() override { return now.ticks; }
  // The value is noted before the next step is taken, so seen[0] is what the press alone did and
  // seen[i] is the result of step i - 1. A loop that runs until the button goes up polls once more
  // than there are steps. With two steps, seen has three entries and the third is the result of
  // the second step.
  bool poll() override {
    if (watched) seen.push_back(watched->getIntValue());
    // The hook gets the number of polls already finished, so the first poll passes 0. It runs
    // before the step is taken and may change the world under the slider, such as closing its
    // window.
    if (onPoll) onPoll(polls);
    ++polls;
    // When the steps run out, the mouse, modifiers and clock keep their last values and only the
    // button changes, so the release itself causes no movement.
    if (next < steps.size())
      now = steps[next++];
    else
      down = false;
    return true;
  }

  Step now;
  std::vector<Step> steps;
  size_t next = 0;
  bool down = true;
  int32_t polls = 0;
  // A plain pointer with no reference held: the slider must stay alive for as long as polls can
  // happen.
  USlider* watched = nullptr;
  std::vector<int32_t> seen;
  std::function<void(int32_t)> onPoll;

 private:
  UControllerFacade* previous = nullptr;
};

class SliderInput : public ::testing::Test {
 protected:
  // The platform has to be up before the window is made. The slider mode is shared by the whole
  // process, so it is set here and again in TearDown; otherwise a test that changes it would alter
  // the ones after it.
  void SetUp() override {
    ASSERT_TRUE(plat::ui::init(plat::ui::BackendKind::Headless));
    window = std::make_unique<ControlWindow>(URectCoords{100, 50, 400, 300});
    USlider::setSliderMode(USlider::kModeJump);
  }
  void TearDown() override {
    // Changes are delivered while the window and its sliders still exist, and the window goes
    // before the platform is shut down.
    control_test::deliverChanges();
    window.reset();
    USlider::setSliderMode(USlider::kModeJump);
    plat::ui::shutdown();
  }
  // A slider at (10, 10) over 0..max with its edits logged.
  USlider* slider(int32_t style, int32_t width, int32_t height, int32_t value, int32_t max = 100) {
    // Width and height become the right and bottom edges, so the slider's own coordinates run from
    // 0 to width and from 0 to height.
    auto* made = window->add(new USlider(URectCoords{10, 10, 10 + width, 10 + height}, style, value, 0, max));
    made->getValue()->setObject(&log, 1, false);
    made->getValue()->setSendsEditMessages(true);
    // A test that makes several sliders records the one made last, unless it sets watched itself.
    script.watched = made;
    return made;
  }
  // A step with the mouse at the slider's own point.
  SliderScript::Step at(const USlider& s, int32_t x, int32_t y, int32_t modifiers = 0, uint32_t ticks = 0) const {
    // localToScreen converts the point in place.
    UPointCoords p{x, y};
    s.localToScreen(p);
    return SliderScript::Step{p, modifiers, ticks};
  }
  // Presses at the point (the mouse starts there) and runs the loop through the steps.
  bool press(USlider& s, int32_t x, int32_t y, std::vector<SliderScript::Step> steps, int32_t modifiers = 0) {
    // The clock starts at 0 for each press. The step index and the button state are not rewound
    // here, so a test that runs a second full drag must reset next and down itself, or the first
    // poll would already let the button go.
    script.now = at(s, x, y, modifiers);
    script.steps = std::move(steps);
    return s.mouseDown(UPointCoords{x, y});
  }

  // Being the first of the three members, the script is installed before SetUp runs and is
  // destroyed after the log and the window.
  SliderScript script;
  control_test::EditBracketLog log;
  std::unique_ptr<ControlWindow> window;
};

// 116 pixels with a 16-pixel handle travel 100: the handle's left edge is the value.
constexpr int32_t kWide = 116, kHigh = 20;

TEST_F(SliderInput, TheHandleLiesWhereTheValueAndTheReversingSay) {
  struct Case {
    const char* name;
    int32_t style;
    int32_t valueStyle;
    int32_t value;
    int32_t handleStart;  // top (vertical) or left
  };
  // For the 16-pixel handle the travel is 100, so 25 lies at 25 and, reversed, at 100 - 25 = 75.
  // The two small styles have a shorter handle and thus another travel, which is why they are
  // checked only at value 0, at the end where the handle starts.
  const Case cases[] = {
      {"vertical 0 at the bottom", USlider::kVertical, 0, 0, 100},
      {"vertical 100 at the top", USlider::kVertical, 0, 100, 0},
      {"reversed value: 0 at the top", USlider::kVertical, USlider::kReversedValueStyle, 0, 0},
      {"no-reverse ignores the value", USlider::kVertical | USlider::kNoReverse, USlider::kReversedValueStyle, 0, 100},
      {"small reversed: 0 at the top", USlider::kVerticalSmallReversed, 0, 0, 0},
      {"horizontal 25", USlider::kHorizontal, 0, 25, 25},
      {"horizontal reversed 25", USlider::kHorizontal, USlider::kReversedValueStyle, 25, 75},
      {"another style number is not reversed", USlider::kHorizontal, 5, 25, 25},
      {"framed insets by 2", USlider::kHorizontal | USlider::kFramed, 0, 0, 2},
      {"small ramp starts 12 in", USlider::kHorizontalSmall | USlider::kRamp, 0, 0, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool vertical = c.style & USlider::kVerticalBits;
    // The long side is always the one the handle travels along, so the same numbers serve both
    // directions.
    USlider* s = slider(c.style, vertical ? kHigh : kWide, vertical ? kWide : kHigh, c.value);
    // Reversing is asked for by the value's own style, not the slider's, and the slider's style
    // may override it.
    s->getValue()->setStyle(c.valueStyle);
    URectCoords h;
    s->handleRect(h, s->getValue()->getNormalized(), nullptr);
    EXPECT_EQ(vertical ? h.top : h.left, c.handleStart);
    EXPECT_EQ(vertical ? h.bottom - h.top : h.right - h.left, s->getHandleSize());
  }
}

// These sliders have no value object: the handle size must be known without one.
TEST_F(SliderInput, HandleSizeFollowsTheStyle) {
  EXPECT_EQ(USlider(URectCoords{0, 0, 100, 20}, USlider::kHorizontal, nullptr).getHandleSize(), 16);
  EXPECT_EQ(USlider(URectCoords{0, 0, 100, 20}, USlider::kHorizontalSmall, nullptr).getHandleSize(), 10);
  EXPECT_EQ(USlider(URectCoords{0, 0, 100, 20}, USlider::kPopup, nullptr).getHandleSize(), 20);
  EXPECT_EQ(UVolumeSlider(URectCoords{0, 0, 100, 20}, nullptr).getSliderStyle(), 0x1098);
  EXPECT_TRUE(UVolumeSlider(URectCoords{0, 0, 100, 20}, nullptr).isKindOf("USlider"));
}

TEST_F(SliderInput, JumpCentresTheHandleOnTheMouseAtOnce) {
  USlider* s = slider(USlider::kHorizontal | USlider::kJump, kWide, kHigh, 0);
  ASSERT_TRUE(press(*s, 60, 10, {}));
  // The grab point is one pixel left of the handle's middle: 60 − 7.
  EXPECT_EQ(s->getIntValue(), 53);
  ASSERT_FALSE(script.seen.empty());
  EXPECT_EQ(script.seen.front(), 53) << "moved before the first poll";
  // One begin and one end for the whole press, so whoever listens to the value sees a single edit
  // however many polls the drag takes.
  EXPECT_EQ(log.begins, 1);
  EXPECT_EQ(log.ends, 1);
}

// At value 50 the handle covers 50 to 66, so the press at 58 is on it, 8 pixels from its left
// edge. That distance is kept during the drag: with the mouse at 68 the handle starts at 60.
TEST_F(SliderInput, APressOnTheHandleMovesItOnlyWhenTheMouseMoves) {
  USlider* s = slider(USlider::kHorizontal | USlider::kJump, kWide, kHigh, 50);
  press(*s, 58, 10, {at(*s, 58, 14), at(*s, 68, 14)});
  EXPECT_EQ(script.seen[0], 50);
  EXPECT_EQ(script.seen[1], 50) << "a move across the slider only";
  EXPECT_EQ(s->getIntValue(), 60);
}

// The ignored press is still reported as handled, but it opens no edit and never enters the
// polling loop. The script is thus untouched and the second press can use it without a reset. With
// Alt the same press jumps, to 60 - 7 = 53.
TEST_F(SliderInput, TouchIgnoresAPressBesideTheHandleUnlessAltIsHeld) {
  USlider* s = slider(USlider::kHorizontal | USlider::kTouch, kWide, kHigh, 0);
  EXPECT_TRUE(press(*s, 60, 10, {at(*s, 80, 10)}));
  EXPECT_EQ(s->getIntValue(), 0);
  EXPECT_EQ(log.begins, 0);
  EXPECT_EQ(script.polls, 0);
  press(*s, 60, 10, {}, UControllerFacade::kAlt);
  EXPECT_EQ(s->getIntValue(), 53);
  EXPECT_EQ(log.begins, 1);
}

// Returning false leaves the press for someone else to handle. At value 0 the handle covers 0 to
// 16, so x = 60 is beside it and x = 5 is on it.
TEST_F(SliderInput, MouseTransparentGivesAPressBesideTheHandleBack) {
  USlider* s = slider(USlider::kHorizontal | USlider::kMouseTransparent, kWide, kHigh, 0);
  EXPECT_FALSE(press(*s, 60, 10, {}));
  EXPECT_TRUE(press(*s, 5, 10, {}));
}

TEST_F(SliderInput, RampStepsAtOnceThenAfterHalfASecondThenEveryFiftyMilliseconds) {
  struct Case {
    const char* name;
    int32_t modifiers;
    int32_t step;
  };
  // Over 0..300 a hundredth of the range is 3, a three-hundredth 1.
  for (const Case& c : {Case{"plain", 0, 3}, Case{"shift", UControllerFacade::kShift, 1}}) {
    SCOPED_TRACE(c.name);
    // Both rounds share one script and one log, so the counters, the button and the step index are
    // rewound before the second press.
    log.begins = 0;
    script.seen.clear();
    script.down = true;
    script.next = 0;
    USlider* s = slider(USlider::kHorizontal | USlider::kRamp, kWide, kHigh, 0, 300);
    std::vector<SliderScript::Step> steps;
    // The times sit on both sides of each limit: 499 and 500 around the first repeat, 549 and 550
    // around the second. The mouse at 110 stays far ahead of the handle, which gets no further
    // than 12 of 300, so the ramp cannot end early.
    for (uint32_t t : {100u, 499u, 500u, 549u, 550u, 600u}) steps.push_back(at(*s, 110, 10, c.modifiers, t));
    press(*s, 110, 10, steps, c.modifiers);
    const int32_t k = c.step;
    // Six steps give seven entries. The press makes the first step, 100 and 499 add nothing, 500
    // adds one, 549 nothing, and 550 and 600 add one each.
    EXPECT_EQ(script.seen, (std::vector<int32_t>{k, k, k, 2 * k, 2 * k, 3 * k, 4 * k}));
    EXPECT_EQ(log.begins, 1);
  }
}

// Each step is 1 here. At 13 the grab point is at 20, level with the mouse but not past it, so one
// more step follows, to 14. There are 99 scripted steps, so fewer than 40 polls shows that the
// loop ended by itself, with the button still down.
TEST_F(SliderInput, RampStopsWhenTheHandleReachesTheMouse) {
  USlider* s = slider(USlider::kHorizontal | USlider::kRamp, kWide, kHigh, 0);
  std::vector<SliderScript::Step> steps;
  for (uint32_t t = 50; t < 5000; t += 50) steps.push_back(at(*s, 20, 10, 0, t));
  press(*s, 20, 10, steps);
  // The grab point (left + 7) passed x = 20.
  EXPECT_EQ(s->getIntValue(), 14);
  EXPECT_LT(script.polls, 40);
  // Below the handle of a vertical slider the ramp goes down.
  USlider* v = slider(USlider::kVertical | USlider::kRamp, kHigh, kWide, 100);
  press(*v, 10, 100, {at(*v, 10, 100, 0, 0)});
  EXPECT_EQ(v->getIntValue(), 99);
}

TEST_F(SliderInput, RelativeModeFollowsTheMovementNotThePress) {
  USlider::setSliderMode(USlider::kModeRelative);
  // The style names no click mode, so the process-wide one set above decides.
  USlider* s = slider(USlider::kHorizontal, kWide, kHigh, 50);
  press(*s, 90, 10, {at(*s, 90, 10), at(*s, 100, 10)});
  EXPECT_EQ(script.seen[0], 50) << "the press beside the handle does not jump";
  EXPECT_EQ(script.seen[1], 50);
  EXPECT_EQ(s->getIntValue(), 61);
}

// The handle starts at 50 and follows the mouse to 60. With Shift, each 10 pixels count as 1,
// giving 61 and 62. The last 10 pixels count in full again, from 62 to 72; keeping the original
// grab distance would have given 98 - 8 = 90.
TEST_F(SliderInput, ShiftDragsATenthAndReleasingItGoesOnFromThere) {
  USlider* s = slider(USlider::kHorizontal | USlider::kJump, kWide, kHigh, 50);
  const int32_t shift = UControllerFacade::kShift;
  press(*s, 58, 10, {at(*s, 68, 10), at(*s, 78, 10, shift), at(*s, 88, 10, shift), at(*s, 98, 10)});
  EXPECT_EQ(script.seen[1], 60);
  EXPECT_EQ(script.seen[2], 61);
  EXPECT_EQ(script.seen[3], 62);
  EXPECT_EQ(s->getIntValue(), 72) << "without Shift the drag goes on from the handle, not the mouse";
}

TEST_F(SliderInput, DraggingAcrossTheDefaultStopsOnIt) {
  // 86 pixels travel 70: the default 34 (0.34) lies between two pixels.
  auto* s = window->add(new USlider(URectCoords{10, 10, 96, 30}, USlider::kHorizontal | USlider::kJump, 0, 0, 100, 34));
  script.watched = s;
  // The press is 8 pixels into the handle, so the mouse at 31 puts the handle at 23. That is 23/70
  // = 0.329, which reads as 33. The default lies at 0.34 * 70 = 23.8, within the same pixel, and
  // the slider takes 34 instead.
  press(*s, 8, 10, {at(*s, 31, 10), at(*s, 50, 10)});
  EXPECT_EQ(script.seen[1], 34);
  EXPECT_GT(s->getIntValue(), 34) << "and goes on past it";
  auto* plain = window->add(new USlider(URectCoords{10, 40, 96, 60}, USlider::kHorizontal | USlider::kJump, 0, 0, 100));
  // The polls must record the new slider, and the script is rewound because the first drag used it
  // up.
  script.watched = plain;
  script.seen.clear();
  script.down = true;
  script.next = 0;
  press(*plain, 8, 10, {at(*plain, 31, 10)});
  EXPECT_EQ(script.seen[1], 33) << "without a default nothing snaps";
}

// The press and the key are both reported as handled, so neither is passed on, yet the value stays
// 0. The focus has to be allowed first, because without it the key would be refused for another
// reason.
TEST_F(SliderInput, ADisabledValueTakesThePressAndDoesNothing) {
  USlider* s = slider(USlider::kHorizontal | USlider::kJump, kWide, kHigh, 0);
  s->getValue()->setEnabled(false);
  EXPECT_TRUE(press(*s, 60, 10, {}));
  EXPECT_EQ(s->getIntValue(), 0);
  s->setWantsFocus(true);
  EXPECT_TRUE(s->keyDown(UKeyCode(0, UKeyCode::kHome, 0)));
  EXPECT_EQ(s->getIntValue(), 0);
}

TEST_F(SliderInput, ADragEndsWhenTheWindowGoesUnderIt) {
  USlider* s = slider(USlider::kHorizontal | USlider::kJump, kWide, kHigh, 0);
  // The window's end would otherwise delete the slider while its mouseDown is still running and
  // the test still reads it. The matching release is the last line.
  s->addRef();
  std::vector<SliderScript::Step> steps(50, at(*s, 30, 10));
  script.onPoll = [this](int32_t poll) {
    // This is the second poll, inside the slider's own loop. The loop must stop right there, after
    // 2 polls of a possible 51, and still close the edit that the jump to the press opened.
    if (poll == 1) window.reset();
  };
  press(*s, 60, 10, steps);
  EXPECT_EQ(script.polls, 2);
  EXPECT_EQ(log.ends, 1);
  EXPECT_EQ(s->getWindow(), nullptr);
  s->release();
}

TEST_F(SliderInput, KeysStepJumpAndReset) {
  struct Case {
    uint8_t key;
    int32_t start;
    int32_t after;
  };
  // Space goes to the default, 20, End to the minimum and Home to the maximum. Arrows move by 1
  // and the page keys by 10. Starting at 70 keeps these results apart from each other.
  const Case cases[] = {
      {UKeyCode::kSpace, 70, 20},    {UKeyCode::kEnd, 70, 0},       {UKeyCode::kHome, 70, 100},
      {UKeyCode::kLeftArrow, 70, 69}, {UKeyCode::kDownArrow, 70, 69}, {UKeyCode::kUpArrow, 70, 71},
      {UKeyCode::kRightArrow, 70, 71}, {UKeyCode::kPageUp, 0, 10},    {UKeyCode::kPageDown, 70, 60},
  };
  auto* s = window->add(new USlider(URectCoords{10, 10, 126, 30}, USlider::kHorizontal, 0, 0, 100, 20));
  EXPECT_FALSE(s->keyDown(UKeyCode(0, UKeyCode::kHome, 0))) << "a slider that takes no focus takes no keys";
  s->setWantsFocus(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.key));
    s->setIntValue(c.start);
    EXPECT_TRUE(s->keyDown(UKeyCode(0, c.key, 0)));
    EXPECT_EQ(s->getIntValue(), c.after);
  }
  s->setIntValue(50);
  // The value is 50, so a wrongly accepted Home would show as 100.
  EXPECT_FALSE(s->keyDown(UKeyCode(0, UKeyCode::kHome, UKeyCode::kShift))) << "modified keys go on";
  EXPECT_FALSE(s->keyDown(UKeyCode(0, UKeyCode::kTab, 0)));
  EXPECT_EQ(s->getIntValue(), 50);
}

TEST_F(SliderInput, TheModeIsProcessWideAndNamed) {
  const char* names[] = {"Jump", "Touch", "Ramp", "Relative"};
  for (int32_t m = 0; m < 4; ++m) {
    USlider::setSliderMode(m);
    EXPECT_EQ(USlider::getSliderMode(), m);
    EXPECT_STREQ(USlider::modeName(m), names[m]);
  }
  // A number past the last mode gives null, not an empty name.
  EXPECT_EQ(USlider::modeName(4), nullptr);
  // Touch from the process-wide mode: a press beside the handle does nothing.
  USlider::setSliderMode(USlider::kModeTouch);
  USlider* s = slider(USlider::kHorizontal, kWide, kHigh, 0);
  press(*s, 60, 10, {});
  EXPECT_EQ(s->getIntValue(), 0);
}

TEST_F(SliderInput, APopupSliderOpensThePopupBesideItself) {
  struct Opened {
    UValue* value = nullptr;
    int32_t style = 0;
    UPointCoords at;
  };
  // The opener captures nothing, so it hands its arguments back through a static variable.
  static Opened opened;
  // The opener is set for the class as a whole, so the former one is kept and put back at the end.
  const USlider::PopupOpener before = USlider::setPopupOpener([](UControl*, UValue* value, int32_t style, const UPointCoords& at) {
    opened = Opened{value, style, at};
  });
  USlider* v = slider(USlider::kVertical | USlider::kPopup, 20, 60, 0);
  EXPECT_TRUE(press(*v, 5, 5, {}));
  EXPECT_EQ(opened.value, v->getValue());
  // The popup gets the bare direction, without the popup bit.
  EXPECT_EQ(opened.style, USlider::kVertical);
  // A vertical slider opens it 10 pixels beyond its right edge, halfway down its 60 pixels. The
  // horizontal one below opens it 5 pixels under its bottom edge.
  UPointCoords want{20 + 10, 30};
  v->localToScreen(want);
  EXPECT_EQ(opened.at.x, want.x);
  EXPECT_EQ(opened.at.y, want.y);
  USlider* h = slider(USlider::kHorizontal | USlider::kPopup, 60, 20, 0);
  press(*h, 5, 5, {});
  EXPECT_EQ(opened.style, USlider::kHorizontal);
  want = UPointCoords{30, 20 + 5};
  h->localToScreen(want);
  EXPECT_EQ(opened.at.y, want.y);
  EXPECT_EQ(log.begins, 0) << "the popup brackets its own edits";
  USlider::setPopupOpener(before);
}

TEST_F(SliderInput, TheSchemeMakesSlidersAsItsSliderKind) {
  // The kind is registered before the schemes are prepared, and the schemes are released at the
  // end because this fixture does not handle them.
  ASSERT_TRUE(USlider::registerControlKind());
  UScheme::prepareProcessSchemes();
  auto* value = new UIntValue(0, 10);
  UView* made = UScheme::getCurrent()->createControl(UScheme::kSlider, URectCoords{0, 0, 80, 20}, USlider::kHorizontal,
                                                     value, "ignored");
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->isKindOf("USlider"));
  EXPECT_EQ(static_cast<USlider*>(made)->getValue(), value);
  EXPECT_EQ(static_cast<USlider*>(made)->getSliderStyle(), USlider::kHorizontal);
  made->release();
  // The slider's end does not use up the test's own reference to the value, so both are released.
  value->release();
  UScheme::releaseProcessSchemes();
}

// --- Looks --------------------------------------------------------------------------------------

class SliderLooks : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(plat::ui::init(plat::ui::BackendKind::Headless));
    UScheme::prepareProcessSchemes();
    UBitmapFileHandler::registerHandler();
    GDIGraphicHandler::startUp();
    controller = std::make_unique<UController>();
  }
  // Takes things down in the reverse order of SetUp: the controller first, the platform last, with
  // images, measuring device and schemes released while the platform is still up.
  void TearDown() override {
    controller.reset();
    releaseImageHandlers();
    UOffscreen::releaseMeasuringDevice();
    UScheme::releaseProcessSchemes();
    plat::ui::shutdown();
  }
  std::unique_ptr<UController> controller;
};

// Each look at 30 % over 0..100, against tests/data/golden/sliders/<look>.png.
TEST_F(SliderLooks, EachLookDrawsItsGolden) {
  // Eight frames of 120 by 16, one above the other, each the size of the wide slider.
  CmRef<UDIBitmap> frames = drawn_view::patterned(120, 16 * 8);
  CmRef<UFilmStrip> strip(new UFilmStrip(*frames, 8, false, 50, 0));
  CmRef<UDIBitmap> knob = drawn_view::patterned(10, 16);
  CmRef<UDIBitmap> twoState = drawn_view::patterned(120, 32);
  // The caller owns the reference it gets. The loop below drops it as soon as the slider has the
  // value.
  auto value = [] {
    auto* v = new UIntValue(0, 100);
    v->setValue(30);
    return v;
  };
  const URectCoords wide{0, 0, 120, 16}, tall{0, 0, 24, 100};
  struct Case {
    const char* look;
    std::function<USlider*(UValue*)> make;
  };
  const Case cases[] = {
      {"plain", [&](UValue* v) { return new USlider(wide, USlider::kHorizontal, v); }},
      {"plain-vertical", [&](UValue* v) { return new USlider(tall, USlider::kVertical, v); }},
      {"small-ramp", [&](UValue* v) { return new USlider(wide, USlider::kHorizontalSmall | USlider::kRamp, v); }},
      {"framed", [&](UValue* v) { return new USlider(wide, USlider::kHorizontal | USlider::kFramed, v); }},
      {"volume", [&](UValue* v) { return new UVolumeSlider(wide, v); }},
      {"popup", [&](UValue* v) { return new USlider(wide, USlider::kHorizontal | USlider::kPopup, v); }},
      {"popup-vertical", [&](UValue* v) { return new USlider(tall, USlider::kVertical | USlider::kPopup, v); }},
      {"ribbon", [&](UValue* v) { return new URibbonSlider(wide, USlider::kHorizontal, v, strip.get(), 0, knob.get()); }},
      {"bitmap-split",
       [&](UValue* v) {
         return new UBitmapSlider(wide, USlider::kHorizontal | USlider::kSplit, v, knob.get(), twoState.get(), {});
       }},
      {"light-strip",
       [&](UValue* v) {
         auto* s = new UBitmapSlider(wide, USlider::kHorizontal | USlider::kLightStripLinear, v, knob.get(), nullptr, {});
         s->setStripColor(UColor(0x30C060));
         return s;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.look);
    UValue* v = value();
    USlider* s = c.make(v);
    v->release();
    EXPECT_TRUE(ui_test::matchesGolden(drawn_view::drawn(s, 0xD0D0D0), std::string("sliders/") + c.look, 0, 0.0));
  }
}

// A value change repaints only the handle's old and new places, and the slider then shows what
// a fresh paint at the new value shows.
TEST_F(SliderLooks, AnIncrementalRedrawEqualsAFreshPaint) {
  struct Case {
    const char* name;
    int32_t style;
    int32_t from;
    int32_t to;
  };
  // Along 120 pixels a 16-pixel handle travels 104. From 30 to 35 it moves about 5 pixels, so the
  // old and new places overlap; from 80 to 10 it moves about 73, so they are apart and the old
  // place must be restored by itself.
  const Case cases[] = {
      {"right, overlapping", USlider::kHorizontal, 30, 35},
      {"left, apart", USlider::kHorizontal, 80, 10},
      {"vertical", USlider::kVertical, 20, 70},
      {"popup", USlider::kHorizontal | USlider::kPopup, 60, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool vertical = c.style & USlider::kVerticalBits;
    const URectCoords frame = vertical ? URectCoords{0, 0, 24, 100} : URectCoords{0, 0, 120, 16};
    auto make = [&](int32_t value) { return new USlider(frame, c.style, value, 0, 100); };
    UWindow window(frame);
    USlider* s = make(c.from);
    window.addSubview(s);
    CmRef<UBitmap> bitmap(new UBitmap(frame.right, frame.bottom));
    bitmap->getHandle();
    CmRef<UOffscreen> device(new UOffscreen(*bitmap));
    // The same background colour as in the fresh paint, since the two pictures are compared over
    // their whole area.
    device->setBrush(UBrush(UColor(0xD0D0D0)));
    device->fillRect(frame);
    window.setDrawDevice(device.get());
    // The full paint at the old value comes first; the redraw after the change then has an old
    // handle to remove.
    window.draw(frame);
    s->getValue()->setValue(c.to);
    s->redraw(frame);
    EXPECT_FLOAT_EQ(s->getLastDrawnPosition(), static_cast<float>(c.to) / 100.0f);
    // The window lets go of the device before the device is dropped, and the device is dropped
    // before the bitmap is read back.
    window.setDrawDevice(nullptr);
    device = CmRef<UOffscreen>();
    EXPECT_TRUE(ui_test::pixelsEqual(drawn_view::readBack(*bitmap), drawn_view::drawn(make(c.to), 0xD0D0D0)));
    window.removeAllSubviews();
  }
}

TEST_F(SliderLooks, ABitmapSliderSizesItsHandleFromItsBitmapAndCopiesHoldTheirOwnReferences) {
  CmRef<UDIBitmap> knob = drawn_view::patterned(10, 16);
  CmRef<UDIBitmap> back = drawn_view::patterned(120, 16);
  // The count before any slider exists. The slider adds one and its clone another; releasing both
  // must bring it back to this number.
  const int32_t held = knob->getRefCount();
  auto* s = new UBitmapSlider(URectCoords{0, 0, 120, 16}, USlider::kHorizontal | USlider::kNoBitmapAutoSize, 0, 0, 100,
                              knob.get(), back.get(), UPointCoords{});
  EXPECT_EQ(s->getHandleSize(), 10);
  // The bit is no longer in the style once the slider is built.
  EXPECT_EQ(s->getSliderStyle() & USlider::kNoBitmapAutoSize, 0);
  EXPECT_TRUE(s->isKindOf("USlider"));
  EXPECT_EQ(knob->getRefCount(), held + 1);
  auto* copy = static_cast<UBitmapSlider*>(s->clone());
  EXPECT_EQ(knob->getRefCount(), held + 2);
  s->release();
  copy->release();
  EXPECT_EQ(knob->getRefCount(), held);
  UBitmapSlider vertical(URectCoords{0, 0, 16, 100}, USlider::kVertical, nullptr, knob.get(), nullptr, UPointCoords{});
  // The handle size is measured along the travel: the 10 by 16 bitmap gives 10 on a horizontal
  // slider and 16 on a vertical one. Without a bitmap it is 1.
  EXPECT_EQ(vertical.getHandleSize(), 16);
  UBitmapSlider bare(URectCoords{0, 0, 16, 100}, USlider::kVertical, nullptr, nullptr, nullptr, UPointCoords{});
  EXPECT_EQ(bare.getHandleSize(), 1);
}

TEST_F(SliderLooks, TheLightStripRunsFromWhereItsStyleSays) {
  struct Case {
    const char* name;
    int32_t style;
    int32_t handleLeft;
    URectCoords strip;
  };
  // Bounds 0..120 × 0..16; the handle bitmap is 10 wide.
  const Case cases[] = {
      {"linear: start to handle", USlider::kLightStripLinear, 40, {0, 2, 40, 14}},
      {"linear max: handle to end", USlider::kLightStripLinearMax, 40, {50, 2, 120, 14}},
      {"bilinear left of centre", USlider::kLightStripBilinear, 20, {30, 2, 60, 14}},
      {"bilinear right of centre", USlider::kLightStripBilinear, 90, {60, 2, 90, 14}},
  };
  CmRef<UDIBitmap> knob = drawn_view::patterned(10, 16);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UBitmapSlider s(URectCoords{0, 0, 120, 16}, USlider::kHorizontal | c.style, nullptr, knob.get(), nullptr, {});
    // The strip follows from the handle's place alone, so the slider needs no value. Each strip
    // stays 2 pixels inside the 16-pixel height. The bilinear ones join the centre, 60, to the
    // nearer handle edge: a handle at 20 to 30 gives 30 to 60, one at 90 to 100 gives 60 to 90.
    const URect got(s.lightStripRect(URectCoords{c.handleLeft, 0, c.handleLeft + 10, 16}));
    EXPECT_TRUE(got.isEqual(c.strip)) << got.left << "," << got.top << "," << got.right << "," << got.bottom;
  }
}

}  // namespace
