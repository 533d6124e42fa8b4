// The voice render kernel: one template over the special kind, the sample's channel layout,
// the filter and the row count. Every render function of the table is an instance of it.
//
// Sections: parameters and policies; the frame stages (reading, interpolation, slew, drive);
// per-call set-up, deferred release and first block; the kernel; the table. The row step is
// RenderRows.h, the filter stages FilterStages.h.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include <emmintrin.h>

#include "engine/dsp/PitchTables.h"
#include "engine/render/FilterStages.h"
#include "engine/render/RenderRows.h"
#include "engine/stream/StreamingEngine.h"
#include "engine/model/Zone.h"
#include "engine/voice/EngineHost.h"
#include "engine/voice/SamplerEngine.h"
#include "engine/voice/SamplerVoice.h"
#include "platform/system/FloatMath.h"

namespace render {

enum class Layout { Mono, Stereo, Multi };
enum class Filter { None, Svf12, Ladder, MultiMode };
enum class Kind { Group, Raw, RawSends, OneRow, OneRowSends, Compact12dB, Compact12dBSends, CompactLadder, CompactMultiMode };

// Voice renderFlags bits the kernel reads.
inline constexpr uint32_t kModLfo1 = 0x1;
inline constexpr uint32_t kModLfo2 = 0x2;
inline constexpr uint32_t kModNoise = 0x4;
inline constexpr uint32_t kModPitch = 0x8;
inline constexpr uint32_t kModStepEnvelope = 0x80;

constexpr Layout layoutOf(int32_t mode) {
  if (mode == 0 || mode == 1 || mode == 2 || mode == 11) return Layout::Mono;
  if (mode == 3 || mode == 4 || mode == 5 || mode == 10) return Layout::Stereo;
  return Layout::Multi;
}
constexpr Filter filterOf(int32_t mode) {
  if (mode >= 9) return Filter::MultiMode;
  constexpr Filter byRest[3] = {Filter::None, Filter::Svf12, Filter::Ladder};
  return byRest[mode % 3];
}

template <Kind K, Layout L, Filter F, int N>
struct KernelPolicy {
  static constexpr bool group = K == Kind::Group;
  static constexpr bool compact =
      K == Kind::Compact12dB || K == Kind::Compact12dBSends || K == Kind::CompactLadder || K == Kind::CompactMultiMode;
  static constexpr bool raw = K == Kind::Raw || K == Kind::RawSends;
  static constexpr bool oneRow = K == Kind::OneRow || K == Kind::OneRowSends;
  // Raw and one-row voices play the plain frame: fixed pitch with the bend, no filter.
  static constexpr bool plain = raw || oneRow;
  static constexpr bool drive = group;
  static constexpr bool glide = group;
  static constexpr bool rows = group || compact;
  static constexpr bool resetEnvelopeSlots = group;
  static constexpr bool refreshValues = group || oneRow || (compact && N > 0);
  // LFO 1 and the step envelope: compact functions run them only for their rows.
  static constexpr bool lfo1 = group || (compact && N > 0);
  static constexpr bool modulatedPitch = group || compact;
  static constexpr bool sampleOut = group || compact;
  static constexpr bool filtered = F != Filter::None;
  // Sends: 1 always, 0 by the voice's flag, -1 never.
  static constexpr int sends = (K == Kind::Compact12dBSends || K == Kind::RawSends || K == Kind::OneRowSends) ? 1
                               : (K == Kind::Compact12dB || K == Kind::Raw || K == Kind::OneRow)            ? -1
                                                                                                             : 0;
  static_assert(!plain || (F == Filter::None && N <= 1), "raw and one-row voices run no filter and one row at most");
  static_assert(!compact || N <= 2, "compact functions carry two rows at most");
  static constexpr int32_t channels(int32_t count) {
    if constexpr (L == Layout::Mono) return 1;
    else if constexpr (L == Layout::Stereo) return 2;
    else return count;
  }
};

// What one call works from, set up before its first frame.
struct CallState {
  const float* noise = nullptr;
  const float* lfo1 = nullptr;
  const float* lfo2 = nullptr;
  const float* env1 = nullptr;
  const float* step = nullptr;
  const float* amp = nullptr;
  // The amplitude envelope holds one level for the whole call (amp is then null).
  float ampLevel = 0.0f;
  const float* shaper = nullptr;
  float driveAccumulatorGain = 0.0f;
  float driveDryGain = 0.0f;
  float driveShapeGain = 0.0f;
  float driveWetGain = 0.0f;
  int32_t quality = 1;
  bool driveOn = false;
};

// ---- Frame stages ----------------------------------------------------------------------

// One channel's value between frame k and k+1 (q points to frame k; stride floats a frame).
inline float interpolate(const float* q, int32_t stride, float d, int32_t quality, float ad) noexcept {
  const float q0 = q[0], q1 = q[stride], q2 = q[2 * stride];
  if (quality == 0) return static_cast<float>(double(q0) + double(d) * (double(q1) - double(q0)) + double(ad));
  const float a = static_cast<float>((double(d) - 1.0) * 0.5);
  const float b = static_cast<float>(double(d) - 2.0);
  if (quality == 2) {
    const float q3 = q[3 * stride];
    const float c = static_cast<float>(double(a) * double(b) * (1.0 / 3.0));
    const float e3 = static_cast<float>(double(d) - 3.0);
    const float e = static_cast<float>(double(d) * double(e3));
    return static_cast<float>(0.5 * double(q1) * double(e) * double(b) - double(q0) * double(c) * double(e3) -
                              double(q2) * double(a) * double(e) + double(q3) * double(c) * double(d) + double(ad));
  }
  return static_cast<float>(double(d) * (double(q2) * double(a) - double(q1) * double(b)) +
                            double(b) * double(q0) * double(a) + double(ad));
}

// Both channels of a stereo frame (q points to frame k's left sample), one lane each: every
// lane repeats interpolate's double operations in its order, so each value is bit for bit the same.
inline void interpolateStereo(const float* q, float d, int32_t quality, float ad, float* y) noexcept {
  const auto frame = [q](int32_t f) {
    return _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(q + 2 * f))));
  };
  const __m128d q0 = frame(0), q1 = frame(1), q2 = frame(2);
  const __m128d vd = _mm_set1_pd(double(d)), vad = _mm_set1_pd(double(ad));
  __m128d r;
  if (quality == 0) {
    r = _mm_add_pd(_mm_add_pd(q0, _mm_mul_pd(vd, _mm_sub_pd(q1, q0))), vad);
  } else {
    const float a = static_cast<float>((double(d) - 1.0) * 0.5);
    const float b = static_cast<float>(double(d) - 2.0);
    const __m128d va = _mm_set1_pd(double(a)), vb = _mm_set1_pd(double(b));
    if (quality == 2) {
      const __m128d q3 = frame(3);
      const __m128d vc = _mm_set1_pd(double(static_cast<float>(double(a) * double(b) * (1.0 / 3.0))));
      const float e3 = static_cast<float>(double(d) - 3.0);
      const __m128d ve3 = _mm_set1_pd(double(e3));
      const __m128d ve = _mm_set1_pd(double(static_cast<float>(double(d) * double(e3))));
      r = _mm_mul_pd(_mm_mul_pd(_mm_mul_pd(_mm_set1_pd(0.5), q1), ve), vb);
      r = _mm_sub_pd(r, _mm_mul_pd(_mm_mul_pd(q0, vc), ve3));
      r = _mm_sub_pd(r, _mm_mul_pd(_mm_mul_pd(q2, va), ve));
      r = _mm_add_pd(r, _mm_mul_pd(_mm_mul_pd(q3, vc), vd));
      r = _mm_add_pd(r, vad);
    } else {
      r = _mm_mul_pd(vd, _mm_sub_pd(_mm_mul_pd(q2, va), _mm_mul_pd(q1, vb)));
      r = _mm_add_pd(_mm_add_pd(r, _mm_mul_pd(_mm_mul_pd(vb, q0), va)), vad);
    }
  }
  _mm_storel_pi(reinterpret_cast<__m64*>(y), _mm_cvtpd_ps(r));
}

