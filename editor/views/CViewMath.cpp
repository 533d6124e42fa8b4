#include "editor/views/CViewMath.h"

#include <cmath>

int32_t normalizedToInt(double x, int32_t min, int32_t max) {
  if (x >= 1.0) return max;
  // 0.99999 rather than 1: 0 itself stays at min while any step above it reaches min + 1.
  return min + static_cast<int32_t>(std::floor(x * static_cast<double>(max - min) + 0.99999));
}

float linearStep(float value, float start, float end) {
  if (value < start) return 0.0f;
  if (value >= end) return 1.0f;
  return (value - start) / (end - start);
}

int32_t roundedPixel(double x) { return static_cast<int32_t>(x < 0 ? x - 0.5 : x + 0.5); }
