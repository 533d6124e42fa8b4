// The effect rack: slot exchange against the audio thread, the chain and the sums into buses.
#include "engine/effects/EffectRack.h"

#include <thread>

#include "engine/effects/EffectSlot.h"

namespace {
int32_t heldCount(int32_t n) { return n < 0 ? 0 : (n > EffectRack::kMaxSlots ? EffectRack::kMaxSlots : n); }
}  // namespace

EffectRack::EffectRack(int32_t slotCount, int32_t sendCount) : slots(heldCount(slotCount)), sends(heldCount(sendCount)) {
  for (auto& bus : outputBus) bus = kNoBus;
}

EffectRack::~EffectRack() { removeAll(); }

void EffectRack::waitUntilIdle() const {
  while (busy.load(std::memory_order_seq_cst)) std::this_thread::yield();
}

EffectSlot* EffectRack::takeOut(int32_t index) {
  EffectSlot* old = entries[index].exchange(nullptr, std::memory_order_seq_cst);
  if (old) waitUntilIdle();
  return old;
}

void EffectRack::putBack(int32_t index, EffectSlot* slot) { entries[index].store(slot, std::memory_order_seq_cst); }

void EffectRack::setSlot(int32_t index, EffectSlot* slot) {
  if (index < 0 || index >= slots) return;
  if (EffectSlot* old = takeOut(index)) {
    --filled;
    old->release();
  }
  if (slot) {
    slot->setSampleRate(sampleRate, blockSize);
    putBack(index, slot);
    ++filled;
  }
  updateHasEffect();
}

void EffectRack::removeAll() {
  for (int32_t i = 0; i < slots; ++i) {
    if (EffectSlot* old = takeOut(i)) {
      --filled;
      old->release();
    }
    updateHasEffect();
  }
}

void EffectRack::setSlotActive(int32_t index, bool on) {
  if (index < 0 || index >= slots) return;
  EffectSlot* current = entries[index].load(std::memory_order_seq_cst);
  if (!current || current->isActive() == on) return;
  EffectSlot* taken = takeOut(index);
  taken->setActive(on);
  putBack(index, taken);
  updateHasEffect();
}

void EffectRack::setAllActive(bool on) {
  for (int32_t i = 0; i < slots; ++i) setSlotActive(i, on);
}

void EffectRack::setSampleRate(float rate, int32_t size) {
  if (rate == sampleRate && size == blockSize) return;
  sampleRate = rate;
  blockSize = size;
  for (int32_t i = 0; i < slots; ++i) {
    EffectSlot* taken = takeOut(i);
    if (!taken) continue;
    taken->setSampleRate(rate, size);
    putBack(i, taken);
  }
}

void EffectRack::addInto(const StereoBuffer& io, StereoBuffer* target, int32_t frames) noexcept {
  if (!target || frames <= 0) return;
  auto add = [frames](const float* from, float* to) {
    if (from == to || !from || !to) return;
    int32_t i = 0;
    for (; i + 4 <= frames; i += 4) {
      to[i] += from[i];
      to[i + 1] += from[i + 1];
      to[i + 2] += from[i + 2];
      to[i + 3] += from[i + 3];
    }
    for (; i < frames; ++i) to[i] += from[i];
  };
  add(io.left, target->left);
  add(io.right, target->right);
}

void EffectRack::processChain(StereoBuffer io, StereoBuffer* target, int32_t frames, double tempo,
                              double position) noexcept {
  busy.store(true, std::memory_order_seq_cst);
  for (int32_t i = 0; i < slots; ++i) {
    EffectSlot* current = entries[i].load(std::memory_order_seq_cst);
    if (current && current->isActive()) current->process(io, frames, tempo, position);
  }
  addInto(io, target, frames);
  busy.store(false, std::memory_order_seq_cst);
}

void EffectRack::processSlot(int32_t index, StereoBuffer io, StereoBuffer* target, int32_t frames, double tempo,
                             double position) noexcept {
  if (index < 0 || index >= kMaxSlots) return;
  busy.store(true, std::memory_order_seq_cst);
  EffectSlot* current = entries[index].load(std::memory_order_seq_cst);
  if (current && !current->isActive()) {
    busy.store(false, std::memory_order_seq_cst);
    return;
  }
  if (current) current->process(io, frames, tempo, position);
  addInto(io, target, frames);
  busy.store(false, std::memory_order_seq_cst);
}

void EffectRack::updateHasEffect() {
  bool any = false;
  for (int32_t i = 0; i < slots; ++i) {
    const EffectSlot* current = entries[i].load(std::memory_order_relaxed);
    const bool on = current && current->isActive();
    slotOn[i] = on;
    any = any || on;
  }
  effectOn.store(any && !bypassed, std::memory_order_relaxed);
}

void EffectRack::updateHasSends() {
  bool any = false;
  for (int32_t i = 0; i < sends; ++i)
    if (sendLevel[i] > 0.0f) any = true;
  sendsOn.store(any, std::memory_order_relaxed);
}

int32_t EffectRack::outputBusAt(int32_t index) const { return index >= 0 && index < slots ? outputBus[index] : kNoBus; }

void EffectRack::setOutputBus(int32_t index, int32_t bus) {
  if (index >= 0 && index < slots) outputBus[index] = bus;
}

float EffectRack::sendLevelAt(int32_t index) const { return index >= 0 && index < sends ? sendLevel[index] : 0.0f; }

void EffectRack::setSendLevel(int32_t index, float level) {
  if (index < 0 || index >= sends) return;
  sendLevel[index] = level;
  updateHasSends();
}
