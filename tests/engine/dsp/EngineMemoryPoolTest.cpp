// The engine memory pool: block headers, page touching, counts, exhaustion and low memory.
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/dsp/EngineMemoryPool.h"

namespace {
// Kept at file scope because the probe is handed over as a bare function address, which leaves no
// argument to carry a value.
uint64_t gFakeMemory = 0;
uint64_t fakeMemory() { return gFakeMemory; }

// The header is three 64-bit words, 24 bytes, directly below the block: the requested size, a zero
// word and the raw address.
const uint64_t* headerOf(const void* block) { return static_cast<const uint64_t*>(block) - 3; }
}  // namespace

TEST(EngineMemoryPool, BlocksAreAlignedWithTheSharedHeader) {
  EngineMemoryPool& pool = EngineMemoryPool::pool();
  // The pool is shared by all tests here, so counts are compared with their values on entry and
  // not with zero.
  const uint64_t bytesBefore = pool.allocatedBytes();
  const int32_t blocksBefore = pool.blockCount();
  for (uint64_t n : {1u, 63u, 64u, 1000u, 5000u}) {
    uint8_t* block = pool.allocateBytes(n);
    ASSERT_NE(block, nullptr);
    const uintptr_t a = reinterpret_cast<uintptr_t>(block);
    EXPECT_EQ(a % 64, 0u);
    const uintptr_t raw = static_cast<uintptr_t>(headerOf(block)[2]);
    EXPECT_EQ(headerOf(block)[0], n);
    EXPECT_EQ(headerOf(block)[1], 0u);
    EXPECT_EQ(raw, reinterpret_cast<uintptr_t>(EngineMemoryPool::rawOf(block)));
    // The block lies 65..128 bytes into the raw allocation and its end within it.
    EXPECT_GT(a - raw, 64u);
    // With the 64-byte alignment these bounds leave one offset, 128 - raw % 64. A raw address 16
    // past a multiple of 64 gives 112.
    EXPECT_LE(a - raw, 128u);
    EXPECT_EQ(pool.blockCount(), blocksBefore + 1);
    // Each block is charged its size plus 128 bytes of overhead: a request for 1000 counts as
    // 1128.
    EXPECT_EQ(pool.allocatedBytes(), bytesBefore + n + 128);
    block[n - 1] = 1;
    pool.freeBytes(block);
    EXPECT_EQ(pool.blockCount(), blocksBefore);
    EXPECT_EQ(pool.allocatedBytes(), bytesBefore);
  }
}

TEST(EngineMemoryPool, TouchesEveryPageOfANewBuffer) {
  EngineMemoryPool& pool = EngineMemoryPool::pool();
  // 5000 bytes reach into a second 4096-byte page, so marks are expected at offsets 0 and 4096.
  uint8_t* bytes = pool.allocateBytes(5000);
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(bytes[0], 0xAA);
  EXPECT_EQ(bytes[4096], 0xAA);
  pool.freeBytes(bytes);

  float* floats = pool.allocateFloats(3000);  // 12000 bytes: pages at 0, 4096, 8192
  ASSERT_NE(floats, nullptr);
  const uint8_t* view = reinterpret_cast<const uint8_t*>(floats);
  EXPECT_EQ(view[0], 0xAA);
  EXPECT_EQ(view[4096], 0xAA);
  EXPECT_EQ(view[8192], 0xAA);
  EXPECT_EQ(headerOf(floats)[0], 12000u);
  pool.freeFloats(floats);
}

