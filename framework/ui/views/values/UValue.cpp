// The plain on/off value, the IValue face and the adapter for external controllers.
#include "framework/ui/views/values/UValue.h"

#include <cstring>
#include <new>

#include "framework/core/FAttributes.h"
#include "framework/core/FBinaryArchive.h"
#include "framework/core/FHostClassEntry.h"
#include "framework/core/FMessage.h"
#include "framework/ui/graphics/ITranslator.h"

CM_DEFINE_CLASS(UValue, CmObject)

namespace {

// Stands in the controller field for an external controller. It holds no reference on it: the
// component that binds a controller clears it (setControllerObject with null) before it goes.
class UValueControllerAdapter final : public CmObject {
 public:
  explicit UValueControllerAdapter(IValueController* target) : target(target) {}

  // Reached through tellController, which passes the value itself as the changed object. The code
  // is not passed on: the external controller only learns which value changed and its tag.
  void update(CmObject* changedObject, int32_t code) override {
    (void)code;
    auto* value = dynamic_cast<UValue*>(changedObject);
    if (value && target) target->valueChanged(value->asIValue(), value->getTag());
  }

  // Turns the messages of sendEditMessage into listener calls. Answers 1 only when a listener was
  // called and 0 for anything else, including a controller without the listener interface.
  int32_t handleMessage(FMessage& message) override {
    const bool begin = message.isMessage("BeginEdit");
    if (!begin && !message.isMessage("EndEdit")) return 0;
    auto* value = dynamic_cast<UValue*>(message.getObject("Value"));
    if (!value || !target) return 0;
    IValueEditListener* listener = nullptr;
    // Asked anew for each message, so no listener reference is held between edits; the one gained
    // here is released after the call.
    if (target->queryInterface(IID_IValueEditListener, reinterpret_cast<void**>(&listener)) != S_OK || !listener)
      return 0;
    if (begin)
      listener->beginEdit(value->asIValue());
    else
      listener->endEdit(value->asIValue());
    listener->release();
    return 1;
  }

 private:
  IValueController* target;
};

const char* translated(const char* key) { return ITranslator::get().translate(key); }

// At most `limit` characters (all for a negative limit) and a terminator.
void copyCut(const CmStr& text, char* buffer, int32_t limit) {
  const int32_t length = text.length();
  // The buffer needs count + 1 bytes. A text of 5 characters with limit 3 copies 3 and puts the
  // terminator at index 3.
  const int32_t count = limit < 0 || limit > length ? length : limit;
  if (count > 0) std::memcpy(buffer, text.text(), static_cast<size_t>(count));
  buffer[count] = 0;
}

IUnknown* newPlainValue() {
  auto* value = new (std::nothrow) UValue;
  return value ? value->asIValue() : nullptr;
}
void registerPlainValue() { registerUidCreator(CID_UValue, &newPlainValue); }
// The variable exists only for its initialiser, which queues the registration during static
// initialisation.
[[maybe_unused]] const bool valueQueued = addDeferredRegistration(&registerPlainValue);

}  // namespace

UValue::UValue() = default;

// The copy points to the same controller but drops the ownership flag, so the controller is not
// released twice.
UValue::UValue(const UValue& other)
    : CmObject(other), flags(other.flags & ~kControllerOwned), tag(other.tag), controller(other.controller) {}

UValue::~UValue() {
  if (flags & kControllerOwned) cmRelease(controller);
  if (IDependencyHub* hub = getDependencyHub()) {
    // Lets dependents drop their pointers; UPatternValue, for one, erases the source on code 2.
    // Derived parts are already destroyed here, so virtual calls on this object end in UValue's
    // own methods.
    hub->notify(this, 2);
    hub->removeDependent(this, nullptr);
  }
}

HRESULT UValue::queryInterface(const GUID& iid, void** object) {
  if (!object) return E_INVALIDARG;
  if (isEqualGUID(iid, IID_IValueFirst) || isEqualGUID(iid, IID_IValueSecond) || isEqualGUID(iid, IID_IValueThird)) {
    // The caller receives a reference and has to release it, whichever of the three ids was asked
    // for.
    addRef();
    *object = asIValue();
    return S_OK;
  }
  return CmObject::queryInterface(iid, object);
}

