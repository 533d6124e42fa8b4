// The voice's three filter stages: their control values (first block and control steps) and
// their frame steps. Controls are summed in double and stored once as float; the frame steps
// are plain float.
#pragma once

#include "engine/voice/SamplerVoice.h"

namespace render {

// Envelope, row sum and base, scaled for the engine's speed: the cutoff every filter starts from.
inline double cutoffSum(const SamplerVoice& v) noexcept {
  return ((double(v.env1Value) * double(v.env1Depth) + double(v.cutoffMod)) + double(v.filterCutoff)) *
         double(v.cutoffScale);
}

inline double clampTo(double x, double lo, double hi) noexcept { return x < lo ? lo : (x > hi ? hi : x); }

// ---- 12 dB state-variable filter ----

inline void updateSvfControls(SamplerVoice& v) noexcept {
  v.svfF = static_cast<float>(clampTo(cutoffSum(v), 0.0, double(1.2f)));
  v.svfQ = static_cast<float>(clampTo(1.0 - (double(v.resonanceMod) + double(v.filterResonance)), 0.0, 1.0));
}

inline float svfFrame(StateVariableChannel& s, float u, float F, float Q, int8_t tap) noexcept {
  s.notch = u - s.bandPass;
  s.highPass = Q * s.notch - s.lowPass;
  s.bandPass = s.bandPass + F * s.highPass;
  s.lowPass = s.lowPass + F * s.bandPass;
  switch (tap) {
    case SamplerVoice::kTapHigh: return s.highPass;
    case SamplerVoice::kTapBand: return s.bandPass;
    case SamplerVoice::kTapNotch: return s.notch;
    default: return s.lowPass;
  }
}

// ---- 24 dB ladder ----

inline void updateLadderControls(SamplerVoice& v) noexcept {
  v.ladderCutoff = static_cast<float>(clampTo(cutoffSum(v), 0.0, 1.0));
  v.ladderResonance = static_cast<float>(clampTo(double(v.resonanceMod) + double(v.filterResonance), 0.0, 0.875));
}

inline void updateLadderCoefficients(SamplerVoice& v) noexcept {
  v.lastLadderCutoff = v.ladderCutoff;
  v.lastLadderResonance = v.ladderResonance;
  const double c = v.ladderCutoff, r = v.ladderResonance;
  const double s = c * 0.7246376811594204;
  const double k = r * (6.75 / (c + 1.0) - 2.25) - s * s * s * s * s;
  const double p = 1.0 - 1.4 * c;
  v.ladderFeedbackGain = static_cast<float>(k < 0.0 ? 0.0 : k);
  v.ladderPole = static_cast<float>(p);
  v.ladderGain = static_cast<float>((1.0 - p) * 0.7692307692307692);
}

// Coefficients only when a control moved: the division and the fifth power are the cost.
inline void ladderControlStep(SamplerVoice& v) noexcept {
  updateLadderControls(v);
  if (v.ladderCutoff != v.lastLadderCutoff || v.ladderResonance != v.lastLadderResonance) updateLadderCoefficients(v);
}

// Four one-pole stages; the feedback subtracted is the last stage's output of two frames
// before, held to -1..1.
inline float ladderFrame(LadderChannelState& s, float x, float K, float p, float g) noexcept {
  const float u = x - K * s.feedback;
  const float y1 = g * (u + 0.3f * s.previousInput) + p * s.stage[0];
  const float y2 = g * (y1 + 0.3f * s.stage[0]) + p * s.stage[1];
  const float y3 = g * (y2 + 0.3f * s.stage[1]) + p * s.stage[2];
  float f = s.stage[3];
  const float y4 = g * (y3 + 0.3f * s.stage[2]) + p * s.stage[3];
  s.previousInput = u;
  s.stage[0] = y1;
  s.stage[1] = y2;
  s.stage[2] = y3;
  s.stage[3] = y4;
  if (f > 1.0f) f = 1.0f;
  else if (f < -1.0f) f = -1.0f;
  s.feedback = f;
  return y4;
}

// The 12 dB (Ladder false) or ladder filter of one or two channels as the kernel holds it in
// locals between control steps: the channel states and the coefficients the frame steps read.
template <bool Ladder>
struct LocalStages {
  StateVariableChannel svf[2];
  LadderChannelState ladder[2];
  int8_t tap[2] = {};
  float a = 0.0f, b = 0.0f, c = 0.0f;

  void take(const SamplerVoice& v, int32_t channels) noexcept {
    for (int32_t ch = 0; ch < channels; ++ch) {
      if constexpr (Ladder) ladder[ch] = v.ladder[ch];
      else {
        svf[ch] = v.svf[ch];
        tap[ch] = v.filterTap[ch];
      }
    }
    coefficients(v);
  }
  // After a control step.
  void coefficients(const SamplerVoice& v) noexcept {
    if constexpr (Ladder) {
      a = v.ladderFeedbackGain;
      b = v.ladderPole;
      c = v.ladderGain;
    } else {
      a = v.svfF;
      b = v.svfQ;
    }
  }
  float frame(int32_t ch, float x) noexcept {
    if constexpr (Ladder) return ladderFrame(ladder[ch], x, a, b, c);
    else return svfFrame(svf[ch], x, a, b, tap[ch]);
  }
  void give(SamplerVoice& v, int32_t channels) const noexcept {
    for (int32_t ch = 0; ch < channels; ++ch) {
      if constexpr (Ladder) v.ladder[ch] = ladder[ch];
      else v.svf[ch] = svf[ch];
    }
  }
};

// ---- Vendor multi-mode filter ----

// The cutoff in hertz keeps the sign of its cube: a negative one the filter clamps to 0.
inline float multiModeCutoff(const SamplerVoice& v) noexcept {
  const double x = cutoffSum(v);
  return static_cast<float>(x * x * x * 18000.0);
}

inline float multiModeResonance(const SamplerVoice& v) noexcept {
  return static_cast<float>(double(v.resonanceMod) + double(v.filterResonance));
}

// New targets taken at once: the filter's own smoothing never acts in the voice.
inline void steerMultiMode(MultiModeFilter& f, float hz, float resonance) noexcept {
  f.setCutoff(hz);
  f.setResonance(resonance);
  f.resetSmoothing();
}

// A routine number, or kAnyRoutine for the filter's own per-frame choice.
inline constexpr int32_t kAnyRoutine = -1;

template <int32_t Routine>
inline void multiModeMono(MultiModeFilter& f, float& x) noexcept {
  if constexpr (Routine == kAnyRoutine) f.processMono(x);
  else f.processMonoAs<Routine>(x);
}

template <int32_t Routine>
inline void multiModeStereo(MultiModeFilter& f, float& left, float& right) noexcept {
  if constexpr (Routine == kAnyRoutine) f.processStereo(left, right);
  else f.processStereoAs<Routine>(left, right);
}

// The routine every object of the voice runs (set at voice start, so fixed for the call), or
// kAnyRoutine if they differ.
inline int32_t commonRoutine(const SamplerVoice& v, int32_t objects) noexcept {
  const int32_t r = v.filters[0].routine();
  for (int32_t c = 1; c < objects; ++c)
    if (v.filters[c].routine() != r) return kAnyRoutine;
  return r;
}

}  // namespace render
