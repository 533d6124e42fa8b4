// Value boxes: the three click modes under a scripted mouse and clock, the arrow buttons' repeat,
// the popup slider on Alt, on the popup styles and on the value bar, stepping by share or by
// increments, keys and wheel inside edit brackets, the process-wide mode with its setting and
// preference, the rational box over step boxes made by class name, and the looks' golden.
#include "framework/ui/windows/controls/UValueBox.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/core/FMessage.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/runtime/FDefaults.h"
#include "framework/ui/graphics/UControllerFacade.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/graphics/UScreen.h"
#include "framework/ui/windows/controls/UPopupSlider.h"
#include "framework/ui/windows/controls/URationalValueBox.h"
#include "framework/ui/windows/controls/USlider.h"
#include "framework/ui/windows/controls/UTextEdit.h"
#include "framework/ui/views/tree/UKeyCode.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/Headless.h"
#include "tests/framework/ui/windows/ControlTestSupport.h"
#include "tests/framework/ui/windows/DrawnView.h"
#include "tests/platform/ui/DrawingFixture.h"

namespace {

using control_test::ControlWindow;

// Each poll takes the next scripted step (mouse, buttons, ticks); the buttons go up when the
// script runs out. The box's value is noted at every poll, with the tick it was read at.
class BoxScript final : public UControllerFacade {
 public:
  // A step replaces the whole state, so a field left out takes its default here and not the value
  // of the step before: a step without buttons has the primary button held.
  struct Step {
    UPointCoords mouse;
    int32_t buttons = kPrimaryButton;
    uint32_t ticks = 0;
  };
  // The script is the process's controller facade from construction to destruction, and the facade
  // it displaced is put back at the end. Copying is deleted because a copy's destructor would run
  // that install a second time.
  BoxScript() { previous = UControllerFacade::install(this); }
  ~BoxScript() { UControllerFacade::install(previous); }
  BoxScript(const BoxScript&) = delete;
  BoxScript& operator=(const BoxScript&) = delete;

  const char* getModuleFolder() override { return "/"; }
  UPointCoords getMousePosition() override { return now.mouse; }
  void setMousePosition(UPointCoords point) override { now.mouse = point; }
  int32_t getMouseButtons() override { return now.buttons; }
  // The buttons of the press stay as start() set them, while getMouseButtons() changes with the
  // steps, so the two can differ once a hold is over.
  int32_t getMouseEventButtons() override { return eventButtons; }
  int32_t getModifierKeys() override { return modifiers; }
  int32_t getCachedModifiers() override { return modifiers; }
  uint32_t getTickCount() override { return now.ticks; }
  UView* getFocusView() override { return focus; }
  // Focus is only noted and no view is told of it; a test compares script.focus with its box to
  // see whether the box began typing.
  void setFocusView(UView* view) override { focus = view; }
  void clearFocusView() override { focus = nullptr; }
  bool poll() override {
    // The note is taken before the next step is loaded, so it shows what the control did under the
    // step now ending. A control that polls until the script is empty leaves one note more than
    // there are steps: note 0 belongs to the press, note i to the i-th step.
    if (watched) seen.push_back({now.ticks, watched->getIntValue()});
    if (next >= steps.size()) {
      // Only the buttons change at the end; mouse and ticks keep their last values. A tracking
      // loop can stop on the false result or on the missing buttons.
      now.buttons = 0;
      return false;
    }
    now = steps[next++];
    return true;
  }

  // Starts a press at the mouse point with the buttons of the press.
  void start(const UPointCoords& mouse, int32_t buttons, std::vector<Step> script) {
    // The press itself is at tick 0 and is not part of the script. Modifiers, focus and the
    // watched control are left alone, so a test sets and resets those itself.
    now = Step{mouse, buttons, 0};
    eventButtons = buttons;
    steps = std::move(script);
    next = 0;
    seen.clear();
  }

  struct Seen {
    uint32_t ticks;
    int32_t value;
  };
  Step now;
  std::vector<Step> steps;
  size_t next = 0;
  int32_t eventButtons = kPrimaryButton;
  int32_t modifiers = 0;
  UView* focus = nullptr;
  // Not owned. poll() reads its value, so it has to be null or a living control whenever something
  // polls; box() points it at the newest box.
  UControl* watched = nullptr;
  std::vector<Seen> seen;

