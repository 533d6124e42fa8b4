// The switches under a real pointer on the display: clicks toggle an "onoff" switch on and off.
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

#include "framework/ui/views/values/UValue.h"
#include "framework/ui/widgets/USwitch.h"
#include "framework/ui/windows/UDocWindow.h"
#include "framework/ui/windows/platform/UController.h"
#include "platform/ui/Window.h"
#include "platform/ui/x11/X11.h"
#include "tests/common/OutsideTools.h"
#include "tests/platform/ui/x11/X11Pump.h"

namespace {

namespace ui = plat::ui;

class SwitchesX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    VARNIX_REQUIRE(std::getenv("DISPLAY") != nullptr, "no display (tools/test runs the x11 tests under xvfb-run)");
    // The server resets when its last client leaves (the test before us): it may take a moment.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!(other = XOpenDisplay(nullptr)) && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(ui::init(ui::BackendKind::X11));
    controller = std::make_unique<UController>(UController::kApplicationMode);
  }
  void TearDown() override {
    controller.reset();
    ui::shutdown();
    if (other) XCloseDisplay(other);
  }
  bool viewable(ui::Hwnd hwnd) const {
    const auto xid = static_cast<Window>(plat::ui::x11::nativeWindowOf(hwnd));
    XWindowAttributes a{};
    return xid && XGetWindowAttributes(other, xid, &a) && a.map_state == IsViewable;
  }
  // Press and release at a point; the switch's press loop finds the button up.
  void clickAt(int32_t x, int32_t y) {
    XTestFakeMotionEvent(other, DefaultScreen(other), x, y, 0);
    XTestFakeButtonEvent(other, 1, True, 0);
    XTestFakeButtonEvent(other, 1, False, 0);
    XSync(other, False);
  }

  Display* other = nullptr;
  std::unique_ptr<UController> controller;
};

TEST_F(SwitchesX11, ClicksToggleAnOnOffSwitch) {
  auto* window = new UDocWindow(URect(100, 100, 400, 300), 0, "switches");
  ASSERT_TRUE(window->open());
  const ui::Hwnd hwnd = window->getHandle();
  CmRef<UValue> value(new UValue);
  window->addSubview(new USwitch(URect(20, 20, 60, 40), value.get(), nullptr, USwitchBase::kOnOff));
  ASSERT_TRUE(testing_support::pumpX11Until([&] { return viewable(hwnd); }));
  ui::Point corner{0, 0};
  ui::clientToScreen(hwnd, corner);
  const int32_t x = corner.x + 30, y = corner.y + 30;
  clickAt(x, y);
  EXPECT_TRUE(testing_support::pumpX11Until([&] { return value->getValue() == 1; }));
  clickAt(x, y);
  EXPECT_TRUE(testing_support::pumpX11Until([&] { return value->getValue() == 0; }));
  EXPECT_EQ(ui::x11::errorCount(), 0u);
  window->close();
}

}  // namespace
