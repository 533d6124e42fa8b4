// What several render test files share: a rig whose zone plays the plain group member through
// the kernel, and the twin table, whose functions play one zone's voices through the reference
// and every other zone's through the kernel.
#pragma once

#include <cstdint>
#include <utility>

#include "engine/render/RenderKernel.h"
#include "tests/engine/render/RenderReference.h"
#include "tests/engine/voice/EngineFixtures.h"

namespace render_rigs {

// One zone of the plain group member (no filter, no envelope, no special renderer) playing
// through the kernel; with `distinct`, the sample's channels play different tones.
struct KernelRig : engine_fixtures::EngineRig {
  explicit KernelRig(int32_t frames, int32_t channels = 1, int32_t outputs = 2, bool distinct = false)
      : EngineRig(16, outputs) {
    zone = addZone(0, 127, frames, channels, distinct);
    if (!zone) return;
    zone->dcfActive = 0;
    zone->renderFlags = 0;
    zone->dcaEnvActive = 0;
    zone->setDcfBypass(true);
    zone->computeFilterMode();
    render::installKernel(*engine);
    bind();
  }
  Zone* zone = nullptr;
};

// ---- Twin voices: the reference zone through the reference, the others through the kernel ----

inline const Zone* referenceZone = nullptr;

constexpr render_reference::FilterStage stageOf(render::Filter f) {
  using render_reference::FilterStage;
  switch (f) {
    case render::Filter::Svf12: return FilterStage::Svf;
    case render::Filter::Ladder: return FilterStage::Ladder;
    case render::Filter::MultiMode: return FilterStage::MultiMode;
    default: return FilterStage::None;
  }
}

constexpr render_reference::Renderer referenceOfSpecial(int32_t s) {
  using render_reference::FilterStage;
  using render_reference::Frame;
  using render_reference::Sends;
  switch (s) {
    case RenderTable::kRaw: return {Frame::Raw, FilterStage::None, Sends::Never};
    case RenderTable::kRawSends: return {Frame::Raw, FilterStage::None, Sends::Always};
    case RenderTable::kCompactMultiMode: return {Frame::Compact, FilterStage::MultiMode, Sends::ByFlag};
    case RenderTable::kCompact12dB: return {Frame::Compact, FilterStage::Svf, Sends::Never};
    case RenderTable::kCompact12dBSends: return {Frame::Compact, FilterStage::Svf, Sends::Always};
    case RenderTable::kCompactLadder: return {Frame::Compact, FilterStage::Ladder, Sends::ByFlag};
    case RenderTable::kOneRow: return {Frame::OneRow, FilterStage::None, Sends::Never};
    default: return {Frame::OneRow, FilterStage::None, Sends::Always};
  }
}

template <int32_t Mode, int32_t Rows>
void groupTwin(SamplerVoice& v, float* const* buses, int32_t frames) noexcept {
  using render_reference::Frame;
  using render_reference::Sends;
  if (v.zone == referenceZone)
    render_reference::render(v, buses, frames, {Frame::Group, stageOf(render::filterOf(Mode)), Sends::ByFlag});
  else if (RenderFunction f = render::kernelRenderTable().group[Mode][Rows])
    f(v, buses, frames);
  else
    v.finish();
}

template <int32_t Special>
void specialTwin(SamplerVoice& v, float* const* buses, int32_t frames) noexcept {
  if (v.zone == referenceZone)
    render_reference::render(v, buses, frames, referenceOfSpecial(Special));
  else
    render::kernelRenderTable().special[Special](v, buses, frames);
}

template <int32_t Mode, int32_t... Rows>
void fillTwinGroup(RenderTable& t, std::integer_sequence<int32_t, Rows...>) {
  ((t.group[Mode][Rows] = &groupTwin<Mode, Rows>), ...);
}
template <int32_t... Modes>
void fillTwinGroups(RenderTable& t, std::integer_sequence<int32_t, Modes...>) {
  (fillTwinGroup<Modes>(t, std::make_integer_sequence<int32_t, RenderTable::kRowCounts>{}), ...);
}
template <int32_t... S>
void fillTwinSpecials(RenderTable& t, std::integer_sequence<int32_t, S...>) {
  ((t.special[S] = &specialTwin<S>), ...);
}

inline const RenderTable& twinTable() {
  static const RenderTable table = [] {
    RenderTable t;
    fillTwinGroups(t, std::make_integer_sequence<int32_t, RenderTable::kFilterModes>{});
    fillTwinSpecials(t, std::make_integer_sequence<int32_t, RenderTable::kSpecialCount>{});
    t.handlesRelease = true;
    return t;
  }();
  return table;
}

}  // namespace render_rigs
