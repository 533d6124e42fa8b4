// Arithmetic and sample-buffer helpers.
#include "support/VstSignalHelpers.h"

#include <cmath>
#include <cstring>

namespace vst {
namespace {
uint32_t randomState = 222222;
constexpr double kPi = 3.141592653589793;
constexpr float kTwoPi = 6.2831855f;
constexpr float kPiF = static_cast<float>(kPi);

// Very large angles would take the stepping loops forever (or, beyond float precision, never
// move), so they are first brought near the range in one step.
float nearRange(float x) { return std::fabs(x) > 64.0f * kTwoPi ? std::fmod(x, kTwoPi) : x; }
}  // namespace

// The multiplication wraps at 32 bits by design of the unsigned type. The scale is 1 / 4294967295,
// so the largest state gives exactly 1. From state 0 the next state is 907633515, which gives
// about 0.211.
float nextRandom() {
  randomState = randomState * 196314165u + 907633515u;
  return static_cast<float>(randomState * 2.3283064370807974e-10);
}

void setRandomState(uint32_t state) { randomState = state; }

float powerF(float a, float b) { return std::pow(a, b); }
double power(double a, double b) { return std::pow(a, b); }

// The fraction is dropped: 1.5 ms at 44100 is 66.15 and gives 66.
int32_t msToSamples(double milliseconds, double rate) { return static_cast<int32_t>(milliseconds * 0.001 * rate); }
float samplesToMs(double samples, double rate) { return static_cast<float>(samples * 1000.0 / rate); }

// Linear and not clamped: 0..10 onto 100..200 takes 2.5 to 125 and 12 to 220. The input range must
// not be empty, as its width is the divisor.
double mapRange(double inLow, double inHigh, double outLow, double outHigh, double x) {
  return outLow + (outHigh - outLow) * (x - inLow) / (inHigh - inLow);
}

double degreesToRadians(double x) { return x * kPi / 180.0; }
double radiansToDegrees(double x) { return x * 180.0 / kPi; }

// 128 gives 256, 129 gives 512 and 1000 gives 2048. Doubling stops at 2^30 to stay within the
// integer, so n must not exceed 2^29 for the half to hold it.
int32_t transformSizeFor(int32_t n) {
  int32_t p = 256;
  while (p / 2 < n && p < (1 << 30)) p *= 2;
  return p;
}

double decibelsToGain(double decibels) { return std::pow(10.0, decibels / 20.0); }
// A gain of 0 gives minus infinity, a negative one NaN.
double gainToDecibels(double gain) { return 20.0 * std::log10(gain); }

int32_t sign(double x) { return x > 0.0 ? 1 : (x < 0.0 ? -1 : 0); }
bool isEven(int32_t n) { return n % 2 == 0; }

float wrapToPi(float x) {
  // Subtracting a turn from infinity leaves infinity, so the loops below would not end.
  if (!std::isfinite(x)) return x;
  x = nearRange(x);
  while (x >= kPiF) x -= kTwoPi;
  while (x < -kPiF) x += kTwoPi;
  return x;
}

float wrapPositive(float x) {
  if (!std::isfinite(x)) return x;
  x = nearRange(x);
  while (x < 0.0f) x += kTwoPi;
  return x;
}

// The difference is taken into [-pi, pi[ before its sign is dropped, so the shorter way round
// counts: 3 and -3 differ by 6, which becomes -0.283 and returns 0.283.
float angleDistance(float a, float b) {
  float d = std::fabs(a - b);
  if (!std::isfinite(d)) return d;
  d = nearRange(d);
  while (d >= kPiF) d -= kTwoPi;
  return std::fabs(d);
}

// Lands exactly on the target once it is within a step, so it does not swing around it. The step
// must not be negative.
float slewTowards(float current, float step, float target) {
  if (std::fabs(target - current) <= step) return target;
  return target > current ? current + step : current - step;
}

// Passing the last result as the start carries a peak across blocks; with no samples the start
// comes back.
float peakLevel(const float* samples, int32_t n, float start) {
  float peak = start;
  for (int32_t i = 0; i < n; ++i) peak = std::fmax(peak, std::fabs(samples[i]));
  return peak;
}

float rmsLevel(const float* samples, int32_t n) {
  if (n <= 0) return 0.0f;
  double sum = 0.0;
  for (int32_t i = 0; i < n; ++i) sum += static_cast<double>(samples[i]) * samples[i];
  return static_cast<float>(std::sqrt(sum / n));
}

float meanLevel(const float* samples, int32_t n) {
  if (n <= 0) return 0.0f;
  double sum = 0.0;
  for (int32_t i = 0; i < n; ++i) sum += samples[i];
  return static_cast<float>(sum / n);
}

float correlation(const float* left, const float* right, int32_t n) {
  if (n <= 0) return 0.0f;
  double agreeing = 0.0;
  for (int32_t i = 0; i < n; ++i) {
    const bool leftZero = left[i] == 0.0f;
    const bool rightZero = right[i] == 0.0f;
    if (leftZero && rightZero) {
      agreeing += 1.0;
    } else if (leftZero || rightZero) {
      agreeing += 0.5;
    } else if ((left[i] > 0.0f) == (right[i] > 0.0f)) {
      agreeing += 1.0;
    }
  }
  return static_cast<float>(2.0 * agreeing / n - 1.0);
}

void toPolar(const float* re, const float* im, float* magnitude, float* phase, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    // The inputs are read again for the phase, so the magnitude buffer must not be one of them.
    magnitude[i] = std::sqrt(re[i] * re[i] + im[i] * im[i]);
    phase[i] = std::atan2(im[i], re[i]);
  }
}

