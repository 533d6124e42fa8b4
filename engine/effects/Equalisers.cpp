// Shelf and parametric equalisers.
#include "engine/effects/Equalisers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

using effect_display::decibels24;
using effect_display::decibels40;

// Runs from 0.25 octaves at 0 through about 0.71 at 0.5 to 2 at 1.
double octaves(double x) { return std::exp(2.0794 * x - 1.3863); }

constexpr InsertEffect::ParameterTable kShelfTable = {
    {"Output", kParamMix, 0.5f, "%+.1f dB", decibels24},
    {nullptr, kParamNone, 0.0f},
    {"Bass", kParamRate, 0.5f, "%+.1f dB", decibels24},
    {"Treble", kParamDepth, 0.5f, "%+.1f dB", decibels24},
    {nullptr, kParamNone, 0.5f},
    {nullptr, kParamNone, 0.5f},
    {nullptr, kParamNone, 0.5f},
    {nullptr, kParamNone, 0.5f},
};

constexpr InsertEffect::ParameterTable kParametricTable = {
    {"Output", kParamMix, 0.5f, "%+.1f dB", decibels40},
    {nullptr, kParamNone, 0.0f},
    {"Gain 1", kParamRate, 0.5f, "%+.1f dB", decibels40},
    {"Freq 1", kParamDepth, 0.5f},
    {"Width 1", kParamNone, 0.0f, "%.2f oct", octaves},
    {"Gain 2", kParamNone, 0.0f, "%+.1f dB", decibels40},
    {"Freq 2", kParamNone, 0.0f},
    {"Width 2", kParamNone, 0.0f, "%.2f oct", octaves},
};

// Rows by width (boosts read 1 to 5, cuts 4 to 8), columns by 20·f/fs.
constexpr float kTuning[9][9] = {
    {0, 0.314f, 0.612f, 0.907f, 1.169f, 1.416f, 1.621f, 1.777f, 1.898f},
    {0, 0.312f, 0.609f, 0.892f, 1.151f, 1.388f, 1.583f, 1.730f, 1.849f},
    {0, 0.310f, 0.603f, 0.885f, 1.132f, 1.355f, 1.545f, 1.686f, 1.795f},
    {0, 0.308f, 0.591f, 0.860f, 1.092f, 1.301f, 1.472f, 1.597f, 1.691f},
    {0, 0.300f, 0.568f, 0.817f, 1.016f, 1.192f, 1.327f, 1.426f, 1.508f},
    {0, 0.292f, 0.527f, 0.727f, 0.878f, 1.003f, 1.095f, 1.158f, 1.201f},
    {0, 0.269f, 0.455f, 0.587f, 0.672f, 0.734f, 0.772f, 0.800f, 0.810f},
    {0, 0.230f, 0.343f, 0.402f, 0.433f, 0.450f, 0.459f, 0.465f, 0.460f},
    {0, 0, 0, 0, 0, 0, 0, 0, 0},
};

// Exponential from about 31.25 Hz at 0 to 16 kHz at 1, nine octaves; 0.5 gives about 707 Hz.
float bandFrequency(float x) { return std::exp(6.2383f * x + 3.442f); }
// A linear factor from 0.1 at 0 through 1 at 0.5 to 10 at 1, which is -20 to +20 dB.
float bandGain(float x) { return std::exp(4.6052f * x - 2.3026f); }

}  // namespace

ShelfEq::ShelfEq() { describe("Shelf EQ", kShelfTable); }

void ShelfEq::setSampleRate(float fs) noexcept {
  storeRate(fs);
  output = 1.0f;
  for (Shelf* shelf : {&bass, &treble}) {
    shelf->coefficient = 0.0f;
    shelf->gain = 0.0f;
  }
  low[0] = low[1] = high[0] = high[1] = {};
  refreshParameters();
}

