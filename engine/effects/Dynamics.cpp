// Limiter, compressor, three-band compressor and gate.
#include "engine/effects/Dynamics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

using effect_display::decibels40;

// These four laws only produce display text. The audio gains come from exponentials in the
// setParameter methods, so a change to a range has to be made in both places. For example, 30 dB
// over the full travel matches the factor 3.4539 in the limiter's Drive.
double decibels30(double x) { return 30.0 * x; }
double thresholdDb(double x) { return 40.0 * x - 30.0; }
double gateThresholdDb(double x) { return 40.0 * x - 40.0; }
// Shows 1 at 0, 5.75 at 0.5 and 20 at 1. The compressor's gain law does not read it but uses its
// own k.
double ratio(double x) { return 19.0 * x * x + 1.0; }

constexpr InsertEffect::ParameterTable kLimiterTable = {
    {"Output", kParamMix, 0.5f, "%+.1f dB", decibels40},
    {nullptr, kParamNone, 0.0f},
    {"Drive", kParamRate, 0.5f, "%+.1f dB", decibels30},
    {"Attack", kParamDepth, 0.5f},
    {"Release", kParamNone, 0.0f, "%.0f %%", effect_display::percent},
};

constexpr InsertEffect::ParameterTable kCompressorTable = {
    {"Output", kParamMix, 0.5f, "%+.1f dB", decibels40},
    {nullptr, kParamNone, 0.0f},
    {"Thresh", kParamRate, 0.5f, "%+.1f dB", thresholdDb},
    {"Ratio", kParamDepth, 0.5f, "%.1f : 1", ratio},
    {"Attack", kParamNone, 0.0f, "%.0f %%", effect_display::percent},
    {"Release", kParamNone, 0.0f, "%.0f %%", effect_display::percent},
};

constexpr InsertEffect::ParameterTable kMultibandTable = {
    {"Output", kParamMix, 0.5f, "%+.1f dB", decibels40},
    {nullptr, kParamNone, 0.0f},
    {"Drive", kParamRate, 0.5f, "%+.1f dB", decibels30},
    {"Lo/Hi", kParamDepth, 0.5f},
    {"Mid", kParamNone, 0.0f, "%.0f %%", effect_display::percent},
    {"Attack", kParamNone, 0.0f, "%.0f %%", effect_display::percent},
    {"Release", kParamNone, 0.0f, "%.0f %%", effect_display::percent},
};

constexpr InsertEffect::ParameterTable kGateTable = {
    {"Output", kParamMix, 0.5f, "%+.1f dB", decibels40},
    {nullptr, kParamNone, 0.0f},
    {"Thresh", kParamRate, 0.5f, "%+.1f dB", gateThresholdDb},
    {"Range", kParamDepth, 0.5f},
    {"Attack", kParamNone, 0.0f, "%.0f %%", effect_display::percent},
    {"Release", kParamNone, 0.0f, "%.0f %%", effect_display::percent},
};

// 1 - e^(-rate/fs) for the detectors' exponential rate laws.
float detectorCoefficient(float rate, float fs) { return 1.0f - std::exp(-rate / fs); }
// Used to spread the slow or gentle end of a control over more of its travel.
float cube(float v) { return v * v * v; }

}  // namespace

Limiter::Limiter() { describe("Limiter", kLimiterTable); }

void Limiter::setSampleRate(float fs) noexcept {
  storeRate(fs);
  envelope = {};
  refreshParameters();
}

void Limiter::setParameter(int32_t index, float x) noexcept {
  InsertEffect::setParameter(index, x);
  switch (index) {
    // At 0.5 this is about 0.5, which offsets the factor 2 in gainIn, so with Drive at 0 a signal
    // under the threshold passes at close to its own level.
    case 0: gainOut = std::exp(4.6052f * x - 3.0f); break;
    case 2: gainIn = 2.0f * std::exp(3.4539f * x); break;
    // The rate falls from 50100 per second at 0 to 100 at 1, so a higher setting reacts more
    // slowly. Release does the same between 51 and 1 per second.
    case 3: attackCoefficient = detectorCoefficient(50000.0f * cube(1.0f - x) + 100.0f, sampleRate); break;
    case 4: releaseCoefficient = detectorCoefficient(50.0f * cube(1.0f - x) + 1.0f, sampleRate); break;
    default: break;
  }
}

