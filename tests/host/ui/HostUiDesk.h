// What the host's user-interface tests share that open real windows: the headless layer with a
// real controller on the fake clock, a framework window over a visible layer window where the
// test puts its views, and a timer that runs a check inside the nested loop of a popup.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/graphics/UScreen.h"
#include "framework/ui/windows/UWindow.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/Headless.h"
#include "platform/ui/Window.h"
#include "tests/platform/ui/HeadlessFixture.h"

namespace host_ui_test {

namespace ui = plat::ui;
namespace hl = plat::ui::headless;

class Desk {
 public:
  // The window's client lies at `screen`.
  explicit Desk(const URectCoords& screen) {
    EXPECT_TRUE(ui::init(ui::BackendKind::Headless));
    hl::setFailureReporter([](const std::string& text) { ADD_FAILURE() << text; });
    // The system's colours and fonts come from the layer: read once it runs.
    UScheme::prepareProcessSchemes();
    UScheme::loadProcessDefaults();
    controller = std::make_unique<UController>(UController::kApplicationMode);
    // Only what the test schedules runs: no idle passes of their own.
    ui::killTimer(controller->getFrameWindow(), UController::kIdleTimerId);
    UOffscreen::createSharedBitmap();
    window = new UWindow(screen);
    hwnd = ui::createWindowEx(0, "QuillmarkDocWindowClass", "", ui::WS_POPUP | ui::WS_VISIBLE, screen.left, screen.top,
                              screen.width(), screen.height(), ui::Hwnd());
    window->setHandle(hwnd);
  }
  ~Desk() {
    window->release();
    ui::destroyWindow(hwnd);
    EXPECT_TRUE(hl::checkAnswersUsed());
    controller.reset();
    UOffscreen::deleteSharedBitmap();
    UOffscreen::releaseMeasuringDevice();
    hl::setFailureReporter(nullptr);
    ui::shutdown();
  }
  Desk(const Desk&) = delete;
  Desk& operator=(const Desk&) = delete;

  // Pumps until the timeline is used up and the queue is empty.
  void drain() { ui_test::drainQueue([&] { controller->processMessage(); }); }

  std::unique_ptr<UController> controller;
  UWindow* window = nullptr;
  ui::Hwnd hwnd;
};

// Runs `check` once, `ms` after it is made, from whatever loop pumps then (a popup's own).
class LaterCheck {
 public:
  LaterCheck(uint32_t ms, std::function<void()> check) : check(std::move(check)) {
    ui::WindowClass windowClass;
    windowClass.name = "HostUiLaterCheck";
    windowClass.proc = &proc;
    ui::registerClass(windowClass);
    hwnd = ui::createWindowEx(0, windowClass.name, "", ui::WS_POPUP, 0, 0, 1, 1, ui::Hwnd());
    ui::setWindowLong(hwnd, ui::GWL_USERDATA, reinterpret_cast<intptr_t>(this));
    ui::setTimer(hwnd, 1, ms);
  }
  ~LaterCheck() { ui::destroyWindow(hwnd); }
  LaterCheck(const LaterCheck&) = delete;
  LaterCheck& operator=(const LaterCheck&) = delete;
  bool ran() const { return done; }

 private:
  static intptr_t proc(ui::Hwnd hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    if (msg != ui::WM_TIMER) return ui::defWindowProc(hwnd, msg, wParam, lParam);
    ui::killTimer(hwnd, 1);
    auto* self = reinterpret_cast<LaterCheck*>(ui::getWindowLong(hwnd, ui::GWL_USERDATA));
    if (self && !self->done) {
      self->done = true;
      self->check();
    }
    return 0;
  }
  std::function<void()> check;
  ui::Hwnd hwnd;
  bool done = false;
};

}  // namespace host_ui_test
