// The dynamics effects: limiter, compressor, three-band compressor and gate. Each detects the
// level of both channels together and applies one gain (per band) to both.
#pragma once

#include "engine/effects/EffectKernels.h"
#include "engine/effects/InsertEffect.h"

// Declares four insert effects that override the same InsertEffect calls for rate, parameters and
// processing. The accessors read back the stored working values, such as coefficients and gains.
// Level followers, filter states and counters are members, so they carry over from one block to
// the next and an object belongs to a single signal path.
class Limiter : public InsertEffect {
 public:
  Limiter();
  void setSampleRate(float rate) noexcept override;
  void setParameter(int32_t index, float x) noexcept override;
  void process(StereoBuffer io, int32_t frames, double songPosition, uint8_t* slotFlag) noexcept override;

  float outputGain() const { return gainOut; }
  float inputGain() const { return gainIn; }
  float attack() const { return attackCoefficient; }
  float release() const { return releaseCoefficient; }

 private:
  Relaxed<float> gainOut{1.0f};
  Relaxed<float> gainIn{1.0f};
  Relaxed<float> attackCoefficient{1.0f};
  Relaxed<float> releaseCoefficient{1.0f};
  // EnvelopeFollower::run closes a fraction of the gap to its input: from 0.2 toward 1.0 with a
  // coefficient of 0.25 it lands on 0.4, and with 1.0 it jumps there at once.
  fx::EnvelopeFollower envelope;
};

class Compressor : public InsertEffect {
 public:
  Compressor();
  void setSampleRate(float rate) noexcept override;
  void setParameter(int32_t index, float x) noexcept override;
  void process(StereoBuffer io, int32_t frames, double songPosition, uint8_t* slotFlag) noexcept override;

  float threshold() const { return thresholdLevel; }
  float ratioTerm() const { return k; }
  float attack() const { return attackCoefficient; }
  float releaseFactor() const { return release; }

 private:
  Relaxed<float> gainOut{1.0f};
  float envelope = 0.0f;
  float multiplier = 0.0f;
  Relaxed<float> attackCoefficient{1.0f};
  Relaxed<float> release{0.0f};
  Relaxed<float> thresholdLevel{1.0f};
  Relaxed<float> k{0.0f};
};

class MultibandCompressor : public InsertEffect {
 public:
  MultibandCompressor();
  void setSampleRate(float rate) noexcept override;
  void setParameter(int32_t index, float x) noexcept override;
  // The call passes no buffer length, so the caller must supply room for the whole text and its
  // terminator.
  void getParamDisplay(int32_t index, char* text) override;
  void process(StereoBuffer io, int32_t frames, double songPosition, uint8_t* slotFlag) noexcept override;

  float strength() const { return k; }
  // The index is not checked; the caller keeps it within 0..2.
  float bandGain(int band) const { return gains[band]; }  // 0 low, 1 middle, 2 high
  float lowSplit() const { return splitLow; }
  float highSplit() const { return splitHigh; }

 private:
  void setBandLevels();

  float splitLow = 0.0f;
  float splitHigh = 0.0f;
  fx::OnePole low[2];
  fx::OnePole high[2];
  Relaxed<float> k{0.0f};
  Relaxed<float> attackCoefficient{1.0f};
  Relaxed<float> releaseCoefficient{1.0f};
  Relaxed<float> gains[3];
  // Three separate followers, so the level history of one cannot disturb another.
  fx::EnvelopeFollower envelopes[3];
};

class Gate : public InsertEffect {
 public:
  Gate();
  void setSampleRate(float rate) noexcept override;
  void setParameter(int32_t index, float x) noexcept override;
  void process(StereoBuffer io, int32_t frames, double songPosition, uint8_t* slotFlag) noexcept override;

  int32_t holdFrames() const { return holdLength; }
  float threshold() const { return thresholdLevel; }
  float closedGain() const { return gainClosed; }
  float openGain() const { return gainOpen; }
  float attack() const { return attackCoefficient; }
  float release() const { return releaseCoefficient; }
  // The smoother's present state, which may lie between closedGain and openGain while a change is
  // under way.
  float gain() const { return current.state; }

 private:
  void setLevels();

  Relaxed<float> gainOpen{1.0f};
  float envelope = 0.0f;
  // Each OnePole step covers part of the remaining distance: from 0 toward 1 with 0.25 it gives
  // 0.25, then 0.4375.
  fx::OnePole current;
  Relaxed<float> attackCoefficient{1.0f};
  Relaxed<float> releaseCoefficient{1.0f};
  Relaxed<float> thresholdLevel{0.0f};
  Relaxed<float> gainClosed{0.0f};
  int32_t holdCounter = 0;
  // Counted in frames, so the same time needs another count at another rate: 10 ms is 441 frames
  // at 44100 Hz and 480 at 48000 Hz.
  int32_t holdLength = 0;
};
