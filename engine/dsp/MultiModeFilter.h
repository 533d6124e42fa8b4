// MultiModeFilter: a resonant Chamberlin state-variable filter with four
// responses, an optional second stage for 24 dB slopes and a smoothed cutoff.
#pragma once

#include <cstdint>

struct FilterStateBlock {
  // s0, s1 first-stage input history; s2 low; s3 band; s4, s5 second-stage
  // input history; s6, s7 second-stage state; the rest is spare.
  float s[12] = {};
};

class MultiModeFilter {
 public:
  enum Type : int32_t { LowPass = 0, HighPass = 1, BandPass = 2, BandReject = 3 };
  static constexpr int32_t kUpdateFrames = 32;
  static constexpr uint32_t kFlagConstructed = 1;
  static constexpr uint32_t kFlagSmoothing = 2;

  MultiModeFilter() noexcept;

  void setSampleRate(float rate, float inverseRate) noexcept;
  void setCutoff(float hz) noexcept;
  void setResonance(float value) noexcept;
  // Both clear the state; a type outside 0..3 keeps the current routines.
  void setType(int32_t value) noexcept;
  void setSteep(int32_t value) noexcept;
  // The next frame takes the new cutoff at once instead of gliding to it.
  void resetSmoothing() noexcept;
  void reset() noexcept;

  void processMono(float& sample) noexcept;
  void processStereo(float& left, float& right) noexcept;
  void processBlockMono(float* buffer, int32_t n) noexcept;
  void processBlockStereo(float* left, float* right, int32_t n) noexcept;

  // Read-outs for the voice and for tests.
  float getTargetF() const { return targetF; }
  float getF() const { return F; }
  float getF2() const { return F2; }
  float getD() const { return D; }
  float getD2() const { return D2; }
  float getQ() const { return q; }
  float getG0() const { return G0; }
  float getSmoothing() const { return smoothing; }
  float getResonance() const { return resonance; }
  int32_t getType() const { return type; }
  int32_t getSteep() const { return steep; }
  uint32_t getFlags() const { return flags; }
  int32_t getFrameCounter() const { return frameCounter; }
  const FilterStateBlock& getState(int32_t channel) const { return states[channel & 1]; }

 private:
  using FrameRoutine = void (MultiModeFilter::*)(float&, FilterStateBlock&) noexcept;
  using BlockRoutine = void (MultiModeFilter::*)(float*, int32_t, FilterStateBlock&) noexcept;

  template <int32_t Kind, bool Steep>
  void frame(float& x, FilterStateBlock& state) noexcept;
  template <int32_t Kind, bool Steep>
  void block(float* buffer, int32_t n, FilterStateBlock& state) noexcept;

  void selectRoutines() noexcept;
  void updateCoefficients() noexcept;
  void computeCoefficients() noexcept;

  FrameRoutine frameRoutine;
  BlockRoutine blockRoutine;
  float sampleRate = 44100.0f;
  float piOverRate;
  float targetF;
  float q = 1.0f;
  float smoothing = 0.008f;
  float resonance = 0.0f;
  float F;
  float D = 0.0f;
  float G = 0.0f;
  float F2;
  float D2 = 0.0f;
  float G0 = 0.0f;
  float b1 = 0.0f, b2 = 0.0f;
  float a0 = 0.0f, a1 = 0.0f, a2 = 0.0f;
  int32_t type = LowPass;
  int32_t steep = 0;
  int32_t countdown = 0;
  uint32_t flags = kFlagConstructed;
  FilterStateBlock states[2];
  int32_t frameCounter = 0;
};
