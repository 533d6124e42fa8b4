// The knobs: where the indicator lies for a value, which value a point means, the round hit
// area, the three drag modes with Shift and Alt, the dead zone at the bottom, the edit bracket
// of a press, the popup slider on Alt, a window going under the drag, and the bitmap knob's
// handle angle and background.
#include "framework/ui/windows/controls/UKnob.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/core/FMessage.h"
#include "framework/ui/graphics/UBitmapKinds.h"
#include "framework/ui/graphics/UDIBitmap.h"
#include "framework/ui/windows/controls/UPopupSlider.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "platform/ui/Headless.h"
#include "tests/framework/ui/windows/ControlTestSupport.h"
#include "tests/framework/ui/graphics/RecordingDrawDevice.h"
#include "tests/framework/ui/windows/DragScript.h"

namespace {

using control_test::ControlWindow;
using drag_script::DragController;
using drag_script::Step;
using graphics_test::RecordingDrawDevice;

constexpr float kPi = 3.14159265358979f;

// Counts the edit brackets a value sends to its controller.
class EditLog : public CmObject {
  // The macro supplies the class identity CmObject expects; the log itself only has to accept
  // messages.
  CM_DECLARE_CLASS_NAME(EditLog, CmObject)

 public:
  EditLog() = default;
  EditLog(const EditLog& other) = default;
  int32_t handleMessage(FMessage& message) override {
    // The texts are kept in arrival order, so a test can compare the whole list and catch a
    // missing, doubled or swapped BeginEdit and EndEdit.
    seen.emplace_back(message.getId().text());
    return 1;
  }
  std::vector<std::string> seen;
};

// What the popup slider's factory was asked for, and the presses its slider got.
struct PopupRecord {
  int32_t made = 0;
  URectCoords frame{};
  int32_t style = -1;
  int32_t presses = 0;
  URectCoords popupFrame{};
};
// The slider factory is a plain function pointer and cannot capture the fixture, so its findings
// go to this global. SetUp resets it, and the popup test resets it again before each of its cases.
PopupRecord popupRecord;

// Stands in for the slider inside the popup. It takes the press and returns at once without
// tracking the mouse, so opening a popup in a test uses up no drag steps.
class PressedSlider : public UView {
 public:
  explicit PressedSlider(const URectCoords& frame) : UView(frame) {}
  bool mouseDown(const UPointCoords& where) override {
    (void)where;
    ++popupRecord.presses;
    // The popup's frame is read during the press, while the slider is surely inside its window.
    // Without a window the recorded frame stays zero.
    if (UView* popup = getWindow()) popupRecord.popupFrame = popup->getFrame();
    return true;
  }
};

// Installed as UPopupSlider's factory. It notes the frame and style it was asked for and hands the
// new slider over to the caller; nothing here keeps or releases it.
UView* recordingSliderFactory(const URectCoords& frame, UValue* value, int32_t style) {
  (void)value;
  ++popupRecord.made;
  popupRecord.frame = frame;
  popupRecord.style = style;
  return new PressedSlider(frame);
}

// Gives every test a headless platform, a value from 0 to 1000 whose edit messages reach the log,
// and a window at (100, 100). With that range a normalized 0.5 reads as 500. The knob mode and the
// slider factory are static, so they are set on the way in and put back on the way out; otherwise
// one test's mode would leak into the next.
class KnobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(plat::ui::init(plat::ui::BackendKind::Headless));
    UKnob::setKnobMode(UKnob::kCircular);
    popupRecord = PopupRecord{};
    UPopupSlider::popupSliderFactory = &recordingSliderFactory;
    value = new UIntValue(0, 1000);
    // Without this the value would not report BeginEdit and EndEdit, and the bracket tests would
    // have nothing to compare.
    value->setSendsEditMessages(true);
    value->setObject(&log, 0, false);
    window = std::make_unique<ControlWindow>(URectCoords{100, 100, 300, 300});
  }
  void TearDown() override {
    UKnob::setKnobMode(UKnob::kCircular);
    UPopupSlider::popupSliderFactory = nullptr;
    // The window goes first, as its knobs use the value and its teardown needs the platform. The
    // fixture's own reference to the value follows, and the platform shuts down last.
    window.reset();
    value->release();
    plat::ui::shutdown();
  }
  // A knob of radius 20 in a window at (100, 100).
  UKnob* addKnob(int32_t style = 0) {
    // The window takes over the new knob, so tests do not release it. A test that needs the knob
    // after its window is gone must add a reference of its own.
    auto* knob = window->add(new UKnob(URectCoords{10, 10, 50, 50}, style, value));
    return knob;
  }
  // The screen point of a local point of the knob.
  static UPointCoords screen(const UKnob& knob, UPointCoords local) { return knob.localToScreen(local); }
  // Presses at the first local point and moves through the others.
  void drag(UKnob& knob, const std::vector<UPointCoords>& path, int32_t modifiers = 0) {
    // The whole script has to be in place before mouseDown, because the press runs the drag to its
    // end before it returns. Callers can therefore check the value right after this call.
    controller.steps.clear();
    controller.next = 0;
    controller.modifiers = modifiers;
    // Starts at 1 because point 0 is the press itself. A path of one point queues no steps and so
    // is a press followed by a release.
    for (size_t i = 1; i < path.size(); ++i) controller.steps.push_back(Step{screen(knob, path[i]), modifiers});
    // The controller speaks in screen points and mouseDown in local ones; both must name the same
    // spot, or the drag would begin with a false movement.
    controller.mouse = screen(knob, path[0]);
    knob.mouseDown(path[0]);
  }
  DragController controller;
  EditLog log;
  UIntValue* value = nullptr;
  std::unique_ptr<ControlWindow> window;
};

