// Standard MIDI File reading as plain parsing: the channel messages of every track in time
// order, with tempo changes applied, as seconds from the start. Shared by the probe, which
// renders a file, and the MIDI driver layer's file input, which plays one as a port.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plat::sys {

struct MidiFileMessage {
  double seconds;
  uint8_t bytes[3];  // status with channel, data 1, data 2 (0 when the message has one)
};

// False when the bytes are no Standard MIDI File of ticks per quarter note (SMPTE time is
// refused); out then holds nothing. System-exclusive and meta events other than tempo are
// skipped; equal times keep the files' track order.
bool parseMidiFile(const uint8_t* bytes, size_t size, std::vector<MidiFileMessage>& out);
bool readMidiFile(const std::string& path, std::vector<MidiFileMessage>& out);

}  // namespace plat::sys