// The slewed level moving toward the call's target by at most the slew step's curve.
inline float slew(float target, float state, float r) noexcept {
  if (target == state) return target;
  const double t = target, s = state;
  if (t > s + r) {
    const double d = t - s;
    return static_cast<float>(d > 1.2857 ? s + 0.1 : s + d * (double(r) * (4.5 - 3.5 * d)));
  }
  if (t < s - r) {
    const double d = s - t;
    return static_cast<float>(d > 1.2857 ? s - 0.1 : s - d * (double(r) * (4.5 - 3.5 * d)));
  }
  return target;
}

inline float driveSample(float x, const CallState& cs, float& accumulator) noexcept {
  // The low 12 bits of the floor: an input beyond -1..1 wraps around the table, and a
  // non-finite one (INT32_MIN) lands on entry 0.
  const int32_t index = floorToInt(static_cast<float>((double(x) + 1.0) * 2046.0 + 1.0)) & 4095;
  const float s = cs.shaper[index];
  accumulator = static_cast<float>(double(s) + 0.996 * double(accumulator));
  return static_cast<float>(double(cs.driveWetGain) *
                                (double(cs.driveAccumulatorGain) * double(accumulator) + double(cs.driveShapeGain) * double(s)) +
                            double(cs.driveDryGain) * double(x));
}