void Limiter::process(StereoBuffer io, int32_t frames, double, uint8_t*) noexcept {
  const float gIn = gainIn, gOut = gainOut, cA = attackCoefficient, cR = releaseCoefficient;
  for (int32_t f = 0; f < frames; ++f) {
    const float l = io.left[f] * gIn, r = io.right[f] * gIn;
    const float env = envelope.run(fx::peakOf(l, r), cA, cR);
    // The threshold is fixed at 1 after the input gain. An envelope of 4 divides the gain by 4,
    // which brings a steady peak back to gainOut. Because the envelope needs time to rise, a
    // sudden peak can exceed that level until the attack catches up.
    const float g = env > 1.0f ? gOut / env : gOut;
    io.left[f] = l * g;
    io.right[f] = r * g;
  }
}

Compressor::Compressor() { describe("Compressor", kCompressorTable); }

void Compressor::setSampleRate(float fs) noexcept {
  storeRate(fs);
  envelope = multiplier = 0.0f;
  refreshParameters();
}

void Compressor::setParameter(int32_t index, float x) noexcept {
  InsertEffect::setParameter(index, x);
  switch (index) {
    case 0: gainOut = std::exp(4.6f * x - 2.3f); break;
    case 2: thresholdLevel = std::exp(4.6f * x - 3.5f); break;
    // Runs from 0, no compression, to 1.2. At 1 the level above the threshold is held flat, and
    // beyond that it falls as the input rises.
    case 3: k = 1.2f * cube(x); break;
    case 4: attackCoefficient = detectorCoefficient(std::exp(9.0f - 4.0f * x), sampleRate); break;
    // Unlike the other coefficients this is the share kept per frame, not the share moved; process
    // derives the latter as 1 - r.
    case 5: release = std::exp(-std::exp(3.6f - 2.6f * x) / sampleRate); break;
    default: break;
  }
}

void Compressor::process(StereoBuffer io, int32_t frames, double, uint8_t*) noexcept {
  const float thr = thresholdLevel, a = 1.0f / thr, r = release, b = 1.0f - r, kk = k, gOut = gainOut,
              cA = attackCoefficient;
  for (int32_t f = 0; f < frames; ++f) {
    const float p = fx::peakOf(io.left[f], io.right[f]);
    if (p > envelope) {
      envelope += (p - envelope) * cA;
      // Each rise resets the multiplier to 1, so the following release starts flat. The multiplier
      // then drifts towards r, and the envelope falls faster and faster until it reaches the set
      // release rate. This avoids gain ripple between neighbouring peaks.
      multiplier = 1.0f;
    } else {
      envelope *= multiplier;
      multiplier += (r - multiplier) * b;
    }
    // The divisor equals 1 + k (envelope / threshold - 1), so it is exactly 1 at the threshold and
    // the gain has no jump there. With k = 0.15 and an envelope four times the threshold it is
    // 1.45.
    const float g = thr < envelope ? gOut / (envelope * a * kk + 1.0f - kk) : gOut;
    io.left[f] *= g;
    io.right[f] *= g;
  }
}

MultibandCompressor::MultibandCompressor() { describe("Multiband Comp", kMultibandTable); }

void MultibandCompressor::setSampleRate(float fs) noexcept {
  // The fixed split coefficient stays at most 1.8, and the split filter stable, from 10 kHz up.
  const float rate = std::max(fs, 10000.0f);
  storeRate(rate);
  low[0] = low[1] = high[0] = high[1] = {};
  envelopes[0] = envelopes[1] = envelopes[2] = {};
  splitLow = 250.0f / rate;
  splitHigh = std::min(18000.0f / rate, 1.8f);
  refreshParameters();
}

// All four controls meet in the shared level A, so a change to one recomputes every band. Lo/Hi
// splits A between the low and high bands, and Mid scales half of it. With Output at 0.5, Drive at
// 0, Lo/Hi at 0.5 and Mid at 1, each band gets a gain of 1 and the bands add up to the input
// again.
void MultibandCompressor::setBandLevels() {
  const float o = value(0), d = value(2), b = value(3), m = value(4);
  // Drive raises the compression depth as well as the level: 0.5 gives 3.75 and 1 gives 30.
  k = 30.0f * cube(d);
  const float A = 2.0f * std::exp(4.6f * o + 2.4f * d - 2.3f);
  gains[2] = A * b;
  gains[1] = 0.5f * A * m;
  gains[0] = A - A * b;
}

void MultibandCompressor::setParameter(int32_t index, float x) noexcept {
  InsertEffect::setParameter(index, x);
  switch (index) {
    case 0:
    case 2:
    case 3:
    case 4: setBandLevels(); break;
    case 5: attackCoefficient = detectorCoefficient(std::exp(9.0f - 4.0f * x), sampleRate); break;
    case 6: releaseCoefficient = detectorCoefficient(std::exp(3.6f - 2.6f * x), sampleRate); break;
    default: break;
  }
}

