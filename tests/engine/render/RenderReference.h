// The slow scalar reference every render test compares the kernel with: plain loops, no
// templates, written from the renderer's description rather than from the kernel.
#pragma once

#include <cstdint>

class SamplerVoice;

namespace render_reference {

// Renders like the unfiltered group member without rows (mono, stereo or multichannel by the
// voice's channel count) into its buses and ends the voice as the kernel would.
void renderGroupPlain(SamplerVoice& v, float* const* buses, int32_t frames) noexcept;

// The stages on their own.
float interpolate(const float* frames, int32_t stride, float d, int32_t quality, float antiDenormal);
float slew(float target, float state, float step);
float drive(float x, const float* table, float amount, float& feedback);

}  // namespace render_reference
