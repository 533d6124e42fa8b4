// Deferred console writes from several threads reach the console on the delivering thread, each
// thread's texts in the order it wrote them.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/FMessenger.h"
#include "framework/runtime/FConsole.h"

namespace {

// Records each text with the thread that delivered it. Both vectors grow under one lock, so index
// k in lines and in threads belongs to the same write.
class CollectingConsole : public FConsole {
 public:
  CmObject* clone() const override { return nullptr; }
  int32_t write(const char* text) override {
    std::lock_guard<std::mutex> hold(lock);
    lines.emplace_back(text);
    threads.push_back(std::this_thread::get_id());
    return 1;
  }
  char readChar() override { return 0; }
  size_t count() {
    std::lock_guard<std::mutex> hold(lock);
    return lines.size();
  }
  std::mutex lock;
  std::vector<std::string> lines;
  std::vector<std::thread::id> threads;
};

TEST(ConcurrentConsoleTest, DeferredWritesKeepEachThreadsOrder) {
  constexpr int kThreads = 4;
  constexpr int kEach = 200;
  CmRef<CollectingConsole> console(new CollectingConsole);
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t)
    writers.emplace_back([&, t] {
      // The text carries the thread number and a running number, such as "2:17", so the order can
      // be checked per thread afterwards.
      for (int i = 0; i < kEach; ++i) console->writeDeferred((std::to_string(t) + ":" + std::to_string(i)).c_str());
    });
  // The time limit keeps a lost text from hanging the test; the count check below then reports it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (console->count() < static_cast<size_t>(kThreads * kEach) && std::chrono::steady_clock::now() < deadline) {
    // Delivery happens inside this call, on the test's own thread, while the writers are still
    // adding.
    FMessenger::instance->dispatchPending();
    std::this_thread::yield();
  }
  for (std::thread& writer : writers) writer.join();
  // After the join no new text can arrive, so this last round picks up what was still waiting.
  FMessenger::instance->dispatchPending();
  ASSERT_EQ(console->count(), static_cast<size_t>(kThreads * kEach));
  // Holds the running number expected next from each writer. Texts of different writers may
  // interleave freely, but within one writer none may be missing, doubled or early.
  int next[kThreads] = {};
  for (size_t k = 0; k < console->lines.size(); ++k) {
    const std::string& line = console->lines[k];
    // One character is enough for the thread number as long as there are at most ten writers.
    const int t = line[0] - '0';
    EXPECT_EQ(line, std::to_string(t) + ":" + std::to_string(next[t]));
    ++next[t];
    EXPECT_EQ(console->threads[k], std::this_thread::get_id());
  }
}

}  // namespace
