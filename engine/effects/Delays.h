// The echo effects: a mono delay (and its long variant) and a stereo delay with crossed feedback,
// each with two taps from one free or tempo-synced time and a balance.
#pragma once

#include "engine/effects/EffectKernels.h"
#include "engine/effects/InsertEffect.h"

// What the delays share: the taps from Sync, Delay and Balance, the damping and the mix.
class SyncedDelay : public InsertEffect {
 public:
  void setBeatLength(float tempo, float beatsPerFrame) noexcept override;
  void setParameter(int32_t index, float x) noexcept override;
  void getParamDisplay(int32_t index, char* text) override;

  int32_t delayLeft() const { return delayL; }
  int32_t delayRight() const { return delayR; }

 protected:
  SyncedDelay(const char* label, const ParameterTable& table, float freeSeconds);
  // The line's length in frames (0 while absent).
  virtual int32_t lineFrames() const = 0;
  void computeTaps();
  void freeDisplay(char* text) const;

  float seconds;
  Relaxed<int32_t> delayL{0};
  Relaxed<int32_t> delayR{0};
  Relaxed<float> fraction{0.0f};
  Relaxed<float> beatLength{0.0f};
  Relaxed<float> feedback{0.0f};
  Relaxed<float> damp{1.0f};
  Relaxed<float> wet{0.5f};
};

class DelayEffect : public SyncedDelay {
 public:
  DelayEffect();
  void setSampleRate(float rate) noexcept override;
  void process(StereoBuffer io, int32_t frames, double songPosition, uint8_t* slotFlag) noexcept override;
  void setParameter(int32_t index, float x) noexcept override;

  int32_t lineLength() const { return line.length(); }

 protected:
  DelayEffect(const char* label, float maxSeconds);
  int32_t lineFrames() const override { return line.length(); }

 private:
  fx::DelayLine<1> line;
  int32_t write = 0;
  fx::OnePole state;
};

class LongDelay : public DelayEffect {
 public:
  LongDelay();
};

class StereoDelay : public SyncedDelay {
 public:
  StereoDelay();
  void setSampleRate(float rate) noexcept override;
  void process(StereoBuffer io, int32_t frames, double songPosition, uint8_t* slotFlag) noexcept override;
  void setParameter(int32_t index, float x) noexcept override;
  void getParamDisplay(int32_t index, char* text) override;

  int32_t lineLength() const { return line.length(); }

 protected:
  int32_t lineFrames() const override { return line.length(); }

 private:
  fx::DelayLine<2> line;
  int32_t write = 0;
  fx::OnePole stateL;
  fx::OnePole stateR;
};
