// The swept resonant filters: a wah pedal (one resonant low-pass per channel, tuned by a pedal,
// the input level or an oscillator) and a talk box (two formant filters tuned from a vowel table).
#pragma once

#include "engine/effects/EffectKernels.h"
#include "engine/effects/InsertEffect.h"

// The rate block both effects share: a free rate in Hz or a division of the beat.
struct SweepRate {
  Relaxed<bool> synced{false};
  Relaxed<float> perBeat{1.0f};  // the oscillator's phase units per beat
  Relaxed<float> rate{1.0f};
  Relaxed<float> freeStep{0.0f};
  Relaxed<float> beatsPerStep{0.0f};
  void set(float sync, float x, float unitsPerCycle, float stepScale);
};

class WahPedal : public InsertEffect {
 public:
  WahPedal();
  void setSampleRate(float rate) noexcept override;
  void setBeatLength(float tempo, float beatsPerFrame) noexcept override;
  void setParameter(int32_t index, float x) noexcept override;
  void getParamDisplay(int32_t index, char* text) override;
  void process(StereoBuffer io, int32_t frames, double songPosition, uint8_t* slotFlag) noexcept override;

  float tuning() const { return F; }
  float lowestTuning() const { return fMin; }
  int32_t mode() const { return modeIndex; }

 private:
  struct Channel {
    float input = 0.0f;
    float b1 = 0.0f;
    float b2 = 0.0f;
  };
  fx::ControlCounter counter;
  SweepRate sweep;
  Relaxed<int32_t> modeIndex{0};
  Relaxed<float> pedal{0.0f};
  Relaxed<float> depth{0.0f};
  Relaxed<float> mix{0.5f};
  Relaxed<float> damping{0.415f};
  Relaxed<float> tracking{-1.5f};
  Relaxed<float> trackingRelease{0.0f};
  Relaxed<float> syncOffset{0.0f};
  float phase = 0.0f;
  float envelope = 0.0f;
  float sum = 0.0f;
  float F = 0.1f;
  float fMin = 0.0f;
  float fRange = 0.0f;
  float smoothing = 0.0f;
  float split = 0.0f;
  Channel channels[2];
};

class TalkBox : public InsertEffect {
 public:
  TalkBox();
  void setSampleRate(float rate) noexcept override;
  void setBeatLength(float tempo, float beatsPerFrame) noexcept override;
  void setParameter(int32_t index, float x) noexcept override;
  void getParamDisplay(int32_t index, char* text) override;
  void process(StereoBuffer io, int32_t frames, double songPosition, uint8_t* slotFlag) noexcept override;

  float vowelPosition() const { return vowel; }
  float tablePosition() const { return position; }
  float formant(int which) const { return which == 0 ? k1 : k2; }
  // The formant pair at a table position, wrapped into the table's 18 entries.
  static void formantsAt(float position, float& f1, float& f2);
  static float wrapPosition(float position);

 private:
  struct Channel {
    float a1 = 0.0f;
    float a2 = 0.0f;
    float b1 = 0.0f;
    float b2 = 0.0f;
  };
  fx::ControlCounter counter;
  SweepRate sweep;
  Relaxed<float> vowel{0.0f};
  Relaxed<float> oscillatorDepth{0.0f};
  Relaxed<float> envelopeDepth{-12.5f};
  Relaxed<float> attack{0.0f};
  Relaxed<float> release{0.0f};
  Relaxed<float> mix{0.5f};
  float radiansPerSample = 0.0f;
  float phase = 0.0f;
  float envelope = 0.0f;
  float sum = 0.0f;
  float position = 0.0f;
  float k1 = 0.0f;
  float k2 = 0.0f;
  Channel channels[2];
};
