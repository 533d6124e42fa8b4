// FThread: the framework's thread, whose run operation executes on a new operating-system
// thread under one of six priority levels, with a cooperative stop flag. Threads are never
// killed: one that does not stop in time is detached and reported.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/system/Thread.h"

class FThread {
 public:
  static constexpr int32_t kLevelCount = 6;

  FThread();
  virtual ~FThread();
  FThread(const FThread&) = delete;
  FThread& operator=(const FThread&) = delete;

  // The thread body. An exception that escapes it is logged and ends the thread; it is not
  // run again, so a faulting body cannot spin.
  virtual int32_t run() { return 0; }
  virtual const char* getName() const { return nullptr; }

  // The debug name is not kept.
  void start(const char* debugName = "FThread");
  // Stores the level first; true without a thread; false for a level outside 0-5.
  bool setPriority(int32_t level, int32_t mode);
  // Stores the processor first (-1: any of the process's processors).
  bool setAffinity(int32_t processor);
  // -1: no limit. True at once when never started or without a thread.
  bool waitForEnd(int32_t milliseconds);
  // Asks the body to stop, then detaches a thread that is still running and reports it.
  void kill();
  // Makes this object stand for the calling thread (the application's main thread).
  void adoptCurrentThread();

  void requestStop() { stopFlag.store(true, std::memory_order_release); }
  bool shouldStop() const { return stopFlag.load(std::memory_order_acquire); }

  plat::sys::Thread& getHandle() { return thread; }
  bool hasHandle() const { return thread.hasHandle(); }
  bool isStarted() const { return started; }
  int32_t getPriorityLevel() const { return priorityLevel; }

  // The Windows priority value a level gets under a process priority mode; modes outside
  // 0-5 use mode 2; levels outside 0-5 answer normal.
  static int32_t priorityFor(int32_t level, int32_t mode);
  // Whether the thread list (and its entries) exists; it lives while any FThread does.
  static bool threadListExists();

 private:
  static void entry(void* self);
  static void applySettings(void* self);

  int32_t priorityLevel = 2;
  int32_t processor = -1;
  bool started = false;
  plat::sys::Thread thread;
  std::atomic<bool> stopFlag{false};
};

// Sets the process priority mode (0 idle ... 5 realtime, other values normal) and re-applies
// every listed thread's level under it. Always true.
bool setProcessPriorityMode(int32_t mode);
int32_t getProcessPriorityMode();