// Moves the read window on by one 128-frame unit: the guard frames past its end become its
// start and the stream fills the rest.
inline void refill(SamplerVoice& v, int32_t channels, int32_t guard) noexcept {
  constexpr int32_t unit = SamplerVoice::kBlockFrames;
  v.streamFrame += unit;
  // A few floats, a unit apart (never overlapping): a call to the library's copy would cost
  // more than the copy.
  float* const window = v.sampleBuffer;
  for (int32_t i = 0, n = guard * channels; i < n; ++i) window[i] = window[unit * channels + i];
  v.readStream(v.sampleBuffer + guard * channels, v.streamFrame, unit);
}

// The advance of a frame whose pitch slot holds `pitchModulation`.
inline float modulatedAdvance(const SamplerVoice& v, float pitchModulation) noexcept {
  const float a = static_cast<float>(
      double(pitchToRatio(static_cast<float>(double(pitchModulation) + double(v.basePitch)))) * double(v.rateScale));
  return a == a ? std::min(a, 128.0f) : 1.0f;
}

// ---- Per-call set-up --------------------------------------------------------------------

// A note-off left for the render call: the rows on the release scale first (group and compact
// functions), then the envelope's release, and the slew as fast as what remains of it (a
// stolen voice has had its fast release already).
template <class P>
void deferredRelease(SamplerVoice& v, int32_t flags) noexcept {
  v.clearFlags(SamplerVoice::kDeferredRelease);
  if (!(flags & SamplerVoice::kStopRequested)) {
    if constexpr (P::rows) {
      if (v.modFlags & Zone::kRenderReleaseScale) {
        v.evaluateRows();
        v.ampEnvelope.setReleaseScale(v.releaseScaleModulation);
      }
    }
    v.ampEnvelope.release(false);
  }
  const SamplerEngine& e = *v.engine;
  const double slewTime = std::min(v.ampEnvelope.remainingTime(), double(e.smoothTime));
  v.smoothCoeff = static_cast<float>(1.0 / (slewTime * e.sampleRate));
}

// Where a caller that renders the frames later (the side-by-side voices) wants the call's
// filled rows instead of the engine's shared ones; a null row keeps the engine's.
struct CallRows {
  float* amp = nullptr;
  float* env1 = nullptr;
  float* lfo1 = nullptr;
  float* step = nullptr;
  // A caller that reads held envelope levels itself (the side-by-side voices): an envelope
  // that holds its level all call leaves its row unfilled (amp or env1 null).
  bool holdLevels = false;
  // The caller fills LFO 1's row itself, after the set-up (the rate is set here).
  bool lfo1Later = false;
};

