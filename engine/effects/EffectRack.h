// EffectRack: a program's (or the instrument's master) rack of at most four effect slots,
// with its outputs, send levels and flags.
// Stand-in until the insert effects subsystem is built.
#pragma once

#include <cstdint>

// Holds no effects yet: the chain leaves its pair as it is and a slot adds nothing, so a
// rack routes sound but changes none. Audio thread: processChain, processSlot.
class EffectRack {
 public:
  static constexpr int32_t kMaxSlots = 4;
  static constexpr int32_t kNoOutput = -9999;

  EffectRack(int32_t slots, int32_t sendCount);
  virtual ~EffectRack() = default;
  EffectRack(const EffectRack&) = delete;
  EffectRack& operator=(const EffectRack&) = delete;

  void setSampleRate(float rate, int32_t frames);
  bool isActive() const noexcept { return active != 0; }
  int32_t effectCount() const noexcept { return 0; }
  // Runs every active slot in place on the pair (extra pair may be null).
  void processChain(float* left, float* right, float* extraLeft, float* extraRight, int32_t frames, double tempo,
                    double position) noexcept;
  // Runs one slot from the input pair into the output pair.
  void processSlot(int32_t slot, float* outLeft, float* outRight, const float* inLeft, const float* inRight,
                   int32_t frames, double tempo, double position) noexcept;

  uint8_t active = 0;
  uint8_t mixToGlobal = 0;
  float sendLevels[kMaxSlots] = {};
  int32_t slotCount;
  int32_t sendCount;
  int32_t outputs[kMaxSlots] = {kNoOutput, kNoOutput, kNoOutput, kNoOutput};
  uint8_t slotActive[kMaxSlots] = {};
  float sampleRate = 44100.0f;
  int32_t blockSize = 1024;
};
