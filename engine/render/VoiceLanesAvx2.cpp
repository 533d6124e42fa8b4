// The lane loop eight voices at a time. This file alone is built with -mavx2 (and, like the
// rest of the library, without contracted multiply-adds); it runs only where the processor
// reports AVX2.
#include <immintrin.h>

#include "engine/render/VoiceLanesKernel.h"

namespace render {
namespace {

// The frame loop's per-frame steps are forced inline: with one loop a filter and a layout,
// the compiler would otherwise call the larger ones.
struct Avx2Ops {
  using V = __m256;
  static constexpr int32_t kLanes = 8;
  static V load(const float* x) noexcept { return _mm256_load_ps(x); }
  static void store(float* x, V v) noexcept { _mm256_store_ps(x, v); }
  static void storeu(float* x, V v) noexcept { _mm256_storeu_ps(x, v); }
  static V set1(float x) noexcept { return _mm256_set1_ps(x); }
  static V add(V a, V b) noexcept { return _mm256_add_ps(a, b); }
  static V sub(V a, V b) noexcept { return _mm256_sub_ps(a, b); }
  static V mul(V a, V b) noexcept { return _mm256_mul_ps(a, b); }
  static V min(V a, V b) noexcept { return _mm256_min_ps(a, b); }
  static V max(V a, V b) noexcept { return _mm256_max_ps(a, b); }
  static V atLeast(V a, V b) noexcept { return _mm256_cmp_ps(a, b, _CMP_GE_OQ); }
  static V andMask(V m, V x) noexcept { return _mm256_and_ps(m, x); }
  // a where the mask is set, else b.
  static V select(V m, V a, V b) noexcept { return _mm256_blendv_ps(b, a, m); }
  static int32_t mask(V m) noexcept { return _mm256_movemask_ps(m); }
  [[gnu::always_inline]] static void floorLanes(V p, int32_t* k, V& kf) noexcept {
    const __m256i t = _mm256_cvttps_epi32(p);
    const __m256i f = _mm256_add_epi32(t, _mm256_castps_si256(_mm256_cmp_ps(_mm256_cvtepi32_ps(t), p, _CMP_GT_OQ)));
    _mm256_store_si256(reinterpret_cast<__m256i*>(k), f);
    kf = _mm256_cvtepi32_ps(f);
  }
  // Four frames of each lane from one load, two lanes a register, and a 4x4 transpose per half.
  [[gnu::always_inline]] static void loadPoints(float* const* w, const int32_t* k, V& q0, V& q1, V& q2) noexcept {
    const auto pair = [&](int32_t lo, int32_t hi) {
      return _mm256_set_m128(_mm_loadu_ps(w[hi] + k[hi]), _mm_loadu_ps(w[lo] + k[lo]));
    };
    const __m256 r0 = pair(0, 4), r1 = pair(1, 5), r2 = pair(2, 6), r3 = pair(3, 7);
    const __m256 t0 = _mm256_unpacklo_ps(r0, r1), t1 = _mm256_unpacklo_ps(r2, r3);
    const __m256 t2 = _mm256_unpackhi_ps(r0, r1), t3 = _mm256_unpackhi_ps(r2, r3);
    q0 = _mm256_shuffle_ps(t0, t1, 0x44);
    q1 = _mm256_shuffle_ps(t0, t1, 0xEE);
    q2 = _mm256_shuffle_ps(t2, t3, 0x44);
  }
  // Eight frames of eight lanes (frame-major at x) into the lanes' rows from frame `at`.
  [[gnu::always_inline]] static void transposeOut(const float* x, float* const* rows, int32_t real, int32_t at) noexcept {
    __m256 r[8];
    for (int32_t u = 0; u < 8; ++u) r[u] = _mm256_loadu_ps(x + 8 * u);
    const __m256 t0 = _mm256_unpacklo_ps(r[0], r[1]), t1 = _mm256_unpackhi_ps(r[0], r[1]);
    const __m256 t2 = _mm256_unpacklo_ps(r[2], r[3]), t3 = _mm256_unpackhi_ps(r[2], r[3]);
    const __m256 t4 = _mm256_unpacklo_ps(r[4], r[5]), t5 = _mm256_unpackhi_ps(r[4], r[5]);
    const __m256 t6 = _mm256_unpacklo_ps(r[6], r[7]), t7 = _mm256_unpackhi_ps(r[6], r[7]);
    const __m256 u0 = _mm256_shuffle_ps(t0, t2, 0x44), u1 = _mm256_shuffle_ps(t0, t2, 0xEE);
    const __m256 u2 = _mm256_shuffle_ps(t1, t3, 0x44), u3 = _mm256_shuffle_ps(t1, t3, 0xEE);
    const __m256 u4 = _mm256_shuffle_ps(t4, t6, 0x44), u5 = _mm256_shuffle_ps(t4, t6, 0xEE);
    const __m256 u6 = _mm256_shuffle_ps(t5, t7, 0x44), u7 = _mm256_shuffle_ps(t5, t7, 0xEE);
    r[0] = _mm256_permute2f128_ps(u0, u4, 0x20);
    r[1] = _mm256_permute2f128_ps(u1, u5, 0x20);
    r[2] = _mm256_permute2f128_ps(u2, u6, 0x20);
    r[3] = _mm256_permute2f128_ps(u3, u7, 0x20);
    r[4] = _mm256_permute2f128_ps(u0, u4, 0x31);
    r[5] = _mm256_permute2f128_ps(u1, u5, 0x31);
    r[6] = _mm256_permute2f128_ps(u2, u6, 0x31);
    r[7] = _mm256_permute2f128_ps(u3, u7, 0x31);
    for (int32_t j = 0; j < real; ++j) _mm256_storeu_ps(rows[j] + at, r[j]);
  }
  [[gnu::always_inline]] static __m256d half(__m256d d, __m256d q0, __m256d q1, __m256d q2, __m256d ad) noexcept {
    const __m256d a =
        _mm256_cvtps_pd(_mm256_cvtpd_ps(_mm256_mul_pd(_mm256_sub_pd(d, _mm256_set1_pd(1.0)), _mm256_set1_pd(0.5))));
    const __m256d b = _mm256_cvtps_pd(_mm256_cvtpd_ps(_mm256_sub_pd(d, _mm256_set1_pd(2.0))));
    const __m256d x = _mm256_sub_pd(_mm256_mul_pd(q2, a), _mm256_mul_pd(q1, b));
    return _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(d, x), _mm256_mul_pd(_mm256_mul_pd(b, q0), a)), ad);
  }
  [[gnu::always_inline]] static V interpolate3(V q0, V q1, V q2, V d, V ad) noexcept {
    const auto lo = [](V x) { return _mm256_cvtps_pd(_mm256_castps256_ps128(x)); };
    const auto hi = [](V x) { return _mm256_cvtps_pd(_mm256_extractf128_ps(x, 1)); };
    const __m128 l = _mm256_cvtpd_ps(half(lo(d), lo(q0), lo(q1), lo(q2), lo(ad)));
    const __m128 h = _mm256_cvtpd_ps(half(hi(d), hi(q0), hi(q1), hi(q2), hi(ad)));
    return _mm256_set_m128(h, l);
  }
};

}  // namespace

void runLanesAvx2(LaneCall& call) noexcept { runLanes<Avx2Ops>(call); }

}  // namespace render