 private:
  UControllerFacade* previous = nullptr;
};

// What the popup slider's factory was asked to make.
struct BoxPopupRecord {
  int32_t made = 0;
  int32_t style = -1;
};
// Global because the factory is a plain function pointer with nowhere to carry a test's state.
// SetUp() and the looping tests reset it before they count.
BoxPopupRecord boxPopups;

// Notes the request and returns a plain view of the asked frame, leaving the value alone. A test
// can therefore check which popup was opened and that the box still reads what it did before.
UView* recordingBoxPopup(const URectCoords& frame, UValue* value, int32_t style) {
  (void)value;
  ++boxPopups.made;
  boxPopups.style = style;
  return new UView(frame);
}

// Runs boxes in a window on the headless platform with the script as mouse and clock. A test makes
// a box, starts a press and calls the box's mouse method directly; the tracking inside that method
// takes its steps from the script, so the whole gesture is over when the call returns.
class ValueBoxInput : public ::testing::Test {
 protected:
  // The platform comes up before the schemes and the window. Box mode, slider mode and popup
  // factory are process-wide, so they are set to known values here and reset in TearDown(), which
  // keeps one test's choice out of the next.
  void SetUp() override {
    ASSERT_TRUE(plat::ui::init(plat::ui::BackendKind::Headless));
    UScheme::prepareProcessSchemes();
    window = std::make_unique<ControlWindow>(URectCoords{100, 100, 400, 300});
    UValueBox::setValueBoxMode(UValueBox::kTextInput);
    USlider::setSliderMode(USlider::kModeJump);
    boxPopups = BoxPopupRecord{};
    UPopupSlider::popupSliderFactory = &recordingBoxPopup;
  }
  void TearDown() override {
    UPopupSlider::popupSliderFactory = nullptr;
    UValueBox::setValueBoxMode(UValueBox::kTextInput);
    USlider::setSliderMode(USlider::kModeJump);
    // Pending change notices go out while the window and the boxes in it still exist. Then the
    // window goes, then the schemes, and the platform last, the reverse of SetUp().
    control_test::deliverChanges();
    window.reset();
    UScheme::releaseProcessSchemes();
    plat::ui::shutdown();
  }
  // A box 60 x 16 at (10, 10) over min..max at `initial`, its edits logged.
  UValueBox* box(int32_t style, int32_t initial = 50, int32_t minimum = 0, int32_t maximum = 100) {
    // The value reports to the log, with edit messages and brackets switched on so that begins and
    // ends can be counted. A test that makes several boxes takes each out of the window with
    // removeSubview() and then releases it.
    auto* made = window->add(new UValueBox(URectCoords{10, 10, 70, 26}, style, initial, minimum, maximum, ""));
    UValue* v = made->getValue();
    v->setObject(&log, 1, false);
    v->setSendsEditMessages(true);
    v->setEditBracketed(true);
    script.watched = made;
    return made;
  }
  // Two coordinate systems are in play: mouseDown() takes points local to the bounds, while
  // mouseDownOnBorder() takes points in the frame, which also covers the arrow column and the
  // value bar outside the bounds. The scripted mouse is on the screen, so each kind needs its own
  // conversion.
  UPointCoords screen(const UView& view, UPointCoords local) const { return view.localToScreen(local); }
  UPointCoords frameOnScreen(const UView& view, UPointCoords inFrame) const { return view.frameToScreen(inFrame); }
  // The step a held press makes at the tick, the mouse staying at the local point.
  BoxScript::Step held(const UView& view, UPointCoords local, uint32_t ticks, int32_t buttons = 1) const {
    return BoxScript::Step{screen(view, local), buttons, ticks};
  }
  // Ticks every 10 ms up to `until`, the mouse on the point.
  std::vector<BoxScript::Step> holdFor(const UView& view, UPointCoords local, uint32_t until, int32_t buttons = 1) const {
    // The tick `until` is included and tick 0 is not, since start() supplies that one: 490 gives
    // 49 steps, at 10, 20 and so on up to 490.
    std::vector<BoxScript::Step> out;
    for (uint32_t t = 10; t <= until; t += 10) out.push_back(held(view, local, t, buttons));
    return out;
  }
  // The ticks at which the noted value changed.
  std::vector<uint32_t> stepTicks(int32_t initial) const {
    // Each note is compared with the one before it, the first with the initial value. Two steps
    // between two polls would show as one change, so the tests check the final value as well.
    std::vector<uint32_t> out;
    int32_t last = initial;
    for (const auto& s : script.seen) {
      if (s.value != last) out.push_back(s.ticks);
      last = s.value;
    }
    return out;
  }

