/*
 * Turns knob positions into target values and back for the quick controls, for zone parameters,
 * program effects and zone MIDI controllers. A turned knob sends its position to the instrument,
 * or its curved value straight to the effect's value; display runs the other way, through the
 * inverse curve. Entry, curve and zone are looked up at each use, so edits to the control set show
 * up without rebuilding. Zone parameters learn of changes to their control from the set's listener
 * calls, while effects and MIDI controllers compare a last seen value on each idle tick. Gestures
 * in progress hold the knob still against such updates.
 */
#include "editor/controllers/VsQuickControlValues.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/effects/EffectRack.h"
#include "engine/effects/EffectSlot.h"
#include "engine/model/ProgramNode.h"
#include "engine/model/SamplerPart.h"
#include "engine/model/XFadeEnvelope.h"
#include "engine/model/Zone.h"
#include "engine/voice/SamplerEngine.h"
#include "framework/core/CmStr.h"
#include "framework/core/FMessage.h"
#include "framework/ui/windows/controller/UController.h"
#include "plugin/SamplerInstrument.h"

namespace {
// The instrument's numbers of the quick controls among a part's parameters.
constexpr int32_t kFirstQuickControlParameter = 10000;
// A plug-in parameter's range that the page shows as percent.
constexpr int32_t kQuickPercentRange = 32768;
// Compared with the low byte of an entry's type only.
constexpr int32_t kQuickSwitchKind = 2;

// A whole number at the start of the text (after blanks); false without one.
bool leadingNumber(const char* text, int32_t& out) {
  // False leaves out untouched. Text after the digits is ignored, so "12 dB" gives 12, and null
  // text counts as having no number.
  if (!text) return false;
  char* end = nullptr;
  const long number = std::strtol(text, &end, 10);
  if (end == text) return false;
  // The clamp comes before the narrowing, because long can be wider than 32 bits: "5000000"
  // becomes 1000000 instead of wrapping.
  out = static_cast<int32_t>(std::clamp(number, -1000000L, 1000000L));
  return true;
}
}  // namespace

// The position is clamped before the lookup, so the curve gets 0..1 even when the caller passes
// 1.2, which counts as 1.
double applyCurve(const XFadeEnvelope* curve, double position) {
  position = std::clamp(position, 0.0, 1.0);
  return curve ? curve->map(position) : position;
}

double invertCurve(const XFadeEnvelope* curve, double value) {
  value = std::clamp(value, 0.0, 1.0);
  return curve ? curve->unmap(value) : value;
}

// ---- What the three kinds share ----------------------------------------------------------------

QuickControlBinding::QuickControlBinding(SamplerInstrument* instrument, ProgramNode* top, int32_t control)
    : instrument(instrument), top(top), control(control) {}

// Passes false, unlike the editor's target choice, which passes true to have a set to write to.
// Null covers both a missing program and a missing set, and the callers here test for it.
VsUserParam* QuickControlBinding::entry() const {
  VsUserParamSet* set = top ? top->getQuickControls(false) : nullptr;
  return set ? set->entry(control) : nullptr;
}

const XFadeEnvelope* QuickControlBinding::curve() const {
  const VsUserParam* e = entry();
  return e ? e->curve : nullptr;
}

// The upper byte of the type is masked off: 0x0102 counts as a switch, 0x0101 does not.
bool QuickControlBinding::isSwitch() const {
  const VsUserParam* e = entry();
  return e && (e->type & 0xFF) == kQuickSwitchKind;
}

// Sends the bare knob position, not the curved value; curving it here as well would apply the
// response twice. Control 3 goes out as parameter 10003.
void QuickControlBinding::sendPosition(float position) const {
  if (instrument) instrument->setQuickControl(instrument->getCurrentPart(), kFirstQuickControlParameter + control, position, false);
}

// Looked up on each call and not kept, so a change of the current zone needs no rebinding.
Zone* QuickControlBinding::boundZone() const { return instrument ? instrument->quickControlZone(top, entry()) : nullptr; }

// ---- A zone parameter --------------------------------------------------------------------------

