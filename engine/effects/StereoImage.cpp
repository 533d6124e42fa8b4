// Pan/tremolo and stereo width.
#include "engine/effects/StereoImage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

using effect_display::bipolarPercent;
using effect_display::decibels24;
using effect_display::doublePercent;

// Two stereo effects live here. PanTremolo computes a pair of gains from a shared oscillator once
// per 256 frames and ramps the channels towards them. StereoWidth forms sum and difference
// signals, sends one of them through a delay and a three-band weighting, and rebuilds left and
// right from the sum and that result. In both, setSampleRate clears the running state before the
// parameters are applied again, since their derived values depend on the rate.
double degrees360(double x) { return 360.0 * x; }
// Shows half of the line delay, which setParameter computes as 16 x² milliseconds.
double halfDelayMs(double x) { return 8.0 * x * x; }

constexpr InsertEffect::ParameterTable kPanTremoloTable = {
    {"Mix", kParamMix, 0.5f},
    {nullptr, kParamNone, 0.0f},
    {"Rate", kParamRate, 0.5f},
    {"Phase", kParamDepth, 0.5f, "%.0f deg", degrees360},
    {"Shape", kParamNone, 0.0f, "%.0f %%", bipolarPercent},
};

constexpr InsertEffect::ParameterTable kStereoWidthTable = {
    {"Output", kParamMix, 0.5f, "%+.1f dB", decibels24},
    {nullptr, kParamNone, 0.0f},
    {"Delay", kParamRate, 0.5f, "%.3f ms", halfDelayMs},
    {"Width", kParamDepth, 0.5f, "%.0f %%", doublePercent},
    {"Low", kParamNone, 0.0f, "%.0f %%", doublePercent},
    {"Mid", kParamNone, 0.0f, "%.0f %%", doublePercent},
    {"High", kParamNone, 0.0f, "%.0f %%", doublePercent},
    {"Mode", kParamNone, 0.0f},
};

// p > kBelowTwo is p >= 2 for floats.
const float kBelowTwo = std::nextafter(2.0f, 0.0f);

constexpr const char* kWidthModes[] = {"Adjust", "Swap", "Comb", "Haas"};

// The triangle 0..1..0 over a phase of two units.
float triangle(float p) { return p <= 1.0f ? p : 2.0f - p; }

}  // namespace

PanTremolo::PanTremolo() { describe("Pan / Tremolo", kPanTremoloTable); }

void PanTremolo::setSampleRate(float fs) noexcept {
  storeRate(fs);
  oscillator = {};
  left = right = {};
  counter = {};
  refreshParameters();
}

void PanTremolo::setParameter(int32_t index, float x) noexcept {
  InsertEffect::setParameter(index, x);
  switch (index) {
    case 0: mix = x; break;
    // A cycle is 2 phase units and a step is 256 frames, hence 512. At 1 Hz and 48000 Hz the phase
    // moves by about 0.0107 per step.
    case 2: increment = fx::modulationRate(x) * inverseSampleRate * 512.0f; break;
    // 0.5 puts the channels half a cycle apart, so they pan; 0 and 1 put them in phase, so they
    // pulse together.
    case 3: offset = 2.0f * x; break;
    case 4: shape = (x - 0.25f) * 6.0f; break;
    default: break;
  }
}

void PanTremolo::process(StereoBuffer io, int32_t frames, double, uint8_t*) noexcept {
  const float m = mix;
  // Skipping the block also freezes the oscillator and the ramps, which resume from where they
  // stopped.
  if (m == 0.0f) return;
  const float s = shape;
  // Slope, offset and ceiling of the clipped triangle. Shape 0 gives 3t capped at 1.5, reached at
  // t = 0.5; shape 4.5 stays at 0 until t = 0.6 and reaches its cap of 2.0625 at t = 0.875.
  const float k = std::fabs(s) + 3.0f, b = s > 0.0f ? -s : 0.0f, h = s / 8.0f + 1.5f;
  // The gain a channel glides to for a triangle value t.
  auto target = [&](float t) { return 1.0f + m * (std::clamp(b + k * t, 0.0f, h) - 1.0f); };
  for (int32_t f = 0; f < frames; ++f) {
    if (counter.tick(256)) {
      const float p = oscillator.advance(increment, kBelowTwo, 2.0f);
      float q = p + offset;
      if (q > 2.0f) q -= 2.0f;
      // The ramp length equals the control interval, so one glide ends as the next is aimed.
      left.aim(target(triangle(p)), 256.0f);
      right.aim(target(triangle(q)), 256.0f);
    }
    io.left[f] = left.next(io.left[f]);
    io.right[f] = right.next(io.right[f]);
  }
}

