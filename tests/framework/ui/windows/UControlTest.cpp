// The control base: the value it follows (and what happens when that value goes), the wheel,
// disabling under the focus, the reset click and the press handler.
#include "framework/ui/windows/controls/UControl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/FMessage.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "platform/ui/Headless.h"
#include "tests/framework/ui/windows/ControlTestSupport.h"

namespace {

using control_test::ControlWindow;
using control_test::deliverChanges;
using control_test::ScriptedController;

// Exercises UControl as the follower of a UValue: how it binds, shares, replaces and loses one,
// and how enabling, the wheel, the reset click and a press travel between the two. Reference
// counts show who owns a value, and the test's own reference from new has to be released
// separately from the control's. Value changes reach a control at once only after
// setImmediateNotify; otherwise deliverChanges must run before the effect is checked. Mouse
// buttons and modifiers come from the fixture's scripted controller, which tests set before they
// send input.
class ControlBase : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(plat::ui::init(plat::ui::BackendKind::Headless)); }
  void TearDown() override {
    // Runs while the back end is still up, so no change is left waiting when it shuts down.
    deliverChanges();
    // The hook is static and would otherwise carry one test's reset modifiers into the next.
    UControlHooks::editModifier = nullptr;
    plat::ui::shutdown();
  }
  ScriptedController controller;
};

// Returns the control's own answer: 1 when it took the wheel, 0 when the message is left to
// others. Axis 1 is the one that moves the value.
int32_t sendWheel(UControl& control, int32_t distance, int32_t axis = 1) {
  FMessage message("Wheel");
  message.setInt("Axis", axis);
  message.setInt("Distance", distance);
  return control.handleMessage(message);
}

TEST_F(ControlBase, EveryConstructorLeavesAValueOfTheRangeAsked) {
  UControl plain;
  EXPECT_EQ(plain.getMin(), 0);
  EXPECT_EQ(plain.getMax(), 100);
  // The numbers are the initial value, the minimum and the maximum; the longer form below adds the
  // default that resetToDefault returns to.
  UControl ranged(URect(0, 0, 10, 10), "r", 7, -5, 20);
  EXPECT_EQ(ranged.getIntValue(), 7);
  EXPECT_EQ(ranged.getMin(), -5);
  EXPECT_EQ(ranged.getMax(), 20);
  UControl withDefault(URect(0, 0, 10, 10), "d", 9, 0, 20, 3);
  ASSERT_TRUE(withDefault.getValue()->resetToDefault());
  EXPECT_EQ(withDefault.getIntValue(), 3);
  // A null value is replaced by a fresh one with the range 0 to 100, so getValue still has
  // something to return.
  UControl none(URect(0, 0, 10, 10), "n", nullptr);
  ASSERT_NE(none.getValue(), nullptr);
  EXPECT_EQ(none.getMax(), 100);
}

TEST_F(ControlBase, ACopySharesTheValueAndFollowsItToo) {
  auto* value = new UIntValue(0, 10);
  // Makes setEnabled reach both controls directly, without a call to deliverChanges.
  value->setImmediateNotify(true);
  UControl original(URect(0, 0, 10, 10), "a", value);
  UControl* copy = static_cast<UControl*>(original.clone());
  EXPECT_EQ(copy->getValue(), value);
  // One reference each for the test, the original and the copy.
  EXPECT_EQ(value->getRefCount(), 3);
  value->setEnabled(false);
  EXPECT_FALSE(original.isEnabled());
  EXPECT_FALSE(copy->isEnabled());
  copy->release();
  EXPECT_EQ(value->getRefCount(), 2);
  value->release();
}

TEST_F(ControlBase, TakesTheEnabledStateOfTheValueItIsGiven) {
  auto* value = new UIntValue(0, 10);
  value->setEnabled(false);
  UControl control(URect(0, 0, 10, 10), "c", value);
  // Leaves the control as the only owner; the raw pointer stays usable below because the control
  // outlives those checks.
  value->release();
  EXPECT_FALSE(control.isEnabled());
  EXPECT_FALSE(control.isValueEnabled());
  // Enabling the control also enables its value, so the state flows in both directions.
  control.enable(true);
  EXPECT_TRUE(control.isEnabled());
  EXPECT_TRUE(value->isEnabled());
}

