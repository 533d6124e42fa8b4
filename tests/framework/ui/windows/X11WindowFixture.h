// What the framework's window tests on the display share (label x11): the X11 layer with the
// controller, schemes and the shared offscreen, a second connection that reads what the server
// has, and the pump that waits for it.
#pragma once

// GoogleTest before Xlib, whose macros (None, Bool, Status) would rename its templates.
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
// clang-format on

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>

#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/graphics/UScreen.h"
#include "framework/ui/windows/UWindow.h"
#include "framework/ui/windows/platform/UController.h"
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

}  // namespace x11_window_test
