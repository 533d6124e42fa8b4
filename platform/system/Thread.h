// Operating-system threads: creation, Windows-style priority values, processor affinity,
// timed join and detach. Nothing here ever terminates a thread forcibly.
#pragma once

#include <atomic>
#include <cstdint>
#include <pthread.h>

namespace plat::sys {

// Windows thread priority values that callers map their levels onto.
enum ThreadPriority : int32_t {
  kPriorityLowest = -2,
  kPriorityBelowNormal = -1,
  kPriorityNormal = 0,
  kPriorityAboveNormal = 1,
  kPriorityHighest = 2,
  kPriorityTimeCritical = 15,
};

// The nice value a priority value maps onto (time-critical asks for SCHED_FIFO first).
int32_t niceValueOf(int32_t priority);
bool isValidPriority(int32_t priority);

// Bit i set: processor i may run the process; 0 when the mask cannot be read.
uint64_t processAffinityMask();
uint32_t currentThreadId();
int32_t processorCount();

class Thread {
 public:
  using Entry = void (*)(void* argument);

  Thread() = default;
  ~Thread();  // detaches a thread that was neither joined nor detached
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // Starts the entry on a new thread. The thread is held until `beforeRun` (given the
  // argument) has run on the calling thread, so settings are in place before the entry runs.
  bool start(Entry entry, void* argument, Entry beforeRun = nullptr);
  // Stands for the calling thread, which this object never joins.
  void adoptCurrent();

  bool hasHandle() const { return state != kNone; }
  bool isAdopted() const { return state == kAdopted; }
  uint32_t id() const { return tid.load(std::memory_order_acquire); }
  pthread_t handle() const { return thread; }

  // Negative: no limit. True when the thread has ended (and was joined).
  bool join(int32_t milliseconds);
  // Lets the thread run on without an owner; the handle is forgotten.
  void detach();

  // The priority value is applied through the scheduler where the system allows it; a
  // refused raise (real time, negative nice) quietly keeps the previous setting. False
  // only for an unknown value or without a thread.
  bool setPriority(int32_t priority);
  int32_t getPriority() const { return priorityValue; }
  bool setAffinity(uint64_t mask);
  uint64_t getAffinity() const;

 private:
  struct Start;
  static void* trampoline(void* start);

  enum State { kNone, kRunning, kAdopted, kJoined };
  pthread_t thread{};
  State state = kNone;
  std::atomic<uint32_t> tid{0};
  int32_t priorityValue = kPriorityNormal;
};

}  // namespace plat::sys