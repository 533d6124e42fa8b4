// Event delivery on a driver thread while the user-interface thread connects and disconnects.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <chrono>
#include <mutex>
#include <thread>

#include "host/PPort.h"

namespace {

class CountingInput : public PMultiInput {
 public:
  using PMultiInput::PMultiInput;
  CountingInput(const CountingInput& other) : PMultiInput(other) {}
  CmObject* clone() const override { return new CountingInput(*this); }
  bool receiveEvent(PEvent*) override {
    received.fetch_add(1, std::memory_order_relaxed);
    return true;
  }
  std::atomic<int> received{0};
};

TEST(ConcurrentPPort, EventsDeliveredWhileAnotherThreadConnectsAndDisconnects) {
  constexpr int kEvents = 20000;
  // Made while the driver delivers: it goes on past its events until they were, however the
  // threads are scheduled (on a busy machine the driver could otherwise be done before the
  // other thread ran at all).
  constexpr int kChanges = 100;
  PMultiOutput source(nullptr, "Driver");
  CountingInput steady(nullptr, "Steady");
  CountingInput flicker(nullptr, "Flicker");
  ASSERT_TRUE(source.connect(&steady));

  std::mutex mutex;
  std::condition_variable started;
  bool running = false;
  std::atomic<bool> done{false};
  std::atomic<int> changes{0};
  std::atomic<int> sent{0};
  std::thread driver([&] {
    {
      std::lock_guard<std::mutex> hold(mutex);
      running = true;
    }
    started.notify_one();
    for (int i = 0; i < kEvents || changes.load() < kChanges; ++i) {
      source.forwardEvent(nullptr);
      sent.fetch_add(1, std::memory_order_relaxed);
    }
    done.store(true);
  });
  {
    std::unique_lock<std::mutex> hold(mutex);
    ASSERT_TRUE(started.wait_for(hold, std::chrono::seconds(10), [&] { return running; }));
  }
  while (!done.load()) {
    source.connect(&flicker);
    source.disconnect(&flicker);
    changes.fetch_add(1);
  }
  driver.join();

  EXPECT_EQ(steady.received.load(), sent.load());  // the steady partner never missed one
  EXPECT_LE(flicker.received.load(), sent.load());
  EXPECT_GE(changes.load(), kChanges);
  EXPECT_EQ(source.countConnections(), 1);
  EXPECT_EQ(flicker.countConnections(), 0);
  source.disconnectAll();
}

}  // namespace
