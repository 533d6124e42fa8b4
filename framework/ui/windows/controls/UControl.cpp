/*
 * Ties a view to one counted value and keeps the two in step. follow takes over one reference and
 * registers the control as a dependent, and unfollow undoes both, so callers that share a value
 * add a reference before they call follow. The wheel, setIntValue and a reset change only the
 * value; its announcement then reaches update, which copies the enabled state and redraws. The
 * value can be null after a failed allocation, so the accessors test it.
 */
#include "framework/ui/windows/controls/UControl.h"

#include <algorithm>
#include <new>

#include "framework/core/CmString.h"
#include "framework/core/FMessage.h"
#include "framework/core/InterfaceIds.h"
#include "framework/runtime/FDependencies.h"
#include "framework/ui/graphics/UControllerFacade.h"
#include "framework/ui/graphics/UPoint.h"
#include "framework/ui/windows/controls/UControlSupport.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "framework/ui/windows/UWindow.h"

UControlHooks::EditModifierLookup UControlHooks::editModifier = nullptr;

namespace {

constexpr int32_t kPlaceholderMax = 100;
constexpr int32_t kGlideRange = 150;
constexpr float kGlideStep = 0.01f;
constexpr float kFineGlideStep = 0.002f;

UValue* placeholderValue() { return new (std::nothrow) UIntValue(0, kPlaceholderMax); }

// A value of that range set to initial; with a default when one is given.
UValue* rangedValue(int32_t initial, int32_t minimum, int32_t maximum, const int32_t* fallback) {
  UIntValue* made = fallback ? new (std::nothrow) UIntDefValue(minimum, maximum, *fallback)
                             : new (std::nothrow) UIntValue(minimum, maximum);
  if (made) made->setValue(initial);
  return made;
}

}  // namespace

UControl::UControl() : value(placeholderValue()) {}

UControl::UControl(const URectCoords& frame, const char* name, UValue* given) : UView(frame, name) {
  if (given) given->addRef();
  // follow takes over a reference: the one just added for a shared value, or the placeholder's
  // first one.
  follow(given ? given : placeholderValue());
  if (value) setEnabled(value->isEnabled());
}

UControl::UControl(const URectCoords& frame, const char* name, int32_t initial, int32_t minimum, int32_t maximum)
    : UControl(frame, name, nullptr) {
  // The delegated constructor has already bound a placeholder, which must go before the real value
  // is followed.
  unfollow();
  follow(rangedValue(initial, minimum, maximum, nullptr));
}

UControl::UControl(const URectCoords& frame, const char* name, int32_t initial, int32_t minimum, int32_t maximum,
                   int32_t defaultValue)
    : UControl(frame, name, nullptr) {
  unfollow();
  follow(rangedValue(initial, minimum, maximum, &defaultValue));
}

UControl::UControl(const UControl& other) : UView(other) {
  if (other.value) other.value->addRef();
  follow(other.value);
}

UControl::~UControl() { unfollow(); }

// Assumes the old value has already been let go, since the pointer is simply overwritten and its
// reference would be lost.
void UControl::follow(UValue* newValue) {
  value = newValue ? newValue : placeholderValue();
  if (!value) return;
  if (atOnce)
    FDependencies::followAtOnce(value, this);
  else
    value->addDependent(this);
  following = true;
}

void UControl::hearValueAtOnce() {
  if (atOnce) return;
  // Set before the test below, so a control that follows nothing yet registers the right way when
  // follow runs later.
  atOnce = true;
  if (!value || !following) return;
  value->removeDependent(this);
  FDependencies::followAtOnce(value, this);
}

void UControl::unfollow() {
  UValue* old = value;
  // Cleared first, so an update from the old value during the next steps fails the identity test
  // there. The release comes last because it may destroy the value.
  value = nullptr;
  if (!old) return;
  if (following) old->removeDependent(this);
  following = false;
  old->release();
}

void UControl::setValue(UValue* newValue) {
  // Taken before the old one goes, so rebinding the same value keeps it alive.
  if (newValue) newValue->addRef();
  unfollow();
  follow(newValue);
  if (value && isAttached()) value->changed(kChanged);
}

void UControl::setDefaultLook(bool state) { (void)state; }

void UControl::setIntValue(int32_t number) {
  if (value) value->setValue(number);
}

int32_t UControl::getIntValue() const { return value ? value->getValue() : 0; }
int32_t UControl::getMin() const { return value ? value->getMin() : 0; }
void UControl::setMin(int32_t number) {
  if (value) value->setMin(number);
}
int32_t UControl::getMax() const { return value ? value->getMax() : 0; }
void UControl::setMax(int32_t number) {
  if (value) value->setMax(number);
}
int32_t UControl::clamp(int32_t number) const { return value ? value->clamp(number) : number; }

void UControl::enable(bool state) {
  if (value) value->asIValue()->setEnabled(state);
  // Set directly as well, since the value's announcement may be delivered later and there may be
  // no value at all.
  setEnabled(state);
}

