// What the fake plug-in saw of its host: its event calls and its last audio call. A test reaches
// it by dispatching effVendorSpecific with index kFakePlugLogIndex, which answers its address.
#pragma once

#include <cstdint>

#include "platform/vst/VstTypes.h"

inline constexpr int32_t kFakePlugLogIndex = 0x4C6F6721;  // "Log!"

struct FakePlugLog {
  static constexpr int32_t kKept = 1024;
  int32_t eventCalls = 0;
  int32_t lastEventCount = 0;
  int64_t totalEvents = 0;
  // The MIDI events of the last call, as passed.
  VstMidiEvent events[kKept] = {};
  // The system-exclusive events seen, and the bytes of the last one (its pointer is the host's
  // only during the call).
  static constexpr int32_t kSysexKept = 4096;
  int32_t sysexEvents = 0;
  int32_t lastSysexSize = 0;
  uint8_t lastSysex[kSysexKept] = {};
  int32_t processCalls = 0;
  int32_t lastFrames = -1;
  int32_t blockSize = 0;
  float sampleRate = 0.0f;
};
