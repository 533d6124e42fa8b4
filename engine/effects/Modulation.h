// The modulation effects: chorus and ensemble (gliding taps on a mono line of the summed input),
// flanger (a stereo feedback line) and phaser (four swept allpass stages per channel).
#pragma once

#include "engine/effects/EffectKernels.h"
#include "engine/effects/InsertEffect.h"

// Holds the settings and the audio state of four effects in one layout: Relaxed values written by
// setParameter and read by process, beside plain state that process advances and setSampleRate
// resets. Three of them use a delay line with gliding taps; the phaser keeps a filter chain for
// each side instead. Settings that depend on time are already scaled to frames or to steps per
// control tick, so they hold for one sample rate and are rebuilt after a change.
class Chorus : public InsertEffect {
 public:
  Chorus();
  void setSampleRate(float rate) noexcept override;
  void setParameter(int32_t index, float x) noexcept override;
  void process(StereoBuffer io, int32_t frames, double songPosition, uint8_t* slotFlag) noexcept override;

  float depthFrames() const { return depth; }

 private:
  fx::DelayLine<1, 2> line;
  int32_t write = 0;
  fx::GlidingTap<1> tap[2];
  fx::PhaseOscillator phase[2];
  fx::ControlCounter counter;
  Relaxed<float> rate{1.0f};
  Relaxed<float> increment{0.0f};
  Relaxed<float> depth{0.0f};
  Relaxed<float> predelay{1.0f};
  Relaxed<float> wet{0.5f};
};

class Phaser : public InsertEffect {
 public:
  Phaser();
  void setSampleRate(float rate) noexcept override;
  void setParameter(int32_t index, float x) noexcept override;
  void process(StereoBuffer io, int32_t frames, double songPosition, uint8_t* slotFlag) noexcept override;

  float coefficient(int channel) const { return channels[channel].a; }
  float phase() const { return oscillator.phase; }

 private:
  struct Channel {
    // The coefficient of all four stages, which moves by step per sample. Both outlast a block, so
    // a glide can cross the end of one.
    float a = 0.0f;
    float step = 0.0f;
    float z[4] = {};
    float last = 0.0f;
    float run(float in, float feedback, float offset);
  };
  fx::ControlCounter counter;
  fx::PhaseOscillator oscillator;
  Channel channels[2];
  Relaxed<float> increment{0.0f};
  Relaxed<float> centre{0.0f};
  Relaxed<float> sweep{0.0f};
  // Phase lead of the right side in oscillator units, where 2 is a full turn; 1 puts the sides in
  // opposition.
  Relaxed<float> offset{1.0f};
  Relaxed<float> feedback{0.0f};
  Relaxed<float> wet{0.5f};
};

class Ensemble : public InsertEffect {
 public:
  Ensemble();
  void setSampleRate(float rate) noexcept override;
  void setParameter(int32_t index, float x) noexcept override;
  void process(StereoBuffer io, int32_t frames, double songPosition, uint8_t* slotFlag) noexcept override;

  float depthSamples() const { return depth; }

 private:
  fx::DelayLine<1, 2> line;
  int32_t write = 0;
  fx::GlidingTap<1> tap[3];
  fx::ControlCounter counter;
  fx::PhaseOscillator phase;
  Relaxed<float> rate{1.0f};
  Relaxed<float> increment{0.0f};
  Relaxed<float> depth{0.0f};
  Relaxed<float> shimmer{0.0f};
  Relaxed<float> width{0.0f};
  Relaxed<float> mix{0.5f};
};

class Flanger : public InsertEffect {
 public:
  Flanger();
  void setSampleRate(float rate) noexcept override;
  void setParameter(int32_t index, float x) noexcept override;
  void process(StereoBuffer io, int32_t frames, double songPosition, uint8_t* slotFlag) noexcept override;

 private:
  fx::DelayLine<2, 2> line;
  // Counts samples, not frames, and stays odd because the left sample comes second in each frame.
  int32_t write = 1;
  fx::GlidingTap<2> tap;
  fx::ControlCounter counter;
  fx::PhaseOscillator phase;
  Relaxed<float> increment{0.0f};
  Relaxed<float> depth{0.0f};
  Relaxed<float> predelay{0.0f};
  Relaxed<float> feedback{0.0f};
  Relaxed<float> mix{0.5f};
  // The last tap outputs, kept across blocks for the feedback into the next frame.
  float yL = 0.0f;
  float yR = 0.0f;
};