bool UControl::isValueEnabled() const { return value && value->isEnabled(); }

void UControl::setController(CmObject* controller, int32_t tag) {
  if (value) value->setObject(controller, tag, false);
}

void UControl::setTag(int32_t tag) {
  if (value) value->setTag(tag);
}

int32_t UControl::getTag() const { return value ? value->getTag() : 0; }

void UControl::update(CmObject* changedObject, int32_t code) {
  if (!changedObject || changedObject != value) return;
  if (code == kChanged) {
    setEnabled(value->isEnabled());
    if (!value->isEnabled())
      if (UWindow* window = controls::windowOf(*this); window && window->getFocusView() == this)
        window->setFocusView(nullptr);
    redraw(URect(getWidth(), getHeight()));
    return;
  }
  if (code == kDestroyed) {
    // Taken apart by hand because unfollow would release the reference unconditionally. The member
    // is cleared before the dying value is called again.
    UValue* dying = value;
    value = nullptr;
    following = false;
    dying->removeDependent(this);
    // A value that announces its end may already be on its last reference: releasing that one
    // would free it twice.
    if (dying->getRefCount() > 1) dying->release();
    // A fresh placeholder keeps the control bound to something after its value has gone.
    follow(placeholderValue());
  }
}

int32_t UControl::handleMessage(FMessage& message) {
  if (!message.isMessage("Wheel")) return UView::handleMessage(message);
  return wheel(message);
}

int32_t UControl::wheel(FMessage& message) {
  // Horizontal turns are answered with 1 without touching the value.
  if (message.getInt("Axis") == controls::kWheelHorizontalAxis) return 1;
  if (!value || !value->isEnabled() || value->getStyle() == controls::kValueStyleNoWheel) return 0;
  int64_t distance = message.getInt("Distance");
  if (value->getStyle() == controls::kValueStyleReversed) distance = -distance;
  // Widened to 64 bits because a range from the lowest to the highest 32-bit number would
  // overflow.
  const int64_t range = int64_t{value->getMax()} - value->getMin();
  if (!value->isStepped() && range >= kGlideRange) {
    UControllerFacade* controller = UControllerFacade::get();
    const bool fine = controller && (controller->getCachedModifiers() & UControllerFacade::kShift);
    const float step = fine ? kFineGlideStep : kGlideStep;
    // From a position of 0.5, a distance of 3 glides to 0.53, or to 0.506 with Shift held; the
    // clamp stops it at either end.
    const float position = std::clamp(value->getNormalized() + static_cast<float>(distance) * step, 0.0f, 1.0f);
    value->setNormalizedEx(position, true);
    return 1;
  }
  // Stepped values and those with a range below 150 move one step for each message, however large
  // the distance is.
  if (distance < 0)
    value->decrement();
  else
    value->increment();
  return 1;
}

void UControl::getToolTipText(CmStr& out, const UPointCoords& where) const {
  if (CmObject* controller = controls::controllerObjectOf(controls::windowOf(*this))) {
    // The result and the point live on the stack, so the controller must be done with them when it
    // returns. Any answer but 1 falls through to the view's own text.
    CmString result;
    UPoint point(where);
    FMessage message("GetToolTip");
    message.setObject("control", const_cast<UControl*>(this), false);
    message.setObject("result", &result, false);
    message.setObject("where", &point, false);
    if (controller->handleMessage(message) == 1) {
      out = result.text();
      return;
    }
  }
  UView::getToolTipText(out, where);
}

int32_t UControl::resetModifiers() {
  int32_t bits = kDefaultResetModifiers;
  // The bits count only when the lookup answers true; otherwise the default holds, whatever was
  // written to them.
  if (UControlHooks::editModifier && UControlHooks::editModifier(kResetGroup, kResetOperation, bits)) return bits;
  return kDefaultResetModifiers;
}

bool UControl::resetOnClick() {
  UControllerFacade* controller = UControllerFacade::get();
  if (!controller || !value) return false;
  if (controller->getMouseEventButtons() != UControllerFacade::kPrimaryButton) return false;
  // An exact match is needed: with the default modifiers Ctrl resets, but Ctrl together with Shift
  // does not.
  if (controller->getCachedModifiers() != resetModifiers()) return false;
  return value->asIValue()->resetToDefault();
}

void UControl::notifyPress() {
  CmObject* controller = value ? value->getController() : nullptr;
  if (!controller) return;
  UControlPressHandler* handler = nullptr;
  // A successful query hands out a reference, which the release at the end gives back.
  if (controller->queryInterface(UControlPressHandler::kIid, reinterpret_cast<void**>(&handler)) != S_OK || !handler)
    return;
  UControllerFacade* facade = UControllerFacade::get();
  handler->controlPressed(value->asIValue(), facade ? facade->getCachedModifiers() : 0);
  handler->release();
}
