// The amplifier and cabinet model: an asymmetric clipper, a pre-filter, two short cabinet
// reflections, two low-pass stages, a treble term and a one-frame feedback of the smoothed output.
#pragma once

#include "engine/effects/EffectKernels.h"
#include "engine/effects/InsertEffect.h"

class AmpSimulator : public InsertEffect {
 public:
  AmpSimulator();
  void setSampleRate(float rate) noexcept override;
  void setParameter(int32_t index, float x) noexcept override;
  void getParamDisplay(int32_t index, char* text) override;
  void process(StereoBuffer io, int32_t frames, double songPosition, uint8_t* slotFlag) noexcept override;

  int32_t cabinetLength() const { return channels[0].line.length(); }
  int32_t modelRow() const { return row; }
  int32_t tapA() const { return tapDistance[0]; }
  int32_t tapB() const { return tapDistance[1]; }
  float trebleGain() const { return treble; }
  float feedbackValue() const { return feedback; }

 private:
  struct Channel {
    float a = 0.0f, b = 0.0f, previous = 0.0f, band = 0.0f, low = 0.0f;
    fx::NegatedStateVariable second;
    fx::DelayLine<1> line;
  };
  // The pre-filter, cabinet and both low-pass stages of one channel for a clipped v of the
  // unclipped m; writes the cabinet line at the shared write position.
  float run(Channel& ch, float v, float m, int32_t readA, int32_t readB);

  Relaxed<float> mix{0.5f};
  Relaxed<float> drive{1.0f};
  Relaxed<int32_t> row{3};
  Relaxed<float> F{0.0f}, E{0.5f}, H{0.5f}, P{0.0f}, Q{0.28f}, gainA{0.0f}, gainB{0.0f};
  Relaxed<int32_t> tapDistance[2];
  Relaxed<float> feedbackGain{0.0f};
  Relaxed<float> treble{-0.025f};
  Relaxed<bool> stereo{false};
  Channel channels[2];
  int32_t write = 0;
  float smoothed = 0.0f;
  float feedback = 0.0f;
  float smoothing = 0.0f;
};