  BoxScript script;
  // The boxes' values are given this object's address, so it has to outlive them; TearDown() drops
  // the window before the members go.
  control_test::EditBracketLog log;
  std::unique_ptr<ControlWindow> window;
};

// On a plain box the primary button types and the secondary is not taken. The horizontal popup
// style gives the primary button to the slider and moves typing to the secondary; the vertical
// style asks for its popup without kNoReverse. Typing shows as the focus landing on the box.
TEST_F(ValueBoxInput, APlainClickFollowsTheModeAndThePopupStyles) {
  struct Case {
    int32_t style;
    int32_t buttons;
    bool taken;
    bool types;
    int32_t popupStyle;  // -1: none
  } cases[] = {
      {0, UControllerFacade::kPrimaryButton, true, true, -1},
      {0, UControllerFacade::kSecondaryButton, false, false, -1},
      {UValueBox::kPopupSlider, UControllerFacade::kPrimaryButton, true, false, USlider::kHorizontal | UPopupSlider::kNoReverse},
      {UValueBox::kPopupSlider, UControllerFacade::kSecondaryButton, true, true, -1},
      {UValueBox::kPopupVertiSlider, UControllerFacade::kPrimaryButton, true, false, USlider::kVertical},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style + 10 * c.buttons);
    boxPopups = BoxPopupRecord{};
    // The script outlives each box, and a later box may be allocated at an earlier one's address.
    // Without the reset it could seem focused though it never asked.
    script.focus = nullptr;
    UValueBox* b = box(c.style);
    // An empty script lets the buttons go at the first poll, which makes this a click and not a
    // hold.
    script.start(screen(*b, {5, 5}), c.buttons, {});
    EXPECT_EQ(b->mouseDown(UPointCoords{5, 5}), c.taken);
    EXPECT_EQ(script.focus == b, c.types);
    EXPECT_EQ(boxPopups.made, c.popupStyle < 0 ? 0 : 1);
    if (c.popupStyle >= 0) {
      EXPECT_EQ(boxPopups.style, c.popupStyle);
    }
    EXPECT_EQ(b->getIntValue(), 50);
    // The box leaves the window before its release, so the window does not keep a pointer to a box
    // that is gone.
    window->window->removeSubview(b);
    b->release();
  }
}

TEST_F(ValueBoxInput, HoldingAClickStepsAtOnceThenAfter300And100MsThenEvery30) {
  UValueBox::setValueBoxMode(UValueBox::kStepOnClick);
  struct Case {
    int32_t buttons;
    int32_t valueStyle;
    int32_t direction;
  } cases[] = {
      {UControllerFacade::kPrimaryButton, 0, -1},
      {UControllerFacade::kSecondaryButton, 0, +1},
      {UControllerFacade::kPrimaryButton, 4, +1},  // a reversed value turns the step round
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.buttons * 10 + c.valueStyle);
    // One log serves all the cases, so the counts start again for each box.
    log.begins = log.ends = 0;
    UValueBox* b = box(0);
    b->getValue()->setStyle(c.valueStyle);
    // 490 is the tick of the last expected step. The note that shows it is taken by the very poll
    // that finds the script empty and lets the button go, so no seventh step follows.
    script.start(screen(*b, {5, 5}), c.buttons, holdFor(*b, {5, 5}, 490, c.buttons));
    EXPECT_TRUE(b->mouseDown(UPointCoords{5, 5}));
    // The first step comes before the first poll, so the note at tick 0 already shows it.
    EXPECT_EQ(stepTicks(50), (std::vector<uint32_t>{0, 300, 400, 430, 460, 490}));
    // Six steps: 50 becomes 44 with the primary button, and 56 with the secondary button or on the
    // reversed value.
    EXPECT_EQ(b->getIntValue(), 50 + 6 * c.direction);
    // The whole hold is one edit, unlike the arrow buttons, which open a bracket for each step.
    EXPECT_EQ(log.begins, 1);
    EXPECT_EQ(log.ends, 1);
    window->window->removeSubview(b);
    b->release();
  }
}

TEST_F(ValueBoxInput, DraggingUpTenPixelsOneAtATimeGivesFourSteps) {
  UValueBox::setValueBoxMode(UValueBox::kStepOnDrag);
  UValueBox* b = box(0);
  std::vector<BoxScript::Step> path;
  // All the steps are at tick 0, so only distance can cause a change. The mouse runs from y 4 to y
  // -5, out over the top of the box, and the drag still counts there.
  for (int32_t up = 1; up <= 10; ++up) path.push_back(held(*b, {5, 5 - up}, 0));
  script.start(screen(*b, {5, 5}), UControllerFacade::kPrimaryButton, path);
  EXPECT_TRUE(b->mouseDown(UPointCoords{5, 5}));
  EXPECT_EQ(b->getIntValue(), 54);
  // One at the first pixel, then at the 3rd, 6th and 9th.
  EXPECT_EQ(script.seen[1].value, 51);
  // The index is the number of pixels moved, because note 0 belongs to the press: still 51 after
  // two pixels, 52 after three.
  EXPECT_EQ(script.seen[2].value, 51);
  EXPECT_EQ(script.seen[3].value, 52);
  EXPECT_EQ(script.seen[9].value, 54);
  EXPECT_EQ(log.begins, 1);
  EXPECT_EQ(log.ends, 1);
}

