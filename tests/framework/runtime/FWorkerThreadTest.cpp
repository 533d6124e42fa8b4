// Worker threads: job order, termination, pause and the one-job-per-owner worker.
#include "framework/runtime/FWorkerThread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace {

// Records what the worker did with each job; the log outlives the jobs.
struct JobLog {
  std::mutex mutex;
  std::vector<int32_t> executed;
  std::vector<int32_t> released;
  std::vector<int32_t> cancelled;
  FEvent changed;
  // The list passed in must be one of this log's own vectors, as the lock covers no other. The
  // event is set after the lock is dropped, so a woken waiter does not run straight into a held
  // mutex.
  void note(std::vector<int32_t>& list, int32_t id) {
    {
      std::lock_guard<std::mutex> hold(mutex);
      list.push_back(id);
    }
    changed.set();
  }
  std::vector<int32_t> get(const std::vector<int32_t>& list) {
    std::lock_guard<std::mutex> hold(mutex);
    return list;
  }
  // Rechecks the list up to 1000 times with a wait of at most 10 in between, so a signal that came
  // too early or for another list costs one short wait and not the result.
  bool waitReleased(size_t count) {
    for (int i = 0; i < 1000; ++i) {
      if (get(released).size() >= count) return true;
      changed.waitFor(10);
    }
    return false;
  }
};

class RecordingJob final : public FWorkerJob {
 public:
  RecordingJob(JobLog& log, int32_t id, FEvent* gate = nullptr, FEvent* entered = nullptr)
      : log(log), id(id), gate(gate), entered(entered) {}
  void execute(int32_t argument) override {
    // Signals before blocking on the gate: the tests open the gate only after seeing this event,
    // so the opposite order would leave both sides waiting.
    if (entered) entered->set();
    if (gate) gate->wait();
    log.note(log.executed, argument);
  }
  // Frees the job itself, so it must come from new and nobody may use it afterwards. The note
  // comes first because log and id are members.
  void release() override {
    log.note(log.released, id);
    delete this;
  }
  void cancel() override { log.note(log.cancelled, id); }

 private:
  JobLog& log;
  int32_t id;
  FEvent* gate;
  FEvent* entered;
};

TEST(ConcurrentWorker, RunsInPostingOrderWithPostFirstAhead) {
  JobLog log;
  FEvent gate(nullptr, true), entered(nullptr, true);
  auto* worker = new FWorkerThread("test worker", 2);
  EXPECT_FALSE(worker->isStarted());
  ASSERT_TRUE(worker->post(new RecordingJob(log, 0, &gate, &entered), 0));
  EXPECT_TRUE(worker->isStarted());
  ASSERT_TRUE(entered.waitFor(10000));  // job 0 holds the thread while the queue fills
  for (int32_t i = 1; i <= 3; ++i) worker->post(new RecordingJob(log, i), i);
  // Goes ahead of the waiting jobs 1 to 3 but cannot overtake job 0, which is already running:
  // hence 0, 9, 1, 2, 3.
  worker->postFirst(new RecordingJob(log, 9), 9);
  gate.set();
  ASSERT_TRUE(log.waitReleased(5));
  EXPECT_EQ(log.get(log.executed), (std::vector<int32_t>{0, 9, 1, 2, 3}));
  EXPECT_EQ(log.get(log.released), (std::vector<int32_t>{0, 9, 1, 2, 3}));
  worker->terminate();
}

TEST(ConcurrentWorker, TerminateCancelsAndReleasesQueuedJobsUnrun) {
  JobLog log;
  FEvent gate(nullptr, true), entered(nullptr, true);
  auto* worker = new FWorkerThread("test worker", 0);
  worker->post(new RecordingJob(log, 0, &gate, &entered), 0);
  ASSERT_TRUE(entered.waitFor(10000));
  worker->post(new RecordingJob(log, 1), 1);
  worker->post(new RecordingJob(log, 2), 2);
  // Paused, the worker finishes job 0 and takes nothing more, so jobs 1 and 2 are still queued
  // when terminate comes, however the threads are scheduled.
  worker->pause();
  gate.set();
  worker->terminate();
  const auto executed = log.get(log.executed);
  EXPECT_EQ(executed, std::vector<int32_t>{0});
  const auto cancelled = log.get(log.cancelled);
  EXPECT_NE(std::find(cancelled.begin(), cancelled.end(), 1), cancelled.end());
  EXPECT_NE(std::find(cancelled.begin(), cancelled.end(), 2), cancelled.end());
  // No wait here: all three releases, that of job 0 included, must be done when terminate returns.
  EXPECT_EQ(log.get(log.released).size(), 3u);
}