// With radius 20 and centre (20, 20), the diagonal ends lie 20 * 0.7071 = 14.1 pixels off in x and
// y, which gives (6, 34) and (34, 34) after rounding. The alpha dial uses the full turn, so its
// values 0 and 1 share the bottom point (20, 40).
TEST_F(KnobTest, TheIndicatorRunsFromLowerLeftOverTheTopToLowerRightAndAnAlphaDialFromTheBottom) {
  struct Case {
    int32_t style;
    float position;
    UPointCoords point;
  } cases[] = {
      {0, 0.0f, {6, 34}}, {0, 0.5f, {20, 0}}, {0, 1.0f, {34, 34}},
      {UKnob::kAlphaDial, 0.0f, {20, 40}}, {UKnob::kAlphaDial, 0.5f, {20, 0}}, {UKnob::kAlphaDial, 1.0f, {20, 40}},
  };
  for (const Case& c : cases) {
    UKnob knob(URectCoords{0, 0, 40, 40}, c.style, 0, 0, 100);
    const UPointCoords p = knob.valueToPoint(c.position);
    EXPECT_EQ(p.x, c.point.x) << c.style << " at " << c.position;
    EXPECT_EQ(p.y, c.point.y) << c.style << " at " << c.position;
  }
}

// An ordinary knob spreads its range over 270 degrees clockwise from the lower left, so nine
// o'clock is 45 / 270 = 0.167. The alpha dial spreads it over 360 degrees from the bottom, so nine
// o'clock is 90 / 360 = 0.25. Points in the ordinary knob's bottom gap have no value of their own
// and go to 0 or 1 by the side they are on.
TEST_F(KnobTest, APointMeansTheValueOfItsAngleAndTheBottomGapItsNearerEnd) {
  struct Case {
    int32_t style;
    UPointCoords point;
    float expected;
  } cases[] = {
      {0, {15, 38}, 0.0f},           // the gap, left half
      {0, {25, 38}, 1.0f},           // the gap, right half
      {0, {20, 0}, 0.5f},            // the top
      {0, {40, 20}, 1.0f - 0.125f * 4.0f / 3.0f},  // three o'clock: 225 of 270 degrees
      {0, {0, 20}, 1.0f - 0.625f * 4.0f / 3.0f},   // nine o'clock
      {UKnob::kAlphaDial, {20, 0}, 0.5f},
      {UKnob::kAlphaDial, {0, 20}, 0.25f},
      {UKnob::kAlphaDial, {40, 20}, 0.75f},
  };
  for (const Case& c : cases) {
    UKnob knob(URectCoords{0, 0, 40, 40}, c.style, 0, 0, 100);
    EXPECT_FLOAT_EQ(knob.pointToValue(c.point), c.expected) << c.point.x << "," << c.point.y;
  }
}

