// The framework thread: the priority table, start and wait, affinity, faults and kills.
#include "framework/core/FThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

#include "framework/core/FLock.h"

namespace {

// Runs until told to stop; counts its runs so a rerun after a fault would show.
class Gate : public FThread {
 public:
  int32_t run() override {
    runs.fetch_add(1);
    entered.set();
    while (!shouldStop()) release.waitFor(50);
    return 0;
  }
  FEvent entered{nullptr, true};
  FEvent release;
  std::atomic<int> runs{0};
};

class Thrower : public FThread {
 public:
  int32_t run() override {
    runs.fetch_add(1);
    throw std::runtime_error("fault in run");
  }
  std::atomic<int> runs{0};
};

TEST(ConcurrentThread, PriorityTableUnderEveryMode) {
  for (int32_t mode = -1; mode <= 6; ++mode) EXPECT_EQ(FThread::priorityFor(5, mode), 15) << mode;
  EXPECT_EQ(FThread::priorityFor(2, 3), -1);
  EXPECT_EQ(FThread::priorityFor(2, 4), -1);
  for (int32_t mode : {0, 1, 2, 5, 9}) EXPECT_EQ(FThread::priorityFor(2, mode), 0) << mode;
  EXPECT_EQ(FThread::priorityFor(1, 3), -2);
  EXPECT_EQ(FThread::priorityFor(4, 4), 1);
}

TEST(ConcurrentThread, StartWaitAndPriorityOnARunningThread) {
  Gate gate;
  EXPECT_TRUE(gate.waitForEnd(0));  // never started
  EXPECT_TRUE(gate.setPriority(4, 2));  // nothing to apply yet
  EXPECT_FALSE(gate.setAffinity(0));
  gate.start("FThread");
  ASSERT_TRUE(gate.entered.waitFor(10000));
  EXPECT_EQ(gate.getHandle().getPriority(), 2);  // level 4 under mode 2, applied by start
  EXPECT_FALSE(gate.waitForEnd(0));
  EXPECT_TRUE(gate.setPriority(5, 0));
  EXPECT_EQ(gate.getHandle().getPriority(), 15);
  EXPECT_FALSE(gate.setPriority(7, 2));
  EXPECT_EQ(gate.getPriorityLevel(), 7);
  EXPECT_EQ(gate.getHandle().getPriority(), 15);  // unchanged
  EXPECT_TRUE(gate.setAffinity(-1));
  gate.requestStop();
  gate.release.set();
  EXPECT_TRUE(gate.waitForEnd(-1));
  EXPECT_TRUE(gate.waitForEnd(0));
  EXPECT_EQ(gate.runs.load(), 1);
}

TEST(ConcurrentThread, AffinityOutsideTheProcessMaskIsRefused) {
  const uint64_t mask = plat::sys::processAffinityMask();
  int32_t outside = -1;
  for (int32_t i = 0; i < 32; ++i)
    if (!(mask & (uint64_t{1} << i))) {
      outside = i;
      break;
    }
  if (outside < 0) GTEST_SKIP() << "every one of 32 processors is available";
  Gate gate;
  gate.start();
  ASSERT_TRUE(gate.entered.waitFor(10000));
  EXPECT_FALSE(gate.setAffinity(outside));
  EXPECT_FALSE(gate.setAffinity(outside + 32));  // modulo 32
  gate.requestStop();
  EXPECT_TRUE(gate.waitForEnd(-1));
}

TEST(ConcurrentThread, ModeChangeReachesListedThreads) {
  Gate gate;
  gate.setPriority(2, 2);
  gate.start();
  ASSERT_TRUE(gate.entered.waitFor(10000));
  setProcessPriorityMode(3);
  EXPECT_EQ(gate.getHandle().getPriority(), -1);
  setProcessPriorityMode(2);
  EXPECT_EQ(gate.getHandle().getPriority(), 0);
  EXPECT_EQ(getProcessPriorityMode(), 2);
  gate.requestStop();
  EXPECT_TRUE(gate.waitForEnd(-1));
}

TEST(ConcurrentThread, AFaultingRunIsLoggedAndNotRestarted) {
  Thrower thrower;
  thrower.start();
  EXPECT_TRUE(thrower.waitForEnd(10000));
  EXPECT_EQ(thrower.runs.load(), 1);
}

// Outlives the test, so the detached thread's last step touches nothing freed.
FEvent& slowStopperEnded() {
  static FEvent ended(nullptr, true);
  return ended;
}

class SlowStopper : public FThread {
 public:
  int32_t run() override {
    entered.set();
    while (!shouldStop()) release.waitFor(5);
    proceed.wait();  // stands for a body that is slow to honour the stop flag
    slowStopperEnded().set();
    return 0;
  }
  FEvent entered{nullptr, true};
  FEvent release;
  FEvent proceed{nullptr, true};
};

TEST(ConcurrentThread, KillDetachesAThreadThatDoesNotStopInsteadOfTerminatingIt) {
  // A run repeated in the same process must not take the last run's end for this one's: the
  // test would return while the thread still waits on the stopper's events.
  slowStopperEnded().reset();
  SlowStopper stopper;
  stopper.start();
  ASSERT_TRUE(stopper.entered.waitFor(10000));
  stopper.kill();
  EXPECT_TRUE(stopper.shouldStop());
  EXPECT_FALSE(stopper.hasHandle());  // detached, not terminated
  EXPECT_TRUE(stopper.waitForEnd(0));
  stopper.proceed.set();  // the thread still runs and now ends by itself
  EXPECT_TRUE(slowStopperEnded().waitFor(10000));
}

TEST(ConcurrentThread, ListExistsExactlyWhileThreadsDo) {
  {
    FThread one;
    EXPECT_TRUE(FThread::threadListExists());
  }
  EXPECT_FALSE(FThread::threadListExists());
  FThread again;
  EXPECT_TRUE(FThread::threadListExists());
}

}  // namespace
