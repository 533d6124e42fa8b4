// UProgressDialog and UMultiStepProgressDialog: building, cancelling and the remaining time.
#include "framework/desk/windows/dialogs/UProgressDialog.h"

#include <algorithm>
#include <cstdio>

#include "framework/app/UTranslator.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/windows/controls/UControl.h"
#include "framework/ui/views/tree/UKeyCode.h"
#include "framework/ui/views/values/UValue.h"
#include "framework/ui/widgets/UTextView.h"
#include "framework/desk/windows/dialogs/UProgressBar.h"
#include "framework/desk/windows/dialogs/UUserInterfaceYield.h"
#include "framework/ui/windows/controller/UController.h"

namespace {
// Constant texts, translated on first use.
UTranslatableText kProgressDialogProgress("Progress");
UTranslatableText kProgressDialogAbort("Abort");
UTranslatableText kProgressDialogEstimatedTimeRemaining("Estimated Time Remaining:");
UTranslatableText kProgressDialogHour("hour");
UTranslatableText kProgressDialogMinutes("minutes");
UTranslatableText kProgressDialogSec("sec");
}  // namespace

namespace {

constexpr int32_t kProgressDialogWidth = 400;
constexpr int32_t kProgressDialogHeight = 140;
constexpr int32_t kMultiStepDialogHeight = 210;

int32_t progressMargin() {
  UScheme* scheme = UScheme::getDialog();
  return scheme ? scheme->getMetric(UScheme::kMargin) : 0;
}

// Without a controller the time stands at 0, so no time ever seems to pass and no estimate
// appears.
uint32_t progressNow() { return UController::instance ? UController::instance->getTickCount() : 0; }

UProgressBar* addProgressBar(UView& dialog, const URectCoords& frame, uint32_t flags) {
  auto* bar = new UProgressBar(frame, flags | UProgressBar::kFramed);
  bar->setMax(100);
  bar->setAttachment(UView::kAttachLeft | UView::kAttachRight);
  dialog.addSubview(bar);
  return bar;
}

UTextView* addProgressText(UView& dialog, const URectCoords& frame, int32_t flags) {
  auto* text = new UTextView(frame, "", static_cast<uint16_t>(flags), nullptr);
  text->setAttachment(UView::kAttachLeft | UView::kAttachRight);
  dialog.addSubview(text);
  return text;
}

}  // namespace

UProgressDialog::UProgressDialog(const char* title, uint8_t* cancelFlag, uint32_t flags)
    : UProgressDialog(URectCoords{0, 0, kProgressDialogWidth, kProgressDialogHeight}, title, cancelFlag, flags,
                      0x2001) {}

UProgressDialog::UProgressDialog(const URectCoords& frame, const char* title, uint8_t* flag, uint32_t flags,
                                 int32_t statusFlags)
    : UModalDialog(frame, 0, title ? title : kProgressDialogProgress.text()) {
  const int32_t m = progressMargin();
  const int32_t w = getFrame().width();
  statusText = addProgressText(*this, URectCoords{m, 30, w - m, 50}, statusFlags);
  bar = addProgressBar(*this, URectCoords{m, 50, w - m, 75}, flags);
  // Without this flag timeText stays null, which is what turns updateRemainingTime off.
  if (flags & kRemainingTime) {
    timeText = addProgressText(*this, URectCoords{m, 85, w - m, 105}, 1);
    startTick = progressNow();
  }
  // The frame already has its final height here, 140 or 210 for the multi-step dialog, so the
  // button is placed at the bottom of either.
  if (flag) setCancelFlag(flag);
  center();
}

void UProgressDialog::setText(const char* text) { statusText->setName(text ? text : ""); }

void UProgressDialog::setValue(int32_t value) {
  // The number goes in first because update() reads the bar's position back for the estimate. That
  // call is virtual, so a multi-step dialog counts its steps in as well.
  bar->setIntValue(value);
  update();
}

void UProgressDialog::setBarStyle(uint32_t style) { bar->setStyle(style | UProgressBar::kFramed); }

// The dialog keeps the pointer and writes through it later, so the flag must live as long as the
// dialog can be cancelled. The button is added once; a later call only swaps the flag. A null flag
// leaves an existing button in place.
void UProgressDialog::setCancelFlag(uint8_t* flag) {
  cancelFlag = flag;
  if (!flag) return;
  *flag = 0;
  if (hasAbort) return;
  UScheme* scheme = UScheme::getDialog();
  // The flag is already stored, so Esc can cancel even when no button can be made, and a later
  // call tries again.
  if (!scheme) return;
  const int32_t m = progressMargin();
  const int32_t bh = scheme->getMetric(UScheme::kButtonHeight);
  const int32_t w = getFrame().width(), h = getFrame().height();
  UView* view = scheme->createControl(UScheme::kTextButton, URectCoords{w - m - 100, h - m - bh, w - m, h - m}, 0,
                                      nullptr, kProgressDialogAbort.text());
  auto* button = dynamic_cast<UControl*>(view);
  if (!button) {
    if (view) view->release();
    return;
  }
  // The tag is how update() recognises the button's value among the changes it receives.
  button->setController(this, kAbortTag);
  button->setAttachment(kAttachRight | kAttachBottom);
  addSubview(button);
  hasAbort = true;
}

