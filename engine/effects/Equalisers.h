// The equalisers: a shelf equaliser (weighted one-pole bass and treble parts added to the
// signal) and a two-band parametric equaliser of resonant two-state peaking bands.
#pragma once

#include "engine/effects/EffectKernels.h"
#include "engine/effects/InsertEffect.h"

class ShelfEq : public InsertEffect {
 public:
  ShelfEq();
  void setSampleRate(float rate) noexcept override;
  void setParameter(int32_t index, float x) noexcept override;
  void process(StereoBuffer io, int32_t frames, double songPosition, uint8_t* slotFlag) noexcept override;

  float trebleCoefficient() const { return treble.coefficient; }

 private:
  struct Shelf {
    Relaxed<float> coefficient{0.0f};
    Relaxed<float> gain{0.0f};
  };
  Shelf bass;
  Shelf treble;
  Relaxed<float> output{1.0f};
  fx::OnePole low[2];
  fx::OnePole high[2];
};

class ParametricEq : public InsertEffect {
 public:
  ParametricEq();
  void setSampleRate(float rate) noexcept override;
  void setParameter(int32_t index, float x) noexcept override;
  void getParamDisplay(int32_t index, char* text) override;
  void process(StereoBuffer io, int32_t frames, double songPosition, uint8_t* slotFlag) noexcept override;

  // Derives both bands and the mode from the stored parameters; clears every filter state when
  // the mode changes.
  void updateCoefficients();
  int32_t mode() const { return activeMode; }
  float gainTerm(int band) const { return bands[band].k; }
  float tuning(int band) const { return bands[band].tuning; }
  float damping(int band) const { return bands[band].damping; }

  // The tuning coefficient for w = 20·f/fs (0..8), a width of 0..1 and a boost or a cut.
  static float tableValue(float w, float width, bool boost);

 private:
  struct Band {
    float k = 0.0f;
    float smoothed = 0.0f;
    float damping = 0.0f;
    float tuning = 0.0f;
  };
  struct State {
    float p = 0.0f;
    float q = 0.0f;
    float z = 0.0f;
    float run(const Band& band, float v);
  };
  Band derive(float gain, float frequency, float width) const;
  void clearStates();

  Relaxed<float> output{1.0f};
  Relaxed<float> frequency[2] = {Relaxed<float>{706.9f}, Relaxed<float>{31.25f}};
  Relaxed<int32_t> changes{1};
  int32_t applied = 0;
  int32_t activeMode = 0;
  Band bands[2];
  State states[2][2];  // [channel][band]
};
