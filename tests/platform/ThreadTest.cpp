// Native threads: start, timed join, identity, priority values and affinity.
#include "platform/system/Thread.h"

#include <gtest/gtest.h>

#include <atomic>

#include "platform/system/Sync.h"

namespace {

// Shared by the test and its thread, so it must outlive the thread. The tests set release and join
// before it goes out of scope.
struct Probe {
  plat::sys::Event release;
  std::atomic<uint32_t> seenId{0};
};

void holdUntilReleased(void* raw) {
  auto* probe = static_cast<Probe*>(raw);
  // Stored before the wait, so the id is certain to be there once join has succeeded.
  probe->seenId = plat::sys::currentThreadId();
  probe->release.wait();
}

TEST(ConcurrentSysThread, StartsJoinsWithTimeoutAndKnowsItsId) {
  Probe probe;
  plat::sys::Thread thread;
  ASSERT_TRUE(thread.start(&holdUntilReleased, &probe));
  EXPECT_NE(thread.id(), 0u);
  EXPECT_NE(thread.id(), plat::sys::currentThreadId());
  // The thread is still held by its event, so both the poll with 0 and the short wait run out.
  // With -1 the join waits without limit.
  EXPECT_FALSE(thread.join(0));
  EXPECT_FALSE(thread.join(10));
  probe.release.set();
  EXPECT_TRUE(thread.join(-1));
  EXPECT_EQ(probe.seenId.load(), thread.id());
  EXPECT_TRUE(thread.join(0));  // already ended
}

TEST(ConcurrentSysThread, PriorityValuesAndAffinity) {
  Probe probe;
  plat::sys::Thread thread;
  EXPECT_FALSE(thread.setPriority(plat::sys::kPriorityNormal));  // no thread yet
  ASSERT_TRUE(thread.start(&holdUntilReleased, &probe));
  for (int32_t value : {-2, -1, 0, 1, 2, 15}) {
    EXPECT_TRUE(thread.setPriority(value)) << value;  // refused raises fall back quietly
    EXPECT_EQ(thread.getPriority(), value);
  }
  // 3 is not among the known values. It is refused, and the 15 set last stays in force.
  EXPECT_FALSE(thread.setPriority(3));
  EXPECT_EQ(thread.getPriority(), 15);

  const uint64_t processMask = plat::sys::processAffinityMask();
  ASSERT_NE(processMask, 0u);
  // Keeps the lowest set bit: 1100 and its two's complement 0100 share just 0100. The result is
  // one processor that the process may use.
  const uint64_t lowest = processMask & (~processMask + 1);
  EXPECT_TRUE(thread.setAffinity(lowest));
  EXPECT_EQ(thread.getAffinity(), lowest);
  // An empty mask would leave the thread no processor to run on.
  EXPECT_FALSE(thread.setAffinity(0));
  probe.release.set();
  EXPECT_TRUE(thread.join(-1));
}

TEST(SysThread, NiceValuesFollowThePriorityOrder) {
  // A lower nice value means more processor time, so the numbers fall as the priority rises.
  EXPECT_GT(plat::sys::niceValueOf(-2), plat::sys::niceValueOf(-1));
  EXPECT_GT(plat::sys::niceValueOf(-1), plat::sys::niceValueOf(0));
  EXPECT_EQ(plat::sys::niceValueOf(0), 0);
  EXPECT_GT(plat::sys::niceValueOf(0), plat::sys::niceValueOf(1));
  EXPECT_GT(plat::sys::niceValueOf(1), plat::sys::niceValueOf(2));
  EXPECT_GT(plat::sys::niceValueOf(2), plat::sys::niceValueOf(15));
}

}  // namespace
