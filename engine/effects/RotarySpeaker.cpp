// The rotary speaker.
#include "engine/effects/RotarySpeaker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

using effect_display::bipolarPercent;

// Turns the summed input into a two-rotor speaker simulation. setParameter derives rotor targets,
// accelerations and filter coefficients; process turns the rotors once per 32 frames and lets the
// allpass chains glide between those steps. Within a frame the crossover yields bass, which is
// scaled by the rotor gains, and treble, which is combined with the Doppler line's signal and run
// through one chain per channel. The sample rate has to be set first, because process returns at
// once while the line is not ready.
double crossoverHertz(double x) { return 200.0 + 2400.0 * x * x; }
double halfTurnDegrees(double x) { return 180.0 * x; }

// A row's position is its parameter index and must agree with the switch in setParameter; the
// nameless second row keeps Rate at index 2.
constexpr InsertEffect::ParameterTable kRotaryTable = {
    {"Mix", kParamMix, 0.5f},
    {nullptr, kParamNone, 0.0f},
    {"Rate", kParamRate, 0.5f},
    {"Dirt", kParamDepth, 0.5f},
    {"Lo/Hi", kParamNone, 0.0f, "%.0f Hz", crossoverHertz},
    {"Width", kParamNone, 0.0f, "%.0f deg", halfTurnDegrees},
    {"Hi Spd", kParamNone, 0.0f, "%+.0f %%", bipolarPercent},
    {"Lo Spd", kParamNone, 0.0f, "%+.0f %%", bipolarPercent},
    {"Hi Acc", kParamNone, 0.0f, "%+.0f %%", bipolarPercent},
    {"Lo Acc", kParamNone, 0.0f, "%+.0f %%", bipolarPercent},
    {"Tone", kParamNone, 0.0f, "%.0f Hz", crossoverHertz},
};

constexpr const char* kSpeeds[] = {"Stop", "Slow", "Fast"};
// The factor 2.9 gives the three modes nearly equal ranges: 0.3 gives 0.87 and mode 0, 0.5 gives
// 1.45 and mode 1, 1.0 gives 2.9 and mode 2.
int32_t speedMode(float x) { return fx::boundedTrunc(2.9f * x, 2); }

}  // namespace

float RotarySpeaker::Rotor::turn(float halfTurn) {
  const float a = acceleration;
  // The speed moves by a fixed step and has no dead zone, so once it arrives it hovers within
  // about one step of the target.
  speed += target > speed ? a : -a;
  angle += speed;
  // A stopped rotor dithers its speed around 0 and may creep backward; wrapping the lower side
  // too keeps the treble allpass coefficient inside its stable range.
  if (angle > halfTurn)
    angle -= 2.0f * halfTurn;
  else if (angle <= -halfTurn)
    angle += 2.0f * halfTurn;
  return angle;
}

float RotarySpeaker::Chain::run(float in) {
  float e = in;
  for (float& a : states) {
    // A first-order allpass with its pole at minus the coefficient, so the coefficient has to stay
    // inside -1..1. The state must be updated from y before e is overwritten for the next stage.
    const float y = a + coefficient * e;
    a = e - coefficient * y;
    e = y;
  }
  coefficient += increment;
  return e;
}

RotarySpeaker::RotarySpeaker() { describe("Rotary", kRotaryTable); }

void RotarySpeaker::setSampleRate(float rate) noexcept {
  const float fs = std::max(rate, 24000.0f);
  storeRate(fs);
  treble.angle = treble.speed = bass.angle = bass.speed = 0.0f;
  treble.acceleration = 0.0f;
  bass.acceleration = 0.0f;
  chains[0] = chains[1] = {};
  bassGains[0] = bassGains[1] = 0.0f;
  crossover = tone = {};
  counter = {};
  // At 48000 Hz the coefficient runs from -0.8625 at angle 0 to 0.0125 at angle 1 or -1.
  base = 6600.0f / fs - 1.0f;
  range = 42000.0f / fs;
  const int32_t n = static_cast<int32_t>(0.001f * fs);
  // The indexes are only valid for the old length, so they restart when it changes.
  if (n != line.length()) {
    write = read = 0;
    fraction = 0.0f;
  }
  line.prepare(n);
  // The delay peaks at three times this depth, 0.9 ms, which fits the 1 ms line: 43.2 of 48 frames
  // at 48000 Hz.
  depth = 0.0003f * fs;
  refreshParameters();
}

void RotarySpeaker::setTargets() {
  // Speeds are in angle units per 32-frame step. With the trim at 0.5, a treble value of 0.85
  // gives 1.7 units a second, or 0.85 turns; the bass turn is twice as long, so 1.42 gives 0.71
  // turns a second.
  const float gH = 64.0f * std::exp(2.0f * (value(6) - 0.5f)) / sampleRate;
  const float gL = 64.0f * std::exp(2.0f * (value(7) - 0.5f)) / sampleRate;
  static constexpr float kTreble[] = {0.0f, 0.85f, 7.5f};
  static constexpr float kBass[] = {0.0f, 1.42f, 6.63f};
  const int32_t mode = speedMode(value(2));
  treble.target = kTreble[mode] * gH;
  bass.target = kBass[mode] * gL;
}

