// MultiModeFilter: coefficients and their smoothing, and the frame and block routines of each response.
#include "engine/dsp/MultiModeFilter.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace {
constexpr float kPi = 3.1415927f;

inline float twoSin(float angle) noexcept { return static_cast<float>(2.0 * std::sin(static_cast<double>(angle))); }
inline bool sameBits(float a, float b) noexcept { return std::memcmp(&a, &b, sizeof a) == 0; }
}  // namespace

MultiModeFilter::MultiModeFilter() noexcept
    : frameRoutine(&MultiModeFilter::frame<LowPass, false>),
      blockRoutine(&MultiModeFilter::block<LowPass, false>),
      piOverRate(kPi / 44100.0f),
      targetF(twoSin(piOverRate * 1000.0f)) {
  k.F = targetF;
  k.F2 = targetF;
  computeCoefficients();
}

void MultiModeFilter::setSampleRate(float rate, float inverseRate) noexcept {
  sampleRate = rate;
  piOverRate = inverseRate * kPi;
}

void MultiModeFilter::setCutoff(float hz) noexcept {
  const float limit = 0.41f * sampleRate;
  // Written so that NaN ends at 0 rather than reaching the sine.
  const float f = hz > 0.0f ? (hz < limit ? hz : limit) : 0.0f;
  // The voice steers with the same cutoff most of the time: the sine of an angle seen last time is kept.
  const float angle = piOverRate * f;
  if (!(angle == lastAngle)) {
    lastAngle = angle;
    lastTwoSin = twoSin(angle);
  }
  const float next = lastTwoSin;
  const float distance = std::fabs(targetF - next);
  // A large jump glides faster than a small one.
  smoothing = distance * distance * 0.1f + 0.008f;
  targetF = next;
}

void MultiModeFilter::setResonance(float value) noexcept {
  if (value < 0.0f) {
    resonance = 0.0f;
    q = 1.0f;
    return;
  }
  resonance = value < 1.0f ? value : 1.0f;
  const float open = 1.0f - resonance;
  q = open * open * open * open;
}

void MultiModeFilter::setType(int32_t value) noexcept {
  type = value;
  reset();
  selectRoutines();
}

void MultiModeFilter::setSteep(int32_t value) noexcept {
  steep = value;
  reset();
  selectRoutines();
}

void MultiModeFilter::resetSmoothing() noexcept {
  flags &= ~kFlagSmoothing;
  k.F = targetF;
  k.F2 = targetF;
  countdown = 0;
}

void MultiModeFilter::reset() noexcept {
  states[0] = FilterStateBlock();
  states[1] = FilterStateBlock();
  resetSmoothing();
}

void MultiModeFilter::selectRoutines() noexcept {
  switch (steep ? type : type + 8) {
    case 0: frameRoutine = &MultiModeFilter::frame<0, true>; blockRoutine = &MultiModeFilter::block<0, true>; routineIndex = 4; break;
    case 1: frameRoutine = &MultiModeFilter::frame<1, true>; blockRoutine = &MultiModeFilter::block<1, true>; routineIndex = 5; break;
    case 2: frameRoutine = &MultiModeFilter::frame<2, true>; blockRoutine = &MultiModeFilter::block<2, true>; routineIndex = 6; break;
    case 3: frameRoutine = &MultiModeFilter::frame<3, true>; blockRoutine = &MultiModeFilter::block<3, true>; routineIndex = 7; break;
    case 8: frameRoutine = &MultiModeFilter::frame<0, false>; blockRoutine = &MultiModeFilter::block<0, false>; routineIndex = 0; break;
    case 9: frameRoutine = &MultiModeFilter::frame<1, false>; blockRoutine = &MultiModeFilter::block<1, false>; routineIndex = 1; break;
    case 10: frameRoutine = &MultiModeFilter::frame<2, false>; blockRoutine = &MultiModeFilter::block<2, false>; routineIndex = 2; break;
    case 11: frameRoutine = &MultiModeFilter::frame<3, false>; blockRoutine = &MultiModeFilter::block<3, false>; routineIndex = 3; break;
    default: break;
  }
}

