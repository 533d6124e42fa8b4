// The program table's channel volume and pan values: a gain shown and typed in decibels with
// decibel steps, and a pan shown and typed as left, centre or right.
#pragma once

#include <cstdint>

#include "framework/ui/views/values/UValueKinds.h"

// 0..100, default 50; the gain is the normalized value times 2, so the default is unity gain.
class VsChannelVolumeValue : public UFloatDefValue {
 public:
  CM_DECLARE_CLASS_NAME(VsChannelVolumeValue, UFloatDefValue)

  static constexpr double kMaxGain = 2.0;

  VsChannelVolumeValue() : UFloatDefValue(0, 100, 50) { value = 50; }
  VsChannelVolumeValue(const VsChannelVolumeValue& other) = default;

  double getGain() { return getNormalized() * kMaxGain; }
  // Without telling the controller.
  void setGain(double gain);

  // "-oo" below 1e-7, "0" at unity, else signed decibels with one decimal.
  void toString(CmStr& text) const override;
  // Decibels; a text that is no number changes nothing.
  void editText(const char* text) override;
  // 10 dB steps below gain 0.05, then 1 dB, then 0.1 dB; the controller is told.
  void decrement() override;
  void increment() override;

 private:
  void changeGain(double gain);
};

// 0..100, default 50; normalized 0 is left, 0.5 centre and 1 right, 64 steps to each side.
class VsChannelPanValue : public UFloatDefValue {
 public:
  CM_DECLARE_CLASS_NAME(VsChannelPanValue, UFloatDefValue)

  VsChannelPanValue() : UFloatDefValue(0, 100, 50) { value = 50; }
  VsChannelPanValue(const VsChannelPanValue& other) = default;

  // "<C>" near the centre, else "L%2d" or "R%2d".
  void toString(CmStr& text) const override;
  // "C" centres; "L<n>" and "R<n>" (or a bare number, taken as right) move n steps from the
  // centre; a text without a number changes nothing.
  void editText(const char* text) override;
};
