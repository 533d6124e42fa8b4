// Worker threads that run queued jobs one after another on their own FThread.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <string>

#include "framework/core/CmObject.h"
#include "framework/core/CmValueRing.h"
#include "framework/core/FLock.h"
#include "framework/core/FThread.h"

// A unit of work. The worker calls execute once, then release; the job frees itself there.
// cancel may come from any thread while the job waits or runs; a job may ignore it.
class FWorkerJob {
 public:
  virtual void execute(int32_t argument) = 0;
  virtual void release() = 0;
  virtual void cancel() = 0;

 protected:
  ~FWorkerJob() = default;
};

// The face both worker kinds share.
class IWorker {
 public:
  virtual bool post(FWorkerJob* job, int32_t argument) = 0;
  // Cancels and releases the waiting jobs, stops the thread and deletes the worker.
  virtual void terminate() = 0;
  virtual void pause() = 0;
  virtual void resume() = 0;

 protected:
  ~IWorker() = default;
};

// What both kinds share: one start, the stop flag and the end of a worker's life. A thread
// that does not end within the termination time is never killed: it is detached, reported,
// and deletes its worker itself once its running job returns.
class FWorkerBase : public FThread, public IWorker {
 public:
  static constexpr int32_t kTerminateWaitMilliseconds = 1000;

  const char* getName() const override { return name.c_str(); }
  void terminate() override;

 protected:
  explicit FWorkerBase(const char* workerName) : name(workerName ? workerName : "") {}
  ~FWorkerBase() override = default;

  // Starts the thread on the first post only. Caller holds the guard.
  void startOnce(const char* debugName, int32_t level);
  bool stopping() const { return stop.load(std::memory_order_acquire); }
  // Called under the guard by terminate: cancel the running job, drop every queued one.
  virtual void dropQueuedJobs() = 0;
  virtual void wakeForStop() = 0;
  int32_t run() final;
  virtual void runLoop() = 0;

  // The lock that guards the queue and the running job. A function, not a stored reference:
  // the lock is a member of the derived worker, which does not exist yet while the base is built.
  virtual FLock& guard() = 0;

  std::string name;
  std::atomic<bool> paused{false};

 private:
  bool threadStarted = false;
  bool runEnded = false;
  bool orphaned = false;
  std::atomic<bool> stop{false};
};

class FWorkerThread : public FWorkerBase {
 public:
  FWorkerThread(const char* name, int32_t priorityLevel);
  ~FWorkerThread() override;

  // The first worker made in the process, until it is destroyed.
  static FWorkerThread* defaultWorker();

  bool post(FWorkerJob* job, int32_t argument) override;
  bool postFirst(FWorkerJob* job, int32_t argument);
  void pause() override;
  void resume() override;
  // Asks the running job to cancel; with the flag it is released once it returns,
  // otherwise it is queued again at the head.
  void cancelCurrent(bool release);
  int32_t queuedCount() { return queue.count(); }

 protected:
  FLock& guard() override { return queue.getLock(); }
  void dropQueuedJobs() override;
  void wakeForStop() override;
  void runLoop() override;

 private:
  struct JobRecord {
    FWorkerJob* job;
    int32_t argument;
  };
  bool enqueue(FWorkerJob* job, int32_t argument, bool first);
  static void finish(JobRecord* record);

  FEvent workEvent;
  FEvent resumeEvent;
  CmLockedValueDeque queue;  // JobRecord pointers; its lock also guards `current`
  int32_t level;
  JobRecord* current = nullptr;
  JobRecord* releaseAfterRun = nullptr;
};

// Jobs may name an owner object (referenced while queued); each owner has at most one job
// waiting, and promote brings an owner's job to the head.
class FOwnerWorkerThread : public FWorkerBase {
 public:
  explicit FOwnerWorkerThread(const char* name);
  ~FOwnerWorkerThread() override;

  bool post(FWorkerJob* job, int32_t argument) override { return postFor(job, nullptr, argument); }
  // False, nothing queued, when the owner already has a waiting job.
  bool postFor(FWorkerJob* job, CmObject* owner, int32_t argument);
  // True when the owner's job runs or was moved to the head; false when it has none.
  bool promote(CmObject* owner);
  void pause() override;
  void resume() override;
  // Cancels the running job and drops every waiting one.
  void clear();
  int32_t queuedCount();

 protected:
  FLock& guard() override { return lock; }
  void dropQueuedJobs() override;
  void wakeForStop() override;
  void runLoop() override;

 private:
  struct Entry {
    FWorkerJob* job;
    int32_t argument;
    CmObject* owner;
  };
  void dropQueue();

  FEvent workEvent;
  FLock lock{"FLock"};
  std::deque<Entry> entries;
  bool running = false;
  Entry currentEntry{nullptr, 0, nullptr};
};
