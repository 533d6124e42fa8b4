// LfoWaveTables: the ten shared unipolar wave tables of the voice LFOs and the renderers' curve functions.
#pragma once

#include <cstdint>

struct LfoWaveTables {
  static constexpr int32_t kCount = 10;
  static constexpr int32_t kLength = 4096;
  float table[kCount][kLength];
};

// The process-wide tables. The first call fills them, once (a second thread waits for the
// fill), and nothing writes them afterwards, so voices of one instrument read them while
// another instrument is being built.
const LfoWaveTables& lfoWaveTables();

// Every construction of the instrument calls this before any voice renders, so the first fill
// happens there and never on the audio thread. It never rewrites tables that exist.
void buildLfoWaveTables();
