// The ALSA sequencer client behind the multimedia MIDI layer: lists the ports of other
// clients, makes a port of ours subscribed to one, writes to it, and reads what arrives at
// our ports as MIDI bytes.
#pragma once

#include <poll.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plat::mme::detail {

struct SeqPort {
  std::string name;  // "client:port"
  int client;
  int port;
};

class AlsaSequencer {
 public:
  // Null when no sequencer answers (no /dev/snd/seq).
  static std::unique_ptr<AlsaSequencer> open(const char* clientName);
  ~AlsaSequencer();
  AlsaSequencer(const AlsaSequencer&) = delete;
  AlsaSequencer& operator=(const AlsaSequencer&) = delete;

  // Ports of other clients we can read from (inputs) or write to; never the system client's
  // announce and timer ports, never our own.
  std::vector<SeqPort> list(bool readable) const;
  // A port of ours subscribed from (input) or to (output) the given one; -1 on failure.
  int connectInput(const SeqPort& from);
  int connectOutput(const SeqPort& to);
  void closePort(int ours);
  // A long message is written as raw system-exclusive bytes, any part of one.
  bool write(int ours, const uint8_t* bytes, size_t count, bool longMessage);

  int descriptors(pollfd* fds, int space) const;
  // Each pending event as bytes with the port of ours it arrived at.
  using Receiver = void (*)(void* context, int ours, const uint8_t* bytes, size_t count);
  void read(Receiver receiver, void* context);

 private:
  AlsaSequencer() = default;
  struct Handle;
  std::unique_ptr<Handle> handle;
};

}  // namespace plat::mme::detail