void MultibandCompressor::getParamDisplay(int32_t index, char* text) {
  if (index == 3) {
    const double b = value(3);
    std::snprintf(text, kTextSize, "%.0f : %.0f", 100.0 - 100.0 * b, 100.0 * b);
    return;
  }
  InsertEffect::getParamDisplay(index, text);
}

void MultibandCompressor::process(StereoBuffer io, int32_t frames, double, uint8_t*) noexcept {
  const float kk = k, cA = attackCoefficient, cR = releaseCoefficient;
  const float g[3] = {gains[0], gains[1], gains[2]};
  for (int32_t f = 0; f < frames; ++f) {
    const float L = io.left[f], R = io.right[f];
    // Despite its name, high[] keeps what lies below the upper split; the high band is what it
    // removes. Each band is a difference of neighbouring filter outputs, so the three sum back to
    // the input apart from the denormal offset.
    const float hiL = high[0].run(L + denormalOffset, splitHigh), hiR = high[1].run(R + denormalOffset, splitHigh);
    const float loL = low[0].run(hiL, splitLow), loR = low[1].run(hiR, splitLow);
    // Low, middle and high bands of each channel.
    const float bandL[3] = {loL, hiL - loL, L - hiL};
    const float bandR[3] = {loR, hiR - loR, R - hiR};
    float outL = 0.0f, outR = 0.0f;
    for (int band = 2; band >= 0; --band) {
      // One envelope per band, taken from the sum of both channels, sets the same gain for left
      // and right and so keeps the stereo balance.
      const float env = envelopes[band].run(std::fabs(bandL[band] + bandR[band]), cA, cR);
      // There is no threshold; the gain falls smoothly with level. With k at 3.75 an envelope of
      // 0.8 divides it by 4.
      const float gain = g[band] / (1.0f + kk * env);
      outL += bandL[band] * gain;
      outR += bandR[band] * gain;
    }
    io.left[f] = outL;
    io.right[f] = outR;
  }
  denormalOffset = -denormalOffset;
}

Gate::Gate() { describe("Gate", kGateTable); }

void Gate::setSampleRate(float fs) noexcept {
  storeRate(fs);
  gainClosed = 0.0f;
  envelope = 0.0f;
  current = {};
  holdCounter = 0;
  // A hold of 50 ms, 2205 frames at 44100 Hz. The cleared counter and envelope make the gate start
  // closed.
  holdLength = static_cast<int32_t>(0.05f * fs);
  refreshParameters();
}

// Range sets how far the closed gain drops below the open one: 0 leaves both practically equal, so
// the gate has no effect, and 0.5 closes to half. It depends on Output too, so either control
// recomputes both.
void Gate::setLevels() {
  const float open = std::exp(4.6f * value(0) - 2.3f);
  gainOpen = open;
  gainClosed = open + 1e-10f - open * value(3);
}

void Gate::setParameter(int32_t index, float x) noexcept {
  InsertEffect::setParameter(index, x);
  switch (index) {
    case 0:
    case 3: setLevels(); break;
    case 2: thresholdLevel = std::exp(4.6f * x - 4.6f); break;
    case 4: attackCoefficient = detectorCoefficient(std::exp(8.0f - 7.0f * x), sampleRate); break;
    case 5: releaseCoefficient = detectorCoefficient(std::exp(7.0f - 8.0f * x), sampleRate); break;
    default: break;
  }
}

void Gate::process(StereoBuffer io, int32_t frames, double, uint8_t*) noexcept {
  const float cA = attackCoefficient, cR = releaseCoefficient, D = 1.0f - 0.2f * cR, thr = thresholdLevel,
              open = gainOpen, closed = gainClosed;
  for (int32_t f = 0; f < frames; ++f) {
    const float p = fx::peakOf(io.left[f], io.right[f]);
    // Peaks are taken over at once and fall at about a fifth of the release coefficient, so the
    // Release control also affects how soon the gate begins to close.
    envelope = p > envelope ? p : envelope * D;
    bool isOpen;
    // Two thresholds stop the gate from chattering. With a threshold of 0.1 it opens above 0.1,
    // and the hold counts down only below 0.07. In between the counter rests, so an open gate
    // stays open and a closed one stays closed.
    if (envelope > thr) {
      holdCounter = holdLength;
      isOpen = true;
    } else if (envelope < 0.7f * thr) {
      if (holdCounter > 0) --holdCounter;
      isOpen = holdCounter != 0;
    } else {
      isOpen = holdCounter != 0;
    }
    // Both directions share one smoother, so a gate that reverses midway continues from its
    // present gain without a jump.
    const float g = isOpen ? current.run(open, cA) : current.run(closed, cR);
    io.left[f] *= g;
    io.right[f] *= g;
  }
}
