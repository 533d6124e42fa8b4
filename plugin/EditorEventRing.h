// EditorEventRing: what the audio thread has to tell the editor, as plain records in a fixed
// ring, and the plug-in parameters that changed since the editor last looked. The audio thread
// pushes without locking or allocating (a full ring drops the record); the editor drains both on
// its own thread at every idle.
#pragma once

#include <atomic>
#include <bit>
#include <cstdint>

#include "platform/system/LockFree.h"

struct EditorEvent {
  enum Kind : uint8_t {
    // a: key, b: velocity (0 for a release), flag: on.
    kNote,
    // a: pedal (0 sustain, 1 sostenuto, 2 soft), flag: down.
    kPedal,
    // value: the pitch bend 0..16383.
    kPitchBend,
    // value: the second trackball input 0..127.
    kTrackballY,
    // a: controller number, value 0..1: a controller arrived in MIDI learn (the latest only).
    kControllerLearned,
  };
  uint8_t kind;
  uint8_t flag;
  int16_t channel;
  int16_t a;
  int16_t b;
  float value;
};

class EditorEventRing {
 public:
  static constexpr uint32_t kCapacity = 512;

  // Audio thread. False when the ring was full and the record was dropped.
  bool push(const EditorEvent& event) noexcept { return ring.push(event); }
  // The editor's thread.
  bool pop(EditorEvent& event) noexcept { return ring.pop(event); }
  bool empty() const noexcept { return ring.empty(); }

  // Plug-in parameter `index` now holds `value`. Any thread, any number of them at once (a host
  // sets parameters from its audio thread and from its own user interface, a MIDI controller
  // moves them on the audio thread): one mark per parameter, so a burst of automation costs the
  // editor one call per parameter, with the latest value. Indexes outside the plug-in's are ignored.
  static constexpr int32_t kParameterCapacity = 3920;

  // The latest pitch bend (kPitchBend) or second trackball input (kTrackballY) of a channel, from
  // the audio thread. A wheel sends hundreds of bends a second: kept here as one value a channel,
  // they never fill the ring, whose notes and pedals a full ring would drop (the editor's keyboard
  // then showed keys wrongly until they were played again). False for another kind or channel.
  static constexpr int32_t kChannels = 16;
  bool markChannelValue(EditorEvent::Kind kind, int32_t channel, float value) noexcept {
    const int32_t slot = channelSlot(kind, channel);
    if (slot < 0) return false;
    channelValues[slot].store(value, std::memory_order_relaxed);
    channelMarks.fetch_or(uint32_t{1} << slot, std::memory_order_release);
    return true;
  }
  // The latest controller that arrived in MIDI learn, from the audio thread. A fader moved while
  // learning sends as many moves as any other: as records they filled the ring and dropped the
  // notes and pedals behind them, and the editor keeps only the latest controller anyway.
  void markLearned(int32_t channel, int32_t controller, float value) noexcept {
    learned.store(kLearnedMark | (uint64_t{static_cast<uint16_t>(channel) & 0x7FFFu} << 48) |
                      (uint64_t{static_cast<uint16_t>(controller)} << 32) | std::bit_cast<uint32_t>(value),
                  std::memory_order_release);
  }
  // The editor's thread: visit a record of each channel value marked since the last drain, and of
  // the latest controller learned since then.
  template <typename Visit>
  void drainChannelValues(Visit visit) {
    if (const uint64_t packed = learned.exchange(0, std::memory_order_acquire); packed & kLearnedMark)
      visit(EditorEvent{EditorEvent::kControllerLearned, 0, static_cast<int16_t>((packed >> 48) & 0x7FFF),
                        static_cast<int16_t>(static_cast<uint16_t>(packed >> 32)), 0,
                        std::bit_cast<float>(static_cast<uint32_t>(packed))});
    uint32_t bits = channelMarks.exchange(0, std::memory_order_acquire);
    while (bits) {
      const int32_t slot = __builtin_ctz(bits);
      bits &= bits - 1;
      const auto kind = slot < kChannels ? EditorEvent::kPitchBend : EditorEvent::kTrackballY;
      visit(EditorEvent{kind, 0, static_cast<int16_t>(slot % kChannels), 0, 0,
                        channelValues[slot].load(std::memory_order_relaxed)});
    }
  }
  void markParameter(int32_t index, float value) noexcept {
    if (index < 0 || index >= kParameterCapacity) return;
    parameterValues[index].store(value, std::memory_order_relaxed);
    parameterMarks[index / 64].fetch_or(uint64_t{1} << (index % 64), std::memory_order_release);
  }
  // The editor's thread: visit (index, value) for each marked parameter, lowest index first, and
  // clear its mark. A mark set again while the visit runs comes at the next drain.
  template <typename Visit>
  void drainParameters(Visit visit) {
    for (int32_t word = 0; word < kMarkWords; ++word) {
      uint64_t bits = parameterMarks[word].exchange(0, std::memory_order_acquire);
      while (bits) {
        const int32_t bit = __builtin_ctzll(bits);
        bits &= bits - 1;
        const int32_t index = word * 64 + bit;
        visit(index, parameterValues[index].load(std::memory_order_relaxed));
      }
    }
  }

 private:
  static constexpr int32_t kMarkWords = (kParameterCapacity + 63) / 64;
  static int32_t channelSlot(EditorEvent::Kind kind, int32_t channel) noexcept {
    if (channel < 0 || channel >= kChannels) return -1;
    if (kind == EditorEvent::kPitchBend) return channel;
    if (kind == EditorEvent::kTrackballY) return kChannels + channel;
    return -1;
  }
  static constexpr uint64_t kLearnedMark = uint64_t{1} << 63;
  std::atomic<uint64_t> learned{0};
  std::atomic<uint32_t> channelMarks{0};
  std::atomic<float> channelValues[2 * kChannels] = {};
  SpscRing<EditorEvent, kCapacity> ring;
  std::atomic<uint64_t> parameterMarks[kMarkWords] = {};
  std::atomic<float> parameterValues[kParameterCapacity] = {};
};