UValue* UValue::fromIValue(IValue* face) {
  if (!face) return nullptr;
  void* behind = nullptr;
  if (face->queryInterface(GUID{}, &behind) != S_OK || !behind) return nullptr;
  // A void pointer carries no type, so the casts must go back through IUnknown before reaching
  // CmObject. The final dynamic_cast gives null for an object that is not a UValue.
  return dynamic_cast<UValue*>(static_cast<CmObject*>(static_cast<IUnknown*>(behind)));
}

// An adapter registered for the object's class takes precedence over the object's own face. If
// that adapter lacks the interface the answer is null, with no fallback to the cast. A face that
// is returned comes with a reference for the caller.
IValue* getValueInterface(CmObject* object) {
  if (!object) return nullptr;
  if (IUnknown* adapter = createAdapterForClass(object)) {
    IValue* face = nullptr;
    adapter->queryInterface(IID_IValueSecond, reinterpret_cast<void**>(&face));
    adapter->release();
    return face;
  }
  auto* value = dynamic_cast<UValue*>(object);
  if (!value) return nullptr;
  value->addRef();
  return value->asIValue();
}

void UValue::changed(int32_t code) {
  // A suppressed change is dropped, not queued: switching notification on again does not send it
  // later.
  if (flags & kNotifySuppressed) return;
  if (flags & kImmediateNotify)
    CmObject::changed(code);
  else
    CmObject::deferChanged(code);
}

bool UValue::loadFromArchive(FBinaryArchive& archive) {
  int32_t stored = 0;
  if (!archive.getStream() || !archive.getStream()->readInt32(stored)) return false;
  // Goes through setValue, so loading notifies dependents like any other change. On a failed read
  // the value stays as it was.
  setValue(stored);
  return true;
}

bool UValue::storeToArchive(FBinaryArchive& archive) const {
  if (!archive.getStream()) return false;
  archive.getStream()->writeInt32(getValue());
  return archive.getError() == 0;
}

bool UValue::storeAttributes(FAttributes& attributes) const {
  attributes.setInt64("Value", getValue());
  attributes.setInt64("Min", getMin());
  attributes.setInt64("Max", getMax());
  return true;
}

bool UValue::loadAttributes(FAttributes& attributes) {
  int32_t number = 0;
  // The range is set before the value, so a derived setValue that limits to the range works with
  // the loaded one. A missing attribute leaves its current setting alone.
  if (attributes.queryInt32("Min", number)) setMin(number);
  if (attributes.queryInt32("Max", number)) setMax(number);
  if (attributes.queryInt32("Value", number)) setValue(number);
  return true;
}

void UValue::setObject(CmObject* newController, int32_t newTag, bool own) {
  // Passing the same controller again must not release it, since it stays in use. Ownership is
  // recorded only for a non-null controller.
  if ((flags & kControllerOwned) && controller != newController) cmRelease(controller);
  controller = newController;
  tag = newTag;
  setFlag(kControllerOwned, own && newController);
}

void UValue::setTag(int32_t value) { tag = value; }

void UValue::setValue(int32_t value) {
  // Any non-zero number means on, so setting 5 reads back as 1. Setting the state it already has
  // sends nothing.
  const bool on = value != 0;
  if (on == isOn()) return;
  setFlag(kOn, on);
  changed(1);
}

int32_t UValue::getValue() const { return isOn() ? 1 : 0; }

int32_t UValue::clamp(int32_t value) const {
  const int32_t low = getMin();
  const int32_t high = getMax();
  if (value < low) value = low;
  if (value > high) value = high;
  return value;
}

// The product is cut, not rounded: in a range of 0 to 10, position 0.59 gives 5.9 and so 5.
void UValue::setNormalized(float position) {
  const int32_t low = getMin();
  setValue(low + static_cast<int32_t>(static_cast<float>(getMax() - low) * position));
}

void UValue::enableNotify(bool state) { setFlag(kNotifySuppressed, !state); }
void UValue::setImmediateNotify(bool state) { setFlag(kImmediateNotify, state); }

void UValue::decrement() {
  // At the limit nothing is edited, so the controller is not told either.
  if (getValue() == getMin()) return;
  editValue(getValue() - 1);
}

void UValue::increment() {
  if (getValue() == getMax()) return;
  editValue(getValue() + 1);
}

void UValue::assignFrom(UValue* other) {
  if (other) editValue(other->getValue());
}

// Informs the controller only; dependents hear of a change through changed instead.
void UValue::tellController() {
  if (controller) controller->update(this, 1);
}

void UValue::notifyController() { tellController(); }

