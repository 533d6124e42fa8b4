// The amp simulator.
#include "engine/effects/AmpSimulator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr InsertEffect::ParameterTable kAmpTable = {
    {"Mix", kParamMix, 0.5f},
    {nullptr, kParamNone, 0.0f},
    {"Model", kParamDepth, 0.5f},
    {"Drive", kParamDepth, 0.5f},
    {"Feedback", kParamDepth, 0.0f},
    {"Treble", kParamNone, 0.0f},
    {"Mode", kParamNone, 0.0f},
};

struct AmpModel {
  const char* name;
  float H, F, E, P, Q, gainA, tapA, gainB, tapB;  // F and P times the rate, taps in seconds
};

// The longest tap, 1.8 ms in "Axis", fits inside the 5 ms cabinet line; setParameter would cut a
// longer one to the line's last frame. A gain of 0 mutes a reflection, as in the first of "Radio"
// and the second of "Dark1".
constexpr AmpModel kModels[8] = {
    {"AC", 0.5f, 22000.0f, 0.8f, 628.0f, 1.0f, 1.41f, 0.00034f, 1.03f, 0.00056f},
    {"Vint", 1.0f, 17200.0f, 0.84f, 208.0f, 0.38f, 1.57f, 0.0004f, -0.18f, 0.00036f},
    {"2x12", 0.42f, 22000.0f, 0.48f, 424.0f, 0.55f, 0.952f, 0.0004f, 0.952f, 0.00036f},
    {"4x12", 0.5f, 22000.0f, 0.5f, 126.0f, 0.28f, 0.76f, 0.00088f, 1.41f, 0.00048f},
    {"Axis", 1.0f, 15000.0f, 0.43f, 628.0f, 0.22f, 0.8f, 0.0018f, 0.4f, 0.001f},
    {"Dark1", 0.25f, 20200.0f, 0.53f, 1500.0f, 0.83f, 1.52f, 0.0f, 0.0f, 0.0f},
    {"Dark2", 0.33f, 22000.0f, 0.73f, 733.0f, 0.44f, 0.8f, 0.0011f, 1.0f, 0.00008f},
    {"Radio", 1.0f, 17200.0f, 0.74f, 5600.0f, 0.54f, 0.0f, 0.00072f, -1.0f, 0.00048f},
};

// The factor 7.9 keeps 1.0 in the last row: 0.5 gives 3.95 and so row 3, "4x12". The display picks
// its name through the same function, so name and sound agree.
int32_t modelOf(float x) { return fx::boundedTrunc(7.9f * x, 7); }

}  // namespace

AmpSimulator::AmpSimulator() { describe("Amp Simulator", kAmpTable); }

// The rate and the line length must be in place before the refresh, because the Model case of
// setParameter divides by the one and bounds its taps by the other.
void AmpSimulator::setSampleRate(float rate) noexcept {
  const float fs = std::max(rate, 18000.0f);
  storeRate(fs);
  for (Channel& ch : channels) {
    ch.a = ch.b = ch.previous = ch.band = ch.low = 0.0f;
    ch.second = {};
    // The float constant times the rate in double precision: 89 frames at 18000 Hz.
    const int32_t n = static_cast<int32_t>(static_cast<double>(0.005f) * fs);
    // Both channels share the write position, which could lie outside a ring of another length, so
    // a changed length restarts it at 0.
    if (n != ch.line.length()) write = 0;
    ch.line.prepare(n);
  }
  smoothed = feedback = 0.0f;
  smoothing = 2000.0f / fs;
  refreshParameters();
}

void AmpSimulator::setParameter(int32_t index, float x) noexcept {
  InsertEffect::setParameter(index, x);
  switch (index) {
    case 0: mix = x; break;
    case 2: {
      const int32_t r = modelOf(x);
      const AmpModel& m = kModels[r];
      const float fs = sampleRate;
      const int32_t limit = std::max(channels[0].line.length() - 1, 0);
      H = m.H;
      F = m.F / fs;
      E = m.E;
      P = m.P / fs;
      Q = m.Q;
      gainA = m.gainA;
      gainB = m.gainB;
      // At 44100 Hz "4x12" gets taps of 38 and 21 frames. The limit keeps them inside the line and
      // is 0 while there is no line.
      tapDistance[0] = fx::boundedTrunc(static_cast<double>(fs) * m.tapA, limit);
      tapDistance[1] = fx::boundedTrunc(static_cast<double>(fs) * m.tapB, limit);
      row = r;
      break;
    }
    case 3: drive = std::exp(6.0f * x); break;
    case 4: feedbackGain = 0.06f * x * x; break;
    // A signed square, finest around the centre: 0 gives -0.025, 0.5 gives 0 and 1 gives 0.025.
    case 5: treble = 0.1f * (x - 0.5f) * std::fabs(x - 0.5f); break;
    case 6: stereo = x > 0.5f; break;
    default: break;
  }
}

