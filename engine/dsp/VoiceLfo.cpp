// VoiceLfo: free and tempo-locked rates, the fades and the walk through the wave table.
#include "engine/dsp/VoiceLfo.h"

#include "engine/dsp/LfoWaveTables.h"
#include "platform/system/FloatMath.h"

namespace {
inline int32_t tableIndex(double phase) noexcept {
  return static_cast<int32_t>(static_cast<uint32_t>(floorToInt(phase)) & (VoiceLfo::kTableLength - 1));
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
  // Whole table lengths do not change the output; keeping the phase small keeps its precision.
  if (phase >= 4096.0 * 1024.0) phase -= 4096.0 * 1024.0;
}
