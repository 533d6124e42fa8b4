/*
 * Shows a long operation's progress in a dialog and carries the user's wish to stop back to the
 * caller's flag. The constructor opens a plain dialog or one with a step bar, or leaves both
 * pointers null, and the setters then do nothing. Position, text and step calls end in
 * syncCancel(), so the flag follows the user only as long as the operation keeps reporting or asks
 * cancelled().
 */
#include "editor/commands/ProgressDialogReporter.h"

#include <algorithm>

#include "framework/desk/windows/dialogs/UProgressBar.h"
#include "framework/desk/windows/dialogs/UProgressDialog.h"
#include "framework/ui/windows/controller/UController.h"

ProgressDialogReporter::ProgressDialogReporter(const char* title, bool* cancelFlag, uint32_t style, bool steps)
    : callerFlag(cancelFlag) {
  if (callerFlag) *callerFlag = false;
  UController* controller = UController::instance;
  // Windows belong to the window layer's thread; elsewhere (a host loading on its own thread) the
  // work runs without one.
  if (!controller || !controller->isMainThread()) return;
  uint8_t* flag = callerFlag ? &cancelByte : nullptr;
  // Read before the new dialog opens, since that dialog may take its place; the destructor hands
  // it back.
  previousWindow = controller->getModalWindow();
  if (steps) {
    multiStep = new UMultiStepProgressDialog(title, flag, style == 1 ? UProgressDialog::kRemainingTime : 0);
    dialog = multiStep;
  } else {
    dialog = new UProgressDialog(title, flag, style);
  }
  dialog->open();
}

ProgressDialogReporter::~ProgressDialogReporter() {
  if (!dialog) return;
  // Catches a cancel pressed after the operation's last report.
  syncCancel();
  dialog->close();
  dialog->release();
  UController* controller = UController::instance;
  if (!controller) return;
  controller->processPendingMessages();
  // The controller keeps one progress window; the caller's goes back to it.
  if (previousWindow && controller->getModalWindow() == nullptr) controller->beginModalWindow(previousWindow);
}

// The caller's flag is only ever raised here, not lowered.
bool ProgressDialogReporter::syncCancel() {
  const bool on = cancelByte != 0 || (dialog && dialog->isCancelled());
  if (callerFlag && on) *callerFlag = true;
  return on;
}

void ProgressDialogReporter::setRangeStart(int32_t value) {
  if (dialog) dialog->getBar()->setMin(value);
}

void ProgressDialogReporter::setRangeEnd(int32_t value) {
  if (dialog) dialog->getBar()->setMax(value);
}

void ProgressDialogReporter::setPosition(int32_t value) {
  if (!dialog) return;
  dialog->setValue(value);
  syncCancel();
}

void ProgressDialogReporter::setText(const char* text) {
  if (!dialog) return;
  dialog->setText(text);
  syncCancel();
}

void ProgressDialogReporter::setStepRangeStart(int32_t value) {
  if (multiStep) multiStep->setStepMin(value);
}

void ProgressDialogReporter::setStepRangeEnd(int32_t value) {
  if (multiStep) multiStep->setStepMax(value);
}

void ProgressDialogReporter::setStep(int32_t value) {
  if (!multiStep) return;
  step = value;
  multiStep->setStepValue(value);
  syncCancel();
}

void ProgressDialogReporter::setStepText(const char* text) {
  if (!multiStep) return;
  multiStep->setStepText(text);
  syncCancel();
}

void ProgressDialogReporter::setStepCount(int32_t count) {
  if (!multiStep) return;
  multiStep->setStepMin(0);
  // At least 1, so that no steps still give a range that is not empty.
  multiStep->setStepMax(std::max(count, 1));
}

bool ProgressDialogReporter::cancelled() { return !dialog || syncCancel(); }