void AmpSimulator::getParamDisplay(int32_t index, char* text) {
  const float x = value(index < 0 || index >= kParameterCount ? 0 : index);
  switch (index) {
    case 2: std::snprintf(text, kTextSize, "%s", kModels[modelOf(x)].name); return;
    case 5:
      if (x > 0.5f)
        std::snprintf(text, kTextSize, "%.0f %%", 200.0 * x - 100.0);
      else
        std::snprintf(text, kTextSize, "Inv %.0f %%", 100.0 - 200.0 * x);
      return;
    case 6: std::snprintf(text, kTextSize, "%s", x > 0.5f ? "Stereo" : "Mono"); return;
    default: InsertEffect::getParamDisplay(index, text); return;
  }
}

float AmpSimulator::run(Channel& ch, float v, float m, int32_t readA, int32_t readB) {
  const float h = v + m - ch.low - Q * ch.band + denormalOffset;
  ch.band += P * h;
  ch.low += P * ch.band;
  float* line = ch.line.data();
  // Stored before the taps are read, so a tap of 0 frames returns the current h: "Dark1" gets c =
  // h + 1.52 h.
  line[write] = h;
  const float c = h + gainA * line[readA] + gainB * line[readB];
  // Adding the previous c to the current one cancels content at half the sample rate ahead of the
  // low-pass.
  const float z = E * ch.a + ch.previous + ch.b + c + denormalOffset;
  const float f = F, hh = H;
  ch.a -= f * z;
  ch.b += f * ch.a;
  ch.previous = c;
  return 0.05f * ch.second.run(ch.b, hh, 1.0f) - treble * z;
}

void AmpSimulator::process(StereoBuffer io, int32_t frames, double, uint8_t*) noexcept {
  const float w = mix;
  // At a mix of 0 nothing runs, so the line, the filters and the feedback stay frozen until Mix is
  // raised.
  if (w == 0.0f) return;
  if (!channels[0].line.ready() || !channels[1].line.ready()) return;
  // Both lines have the same length, so one ring serves for the positions in both.
  const fx::DelayLine<1>& ring = channels[0].line;
  int32_t readA = ring.wrap(write + tapDistance[0]), readB = ring.wrap(write + tapDistance[1]);
  const float gD = drive, fbk = feedbackGain, cSm = smoothing;
  const bool both = stereo;
  // With Drive at 0.5 the gain is about 20, so clipping starts near 0.03 upwards but already near
  // -0.015 downwards.
  auto clip = [gD](float u) { return std::clamp(gD * u, -0.3f, 0.6f); };
  for (int32_t f = 0; f < frames; ++f) {
    const float L = io.left[f], R = io.right[f];
    float oL, oR;
    if (both) {
      const float uL = 2.0f * L + feedback, uR = 2.0f * R + feedback;
      oL = run(channels[0], clip(uL), uL, readA, readB);
      oR = run(channels[1], clip(uR), uR, readA, readB);
      smoothed += (0.5f * (oL + oR) - smoothed) * cSm;
    } else {
      const float m = 0.5f * (L + R) + feedback;
      oL = oR = run(channels[0], clip(m), m, readA, readB);
      smoothed += (oL - smoothed) * cSm;
    }
    // Takes effect in the next frame, which is what closes the loop without an implicit equation.
    feedback = fbk * smoothed;
    write = ring.step(write);
    readA = ring.step(readA);
    readB = ring.step(readB);
    io.left[f] = fx::blend(L, oL, w);
    io.right[f] = fx::blend(R, oR, w);
  }
  denormalOffset = -denormalOffset;
}
