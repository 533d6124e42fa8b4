// The side-by-side path of modulated compact voices (VoiceBatch.h's other lane loop): the
// ladder's and the 12 dB filter's compact functions with their rows, filter envelope, moving
// levels and pitch. VoiceBatch.cpp's hold tries it for the voices its steady path declines.
#pragma once

#include <cstdint>

#include <emmintrin.h>

#include "engine/render/VoiceLanes.h"
#include "engine/voice/SamplerEngine.h"
#include "engine/voice/SamplerVoice.h"

namespace render {

// HeldVoices::path: the steady calls (held gains and coefficients) or the modulated ones.
inline constexpr int32_t kHeldSteady = 0;
inline constexpr int32_t kHeldModulated = 1;

using LaneLoop = void (*)(LaneCall&) noexcept;
// The lane loop chosen (null: every voice by the kernel).
LaneLoop chosenLaneLoop() noexcept;

// Holds a whole-block call of a modulated compact voice (false: not one the lanes take).
bool holdModulated(SamplerVoice& voice, float** outputs, int32_t frames) noexcept;
void renderHeldModulated(SamplerEngine& engine) noexcept;

// A channel's 12 dB filter into its lane and back.
inline void takeStateVariable(LaneVoice& l, const SamplerVoice& v, int32_t channel) noexcept {
  const StateVariableChannel& s = v.svf[channel];
  l.coefficient[0] = v.svfF;
  l.coefficient[1] = v.svfQ;
  l.state[0] = s.notch;
  l.state[1] = s.highPass;
  l.state[2] = s.bandPass;
  l.state[3] = s.lowPass;
  l.tap = v.filterTap[channel];
}
inline void giveStateVariable(const LaneVoice& l, SamplerVoice& v, int32_t channel) noexcept {
  StateVariableChannel& s = v.svf[channel];
  s.notch = l.state[0];
  s.highPass = l.state[1];
  s.bandPass = l.state[2];
  s.lowPass = l.state[3];
}

// One voice's frames into its two buses in frame order, with its peak (signed, left then
// right): the kernel's additions four frames at a time. `four(i)` gives frames i..i+3 of both
// sides, `one(i)` frame i; each the kernel's products.
template <class Four, class One>
float addToBusPair(float* out0, float* out1, int32_t frames, float peak, Four&& four, One&& one) noexcept {
  __m128 top = _mm_set1_ps(peak);
  int32_t i = 0;
  for (; i + 4 <= frames; i += 4) {
    __m128 l, r;
    four(i, l, r);
    // max(o, top) is "o > top ? o : top", the kernel's test, lane by lane.
    top = _mm_max_ps(l, top);
    top = _mm_max_ps(r, top);
    _mm_storeu_ps(out0 + i, _mm_add_ps(_mm_loadu_ps(out0 + i), l));
    _mm_storeu_ps(out1 + i, _mm_add_ps(_mm_loadu_ps(out1 + i), r));
  }
  alignas(16) float lanes[4];
  _mm_store_ps(lanes, top);
  for (const float x : lanes)
    if (x > peak) peak = x;
  for (; i < frames; ++i) {
    float l, r;
    one(i, l, r);
    if (l > peak) peak = l;
    if (r > peak) peak = r;
    out0[i] += l;
    out1[i] += r;
  }
  return peak;
}

}  // namespace render
