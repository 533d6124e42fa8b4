// The values behind the quick controls' knobs, one kind per target range: a zone parameter
// (VsUserParamValue, a parameter proxy of the current part), a program-effect value
// (VsCurveParamProxy over the program effects controller's value) and one of the zone's four
// MIDI controllers (VsModControllerValue, polled on the idle tick). Each shows the knob position,
// which the control's response curve maps to the target's value and back.
#pragma once

#include <cstdint>

#include "editor/VSTParameterProxy.h"
#include "editor/VstSamplerParameter.h"
#include "engine/model/VsUserParamSet.h"
#include "framework/ui/views/values/UValueKinds.h"

class ProgramNode;
class SamplerInstrument;
class XFadeEnvelope;
class Zone;

// The response curve of a control: knob position 0..1 to target value 0..1 through the curve's
// fade-in, and back. Without a curve both are the identity.
double applyCurve(const XFadeEnvelope* curve, double position);
double invertCurve(const XFadeEnvelope* curve, double value);

// What the three kinds share: the control's index and the top program whose set holds it.
class QuickControlBinding {
 public:
  QuickControlBinding(SamplerInstrument* instrument, ProgramNode* top, int32_t control);
  virtual ~QuickControlBinding() = default;

  int32_t getControl() const { return control; }
  // The control's entry in the top program's set; null when the program has none.
  VsUserParam* entry() const;
  const XFadeEnvelope* curve() const;
  bool isSwitch() const;
  // The knob position goes to the instrument as quick control `control` of the current part,
  // which applies it to the target through the curve.
  void sendPosition(float position) const;
  // The zone the control reads its value from, as the instrument finds it.
  Zone* boundZone() const;

 protected:
  SamplerInstrument* instrument;  // borrowed
  ProgramNode* top;               // borrowed; the controls are rebound when it goes
  int32_t control;
};

// A zone parameter: a proxy of parameter target + 128 of the current part whose value is the
// knob position.
class VsUserParamValue : public VstSamplerParameter, public QuickControlBinding, public UserParamListener {
  CM_CLASS_NAME_OPERATIONS(VsUserParamValue, VstSamplerParameter)

 public:
  CmObject* clone() const override { return nullptr; }  // bound to one control, never copied
  VsUserParamValue(SamplerInstrument* instrument, ProgramNode* top, int32_t control, int32_t target);
  VsUserParamValue(const VsUserParamValue&) = delete;
  VsUserParamValue& operator=(const VsUserParamValue&) = delete;
  ~VsUserParamValue() override;

  int32_t getTarget() const { return target; }
  // Enabled with a bound zone; with `strict`, the parameters a zone's filter or envelope flags
  // switch off are disabled for it.
  void updateEnabling(bool strict);

  float getNormalized() override;
  void sendToPlugin(float position) override;
  // The host's gesture on the automated parameter of the current part.
  void beginEdit() override;
  void endEdit() override;
  void toString(CmStr& text) const override;
  void editText(const char* text) override;

  void userParamChanged(int32_t index) override;

 private:
  int32_t scale() const;
  int32_t automationIndex() const;

  int32_t target;
  VsUserParamSet* set;  // the top program's, listened to
};

// A program-effect parameter, send level or on/off switch: the knob position through the curve
// becomes the target's normalised value (a switch passes it unchanged). A MIDI controller moves
// the target in the rack on the audio thread; the knob reads it there on the framework's idle
// tick, as VsModControllerValue reads its controller.
class VsCurveParamProxy : public VSTParameterProxy, public QuickControlBinding {
  CM_CLASS_NAME_OPERATIONS(VsCurveParamProxy, VSTParameterProxy)

 public:
  CmObject* clone() const override { return nullptr; }  // bound to one control, never copied
  VsCurveParamProxy(SamplerInstrument* instrument, ProgramNode* top, int32_t control, UValue* effectValue);
  VsCurveParamProxy(const VsCurveParamProxy&) = delete;
  VsCurveParamProxy& operator=(const VsCurveParamProxy&) = delete;
  ~VsCurveParamProxy() override;

  float getNormalized() override;
  void sendToPlugin(float position) override;
  void beginEdit() override;
  void endEdit() override;
  void toString(CmStr& text) const override;
  void editText(const char* text) override;
  // The target changed elsewhere (its own control, an effect preset): the knob follows.
  void update(CmObject* sender, int32_t code) override;
  // "Idle": the target read from the program's rack; a new value there (a controller's) goes into
  // the program effects' value without being written back, and the knob follows it.
  int32_t handleMessage(FMessage& message) override;

 private:
  // The target's normalised value as the top program's rack holds it; false without one.
  bool readTarget(float& value) const;

  UValue* effectValue;  // one reference; this proxy is one of its dependents
  float lastSeen = -1.0f;
};

// One of the zone's four MIDI controllers: 0..32767, read on the framework's idle tick from the
// controller values the audio thread keeps, never from the audio thread itself.
class VsModControllerValue : public UFloatValue, public QuickControlBinding {
  CM_CLASS_NAME_OPERATIONS(VsModControllerValue, UFloatValue)

 public:
  CmObject* clone() const override { return nullptr; }  // bound to one control, never copied
  static constexpr float kMaximum = 32767.0f;

  VsModControllerValue(SamplerInstrument* instrument, ProgramNode* top, int32_t control, int32_t target);
  VsModControllerValue(const VsModControllerValue&) = delete;
  VsModControllerValue& operator=(const VsModControllerValue&) = delete;
  ~VsModControllerValue() override;

  int32_t lastSeen() const { return lastValue; }
  // "Idle": the controller's current value read; a new one is shown.
  int32_t handleMessage(FMessage& message) override;

  // Its own change (code 1, from a knob through the alias) goes to the instrument.
  void update(CmObject* sender, int32_t code) override;
  void toString(CmStr& text) const override;
  void editText(const char* text) override;

 private:
  int32_t readController() const;

  int32_t controllerIndex;
  int32_t lastValue = -1;
};