TEST(ConcurrentWorker, PauseHoldsTheNextJobUntilResume) {
  JobLog log;
  FEvent gate(nullptr, true), entered(nullptr, true);
  auto* worker = new FWorkerThread("test worker", 1);
  worker->post(new RecordingJob(log, 0, &gate, &entered), 0);
  ASSERT_TRUE(entered.waitFor(10000));
  worker->pause();
  worker->post(new RecordingJob(log, 1), 1);
  gate.set();
  ASSERT_TRUE(log.waitReleased(1));
  EXPECT_EQ(worker->queuedCount(), 1);  // finished the job in hand, then waits
  worker->resume();
  ASSERT_TRUE(log.waitReleased(2));
  EXPECT_EQ(log.get(log.executed), (std::vector<int32_t>{0, 1}));
  worker->terminate();
}

TEST(ConcurrentWorker, FirstWorkerIsTheDefault) {
  auto* first = new FWorkerThread("a", 0);
  auto* second = new FWorkerThread("b", 0);
  // Another worker made earlier in the process may already be the default, so the check runs only
  // when this one is. Once it ends, the default becomes null and does not pass to the second
  // worker.
  if (FWorkerThread::defaultWorker() == first) {
    first->terminate();
    EXPECT_EQ(FWorkerThread::defaultWorker(), nullptr);
  } else {
    first->terminate();
  }
  second->terminate();
}

TEST(ConcurrentOwnerWorker, OneWaitingJobPerOwnerAndPromote) {
  JobLog log;
  FEvent gate(nullptr, true), entered(nullptr, true);
  auto* worker = new FOwnerWorkerThread("owner worker");
  CmObject a, b, c;
  ASSERT_TRUE(worker->postFor(new RecordingJob(log, 0, &gate, &entered), nullptr, 0));
  ASSERT_TRUE(entered.waitFor(10000));
  EXPECT_TRUE(worker->postFor(new RecordingJob(log, 1), &a, 1));
  EXPECT_TRUE(worker->postFor(new RecordingJob(log, 2), &b, 2));
  EXPECT_TRUE(worker->postFor(new RecordingJob(log, 3), &c, 3));
  auto* refused = new RecordingJob(log, 99);
  // Owner a already has job 1 waiting, so this one is turned down and stays the caller's to
  // release. That release is logged too, which is why the wait below counts five: 99, 0, 3, 1 and
  // 2.
  EXPECT_FALSE(worker->postFor(refused, &a, 99));
  refused->release();
  EXPECT_EQ(a.getRefCount(), 2);  // held while queued
  // Moves c's job to the front of the waiting ones: 1, 2, 3 becomes 3, 1, 2.
  EXPECT_TRUE(worker->promote(&c));
  EXPECT_FALSE(worker->promote(nullptr));
  gate.set();
  ASSERT_TRUE(log.waitReleased(5));
  EXPECT_EQ(log.get(log.executed), (std::vector<int32_t>{0, 3, 1, 2}));
  worker->terminate();
  EXPECT_EQ(a.getRefCount(), 1);
  EXPECT_EQ(c.getRefCount(), 1);
}

TEST(ConcurrentOwnerWorker, ClearDropsWaitingJobsAndTheirOwners) {
  JobLog log;
  FEvent gate(nullptr, true), entered(nullptr, true);
  auto* worker = new FOwnerWorkerThread("owner worker");
  CmObject a;
  worker->postFor(new RecordingJob(log, 0, &gate, &entered), nullptr, 0);
  ASSERT_TRUE(entered.waitFor(10000));
  worker->postFor(new RecordingJob(log, 1), &a, 1);
  // Drops job 1, unrun but released, along with the reference to a; job 0 is already running and
  // finishes once the gate opens. Those are the two releases awaited below.
  worker->clear();
  EXPECT_EQ(worker->queuedCount(), 0);
  EXPECT_EQ(a.getRefCount(), 1);
  gate.set();
  ASSERT_TRUE(log.waitReleased(2));
  EXPECT_EQ(log.get(log.executed), std::vector<int32_t>{0});
  worker->terminate();
}

}  // namespace