StereoWidth::StereoWidth() { describe("Stereo Width", kStereoWidthTable); }

void StereoWidth::setSampleRate(float fs) noexcept {
  storeRate(fs);
  splitHigh = splitLow = {};
  write = 0;
  // The 20 ms line leaves room for the longest delay of 16 ms. It has to be prepared before the
  // refresh, because the delay is clamped to its length.
  line.prepare(static_cast<int32_t>(0.02f * fs));
  refreshParameters();
}

void StereoWidth::setParameter(int32_t index, float x) noexcept {
  InsertEffect::setParameter(index, x);
  switch (index) {
    // This is 2 to the power 4x - 3, from 0.125 to 2. The middle gives 0.5, which undoes the
    // doubling that comes from adding unscaled sum and difference signals.
    case 0: output = std::exp(2.77588f * x - 2.07944f); break;
    case 2: delay = fx::boundedTrunc(sampleRate * x * x * 0.016f, std::max(line.length() - 1, 0)); break;
    case 3: width = 4.0f * x; break;
    case 4:
      low = x;
      // The corner is fixed and does not depend on x; it is computed here so that a refresh after
      // a rate change updates it.
      coefficientLow = fx::onePoleCoefficient(2000.0, sampleRate);
      break;
    case 5:
      mid = x;
      coefficientHigh = fx::onePoleCoefficient(15000.0, sampleRate);
      break;
    case 6: high = x; break;
    case 7: modeIndex = fx::boundedTrunc(3.9f * x, 3); break;
    default: break;
  }
}

void StereoWidth::getParamDisplay(int32_t index, char* text) {
  if (index == 7) {
    std::snprintf(text, kTextSize, "%s", kWidthModes[fx::boundedTrunc(3.9f * value(7), 3)]);
    return;
  }
  InsertEffect::getParamDisplay(index, text);
}

void StereoWidth::process(StereoBuffer io, int32_t frames, double, uint8_t*) noexcept {
  if (!line.ready()) return;
  const int32_t mode = modeIndex;
  // Swap negates the difference signal, which exchanges left and right in the rebuilt pair.
  const float W = mode == 1 ? -static_cast<float>(width) : static_cast<float>(width);
  const float cH = high * W, cM = mid * W, cL = low * W;
  int32_t read = line.wrap(write + delay);
  // Modes 0 and 1 delay the difference signal, while Comb and Haas delay the sum.
  const bool sideIn = mode < 2;
  float* d = line.data();
  for (int32_t f = 0; f < frames; ++f) {
    const float L = io.left[f], R = io.right[f];
    const float M = L + R, S = L - R;
    write = line.push(write, {(sideIn ? S : M) + denormalOffset});
    const float A = d[read];
    read = line.step(read);
    const float B = splitHigh.run(A, coefficientHigh);
    const float C = splitLow.run(B, coefficientLow);
    // The bands come from successive subtraction, so equal weights add back to A exactly, apart
    // from rounding.
    const float D = cH * (A - B) + cM * (B - C) + cL * C;
    const float og = output;
    // Haas puts the direct sum on the left and the delayed copy on the right. The other modes add
    // the copy on one side and subtract it on the other.
    if (mode == 3) {
      io.left[f] = og * M;
      io.right[f] = og * D;
    } else {
      io.left[f] = og * (M + D);
      io.right[f] = og * (M - D);
    }
  }
  denormalOffset = -denormalOffset;
}