bool UProgressDialog::open() {
  if (!UWindow::open()) return false;
  // A second open does not register the window again, since opened holds the result of the first
  // registration.
  if (UController* controller = UController::instance; controller && !opened) opened = controller->beginModalWindow(this);
  yieldToUserInterface();
  return true;
}

void UProgressDialog::close() {
  if (opened) {
    // Cleared before the controller is called, so that a close arriving during that call does not
    // end the modal window twice.
    opened = false;
    if (UController* controller = UController::instance) controller->endModalWindow(this);
  }
  UModalDialog::close();
}

// Only marks the request; the window stays up until the owner of the work closes it.
void UProgressDialog::cancel() {
  if (cancelFlag) *cancelFlag = 1;
  cancelled = true;
}

bool UProgressDialog::keyDown(const UKeyCode& key) {
  if (key.virtualKey == UKeyCode::kEsc) {
    if (cancelFlag) cancel();
    // Esc is consumed even without a cancel flag, so the base dialog's own key handling never sees
    // it.
    return true;
  }
  return UModalDialog::keyDown(key);
}

void UProgressDialog::update(CmObject* changedObject, int32_t code) {
  if (changedObject && changedObject->isKindOf("UValue")) {
    auto* value = static_cast<UValue*>(changedObject);
    // Only a nonzero value counts as a press; the button's change back to 0 goes on to the base
    // class.
    if (value->getTag() == kAbortTag && value->getValue() != 0) {
      cancel();
      return;
    }
  }
  UModalDialog::update(changedObject, code);
}

// Both mouse handlers go straight to UView and so bypass what UModalDialog would do with the
// click.
bool UProgressDialog::mouseDown(const UPointCoords& where) { return UView::mouseDown(where); }
bool UProgressDialog::mouseUp(const UPointCoords& where) { return UView::mouseUp(where); }

void UProgressDialog::update() {
  if (UValue* value = bar->getValue()) updateRemainingTime(value->getNormalized());
}

bool UProgressDialog::updateRemainingTime(float fraction) {
  if (!timeText) return false;
  const uint32_t now = progressNow();
  if (fraction == 0.0f) {
    startTick = now;
    return false;
  }
  fraction = std::min(fraction, 1.0f);
  // The unsigned difference stays right when the tick count wraps around once.
  const double elapsed = static_cast<double>(now - startTick) / 1000.0;
  // Too little time has passed for a usable average.
  if (elapsed < 0.5) return false;
  auto remaining = static_cast<uint32_t>(elapsed / fraction - elapsed + 0.5);
  // Early estimates swing widely, so long ones are rounded down: 1237 seconds become 1230 below 1
  // percent and 1235 below 3 percent.
  if (remaining > 60) {
    if (fraction < 0.01f) remaining -= remaining % 10;
    else if (fraction < 0.03f) remaining -= remaining % 5;
  }
  // A shorter time is shown at once, a longer one only when it grows by more than 5 seconds or 1
  // percent, whichever is larger. After 90, an estimate of 95 is ignored and 96 is shown. This
  // keeps the text from flickering up and down.
  if (lastShown != static_cast<uint32_t>(-1)) {
    if (remaining == lastShown) return false;
    if (remaining > lastShown && remaining - lastShown <= std::max(remaining / 100, 5u)) return false;
  }
  lastShown = remaining;
  timeText->setName(remainingTimeText(remaining).text());
  return true;
}

CmStr UProgressDialog::remainingTimeText(uint32_t seconds) {
  const char* words = kProgressDialogEstimatedTimeRemaining.text();
  // Two units at most are shown: with untranslated words 3725 seconds give "1hour 02minutes", 65
  // give "1minutes 05sec" and 45 give "45sec".
  const uint32_t hours = seconds / 3600, minutes = (seconds % 3600) / 60, rest = seconds % 60;
  char text[256];
  if (hours > 0)
    std::snprintf(text, sizeof text, "%s %d%s %02d%s", words, static_cast<int>(hours), kProgressDialogHour.text(),
                  static_cast<int>(minutes), kProgressDialogMinutes.text());
  else if (minutes > 0)
    std::snprintf(text, sizeof text, "%s %d%s %02d%s", words, static_cast<int>(minutes),
                  kProgressDialogMinutes.text(), static_cast<int>(rest), kProgressDialogSec.text());
  else
    std::snprintf(text, sizeof text, "%s %d%s", words, static_cast<int>(rest), kProgressDialogSec.text());
  return CmStr(text);
}

