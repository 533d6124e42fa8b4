// The lane loop of VoiceLanes.h over a vector width: included by its two instances only. Its
// content has internal linkage, so the AVX2 instance's code stays its own.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "engine/render/VoiceLanes.h"

namespace render {
namespace {

// A lane mask: all bits set or none.
inline float laneMask(bool on) noexcept {
  const uint32_t bits = on ? 0xFFFFFFFFu : 0u;
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

// A chunk of W lanes of the call from `first`: lanes past the call's count repeat its first
// lane of the chunk and are never stored.
template <class Ops>
struct LaneChunk {
  static constexpr int32_t W = Ops::kLanes;
  LaneChunk(LaneCall& c, int32_t f) noexcept : call(c), first(f), real(c.count - f < W ? c.count - f : W) {
    for (int32_t j = 0; j < W; ++j) {
      src[j] = &call.lane[first + (j < real ? j : 0)];
      windows[j] = src[j]->window;
    }
  }
  // A field of every lane as one vector, and back into the real lanes.
  template <class F>
  typename Ops::V gather(F field) noexcept {
    for (int32_t j = 0; j < W; ++j) tmp[j] = field(*src[j]);
    return Ops::load(tmp);
  }
  // The frame's refills (a voice's left lane asks for its voice) and the floor of the
  // positions, as the kernel's frame starts.
  template <int32_t Channels>
  [[gnu::always_inline]] void refillAndFloor(typename Ops::V& p, int32_t* k, typename Ops::V& kf) noexcept {
    const typename Ops::V unit = Ops::set1(128.0f);
    const typename Ops::V due = Ops::atLeast(p, unit);
    if (const int32_t mask = Ops::mask(due)) {
      for (int32_t j = 0; j < real; j += Channels)
        if (mask >> j & 1) call.refill(call.context, first + j);
      p = Ops::sub(p, Ops::andMask(due, unit));
    }
    Ops::floorLanes(p, k, kf);
  }
  template <class F>
  void put(typename Ops::V x, F set) noexcept {
    Ops::store(tmp, x);
    for (int32_t j = 0; j < real; ++j) set(call.lane[first + j], tmp[j]);
  }
  LaneCall& call;
  const int32_t first;
  const int32_t real;
  const LaneVoice* src[W];
  float* windows[W];
  alignas(32) float tmp[W];
};

// One vector of lanes of a call that holds its gains and coefficients: its positions, filter
// coefficients and state. Apart from the lanes' LaneChunk, whose arrays have their addresses
// taken, so that the compiler keeps these in registers.
template <class Ops>
struct PlainLanes {
  using V = typename Ops::V;
  explicit PlainLanes(LaneChunk<Ops>& chunk) noexcept {
    const auto gather = [&](auto field) { return chunk.gather(field); };
    p = gather([](const LaneVoice& l) { return l.position; });
    step = gather([](const LaneVoice& l) { return l.step; });
    ad = gather([](const LaneVoice& l) { return l.antiDenormal; });
    c0 = gather([](const LaneVoice& l) { return l.coefficient[0]; });
    c1 = gather([](const LaneVoice& l) { return l.coefficient[1]; });
    c2 = gather([](const LaneVoice& l) { return l.coefficient[2]; });
    // The state-variable filter's taps (SamplerVoice::Tap).
    isHigh = gather([](const LaneVoice& l) { return laneMask(l.tap == 1); });
    isBand = gather([](const LaneVoice& l) { return laneMask(l.tap == 2); });
    isNotch = gather([](const LaneVoice& l) { return laneMask(l.tap == 3); });
    s0 = gather([](const LaneVoice& l) { return l.state[0]; });
    s1 = gather([](const LaneVoice& l) { return l.state[1]; });
    s2 = gather([](const LaneVoice& l) { return l.state[2]; });
    s3 = gather([](const LaneVoice& l) { return l.state[3]; });
  }
  void finish(LaneChunk<Ops>& chunk) const noexcept {
    const auto put = [&](V x, auto set) { chunk.put(x, set); };
    put(p, [](LaneVoice& l, float x) { l.position = x; });
    put(s0, [](LaneVoice& l, float x) { l.state[0] = x; });
    put(s1, [](LaneVoice& l, float x) { l.state[1] = x; });
    put(s2, [](LaneVoice& l, float x) { l.state[2] = x; });
    put(s3, [](LaneVoice& l, float x) { l.state[3] = x; });
  }
  V p, step, ad, c0, c1, c2, isHigh, isBand, isNotch, s0, s1, s2, s3;
};

// One frame of a vector of lanes: its output.
template <class Ops, int32_t Channels, LaneFilter Filter>
[[gnu::always_inline]] inline typename Ops::V plainFrame(PlainLanes<Ops>& l, LaneChunk<Ops>& chunk) noexcept {
  using V = typename Ops::V;
  alignas(32) int32_t k[Ops::kLanes];
  V kf;
  chunk.template refillAndFloor<Channels>(l.p, k, kf);
  const V d = Ops::sub(l.p, kf);
  V q0, q1, q2;
  if constexpr (Channels == 1) Ops::loadPoints(chunk.windows, k, q0, q1, q2);
  else Ops::loadStereoPoints(chunk.windows, k, q0, q1, q2);
  const V x = Ops::interpolate3(q0, q1, q2, d, l.ad);
  V y = x;
  if constexpr (Filter == LaneFilter::kVendorLowPass) {
    // The vendor filter's low-pass frame (G, D, F).
    const V gx = Ops::mul(l.c0, x);
    const V term = Ops::add(Ops::add(gx, Ops::mul(Ops::set1(2.0f), l.s0)), l.s1);
    l.s1 = l.s0;
    l.s0 = gx;
    const V hp = Ops::sub(Ops::sub(term, l.s2), Ops::mul(l.c1, l.s3));
    const V band = Ops::add(l.s3, Ops::mul(l.c2, hp));
    // max(-1, min(1, band)) in this operand order keeps a NaN band as the scalar branches do.
    l.s3 = Ops::max(Ops::set1(-1.0f), Ops::min(Ops::set1(1.0f), band));
    l.s2 = Ops::add(l.s2, Ops::mul(l.c2, l.s3));
    y = l.s2;
  } else if constexpr (Filter == LaneFilter::kStateVariable) {
    // The state-variable frame (F, Q): notch, high, band, low, then the lane's tap.
    l.s0 = Ops::sub(x, l.s2);
    l.s1 = Ops::sub(Ops::mul(l.c1, l.s0), l.s3);
    l.s2 = Ops::add(l.s2, Ops::mul(l.c0, l.s1));
    l.s3 = Ops::add(l.s3, Ops::mul(l.c0, l.s2));
    y = Ops::select(l.isHigh, l.s1, Ops::select(l.isBand, l.s2, Ops::select(l.isNotch, l.s0, l.s3)));
  }
  l.p = Ops::add(l.p, l.step);
  return y;
}

// The frames of `Groups` vectors of lanes from `first` (each vector's filter a chain of its
// own, so the chains overlap), W frames at a time; then each voice's W frames, in voice order,
// times its gains into its buses, with its peak: the kernel's oL = y (left e), oR = y (right e),
// peak and additions, frame by frame as the kernel makes them. Where every voice of the call
// feeds the same two buses the sums stay in registers across the voices of the W frames.
template <class Ops, int32_t Channels, LaneFilter Filter, int32_t Groups>
void runLaneChunk(LaneCall& call, int32_t first) noexcept {
  using V = typename Ops::V;
  constexpr int32_t W = Ops::kLanes;
  constexpr int32_t kMaxVoices = Groups * W / Channels;
  // The second vector, where there is none, repeats the first's lanes and is never run.
  LaneChunk<Ops> chunkA(call, first), chunkB(call, Groups == 2 ? first + W : first);
  PlainLanes<Ops> a(chunkA), b(chunkB);
  const auto run = [&](float* out) __attribute__((always_inline)) {
    Ops::store(out, plainFrame<Ops, Channels, Filter>(a, chunkA));
    if constexpr (Groups == 2) Ops::store(out + W * W, plainFrame<Ops, Channels, Filter>(b, chunkB));
  };
  const int32_t realLanes = (call.count - first < Groups * W ? call.count - first : Groups * W);
  const int32_t voices = realLanes / Channels;
  const LaneVoice* voice[kMaxVoices];
  V top[kMaxVoices];
  bool shared = true;
  // The loop below writes it too (a call has a voice at least), but GCC cannot tell at -O2.
  voice[0] = &call.lane[first];
  for (int32_t v = 0; v < voices; ++v) {
    voice[v] = &call.lane[first + v * Channels];
    top[v] = Ops::set1(voice[v]->peak);
    shared = shared && voice[v]->bus[0] == voice[0]->bus[0] && voice[v]->bus[1] == voice[0]->bus[1];
  }
  shared = shared && voice[0]->bus[0] != voice[0]->bus[1];
  // A voice whose envelope holds its level reads it from W copies, at the same place each
  // frame: the product with the gain is the one the row would give.
  alignas(32) float heldLevel[kMaxVoices][W];
  const float* envelope[kMaxVoices];
  int32_t envelopeStride[kMaxVoices];
  for (int32_t v = 0; v < voices; ++v) {
    envelopeStride[v] = voice[v]->envelope ? 1 : 0;
    for (float& x : heldLevel[v]) x = voice[v]->envelopeLevel;
    envelope[v] = voice[v]->envelope ? voice[v]->envelope : heldLevel[v];
  }
  alignas(32) float outs[Groups][W * W];
  float* const bus0 = voice[0]->bus[0];
  float* const bus1 = voice[0]->bus[1];
  const int32_t frames = call.frames;
  int32_t i0 = 0;
  for (; i0 + W <= frames; i0 += W) {
    for (int32_t u = 0; u < W; ++u) run(outs[0] + u * W);
    V sumL = shared ? Ops::loadu(bus0 + i0) : V{}, sumR = shared ? Ops::loadu(bus1 + i0) : V{};
    V left = V{};
    for (int32_t g = 0; g < Groups; ++g) {
      Ops::columns(outs[g], [&](int32_t j, V column) __attribute__((always_inline)) {
        const int32_t lane = g * W + j;
        if (lane >= realLanes) return;
        if (Channels == 2 && !(lane & 1)) {
          left = column;
          return;
        }
        const int32_t v = lane / Channels;
        const LaneVoice& l = *voice[v];
        const V env = Ops::loadu(envelope[v] + i0 * envelopeStride[v]);
        const V oL = Ops::mul(Channels == 2 ? left : column, Ops::mul(Ops::set1(l.gain[0]), env));
        const V oR = Ops::mul(column, Ops::mul(Ops::set1(l.gain[1]), env));
        // max(o, top) is "o > top ? o : top", the kernel's test, lane by lane.
        top[v] = Ops::max(oR, Ops::max(oL, top[v]));
        if (shared) {
          sumL = Ops::add(sumL, oL);
          sumR = Ops::add(sumR, oR);
        } else {
          Ops::storeu(l.bus[0] + i0, Ops::add(Ops::loadu(l.bus[0] + i0), oL));
          Ops::storeu(l.bus[1] + i0, Ops::add(Ops::loadu(l.bus[1] + i0), oR));
        }
      });
    }
    if (shared) {
      Ops::storeu(bus0 + i0, sumL);
      Ops::storeu(bus1 + i0, sumR);
    }
  }
  float peak[kMaxVoices];
  for (int32_t v = 0; v < voices; ++v) {
    alignas(32) float t[W];
    Ops::store(t, top[v]);
    peak[v] = voice[v]->peak;
    for (const float x : t)
      if (x > peak[v]) peak[v] = x;
  }
  // The last frames one by one.
  const int32_t n = frames - i0;
  for (int32_t u = 0; u < n; ++u) run(outs[0] + u * W);
  for (int32_t u = 0; u < n; ++u) {
    const int32_t i = i0 + u;
    for (int32_t v = 0; v < voices; ++v) {
      const LaneVoice& l = *voice[v];
      const int32_t lane = v * Channels;
      const float e = envelope[v][i * envelopeStride[v]];
      const float yL = outs[lane / W][u * W + lane % W];
      const float yR = outs[(lane + Channels - 1) / W][u * W + (lane + Channels - 1) % W];
      const float oL = yL * (l.gain[0] * e), oR = yR * (l.gain[1] * e);
      if (oL > peak[v]) peak[v] = oL;
      if (oR > peak[v]) peak[v] = oR;
      l.bus[0][i] += oL;
      l.bus[1][i] += oR;
    }
  }
  for (int32_t v = 0; v < voices; ++v) call.lane[first + v * Channels].peak = peak[v];
  if (frames > 0) {
    const float* lastFrame = outs[0] + ((frames - 1) % W) * W;
    for (int32_t lane = 0; lane < realLanes; ++lane) call.lane[first + lane].last = lastFrame[(lane / W) * W * W + lane % W];
  }
  a.finish(chunkA);
  if constexpr (Groups == 2) b.finish(chunkB);
}

// Ops' double halves: f on each half of the arguments, the two results rounded once to float;
// or, where one register holds every lane in double, f once on the whole.
template <class Ops, class F, class... A>
[[gnu::always_inline]] inline typename Ops::V inDouble(F f, A... a) noexcept {
  if constexpr (requires { Ops::kOneDoubleRegister; }) return Ops::narrow(f(Ops::wide(a)...));
  else return Ops::join(f(Ops::lo(a)...), f(Ops::hi(a)...));
}

// The kernel's row value (2a - 1) s, and a later row's sum into its destination.
template <class Ops>
[[gnu::always_inline]] inline typename Ops::V rowValueLanes(typename Ops::V amount, typename Ops::V source) noexcept {
  return inDouble<Ops>([](auto a, auto s) { return Ops::dmul(Ops::dsub(Ops::dmul(Ops::dset1(2.0), a), Ops::dset1(1.0)), s); },
                       amount, source);
}
template <class Ops>
[[gnu::always_inline]] inline typename Ops::V rowSumLanes(typename Ops::V sum, typename Ops::V amount,
                                                          typename Ops::V source) noexcept {
  return inDouble<Ops>(
      [](auto d, auto a, auto s) {
        return Ops::dadd(d, Ops::dmul(Ops::dsub(Ops::dmul(Ops::dset1(2.0), a), Ops::dset1(1.0)), s));
      },
      sum, amount, source);
}

// The same with the amount's factor 2a - 1 made once for the call (an amount the frames do
// not change), as two double halves.
template <class Ops>
struct RowFactor {
  typename Ops::D lo, hi;
};
template <class Ops>
[[gnu::always_inline]] inline RowFactor<Ops> rowFactorLanes(typename Ops::V amount) noexcept {
  const auto f = [](auto a) { return Ops::dsub(Ops::dmul(Ops::dset1(2.0), a), Ops::dset1(1.0)); };
  return {f(Ops::lo(amount)), f(Ops::hi(amount))};
}
template <class Ops>
[[gnu::always_inline]] inline typename Ops::V rowValueLanes(const RowFactor<Ops>& f, typename Ops::V source) noexcept {
  return Ops::join(Ops::dmul(f.lo, Ops::lo(source)), Ops::dmul(f.hi, Ops::hi(source)));
}
template <class Ops>
[[gnu::always_inline]] inline typename Ops::V rowSumLanes(typename Ops::V sum, const RowFactor<Ops>& f,
                                                          typename Ops::V source) noexcept {
  return Ops::join(Ops::dadd(Ops::lo(sum), Ops::dmul(f.lo, Ops::lo(source))),
                   Ops::dadd(Ops::hi(sum), Ops::dmul(f.hi, Ops::hi(source))));
}

// How a call's rows run: which amounts hold for the call, which rows only the control steps
// read (their destinations the cutoff or resonance, which no row reads: their values count on a
// control step's frame and the call's last), and whether a row reads the frame's last output.
// With `advanceFirst` every frame's advance is made before the frames, voice by voice across
// frames (the pitch rows read only the frame's sources and slots the frames do not change), and
// the pitch rows run in the frames only where their slot is left: on the call's last frame.
struct RowPlan {
  bool fixedAmount[LaneRows::kMaxRows] = {};
  bool lazy[LaneRows::kMaxRows] = {};
  bool anyLazy = false;
  bool anyEager = false;
  // Whether a row the frames run every frame reads LFO 1 (else its slot is taken only where
  // the lazy rows run, and on the last frame).
  bool lfoEager = false;
  bool sampleOutRead = false;
  bool advanceFirst = false;
};

// Slots a row may read before the frames: the frame's sources and what the frames never write.
inline bool readableAhead(const LaneRows& rows, int32_t slot) noexcept {
  if (slot == LaneRows::kSampleOut || slot == LaneRows::kPitch || slot == LaneRows::kLevel ||
      slot == LaneRows::kLevel2)
    return false;
  for (int32_t j = 0; j < rows.count; ++j)
    if (rows.destination[j] == slot) return false;
  return true;
}

inline RowPlan planRows(const LaneRows& rows) noexcept {
  RowPlan plan;
  const auto readByRows = [&](int32_t slot) {
    for (int32_t j = 0; j < rows.count; ++j)
      if (rows.source[j] == slot || rows.amount[j] == slot) return true;
    return false;
  };
  const auto isDestination = [&](int32_t slot) {
    for (int32_t j = 0; j < rows.count; ++j)
      if (rows.destination[j] == slot) return true;
    return false;
  };
  for (int32_t j = 0; j < rows.count; ++j) {
    const int32_t a = rows.amount[j], d = rows.destination[j];
    // The frame writes its source slots, the pitch and level slots, the row destinations.
    plan.fixedAmount[j] = a > LaneRows::kLevel2 && !isDestination(a);
    plan.lazy[j] = (d == LaneRows::kCutoff || d == LaneRows::kResonance) && !readByRows(d);
    plan.anyLazy = plan.anyLazy || plan.lazy[j];
  }
  plan.sampleOutRead = readByRows(LaneRows::kSampleOut);
  plan.advanceFirst = rows.pitchEveryFrame && !readByRows(LaneRows::kPitch);
  for (int32_t j = 0; j < rows.count; ++j)
    if (rows.destination[j] == LaneRows::kPitch)
      plan.advanceFirst = plan.advanceFirst && readableAhead(rows, rows.source[j]) && readableAhead(rows, rows.amount[j]);
  if (plan.advanceFirst)
    for (int32_t j = 0; j < rows.count; ++j)
      if (rows.destination[j] == LaneRows::kPitch) plan.lazy[j] = plan.anyLazy = true;
  for (int32_t j = 0; j < rows.count; ++j) {
    plan.anyEager = plan.anyEager || !plan.lazy[j];
    if ((!plan.lazy[j] && (rows.source[j] == LaneRows::kLfo1 || rows.amount[j] == LaneRows::kLfo1)) ||
        rows.destination[j] == LaneRows::kLfo1)
      plan.lfoEager = true;
  }
  return plan;
}

// The frame advance from the pitch slot, as the kernel's: the ratio times the rate scale, at
// most 128, 1 for a NaN.
template <class Ops>
[[gnu::always_inline]] inline typename Ops::V advanceLanes(typename Ops::V pitch, typename Ops::V basePitch,
                                                           typename Ops::V rateScale, const LaneCall& call) noexcept {
  const typename Ops::V ratio = Ops::pitchRatios(Ops::add(pitch, basePitch), call.pitchUp, call.pitchDown);
  const typename Ops::V a = Ops::mul(ratio, rateScale);
  return Ops::select(Ops::atLeast(a, a), Ops::min(a, Ops::set1(128.0f)), Ops::set1(1.0f));
}

// One voice's advance for every frame of the call into `out`, W frames at a time: its pitch
// rows as the frames would run them (the first row's destination set, the second's from 0 or
// onto the first's), each frame in a lane of its own.
template <class Ops>
void advanceAhead(const LaneCall& call, const LaneVoice& l, float* out) noexcept {
  using V = typename Ops::V;
  constexpr int32_t W = Ops::kLanes;
  const LaneRows& rows = call.rows;
  const bool taken[LaneVoice::kSourceRows] = {rows.takeEnvelope1, rows.takeLfo1, rows.takeStep, true};
  const V basePitch = Ops::set1(l.basePitch), rateScale = Ops::set1(l.rateScale);
  alignas(32) float part[W];
  // Each pitch row's source and amount: a row of the frames, or one value all call.
  struct Input {
    const float* row;
    float value;
  };
  const auto inputOf = [&](int32_t slot) {
    // The source slots are numbered as the source rows.
    if (slot < LaneVoice::kSourceRows && taken[slot])
      return l.source[slot] ? Input{l.source[slot], 0.0f} : Input{nullptr, l.held[slot]};
    return Input{nullptr, l.slot[slot]};
  };
  int32_t pitchRows = 0;
  int32_t which[LaneRows::kMaxRows] = {};
  Input source[LaneRows::kMaxRows] = {}, amount[LaneRows::kMaxRows] = {};
  RowFactor<Ops> factor[LaneRows::kMaxRows] = {};
  for (int32_t j = 0; j < rows.count; ++j) {
    if (rows.destination[j] != LaneRows::kPitch) continue;
    which[pitchRows] = j;
    source[pitchRows] = inputOf(rows.source[j]);
    amount[pitchRows] = inputOf(rows.amount[j]);
    if (!amount[pitchRows].row) factor[pitchRows] = rowFactorLanes<Ops>(Ops::set1(amount[pitchRows].value));
    ++pitchRows;
  }
  // W frames from frame i, n of them (all W where `full`: the call's last frames apart, whose
  // element-wise copies would otherwise be computed for every group).
  const auto frames = [&](int32_t i, int32_t n, auto full) __attribute__((always_inline)) {
    // W frames of an input.
    const auto at = [&](const Input& in) {
      if (!in.row) return Ops::set1(in.value);
      if constexpr (decltype(full)::value) return Ops::loadu(in.row + i);
      for (int32_t u = 0; u < W; ++u) part[u] = in.row[i + (u < n ? u : 0)];
      return Ops::load(part);
    };
    V pitch = Ops::set1(0.0f);
    for (int32_t q = 0; q < pitchRows; ++q) {
      const V x = at(source[q]);
      if (which[q] == 0)
        pitch = amount[q].row ? rowValueLanes<Ops>(at(amount[q]), x) : rowValueLanes<Ops>(factor[q], x);
      else
        pitch = amount[q].row ? rowSumLanes<Ops>(pitch, at(amount[q]), x) : rowSumLanes<Ops>(pitch, factor[q], x);
    }
    const V adv = advanceLanes<Ops>(pitch, basePitch, rateScale, call);
    if constexpr (decltype(full)::value) {
      Ops::storeu(out + i, adv);
    } else {
      Ops::store(part, adv);
      for (int32_t u = 0; u < n; ++u) out[i + u] = part[u];
    }
  };
  int32_t i = 0;
  for (; i + W <= call.frames; i += W) frames(i, W, std::true_type{});
  if (i < call.frames) frames(i, call.frames - i, std::false_type{});
}

// A side's level target m (1 -+ pan) gain, with m the two level factors' product; the pan
// comes signed for the side (1 - (-pan) is 1 + pan to the bit).
template <class Ops>
[[gnu::always_inline]] inline typename Ops::V targetLanes(typename Ops::V lm, typename Ops::V lm2, typename Ops::V signedPan,
                                                          typename Ops::V gain) noexcept {
  return inDouble<Ops>(
      [](auto a, auto b, auto pan, auto g) {
        return Ops::dmul(Ops::dmul(Ops::dmul(a, b), Ops::dsub(Ops::dset1(1.0), pan)), g);
      },
      lm, lm2, signedPan, gain);
}

// The kernel's slew, lane by lane: the branches as selections in their order of precedence.
template <class Ops>
[[gnu::always_inline]] inline typename Ops::V slewLanes(typename Ops::V target, typename Ops::V state,
                                                        typename Ops::V step) noexcept {
  return inDouble<Ops>(
      [](auto t, auto s, auto r) {
        const auto limit = Ops::dset1(1.2857), tenth = Ops::dset1(0.1);
        const auto curve = [&](auto d) {
          return Ops::dmul(d, Ops::dmul(r, Ops::dsub(Ops::dset1(4.5), Ops::dmul(Ops::dset1(3.5), d))));
        };
        const auto du = Ops::dsub(t, s), dd = Ops::dsub(s, t);
        const auto up = Ops::dselect(Ops::dgreater(du, limit), Ops::dadd(s, tenth), Ops::dadd(s, curve(du)));
        const auto down = Ops::dselect(Ops::dgreater(dd, limit), Ops::dsub(s, tenth), Ops::dsub(s, curve(dd)));
        const auto moved = Ops::dselect(Ops::dgreater(t, Ops::dadd(s, r)), up,
                                        Ops::dselect(Ops::dless(t, Ops::dsub(s, r)), down, t));
        return Ops::dselect(Ops::dequal(t, s), t, moved);
      },
      target, state, step);
}

// The mono ladder's row source: 2 m y in double.
template <class Ops>
[[gnu::always_inline]] inline typename Ops::V doubledLanes(typename Ops::V lm, typename Ops::V lm2, typename Ops::V y) noexcept {
  return inDouble<Ops>([](auto a, auto b, auto x) { return Ops::dmul(Ops::dmul(Ops::dset1(2.0), Ops::dmul(a, b)), x); },
                       lm, lm2, y);
}

// The frames of a modulated call: the kernel's compact frame (sources, rows, slewed levels,
// control step, reading, filter, row source, outputs, advance) for W lanes at once. The
// sources come W frames at a time through a transpose and the outputs leave the same way.
static_assert(LaneRows::kMaxRows == 2, "the modulated frame's row step runs two rows at most");

template <class Ops, int32_t Channels, LaneFilter Filter>
void runModulatedChunk(LaneCall& call, int32_t first) noexcept {
  using V = typename Ops::V;
  constexpr int32_t W = Ops::kLanes;
  constexpr int32_t Sides = Channels == 1 ? 2 : 1;
  constexpr int32_t kSlots = LaneRows::kSlots;
  const LaneRows& rows = call.rows;
  LaneChunk<Ops> chunk(call, first);
  const int32_t real = chunk.real;
  float* const* windows = chunk.windows;
  const LaneVoice* const* src = chunk.src;
  const auto gather = [&](auto field) { return chunk.gather(field); };
  V p = gather([](const LaneVoice& l) { return l.position; });
  const V step = gather([](const LaneVoice& l) { return l.step; });
  const V ad = gather([](const LaneVoice& l) { return l.antiDenormal; });
  const V smooth = gather([](const LaneVoice& l) { return l.smoothCoeff; });
  const V basePitch = gather([](const LaneVoice& l) { return l.basePitch; });
  const V rateScale = gather([](const LaneVoice& l) { return l.rateScale; });
  V meter = gather([](const LaneVoice& l) { return l.meterCounter; });
  V c0 = gather([](const LaneVoice& l) { return l.coefficient[0]; });
  V c1 = gather([](const LaneVoice& l) { return l.coefficient[1]; });
  V c2 = gather([](const LaneVoice& l) { return l.coefficient[2]; });
  const V isHigh = gather([](const LaneVoice& l) { return laneMask(l.tap == 1); });
  const V isBand = gather([](const LaneVoice& l) { return laneMask(l.tap == 2); });
  const V isNotch = gather([](const LaneVoice& l) { return laneMask(l.tap == 3); });
  // The filter's state as six variables (an array would live in memory: a store and a load
  // on each stage's own recursion every frame).
  V s0 = gather([](const LaneVoice& l) { return l.state[0]; });
  V s1 = gather([](const LaneVoice& l) { return l.state[1]; });
  V s2 = gather([](const LaneVoice& l) { return l.state[2]; });
  V s3 = gather([](const LaneVoice& l) { return l.state[3]; });
  V s4 = gather([](const LaneVoice& l) { return l.state[4]; });
  V s5 = gather([](const LaneVoice& l) { return l.state[5]; });
  V slot[kSlots];
  for (int32_t k = 0; k < kSlots; ++k) slot[k] = gather([k](const LaneVoice& l) { return l.slot[k]; });
  V level[Sides], gain[Sides], panSign[Sides];
  for (int32_t side = 0; side < Sides; ++side) {
    level[side] = gather([side](const LaneVoice& l) { return l.level[side]; });
    gain[side] = gather([side](const LaneVoice& l) { return l.blockGain[side]; });
    panSign[side] = gather([side](const LaneVoice& l) { return l.panSign[side]; });
  }
  // A source row's lanes that hold one value all call: none (the rows in full), some (a mask
  // over the rows) or all (no rows read). A held lane reads another lane's row for the
  // transpose and takes its own value instead.
  const float* sourceRows[LaneVoice::kSourceRows][W];
  V heldValue[LaneVoice::kSourceRows], heldMask[LaneVoice::kSourceRows];
  bool anyHeld[LaneVoice::kSourceRows], allHeld[LaneVoice::kSourceRows];
  for (int32_t k = 0; k < LaneVoice::kSourceRows; ++k) {
    const float* some = nullptr;
    anyHeld[k] = false;
    for (int32_t j = 0; j < W; ++j) {
      sourceRows[k][j] = src[j]->source[k];
      if (sourceRows[k][j]) some = sourceRows[k][j];
      else anyHeld[k] = true;
    }
    allHeld[k] = !some;
    for (int32_t j = 0; j < W; ++j)
      if (!sourceRows[k][j]) sourceRows[k][j] = some;
    heldValue[k] = gather([k](const LaneVoice& l) { return l.held[k]; });
    heldMask[k] = gather([k](const LaneVoice& l) { return laneMask(!l.source[k]); });
  }
  float* outRows[Sides][W];
  for (int32_t side = 0; side < Sides; ++side)
    for (int32_t j = 0; j < W; ++j) outRows[side][j] = call.lane[first + j].out[side];
  const RowPlan plan = planRows(rows);
  const bool lfoLater = rows.takeLfo1 && !plan.lfoEager;
  const bool take[LaneVoice::kSourceRows] = {rows.takeEnvelope1, rows.takeLfo1 && !lfoLater, rows.takeStep, true};
  RowFactor<Ops> factor[LaneRows::kMaxRows] = {};
  for (int32_t j = 0; j < rows.count; ++j)
    if (plan.fixedAmount[j]) factor[j] = rowFactorLanes<Ops>(slot[rows.amount[j]]);
  // The row step of the rows read every frame (lazy false) or of those read by the control
  // steps (true), in the kernel's order: the second row's destination from 0; on the frame's
  // slots, or on a copy of them.
  const auto rowStepOn = [&](V* s, bool lazy) {
    if (rows.count == 0) return;
    if (rows.count > 1 && plan.lazy[1] == lazy) s[rows.destination[1]] = Ops::set1(0.0f);
    if (plan.lazy[0] == lazy)
      s[rows.destination[0]] = plan.fixedAmount[0] ? rowValueLanes<Ops>(factor[0], s[rows.source[0]])
                                                   : rowValueLanes<Ops>(s[rows.amount[0]], s[rows.source[0]]);
    if (rows.count > 1 && plan.lazy[1] == lazy) {
      V& d = s[rows.destination[1]];
      d = plan.fixedAmount[1] ? rowSumLanes<Ops>(d, factor[1], s[rows.source[1]])
                              : rowSumLanes<Ops>(d, s[rows.amount[1]], s[rows.source[1]]);
    }
  };
  const auto rowStep = [&](bool lazy) { rowStepOn(slot, lazy); };
  // The frame's sources into slots (those the call takes), the pitch and level slots at 0.
  const auto frameSlots = [&](V* s, V envelope1, V lfo1, V stepEnvelope, V envelope) {
    if (rows.takeEnvelope1) s[LaneRows::kEnvelope1] = envelope1;
    if (take[1]) s[LaneRows::kLfo1] = lfo1;
    if (rows.takeStep) s[LaneRows::kStepEnvelope] = stepEnvelope;
    s[LaneRows::kAmpEnvelope] = envelope;
    s[LaneRows::kPitch] = s[LaneRows::kLevel] = s[LaneRows::kLevel2] = Ops::set1(0.0f);
  };
  // Control steps made ahead: where no row runs every frame and the rows the steps read take
  // only the frame's sources and slots the frames never write, a lane's step depends on its
  // frame's sources alone. Each group of W frames then makes the steps that fall in it before
  // its frames (a lane steps at most once in 33 frames), and a frame only takes a stepping
  // lane's new coefficients by a selection: no branch on which lanes step where.
  bool stepsAhead = Filter != LaneFilter::kNone && !plan.anyEager && !(rows.pitchEveryFrame && !plan.advanceFirst);
  for (int32_t j = 0; j < rows.count; ++j)
    stepsAhead = stepsAhead && readableAhead(rows, rows.source[j]) && readableAhead(rows, rows.amount[j]);
  static_assert(W <= 33, "a lane steps at most once in a group of frames");
  const V zero = Ops::set1(0.0f), one = Ops::set1(1.0f), minusOne = Ops::set1(-1.0f);
  const V last = Ops::set1(31.0f), tenths = Ops::set1(0.3f);
  // Targets that hold for the call (no row moves the levels: the level factors are 1): where
  // every lane's levels hold them already, the slew would return them every frame.
  V heldTarget[Sides];
  for (int32_t side = 0; side < Sides; ++side) heldTarget[side] = zero;  // read only while the levels hold
  bool settled = false;
  if (!rows.levelsMove) {
    settled = true;
    for (int32_t side = 0; side < Sides; ++side) {
      heldTarget[side] = targetLanes<Ops>(one, one, Ops::mul(slot[LaneRows::kPan], panSign[side]), gain[side]);
      alignas(32) float t[W], l[W];
      Ops::store(t, heldTarget[side]);
      Ops::store(l, level[side]);
      for (int32_t j = 0; j < W; ++j) settled = settled && t[j] == l[j];
    }
    if (settled)
      for (int32_t side = 0; side < Sides; ++side) level[side] = heldTarget[side];
  }
  // The advances made ahead go to each voice's last output row (a chunk's frames are read
  // before its outputs are written).
  const float* advanceRows[W] = {};
  alignas(32) float advanceIn[W * W];
  if (plan.advanceFirst) {
    for (int32_t j = 0; j < real; j += Channels) {
      float* row = Channels == 1 ? call.lane[first + j].out[1] : call.lane[first + j + 1].out[0];
      advanceAhead<Ops>(call, *src[j], row);
      for (int32_t c = 0; c < Channels; ++c) advanceRows[j + c] = row;
    }
    for (int32_t j = real; j < W; ++j) advanceRows[j] = advanceRows[0];
  }
  alignas(32) float outs[Sides][W * W];
  // A group's readings, where they run before its filter steps.
  alignas(32) float xs[W * W];
  alignas(32) int32_t k[W];
  // LFO 1 at frame i of each lane, where the frames take it only when it is read.
  const auto lfoAt = [&](int32_t i) {
    alignas(32) float t[W];
    for (int32_t j = 0; j < W; ++j) t[j] = sourceRows[1][j][i];
    return Ops::load(t);
  };
  // The coefficients each lane takes at its step in the current group of frames.
  V next0 = c0, next1 = c1, next2 = c2;
  alignas(32) float nextK0[W], nextK1[W], nextK2[W];
  Ops::store(nextK0, c0);
  Ops::store(nextK1, c1);
  Ops::store(nextK2, c2);
  // A voice's first lane (each voice's lanes share its counter and coefficients).
  int32_t voiceLanes = 0;
  for (int32_t j = 0; j < real; j += Channels) voiceLanes |= 1 << j;
  // Lane j's voice's control step from the values of its slots: its filter's new coefficients
  // into k0..k2 at the voice's lanes.
  const auto controlStep = [&](int32_t j, const float* e1, const float* cut, const float* res, float* k0, float* k1,
                               float* k2) {
    const float values[3] = {e1[j], cut[j], res[j]};
    float coefficients[3] = {};
    call.control(call.context, first + j, values, coefficients);
    for (int32_t c = j; c < j + Channels; ++c) {
      k0[c] = coefficients[0];
      k1[c] = coefficients[1];
      k2[c] = coefficients[2];
    }
  };
  alignas(32) float in[LaneVoice::kSourceRows][W * W];
  // The control steps of frames i0..i0 + n - 1 (the group's sources transposed into `in`):
  // a lane steps on the frame its counter passes 31, 32 - meter frames on.
  const auto stepAhead = [&](int32_t i0, int32_t n) {
    const V at = Ops::select(Ops::greater(meter, last), zero, Ops::sub(Ops::set1(32.0f), meter));
    int32_t due = Ops::mask(Ops::greater(Ops::set1(static_cast<float>(n)), at)) & voiceLanes;
    if (!due) return;
    alignas(32) float atFrame[W], t[W];
    Ops::store(atFrame, at);
    int32_t frame[W];
    for (int32_t j = 0; j < W; ++j) frame[j] = atFrame[j] < static_cast<float>(n) ? static_cast<int32_t>(atFrame[j]) : n - 1;
    // Each lane's sources at its step's frame, as the frames take them.
    const auto sourceAt = [&](int32_t r) {
      if (allHeld[r]) return heldValue[r];
      for (int32_t j = 0; j < W; ++j) t[j] = in[r][frame[j] * W + j];
      const V x = Ops::load(t);
      return anyHeld[r] ? Ops::select(heldMask[r], heldValue[r], x) : x;
    };
    V ahead[kSlots];
    for (int32_t q = 0; q < kSlots; ++q) ahead[q] = slot[q];
    frameSlots(ahead, rows.takeEnvelope1 ? sourceAt(0) : zero, take[1] ? sourceAt(1) : zero,
               rows.takeStep ? sourceAt(2) : zero, sourceAt(3));
    if (lfoLater) {
      for (int32_t j = 0; j < W; ++j) t[j] = sourceRows[1][j][i0 + frame[j]];
      ahead[LaneRows::kLfo1] = Ops::load(t);
    }
    rowStepOn(ahead, true);
    alignas(32) float e1[W], cut[W], res[W];
    Ops::store(e1, ahead[LaneRows::kEnvelope1]);
    Ops::store(cut, ahead[LaneRows::kCutoff]);
    Ops::store(res, ahead[LaneRows::kResonance]);
    for (; due; due &= due - 1) controlStep(__builtin_ctz(static_cast<uint32_t>(due)), e1, cut, res, nextK0, nextK1, nextK2);
    next0 = Ops::load(nextK0);
    next1 = Ops::load(nextK1);
    next2 = Ops::load(nextK2);
  };
  for (int32_t i0 = 0; i0 < call.frames; i0 += W) {
    const int32_t n = call.frames - i0 < W ? call.frames - i0 : W;
    for (int32_t r = 0; r < LaneVoice::kSourceRows; ++r) {
      if (!take[r] || allHeld[r]) continue;
      if (n == W) Ops::transposeIn(sourceRows[r], i0, in[r]);
      else
        for (int32_t u = 0; u < n; ++u)
          for (int32_t j = 0; j < W; ++j) in[r][u * W + j] = sourceRows[r][j][i0 + u];
    }
    if (plan.advanceFirst) {
      if (n == W) Ops::transposeIn(advanceRows, i0, advanceIn);
      else
        for (int32_t u = 0; u < n; ++u)
          for (int32_t j = 0; j < W; ++j) advanceIn[u * W + j] = advanceRows[j][i0 + u];
    }
    if constexpr (Filter != LaneFilter::kNone) {
      if (stepsAhead) stepAhead(i0, n);
    }
    // A frame's sources (frame u of the group).
    const auto frameSource = [&](int32_t r, int32_t u) __attribute__((always_inline)) {
      if (allHeld[r]) return heldValue[r];
      const V x = Ops::load(in[r] + u * W);
      return anyHeld[r] ? Ops::select(heldMask[r], heldValue[r], x) : x;
    };
    // A frame's reading: the refills due, the floor of the positions and the three points'
    // interpolation.
    const auto readFrame = [&]() __attribute__((always_inline)) {
      V kf;
      chunk.template refillAndFloor<Channels>(p, k, kf);
      const V d = Ops::sub(p, kf);
      V q0, q1, q2;
      if constexpr (Channels == 1) {
        Ops::loadPoints(windows, k, q0, q1, q2);
      } else {
        Ops::loadStereoPoints(windows, k, q0, q1, q2);
      }
      return Ops::interpolate3(q0, q1, q2, d, ad);
    };
    // A frame's filter step on its reading x: its output.
    const auto filterFrame = [&](V x) __attribute__((always_inline)) {
      V y = x;
      if constexpr (Filter == LaneFilter::kLadder) {
        // K, p, g; the last input, the four stages and the feedback.
        const V u0 = Ops::sub(x, Ops::mul(c0, s5));
        const V y1 = Ops::add(Ops::mul(c2, Ops::add(u0, Ops::mul(tenths, s0))), Ops::mul(c1, s1));
        const V y2 = Ops::add(Ops::mul(c2, Ops::add(y1, Ops::mul(tenths, s1))), Ops::mul(c1, s2));
        const V y3 = Ops::add(Ops::mul(c2, Ops::add(y2, Ops::mul(tenths, s2))), Ops::mul(c1, s3));
        const V f = s4;
        const V y4 = Ops::add(Ops::mul(c2, Ops::add(y3, Ops::mul(tenths, s3))), Ops::mul(c1, s4));
        s0 = u0;
        s1 = y1;
        s2 = y2;
        s3 = y3;
        s4 = y4;
        // max(-1, min(1, f)) in this operand order keeps a NaN as the scalar branches do.
        s5 = Ops::max(minusOne, Ops::min(one, f));
        y = y4;
      } else if constexpr (Filter == LaneFilter::kStateVariable) {
        s0 = Ops::sub(x, s2);
        s1 = Ops::sub(Ops::mul(c1, s0), s3);
        s2 = Ops::add(s2, Ops::mul(c0, s1));
        s3 = Ops::add(s3, Ops::mul(c0, s2));
        y = Ops::select(isHigh, s1, Ops::select(isBand, s2, Ops::select(isNotch, s0, s3)));
      }
      return y;
    };
    // Each side's slewed level from the level factors lm and lm2, times the frame's envelope.
    const auto frameGains = [&](V envelope, V lm, V lm2, V* frameGain) __attribute__((always_inline)) {
      for (int32_t side = 0; side < Sides; ++side) {
        if (rows.levelsMove) {
          const V t = targetLanes<Ops>(lm, lm2, Ops::mul(slot[LaneRows::kPan], panSign[side]), gain[side]);
          level[side] = slewLanes<Ops>(t, level[side], smooth);
        } else if (!settled) {
          level[side] = slewLanes<Ops>(heldTarget[side], level[side], smooth);
        }
        frameGain[side] = Ops::mul(level[side], envelope);
      }
    };
    // The row source: a stereo voice's left channel in both its lanes.
    const auto sampleOut = [&](V lm, V lm2, V y) __attribute__((always_inline)) {
      if constexpr (Channels == 2) slot[LaneRows::kSampleOut] = Ops::dupEven(y);
      else slot[LaneRows::kSampleOut] = rows.doubledSampleOut ? doubledLanes<Ops>(lm, lm2, y) : y;
    };
    if (stepsAhead) {
      // Nothing a frame reads before its filter depends on the filter: the group's readings
      // and advances run first, then the filter steps, whose recursion (a frame's longest
      // chain) then runs without the readings between its frames.
      for (int32_t u = 0; u < n; ++u) {
        Ops::store(xs + u * W, readFrame());
        p = Ops::add(p, plan.advanceFirst ? Ops::load(advanceIn + u * W) : step);
      }
      for (int32_t u = 0; u < n; ++u) {
        const V envelope = frameSource(3, u);
        V frameGain[Sides];
        frameGains(envelope, one, one, frameGain);
        // Control step: the counter runs 0..32; the step's coefficients were made ahead.
        const V step32 = Ops::greater(meter, last);
        meter = Ops::select(step32, zero, Ops::add(meter, one));
        if constexpr (Filter != LaneFilter::kNone) {
          c0 = Ops::select(step32, next0, c0);
          c1 = Ops::select(step32, next1, c1);
          c2 = Ops::select(step32, next2, c2);
        }
        const V y = filterFrame(Ops::load(xs + u * W));
        // The last frame leaves its slots as the frames would have written them.
        if (i0 + u == call.frames - 1) {
          frameSlots(slot, rows.takeEnvelope1 ? frameSource(0, u) : zero, take[1] ? frameSource(1, u) : zero,
                     rows.takeStep ? frameSource(2, u) : zero, envelope);
          if (lfoLater) slot[LaneRows::kLfo1] = lfoAt(i0 + u);
          rowStep(true);
          sampleOut(one, one, y);
        }
        for (int32_t side = 0; side < Sides; ++side) Ops::store(outs[side] + u * W, Ops::mul(y, frameGain[side]));
      }
    } else {
      for (int32_t u = 0; u < n; ++u) {
        const V x = readFrame();
        // Frame sources, then the rows: the pitch and level slots and later rows' destinations
        // start at 0.
        const V envelope1 = rows.takeEnvelope1 ? frameSource(0, u) : zero;
        const V lfo1 = take[1] ? frameSource(1, u) : zero;
        const V stepEnvelope = rows.takeStep ? frameSource(2, u) : zero;
        const V envelope = frameSource(3, u);
        // Without rows every frame the frame's slots are written only where they are read: the
        // lazy rows, the control steps and the last frame (the level slots read 0 meanwhile).
        const auto writeFrameSlots = [&] { frameSlots(slot, envelope1, lfo1, stepEnvelope, envelope); };
        if (plan.anyEager) {
          writeFrameSlots();
          rowStep(false);
        }
        const bool lastFrame = i0 + u == call.frames - 1;
        // Levels.
        const V lm = plan.anyEager ? Ops::add(one, slot[LaneRows::kLevel]) : one;
        const V lm2 = plan.anyEager ? Ops::add(one, slot[LaneRows::kLevel2]) : one;
        V frameGain[Sides];
        frameGains(envelope, lm, lm2, frameGain);
        // Control step: the counter runs 0..32.
        const V step32 = Ops::greater(meter, last);
        meter = Ops::select(step32, zero, Ops::add(meter, one));
        const int32_t mask = Ops::mask(step32);
        if (!plan.anyEager && (mask || lastFrame)) writeFrameSlots();
        if (lfoLater && (mask || lastFrame)) slot[LaneRows::kLfo1] = lfoAt(i0 + u);
        if (plan.anyLazy && (mask || lastFrame)) rowStep(true);
        if constexpr (Filter != LaneFilter::kNone) {
          if (mask) {
            alignas(32) float e1[W], cut[W], res[W], k0[W], k1[W], k2[W];
            Ops::store(e1, slot[LaneRows::kEnvelope1]);
            Ops::store(cut, slot[LaneRows::kCutoff]);
            Ops::store(res, slot[LaneRows::kResonance]);
            Ops::store(k0, c0);
            Ops::store(k1, c1);
            Ops::store(k2, c2);
            for (int32_t j = 0; j < real; j += Channels)
              if (mask >> j & 1) controlStep(j, e1, cut, res, k0, k1, k2);
            c0 = Ops::load(k0);
            c1 = Ops::load(k1);
            c2 = Ops::load(k2);
          }
        }
        const V y = filterFrame(x);
        // (Only the last frame's row source when no row reads it.)
        if (plan.sampleOutRead || lastFrame) sampleOut(lm, lm2, y);
        for (int32_t side = 0; side < Sides; ++side) Ops::store(outs[side] + u * W, Ops::mul(y, frameGain[side]));
        // Advance.
        V adv = step;
        if (plan.advanceFirst) adv = Ops::load(advanceIn + u * W);
        else if (rows.pitchEveryFrame) adv = advanceLanes<Ops>(slot[LaneRows::kPitch], basePitch, rateScale, call);
        p = Ops::add(p, adv);
      }
    }
    for (int32_t side = 0; side < Sides; ++side) {
      if (n == W) Ops::transposeOut(outs[side], outRows[side], real, i0);
      else
        for (int32_t u = 0; u < n; ++u)
          for (int32_t j = 0; j < real; ++j) outRows[side][j][i0 + u] = outs[side][u * W + j];
    }
  }
  const auto put = [&](V x, auto set) { chunk.put(x, set); };
  put(p, [](LaneVoice& l, float x) { l.position = x; });
  put(meter, [](LaneVoice& l, float x) { l.meterCounter = x; });
  put(s0, [](LaneVoice& l, float x) { l.state[0] = x; });
  put(s1, [](LaneVoice& l, float x) { l.state[1] = x; });
  put(s2, [](LaneVoice& l, float x) { l.state[2] = x; });
  put(s3, [](LaneVoice& l, float x) { l.state[3] = x; });
  put(s4, [](LaneVoice& l, float x) { l.state[4] = x; });
  put(s5, [](LaneVoice& l, float x) { l.state[5] = x; });
  for (int32_t q = 0; q < kSlots; ++q) put(slot[q], [q](LaneVoice& l, float x) { l.slot[q] = x; });
  for (int32_t side = 0; side < Sides; ++side)
    put(level[side], [side](LaneVoice& l, float x) { l.level[side] = x; });
  put(c0, [](LaneVoice& l, float x) { l.coefficient[0] = x; });
  put(c1, [](LaneVoice& l, float x) { l.coefficient[1] = x; });
  put(c2, [](LaneVoice& l, float x) { l.coefficient[2] = x; });
}

template <class Ops, LaneFilter Filter>
void runModulatedOf(LaneCall& call) noexcept {
  for (int32_t first = 0; first < call.count; first += Ops::kLanes) {
    if (call.channels == 2) runModulatedChunk<Ops, 2, Filter>(call, first);
    else runModulatedChunk<Ops, 1, Filter>(call, first);
  }
}

// Two vectors of lanes at a time while more than one is left.
template <class Ops, LaneFilter Filter, int32_t Channels>
void runLanesOf(LaneCall& call) noexcept {
  constexpr int32_t W = Ops::kLanes;
  for (int32_t first = 0; first < call.count;) {
    if (call.count - first > W) {
      runLaneChunk<Ops, Channels, Filter, 2>(call, first);
      first += 2 * W;
    } else {
      runLaneChunk<Ops, Channels, Filter, 1>(call, first);
      first += W;
    }
  }
}

template <class Ops, LaneFilter Filter>
void runLanesOf(LaneCall& call) noexcept {
  if (call.channels == 2) runLanesOf<Ops, Filter, 2>(call);
  else runLanesOf<Ops, Filter, 1>(call);
}

// A call that holds its gains and coefficients.
template <class Ops>
void runSteadyLanes(LaneCall& call) noexcept {
  switch (call.filter) {
    case LaneFilter::kStateVariable: runLanesOf<Ops, LaneFilter::kStateVariable>(call); break;
    case LaneFilter::kNone: runLanesOf<Ops, LaneFilter::kNone>(call); break;
    default: runLanesOf<Ops, LaneFilter::kVendorLowPass>(call); break;
  }
}

template <class Ops>
void runModulatedLanes(LaneCall& call) noexcept {
  switch (call.filter) {
    case LaneFilter::kStateVariable: runModulatedOf<Ops, LaneFilter::kStateVariable>(call); break;
    default: runModulatedOf<Ops, LaneFilter::kLadder>(call); break;
  }
}

template <class Ops>
void runLanes(LaneCall& call) noexcept {
  if (call.modulated) runModulatedLanes<Ops>(call);
  else runSteadyLanes<Ops>(call);
}

}  // namespace
}  // namespace render
