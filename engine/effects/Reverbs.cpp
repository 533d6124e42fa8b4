// The three reverbs.
#include "engine/effects/Reverbs.h"

#include <algorithm>
#include <cmath>

namespace {

using effect_display::inversePercent;
using effect_display::percent;

// Builds three reverbs from allpass stages in a shared delay buffer, after a low-pass and a low
// cut on the summed input. The hall adds a pre-delay in front and six parallel feedback combs
// behind, the non-linear reverb adds four loops that are cut off after a set time, and the early
// reflections use the allpass stages alone. setParameter derives lengths and coefficients; process
// places the read positions from them at the start of a block and then moves them in step with the
// write position. setSampleRate has to size the lines before process can change the sound.
double hallSeconds(double x) { return 0.5 + 9.5 * x * x * x; }
double predelayMs(double x) { return 400.0 * x * x; }
double nonLinearSeconds(double x) { return 0.45 * x + 0.05; }
double reflectionMs(double x) { return 250.0 * x * x; }

constexpr InsertEffect::ParameterTable kHallTable = {
    {"Mix", kParamMix, 0.5f, "%.0f %%", percent},
    {},
    {"Time", kParamRate, 0.5f, "%.2f s", hallSeconds},
    {"Pre Del", kParamDepth, 0.5f, "%.0f ms", predelayMs},
    {"HF Damp", kParamHfDamp, 0.75f, "%.0f %%", inversePercent},
    {"Low EQ", kParamNone, 0.0f, "%.0f %%", percent},
    {"Hi EQ", kParamHfDamp, 0.0f, "%.0f %%", inversePercent},
};

constexpr InsertEffect::ParameterTable kNonLinearTable = {
    {"Mix", kParamMix, 0.5f, "%.0f %%", percent},
    {},
    {"Time", kParamRate, 0.5f, "%.2f s", nonLinearSeconds},
    {"Low EQ", kParamDepth, 0.5f, "%.0f %%", percent},
    {"High EQ", kParamHfDamp, 0.75f, "%.0f %%", inversePercent},
};

constexpr InsertEffect::ParameterTable kReflectionsTable = {
    {"Mix", kParamMix, 0.5f, "%.0f %%", percent},
    {},
    {"Time", kParamRate, 0.5f, "%.0f ms", reflectionMs},
    {"Low EQ", kParamDepth, 0.5f, "%.0f %%", percent},
    {"High EQ", kParamHfDamp, 0.75f, "%.0f %%", inversePercent},
};

// Speed of a one-pole follower whose value is subtracted from the signal. After a reset, 0 keeps
// the follower at 0 and so removes no lows; 0.5 at 44100 Hz gives about 0.0227.
float lowCutCoefficient(float x, float fs) { return x * 2000.0f / fs; }
float hfCoefficient(float x, float fs) { return fx::dampingCoefficient(x, 10000.0, 90000.0, fs); }

}  // namespace

HallReverb::HallReverb() { describe("Hall Reverb", kHallTable); }

void HallReverb::setSampleRate(float rate) noexcept {
  storeRate(rate);
  ready = false;
  write = predelayWrite = 0;
  inputLowPass = {};
  lowCut = 0.0f;
  for (auto& z : combDamping) z = {};
  const auto n = static_cast<int32_t>(0.1f * rate);
  bool made = predelayLine.prepare(4 * n) && diffusion.prepare(n);
  // prepare comes first so that it runs for each comb even after a failure. The combs need the
  // diffusion length, as process uses one write index and diffusion.step for them all.
  for (auto& line : comb) made = line.prepare(n) && made;
  refreshParameters();
  ready = made;
}

void HallReverb::setParameter(int32_t index, float x) noexcept {
  InsertEffect::setParameter(index, x);
  switch (index) {
    case 0: wet = x; break;
    case 2:
      base = 0.09f * sampleRate;
      // The size runs from 0.58 to 0.98, below one so that the combs decay; a longer time means
      // more feedback.
      feedback = -0.58f - 0.4f * x;
      break;
    case 3: predelay = fx::boundedTrunc(x * x * sampleRate * 0.399f, 4 * static_cast<int32_t>(0.1f * sampleRate) - 1); break;
    case 4: damping = hfCoefficient(x, sampleRate); break;
    case 5: cLo = lowCutCoefficient(x, sampleRate); break;
    case 6: cHi = hfCoefficient(x, sampleRate); break;
    default: break;
  }
}

