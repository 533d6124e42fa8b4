// One MIDI message as the test hosts hand it to a plug-in or an intake: its frame offset in the
// block, the three bytes and the detune in cents.
#pragma once

#include <cstdint>

struct FakeMidi {
  int32_t deltaFrames;
  uint8_t status;
  uint8_t data1;
  uint8_t data2;
  int8_t detune = 0;
};
