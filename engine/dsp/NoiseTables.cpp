// NoiseTables: the process-wide noise tables, built once from their own generator.
#include "engine/dsp/NoiseTables.h"

#include "platform/system/Random15.h"

namespace {
NoiseTables* buildNoiseTables() {
  static NoiseTables tables;
  Random15 generator(1);
  for (int32_t i = 0; i < NoiseTables::kLength; ++i)
    tables.source[i] = static_cast<float>(generator.next() * (1.0 / 32767.0));
  // The filter factor is the float value of 0.45, kept as the tables were always made.
  const double factor = static_cast<double>(0.45f);
  float previous = 0.0f;
  for (int32_t i = 0; i < NoiseTables::kLength; ++i) {
    const float w = static_cast<float>(generator.next() * (1.0 / 16383.5) - 1.0);
    tables.white[i] = w;
    previous = static_cast<float>(factor * w + 0.75 * previous);
    tables.filtered[i] = previous;
  }
  return &tables;
}
}  // namespace

const NoiseTables& NoiseTables::get() {
  static const NoiseTables* tables = buildNoiseTables();
  return *tables;
}
