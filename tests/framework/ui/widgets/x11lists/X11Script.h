// What the widget tests under a real pointer share: a script run on the headless layer with a
// controller on its input timeline, and the display side (a second connection that waits for the
// window to show and clicks through XTest).
#pragma once

// GoogleTest before Xlib, whose macros (None, Bool, Status) would rename its templates.
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
// clang-format on

#include <chrono>
#include <memory>
#include <thread>

#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/Headless.h"
#include "platform/ui/Window.h"
#include "platform/ui/x11/X11.h"
#include "tests/platform/ui/x11/X11Pump.h"

namespace x11_script {

// The headless layer with the schemes and a controller whose idle passes only drain() runs.
struct HeadlessSession {
  HeadlessSession() {
    EXPECT_TRUE(plat::ui::init(plat::ui::BackendKind::Headless));
    UScheme::prepareProcessSchemes();
    controller = std::make_unique<UController>(UController::kApplicationMode);
    plat::ui::killTimer(controller->getFrameWindow(), UController::kIdleTimerId);
  }
  ~HeadlessSession() {
    controller.reset();
    UScheme::releaseProcessSchemes();
    plat::ui::shutdown();
  }
  HeadlessSession(const HeadlessSession&) = delete;
  HeadlessSession& operator=(const HeadlessSession&) = delete;
  // Pumps until the timeline is used up and the queue is empty.
  void drain() {
    plat::ui::Msg m{};
    while (plat::ui::headless::pendingEvents() > 0 || plat::ui::peekMessage(m, plat::ui::Hwnd(), 0, 0, plat::ui::PM_NOREMOVE))
      if (plat::ui::peekMessage(m, plat::ui::Hwnd(), 0, 0, plat::ui::PM_NOREMOVE)) controller->processMessage();
  }
  std::unique_ptr<UController> controller;
};

// A second connection to the display; the server resets when its last client leaves (the test
// before us), so it may take a moment. Null when none came.
inline Display* openOtherDisplay() {
  Display* other = nullptr;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!(other = XOpenDisplay(nullptr)) && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return other;
}

// Whether the window of the handle became viewable on the display.
inline bool waitViewable(Display* other, plat::ui::Hwnd handle) {
  const auto xid = static_cast<Window>(plat::ui::x11::nativeWindowOf(handle));
  return testing_support::pumpX11Until([&] {
    XWindowAttributes a{};
    return xid && XGetWindowAttributes(other, xid, &a) && a.map_state == IsViewable;
  });
}

// The X11 back end with the schemes and a controller, and a second connection to the display for
// XTest; `ready` tells whether both came up.
struct DisplaySession {
  DisplaySession() {
    other = openOtherDisplay();
    if (!other || !plat::ui::init(plat::ui::BackendKind::X11)) return;
    ready = true;
    UScheme::prepareProcessSchemes();
    controller = std::make_unique<UController>(UController::kApplicationMode);
  }
  ~DisplaySession() {
    if (ready) {
      controller.reset();
      UScheme::releaseProcessSchemes();
      plat::ui::shutdown();
    }
    if (other) XCloseDisplay(other);
  }
  DisplaySession(const DisplaySession&) = delete;
  DisplaySession& operator=(const DisplaySession&) = delete;
  Display* other = nullptr;
  bool ready = false;
  std::unique_ptr<UController> controller;
};

// A left click at the screen point.
inline void clickAt(Display* other, plat::ui::Point p) {
  XTestFakeMotionEvent(other, DefaultScreen(other), p.x, p.y, 0);
  XTestFakeButtonEvent(other, 1, True, 0);
  XTestFakeButtonEvent(other, 1, False, 0);
  XSync(other, False);
}

}  // namespace x11_script