void phasesOf(const float* re, const float* im, float* phase, int32_t n) {
  for (int32_t i = 0; i < n; ++i) phase[i] = std::atan2(im[i], re[i]);
}

void toCartesian(const float* magnitude, const float* phase, float* re, float* im, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    // Both values are read before either is written, so the conversion may run in place.
    const float m = magnitude[i];
    const float p = phase[i];
    re[i] = m * std::cos(p);
    im[i] = m * std::sin(p);
  }
}

void repeatSamples(float* const* inputs, float* const* outputs, int32_t frames, int32_t factor, int32_t channels) {
  if (frames <= 0 || factor <= 0) return;
  for (int32_t c = 0; c < channels; ++c) {
    const float* in = inputs[c];
    float* out = outputs[c];
    // From the end, so each input sample is read before its place can be overwritten.
    for (int32_t f = frames - 1; f >= 0; --f) {
      const float value = in[f];
      // Two frames by three fill 5 to 3, then 2 to 0. Each output needs room for frames * factor
      // samples.
      for (int32_t k = factor - 1; k >= 0; --k) out[static_cast<int64_t>(f) * factor + k] = value;
    }
  }
}

// Each pass moves the largest remaining key to the end. Equal keys are not swapped, so their
// values keep their order; the time grows with the square of n.
void sortByKey(float* keys, int32_t* values, int32_t n) {
  for (int32_t pass = 0; pass < n - 1; ++pass) {
    for (int32_t i = 0; i < n - 1 - pass; ++i) {
      if (keys[i] <= keys[i + 1]) continue;
      const float key = keys[i];
      keys[i] = keys[i + 1];
      keys[i + 1] = key;
      const int32_t value = values[i];
      values[i] = values[i + 1];
      values[i + 1] = value;
    }
  }
}

void clearBlock(void* p, size_t bytes) {
  if (p != nullptr && bytes > 0) std::memset(p, 0, bytes);
}

void copyBlock(const void* source, void* target, size_t bytes) {
  // The two blocks may overlap.
  if (source != nullptr && target != nullptr && bytes > 0) std::memmove(target, source, bytes);
}

}  // namespace vst
