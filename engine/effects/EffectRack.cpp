// The effect rack: slot exchange against the audio thread, the chain and the sums into buses.
#include "engine/effects/EffectRack.h"

#include <thread>

#include "engine/effects/EffectSlot.h"

namespace {
// Runs a chain of effect slots on the audio thread while another thread replaces, switches and
// re-rates them. The editing thread empties an entry, waits for busy to fall, works on the slot
// and stores it back; a block that runs meanwhile skips the empty entry. Controller requests
// travel as stored values plus bits, which applyRequests carries out on the audio thread. Changes
// of activity end in a recount guarded by counting, which refreshes slotOn and effectOn.
int32_t heldCount(int32_t n) { return n < 0 ? 0 : (n > EffectRack::kMaxSlots ? EffectRack::kMaxSlots : n); }
}  // namespace

EffectRack::EffectRack(int32_t slotCount, int32_t sendCount) : slots(heldCount(slotCount)), sends(heldCount(sendCount)) {
  for (auto& bus : outputBus) bus = kNoBus;
}

EffectRack::~EffectRack() { removeAll(); }

// Must not be called from inside a processing call, which would wait for its own flag for ever.
void EffectRack::waitUntilIdle() const {
  while (busy.load(std::memory_order_seq_cst)) std::this_thread::yield();
}

