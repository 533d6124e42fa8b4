// Progress bars and dialogs over the headless layer with its fake clock: the remaining time and
// its hysteresis, what a bar draws, the indeterminate block's bounce, Abort and Esc, the service's
// codes and kinds, the stepper's mapping and the controller's progress window.
#include "framework/desk/windows/dialogs/UProgressDialog.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/core/FHostClassEntry.h"
#include "framework/runtime/FDependencies.h"
#include "framework/ui/windows/controls/UControl.h"
#include "framework/ui/views/tree/UKeyCode.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "framework/ui/widgets/UTextView.h"
#include "framework/desk/windows/dialogs/UProgressBar.h"
#include "framework/desk/windows/dialogs/UProgressService.h"
#include "framework/ui/windows/controller/IController.h"
#include "tests/framework/ui/windows/NativeWindowFixture.h"

namespace {

using native_window_test::NativeWindowTest;
namespace ui = plat::ui;
namespace hl = plat::ui::headless;

// Each test starts with the fake clock at tick 100000 and moves it by hand, so elapsed times are
// exact and don't depend on how fast the test runs.
class ProgressTest : public NativeWindowTest {
 protected:
  void SetUp() override {
    NativeWindowTest::SetUp();
    hl::setTickCount(100000);
  }
  // Dependents hear of changes when the deferred notifications go out.
  static void flushChanges() {
    // The tests call this after changed(), because without the flush a dependent still shows its
    // old state. With no dependency manager in place there is nothing to send.
    if (FDependencies::instance) FDependencies::instance->flushDeferredChanges();
  }
  // Works only for a dialog made with kRemainingTime, because getTimeText() is null for the other
  // kinds. A null text is read as empty, so callers can compare strings directly.
  static std::string timeText(const UProgressDialog& dialog) {
    const char* text = dialog.getTimeText()->getName();
    return text ? text : "";
  }
  // A dialog with the remaining-time line whose clock started `elapsedMs` ago.
  static UProgressDialog* timedDialog(uint32_t elapsedMs) {
    // The dialog takes its start time while it is constructed, so the clock is put back to 100000
    // before and moved on after. The caller holds the reference and has to release it.
    hl::setTickCount(100000);
    auto* dialog = new UProgressDialog("Copy", nullptr, UProgressDialog::kRemainingTime);
    hl::setTickCount(100000 + elapsedMs);
    return dialog;
  }
};

// The estimate is elapsed × (1 − fraction) / fraction, so 12 s at 0.2 gives 12 × 0.8 / 0.2 = 48 s.
TEST_F(ProgressTest, TheRemainingTimeIsShownInSecondsMinutesOrHours) {
  struct Case {
    const char* what;
    uint32_t elapsedMs;
    float fraction;
    const char* text;
  };
  // 79,600 s is 22 hours, 6 minutes and 40 seconds; the hour form drops the seconds and pads the
  // minutes to two digits. The fraction 1.5 is cut to 1, which leaves 0 s instead of a negative
  // time.
  const Case cases[] = {
      {"12 s at 20 %", 12000, 0.2f, "Estimated Time Remaining: 48sec"},
      {"400 s at 0.5 %: 79,600 s", 400000, 0.005f, "Estimated Time Remaining: 22hour 06minutes"},
      {"30 s at 10 %: 270 s", 30000, 0.1f, "Estimated Time Remaining: 4minutes 30sec"},
      {"above 1 counts as 1", 5000, 1.5f, "Estimated Time Remaining: 0sec"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UProgressDialog* dialog = timedDialog(c.elapsedMs);
    // True means that a new text was set; the next test relies on false for an estimate that was
    // held back.
    EXPECT_TRUE(dialog->updateRemainingTime(c.fraction));
    EXPECT_EQ(timeText(*dialog), c.text);
    dialog->release();
  }
}

// The threshold is measured against the time on display, not against the estimate computed last,
// which is why the calls below have to stay in this order.
TEST_F(ProgressTest, LongEstimatesAreRoundedAndSmallChangesUpwardsAreNotRedrawn) {
  UProgressDialog* dialog = timedDialog(400);
  EXPECT_FALSE(dialog->updateRemainingTime(0.5f));  // under half a second: nothing yet
  EXPECT_TRUE(timeText(*dialog).empty());
  // 100 s remaining, then 104 s (within the 5 s threshold), then 106 s.
  hl::setTickCount(100000 + 50000);
  // 50 s have passed and the fraction is 50/150, so the whole job takes 150 s and 100 s remain.
  // The later fractions 50/154 and 50/156 give 104 s and 106 s in the same way.
  EXPECT_TRUE(dialog->updateRemainingTime(50.0f / 150.0f));
  EXPECT_EQ(timeText(*dialog), "Estimated Time Remaining: 1minutes 40sec");
  EXPECT_FALSE(dialog->updateRemainingTime(50.0f / 154.0f));
  EXPECT_EQ(timeText(*dialog), "Estimated Time Remaining: 1minutes 40sec");
  // 106 s is 6 s above the 100 s on display and so is shown. Compared with the unshown 104 s it
  // would be only 2 s more and would stay hidden.
  EXPECT_TRUE(dialog->updateRemainingTime(50.0f / 156.0f));
  EXPECT_EQ(timeText(*dialog), "Estimated Time Remaining: 1minutes 46sec");
  // Going down is always shown; 2 % done rounds a long estimate to 5 s.
  EXPECT_TRUE(dialog->updateRemainingTime(0.5f));
  EXPECT_EQ(timeText(*dialog), "Estimated Time Remaining: 50sec");
  dialog->release();

  // A fresh dialog is needed because the old one would compare the new estimate with the 50 s it
  // still shows. Here 20 / 0.0195 − 20 is about 1005.6 s, and 1005 s is 16 × 60 + 45.
  dialog = timedDialog(20000);
  EXPECT_TRUE(dialog->updateRemainingTime(0.0195f));  // 1005.6 s, rounded down to 1005
  EXPECT_EQ(timeText(*dialog), "Estimated Time Remaining: 16minutes 45sec");
  dialog->release();
}

// A fraction of zero gives no estimate, as the formula would divide by it. It makes the current
// tick the new start instead.
TEST_F(ProgressTest, FractionZeroRestartsTheClock) {
  UProgressDialog* dialog = timedDialog(12000);
  EXPECT_FALSE(dialog->updateRemainingTime(0.0f));
  EXPECT_FALSE(dialog->updateRemainingTime(0.2f));  // no time has passed since the restart
  hl::setTickCount(100000 + 12000 + 6000);
  // Only the 6 s since the restart count: 6 × 0.8 / 0.2 = 24 s. Measured from construction, 18 s
  // would have given 72 s.
  EXPECT_TRUE(dialog->updateRemainingTime(0.2f));
  EXPECT_EQ(timeText(*dialog), "Estimated Time Remaining: 24sec");
  dialog->release();
}

// getContent() hands back the fill as a share of the range, together with the text to draw over
// it.
TEST_F(ProgressTest, ABarDrawsItsFillAndPercentageOnlyForARealRange) {
  struct Case {
    const char* what;
    uint32_t style;
    const char* label;
    int32_t min, max, value;
    float fraction;
    const char* text;
  };
  // The share is (value − min) / (max − min), for example 150 / 200 = 0.75. An empty range would
  // divide by zero, so it answers −1 and drops even the label. With 0x1 the percentage stands
  // alone or in brackets after the label; with 0x2 only the label is drawn, even when 0x1 is set
  // as well.
  const Case cases[] = {
      {"a quarter", 0x1, nullptr, 0, 100, 25, 0.25f, "25 %"},
      {"with a label", 0x1, "Copying", 0, 200, 150, 0.75f, "Copying (75 %)"},
      {"minimum equals maximum", 0x1, "Copying", 5, 5, 5, -1.0f, ""},
      {"style 0x2 and no label", 0x3, nullptr, 0, 100, 40, 0.4f, ""},
      {"style 0x2 with a label", 0x2, "Step", 0, 100, 40, 0.4f, "Step"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CmRef<UProgressBar> bar(new UProgressBar(URectCoords{0, 0, 200, 20}, c.style));
    bar->setLabel(c.label);
    // The range is set before the value, so that the value is judged against the limits it belongs
    // to.
    bar->setMin(c.min);
    bar->setMax(c.max);
    bar->setIntValue(c.value);
    float fraction = 0;
    CmStr text;
    bar->getContent(fraction, text);
    EXPECT_FLOAT_EQ(fraction, c.fraction);
    EXPECT_STREQ(text.text(), c.text);
    // A frame takes the inset from both sides, so the left edge moves in by one inset and the
    // width shrinks by two.
    const int32_t inset = (c.style & UProgressBar::kFramed) ? UProgressBar::kFrameInset : 0;
    EXPECT_EQ(bar->getBounds().left, inset);
    EXPECT_EQ(bar->getWidth(), 200 - 2 * inset);
  }
}

TEST_F(ProgressTest, TheIndeterminateBlockBouncesAHundredPixelsBeyondEachEnd) {
  CmRef<UProgressBar> bar(new UProgressBar(URectCoords{0, 0, 200, 20}, UProgressBar::kIndeterminate));
  UProgressBlockAnimation block(bar.get());
  EXPECT_EQ(block.getInterval(), 40);
  // The block moves within the area it is handed, so the limits checked below follow from these
  // 200 pixels and not from a painted bar.
  const URectCoords area{0, 0, 200, 20};
  // Both extremes start inside the bar. The expected 300 and −100 lie outside it, so they can only
  // come from the block's own movement.
  int32_t furthest = 0, nearest = 0;
  bool turnedBack = false, turnedForward = false;
  // Each pass reads the position first and steps afterwards, so the starting position is checked
  // too. 200 ticks at 40 ms stand for 8 s, enough for a turn at both ends.
  for (int32_t tick = 0; tick < 200; ++tick) {
    const URectCoords span = block.advanceBlock(area);
    EXPECT_EQ(span.right - span.left, 100);
    EXPECT_EQ(span.top, 0);
    EXPECT_EQ(span.bottom, 20);
    furthest = std::max(furthest, span.right);
    nearest = std::min(nearest, span.left);
    if (!block.isForward()) turnedBack = true;
    // A forward direction counts only after a turn back; otherwise the direction at the start
    // would pass for the second turn.
    if (turnedBack && block.isForward()) turnedForward = true;
    block.step();
  }
  EXPECT_TRUE(turnedBack);
  EXPECT_TRUE(turnedForward);
  // It turns once it has gone 100 pixels past the right end, and as far past the left one.
  EXPECT_EQ(furthest, 300);
  // The block is 100 pixels wide. With its right edge at 300 its left edge is at 200, and with its
  // left edge at −100 its right edge is at 0, so it leaves the bar completely at both ends before
  // it turns.
  EXPECT_EQ(nearest, -100);
  // The animation is stopped while the bar it was made for is still alive.
  block.stop();
}

TEST_F(ProgressTest, AbortAndEscSetTheCallersFlagWithoutClosing) {
  struct Case {
    const char* what;
    bool byKey;
  };
  for (const Case& c : {Case{"Abort", false}, Case{"Esc", true}}) {
    SCOPED_TRACE(c.what);
    // The flag starts at a value other than 0 or 1, so that both the clearing by the constructor
    // and the later raising can be seen. The dialog keeps the pointer and writes through it, so
    // the flag has to outlive the dialog.
    uint8_t flag = 7;
    auto* dialog = new UProgressDialog(nullptr, &flag, 0);
    EXPECT_EQ(flag, 0);
    // A null title falls back to "Progress".
    EXPECT_STREQ(dialog->getName(), "Progress");
    ASSERT_TRUE(dialog->open());
    EXPECT_EQ(controller->getModalWindow(), dialog);
    UControl* abort = UModalDialog::findControlByTag(dialog, UProgressDialog::kAbortTag);
    ASSERT_NE(abort, nullptr);
    EXPECT_STREQ(abort->getName(), "Abort");
    if (c.byKey) {
      UKeyCode esc;
      esc.virtualKey = UKeyCode::kEsc;
      EXPECT_TRUE(dialog->keyDown(esc));
    } else {
      // Setting the button's value to its maximum stands for a click, so this path needs no mouse
      // input.
      abort->getValue()->setValueEx(abort->getValue()->getMax(), true);
    }
    EXPECT_EQ(flag, 1);
    EXPECT_TRUE(dialog->isCancelled());
    EXPECT_TRUE(dialog->isVisible());
    ui::postMessage(dialog->getHandle(), ui::WM_CLOSE, 0, 0);  // nor does the close box close it
    // The close message is only posted; it has to be drained before the visibility check means
    // anything.
    drain();
    EXPECT_TRUE(dialog->isVisible());
    // Raising the flag only asks the caller to stop. The caller ends the dialog with close(),
    // which also frees the controller's modal slot, and the reference from construction keeps the
    // object valid until release().
    dialog->close();
    EXPECT_EQ(controller->getModalWindow(), nullptr);
    dialog->release();
  }
  // Without a cancel flag Esc sets nothing; a flag given later brings the Abort button.
  auto* dialog = new UProgressDialog("Plain", nullptr, 0);
  EXPECT_EQ(UModalDialog::findControlByTag(dialog, UProgressDialog::kAbortTag), nullptr);
  UKeyCode esc;
  esc.virtualKey = UKeyCode::kEsc;
  dialog->keyDown(esc);
  EXPECT_FALSE(dialog->isCancelled());
  uint8_t late = 3;
  // Setting the flag on a finished dialog clears it, just as the constructor does, and adds the
  // button afterwards.
  dialog->setCancelFlag(&late);
  EXPECT_EQ(late, 0);
  EXPECT_NE(UModalDialog::findControlByTag(dialog, UProgressDialog::kAbortTag), nullptr);
  dialog->release();
}

TEST_F(ProgressTest, TheServiceAnswersItsCodesAndMakesTheDialogOfEachKind) {
  // The deferred registrations run first, so that the service's class is known when it is looked
  // up by its interface id.
  runDeferredRegistrations();
  auto* service = static_cast<IProgressService*>(createInstanceForUid(IID_IProgressService));
  ASSERT_NE(service, nullptr);
  // Without an open dialog the operations answer E_UNEXPECTED and do nothing.
  EXPECT_EQ(service->setValue(1), E_UNEXPECTED);
  EXPECT_EQ(service->show(), E_UNEXPECTED);
  EXPECT_EQ(service->close(), E_UNEXPECTED);
  // An unknown kind gives S_FALSE, which SUCCEEDED() accepts. Callers have to compare with S_OK to
  // know that a dialog exists.
  EXPECT_EQ(service->open(7, "Odd", nullptr), S_FALSE);

  // The concrete class is needed to get at the dialog that the service holds.
  auto* concrete = static_cast<UProgressService*>(service);
  struct Case {
    int32_t kind;
    bool multiStep;
    bool timeLine;
    bool indeterminate;
  };
  const Case cases[] = {{1, false, true, false}, {2, true, false, false}, {3, false, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    ASSERT_EQ(service->open(c.kind, "Work", nullptr), S_OK);
    EXPECT_EQ(service->open(1, "Second", nullptr), E_FAIL);  // the first stays
    UProgressDialog* dialog = concrete->getDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->isKindOf("UMultiStepProgressDialog"), c.multiStep);
    EXPECT_EQ(dialog->getTimeText() != nullptr, c.timeLine);
    EXPECT_EQ((dialog->getBar()->getStyle() & UProgressBar::kIndeterminate) != 0, c.indeterminate);
    // The task operations belong to the second level of the multi-step dialog. The other kinds
    // answer S_FALSE and leave their bar alone, so its maximum stays free for setMax(4) below.
    EXPECT_EQ(service->setTaskMax(10), c.multiStep ? S_OK : S_FALSE);
    EXPECT_EQ(service->setTaskText("task"), c.multiStep ? S_OK : S_FALSE);
    EXPECT_EQ(service->setMax(4), S_OK);
    EXPECT_EQ(service->setValue(2), S_OK);
    // In the multi-step dialog advance() moves the task bar, from 0 to 3 of 10, while setMax(),
    // setValue() and setText() go to the steps. In the other kinds they all act on the one bar,
    // where 2 + 3 is cut to the maximum of 4.
    EXPECT_EQ(service->advance(3), S_OK);
    EXPECT_EQ(service->setText("text"), S_OK);
    if (c.multiStep) {
      auto* steps = static_cast<UMultiStepProgressDialog*>(dialog);
      EXPECT_EQ(steps->getStepValue(), 2);  // the plain operations drive the steps
      EXPECT_EQ(dialog->getBar()->getIntValue(), 3);
      EXPECT_EQ(dialog->getBar()->getMax(), 10);
      EXPECT_STREQ(steps->getStepText()->getName(), "text");
      EXPECT_STREQ(dialog->getStatusText()->getName(), "task");
    } else {
      EXPECT_EQ(dialog->getBar()->getIntValue(), 4);  // 2, then advanced by 3 within 0..4
      EXPECT_STREQ(dialog->getStatusText()->getName(), "text");
    }
    EXPECT_EQ(service->show(), S_OK);
    EXPECT_TRUE(dialog->isOpen());
    EXPECT_EQ(service->close(), S_OK);
    // close() drops the dialog, which is what lets the next kind open in the following pass.
    EXPECT_EQ(concrete->getDialog(), nullptr);
  }
  // Once the controller has quit, no dialog can be opened any more, even though the service itself
  // is still alive.
  controller->quit();
  EXPECT_EQ(service->open(1, "Late", nullptr), E_FAIL);
  void* face = nullptr;
  // queryInterface() adds a reference to the one from creation, so the two releases below count
  // down to 1 and then 0.
  EXPECT_EQ(service->queryInterface(IID_IProgressService, &face), S_OK);
  EXPECT_EQ(face, service);
  EXPECT_EQ(service->release(), 1u);
  EXPECT_EQ(service->release(), 0u);
}

TEST_F(ProgressTest, TheStepperMapsTheTaskAndTheStepOntoTheOverallValue) {
  CmRef<UIntValue> task(new UIntValue(0, 100));
  CmRef<UIntValue> overall(new UIntValue(0, 1));
  CmRef<UIntValue> steps(new UIntValue(0, 4));
  CmRef<UProgressStepper> stepper(new UProgressStepper);
  stepper->setValues(task.get(), overall.get());
  // A count below one is raised to one, which keeps the division by the step count valid.
  stepper->setStepCount(0);
  EXPECT_EQ(stepper->getStepCount(), 1);
  stepper->setStepCount(4);
  // Each step is worth 10000 units of the overall value, so four steps make 40000.
  EXPECT_EQ(overall->getMax(), 40000);
  stepper->setStep(2);
  task->setValue(50);
  task->changed(1);
  flushChanges();
  // Steps count from zero, so step 2 means that two are complete: (0.5 + 2) / 4 of 40000 is 25000.
  EXPECT_EQ(overall->getValue(), 25000);  // (0.5 + 2) / 4
  stepper->setStep(9);
  EXPECT_EQ(stepper->getStep(), 3);  // never past the last step
  // From here the count follows the source's maximum and the current step its value, so both can
  // change with a single notification.
  stepper->setStepsSource(steps.get());
  steps->setMax(5);
  steps->setValue(3);
  steps->changed(1);
  flushChanges();
  EXPECT_EQ(stepper->getStepCount(), 5);
  EXPECT_EQ(stepper->getStep(), 3);
  steps->setValue(4);
  steps->changed(1);
  flushChanges();
  // With five steps the last index is 4; the old count of four would have cut this to 3.
  EXPECT_EQ(stepper->getStep(), 4);
  stepper->setStepCount(2);
  EXPECT_EQ(stepper->getStep(), 0);  // a new count starts over
}

TEST_F(ProgressTest, TheControllersProgressWindowIsAnIndeterminateDialogBoundToItsFlag) {
  ASSERT_EQ(controller->getInterface()->openProgress("Loading"), S_OK);
  // The cast gives null for any other window class, so the assertion below also checks the type.
  auto* dialog = dynamic_cast<UProgressDialog*>(controller->getHeldWindow());
  ASSERT_NE(dialog, nullptr);
  EXPECT_STREQ(dialog->getName(), "Loading");
  EXPECT_NE(dialog->getBar()->getStyle() & UProgressBar::kIndeterminate, 0u);
  UKeyCode esc;
  esc.virtualKey = UKeyCode::kEsc;
  dialog->keyDown(esc);
  // The flag belongs to the controller, which handed it to the dialog when it opened the window.
  EXPECT_TRUE(controller->isHeldCancelled());
  // The next idle pass with the flag raised ends the held window.
  ui::postMessage(controller->getFrameWindow(), ui::WM_NULL, 0, 0);
  // The test took no reference of its own, so the dialog pointer must not be used after this call.
  controller->onIdle(false);
  EXPECT_EQ(controller->getHeldWindow(), nullptr);
  EXPECT_EQ(controller->getModalWindow(), nullptr);
}

}  // namespace
