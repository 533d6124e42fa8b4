// The virtual ports of the multimedia MIDI layer, listed after the sequencer's ports: ports
// that tests feed and read, and inputs that play a Standard MIDI File from their start. Their
// input callbacks arrive on the layer's one reader thread like those of real ports.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plat::mme::loopback {

enum class Direction { kInput, kOutput };

// Whether the ALSA sequencer answered; without it only the virtual ports exist.
bool haveSequencer();
// Tests: leave the sequencer's ports out of the device list, so device numbers are the
// virtual ports' alone.
void useSequencer(bool on);

// False when a port of that name and direction exists.
bool addPort(const char* name, Direction direction);
// A virtual input that plays the file's messages at their times once it is started.
bool addMidiFileInput(const char* name, const char* path);
// Removes every virtual port; open ones stop delivering at once.
void removeAll();

// Hands bytes to the input as if they arrived now, or stamped the given milliseconds after
// the port was started; delivered on the reader thread. False when the input is not open.
bool feed(const char* name, const std::vector<uint8_t>& bytes, int64_t stampMs = -1);
// Waits until the reader thread has delivered everything fed or due so far.
bool waitDelivered(int32_t milliseconds);
// The messages written to the output since the last call, each short message or long
// buffer as it was written.
std::vector<std::vector<uint8_t>> takeWritten(const char* name);
// Waits until something written to the output is there to take.
bool waitWritten(const char* name, int32_t milliseconds);

}  // namespace plat::mme::loopback