void ShelfEq::setParameter(int32_t index, float x) noexcept {
  InsertEffect::setParameter(index, x);
  // The sign picks boost or cut, each with its own corner and gain curve. Both gains are 0 at the
  // centre, so the jump between corners is not heard there.
  const float a = x - 0.5f;
  switch (index) {
    case 0: output = std::exp(2.7631f * x - 1.38155f); break;
    case 2:
      bass.coefficient = (a > 0.0f ? 700.2f : 3500.0f) / sampleRate;
      bass.gain = a > 0.0f ? 12.0f * a * a : 1.9f * a;
      break;
    case 3:
      // The boost reaches the cap at rates below 41875 Hz: at 32000 Hz, 67000 / 32000 is about
      // 2.09 and is held to 1.6.
      treble.coefficient = std::min((a > 0.0f ? 67000.0f : 17000.0f) / sampleRate, 1.6f);
      treble.gain = a > 0.0f ? 12.0f * a * a : 1.8f * a;
      break;
    default: break;
  }
}

void ShelfEq::process(StereoBuffer io, int32_t frames, double, uint8_t*) noexcept {
  const float og = output, kb = bass.coefficient, gb = bass.gain, kt = treble.coefficient, gt = treble.gain;
  float* channels[2] = {io.left, io.right};
  for (int32_t f = 0; f < frames; ++f) {
    for (int c = 0; c < 2; ++c) {
      const float v = channels[c][f];
      const float lb = low[c].run(v, kb, denormalOffset);
      // Takes the low-pass state from before this sample, so the order of this line and the next
      // run matters.
      const float hp = v - high[c].state;
      high[c].run(v, kt, denormalOffset);
      channels[c][f] = std::clamp(og * (v + gb * lb + gt * hp), -1.0f, 1.0f);
    }
  }
  denormalOffset = -denormalOffset;
}

ParametricEq::ParametricEq() { describe("Parametric EQ", kParametricTable); }

void ParametricEq::setSampleRate(float fs) noexcept {
  storeRate(fs);
  changes = 1;
  applied = 0;
  clearStates();
  refreshParameters();
  // Derived here already, so the first block finds applied equal to changes and starts with
  // coefficients for the new rate.
  updateCoefficients();
}

void ParametricEq::clearStates() {
  for (auto& channel : states)
    for (State& s : channel) s = {};
  // A band with smoothed at 0 passes its input unchanged, so after a clear the gain glides in from
  // flat.
  bands[0].smoothed = bands[1].smoothed = 0.0f;
}

void ParametricEq::setParameter(int32_t index, float x) noexcept {
  InsertEffect::setParameter(index, x);
  switch (index) {
    case 0: output = bandGain(x); break;
    case 3: frequency[0] = bandFrequency(x); break;
    case 6: frequency[1] = bandFrequency(x); break;
    // These only raise the counter; updateCoefficients reads their stored values itself.
    case 2:
    case 4:
    case 5:
    case 7: break;
    default: return;
  }
  // Raised after the new value is stored, so that process sees the difference and derives the
  // bands at its next block.
  changes = changes + 1;
}

void ParametricEq::getParamDisplay(int32_t index, char* text) {
  if (index == 3 || index == 6) {
    const float f = frequency[index == 3 ? 0 : 1];
    if (f > 1000.0f)
      std::snprintf(text, kTextSize, "%.2f kHz", 0.001 * f);
    else
      std::snprintf(text, kTextSize, "%.0f Hz", static_cast<double>(f));
    return;
  }
  InsertEffect::getParamDisplay(index, text);
}

// Interpolates between two columns and then two rows. For w = 2.5, width = 0.5 and a boost, the
// columns are 2 and 3 and the rows 2 and 3: e0 = 0.744, e1 = 0.7255, result about 0.735.
float ParametricEq::tableValue(float w, float width, bool boost) {
  w = std::clamp(w, 0.0f, 8.0f);
  width = std::clamp(width, 0.0f, 1.0f);
  // The neighbour column or row past the table's edge only ever enters with weight 0.
  const int32_t c = std::min(static_cast<int32_t>(w), 8), c1 = std::min(c + 1, 8);
  const float cf = w - static_cast<float>(c);
  const float rows = 3.0f * width;
  const int32_t rr = std::min(static_cast<int32_t>(rows), 3);
  const float rf = rows - static_cast<float>(rr);
  const int32_t row = rr + (boost ? 1 : 4), row1 = std::min(row + 1, 8);
  const float e0 = kTuning[row][c] + cf * (kTuning[row][c1] - kTuning[row][c]);
  const float e1 = kTuning[row1][c] + cf * (kTuning[row1][c1] - kTuning[row1][c]);
  return e0 + rf * (e1 - e0);
}