VsUserParamValue::VsUserParamValue(SamplerInstrument* instrument, ProgramNode* top, int32_t control, int32_t target)
    : VstSamplerParameter(instrument, target + kFirstPartId),
      QuickControlBinding(instrument, top, control),
      target(target),
      set(top ? top->getQuickControls(false) : nullptr) {
  // The set is kept in a member so that the destructor leaves the same set it joined, whatever the
  // program returns by then.
  if (set) set->addListener(this);
  cachedValue = getNormalized();
}

VsUserParamValue::~VsUserParamValue() {
  if (set) set->removeListener(this);
}

// Without strict, having a zone is enough. The bound zone can change, so this has to run again
// after a zone change.
void VsUserParamValue::updateEnabling(bool strict) {
  const Zone* zone = boundZone();
  bool enabled = zone != nullptr;
  if (enabled && strict) {
    // A filter setting means nothing in a zone whose filter is out of the sound, an amplifier
    // envelope setting nothing in a zone whose amplifier is bypassed: the table knows which.
    enabled = (zone->zoneFlags & Zone::parameterIdleUnder(target)) == 0;
  }
  setEnabled(enabled);
}

// The zone stores the target's value, so the knob position is found by running the curve
// backwards. Without a zone the knob rests at 0.
float VsUserParamValue::getNormalized() {
  const Zone* zone = boundZone();
  return zone ? static_cast<float>(invertCurve(curve(), zone->getParameter(target))) : 0.0f;
}

void VsUserParamValue::sendToPlugin(float position) { sendPosition(position); }

// Each part owns a block of kPartParameters indices after the global ones: target 5 of part 2 is
// kGlobalParameters + 2 * kPartParameters + 5. A target beyond the block would land in the next
// part's range, so it gets -1 and no host gesture.
int32_t VsUserParamValue::automationIndex() const {
  if (!instrument || target >= SamplerInstrument::kPartParameters) return -1;
  return SamplerInstrument::kGlobalParameters + SamplerInstrument::kPartParameters * instrument->getCurrentPart() + target;
}

void VsUserParamValue::beginEdit() {
  UValue::beginEdit();
  if (const int32_t index = automationIndex(); index >= 0) instrument->beginEdit(index);
}

void VsUserParamValue::endEdit() {
  UValue::endEdit();
  if (const int32_t index = automationIndex(); index >= 0) instrument->endEdit(index);
}

// At least 1, because editText divides by it.
int32_t VsUserParamValue::scale() const {
  // The typed and shown numbers of a full-range parameter are percent.
  return steps == kQuickPercentRange ? 100 : std::max(steps, 1);
}

void VsUserParamValue::toString(CmStr& text) const {
  // Zero filled, so a missing zone leaves an empty text and the number below is shown instead.
  char display[Zone::kParameterTextSize] = {};
  if (const Zone* zone = boundZone()) zone->getParameterDisplay(target, display);
  display[Zone::kParameterTextSize - 1] = 0;
  if (display[0] != 0) {
    text = display;
    return;
  }
  // This fallback shows the knob position, not the target's value: 0.5 reads "50%" on a full-range
  // parameter and "2" on one with 4 steps. The cast is needed because getNormalized is not const.
  const float position = const_cast<VsUserParamValue*>(this)->getNormalized();
  char number[32];
  std::snprintf(number, sizeof number, steps == kQuickPercentRange ? "%d%%" : "%d",
                static_cast<int>(std::lround(position * static_cast<float>(scale()))));
  text = number;
}

void VsUserParamValue::editText(const char* text) {
  if (!text) return;
  float parsed = 0.0f;
  double position = 0.0;
  int32_t number = 0;
  // Text in the parameter's own notation is tried first. It names a target value, so it goes back
  // through the curve to reach a knob position.
  if (Zone::parseParameterText(target, text, &parsed)) {
    position = invertCurve(curve(), parsed);
  } else if (leadingNumber(text, number)) {
    // A plain number is taken as a knob position and skips the curve: "50" on a percent scale
    // gives 0.5, "250" is held at 1. Text without a number changes nothing.
    position = std::clamp(static_cast<double>(number) / scale(), 0.0, 1.0);
  } else {
    return;
  }
  setNormalized(static_cast<float>(position));
}

