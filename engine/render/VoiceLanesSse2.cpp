// The lane loop four voices at a time on the baseline instruction set: the side-by-side
// path's reference, and what runs where AVX2 is missing.
#include <emmintrin.h>

#include "engine/render/VoiceLanesKernel.h"

namespace render {
namespace {

// The frame loop's per-frame steps are forced inline: with one loop a filter and a layout,
// the compiler would otherwise call the larger ones.
struct Sse2Ops {
  using V = __m128;
  static constexpr int32_t kLanes = 4;
  static V load(const float* x) noexcept { return _mm_load_ps(x); }
  static void store(float* x, V v) noexcept { _mm_store_ps(x, v); }
  static void storeu(float* x, V v) noexcept { _mm_storeu_ps(x, v); }
  static V set1(float x) noexcept { return _mm_set1_ps(x); }
  static V add(V a, V b) noexcept { return _mm_add_ps(a, b); }
  static V sub(V a, V b) noexcept { return _mm_sub_ps(a, b); }
  static V mul(V a, V b) noexcept { return _mm_mul_ps(a, b); }
  static V min(V a, V b) noexcept { return _mm_min_ps(a, b); }
  static V max(V a, V b) noexcept { return _mm_max_ps(a, b); }
  static V atLeast(V a, V b) noexcept { return _mm_cmpge_ps(a, b); }
  static V andMask(V m, V x) noexcept { return _mm_and_ps(m, x); }
  // a where the mask is set, else b.
  static V select(V m, V a, V b) noexcept { return _mm_or_ps(_mm_and_ps(m, a), _mm_andnot_ps(m, b)); }
  static int32_t mask(V m) noexcept { return _mm_movemask_ps(m); }
  // floorToInt for positions inside the window: the truncation, less 1 where it lies above.
  [[gnu::always_inline]] static void floorLanes(V p, int32_t* k, V& kf) noexcept {
    const __m128i t = _mm_cvttps_epi32(p);
    const __m128i f = _mm_add_epi32(t, _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(t), p)));
    _mm_store_si128(reinterpret_cast<__m128i*>(k), f);
    kf = _mm_cvtepi32_ps(f);
  }
  [[gnu::always_inline]] static void loadPoints(float* const* windows, const int32_t* k, V& q0, V& q1, V& q2) noexcept {
    __m128 r0 = _mm_loadu_ps(windows[0] + k[0]), r1 = _mm_loadu_ps(windows[1] + k[1]);
    __m128 r2 = _mm_loadu_ps(windows[2] + k[2]), r3 = _mm_loadu_ps(windows[3] + k[3]);
    _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
    q0 = r0;
    q1 = r1;
    q2 = r2;
  }
  // Four frames of four lanes (frame-major at x) into the lanes' rows from frame `at`.
  [[gnu::always_inline]] static void transposeOut(const float* x, float* const* rows, int32_t real, int32_t at) noexcept {
    __m128 r0 = _mm_loadu_ps(x), r1 = _mm_loadu_ps(x + 4), r2 = _mm_loadu_ps(x + 8), r3 = _mm_loadu_ps(x + 12);
    _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
    const __m128 r[4] = {r0, r1, r2, r3};
    for (int32_t j = 0; j < real; ++j) _mm_storeu_ps(rows[j] + at, r[j]);
  }
  // interpolate's three-point double operations, two lanes at a time.
  [[gnu::always_inline]] static __m128d half(__m128d d, __m128d q0, __m128d q1, __m128d q2, __m128d ad) noexcept {
    const __m128d a = _mm_cvtps_pd(_mm_cvtpd_ps(_mm_mul_pd(_mm_sub_pd(d, _mm_set1_pd(1.0)), _mm_set1_pd(0.5))));
    const __m128d b = _mm_cvtps_pd(_mm_cvtpd_ps(_mm_sub_pd(d, _mm_set1_pd(2.0))));
    const __m128d x = _mm_sub_pd(_mm_mul_pd(q2, a), _mm_mul_pd(q1, b));
    return _mm_add_pd(_mm_add_pd(_mm_mul_pd(d, x), _mm_mul_pd(_mm_mul_pd(b, q0), a)), ad);
  }
  [[gnu::always_inline]] static V interpolate3(V q0, V q1, V q2, V d, V ad) noexcept {
    const auto lo = [](V x) { return _mm_cvtps_pd(x); };
    const auto hi = [](V x) { return _mm_cvtps_pd(_mm_movehl_ps(x, x)); };
    const __m128 l = _mm_cvtpd_ps(half(lo(d), lo(q0), lo(q1), lo(q2), lo(ad)));
    const __m128 h = _mm_cvtpd_ps(half(hi(d), hi(q0), hi(q1), hi(q2), hi(ad)));
    return _mm_movelh_ps(l, h);
  }
};

}  // namespace

void runLanesSse2(LaneCall& call) noexcept { runLanes<Sse2Ops>(call); }

}  // namespace render