TEST_F(ControlBase, SetValueRebindsAndNullBindsAFreshValue) {
  auto* first = new UIntValue(0, 10);
  UControl control(URect(0, 0, 10, 10), "c", first);
  EXPECT_EQ(first->getRefCount(), 2);
  control.setValue(first);  // the same value again must survive its own release
  EXPECT_EQ(first->getRefCount(), 2);
  control.setValue(nullptr);
  // Only the test's reference is left, so binding null gave the control's one back.
  EXPECT_EQ(first->getRefCount(), 1);
  ASSERT_NE(control.getValue(), nullptr);
  EXPECT_EQ(control.getMax(), 100);
  // The old value no longer reaches the control.
  first->setImmediateNotify(true);
  // Immediate notification is on, so a link left behind by the rebinding would disable the control
  // right here.
  first->setEnabled(false);
  EXPECT_TRUE(control.isEnabled());
  first->release();
}

// A value freed under the control (its last reference released elsewhere) announces its end
// with no reference left: the control must not release it again.
TEST_F(ControlBase, AValueFreedUnderTheControlIsNotReleasedTwice) {
  auto* value = new UIntValue(0, 10);
  UControl control(URect(0, 0, 10, 10), "c", value);
  // Gives up the test's reference and leaves the control's; the next release then uses up the one
  // the control counted on.
  value->release();
  value->release();  // frees it; its end reaches the control at once
  ASSERT_NE(control.getValue(), nullptr);
  // Compares addresses only: the old value is already freed and must not be dereferenced.
  EXPECT_NE(control.getValue(), value);
  EXPECT_EQ(control.getMax(), 100);
}

TEST_F(ControlBase, AnEndAnnouncedWhileOthersHoldTheValueGivesUpTheControlsReference) {
  auto* value = new UIntValue(0, 10);
  value->setImmediateNotify(true);
  UControl control(URect(0, 0, 10, 10), "c", value);
  // Announces the end by hand while the value is alive with two references. Here the control does
  // have to release its own, taking the count from 2 to 1, unlike in the test above.
  value->changed(UView::kDestroyed);
  EXPECT_EQ(value->getRefCount(), 1);
  EXPECT_NE(control.getValue(), value);
  value->release();
}

TEST_F(ControlBase, TheDefaultConstructorsPlaceholderIsNotFollowed) {
  UControl control;
  UValue* placeholder = control.getValue();
  placeholder->setImmediateNotify(true);
  // Immediate notification is on, yet the control stays enabled: it owns this value without
  // listening to it.
  placeholder->setEnabled(false);
  EXPECT_TRUE(control.isEnabled());
}

TEST_F(ControlBase, DisablingTheValueOfTheFocusedControlClearsTheWindowsFocusView) {
  ControlWindow host(URect(0, 0, 200, 100));
  auto* focused = host.add(new UControl(URect(10, 10, 60, 30), "focused", 1, 0, 10));
  auto* other = host.add(new UControl(URect(70, 10, 120, 30), "other", 1, 0, 10));
  host.window->setFocusView(focused);
  // Disabling a control that does not hold the focus must leave the window's focus view alone.
  other->enable(false);
  deliverChanges();
  EXPECT_EQ(host.window->getFocusView(), focused);
  focused->enable(false);
  // These values do not notify at once, so the focus is cleared only when the queued change is
  // delivered.
  deliverChanges();
  EXPECT_EQ(host.window->getFocusView(), nullptr);
  EXPECT_FALSE(focused->isEnabled());
}

// One wheel message and its outcome: `answer` is what handleMessage returns and `after` the value
// left behind. The range comes before the initial value here, while the constructor takes the
// initial value first.
struct WheelCase {
  const char* what;
  int32_t min, max, initial;
  bool stepped;
  int32_t style;
  int32_t modifiers;
  int32_t axis, distance;
  int32_t answer, after;
};

