// Distortion, overdrive and bit reduction.
#include "engine/effects/Waveshapers.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>

namespace {

using effect_display::bipolarPercent;

// Implements three insert effects that share one pattern: setParameter converts a 0..1 knob into
// the gain, coefficient or mask the audio loop needs, and process copies those into locals once
// per block. Distortion filters, amplifies, clips and shapes; Overdrive squares a biased signal
// and removes the resulting offset; BitReduction samples at intervals, masks float bits and ramps
// to the result. A mix of exactly 0 leaves process at once, so the buffers and the running states
// stay untouched. Rate-dependent figures are renewed through refreshParameters after the rate is
// stored.
double slewMilliseconds(double x) { return 4.95 * (1.0 - x) * (1.0 - x) * (1.0 - x) + 0.05; }

// The row order gives the indices of the switch in setParameter; row 1 is unnamed and has no case
// there.
constexpr InsertEffect::ParameterTable kDistortionTable = {
    {"Mix", kParamMix, 0.5f},
    {nullptr, kParamNone, 0.0f},
    {"Drive", kParamDepth, 0.5f},
    {"Bias", kParamDepth, 0.5f, "%+.0f %%", bipolarPercent},
    {"Out", kParamDepth, 0.0f},
    {"Tone", kParamNone, 0.0f, "%+.0f %%", bipolarPercent},
};

constexpr InsertEffect::ParameterTable kOverdriveTable = {
    {"Mix", kParamMix, 0.5f},
    {nullptr, kParamNone, 0.0f},
    {"Drive", kParamDepth, 0.5f},
    {"Bias", kParamDepth, 0.5f, "%+.0f %%", bipolarPercent},
    {"Out", kParamDepth, 0.0f},
};

constexpr InsertEffect::ParameterTable kBitReductionTable = {
    {"Mix", kParamMix, 0.5f},
    {nullptr, kParamNone, 0.0f},
    {nullptr, kParamRate, 0.5f},
    {nullptr, kParamDepth, 0.5f},
    {"Slew Rate", kParamNone, 0.0f, "%.3f ms", slewMilliseconds},
    {"Mode", kParamNone, 0.0f},
};

// The added 1 keeps the period at 1 or more, so it can be divided by. At 48000 Hz, x = 0 gives 49
// frames, 0.5 gives 48000 / 7000 = 6 + 1 = 7, and 1 gives 1.
int32_t periodOf(float x, float fs) {
  return fx::boundedTrunc(fs / (48000.0f * x * x * x + 1000.0f), 1 << 20) + 1;
}
// Gives 0 to 10 bits to drop: 0.5 gives 5, displayed as 11 bit.
int32_t depthBits(float d) { return fx::boundedTrunc(10.9f * d, 10); }

}  // namespace

Distortion::Distortion() { describe("Distortion", kDistortionTable); }

void Distortion::setSampleRate(float fs) noexcept {
  storeRate(fs);
  states[0] = states[1] = {};
  refreshParameters();
}

void Distortion::setParameter(int32_t index, float x) noexcept {
  InsertEffect::setParameter(index, x);
  switch (index) {
    case 0: mix = x; break;
    // Runs exponentially from 1 to about 992.
    case 2: driveGain = std::exp(6.9f * x); break;
    case 3: bias = 4.0f * x - 1.0f; break;
    case 4: outputGain = 0.5f * x * x; break;
    case 5:
      // Above 0.51 the tone is a high-pass, below 0.49 a low-pass, and between them the
      // coefficient is 1. At 48000 Hz, x = 0.3 gives 1 - exp(-8600 / 48000), about 0.16.
      if (x > 0.51f) {
        const float a = x - 0.51f;
        highPass = true;
        tone = 1.0f - std::exp(-(50000.0f * a * a * a + 50.0f) / sampleRate);
      } else if (x >= 0.49f) {
        highPass = false;
        tone = 1.0f;
      } else {
        highPass = false;
        tone = 1.0f - floatExp(-(300000.0f * x * x * x + 500.0f) / sampleRate);
      }
      break;
    default: break;
  }
}

void Distortion::process(StereoBuffer io, int32_t frames, double, uint8_t*) noexcept {
  const float w = mix;
  if (w == 0.0f) return;
  const float gD = driveGain, B = bias, gO = outputGain, c = tone;
  const bool hp = highPass;
  float* channels[2] = {io.left, io.right};
  for (int32_t f = 0; f < frames; ++f) {
    for (int ch = 0; ch < 2; ++ch) {
      const float v = channels[ch][f] + denormalOffset;
      const float s = states[ch].run(v, c);
      // s - v is the high-pass part with its sign turned. The clamp keeps the input of the cubic
      // shape within -1..1 however high the drive.
      const float p = std::clamp((hp ? s - v : s) * gD, -1.0f, 1.0f);
      channels[ch][f] = fx::blend(v, gO * fx::cubicShape(p, B), w);
    }
  }
  denormalOffset = -denormalOffset;
}

Overdrive::Overdrive() { describe("Overdrive", kOverdriveTable); }

void Overdrive::setSampleRate(float fs) noexcept {
  storeRate(fs);
  states[0] = states[1] = 0.0f;
  // Depends on the rate alone, so no parameter sets it.
  coefficient = fx::onePoleCoefficient(300.0, fs);
  refreshParameters();
}

