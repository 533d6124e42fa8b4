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
  // The coefficients the frame routines read.
  struct Coefficients {
    float F = 0.0f, D = 0.0f, G = 0.0f, F2 = 0.0f, D2 = 0.0f, G0 = 0.0f;
    float b1 = 0.0f, b2 = 0.0f, a0 = 0.0f, a1 = 0.0f, a2 = 0.0f;
  };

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
  // What the frame routines read and write, held by a caller in locals between the events that
  // need the object (an update when the countdown runs out, a control step): output stores
  // cannot alias a local, so nothing of it goes through memory each frame.
  struct FrameState {
    Coefficients k;
    int32_t countdown;
    FilterStateBlock states[2];
  };
  FrameState frameState() const noexcept { return FrameState{k, countdown, {states[0], states[1]}}; }
  // After a control step on the object: its coefficients and countdown again.
  void refresh(FrameState& s) const noexcept {
    s.k = k;
    s.countdown = countdown;
  }
  // The frames' end: the channel states and the countdown back into the object.
  void endFrames(const FrameState& s) noexcept {
    countdown = s.countdown;
    states[0] = s.states[0];
    states[1] = s.states[1];
  }
  template <int32_t Routine>
  void processMonoIn(FrameState& s, float& sample) noexcept {
    if (--s.countdown <= 0) updateIn(s);
    frameWith<Routine & 3, (Routine & 4) != 0>(s.k, sample, s.states[0]);
  }
  template <int32_t Routine>
  void processStereoIn(FrameState& s, float& left, float& right) noexcept {
    if (--s.countdown <= 0) updateIn(s);
    frameWith<Routine & 3, (Routine & 4) != 0>(s.k, left, s.states[0]);
    frameWith<Routine & 3, (Routine & 4) != 0>(s.k, right, s.states[1]);
  }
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
  float getF() const { return k.F; }
  float getF2() const { return k.F2; }
  float getD() const { return k.D; }
  float getD2() const { return k.D2; }
  float getQ() const { return q; }
  float getSmoothing() const { return smoothing; }
  float getResonance() const { return resonance; }
  int32_t getType() const { return type; }
  uint32_t getFlags() const { return flags; }
  int32_t getFrameCounter() const { return frameCounter; }
  const FilterStateBlock& getState(int32_t channel) const { return states[channel & 1]; }
  float getG() const { return k.G; }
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
  void frame(float& x, FilterStateBlock& state) noexcept {
    frameWith<Kind, Steep>(k, x, state);
  }
  template <int32_t Kind, bool Steep>
  static void frameWith(const Coefficients& c, float& x, FilterStateBlock& state) noexcept;
  // The update a frame's countdown asks for, from a caller's frame state (the object's own
  // coefficients are the state's: frames never change them).
  void updateIn(FrameState& s) noexcept {
    updateCoefficients();
    refresh(s);
  }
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
  Coefficients k;
  int32_t type = LowPass;
  int32_t steep = 0;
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
  // Everything from sampleRate to here is what later frames, updates and control steps follow;
  // the frame state (the countdown, the channel states and the counter) lies outside.
  int32_t countdown = 0;
  FilterStateBlock states[2];
  int32_t frameCounter = 0;
  // The settings holdsCoefficients last found holding, with the cutoff and resonance it was
  // asked about (a voice asks again every call with the same ones), and whether its updates and
  // control steps leave those settings bit for bit as they are.
  struct HeldAnswer {
    bool valid = false;
    bool fixed = false;
    float hz = 0.0f, resonance = 0.0f;
    uint32_t settings[28] = {};
  };
  mutable HeldAnswer held;
  static constexpr size_t kSettingsBytes = sizeof(HeldAnswer::settings);
  const void* settings() const noexcept { return &sampleRate; }
  bool heldAnswerFits(float hz, float resonance) const noexcept;
};

// The frame routines live here so that callers choosing one per call can inline it.
template <int32_t Kind, bool Steep>
inline void MultiModeFilter::frameWith(const Coefficients& c, float& x, FilterStateBlock& state) noexcept {
  float* s = state.s;
  const float in = x;
  float term;
  if constexpr (Kind == LowPass) {
    const float gx = c.G * in;
    term = gx + 2.0f * s[0] + s[1];
    s[1] = s[0];
    s[0] = gx;
  } else if constexpr (Kind == HighPass) {
    term = c.G * in;
  } else if constexpr (Kind == BandPass) {
    const float gx = c.G * in;
    term = gx + s[0];
    s[0] = gx;
  } else {
    term = c.G * in + 0.18f * s[0] + 0.09f * s[1];
    s[1] = s[0];
    s[0] = in;
  }
  const float hp = term - s[2] - c.D * s[3];
  const float band = s[3] + c.F * hp;
  s[3] = band < -1.0f ? -1.0f : (band > 1.0f ? 1.0f : band);
  s[2] = s[2] + c.F * s[3];
  float v;
  if constexpr (Kind == LowPass) v = s[2];
  else if constexpr (Kind == HighPass) v = hp;
  else if constexpr (Kind == BandPass) v = s[3];
  else v = hp + s[2];
  if constexpr (!Steep) {
    x = v;
  } else if constexpr (Kind == LowPass) {
    const float y = c.a0 * v + c.a1 * s[4] + c.a2 * s[5] + c.b1 * s[6] + c.b2 * s[7];
    s[5] = s[4];
    s[4] = v;
    s[7] = s[6];
    s[6] = y;
    x = y;
  } else if constexpr (Kind == HighPass) {
    const float h = c.G0 * v - s[6] - c.D2 * s[7];
    s[7] = s[7] + c.F2 * h;
    s[6] = s[6] + c.F2 * s[7];
    x = h;
  } else if constexpr (Kind == BandPass) {
    const float y = c.a0 * v + c.a2 * s[5] + c.b1 * s[6] + c.b2 * s[7];
    s[5] = s[4];
    s[4] = v;
    s[7] = s[6];
    s[6] = y;
    x = y;
  } else {
    const float h = 0.25f * s[5] + 0.5f * s[4] + c.G0 * v - (c.D2 * s[7] + s[6]);
    s[5] = s[4];
    s[4] = v;
    s[7] = s[7] + c.F2 * h;
    s[6] = s[6] + c.F2 * s[7];
    x = h + s[6];
  }
}
