// Forwarding of the value proxies and the controller forwarder.
#include "framework/ui/views/values/UValueProxy.h"

#include <new>
#include <unordered_set>

// Passes value calls on to a target and, without one, does nothing or answers with a fixed
// fallback. The counting proxy holds both a reference and a dependency on its target; changes come
// back through update, which brings the controller and tag into line and then announces them to
// the proxy's own dependents. Switching goes through setTarget, which refuses loops, leaves the
// old target and adopts the new one. The alias keeps its own controller and tag, the selector
// calls setTarget from a number, and the weak proxy takes no reference. The controller forwarder
// does the same for controllers, uncounted.
CM_DEFINE_CLASS(UValueProxy, UValue)
CM_DEFINE_CLASS(UAliasValue, UValueProxy)

UValueProxy::UValueProxy(UValue* initial) {
  // Inside a constructor the call reaches this class's setTarget and not an override. That is why
  // the alias and the weak proxy hand null to this constructor and call setTarget from their own.
  if (initial) setTarget(initial);
}

// The copy takes its own reference and its own dependency, to match what its destructor gives
// back. It bypasses setTarget, so nothing is announced.
UValueProxy::UValueProxy(const UValueProxy& other) : UValue(other) {
  if (other.target) {
    target = other.target;
    target->addRef();
    target->addDependent(this);
  }
}

UValueProxy::~UValueProxy() {
  if (target) {
    // The dependency goes first, since the release may destroy the target. Derived destructors
    // that have already cleared the pointer make this block do nothing.
    leaveTarget();
    cmRelease(target);
  }
}

void UValueProxy::leaveTarget() {
  target->removeDependent(this);
  // Drops the controller and tag borrowed from the target, so that no pointer to a controller the
  // proxy no longer follows stays behind.
  setObject(nullptr, 0, false);
}

// Takes no reference, which lets the weak proxy share it; a counting caller must call addRef
// first. The argument must not be null.
void UValueProxy::adopt(UValue* next) {
  target = next;
  target->addDependent(this);
  setObject(target->getController(), target->getTag(), false);
}

bool UValueProxy::differsFromTarget() const {
  // The qualified call reads the proxy's own tag, whatever a derived class makes of getTag.
  return target && (getController() != target->getController() || UValue::getTag() != target->getTag());
}

void UValueProxy::announce(int32_t code) {
  // A change that arrives while suppressed is dropped here, not kept for later.
  if (flags & kNotifySuppressed) return;
  CmObject::changed(code);
}

// Example: A already targets B, and B is asked to target A. The walk starts at A, steps to its
// target B, finds this and answers true. A null start or a chain ending in a plain value answers
// false.
bool UValueProxy::wouldCloseLoop(UValue* next) const {
  std::unordered_set<const UValue*> seen;
  for (const UValue* at = next; at; ) {
    if (at == this) return true;
    const auto* proxy = dynamic_cast<const UValueProxy*>(at);
    if (!proxy || !seen.insert(at).second) return false;  // an existing loop elsewhere ends the walk
    at = proxy->getTarget();
  }
  return false;
}

UValue* UValueProxy::getFinalTarget() const {
  // Starting with this in the set makes a chain that returns here end in null. For a proxy on a
  // proxy on a plain value, the cast fails at the plain value and that is returned.
  std::unordered_set<const UValue*> seen{this};
  UValue* at = getTarget();
  while (const auto* proxy = dynamic_cast<const UValueProxy*>(at)) {
    if (!seen.insert(proxy).second) return nullptr;
    at = proxy->getTarget();
  }
  return at;
}

void UValueProxy::setTarget(UValue* next) {
  // Checked before anything is touched, so a refusal leaves target, controller and tag as they
  // were.
  if (next != target && wouldCloseLoop(next)) return;
  if (next == target) {
    // Setting the same target again is a way to resync: it acts and announces just when the
    // controller or tag has drifted apart.
    if (!target || !differsFromTarget()) return;
    setObject(target->getController(), target->getTag(), false);
    announce(1);
    return;
  }
  if (target) {
    leaveTarget();
    cmRelease(target);
  }
  if (next) {
    next->addRef();
    adopt(next);
  }
  // Reached when the target is cleared as well, so dependents also learn that there is nothing
  // left to show.
  announce(1);
}