// A pass makes one step, or two with Shift, and a script of n heights gives n passes. The last
// height is read but no longer acted on: {4, 12, 8} takes the value from 50 to 51, 52 and back to
// 51, and the final 8 adds nothing.
TEST_F(ValueBoxInput, TheMiddleButtonStepsTowardsTheMouseEachPassTwiceWithShift) {
  struct Case {
    // The mouse's y after each pass; the first pass sees the press at 8, each later one the
    // mouse the pass before read.
    std::vector<int32_t> heights;
    int32_t modifiers;
    int32_t expected;
  } cases[] = {
      {{8, 8}, 0, 52},       // at the press height: up, as it starts
      {{4, 12, 8}, 0, 51},   // up, up above, down below
      {{12, 8, 8}, 0, 49},   // up, down below, then the last direction goes on at the press height
      {{4, 4}, UControllerFacade::kShift, 54},
  };
  for (const Case& c : cases) {
    UValueBox* b = box(0);
    std::vector<BoxScript::Step> path;
    for (int32_t y : c.heights) path.push_back(held(*b, {5, y}, 0, UControllerFacade::kMiddleButton));
    script.modifiers = c.modifiers;
    script.start(screen(*b, {5, 8}), UControllerFacade::kMiddleButton, path);
    EXPECT_TRUE(b->mouseDown(UPointCoords{5, 8}));
    EXPECT_EQ(b->getIntValue(), c.expected) << c.heights.size() << "/" << c.modifiers;
    // start() does not touch the modifiers, so Shift has to be taken off before the next case.
    script.modifiers = 0;
    window->window->removeSubview(b);
    b->release();
  }
}

// Over 0..1000 without stepping, a step is 10, so three steps down take 500 to 470; with stepping
// the same range moves by 1. Over 0..100 and 0..149 a step is 1 even without stepping.
TEST_F(ValueBoxInput, AStepMovesWideUnsteppedRangesByOnePercentAndOthersByIncrements) {
  struct Case {
    int32_t maximum;
    bool stepped;
    int32_t n;
    int32_t expected;
  } cases[] = {
      {1000, false, 1, 510}, {1000, false, -3, 470}, {1000, true, 1, 501},
      {100, false, 1, 51}, {100, false, -2, 48}, {149, false, 1, 51},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.maximum * 10 + c.n);
    // No window, mouse or clock is involved: stepBy() is called directly on a box of its own,
    // which starts at 500 in the wide range and at 50 in the others.
    UValueBox b(URectCoords{0, 0, 60, 16}, 0, c.maximum == 1000 ? 500 : 50, 0, c.maximum, "");
    b.getValue()->setStepped(c.stepped);
    b.stepBy(c.n);
    EXPECT_EQ(b.getIntValue(), c.expected);
  }
}

TEST_F(ValueBoxInput, AHeldArrowRepeatsAfter200ThenEvery50AndPausesOffTheButton) {
  UValueBox* b = box(0);
  ASSERT_EQ(b->getBounds().right, 50);  // 60 wide less the 10-pixel arrow column
  const UPointCoords up{55, 3};       // frame-relative: the upper half of the column
  const UPointCoords away{20, 3};
  std::vector<BoxScript::Step> path;
  for (uint32_t t = 10; t <= 300; t += 10) path.push_back(BoxScript::Step{frameOnScreen(*b, up), 1, t});
  // The mouse leaves the arrow while the button stays down. Several 50 ms intervals pass here
  // without a step, and the tracking goes on instead of ending.
  for (uint32_t t = 310; t <= 500; t += 10) path.push_back(BoxScript::Step{frameOnScreen(*b, away), 1, t});
  // Coming back does not bring the first wait of 200 ms again: the step at 510 is followed by one
  // at 560. The next would be due at 610, after the script's end at 600, which leaves six steps in
  // all.
  for (uint32_t t = 510; t <= 600; t += 10) path.push_back(BoxScript::Step{frameOnScreen(*b, up), 1, t});
  script.start(frameOnScreen(*b, up), UControllerFacade::kPrimaryButton, path);
  EXPECT_TRUE(b->mouseDownOnBorder(up));
  // At 0, 200, 250, 300; paused off the button; at once on returning at 510, then 560.
  EXPECT_EQ(stepTicks(50), (std::vector<uint32_t>{0, 200, 250, 300, 510, 560}));
  EXPECT_EQ(b->getIntValue(), 56);
  EXPECT_EQ(log.begins, 6);  // each step in a bracket of its own
  EXPECT_EQ(log.ends, 6);

  const UPointCoords down{55, 12};
  // With an empty script the press makes just the step that comes at once, taking 56 to 55.
  script.start(frameOnScreen(*b, down), UControllerFacade::kPrimaryButton, {});
  EXPECT_TRUE(b->mouseDownOnBorder(down));
  EXPECT_EQ(b->getIntValue(), 55);
  // The frame is 16 high, so y 30 lies below it; a press that hits neither button is refused.
  EXPECT_FALSE(b->mouseDownOnBorder(UPointCoords{20, 30}));  // beside both buttons
}

