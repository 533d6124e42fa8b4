// Waitable primitives of the kernel layer: events with automatic or manual reset,
// counting semaphores and sleeping, over the C++ standard library.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace plat::sys {

// Suspends the calling thread; 0 just yields.
void sleepMilliseconds(int32_t milliseconds);

// Milliseconds of a steady clock, for time-outs.
int64_t steadyMilliseconds();

class Event {
 public:
  explicit Event(bool manualReset = false, bool signalled = false)
      : manual(manualReset), state(signalled) {}
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  void set();
  void reset();
  // Releases one waiting thread (all of them for a manual event), or none, and leaves the
  // event not signalled.
  void pulse();
  // A negative time waits without limit; false only when the time ran out.
  bool wait(int32_t milliseconds = -1);

 private:
  std::mutex mutex;
  std::condition_variable changed;
  const bool manual;
  bool state;
  uint32_t waiters = 0;
  uint64_t pulses = 0;    // pulse generations, so a pulse reaches only those already waiting
  uint32_t pulseBudget = 0;  // waiters an auto-reset pulse may still release
};

class Semaphore {
 public:
  static constexpr int32_t kMaximum = 0x7FFFFFFF;
  explicit Semaphore(int32_t initial = 0) : count(initial < 0 ? 0 : initial) {}
  Semaphore(const Semaphore&) = delete;
  Semaphore& operator=(const Semaphore&) = delete;

  // A negative time waits without limit; true only when a unit was taken.
  bool wait(int32_t milliseconds = -1);
  // False, nothing changed, when the count would pass the maximum.
  bool release(int32_t units, int32_t* previous = nullptr);

 private:
  std::mutex mutex;
  std::condition_variable available;
  int32_t count;
};

}  // namespace plat::sys