TEST_F(KnobTest, TheSquaresCornersAreNotTheKnobs) {
  UKnob* knob = addKnob();
  EXPECT_TRUE(knob->containsPoint(UPointCoords{20, 20}));
  // Exactly 20 pixels from the centre, so the rim itself counts as inside. The corner points below
  // are 18 pixels off in both directions, about 25.5 from the centre, and fall outside.
  EXPECT_TRUE(knob->containsPoint(UPointCoords{20, 0}));
  EXPECT_FALSE(knob->containsPoint(UPointCoords{2, 2}));
  EXPECT_FALSE(knob->containsPoint(UPointCoords{38, 38}));
}

TEST_F(KnobTest, AbsoluteDraggingJumpsAtTheFirstMovementRelativeFollowsTheRotation) {
  UKnob* knob = addKnob();
  value->setValue(0);
  // The press is at three o'clock and the one movement goes to the top. The value takes the angle
  // of the new point, 0.5 of the range, however far that is from where it stood.
  drag(*knob, {{40, 20}, {20, 0}});
  EXPECT_EQ(value->getValue(), 500);

  // Relative (the mode, or Shift in the absolute mode): the first movement changes nothing, a
  // quarter turn clockwise then adds a third of the range.
  for (int32_t modifiers : {0, int32_t{UControllerFacade::kShift}}) {
    // Pairs each way into relative dragging with its mode: no modifier with the relative mode,
    // Shift with the circular one.
    UKnob::setKnobMode(modifiers ? UKnob::kCircular : UKnob::kRelativeCircular);
    value->setValue(500);
    drag(*knob, {{40, 20}, {40, 21}}, modifiers);
    EXPECT_EQ(value->getValue(), 500) << modifiers;
    drag(*knob, {{40, 20}, {40, 21}, {20, 40}}, modifiers);
    // Measured from (40, 21) the turn to the bottom is about 87 degrees, not 90, which adds 0.323
    // instead of 0.333. The tolerance of 0.02 covers that pixel.
    EXPECT_NEAR(value->getNormalized(), 0.5f + 1.0f / 3.0f, 0.02f) << modifiers;
  }
}

// By angle alone, crossing the gap would throw the value from one end to the other: (25, 39) means
// 1 but (15, 39) means 0. The drag must remember the end it reached and hold it, in both
// directions. The alpha dial has no gap, so going past the bottom from about 0.92 at (30, 38) to
// about 0.08 at (10, 38) is a real wrap.
TEST_F(KnobTest, PastAnEndThroughTheGapTheValueHoldsAndAnAlphaDialWraps) {
  struct Case {
    int32_t style;
    std::vector<UPointCoords> path;
    float low, high;
  } cases[] = {
      {0, {{30, 30}, {33, 34}, {25, 39}, {15, 39}, {6, 34}}, 1.0f, 1.0f},
      {0, {{10, 30}, {6, 34}, {15, 39}, {25, 39}, {34, 34}}, 0.0f, 0.0f},
      {UKnob::kAlphaDial, {{30, 30}, {30, 38}, {10, 38}}, 0.0f, 0.2f},
  };
  for (const Case& c : cases) {
    UKnob* knob = addKnob(c.style);
    value->setValue(500);
    drag(*knob, c.path);
    EXPECT_GE(value->getNormalized(), c.low) << c.style;
    EXPECT_LE(value->getNormalized(), c.high) << c.style;
  }
}

