// Locks, events, semaphores, read-write locks, barriers and atomics across threads.
#include "framework/core/FLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Runs `body` on another thread and reports what it returned.
template <class F>
auto onOtherThread(F body) {
  // Value-initialised first because the thread can only assign to it, so what `body` returns must
  // be default-constructible and assignable.
  decltype(body()) result{};
  std::thread other([&] { result = body(); });
  // Joining before the return keeps the captured references valid and makes the other thread's
  // write to `result` visible here.
  other.join();
  return result;
}

TEST(ConcurrentLock, RecursiveEntriesEachNeedTheirUnlock) {
  FLock lock;
  lock.lock();
  lock.lock();
  EXPECT_TRUE(lock.tryLock());  // owner re-enters without waiting; needs its own unlock
  lock.unlock();
  lock.unlock();
  // Three entries minus two unlocks leave the owner one level deep, so another thread must still
  // be refused.
  EXPECT_FALSE(onOtherThread([&] {
    const bool got = lock.tryLock();
    // Gives back a lock taken against expectation, so a failed check does not leave it owned by a
    // thread that has ended.
    if (got) lock.unlock();
    return got;
  }));
  lock.unlock();
  EXPECT_TRUE(onOtherThread([&] {
    const bool got = lock.tryLock();
    if (got) lock.unlock();
    return got;
  }));
}

TEST(ConcurrentLock, GuardsACounterAcrossThreads) {
  FLock lock;
  // A plain integer on purpose: only the lock makes the increments add up, 4 threads times 5000
  // giving 20000.
  int64_t counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 5000; ++i) {
        FScopedLock hold(lock);
        // Re-enters on each pass; the inner guard is destroyed first, so the lock stays held until
        // the outer one goes.
        FScopedLock nested(lock);
        ++counter;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 20000);
}

TEST(ConcurrentEvent, AutomaticResetReleasesOneWait) {
  FEvent event;
  EXPECT_FALSE(event.waitFor(0));
  event.set();
  EXPECT_TRUE(event.waitFor(0));
  EXPECT_FALSE(event.waitFor(0));  // the successful wait reset it
}

TEST(ConcurrentEvent, ManualResetStaysSignalledUntilReset) {
  // The second argument selects manual reset, so successful waits leave the event signalled.
  FEvent event(nullptr, true);
  event.set();
  EXPECT_TRUE(event.waitFor(0));
  EXPECT_TRUE(event.waitFor(0));
  event.reset();
  EXPECT_FALSE(event.waitFor(0));
}

TEST(ConcurrentEvent, PulseWakesAWaiterAndLeavesTheEventClear) {
  FEvent event;
  FEvent waiting(nullptr, true);
  std::atomic<bool> woke{false};
  std::thread waiter([&] {
    waiting.set();
    // Pulses before this wait started would be lost, so the test pulses until it lands.
    woke = event.waitFor(10000);
  });
  // The waiter signals just before it starts its real wait, so even after this returns a single
  // pulse could come too early. Hence the loop below, bounded at 10000 rounds.
  waiting.wait();
  for (int i = 0; i < 10000 && !woke; ++i) {
    event.pulse();
    sleepMilliseconds(1);
  }
  waiter.join();
  EXPECT_TRUE(woke);
  EXPECT_FALSE(event.waitFor(0));
  event.pulse();  // nobody waits: nothing stays signalled
  EXPECT_FALSE(event.waitFor(0));
}

TEST(ConcurrentEvent, SetFromAnotherThreadEndsAnUnlimitedWait) {
  FEvent event;
  // The order of set and wait does not matter: a set that comes first stays until the wait
  // consumes it.
  std::thread setter([&] { event.set(); });
  event.wait();
  setter.join();
  EXPECT_FALSE(event.waitFor(0));
}

