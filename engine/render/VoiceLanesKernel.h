// The lane loop of VoiceLanes.h over a vector width: included by its two instances only. Its
// content has internal linkage, so the AVX2 instance's code stays its own.
#pragma once

#include <cstdint>
#include <cstring>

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

// Ops: V (kLanes floats), I (kLanes int32), and the lane operations below.
template <class Ops, int32_t Channels, LaneFilter Filter>
void runLaneChunk(LaneCall& call, int32_t first) noexcept {
  using V = typename Ops::V;
  constexpr int32_t W = Ops::kLanes;
  // Lanes past the call's count repeat its first lane of the chunk and are never stored.
  const int32_t real = call.count - first < W ? call.count - first : W;
  const LaneVoice* src[W];
  float* windows[W];
  for (int32_t j = 0; j < W; ++j) {
    src[j] = &call.lane[first + (j < real ? j : 0)];
    windows[j] = src[j]->window;
  }
  alignas(32) float tmp[W];
  const auto gather = [&](auto field) {
    for (int32_t j = 0; j < W; ++j) tmp[j] = field(*src[j]);
    return Ops::load(tmp);
  };
  V p = gather([](const LaneVoice& l) { return l.position; });
  const V step = gather([](const LaneVoice& l) { return l.step; });
  const V ad = gather([](const LaneVoice& l) { return l.antiDenormal; });
  const V c0 = gather([](const LaneVoice& l) { return l.coefficient[0]; });
  const V c1 = gather([](const LaneVoice& l) { return l.coefficient[1]; });
  const V c2 = gather([](const LaneVoice& l) { return l.coefficient[2]; });
  // The state-variable filter's taps (SamplerVoice::Tap).
  const V isHigh = gather([](const LaneVoice& l) { return laneMask(l.tap == 1); });
  const V isBand = gather([](const LaneVoice& l) { return laneMask(l.tap == 2); });
  const V isNotch = gather([](const LaneVoice& l) { return laneMask(l.tap == 3); });
  V s0 = gather([](const LaneVoice& l) { return l.state[0]; });
  V s1 = gather([](const LaneVoice& l) { return l.state[1]; });
  V s2 = gather([](const LaneVoice& l) { return l.state[2]; });
  V s3 = gather([](const LaneVoice& l) { return l.state[3]; });
  const V unit = Ops::set1(128.0f), two = Ops::set1(2.0f), one = Ops::set1(1.0f), minusOne = Ops::set1(-1.0f);
  float* rows[W];
  for (int32_t j = 0; j < W; ++j) rows[j] = call.lane[first + j].row;
  alignas(32) int32_t k[W];
  for (int32_t i = 0; i < call.frames; ++i) {
    const V due = Ops::atLeast(p, unit);
    if (const int32_t mask = Ops::mask(due)) {
      for (int32_t j = 0; j < real; j += Channels)
        if (mask >> j & 1) call.refill(call.context, first + j);
      p = Ops::sub(p, Ops::andMask(due, unit));
    }
    V kf;
    Ops::floorLanes(p, k, kf);
    const V d = Ops::sub(p, kf);
    V q0, q1, q2;
    if constexpr (Channels == 1) {
      Ops::loadPoints(windows, k, q0, q1, q2);
    } else {
      alignas(32) float t0[W], t1[W], t2[W];
      for (int32_t j = 0; j < W; ++j) {
        const float* q = windows[j] + 2 * k[j];
        t0[j] = q[0];
        t1[j] = q[2];
        t2[j] = q[4];
      }
      q0 = Ops::load(t0);
      q1 = Ops::load(t1);
      q2 = Ops::load(t2);
    }
    const V x = Ops::interpolate3(q0, q1, q2, d, ad);
    V y = x;
    if constexpr (Filter == LaneFilter::kVendorLowPass) {
      // The vendor filter's low-pass frame (G, D, F).
      const V gx = Ops::mul(c0, x);
      const V term = Ops::add(Ops::add(gx, Ops::mul(two, s0)), s1);
      s1 = s0;
      s0 = gx;
      const V hp = Ops::sub(Ops::sub(term, s2), Ops::mul(c1, s3));
      const V band = Ops::add(s3, Ops::mul(c2, hp));
      // max(-1, min(1, band)) in this operand order keeps a NaN band as the scalar branches do.
      s3 = Ops::max(minusOne, Ops::min(one, band));
      s2 = Ops::add(s2, Ops::mul(c2, s3));
      y = s2;
    } else if constexpr (Filter == LaneFilter::kStateVariable) {
      // The state-variable frame (F, Q): notch, high, band, low, then the lane's tap.
      s0 = Ops::sub(x, s2);
      s1 = Ops::sub(Ops::mul(c1, s0), s3);
      s2 = Ops::add(s2, Ops::mul(c0, s1));
      s3 = Ops::add(s3, Ops::mul(c0, s2));
      y = Ops::select(isHigh, s1, Ops::select(isBand, s2, Ops::select(isNotch, s0, s3)));
    }
    Ops::storeu(call.interleaved + i * W, y);
    p = Ops::add(p, step);
  }
  // W frames at a time through a transpose, then the rest one by one.
  int32_t i = 0;
  for (; i + W <= call.frames; i += W) Ops::transposeOut(call.interleaved + i * W, rows, real, i);
  for (; i < call.frames; ++i)
    for (int32_t j = 0; j < real; ++j) rows[j][i] = call.interleaved[i * W + j];
  const auto put = [&](V x, auto set) {
    Ops::store(tmp, x);
    for (int32_t j = 0; j < real; ++j) set(call.lane[first + j], tmp[j]);
  };
  put(p, [](LaneVoice& l, float x) { l.position = x; });
  put(s0, [](LaneVoice& l, float x) { l.state[0] = x; });
  put(s1, [](LaneVoice& l, float x) { l.state[1] = x; });
  put(s2, [](LaneVoice& l, float x) { l.state[2] = x; });
  put(s3, [](LaneVoice& l, float x) { l.state[3] = x; });
}

template <class Ops, LaneFilter Filter>
void runLanesOf(LaneCall& call) noexcept {
  for (int32_t first = 0; first < call.count; first += Ops::kLanes) {
    if (call.channels == 2) runLaneChunk<Ops, 2, Filter>(call, first);
    else runLaneChunk<Ops, 1, Filter>(call, first);
  }
}

template <class Ops>
void runLanes(LaneCall& call) noexcept {
  switch (call.filter) {
    case LaneFilter::kStateVariable: runLanesOf<Ops, LaneFilter::kStateVariable>(call); break;
    case LaneFilter::kNone: runLanesOf<Ops, LaneFilter::kNone>(call); break;
    default: runLanesOf<Ops, LaneFilter::kVendorLowPass>(call); break;
  }
}

}  // namespace
}  // namespace render
