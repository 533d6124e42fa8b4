// libFuzzer target: the Standard MIDI File reader that the probe and the MIDI layer's file
// input share; every message it gives has a status byte and a time that never runs backwards.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/system/MidiFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<plat::sys::MidiFileMessage> messages;
  const bool read = plat::sys::parseMidiFile(data, size, messages);
  if (!read && !messages.empty()) std::abort();
  double last = 0.0;
  for (const plat::sys::MidiFileMessage& m : messages) {
    if (!(m.bytes[0] & 0x80) || m.seconds < last) std::abort();
    last = m.seconds;
  }
  return 0;
}
