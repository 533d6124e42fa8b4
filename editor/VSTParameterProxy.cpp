/*
 * Maps an integer range of steps onto a plug-in parameter that runs from 0 to 1. Integer edits go
 * through setValue to setNormalized, which sends the position to the plug-in, reads back what it
 * kept and tells the listeners. Reads ask the plug-in each time, except while notification is
 * suppressed, when the cache answers. Once names are added, they set the range and the step picks
 * the name to show.
 */
#include "editor/VSTParameterProxy.h"

#include <cmath>
#include <string>

#include "framework/core/CmString.h"
#include "plugin/AudioEffectX.h"

namespace {
// The plug-in's display text: the host's buffers hold far less, ours the most any caller writes.
constexpr int32_t kDisplaySize = 100;

}  // namespace

VSTParameterProxy::VSTParameterProxy(AudioEffectX* effect, int32_t index) : effect(effect) {
  flags = kInitialFlags;
  UValue::setTag(index);
  names.setOwnership(kCmOwned);
}

VSTParameterProxy::VSTParameterProxy(const VSTParameterProxy& other)
    : UValue(other),
      effect(other.effect),
      steps(other.steps),
      cachedValue(other.cachedValue),
      defaultValue(other.defaultValue),
      names(other.names),
      guard(other.guard) {}

VSTParameterProxy::~VSTParameterProxy() = default;

int32_t VSTParameterProxy::toSteps(float position) const {
  // With 3 steps, 0.5 gives floor(1.5 + 0.5) = 2. The clamp below also turns the cache's start
  // value of -1 into step 0.
  const auto value = static_cast<int32_t>(std::floor(static_cast<double>(steps) * position + 0.5));
  return value < 0 ? 0 : value > steps ? steps : value;
}

void VSTParameterProxy::setValue(int32_t value) {
  if (value < 0) value = 0;
  if (value > steps) value = steps;
  // A single name makes steps 0; the test avoids dividing by zero.
  setNormalized(steps > 0 ? static_cast<float>(value) / static_cast<float>(steps) : 0.0f);
}

int32_t VSTParameterProxy::getValue() const {
  if (flags & kNotifySuppressed) return toSteps(cachedValue);
  return toSteps(const_cast<VSTParameterProxy*>(this)->getNormalized());
}

void VSTParameterProxy::setMax(int32_t value) {
  steps = value;
  // The default is kept in steps, not as a fraction, and the division drops the half: a maximum of
  // 3 gives 1.
  defaultValue = static_cast<float>(value / 2);
}

void VSTParameterProxy::setNormalized(float position) {
  if (guard) return;
  guard = true;
  if (!(position >= 0.0f)) position = 0.0f;  // NaN too
  if (position > 1.0f) position = 1.0f;
  // A cache of -1 never equals a clamped position, so the first change after construction or
  // resetCache always passes.
  if (position != cachedValue) {
    cachedValue = position;
    if (!(flags & kNotifySuppressed)) {
      sendToPlugin(position);
      // The plug-in may keep a different value from the one sent, so the cache takes its answer
      // before listeners hear of it.
      cachedValue = getNormalized();
      changed(1);
    }
  }
  guard = false;
}

void VSTParameterProxy::decrement() {
  if (steps != kDefaultSteps) {
    UValue::decrement();
    return;
  }
  const int32_t value = getValue();
  // setValue clamps the overshoot: from 100 the step leads to -227, which becomes 0.
  if (value > getMin()) setValue(value - kCoarseStep);
}

void VSTParameterProxy::increment() {
  if (steps != kDefaultSteps) {
    UValue::increment();
    return;
  }
  const int32_t value = getValue();
  if (value < getMax()) setValue(value + kCoarseStep);
}

bool VSTParameterProxy::getDefault(int32_t& value) const {
  value = static_cast<int32_t>(defaultValue);
  return true;
}

bool VSTParameterProxy::setDefault(int32_t value) {
  defaultValue = static_cast<float>(value);
  return true;
}

void VSTParameterProxy::beginEdit() {
  UValue::beginEdit();
  if (effect) effect->beginEdit(getTag());
}

void VSTParameterProxy::endEdit() {
  UValue::endEdit();
  if (effect) effect->endEdit(getTag());
}

void VSTParameterProxy::toString(CmStr& text) const {
  if (names.count() == 0) {
    char display[kDisplaySize] = {};
    if (effect) effect->getParameterDisplay(getTag(), display);
    // Ends the text even if the plug-in filled the whole buffer.
    display[kDisplaySize - 1] = 0;
    text = display;
    return;
  }
  auto* name = dynamic_cast<CmString*>(names.at(getValue()));
  text = name ? name->text() : "";
}

void VSTParameterProxy::editText(const char* text) {
  if (!text || !effect) return;
  // The plug-in's parser takes a text it may write to.
  std::string copy(text);
  // A refused text leaves the cache untouched and announces nothing.
  if (!effect->string2parameter(getTag(), copy.data())) return;
  cachedValue = getNormalized();
  changed(1);
}

float VSTParameterProxy::getNormalized() { return effect ? effect->getParameter(getTag()) : 0.0f; }

void VSTParameterProxy::sendToPlugin(float position) {
  if (effect) effect->setParameterAutomated(getTag(), position);
}

void VSTParameterProxy::addName(const char* text) {
  names.append(new CmString(text ? text : ""));
  // Each name resets the default too: four names give a maximum of 3 and a default of 1. A
  // setDefault call must therefore come after the last name.
  setMax(names.count() - 1);
  changed(1);
}

void VSTParameterProxy::addNames(const char* const* texts) {
  if (!texts) return;
  for (; *texts; ++texts) addName(*texts);
}
