// PitchTables: the two process-wide 2^x tables, built once.
#include "engine/dsp/PitchTables.h"

#include <cmath>

namespace {
// Fills both tables in one static object; entry 16384, for example, holds 8 in up and 0.125 in
// down.
PitchTables* buildPitchTables() {
  static PitchTables tables;
  for (int32_t i = 0; i < PitchTables::kLength; ++i) {
    const float up = static_cast<float>(std::exp2(3.0 * i / 16384.0));
    tables.up[i] = up;
    tables.down[i] = 1.0f / up;
  }
  return &tables;
}
}  // namespace

const PitchTables& PitchTables::get() {
  // The static's initializer runs the fill once, even under concurrent first calls.
  static const PitchTables* tables = buildPitchTables();
  return *tables;
}
