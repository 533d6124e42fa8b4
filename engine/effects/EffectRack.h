// EffectRack: a chain of at most four effect slots with per-slot output buses, four send levels
// and its 'VsFx' record. The audio thread runs processChain and processSlot, and applies the
// requests that MIDI controllers make of the slots (applyRequests); everything else is the
// user-interface thread's.
#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

#include "engine/effects/InsertEffect.h"

class EffectSlot;
class VstFileStream;

class EffectRack {
 public:
  static constexpr int32_t kMaxSlots = 4;
  static constexpr int32_t kNoBus = -9999;
  static constexpr int32_t kTag = 0x56734678;  // 'VsFx'
  // The record's flag word after `reserved`: the rack is bypassed.
  static constexpr int32_t kBypassedBit = 0x1;

  EffectRack(int32_t slotCount, int32_t sendCount);
  EffectRack(const EffectRack&) = delete;
  EffectRack& operator=(const EffectRack&) = delete;
  virtual ~EffectRack();
  // The record holds the slots' types by name; read empties the rack first.
  virtual bool read(VstFileStream& stream);
  virtual bool write(VstFileStream& stream);

  // Takes over the caller's reference; the old slot is released once the audio thread is out.
  void setSlot(int32_t index, EffectSlot* slot);
  void removeAll();
  void setAllActive(bool on);
  // Switches a slot on or off outside the chain, so that its reset never runs beside process.
  void setSlotActive(int32_t index, bool on);
  void setSampleRate(float rate, int32_t blockSize);

  // Audio thread: allocation- and lock-free.
  void processChain(StereoBuffer io, StereoBuffer* addInto, int32_t frames, double tempo, double songPosition) noexcept;
  void processSlot(int32_t index, StereoBuffer io, StereoBuffer* addInto, int32_t frames, double tempo,
                   double songPosition) noexcept;

  // Any thread, never waits: the newest value asked of a slot's parameter (0..11) or of its
  // switch, which the audio thread applies at the start of its next block. A new effect put into
  // the slot drops what waits for the old one (one asked in the very moment of the exchange may
  // reach the new effect, as the controller's next move would).
  void requestParameter(int32_t index, int32_t parameter, float value) noexcept;
  void requestActive(int32_t index, bool on) noexcept;
  // Audio thread, before the rack's block: applies the requests. One whose slot another thread
  // is writing or switching at that moment stays for the next block. Answers whether a slot was
  // switched, after which the instrument counts its active effects again.
  bool applyRequests() noexcept;
  bool hasRequests() const noexcept;

  // Counts the slots' active effects; a bypassed rack counts none, so the signal passes by it.
  // Waits while the audio thread switches a slot by a request and counts itself.
  void updateHasEffect();
  // Takes effect with the next updateHasEffect. Stored in the rack's record.
  void setBypass(bool on) { bypassed = on; }
  bool isBypassed() const { return bypassed; }
  EffectSlot* slot(int32_t index) const { return entries[index].load(std::memory_order_acquire); }
  int32_t outputBusAt(int32_t index) const;
  void setOutputBus(int32_t index, int32_t bus);
  float sendLevelAt(int32_t index) const;
  // Any thread.
  void setSendLevel(int32_t index, float level) noexcept;

  int32_t slotCount() const { return slots; }
  int32_t sendCount() const { return sends; }
  int32_t filledCount() const { return filled; }
  float rackSampleRate() const { return sampleRate; }
  // Read from the levels themselves: a level may be set from any thread (a controller sets it on
  // the audio thread), and a flag counted apart could be left behind by a count that lost a race.
  bool hasSends() const noexcept;
  bool hasActiveEffect() const { return effectOn.load(std::memory_order_relaxed); }
  // Whether slot `index` holds an active effect, for the audio thread outside the processing
  // calls, where it may not touch the slot itself (the slot can be released at any moment).
  bool isSlotActive(int32_t index) const { return index >= 0 && index < kMaxSlots && slotOn[index]; }

 private:
  // Empties the entry and waits until no processing call can still hold the slot; the caller
  // owns the returned reference.
  EffectSlot* takeOut(int32_t index);
  void putBack(int32_t index, EffectSlot* slot);
  void waitUntilIdle() const;
  static void addInto(const StereoBuffer& io, StereoBuffer* target, int32_t frames) noexcept;
  bool readBody(VstFileStream& stream, int64_t end);
  void countActive() noexcept;
  // One slot's requests with its writer's turn held; false when another thread has the turn.
  static bool applyTo(EffectSlot& slot, uint32_t bits, const Relaxed<float>* values, bool on) noexcept;

  // Bits 0..11 ask for the parameters, kSwitchRequest for the switch.
  static constexpr uint32_t kSwitchRequest = 1u << InsertEffect::kParameterCount;

  Relaxed<float> sendLevel[kMaxSlots];
  int32_t slots;
  int32_t filled = 0;
  float sampleRate = 44100.0f;
  int32_t blockSize = 1024;
  std::atomic<EffectSlot*> entries[kMaxSlots] = {};
  Relaxed<int32_t> outputBus[kMaxSlots];
  int32_t sends;
  int32_t reserved = 0;
  Relaxed<bool> bypassed{false};  // set by the user-interface thread, counted by both
  std::atomic<bool> effectOn{false};
  std::atomic<uint32_t> requests[kMaxSlots] = {};
  Relaxed<float> requestedValue[kMaxSlots][InsertEffect::kParameterCount];
  Relaxed<bool> requestedOn[kMaxSlots];
  // Held while the slots' activity is counted, and by the audio thread while it switches slots:
  // one count at a time, so that a count taken before a switch never lands after the switch's.
  std::atomic<bool> counting{false};
  Relaxed<bool> slotOn[kMaxSlots];
  // Set by the audio thread around every processing call. Both sides store then load (entry then
  // busy here, busy then entry there), so all four are sequentially consistent.
  std::atomic<bool> busy{false};
};

static_assert(noexcept(std::declval<EffectRack&>().processChain(StereoBuffer{}, nullptr, 0, 0.0, 0.0)));
static_assert(noexcept(std::declval<EffectRack&>().processSlot(0, StereoBuffer{}, nullptr, 0, 0.0, 0.0)));