ParametricEq::Band ParametricEq::derive(float gain, float f, float width) const {
  Band band;
  // Negative for a boost and positive for a cut: a gain setting of 1 gives -4.5, 0 gives 0.45 and
  // 0.5 gives about 0.
  band.k = -0.5f * (bandGain(gain) - 1.0f);
  const bool boost = band.k < 0.0f;
  // The cap of 8 is the table's last column, reached when f is 0.4 of the sample rate.
  const float w = std::min(20.0f * f / sampleRate, 8.0f);
  band.damping = std::exp(2.07944f * width - (boost ? 2.7726f : 0.69315f));
  band.tuning = tableValue(w, width, boost);
  return band;
}

void ParametricEq::updateCoefficients() {
  // Taken before the settings are read: a change that arrives during the derivation leaves the
  // counters different and is picked up at the next block.
  applied = changes;
  const int32_t oldMode = activeMode;
  int32_t mode = 0;
  Band one = derive(value(2), frequency[0], value(4));
  const Band two = derive(value(5), frequency[1], value(7));
  if (std::fabs(one.k) > 0.01f) mode = 1;
  if (std::fabs(two.k) > 0.01f) {
    if (mode == 1) {
      mode = 2;
    } else {
      // process runs bands[0] in both active modes, so a second band that is active alone moves to
      // the first place.
      one = two;
      mode = 1;
    }
  }
  // Mode 0 skips the whole loop, output gain included, so a changed output level needs mode 1 even
  // with both bands flat.
  if (mode == 0 && std::fabs(output - 1.0f) > 0.01f) mode = 1;
  // The glide position is carried over, so a new gain is approached from the current one instead
  // of jumping.
  one.smoothed = bands[0].smoothed;
  bands[0] = one;
  const float smoothedTwo = bands[1].smoothed;
  bands[1] = two;
  bands[1].smoothed = smoothedTwo;
  activeMode = mode;
  // A change between bypass, one band and two bands starts the bands again from rest.
  if (mode != oldMode) clearStates();
}

// The order matters: p uses the previous q and the previous input z, then q uses the new p, and z
// is replaced last.
float ParametricEq::State::run(const Band& band, float v) {
  p = p - band.tuning * (q + band.damping * (v + p + z));
  q = q + band.tuning * p;
  z = v;
  return v + band.smoothed * p;
}

void ParametricEq::process(StereoBuffer io, int32_t frames, double, uint8_t*) noexcept {
  if (applied != changes) updateCoefficients();
  const float offset = denormalOffset;
  denormalOffset = -denormalOffset;
  if (activeMode == 0) return;
  auto glide = [](Band& band) {
    if (band.smoothed == band.k) return;
    // Runs once per block and covers a tenth of the remaining distance: from 0 towards -1 it gives
    // -0.1, then -0.19. Within 0.001 it lands on the target, which ends the glide.
    band.smoothed += 0.1f * (band.k - band.smoothed);
    if (std::fabs(band.smoothed - band.k) < 0.001f) band.smoothed = band.k;
  };
  glide(bands[0]);
  if (activeMode == 2)
    glide(bands[1]);
  else
    bands[1].smoothed = bands[1].k;
  const float og = output;
  float* channels[2] = {io.left, io.right};
  for (int32_t f = 0; f < frames; ++f) {
    for (int c = 0; c < 2; ++c) {
      float y = states[c][0].run(bands[0], channels[c][f] + offset);
      if (activeMode == 2) y = states[c][1].run(bands[1], y);
      channels[c][f] = og * y;
    }
  }
}
