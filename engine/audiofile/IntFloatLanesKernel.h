// The block reads of IntFloatLanes.h over a vector width: included by its two instances only.
// Its content has internal linkage, so the AVX2 instance's code stays its own.
#pragma once

#include <cstdint>

#include "engine/audiofile/IntFloatLanes.h"

namespace intfloat_lanes {
namespace {

// A stored format's lanes: its width, the bytes a decode reads past its samples, and the
// decode of Ops::kLanes samples to scaled floats (Ops::ints gives the integers).
template <int32_t Bits, bool Big>
struct IntFormat {
  static constexpr int64_t kBytes = Bits / 8;
  // 24-bit data: sixteen-byte loads of twelve bytes.
  static constexpr int64_t kOverread = Bits == 24 ? 4 : 0;
  template <class Ops>
  static typename Ops::V decode(const uint8_t* p) noexcept {
    return Ops::mul(Ops::toFloat(Ops::template ints<Bits, Big>(p)), Ops::set1(1.0f / float(1 << (Bits - 1))));
  }
};
template <bool Big>
struct F32 {
  static constexpr int64_t kBytes = 4;
  static constexpr int64_t kOverread = 0;
  template <class Ops>
  static typename Ops::V decode(const uint8_t* p) noexcept {
    return Ops::template f32<Big>(p);
  }
};

// A step reads W samples a channel and, at most, kOverread bytes more: it runs only while they
// all lie inside the source's count.
template <class Ops, class Fmt>
int64_t monoLanes(const uint8_t* p, float* out, int64_t count, float gain) noexcept {
  constexpr int64_t W = Ops::kLanes;
  const typename Ops::V g = Ops::set1(gain);
  int64_t i = 0;
  for (; (count - i) * Fmt::kBytes >= W * Fmt::kBytes + Fmt::kOverread; i += W, p += W * Fmt::kBytes)
    Ops::storeu(out + i, Ops::mul(g, Fmt::template decode<Ops>(p)));
  return i;
}

template <class Ops, class Fmt>
int64_t splitLanes(const uint8_t* p, float* left, float* right, int64_t count, float gainL, float gainR) noexcept {
  constexpr int64_t W = Ops::kLanes;
  constexpr int64_t stride = 2 * Fmt::kBytes;
  const typename Ops::V gl = Ops::set1(gainL), gr = Ops::set1(gainR);
  int64_t i = 0;
  for (; (count - i) * stride >= W * stride + Fmt::kOverread; i += W, p += W * stride) {
    typename Ops::V l, r;
    Ops::split(Fmt::template decode<Ops>(p), Fmt::template decode<Ops>(p + W * Fmt::kBytes), l, r);
    Ops::storeu(left + i, Ops::mul(gl, l));
    Ops::storeu(right + i, Ops::mul(gr, r));
  }
  return i;
}

template <class Ops>
Reads readsOf() noexcept {
  using S16LE = IntFormat<16, false>;
  using S16BE = IntFormat<16, true>;
  using S24LE = IntFormat<24, false>;
  using S24BE = IntFormat<24, true>;
  return {{&monoLanes<Ops, S16LE>, &monoLanes<Ops, S16BE>, &monoLanes<Ops, S24LE>, &monoLanes<Ops, S24BE>,
           &monoLanes<Ops, F32<false>>, &monoLanes<Ops, F32<true>>},
          {&splitLanes<Ops, S16LE>, &splitLanes<Ops, S16BE>, &splitLanes<Ops, S24LE>, &splitLanes<Ops, S24BE>,
           &splitLanes<Ops, F32<false>>, &splitLanes<Ops, F32<true>>}};
}

}  // namespace
}  // namespace intfloat_lanes
