// The controls under a real pointer on the display: a right click in a document window hands the
// context menu's items to the popup, a tool tip maps once the pointer rests on its view, a
// drag turns a knob whose window then repaints it, and clicks toggle an "onoff" switch.
// GoogleTest before Xlib, whose macros (None, Bool, Status) would rename its templates.
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xutil.h>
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
#include "framework/ui/windows/controls/UContextMenu.h"
#include "framework/ui/windows/controls/UKnob.h"
#include "framework/ui/windows/controls/UToolTipCollection.h"
#include "framework/ui/views/tree/UView.h"
#include "framework/ui/views/values/UValue.h"
#include "framework/ui/widgets/USwitch.h"
#include "framework/ui/windows/UDocWindow.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Window.h"
#include "tests/common/commands/LastPopupItems.h"
#include "tests/platform/ui/x11/X11Pump.h"
#include "platform/ui/x11/X11.h"
#include "tests/common/OutsideTools.h"
#include "tests/platform/ui/x11/OtherClient.h"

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

// A knob that counts its paints and tells whether its drag loop runs.
class CountingKnob final : public UKnob {
 public:
  CountingKnob(const URectCoords& frame, int32_t initial) : UKnob(frame, 0, initial, 0, 100) {}
  bool draw(const URectCoords& update) override {
    ++draws;
    return UKnob::draw(update);
  }
  bool mouseDown(const UPointCoords& where) override {
    dragging = true;
    const bool taken = UKnob::mouseDown(where);
    dragging = false;
    return taken;
  }
  int32_t draws = 0;
  bool dragging = false;
};

// Runs one step of a drag at each idle pass while the knob's loop polls.
class KnobDragSteps final : public CmObject {
 public:
  CM_CLASS_NAME_OPERATIONS(KnobDragSteps, CmObject)
  CmObject* clone() const override { return nullptr; }
  int32_t handleMessage(FMessage& message) override {
    if (message.isMessage("Idle") && knob->dragging && next < steps.size()) steps[next++]();
    return 0;
  }
  CountingKnob* knob = nullptr;
  std::vector<std::function<void()>> steps;
  size_t next = 0;
};

class ControlsX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    VARNIX_REQUIRE(std::getenv("DISPLAY") != nullptr, "no display (tools/test runs the x11 tests under xvfb-run)");
    other = x11_test::openDisplayWhenReady();
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(ui::init(ui::BackendKind::X11));
    controller = std::make_unique<UController>(UController::kApplicationMode);
  }
  void TearDown() override {
    UKnob::setKnobMode(UKnob::kCircular);
    ui::setPopupListener(nullptr);
    controller.reset();
    ui::shutdown();
    if (other) XCloseDisplay(other);
  }
  // Gets and dispatches what comes until `done` holds or 3 s have passed.
  static bool pumpUntil(const std::function<bool()>& done) { return testing_support::pumpX11Until(done); }
  // Read from the other connection; a layer window gets its X window when it first shows.
  bool viewable(ui::Hwnd hwnd) const {
    const auto xid = static_cast<Window>(plat::ui::x11::nativeWindowOf(hwnd));
    XWindowAttributes a{};
    return xid && XGetWindowAttributes(other, xid, &a) && a.map_state == IsViewable;
  }
  void pointerAt(int32_t x, int32_t y) {
    XTestFakeMotionEvent(other, DefaultScreen(other), x, y, 0);
    XSync(other, False);
  }
  void button(unsigned int which, bool down) {
    XTestFakeButtonEvent(other, which, down ? True : False, 0);
    XSync(other, False);
  }
  // The pixels of a rectangle of the layer window, read through the other connection.
  std::vector<unsigned long> pixels(ui::Hwnd hwnd, int32_t x, int32_t y, int32_t w, int32_t h) const {
    std::vector<unsigned long> out;
    const auto xid = static_cast<Window>(plat::ui::x11::nativeWindowOf(hwnd));
    XImage* image = XGetImage(other, xid, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h), AllPlanes, ZPixmap);
    if (!image) return out;
    for (int32_t j = 0; j < h; ++j)
      for (int32_t i = 0; i < w; ++i) out.push_back(XGetPixel(image, i, j) & 0xFFFFFF);
    XDestroyImage(image);
    return out;
  }
  // Both sent before the press is dispatched: a press loop finds the button up at once.
  void clickAt(int32_t x, int32_t y) {
    pointerAt(x, y);
    button(1, true);
    button(1, false);
  }

  Display* other = nullptr;
  std::unique_ptr<UController> controller;
};

