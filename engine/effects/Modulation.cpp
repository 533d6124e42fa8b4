// Chorus, phaser, ensemble and flanger.
#include "engine/effects/Modulation.h"

#include <algorithm>
#include <cmath>

namespace {

using effect_display::percent;

// Delays or phase-shifts the input by slowly moving amounts and mixes the result with the dry
// signal. In each effect setSampleRate clears the audio state and then calls refreshParameters,
// setParameter turns the 0..1 values into frame counts, gains and steps, and process reads those.
// An oscillator advances once every 32 or 256 frames and sets targets that the taps or
// coefficients glide to in between. The three effects with a delay line leave the buffers alone
// until it is ready, so setSampleRate has to come first.
double milliseconds12(double x) { return 12.0 * x; }
double milliseconds24(double x) { return 24.0 * x; }

constexpr InsertEffect::ParameterTable kChorusTable = {
    {"Mix", kParamMix, 0.5f},
    {nullptr, kParamNone, 0.0f},
    {"Rate", kParamRate, 0.5f},
    {"Depth", kParamDepth, 0.5f},
    {"Pre Del", kParamNone, 0.0f, "%4.1f ms", milliseconds24},
};

constexpr InsertEffect::ParameterTable kPhaserTable = {
    {nullptr, kParamMix, 0.5f},      {nullptr, kParamNone, 0.0f},       {nullptr, kParamRate, 0.5f},
    {nullptr, kParamDepth, 0.5f},    {nullptr, kParamFeedback, 0.0f},   {"Stereo", kParamPhase, 0.5f},
    {"Centre", kParamNone, 0.5f},
};

constexpr InsertEffect::ParameterTable kEnsembleTable = {
    {nullptr, kParamMix, 0.5f},   {nullptr, kParamNone, 0.0f},     {nullptr, kParamRate, 0.5f},
    {nullptr, kParamDepth, 0.5f}, {"Shimmer", kParamNone, 0.0f},   {"Width", kParamNone, 0.0f},
};

constexpr InsertEffect::ParameterTable kFlangerTable = {
    {nullptr, kParamMix, 0.5f},
    {nullptr, kParamNone, 0.0f},
    {nullptr, kParamRate, 0.5f},
    {nullptr, kParamDepth, 0.5f, "%.2f ms", milliseconds12},
    {nullptr, kParamFeedback, 0.75f},
    {"Pre Del", kParamNone, 0.5f, "%.2f ms", milliseconds12},
};

// The longest glide the rate limit of the chorus and the ensemble allows, in seconds of depth.
float depthSeconds(float rate) { return std::min(0.02f / rate, 0.024f); }

}  // namespace

Chorus::Chorus() { describe("Chorus", kChorusTable); }

void Chorus::setSampleRate(float fs) noexcept {
  storeRate(fs);
  write = 0;
  tap[0] = tap[1] = {};
  phase[0] = phase[1] = {};
  counter = {};
  // Long enough for the deepest sweep plus the longest pre-delay: at 44100 Hz that is 1058 + 1059,
  // about 2118 frames out of 2205.
  line.prepare(static_cast<int32_t>(0.05f * fs));
  refreshParameters();
}

void Chorus::setParameter(int32_t index, float x) noexcept {
  InsertEffect::setParameter(index, x);
  switch (index) {
    case 0: wet = x; break;
    case 1:
    case 2:
      rate = fx::modulationRate(x);
      increment = rate / sampleRate * 677.298828125f;
      [[fallthrough]];
    case 3: {
      // The rate limits the depth through depthSeconds, so a new rate also recomputes the depth.
      // value(3) is read because x may be the rate here.
      const float d = value(3);
      depth = 0.5f * d * d * sampleRate * depthSeconds(rate);
      break;
    }
    // The extra frame keeps the delay at one frame or more, since process reads the taps before it
    // stores the current input.
    case 4: predelay = x * sampleRate * 0.024f + 1.0f; break;
    default: break;
  }
}

