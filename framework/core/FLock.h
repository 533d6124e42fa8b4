// Locks and synchronisation objects shared by the framework's threads. None of these is a
// CmObject; they are members or heap blocks of the structures they guard.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/system/Sync.h"

// Recursive: the owning thread may lock again; each lock needs its unlock. Not fair, no
// time-out. Must not be held when destroyed.
class FLock {
 public:
  explicit FLock(const char* debugName = "FLock") { (void)debugName; }
  FLock(const FLock&) = delete;
  FLock& operator=(const FLock&) = delete;

  void lock() { mutex.lock(); }
  void unlock() { mutex.unlock(); }
  // True when entered without waiting, also when this thread holds it already.
  bool tryLock() { return mutex.try_lock(); }

 private:
  std::recursive_mutex mutex;
};

class FRecursiveLock : public FLock {
 public:
  explicit FRecursiveLock(const char* debugName = "FRecursiveLock") : FLock(debugName) {}
};

// Holds a lock for a scope, on every exit path.
class FScopedLock {
 public:
  explicit FScopedLock(FLock& held) : lockRef(held) { lockRef.lock(); }
  ~FScopedLock() { lockRef.unlock(); }
  FScopedLock(const FScopedLock&) = delete;
  FScopedLock& operator=(const FScopedLock&) = delete;

 private:
  FLock& lockRef;
};

// Automatic reset unless made manual; not signalled at start. The name is accepted for
// callers that pass one; events are process-local here.
class FEvent {
 public:
  explicit FEvent(const char* name = nullptr, bool manualReset = false) : event(manualReset) { (void)name; }
  void set() { event.set(); }
  void reset() { event.reset(); }
  void pulse() { event.pulse(); }
  void wait() { event.wait(-1); }
  // False only when the time ran out.
  bool waitFor(int32_t milliseconds) { return event.wait(milliseconds < 0 ? -1 : milliseconds); }
  void close() {}

 private:
  plat::sys::Event event;
};

class FSemaphore {
 public:
  explicit FSemaphore(int32_t initialCount = 0) : semaphore(new (std::nothrow) plat::sys::Semaphore(initialCount)) {}
  bool isValid() const { return semaphore != nullptr; }
  // Negative: no limit; 0: returns at once. True only when a unit was taken.
  bool wait(int32_t milliseconds) { return semaphore && semaphore->wait(milliseconds); }
  bool release(int32_t count = 1) { return semaphore && semaphore->release(count); }
  void close() { semaphore.reset(); }

 private:
  std::unique_ptr<plat::sys::Semaphore> semaphore;
};

// Readers share; a writer excludes readers and other writers. A waiting writer holds back
// new readers, so a stream of readers cannot starve it.
class FReadWriteLock {
 public:
  bool isValid() const { return !closed; }
  void beginRead();
  void endRead();
  void beginWrite();
  void endWrite();
  void close() { closed = true; }

 private:
  std::mutex mutex;
  std::condition_variable changed;
  int32_t readers = 0;
  int32_t writersWaiting = 0;
  bool writing = false;
  bool closed = false;
};

// A rendezvous of a fixed number of parties; reusable, each round releases exactly the
// parties that arrived in it.
class FBarrier {
 public:
  explicit FBarrier(int32_t partyCount) : parties(partyCount < 1 ? 1 : partyCount) {}
  void arriveAndWait();
  void close() {}

 private:
  std::mutex mutex;
  std::condition_variable released;
  const int32_t parties;
  int32_t arrived = 0;
  uint64_t round = 0;
};

void sleepMilliseconds(int32_t milliseconds);

// Interlocked additions; each returns the value before the addition.
int32_t atomicIncrement(int32_t* address);
int32_t atomicDecrement(int32_t* address);
int32_t atomicAdd(int32_t* address, int32_t amount);
