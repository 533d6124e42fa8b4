// Worker threads: the job queue, the run loop and termination.
#include "framework/runtime/FWorkerThread.h"

#include <cstdio>
#include <new>

namespace {
// Runs queued jobs one at a time on a thread that starts with the first post and sleeps on an
// event while there is nothing to do. Posts fill the queue under the guard; the run loop pops
// under the same guard but executes outside it, so posts and cancels get through while a job runs.
// Both kinds of worker end through terminate, which gives up or deletes the worker, so its pointer
// must not be used afterwards.
std::atomic<FWorkerThread*> defaultWorkerThread{nullptr};
}

// ---- FWorkerBase ----

void FWorkerBase::startOnce(const char* debugName, int32_t level) {
  if (threadStarted) return;
  threadStarted = true;
  setPriority(level, getProcessPriorityMode());
  start(debugName);
}

int32_t FWorkerBase::run() {
  runLoop();
  // Copied out under the guard, because the guard is a member of the worker and must be released
  // before the delete destroys it.
  bool deleteSelf = false;
  {
    FScopedLock hold(guard());
    runEnded = true;
    deleteSelf = orphaned;
  }
  if (deleteSelf) delete this;  // the terminating thread gave this worker up
  return 0;
}

void FWorkerBase::terminate() {
  bool started = false;
  {
    FScopedLock hold(guard());
    stop.store(true, std::memory_order_release);
    paused.store(false, std::memory_order_release);
    dropQueuedJobs();
    started = threadStarted;
  }
  wakeForStop();
  if (started && !waitForEnd(kTerminateWaitMilliseconds)) {
    FScopedLock hold(guard());
    // The thread may have ended between the timeout and this lock. It has then already read
    // orphaned as false, and setting it now would leave the worker undeleted, so that case falls
    // through to the normal delete.
    if (!runEnded) {
      std::fprintf(stderr, "FWorkerThread \"%s\": the running job did not stop in time; detached\n",
                   name.c_str());
      orphaned = true;
      kill();  // detaches; the thread deletes the worker when its job returns
      return;
    }
  }
  waitForEnd(-1);
  delete this;
}

// ---- FWorkerThread ----

FWorkerThread::FWorkerThread(const char* workerName, int32_t priorityLevel)
    : FWorkerBase(workerName), level(priorityLevel) {
  FWorkerThread* none = nullptr;
  // Succeeds only while the slot is empty. With A made before B, A is the default; when A goes the
  // slot becomes null, and B does not move up.
  defaultWorkerThread.compare_exchange_strong(none, this);
}

FWorkerThread::~FWorkerThread() {
  FWorkerThread* self = this;
  defaultWorkerThread.compare_exchange_strong(self, nullptr);
  while (auto* record = reinterpret_cast<JobRecord*>(queue.popFront())) finish(record);
}

FWorkerThread* FWorkerThread::defaultWorker() { return defaultWorkerThread.load(); }

void FWorkerThread::finish(JobRecord* record) {
  record->job->release();
  delete record;
}

// On false the job still belongs to the caller, since nothing here has released it; on true the
// queue holds it until finish.
bool FWorkerThread::enqueue(FWorkerJob* job, int32_t argument, bool first) {
  if (!job || stopping()) return false;
  auto* record = new (std::nothrow) JobRecord{job, argument};
  if (!record) return false;
  {
    FScopedLock hold(guard());
    const auto value = reinterpret_cast<CmRingValue>(record);
    if (first)
      queue.pushFront(value);
    else
      queue.pushBack(value);
    startOnce("Worker Thread", first ? level : 0);
  }
  workEvent.set();
  return true;
}

bool FWorkerThread::post(FWorkerJob* job, int32_t argument) { return enqueue(job, argument, false); }
bool FWorkerThread::postFirst(FWorkerJob* job, int32_t argument) { return enqueue(job, argument, true); }

void FWorkerThread::pause() {
  if (paused.load()) return;
  // The reset comes before the flag: resume signals only after seeing the flag, so this reset
  // cannot wipe out its signal.
  resumeEvent.reset();
  paused.store(true);
}

void FWorkerThread::resume() {
  if (!paused.load()) return;
  paused.store(false);
  resumeEvent.set();
}

void FWorkerThread::cancelCurrent(bool release) {
  FScopedLock hold(guard());
  if (!current) return;
  current->job->cancel();
  // The job is still executing: it is released (or rerun) only after it returns.
  if (release)
    releaseAfterRun = current;
  else
    queue.pushFront(reinterpret_cast<CmRingValue>(current));
  // With current null, runLoop's first test fails when the job returns. It then finishes the
  // record only if releaseAfterRun holds it, and otherwise leaves it alone because it went back to
  // the queue.
  current = nullptr;
}

