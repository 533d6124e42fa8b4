// A framework child window inside a window of another X connection, the way the plug-in editor
// lives in its host: what it shows there, and a host that destroys its window under it.
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// clang-format on

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>

#include "framework/ui/windows/UChildWindow.h"
#include "framework/ui/windows/desktop/UDesktop.h"
#include "framework/ui/windows/platform/UController.h"
#include "platform/ui/Window.h"
#include "platform/ui/x11/X11.h"
#include "tests/common/OutsideTools.h"

namespace {

namespace ui = plat::ui;

class ChildInHostX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    VARNIX_REQUIRE(std::getenv("DISPLAY") != nullptr, "no display (the x11 tests run under xvfb-run)");
    // The server resets when its last client leaves (the test before us): it may take a moment.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!(other = XOpenDisplay(nullptr)) && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(ui::init(ui::BackendKind::X11));
    controller = std::make_unique<UController>(UController::kPluginMode);
    ASSERT_FALSE(controller->isQuitting());
    ASSERT_TRUE(UChildWindow::registerChildWindowClass());
  }
  void TearDown() override {
    controller.reset();
    ui::shutdown();
    if (other) XCloseDisplay(other);
  }

  // A mapped top-level window of the other connection, as a host makes for an editor.
  Window makeHost(int width, int height) {
    XSetWindowAttributes a{};
    a.background_pixel = 0x203040;
    const Window host = XCreateWindow(other, DefaultRootWindow(other), 100, 100, static_cast<unsigned>(width),
                                      static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                      CWBackPixel, &a);
    XMapWindow(other, host);
    XSync(other, False);
    return host;
  }
  // Pumps our connection as the editor's idle does, until `done` holds or 3 s have passed.
  bool pumpUntil(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < end) {
      controller->processPendingMessages();
      if (done()) return true;
      ui::sleep(2);
    }
    return false;
  }
  bool viewable(Window xid) {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(other, xid, &attributes) && attributes.map_state == IsViewable;
  }

  Display* other = nullptr;
  std::unique_ptr<UController> controller;
};

TEST_F(ChildInHostX11, AHostThatDestroysItsWindowUnderAnOpenChildCausesNoXErrorAndTheChildClosesCleanly) {
  const Window host = makeHost(400, 300);
  const ui::Hwnd parent = ui::foreignWindow(host);
  ASSERT_TRUE(parent);
  auto* child = new UChildWindow(parent, URect(0, 0, 200, 100), 0, "Editor");
  child->addSubview(new UView(URect(0, 0, 200, 100)));
  const ui::Hwnd hwnd = child->getHandle();
  ASSERT_TRUE(hwnd);
  const auto ours = static_cast<Window>(ui::x11::nativeWindowOf(hwnd));
  ASSERT_NE(ours, 0u);
  ASSERT_TRUE(pumpUntil([&] { return viewable(ours); }));
  UWindowPlane* documents = controller->getDesktop()->getDocumentPlane();
  ASSERT_TRUE(documents->contains(child));

  XDestroyWindow(other, host);
  XSync(other, False);
  ASSERT_TRUE(pumpUntil([&] { return !ui::isWindow(hwnd); }));
  EXPECT_FALSE(child->getHandle()) << "the window forgot its native child";
  EXPECT_FALSE(documents->contains(child)) << "the desktop lists no window without its native child";

  // The host's editor close comes after its window went.
  child->close();
  child->release();
  controller->processPendingMessages();
  ui::x11::sync();
  EXPECT_EQ(ui::x11::errorCount(), 0u);
}

}  // namespace
