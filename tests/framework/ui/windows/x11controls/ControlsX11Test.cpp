// The controls under a real pointer on the display: a right click hands the context menu's items
// to the popup.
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
#include <string>
#include <thread>
#include <vector>

#include "framework/app/UMenu.h"
#include "framework/core/FMessage.h"
#include "framework/ui/views/controls/UContextMenu.h"
#include "framework/ui/views/tree/UView.h"
#include "framework/ui/windows/UWindow.h"
#include "framework/ui/windows/platform/UController.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Window.h"
#include "platform/ui/x11/X11.h"
#include "tests/common/OutsideTools.h"

namespace {

namespace ui = plat::ui;

// Adds its items to the context menu it is asked for.
class MenuContributor final : public UView {
 public:
  MenuContributor(URectCoords frame, std::vector<std::string> items) : UView(frame), items(std::move(items)) {}
  int32_t handleMessage(FMessage& message) override {
    auto* menu = message.isMessage("ContextMenu") ? dynamic_cast<UContextMenu*>(message.getObject("ContextMenu")) : nullptr;
    if (!menu) return UView::handleMessage(message);
    for (const std::string& title : items) menu->addItem(title.c_str(), 0, nullptr);
    return 0;
  }
  std::vector<std::string> items;
};

UWindow* clickedWindow = nullptr;

// A right press opens the window's context menu for the view under it.
intptr_t hostProc(ui::Hwnd h, uint32_t msg, uintptr_t w, intptr_t l) {
  if (msg == ui::WM_RBUTTONDOWN && clickedWindow) {
    const UPointCoords where{ui::getXLParam(l), ui::getYLParam(l)};
    UView* view = clickedWindow->findViewAt(where, true);
    auto* menu = new UContextMenu("Popup Menu", clickedWindow);
    menu->popup(view, true);
    menu->release();
    return 0;
  }
  return ui::defWindowProc(h, msg, w, l);
}

class ControlsX11 : public ::testing::Test {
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
    ui::WindowClass hostClass;
    hostClass.name = "ControlsX11Host";
    hostClass.proc = &hostProc;
    ASSERT_TRUE(ui::registerClass(hostClass));
  }
  void TearDown() override {
    ui::setPopupListener(nullptr);
    clickedWindow = nullptr;
    controller.reset();
    ui::shutdown();
    if (other) XCloseDisplay(other);
  }
  // Gets and dispatches what comes until `done` holds or 3 s have passed.
  static bool pumpUntil(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < end) {
      ui::Msg msg;
      bool any = false;
      while (ui::peekMessage(msg, ui::Hwnd(), 0, 0, ui::PM_REMOVE)) {
        any = true;
        ui::translateMessage(msg);
        ui::dispatchMessage(msg);
        if (done()) return true;
      }
      if (done()) return true;
      if (!any) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
  }
  bool viewable(ui::Hwnd hwnd) const {
    XWindowAttributes a{};
    return XGetWindowAttributes(other, static_cast<Window>(plat::ui::x11::nativeWindowOf(hwnd)), &a) &&
           a.map_state == IsViewable;
  }
  void pointerAt(int32_t x, int32_t y) {
    XTestFakeMotionEvent(other, DefaultScreen(other), x, y, 0);
    XSync(other, False);
  }
  void button(unsigned int which, bool down) {
    XTestFakeButtonEvent(other, which, down ? True : False, 0);
    XSync(other, False);
  }

  Display* other = nullptr;
  std::unique_ptr<UController> controller;
};

TEST_F(ControlsX11, ARightClickHandsTheContextMenusItemsToThePopup) {
  auto* window = new UWindow(URect(100, 100, 400, 300));
  const ui::Hwnd hwnd = ui::createWindowEx(0, "ControlsX11Host", "controls", ui::WS_POPUP, 100, 100, 300, 200, ui::Hwnd());
  ui::showWindow(hwnd, ui::SW_SHOW);
  window->setHandle(hwnd);
  auto* outer = new MenuContributor(URect(10, 10, 290, 190), {"Zoom"});
  window->addSubview(outer);
  outer->addSubview(new MenuContributor(URect(10, 10, 110, 110), {"Cut", "Copy"}));
  clickedWindow = window;
  ASSERT_TRUE(pumpUntil([&] { return viewable(hwnd); }));
  // The popup's grab ends as soon as it has shown.
  bool popped = false;
  ui::setPopupListener([&popped](ui::Hwnd) {
    popped = true;
    ui::endMenu();
  });
  pointerAt(150, 150);
  button(3, true);
  button(3, false);
  EXPECT_TRUE(pumpUntil([&] { return popped; }));
  EXPECT_EQ(UMenu::getLastPopupItems(), (std::vector<std::string>{"Cut", "Copy", "~-~", "Zoom"}));
  EXPECT_EQ(ui::x11::errorCount(), 0u);
  window->release();
  ui::destroyWindow(hwnd);
}

}  // namespace