TEST_F(KnobTest, LinearDraggingCovers200PixelsOr350WithShiftAndShiftMidDragDoesNotJump) {
  // The scales are normalized value per pixel: 1 / 200 plain and 1 / 350 fine.
  EXPECT_FLOAT_EQ(UKnob::kLinearScale, 0.005f);
  EXPECT_FLOAT_EQ(UKnob::kFineLinearScale, 0.0028571428f);
  UKnob::setKnobMode(UKnob::kLinear);
  UKnob* knob = addKnob();
  value->setValue(0);
  // Rightward and upward movement add up: 100 pixels right plus 100 up make 200, the full range.
  // The Shift drag below does the same with 175 + 175 = 350.
  drag(*knob, {{20, 20}, {120, -80}});
  EXPECT_EQ(value->getValue(), 1000);
  value->setValue(0);
  drag(*knob, {{20, 20}, {195, -155}}, UControllerFacade::kShift);
  EXPECT_EQ(value->getValue(), 1000);

  // 100 px plain, Shift pressed (no jump), 35 px fine, Shift released, 20 px plain.
  value->setValue(0);
  // The script is written out because drag() gives all its steps the same modifiers. Each change
  // of Shift comes with a one pixel movement, from 120 to 121 and from 156 to 157, and that pixel
  // must not count.
  controller.steps = {Step{screen(*knob, {120, 20}), 0}, Step{screen(*knob, {121, 20}), UControllerFacade::kShift},
                      Step{screen(*knob, {156, 20}), UControllerFacade::kShift}, Step{screen(*knob, {157, 20}), 0},
                      Step{screen(*knob, {177, 20}), 0}};
  std::vector<int32_t> seen;
  controller.next = 0;
  controller.modifiers = 0;
  // The hook runs before each step and once more after the last, so five steps give six readings,
  // and seen[i] is the value that step i - 1 left behind.
  controller.beforeStep = [&](size_t) { seen.push_back(value->getValue()); };
  knob->mouseDown(UPointCoords{20, 20});
  // The hook refers to the local vector, so it is taken out before that goes away.
  controller.beforeStep = nullptr;
  ASSERT_EQ(seen.size(), 6u);
  EXPECT_EQ(seen[1], 500);
  EXPECT_EQ(seen[2], 500);  // Shift pressed: the base moves, the value does not
  // 35 fine pixels are 35 / 350 = 0.1 of the range, added to the 500 already reached.
  EXPECT_EQ(seen[3], 600);
  EXPECT_EQ(seen[4], 600);
  EXPECT_EQ(seen[5], 700);
}

TEST_F(KnobTest, AltTogglesLinearAndAnAlphaDialIsNeverLinear) {
  UKnob* knob = addKnob();
  value->setValue(0);
  // Alt with Shift: linear (fine) in the circular mode, so the value moves by pixels.
  drag(*knob, {{20, 20}, {55, 20}}, UControllerFacade::kAlt | UControllerFacade::kShift);
  // 35 pixels at the fine scale are a tenth of the range. Shift is held as well because Alt alone
  // would open the popup slider instead of starting a drag.
  EXPECT_EQ(value->getValue(), 100);

  UKnob::setKnobMode(UKnob::kLinear);
  UKnob* dial = addKnob(UKnob::kAlphaDial);
  value->setValue(0);
  drag(*dial, {{20, 20}, {20, 0}});
  // Twenty pixels upward would give 100 in a linear drag; 500 shows that the dial went by the
  // angle of the top point.
  EXPECT_EQ(value->getValue(), 500);
}

TEST_F(KnobTest, EveryPressIsOneEditBracket) {
  UKnob* knob = addKnob();
  drag(*knob, {{40, 20}, {20, 0}, {0, 20}, {20, 0}});
  // A press without any movement still opens and closes its edit.
  drag(*knob, {{40, 20}});
  EXPECT_EQ(log.seen, (std::vector<std::string>{"BeginEdit", "EndEdit", "BeginEdit", "EndEdit"}));
}

