// The buffer pool: first fit in pool order, trimming, block moves and sharing across threads.
#include "framework/runtime/BufferPool.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// A request takes the first pooled buffer that is large enough: 50 gets the 100, the first 1000
// skips to the 4000, and the second 1000 finds the pool empty and gets a new buffer of just that
// size.
TEST(BufferPool, FirstFitInPoolOrder) {
  BufferPool pool;
  pool.put(new CmBuffer(100));
  pool.put(new CmBuffer(4000));
  CmBuffer* small = pool.get(50);
  CmBuffer* large = pool.get(1000);
  CmBuffer* fresh = pool.get(1000);
  ASSERT_TRUE(small && large && fresh);
  EXPECT_EQ(small->getCapacity(), 100);
  EXPECT_EQ(large->getCapacity(), 4000);
  EXPECT_EQ(fresh->getCapacity(), 1000);
  EXPECT_EQ(pool.count(), 0);
  // Returned buffers go to the end, so the pool order follows the order of return and not the
  // size.
  for (CmBuffer* b : {small, large, fresh}) pool.put(b);
  EXPECT_EQ(pool.capacities(), (std::vector<int32_t>{100, 4000, 1000}));
}

TEST(BufferPool, EmptyBuffersAreNotPooled) {
  BufferPool pool;
  pool.put(nullptr);
  pool.put(new CmBuffer);  // released, not kept (a leak would show under the sanitizer)
  EXPECT_EQ(pool.count(), 0);
  // A request for 0 bytes still answers an object, which the caller has to release.
  CmBuffer* zero = pool.get(0);
  ASSERT_NE(zero, nullptr);
  EXPECT_EQ(zero->getCapacity(), 0);
  zero->release();
}

TEST(BufferPool, TrimKeepsTheOldestBuffers) {
  BufferPool pool;
  for (int32_t size : {10, 20, 30}) pool.put(new CmBuffer(size));
  // A negative limit leaves the pool as it is.
  pool.trim(-1);
  EXPECT_EQ(pool.count(), 3);
  pool.trim(1);
  EXPECT_EQ(pool.capacities(), std::vector<int32_t>{10});
  pool.trim(0);
  EXPECT_EQ(pool.count(), 0);
}

TEST(BufferPool, ProvideStorageAndGiveBackMoveBlocks) {
  BufferPool pool;
  pool.put(new CmBuffer(64));
  CmBuffer target;
  // A request for 0 bytes takes nothing, so the pooled 64 is still there for the next call.
  pool.provideStorage(target, 0);
  EXPECT_EQ(target.getCapacity(), 0);
  pool.provideStorage(target, 32);  // takes the pooled block
  EXPECT_EQ(target.getCapacity(), 64);
  EXPECT_EQ(pool.count(), 0);

  pool.put(new CmBuffer(500));
  pool.provideStorage(target, 128);  // has a block already: grows it, pool untouched
  EXPECT_GE(target.getCapacity(), 128);
  EXPECT_EQ(pool.capacities(), std::vector<int32_t>{500});

  // The address is kept to show later that the block itself moves into the pool and is not copied.
  // The size is read back because growing may give more than 128.
  uint8_t* block = target.getData();
  const int32_t blockSize = target.getCapacity();
  pool.giveBack(target);
  EXPECT_EQ(target.getCapacity(), 0);
  EXPECT_EQ(pool.capacities(), (std::vector<int32_t>{500, blockSize}));
  // The 500 stands first in the pool and satisfies a request for 1, so the returned block comes
  // with the second get.
  CmBuffer* first = pool.get(1);
  CmBuffer* back = pool.get(1);
  EXPECT_EQ(first->getCapacity(), 500);
  EXPECT_EQ(back->getData(), block);
  first->release();
  pool.put(back);
  // Giving back a buffer without a block must add nothing: the count stays at the one buffer put
  // back above.
  CmBuffer none;
  pool.giveBack(none);
  EXPECT_EQ(pool.count(), 1);
}

TEST(ConcurrentBufferPool, ThreadsShareThePool) {
  BufferPool pool;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 500; ++i) {
        // Sizes cycle through 256, 320, 384 and 448, so a thread can meet pooled buffers that are
        // too small for it.
        CmBuffer* buffer = pool.get(256 + (i % 4) * 64);
        ASSERT_NE(buffer, nullptr);
        // Writing into the block makes a buffer handed to two threads at once a data race that a
        // thread checker can report.
        buffer->getData()[0] = static_cast<uint8_t>(i);
        pool.put(buffer);
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_LE(pool.count(), 4 * 4);  // reuse keeps the pool small
  EXPECT_GE(pool.count(), 1);
}

}  // namespace
