// The render table filled from the kernel template: each group entry is the instance for its
// filter mode's layout and filter and its row count; each special entry picks its instance by
// the voice's channel count and row count. The instances come from RenderMembers*.cpp.
#include <cstddef>
#include <utility>

#include "engine/render/RenderMembers.h"
#include "engine/render/VoiceBatch.h"

namespace render {
namespace {

struct KernelTables {
  RenderTable table;
  SpecialMembers specials{};
};

constexpr Layout layoutOfChannels(int32_t channels) {
  return channels == 1 ? Layout::Mono : (channels == 2 ? Layout::Stereo : Layout::Multi);
}

// The named special function: its instance for the voice's channels and rows.
template <int32_t Special>
void special(SamplerVoice& v, float* const* buses, int32_t frames) noexcept {
  const RenderFunction f = specialMember(Special, layoutOfChannels(v.channelCount), v.activeRowCount);
  if (f) f(v, buses, frames);
  else v.finish();
}

template <int32_t... S>
void fillSpecials(RenderTable& table, std::integer_sequence<int32_t, S...>) {
  ((table.special[S] = &special<S>), ...);
}

template <Filter F>
void fillFilter(KernelTables& k) noexcept {
  fillMembers<F, Layout::Mono>(k.table, k.specials);
  fillMembers<F, Layout::Stereo>(k.table, k.specials);
  fillMembers<F, Layout::Multi>(k.table, k.specials);
}

// Made on the first call, which installing the kernel makes before any voice plays.
const KernelTables& kernelTables() noexcept {
  static const KernelTables tables = [] {
    KernelTables k;
    fillFilter<Filter::None>(k);
    fillFilter<Filter::Svf12>(k);
    fillFilter<Filter::Ladder>(k);
    fillFilter<Filter::MultiMode>(k);
    fillSpecials(k.table, std::make_integer_sequence<int32_t, RenderTable::kSpecialCount>{});
    k.table.handlesRelease = true;
    k.table.hold = &holdVoice;
    k.table.renderHeld = &renderHeldVoices;
    return k;
  }();
  return tables;
}

}  // namespace

RenderFunction specialMember(int32_t special, Layout layout, int32_t rows) noexcept {
  if (special < 0 || special >= RenderTable::kSpecialCount || rows < 0 || rows >= kSpecialRows) return nullptr;
  return kernelTables().specials[specialIndex(special, layout, rows)];
}

const RenderTable& kernelRenderTable() noexcept { return kernelTables().table; }

void installKernel(SamplerEngine& engine) noexcept { engine.setRenderTable(&kernelRenderTable()); }

}  // namespace render