TEST_F(KnobTest, AltAloneOrThePopupStyleOpensThePopupSliderInsteadOfDragging) {
  struct Case {
    int32_t style;
    int32_t modifiers;
    int32_t eventButtons;
    bool opens;
  } cases[] = {
      {0, UControllerFacade::kAlt, UControllerFacade::kPrimaryButton, true},
      {0, UControllerFacade::kAlt, UControllerFacade::kSecondaryButton, true},
      {UKnob::kPopupSlider, 0, UControllerFacade::kPrimaryButton, true},
      {UKnob::kPopupSlider, 0, UControllerFacade::kSecondaryButton, false},
      {0, UControllerFacade::kAlt | UControllerFacade::kCtrl, UControllerFacade::kPrimaryButton, false},
  };
  for (const Case& c : cases) {
    popupRecord = PopupRecord{};
    log.seen.clear();
    UKnob* knob = addKnob(c.style);
    // The button matters only for the popup style, which answers the primary one; Alt opens the
    // popup with either. Alt together with Ctrl is left to the ordinary drag.
    controller.eventButtons = c.eventButtons;
    drag(*knob, {{20, 20}}, c.modifiers);
    EXPECT_EQ(popupRecord.made, c.opens ? 1 : 0) << c.style << "/" << c.modifiers;
    EXPECT_EQ(popupRecord.presses, c.opens ? 1 : 0);
    EXPECT_EQ(log.seen.empty(), c.opens);  // a popup is no drag of the knob's own
    if (c.opens) {
      EXPECT_EQ(popupRecord.style, UPopupSlider::kVertical);
      // The frame is relative to the popup, 3 pixels in from its left and top edges, and not to
      // the knob or the screen.
      EXPECT_TRUE(URect(popupRecord.frame).isEqual(URectCoords{3, 3, 17, 147}));
      // Beside the knob's right edge, centred on its middle: local (41, 20) is (151, 130).
      EXPECT_EQ(popupRecord.popupFrame.left, 151);
      // 75 is half the popup's height of 150, the slider's bottom at 147 plus the same margin of 3
      // below it.
      EXPECT_EQ(popupRecord.popupFrame.top, 130 - 75);
    }
  }
}

TEST_F(KnobTest, ADragEndsWhenTheWindowGoesAndStillClosesItsEdit) {
  UKnob* knob = addKnob();
  // Destroying the window gives up its hold on the knob while the knob's mouseDown is still
  // running. This reference keeps the knob alive through the drag until the release at the end.
  knob->addRef();
  controller.beforeStep = [&](size_t index) {
    // Step 0 has already moved the value to 500 when the window goes. Step 1 is still taken from
    // the script, hence next is 2, but its point (0, 20) must not reach the value, and the
    // remaining two steps are never asked for.
    if (index == 1) plat::ui::destroyWindow(window->hwnd);
  };
  drag(*knob, {{40, 20}, {20, 0}, {0, 20}, {20, 0}, {40, 20}});
  controller.beforeStep = nullptr;
  EXPECT_EQ(controller.next, 2u);
  EXPECT_EQ(log.seen, (std::vector<std::string>{"BeginEdit", "EndEdit"}));
  EXPECT_EQ(value->getValue(), 500);
  knob->release();
}

TEST_F(KnobTest, TheKnobModeHasItsPreferenceTextsAndSkinNames) {
  const char* texts[] = {"Circular", "Relative Circular", "Linear"};
  // These spellings are what skins use and must match exactly. The middle one has no e after
  // "relativ", and the fuller spelling is refused below, leaving the output argument as it was.
  const char* names[] = {"circular", "relativ-circular", "linear"};
  for (int16_t mode = 0; mode < UKnob::kModeCount; ++mode) {
    EXPECT_STREQ(UKnob::knobModeText(mode), texts[mode]);
    int16_t parsed = -1;
    ASSERT_TRUE(UKnob::knobModeFromSkinName(names[mode], parsed));
    EXPECT_EQ(parsed, mode);
  }
  int16_t untouched = 7;
  EXPECT_FALSE(UKnob::knobModeFromSkinName("relative-circular", untouched));
  EXPECT_EQ(untouched, 7);
  EXPECT_EQ(UKnob::knobModeText(3), nullptr);
}

