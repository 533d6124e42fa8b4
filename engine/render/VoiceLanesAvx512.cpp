// The steady calls' lane loop where the processor has AVX-512: the AVX2 loop with the reading's
// double arithmetic eight lanes a register and 32 vector registers, so the two vectors of lanes
// a frame keep their filter state in registers. This file alone is built with -mavx512f and
// -mavx512vl (without contracted multiply-adds, as the rest); modulated calls take the AVX2
// loop.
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
  // Eight lanes in double.
  [[gnu::always_inline]] static __m512d wide(V x) noexcept { return _mm512_cvtps_pd(x); }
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

void runLanesAvx512(LaneCall& call) noexcept {
  if (call.modulated) runLanesAvx2(call);
  else runSteadyLanes<Avx512Ops>(call);
}

}  // namespace render
