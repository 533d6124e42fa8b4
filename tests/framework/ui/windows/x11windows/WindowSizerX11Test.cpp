// The window sizer on the display: a real pointer (XTest, from its own connection) resizes a
// frameless sizable window by its band and moves a client-movable one, and another connection
// reads the window's geometry back from the server.
// GoogleTest before Xlib, whose macros (None, Bool, Status) would rename its templates.
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
// clang-format on

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/graphics/UScreen.h"
#include "framework/ui/windows/UDocWindow.h"
#include "framework/ui/windows/desktop/UWindowSizer.h"
#include "framework/ui/windows/platform/UController.h"
#include "platform/ui/Window.h"
#include "platform/ui/x11/X11.h"
#include "tests/common/OutsideTools.h"
#include "tests/platform/ui/x11/X11Pump.h"

namespace {

namespace ui = plat::ui;

struct SizerPointerStep {
  int x, y;
};

class WindowSizerX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    VARNIX_REQUIRE(std::getenv("DISPLAY") != nullptr, "no display (tools/test runs the x11 tests under xvfb-run)");
    // The server resets when its last client leaves (the test before us): it may take a moment.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!(other = XOpenDisplay(nullptr)) && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(ui::init(ui::BackendKind::X11));
    UScheme::prepareProcessSchemes();
    controller = std::make_unique<UController>(UController::kApplicationMode);
    UOffscreen::createSharedBitmap();
    sizer = new UWindowSizer;
    UWindow::setWindowSizer(sizer);
  }
  void TearDown() override {
    if (sizer) sizer->release();
    controller.reset();
    UOffscreen::deleteSharedBitmap();
    UOffscreen::releaseMeasuringDevice();
    UScheme::releaseProcessSchemes();
    ui::shutdown();
    if (other) XCloseDisplay(other);
  }
  static Window xidOf(const UWindow* window) { return static_cast<Window>(ui::x11::nativeWindowOf(window->getHandle())); }
  bool viewable(const UWindow* window) const {
    XWindowAttributes a{};
    return xidOf(window) && XGetWindowAttributes(other, xidOf(window), &a) && a.map_state == IsViewable;
  }
  // The window's rectangle on the root window as the server has it.
  URectCoords serverGeometry(const UWindow* window) const {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(other, xidOf(window), &a)) return URectCoords{};
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(other, xidOf(window), DefaultRootWindow(other), 0, 0, &x, &y, &child);
    return URectCoords{x, y, x + a.width, y + a.height};
  }
  // The user, on a connection of its own: presses at the first step, moves through the others
  // 30 ms apart (the server's delays), releases. The press blocks this thread in the sizer's loop,
  // so the user cannot run on it.
  static std::thread dragOnTheDisplay(std::vector<SizerPointerStep> steps) {
    return std::thread([steps] {
      Display* d = XOpenDisplay(nullptr);
      if (!d) return;
      const int screen = DefaultScreen(d);
      XTestFakeMotionEvent(d, screen, steps[0].x, steps[0].y, 0);
      XTestFakeButtonEvent(d, 1, True, 30);
      for (size_t i = 1; i < steps.size(); ++i) XTestFakeMotionEvent(d, screen, steps[i].x, steps[i].y, 30);
      XTestFakeButtonEvent(d, 1, False, 30);
      XSync(d, False);
      XCloseDisplay(d);
    });
  }

  Display* other = nullptr;
  std::unique_ptr<UController> controller;
  UWindowSizer* sizer = nullptr;
};

TEST_F(WindowSizerX11, TheServersGeometryFollowsAScriptedResizeAndMove) {
  struct Case {
    const char* name;
    uint32_t style;
    std::vector<SizerPointerStep> steps;
    URectCoords expected;
  } cases[] = {
      // 3 px inside the bottom-right corner, then 60 by 40 px out.
      {"resize", UWindowSizer::kNoFrame | UWindow::kResizable, {{497, 447}, {512, 457}, {527, 467}, {557, 487}},
       URectCoords{300, 300, 560, 490}},
      // The left edge stops at the minimum width (80).
      {"resize to the minimum", UWindowSizer::kNoFrame | UWindow::kResizable, {{302, 380}, {400, 380}, {480, 380}},
       URectCoords{420, 300, 500, 450}},
      {"move", UWindow::kClientMovable, {{400, 380}, {420, 390}, {450, 410}}, URectCoords{350, 330, 550, 480}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* window = new UDocWindow(URectCoords{300, 300, 500, 450}, c.style, "sized");
    ASSERT_TRUE(window->open());
    ASSERT_TRUE(testing_support::pumpX11Until([&] { return viewable(window); }));
    ASSERT_TRUE(serverGeometry(window).isEqual(URectCoords{300, 300, 500, 450}));
    std::thread user = dragOnTheDisplay(c.steps);
    const bool followed = testing_support::pumpX11Until(
        [&] { return window->getFrame().isEqual(c.expected) && ui::getCapture() == ui::Hwnd(); }, 5000);
    user.join();
    EXPECT_TRUE(followed) << window->getFrame().left << "," << window->getFrame().top << ","
                          << window->getFrame().right << "," << window->getFrame().bottom;
    EXPECT_TRUE(testing_support::pumpX11Until([&] { return serverGeometry(window).isEqual(c.expected); }, 2000))
        << serverGeometry(window).left << "," << serverGeometry(window).top << "," << serverGeometry(window).right
        << "," << serverGeometry(window).bottom;
    EXPECT_EQ(ui::x11::errorCount(), 0u);
    window->close();
    testing_support::pumpX11Until([] { return false; }, 50);
  }
}

}  // namespace
