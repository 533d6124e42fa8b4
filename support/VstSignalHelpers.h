// Small arithmetic and sample-buffer helpers: random numbers, units, angles, levels,
// correlation, polar form, resampling by repetition and key sorting.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vst {

// One library-wide generator; [0, 1].
float nextRandom();
// The generator's state (222222 at load), for runs that must repeat.
void setRandomState(uint32_t state);

float powerF(float a, float b);
double power(double a, double b);
int32_t msToSamples(double milliseconds, double rate);
float samplesToMs(double samples, double rate);
double mapRange(double inLow, double inHigh, double outLow, double outHigh, double x);
double degreesToRadians(double x);
double radiansToDegrees(double x);
// The smallest power of two from 256 whose half holds n.
int32_t transformSizeFor(int32_t n);
double decibelsToGain(double decibels);
double gainToDecibels(double gain);
int32_t sign(double x);
bool isEven(int32_t n);
// Angles in radians into [-pi, pi[, [0, 2 pi[ and the distance of two.
float wrapToPi(float x);
float wrapPositive(float x);
float angleDistance(float a, float b);
float slewTowards(float current, float step, float target);

float peakLevel(const float* samples, int32_t n, float start);
float rmsLevel(const float* samples, int32_t n);
float meanLevel(const float* samples, int32_t n);
// 1 for identical signs throughout, -1 for opposite ones, 0 against silence.
float correlation(const float* left, const float* right, int32_t n);
void toPolar(const float* re, const float* im, float* magnitude, float* phase, int32_t n);
void phasesOf(const float* re, const float* im, float* phase, int32_t n);
void toCartesian(const float* magnitude, const float* phase, float* re, float* im, int32_t n);
// Each input sample `factor` times in a row; input and output may be the same buffers.
void repeatSamples(float* const* inputs, float* const* outputs, int32_t frames, int32_t factor, int32_t channels);
// Ascending by key, the values moving with their keys.
void sortByKey(float* keys, int32_t* values, int32_t n);
void clearBlock(void* p, size_t bytes);
void copyBlock(const void* source, void* target, size_t bytes);

}  // namespace vst
