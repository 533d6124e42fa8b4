// Stand-in until the insert effects subsystem is built.
#include "engine/effects/EffectRack.h"

EffectRack::EffectRack(int32_t slots, int32_t sends)
    : slotCount(slots < 0 ? 0 : (slots > kMaxSlots ? kMaxSlots : slots)), sendCount(sends) {
  if (slotCount > 0) outputs[0] = 0;
}

void EffectRack::setSampleRate(float rate, int32_t frames) {
  sampleRate = rate;
  blockSize = frames;
}

void EffectRack::processChain(float*, float*, float*, float*, int32_t, double, double) noexcept {}

void EffectRack::processSlot(int32_t, float*, float*, const float*, const float*, int32_t, double, double) noexcept {}