TEST_F(ValueBoxInput, AltClickOpensAVerticalPopupSliderUnlessNoSlider) {
  // The elements of a braced list in a range-for must have one type, hence the cast beside the
  // plain 0.
  for (int32_t style : {0, static_cast<int32_t>(UValueBox::kNoSlider)}) {
    boxPopups = BoxPopupRecord{};
    UValueBox* b = box(style);
    // The mode is text input and the style asks for no popup of its own, so a popup made here can
    // come only from the Alt key.
    script.modifiers = UControllerFacade::kAlt;
    script.start(screen(*b, {5, 5}), UControllerFacade::kPrimaryButton, {});
    b->mouseDown(UPointCoords{5, 5});
    EXPECT_EQ(boxPopups.made, style == 0 ? 1 : 0) << style;
    if (style == 0) {
      EXPECT_EQ(boxPopups.style, USlider::kVertical);
    }
    script.modifiers = 0;
    window->window->removeSubview(b);
    b->release();
  }
}

TEST_F(ValueBoxInput, TheValueBarOpensTheHorizontalPopupAndInTouchModeOnlyOnItsHandle) {
  struct Case {
    int32_t sliderMode;
    // A value of -1 asks for the handle, whose place is taken from the box itself below, since it
    // depends on the value and the width.
    int32_t x;  // frame-relative, on the bar
    bool opens;
  } cases[] = {
      {USlider::kModeJump, 5, true},
      {USlider::kModeTouch, 5, false},  // beside the handle
      {USlider::kModeTouch, -1, true},  // on the handle
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sliderMode * 100 + c.x);
    boxPopups = BoxPopupRecord{};
    // The bar obeys the sliders' process-wide mode and not the value box mode. In jump mode a
    // press at x 5 opens the popup; in touch mode the same press is refused and
    // mouseDownOnBorder() returns false.
    USlider::setSliderMode(c.sliderMode);
    UValueBox* b = box(UValueBox::kNoUpDown | UValueBox::kHorizValueBar);
    const URect bar = b->valueBarRect();
    // The bar starts where the bounds end, so a press on it is a border press and goes through
    // mouseDownOnBorder() with frame coordinates.
    EXPECT_EQ(bar.top, b->getBounds().bottom);
    const int32_t x = c.x < 0 ? b->valueBarHandleRect().left + 1 : c.x;
    const UPointCoords at{x, bar.top + 1};
    script.start(frameOnScreen(*b, at), UControllerFacade::kPrimaryButton, {});
    EXPECT_EQ(b->mouseDownOnBorder(at), c.opens);
    EXPECT_EQ(boxPopups.made, c.opens ? 1 : 0);
    if (c.opens) {
      EXPECT_EQ(boxPopups.style, USlider::kHorizontal | UPopupSlider::kNoReverse);
    }
    window->window->removeSubview(b);
    b->release();
  }
}

TEST_F(ValueBoxInput, KeysStepInsideOneEditBracketEach) {
  struct Case {
    UKeyCode key;
    int32_t delta;
  } cases[] = {
      {UKeyCode('+', 0, UKeyCode::kCtrl), 1},
      {UKeyCode('-', 0, UKeyCode::kCtrl), -1},
      {UKeyCode(0, UKeyCode::kUpArrow, 0), 1},
      {UKeyCode(0, UKeyCode::kDownArrow, 0), -1},
      {UKeyCode(0, UKeyCode::kPageUp, 0), 10},
      {UKeyCode(0, UKeyCode::kPageDown, 0), -10},
  };
  // One box takes all the keys in turn, so each case measures from the value the last one left:
  // 50, 51, 50, 51, 50, 60 and 50 again.
  UValueBox* b = box(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.delta);
    // Counting from zero for each key shows that a page key's move of 10 is still one bracket, not
    // ten.
    log.begins = log.ends = 0;
    const int32_t before = b->getIntValue();
    EXPECT_TRUE(b->keyDown(c.key));
    EXPECT_EQ(b->getIntValue(), before + c.delta);
    EXPECT_EQ(log.begins, 1);
    EXPECT_EQ(log.ends, 1);
  }
  // "+" under more modifiers than Ctrl is no step; the cell (not typing) leaves it.
  log.begins = log.ends = 0;
  const int32_t before = b->getIntValue();
  // The modifiers must match exactly: Ctrl with Alt is not taken as Ctrl, the key is reported as
  // unused, and no bracket is opened.
  EXPECT_FALSE(b->keyDown(UKeyCode('+', 0, UKeyCode::kCtrl | UKeyCode::kAlt)));
  EXPECT_EQ(b->getIntValue(), before);
  EXPECT_EQ(log.begins, 0);
}

// Axis 1 is the vertical one and steps by the sign of the distance, turned round when the value is
// reversed (style 4). Axis 2 changes nothing.
TEST_F(ValueBoxInput, TheWheelStepsVerticallyAndLeavesTheHorizontalAxis) {
  struct Case {
    int32_t axis;
    int32_t distance;
    int32_t valueStyle;
    int32_t delta;
  } cases[] = {{1, 1, 0, 1}, {1, -1, 0, -1}, {1, 1, 4, -1}, {2, 1, 0, 0}};
  UValueBox* b = box(0);
  for (const Case& c : cases) {
    b->getValue()->setStyle(c.valueStyle);
    const int32_t before = b->getIntValue();
    FMessage wheel("Wheel");
    wheel.setInt("Axis", c.axis);
    wheel.setInt("Distance", c.distance);
    // The message counts as handled on both axes, also when the value stays as it is.
    EXPECT_EQ(b->handleMessage(wheel), 1);
    EXPECT_EQ(b->getIntValue(), before + c.delta) << c.axis << "/" << c.distance << "/" << c.valueStyle;
  }
}