void Chorus::process(StereoBuffer io, int32_t frames, double, uint8_t*) noexcept {
  if (!line.ready()) return;
  const fx::WetDry gains = fx::WetDry::of(wet, 0.5f);
  const float inc = increment, incR = 1.41f * inc, dep = depth, pd = predelay;
  const int32_t len = line.length();
  float* d = line.data();
  for (int32_t f = 0; f < frames; ++f) {
    // The sines are worked out once per 256 frames. The 256 given to aim has to match this
    // interval, so that one glide ends as the next begins.
    if (counter.tick(256)) {
      tap[0].aim((1.0f + std::sin(phase[0].advance(inc))) * dep + pd, write, len, 256.0f);
      tap[1].aim((1.0f + std::cos(phase[1].advance(incR))) * dep + pd, write, len, 256.0f);
    }
    const float L = io.left[f], R = io.right[f];
    io.left[f] = gains.wet * tap[0].read(d) + gains.dry * L;
    tap[0].advance(len);
    io.right[f] = gains.wet * tap[1].read(d) + gains.dry * R;
    tap[1].advance(len);
    write = line.push(write, {L + R});
  }
}

Phaser::Phaser() { describe("Phaser", kPhaserTable); }

void Phaser::setSampleRate(float fs) noexcept {
  storeRate(std::max(fs, 20000.0f));
  counter = {};
  oscillator = {};
  channels[0] = channels[1] = {};
  refreshParameters();
}

void Phaser::setParameter(int32_t index, float x) noexcept {
  InsertEffect::setParameter(index, x);
  switch (index) {
    case 0: wet = x; break;
    case 1:
    // The phase has a range of 2 and moves once per 32 frames, so 64 / sampleRate makes one cycle
    // per second at a rate of 1.
    case 2: increment = 64.0f * fx::modulationRate(x) / sampleRate; break;
    case 3: sweep = (160.0f * x) * (160.0f * x) / sampleRate; break;
    case 4: feedback = 0.97f * x; break;
    case 5: offset = 2.0f * x; break;
    case 6: {
      const float c = 29.5f * x;
      // With the defaults at 44100 Hz centre is about -0.916 and sweep 0.145, so the coefficient
      // moves between -0.916 and -0.771.
      centre = (c * c * c + 500.0f) / sampleRate - 1.0f;
      break;
    }
    default: break;
  }
}

// The coefficient moves by step on each sample, then four first-order allpasses with that same
// coefficient run in series. Their output is kept in last and fed back on the next sample.
float Phaser::Channel::run(float in, float fb, float eps) {
  const float g = in + eps;
  float u = g + fb * last;
  a += step;
  for (float& state : z) {
    const float y = state + a * u;
    state = u - a * y;
    u = y;
  }
  last = u;
  return u;
}

void Phaser::process(StereoBuffer io, int32_t frames, double, uint8_t*) noexcept {
  const fx::WetDry gains = fx::WetDry::of(wet, 1.0f);
  const float inc = increment, depth = sweep, mid = centre, shift = offset, fb = feedback, eps = denormalOffset;
  // A first-order allpass is stable only for coefficients inside -1..1; at the lowest rates the
  // widest sweep would leave that range, so its targets stop just short of it.
  auto target = [depth, mid](float p) { return std::clamp(p * p * depth + mid, -0.99f, 0.99f); };
  for (int32_t f = 0; f < frames; ++f) {
    if (counter.tick(32)) {
      // The phase runs from -1 to 1. The targets use its square, so the wrap from 1 to -1 causes
      // no jump.
      const float p = oscillator.advance(inc, 1.0f, 2.0f);
      float q = shift + p;
      if (q > 1.0f) q -= 2.0f;
      channels[0].step = (target(p) - channels[0].a) / 32.0f;
      channels[1].step = (target(q) - channels[1].a) / 32.0f;
    }
    const float L = io.left[f], R = io.right[f];
    io.left[f] = gains.dry * (L + eps) + gains.wet * channels[0].run(L, fb, eps);
    io.right[f] = gains.dry * (R + eps) + gains.wet * channels[1].run(R, fb, eps);
  }
  // The sign flips per block so that the small offset does not add a steady level.
  denormalOffset = -denormalOffset;
}

Ensemble::Ensemble() { describe("Ensemble", kEnsembleTable); }

void Ensemble::setSampleRate(float fs) noexcept {
  storeRate(fs);
  write = 0;
  for (auto& t : tap) t = {};
  phase = {};
  counter = {};
  line.prepare(static_cast<int32_t>(0.05f * fs));
  refreshParameters();
}

void Ensemble::setParameter(int32_t index, float x) noexcept {
  InsertEffect::setParameter(index, x);
  switch (index) {
    case 0: mix = x; break;
    case 2:
      rate = fx::modulationRate(x);
      increment = rate * (1.0f / sampleRate) * 169.3247f;
      [[fallthrough]];
    case 3: {
      const float d = value(3);
      depth = depthSeconds(rate) * sampleRate * d * d * 0.25f;
      break;
    }
    case 4: shimmer = 0.25f * x * x; break;
    case 5: width = 1.2f * x; break;
    default: break;
  }
}

