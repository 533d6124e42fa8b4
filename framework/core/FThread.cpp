// The framework thread: start, priorities, the stop flag and the fault guard around run.
#include "framework/core/FThread.h"

#include <cstdio>
#include <exception>
#include <mutex>
#include <vector>

namespace {
// The lock outlives every list so that constructors racing on first use stay safe.
std::mutex& threadListLock() {
  static std::mutex lock;
  return lock;
}
std::vector<FThread*>* threadList = nullptr;
std::atomic<int32_t> processPriorityMode{0};

constexpr int32_t kPriorityTable[6][6] = {
    // level rows, mode columns 0-5
    {-2, -2, -2, -2, -2, -2}, {-1, -1, -1, -2, -2, -1}, {0, 0, 0, -1, -1, 0},
    {0, 0, 0, 0, 0, 0},       {2, 2, 2, 2, 1, 2},       {15, 15, 15, 15, 15, 15},
};
}  // namespace

FThread::FThread() {
  std::lock_guard<std::mutex> hold(threadListLock());
  if (!threadList) threadList = new std::vector<FThread*>;
  threadList->push_back(this);
}

FThread::~FThread() {
  std::lock_guard<std::mutex> hold(threadListLock());
  if (!threadList) return;
  for (auto it = threadList->begin(); it != threadList->end(); ++it) {
    if (*it == this) {
      threadList->erase(it);
      break;
    }
  }
  if (threadList->empty()) {
    delete threadList;
    threadList = nullptr;
  }
}

bool FThread::threadListExists() {
  std::lock_guard<std::mutex> hold(threadListLock());
  return threadList != nullptr;
}

int32_t FThread::priorityFor(int32_t level, int32_t mode) {
  if (level < 0 || level >= kLevelCount) return 0;
  if (mode < 0 || mode > 5) mode = 2;
  return kPriorityTable[level][mode];
}

void FThread::entry(void* self) {
  auto* thread = static_cast<FThread*>(self);
  // Catch-all is the crash guard: a framework thread never takes the process down with an
  // exception of its body, and never reruns the body that threw.
  try {
    thread->run();
  } catch (const std::exception& fault) {
    std::fprintf(stderr, "FThread: run ended by an exception: %s\n", fault.what());
  } catch (...) {
    std::fprintf(stderr, "FThread: run ended by an unknown exception\n");
  }
}

void FThread::start(const char* debugName) {
  (void)debugName;
  if (started && thread.hasHandle()) return;
  started = true;
  stopFlag.store(false, std::memory_order_release);
  // The priority is applied while the new thread is still held, so a body that ends (or
  // deletes its object) at once never races with this call.
  thread.start(&FThread::entry, this, &FThread::applySettings);
}

void FThread::applySettings(void* self) {
  auto* thread = static_cast<FThread*>(self);
  thread->setPriority(thread->priorityLevel, processPriorityMode.load(std::memory_order_relaxed));
}

bool FThread::setPriority(int32_t level, int32_t mode) {
  priorityLevel = level;
  if (!thread.hasHandle()) return true;
  if (level < 0 || level >= kLevelCount) return false;
  return thread.setPriority(priorityFor(level, mode));
}

bool FThread::setAffinity(int32_t proc) {
  processor = proc;
  if (!thread.hasHandle()) return false;
  const uint64_t processMask = plat::sys::processAffinityMask();
  if (processMask == 0) return false;
  const uint64_t wanted = proc == -1 ? processMask : uint64_t{1} << (static_cast<uint32_t>(proc) % 32);
  if ((wanted & processMask) == 0) return false;
  return thread.setAffinity(wanted & processMask);
}

bool FThread::waitForEnd(int32_t milliseconds) {
  if (!started || !thread.hasHandle() || thread.isAdopted()) return true;
  return thread.join(milliseconds);
}

void FThread::kill() {
  if (!thread.hasHandle()) return;
  requestStop();
  if (thread.isAdopted()) return;
  if (thread.join(0)) return;
  std::fprintf(stderr, "FThread: thread %u did not stop in time and was detached\n", thread.id());
  thread.detach();
}

void FThread::adoptCurrentThread() {
  thread.adoptCurrent();
  started = true;
}

bool setProcessPriorityMode(int32_t mode) {
  processPriorityMode.store(mode, std::memory_order_relaxed);
  std::lock_guard<std::mutex> hold(threadListLock());
  if (threadList)
    for (FThread* thread : *threadList) thread->setPriority(thread->getPriorityLevel(), mode);
  return true;
}

int32_t getProcessPriorityMode() { return processPriorityMode.load(std::memory_order_relaxed); }
