// The building blocks every effect type shares: a circular line whose write position counts
// down, nested allpass and comb stages, one-pole smoothing, a gliding tap and a phase
// oscillator. Audio-thread members allocate nothing; only DelayLine::prepare does.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

// e^u computed in double precision and rounded to float, so that every caller gets the same
// coefficient on every machine.
inline float floatExp(float u) { return static_cast<float>(std::exp(static_cast<double>(u))); }

namespace fx {

constexpr float kTwoPi = 6.2831855f;

// 1 - e^(-omega/fs) for a rate omega in radians per second.
inline float onePoleCoefficient(double omega, double fs) { return static_cast<float>(1.0 - std::exp(-omega / fs)); }

// A length or position derived from a float, truncated toward zero and held to 0..limit, so a
// hostile value can never point outside a line.
inline int32_t boundedTrunc(double v, int32_t limit) {
  if (!(v > 0.0)) return 0;
  if (v >= static_cast<double>(limit)) return limit;
  return static_cast<int32_t>(v);
}

// Channels floats per frame, plus Guard floats past the ring for interpolation copies.
template <int Channels, int Guard = 0>
class DelayLine {
 public:
  // Keeps the allocation when the length stays; zeroes the whole line. False when memory ran out
  // (the line is then absent).
  bool prepare(int32_t frameCount) {
    if (frameCount < 1) frameCount = 1;
    if (frameCount != frames || !storage) {
      storage.reset(new (std::nothrow) float[static_cast<size_t>(frameCount) * Channels + Guard]);
      frames = storage ? frameCount : 0;
    }
    clear();
    return ready();
  }
  void clear() {
    if (storage) std::memset(storage.get(), 0, (static_cast<size_t>(frames) * Channels + Guard) * sizeof(float));
  }
  bool ready() const { return storage != nullptr; }
  int32_t length() const { return frames; }
  float* data() const { return storage.get(); }
  float* frame(int32_t position) const { return storage.get() + static_cast<size_t>(position) * Channels; }

  // A position of write position + distance, with the length subtracted once past the end.
  int32_t wrap(int32_t position) const { return position > frames - 1 ? position - frames : position; }
  // As wrap, subtracting as often as needed.
  int32_t reduce(int32_t position) const { return position % frames; }
  // Writes one frame at a frame position and steps down; on wrapping, the guard past the ring
  // receives a copy of the ring's first floats so that interpolation reads across the seam.
  int32_t push(int32_t position, const float (&frameValues)[Channels]) {
    float* at = frame(position);
    for (int c = 0; c < Channels; ++c) at[c] = frameValues[c];
    if (--position >= 0) return position;
    float* base = storage.get();
    for (int g = 0; g < Guard; ++g) base[static_cast<size_t>(frames) * Channels + g] = base[g];
    return frames - 1;
  }
  // One frame older in the ring's order: down by one, from 0 to the last frame.
  int32_t step(int32_t position) const { return position - 1 < 0 ? frames - 1 : position - 1; }

 private:
  std::unique_ptr<float[]> storage;
  int32_t frames = 0;
};

// One stage of an allpass chain nested in a line: reads at read, writes at write, returns the
// stage's output. Finish shapes the value written (the denormal offset, a flush).
template <typename Finish>
inline float allpassStage(float* line, int32_t read, int32_t write, float in, float gain, Finish finish) {
  const float m = line[read] - gain * in;
  line[write] = finish(in + gain * m);
  return m;
}

inline float noFinish(float v) { return v; }
// Replaces a value too small to matter by 0, so that recirculation never reaches denormals.
inline float flush(float v) { return std::fabs(v) < 1e-8f ? 0.0f : v; }

// A one-pole low-pass state: state += (in - state)·c + offset.
struct OnePole {
  float state = 0.0f;
  float run(float in, float c, float offset = 0.0f) {
    state = state + (in - state) * c + offset;
    return state;
  }
};

// A read position that glides toward a target distance from the write position and never plays
// backward. Step is the floats per frame; the position steps down through a ring of ringLength
// floats (a multiple of Step).
template <int Step>
struct GlidingTap {
  int32_t position = 0;
  float fraction = 0.0f;
  float increment = 0.0f;

  float read(const float* line) const { return line[position] + fraction * (line[position + Step] - line[position]); }

  void advance(int32_t ringLength) {
    fraction += increment;
    while (fraction < 0.0f) {
      fraction += 1.0f;
      position -= Step;
      if (position < 0) position += ringLength;
    }
  }