template <class P>
CallState setUpCall(SamplerVoice& v, int32_t frames, bool first, const CallRows& rows = {}) noexcept {
  SamplerEngine& e = *v.engine;
  const Zone& z = *v.zone;
  CallState cs;
  const int32_t flags = v.getFlags();
  if constexpr (P::drive) {
    // Held until the call ends (renderKernel), so an edit never refills the table read here.
    const float g = z.playingFatness();
    cs.shaper = z.beginFatnessRead();
    cs.driveOn = g > 0.001f && (z.zoneFlags & Zone::kDcfBypass) == 0 && cs.shaper;
    cs.driveAccumulatorGain = static_cast<float>(0.025 * g);
    cs.driveDryGain = static_cast<float>(1.0 - g);
    cs.driveShapeGain = static_cast<float>((1.0 - g) + 0.5);
    cs.driveWetGain = static_cast<float>(0.5 * g);
  }
  // The loop the stream plays may carry a pitch of its own.
  const double loopPitch = SampleStreamHandle::pitchOffset(v.streamHandle);
  if constexpr (P::plain) {
    // The wheel bends raw and one-row voices by a sixth of an octave each way.
    constexpr float kSixth = static_cast<float>(1.0 / 6.0);
    v.basePitch = static_cast<float>(((loopPitch + v.pitchBend * double(kSixth)) + double(v.pitchOctaves)) +
                                     e.masterPitch);
  } else {
    v.basePitch = static_cast<float>((loopPitch + double(v.pitchOctaves)) + e.masterPitch);
  }
  v.rateScale = static_cast<float>(e.stepScale * z.rateRatio);
  v.frameStep = v.lastStep.get({v.basePitch, v.rateScale}, [&] {
    const float step = static_cast<float>(double(pitchToRatio(v.basePitch)) * double(v.rateScale));
    // One refill a frame at most: a larger step would read past the window.
    return step == step ? std::min(step, 128.0f) : 1.0f;
  });
  cs.quality = e.quality;
  if constexpr (P::filtered) {
    v.cutoffScale = static_cast<float>(e.inverseSpeed);
    v.env1Depth = static_cast<float>(2.0 * double(z.dcfAmount) - 1.0);
  }
  if constexpr (P::resetEnvelopeSlots) {
    v.env1Value = 0.0f;
    v.ampEnvelopeValue = 1.0f;
  }
  const double renderRate = e.sampleRate * e.speed;
  const double tempo = v.tempo();
  if constexpr (P::group) {
    if (v.modFlags & kModNoise) {
      v.noise.fill(e.modBuffer, frames);
      cs.noise = e.modBuffer;
    }
    if (v.modFlags & kModLfo2) {
      if (z.lfo2Sync == 0.0f) v.lfo2.setFreeRate(double(z.lfo2Frequency) * e.stepScale * 10.0);
      else v.lfo2.setRate(1.0 - double(z.lfo2Frequency), tempo, renderRate);
      v.lfo2.fill(e.modBuffer + 2 * frames, frames);
      cs.lfo2 = e.modBuffer + 2 * frames;
    }
  }
  if constexpr (P::lfo1) {
    if (v.modFlags & kModLfo1) {
      if (z.lfo1Sync == 0.0f) v.lfo1.setFreeRate(double(z.lfo1Frequency) * e.stepScale * 30.0);
      else v.lfo1.setRate(1.0 - double(z.lfo1Frequency), tempo, renderRate);
      float* row = rows.lfo1 ? rows.lfo1 : e.modBuffer + frames;
      if (!rows.lfo1Later) v.lfo1.fill(row, frames);
      cs.lfo1 = row;
    }
    if (v.modFlags & kModStepEnvelope) {
      v.stepEnvelope.setTempo(tempo);
      v.stepEnvelope.setSampleRate(renderRate);
      float* row = rows.step ? rows.step : e.stepBuffer;
      v.stepEnvelope.process(row, frames);
      cs.step = row;
    }
  }
  if constexpr (P::rows) {
    cs.env1 = e.env1Idle;
    if (flags & SamplerVoice::kFilterEnvelope) {
      v.filterEnvelope.tempo = tempo;
      v.filterEnvelope.sampleRate = renderRate;
      float* row = rows.env1 ? rows.env1 : e.env1Buffer;
      float level = 0.0f;
      if (rows.holdLevels && v.filterEnvelope.holdsLevel(level)) {
        cs.env1 = nullptr;
      } else {
        v.filterEnvelope.process(row, frames);
        cs.env1 = row;
      }
    }
  }
  cs.amp = e.env2Idle;
  if (flags & SamplerVoice::kAmpEnvelope) {
    v.ampEnvelope.tempo = tempo;
    v.ampEnvelope.sampleRate = renderRate;
    if (flags & SamplerVoice::kDeferredRelease) deferredRelease<P>(v, flags);
    // The first block of a modulated voice runs the envelope after its scales are set.
    float* row = rows.amp ? rows.amp : e.env2Buffer;
    cs.amp = row;
    // A caller's row (the side-by-side voices) is filled unless the caller reads held levels;
    // the kernel's own takes the sustain level as it stands.
    if (P::plain || !first) {
      if ((!rows.amp || rows.holdLevels) && v.ampEnvelope.holdsLevel(cs.ampLevel)) cs.amp = nullptr;
      else v.ampEnvelope.process(row, frames);
    }
  }
  // The call's level targets; velocity, master and zone levels in double.
  const SamplerVoice::LevelInputs in{z.outputGain,     v.zoneGain,          v.levelScale,
                                    z.velocityAmount, v.filterGainLeft,    v.filterGainRight,
                                    e.blockMasterVolume(), v.velocity, z.pan};
  const SamplerVoice::BlockGains gains = v.lastGains.get(in, [&] {
    const double vel = in.velocity;
    const double level = double(in.outputGain) * in.masterVolume * double(in.zoneGain) * double(in.levelScale) *
                         (1.0 - (1.0 - vel * vel) * double(in.velocityAmount));
    return SamplerVoice::BlockGains{
        static_cast<float>(level * double(in.filterGainLeft) * (1.0 - in.pan)),
        static_cast<float>(double(static_cast<float>(level)) * double(in.filterGainRight) * in.pan)};
  });
  v.blockGainLeft = gains.left;
  v.blockGainRight = gains.right;
  if constexpr (P::refreshValues) v.updateModValues();
  return cs;
}

