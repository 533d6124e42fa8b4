// Alerts asked from other threads: a worker gets the answer the user gives on the user-interface
// thread, waits no longer than the limit, and an ask inside an audio block answers 0 at once; a
// thread the controller moved to shows its own alerts.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "framework/core/FMessenger.h"
#include "framework/runtime/FAlertFromThread.h"
#include "framework/desk/windows/dialogs/UAlert.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/Window.h"
#include "platform/system/AudioBlockScope.h"
#include "tests/framework/ui/windows/NativeWindowFixture.h"

namespace {

using native_window_test::NativeWindowTest;
namespace ui = plat::ui;
namespace hl = plat::ui::headless;
using AskClock = std::chrono::steady_clock;

class ConcurrentUAlert : public NativeWindowTest {
 protected:
  void TearDown() override {
    FAlertFromThread::setWaitLimit(FAlertFromThread::kDefaultWaitLimit);
    NativeWindowTest::TearDown();
  }
  // Delivers the messenger's messages on this, the user-interface thread, until `done`.
  static bool deliverUntil(const std::atomic<bool>& done) {
    const auto deadline = AskClock::now() + std::chrono::seconds(30);
    while (!done.load()) {
      if (AskClock::now() > deadline) return false;
      FMessenger::instance->dispatchPending();
      std::this_thread::yield();
    }
    return true;
  }
  static bool waitUntil(const std::atomic<bool>& done) {
    const auto deadline = AskClock::now() + std::chrono::seconds(30);
    while (!done.load()) {
      if (AskClock::now() > deadline) return false;
      std::this_thread::yield();
    }
    return true;
  }
};

TEST_F(ConcurrentUAlert, AWorkersAskGetsTheAnswerGivenInTheAlert) {
  ASSERT_TRUE(FAlertFromThread::hasUserInterfaceThread());  // the controller's start attached it
  hl::key(ui::VK_RETURN);
  std::atomic<bool> done{false};
  int32_t answer = -1;
  uint8_t check = 9;
  std::thread worker([&] {
    answer = UAlert::ask("Replace the older file?", "Replace", "Cancel", nullptr, &check);
    done = true;
  });
  const bool finished = deliverUntil(done);
  worker.join();
  ASSERT_TRUE(finished);
  EXPECT_EQ(answer, 1);
  EXPECT_EQ(check, 0);  // shown, not ticked
  EXPECT_FALSE(controller->isModalLoop());
}

TEST_F(ConcurrentUAlert, AWorkerWaitsNoLongerThanTheLimit) {
  FAlertFromThread::setWaitLimit(20);
  std::atomic<bool> done{false};
  int32_t answer = -1;
  std::thread worker([&] {
    answer = UAlert::notify("Nobody delivers this.", "OK");
    done = true;
  });
  // This thread delivers nothing: only the limit can end the wait.
  const bool finished = waitUntil(done);
  worker.join();
  ASSERT_TRUE(finished);
  EXPECT_EQ(answer, FAlertFromThread::kNoAnswer);
  FMessenger::instance->dispatchPending();  // the abandoned request shows nothing
  EXPECT_FALSE(controller->isModalLoop());
}

TEST_F(ConcurrentUAlert, AnAskInsideAnAudioBlockAnswersZeroAtOnce) {
  std::atomic<bool> done{false};
  int32_t fromWorker = -1;
  std::thread worker([&] {
    const plat::sys::AudioBlockScope block;
    fromWorker = UAlert::ask("From the audio thread?", "Yes", "No");
    done = true;
  });
  // The wait limit is minutes and nothing is delivered: only an answer given at once arrives.
  const bool finished = waitUntil(done);
  worker.join();
  ASSERT_TRUE(finished);
  EXPECT_EQ(fromWorker, 0);
  EXPECT_FALSE(FMessenger::instance->hasPending(nullptr));
  int32_t here = -1;
  {
    const plat::sys::AudioBlockScope block;
    here = UAlert::notify("Inside a block on this thread", "OK");
  }
  EXPECT_EQ(here, 0);
  EXPECT_FALSE(controller->isModalLoop());
}

// A host that shows the editor from a thread of its own moves the window layer and the controller
// there: a question asked on that thread comes up there and takes the user's answer, instead of
// being carried to the thread that started the controller, which delivers nothing any more.
TEST_F(ConcurrentUAlert, AQuestionOnTheThreadTheControllerMovedToIsShownThere) {
  FAlertFromThread::setWaitLimit(2000);
  bool adopted = false, attached = false;
  int32_t answer = -1;
  std::thread editorThread([&] {
    adopted = ui::adoptOwnerThread();
    controller->adoptThread();
    attached = FAlertFromThread::isUserInterfaceThread();
    hl::key(ui::VK_RETURN);
    answer = FAlertFromThread::show(FAlertFromThread::kQuestion, "Clear the program?", "Clear", "Cancel", nullptr, nullptr);
  });
  editorThread.join();
  // The layer and the controller come back for the tests after this one.
  EXPECT_TRUE(ui::adoptOwnerThread());
  controller->adoptThread();
  EXPECT_TRUE(adopted);
  EXPECT_TRUE(attached);
  EXPECT_EQ(answer, 1);
  EXPECT_TRUE(FAlertFromThread::isUserInterfaceThread());
  EXPECT_FALSE(FMessenger::instance->hasPending(nullptr)) << "nothing was carried to this thread";
  FMessenger::instance->dispatchPending();  // an abandoned request shows nothing
}

}  // namespace
