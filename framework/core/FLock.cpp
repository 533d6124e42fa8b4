// The read-write lock, events, semaphores and barriers the framework's threads share.
#include "framework/core/FLock.h"

#include <atomic>

// Each lock and barrier here guards its counters with a briefly held mutex and sleeps on a
// condition variable until they allow it to go on. A thread that already reads must not begin a
// second read: a writer queued in between waits for the first read, and the second read waits for
// that writer.
void FReadWriteLock::beginRead() {
  std::unique_lock<std::mutex> hold(mutex);
  changed.wait(hold, [&] { return !writing && writersWaiting == 0; });
  ++readers;
}

void FReadWriteLock::endRead() {
  std::lock_guard<std::mutex> hold(mutex);
  if (readers > 0 && --readers == 0) changed.notify_all();
}

void FReadWriteLock::beginWrite() {
  std::unique_lock<std::mutex> hold(mutex);
  ++writersWaiting;
  changed.wait(hold, [&] { return !writing && readers == 0; });
  --writersWaiting;
  writing = true;
}

void FReadWriteLock::endWrite() {
  std::lock_guard<std::mutex> hold(mutex);
  writing = false;
  // Wakes all, since readers and writers wait on the same variable.
  changed.notify_all();
}

void FBarrier::arriveAndWait() {
  std::unique_lock<std::mutex> hold(mutex);
  const uint64_t mine = round;
  if (++arrived == parties) {
    arrived = 0;
    ++round;
    released.notify_all();
    return;
  }
  // Tests the round, because arrived is already 0 again and may be counting the next one.
  released.wait(hold, [&] { return round != mine; });
}

void sleepMilliseconds(int32_t milliseconds) { plat::sys::sleepMilliseconds(milliseconds); }

int32_t atomicIncrement(int32_t* address) { return std::atomic_ref<int32_t>(*address).fetch_add(1); }
int32_t atomicDecrement(int32_t* address) { return std::atomic_ref<int32_t>(*address).fetch_sub(1); }
int32_t atomicAdd(int32_t* address, int32_t amount) {
  return std::atomic_ref<int32_t>(*address).fetch_add(amount);
}