void VsUserParamValue::userParamChanged(int32_t index) {
  if (index != control) return;
  // The cache goes first, so that whoever reacts to the change reads the new position.
  resetCache();
  changed(1);
}

// ---- A program-effect value --------------------------------------------------------------------

VsCurveParamProxy::VsCurveParamProxy(SamplerInstrument* instrument, ProgramNode* top, int32_t control, UValue* value)
    : VSTParameterProxy(instrument, value ? value->getTag() : -1),
      QuickControlBinding(instrument, top, control),
      effectValue(value) {
  // The reference keeps the effect's value alive while this proxy points to it; being a dependent
  // brings its changes to update().
  if (effectValue) {
    effectValue->addRef();
    effectValue->addDependent(this);
  }
  cachedValue = getNormalized();
  // Taking the rack's present value as already seen keeps the first idle tick from reporting it as
  // new. If the read fails, lastSeen stays -1 and the first value read later is taken over.
  readTarget(lastSeen);
  if (UController* ui = UController::instance) ui->addIdleReceiver(this);
}

VsCurveParamProxy::~VsCurveParamProxy() {
  if (UController* ui = UController::instance) ui->removeIdleReceiver(this);
  if (!effectValue) return;
  effectValue->removeDependent(this);
  effectValue->release();
}

// Follows the entry's target into the rack itself and does not ask effectValue, which may lag
// behind a controller. On false, value is left as it was.
bool VsCurveParamProxy::readTarget(float& value) const {
  const VsUserParam* e = entry();
  EffectRack* rack = e && top ? top->getEffectRack(false, true) : nullptr;
  if (!rack) return false;
  const ProgramNode::FxAddress at = ProgramNode::addressFxParameter(e->target);
  if (at.kind == ProgramNode::FxAddress::kSend) {
    value = rack->sendLevelAt(at.index);
    return true;
  }
  // Slot index and parameter number are checked against the rack as it is now, since a slot may be
  // empty or hold an effect with fewer parameters.
  EffectSlot* slot = at.index >= 0 && at.index < rack->slotCount() ? rack->slot(at.index) : nullptr;
  if (!slot) return false;
  if (at.kind == ProgramNode::FxAddress::kSwitch) {
    value = slot->isActive() ? 1.0f : 0.0f;
    return true;
  }
  if (at.kind != ProgramNode::FxAddress::kParameter || at.parameter >= slot->numParameters()) return false;
  value = slot->getParameter(at.parameter);
  return true;
}

int32_t VsCurveParamProxy::handleMessage(FMessage& message) {
  if (!message.isMessage("Idle")) return VSTParameterProxy::handleMessage(message);
  float now = 0.0f;
  // A knob being turned keeps what it shows; the rack's value is taken after the gesture.
  if (effectValue && !isEditing() && readTarget(now) && now != lastSeen) {
    // lastSeen moves only when a value is taken over, so a change made during a gesture still
    // differs on the first tick after it. The effect's value then tells this proxy through
    // update().
    lastSeen = now;
    effectValue->setNormalizedEx(now, false);
  }
  // Every other receiver gets the tick too.
  return 0;
}

// The exact reverse of sendToPlugin: a switch skips the curve in both directions, otherwise the
// knob would jump after being set.
float VsCurveParamProxy::getNormalized() {
  if (!effectValue) return 0.0f;
  const float value = effectValue->getNormalized();
  return isSwitch() ? value : static_cast<float>(invertCurve(curve(), value));
}

void VsCurveParamProxy::sendToPlugin(float position) {
  if (!effectValue) return;
  const float value = isSwitch() ? position : static_cast<float>(applyCurve(curve(), position));
  // An on/off target takes the nearer of its two states.
  const bool onOff = effectValue->getMax() - effectValue->getMin() == 1;
  // The program effects' value writes the rack itself. The instrument is not told as well: its
  // own mapping turns a switch's value into on or off, which a switch-type control must not.
  effectValue->setNormalizedEx(onOff ? (value >= 0.5f ? 1.0f : 0.0f) : value, true);
}

// The gesture is opened on both values: this one's editing state holds the knob still in update()
// and handleMessage(), the other's covers the target itself.
void VsCurveParamProxy::beginEdit() {
  UValue::beginEdit();
  if (effectValue) effectValue->beginEdit();
}