void HallReverb::process(StereoBuffer io, int32_t frames, double, uint8_t*) noexcept {
  if (!ready) return;
  const float s = base, g = feedback, mix = wet, hi = cHi, lo = cLo, k = damping;
  static constexpr float kDiffusion[4] = {0.3747f, 0.2823f, 0.7309f, 1.0f};
  int32_t a[4];
  fx::chainTaps(diffusion, write, kDiffusion, 0.39f * s, a);
  float length = s;
  static constexpr float kCombRatio[kCombs] = {1.0f, 0.9231f, 0.9444f, 0.8971f, 0.918f, 0.8929f};
  int32_t t[kCombs];
  for (int c = 0; c < kCombs; ++c) {
    // The ratios multiply up, so each comb is shorter than the one before: at 44100 Hz 3969, 3663,
    // 3460, 3104, 2849 and 2544 frames.
    length *= kCombRatio[c];
    t[c] = diffusion.wrap(write + fx::boundedTrunc(length, diffusion.length() - 1));
  }
  int32_t r = predelayLine.wrap(predelayWrite + std::min(static_cast<int32_t>(predelay), predelayLine.length() - 1));
  float* d = diffusion.data();
  const float eps = denormalOffset;
  for (int32_t f = 0; f < frames; ++f) {
    const float L = io.left[f], R = io.right[f];
    // Stored before the read at r, so a pre-delay of 0 returns the current sample.
    predelayLine.data()[predelayWrite] = L + R;
    predelayWrite = predelayLine.step(predelayWrite);
    const float p = predelayLine.data()[r];
    r = predelayLine.step(r);
    const float lp = inputLowPass.run(0.2f * p, hi, eps);
    const float y = lp - lowCut;
    lowCut = lowCut + y * lo;
    // The stages share one buffer, and the tap of each is where the next begins, so they run in
    // this order and their positions move together.
    const float m1 = fx::allpassStage(d, a[0], write, y, 0.833f, fx::noFinish);
    const float m2 = fx::allpassStage(d, a[1], a[0], m1, 0.833f, fx::noFinish);
    const float m3 = fx::allpassStage(d, a[2], a[1], m2, 0.65f, fx::noFinish);
    const float m4 = fx::allpassStage(d, a[3], a[2], m3, 0.65f, fx::noFinish);
    write = diffusion.step(write);
    fx::stepAll(diffusion, a);
    float e[kCombs];
    for (int c = kCombs - 1; c >= 0; --c) {
      t[c] = diffusion.step(t[c]);
      e[c] = g * comb[c].data()[t[c]];
      comb[c].data()[write] = m4 + combDamping[c].run(e[c], k);
    }
    // Even combs feed the left and odd ones the right. Subtracting L makes this a crossfade: a mix
    // of 0 returns the input.
    io.left[f] = L + mix * (m4 + e[0] + e[2] + e[4] - L);
    io.right[f] = R + mix * (m4 + e[1] + e[3] + e[5] - R);
  }
  denormalOffset = -denormalOffset;
}

NonLinearReverb::NonLinearReverb() { describe("Non-Linear Reverb", kNonLinearTable); }

void NonLinearReverb::clearLines() {
  diffusionWrite = write = 0;
  lowPass = lowCut = 0.0f;
  diffusion.clear();
  for (auto& line : lines) line.clear();
}

void NonLinearReverb::setSampleRate(float rate) noexcept {
  storeRate(rate);
  diffusionWrite = write = 0;
  lowPass = lowCut = 0.0f;
  diffusion.prepare(static_cast<int32_t>(0.5f * rate));
  for (auto& line : lines) line.prepare(static_cast<int32_t>(rate));
  refreshParameters();
}

int32_t NonLinearReverb::mainLength() const {
  int32_t v = lineMultiplier;
  // process halves a multiplier above 5 for the short loops, so an odd one is rounded down to keep
  // the half exact: 7 becomes 6, with 3 for the loops.
  if (v > 5) v &= ~1;
  return v * 2520;
}

void NonLinearReverb::setParameter(int32_t index, float x) noexcept {
  InsertEffect::setParameter(index, x);
  switch (index) {
    case 0: wet = x; break;
    case 2: {
      // The longest main line must fit the one-second lines.
      const int32_t v = fx::boundedTrunc((0.45f * x + 0.05f) * sampleRate * 0.0003968254f,
                                         (static_cast<int32_t>(sampleRate) - 1) / 2520);
      // At 44100 Hz 0.5 gives 4.8, so 4 and a main line of 10080 frames. At 0 the product is
      // 0.875, raised to 1 because a multiplier of 0 would leave no delay.
      lineMultiplier = v < 1 ? 1 : v;
      diffusionLength = std::floor(sampleRate * (0.44f * x + 0.1f) * 0.05209f);
      // Old echoes would circulate without end once the spans change, since the loops have no
      // loss. The clearing is left to process, so that it cannot happen in the middle of a block.
      resetRequest = 1;
      break;
    }
    case 3: cLo = lowCutCoefficient(x, sampleRate); break;
    case 4: cHi = hfCoefficient(x, sampleRate); break;
    default: break;
  }
}

