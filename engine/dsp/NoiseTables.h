// The process-wide noise tables of the voices' noise source and noise reader.
#pragma once

#include <cstdint>

struct NoiseTables {
  static constexpr int32_t kLength = 16384;
  float source[kLength];    // 0..1, the voice's modulation noise
  float white[kLength];     // -1..1
  float filtered[kLength];  // one-pole low-pass of white

  // Built once on first use from a private generator seeded 1, in a fixed
  // order, so neither other rand users nor construction order change them.
  static const NoiseTables& get();
};
