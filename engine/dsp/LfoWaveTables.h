// LfoWaveTables: the ten shared unipolar wave tables of the voice LFOs.
// Stand-in until the audio files subsystem is built.
#pragma once

#include <cmath>
#include <cstdint>

struct LfoWaveTables {
  static constexpr int32_t kCount = 10;
  static constexpr int32_t kLength = 4096;
  float table[kCount][kLength];
};

// The process-wide tables; zero until buildLfoWaveTables has run once.
inline LfoWaveTables& lfoWaveTables() {
  static LfoWaveTables tables;
  return tables;
}

// Fills the tables; runs at every construction of the instrument and always
// writes the same values, so a voice reading them meanwhile sees no change.
inline void buildLfoWaveTables() {
  constexpr int32_t n = LfoWaveTables::kLength;
  constexpr double twoPi = 6.283185307179586;
  auto& t = lfoWaveTables().table;
  for (int32_t i = 0; i < n; ++i) {
    const double x = static_cast<double>(i) / n;
    const double b = twoPi * i / n;
    const double fromEnd = static_cast<double>(n - 1 - i) / n;
    t[0][i] = static_cast<float>((1.0 - std::cos(b)) / 2.0);
    t[1][i] = static_cast<float>(i < 2048 ? 2.0 * i / n : 2.0 * (n - 1 - i) / n);
    t[2][i] = i < 2048 ? 0.0f : 1.0f;
    t[3][i] = static_cast<float>(x);
    t[4][i] = i <= 819 ? 0.0f : static_cast<float>((i - 820) * 5.0 / 16384.0);
    t[5][i] = i < 615 ? 0.0f : 1.0f;
    t[6][i] = i < 1229 ? 0.0f : 1.0f;
    t[7][i] = static_cast<float>((1.0 - (std::cos(b) + std::cos(2.0 * b) + std::cos(3.0 * b)) * 0.333333) / 2.0);
    t[8][i] = static_cast<float>(x * x * x);
    t[9][i] = static_cast<float>(1.0 - fromEnd * fromEnd * fromEnd);
  }
}
