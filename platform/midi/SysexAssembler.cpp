#include "platform/midi/SysexAssembler.h"

#include <new>

namespace plat::midi {

SysexAssembler::SysexAssembler(size_t capacity)
    : store(new (std::nothrow) uint8_t[capacity < 2 ? 2 : capacity]), room(store ? (capacity < 2 ? 2 : capacity) : 0) {}

SysexAssembler::Step SysexAssembler::take(uint8_t byte) {
  // Real-time messages may come between any two bytes; the message goes on around them.
  if (byte >= 0xF8) return Step::kNotMine;
  if (byte == 0xF0) {
    if (state == State::kGathering) ++aborted;
    state = room ? State::kGathering : State::kDiscarding;
    used = 0;
    if (room) store[used++] = byte;
    return Step::kTaken;
  }
  if (state == State::kIdle) return Step::kNotMine;
  if (byte < 0x80) {
    if (state == State::kGathering) {
      // One place is kept for the F7: a message that leaves none is too long.
      if (used + 1 < room) {
        store[used++] = byte;
      } else {
        state = State::kDiscarding;
        used = 0;
      }
    }
    return Step::kTaken;
  }
  const bool whole = state == State::kGathering;
  state = State::kIdle;
  if (byte == 0xF7) {
    if (!whole) {
      ++tooLong;
      return Step::kTaken;
    }
    store[used++] = byte;
    return Step::kComplete;
  }
  // Another status byte: the message is cut short, and the byte starts a message of its own.
  used = 0;
  if (whole)
    ++aborted;
  else
    ++tooLong;
  return Step::kNotMine;
}

void SysexAssembler::lostBytes() {
  if (state == State::kGathering) ++aborted;
  reset();
}

void SysexAssembler::reset() {
  state = State::kIdle;
  used = 0;
}

}  // namespace plat::midi