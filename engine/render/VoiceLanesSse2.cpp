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
  static V loadu(const float* x) noexcept { return _mm_loadu_ps(x); }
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
  // Four frames of four lanes (frame-major at x) as each lane's four frames, lane by lane.
  template <class Put>
  [[gnu::always_inline]] static void columns(const float* x, Put&& put) noexcept {
    __m128 r0 = _mm_load_ps(x), r1 = _mm_load_ps(x + 4), r2 = _mm_load_ps(x + 8), r3 = _mm_load_ps(x + 12);
    _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
    put(0, r0);
    put(1, r1);
    put(2, r2);
    put(3, r3);
  }
  // The reverse: four frames from frame `at` of the four lanes' rows, frame-major at x.
  [[gnu::always_inline]] static void transposeIn(const float* const* rows, int32_t at, float* x) noexcept {
    __m128 r0 = _mm_loadu_ps(rows[0] + at), r1 = _mm_loadu_ps(rows[1] + at);
    __m128 r2 = _mm_loadu_ps(rows[2] + at), r3 = _mm_loadu_ps(rows[3] + at);
    _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
    _mm_storeu_ps(x, r0);
    _mm_storeu_ps(x + 4, r1);
    _mm_storeu_ps(x + 8, r2);
    _mm_storeu_ps(x + 12, r3);
  }
  // Frames k, k+1 and k+2 of two two-channel voices (lanes 2v and 2v+1 each, reading from
  // the left lane's window): both channels of a frame from one load.
  [[gnu::always_inline]] static void loadStereoPoints(float* const* w, const int32_t* k, V& q0, V& q1, V& q2) noexcept {
    const __m128 a0 = _mm_loadu_ps(w[0] + 2 * k[0]), a1 = _mm_loadu_ps(w[2] + 2 * k[2]);
    const __m128 b0 = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(w[0] + 2 * k[0] + 4)));
    const __m128 b1 = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(w[2] + 2 * k[2] + 4)));
    q0 = _mm_movelh_ps(a0, a1);
    q1 = _mm_movehl_ps(a1, a0);
    q2 = _mm_movelh_ps(b0, b1);
  }
  // PitchTables::pitchToRatio lane by lane (no gather here).
  [[gnu::always_inline]] static V pitchRatios(V octaves, const float* up, const float* down) noexcept {
    alignas(16) float x[4];
    _mm_store_ps(x, octaves);
    for (float& o : x) {
      const float* table = up;
      float a;
      if (o >= 0.0f) {
        a = static_cast<float>(o * 5461.333333333333);
      } else {
        table = down;
        a = static_cast<float>(o * -5461.333333333333);
      }
      // a is not negative here, or NaN (entry 0).
      o = a >= 65536.0f ? table[65535] : (a >= 0.0f ? table[static_cast<int32_t>(a)] : table[0]);
    }
    return _mm_load_ps(x);
  }
  static V greater(V a, V b) noexcept { return _mm_cmpgt_ps(a, b); }
  // Each even lane's value in itself and the odd lane after it.
  static V dupEven(V a) noexcept { return _mm_shuffle_ps(a, a, _MM_SHUFFLE(2, 2, 0, 0)); }
  // Two lanes in double: the halves of a vector, and back (each rounded once to float).
  using D = __m128d;
  static D lo(V x) noexcept { return _mm_cvtps_pd(x); }
  static D hi(V x) noexcept { return _mm_cvtps_pd(_mm_movehl_ps(x, x)); }
  static V join(D l, D h) noexcept { return _mm_movelh_ps(_mm_cvtpd_ps(l), _mm_cvtpd_ps(h)); }
  static D dset1(double x) noexcept { return _mm_set1_pd(x); }
  static D dadd(D a, D b) noexcept { return _mm_add_pd(a, b); }
  static D dsub(D a, D b) noexcept { return _mm_sub_pd(a, b); }
  static D dmul(D a, D b) noexcept { return _mm_mul_pd(a, b); }
  static D dgreater(D a, D b) noexcept { return _mm_cmpgt_pd(a, b); }
  static D dless(D a, D b) noexcept { return _mm_cmplt_pd(a, b); }
  static D dequal(D a, D b) noexcept { return _mm_cmpeq_pd(a, b); }
  static D dselect(D m, D a, D b) noexcept { return _mm_or_pd(_mm_and_pd(m, a), _mm_andnot_pd(m, b)); }
  // interpolate's three-point operations: its two float weights a = (d - 1) 0.5 and b = d - 2
  // in float (one rounding each, as the kernel's double then float), the sum in double, two
  // lanes at a time.
  [[gnu::always_inline]] static __m128d half(__m128d d, __m128d q0, __m128d q1, __m128d q2, __m128d a, __m128d b,
                                             __m128d ad) noexcept {
    const __m128d x = _mm_sub_pd(_mm_mul_pd(q2, a), _mm_mul_pd(q1, b));
    return _mm_add_pd(_mm_add_pd(_mm_mul_pd(d, x), _mm_mul_pd(_mm_mul_pd(b, q0), a)), ad);
  }
  [[gnu::always_inline]] static V interpolate3(V q0, V q1, V q2, V d, V ad) noexcept {
    const V a = _mm_mul_ps(_mm_sub_ps(d, _mm_set1_ps(1.0f)), _mm_set1_ps(0.5f));
    const V b = _mm_sub_ps(d, _mm_set1_ps(2.0f));
    const __m128 l = _mm_cvtpd_ps(half(lo(d), lo(q0), lo(q1), lo(q2), lo(a), lo(b), lo(ad)));
    const __m128 h = _mm_cvtpd_ps(half(hi(d), hi(q0), hi(q1), hi(q2), hi(a), hi(b), hi(ad)));
    return _mm_movelh_ps(l, h);
  }
};

}  // namespace

void runLanesSse2(LaneCall& call) noexcept { runLanes<Sse2Ops>(call); }

}  // namespace render
