// The render table filled from the kernel template: each group entry is the instance for its
// filter mode's layout and filter and its row count; each special entry picks its instance by
// the voice's channel count and row count.
#include <array>
#include <cstddef>

#include "engine/render/RenderKernel.h"

namespace render {
namespace {

template <Kind K, Layout L, Filter F, int N>
constexpr RenderFunction member() {
  return &renderKernel<K, L, F, N>;
}

// ---- Groups: [filter mode][rows] ----

template <int32_t Mode, int32_t... Rows>
void fillGroup(RenderTable& table, std::integer_sequence<int32_t, Rows...>) {
  ((table.group[Mode][Rows] = renderMode<Mode, Rows>), ...);
}

template <int32_t... Modes>
void fillGroups(RenderTable& table, std::integer_sequence<int32_t, Modes...>) {
  (fillGroup<Modes>(table, std::make_integer_sequence<int32_t, RenderTable::kRowCounts>{}), ...);
}

// ---- Specials: [special][layout][rows] ----

struct SpecialShape {
  Kind kind;
  Filter filter;
  int32_t minRows;
  int32_t maxRows;
};

constexpr SpecialShape shapeOf(int32_t special) {
  switch (special) {
    case RenderTable::kRaw: return {Kind::Raw, Filter::None, 0, 0};
    case RenderTable::kRawSends: return {Kind::RawSends, Filter::None, 0, 0};
    case RenderTable::kCompactMultiMode: return {Kind::CompactMultiMode, Filter::MultiMode, 0, 2};
    case RenderTable::kCompact12dB: return {Kind::Compact12dB, Filter::Svf12, 0, 2};
    case RenderTable::kCompact12dBSends: return {Kind::Compact12dBSends, Filter::Svf12, 0, 2};
    case RenderTable::kCompactLadder: return {Kind::CompactLadder, Filter::Ladder, 0, 2};
    case RenderTable::kOneRow: return {Kind::OneRow, Filter::None, 1, 1};
    default: return {Kind::OneRowSends, Filter::None, 1, 1};
  }
}

constexpr int32_t kLayouts = 3;
constexpr int32_t kSpecialRows = 3;
using SpecialMembers = std::array<RenderFunction, RenderTable::kSpecialCount * kLayouts * kSpecialRows>;

template <std::size_t I>
constexpr RenderFunction specialAt() {
  constexpr int32_t special = int32_t(I) / (kLayouts * kSpecialRows);
  constexpr Layout layout = static_cast<Layout>((int32_t(I) / kSpecialRows) % kLayouts);
  constexpr int32_t rows = int32_t(I) % kSpecialRows;
  constexpr SpecialShape s = shapeOf(special);
  if constexpr (rows < s.minRows || rows > s.maxRows) return nullptr;
  else return member<s.kind, layout, s.filter, rows>();
}

template <std::size_t... I>
constexpr SpecialMembers makeSpecials(std::index_sequence<I...>) {
  return SpecialMembers{specialAt<I>()...};
}

constexpr SpecialMembers kSpecials = makeSpecials(std::make_index_sequence<std::tuple_size_v<SpecialMembers>>{});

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

}  // namespace

RenderFunction specialMember(int32_t special, Layout layout, int32_t rows) noexcept {
  if (special < 0 || special >= RenderTable::kSpecialCount || rows < 0 || rows >= kSpecialRows) return nullptr;
  return kSpecials[size_t((special * kLayouts + static_cast<int32_t>(layout)) * kSpecialRows + rows)];
}

const RenderTable& kernelRenderTable() noexcept {
  static const RenderTable table = [] {
    RenderTable t;
    fillGroups(t, std::make_integer_sequence<int32_t, RenderTable::kFilterModes>{});
    fillSpecials(t, std::make_integer_sequence<int32_t, RenderTable::kSpecialCount>{});
    t.handlesRelease = true;
    return t;
  }();
  return table;
}

void installKernel(SamplerEngine& engine) noexcept { engine.setRenderTable(&kernelRenderTable()); }

}  // namespace render