void NonLinearReverb::process(StereoBuffer io, int32_t frames, double, uint8_t*) noexcept {
  if (resetRequest) {
    clearLines();
    resetRequest = 0;
  }
  if (!lines[4].ready()) return;
  static constexpr float kDiffusion[4] = {1.0f, 0.79f, 0.79f * 0.79f, 0.79f * 0.79f * 0.79f};
  int32_t a[4];
  fx::chainTaps(diffusion, diffusionWrite, kDiffusion, diffusionLength, a);
  const int32_t ve = mainLength() / 2520;
  const int32_t vs = ve > 5 ? ve / 2 : ve;
  // These are 2520 divided by 1, 5, 7, 8 and 9, so that each loop repeats a whole number of times
  // within the main length.
  static constexpr int32_t kSpan[5] = {2520, 504, 360, 315, 280};
  int32_t tap[5];
  for (int k = 0; k < 5; ++k) tap[k] = lines[0].reduce(write + (k == 0 ? ve : vs) * kSpan[k]);
  const float w = wet, hi = cHi, lo = cLo;
  const float gw = 0.2f * w * w, gd = 1.0f - w * w;
  float* d = diffusion.data();
  for (int32_t f = 0; f < frames; ++f) {
    const float L = io.left[f], R = io.right[f];
    lowPass = fx::flush(lowPass + (L + R - lowPass) * hi);
    lowCut = fx::flush(lowCut);
    const float y = lowPass - lowCut;
    lowCut = lowCut + lo * (lowPass - lowCut);
    const float m1 = fx::allpassStage(d, a[0], diffusionWrite, y, 0.5f, fx::flush);
    const float m2 = fx::allpassStage(d, a[1], a[0], m1, 0.5f, fx::flush);
    const float m3 = fx::allpassStage(d, a[2], a[1], m2, 0.5f, fx::flush);
    const float S = fx::allpassStage(d, a[3], a[2], m3, 0.5f, fx::flush);
    diffusionWrite = diffusion.step(diffusionWrite);
    fx::stepAll(diffusion, a);
    write = lines[0].step(write);
    fx::stepAll(lines[0], tap);
    // The loops feed back at full gain. Taking away the input from one main length ago cancels
    // their echoes at that moment, which gives the abrupt end.
    const float q = S - lines[0].data()[tap[0]];
    lines[0].data()[write] = S;
    float b[5];
    for (int k = 1; k < 5; ++k) {
      b[k] = lines[k].data()[tap[k]];
      lines[k].data()[write] = fx::flush(q + b[k]);
    }
    // Two loops are common to both sides; each side then adds one of its own for stereo.
    const float S2 = S + b[1] - b[2];
    io.left[f] = gd * L + gw * (S2 + b[4]);
    io.right[f] = gd * R + gw * (S2 + b[3]);
  }
  denormalOffset = -denormalOffset;
}

EarlyReflections::EarlyReflections() { describe("Early Reflections", kReflectionsTable); }

void EarlyReflections::setSampleRate(float rate) noexcept {
  storeRate(rate);
  write = 0;
  lowPass = lowCut = 0.0f;
  line.prepare(static_cast<int32_t>(0.2f * rate));
  refreshParameters();
}

void EarlyReflections::setParameter(int32_t index, float x) noexcept {
  InsertEffect::setParameter(index, x);
  switch (index) {
    case 0: wet = x; break;
    case 2:
      // The extra 10 frames keep the stages from collapsing at a size of 0; 0.5 at 44100 Hz gives
      // 275 + 10 = 285.
      sizeFrames = std::floor(std::min(x * x, 1.0f) * sampleRate * 0.025f) + 10.0f;
      gain = 0.9f - 0.4f * x;
      break;
    case 3: cLo = lowCutCoefficient(x, sampleRate); break;
    case 4: cHi = hfCoefficient(x, sampleRate); break;
    default: break;
  }
}

void EarlyReflections::process(StereoBuffer io, int32_t frames, double, uint8_t*) noexcept {
  if (!line.ready()) return;
  static constexpr float kSpacing[5] = {0.3747f, 0.2823f, 0.7309f, 1.0f, 0.913f};
  int32_t t[5];
  fx::chainTaps(line, write, kSpacing, sizeFrames, t);
  const float a = gain, a1 = 0.83333f * a, mix = wet, hi = cHi, lo = cLo;
  const float eps = denormalOffset;
  auto offset = [eps](float v) { return v + eps; };
  float* d = line.data();
  for (int32_t f = 0; f < frames; ++f) {
    const float L = io.left[f], R = io.right[f];
    lowPass = lowPass + hi * (L + R - lowPass) + eps;
    const float y = lowPass - lowCut;
    lowCut = lowCut + lo * y + eps;
    const float B = fx::allpassStage(d, t[0], write, y, a1, offset);
    const float C = fx::allpassStage(d, t[1], t[0], B, a1, offset);
    const float D = fx::allpassStage(d, t[2], t[1], C, a, offset);
    // F reads at t[3], which is also where the stage for G begins, so F has to come first.
    const float F = fx::allpassStage(d, t[3], t[2], D, a, offset);
    // The last two stages both take D and feed one side each.
    const float G = fx::allpassStage(d, t[4], t[3], D, a, offset);
    write = line.step(write);
    fx::stepAll(line, t);
    io.left[f] = L + (G - L) * mix;
    io.right[f] = R + (F - R) * mix;
  }
  denormalOffset = -denormalOffset;
}