void RotarySpeaker::setParameter(int32_t index, float x) noexcept {
  InsertEffect::setParameter(index, x);
  const float inverse = inverseSampleRate;
  switch (index) {
    case 0: halfMix = 0.5f * x; break;
    // Rearms the start, so the next two processed blocks snap the rotors to their target speeds
    // instead of accelerating.
    case 1: startCountdown = 2; break;
    case 2:
    case 6:
    case 7: setTargets(); break;
    case 3: dirt = x; break;
    case 4: crossoverCoefficient = static_cast<float>(crossoverHertz(x)) * inverse * fx::kTwoPi; break;
    case 5: width = x; break;
    // The inverse rate is squared because both the speed unit and the number of steps per second
    // depend on the rate. At 0.5, going from rest to the centred Fast speed takes about 1.1
    // seconds at any rate.
    case 8: treble.acceleration = std::exp(4.6f * (x - 0.5f)) * inverse * inverse * 14000.0f; break;
    case 9: bass.acceleration = std::exp(4.6f * (x - 0.5f)) * inverse * inverse * 7000.0f; break;
    case 10: toneCoefficient = static_cast<float>(crossoverHertz(x)) * inverse * fx::kTwoPi; break;
    default: break;
  }
}

void RotarySpeaker::getParamDisplay(int32_t index, char* text) {
  if (index == 2) {
    std::snprintf(text, kTextSize, "%s", kSpeeds[speedMode(value(2))]);
    return;
  }
  InsertEffect::getParamDisplay(index, text);
}

void RotarySpeaker::process(StereoBuffer io, int32_t frames, double, uint8_t*) noexcept {
  if (!line.ready()) return;
  const float mh = halfMix, d = dirt, wd = width;
  // The dry gain h falls only to 0.5 at full mix, so the direct signal stays present.
  const float g = (0.7f - 0.3f * d) * mh, h = 1.0f - 2.0f * mh * mh;
  if (startCountdown > 0) {
    treble.speed = treble.target;
    bass.speed = bass.target;
    startCountdown = startCountdown - 1;
    // In Stop mode the rotors are parked at half the width, which gives a repeatable resting
    // position.
    if (treble.target == 0.0f) treble.angle = bass.angle = 0.5f * wd;
  }
  const float wx = crossoverCoefficient, wt = toneCoefficient;
  const int32_t n = line.length();
  float* data = line.data();
  for (int32_t f = 0; f < frames; ++f) {
    if (counter.tick(32)) {
      const float p1 = treble.turn(1.0f);
      // The slope starts from the coefficient actually reached, so rounding errors of earlier
      // glides do not add up.
      chains[0].increment = (base + range * p1 * p1 - chains[0].coefficient) / 32.0f;
      // The right channel hears the same rotor from a shifted angle: width 0.5 and angle 0.8 give
      // 1.3, which wraps to -0.7.
      float q = wd + p1;
      if (q > 1.0f) q -= 2.0f;
      chains[1].increment = (base + range * q * q - chains[1].coefficient) / 32.0f;
      const float dly = depth * (2.0f + std::cos(3.14159265f * (p1 + 0.5f * wd)));
      const int32_t k = fx::boundedTrunc(dly, n - 1);
      fraction = dly - static_cast<float>(k);
      read = line.wrap(write + k);
      const float p2 = bass.turn(2.0f);
      bassGains[0] = std::min(std::fabs(p2) + 0.7f, 2.0f);
      // The same width is half as large an angle here, because a bass turn has 4 units instead of
      // 2.
      float q2 = wd + p2;
      if (q2 > 2.0f) q2 -= 4.0f;
      bassGains[1] = std::min(std::fabs(q2) + 0.7f, 2.0f);
    }
    const float L = io.left[f], R = io.right[f];
    const float x = L + R;
    const float hp = crossover.highFirst(x + denormalOffset, wx, 1.0f);
    const float s1 = -crossover.low, s2 = -crossover.band;
    // The bass drives a clipper: with d at 0.5, a band value of 0.05 gives 0.25, and from 0.1 on
    // it holds at 0.5. fmin and fmax drop a NaN operand, so A stays finite.
    const float A = std::fmax(-d, std::fmin(10.0f * d * s2, d));
    write = line.push(write, {x});
    // read + 1 is not wrapped, so the line needs readable storage just past its last index.
    const float y = data[read] + fraction * (data[read + 1] - data[read]);
    read = line.step(read);
    tone.highFirst(y - d * A, wt, 1.0f);
    const float e = hp - tone.band;
    io.left[f] = g * (bassGains[0] * s1 - chains[0].run(e)) + h * L;
    io.right[f] = g * (bassGains[1] * s1 - chains[1].run(e)) + h * R;
  }
  // Alternating the sign per block keeps the tiny offset from building up as a constant bias.
  denormalOffset = -denormalOffset;
}
