/*
 * Tracks which hover pad is active and mirrors it in the pads' values. Entering a pad activates it
 * at once, after a timer or only with a modifier key, depending on its style; leaving clears it.
 * If a text field is tracking the mouse at that moment, the pad stays active and becomes the
 * field's dependent, and the field's next change clears it. The active pad and the watched field
 * are process-wide counted references, so they are swapped only through setActivePad(), watch()
 * and forgetWatchedField(), which keep the counts balanced.
 */
#include "framework/ui/widgets/UHoverPad.h"

#include <utility>

#include "framework/core/FInitializer.h"
#include "framework/core/FMessage.h"
#include "framework/ui/graphics/UControllerFacade.h"
#include "framework/ui/graphics/UDrawPort.h"
#include "framework/ui/windows/controls/UTextEdit.h"
#include "framework/ui/views/values/UValue.h"

// Made by name from the class registry too; its record sits directly under CmObject's.
CM_CLASS_INFO_RECORD(UHoverPad, CmObject, &::cm::createInstance<UHoverPad>, 0)

namespace {

// One per process: the pad whose value is 1, and the text field that kept it so when the mouse
// left it while the field held the capture. Each holds one reference.
UHoverPad* activePad = nullptr;
UTextEdit* watchedField = nullptr;
UHoverPad* watchingPad = nullptr;  // the dependent of the watched field, not counted

// The references would otherwise outlive the windows and the controller.
[[maybe_unused]] FTerminator hoverPadStop(&UHoverPad::releaseProcessState, "UHoverPad");

// One of the three keys is enough; without a controller none counts as held.
bool modifierHeld() {
  UControllerFacade* controller = UControllerFacade::get();
  if (!controller) return false;
  const int32_t held = controller->getModifierKeys();
  return (held & (UControllerFacade::kShift | UControllerFacade::kAlt | UControllerFacade::kCtrl)) != 0;
}

void tellValue(UHoverPad& pad, int32_t number) {
  if (UValue* value = pad.getValue()) value->editValue(number);
}

}  // namespace

const UStyleWord UHoverPad::kStyleKeywords[2] = {{"hesitate", kHesitate}, {"modified", kModified}};

UHoverPad::UHoverPad() = default;

UHoverPad::UHoverPad(const URectCoords& frame, UValue* value, int32_t style)
    : UControl(frame, nullptr, value), style(style) {}

UHoverPad::UHoverPad(const UHoverPad& other) : UControl(other), style(other.style) {}

UHoverPad::~UHoverPad() {
  stopPendingTimer();
  // The field knows this pad only as an uncounted dependent, so the link must be cut before the
  // pad is gone.
  if (watchingPad == this) forgetWatchedField();
  setActivePad(nullptr);
}

void UHoverPad::setActivePad(UHoverPad* pad) {
  // This also ends the nested call made by the destructor of a pad being released: `activePad` is
  // already null by then, as is the argument.
  if (pad == activePad) return;
  // Forgotten before the release, which may destroy the old pad and bring it back here.
  if (UHoverPad* old = std::exchange(activePad, nullptr)) {
    tellValue(*old, 0);
    old->release();
  }
  if (!pad) return;
  pad->addRef();
  activePad = pad;
  // Told last, so a controller that reacts to the 1 already gets this pad from getActivePad().
  tellValue(*pad, 1);
}

UHoverPad* UHoverPad::getActivePad() { return activePad; }

UTextEdit* UHoverPad::getWatchedTextField() { return watchedField; }

bool UHoverPad::releaseProcessState() {
  // The field goes first, while its watcher is still alive; releasing the active pad may destroy
  // it.
  forgetWatchedField();
  setActivePad(nullptr);
  return true;
}

// `field` must not be null. The field gets a reference, the watcher does not, which is why the
// watcher's destructor has to undo the link.
void UHoverPad::watch(UTextEdit* field, UHoverPad* watcher) {
  if (field == watchedField && watcher == watchingPad) return;
  forgetWatchedField();
  field->addRef();
  field->addDependent(watcher);
  watchedField = field;
  watchingPad = watcher;
}