// The angle starts at 5/4 pi and grows by 3/2 pi over the range. For -5 in -10 to 10 that is 5 of
// 20 parts of the sweep. When minimum and maximum are equal there is no range to divide by, and
// the start angle is the answer.
TEST_F(KnobTest, TheRotatedHandlesAngleIsSinglePrecisionAndAnEmptyRangeRestsAtTheStart) {
  EXPECT_FLOAT_EQ(UBitmapKnob::handleAngle(0, 0, 100), 5.0f * kPi / 4.0f);
  EXPECT_FLOAT_EQ(UBitmapKnob::handleAngle(100, 0, 100), 3.0f * kPi / 2.0f + 5.0f * kPi / 4.0f);
  EXPECT_FLOAT_EQ(UBitmapKnob::handleAngle(-5, -10, 10), 5.0f * (3.0f * kPi / 2.0f / 20.0f) + 5.0f * kPi / 4.0f);
  EXPECT_FLOAT_EQ(UBitmapKnob::handleAngle(7, 7, 7), 5.0f * kPi / 4.0f);
}

TEST_F(KnobTest, ThePenKnobFramesItsCircleAndDrawsItsIndicatorFromTheCentre) {
  UKnob knob(URectCoords{0, 0, 40, 40}, 0, value);
  RecordingDrawDevice device;
  knob.drawBody(device, false);
  knob.drawIndicator(device, UPointCoords{6, 34}, 0);
  ASSERT_EQ(device.calls.size(), 2u);
  // Finding the text at position 0 makes this a prefix check, so the rest of the recorded pen
  // description is left open here. The circle is framed one pixel inside the 40 by 40 view.
  EXPECT_EQ(device.calls[0].rfind("frameEllipse 1 1 39 39 pen", 0), 0u) << device.calls[0];
  EXPECT_EQ(device.calls[1].rfind("lineTo 20 20 6 34 pen", 0), 0u) << device.calls[1];
  EXPECT_EQ(device.pen.getWidth(), 3);
  EXPECT_TRUE(device.pen.getFlag());
  EXPECT_TRUE(device.pen.getColor().isEqual(UColor::named(9)));
  // The knob remembers where it drew the indicator, as a later erase has to know which spot to
  // restore.
  EXPECT_EQ(knob.getLastIndicator().x, 6);
  EXPECT_EQ(knob.getLastIndicator().y, 34);
}

TEST_F(KnobTest, TheBitmapKnobDrawsItsSectionAndHandleAndSkipsOnlyOnItsOwnFlag) {
  auto* handle = new UDIBitmap(UPointCoords{8, 8}, 24, nullptr);
  auto* background = new UDIBitmap(UPointCoords{100, 100}, 24, nullptr);
  UBitmapKnob knob(URectCoords{0, 0, 40, 40}, 0, value, handle, background, UPointCoords{5, 7});
  // The knob holds its own reference to the background, so the test can give up its one now and
  // still compare the pointer later.
  background->release();
  // Half the handle's 8 pixels come off the view's radius of 20, which keeps the handle inside the
  // view all the way round.
  EXPECT_EQ(knob.getRadius(), 16);
  EXPECT_EQ(knob.getRotationBitmap(), nullptr);
  RecordingDrawDevice device;
  knob.eraseIndicator(device, false);  // nothing drawn yet: the whole body
  knob.drawIndicator(device, UPointCoords{3, 4}, 0);
  knob.eraseIndicator(device, false);
  // The offset (5, 7) picks the 40 by 40 section of the background that belongs to this knob.
  // Erasing at (3, 4) must read the same section, so its source starts at (3 + 5, 4 + 7) = (8,
  // 11). The erased square is 9 pixels wide, one more than the handle.
  EXPECT_EQ(device.calls, (std::vector<std::string>{"drawBitmap 5 7 45 47 -> 0 0 40 40 mode 4",
                                                    "drawBitmap 0 0 8 8 -> 3 4 11 12 mode 3",
                                                    "drawBitmap 8 11 17 20 -> 3 4 12 13 mode 4"}));

  // Attached at the bottom the knob still draws its background; its own flag leaves it out
  // unless forced.
  knob.setAttachment(UView::kAttachBottom);
  device.clear();
  knob.drawBody(device, false);
  EXPECT_EQ(device.calls.size(), 1u);
  knob.setSkipsBackground(true);
  device.clear();
  knob.drawBody(device, false);
  knob.eraseIndicator(device, false);
  EXPECT_TRUE(device.calls.empty());
  knob.drawBody(device, true);
  EXPECT_EQ(device.calls.size(), 1u);

  // A clone shares the bitmaps with its original instead of copying their pixels, and comes with a
  // reference the caller must release.
  UBitmapKnob* copy = static_cast<UBitmapKnob*>(knob.clone());
  EXPECT_EQ(copy->getBackgroundBitmap(), background);
  EXPECT_EQ(copy->getHandleBitmap(), handle);
  copy->release();
  handle->release();
}

