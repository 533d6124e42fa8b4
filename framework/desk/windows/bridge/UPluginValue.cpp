/*
 * Presents a component's parameter object as a framework value: number, range and text are read
 * from the component when asked for, and no copy is held here. When the parameter also offers
 * IValue, range changes, edit brackets, normalized positions and text reading go through that
 * face; otherwise plain parameter calls or UValue's own behaviour stand in. Changes made by the
 * component come back through the listener or the updater, and both end in changed(). The
 * parameter reference taken on construction also keeps the IValue pointer usable, so listening
 * must end before it is released.
 */
#include "framework/desk/windows/bridge/UPluginValue.h"

#include <vector>

#include "framework/ui/views/values/IValue.h"

UPluginValue::UPluginValue(IUnknown* parameterObject, const char* valueName)
    : name(valueName ? valueName : ""), parameter(parameterObject) {
  if (parameter) parameter->addRef();
  if (IValue* face = bridge::queryFace<IValue>(parameter, IID_IValueSecond)) {
    valueInterface = face;
    face->release();  // the parameter's own reference keeps it
  }
  setImmediateNotify(true);
  listen();
}

// The copy shares the parameter but takes a reference of its own. updater and listener are not in
// the initializer list, so their defaults bind them to the new object, and listen() registers the
// copy separately.
UPluginValue::UPluginValue(const UPluginValue& other)
    : UValue(other), name(other.name), parameter(other.parameter), valueInterface(other.valueInterface) {
  if (parameter) parameter->addRef();
  listen();
}

UPluginValue::~UPluginValue() {
  // The order matters: stopListening needs the live parameter, and the parameter must forget the
  // listener, a member of this object, before that memory goes.
  stopListening();
  if (parameter) parameter->release();
}

void UPluginValue::listen() {
  if (!parameter) return;
  if (bridge::FaceRef<IPluginParameterListeners> listeners(parameter, IID_IPluginParameterListeners); listeners) {
    listeners->addListener(&listener);
  } else if (CmObject* own = bridge::frameworkObjectOf(parameter)) {
    own->addDependent(this);
  }
}

void UPluginValue::stopListening() {
  if (!parameter) return;
  if (bridge::FaceRef<IPluginParameterListeners> listeners(parameter, IID_IPluginParameterListeners); listeners) {
    listeners->removeListener(&listener);
  } else if (CmObject* own = bridge::frameworkObjectOf(parameter)) {
    own->removeDependent(this);
  }
}

HRESULT UPluginValue::queryInterface(const GUID& iid, void** object) {
  if (!object) return E_INVALIDARG;
  if (isEqualGUID(iid, IID_IPluginValueUpdate)) {
    *object = static_cast<IPluginValueUpdate*>(&updater);
    return S_OK;
  }
  if (isEqualGUID(iid, IID_IPluginValueListener)) {
    *object = static_cast<IPluginValueListener*>(&listener);
    return S_OK;
  }
  return UValue::queryInterface(iid, object);
}

HRESULT UPluginValue::Updater::update(int32_t code) {
  owner.changed(code);
  return S_OK;
}

HRESULT UPluginValue::Listener::findObject(const char* wanted, IUnknown** object) {
  if (!object) return E_INVALIDARG;
  if (wanted && owner.name.compare(wanted) == 0) {
    *object = owner.parameter;
    return S_OK;
  }
  *object = nullptr;
  return S_FALSE;
}

HRESULT UPluginValue::Listener::parameterChanged() {
  owner.changed(1);
  return S_OK;
}

void UPluginValue::setValue(int32_t value) {
  if (!parameter) return;
  value = clamp(value);
  // Compared after clamping: with a top of 100 and the parameter at 100, a request for 130 becomes
  // 100 and nothing is sent to the component.
  if (value == param()->getValue()) return;
  if (valueInterface)
    valueInterface->setValueEx(value, false);
  else
    param()->setValue(value);
}

int32_t UPluginValue::getValue() const { return parameter ? param()->getValue() : 0; }
int32_t UPluginValue::getMin() const { return parameter ? param()->getMin() : 0; }
int32_t UPluginValue::getMax() const { return parameter ? param()->getMax() : 0; }

// Without an IValue the call has no effect: a plain parameter's range is read here but not
// changed.
void UPluginValue::setMin(int32_t value) {
  if (valueInterface) valueInterface->setMin(value);
}

void UPluginValue::setMax(int32_t value) {
  if (valueInterface) valueInterface->setMax(value);
}

void UPluginValue::setNormalized(float position) {
  if (valueInterface)
    valueInterface->setNormalizedEx(position, false);
  else
    UValue::setNormalized(position);
}

void UPluginValue::enableNotify(bool state) {
  UValue::enableNotify(state);
  if (valueInterface) valueInterface->enableNotify(state);
  if (bridge::FaceRef<IPluginParameterNotify> notify(parameter, IID_IPluginParameterNotify); notify)
    notify->setNotify(1, state);
}

void UPluginValue::beginEdit() {
  if (valueInterface) valueInterface->edit(true);
  UValue::beginEdit();
}

void UPluginValue::endEdit() {
  if (valueInterface) valueInterface->edit(false);
  UValue::endEdit();
}

bool UPluginValue::isEditing() const { return valueInterface ? valueInterface->isEditing() : UValue::isEditing(); }

void UPluginValue::setEditing(bool state) {
  if (valueInterface) valueInterface->edit(state);
  UValue::setEditing(state);
}

void UPluginValue::toString(CmStr& text) const {
  if (valueInterface) {
    int32_t size = 0;
    // The first call, without a buffer, asks for the size alone. If it says 5, the buffer gets 6
    // zeroed bytes, the second call is offered 5, and index 5 is set to zero again afterwards.
    valueInterface->getTextBuffer(nullptr, &size);
    // The component's size is taken with care: a terminated text of at most what it said.
    if (size <= 0 || size > (1 << 20)) {
      text = "";
      return;
    }
    std::vector<char> buffer(static_cast<size_t>(size) + 1, '\0');
    // A separate copy goes to the second call, so whatever the component writes back cannot shift
    // where the terminator is put.
    int32_t filled = size;
    valueInterface->getTextBuffer(buffer.data(), &filled);
    buffer[static_cast<size_t>(size)] = '\0';
    text = buffer.data();
    return;
  }
  char buffer[IPluginParameter::kTextSize + 1] = {};
  if (parameter) param()->getText(buffer);
  buffer[IPluginParameter::kTextSize - 1] = '\0';
  text = buffer;
}

void UPluginValue::setTextEx(const char* text, bool tell) {
  if (parameter) param()->setText(text ? text : "");
  if (tell) tellController();
}

float UPluginValue::getNormalized() { return valueInterface ? valueInterface->getNormalized() : UValue::getNormalized(); }
