// EditorEventRing: what the audio thread has to tell the editor, as plain records in a fixed
// ring. The audio thread pushes without locking or allocating (a full ring drops the record);
// the editor drains it on its own thread at every idle.
#pragma once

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
    // a: plug-in parameter index (128 + part parameter), value 0..1: a controller of the
    // current part moved it.
    kParameter,
    // a: controller number, value 0..1: a controller arrived in MIDI learn.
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

 private:
  SpscRing<EditorEvent, kCapacity> ring;
};
