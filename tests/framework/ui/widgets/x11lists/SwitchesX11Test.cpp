// An "onoff" switch and a check box under a real pointer: clicks on each, first on the headless
// layer's input timeline and then through XTest on the display, turn them on and off again, and
// both layers agree after every click.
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

#include "framework/ui/graphics/UDIBitmap.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/views/values/UValue.h"
#include "framework/ui/widgets/UCheckBox.h"
#include "framework/ui/widgets/USwitch.h"
#include "framework/ui/windows/UDocWindow.h"
#include "framework/ui/windows/platform/UController.h"
#include "platform/ui/Headless.h"
#include "platform/ui/Window.h"
#include "platform/ui/x11/X11.h"
#include "tests/common/OutsideTools.h"
#include "tests/platform/ui/x11/X11Pump.h"

namespace {

namespace ui = plat::ui;
namespace hl = plat::ui::headless;

// Which control each click hits: 0 the switch, 1 the check box.
constexpr int32_t kSwitchScript[] = {0, 1, 0, 1};

// A document window with a 20 x 10 "onoff" switch at (10, 10) and a check box at (10, 40).
struct SwitchesWindow {
  SwitchesWindow() : window(new UDocWindow(URect(100, 100, 300, 200), 0, "switches")) {
    CmRef<UDIBitmap> strip(new UDIBitmap(UPointCoords{20, 40}, 24, nullptr));
    toggle = new USwitch(URect(10, 10, 11, 11), switchValue.get(), strip.get(), USwitchBase::kOnOff);
    box = new UCheckBox(URect(10, 40, 11, 60), boxValue.get(), "Loop");
    window->addSubview(toggle);
    window->addSubview(box);
    window->open();
  }
  ~SwitchesWindow() { window->close(); }
  // The middle of the control on the screen.
  ui::Point pointOf(int32_t which) const {
    const URect& f = (which == 0 ? static_cast<UView*>(toggle) : box)->getFrame();
    ui::Point p{(f.left + f.right) / 2, (f.top + f.bottom) / 2};
    ui::clientToScreen(window->getHandle(), p);
    return p;
  }
  std::vector<int32_t> numbers() const { return {switchValue->getValue(), boxValue->getValue()}; }
  CmRef<UValue> switchValue{new UValue};
  CmRef<UValue> boxValue{new UValue};
  UDocWindow* window;
  USwitch* toggle;
  UCheckBox* box;
};

// The two values after each click of the script on the headless layer.
std::vector<std::vector<int32_t>> headlessNumbers() {
  std::vector<std::vector<int32_t>> out;
  EXPECT_TRUE(ui::init(ui::BackendKind::Headless));
  UScheme::prepareProcessSchemes();
  {
    auto controller = std::make_unique<UController>(UController::kApplicationMode);
    ui::killTimer(controller->getFrameWindow(), UController::kIdleTimerId);
    {
      SwitchesWindow shown;
      auto drain = [&] {
        ui::Msg m{};
        while (hl::pendingEvents() > 0 || ui::peekMessage(m, ui::Hwnd(), 0, 0, ui::PM_NOREMOVE))
          if (ui::peekMessage(m, ui::Hwnd(), 0, 0, ui::PM_NOREMOVE)) controller->processMessage();
      };
      drain();
      for (const int32_t which : kSwitchScript) {
        hl::click(shown.pointOf(which));
        hl::wait(100);
        drain();
        out.push_back(shown.numbers());
      }
    }
  }
  UScheme::releaseProcessSchemes();
  ui::shutdown();
  return out;
}

TEST(SwitchesX11, ClicksToggleAnOnOffSwitchAndACheckBoxAsOnTheHeadlessLayer) {
  const std::vector<std::vector<int32_t>> expected = headlessNumbers();
  ASSERT_EQ(expected.size(), std::size(kSwitchScript));
  EXPECT_EQ(expected[1], (std::vector<int32_t>{1, 1}));
  EXPECT_EQ(expected[3], (std::vector<int32_t>{0, 0}));

  VARNIX_REQUIRE(std::getenv("DISPLAY") != nullptr, "no display (tools/test runs the x11 tests under xvfb-run)");
  Display* other = nullptr;
  // The server resets when its last client leaves (the test before us): it may take a moment.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (!(other = XOpenDisplay(nullptr)) && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_NE(other, nullptr);
  ASSERT_TRUE(ui::init(ui::BackendKind::X11));
  UScheme::prepareProcessSchemes();
  {
    auto controller = std::make_unique<UController>(UController::kApplicationMode);
    SwitchesWindow shown;
    const auto xid = static_cast<Window>(ui::x11::nativeWindowOf(shown.window->getHandle()));
    ASSERT_TRUE(testing_support::pumpX11Until([&] {
      XWindowAttributes a{};
      return xid && XGetWindowAttributes(other, xid, &a) && a.map_state == IsViewable;
    }));
    for (size_t i = 0; i < std::size(kSwitchScript); ++i) {
      const ui::Point p = shown.pointOf(kSwitchScript[i]);
      XTestFakeMotionEvent(other, DefaultScreen(other), p.x, p.y, 0);
      XTestFakeButtonEvent(other, 1, True, 0);
      XTestFakeButtonEvent(other, 1, False, 0);
      XSync(other, False);
      EXPECT_TRUE(testing_support::pumpX11Until([&] { return shown.numbers() == expected[i]; }))
          << "click " << i << ": " << ::testing::PrintToString(shown.numbers()) << " for "
          << ::testing::PrintToString(expected[i]);
    }
    EXPECT_EQ(ui::x11::errorCount(), 0u);
  }
  UScheme::releaseProcessSchemes();
  ui::shutdown();
  XCloseDisplay(other);
}

}  // namespace
