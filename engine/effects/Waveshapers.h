// The waveshapers: distortion (a toned cubic shaper), overdrive (a biased soft square with its
// offset removed) and bit reduction (a held, quantised and slew-limited sample).
#pragma once

#include "engine/effects/EffectKernels.h"
#include "engine/effects/InsertEffect.h"

// Declares three effects that turn parameters into ready-made figures and apply them per sample.
// The Relaxed members are written when parameters change and read by process at the start of a
// block, so they may be set while audio runs. The plain members are running state or depend on the
// sample rate, and belong to process and setSampleRate.
class Distortion : public InsertEffect {
 public:
  Distortion();
  void setSampleRate(float rate) noexcept override;
  void setParameter(int32_t index, float x) noexcept override;
  void process(StereoBuffer io, int32_t frames, double songPosition, uint8_t* slotFlag) noexcept override;

  float drive() const { return driveGain; }
  float toneCoefficient() const { return tone; }
  bool toneIsHighPass() const { return highPass; }

 private:
  Relaxed<float> driveGain{1.0f};
  Relaxed<float> bias{1.0f};
  Relaxed<float> outputGain{0.0f};
  Relaxed<float> mix{0.5f};
  fx::OnePole states[2];
  // 1 stands for the middle zone of the knob, where neither filter range applies.
  Relaxed<float> tone{1.0f};
  Relaxed<bool> highPass{false};
};

class Overdrive : public InsertEffect {
 public:
  Overdrive();
  void setSampleRate(float rate) noexcept override;
  void setParameter(int32_t index, float x) noexcept override;
  void process(StereoBuffer io, int32_t frames, double songPosition, uint8_t* slotFlag) noexcept override;

  float drive() const { return driveGain; }
  float biasOffset() const { return offset; }
  float offsetCoefficient() const { return coefficient; }
  // The soft square of the shaper, before its offset is removed.
  static float shape(float f) { return fx::softLimitPositive(f * f - 0.5f); }

 private:
  Relaxed<float> driveGain{1.0f};
  Relaxed<float> bias{0.5f};
  // Derived from bias, so the two must be set together.
  Relaxed<float> offset{0.0f};
  Relaxed<float> outputGain{0.0f};
  Relaxed<float> mix{0.5f};
  // The slowly followed constant part of each channel's output, subtracted from its next sample.
  float states[2] = {};
  float coefficient = 0.0f;
};

class BitReduction : public InsertEffect {
 public:
  BitReduction();
  void setSampleRate(float rate) noexcept override;
  void setParameter(int32_t index, float x) noexcept override;
  void getParamDisplay(int32_t index, char* text) override;
  void process(StereoBuffer io, int32_t frames, double songPosition, uint8_t* slotFlag) noexcept override;

  int32_t periodFrames() const { return period; }
  float rampFactor() const { return ramp; }
  float stepLimit() const { return limit; }
  int32_t shift() const { return bitShift; }

 private:
  // One channel's output value and the amount added to it per frame until the next sampling.
  struct Held {
    float y = 0.0f;
    float step = 0.0f;
  };
  void setQuantiser();

  // Applied to the bits of the float sample. mask, bitShift and the two offsets come from
  // setQuantiser and belong together.
  Relaxed<uint32_t> mask{~0u};
  Relaxed<int32_t> bitShift{0};
  // Starts at 1, so the first processed frame takes a sample.
  int32_t countdown = 1;
  Relaxed<int32_t> period{1};
  Relaxed<float> ramp{1.5f};
  Relaxed<float> addOffset{0.0f};
  Relaxed<float> subtractOffset{0.0f};
  Relaxed<float> limit{10.0f};
  Held held[2];
  Relaxed<float> mix{0.5f};
};
