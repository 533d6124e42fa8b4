// What the switch tests share: the headless layer with a real controller on the fake clock, a
// window over a layer window, a strip bitmap whose frames each have one plain colour, a value
// controller that logs what it hears with the tick it heard it at, and the recorded skin events
// and actions.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/FHostClassEntry.h"
#include "framework/core/FMessage.h"
#include "framework/runtime/FDependencies.h"
#include "framework/ui/graphics/UDIBitmap.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/graphics/UScreen.h"
#include "framework/ui/views/values/UValue.h"
#include "framework/ui/widgets/USwitch.h"
#include "framework/ui/windows/UWindow.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/Headless.h"
#include "platform/ui/Window.h"
#include "tests/platform/ui/HeadlessFixture.h"

namespace switch_test {

namespace ui = plat::ui;
namespace hl = plat::ui::headless;

// One plain colour per frame, 0x00RRGGBB, as many as the largest strip needs.
inline constexpr uint32_t kFrameColours[9] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF,
                                              0xFF00FF, 0x804000, 0x008040, 0x400080};
inline constexpr int32_t kStripWidth = 20;
inline constexpr int32_t kFrameHeight = 10;

// A 24-bit strip of `frames` frames of `frameHeight` rows, frame i in kFrameColours[i].
inline UDIBitmap* newStrip(int32_t frames, int32_t frameHeight = kFrameHeight) {
  auto* strip = new UDIBitmap(UPointCoords{kStripWidth, frameHeight * frames}, 24, nullptr);
  for (int32_t y = 0; y < frameHeight * frames; ++y)
    for (int32_t x = 0; x < kStripWidth; ++x) {
      const uint32_t c = kFrameColours[y / frameHeight];
      uint8_t* p = strip->getRow(y) + 3 * x;
      p[0] = static_cast<uint8_t>(c);
      p[1] = static_cast<uint8_t>(c >> 8);
      p[2] = static_cast<uint8_t>(c >> 16);
    }
  return strip;
}

// Logs each change it is told of as "set N@T" (the value's number, the tick) and each message as
// its id; runs `onChange` after logging a change.
class LoggingController final : public CmObject {
  CM_DECLARE_CLASS_NAME(LoggingController, CmObject)

 public:
  LoggingController() = default;
  LoggingController(const LoggingController& other) = default;
  void update(CmObject* changed, int32_t code) override {
    auto* value = dynamic_cast<UValue*>(changed);
    if (!value || code != 1) return;
    sets.push_back(value->getValue());
    ticks.push_back(UController::instance ? UController::instance->getTickCount() : 0);
    if (onChange) onChange();
  }
  int32_t handleMessage(FMessage& message) override {
    messages.emplace_back(message.getId().text());
    if (message.isMessage("Switch Mouse Down")) {
      tag = message.getInt("Tag");
      control = message.getObject("Control");
    }
    return 1;
  }
  std::vector<int32_t> sets;
  std::vector<uint32_t> ticks;
  std::vector<std::string> messages;
  int64_t tag = 0;
  CmObject* control = nullptr;
  std::function<void()> onChange;
};

// The skin events fired, as "index:view name".
inline std::vector<std::string>& skinEvents() {
  static std::vector<std::string> events;
  return events;
}
inline void recordSkinEvent(UView& view, int32_t index) {
  skinEvents().push_back(std::to_string(index) + ":" + view.getName());
}

// A command action that counts what is done to it; the counters outlive it.
struct ActionCounts {
  int32_t made = 0;
  int32_t performed = 0;
  int32_t released = 0;
  std::string command;
};
inline ActionCounts& actionCounts() {
  static ActionCounts counts;
  return counts;
}

