// The stereo-image effects: a pan/tremolo whose channel gains follow a clipped triangle, and a
// width control that rebuilds the pair from its mid signal and a delayed, band-weighted copy.
#pragma once

#include "engine/effects/EffectKernels.h"
#include "engine/effects/InsertEffect.h"

// Declares two stereo processors that share the InsertEffect interface but no state. PanTremolo
// moves two gain ramps from one oscillator, and StereoWidth keeps a single delay line followed by
// two one-pole splitters. Relaxed members hold what setParameter derives, and the rest is signal
// state used by process.
class PanTremolo : public InsertEffect {
 public:
  PanTremolo();
  void setSampleRate(float rate) noexcept override;
  void setParameter(int32_t index, float x) noexcept override;
  void process(StereoBuffer io, int32_t frames, double songPosition, uint8_t* slotFlag) noexcept override;

  float phase() const { return oscillator.phase; }
  float leftGain() const { return left.gain; }
  float rightGain() const { return right.gain; }

 private:
  fx::ControlCounter counter;
  fx::PhaseOscillator oscillator;
  fx::LinearRamp left;
  fx::LinearRamp right;
  Relaxed<float> increment{0.0f};
  // In phase units, where 2 is a full cycle, so 1 sets the channels opposite.
  Relaxed<float> offset{1.0f};
  // The value that a Shape parameter of 0 produces.
  Relaxed<float> shape{-1.5f};
  Relaxed<float> mix{0.5f};
};

class StereoWidth : public InsertEffect {
 public:
  StereoWidth();
  void setSampleRate(float rate) noexcept override;
  void setParameter(int32_t index, float x) noexcept override;
  void getParamDisplay(int32_t index, char* text) override;
  void process(StereoBuffer io, int32_t frames, double songPosition, uint8_t* slotFlag) noexcept override;

  int32_t delayFrames() const { return delay; }
  int32_t mode() const { return modeIndex; }
  float outputGain() const { return output; }

 private:
  fx::DelayLine<1> line;
  int32_t write = 0;
  fx::OnePole splitHigh;
  // Runs on the output of splitHigh, so the order of the two filters defines the middle band.
  fx::OnePole splitLow;
  Relaxed<int32_t> delay{0};
  Relaxed<int32_t> modeIndex{0};
  Relaxed<float> output{0.5f};
  // With band weights of 0.5, a width of 2 leaves the difference signal at its original level.
  Relaxed<float> width{2.0f};
  Relaxed<float> low{0.0f};
  Relaxed<float> mid{0.0f};
  Relaxed<float> high{0.0f};
  Relaxed<float> coefficientHigh{0.0f};
  Relaxed<float> coefficientLow{0.0f};
};
