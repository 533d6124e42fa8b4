// UProgressService: one dialog driven through the interface.
#include "framework/desk/windows/dialogs/UProgressService.h"

#include <new>

#include "framework/core/FHostClassEntry.h"
#include "framework/desk/windows/dialogs/UProgressBar.h"
#include "framework/desk/windows/dialogs/UProgressDialog.h"
#include "framework/desk/windows/dialogs/UUserInterfaceYield.h"
#include "framework/ui/windows/controller/UController.h"

namespace {

// A new service with the one reference the caller owns.
IUnknown* newProgressService() { return static_cast<IProgressService*>(new (std::nothrow) UProgressService); }
void registerProgressService() { registerUidCreator(IID_IProgressService, &newProgressService); }
// The constant exists for its initialiser, which queues the registration during static
// initialisation.
[[maybe_unused]] const bool progressServiceQueued = addDeferredRegistration(&registerProgressService);

}  // namespace

// Closes a dialog the caller left open; with none, close() returns an error that does not matter
// here.
UProgressService::~UProgressService() { close(); }

HRESULT UProgressService::queryInterface(const GUID& iid, void** object) {
  if (!object) return E_POINTER;
  if (isEqualGUID(iid, IID_IProgressService) || isEqualGUID(iid, IID_IUnknown)) {
    // The caller receives a reference of its own and must release it; on failure the pointer is
    // set to null instead.
    addRef();
    *object = static_cast<IProgressService*>(this);
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

uint32_t UProgressService::addRef() { return ++references; }

uint32_t UProgressService::release() {
  // The count is kept in a local because the member is gone after the delete.
  const uint32_t left = --references;
  if (left == 0) delete this;
  return left;
}

// Only builds the dialog; show() opens it. One dialog is allowed at a time, so close() must come
// before another open. An unknown kind gives S_FALSE and no dialog, and the later operations then
// return E_UNEXPECTED.
HRESULT UProgressService::open(int32_t kind, const char* title, uint8_t* cancelFlag) {
  UController* controller = UController::instance;
  if ((controller && controller->isQuitting()) || dialog) return E_FAIL;
  switch (kind) {
    case kWithTime: dialog = new UProgressDialog(title, cancelFlag, UProgressDialog::kRemainingTime); break;
    case kIndeterminate: dialog = new UProgressDialog(title, cancelFlag, UProgressBar::kIndeterminate); break;
    case kMultiStep:
      dialog = new UMultiStepProgressDialog(title, cancelFlag, 0);
      // Must be set together with this dialog type, because the static casts below rely on it.
      multiStep = true;
      break;
    default: return S_FALSE;
  }
  return S_OK;
}

namespace {
// The bar the plain operations drive: the step bar of a multi-step dialog, else the bar.
UProgressBar* progressServiceBar(UProgressDialog* dialog, bool multiStep) {
  return multiStep ? static_cast<UMultiStepProgressDialog*>(dialog)->getStepBar() : dialog->getBar();
}
}  // namespace

HRESULT UProgressService::setMin(int32_t value) {
  if (!dialog) return E_UNEXPECTED;
  progressServiceBar(dialog, multiStep)->setMin(value);
  return S_OK;
}

HRESULT UProgressService::setMax(int32_t value) {
  if (!dialog) return E_UNEXPECTED;
  progressServiceBar(dialog, multiStep)->setMax(value);
  return S_OK;
}

HRESULT UProgressService::setValue(int32_t value) {
  if (!dialog) return E_UNEXPECTED;
  progressServiceBar(dialog, multiStep)->setIntValue(value);
  // The bar does not tell the dialog about the new number, so the remaining time is refreshed
  // explicitly.
  dialog->update();
  return S_OK;
}

HRESULT UProgressService::setText(const char* text) {
  if (!dialog) return E_UNEXPECTED;
  // In a multi-step dialog this is the lower text, beside the step bar; setTaskText reaches the
  // upper one.
  if (multiStep) static_cast<UMultiStepProgressDialog*>(dialog)->setStepText(text);
  else dialog->setText(text);
  return S_OK;
}

HRESULT UProgressService::setTaskMax(int32_t value) {
  if (!dialog) return E_UNEXPECTED;
  if (!multiStep) return S_FALSE;
  dialog->getBar()->setMax(value);
  return S_OK;
}

HRESULT UProgressService::advance(int32_t delta) {
  if (!dialog) return E_UNEXPECTED;
  // Moves the first bar in either kind of dialog. With several steps that is the progress inside
  // the current step, while setValue moves the step bar.
  dialog->getBar()->setIntValue(dialog->getBar()->getIntValue() + delta);
  dialog->update();
  return S_OK;
}

HRESULT UProgressService::setTaskText(const char* text) {
  if (!dialog) return E_UNEXPECTED;
  if (!multiStep) return S_FALSE;
  dialog->setText(text);
  return S_OK;
}

HRESULT UProgressService::show() {
  if (!dialog) return E_UNEXPECTED;
  dialog->open();
  return S_OK;
}

HRESULT UProgressService::close() {
  if (!dialog) return E_UNEXPECTED;
  // The members are cleared before the window closes, so a call that arrives meanwhile finds no
  // dialog and cannot close it a second time. The local keeps it reachable until the service's
  // reference is released.
  UProgressDialog* closing = dialog;
  dialog = nullptr;
  multiStep = false;
  closing->close();
  closing->release();
  return S_OK;
}
