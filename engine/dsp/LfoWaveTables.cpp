// LfoWaveTables: the table contents, computed once per process.
#include "engine/dsp/LfoWaveTables.h"

#include <cmath>

namespace {

// Computes ten curves of 4096 points in its constructor, which lfoWaveTables triggers through a
// function-local static, so the language guarantees a single fill.
struct FilledTables : LfoWaveTables {
  FilledTables() {
    constexpr int32_t n = kLength;
    constexpr double twoPi = 6.283185307179586;
    auto& t = table;
    for (int32_t i = 0; i < n; ++i) {
      const double x = static_cast<double>(i) / n;
      const double b = twoPi * i / n;
      const double fromEnd = static_cast<double>(n - 1 - i) / n;
      t[0][i] = static_cast<float>((1.0 - std::cos(b)) / 2.0);
      // Both halves meet at the same value: points 2047 and 2048 each give 4094 / 4096.
      t[1][i] = static_cast<float>(i < 2048 ? 2.0 * i / n : 2.0 * (n - 1 - i) / n);
      t[2][i] = i < 2048 ? 0.0f : 1.0f;
      t[3][i] = static_cast<float>(x);
      // Silent up to point 819, then a ramp from 0 at 820 to about 0.9995 at 4095.
      t[4][i] = i <= 819 ? 0.0f : static_cast<float>((i - 820) * 5.0 / 16384.0);
      t[5][i] = i < 615 ? 0.0f : 1.0f;
      t[6][i] = i < 1229 ? 0.0f : 1.0f;
      t[7][i] = static_cast<float>((1.0 - (std::cos(b) + std::cos(2.0 * b) + std::cos(3.0 * b)) * 0.333333) / 2.0);
      t[8][i] = static_cast<float>(x * x * x);
      t[9][i] = static_cast<float>(1.0 - fromEnd * fromEnd * fromEnd);
    }
  }
};

}  // namespace

const LfoWaveTables& lfoWaveTables() {
  static const FilledTables tables;
  return tables;
}

void buildLfoWaveTables() { (void)lfoWaveTables(); }