TEST(EngineMemoryPool, CountsBuffersByKindAndReusesFreedMemory) {
  EngineMemoryPool& pool = EngineMemoryPool::pool();
  const int32_t floatsBefore = pool.floatBufferCount();
  const int32_t bytesBefore = pool.byteBufferCount();
  // An empty request gives null and leaves the counter alone, so there is nothing to free.
  EXPECT_EQ(pool.allocateFloats(0), nullptr);
  EXPECT_EQ(pool.floatBufferCount(), floatsBefore);

  // The kind selects both the counter and the element size: 512 x 2 floats take 4096 bytes, 100 x
  // 4 bytes take 400.
  auto* f = static_cast<float*>(pool.allocate(512, 2, EngineMemoryPool::Kind::Floats));
  auto* b = static_cast<uint8_t*>(pool.allocate(100, 4, EngineMemoryPool::Kind::Bytes));
  ASSERT_NE(f, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(EngineMemoryPool::sizeOf(f), 512u * 2 * 4);
  EXPECT_EQ(EngineMemoryPool::sizeOf(b), 400u);
  EXPECT_EQ(pool.floatBufferCount(), floatsBefore + 1);
  EXPECT_EQ(pool.byteBufferCount(), bytesBefore + 1);
  pool.freeFloats(f);
  pool.freeBytes(b);
  EXPECT_EQ(pool.floatBufferCount(), floatsBefore);
  EXPECT_EQ(pool.byteBufferCount(), bytesBefore);

  // Many rounds of the same size leave the totals where they started.
  const uint64_t total = pool.allocatedBytes();
  for (int i = 0; i < 100; ++i) pool.freeFloats(pool.allocateFloats(1024));
  EXPECT_EQ(pool.allocatedBytes(), total);
}

TEST(EngineMemoryPool, ExhaustionSetsTheFlagOnceAndCountsNothing) {
  EngineMemoryPool& pool = EngineMemoryPool::pool();
  // Reading the flag also resets it, so this discards whatever an earlier test left behind.
  pool.takeOutOfMemory();
  const uint64_t total = pool.allocatedBytes();
  const int32_t blocks = pool.blockCount();
  // Adding 128 bytes of overhead to this size would wrap round to 111, a request that could
  // succeed by mistake.
  EXPECT_EQ(pool.allocateRaw(UINT64_MAX - 16), nullptr);
  // This count and the product on the next line exceed 64 bits once turned into bytes, so they
  // must be refused before any counting.
  EXPECT_EQ(pool.allocateFloats(UINT64_MAX / 2), nullptr);
  EXPECT_EQ(pool.allocate(INT64_MAX, 16, EngineMemoryPool::Kind::Bytes), nullptr);
  EXPECT_EQ(pool.allocatedBytes(), total);
  EXPECT_EQ(pool.blockCount(), blocks);
  // Three failures raise one flag: the first read returns and clears it, the second finds it
  // clear.
  EXPECT_TRUE(pool.takeOutOfMemory());
  EXPECT_FALSE(pool.takeOutOfMemory());
}

TEST(EngineMemoryPool, LowMemoryBelowOneMillionBytes) {
  EngineMemoryPool& pool = EngineMemoryPool::pool();
  // The previous probe is put back at the end, since later tests use the same pool.
  const auto previous = pool.setMemoryProbe(&fakeMemory);
  pool.clearLowMemory();
  gFakeMemory = 1000000;
  EXPECT_FALSE(pool.checkLowMemory());
  EXPECT_FALSE(pool.isLowMemory());
  gFakeMemory = 999999;
  // The result is false although this very call raises the flag, so callers must read the state
  // from isLowMemory.
  EXPECT_FALSE(pool.checkLowMemory());
  EXPECT_TRUE(pool.isLowMemory());
  // The low 32 bits are 0 here; a check that dropped the upper word would see no memory at all and
  // raise the flag.
  gFakeMemory = 1ull << 33;  // the upper word counts too
  pool.clearLowMemory();
  pool.checkLowMemory();
  EXPECT_FALSE(pool.isLowMemory());
  pool.setMemoryProbe(previous);
  pool.clearLowMemory();
}

TEST(EngineMemoryPool, ReadsAvailableMemoryFromTheSystem) {
  const uint64_t available = EngineMemoryPool::systemAvailableMemory();
  EXPECT_GT(available, 0u);
  EXPECT_EQ(EngineMemoryPool::pool().availablePhysicalMemory() > 0, true);
}
