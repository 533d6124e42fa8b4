// The steady calls' lane loop where the processor has AVX-512: the AVX2 loop with the reading's
// double arithmetic eight lanes a register and 32 vector registers, so the two vectors of lanes
// a frame keep their filter state in registers; modulated calls run their double steps eight
// lanes a register too. This file alone is built with -mavx512f and -mavx512vl (without
// contracted multiply-adds, as the rest).
#include "engine/render/VoiceLanesAvx2Ops.h"

// g++ 12's AVX-512 headers start the unmasked forms from an undefined register and then warn
// that it may be read uninitialised; no lane of it is.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace render {
namespace {

struct Avx512Ops : Avx2Ops {
  // floorToInt for positions inside the window: the integer of the floor, and it as a float
  // (from the integer, as Avx2Ops makes it: a position of -0 gives +0).
  [[gnu::always_inline]] static void floorLanes(V p, int32_t* k, V& kf) noexcept {
    const __m256i f = _mm256_cvttps_epi32(_mm256_floor_ps(p));
    _mm256_store_si256(reinterpret_cast<__m256i*>(k), f);
    kf = _mm256_cvtepi32_ps(f);
  }
  // Eight lanes in double, and back (each rounded once to float): the lane loop's double
  // steps run once on all eight (inDouble), with the operations below beside the halves' own.
  static constexpr bool kOneDoubleRegister = true;
  [[gnu::always_inline]] static __m512d wide(V x) noexcept { return _mm512_cvtps_pd(x); }
  [[gnu::always_inline]] static V narrow(__m512d x) noexcept { return _mm512_cvtpd_ps(x); }
  // A double constant as either width.
  struct Splat {
    double x;
    operator __m256d() const noexcept { return _mm256_set1_pd(x); }
    operator __m512d() const noexcept { return _mm512_set1_pd(x); }
  };
  static Splat dset1(double x) noexcept { return {x}; }
  using Avx2Ops::dadd;
  using Avx2Ops::dequal;
  using Avx2Ops::dgreater;
  using Avx2Ops::dless;
  using Avx2Ops::dmul;
  using Avx2Ops::dselect;
  using Avx2Ops::dsub;
  static __m512d dadd(__m512d a, __m512d b) noexcept { return _mm512_add_pd(a, b); }
  static __m512d dsub(__m512d a, __m512d b) noexcept { return _mm512_sub_pd(a, b); }
  static __m512d dmul(__m512d a, __m512d b) noexcept { return _mm512_mul_pd(a, b); }
  static __mmask8 dgreater(__m512d a, __m512d b) noexcept { return _mm512_cmp_pd_mask(a, b, _CMP_GT_OQ); }
  static __mmask8 dless(__m512d a, __m512d b) noexcept { return _mm512_cmp_pd_mask(a, b, _CMP_LT_OQ); }
  static __mmask8 dequal(__m512d a, __m512d b) noexcept { return _mm512_cmp_pd_mask(a, b, _CMP_EQ_OQ); }
  static __m512d dselect(__mmask8 m, __m512d a, __m512d b) noexcept { return _mm512_mask_blend_pd(m, b, a); }
  // interpolate3 of Avx2Ops with all eight lanes in one register of doubles.
  [[gnu::always_inline]] static V interpolate3(V q0, V q1, V q2, V d, V ad) noexcept {
    const V a = _mm256_mul_ps(_mm256_sub_ps(d, _mm256_set1_ps(1.0f)), _mm256_set1_ps(0.5f));
    const V b = _mm256_sub_ps(d, _mm256_set1_ps(2.0f));
    const __m512d wa = wide(a), wb = wide(b);
    const __m512d x = _mm512_sub_pd(_mm512_mul_pd(wide(q2), wa), _mm512_mul_pd(wide(q1), wb));
    const __m512d sum = _mm512_add_pd(_mm512_mul_pd(wide(d), x), _mm512_mul_pd(_mm512_mul_pd(wb, wide(q0)), wa));
    return _mm512_cvtpd_ps(_mm512_add_pd(sum, wide(ad)));
  }
};

}  // namespace

void runLanesAvx512(LaneCall& call) noexcept { runLanes<Avx512Ops>(call); }

}  // namespace render