// The answer depends on the mode, the style and where the mouse is at the time. With the value bar
// the bounds end at 12, so the zone begins at 6: y 4 still takes the focus, y 8 does not.
TEST_F(ValueBoxInput, OnlyTextInputModeWithoutPopupsTakesTheFocusAndNeverOnTheBarZone) {
  struct Case {
    int32_t mode;
    int32_t style;
    int32_t mouseY;  // frame-relative
    bool wants;
  } cases[] = {
      {UValueBox::kTextInput, 0, 5, true},
      {UValueBox::kStepOnClick, 0, 5, false},
      {UValueBox::kStepOnDrag, 0, 5, false},
      {UValueBox::kTextInput, UValueBox::kPopupSlider, 5, false},
      {UValueBox::kTextInput, UValueBox::kHorizValueBar, 4, true},
      {UValueBox::kTextInput, UValueBox::kHorizValueBar, 8, false},  // within 6 px of the bounds' bottom (12)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode * 100 + c.mouseY);
    UValueBox::setValueBoxMode(c.mode);
    UValueBox* b = box(c.style);
    // No press is delivered; start() only puts the mouse where wantsFocus() will look for it.
    script.start(frameOnScreen(*b, UPointCoords{5, c.mouseY}), UControllerFacade::kPrimaryButton, {});
    EXPECT_EQ(b->wantsFocus(), c.wants);
    window->window->removeSubview(b);
    b->release();
  }
}

// --- The mode, its setting and its preference ----------------------------------------------------

class RecordingPreferenceHost final : public IListPreferenceHost {
 public:
  // Texts and folders are copied into strings, so the checks do not depend on the preference's
  // pointers after this call. The lists grow with each call, which is why the test first checks
  // that there was just one.
  void addListPreference(const ListPreference& preference) override {
    ++added;
    title = preference.title;
    for (int32_t i = 0; i < preference.count; ++i) texts.emplace_back(preference.texts[i]);
    group = preference.attributeGroup;
    name = preference.attributeName;
    for (int32_t i = 0; i < preference.folderCount; ++i) folders.emplace_back(preference.folders[i]);
    sync = preference.sync;
    id = preference.id;
  }
  int32_t added = 0;
  std::string title, group, name;
  std::vector<std::string> texts, folders;
  Sync sync = nullptr;
  int32_t id = 0;
};

// Mode 0 has two spellings, one written to the settings and one shown in the preference, and both
// are read. The comparison is case-sensitive, so the lower-case text is unknown.
TEST(ValueBoxMode, TextsRoundTripAndTheSettingReadsThePreferenceSpellingToo) {
  struct Case {
    const char* text;
    bool known;
    int32_t mode;
  } cases[] = {
      {"Textinput on Left-Click", true, 0},
      {"Text Input on Left-Click", true, 0},
      {"Increment/Decrement on Left/Right-Click", true, 1},
      {"Increment/Decrement on Left-Click and Drag", true, 2},
      {"textinput on left-click", false, 0},
      {"", false, 0},
  };
  for (const Case& c : cases) {
    // Starts outside the modes 0 to 2, so a known text passes only if the call really writes the
    // mode.
    int32_t mode = -1;
    EXPECT_EQ(UValueBox::valueBoxModeFromText(c.text, mode), c.known) << c.text;
    if (c.known) {
      EXPECT_EQ(mode, c.mode);
    }
  }
  FDefaultPool* pool = FDefaultPool::instance();
  ASSERT_NE(pool, nullptr);
  FDefaults* general = pool->getDefaults("General");
  ASSERT_NE(general, nullptr);
  general->setString("ValueBox Mode", "Text Input on Left-Click");
  // A mode other than the expected one is set first, so the 0 below can only come from loading the
  // setting.
  UValueBox::setValueBoxMode(2);
  UValueBox::loadValueBoxModeSetting();
  EXPECT_EQ(UValueBox::getValueBoxMode(), 0);
  general->setString("ValueBox Mode", "nonsense");
  UValueBox::setValueBoxMode(1);
  UValueBox::loadValueBoxModeSetting();
  EXPECT_EQ(UValueBox::getValueBoxMode(), 1);  // an unknown text leaves the mode
  // Storing replaces the unknown text with that of the current mode. For mode 0 it writes the
  // settings' spelling, not the preference's.
  UValueBox::storeValueBoxModeSetting();
  EXPECT_STREQ(general->getString("ValueBox Mode"), "Increment/Decrement on Left/Right-Click");
  UValueBox::setValueBoxMode(0);
  UValueBox::storeValueBoxModeSetting();
  EXPECT_STREQ(general->getString("ValueBox Mode"), "Textinput on Left-Click");
  // The defaults pool is shared by the process, so the entry is taken out again for the tests that
  // follow.
  general->remove("ValueBox Mode");
}

