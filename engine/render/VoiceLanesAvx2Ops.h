// The AVX2 lane operations, for the instances built with AVX2 (and with AVX-512 beside it):
// included by their files only. Internal linkage keeps each instance's code its own.
#pragma once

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
  static V loadu(const float* x) noexcept { return _mm256_loadu_ps(x); }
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
    const auto pair = [&](int32_t lo, int32_t hi) __attribute__((always_inline)) {
      return _mm256_set_m128(_mm_loadu_ps(w[hi] + k[hi]), _mm_loadu_ps(w[lo] + k[lo]));
    };
    const __m256 r0 = pair(0, 4), r1 = pair(1, 5), r2 = pair(2, 6), r3 = pair(3, 7);
    const __m256 t0 = _mm256_unpacklo_ps(r0, r1), t1 = _mm256_unpacklo_ps(r2, r3);
    const __m256 t2 = _mm256_unpackhi_ps(r0, r1), t3 = _mm256_unpackhi_ps(r2, r3);
    q0 = _mm256_shuffle_ps(t0, t1, 0x44);
    q1 = _mm256_shuffle_ps(t0, t1, 0xEE);
    q2 = _mm256_shuffle_ps(t2, t3, 0x44);
  }
  // An 8x8 block from rows to columns: r0..r7 in, the columns out through `put(u, column)`.
  // Registers throughout (an array would go through the stack, and its stores would not
  // forward to the wider loads the compiler merges them into).
  template <class Put>
  [[gnu::always_inline]] static void transpose(V r0, V r1, V r2, V r3, V r4, V r5, V r6, V r7, Put&& put) noexcept {
    const __m256 t0 = _mm256_unpacklo_ps(r0, r1), t1 = _mm256_unpackhi_ps(r0, r1);
    const __m256 t2 = _mm256_unpacklo_ps(r2, r3), t3 = _mm256_unpackhi_ps(r2, r3);
    const __m256 t4 = _mm256_unpacklo_ps(r4, r5), t5 = _mm256_unpackhi_ps(r4, r5);
    const __m256 t6 = _mm256_unpacklo_ps(r6, r7), t7 = _mm256_unpackhi_ps(r6, r7);
    const __m256 u0 = _mm256_shuffle_ps(t0, t2, 0x44), u1 = _mm256_shuffle_ps(t0, t2, 0xEE);
    const __m256 u2 = _mm256_shuffle_ps(t1, t3, 0x44), u3 = _mm256_shuffle_ps(t1, t3, 0xEE);
    const __m256 u4 = _mm256_shuffle_ps(t4, t6, 0x44), u5 = _mm256_shuffle_ps(t4, t6, 0xEE);
    const __m256 u6 = _mm256_shuffle_ps(t5, t7, 0x44), u7 = _mm256_shuffle_ps(t5, t7, 0xEE);
    put(0, _mm256_permute2f128_ps(u0, u4, 0x20));
    put(1, _mm256_permute2f128_ps(u1, u5, 0x20));
    put(2, _mm256_permute2f128_ps(u2, u6, 0x20));
    put(3, _mm256_permute2f128_ps(u3, u7, 0x20));
    put(4, _mm256_permute2f128_ps(u0, u4, 0x31));
    put(5, _mm256_permute2f128_ps(u1, u5, 0x31));
    put(6, _mm256_permute2f128_ps(u2, u6, 0x31));
    put(7, _mm256_permute2f128_ps(u3, u7, 0x31));
  }
  // Eight frames of eight lanes (frame-major at x) into the lanes' rows from frame `at`.
  [[gnu::always_inline]] static void transposeOut(const float* x, float* const* rows, int32_t real, int32_t at) noexcept {
    const auto in = [x](int32_t u) { return _mm256_loadu_ps(x + 8 * u); };
    transpose(in(0), in(1), in(2), in(3), in(4), in(5), in(6), in(7), [&](int32_t j, V column) {
      if (j < real) _mm256_storeu_ps(rows[j] + at, column);
    });
  }
  // Eight frames of eight lanes (frame-major at x) as each lane's eight frames, lane by lane.
  template <class Put>
  [[gnu::always_inline]] static void columns(const float* x, Put&& put) noexcept {
    const auto in = [x](int32_t u) __attribute__((always_inline)) { return _mm256_load_ps(x + 8 * u); };
    transpose(in(0), in(1), in(2), in(3), in(4), in(5), in(6), in(7), put);
  }
  // The reverse: eight frames from frame `at` of the eight lanes' rows, frame-major at x.
  [[gnu::always_inline]] static void transposeIn(const float* const* rows, int32_t at, float* x) noexcept {
    const auto in = [&](int32_t j) { return _mm256_loadu_ps(rows[j] + at); };
    transpose(in(0), in(1), in(2), in(3), in(4), in(5), in(6), in(7),
              [x](int32_t u, V column) { _mm256_storeu_ps(x + 8 * u, column); });
  }
  // Frames k, k+1 and k+2 of four two-channel voices (lanes 2v and 2v+1 each, reading from
  // the left lane's window): both channels of a frame from one load.
  [[gnu::always_inline]] static void loadStereoPoints(float* const* w, const int32_t* k, V& q0, V& q1, V& q2) noexcept {
    const auto two = [&](int32_t v) __attribute__((always_inline)) { return _mm_loadu_ps(w[2 * v] + 2 * k[2 * v]); };
    const auto third = [&](int32_t v) __attribute__((always_inline)) {
      return _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(w[2 * v] + 2 * k[2 * v] + 4)));
    };
    const __m128 a0 = two(0), a1 = two(1), a2 = two(2), a3 = two(3);
    const __m128 b0 = third(0), b1 = third(1), b2 = third(2), b3 = third(3);
    q0 = _mm256_set_m128(_mm_movelh_ps(a2, a3), _mm_movelh_ps(a0, a1));
    q1 = _mm256_set_m128(_mm_movehl_ps(a3, a2), _mm_movehl_ps(a1, a0));
    q2 = _mm256_set_m128(_mm_movelh_ps(b2, b3), _mm_movelh_ps(b0, b1));
  }
  // PitchTables::pitchToRatio lane by lane: the rising table at and above 0, else the falling
  // one; the last entry from 65536 steps on, entry 0 for NaN.
  [[gnu::always_inline]] static V pitchRatios(V octaves, const float* up, const float* down) noexcept {
    const V rising = _mm256_cmp_ps(octaves, _mm256_setzero_ps(), _CMP_GE_OQ);
    const auto steps = [](V x) {
      const __m256d c = _mm256_set1_pd(5461.333333333333);
      return _mm256_set_m128(_mm256_cvtpd_ps(_mm256_mul_pd(_mm256_cvtps_pd(_mm256_extractf128_ps(x, 1)), c)),
                             _mm256_cvtpd_ps(_mm256_mul_pd(_mm256_cvtps_pd(_mm256_castps256_ps128(x)), c)));
    };
    // x (-c) is -(x c) to the bit: the rounding is symmetric.
    const V a = _mm256_xor_ps(steps(octaves), _mm256_andnot_ps(rising, _mm256_set1_ps(-0.0f)));
    const __m256i index = _mm256_and_si256(_mm256_cvttps_epi32(_mm256_min_ps(_mm256_set1_ps(65535.0f), a)),
                                           _mm256_castps_si256(_mm256_cmp_ps(a, a, _CMP_ORD_Q)));
    // The falling table right after the rising one: one gather over both.
    if (down == up + 65536) {
      const __m256i falling = _mm256_andnot_si256(_mm256_castps_si256(rising), _mm256_set1_epi32(65536));
      const __m256i entry = _mm256_or_si256(index, falling);
      // Lanes of neighbouring frames or notes mostly read within eight entries: one load from
      // the lowest and a permutation, where every lane's entry lies in it.
      __m256i lowest = _mm256_min_epi32(entry, _mm256_shuffle_epi32(entry, _MM_SHUFFLE(1, 0, 3, 2)));
      lowest = _mm256_min_epi32(lowest, _mm256_shuffle_epi32(lowest, _MM_SHUFFLE(2, 3, 0, 1)));
      lowest = _mm256_min_epi32(lowest, _mm256_permute2x128_si256(lowest, lowest, 0x01));
      const __m256i offset = _mm256_sub_epi32(entry, lowest);
      const int32_t first = _mm256_cvtsi256_si32(lowest);
      if (_mm256_testz_si256(offset, _mm256_set1_epi32(~7)) && first <= 2 * 65536 - 8)
        return _mm256_permutevar8x32_ps(_mm256_loadu_ps(up + first), offset);
      // Eight loads: cheaper here than the gather instruction.
      alignas(32) int32_t at[8];
      _mm256_store_si256(reinterpret_cast<__m256i*>(at), entry);
      return _mm256_setr_ps(up[at[0]], up[at[1]], up[at[2]], up[at[3]], up[at[4]], up[at[5]], up[at[6]], up[at[7]]);
    }
    const V fromUp = _mm256_mask_i32gather_ps(_mm256_setzero_ps(), up, index, rising, 4);
    return _mm256_mask_i32gather_ps(fromUp, down, index, _mm256_xor_ps(rising, _mm256_castsi256_ps(_mm256_set1_epi32(-1))), 4);
  }
  static V greater(V a, V b) noexcept { return _mm256_cmp_ps(a, b, _CMP_GT_OQ); }
  // Each even lane's value in itself and the odd lane after it.
  static V dupEven(V a) noexcept { return _mm256_moveldup_ps(a); }
  // Four lanes in double: the halves of a vector, and back (each rounded once to float).
  using D = __m256d;
  static D lo(V x) noexcept { return _mm256_cvtps_pd(_mm256_castps256_ps128(x)); }
  static D hi(V x) noexcept { return _mm256_cvtps_pd(_mm256_extractf128_ps(x, 1)); }
  static V join(D l, D h) noexcept { return _mm256_set_m128(_mm256_cvtpd_ps(h), _mm256_cvtpd_ps(l)); }
  static D dset1(double x) noexcept { return _mm256_set1_pd(x); }
  static D dadd(D a, D b) noexcept { return _mm256_add_pd(a, b); }
  static D dsub(D a, D b) noexcept { return _mm256_sub_pd(a, b); }
  static D dmul(D a, D b) noexcept { return _mm256_mul_pd(a, b); }
  static D dgreater(D a, D b) noexcept { return _mm256_cmp_pd(a, b, _CMP_GT_OQ); }
  static D dless(D a, D b) noexcept { return _mm256_cmp_pd(a, b, _CMP_LT_OQ); }
  static D dequal(D a, D b) noexcept { return _mm256_cmp_pd(a, b, _CMP_EQ_OQ); }
  static D dselect(D m, D a, D b) noexcept { return _mm256_blendv_pd(b, a, m); }
  // interpolate's three-point operations: its two float weights a = (d - 1) 0.5 and b = d - 2
  // in float (one rounding each, as the kernel's double then float), the sum in double.
  [[gnu::always_inline]] static __m256d half(__m256d d, __m256d q0, __m256d q1, __m256d q2, __m256d a, __m256d b,
                                             __m256d ad) noexcept {
    const __m256d x = _mm256_sub_pd(_mm256_mul_pd(q2, a), _mm256_mul_pd(q1, b));
    return _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(d, x), _mm256_mul_pd(_mm256_mul_pd(b, q0), a)), ad);
  }
  [[gnu::always_inline]] static V interpolate3(V q0, V q1, V q2, V d, V ad) noexcept {
    const V a = _mm256_mul_ps(_mm256_sub_ps(d, _mm256_set1_ps(1.0f)), _mm256_set1_ps(0.5f));
    const V b = _mm256_sub_ps(d, _mm256_set1_ps(2.0f));
    const __m128 l = _mm256_cvtpd_ps(half(lo(d), lo(q0), lo(q1), lo(q2), lo(a), lo(b), lo(ad)));
    const __m128 h = _mm256_cvtpd_ps(half(hi(d), hi(q0), hi(q1), hi(q2), hi(a), hi(b), hi(ad)));
    return _mm256_set_m128(h, l);
  }
};

}  // namespace
}  // namespace render
