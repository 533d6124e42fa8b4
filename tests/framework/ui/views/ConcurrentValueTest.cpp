// A value changed on another thread with deferred notification reaches its dependents on the
// thread that delivers the queue (the user-interface thread), never on the changing one.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "framework/ui/views/values/UValueKinds.h"
#include "tests/framework/ui/views/ValuesFixture.h"

namespace values_test {
namespace {

// Notes the thread of every update; reads nothing of the value, which the worker owns.
class ThreadNoting : public CmObject {
 public:
  void update(CmObject*, int32_t code) override {
    if (code == 1) threads.push_back(std::this_thread::get_id());
  }
  std::vector<std::thread::id> threads;
};

TEST(ConcurrentValue, DeferredChangesArriveOnTheDeliveringThread) {
  UIntValue value(0, 1000000);
  ThreadNoting dependent;
  value.addDependent(&dependent);
  std::atomic<bool> done{false};
  std::thread worker([&] {
    for (int32_t i = 1; i <= 2000; ++i) value.setValue(i);
    done.store(true, std::memory_order_release);
  });
  while (!done.load(std::memory_order_acquire)) deliver();
  worker.join();
  deliver();
  value.removeDependent(&dependent);
  ASSERT_FALSE(dependent.threads.empty());
  for (const std::thread::id& id : dependent.threads) EXPECT_EQ(id, std::this_thread::get_id());
  EXPECT_EQ(value.getValue(), 2000);
}

}  // namespace
}  // namespace values_test
