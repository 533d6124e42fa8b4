// The tape delay.
#include "engine/effects/TapeDelay.h"

#include <cmath>
#include <cstdio>

namespace {

using effect_display::percent;

// Feeds an echo line with the input plus feedback and mixes four read heads back into the stereo
// output. setParameter turns knob values into gains, filter coefficients and head distances, which
// process copies into locals at the start of a block. Heads 3 and 4 also form the feedback, which
// passes a level follower, a high-pass and a low-pass, then the short wow line, before it is
// written to the tape. setSampleRate must run before process does anything, because it prepares
// both lines.
double headPercent(double x) { return 87.5 * x + 12.5; }

// The row order is the parameter index used in setParameter, so the four head rows must stay at 5
// to 8, where computeHeads reads them as value(5 + k).
constexpr InsertEffect::ParameterTable kTapeTable = {
    {nullptr, kParamMix, 0.5f, "%.0f %%", percent},
    {nullptr, kParamSync, 0.0f},
    {nullptr, kParamDelay, 0.5f},
    {nullptr, kParamFeedback, 0.5f, "%.0f %%", percent},
    {"Vintage", kParamNone, 0.0f, "%.0f %%", percent},
    {"Head 1", kParamNone, 0.0f, "%.1f %%", headPercent},
    {"Head 2", kParamNone, 0.0f, "%.1f %%", headPercent},
    {"Head 3", kParamNone, 0.0f, "%.1f %%", headPercent},
    {"Head 4", kParamNone, 0.0f, "%.1f %%", headPercent},
    {"Pan 3+4", kParamNone, 0.0f, "%.0f %%", percent},
    {"Vol 3+4", kParamNone, 0.0f, "%.0f %%", percent},
    {nullptr, kParamNone, 0.0f, "%.0f %%", percent},
};

// Bounds the halving in computeHeads: with a line length of 0 the test 0 <= b would hold for good.
constexpr int kMaxTapeHalvings = 64;

}  // namespace

TapeDelay::TapeDelay() { describe("Tape Delay", kTapeTable); }

void TapeDelay::setSampleRate(float rate) noexcept {
  storeRate(rate);
  write = wowWrite = 0;
  wowRead = {};
  s1 = s2 = 0.0f;
  env = 1.0f;
  wow.prepare(kWowFrames);
  // At 48000 Hz this is 6 frames. It must be set before the refresh, since the drift amount is
  // scaled by it.
  maxDrift = 0.000125f * rate;
  // The longest free delay is 0.05 + 2.95 = 3 seconds, so 3.01 seconds of line holds it with a
  // little to spare.
  tape.prepare(static_cast<int32_t>(3.01f * rate));
  refreshParameters();
}

// Keeps the beat in frames even while sync is off, so a later switch to sync finds it; the free
// time does not depend on tempo.
void TapeDelay::setBeatLength(float, float beatsPerFrame) noexcept {
  beatLength = 1.0f / beatsPerFrame;
  if (sync) {
    base = inverseDivisions * beatLength;
    computeHeads();
  }
}

void TapeDelay::computeBase() {
  sync = value(1) > 0.5f ? 1 : 0;
  inverseDivisions = 1.0f / syncDivisionValue(1.0f - value(2));
  const float d = value(2);
  // The squared knob gives fine steps at short times: 0.5 gives 0.05 + 2.95 * 0.25 = 0.7875 s, or
  // 37800 frames at 48000 Hz.
  base = sync ? inverseDivisions * beatLength : (0.05f + 2.95f * d * d) * sampleRate;
  computeHeads();
}

void TapeDelay::computeHeads() {
  const int32_t len = tape.length();
  float b = base;
  // A synced time longer than the line is halved until it fits, which keeps it in step with the
  // beat: 200000 frames on a line of 144480 become 100000. base itself stays unhalved.
  for (int i = 0; i < kMaxTapeHalvings && static_cast<float>(len) <= b; ++i) b *= 0.5f;
  for (int k = 0; k < 4; ++k)
    heads[k] = len > 0 ? fx::boundedTrunc(b * (0.125f + 0.875f * value(5 + k)), len - 1) : 0;
  pan34 = 0.5f - 0.5f * value(9);
  vol34 = 2.0f * value(10) * value(10);
}