void MultiModeFilter::updateCoefficients() noexcept {
  countdown = kUpdateFrames;
  const float d = targetF - k.F;
  if ((flags & kFlagSmoothing) && d > -0.0001f && d < 0.0001f) return;
  flags |= kFlagSmoothing;
  k.F = k.F + d * smoothing;
  computeCoefficients();
}

void MultiModeFilter::computeCoefficients() noexcept {
  // A control step that steers to the cutoff and resonance the filter already has.
  if (type == computedType && steep == computedSteep && sameBits(k.F, computedF) && sameBits(q, computedQ) &&
      sameBits(k.F2, computedF2))
    return;
  computedType = type;
  computedSteep = steep;
  computedF = k.F;
  computedQ = q;
  k.F2 = k.F;
  k.D2 = 2.0f - k.F;
  k.D = q * (2.0f - k.F);
  switch (type) {
    case HighPass:
    case BandReject:
      k.G0 = (4.0f - k.F * k.F) / 4.0f;
      if (steep) {
        k.G0 = k.G0 * k.G0;
        // Past F = 1 the second stage would run away; it runs at its limit instead.
        if (k.F > 1.0f) {
          k.F2 = 1.0f;
          k.D2 = 1.0f;
        }
      }
      break;
    case BandPass:
      k.G0 = (2.0f - k.F) / 2.0f;
      k.a0 = k.F * k.G0;
      k.a2 = -k.F * k.G0;
      break;
    default:
      k.G0 = 0.5f;
      k.a0 = 0.5f * (k.F * k.F);
      k.a1 = k.F * k.F;
      k.a2 = 0.5f * (k.F * k.F);
      break;
  }
  k.G = 0.36f * k.G0;
  const float open = 1.0f - k.F2;
  k.b1 = 2.0f * open;
  k.b2 = -(open * open);
  computedF2 = k.F2;
}

template <int32_t Kind, bool Steep>
void MultiModeFilter::block(float* buffer, int32_t n, FilterStateBlock& state) noexcept {
  for (int32_t i = 0; i < n; ++i) frame<Kind, Steep>(buffer[i], state);
}

void MultiModeFilter::processMono(float& sample) noexcept {
  if (--countdown <= 0) updateCoefficients();
  (this->*frameRoutine)(sample, states[0]);
}

void MultiModeFilter::processStereo(float& left, float& right) noexcept {
  if (--countdown <= 0) updateCoefficients();
  (this->*frameRoutine)(left, states[0]);
  (this->*frameRoutine)(right, states[1]);
}

void MultiModeFilter::processBlockMono(float* buffer, int32_t n) noexcept {
  while (n > 0) {
    if (countdown <= 0) updateCoefficients();
    const int32_t run = countdown < n ? countdown : n;
    (this->*blockRoutine)(buffer, run, states[0]);
    buffer += run;
    n -= run;
    countdown -= run;
    frameCounter = (frameCounter + run) % 2048;
  }
}

void MultiModeFilter::processBlockStereo(float* left, float* right, int32_t n) noexcept {
  while (n > 0) {
    if (countdown <= 0) updateCoefficients();
    const int32_t run = countdown < n ? countdown : n;
    (this->*blockRoutine)(left, run, states[0]);
    (this->*blockRoutine)(right, run, states[1]);
    left += run;
    right += run;
    n -= run;
    countdown -= run;
    frameCounter = (frameCounter + run) % 2048;
  }
}

bool MultiModeFilter::heldAnswerFits(float hz, float value) const noexcept {
  static_assert(offsetof(MultiModeFilter, countdown) - offsetof(MultiModeFilter, sampleRate) == kSettingsBytes,
                "the settings run from sampleRate up to the countdown");
  return held.valid && sameBits(held.hz, hz) && sameBits(held.resonance, value) &&
         std::memcmp(held.settings, settings(), kSettingsBytes) == 0;
}