void UValueProxy::setControllerAndTag(CmObject* newController, int32_t newTag) {
  setObject(newController, newTag, false);
  // Both sides get the same pair, so differsFromTarget finds nothing to correct at the next
  // update.
  if (target) target->setObject(newController, newTag, false);
  announce(1);
}

void UValueProxy::update(CmObject* changedObject, int32_t code) {
  if (!target || changedObject != target) return;
  // Dependents are told 1 and not 2, because the proxy itself lives on.
  if (code == 2) {
    // The target is being destroyed: forget it without giving back a reference it can no
    // longer take.
    leaveTarget();
    target = nullptr;
    announce(1);
    return;
  }
  // Brought into line before the announcement, so a dependent that asks for the controller in
  // response gets the current one.
  if (differsFromTarget()) setObject(target->getController(), target->getTag(), false);
  announce(code);
}

HRESULT UValueProxy::queryInterface(const GUID& iid, void** object) {
  const HRESULT own = UValue::queryInterface(iid, object);
  if (own == S_OK || !object || !target) return own;
  // An interface obtained this way belongs to the target: it keeps acting on that object after the
  // proxy has moved to another.
  return target->queryInterface(iid, object);
}

// --- Forwarding -------------------------------------------------------------------------------

void UValueProxy::setValue(int32_t number) {
  if (target) target->setValue(number);
}
int32_t UValueProxy::getValue() const { return target ? target->getValue() : UValue::getValue(); }
int32_t UValueProxy::getMin() const { return target ? target->getMin() : 0; }
void UValueProxy::setMin(int32_t number) {
  if (target) target->setMin(number);
}
// Together with the minimum of 0 this leaves an empty proxy a range of 0 to 1 rather than one of
// no width.
int32_t UValueProxy::getMax() const { return target ? target->getMax() : 1; }
void UValueProxy::setMax(int32_t number) {
  if (target) target->setMax(number);
}
int32_t UValueProxy::clamp(int32_t number) const { return target ? target->clamp(number) : 0; }
void UValueProxy::setNormalized(float position) {
  if (target) target->setNormalized(position);
}
// Both sides keep this state, since announce tests the proxy's own flags. setTarget does not carry
// it over to a later target.
void UValueProxy::enableNotify(bool state) {
  if (target) target->enableNotify(state);
  UValue::enableNotify(state);
}
void UValueProxy::setImmediateNotify(bool state) {
  if (target) target->setImmediateNotify(state);
  UValue::setImmediateNotify(state);
}
void UValueProxy::decrement() {
  if (target) target->decrement();
}
void UValueProxy::increment() {
  if (target) target->increment();
}
void UValueProxy::assignFrom(UValue* other) {
  if (target) target->assignFrom(other);
}
// Without a target the answer is false and the caller's variable is not written.
bool UValueProxy::getDefault(int32_t& number) const { return target && target->getDefault(number); }
bool UValueProxy::setDefault(int32_t number) { return target && target->setDefault(number); }
void UValueProxy::notifyController() {
  if (target) target->notifyController();
}
void UValueProxy::beginEdit() {
  if (target) target->beginEdit();
}
void UValueProxy::endEdit() {
  if (target) target->endEdit();
}
bool UValueProxy::isEditBracketed() const { return target && target->isEditBracketed(); }
void UValueProxy::setEditBracketed(bool state) {
  if (target) target->setEditBracketed(state);
}
// Without a target there is nothing to glide over: controls step.
bool UValueProxy::isStepped() const { return target ? target->isStepped() : true; }
void UValueProxy::setStepped(bool state) {
  if (target) target->setStepped(state);
}
bool UValueProxy::isEditing() const { return target && target->isEditing(); }
void UValueProxy::setEditing(bool state) {
  if (target) target->setEditing(state);
}
void UValueProxy::toString(CmStr& text) const {
  if (target)
    target->toString(text);
  else
    text = "";
}
void UValueProxy::toDisplayString(CmStr& text) const {
  if (target)
    target->toDisplayString(text);
  else
    text = "";
}
void UValueProxy::setStyle(int32_t style) {
  if (target) target->setStyle(style);
}
int32_t UValueProxy::getStyle() const { return target ? target->getStyle() : 0; }
void UValueProxy::setTag(int32_t value) {
  // The proxy's own tag goes first, so a change the target reports while taking the tag finds both
  // equal.
  UValue::setTag(value);
  if (target) target->setTag(value);
}

