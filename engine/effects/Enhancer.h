// The enhancer: a treble emphasis from a state-variable filter of each channel and a bass
// emphasis from a two-stage low-pass of the channels' sum, both added to the unchanged input.
#pragma once

#include "engine/effects/EffectKernels.h"
#include "engine/effects/InsertEffect.h"

class Enhancer : public InsertEffect {
 public:
  Enhancer();
  void setSampleRate(float rate) noexcept override;
  void setParameter(int32_t index, float x) noexcept override;
  void process(StereoBuffer io, int32_t frames, double songPosition, uint8_t* slotFlag) noexcept override;

  bool bypassed() const { return bypass; }
  float trebleGain() const { return gainHigh; }
  float trebleCoefficient() const { return tuneHigh; }
  float trebleDamping() const { return dampingHigh; }
  float bassGain() const { return gainBass; }
  float bassCoefficient() const { return tuneBass; }

 private:
  struct Channel {
    fx::StateVariable filter;
    float previous = 0.0f;
  };
  Relaxed<float> gainHigh{0.0f};
  Relaxed<float> blendHigh{0.5f};
  Relaxed<float> tuneHigh{0.0f};
  Relaxed<float> dampingHigh{0.9f};
  Channel channels[2];
  fx::OnePole bass[2];
  Relaxed<float> gainBass{0.0f};
  Relaxed<float> tuneBass{0.0f};
  bool bypass = false;
};