void UValue::sendEditMessage(const char* id) {
  // Without the flag or a controller the edit still takes place, only unannounced.
  if (!(flags & kSendEditMessages) || !controller) return;
  FMessage message;
  message.setMessageID(id);
  message.setObject("Value", this, false);
  controller->handleMessage(message);
}

void UValue::beginEdit() {
  // Set before the message goes out, and cleared before "EndEdit", so the controller sees the new
  // state while handling either one.
  flags |= kEditing;
  sendEditMessage("BeginEdit");
}

void UValue::endEdit() {
  flags &= ~kEditing;
  sendEditMessage("EndEdit");
}

void UValue::textForNormalized(float position, CmStr& text) {
  silently([&] {
    const float remembered = getNormalized();
    setNormalized(position);
    toString(text);
    setNormalized(remembered);
  });
}

// toString reads the current state, so the value is moved to the wanted number and back. setValue
// is used rather than editValue so that the controller hears of neither step.
void UValue::textForValue(int32_t value, CmStr& text) {
  silently([&] {
    const int32_t remembered = getValue();
    setValue(value);
    toString(text);
    setValue(remembered);
  });
}

void UValue::toString(CmStr& text) const { text = translated(isOn() ? "On" : "Off"); }

void UValue::getText(char* buffer) {
  if (!buffer) return;
  CmStr text;
  toString(text);
  // The buffer must hold kTextSize bytes; one of them is kept for the terminator and longer text
  // is cut.
  copyCut(text, buffer, IValue::kTextSize - 1);
}

// Compares with the translated word, so text produced by toString is understood again in the same
// language. The match is exact; null and any other text mean off.
void UValue::editText(const char* text) { editValue(text && std::strcmp(text, translated("On")) == 0 ? 1 : 0); }

// The controller is told even when setValue found nothing to change. Dependents are notified by
// setValue itself.
void UValue::editValue(int32_t value) {
  setValue(value);
  tellController();
}

void UValue::setControllerObject(IValueController* external, int32_t newTag) {
  CmObject* adapter = nullptr;
  if (external) {
    adapter = new (std::nothrow) UValueControllerAdapter(external);
    IValueEditListener* listener = nullptr;
    // The query only finds out whether edit messages are wanted, so the listener is released at
    // once.
    if (external->queryInterface(IID_IValueEditListener, reinterpret_cast<void**>(&listener)) == S_OK && listener) {
      flags |= kSendEditMessages;
      listener->release();
    }
  }
  // The adapter is handed over as owned, so setting another controller or destroying the value
  // releases it. A null controller leaves no adapter and clears the field.
  setObject(adapter, newTag, true);
}

void UValue::setEnabled(bool state) {
  if (state == isEnabled()) return;
  setFlag(kEnabled, state);
  // Sends the same code 1 as a change of value, so dependents have to read the enabled state
  // themselves.
  changed(1);
}

void UValue::edit(bool begin) {
  if (begin)
    beginEdit();
  else
    endEdit();
}

// With a null buffer it only answers the size needed: a text of 5 characters gives 6. With both,
// at most *size - 1 characters are copied. With a null size the whole text is copied, so the
// buffer must be large enough.
void UValue::getTextBuffer(char* buffer, int32_t* size) {
  if (!buffer && !size) return;
  CmStr text;
  toString(text);
  if (!buffer) {
    *size = text.length() + 1;
    return;
  }
  if (size && *size <= 0) return;
  copyCut(text, buffer, size ? *size - 1 : -1);
}

void UValue::setTextEx(const char* text, bool tellIt) {
  if (!text) return;
  if (tellIt) {
    editText(text);
    return;
  }
  CmObject* kept = controller;
  // editText ends in tellController, which does nothing while the field is null. Dependents are
  // still notified, and the pointer must be put back afterwards.
  controller = nullptr;
  editText(text);
  controller = kept;
}

void UValue::setValueEx(int32_t value, bool tellIt) {
  setValue(value);
  // The flag concerns the controller alone; setValue has already notified dependents of a change.
  if (tellIt) notifyController();
}

float UValue::getNormalized() {
  const int32_t low = getMin();
  const int32_t high = getMax();
  // Avoids dividing by zero for an empty range. Otherwise a value of 5 between -10 and 10 gives 15
  // / 20 = 0.75.
  if (high == low) return 0.0f;
  return static_cast<float>(getValue() - low) / static_cast<float>(high - low);
}