void UHoverPad::forgetWatchedField() {
  // Both globals are emptied before any call goes out, so a nested call finds nothing left to
  // release.
  UTextEdit* field = std::exchange(watchedField, nullptr);
  UHoverPad* watcher = std::exchange(watchingPad, nullptr);
  if (!field) return;
  if (watcher) field->removeDependent(watcher);
  field->release();
}

void UHoverPad::stopPendingTimer() {
  CmObject* timer = std::exchange(pendingTimer, nullptr);
  if (!timer) return;
  if (UControllerFacade* controller = UControllerFacade::get()) controller->stopTimer(timer);
}

void UHoverPad::followModifiers() { setActivePad(modifierHeld() ? this : nullptr); }

bool UHoverPad::mouseEnter(const UPointCoords& where) {
  (void)where;
  // The entry is still reported as handled; pressing a key later activates the pad through
  // mouseMove() or mouseDown().
  if ((style & kModified) && !modifierHeld()) return true;
  if (style & kHesitate) {
    UControllerFacade* controller = UControllerFacade::get();
    // A timer already running is kept, so entering again neither starts a second one nor restarts
    // the wait.
    if (controller && !pendingTimer) pendingTimer = controller->startTimer(this, kHesitationTimerId, kHesitation);
  } else {
    setActivePad(this);
  }
  return true;
}

bool UHoverPad::mouseMove(const UPointCoords& where) {
  (void)where;
  if (!(style & kModified)) return true;
  UControllerFacade* controller = UControllerFacade::get();
  // While a view is tracking the mouse, changes of the modifier keys are ignored, so a drag does
  // not switch the pad on or off.
  if (controller && !controller->getTrackingView()) followModifiers();
  return true;
}

bool UHoverPad::mouseDown(const UPointCoords& where) {
  if (style & kModified) followModifiers();
  return UView::mouseDown(where);
}

bool UHoverPad::mouseLeave(const UPointCoords& where) {
  (void)where;
  UControllerFacade* controller = UControllerFacade::get();
  UView* tracking = controller ? controller->getTrackingView() : nullptr;
  // The cast gives null for a null view too, so a missing controller ends up in the ordinary path
  // below.
  if (auto* field = dynamic_cast<UTextEdit*>(tracking)) {
    // The pad stays active while its field is being edited, until the field reports a change.
    watch(field, this);
    return true;
  }
  setActivePad(nullptr);
  stopPendingTimer();
  return true;
}

int32_t UHoverPad::handleMessage(FMessage& message) {
  if (message.isMessage("Timer")) {
    // The mouse may have moved away during the wait, so its position is checked again before the
    // pad becomes active.
    if (containsPoint(getMousePosition())) setActivePad(this);
    CmObject* timer = message.getObject("Timer");
    if (timer == pendingTimer) pendingTimer = nullptr;
    // Stopping the timer at its first message makes it fire once; `pendingTimer` is already
    // cleared, so isHesitating() is false from here on.
    if (UControllerFacade* controller = UControllerFacade::get()) controller->stopTimer(timer);
    return 1;
  }
  if (message.isMessage("Wheel")) return 0;
  return UControl::handleMessage(message);
}

void UHoverPad::update(CmObject* changedObject, int32_t code) {
  // Whatever the code, the first report from the field ends the watch. The base class still gets
  // the change afterwards.
  if (changedObject && changedObject == watchedField) {
    forgetWatchedField();
    setActivePad(nullptr);
  }
  UControl::update(changedObject, code);
}

void UHoverPad::redraw(const URectCoords& rect) {
  if (!isVisible()) return;
  if (isDrawDeferred()) {
    invalidate(rect);
    return;
  }
  // Not used by name, but it lives until draw() has returned.
  const UDrawPort port(*this);
  draw(rect);
}
