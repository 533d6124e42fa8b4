// Idle receivers, deferred releases and notifications handed to the controller from a worker
// thread while the user-interface thread runs idle passes.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <utility>

#include "framework/core/CmString.h"
#include "framework/core/FMessage.h"
#include "framework/core/FMessenger.h"
#include "framework/ui/windows/platform/UController.h"
#include "platform/ui/Headless.h"
#include "platform/ui/Window.h"

namespace {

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
    FMessenger* previous = std::exchange(FMessenger::instance, &messenger);
    UController controller(UController::kPluginMode);
    Listener steady, coming;
    controller.addIdleReceiver(&steady);
    released = 0;
    constexpr int kRounds = 200;
    std::atomic<bool> finished{false};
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
    controller.onIdle(false);
    EXPECT_EQ(released.load(), kRounds);
    EXPECT_EQ(steady.notes.load(), kRounds);
    EXPECT_GT(steady.idles.load(), 0);
    controller.removeIdleReceiver(&steady);
    FMessenger::instance = previous;
  }
  plat::ui::shutdown();
}

}  // namespace