void UValue::setNormalizedEx(float position, bool tellIt) {
  setNormalized(position);
  if (tellIt) notifyController();
}

bool UValue::resetToDefault() {
  int32_t fallback = 0;
  if (!getDefault(fallback)) return false;
  // Already at the default counts as success, and neither an edit nor a notification follows.
  if (getValue() == fallback) return true;
  const bool bracketed = isEditBracketed();
  // With value 7 and default 3, the controller is told 7 and 3 inside the bracket and 3 once more
  // after it closes. Without bracketing it is told 3 once.
  if (bracketed) {
    beginEdit();
    editValue(getValue());
  }
  editValue(fallback);
  if (bracketed) {
    endEdit();
    editValue(fallback);
  }
  return true;
}

// Adding a half before the cut rounds to the nearest whole number: 2.6 becomes 3 and 2.4 becomes
// 2.
bool UValue::setDefaultFloat(float value) { return setDefault(static_cast<int32_t>(value + 0.5f)); }

bool UValue::getDefaultFloat(float& value) {
  int32_t fallback = 0;
  if (!getDefault(fallback)) return false;
  value = static_cast<float>(fallback);
  return true;
}

// Attribute 1 is the edit bracketing that resetToDefault consults, and 2 is a flag of its own.
// Other numbers read as false and are ignored when set.
bool UValue::getAttribute(int32_t which) {
  if (which == 1) return isEditBracketed();
  if (which == 2) return (flags & kAttribute2) != 0;
  return false;
}

void UValue::setAttribute(int32_t which, bool state) {
  if (which == 1) setEditBracketed(state);
  if (which == 2) setFlag(kAttribute2, state);
}

// --- The face ---------------------------------------------------------------------------------

HRESULT UValue::Face::getText(char* buffer) {
  owner()->getText(buffer);
  return S_OK;
}
HRESULT UValue::Face::setText(const char* text) {
  // Takes the editing path, so the controller is told; setTextEx lets the caller choose.
  owner()->editText(text);
  return S_OK;
}
HRESULT UValue::Face::setValue(int32_t value) {
  // Calls editValue, not the setValue of the same name, so the controller hears of it even when
  // the number is unchanged.
  owner()->editValue(value);
  return S_OK;
}
HRESULT UValue::Face::setControllerObject(IValueController* controller, int32_t tag) {
  owner()->setControllerObject(controller, tag);
  return S_OK;
}
HRESULT UValue::Face::enableNotify(bool state) {
  owner()->enableNotify(state);
  return S_OK;
}
HRESULT UValue::Face::setEnabled(bool state) {
  owner()->setEnabled(state);
  return S_OK;
}
HRESULT UValue::Face::edit(bool begin) {
  owner()->edit(begin);
  return S_OK;
}
HRESULT UValue::Face::getTextBuffer(char* buffer, int32_t* size) {
  // The result is S_OK even when nothing was written, as with a size of 0.
  owner()->getTextBuffer(buffer, size);
  return S_OK;
}
HRESULT UValue::Face::setTextEx(const char* text, bool tellController) {
  owner()->setTextEx(text, tellController);
  return S_OK;
}
HRESULT UValue::Face::setValueEx(int32_t value, bool tellController) {
  owner()->setValueEx(value, tellController);
  return S_OK;
}
HRESULT UValue::Face::setMin(int32_t value) {
  owner()->setMin(value);
  return S_OK;
}
HRESULT UValue::Face::setMax(int32_t value) {
  owner()->setMax(value);
  return S_OK;
}
HRESULT UValue::Face::setValueFloat(float value, bool tellController) {
  owner()->setValueFloat(value, tellController);
  return S_OK;
}
HRESULT UValue::Face::setMinFloat(float value) {
  owner()->setMinFloat(value);
  return S_OK;
}
HRESULT UValue::Face::setMaxFloat(float value) {
  owner()->setMaxFloat(value);
  return S_OK;
}
HRESULT UValue::Face::setNormalizedEx(float position, bool tellController) {
  // The position is cut to a whole step by setNormalized, so reading it back may give a slightly
  // smaller one.
  owner()->setNormalizedEx(position, tellController);
  return S_OK;
}
HRESULT UValue::Face::setAttribute(int32_t which, bool state) {
  // An unknown attribute number is also answered with S_OK, so success does not prove that
  // anything was set.
  owner()->setAttribute(which, state);
  return S_OK;
}