void VsCurveParamProxy::endEdit() {
  UValue::endEdit();
  if (effectValue) effectValue->endEdit();
}

void VsCurveParamProxy::toString(CmStr& text) const {
  if (effectValue)
    effectValue->toString(text);
  else
    text = "";
}

void VsCurveParamProxy::editText(const char* text) {
  if (!effectValue || !text) return;
  // The text is in the target's own units, so the target parses it; the knob position is then
  // worked out again from the result.
  effectValue->editText(text);
  resetCache();
  changed(1);
}

void VsCurveParamProxy::update(CmObject* sender, int32_t code) {
  if (!effectValue || sender != effectValue) return VSTParameterProxy::update(sender, code);
  if (code == 2) {
    // The program effects controller let go of the value first.
    effectValue->removeDependent(this);
    effectValue = nullptr;
    return;
  }
  // The knob's own writes come back here too. Reading them back would move it under the hand: 0.6
  // on an on/off target returns as 1.
  if (isEditing()) return;
  cachedValue = getNormalized();
  changed(1);
}

// ---- A zone MIDI controller ----------------------------------------------------------------------

VsModControllerValue::VsModControllerValue(SamplerInstrument* instrument, ProgramNode* top, int32_t control, int32_t target)
    : UFloatValue(0.0f, kMaximum), QuickControlBinding(instrument, top, control), controllerIndex(target - 412) {
  // Its own changes (from a knob or typed) are what it sends; the poll sets it silently.
  setObject(this, 0, false);
  if (UController* ui = UController::instance) ui->addIdleReceiver(this);
}

VsModControllerValue::~VsModControllerValue() {
  if (UController* ui = UController::instance) ui->removeIdleReceiver(this);
}

// controllerIndex is the target less 412, so target 413 reads controller[0] of the zone. Without a
// part the part number serves as channel. -1 means nothing could be read, and the poll skips it.
int32_t VsModControllerValue::readController() const {
  const Zone* zone = boundZone();
  SamplerEngine* engine = instrument ? instrument->getEngine() : nullptr;
  if (!zone || !engine || controllerIndex < 1 || controllerIndex > 4) return -1;
  const SamplerPart* part = engine->getPart(instrument->getCurrentPart());
  const int32_t channel = part ? part->getChannel() : instrument->getCurrentPart();
  return engine->getControllerValue(channel, zone->controller[controllerIndex - 1]);
}

int32_t VsModControllerValue::handleMessage(FMessage& message) {
  if (!message.isMessage("Idle")) return UFloatValue::handleMessage(message);
  const int32_t now = readController();
  if (now >= 0 && now != lastValue) {
    // Noted even during a gesture, so the number shown follows the controller while the knob stays
    // put. Without a curve, 127 puts the knob at 32767 and 1 at 258.
    lastValue = now;
    if (!isEditing()) setFloat(std::round(static_cast<float>(invertCurve(curve(), now / 127.0)) * kMaximum));
    changed(1);
  }
  // Every other receiver gets the tick too.
  return 0;
}

void VsModControllerValue::update(CmObject* sender, int32_t code) {
  if (sender == this && code == 1) {
    sendPosition(getNormalized());
    return;
  }
  UFloatValue::update(sender, code);
}

void VsModControllerValue::toString(CmStr& text) const {
  char number[16];
  // Shows the controller's value from the last poll, not the knob position; before the first
  // reading, lastValue is -1 and the text is 0.
  std::snprintf(number, sizeof number, "%d", static_cast<int>(std::max(lastValue, 0)));
  text = number;
}

void VsModControllerValue::editText(const char* text) {
  int32_t number = 0;
  if (!leadingNumber(text, number)) return;
  // The typed number is a controller value, so it is scaled by 127 and run back through the curve;
  // 200 counts as 127. lastValue is not touched here: the shown number changes once the poll reads
  // the controller's new value.
  const double position = invertCurve(curve(), std::clamp(number / 127.0, 0.0, 1.0));
  setFloat(std::round(static_cast<float>(position) * kMaximum));
  sendPosition(getNormalized());
}
