// The kernel's instances that fill the render table, by filter and layout. Each filter's
// instances are compiled in a file of their own (RenderMembers*.cpp; the vendor filter's, the
// heaviest, in one a layout), so the files build side by side; the declarations below keep
// every other file from instantiating them again.
#pragma once

#include <array>
#include <cstddef>
#include <utility>

#include "engine/render/RenderKernel.h"

namespace render {

inline constexpr int32_t kLayouts = 3;
inline constexpr int32_t kSpecialRows = 3;
// The instances of the special functions by [special][layout][rows]; null where the special
// takes no such row count.
using SpecialMembers = std::array<RenderFunction, RenderTable::kSpecialCount * kLayouts * kSpecialRows>;

constexpr size_t specialIndex(int32_t special, Layout layout, int32_t rows) {
  return size_t((special * kLayouts + static_cast<int32_t>(layout)) * kSpecialRows + rows);
}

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

template <Filter F, Layout L, int32_t Mode, int32_t... Rows>
void fillGroupMembers(RenderTable& table, std::integer_sequence<int32_t, Rows...>) noexcept {
  if constexpr (filterOf(Mode) == F && layoutOf(Mode) == L) ((table.group[Mode][Rows] = renderMode<Mode, Rows>), ...);
}

template <Filter F, Layout L, int32_t Special, int32_t Rows>
void fillSpecialMember(SpecialMembers& specials) noexcept {
  constexpr SpecialShape s = shapeOf(Special);
  if constexpr (s.filter == F && Rows >= s.minRows && Rows <= s.maxRows)
    specials[specialIndex(Special, L, Rows)] = &renderKernel<s.kind, L, F, Rows>;
}

template <Filter F, Layout L, int32_t Special, int32_t... Rows>
void fillSpecialMembers(SpecialMembers& specials, std::integer_sequence<int32_t, Rows...>) noexcept {
  (fillSpecialMember<F, L, Special, Rows>(specials), ...);
}

// Puts the group members and special instances of the filter and layout into their entries.
template <Filter F, Layout L>
void fillMembers(RenderTable& table, SpecialMembers& specials) noexcept {
  [&]<int32_t... Modes>(std::integer_sequence<int32_t, Modes...>) {
    (fillGroupMembers<F, L, Modes>(table, std::make_integer_sequence<int32_t, RenderTable::kRowCounts>{}), ...);
  }(std::make_integer_sequence<int32_t, RenderTable::kFilterModes>{});
  [&]<int32_t... S>(std::integer_sequence<int32_t, S...>) {
    (fillSpecialMembers<F, L, S>(specials, std::make_integer_sequence<int32_t, kSpecialRows>{}), ...);
  }(std::make_integer_sequence<int32_t, RenderTable::kSpecialCount>{});
}

extern template void fillMembers<Filter::None, Layout::Mono>(RenderTable&, SpecialMembers&) noexcept;
extern template void fillMembers<Filter::None, Layout::Stereo>(RenderTable&, SpecialMembers&) noexcept;
extern template void fillMembers<Filter::None, Layout::Multi>(RenderTable&, SpecialMembers&) noexcept;
extern template void fillMembers<Filter::Svf12, Layout::Mono>(RenderTable&, SpecialMembers&) noexcept;
extern template void fillMembers<Filter::Svf12, Layout::Stereo>(RenderTable&, SpecialMembers&) noexcept;
extern template void fillMembers<Filter::Svf12, Layout::Multi>(RenderTable&, SpecialMembers&) noexcept;
extern template void fillMembers<Filter::Ladder, Layout::Mono>(RenderTable&, SpecialMembers&) noexcept;
extern template void fillMembers<Filter::Ladder, Layout::Stereo>(RenderTable&, SpecialMembers&) noexcept;
extern template void fillMembers<Filter::Ladder, Layout::Multi>(RenderTable&, SpecialMembers&) noexcept;
extern template void fillMembers<Filter::MultiMode, Layout::Mono>(RenderTable&, SpecialMembers&) noexcept;
extern template void fillMembers<Filter::MultiMode, Layout::Stereo>(RenderTable&, SpecialMembers&) noexcept;
extern template void fillMembers<Filter::MultiMode, Layout::Multi>(RenderTable&, SpecialMembers&) noexcept;

}  // namespace render