// The frame's level product and pan from the rows (1 and 0 without them).
struct LevelFactors {
  double m = 1.0;
  double pan = 0.0;
};

template <class P>
LevelFactors levelFactors(const SamplerVoice& v) noexcept {
  LevelFactors f;
  if constexpr (P::rows || P::oneRow) {
    const float lm = static_cast<float>(1.0 + double(v.levelModulation));
    const float lm2 = static_cast<float>(1.0 + double(v.levelModulation2));
    f.m = double(lm) * double(lm2);
  }
  if constexpr (P::rows) f.pan = v.panModulation;
  return f;
}

// The filter's controls as they stand: first block and control steps.
template <Filter F>
void steerFilter(SamplerVoice& v, int32_t objects) noexcept {
  if constexpr (F == Filter::Svf12) updateSvfControls(v);
  else if constexpr (F == Filter::Ladder) ladderControlStep(v);
  else if constexpr (F == Filter::MultiMode) {
    const float hz = multiModeCutoff(v), q = multiModeResonance(v);
    for (int32_t c = 0; c < objects; ++c) steerMultiMode(v.filters[c], hz, q);
  }
}

// The frame's sources from the call's filled rows (frame 0's also before the first block's
// row evaluation).
template <class P>
void takeFrameSources(SamplerVoice& v, const CallState& cs, int32_t i, int32_t flags) noexcept {
  if constexpr (P::group) {
    if (cs.noise) v.noiseValue = cs.noise[i];
    v.lfo2Value = cs.lfo2 ? cs.lfo2[i] : 0.0f;
    v.env1Value = cs.env1[i];
  } else if constexpr (P::compact) {
    if (flags & SamplerVoice::kFilterEnvelope) v.env1Value = cs.env1[i];
  }
  if constexpr (P::lfo1) {
    v.lfo1Value = cs.lfo1 ? cs.lfo1[i] : 0.0f;
    if (cs.step) v.stepEnvelopeValue = cs.step[i];
  }
}

// First call of a note (the block entry has already cleared the first-block flag and started
// the amplitude envelope). Modulated voices evaluate their rows, set the envelope's scales and
// start it again unless a note-off came first, then start their levels and filter from what
// the rows give; raw and one-row voices start at the call's targets.
template <class P, Filter F>
void firstBlock(SamplerVoice& v, const CallState& cs, int32_t frames, int32_t flags, int32_t objects) noexcept {
  if constexpr (P::plain) {
    v.levelLeft = v.blockGainLeft;
    v.levelRight = v.blockGainRight;
  } else {
    // A first call of no frames has no frame 0 to take.
    if (frames > 0) takeFrameSources<P>(v, cs, 0, flags);
    v.levelModulation = v.levelModulation2 = 0.0f;
    v.evaluateRows();
    if (flags & SamplerVoice::kAmpEnvelope) {
      if (v.modFlags & Zone::kRenderAttackScale) v.ampEnvelope.setAttackScale(v.attackScaleModulation);
      if (v.modFlags & Zone::kRenderReleaseScale) v.ampEnvelope.setReleaseScale(v.releaseScaleModulation);
      if (v.ampEnvelope.getState() != MultiPointEnvelopeGenerator::Releasing) v.ampEnvelope.start(0);
      v.ampEnvelope.process(v.engine->env2Buffer, frames);
      if (frames > 0) v.ampEnvelopeValue = v.engine->env2Buffer[0];
      v.evaluateRows();
    }
    if constexpr (P::filtered) v.meterCounter = 0;
    const LevelFactors f = levelFactors<P>(v);
    v.levelLeft = static_cast<float>(f.m * (1.0 - f.pan) * double(v.blockGainLeft));
    v.levelRight = static_cast<float>(f.m * (1.0 + f.pan) * double(v.blockGainRight));
    if constexpr (F == Filter::Ladder) {
      updateLadderControls(v);
      updateLadderCoefficients(v);
    } else if constexpr (F == Filter::MultiMode) {
      const float hz = multiModeCutoff(v), q = multiModeResonance(v);
      for (int32_t c = 0; c < objects; ++c) {
        v.filters[c].setCutoff(hz);
        v.filters[c].setResonance(q);
        v.filters[c].reset();
      }
    } else {
      steerFilter<F>(v, objects);
    }
  }
}

