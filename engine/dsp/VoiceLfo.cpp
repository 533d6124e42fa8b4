// VoiceLfo: free and tempo-locked rates, the fades and the walk through the wave table.
#include "engine/dsp/VoiceLfo.h"

#include <emmintrin.h>

#include "engine/dsp/LfoWaveTables.h"
#include "platform/system/FloatMath.h"

namespace {
inline int32_t tableIndex(double phase) noexcept {
  return static_cast<int32_t>(static_cast<uint32_t>(floorToInt(phase)) & (VoiceLfo::kTableLength - 1));
}

// The table index of a phase that is not negative (or NaN): there truncation is the floor, and
// the conversion's out-of-range result is floorToInt's INT32_MIN.
inline int32_t tableIndexOfPositive(double phase) noexcept {
  return static_cast<int32_t>(static_cast<uint32_t>(_mm_cvttsd_si32(_mm_set_sd(phase))) & (VoiceLfo::kTableLength - 1));
}

// K walks side by side from frame `from` to `to`: their phases stay in registers. Phases and
// steps not negative stay so, and take the truncation for the floor.
template <int32_t K>
void walkTogether(double* phase, const double* step, const float* const* table, float* const* out, int32_t from,
                  int32_t to) noexcept {
  double p[K], s[K];
#pragma GCC unroll 8
  for (int32_t q = 0; q < K; ++q) {
    p[q] = phase[q];
    s[q] = step[q];
  }
  bool positive = true;
#pragma GCC unroll 8
  for (int32_t q = 0; q < K; ++q) positive = positive && p[q] >= 0.0 && s[q] >= 0.0;
  if (positive) {
    for (int32_t i = from; i < to; ++i) {
#pragma GCC unroll 8
      for (int32_t q = 0; q < K; ++q) {
        out[q][i] = table[q][tableIndexOfPositive(p[q])];
        p[q] += s[q];
      }
    }
  } else {
    for (int32_t i = from; i < to; ++i) {
#pragma GCC unroll 8
      for (int32_t q = 0; q < K; ++q) {
        out[q][i] = table[q][tableIndex(p[q])];
        p[q] += s[q];
      }
    }
  }
#pragma GCC unroll 8
  for (int32_t q = 0; q < K; ++q) phase[q] = p[q];
}

void walkTogether(int32_t k, double* phase, const double* step, const float* const* table, float* const* out,
                  int32_t from, int32_t to) noexcept {
  // Four at a time, then the rest.
  for (; k >= 4; k -= 4, phase += 4, step += 4, table += 4, out += 4) walkTogether<4>(phase, step, table, out, from, to);
  if (k == 3) walkTogether<3>(phase, step, table, out, from, to);
  else if (k == 2) walkTogether<2>(phase, step, table, out, from, to);
  else if (k == 1) walkTogether<1>(phase, step, table, out, from, to);
}
}  // namespace

VoiceLfo::VoiceLfo() {
  const LfoWaveTables& shared = lfoWaveTables();
  for (int32_t i = 0; i < kWaveforms; ++i) tables[i] = shared.table[i];
  currentTable = tables[0];
  setRate(3.0, 0.0, 44100.0);
  fade = 0.5;
}

VoiceLfo::~VoiceLfo() = default;

void VoiceLfo::selectWaveform(int32_t index) noexcept {
  // The zone keeps the index in range; anything else falls back to the first table.
  if (index < 0 || index >= kWaveforms) index = 0;
  waveform = index;
  currentTable = tables[index];
}

void VoiceLfo::setRate(double r, double t, double s) noexcept {
  if (t >= 0.0) tempo = t;
  if (s != 0.0 && s != sampleRate) {
    sampleRate = s;
    stepsPerFrame = 4096.0 / s;
  }
  rate = r;
  if (tempo > 0.0) {
    // Below 0 there is no ratio; the slowest one serves.
    int32_t k = r > 0.0 ? static_cast<int32_t>(r * 14.0) : 0;
    if (k > 13) k = 13;
    phaseIncrement = stepsPerFrame * (tempo / 60.0) * kSyncRatios[k];
  } else {
    phaseIncrement = r * stepsPerFrame;
  }
}

