// NoiseSource: the voice's noise modulation source, a walk through a shared table.
#pragma once

#include <cstdint>

class NoiseSource {
 public:
  NoiseSource();
  ~NoiseSource() = default;

  // The next n table values; the position carries over from voice to voice.
  void fill(float* buffer, int32_t n) noexcept;
  int32_t getPosition() const noexcept { return position; }

 private:
  const float* table;
  int32_t position = 0;
};