  // Sets the increment so that the distance reaches target within period frames.
  void aim(float target, int32_t writePosition, int32_t ringLength, float period) {
    int32_t distance = position - writePosition;
    if (distance < 0) distance += ringLength;
    const float frames = static_cast<float>(distance / Step);
    float next = (target - fraction - frames) / period - 1.0f;
    // No glide needs to cross the ring in one frame; the bound keeps a hostile target from
    // making advance loop for ever.
    const float fastest = -static_cast<float>(ringLength / Step);
    if (next < fastest) next = fastest;
    increment = next > 0.0f ? 0.0f : next;
  }
};

// A phase that advances by an increment and drops by span once past top.
struct PhaseOscillator {
  float phase = 0.0f;
  float advance(float increment, float top = kTwoPi, float span = kTwoPi) {
    phase += increment;
    if (phase > top) phase -= span;
    return phase;
  }
};

// The waveshapers' soft limit of a positive value: u - u² up to 0.5, then held at 0.25 (the
// curve's top); zero and negative values pass.
inline float softLimitPositive(float u) {
  if (u > 0.5f) return 0.25f;
  return u > 0.0f ? u - u * u : u;
}

// A cubic shape: p³ at b = 0, p itself at b = 1, 3p - 2p³ at b = 3.
inline float cubicShape(float p, float b) {
  const float cube = p * p * p;
  return cube + b * (p - cube);
}

// The dry signal moved toward the wet one by w.
inline float blend(float dry, float wet, float w) { return dry + (wet - dry) * w; }

// A level that rises toward a larger input with the attack coefficient and falls toward a
// smaller one with the release coefficient.
struct EnvelopeFollower {
  float level = 0.0f;
  float run(float in, float attack, float release) {
    level += (in - level) * (in > level ? attack : release);
    return level;
  }
};

// The larger magnitude of a frame's two samples.
inline float peakOf(float a, float b) { return std::fmax(std::fabs(a), std::fabs(b)); }

// A two-state state-variable filter with band and low states. The high output is formed first
// from the old states; this form is stable while f² + 2·f·q stays below 4.
struct StateVariable {
  float band = 0.0f;
  float low = 0.0f;
  float highFirst(float in, float f, float q) {
    const float high = in - low - q * band;
    band += f * high;
    low += f * band;
    return high;
  }
};

// The same filter with its band state stored negated and the low output formed last: band -=
// f·(in + q·band + low), then low += f·band. Stable under the same bound as StateVariable.
struct NegatedStateVariable {
  float band = 0.0f;
  float low = 0.0f;
  float run(float in, float f, float q) {
    band -= f * (in + q * band + low);
    low += f * band;
    return low;
  }
};

// The largest coefficient f for a damping q that keeps StateVariable clear of its stability
// edge (f² + 2·f·q at most 3.9).
inline float stableStateVariableCoefficient(float f, float q) {
  const float limit = std::sqrt(q * q + 3.9f) - q;
  return f < limit ? f : limit;
}

// A gain that moves to each control step's target in equal steps over the control period.
struct LinearRamp {
  float gain = 0.0f;
  float step = 0.0f;
  void aim(float target, float period) { step = (target - gain) / period; }
  float next(float in) {
    const float out = gain * in;
    gain += step;
    return out;
  }
};

// The modulation effects' rate in Hz: 0.05 at x = 0, 1 at 0.5, 20 at 1.
inline float modulationRate(float x) { return std::exp(5.991464f * x - 2.995732f); }

// Counts frames down to the next control step; true on the frame that runs one.
struct ControlCounter {
  int32_t remaining = 1;
  bool tick(int32_t period) {
    if (--remaining > 0) return false;
    remaining = period;
    return true;
  }
};

// The classic equal-power-ish mix law the delays and modulation effects share.
struct WetDry {
  float wet;
  float dry;
  static WetDry of(float mix, float wetScale) { return {wetScale * (2.0f * mix - mix * mix), 1.0f - mix * mix}; }
};

}  // namespace fx

namespace fx {

// Taps that follow each other along a line: tap k sits ratio_k·d frames past tap k - 1, the first
// past start, each wrapped by the line.
template <int Channels, int Guard, int N>
inline void chainTaps(const DelayLine<Channels, Guard>& line, int32_t start, const float (&ratios)[N], float d,
                      int32_t (&taps)[N]) {
  int32_t at = start;
  for (int k = 0; k < N; ++k) {
    at = line.wrap(at + boundedTrunc(ratios[k] * d, line.length() - 1));
    taps[k] = at;
  }
}

// Steps every position of a set one frame down the line.
template <int Channels, int Guard, int N>
inline void stepAll(const DelayLine<Channels, Guard>& line, int32_t (&positions)[N]) {
  for (int k = 0; k < N; ++k) positions[k] = line.step(positions[k]);
}

// The reverbs' and delays' high-frequency damping: a one-pole coefficient for 10000 + 90000·x³
// (base and span differ per type).
inline float dampingCoefficient(float x, double base, double span, double fs) {
  return onePoleCoefficient(base + span * static_cast<double>(x) * x * x, fs);
}

}  // namespace fx