TEST(ValueBoxMode, ThePreferenceIsOfferedOnlyToAManagerAndSyncsBothWays) {
  UValueBox::registerValueBoxPreference();  // no manager: nothing happens, nothing breaks
  RecordingPreferenceHost host;
  IListPreferenceHost* before = IListPreferenceHost::install(&host);
  UValueBox::registerValueBoxPreference();
  // The earlier host goes back before the first assertion. A failing ASSERT leaves the test at
  // once and would otherwise leave a pointer to the local host installed.
  IListPreferenceHost::install(before);
  ASSERT_EQ(host.added, 1);
  EXPECT_EQ(host.title, "Value Box/Time Control Mode");
  EXPECT_EQ(host.texts, (std::vector<std::string>{"Text Input on Left-Click", "Increment/Decrement on Left/Right-Click",
                                                  "Increment/Decrement on Left-Click and Drag"}));
  EXPECT_EQ(host.group, "UValueBox");
  EXPECT_EQ(host.name, "Mouse Mode");
  EXPECT_EQ(host.folders, (std::vector<std::string>{"Editing", "Controls"}));
  EXPECT_EQ(host.id, 123);
  ASSERT_NE(host.sync, nullptr);

  UIntValue preference(0, 2);
  preference.setValue(2);
  // The flag gives the direction: true carries the preference's value into the box mode, false
  // writes the box mode into the preference.
  host.sync(&preference, true, 123);
  EXPECT_EQ(UValueBox::getValueBoxMode(), 2);
  UValueBox::setValueBoxMode(1);
  host.sync(&preference, false, 123);
  EXPECT_EQ(preference.getValue(), 1);
  host.sync(&preference, true, 124);  // another preference's callback id
  EXPECT_EQ(UValueBox::getValueBoxMode(), 1);
  UValueBox::setValueBoxMode(0);
}

// --- The rational box ------------------------------------------------------------------------------

// A step box as the widgets library's factory makes it: a control over an integer value.
class FakeStepBox final : public UControl {
 public:
  // Made over 0..100 with no value passed in. The limits of 1 and 10000 checked later are
  // therefore set by the rational box after the factory returns.
  explicit FakeStepBox(const URectCoords& frame) : UControl(frame, nullptr, 0, 0, 100) {}
  CM_CLASS_NAME_OPERATIONS(FakeStepBox, UControl)
  CmObject* clone() const override { return nullptr; }
};

UControl* makeFakeStepBox(const URectCoords& frame) { return new FakeStepBox(frame); }

// The fake is the factory for the test's lifetime.
struct FakeStepBoxes {
  // The old factory is saved in the initializer, before the body replaces it. The object must
  // exist before the rational box is constructed, because the box asks for its step boxes then.
  FakeStepBoxes() : before(URationalValueBox::stepBoxFactory) { URationalValueBox::stepBoxFactory = &makeFakeStepBox; }
  ~FakeStepBoxes() { URationalValueBox::stepBoxFactory = before; }
  URationalValueBox::StepBoxFactory before;
};

