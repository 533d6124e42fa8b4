// The block reads four samples a step on the baseline instruction set, which has no byte
// shuffle: the bytes move by shifts and masks.
#include <emmintrin.h>

#include <atomic>

#include "engine/audiofile/IntFloatLanesKernel.h"

namespace intfloat_lanes {
namespace {

struct Sse2Ops {
  using V = __m128;
  using I = __m128i;
  static constexpr int32_t kLanes = 4;
  static V set1(float x) noexcept { return _mm_set1_ps(x); }
  static V mul(V a, V b) noexcept { return _mm_mul_ps(a, b); }
  static V toFloat(I x) noexcept { return _mm_cvtepi32_ps(x); }
  static void storeu(float* x, V v) noexcept { _mm_storeu_ps(x, v); }
  template <int32_t Bits, bool Big>
  static I ints(const uint8_t* p) noexcept {
    if constexpr (Bits == 16) {
      __m128i x = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
      if constexpr (Big) x = _mm_or_si128(_mm_slli_epi16(x, 8), _mm_srli_epi16(x, 8));
      // Each 16-bit value into the top of a 32-bit lane, then shifted down with its sign.
      return _mm_srai_epi32(_mm_unpacklo_epi16(x, x), 16);
    } else {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      // Lane k: sample k's three bytes in its low bytes (and one byte of the next above them).
      const __m128i a = _mm_unpacklo_epi32(x, _mm_srli_si128(x, 3));
      const __m128i b = _mm_unpacklo_epi32(_mm_srli_si128(x, 6), _mm_srli_si128(x, 9));
      __m128i v = _mm_unpacklo_epi64(a, b);
      if constexpr (Big) {
        // b0 b1 b2 to b0 << 24 | b1 << 16 | b2 << 8.
        const __m128i low = _mm_set1_epi32(0xFF), second = _mm_set1_epi32(0xFF00);
        v = _mm_or_si128(_mm_or_si128(_mm_slli_epi32(_mm_and_si128(v, low), 24), _mm_slli_epi32(_mm_and_si128(v, second), 8)),
                         _mm_and_si128(_mm_srli_epi32(v, 8), second));
      } else {
        v = _mm_slli_epi32(v, 8);
      }
      return _mm_srai_epi32(v, 8);
    }
  }
  template <bool Big>
  static V f32(const uint8_t* p) noexcept {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    if constexpr (Big) {
      // The two halves of each lane swapped, then the two bytes of each half.
      x = _mm_shufflehi_epi16(_mm_shufflelo_epi16(x, 0xB1), 0xB1);
      x = _mm_or_si128(_mm_slli_epi16(x, 8), _mm_srli_epi16(x, 8));
    }
    return _mm_castsi128_ps(x);
  }
  // Two registers of left-right pairs into one of left samples and one of right ones.
  static void split(V a, V b, V& left, V& right) noexcept {
    left = _mm_shuffle_ps(a, b, 0x88);
    right = _mm_shuffle_ps(a, b, 0xDD);
  }
};

std::atomic<int32_t> forced{static_cast<int32_t>(Lanes::kAuto)};

}  // namespace

const Reads& baselineReads() noexcept {
  static const Reads reads = readsOf<Sse2Ops>();
  return reads;
}

bool avx2Available() noexcept { return __builtin_cpu_supports("avx2"); }

void forceLanes(Lanes lanes) noexcept { forced.store(static_cast<int32_t>(lanes), std::memory_order_relaxed); }

const Reads* activeReads() noexcept {
  switch (static_cast<Lanes>(forced.load(std::memory_order_relaxed))) {
    case Lanes::kScalar: return nullptr;
    case Lanes::kBaseline: return &baselineReads();
    case Lanes::kAvx2: return avx2Available() ? &avx2Reads() : nullptr;
    default: {
      static const Reads* const detected = avx2Available() ? &avx2Reads() : &baselineReads();
      return detected;
    }
  }
}

}  // namespace intfloat_lanes
