// The cross-channel effect: the left input modulates the right one by ring modulation, its
// envelope, a ducking envelope, or an eight-band vocoder whose octave bands are scheduled by a
// counter's bit pattern instead of resampling.
#pragma once

#include "engine/effects/EffectKernels.h"
#include "engine/effects/InsertEffect.h"

class ModulateLR : public InsertEffect {
 public:
  enum Mode : int32_t { kRingMod = 0, kEnvMod = 1, kEnvDuck = 2, kVocoder = 3 };
  static constexpr int32_t kBands = 8;

  // One octave band: band-pass pairs for the modulator and the carrier, the modulator's
  // envelope, and the output filter fed by this band's product less half of the band below.
  struct Band {
    fx::NegatedStateVariable modulatorFirst, modulatorSecond, carrierFirst, carrierSecond, output;
    float product = 0.0f;
    fx::OnePole envelope;
  };

  ModulateLR();
  void setSampleRate(float rate) noexcept override;
  void setParameter(int32_t index, float x) noexcept override;
  void getParamDisplay(int32_t index, char* text) override;
  void process(StereoBuffer io, int32_t frames, double songPosition, uint8_t* slotFlag) noexcept override;

  int32_t mode() const { return modeIndex; }
  int32_t thruSource() const { return thru; }
  float drive() const { return driveGain; }
  float smoothing() const { return cS; }
  float attack() const { return cE; }
  float bandFollow() const { return cV; }
  float upperCoefficient() const { return K; }
  float lowerCoefficient() const { return Lc; }
  int32_t counter() const { return bandCounter; }
  // Band 1 to 8; 0 holds the inputs of band 1 and 9 stays clear.
  const Band& band(int32_t k) const { return bank[k]; }
  float envelope() const { return state.level; }

 private:
  template <typename Wet>
  void render(StereoBuffer io, int32_t frames, float dryOffset, Wet wet);
  void runBank(float modulator, float carrier);
  void clearBank();

  Relaxed<float> mix{0.5f};
  Relaxed<float> driveGain{1.0f};
  // Ring Mod: the smoothed modulator; the envelope modes: the envelope; Vocoder: the previous
  // carrier sample.
  fx::EnvelopeFollower state;
  Relaxed<float> cS{0.0f};
  Relaxed<float> cE{0.0f};
  Relaxed<int32_t> modeIndex{kEnvMod};
  int32_t previousMode = kEnvMod;
  Relaxed<int32_t> thru{1};
  Band bank[kBands + 2];
  int32_t bandCounter = 0;
  Relaxed<float> cV{0.0f};
  float K = 0.0f;
  float Lc = 0.0f;
};
