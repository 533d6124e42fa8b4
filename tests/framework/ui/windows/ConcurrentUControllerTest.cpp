// Idle receivers, idle tasks, deferred releases and notifications handed to the controller from a
// worker thread while the user-interface thread runs idle passes or pumps; a later start's
// command line arriving on the listener's thread while the frame pumps.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>

#include "framework/core/CmString.h"
#include "framework/core/FMessage.h"
#include "framework/core/FMessenger.h"
#include "framework/ui/windows/controller/IController.h"
#include "framework/ui/windows/controller/UController.h"
#include "tests/framework/ui/windows/CountingIdleTask.h"
#include "framework/ui/windows/controller/USecondInstance.h"
#include "tests/common/TestFolders.h"
#include "platform/ui/Headless.h"
#include "platform/ui/Window.h"

namespace {

// Counts the Counted objects destroyed. It is atomic because the last release may happen on either
// thread, and each test that uses it sets it back to 0 before its worker starts.
std::atomic<int> released{0};

class Counted final : public CmObject {
 public:
  CM_CLASS_NAME_OPERATIONS(Counted, CmObject)
  ~Counted() override { released.fetch_add(1); }
  CmObject* clone() const override { return nullptr; }
};

class Listener final : public CmObject {
 public:
  CM_CLASS_NAME_OPERATIONS(Listener, CmObject)
  CmObject* clone() const override { return nullptr; }
  // An "Idle" message counts one pass. A "Notification" counts only if its "Text" is a CmString
  // that reads "done", so a lost or damaged text shows up as a missing note.
  int32_t handleMessage(FMessage& message) override {
    if (message.isMessage("Idle")) idles.fetch_add(1);
    if (message.isMessage("Notification")) {
      const auto* text = dynamic_cast<const CmString*>(message.getObject("Text"));
      if (text && std::string(text->text()) == "done") notes.fetch_add(1);
    }
    return 1;
  }
  std::atomic<int> idles{0};
  std::atomic<int> notes{0};
};

TEST(ConcurrentController, WorkerHandsOverReceiversReleasesAndNotificationsDuringIdlePasses) {
  ASSERT_TRUE(plat::ui::init(plat::ui::BackendKind::Headless));
  {
    FMessenger messenger;
    // The global messenger is swapped for a local one and put back before the block ends, or the
    // pointer would outlive the object.
    FMessenger* previous = std::exchange(FMessenger::instance, &messenger);
    UController controller(UController::kPluginMode);
    Listener steady, coming;
    controller.addIdleReceiver(&steady);
    released = 0;
    constexpr int kRounds = 200;
    std::atomic<bool> finished{false};
    // Each round adds and removes `coming` while the other thread may be in the middle of a pass.
    // Whether it catches an idle message is chance, so its counters are not checked; `steady`
    // stays registered throughout.
    std::thread worker([&] {
      for (int i = 0; i < kRounds; ++i) {
        controller.addIdleReceiver(&coming);
        controller.releaseLater(new Counted);
        UController::postNotification(&steady, "done");
        controller.removeIdleReceiver(&coming);
      }
      finished = true;
    });
    while (!finished.load()) controller.onIdle(false);
    worker.join();
    // The loop can stop with the last round's objects still waiting. With the worker joined, this
    // one further pass must take them all, which is why the counts below can be exact.
    controller.onIdle(false);
    EXPECT_EQ(released.load(), kRounds);
    EXPECT_EQ(steady.notes.load(), kRounds);
    EXPECT_GT(steady.idles.load(), 0);
    // The receiver is a local declared after the controller and is destroyed first, so it is taken
    // out while still alive.
    controller.removeIdleReceiver(&steady);
    FMessenger::instance = previous;
  }
  plat::ui::shutdown();
}

using Task = CountingIdleTask;

TEST(ConcurrentController, WorkerHandsOverTasksReceiversReleasesAndNotificationsWhileThePumpRuns) {
  ASSERT_TRUE(plat::ui::init(plat::ui::BackendKind::Headless));
  {
    FMessenger messenger;
    FMessenger* previous = std::exchange(FMessenger::instance, &messenger);
    UController controller(UController::kPluginMode);
    IController* face = controller.getInterface();
    Listener steady, coming;
    Task lasting, passing;
    controller.addIdleReceiver(&steady);
    face->addIdleTask(&lasting);
    released = 0;
    constexpr int kRounds = 200;
    std::atomic<bool> finished{false};
    std::atomic<int> unknownRemoved{0};
    std::thread worker([&] {
      for (int i = 0; i < kRounds; ++i) {
        face->addIdleTask(&passing);
        controller.addIdleReceiver(&coming);
        controller.releaseLater(new Counted);
        UController::postNotification(&steady, "done");
        controller.removeIdleReceiver(&coming);
        face->removeIdleTask(&passing);
        // The first removal must take effect at once, even during a pass: the second then finds no
        // such task and returns E_INVALIDARG. That happens once a round, so 200 rounds give 200.
        if (face->removeIdleTask(&passing) == E_INVALIDARG) unknownRemoved.fetch_add(1);
      }
      finished = true;
    });
    // The frame's idle timer drives the passes from the pump.
    while (!finished.load()) controller.processMessage();
    worker.join();
    controller.onIdle(false);
    EXPECT_EQ(released.load(), kRounds);
    EXPECT_EQ(steady.notes.load(), kRounds);
    EXPECT_EQ(unknownRemoved.load(), kRounds);
    EXPECT_GT(lasting.runs.load(), 0);
    controller.removeIdleReceiver(&steady);
    face->removeIdleTask(&lasting);
    FMessenger::instance = previous;
  }
  plat::ui::shutdown();
}

// Counts the later starts whose command line reached the receiver as an "AppStartedTwice" message.
class HandOverRecorder final : public CmObject {
 public:
  int32_t handleMessage(FMessage& message) override {
    if (message.isMessage("AppStartedTwice")) received.fetch_add(1);
    return 1;
  }
  std::atomic<int> received{0};
};

TEST(ConcurrentController, LaterStartsHandOverOnTheListenersThreadWhileTheFramePumps) {
  const std::string folder = testing_support::makeTempFolder("concurrent");
  setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
  ASSERT_TRUE(plat::ui::init(plat::ui::BackendKind::Headless));
  // The prefix has to be the word given to socketPath below; otherwise the later starts would look
  // for another socket and not find this controller.
  UController::setApplicationPrefix("ConcurrentStart");
  {
    UController first(UController::kApplicationMode);
    ASSERT_NE(first.getSecondInstance(), nullptr);
    HandOverRecorder recorder;
    first.setHandOverReceiver(&recorder);
    constexpr int kStarts = 20;
    std::atomic<bool> finished{false};
    std::thread later([&] {
      const std::string path = USecondInstance::socketPath("ConcurrentStart", "");
      for (int i = 0; i < kStarts; ++i) {
        // A new object each round stands for one more program start, with "open 0" to "open 19" as
        // command lines. Each must find the path already held and hand its line over.
        USecondInstance start;
        EXPECT_EQ(start.claim(path, "open " + std::to_string(i)), USecondInstance::Claim::kHandedOver);
      }
      finished = true;
    });
    // The starting thread may finish before the listener has counted its last connection, so the
    // loop also waits for all 20.
    while (!finished.load() || first.getSecondInstance()->getConnectionsHandled() < kStarts) {
      first.processMessage();
    }
    later.join();
    // A hand-over can be counted while its message is still queued; this delivers the rest before
    // the receiver's count is compared.
    first.processPendingMessages();
    EXPECT_EQ(recorder.received.load(), kStarts);
    // The recorder is destroyed before the controller, so the controller must let go of it here.
    first.setHandOverReceiver(nullptr);
  }
  plat::ui::shutdown();
  unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
