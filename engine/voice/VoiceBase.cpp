// VoiceBase: the voice interface's defaults, the shared noise table and the pan gains.
#include "engine/voice/VoiceBase.h"

#include <algorithm>

namespace {
// The classic C library sequence, so random pan is the same on every run.
struct NoiseTable {
  double values[VoiceBase::kNoiseSize];
  NoiseTable() {
    uint32_t seed = 1;
    for (double& v : values) {
      // Unsigned arithmetic wraps modulo 2^32, and the mask keeps 15 bits, so v stays within -1 to
      // 1. The first step gives seed 2745024, r 41 and v about -0.9975.
      seed = seed * 214013u + 2531011u;
      int32_t r = static_cast<int32_t>((seed >> 16) & 0x7FFF);
      v = r / 32767.0 * 2.0 - 1.0;
    }
  }
};
}  // namespace

const double* VoiceBase::noiseTable() noexcept {
  static const NoiseTable table;
  return table.values;
}

double VoiceBase::NoiseReader::next() noexcept {
  // Entry 0 is followed by a wrap that flips the direction: index 16383 mirrored reads entry 0
  // again, then the pass climbs. The end entries are thus read twice in a row.
  if (--index < 0) {
    index = kNoiseSize - 1;
    mirrored = !mirrored;
  }
  const double* table = noiseTable();
  return mirrored ? table[kNoiseSize - 1 - index] : table[index];
}

VoiceBase::VoiceBase(int32_t channel) : channel(static_cast<uint8_t>(channel)) {
  noiseTable();  // filled here, on the creating thread, never on the audio thread
}

VoiceBase::~VoiceBase() = default;

void VoiceBase::render(float**, float**, int32_t, int32_t) noexcept {}
bool VoiceBase::release(double) noexcept { return false; }
bool VoiceBase::steal() noexcept { return false; }
void VoiceBase::finishAndWait() noexcept {}

void VoiceBase::start(int32_t, double) noexcept {
  if (!panEnabled) return;
  // Drawn once per start and kept, so later volume or pan changes move the gains without making
  // the random position jump.
  if (randomPan) noiseValue = noise.next();
  computeGains();
}

void VoiceBase::setVolume(double value) noexcept {
  volume = value;
  if (panEnabled) computeGains();
}

void VoiceBase::setPan(double value) noexcept {
  pan = value;
  if (panEnabled) computeGains();
}

void VoiceBase::setPanRandomDepth(double depth) noexcept {
  panRandomDepth = depth;
  if (panEnabled && randomPan) computeGains();
}

// Stores the switches only; the gains follow at the next start, setVolume or setPan.
void VoiceBase::configurePan(bool enabled, bool scaleByVelocity, bool random) noexcept {
  panEnabled = enabled ? 1 : 0;
  panScaledByVelocity = scaleByVelocity ? 1 : 0;
  randomPan = random ? 1 : 0;
}

void VoiceBase::computeGains() noexcept {
  double p = pan;
  // The spread shrinks towards the sides, so a depth up to 1 cannot push p outside 0 to 1. Pan
  // 0.9, depth 0.5 and noise 1 give 0.95.
  if (randomPan && panRandomDepth >= 0.00001) p += noiseValue * panRandomDepth * std::min(p, 1.0 - p);
  double left = 1.0 - p;
  double right = p;
  if (panScaledByVelocity) {
    left *= velocity;
    right *= velocity;
  }
  leftGain = left * volume;
  rightGain = right * volume;
}
