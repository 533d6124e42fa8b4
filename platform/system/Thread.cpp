// Thread: native threads with priority values, affinity and joins with a time-out.
#include "platform/system/Thread.h"

#include <cerrno>
#include <ctime>
#include <new>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/system/Sync.h"

namespace plat::sys {

int32_t niceValueOf(int32_t priority) {
  switch (priority) {
    case kPriorityLowest: return 10;
    case kPriorityBelowNormal: return 5;
    case kPriorityAboveNormal: return -5;
    case kPriorityHighest: return -10;
    case kPriorityTimeCritical: return -15;
    default: return 0;
  }
}

// Accepts -2 to 2 and 15; the values 3 to 14 between them are refused.
bool isValidPriority(int32_t priority) {
  return (priority >= kPriorityLowest && priority <= kPriorityHighest) || priority == kPriorityTimeCritical;
}

uint64_t processAffinityMask() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) != 0) return 0;
  uint64_t mask = 0;
  // The mask has room for processors 0 to 63 only; processors 0 and 2 give 0x5.
  for (int i = 0; i < 64; ++i)
    if (CPU_ISSET(i, &set)) mask |= uint64_t{1} << i;
  return mask;
}

// The kernel's id for the thread, which setpriority needs; a pthread_t would not do there.
uint32_t currentThreadId() { return static_cast<uint32_t>(syscall(SYS_gettid)); }

int32_t processorCount() {
  const long n = sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<int32_t>(n) : 1;
}

// Hand-over block shared by start() and the new thread. `known` tells the starter that the
// thread's id is stored, and `go` lets the thread run its entry.
struct Thread::Start {
  Entry entry = nullptr;
  void* argument = nullptr;
  Thread* owner = nullptr;
  Event known;
  Event go;
};

void* Thread::trampoline(void* raw) {
  auto* start = static_cast<Start*>(raw);
  // The owner is touched only before `known` is set. After start() returns, the Thread object may
  // be destroyed while the thread still runs.
  start->owner->tid.store(currentThreadId(), std::memory_order_release);
  start->known.set();
  start->go.wait();
  const Entry entry = start->entry;
  void* argument = start->argument;
  // The entry and argument were copied out first, so the block is freed before an entry that may
  // run for long or never return.
  delete start;
  entry(argument);
  return nullptr;
}

Thread::~Thread() {
  // A pthread that is neither joined nor detached keeps its resources after it ends.
  if (state == kRunning) pthread_detach(thread);
}

bool Thread::start(Entry entry, void* argument, Entry beforeRun) {
  if (state == kRunning || !entry) return false;
  auto* start = new (std::nothrow) Start;
  if (!start) return false;
  start->entry = entry;
  start->argument = argument;
  start->owner = this;
  if (pthread_create(&thread, nullptr, &Thread::trampoline, start) != 0) {
    delete start;
    state = kNone;
    return false;
  }
  // Set before `beforeRun` is called, since setPriority and setAffinity refuse a thread that is
  // not running or adopted.
  state = kRunning;
  // Waits for the id to be stored, because setPriority called from `beforeRun` reads it.
  start->known.wait();
  if (beforeRun) beforeRun(argument);
  start->go.set();  // the thread owns `start` from here on
  return true;
}

void Thread::adoptCurrent() {
  thread = pthread_self();
  tid.store(currentThreadId(), std::memory_order_release);
  state = kAdopted;
}

bool Thread::join(int32_t milliseconds) {
  if (state != kRunning) return true;
  int result;
  if (milliseconds < 0) {
    result = pthread_join(thread, nullptr);
  } else {
    timespec until{};
    // pthread_timedjoin_np takes an absolute time on the realtime clock, not a duration.
    clock_gettime(CLOCK_REALTIME, &until);
    until.tv_sec += milliseconds / 1000;
    until.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
    // The nanoseconds must stay below one second. A wait of 1500 ms begun at .7 s adds 1 s and
    // 500000000 ns, giving 1200000000 ns, which becomes one more second and 200000000 ns.
    if (until.tv_nsec >= 1000000000L) {
      until.tv_sec += 1;
      until.tv_nsec -= 1000000000L;
    }
    result = pthread_timedjoin_np(thread, nullptr, &until);
  }
  // After a time-out the state stays kRunning, so the join can be tried again.
  if (result != 0) return false;
  state = kJoined;
  return true;
}

void Thread::detach() {
  if (state == kRunning) pthread_detach(thread);
  state = kNone;
}

bool Thread::setPriority(int32_t priority) {
  if (!isValidPriority(priority)) return false;
  if (state != kRunning && state != kAdopted) return false;
  const uint32_t threadId = id();
  sched_param param{};
  // When real-time scheduling is refused, control falls through to the nice value for this level,
  // -15.
  if (priority == kPriorityTimeCritical) {
    param.sched_priority = sched_get_priority_min(SCHED_FIFO) + 10;
    if (pthread_setschedparam(thread, SCHED_FIFO, &param) == 0) {
      priorityValue = priority;
      return true;
    }
  } else {
    int policy = SCHED_OTHER;
    sched_param current{};
    // A thread raised to real time earlier goes back to SCHED_OTHER first, as the nice value has
    // no effect under SCHED_FIFO.
    if (pthread_getschedparam(thread, &policy, &current) == 0 && policy != SCHED_OTHER) {
      param.sched_priority = 0;
      pthread_setschedparam(thread, SCHED_OTHER, &param);
    }
  }
  // Without the right to raise, the nice value stays where it is; that is no failure.
  setpriority(PRIO_PROCESS, static_cast<id_t>(threadId), niceValueOf(priority));
  // Records the level asked for, even when the system refused the raise, so getPriority returns
  // the request.
  priorityValue = priority;
  return true;
}

bool Thread::setAffinity(uint64_t mask) {
  if (state != kRunning && state != kAdopted) return false;
  // An empty set would leave the thread no processor to run on.
  if (mask == 0) return false;
  cpu_set_t set;
  CPU_ZERO(&set);
  for (int i = 0; i < 64; ++i)
    if (mask & (uint64_t{1} << i)) CPU_SET(i, &set);
  return pthread_setaffinity_np(thread, sizeof(set), &set) == 0;
}

uint64_t Thread::getAffinity() const {
  if (state != kRunning && state != kAdopted) return 0;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (pthread_getaffinity_np(thread, sizeof(set), &set) != 0) return 0;
  uint64_t mask = 0;
  for (int i = 0; i < 64; ++i)
    if (CPU_ISSET(i, &set)) mask |= uint64_t{1} << i;
  return mask;
}

}  // namespace plat::sys
