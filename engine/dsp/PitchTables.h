// PitchTables: 2^x for pitch offsets in octaves through two shared tables.
#pragma once

#include <cstdint>

#include "platform/system/FloatMath.h"

// up[i] = 2^(3i / 16384), down[i] = 1 / up[i]: 5461.33 entries per octave, 12
// octaves each way. The same for every engine, so built once per process.
class PitchTables {
 public:
  static constexpr int32_t kLength = 65536;
  static constexpr double kStepsPerOctave = 5461.333333333333;

  static const PitchTables& get();

  // Rounded down in magnitude to the step below; NaN gives 1, and offsets
  // beyond 12 octaves give the last entry.
  float pitchToRatio(float octaves) const noexcept {
    const float* table = up;
    float a;
    if (octaves >= 0.0f) {
      a = static_cast<float>(octaves * kStepsPerOctave);
    } else {
      table = down;
      a = static_cast<float>(octaves * -kStepsPerOctave);
    }
    if (a >= 65536.0f) return table[kLength - 1];
    const int32_t index = floorToInt(a);
    return table[index < 0 ? 0 : index];
  }

  float up[kLength];
  float down[kLength];
};

// What the engine's pitch conversion answers, for callers without an engine.
inline float pitchToRatio(float octaves) noexcept { return PitchTables::get().pitchToRatio(octaves); }
