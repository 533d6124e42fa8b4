// The per-frame row step of a member with N rows, folded at compile time: row 0 assigns its
// destination, rows 1..N-1 add to theirs after those were cleared. No loop, no count test.
#pragma once

#include <cstddef>
#include <utility>

#include "engine/voice/SamplerVoice.h"

namespace render {

// Amount read as 0..1 and mapped to -1..1, times the source; each slot read when its row is
// reached, so a row sees what earlier rows of the frame wrote.
template <std::size_t J>
inline double rowValue(const SamplerVoice& v) noexcept {
  return (2.0 * double(*v.rowAmount[J]) - 1.0) * double(*v.rowSource[J]);
}

template <std::size_t J>
inline void clearLaterRow(SamplerVoice& v) noexcept {
  if constexpr (J > 0) *v.rowDestination[J] = 0.0f;
}

template <std::size_t J>
inline void runRow(SamplerVoice& v) noexcept {
  if constexpr (J == 0) *v.rowDestination[0] = static_cast<float>(rowValue<0>(v));
  else *v.rowDestination[J] = static_cast<float>(double(*v.rowDestination[J]) + rowValue<J>(v));
}

// The pitch and both level slots start every frame at 0; then the rows.
template <std::size_t... J>
inline void rowStep(SamplerVoice& v, std::index_sequence<J...>) noexcept {
  v.pitchModulation = v.levelModulation = v.levelModulation2 = 0.0f;
  (clearLaterRow<J>(v), ...);
  (runRow<J>(v), ...);
}

template <int N>
inline void rowStep(SamplerVoice& v) noexcept {
  rowStep(v, std::make_index_sequence<std::size_t(N)>{});
}

}  // namespace render