void FWorkerThread::dropQueuedJobs() {
  if (current) current->job->cancel();
  while (auto* record = reinterpret_cast<JobRecord*>(queue.popFront())) {
    record->job->cancel();
    finish(record);
  }
}

void FWorkerThread::wakeForStop() {
  workEvent.set();
  resumeEvent.set();
}

void FWorkerThread::runLoop() {
  while (!stopping()) {
    JobRecord* record = nullptr;
    {
      FScopedLock hold(guard());
      record = reinterpret_cast<JobRecord*>(queue.popFront());
      current = record;
    }
    if (!record) {
      workEvent.wait();
      continue;
    }
    record->job->execute(record->argument);
    {
      FScopedLock hold(guard());
      if (current == record) {
        finish(record);
        current = nullptr;
      } else if (releaseAfterRun == record) {
        finish(record);
        releaseAfterRun = nullptr;
      }
    }
    while (paused.load() && !stopping()) resumeEvent.wait();
  }
}

// ---- FOwnerWorkerThread ----

FOwnerWorkerThread::FOwnerWorkerThread(const char* workerName) : FWorkerBase(workerName) {}

FOwnerWorkerThread::~FOwnerWorkerThread() { dropQueue(); }

bool FOwnerWorkerThread::postFor(FWorkerJob* job, CmObject* owner, int32_t argument) {
  if (!job || stopping()) return false;
  bool wake = false;
  {
    FScopedLock hold(lock);
    // Only waiting entries are compared, so an owner whose job is already running may queue one
    // more; jobs without an owner never count as duplicates.
    if (owner)
      for (const Entry& entry : entries)
        if (entry.owner == owner) return false;
    if (owner) owner->incrementRefCount();
    entries.push_back(Entry{job, argument, owner});
    startOnce("ForArbeiter", 0);
    // No signal is needed while a job runs, as the loop looks at the queue again afterwards, nor
    // while paused, as resume signals.
    wake = !paused.load() && !running;
  }
  if (wake) workEvent.set();
  return true;
}

bool FOwnerWorkerThread::promote(CmObject* owner) {
  if (!owner) return false;
  FScopedLock hold(lock);
  if (running && currentEntry.owner == owner) return true;
  for (auto it = entries.begin(); it != entries.end(); ++it) {
    if (it->owner == owner) {
      // Copied first because erase invalidates the iterator. The owner's reference moves along
      // with the entry, so its count stays unchanged.
      const Entry moved = *it;
      entries.erase(it);
      entries.push_front(moved);
      return true;
    }
  }
  return false;
}

void FOwnerWorkerThread::pause() {
  FScopedLock hold(lock);
  if (running) currentEntry.job->cancel();
  paused.store(true);
}

void FOwnerWorkerThread::resume() {
  if (!paused.load()) return;
  paused.store(false);
  workEvent.set();
}

void FOwnerWorkerThread::dropQueue() {
  while (!entries.empty()) {
    const Entry entry = entries.front();
    entries.pop_front();
    entry.job->cancel();
    entry.job->release();
    if (entry.owner) entry.owner->decrementRefCount();
  }
}

void FOwnerWorkerThread::clear() {
  // Clearing also lifts a pause, and the signal below wakes a loop that was waiting in it; the
  // worker goes on accepting posts.
  paused.store(false);
  {
    FScopedLock hold(lock);
    // The running job's record and owner stay with the run loop, which releases them once
    // the job returns.
    if (running) currentEntry.job->cancel();
    dropQueue();
  }
  workEvent.set();
}

int32_t FOwnerWorkerThread::queuedCount() {
  FScopedLock hold(lock);
  return static_cast<int32_t>(entries.size());
}

void FOwnerWorkerThread::dropQueuedJobs() {
  if (running) currentEntry.job->cancel();
  dropQueue();
}

void FOwnerWorkerThread::wakeForStop() { workEvent.set(); }

void FOwnerWorkerThread::runLoop() {
  while (!stopping()) {
    if (paused.load()) {
      workEvent.wait();
      continue;
    }
    Entry entry{nullptr, 0, nullptr};
    {
      FScopedLock hold(lock);
      if (!entries.empty()) {
        entry = entries.front();
        entries.pop_front();
        // Set in the same lock hold as the pop, so promote, pause and clear find a job either
        // waiting or running, never in between.
        currentEntry = entry;
        running = true;
      }
    }
    // A null job can only mean that the queue was empty, since postFor refuses null jobs.
    if (!entry.job) {
      workEvent.wait();
      continue;
    }
    entry.job->execute(entry.argument);
    {
      // Unlisted before it is released, so no cancel can reach a job that is gone.
      FScopedLock hold(lock);
      running = false;
      currentEntry = Entry{nullptr, 0, nullptr};
    }
    entry.job->release();
    if (entry.owner) entry.owner->decrementRefCount();
  }
}
