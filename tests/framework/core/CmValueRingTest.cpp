// The locked deque, the single-producer ring and the dispatching ring, also across threads.
#include "framework/core/CmValueRing.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

TEST(ConcurrentLockedDeque, OrderAtBothEnds) {
  CmLockedValueDeque deque;
  // An empty deque answers 0, so a stored 0 could not be told apart from having no value.
  EXPECT_EQ(deque.popFront(), 0u);
  EXPECT_TRUE(deque.isEmpty());
  deque.pushBack(2);
  deque.pushBack(3);
  deque.pushFront(1);
  EXPECT_EQ(deque.popBack(), 3u);
  EXPECT_EQ(deque.popFront(), 1u);
  EXPECT_EQ(deque.popFront(), 2u);
  EXPECT_EQ(deque.popBack(), 0u);
}

TEST(ConcurrentLockedDeque, ManyProducersLoseNothing) {
  CmLockedValueDeque deque;
  std::vector<std::thread> producers;
  for (uintptr_t t = 0; t < 4; ++t)
    producers.emplace_back([&, t] {
      // Multiplying the thread number by 10000 keeps the producers' values apart, and starting at
      // 1 avoids 0, which would end the reading loop below.
      for (uintptr_t i = 1; i <= 1000; ++i) deque.pushBack(t * 10000 + i);
    });
  for (auto& p : producers) p.join();
  std::vector<uintptr_t> last(4, 0);
  int32_t taken = 0;
  while (CmRingValue v = deque.popFront()) {
    const uintptr_t thread = v / 10000, seq = v % 10000;
    EXPECT_GT(seq, last[thread]);  // each producer's values stay in its order
    last[thread] = seq;
    ++taken;
  }
  EXPECT_EQ(taken, 4000);
}

TEST(ConcurrentRing, HoldsCapacityMinusOneAndWraps) {
  CmValueRing ring(4);
  EXPECT_TRUE(ring.push(1));
  EXPECT_TRUE(ring.push(2));
  EXPECT_TRUE(ring.push(3));
  // One slot stays unused, so a full ring differs from an empty one, whose two indexes are equal.
  // Four slots therefore hold three values.
  EXPECT_FALSE(ring.push(4));
  CmRingValue v = 0;
  EXPECT_TRUE(ring.pop(v));
  EXPECT_EQ(v, 1u);
  EXPECT_TRUE(ring.push(4));
  // Three pushes moved the index to 3 and the fourth wraps it to 0. The read index is 1, so the
  // ring is full again.
  EXPECT_EQ(ring.getWriteIndex(), 0);
  EXPECT_FALSE(ring.push(5));
  CmRingValue out[8] = {};
  EXPECT_EQ(ring.popMany(out, 0), 0);
  // Asking for more than there is returns what was available, here 3 of 8.
  EXPECT_EQ(ring.popMany(out, 8), 3);
  EXPECT_EQ(out[0], 2u);
  EXPECT_EQ(out[2], 4u);
  EXPECT_FALSE(ring.pop(v));
}

TEST(ConcurrentRing, SetCapacityDiscardsValues) {
  CmValueRing ring(4);
  ring.push(7);
  ring.push(8);
  EXPECT_TRUE(ring.setCapacity(3));
  EXPECT_TRUE(ring.isEmpty());
  EXPECT_EQ(ring.getReadIndex(), 0);
  EXPECT_EQ(ring.getWriteIndex(), 0);
  EXPECT_TRUE(ring.setCapacity(0));
  EXPECT_FALSE(ring.push(1));
  CmValueRing none(0);
  CmRingValue v = 0;
  EXPECT_FALSE(none.pop(v));
}

TEST(ConcurrentRing, ProducerAndConsumerNeverTear) {
  constexpr uintptr_t kCount = 200000;
  CmValueRing ring(64);
  std::thread producer([&] {
    for (uintptr_t i = 1; i <= kCount;) {
      // Both halves carry the sequence, so a torn or stale slot shows as a mismatch.
      if (ring.push((i << 32) | i)) ++i;
      else std::this_thread::yield();
    }
  });
  uintptr_t expected = 1;
  bool intact = true;
  while (expected <= kCount) {
    CmRingValue v = 0;
    if (!ring.pop(v)) {
      std::this_thread::yield();
      continue;
    }
    // The mismatch is recorded without leaving the loop. The producer has to be drained to the
    // end, or it would keep retrying on a full ring and join() would not return.
    if (v != ((expected << 32) | expected)) intact = false;
    ++expected;
  }
  producer.join();
  EXPECT_TRUE(intact);
  EXPECT_TRUE(ring.isEmpty());
}

// The callback is a plain function and cannot capture, so it reaches the test's vector through
// this pointer, which has to be set before the first delivery.
std::vector<CmRingValue>* delivered = nullptr;
void collect(CmRingValue value) { delivered->push_back(value); }

TEST(ConcurrentRingDispatcher, DrainStopsAtAZeroAndConsumesIt) {
  std::vector<CmRingValue> seen;
  delivered = &seen;
  {
    CmValueRingDispatcher dispatcher(8, &collect);
    dispatcher.getRing().push(5);
    dispatcher.getRing().push(0);
    dispatcher.getRing().push(7);
    dispatcher.drain();
    EXPECT_EQ(seen, std::vector<CmRingValue>{5});
    // frontValue() only looks: 7 stays in the ring and is delivered when the dispatcher is
    // destroyed.
    EXPECT_EQ(dispatcher.frontValue(), 7u);
    dispatcher.getRing().push(9);
  }  // destruction drains what is left
  EXPECT_EQ(seen, (std::vector<CmRingValue>{5, 7, 9}));
  // Cleared because the vector it points to ends with this test.
  delivered = nullptr;
  CmValueRingDispatcher silent(4, nullptr);
  silent.getRing().push(3);
  silent.drain();
  // Without a callback, drain() still takes the values out, so 3 is gone and popOne() finds
  // nothing.
  EXPECT_EQ(silent.popOne(), 0u);
}

}  // namespace
