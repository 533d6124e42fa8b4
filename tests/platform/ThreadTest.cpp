// Native threads: start, timed join, identity, priority values and affinity.
#include "platform/system/Thread.h"

#include <gtest/gtest.h>

#include <atomic>

#include "platform/system/Sync.h"

namespace {

struct Probe {
  sys::Event release;
  std::atomic<uint32_t> seenId{0};
};

void holdUntilReleased(void* raw) {
  auto* probe = static_cast<Probe*>(raw);
  probe->seenId = sys::currentThreadId();
  probe->release.wait();
}

TEST(ConcurrentSysThread, StartsJoinsWithTimeoutAndKnowsItsId) {
  Probe probe;
  sys::Thread thread;
  ASSERT_TRUE(thread.start(&holdUntilReleased, &probe));
  EXPECT_NE(thread.id(), 0u);
  EXPECT_NE(thread.id(), sys::currentThreadId());
  EXPECT_FALSE(thread.join(0));
  EXPECT_FALSE(thread.join(10));
  probe.release.set();
  EXPECT_TRUE(thread.join(-1));
  EXPECT_EQ(probe.seenId.load(), thread.id());
  EXPECT_TRUE(thread.join(0));  // already ended
}

TEST(ConcurrentSysThread, PriorityValuesAndAffinity) {
  Probe probe;
  sys::Thread thread;
  EXPECT_FALSE(thread.setPriority(sys::kPriorityNormal));  // no thread yet
  ASSERT_TRUE(thread.start(&holdUntilReleased, &probe));
  for (int32_t value : {-2, -1, 0, 1, 2, 15}) {
    EXPECT_TRUE(thread.setPriority(value)) << value;  // refused raises fall back quietly
    EXPECT_EQ(thread.getPriority(), value);
  }
  EXPECT_FALSE(thread.setPriority(3));
  EXPECT_EQ(thread.getPriority(), 15);

  const uint64_t processMask = sys::processAffinityMask();
  ASSERT_NE(processMask, 0u);
  const uint64_t lowest = processMask & (~processMask + 1);
  EXPECT_TRUE(thread.setAffinity(lowest));
  EXPECT_EQ(thread.getAffinity(), lowest);
  EXPECT_FALSE(thread.setAffinity(0));
  probe.release.set();
  EXPECT_TRUE(thread.join(-1));
}

TEST(SysThread, NiceValuesFollowThePriorityOrder) {
  EXPECT_GT(sys::niceValueOf(-2), sys::niceValueOf(-1));
  EXPECT_GT(sys::niceValueOf(-1), sys::niceValueOf(0));
  EXPECT_EQ(sys::niceValueOf(0), 0);
  EXPECT_GT(sys::niceValueOf(0), sys::niceValueOf(1));
  EXPECT_GT(sys::niceValueOf(1), sys::niceValueOf(2));
  EXPECT_GT(sys::niceValueOf(2), sys::niceValueOf(15));
}

}  // namespace
