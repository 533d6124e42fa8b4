// The reverbs: a hall of diffusion and damped combs, a gated non-linear reverb and early
// reflections.
#pragma once

#include "engine/effects/EffectKernels.h"
#include "engine/effects/InsertEffect.h"

// These classes give three reverbs the common InsertEffect interface of sample rate, parameters
// and block processing. Each keeps its settings in Relaxed members, while the delay lines, their
// write indexes and the filter memories are plain members holding the running signal state. The
// small public getters expose derived lengths and sizes in place of raw parameter values.
class HallReverb : public InsertEffect {
 public:
  HallReverb();
  void setSampleRate(float rate) noexcept override;
  void setParameter(int32_t index, float x) noexcept override;
  void process(StereoBuffer io, int32_t frames, double songPosition, uint8_t* slotFlag) noexcept override;

  // Reports the diffusion line; the predelay line and the combs have lengths of their own.
  int32_t lineLength() const { return diffusion.length(); }
  int32_t predelayFrames() const { return predelay; }
  float baseLength() const { return base; }

 private:
  // Sizes both the comb lines and their damping filters, so the two arrays stay paired when the
  // count changes.
  static constexpr int kCombs = 6;
  fx::DelayLine<1> predelayLine;
  fx::DelayLine<1> diffusion;
  fx::DelayLine<1> comb[kCombs];
  int32_t write = 0;
  int32_t predelayWrite = 0;
  Relaxed<int32_t> predelay{0};
  Relaxed<float> base{0.0f};
  Relaxed<float> feedback{0.0f};
  Relaxed<float> wet{0.5f};
  Relaxed<float> cHi{0.0f};
  Relaxed<float> cLo{0.0f};
  Relaxed<float> damping{0.0f};
  fx::OnePole inputLowPass;
  float lowCut = 0.0f;
  fx::OnePole combDamping[kCombs];
  bool ready = false;
};

class NonLinearReverb : public InsertEffect {
 public:
  NonLinearReverb();
  void setSampleRate(float rate) noexcept override;
  void setParameter(int32_t index, float x) noexcept override;
  void process(StereoBuffer io, int32_t frames, double songPosition, uint8_t* slotFlag) noexcept override;

  int32_t multiplier() const { return lineMultiplier; }
  // The main line's length in frames for the current Time.
  int32_t mainLength() const;

 private:
  void clearLines();

  fx::DelayLine<1> diffusion;
  fx::DelayLine<1> lines[5];  // the main line, then K504, K360, K315, K280
  int32_t diffusionWrite = 0;
  // One index is declared for the five lines together, while the diffusion line has its own.
  int32_t write = 0;
  Relaxed<int32_t> lineMultiplier{1};
  Relaxed<float> diffusionLength{0.0f};
  Relaxed<float> wet{0.5f};
  Relaxed<float> cHi{0.0f};
  Relaxed<float> cLo{0.0f};
  Relaxed<int32_t> resetRequest{0};
  float lowPass = 0.0f;
  float lowCut = 0.0f;
};

class EarlyReflections : public InsertEffect {
 public:
  EarlyReflections();
  void setSampleRate(float rate) noexcept override;
  void setParameter(int32_t index, float x) noexcept override;
  void process(StereoBuffer io, int32_t frames, double songPosition, uint8_t* slotFlag) noexcept override;

  float size() const { return sizeFrames; }

 private:
  fx::DelayLine<1> line;
  int32_t write = 0;
  // A size in frames, so it depends on the sample rate as well as on the parameter.
  Relaxed<float> sizeFrames{10.0f};
  Relaxed<float> gain{0.7f};
  Relaxed<float> wet{0.5f};
  Relaxed<float> cHi{0.0f};
  Relaxed<float> cLo{0.0f};
  float lowPass = 0.0f;
  float lowCut = 0.0f;
};