EffectSlot* EffectRack::takeOut(int32_t index) {
  // The entry is emptied before the wait. In the other order a block could start in between, load
  // the old pointer and still be using it when the caller releases the slot.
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
  // Nothing asked of the old effect applies to the new one; no block is in the rack now.
  requests[index].store(0, std::memory_order_relaxed);
  if (slot) {
    // The slot gets its rate and block size while still outside the chain, because a block may use
    // it as soon as putBack stores it.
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
  // A slot already in the wanted state stays in the chain, so a repeated call causes no gap in the
  // sound.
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
  // Stored even when no slot is filled, because setSlot hands these values to later arrivals.
  sampleRate = rate;
  blockSize = size;
  for (int32_t i = 0; i < slots; ++i) {
    // One slot is out at a time, so the others keep processing during the change.
    EffectSlot* taken = takeOut(i);
    if (!taken) continue;
    taken->setSampleRate(rate, size);
    putBack(i, taken);
  }
}

void EffectRack::addInto(const StereoBuffer& io, StereoBuffer* target, int32_t frames) noexcept {
  if (!target || frames <= 0) return;
  auto add = [frames](const float* from, float* to) {
    // A buffer added to itself would double in level, so the same pointer is skipped, as is a
    // missing channel.
    if (from == to || !from || !to) return;
    int32_t i = 0;
    // Four samples per turn, the rest singly: with 10 frames this loop covers 0..7 and the next
    // one 8 and 9.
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
  // Raised before any entry is loaded. A takeOut that empties an entry afterwards sees the flag
  // and waits; one that came earlier leaves null to be found here.
  busy.store(true, std::memory_order_seq_cst);
  for (int32_t i = 0; i < slots; ++i) {
    EffectSlot* current = entries[i].load(std::memory_order_seq_cst);
    if (current && current->isActive()) current->process(io, frames, tempo, position);
  }
  // Runs even if no slot was active, so the target then receives the unprocessed signal.
  addInto(io, target, frames);
  busy.store(false, std::memory_order_seq_cst);
}

void EffectRack::processSlot(int32_t index, StereoBuffer io, StereoBuffer* target, int32_t frames, double tempo,
                             double position) noexcept {
  if (index < 0 || index >= kMaxSlots) return;
  busy.store(true, std::memory_order_seq_cst);
  EffectSlot* current = entries[index].load(std::memory_order_seq_cst);
  // A switched-off slot adds nothing to the target, whereas an empty entry falls through and adds
  // io unchanged.
  if (current && !current->isActive()) {
    // Every way out has to lower the flag, or waitUntilIdle would never return.
    busy.store(false, std::memory_order_seq_cst);
    return;
  }
  if (current) current->process(io, frames, tempo, position);
  addInto(io, target, frames);
  busy.store(false, std::memory_order_seq_cst);
}

void EffectRack::updateHasEffect() {
  while (counting.exchange(true, std::memory_order_acquire)) std::this_thread::yield();
  countActive();
  counting.store(false, std::memory_order_release);
}

void EffectRack::countActive() noexcept {
  bool any = false;
  for (int32_t i = 0; i < slots; ++i) {
    const EffectSlot* current = entries[i].load(std::memory_order_seq_cst);
    const bool on = current && current->isActive();
    slotOn[i] = on;
    any = any || on;
  }
  // Bypass affects only this total; slotOn still reports the individual slots as they are.
  effectOn.store(any && !bypassed, std::memory_order_relaxed);
}

bool EffectRack::hasSends() const noexcept {
  // Only levels above zero count, and setSendLevel does not clamp, so a negative level is stored
  // but is no send.
  for (int32_t i = 0; i < sends; ++i)
    if (sendLevel[i] > 0.0f) return true;
  return false;
}

// ---- Requests from controllers -------------------------------------------------------------

void EffectRack::requestParameter(int32_t index, int32_t parameter, float value) noexcept {
  if (index < 0 || index >= slots || parameter < 0 || parameter >= InsertEffect::kParameterCount) return;
  // The value goes in before its bit is published with release order, so whoever takes the bit
  // sees this value or a newer one. Of 0.3 and then 0.7 asked before one block, 0.7 is applied.
  requestedValue[index][parameter] = value;
  requests[index].fetch_or(1u << parameter, std::memory_order_release);
}

void EffectRack::requestActive(int32_t index, bool on) noexcept {
  if (index < 0 || index >= slots) return;
  requestedOn[index] = on;
  requests[index].fetch_or(kSwitchRequest, std::memory_order_release);
}

bool EffectRack::hasRequests() const noexcept {
  for (const auto& bits : requests)
    if (bits.load(std::memory_order_relaxed) != 0) return true;
  return false;
}

bool EffectRack::applyTo(EffectSlot& slot, uint32_t bits, const Relaxed<float>* values, bool on) noexcept {
  // A single try without waiting; on false nothing has been written and the caller keeps the bits.
  if (!slot.tryBeginWrites()) return false;
  for (int32_t p = 0; p < InsertEffect::kParameterCount; ++p)
    if (bits & (1u << p)) slot.writeParameter(p, values[p]);
  // Switching on resets the effect at the rate it has, which allocates nothing; the slot is in
  // no other block now.
  if (bits & kSwitchRequest) slot.setActive(on);
  slot.endWrites();
  return true;
}

bool EffectRack::applyRequests() noexcept {
  if (!hasRequests()) return false;
  // The count's turn first: without it the switches wait, the parameters need only the slot's.
  const bool mayCount = !counting.exchange(true, std::memory_order_acquire);
  bool switched = false;
  busy.store(true, std::memory_order_seq_cst);
  for (int32_t i = 0; i < slots; ++i) {
    // Takes and clears all the bits in one step, so a request arriving after this stays set for
    // the next block.
    uint32_t bits = requests[i].exchange(0, std::memory_order_acquire);
    if (bits == 0) continue;
    // When another thread is counting, bits 0x1008 split into 0x1000, the switch, which is kept,
    // and 0x8, parameter 3, which can go ahead.
    uint32_t kept = mayCount ? 0 : bits & kSwitchRequest;
    bits &= ~kept;
    // An empty entry is a slot being switched or replaced by the other thread at this moment:
    // the requests wait for it.
    EffectSlot* current = entries[i].load(std::memory_order_seq_cst);
    if (!current || !applyTo(*current, bits, requestedValue[i], requestedOn[i])) {
      kept |= bits;
    } else if (bits & kSwitchRequest) {
      switched = true;
    }
    // Merged with fetch_or, because a plain store would erase requests that arrived since the
    // exchange. No value is lost: they stay in requestedValue.
    if (kept != 0) requests[i].fetch_or(kept, std::memory_order_relaxed);
  }
  // A switch happens only when mayCount is true, so this recount already holds the counting flag.
  if (switched) countActive();
  busy.store(false, std::memory_order_seq_cst);
  // Cleared only if taken here; otherwise it would end another thread's turn in the middle of its
  // count.
  if (mayCount) counting.store(false, std::memory_order_release);
  return switched;
}

int32_t EffectRack::outputBusAt(int32_t index) const { return index >= 0 && index < slots ? outputBus[index] : kNoBus; }

void EffectRack::setOutputBus(int32_t index, int32_t bus) {
  if (index >= 0 && index < slots) outputBus[index] = bus;
}

float EffectRack::sendLevelAt(int32_t index) const { return index >= 0 && index < sends ? sendLevel[index] : 0.0f; }

void EffectRack::setSendLevel(int32_t index, float level) noexcept {
  if (index >= 0 && index < sends) sendLevel[index] = level;
}