class RecordingAction final : public ISwitchAction {
 public:
  HRESULT queryInterface(const GUID& iid, void** object) override {
    if (!object) return E_INVALIDARG;
    if (isEqualGUID(iid, CID_SwitchAction) || isEqualGUID(iid, IID_IUnknown)) {
      *object = static_cast<ISwitchAction*>(this);
      addRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  uint32_t addRef() override { return ++count; }
  uint32_t release() override {
    ++actionCounts().released;
    const uint32_t left = --count;
    if (left == 0) delete this;
    return left;
  }
  HRESULT setCommand(const char* category, const char* name) override {
    actionCounts().command = std::string(category) + "|" + name;
    return S_OK;
  }
  int32_t perform() override { return ++actionCounts().performed; }

 private:
  ~RecordingAction() = default;
  uint32_t count = 1;
};

inline IUnknown* newRecordingAction() {
  ++actionCounts().made;
  return new RecordingAction;
}

// A framework window over a visible layer window of the controller's document class.
struct SwitchWindow {
  explicit SwitchWindow(const URectCoords& screen) : window(new UWindow(screen)) {
    hwnd = ui::createWindowEx(0, "QuillmarkDocWindowClass", "", ui::WS_POPUP | ui::WS_VISIBLE, screen.left, screen.top,
                              screen.width(), screen.height(), ui::Hwnd());
    window->setHandle(hwnd);
  }
  ~SwitchWindow() {
    window->release();
    ui::destroyWindow(hwnd);
  }
  SwitchWindow(const SwitchWindow&) = delete;
  SwitchWindow& operator=(const SwitchWindow&) = delete;
  template <typename V>
  V* add(V* view) {
    window->addSubview(view);
    return view;
  }
  UWindow* window;
  ui::Hwnd hwnd;
};

class SwitchFixture : public ::testing::Test {
 protected:
  // The window lies at (100, 100) on the screen; a switch at (10, 10) in it has its top-left at
  // (110, 110).
  static constexpr URectCoords kWindowRect{100, 100, 400, 300};
  static constexpr UPointCoords kInside{115, 114};
  static constexpr UPointCoords kOutside{390, 290};

  void SetUp() override {
    ASSERT_TRUE(ui::init(ui::BackendKind::Headless));
    hl::setFailureReporter([](const std::string& text) { ADD_FAILURE() << text; });
    UScheme::prepareProcessSchemes();
    controller = std::make_unique<UController>(UController::kApplicationMode);
    // Only the test's own calls run idle passes.
    ui::killTimer(controller->getFrameWindow(), UController::kIdleTimerId);
    UOffscreen::createSharedBitmap();
    static const bool registered = registerUidCreator(CID_SwitchAction, &newRecordingAction);
    (void)registered;
    actionCounts() = ActionCounts{};
    skinEvents().clear();
    UViewHooks::fireSkinEvent = &recordSkinEvent;
    window = std::make_unique<SwitchWindow>(kWindowRect);
  }
  void TearDown() override {
    window.reset();
    UViewHooks::fireSkinEvent = nullptr;
    EXPECT_TRUE(hl::checkAnswersUsed());
    controller.reset();
    UOffscreen::deleteSharedBitmap();
    UOffscreen::releaseMeasuringDevice();
    UScheme::releaseProcessSchemes();
    hl::setFailureReporter(nullptr);
    ui::shutdown();
  }
  // Pumps until the timeline is used up and the queue is empty.
  void drain() { ui_test::drainQueue([&] { controller->processMessage(); }); }
  // A value 0..1 at 0 told to the logging controller, owned by the test.
  CmRef<UValue> loggedValue() {
    CmRef<UValue> value(new UValue);
    value->setObject(&log, 7, false);
    return value;
  }
  // Press at `at`, hold `holdMs`, release at `releaseAt`; pumped to the end.
  void pressAndRelease(UPointCoords at, uint32_t holdMs, UPointCoords releaseAt) {
    hl::moveTo(ui::Point{at.x, at.y});
    hl::press();
    hl::wait(holdMs / 2);
    hl::moveTo(ui::Point{releaseAt.x, releaseAt.y});
    hl::wait(holdMs - holdMs / 2);
    hl::release();
    drain();
  }
  uint32_t now() const { return controller->getTickCount(); }
  // The value changes delivered to the dependents, as the idle pass does.
  static void deliverChanges() {
    if (FDependencies::instance) FDependencies::instance->flushDeferredChanges();
  }

  std::unique_ptr<UController> controller;
  std::unique_ptr<SwitchWindow> window;
  LoggingController log;
};

}  // namespace switch_test
