// The tape echo: four heads on one mono line, feedback through a level follower, two one-pole
// filters and a short wow line whose read position drifts at random.
#pragma once

#include "engine/effects/EffectKernels.h"
#include "engine/effects/InsertEffect.h"

class TapeDelay : public InsertEffect {
 public:
  TapeDelay();
  void setSampleRate(float rate) noexcept override;
  void setBeatLength(float tempo, float beatsPerFrame) noexcept override;
  void setParameter(int32_t index, float x) noexcept override;
  void getParamDisplay(int32_t index, char* text) override;
  void process(StereoBuffer io, int32_t frames, double songPosition, uint8_t* slotFlag) noexcept override;

  int32_t head(int k) const { return heads[k]; }
  float baseLength() const { return base; }
  int32_t lineLength() const { return tape.length(); }

 private:
  static constexpr int32_t kWowFrames = 256;
  void computeBase();
  void computeHeads();
  void driftStep();

  fx::DelayLine<1> tape;
  fx::DelayLine<1, 2> wow;
  int32_t write = 0;
  int32_t wowWrite = 0;
  fx::GlidingTap<1> wowRead;
  Relaxed<int32_t> heads[4];
  Relaxed<float> base{0.0f};
  Relaxed<float> beatLength{22050.0f};
  Relaxed<float> inverseDivisions{1.0f};
  Relaxed<int32_t> sync{0};
  Relaxed<float> wet{0.5f};
  Relaxed<float> feedbackBase{0.0f};
  Relaxed<float> pan34{0.5f};
  Relaxed<float> vol34{0.0f};
  Relaxed<float> cHigh{0.0f};
  Relaxed<float> cLow{0.0f};
  Relaxed<float> cEnv{0.0f};
  Relaxed<float> drift{0.0f};
  float maxDrift = 0.0f;
  float s1 = 0.0f;
  float s2 = 0.0f;
  float env = 1.0f;
};
