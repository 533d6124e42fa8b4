// VstSamplerParameter: the parameter proxy of the instrument. It knows the instrument's parameter
// numbering: ids 0-127 are the global parameters, id 128 + k stands for parameter k of the
// current part's program (whatever part is current), which the instrument applies and reports to
// the host under that part's own index. Each id gets its integer range, default and menu texts.
#pragma once

#include <cstdint>

#include "editor/VSTParameterProxy.h"

class SamplerInstrument;

class VstSamplerParameter : public VSTParameterProxy {
  CM_DECLARE_CLASS_NAME(VstSamplerParameter, VSTParameterProxy)

 public:
  static constexpr int32_t kFirstPartId = 128;
  // The last id the instrument applies to the current part: its 237 part parameters. Higher ids
  // only reach the host's automation.
  static constexpr int32_t kLastPartId = 364;

  // The instrument is borrowed and outlives the proxy.
  VstSamplerParameter(SamplerInstrument* instrument, int32_t id);
  VstSamplerParameter(const VstSamplerParameter& other) = default;
  VstSamplerParameter& operator=(const VstSamplerParameter& other) = delete;
  ~VstSamplerParameter() override = default;

  // One host gesture per step.
  void decrement() override;
  void increment() override;
  void sendToPlugin(float position) override;
  void editText(const char* text) override;
  float getNormalized() override;

  SamplerInstrument* getInstrument() const;

 private:
  // The key and velocity ranges (ids 202-205) need the instrument's program selector refreshed
  // before they change.
  void refreshSelectorFor() const;
  void tellEditor(float position) const;
};