// Numerator and denominator live in two step boxes on either side of the text field, all three
// tied to one fraction. Changes made to the fraction reach the step boxes through queued notices;
// a step in a step box goes into the fraction directly.
TEST_F(ValueBoxInput, ARationalBoxStepsItsFractionThroughStepBoxesOfTheFactory) {
  FakeStepBoxes fakes;
  auto* fraction = new URationalValue();
  fraction->setFraction(3, 4);
  auto* b = window->add(new URationalValueBox(URectCoords{10, 40, 70, 56}, 0, "", fraction));
  ASSERT_NE(b->getNumeratorBox(), nullptr);
  ASSERT_NE(b->getDenominatorBox(), nullptr);
  ASSERT_NE(b->getTextEdit(), nullptr);
  UControl* top = b->getNumeratorBox();
  UControl* bottom = b->getDenominatorBox();
  EXPECT_EQ(b->getSubviews(), (std::vector<UView*>{bottom, top, b->getTextEdit()}));
  // The parts overlap and overhang a little: the text field begins at 9 under a step box ending at
  // 10, and the step boxes are 17 high in a box of 16, the right one ending at 61 in a width of
  // 60.
  EXPECT_TRUE(URect(top->getFrame()).isEqual(URectCoords{0, 0, 10, 17}));
  EXPECT_TRUE(URect(bottom->getFrame()).isEqual(URectCoords{51, 0, 61, 17}));
  EXPECT_TRUE(URect(b->getTextEdit()->getFrame()).isEqual(URectCoords{9, 0, 51, 16}));
  EXPECT_EQ(top->getTag(), 6);
  EXPECT_EQ(bottom->getTag(), 7);
  // The denominator's range starts at 1, so stepping down cannot make it zero.
  EXPECT_EQ(bottom->getMin(), 1);
  EXPECT_EQ(bottom->getMax(), 10000);
  EXPECT_EQ(top->getMax(), 10000);
  EXPECT_TRUE(top->getValue()->isStepped());
  EXPECT_EQ(top->getIntValue(), 3);
  EXPECT_EQ(bottom->getIntValue(), 4);

  fraction->setFraction(5, 8);  // the value changed elsewhere: the step boxes follow
  // The step boxes are checked only after delivery, since the notice of the change waits in the
  // queue until then.
  control_test::deliverChanges();
  EXPECT_EQ(top->getIntValue(), 5);
  EXPECT_EQ(bottom->getIntValue(), 8);
  top->getValue()->increment();  // a step box steps: the fraction follows
  // Nothing is delivered between the step and this check, so the fraction has to change during
  // increment() itself.
  EXPECT_EQ(fraction->getNumerator(), 6);
  bottom->getValue()->decrement();
  EXPECT_EQ(fraction->getDenominator(), 7);
  // Disabling the fraction disables the box that shows it, again once the notice is delivered.
  fraction->setEnabled(false);
  control_test::deliverChanges();
  EXPECT_FALSE(b->isEnabled());

  window->window->removeSubview(b);
  b->release();
  // The test releases its own reference to the fraction after the box is gone.
  fraction->release();
}

TEST_F(ValueBoxInput, WithoutAStepBoxFactoryARationalBoxIsItsTextFieldAlone) {
  const URationalValueBox::StepBoxFactory before = URationalValueBox::stepBoxFactory;
  // The factory matters only during construction, so it is put back right after it and before any
  // assertion can end the test.
  URationalValueBox::stepBoxFactory = nullptr;
  URationalValueBox b(URectCoords{0, 0, 60, 16}, UValueBox::kLed, "", nullptr);
  URationalValueBox::stepBoxFactory = before;
  EXPECT_EQ(b.getNumeratorBox(), nullptr);
  EXPECT_EQ(b.getDenominatorBox(), nullptr);
  ASSERT_NE(b.getTextEdit(), nullptr);
  // The LED style takes 7 pixels from each side of the 60, where the plain box above leaves its
  // text field 9 to 51.
  EXPECT_TRUE(URect(b.getTextEdit()->getFrame()).isEqual(URectCoords{7, 0, 53, 16}));
  EXPECT_NE(b.getFraction(), nullptr);  // a fraction of its own
}

// --- Looks ----------------------------------------------------------------------------------------

class ValueBoxLooks : public control_test::ControlLooks {
 protected:
  // The base class sets up first, and the defaults are loaded on top of the schemes it leaves.
  void SetUp() override {
    ControlLooks::SetUp();
    UScheme::loadProcessDefaults();  // the system's colours: text and field differ
  }
};

// Each look at 30 over 0..100, against tests/data/golden/valueboxes/<look>.png.
TEST_F(ValueBoxLooks, EachLookDrawsItsGolden) {
  struct Case {
    const char* look;
    int32_t style;
    const char* title;
    int32_t height;
  } cases[] = {
      {"arrows", 0, "", 16},
      {"border-title", UValueBox::kBorder, "Gain", 18},
      {"led", UValueBox::kLed | UValueBox::kBorder, "", 14},
      {"value-bar", UValueBox::kHorizValueBar | UValueBox::kNoUpDown, "", 20},
      {"bilinear-bar", UValueBox::kHorizValueBar | UValueBox::kBilinear, "", 20},
  };
  // The bar's three colours from the skin, so each part shows.
  UScheme* scheme = UScheme::getCurrent();
  // The colours go into the current scheme before any box is made and stay for the whole loop, so
  // each look is drawn with them.
  ASSERT_NE(scheme, nullptr);
  scheme->setSkinColor("valuebarback", UColor(0x808080));
  scheme->setSkinColor("valuebar", UColor(0x3060C0));
  scheme->setSkinColor("valuebarhandle", UColor(0xF0F0F0));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.look);
    auto* b = new UValueBox(URectCoords{0, 0, 60, c.height}, c.style, 30, 0, 100, c.title);
    // The LED look gets a font colour of its own; the font is changed as a copy and has to be set
    // back on the box to count.
    if (c.style & UValueBox::kLed) {
      UFont green = b->getFont();
      green.setColor(UColor(0x40E040));
      b->setFont(green);
    }
    // The look's name is also the name of its golden image, so renaming a case means renaming its
    // picture.
    EXPECT_TRUE(ui_test::matchesGolden(drawn_view::drawn(b, 0xD0D0D0), std::string("valueboxes/") + c.look, 0, 0.0));
  }
}

}  // namespace
