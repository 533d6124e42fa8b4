// MultiModeFilter: a resonant Chamberlin state-variable filter with four
// responses, an optional second stage for 24 dB slopes and a smoothed cutoff.
#pragma once

#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>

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

  // The routine type and slope select, as a number 0..7 (slope in bit 2, type below): a caller
  // running many frames takes it once and calls the matching instance below, which the
  // compiler inlines, rather than going through the routine pointer every frame.
  static constexpr int32_t kRoutineCount = 8;
  int32_t routine() const { return routineIndex; }
  template <int32_t Routine>
  void processMonoAs(float& sample) noexcept {
    if (--countdown <= 0) updateCoefficients();
    frame<Routine & 3, (Routine & 4) != 0>(sample, states[0]);
  }
  template <int32_t Routine>
  void processStereoAs(float& left, float& right) noexcept {
    if (--countdown <= 0) updateCoefficients();
    frame<Routine & 3, (Routine & 4) != 0>(left, states[0]);
    frame<Routine & 3, (Routine & 4) != 0>(right, states[1]);
  }
  // Calls body(std::integral_constant<int32_t, R>{}) for the routine number r (0..7).
  template <class Body>
  static void withRoutine(int32_t r, Body&& body) noexcept {
    withRoutineOf(r, body, std::make_integer_sequence<int32_t, kRoutineCount>{});
  }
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
  float getG() const { return G; }
  int32_t getCountdown() const { return countdown; }

  // For a caller that runs the frames of many filters side by side and steers every one to a
  // fixed cutoff and resonance: true when neither that steering nor the coefficient updates of
  // the frames change a value the frame routines read, so the caller may hold them for a call.
  bool holdsCoefficients(float hz, float resonance) const noexcept;
  // The same caller's side of the object: a channel's state (0, 1) to run the frames on, and
  // the end of `frames` frames whose control steps (meterCounter as the voice counts them, 0..32)
  // steer to hz and resonance. Only valid while holdsCoefficients says so.
  FilterStateBlock& laneState(int32_t channel) noexcept { return states[channel & 1]; }
  void finishHeldFrames(int32_t frames, int32_t& meterCounter, float hz, float resonance) noexcept;

 private:
  using FrameRoutine = void (MultiModeFilter::*)(float&, FilterStateBlock&) noexcept;
  using BlockRoutine = void (MultiModeFilter::*)(float*, int32_t, FilterStateBlock&) noexcept;

  template <int32_t Kind, bool Steep>
  void frame(float& x, FilterStateBlock& state) noexcept;
  template <int32_t Kind, bool Steep>
  void block(float* buffer, int32_t n, FilterStateBlock& state) noexcept;

  template <class Body, int32_t... R>
  static void withRoutineOf(int32_t r, Body& body, std::integer_sequence<int32_t, R...>) noexcept {
    (void)((r == R ? (body(std::integral_constant<int32_t, R>{}), true) : false) || ...);
  }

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
  int32_t routineIndex = LowPass;
  // setCutoff's last angle and its sine (NaN: none yet).
  float lastAngle = std::numeric_limits<float>::quiet_NaN();
  float lastTwoSin = 0.0f;
  uint32_t flags = kFlagConstructed;
  // What the coefficients were last computed from, and the F2 they gave (resetSmoothing
  // overwrites F2): the same again leaves every coefficient as it is.
  float computedF = std::numeric_limits<float>::quiet_NaN();
  float computedQ = 0.0f;
  float computedF2 = 0.0f;
  int32_t computedType = -1;
  int32_t computedSteep = -1;
  FilterStateBlock states[2];
  int32_t frameCounter = 0;
};

// The frame routines live here so that callers choosing one per call can inline it.
template <int32_t Kind, bool Steep>
inline void MultiModeFilter::frame(float& x, FilterStateBlock& state) noexcept {
  float* s = state.s;
  const float in = x;
  float term;
  if constexpr (Kind == LowPass) {
    const float gx = G * in;
    term = gx + 2.0f * s[0] + s[1];
    s[1] = s[0];
    s[0] = gx;
  } else if constexpr (Kind == HighPass) {
    term = G * in;
  } else if constexpr (Kind == BandPass) {
    const float gx = G * in;
    term = gx + s[0];
    s[0] = gx;
  } else {
    term = G * in + 0.18f * s[0] + 0.09f * s[1];
    s[1] = s[0];
    s[0] = in;
  }
  const float hp = term - s[2] - D * s[3];
  const float band = s[3] + F * hp;
  s[3] = band < -1.0f ? -1.0f : (band > 1.0f ? 1.0f : band);
  s[2] = s[2] + F * s[3];
  float v;
  if constexpr (Kind == LowPass) v = s[2];
  else if constexpr (Kind == HighPass) v = hp;
  else if constexpr (Kind == BandPass) v = s[3];
  else v = hp + s[2];
  if constexpr (!Steep) {
    x = v;
  } else if constexpr (Kind == LowPass) {
    const float y = a0 * v + a1 * s[4] + a2 * s[5] + b1 * s[6] + b2 * s[7];
    s[5] = s[4];
    s[4] = v;
    s[7] = s[6];
    s[6] = y;
    x = y;
  } else if constexpr (Kind == HighPass) {
    const float h = G0 * v - s[6] - D2 * s[7];
    s[7] = s[7] + F2 * h;
    s[6] = s[6] + F2 * s[7];
    x = h;
  } else if constexpr (Kind == BandPass) {
    const float y = a0 * v + a2 * s[5] + b1 * s[6] + b2 * s[7];
    s[5] = s[4];
    s[4] = v;
    s[7] = s[6];
    s[6] = y;
    x = y;
  } else {
    const float h = 0.25f * s[5] + 0.5f * s[4] + G0 * v - (D2 * s[7] + s[6]);
    s[5] = s[4];
    s[4] = v;
    s[7] = s[7] + F2 * h;
    s[6] = s[6] + F2 * s[7];
    x = h + s[6];
  }
}
