// What the framework's window tests on the display share (label x11): the X11 layer with the
// controller, schemes and the shared offscreen, a second connection that reads what the server
// has, and the pump that waits for it.
#pragma once

// GoogleTest before Xlib, whose macros (None, Bool, Status) would rename its templates.
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
// clang-format on

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/graphics/UScreen.h"
#include "framework/ui/windows/UWindow.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/Window.h"
#include "platform/ui/x11/X11.h"
#include "tests/common/OutsideTools.h"
#include "tests/platform/ui/x11/OtherClient.h"
#include "tests/platform/ui/x11/X11Pump.h"

namespace x11_window_test {

class X11WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VARNIX_REQUIRE(std::getenv("DISPLAY") != nullptr, "no display (tools/test runs the x11 tests under xvfb-run)");
    other = x11_test::openDisplayWhenReady();
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(plat::ui::init(plat::ui::BackendKind::X11));
    UScheme::prepareProcessSchemes();
    controller = std::make_unique<UController>(UController::kApplicationMode);
    UOffscreen::createSharedBitmap();
  }
  void TearDown() override {
    controller.reset();
    UOffscreen::deleteSharedBitmap();
    UOffscreen::releaseMeasuringDevice();
    UScheme::releaseProcessSchemes();
    plat::ui::shutdown();
    if (other) XCloseDisplay(other);
  }
  // Gets and dispatches what comes until `done` holds or 3 s have passed.
  static bool pumpUntil(const std::function<bool()>& done) { return testing_support::pumpX11Until(done); }
  static Window xidOf(const UWindow* window) {
    return static_cast<Window>(plat::ui::x11::nativeWindowOf(window->getHandle()));
  }
  bool viewable(const UWindow* window) const {
    XWindowAttributes a{};
    return xidOf(window) && XGetWindowAttributes(other, xidOf(window), &a) && a.map_state == IsViewable;
  }

  Display* other = nullptr;
  std::unique_ptr<UController> controller;
};

// The user, on a connection of its own: presses at the first point, moves through the others
// 30 ms apart (the server's delays), releases. The press holds the test's thread in a tracking
// loop, so the user cannot run on it. Programs that call it link Xtst.
// With pressTaken the user holds the button at the first point until the program says it has
// read where the press was: code that asks the server for the pointer's position when it handles
// the press would otherwise find it already further along on a busy machine.
inline std::thread dragOnTheDisplay(std::vector<XPoint> steps, const std::atomic<bool>* pressTaken = nullptr) {
  return std::thread([steps, pressTaken] {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return;
    const int screen = DefaultScreen(d);
    XTestFakeMotionEvent(d, screen, steps[0].x, steps[0].y, 0);
    XTestFakeButtonEvent(d, 1, True, 30);
    if (pressTaken) {
      XSync(d, False);
      const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(testing_support::kHungRunMs);
      while (!pressTaken->load() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (size_t i = 1; i < steps.size(); ++i) XTestFakeMotionEvent(d, screen, steps[i].x, steps[i].y, 30);
    XTestFakeButtonEvent(d, 1, False, 30);
    XSync(d, False);
    XCloseDisplay(d);
  });
}

}  // namespace x11_window_test
