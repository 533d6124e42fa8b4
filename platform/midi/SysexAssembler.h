// Gathers one system-exclusive message from a MIDI byte stream that reaches us in pieces (the
// ALSA sequencer hands a long message over in chunks, a JACK client may spread one over several
// events and cycles), so that only whole messages go on. The store is made once, at the
// assembler's construction, and never grows: feeding it allocates nothing, and a message longer
// than the store is dropped whole. Real-time bytes (F8-FF) may sit inside a message and belong
// to the caller; any other status byte ends an unfinished message, which is then dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace plat::midi {

class SysexAssembler {
 public:
  static constexpr size_t kDefaultCapacity = 65536;

  enum class Step {
    kNotMine,   // not part of a message: the caller handles the byte
    kTaken,     // kept (or counted into a message being dropped)
    kComplete,  // the F7 of a whole message: data() and size() hold it until the next byte
  };

  explicit SysexAssembler(size_t capacity = kDefaultCapacity);
  SysexAssembler(const SysexAssembler&) = delete;
  SysexAssembler& operator=(const SysexAssembler&) = delete;

  Step take(uint8_t byte);
  // Forgets an unfinished message (a port closed or reset).
  void reset();
  // Bytes were lost before the next one (a missed cycle, a full queue): an unfinished message
  // could only be completed with a hole in it, so it is dropped and counted as aborted.
  void lostBytes();

  bool inMessage() const { return state != State::kIdle; }
  const uint8_t* data() const { return store.get(); }
  size_t size() const { return used; }
  size_t capacity() const { return room; }
  // Messages given up so far: cut short by a status byte, or longer than the store.
  uint64_t countAborted() const { return aborted; }
  uint64_t countTooLong() const { return tooLong; }

 private:
  enum class State { kIdle, kGathering, kDiscarding };

  std::unique_ptr<uint8_t[]> store;
  size_t room;
  size_t used = 0;
  State state = State::kIdle;
  uint64_t aborted = 0;
  uint64_t tooLong = 0;
};

}  // namespace plat::midi