// ---- The kernel -------------------------------------------------------------------------

template <Kind K, Layout L, Filter F, int N, int32_t Routine>
void renderFrames(SamplerVoice& v, float* const* out, int32_t frames, const CallState& cs, bool first,
                  int32_t flags) noexcept;

template <Kind K, Layout L, Filter F, int N, int32_t Routine = kAnyRoutine>
void renderKernel(SamplerVoice& v, float* const* out, int32_t frames) noexcept {
  using P = KernelPolicy<K, L, F, N>;
  if constexpr (F == Filter::MultiMode && Routine == kAnyRoutine) {
    // The vendor filter's frame routine, chosen once a call: its instance inlines in the loop.
    const int32_t r = commonRoutine(v, L == Layout::Multi ? v.channelCount : 1);
    if (r != kAnyRoutine) {
      MultiModeFilter::withRoutine(r, [&](auto R) { renderKernel<K, L, F, N, decltype(R)::value>(v, out, frames); });
      return;
    }
  }
  // The engine hands out pieces of its block size and the scratch rows are that long: a longer
  // call would write past them, so it plays nothing and leaves the voice as it was.
  if (frames > v.engine->blockSize) [[unlikely]]
    return;
  const bool first = v.firstCall;
  const int32_t flags = v.getFlags();
  const CallState cs = setUpCall<P>(v, frames, first);
  renderFrames<K, L, F, N, Routine>(v, out, frames, cs, first, flags);
}