// --- Several steps ---------------------------------------------------------------------------------

UMultiStepProgressDialog::UMultiStepProgressDialog(const char* title, uint8_t* cancelFlag, uint32_t flags)
    : UProgressDialog(URectCoords{0, 0, kProgressDialogWidth, kMultiStepDialogHeight}, title, cancelFlag, flags,
                      0x2000) {
  const int32_t m = progressMargin();
  const int32_t w = getFrame().width();
  // The base constructor has already laid out the upper rows, the lowest ending at 105, so the
  // step rows begin below them.
  stepText = addProgressText(*this, URectCoords{m, 110, w - m, 130}, 1);
  stepBar = addProgressBar(*this, URectCoords{m, 130, w - m, 155}, flags);
}

void UMultiStepProgressDialog::update() {
  UValue* value = bar->getValue();
  const int32_t steps = stepBar->getMax();
  const float first = value ? value->getNormalized() : 0.0f;
  // Step 2 of 5 with the first bar half full gives 2.5 / 5, a fraction of 0.5 for the whole job.
  updateRemainingTime((static_cast<float>(stepBar->getIntValue()) + first) / static_cast<float>(steps ? steps : 1));
}

void UMultiStepProgressDialog::setStepMin(int32_t value) { stepBar->setMin(value); }
void UMultiStepProgressDialog::setStepMax(int32_t value) { stepBar->setMax(value); }
void UMultiStepProgressDialog::setStepValue(int32_t value) {
  stepBar->setIntValue(value);
  update();
}
int32_t UMultiStepProgressDialog::getStepValue() const { return stepBar->getIntValue(); }
void UMultiStepProgressDialog::setStepText(const char* text) {
  stepText->setName(text ? text : "");
  // A text does not pass through a bar's value, so the yield has to be made here.
  yieldToUserInterface();
}

// --- The stepper -----------------------------------------------------------------------------------

UProgressStepper::~UProgressStepper() {
  // The observe argument must match the one used when the slot was filled, or the stepper would
  // stay registered with a value it has let go.
  follow(task, nullptr, true);
  follow(overall, nullptr, false);
  follow(stepsSource, nullptr, true);
}

void UProgressStepper::follow(UValue*& slot, UValue* value, bool observe) {
  // Setting the same value again must not release it first, as that could drop its last reference.
  if (slot == value) return;
  if (slot) {
    // Deregistering comes before the release, which may destroy the value.
    if (observe) slot->removeDependent(this);
    slot->release();
  }
  slot = value;
  if (slot) {
    slot->addRef();
    if (observe) slot->addDependent(this);
  }
}

void UProgressStepper::setValues(UValue* taskValue, UValue* overallValue) {
  follow(task, taskValue, true);
  // The overall value is written by the stepper and not observed, so its own changes do not come
  // back to update().
  follow(overall, overallValue, false);
  if (overall) overall->setMax(stepCount * 10000);
}

// Nothing is read yet: count and step are taken over when the source next reports a change.
void UProgressStepper::setStepsSource(UValue* source) { follow(stepsSource, source, true); }

void UProgressStepper::setStepCount(int32_t count) {
  stepCount = std::max(count, 1);
  if (overall) overall->setMax(stepCount * 10000);
  currentStep = 0;
}

// The count is at least 1, so the upper limit of the clamp is never below 0. The overall value
// follows at the next change of the task.
void UProgressStepper::setStep(int32_t step) { currentStep = std::clamp(step, 0, stepCount - 1); }

void UProgressStepper::refresh() {
  if (!overall) return;
  const float taskPart = task ? task->getNormalized() : 0.0f;
  // In step 1 of 4 with the task half done this is 1.5 / 4, or 0.375 of the overall range.
  overall->setNormalizedEx((taskPart + static_cast<float>(currentStep)) / static_cast<float>(stepCount), false);
}

void UProgressStepper::update(CmObject* changedObject, int32_t code) {
  if (code != 1 || !changedObject) return;  // 1: changed
  if (changedObject == stepsSource) {
    const int32_t range = stepsSource->getMax() - stepsSource->getMin();
    // An empty range keeps the previous count, so the division in refresh never meets 0.
    if (range != 0) stepCount = std::max(range, 1);
    // The step counts from the source's minimum: a source from 1 to 5 standing at 3 gives 4 steps
    // and current step 2.
    currentStep = std::clamp(stepsSource->getValue() - stepsSource->getMin(), 0, stepCount - 1);
    return;
  }
  if (changedObject == task) refresh();
}