TEST_F(ControlBase, WheelStepsOrGlidesByRangeStyleAndShift) {
  // A glide moves by distance x rate x range: 3 x 0.01 x 1000 = 30 takes 500 to 530, and with
  // Shift 3 x 0.002 x 1000 = 6 gives 506. Over 0..150 a distance of 10 gives 15. A step is always
  // 1 and takes only its direction from the distance, with 0 counting as up. Gliding starts at a
  // range of 150, and 900 + 500 is held at 1000.
  const WheelCase cases[] = {
      {"horizontal wheel taken, nothing changes", 0, 100, 50, false, 0, 0, 2, 3, 1, 50},
      {"0..100 steps once whatever the distance", 0, 100, 50, false, 0, 0, 1, 7, 1, 51},
      {"0..100 steps down", 0, 100, 50, false, 0, 0, 1, -7, 1, 49},
      {"a distance of 0 steps up", 0, 100, 50, false, 0, 0, 1, 0, 1, 51},
      {"0..149 still steps", 0, 149, 50, false, 0, 0, 1, 7, 1, 51},
      {"0..150 glides 0.01 a unit", 0, 150, 0, false, 0, 0, 1, 10, 1, 15},
      {"0..1000 glides 0.01 a unit", 0, 1000, 500, false, 0, 0, 1, 3, 1, 530},
      {"Shift glides 0.002 a unit", 0, 1000, 500, false, 0, 1, 1, 3, 1, 506},
      {"Ctrl does not slow the glide", 0, 1000, 500, false, 0, 4, 1, 3, 1, 530},
      {"the glide stops at the top", 0, 1000, 900, false, 0, 0, 1, 50, 1, 1000},
      {"the glide stops at the bottom", 0, 1000, 100, false, 0, 0, 1, -50, 1, 0},
      {"a stepped value steps over any range", 0, 1000, 500, true, 0, 0, 1, 3, 1, 501},
      {"style 4 steps the other way", 0, 100, 50, false, 4, 0, 1, 3, 1, 49},
      {"style 4 glides the other way", 0, 1000, 500, false, 4, 0, 1, 3, 1, 470},
      {"style 1 ignores the wheel", 0, 100, 50, false, 1, 0, 1, 3, 0, 50},
  };
  for (const WheelCase& c : cases) {
    SCOPED_TRACE(c.what);
    UControl control(URect(0, 0, 10, 10), "w", c.initial, c.min, c.max);
    control.getValue()->setStepped(c.stepped);
    control.getValue()->setStyle(c.style);
    // The controller is shared by all cases, so each one has to set its modifiers, even to none.
    controller.modifiers = c.modifiers;
    EXPECT_EQ(sendWheel(control, c.distance, c.axis), c.answer);
    EXPECT_EQ(control.getIntValue(), c.after);
  }
}

TEST_F(ControlBase, ADisabledValueOrAnotherMessageLeavesTheWheelToOthers) {
  UControl control(URect(0, 0, 10, 10), "w", 5, 0, 10);
  FMessage other("Idle");
  EXPECT_EQ(control.handleMessage(other), 0);
  control.enable(false);
  // The answer is 0, not 1 with an unchanged value, so the wheel message stays available to
  // another receiver.
  EXPECT_EQ(sendWheel(control, 1), 0);
  EXPECT_EQ(control.getIntValue(), 5);
}

// A click and whether it resets; `lookupSaysAlt` installs the lookup that assigns Alt in place of
// the standard Ctrl.
struct ResetCase {
  const char* what;
  bool lookupSaysAlt;
  int32_t buttons, modifiers;
  bool resets;
};

bool altResets(const char* group, const char* operation, int32_t& bits) {
  // Compares the text rather than the pointers, and leaves `bits` untouched for any other group or
  // operation.
  if (std::string(group) != UControl::kResetGroup || std::string(operation) != UControl::kResetOperation) return false;
  bits = UControllerFacade::kAlt;
  return true;
}