TEST_F(ControlsX11, ARightClickHandsTheContextMenusItemsToThePopup) {
  auto* window = new UDocWindow(URect(100, 100, 400, 300), 0, "controls");
  ASSERT_TRUE(window->open());
  const ui::Hwnd hwnd = window->getHandle();
  auto* outer = new MenuContributor(URect(10, 10, 290, 190), {"Zoom"});
  window->addSubview(outer);
  outer->addSubview(new MenuContributor(URect(10, 10, 110, 110), {"Cut", "Copy"}));
  ASSERT_TRUE(pumpUntil([&] { return viewable(hwnd); }));
  // The client area's corner on the screen: the window manager may have placed the frame.
  ui::Point corner{0, 0};
  ui::clientToScreen(hwnd, corner);
  // The popup's grab ends as soon as it has shown.
  bool popped = false;
  ui::setPopupListener([&popped](ui::Hwnd) {
    popped = true;
    ui::endMenu();
  });
  pointerAt(corner.x + 50, corner.y + 50);
  // Held while the popup opens: a popup of a right press ends at the button's release.
  button(3, true);
  EXPECT_TRUE(pumpUntil([&] { return popped; }));
  button(3, false);
  EXPECT_EQ(command_test::lastPopupItems(), (std::vector<std::string>{"Cut", "Copy", "~-~", "Zoom"}));
  EXPECT_EQ(ui::x11::errorCount(), 0u);
  window->close();
}

TEST_F(ControlsX11, AToolTipMapsAfterThePointerRestsOnItsView) {
  auto* window = new UDocWindow(URect(100, 100, 400, 300), 0, "tips");
  ASSERT_TRUE(window->open());
  const ui::Hwnd hwnd = window->getHandle();
  const ui::Hwnd tooltip = window->getTooltipHandle();
  ASSERT_TRUE(tooltip);
  auto* volume = new UView(URect(20, 20, 120, 60));
  volume->setHelpText("Master\nvolume");
  window->addSubview(volume);
  ASSERT_TRUE(pumpUntil([&] { return viewable(hwnd); }));
  ui::Point corner{0, 0};
  ui::clientToScreen(hwnd, corner);
  // The idle pass's mouse tracking registers the tool; the next move starts the hover.
  pointerAt(corner.x + 40, corner.y + 30);
  ASSERT_TRUE(pumpUntil([&] { return UToolTipCollection::instance().getCurrentView() == volume; }));
  pointerAt(corner.x + 41, corner.y + 30);
  EXPECT_TRUE(pumpUntil([&] { return viewable(tooltip); }));
  EXPECT_EQ(ui::tooltipState(tooltip).text, "Master,volume");
  EXPECT_EQ(ui::x11::errorCount(), 0u);
  window->close();
}

TEST_F(ControlsX11, ADragTurnsAKnobAndItsWindowRepaintsIt) {
  UKnob::setKnobMode(UKnob::kLinear);
  auto* window = new UDocWindow(URect(100, 100, 300, 220), 0, "knob");
  ASSERT_TRUE(window->open());
  const ui::Hwnd hwnd = window->getHandle();
  auto* knob = new CountingKnob(URect(20, 20, 80, 80), 0);
  window->addSubview(knob);
  ASSERT_TRUE(pumpUntil([&] { return viewable(hwnd) && knob->draws > 0; }));
  // The paint reaches the server before it is read back.
  testing_support::pumpX11Until([] { return false; }, 100);
  const std::vector<unsigned long> before = pixels(hwnd, 20, 20, 60, 60);
  ASSERT_FALSE(before.empty());
  const int32_t drawsBefore = knob->draws;

  ui::Point corner{0, 0};
  ui::clientToScreen(hwnd, corner);
  const int32_t cx = corner.x + 50, cy = corner.y + 50;
  // Linear mode: 200 pixels to the right cover the range; 100 turn it half way.
  KnobDragSteps steps;
  steps.knob = knob;
  for (int32_t i = 1; i <= 5; ++i) steps.steps.emplace_back([&, i] { pointerAt(cx + 20 * i, cy); });
  steps.steps.emplace_back([&] { button(1, false); });
  controller->addIdleReceiver(&steps);
  pointerAt(cx, cy);
  button(1, true);
  const bool released = pumpUntil([&] { return steps.next == steps.steps.size() && !knob->dragging; });
  controller->removeIdleReceiver(&steps);
  if (!released) button(1, false);
  ASSERT_TRUE(released);
  EXPECT_EQ(knob->getValue()->getValue(), 50);

  ASSERT_TRUE(pumpUntil([&] { return knob->draws > drawsBefore; }));
  testing_support::pumpX11Until([] { return false; }, 100);
  EXPECT_NE(pixels(hwnd, 20, 20, 60, 60), before);
  EXPECT_EQ(ui::x11::errorCount(), 0u);
  window->close();
}

TEST_F(ControlsX11, ClicksToggleAnOnOffSwitch) {
  auto* window = new UDocWindow(URect(100, 100, 400, 300), 0, "switches");
  ASSERT_TRUE(window->open());
  const ui::Hwnd hwnd = window->getHandle();
  CmRef<UValue> value(new UValue);
  window->addSubview(new USwitch(URect(20, 20, 60, 40), value.get(), nullptr, USwitchBase::kOnOff));
  ASSERT_TRUE(pumpUntil([&] { return viewable(hwnd); }));
  ui::Point corner{0, 0};
  ui::clientToScreen(hwnd, corner);
  clickAt(corner.x + 30, corner.y + 30);
  EXPECT_TRUE(pumpUntil([&] { return value->getValue() == 1; }));
  clickAt(corner.x + 30, corner.y + 30);
  EXPECT_TRUE(pumpUntil([&] { return value->getValue() == 0; }));
  EXPECT_EQ(ui::x11::errorCount(), 0u);
  window->close();
}

}  // namespace