TEST_F(KnobTest, ABitmapKnobWithoutAHandleDrawsTheLineAndTheRotatingOneKeysItsTurnedCopy) {
  // The rotating style alone is not enough: without a handle there is nothing to turn, so no copy
  // is made and the drawing falls back to the line.
  UBitmapKnob plain(URectCoords{0, 0, 40, 40}, UBitmapKnob::kRotateHandle, value, nullptr, nullptr, UPointCoords{});
  EXPECT_EQ(plain.getRotationBitmap(), nullptr);
  RecordingDrawDevice device;
  plain.drawIndicator(device, UPointCoords{34, 34}, 0);
  ASSERT_EQ(device.calls.size(), 1u);
  EXPECT_EQ(device.calls[0].rfind("lineTo 20 20 34 34", 0), 0u);

  auto* handle = new UDIBitmap(UPointCoords{8, 8}, 24, nullptr);
  UBitmapKnob turning(URectCoords{0, 0, 40, 40}, UBitmapKnob::kRotateHandle, value, handle, nullptr, UPointCoords{});
  ASSERT_NE(turning.getRotationBitmap(), nullptr);
  // The turned copy has the handle's own size and depth and exists from construction on, before
  // anything is drawn.
  EXPECT_EQ(turning.getRotationBitmap()->getWidth(), 8);
  EXPECT_EQ(turning.getRotationBitmap()->getDepth(), 24);
  device.clear();
  turning.drawIndicator(device, UPointCoords{2, 3}, 0);
  EXPECT_EQ(device.calls, (std::vector<std::string>{"drawBitmap 0 0 8 8 -> 2 3 10 11 mode 3"}));
  // A turned handle no longer fills its square, so the copy needs a transparent colour to let the
  // background show at the uncovered corners.
  EXPECT_TRUE(turning.getRotationBitmap()->hasTransparentColor());
  handle->release();
}

TEST_F(KnobTest, TheAnimatedKnobShowsTheFrameOfItsValue) {
  auto* frames = new UDIBitmap(UPointCoords{50, 10}, 24, nullptr);
  // The strip of 50 by 10 pixels holds five frames side by side, each 10 wide. Value 1000 is the
  // last frame, starting at x = 40, and value 0 the first.
  auto* strip = new UFilmStrip(*frames, 5, true, 0, 0);
  UAnimatedKnob knob(URectCoords{0, 0, 10, 10}, 0, value, strip);
  strip->release();
  RecordingDrawDevice device;
  value->setValue(1000);
  knob.drawBody(device, false);
  knob.eraseIndicator(device, true);
  knob.drawIndicator(device, UPointCoords{3, 3}, 0);
  value->setValue(0);
  knob.drawIndicator(device, UPointCoords{3, 3}, 0);
  // Two draws come out of the five calls on the knob and value: the body and the erase add none,
  // since each frame covers the whole view. The indicator point (3, 3) has no influence on where
  // the frame goes.
  EXPECT_EQ(device.calls, (std::vector<std::string>{"drawBitmap 40 0 50 10 -> 0 0 10 10 mode 4",
                                                    "drawBitmap 0 0 10 10 -> 0 0 10 10 mode 4"}));
  EXPECT_EQ(knob.getFilmStrip(), strip);
  frames->release();
}

}  // namespace