// The call after its set-up: the first block's start, the frames and the end.
template <Kind K, Layout L, Filter F, int N, int32_t Routine>
void renderFrames(SamplerVoice& v, float* const* out, int32_t frames, const CallState& cs, bool first,
                  int32_t flags) noexcept {
  using P = KernelPolicy<K, L, F, N>;
  const Zone& callZone = *v.zone;
  const int32_t n = P::channels(v.channelCount);
  // The vendor filter: one object for one or two channels, one a channel above.
  const int32_t objects = L == Layout::Multi ? n : 1;
  if (first) firstBlock<P, F>(v, cs, frames, flags, objects);
  const int32_t guard = v.engine->guardFrames;
  const float ad = v.antiDenormal;
  const float r = v.smoothCoeff;
  const bool sends = P::sends > 0 || (P::sends == 0 && (v.modFlags & SamplerVoice::kRenderSends));
  float p = v.readPosition;
  float peak = static_cast<float>(v.level);
  // Without rows the level factors, so the targets, hold for the whole call.
  constexpr bool fixedTargets = (P::rows && N == 0) || P::raw;
  LevelFactors callFactors;
  if constexpr (P::rows && N == 0) callFactors.pan = v.panModulation;
  const float callLeft = static_cast<float>(callFactors.m * (1.0 - callFactors.pan) * double(v.blockGainLeft));
  const float callRight = static_cast<float>(callFactors.m * (1.0 + callFactors.pan) * double(v.blockGainRight));
  // The slew states and the control counter stay in registers; the output stores could alias them.
  float levelLeft = v.levelLeft, levelRight = v.levelRight;
  int32_t meterCounter = v.meterCounter;
  // Targets the levels already hold stay reached: the slew would return them every frame.
  const bool settled = fixedTargets && levelLeft == callLeft && (L == Layout::Multi || levelRight == callRight);
  if (settled && frames > 0) {
    levelLeft = callLeft;
    if constexpr (L != Layout::Multi) levelRight = callRight;
  }
  // No rows and no glide: the pitch and level slots are 0 for every frame and nothing but the
  // advance reads them, so they are cleared once and the advance is the call's.
  constexpr bool emptyRows = P::rows && N == 0 && !P::glide;
  // Rows read the envelope's value as a source every frame; without them it is stored at the end.
  constexpr bool envelopeRead = (P::rows && N > 0) || P::oneRow;
  // A held level reads as a row of one value: the frame's index masked to 0, no branch.
  const float* const ampRow = cs.amp ? cs.amp : &cs.ampLevel;
  const int32_t ampMask = cs.amp ? -1 : 0;
  float adv = v.frameStep;
  [[maybe_unused]] bool pitchEveryFrame = false;
  if constexpr (P::modulatedPitch) {
    if (v.modFlags & kModPitch) {
      if constexpr (emptyRows) {
        adv = modulatedAdvance(v, 0.0f);
      } else {
        pitchEveryFrame = true;
      }
    }
  }
  if constexpr (emptyRows) {
    if (frames > 0) v.pitchModulation = v.levelModulation = v.levelModulation2 = 0.0f;
  }
  // The vendor filter of one or two channels runs on its frame state in locals, which the bus
  // stores cannot alias (they may not be marked __restrict: a one-output host gives a voice
  // one buffer for both sides). The window's address and the quality are fixed for the call.
  constexpr bool localFilter = F == Filter::MultiMode && L != Layout::Multi && Routine != kAnyRoutine;
  [[maybe_unused]] MultiModeFilter::FrameState filterState;
  if constexpr (localFilter) filterState = v.filters[0].frameState();
  // The 12 dB and ladder filters of one or two channels likewise.
  constexpr bool localStages = (F == Filter::Svf12 || F == Filter::Ladder) && L != Layout::Multi;
  [[maybe_unused]] LocalStages<F == Filter::Ladder> stages;
  if constexpr (localStages) stages.take(v, n);
  float* const window = v.sampleBuffer;
  const int32_t quality = cs.quality;
  for (int32_t i = 0; i < frames; ++i) {
    if (p >= 128.0f) {
      refill(v, n, guard);
      p = p - 128.0f;
    }
    const int32_t k = floorToInt(p);
    // Frame sources, rows and glide.
    takeFrameSources<P>(v, cs, i, flags);
    // Raw voices keep the envelope to themselves; the others publish it as a row source.
    const float envelope = ampRow[i & ampMask];
    if constexpr (envelopeRead) v.ampEnvelopeValue = envelope;
    if constexpr (P::rows && !emptyRows) rowStep<N>(v);
    else if constexpr (P::oneRow) {
      v.levelModulation = v.levelModulation2 = 0.0f;
      *v.rowDestination[0] = static_cast<float>(rowValue<0>(v));
    }
    if constexpr (P::glide) {
      if (v.pitchGlideStep != 0.0f) {
        if (v.pitchGlideDistance > v.pitchGlideValue)
          v.pitchGlideValue = static_cast<float>(double(v.pitchGlideValue) + double(v.pitchGlideStep));
        v.pitchModulation = static_cast<float>(double(v.pitchModulation) + double(v.pitchGlideSign) * double(v.pitchGlideValue));
      }
    }
    // Gains.
    const LevelFactors lf = fixedTargets ? callFactors : levelFactors<P>(v);
    const float targetLeft =
        fixedTargets ? callLeft : static_cast<float>(lf.m * (1.0 - lf.pan) * double(v.blockGainLeft));
    const float targetRight =
        fixedTargets ? callRight : static_cast<float>(lf.m * (1.0 + lf.pan) * double(v.blockGainRight));
    if (!settled) {
      levelLeft = slew(targetLeft, levelLeft, r);
      // Three and more channels take one level, the left side's.
      if constexpr (L != Layout::Multi) levelRight = slew(targetRight, levelRight, r);
    }
    const float leftGain = levelLeft * envelope;
    const float rightGain = levelRight * envelope;
    // Control step: the counter runs 0..32, so steps fall on frames 32, 65, 98, ...
    if constexpr (P::filtered) {
      if (meterCounter++ > 31) {
        meterCounter = 0;
        // Three and more channels: the group steps the first object here and every object
        // again before its channel; the compact functions only there.
        steerFilter<F>(v, L != Layout::Multi ? 1 : (P::group ? 1 : 0));
        if constexpr (localFilter) v.filters[0].refresh(filterState);
        if constexpr (localStages) stages.coefficients(v);
      }
    }
    // Reading.
    const float d = p - static_cast<float>(k);
    float y[SamplerVoice::kMaxChannels];
    if constexpr (L == Layout::Stereo) interpolateStereo(window + k * 2, d, quality, ad, y);
    else
      for (int32_t c = 0; c < n; ++c) y[c] = interpolate(window + k * n + c, n, d, quality, ad);
    if constexpr (P::drive) {
      if (cs.driveOn)
        for (int32_t c = 0; c < n; ++c) y[c] = driveSample(y[c], cs, v.fatnessState[c]);
    }
    // Filter.
    if constexpr (localStages) {
      for (int32_t c = 0; c < n; ++c) y[c] = stages.frame(c, y[c]);
    } else if constexpr (F == Filter::Svf12) {
      for (int32_t c = 0; c < n; ++c) y[c] = svfFrame(v.svf[c], y[c], v.svfF, v.svfQ, v.filterTap[c]);
    } else if constexpr (F == Filter::Ladder) {
      for (int32_t c = 0; c < n; ++c)
        y[c] = ladderFrame(v.ladder[c], y[c], v.ladderFeedbackGain, v.ladderPole, v.ladderGain);
    } else if constexpr (F == Filter::MultiMode) {
      if constexpr (L == Layout::Mono) {
        if constexpr (localFilter) v.filters[0].processMonoIn<Routine>(filterState, y[0]);
        else multiModeMono<Routine>(v.filters[0], y[0]);
      } else if constexpr (L == Layout::Stereo) {
        if constexpr (localFilter) v.filters[0].processStereoIn<Routine>(filterState, y[0], y[1]);
        else multiModeStereo<Routine>(v.filters[0], y[0], y[1]);
      } else {
        if (meterCounter == 0) {
          const float hz = multiModeCutoff(v), q = multiModeResonance(v);
          for (int32_t c = 0; c < n; ++c) steerMultiMode(v.filters[c], hz, q);
        }
        for (int32_t c = 0; c < n; ++c) multiModeMono<Routine>(v.filters[c], y[c]);
      }
    }
    // Outputs, and the loudness the stealing rules compare: signed, every frame, in channel
    // order (left then right for one and two channels).
    float oL, oR;
    if constexpr (L == Layout::Multi) {
      for (int32_t c = 0; c < n; ++c) {
        // The group keeps its last channel as the row source (the last store wins); the compact
        // functions none. Stored here rather than as y[n - 1] after the loop, which GCC takes
        // for a read it cannot prove written.
        if constexpr (P::group) v.sampleOut = y[c];
        y[c] = y[c] * leftGain;
        if (y[c] > peak) peak = y[c];
        out[c][i] += y[c];
      }
      // Only the first two channels feed the sends.
      oL = y[0];
      oR = y[1];
    } else {
      if constexpr (P::sampleOut) {
        if constexpr (K == Kind::CompactLadder && L == Layout::Mono)
          v.sampleOut = static_cast<float>(2.0 * lf.m * double(y[0]));
        else
          v.sampleOut = y[0];
      }
      oL = y[0] * leftGain;
      oR = y[L == Layout::Mono ? 0 : 1] * rightGain;
      if (oL > peak) peak = oL;
      if (oR > peak) peak = oR;
      out[0][i] += oL;
      out[1][i] += oR;
    }
    if (sends) {
      const float* levels = v.zone->sendLevels;
      for (int32_t s = 0; s < 4 && levels; ++s) {
        const float g = levels[s];
        v.sendChannels[2 * s][v.blockOffset + i] += g * oL;
        v.sendChannels[2 * s + 1][v.blockOffset + i] += g * oR;
      }
    }
    // Advance.
    if constexpr (P::modulatedPitch && !emptyRows) {
      if (pitchEveryFrame) adv = modulatedAdvance(v, v.pitchModulation);
    }
    p = p + adv;
  }
  if constexpr (localFilter) v.filters[0].endFrames(filterState);
  if constexpr (localStages) stages.give(v, n);
  if constexpr (!P::raw && !envelopeRead) {
    if (frames > 0) v.ampEnvelopeValue = ampRow[(frames - 1) & ampMask];
  }
  v.readPosition = p;
  v.level = peak;
  v.levelLeft = levelLeft;
  v.levelRight = levelRight;
  v.meterCounter = meterCounter;
  if constexpr (P::drive) callZone.endFatnessRead();
  if (v.streamAtEnd() || v.ampEnvelope.isIdle()) v.finish();
}

// The group member of a filter mode and row count: the mode gives the layout and the filter.
template <int32_t Mode, int32_t Rows>
inline constexpr RenderFunction renderMode = &renderKernel<Kind::Group, layoutOf(Mode), filterOf(Mode), Rows>;

// The functions this build fills in: every group member and every special.
const RenderTable& kernelRenderTable() noexcept;
// The instance a special function runs for a layout and row count (null: not built).
RenderFunction specialMember(int32_t special, Layout layout, int32_t rows) noexcept;
// What the instrument calls once its engine exists.
void installKernel(SamplerEngine& engine) noexcept;

}  // namespace render
