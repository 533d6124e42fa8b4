// The slow scalar reference every render test compares the kernel with: plain loops, no
// templates, written from the renderer's description rather than from the kernel.
#pragma once

#include <cstdint>

class SamplerVoice;

namespace render_reference {

// What a render function is: which frame it plays, its filter, whether it feeds the sends.
enum class Frame { Group, Compact, OneRow, Raw };
enum class FilterStage { None, Svf, Ladder, MultiMode };
enum class Sends { ByFlag, Always, Never };
struct Renderer {
  Frame frame;
  FilterStage filter;
  Sends sends;
};

// Any render function, with the rows the voice resolved; it runs a deferred release itself
// unless the block entry has.
void render(SamplerVoice& v, float* const* buses, int32_t frames, const Renderer& r) noexcept;

// The unfiltered group member: render() with the group frame, no filter, sends by the flag.
void renderGroupPlain(SamplerVoice& v, float* const* buses, int32_t frames) noexcept;

// The stages on their own.
float interpolate(const float* frames, int32_t stride, float d, int32_t quality, float antiDenormal);
float slew(float target, float state, float step);
float drive(float x, const float* table, float amount, float& feedback);

}  // namespace render_reference
