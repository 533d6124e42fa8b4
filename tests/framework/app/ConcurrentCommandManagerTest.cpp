// Firing commands through the component face from another thread: posted, run on delivery.
#include <atomic>
#include <thread>

#include "framework/app/ICommandManager.h"
#include "tests/framework/app/CommandTestSupport.h"

using namespace command_test;

namespace {

// Answers 1 to "Interpret" for whatever command arrives and 0 to other messages. The count is a
// plain integer, so it relies on delivery happening on one thread.
class Counter final : public CmObject {
 public:
  CM_DECLARE_CLASS_NAME(Counter, CmObject)
  int32_t handleMessage(FMessage& message) override {
    if (message.isMessage("Interpret")) ++runs;
    return message.isMessage("Interpret") ? 1 : 0;
  }
  int32_t runs = 0;  // user-interface thread only
};

using ConcurrentCommands = Layer;

}  // namespace

TEST_F(ConcurrentCommands, FiringFromAWorkerPostsAndRunsOnTheUserInterfaceThread) {
  GCommandManager& manager = GCommandManager::instance();
  manager.registerCommand("Edit", "Copy", nullptr, nullptr);
  Counter counter;
  manager.addCommandHandler(&counter);
  ICommandManager* face = manager.getInterface();
  constexpr int kRounds = 100;
  std::atomic<int> answered{0};
  std::thread worker([&] {
    for (int i = 0; i < kRounds; ++i) {
      if (face->fireCommand("Edit", "Copy") == S_OK) answered.fetch_add(1);
      if (face->fireCommand("Plug", "Unknown") == S_OK) answered.fetch_add(1);
    }
  });
  worker.join();
  // The join above means both fireCommand calls of every round have returned, so a zero here shows
  // that S_OK came back before the handler ran.
  EXPECT_EQ(counter.runs, 0);  // nothing ran on the worker
  messenger.dispatchPending();
  EXPECT_EQ(answered.load(), 2 * kRounds);
  EXPECT_EQ(counter.runs, 2 * kRounds);
  // The counter lives on this test's stack while the manager is a shared instance, so it must be
  // deregistered before the scope ends.
  manager.removeCommandHandler(&counter);
}