void UValueProxy::editText(const char* text) {
  if (target) target->editText(text);
}
void UValueProxy::editValue(int32_t number) {
  if (!target) return;
  target->editValue(number);
  // A target with a controller is left to deal with it. When it has none, the proxy's own
  // controller is told here, with the proxy as the changed object.
  if (!target->getController())
    if (CmObject* own = getController()) own->update(this, 1);
}
void UValueProxy::setEnabled(bool state) {
  if (target) target->setEnabled(state);
}
bool UValueProxy::isEnabled() const { return target && target->isEnabled(); }
int32_t UValueProxy::getValueType() { return target ? target->getValueType() : 0; }
float UValueProxy::getValueFloat() { return target ? target->getValueFloat() : 0.0f; }
void UValueProxy::setValueFloat(float number, bool tellIt) {
  if (target) target->setValueFloat(number, tellIt);
}
float UValueProxy::getMinFloat() { return target ? target->getMinFloat() : 0.0f; }
float UValueProxy::getMaxFloat() { return target ? target->getMaxFloat() : 0.0f; }
void UValueProxy::setMinFloat(float number) {
  if (target) target->setMinFloat(number);
}
void UValueProxy::setMaxFloat(float number) {
  if (target) target->setMaxFloat(number);
}
float UValueProxy::getNormalized() { return target ? target->getNormalized() : 0.0f; }
void UValueProxy::setNormalizedEx(float position, bool tellIt) {
  if (!target) return;
  target->setNormalized(position);
  if (tellIt) target->notifyController();
}
bool UValueProxy::resetToDefault() { return target && target->resetToDefault(); }

// --- UAliasValue -------------------------------------------------------------------------------

UAliasValue::UAliasValue(UValue* initial) : UValueProxy(nullptr) {
  // Runs the alias's own setTarget, which leaves the target's controller and tag alone.
  if (initial) setTarget(initial);
}

// Does not use leaveTarget, which would wipe the alias's own controller and tag. Clearing the
// pointer keeps the base destructor from releasing the target a second time.
UAliasValue::~UAliasValue() {
  if (!target) return;
  target->removeDependent(this);
  cmRelease(target);
  target = nullptr;
  announce(1);
}

void UAliasValue::setTarget(UValue* next) {
  // The same target needs no resync here, because the alias never copies the target's pair.
  if (next == target || wouldCloseLoop(next)) return;
  if (target) {
    target->removeDependent(this);
    cmRelease(target);
  }
  target = next;
  if (target) {
    target->addRef();
    target->addDependent(this);
  }
  announce(1);
}

void UAliasValue::update(CmObject* changedObject, int32_t code) {
  if (!target || changedObject != target) return;
  if (code == 2) {
    // Going away: forgotten without a release it can no longer take.
    target->removeDependent(this);
    target = nullptr;
    announce(1);
    return;
  }
  // The code is passed on unchanged, with no comparison of controller or tag.
  announce(code);
}

void UAliasValue::setTag(int32_t value) { UValue::setTag(value); }

void UAliasValue::setControllerAndTag(CmObject* newController, int32_t newTag) {
  if (target) target->setObject(newController, newTag, false);
}

