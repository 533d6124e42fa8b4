// NoiseSource: the voice's walk through the shared noise table.
#include "engine/dsp/NoiseSource.h"

#include <cstring>

#include "engine/dsp/NoiseTables.h"

// Copies consecutive stretches of the one shared table into the caller's buffer, resuming where
// the last call stopped.
NoiseSource::NoiseSource() : table(NoiseTables::get().source) {}

void NoiseSource::fill(float* buffer, int32_t n) noexcept {
  constexpr int32_t length = NoiseTables::kLength;
  while (n > 0) {
    // Splits at the table's end: from position 16380, n = 10 copies 4, then 6.
    const int32_t run = n < length - position ? n : length - position;
    std::memcpy(buffer, table + position, static_cast<size_t>(run) * sizeof(float));
    buffer += run;
    n -= run;
    position += run;
    if (position >= length) position = 0;
  }
}