void VoiceLfo::start() noexcept {
  if (retrigger) phase = 0.0;
  if (fade >= 0.48 && fade <= 0.52) {
    fadeFrames = 0;
    gain = 1.0;
  } else if (fade < 0.48) {
    gain = 1.0;
    fadeFrames = static_cast<int32_t>((0.5 - fade) * 2.0 * sampleRate * 3.0);
    fadeStep = fadeFrames ? -1.0 / fadeFrames : 0.0;
  } else {
    gain = 0.0;
    fadeFrames = static_cast<int32_t>((fade - 0.5) * 2.0 * sampleRate * 3.0);
    fadeStep = fadeFrames ? 1.0 / fadeFrames : 0.0;
    // A fade-in too short for one frame starts at full level.
    if (!fadeFrames) gain = 1.0;
  }
}

void VoiceLfo::fill(float* buffer, int32_t n) noexcept {
  if (n <= 0) return;
  if (fadeFrames != 0) {
    for (int32_t i = 0; i < n; ++i) {
      buffer[i] = static_cast<float>(currentTable[tableIndex(phase)] * gain);
      phase += phaseIncrement;
      if (fadeFrames != 0) {
        gain += fadeStep;
        // Summed steps drift; the fade ends exactly on its level so no value leaves 0..1.
        if (--fadeFrames == 0) gain = fadeStep < 0.0 ? 0.0 : 1.0;
      }
    }
  } else if (fade < 0.48) {
    for (int32_t i = 0; i < n; ++i) buffer[i] = 0.0f;
    return;
  } else {
    const double runIncrement = static_cast<float>(phaseIncrement);
    int32_t i = 0;
    for (; i + 16 <= n; i += 16) {
      for (int32_t j = 0; j < 16; ++j) {
        buffer[i + j] = currentTable[tableIndex(phase)];
        phase += runIncrement;
      }
    }
    for (; i < n; ++i) {
      buffer[i] = currentTable[tableIndex(phase)];
      phase += phaseIncrement;
    }
  }
  wrapPhase();
}

void VoiceLfo::wrapPhase() noexcept {
  // Whole table lengths do not change the output; keeping the phase small keeps its precision.
  if (phase >= 4096.0 * 1024.0) phase -= 4096.0 * 1024.0;
}

void VoiceLfo::fillTogether(VoiceLfo* const* lfos, float* const* rows, int32_t count, int32_t n) noexcept {
  if (n <= 0) return;
  // fill's plain walk: 16-frame runs at the increment rounded to float, the rest at the
  // increment itself.
  double phase[kMaxTogether] = {}, run[kMaxTogether] = {}, increment[kMaxTogether] = {};
  const float* table[kMaxTogether] = {};
  float* out[kMaxTogether] = {};
  VoiceLfo* owner[kMaxTogether] = {};
  int32_t k = 0;
  for (int32_t j = 0; j < count; ++j) {
    VoiceLfo& l = *lfos[j];
    if (l.fadeFrames != 0 || l.fade < 0.48 || k == kMaxTogether) {
      l.VoiceLfo::fill(rows[j], n);
      continue;
    }
    owner[k] = &l;
    phase[k] = l.phase;
    increment[k] = l.phaseIncrement;
    run[k] = static_cast<float>(l.phaseIncrement);
    table[k] = l.currentTable;
    out[k] = rows[j];
    ++k;
  }
  const int32_t whole = n - n % 16;
  walkTogether(k, phase, run, table, out, 0, whole);
  walkTogether(k, phase, increment, table, out, whole, n);
  for (int32_t q = 0; q < k; ++q) {
    owner[q]->phase = phase[q];
    owner[q]->wrapPhase();
  }
}
