// The block reads eight samples a step. This file alone is built with -mavx2 (and without
// contracted multiply-adds); it runs only where the processor reports AVX2.
#include <immintrin.h>

#include "engine/audiofile/IntFloatLanesKernel.h"

namespace intfloat_lanes {
namespace {

struct Avx2Ops {
  using V = __m256;
  using I = __m256i;
  static constexpr int32_t kLanes = 8;
  static V set1(float x) noexcept { return _mm256_set1_ps(x); }
  static V mul(V a, V b) noexcept { return _mm256_mul_ps(a, b); }
  static V toFloat(I x) noexcept { return _mm256_cvtepi32_ps(x); }
  static void storeu(float* x, V v) noexcept { _mm256_storeu_ps(x, v); }
  template <int32_t Bits, bool Big>
  static I ints(const uint8_t* p) noexcept {
    if constexpr (Bits == 16) {
      __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      if constexpr (Big) x = _mm_shuffle_epi8(x, _mm_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14));
      return _mm256_cvtepi16_epi32(x);
    } else {
      // Four samples a half, from twelve bytes each; every sample's bytes to the top of its lane.
      const __m256i x = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(p + 12), reinterpret_cast<const __m128i*>(p));
      const __m256i order = Big ? _mm256_setr_epi8(-1, 2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1, 2, 1, 0, -1,
                                                    5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9)
                                : _mm256_setr_epi8(-1, 0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0, 1, 2, -1,
                                                    3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11);
      return _mm256_srai_epi32(_mm256_shuffle_epi8(x, order), 8);
    }
  }
  template <bool Big>
  static V f32(const uint8_t* p) noexcept {
    __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    if constexpr (Big)
      x = _mm256_shuffle_epi8(x, _mm256_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12, 3, 2, 1, 0, 7,
                                                   6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12));
    return _mm256_castsi256_ps(x);
  }
  // The shuffle works within halves (left samples 0 1 4 5 | 2 3 6 7); the permute puts them in order.
  static void split(V a, V b, V& left, V& right) noexcept {
    const auto inOrder = [](V x) { return _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(x), 0xD8)); };
    left = inOrder(_mm256_shuffle_ps(a, b, 0x88));
    right = inOrder(_mm256_shuffle_ps(a, b, 0xDD));
  }
};

}  // namespace

const Reads& avx2Reads() noexcept {
  static const Reads reads = readsOf<Avx2Ops>();
  return reads;
}

}  // namespace intfloat_lanes
