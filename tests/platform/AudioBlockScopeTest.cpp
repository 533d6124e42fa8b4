// The audio-block scope and the test builds' allocation trap: heap use inside a block fails the test.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <new>
#include <thread>

#include "platform/system/AudioBlockScope.h"
#include "tests/common/AllocationTrap.h"

namespace {

// Kept where the compiler cannot see that an allocation is unused and drop it.
void* volatile kept = nullptr;

struct Payload {
  int values[8];
};

void allocateInsideABlock() {
  plat::sys::AudioBlockScope block;
  kept = new Payload;
}

void allocateArrayInsideANestedBlock() {
  plat::sys::AudioBlockScope outer;
  { plat::sys::AudioBlockScope inner; }
  // The inner block has ended; the outer one still holds.
  kept = new (std::nothrow) float[64];
}

// Frees what the test allocated before, so no compiler can pair the two and drop both.
void freeInsideABlock() {
  Payload* payload = static_cast<Payload*>(kept);
  plat::sys::AudioBlockScope block;
  delete payload;
}

void allocateAndFree() {
  kept = new Payload;
  delete static_cast<Payload*>(kept);
}

}  // namespace

TEST(AllocationTrap, CatchesEveryFormOfAllocationAndReleaseInsideABlock) {
  const int before = testing_support::allocationTrapHits();
  EXPECT_NONFATAL_FAILURE(allocateInsideABlock(), "operator new inside an audio block");
  delete static_cast<Payload*>(kept);
  EXPECT_NONFATAL_FAILURE(allocateArrayInsideANestedBlock(), "operator new[] inside an audio block");
  delete[] static_cast<float*>(kept);
  kept = new Payload;
  EXPECT_NONFATAL_FAILURE(freeInsideABlock(), "operator delete inside an audio block");
  EXPECT_EQ(testing_support::allocationTrapHits(), before + 3);
  EXPECT_FALSE(plat::sys::inAudioBlock());
}

// Whether this build runs under a sanitizer, whose allocator then reports malloc and free.
// (g++ names the sanitizers by macros, clang by features.)
#if defined(__has_feature)
#define VARNIX_CLANG_SANITIZED __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#else
#define VARNIX_CLANG_SANITIZED 0
#endif
constexpr bool kSanitized =
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || VARNIX_CLANG_SANITIZED
    true;
#else
    false;
#endif

void mallocInsideABlock() {
  plat::sys::AudioBlockScope block;
  kept = std::malloc(24);
}

void freeMallocInsideABlock() {
  void* memory = kept;
  plat::sys::AudioBlockScope block;
  std::free(memory);
}

std::mutex shared;

void lockInsideABlock() {
  plat::sys::AudioBlockScope block;
  shared.lock();
  shared.unlock();
}

TEST(AllocationTrap, CatchesMallocAndFreeInsideABlockUnderASanitizer) {
  ASSERT_EQ(testing_support::allocationTrapSeesMalloc(), kSanitized);
  if (!kSanitized) return;
  const int before = testing_support::allocationTrapHits();
  EXPECT_NONFATAL_FAILURE(mallocInsideABlock(), "malloc inside an audio block");
  EXPECT_NONFATAL_FAILURE(freeMallocInsideABlock(), "free inside an audio block");
  // An operator new inside a block is one finding, not also the malloc beneath it.
  EXPECT_NONFATAL_FAILURE(allocateInsideABlock(), "operator new inside an audio block");
  delete static_cast<Payload*>(kept);
  EXPECT_EQ(testing_support::allocationTrapHits(), before + 3);
}

TEST(AllocationTrap, CatchesALockTakenInsideABlock) {
  const int before = testing_support::allocationTrapHits();
  EXPECT_NONFATAL_FAILURE(lockInsideABlock(), "pthread_mutex_lock inside an audio block");
  EXPECT_EQ(testing_support::allocationTrapHits(), before + 1);
  // Outside a block the same lock is no finding, and the lock still locks.
  shared.lock();
  EXPECT_FALSE(shared.try_lock());
  shared.unlock();
  EXPECT_EQ(testing_support::allocationTrapHits(), before + 1);
}

TEST(AllocationTrap, OnlyTheThreadInsideABlockIsTrapped) {
  const int before = testing_support::allocationTrapHits();
  std::atomic<int> stage{0};
  std::thread other([&] {
    while (stage.load() != 1) std::this_thread::yield();
    allocateAndFree();
    stage.store(2);
  });
  {
    plat::sys::AudioBlockScope block;
    EXPECT_TRUE(plat::sys::inAudioBlock());
    stage.store(1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (stage.load() != 2 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  }
  other.join();
  EXPECT_EQ(stage.load(), 2);
  EXPECT_EQ(testing_support::allocationTrapHits(), before);
  // After the block this thread allocates freely again.
  allocateAndFree();
  EXPECT_EQ(testing_support::allocationTrapHits(), before);
}
