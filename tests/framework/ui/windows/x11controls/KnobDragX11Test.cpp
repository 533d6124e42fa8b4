// A knob under a real pointer on the display: an XTest drag from another connection turns it,
// and its window repaints what changed.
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
#include <thread>
#include <vector>

#include "framework/core/FMessage.h"
#include "framework/ui/views/controls/UKnob.h"
#include "framework/ui/views/values/UValue.h"
#include "framework/ui/windows/UDocWindow.h"
#include "framework/ui/windows/platform/UController.h"
#include "platform/ui/Window.h"
#include "platform/ui/x11/X11.h"
#include "tests/common/OutsideTools.h"
#include "tests/platform/ui/x11/X11Pump.h"

namespace {

namespace ui = plat::ui;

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

// Runs one step of the drag at each idle pass while the knob's loop polls.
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

class KnobDragX11 : public ::testing::Test {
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
    UKnob::setKnobMode(UKnob::kLinear);
  }
  void TearDown() override {
    UKnob::setKnobMode(UKnob::kCircular);
    controller.reset();
    ui::shutdown();
    if (other) XCloseDisplay(other);
  }
  void pointerAt(int32_t x, int32_t y) {
    XTestFakeMotionEvent(other, DefaultScreen(other), x, y, 0);
    XSync(other, False);
  }
  void button(bool down) {
    XTestFakeButtonEvent(other, 1, down ? True : False, 0);
    XSync(other, False);
  }
  bool viewable(Window xid) const {
    XWindowAttributes a{};
    return xid && XGetWindowAttributes(other, xid, &a) && a.map_state == IsViewable;
  }
  // The pixels of a rectangle of the window, read through the other connection.
  std::vector<unsigned long> pixels(Window xid, int32_t x, int32_t y, int32_t w, int32_t h) const {
    std::vector<unsigned long> out;
    XImage* image = XGetImage(other, xid, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h), AllPlanes, ZPixmap);
    if (!image) return out;
    for (int32_t j = 0; j < h; ++j)
      for (int32_t i = 0; i < w; ++i) out.push_back(XGetPixel(image, i, j) & 0xFFFFFF);
    XDestroyImage(image);
    return out;
  }

  Display* other = nullptr;
  std::unique_ptr<UController> controller;
};

TEST_F(KnobDragX11, ADragTurnsTheKnobAndTheWindowRepaintsIt) {
  auto* window = new UDocWindow(URect(100, 100, 300, 220), 0, "knob");
  ASSERT_TRUE(window->open());
  const ui::Hwnd hwnd = window->getHandle();
  auto* knob = new CountingKnob(URect(20, 20, 80, 80), 0);
  window->addSubview(knob);
  const auto xid = static_cast<Window>(ui::x11::nativeWindowOf(hwnd));
  ASSERT_TRUE(testing_support::pumpX11Until([&] { return viewable(xid) && knob->draws > 0; }));
  // The paint reaches the server before it is read back.
  testing_support::pumpX11Until([] { return false; }, 100);
  const std::vector<unsigned long> before = pixels(xid, 20, 20, 60, 60);
  ASSERT_FALSE(before.empty());
  const int32_t drawsBefore = knob->draws;

  ui::Point corner{0, 0};
  ui::clientToScreen(hwnd, corner);
  const int32_t cx = corner.x + 50, cy = corner.y + 50;
  // Linear mode: 200 pixels to the right cover the range; 100 turn it half way.
  KnobDragSteps steps;
  steps.knob = knob;
  for (int32_t i = 1; i <= 5; ++i) steps.steps.emplace_back([&, i] { pointerAt(cx + 20 * i, cy); });
  steps.steps.emplace_back([&] { button(false); });
  controller->addIdleReceiver(&steps);
  pointerAt(cx, cy);
  button(true);
  const bool released = testing_support::pumpX11Until([&] { return steps.next == steps.steps.size() && !knob->dragging; });
  controller->removeIdleReceiver(&steps);
  if (!released) button(false);
  ASSERT_TRUE(released);
  EXPECT_EQ(knob->getValue()->getValue(), 50);

  ASSERT_TRUE(testing_support::pumpX11Until([&] { return knob->draws > drawsBefore; }));
  testing_support::pumpX11Until([] { return false; }, 100);
  EXPECT_NE(pixels(xid, 20, 20, 60, 60), before);
  EXPECT_EQ(ui::x11::errorCount(), 0u);
  window->close();
}

}  // namespace
