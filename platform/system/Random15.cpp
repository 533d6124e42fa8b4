// The process-wide 15-bit generator shared by every thread.
#include "platform/system/Random15.h"

#include <atomic>

namespace {
// Each call advances the state with one compare-and-swap, so no step is lost or handed out
// twice; only which thread gets which step of the sequence depends on the scheduling.
std::atomic<uint32_t> gState{1};
}  // namespace

int32_t random15() {
  uint32_t current = gState.load(std::memory_order_relaxed);
  uint32_t nextState;
  do {
    nextState = current * 214013u + 2531011u;
  } while (!gState.compare_exchange_weak(current, nextState, std::memory_order_relaxed));
  return static_cast<int32_t>((nextState >> 16) & 0x7fffu);
}

void seedRandom15(uint32_t seedValue) { gState.store(seedValue, std::memory_order_relaxed); }

void fillRecordFiller(uint8_t* bytes, size_t count) {
  if (count == 0) return;
  bytes[0] = 255;
  for (size_t i = 1; i < count; ++i) bytes[i] = static_cast<uint8_t>(static_cast<int64_t>(random15()) * 255 / 32767);
}