// --- UValueSelector ---------------------------------------------------------------------------

UValueSelector::UValueSelector() : selector(new UIntValue(0, 1)) { selector->addDependent(this); }

// The copy shares the selector object instead of duplicating it, so changing the number switches
// both. Each list entry gets a further reference for the copy's own list.
UValueSelector::UValueSelector(const UValueSelector& other)
    : UValueProxy(other), selector(other.selector), values(other.values) {
  selector->addRef();
  selector->addDependent(this);
  for (UValue* value : values) value->addRef();
}

UValueSelector::~UValueSelector() {
  selector->removeDependent(this);
  cmRelease(selector);
  // The current target survives this loop: the base class holds its own reference and gives it
  // back afterwards.
  for (UValue* value : values) value->release();
  values.clear();
}

void UValueSelector::addValue(UValue* value) {
  if (!value) return;
  value->addRef();
  values.push_back(value);
  // Three values give a maximum of 2, matching the zero-based index. The target is not chosen here
  // but in update, when the selector reports a change.
  selector->setMax(countValues() - 1);
}

UValue* UValueSelector::valueAt(int32_t index) const {
  return index >= 0 && index < countValues() ? values[static_cast<size_t>(index)] : nullptr;
}

void UValueSelector::update(CmObject* changedObject, int32_t code) {
  if (changedObject != selector) {
    UValueProxy::update(changedObject, code);
    return;
  }
  // An index outside the list gives null, which clears the target. Picking the current entry again
  // costs little, as setTarget then does no more than resync.
  if (code != 2) setTarget(valueAt(selector->getValue()));
}

// --- UWeakValueProxy --------------------------------------------------------------------------

UWeakValueProxy::UWeakValueProxy(UValue* initial) : UValueProxy(nullptr) {
  if (initial) setTarget(initial);
}

UWeakValueProxy::~UWeakValueProxy() {
  if (target) {
    leaveTarget();
    // Without this the base destructor would release a reference that was never taken.
    target = nullptr;  // never counted
  }
}

// Goes through the counting constructor, so the copy takes a reference and reads controller and
// tag from the target. Null comes back when memory runs out.
CmObject* UWeakValueProxy::clone() const { return new (std::nothrow) UValueProxy(target); }

void UWeakValueProxy::setTarget(UValue* next) {
  if (next == target || wouldCloseLoop(next)) return;
  if (target) {
    leaveTarget();
    target = nullptr;
  }
  // Neither counts the new target nor announces the switch, unlike the base version.
  if (next) adopt(next);
}

// --- FControllerForwarder ---------------------------------------------------------------------

void FControllerForwarder::retain() {
  // Counting through the forwarder counts the target controller, not the forwarder itself.
  if (target) target->retain();
}
// Answers 1 without a target, so a caller does not read the result as the last reference gone.
uint32_t FControllerForwarder::release() { return target ? target->release() : 1; }
CmObject* FControllerForwarder::getObject() { return target ? target->getObject() : nullptr; }
int32_t FControllerForwarder::handleMessage(FMessage& message) { return target ? target->handleMessage(message) : 0; }
UValue* FControllerForwarder::findValue(const char* name) { return target ? target->findValue(name) : nullptr; }
bool FControllerForwarder::testCondition(const char* name) { return target && target->testCondition(name); }
FControllerInterface* FControllerForwarder::findController(const char* name) {
  return target ? target->findController(name) : nullptr;
}
UView* FControllerForwarder::createView(CmObject* node, void* extra) {
  return target ? target->createView(node, extra) : nullptr;
}
UView* FControllerForwarder::viewCreated(UView* view, CmObject* node) {
  // Without a target the view comes back as it was given, so the caller keeps the one it made.
  return target ? target->viewCreated(view, node) : view;
}
void FControllerForwarder::viewReady(UView* view, CmObject* node) {
  if (target) target->viewReady(view, node);
}