bool MultiModeFilter::holdsCoefficients(float hz, float value) const noexcept {
  // The answer is a function of the settings, the cutoff and the resonance alone.
  if (heldAnswerFits(hz, value)) return true;
  // Everything but the frame state and the countdown: two objects equal in these run every
  // later frame and update alike.
  const auto same = [](const MultiModeFilter& a, const MultiModeFilter& b) {
    return sameBits(a.piOverRate, b.piOverRate) && sameBits(a.targetF, b.targetF) && sameBits(a.q, b.q) &&
           sameBits(a.smoothing, b.smoothing) && sameBits(a.resonance, b.resonance) && sameBits(a.k.F, b.k.F) &&
           sameBits(a.k.D, b.k.D) && sameBits(a.k.G, b.k.G) && sameBits(a.k.F2, b.k.F2) && sameBits(a.k.D2, b.k.D2) &&
           sameBits(a.k.G0, b.k.G0) && sameBits(a.k.b1, b.k.b1) && sameBits(a.k.b2, b.k.b2) && sameBits(a.k.a0, b.k.a0) &&
           sameBits(a.k.a1, b.k.a1) && sameBits(a.k.a2, b.k.a2) && sameBits(a.lastAngle, b.lastAngle) &&
           sameBits(a.lastTwoSin, b.lastTwoSin) && a.flags == b.flags;
  };
  const auto framesAlike = [](const MultiModeFilter& a, const MultiModeFilter& b) {
    return sameBits(a.k.G, b.k.G) && sameBits(a.k.D, b.k.D) && sameBits(a.k.F, b.k.F);
  };
  const auto steer = [&](MultiModeFilter& f) {
    f.setCutoff(hz);
    f.setResonance(value);
    f.resetSmoothing();
    f.updateCoefficients();
  };
  // An update alone, and a second one after it, leave the frame's values and a fixed point.
  MultiModeFilter updated = *this;
  updated.updateCoefficients();
  MultiModeFilter again = updated;
  again.updateCoefficients();
  if (!framesAlike(updated, *this) || !same(again, updated)) return false;
  // A control step (always followed by an update in its frame) likewise, and so is a second
  // one, and an update after it.
  MultiModeFilter steered = *this;
  steer(steered);
  MultiModeFilter twice = steered;
  steer(twice);
  MultiModeFilter after = steered;
  after.updateCoefficients();
  if (!(framesAlike(steered, *this) && same(twice, steered) && same(after, steered))) return false;
  held.valid = true;
  held.hz = hz;
  held.resonance = value;
  std::memcpy(held.settings, settings(), kSettingsBytes);
  held.fixed = std::memcmp(updated.settings(), settings(), kSettingsBytes) == 0 &&
               std::memcmp(steered.settings(), settings(), kSettingsBytes) == 0;
  return true;
}

void MultiModeFilter::finishHeldFrames(int32_t frames, int32_t& meterCounter, float hz, float value) noexcept {
  // The counters as the frames run them: a control step when the meter passes 31 (it zeroes
  // the countdown), then the countdown's update. Jumps from one event to the next.
  int32_t m = meterCounter, cd = countdown;
  bool steered = false, updated = false;
  int32_t i = 0;
  while (i < frames) {
    const int32_t toStep = m > 31 ? 0 : 32 - m;
    const int32_t toUpdate = cd <= 1 ? 0 : cd - 1;
    const int32_t skip = std::min(std::min(toStep, toUpdate), frames - i);
    m += skip;
    cd -= skip;
    i += skip;
    if (i == frames) break;
    if (m++ > 31) {
      m = 0;
      cd = 0;
      steered = true;
      updated = false;
    }
    if (--cd <= 0) {
      cd = kUpdateFrames;
      updated = true;
    }
    ++i;
    // Right after a control step the counters repeat with the meter's period (0 to 32), the
    // step and its update last in each: whole periods leave them and the flags as they are.
    constexpr int32_t kStepPeriod = 33;
    if (m == 0) i += (frames - i) / kStepPeriod * kStepPeriod;
  }
  // Held coefficients make every later step and update a fixed point: the last of each is
  // the state the frames leave (nothing at all when they leave the settings as they are).
  if ((steered || updated) && heldAnswerFits(hz, value) && held.fixed) steered = updated = false;
  if (steered) {
    setCutoff(hz);
    setResonance(value);
    resetSmoothing();
  }
  if (updated) updateCoefficients();
  countdown = cd;
  meterCounter = m;
}
