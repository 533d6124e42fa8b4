// The enhancer.
#include "engine/effects/Enhancer.h"

#include <cmath>

namespace {

double decibels18(double x) { return 18.0 * x; }
double kilohertz(double x) { return 10.0 * x + 2.0; }
double bassHertz(double x) { return 80.0 * x + 40.0; }

constexpr InsertEffect::ParameterTable kEnhancerTable = {
    {"Hi Depth", kParamMix, 0.5f, "%+.1f dB", decibels18},
    {nullptr, kParamNone, 0.0f},
    {"Hi Tune", kParamRate, 0.5f, "%.0f kHz", kilohertz},
    {"Lo Depth", kParamDepth, 0.5f, "%+.1f dB", decibels18},
    {"Lo Tune", kParamNone, 0.0f, "%.0f Hz", bassHertz},
};

}  // namespace

Enhancer::Enhancer() { describe("Enhancer", kEnhancerTable); }

void Enhancer::setSampleRate(float fs) noexcept {
  storeRate(fs);
  // Below 34 kHz process returns at once and leaves the buffer as it came.
  bypass = fs < 34000.0f;
  channels[0] = channels[1] = {};
  bass[0] = bass[1] = {};
  refreshParameters();
}

void Enhancer::setParameter(int32_t index, float x) noexcept {
  InsertEffect::setParameter(index, x);
  switch (index) {
    // Zero at x = 0, so no treble is added there; x = 1 gives about 1.72.
    case 0: gainHigh = std::exp(x) - 1.0f; break;
    case 2: {
      // Damping falls from 1.8 at x = 0 through 0.9 at 0.5 to 0.6 at 1, so higher tunings resonate
      // more.
      const float q = 1.2f * (1.0f - x) * (1.0f - x) + 0.6f;
      // Between 34 and about 40.3 kHz a high Hi Tune would pass the filter's stability edge.
      tuneHigh = fx::stableStateVariableCoefficient((45000.0f * x + 15000.0f) / sampleRate, q);
      dampingHigh = q;
      blendHigh = 1.0f - x;
      break;
    }
    case 3: gainBass = std::exp(1.6f * x) - 1.0f; break;
    // At x = 0.5 and 44100 Hz this is 800 / 44100, about 0.018.
    case 4: tuneBass = (1600.0f * x * x + 400.0f) / sampleRate; break;
    default: break;
  }
}

void Enhancer::process(StereoBuffer io, int32_t frames, double, uint8_t*) noexcept {
  if (bypass) return;
  const float gH = gainHigh, mH = blendHigh, fH = tuneHigh, qH = dampingHigh, gB = gainBass, fB = tuneBass;
  const float k = -2.0f * mH;
  float* buffers[2] = {io.left, io.right};
  for (int32_t f = 0; f < frames; ++f) {
    // Read before this frame's sum enters the low-pass at the end of the loop, so the bass lags by
    // one frame and is the same for both channels.
    const float o = (bass[1].state - 0.15f * bass[0].state) * gB;
    float sum = 0.0f;
    for (int c = 0; c < 2; ++c) {
      Channel& ch = channels[c];
      const float x = buffers[c][f] + denormalOffset;
      const float h = ch.filter.highFirst(x + ch.previous, fH, qH);
      ch.previous = x;
      // With Hi Tune at 1, mH and k are 0 and only the high-pass output h is added to the input.
      buffers[c][f] = x + gH * (h + mH * (2.0f * x - ch.filter.low - h) + k * ch.filter.band) + o;
      sum += x;
    }
    bass[1].run(bass[0].run(sum, fB), fB);
  }
  // The sign alternates from block to block, so the offset does not build up as a constant level.
  denormalOffset = -denormalOffset;
}