void Overdrive::setParameter(int32_t index, float x) noexcept {
  InsertEffect::setParameter(index, x);
  switch (index) {
    case 0: mix = x; break;
    case 2: driveGain = std::exp(3.5f * x); break;
    case 3: {
      bias = x;
      // This is the squared term the shaper sees when the input is 0 and just the bias remains. x
      // = 0.5 gives an offset of -0.25; x = 1 gives 0.5 - 0.25 = 0.25.
      const float b = x * x - 0.5f;
      offset = b > 0.0f ? b - b * b : b;
      break;
    }
    case 4: outputGain = x * x; break;
    default: break;
  }
}

void Overdrive::process(StereoBuffer io, int32_t frames, double, uint8_t*) noexcept {
  const float w = mix;
  if (w == 0.0f) return;
  const float gD = driveGain, bV = bias, b0 = offset, gO = outputGain, c = coefficient;
  float* channels[2] = {io.left, io.right};
  for (int32_t f = 0; f < frames; ++f) {
    for (int ch = 0; ch < 2; ++ch) {
      const float in = channels[ch][f];
      // e is the shaped sample minus the fixed offset and minus a slow running state. Feeding e
      // back into that state makes it follow what constant part remains, so the output settles
      // around zero.
      const float e = shape(in * gD + bV) - (states[ch] + b0);
      states[ch] += c * e;
      channels[ch][f] = fx::blend(in, gO * e, w);
    }
  }
}

BitReduction::BitReduction() { describe("Bit Reduction", kBitReductionTable); }

void BitReduction::setSampleRate(float fs) noexcept {
  storeRate(fs);
  held[0] = held[1] = {};
  refreshParameters();
}

// Linear mode adds 12.5 first, which puts samples between -4.5 and 3.5 into the float range 8 to
// 16, where neighbouring values lie evenly spaced; clearing low bits then gives equal steps.
// Compand mode masks the bare sample, so its step grows with the level.
void BitReduction::setQuantiser() {
  const int32_t n = depthBits(value(3));
  const bool compand = value(5) > 0.5f;
  int32_t s = compand ? 14 + n : 6 + n;
  addOffset = compand ? 0.0f : 12.5001f;
  subtractOffset = compand ? 0.0f : 12.5f;
  // A depth of 0.1 or less, or not-a-number, turns the masking off.
  if (!(value(3) > 0.1f)) s = 0;
  bitShift = s;
  // Clears the low s bits: s = 11 gives 0xFFFFF800. s is at most 24, so the shifts stay defined.
  mask = (~0u >> s) << s;
}

void BitReduction::setParameter(int32_t index, float x) noexcept {
  InsertEffect::setParameter(index, x);
  switch (index) {
    case 0: mix = x; break;
    case 2: {
      const int32_t p = periodOf(x, sampleRate);
      period = p;
      // Applied on every frame of the period, this covers 1.5 times the difference: 7 frames of
      // 1.5 / 7.
      ramp = 1.5f / static_cast<float>(p);
      break;
    }
    case 3:
    case 5: setQuantiser(); break;
    // The largest change per frame. At 48000 Hz, x = 0.5 gives 2675 / 48000, about 0.056; above
    // 0.95 the limit is 10.
    case 4: limit = x > 0.95f ? 10.0f : (19800.0f * x * x * x + 200.0f) / sampleRate; break;
    default: break;
  }
}

// Uses the same helpers as the setters, so the text shows the values in effect: a period of 7 at
// 48000 Hz reads 10286 Hz.
void BitReduction::getParamDisplay(int32_t index, char* text) {
  switch (index) {
    case 2:
      std::snprintf(text, kTextSize, "%.0f Hz", 1.5 / periodOf(value(2), sampleRate) * sampleRate);
      return;
    case 3: std::snprintf(text, kTextSize, "%d bit", 16 - depthBits(value(3))); return;
    case 5: std::snprintf(text, kTextSize, "%s", value(5) > 0.5f ? "Compand" : "Linear"); return;
    default: InsertEffect::getParamDisplay(index, text); return;
  }
}

void BitReduction::process(StereoBuffer io, int32_t frames, double, uint8_t*) noexcept {
  const float w = mix;
  if (w == 0.0f) return;
  const uint32_t m = mask;
  const float add = addOffset, sub = subtractOffset, kR = ramp, lim = limit;
  const int32_t every = period;
  float* channels[2] = {io.left, io.right};
  for (int32_t f = 0; f < frames; ++f) {
    // One countdown serves both channels, so they are sampled on the same frame; a new period
    // counts from the next sampling.
    if (--countdown <= 0) {
      countdown = every;
      for (int ch = 0; ch < 2; ++ch) {
        const float t = std::bit_cast<float>(std::bit_cast<uint32_t>(channels[ch][f] + add) & m);
        float step = std::clamp((t - sub - held[ch].y) * kR, -lim, lim);
        // Tiny steps become 0, so the held value comes to rest instead of creeping on.
        if (std::fabs(step) < 1e-8f) step = 0.0f;
        held[ch].step = step;
      }
    }
    for (int ch = 0; ch < 2; ++ch) {
      held[ch].y += held[ch].step;
      channels[ch][f] = fx::blend(channels[ch][f], held[ch].y, w);
    }
  }
}