void Ensemble::process(StereoBuffer io, int32_t frames, double, uint8_t*) noexcept {
  if (!line.ready()) return;
  const fx::WetDry gains = fx::WetDry::of(mix, 0.2f);
  const int32_t len = line.length();
  float* d = line.data();
  struct Voice {
    float offset, harmonic, base;
  };
  // The bases keep the delay from going negative: the lowest point is 0.5 * depth for the first
  // two voices and 0 for the third. With full shimmer the highest is at most (1 + 0.5 + 1.5) *
  // depth.
  static constexpr Voice kVoices[3] = {{0.0f, 9.0f, 1.5f}, {2.0f, 8.0f, 1.5f}, {4.0f, 7.0f, 1.0f}};
  for (int32_t f = 0; f < frames; ++f) {
    if (counter.tick(32)) {
      const float phi = phase.advance(increment);
      const float D = depth, s = shimmer;
      for (int k = 0; k < 3; ++k) {
        const float at = phi + kVoices[k].offset;
        tap[k].aim(D * (std::sin(at) + s * (std::sin(kVoices[k].harmonic * at) + 1.0f) + kVoices[k].base), write, len,
                   32.0f);
      }
    }
    const float L = io.left[f], R = io.right[f];
    // Stored before the taps are read, because a target can be a delay of 0, the frame being
    // written now.
    write = line.push(write, {L + R});
    float y[3];
    for (int k = 0; k < 3; ++k) {
      y[k] = tap[k].read(d);
      tap[k].advance(len);
    }
    const float S = (y[2] + y[1]) + y[0];
    // Added on the left and subtracted on the right, so width changes the stereo spread but not
    // the sum of the two sides.
    const float Wd = width * (y[0] - y[1]);
    io.left[f] = gains.wet * (S + Wd) + gains.dry * L;
    io.right[f] = gains.wet * (S - Wd) + gains.dry * R;
  }
}

Flanger::Flanger() { describe("Flanger", kFlangerTable); }

void Flanger::setSampleRate(float fs) noexcept {
  storeRate(fs);
  write = 1;
  tap = {};
  // Positions count samples and must stay odd, on the left sample of a frame, as process also
  // reads the right one at r - 1.
  tap.position = 1;
  phase = {};
  counter = {};
  yL = yR = 0.0f;
  line.prepare(static_cast<int32_t>(0.025f * fs));
  refreshParameters();
}

void Flanger::setParameter(int32_t index, float x) noexcept {
  InsertEffect::setParameter(index, x);
  switch (index) {
    case 0: mix = x; break;
    // 1608.4955 is 256 * 2 pi, a full turn per cycle for a phase that moves once per 256 frames.
    case 2: increment = fx::modulationRate(x) * (1.0f / sampleRate) * 1608.4955f; break;
    case 3: depth = 0.012f * sampleRate * x; break;
    case 4: feedback = -0.95f * x; break;
    case 5: predelay = 0.012f * sampleRate * x; break;
    default: break;
  }
}

void Flanger::process(StereoBuffer io, int32_t frames, double, uint8_t*) noexcept {
  if (!line.ready()) return;
  const fx::WetDry gains = fx::WetDry::of(mix, 0.5f);
  const int32_t ring = 2 * line.length();
  const float eps = denormalOffset;
  float* d = line.data();
  for (int32_t f = 0; f < frames; ++f) {
    // fabs folds a sweep that would pass below zero: a pre-delay of 0 and a depth of 529 frames
    // sweep from 0 to 529 twice per cycle.
    if (counter.tick(256))
      tap.aim(std::fabs(predelay + depth * std::sin(phase.advance(increment))), write, ring, 256.0f);
    const float L = io.left[f], R = io.right[f], fb = feedback;
    // Frame j holds the right sample at 2j and the left one at 2j + 1.
    write = 2 * line.push((write - 1) / 2, {R + fb * yR + eps, L + fb * yL + eps}) + 1;
    const int32_t r = tap.position;
    yL = tap.read(d);
    io.left[f] = gains.dry * L - gains.wet * yL;
    yR = d[r - 1] + tap.fraction * (d[r + 1] - d[r - 1]);
    io.right[f] = gains.dry * R - gains.wet * yR;
    tap.advance(ring);
  }
  denormalOffset = -denormalOffset;
}