void TapeDelay::setParameter(int32_t index, float x) noexcept {
  // Goes first, because computeBase and computeHeads read the values back through value().
  InsertEffect::setParameter(index, x);
  switch (index) {
    case 0: wet = x; break;
    case 1:
    case 2: computeBase(); break;
    case 3: feedbackBase = 0.25f * x * x; break;
    case 4:
      // From 0 to 1 the low-pass figure falls from 57000 to 7000, the high-pass figure rises from
      // 0 to 5000 and the follower's from 1 to about 992.
      cLow = fx::onePoleCoefficient(57000.0 - 50000.0 * x, sampleRate);
      cHigh = fx::onePoleCoefficient(5000.0 * x, sampleRate);
      cEnv = fx::onePoleCoefficient(std::exp(6.9 * x), sampleRate);
      drift = maxDrift * x * x;
      break;
    default:
      if (index >= 5 && index < kParameterCount) computeHeads();
      break;
  }
}

void TapeDelay::getParamDisplay(int32_t index, char* text) {
  if (index != 2) {
    InsertEffect::getParamDisplay(index, text);
    return;
  }
  if (value(1) > 0.5f)
    syncDivisionName(text, 1.0f - value(2));
  else
    std::snprintf(text, kTextSize, "%.3f s", static_cast<double>(base) / sampleRate);
}

// Runs once per pass of the wow line. The cell past the end repeats the first one for
// interpolation across the wrap, and a new random target between 1 and maxDrift is chosen.
void TapeDelay::driftStep() {
  wowWrite = kWowFrames - 1;
  float* w = wow.data();
  w[kWowFrames] = w[0];
  const float current = static_cast<float>(wowRead.position) + wowRead.fraction;
  float target = current + randomBipolar() * drift;
  if (target < 1.0f)
    target = 1.0f;
  else if (target > maxDrift)
    target = maxDrift;
  // The -1 moves the reader down with the writer; the rest spreads the change of distance over 256
  // frames.
  wowRead.increment = (target - current) / static_cast<float>(kWowFrames) - 1.0f;
}

void TapeDelay::process(StereoBuffer io, int32_t frames, double, uint8_t*) noexcept {
  if (!tape.ready() || !wow.ready()) return;
  int32_t t[4];
  for (int k = 0; k < 4; ++k) t[k] = tape.reduce(write + heads[k]);
  const float mix = wet, V = value(4);
  const float dry = 1.0f - mix * mix, G = 0.25f * mix * (1.0f + V * V);
  const float FBG = feedbackBase * (1.0f + V * V);
  const float pan = pan34, vol = vol34, hi = cHigh, lo = cLow, follow = cEnv, eps = denormalOffset;
  float* line = tape.data();
  for (int32_t f = 0; f < frames; ++f) {
    const float L = io.left[f], R = io.right[f];
    const float y4 = line[t[3]], y3 = line[t[2]], y2 = line[t[1]], y1 = line[t[0]];
    fx::stepAll(tape, t);
    const float S = y3 + y4;
    // P and S - P share out heads 3 and 4. Pan 0 gives pan34 0.5, half of both on each side; pan 1
    // gives 0, head 4 left and head 3 right.
    const float P = y4 + (y3 - y4) * pan;
    io.left[f] = dry * L + G * (y2 + vol * P);
    io.right[f] = dry * R + G * (y1 + vol * (S - P));
    const float level = 3.0f * std::fabs(S);
    // The follower heads for the level while that is higher and otherwise back to 1. A steady S of
    // 1 draws env towards 3, cutting the feedback to a third.
    env = env - (env - (level > env ? level : 1.0f)) * follow;
    const float F = S / env * FBG;
    const float X = L + R + F - s1;
    s1 = s1 + hi * X + eps;
    s2 = s2 + lo * (X + F - s2) + eps;
    wow.data()[wowWrite] = s2;
    if (--wowWrite < 0) driftStep();
    wowRead.advance(kWowFrames);
    line[write] = wowRead.read(wow.data());
    write = tape.step(write);
  }
  // Flipping the sign per block keeps the filter states off denormals without building up a
  // constant offset.
  denormalOffset = -denormalOffset;
}
