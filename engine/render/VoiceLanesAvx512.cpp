// The lane loop where the processor has AVX-512: the AVX2 loop with the reading's
// double arithmetic eight lanes a register and 32 vector registers, so the two vectors of lanes
// a frame keep their filter state in registers; modulated calls run their double steps eight
// lanes a register too, and those of more than eight lanes sixteen lanes a register. This file
// alone is built with -mavx512f and -mavx512vl (without contracted multiply-adds, as the rest).
#include "engine/render/VoiceLanesAvx2Ops.h"

// g++ 12's AVX-512 headers start the unmasked forms from an undefined register and then warn
// that it may be read uninitialised; no lane of it is.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace render {
namespace {

// Eight lanes in double, one register: the operations both loops below take.
struct Avx512Doubles {
  static __m512d dset1(double x) noexcept { return _mm512_set1_pd(x); }
  static __m512d dadd(__m512d a, __m512d b) noexcept { return _mm512_add_pd(a, b); }
  static __m512d dsub(__m512d a, __m512d b) noexcept { return _mm512_sub_pd(a, b); }
  static __m512d dmul(__m512d a, __m512d b) noexcept { return _mm512_mul_pd(a, b); }
  static __mmask8 dgreater(__m512d a, __m512d b) noexcept { return _mm512_cmp_pd_mask(a, b, _CMP_GT_OQ); }
  static __mmask8 dless(__m512d a, __m512d b) noexcept { return _mm512_cmp_pd_mask(a, b, _CMP_LT_OQ); }
  static __mmask8 dequal(__m512d a, __m512d b) noexcept { return _mm512_cmp_pd_mask(a, b, _CMP_EQ_OQ); }
  static __m512d dselect(__mmask8 m, __m512d a, __m512d b) noexcept { return _mm512_mask_blend_pd(m, b, a); }
};

struct Avx512Ops : Avx2Ops, Avx512Doubles {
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
  using Avx512Doubles::dadd;
  using Avx512Doubles::dequal;
  using Avx512Doubles::dgreater;
  using Avx512Doubles::dless;
  using Avx512Doubles::dmul;
  using Avx512Doubles::dselect;
  using Avx512Doubles::dsub;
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

// Sixteen lanes a register, for the modulated calls of more than eight lanes (up to eight voices
// of two channels): the ladder's four stages run one chain for all sixteen lanes instead of two.
// Masks are vectors of all-ones lanes, as in the narrower loops; the reading, interpolation and
// pitch run by Avx512Ops on each half, the same operations lane by lane. The kernel's arrays are
// aligned for eight lanes only, so every load and store here is unaligned.
struct Avx512WideOps : Avx512Doubles {
  using V = __m512;
  using Half = Avx512Ops;
  using H = Half::V;
  static constexpr int32_t kLanes = 16;
  static V load(const float* x) noexcept { return _mm512_loadu_ps(x); }
  static V loadu(const float* x) noexcept { return _mm512_loadu_ps(x); }
  static void store(float* x, V v) noexcept { _mm512_storeu_ps(x, v); }
  static void storeu(float* x, V v) noexcept { _mm512_storeu_ps(x, v); }
  static V set1(float x) noexcept { return _mm512_set1_ps(x); }
  static V add(V a, V b) noexcept { return _mm512_add_ps(a, b); }
  static V sub(V a, V b) noexcept { return _mm512_sub_ps(a, b); }
  static V mul(V a, V b) noexcept { return _mm512_mul_ps(a, b); }
  static V min(V a, V b) noexcept { return _mm512_min_ps(a, b); }
  static V max(V a, V b) noexcept { return _mm512_max_ps(a, b); }
  static V fromMask(__mmask16 m) noexcept { return _mm512_castsi512_ps(_mm512_maskz_set1_epi32(m, -1)); }
  static __mmask16 toMask(V m) noexcept { return _mm512_test_epi32_mask(_mm512_castps_si512(m), _mm512_castps_si512(m)); }
  static V atLeast(V a, V b) noexcept { return fromMask(_mm512_cmp_ps_mask(a, b, _CMP_GE_OQ)); }
  static V greater(V a, V b) noexcept { return fromMask(_mm512_cmp_ps_mask(a, b, _CMP_GT_OQ)); }
  static V andMask(V m, V x) noexcept {
    return _mm512_castsi512_ps(_mm512_and_si512(_mm512_castps_si512(m), _mm512_castps_si512(x)));
  }
  // a where the mask is set, else b.
  static V select(V m, V a, V b) noexcept { return _mm512_mask_blend_ps(toMask(m), b, a); }
  static int32_t mask(V m) noexcept { return toMask(m); }
  static V dupEven(V a) noexcept { return _mm512_moveldup_ps(a); }
  [[gnu::always_inline]] static void floorLanes(V p, int32_t* k, V& kf) noexcept {
    const __m512i f = _mm512_cvttps_epi32(_mm512_roundscale_ps(p, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC));
    _mm512_storeu_si512(k, f);
    kf = _mm512_cvtepi32_ps(f);
  }
  // The halves of the lanes, and back.
  static H low(V x) noexcept { return _mm512_castps512_ps256(x); }
  static H high(V x) noexcept { return _mm256_castpd_ps(_mm512_extractf64x4_pd(_mm512_castps_pd(x), 1)); }
  static V both(H l, H h) noexcept {
    return _mm512_castpd_ps(_mm512_insertf64x4(_mm512_castps_pd(_mm512_castps256_ps512(l)), _mm256_castps_pd(h), 1));
  }
  // The three points of each half's lanes by `load` (one of Half's).
  template <class Load>
  [[gnu::always_inline]] static void byHalves(Load load, float* const* w, const int32_t* k, V& q0, V& q1, V& q2) noexcept {
    H a0, a1, a2, b0, b1, b2;
    load(w, k, a0, a1, a2);
    load(w + 8, k + 8, b0, b1, b2);
    q0 = both(a0, b0);
    q1 = both(a1, b1);
    q2 = both(a2, b2);
  }
  [[gnu::always_inline]] static void loadPoints(float* const* w, const int32_t* k, V& q0, V& q1, V& q2) noexcept {
    byHalves([](auto&&... a) __attribute__((always_inline)) { Half::loadPoints(a...); }, w, k, q0, q1, q2);
  }
  [[gnu::always_inline]] static void loadStereoPoints(float* const* w, const int32_t* k, V& q0, V& q1, V& q2) noexcept {
    byHalves([](auto&&... a) __attribute__((always_inline)) { Half::loadStereoPoints(a...); }, w, k, q0, q1, q2);
  }
  [[gnu::always_inline]] static V interpolate3(V q0, V q1, V q2, V d, V ad) noexcept {
    return both(Half::interpolate3(low(q0), low(q1), low(q2), low(d), low(ad)),
                Half::interpolate3(high(q0), high(q1), high(q2), high(d), high(ad)));
  }
  [[gnu::always_inline]] static V pitchRatios(V octaves, const float* up, const float* down) noexcept {
    return both(Half::pitchRatios(low(octaves), up, down), Half::pitchRatios(high(octaves), up, down));
  }
  // A 16x16 block as four 8x8 ones: frame-major x from the lanes' rows, and back.
  [[gnu::always_inline]] static void transposeIn(const float* const* rows, int32_t at, float* x) noexcept {
    for (int32_t j = 0; j < 16; j += 8)
      for (int32_t u = 0; u < 16; u += 8) {
        const auto in = [&](int32_t r) { return _mm256_loadu_ps(rows[j + r] + at + u); };
        Half::transpose(in(0), in(1), in(2), in(3), in(4), in(5), in(6), in(7),
                        [&](int32_t f, H column) { _mm256_storeu_ps(x + (u + f) * 16 + j, column); });
      }
  }
  [[gnu::always_inline]] static void transposeOut(const float* x, float* const* rows, int32_t real, int32_t at) noexcept {
    for (int32_t j = 0; j < 16 && j < real; j += 8)
      for (int32_t u = 0; u < 16; u += 8) {
        const auto in = [&](int32_t f) { return _mm256_loadu_ps(x + (u + f) * 16 + j); };
        Half::transpose(in(0), in(1), in(2), in(3), in(4), in(5), in(6), in(7), [&](int32_t r, H column) {
          if (j + r < real) _mm256_storeu_ps(rows[j + r] + at + u, column);
        });
      }
  }
  // Sixteen lanes in double: two registers of Avx512Doubles.
  using D = __m512d;
  static D lo(V x) noexcept { return _mm512_cvtps_pd(low(x)); }
  static D hi(V x) noexcept { return _mm512_cvtps_pd(high(x)); }
  static V join(D l, D h) noexcept { return both(_mm512_cvtpd_ps(l), _mm512_cvtpd_ps(h)); }
};

}  // namespace

void runLanesAvx512(LaneCall& call) noexcept {
  if (!call.modulated) runSteadyLanes<Avx512Ops>(call);
  else if (call.count > Avx512Ops::kLanes) runModulatedLanes<Avx512WideOps>(call);
  else runModulatedLanes<Avx512Ops>(call);
}

}  // namespace render