TEST(ConcurrentSemaphore, CountsUnitsAndHonoursTimeouts) {
  FSemaphore semaphore(2);
  ASSERT_TRUE(semaphore.isValid());
  EXPECT_TRUE(semaphore.wait(0));
  // Takes the second of the two starting units, so the unlimited timeout returns at once. The next
  // two waits find none and fail, with and without a delay.
  EXPECT_TRUE(semaphore.wait(-1));
  EXPECT_FALSE(semaphore.wait(0));
  EXPECT_FALSE(semaphore.wait(5));
  std::thread releaser([&] { semaphore.release(1); });
  EXPECT_TRUE(semaphore.wait(-1));
  releaser.join();
  EXPECT_TRUE(semaphore.release(3));
  EXPECT_FALSE(semaphore.release(0x7FFFFFFF));  // past the maximum: nothing changes
  // Exactly three units come out, which shows that the refused release added nothing, not even up
  // to the maximum.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(semaphore.wait(0));
  EXPECT_FALSE(semaphore.wait(0));
  semaphore.close();
  EXPECT_FALSE(semaphore.isValid());
  // A closed semaphore refuses the wait.
  EXPECT_FALSE(semaphore.wait(0));
}

TEST(ConcurrentReadWriteLock, ReadersShareAndAWriterWaitsForAll) {
  FReadWriteLock lock;
  ASSERT_TRUE(lock.isValid());
  lock.beginRead();
  lock.beginRead();  // two readers at once
  std::atomic<bool> writing{false};
  std::thread writer([&] {
    lock.beginWrite();
    // Set while the write lock is held, so a true value seen by the main thread means that the
    // writer got in beside a reader.
    writing = true;
    lock.endWrite();
  });
  sleepMilliseconds(20);  // gives a wrong lock the chance to let the writer in
  EXPECT_FALSE(writing);
  lock.endRead();
  // One of the two readers has left; the other must still keep the writer out.
  EXPECT_FALSE(writing);
  lock.endRead();
  writer.join();
  EXPECT_TRUE(writing);
}

TEST(ConcurrentReadWriteLock, WritersExcludeEachOtherAndReaders) {
  FReadWriteLock lock;
  int value = 0;
  std::atomic<bool> torn{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 2000; ++i) {
        lock.beginWrite();
        // Read and write are separate steps, so two writers inside together would lose an update
        // and the total would miss 3 * 2000 = 6000.
        const int seen = value;
        value = seen + 1;
        lock.endWrite();
      }
    });
  threads.emplace_back([&] {
    for (int i = 0; i < 2000; ++i) {
      lock.beginRead();
      // The value only grows from zero, so a reader can never rightly see a negative one.
      if (value < 0) torn = true;
      lock.endRead();
    }
  });
  for (auto& t : threads) t.join();
  EXPECT_EQ(value, 6000);
  EXPECT_FALSE(torn);
}

TEST(ConcurrentBarrier, NoPartyPassesBeforeAllArriveInEveryRound) {
  constexpr int kParties = 4;
  constexpr int kRounds = 50;
  FBarrier barrier(kParties);
  std::atomic<int> arrivals{0};
  std::atomic<bool> early{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kParties; ++t)
    threads.emplace_back([&] {
      for (int round = 1; round <= kRounds; ++round) {
        arrivals.fetch_add(1);
        barrier.arriveAndWait();
        // Everyone adds before waiting, so whoever passes in round 3 must see at least 3 * 4 = 12
        // arrivals; fewer means the barrier opened early.
        if (arrivals.load() < round * kParties) early = true;
        barrier.arriveAndWait();  // keeps the next round's arrivals out of this check
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_FALSE(early);
  EXPECT_EQ(arrivals.load(), kParties * kRounds);
}

TEST(ConcurrentAtomic, HelpersReturnThePreviousValue) {
  int32_t value = 5;
  // Each helper returns the value from before its change: 5 becomes 6, then 5 again, then 15.
  EXPECT_EQ(atomicIncrement(&value), 5);
  EXPECT_EQ(atomicDecrement(&value), 6);
  EXPECT_EQ(atomicAdd(&value, 10), 5);
  EXPECT_EQ(value, 15);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 1000; ++i) atomicIncrement(&value);
    });
  for (auto& t : threads) t.join();
  // 15 from the steps above plus 4 * 1000 increments.
  EXPECT_EQ(value, 4015);
}

}  // namespace
