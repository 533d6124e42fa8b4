// The progress adapter and its reporters.
#include "framework/desk/windows/dialogs/UProgressAdapter.h"

#include "framework/ui/views/values/UValueKinds.h"
#include "framework/desk/windows/dialogs/UProgressBar.h"
#include "framework/desk/windows/dialogs/UProgressDialog.h"

UProgressAdapter::UProgressAdapter() : cancelable(new UIntValue(0, 1)) {}

// Gives back the reference created in the constructor; the text and position values are not
// released here.
UProgressAdapter::~UProgressAdapter() { cancelable->release(); }

// Without a text value the call does nothing; a null text is shown as empty.
void UProgressAdapter::setStatusText(const char* text) {
  if (textValue) textValue->setTextEx(text ? text : "", false);
}

// The interface counts in 64 bits but the value in 32, so bounds and positions have to fit
// int32_t.
void UProgressAdapter::setMinimum(int64_t minimum) {
  if (positionValue) positionValue->setMin(static_cast<int32_t>(minimum));
}

void UProgressAdapter::setMaximum(int64_t maximum) {
  if (positionValue) positionValue->setMax(static_cast<int32_t>(maximum));
}

void UProgressAdapter::setPosition(int64_t position) {
  if (positionValue) positionValue->setValue(static_cast<int32_t>(position));
}

int64_t UProgressAdapter::getPosition() { return positionValue ? positionValue->getValue() : 0; }

// Reads the current position and writes the sum back: 40 advanced by 5 sets 45.
void UProgressAdapter::advance(int64_t delta) {
  if (positionValue) positionValue->setValue(positionValue->getValue() + static_cast<int32_t>(delta));
}

void UProgressAdapter::setCancelable(bool flag) { cancelable->setValue(flag ? 1 : 0); }

bool UProgressAdapter::isCancelable() { return cancelable->getValue() != 0; }

// --- The dialog reporter ---------------------------------------------------------------------------

UDialogProgress::UDialogProgress(const char* title, const char* text, uint32_t dialogFlags)
    : title(title ? title : ""), flags(dialogFlags) {
  // Built at once but opened only by begin, so text, range and cancel flag can be set beforehand.
  dialog = makeDialog();
  if (text && dialog) dialog->setText(text);
}

UDialogProgress::~UDialogProgress() { closeDialog(); }

UProgressDialog* UDialogProgress::makeDialog() {
  auto* made = new UProgressDialog(title.isEmpty() ? nullptr : title.text(), nullptr, flags);
  // Borrowed from the dialog's bar: the inherited setMinimum, setMaximum and getPosition thereby
  // work on the bar itself. It is valid only as long as the dialog.
  positionValue = made->getBar()->getValue();
  return made;
}

void UDialogProgress::closeDialog() {
  if (!dialog) return;
  // The cancel state has to be read while the dialog still exists. Both pointers are cleared
  // afterwards, so later reports do nothing until begin builds a new dialog.
  cancelled = dialog->isCancelled();
  dialog->close();
  dialog->release();
  dialog = nullptr;
  positionValue = nullptr;
}

// Calls nest and only the outermost pair acts: begin, begin, end, end opens at the first and
// closes at the last. Each begin therefore needs its own end.
void UDialogProgress::begin() {
  if (++nesting != 1) return;
  if (!dialog) dialog = makeDialog();
  if (dialog) dialog->open();
}

void UDialogProgress::end() {
  if (--nesting == 0) closeDialog();
}

void UDialogProgress::setStatusText(const char* text) {
  if (dialog) dialog->setText(text);
}

void UDialogProgress::setCancelFlag(uint8_t* flag) {
  if (dialog) dialog->setCancelFlag(flag);
  cancelFlag = flag;
}

// Goes through the dialog instead of writing the value directly as the base class does.
void UDialogProgress::setPosition(int64_t position) {
  if (dialog) dialog->setValue(static_cast<int32_t>(position));
}

// The sum starts from the bar's value, so both the dialog and its borrowed value are needed.
void UDialogProgress::advance(int64_t delta) {
  if (dialog && positionValue) dialog->setValue(positionValue->getValue() + static_cast<int32_t>(delta));
}

void UDialogProgress::setCancelable(bool flag) {
  UProgressAdapter::setCancelable(flag);
  if (!dialog) return;
  if (flag) dialog->getBar()->addStyle(UProgressBar::kIndeterminate);
  else dialog->getBar()->removeStyle(UProgressBar::kIndeterminate);
}

// --- The forwarding reporter -----------------------------------------------------------------------

UForwardProgress::UForwardProgress(IProgressNotify* other, bool offset)
    : other(other), offset(offset), base(offset ? other->getPosition() : 0) {}

// With offset set, the other reporter keeps its own text; without it the text passes on unchanged.
// other must not be null, as it is used unchecked.
void UForwardProgress::setStatusText(const char* text) {
  if (!offset) other->setStatusText(text);
}

// The range follows the same rule: in offset mode the bounds given here are dropped, so the other
// reporter's scale stays as it was.
void UForwardProgress::setMinimum(int64_t minimum) {
  if (!offset) other->setMinimum(minimum);
}

void UForwardProgress::setMaximum(int64_t maximum) {
  if (!offset) other->setMaximum(maximum);
}
