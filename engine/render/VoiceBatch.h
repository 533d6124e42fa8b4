// Whole-block calls of the default zone's renderer played side by side: the block loop holds up
// to sixteen consecutive voices that qualify (eight of two channels; a group is of one layout)
// and renders them in SIMD lanes (VoiceLanes.h), which also add them to their buses; a voice
// that does not qualify renders the held ones first and then itself by the kernel, so the buses
// receive every voice's additions in voice order. Both paths leave the same state, so a voice
// may go either way at any call.
#pragma once

#include <cstdint>

#include "engine/voice/SamplerEngine.h"

namespace render {

// Which lane loop the held voices run: chosen once by the processor (AVX-512, AVX2 or the
// baseline); tests and benchmarks may force one, or none (every voice by the kernel).
enum class SideBySide : int32_t { kAuto = 0, kOff, kBaseline, kAvx2, kAvx512 };
void forceSideBySide(SideBySide mode) noexcept;
bool avx2Available() noexcept;
bool avx512Available() noexcept;

// The render table's hold and renderHeld.
bool holdVoice(SamplerVoice& voice, float** outputs, int32_t frames) noexcept;
void renderHeldVoices(SamplerEngine& engine) noexcept;

}  // namespace render
