// The numeric helpers the instrument's views share: a normalized value onto an integer range,
// the position of a value between two ends, and a coordinate rounded to its pixel.
#pragma once

#include <cstdint>

// `max` from 1.0 on; below, min + ⌊x · (max − min) + 0.99999⌋, so the smallest step above 0
// already reaches min + 1.
int32_t normalizedToInt(double x, int32_t min, int32_t max);
// 0 below `start`, 1 from `end` on, else the fraction of the way from start to end.
float linearStep(float value, float start, float end);
// To the nearest whole number, halves away from zero.
int32_t roundedPixel(double x);