TEST_F(ControlBase, TheResetClickIsALeftPressWithExactlyTheResetModifiers) {
  const ResetCase cases[] = {
      {"Ctrl with the left button", false, UControllerFacade::kPrimaryButton, UControllerFacade::kCtrl, true},
      {"Ctrl with the right button", false, UControllerFacade::kSecondaryButton, UControllerFacade::kCtrl, false},
      {"Ctrl and Shift with the left button", false, UControllerFacade::kPrimaryButton,
       UControllerFacade::kCtrl | UControllerFacade::kShift, false},
      {"the left button alone", false, UControllerFacade::kPrimaryButton, 0, false},
      {"the assigned Alt", true, UControllerFacade::kPrimaryButton, UControllerFacade::kAlt, true},
      {"Ctrl once Alt is assigned", true, UControllerFacade::kPrimaryButton, UControllerFacade::kCtrl, false},
  };
  for (const ResetCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Null means no lookup, and Ctrl applies. An answer from the lookup replaces Ctrl instead of
    // adding to it, as the last case shows.
    UControlHooks::editModifier = c.lookupSaysAlt ? &altResets : nullptr;
    // Starts at 9 with a default of 3, so a reset is visible in the value as well as in the
    // answer.
    UControl knob(URect(0, 0, 10, 10), "k", 9, 0, 20, 3);
    controller.eventButtons = c.buttons;
    controller.modifiers = c.modifiers;
    EXPECT_EQ(knob.resetOnClick(), c.resets);
    EXPECT_EQ(knob.getIntValue(), c.resets ? 3 : 9);
  }
}

TEST_F(ControlBase, AResetClickOnAValueWithoutDefaultChangesNothing) {
  UControl plain(URect(0, 0, 10, 10), "p", 9, 0, 20);
  controller.modifiers = UControllerFacade::kCtrl;
  // The modifiers fit, but this constructor was given no default, so the click is not reported as
  // a reset.
  EXPECT_FALSE(plain.resetOnClick());
  EXPECT_EQ(plain.getIntValue(), 9);
}

// A controller that offers the press handler and records what it is told.
class PressListener final : public CmObject, public UControlPressHandler {
 public:
  CM_DECLARE_CLASS_NAME(PressListener, CmObject)
  HRESULT queryInterface(const GUID& iid, void** object) override {
    // Turning `offers` off makes the object deny the interface while it remains the button's
    // controller.
    if (offers && object && isEqualGUID(iid, UControlPressHandler::kIid)) {
      // The caller receives a counted reference and must release it. The pointer handed out is
      // converted to the handler base, whose address can differ from the object's.
      addRef();
      *object = static_cast<UControlPressHandler*>(this);
      return S_OK;
    }
    return CmObject::queryInterface(iid, object);
  }
  // Both bases share the one count in CmObject, so a reference taken through the handler shows up
  // in getRefCount.
  uint32_t addRef() override { return CmObject::addRef(); }
  uint32_t release() override { return CmObject::release(); }
  HRESULT controlPressed(IValue* value, int32_t modifiers) override {
    // Stores the bare pointer without a reference, good only while the button keeps its value.
    pressed.push_back({value, modifiers});
    return S_OK;
  }
  struct Press {
    IValue* value;
    int32_t modifiers;
  };
  bool offers = true;
  std::vector<Press> pressed;
};

TEST_F(ControlBase, APressReachesAControllerOnlyThroughItsPressHandler) {
  PressListener listener;
  UControl button(URect(0, 0, 10, 10), "b", 0, 0, 1);
  button.setController(&listener, 5);
  controller.modifiers = UControllerFacade::kShift;
  button.notifyPress();
  ASSERT_EQ(listener.pressed.size(), 1u);
  EXPECT_EQ(listener.pressed[0].value, button.getValue()->asIValue());
  EXPECT_EQ(listener.pressed[0].modifiers, UControllerFacade::kShift);
  EXPECT_EQ(button.getTag(), 5);
  EXPECT_EQ(listener.getRefCount(), 1);  // the interface went back
  listener.offers = false;
  button.notifyPress();
  // The controller is still set but denies the interface, so the second press is dropped and the
  // count stays at 1.
  EXPECT_EQ(listener.pressed.size(), 1u);
  button.setController(nullptr, 0);
}

}  // namespace
