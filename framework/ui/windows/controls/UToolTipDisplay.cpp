/*
 * Copies the current view's tip text into one string value. The collection's calls to
 * tipViewChanged and tipCleared choose the view; while one is held, this object is its dependent
 * and, given a controller, an idle receiver, so Idle messages can ask for the text again once the
 * mouse has moved. tipCleared undoes both links and empties the value; it runs on a change of
 * view, on the view's destruction and in the destructor.
 */
#include "framework/ui/windows/controls/UToolTipDisplay.h"

#include <cstring>
#include <new>

#include "framework/core/FMessage.h"
#include "framework/ui/graphics/UControllerFacade.h"
#include "framework/ui/views/tree/UView.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "framework/ui/windows/UWindow.h"
#include "framework/ui/windows/controller/UController.h"

UToolTipDisplay::UToolTipDisplay() : tipValue(new (std::nothrow) UStringValue()) {
  UToolTipCollection::instance().addListener(this);
}

UToolTipDisplay::~UToolTipDisplay() {
  UToolTipCollection::instance().removeListener(this);
  // Leaving the collection does not undo the links to the view and the controller, so they are
  // dropped here. This writes to tipValue and so must come before its release.
  tipCleared();
  cmRelease(tipValue);
}

UValue* UToolTipDisplay::findValue(const char* name) {
  return name && std::strcmp(name, kTipValueName) == 0 ? tipValue : nullptr;
}

void UToolTipDisplay::showTip(const UPointCoords& where) {
  CmStr text;
  if (tipView) tipView->getToolTipText(text, where);
  if (tipValue) tipValue->setText(text.text());
}

void UToolTipDisplay::tipViewChanged(UWindow* window, const UPointCoords& where, UView* view) {
  if (windowFilter && window != windowFilter) return;
  tipCleared();
  if (!view) return;
  tipView = view;
  tipView->addDependent(this);
  if (!idleRegistered && UController::instance) {
    UController::instance->addIdleReceiver(this);
    idleRegistered = true;
  }
  // Kept in screen coordinates, because handleMessage compares it with the controller's screen
  // position.
  lastMouse = where;
  if (window) window->localToScreen(lastMouse);
  UPointCoords local = where;
  view->windowToLocal(local);
  showTip(local);
}

void UToolTipDisplay::tipCleared() {
  if (!tipView) return;
  tipView->removeDependent(this);
  tipView = nullptr;
  leaveIdle();
  if (tipValue) tipValue->setText("");
}

void UToolTipDisplay::leaveIdle() {
  if (!idleRegistered) return;
  if (UController::instance) UController::instance->removeIdleReceiver(this);
  idleRegistered = false;
}

void UToolTipDisplay::update(CmObject* changedObject, int32_t code) {
  if (tipView && changedObject == tipView && code == UView::kDestroyed) tipCleared();
}

int32_t UToolTipDisplay::handleMessage(FMessage& message) {
  if (!message.isMessage("Idle")) return 0;
  UControllerFacade* controller = UControllerFacade::get();
  if (!controller) return 1;
  const UPointCoords now = controller->getMousePosition();
  if (now.isEqual(lastMouse)) return 1;
  lastMouse = now;
  if (tipView) {
    UPointCoords local = now;
    tipView->screenToLocal(local);
    showTip(local);
  }
  return 1;
}
