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

#include "framework/ui/graphics/UBrush.h"
#include "framework/ui/graphics/UColor.h"
#include "framework/ui/graphics/UDrawPort.h"
#include "framework/ui/windows/UChildWindow.h"
#include "framework/ui/windows/desktop/UDesktop.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/Headless.h"
#include "platform/ui/Surface.h"
#include "platform/ui/Window.h"
#include "platform/ui/x11/X11.h"
#include "tests/common/OutsideTools.h"
#include "tests/platform/ui/x11/OtherClient.h"

namespace {

namespace ui = plat::ui;

constexpr int32_t kPageWidth = 240;
constexpr int32_t kPageHeight = 120;

// Three bands and a line of text, drawn as a page draws; it notes that it was drawn.
class BandsView : public UView {
 public:
  explicit BandsView(bool& drawn) : UView(URectCoords{0, 0, kPageWidth, kPageHeight}), drawn(drawn) {}
  bool draw(const URectCoords&) override {
    UDrawPort port(*this);
    const uint32_t colours[3] = {0xC04020u, 0x40A060u, 0x3050D0u};
    for (int32_t i = 0; i < 3; ++i) {
      port.setBrush(UBrush(UColor(colours[i])));
      port.fillRect(URectCoords{0, i * kPageHeight / 3, kPageWidth, (i + 1) * kPageHeight / 3});
    }
    port.drawTextInRect("Child in a host", URectCoords{0, 0, kPageWidth, kPageHeight}, 0, 0);
    drawn = true;
    return true;
  }

 private:
  bool& drawn;
};

// The page in a child window of a pretend host on the headless back end, as its capture shows it.
ui::Surface headlessCapture() {
  ui::Surface shown;
  if (!ui::init(ui::BackendKind::Headless)) return shown;
  {
    UController controller(UController::kPluginMode);
    UChildWindow::registerChildWindowClass();
    const ui::Hwnd host = ui::headless::hostWindow(ui::Rect{100, 100, 100 + kPageWidth, 100 + kPageHeight}, "HostFrame");
    bool drawn = false;
    auto* child = new UChildWindow(host, URectCoords{0, 0, kPageWidth, kPageHeight}, 0, "Page");
    child->addSubview(new BandsView(drawn));
    for (int i = 0; i < 100 && !drawn; ++i) controller.processPendingMessages();
    controller.processPendingMessages();
    if (drawn) shown = ui::headless::capture(child->getHandle());
    child->close();
  }
  ui::shutdown();
  return shown;
}

class ChildInHostX11 : public ::testing::Test {
 protected:
  // Before any test starts the X11 back end: one layer runs at a time.
  static void SetUpTestSuite() { reference() = headlessCapture(); }
  static ui::Surface& reference() {
    static ui::Surface shown;
    return shown;
  }
  void SetUp() override {
    VARNIX_REQUIRE(std::getenv("DISPLAY") != nullptr, "no display (the x11 tests run under xvfb-run)");
    other = x11_test::openDisplayWhenReady();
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

  // What the other connection sees in its window.
  ui::Surface hostContent(Window host, int32_t width, int32_t height) {
    ui::Surface out(width, height);
    XSync(other, False);
    XImage* image = XGetImage(other, host, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!image) return ui::Surface();
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x) out.setValue(x, y, out.encode(static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFFu));
    XDestroyImage(image);
    return out;
  }

  Display* other = nullptr;
  std::unique_ptr<UController> controller;
};

TEST_F(ChildInHostX11, TheChildInsideAnotherConnectionsWindowPaintsWhatTheHeadlessCaptureShows) {
  const Window host = makeHost(kPageWidth, kPageHeight);
  bool drawn = false;
  auto* child = new UChildWindow(ui::foreignWindow(host), URectCoords{0, 0, kPageWidth, kPageHeight}, 0, "Page");
  child->addSubview(new BandsView(drawn));
  const auto ours = static_cast<Window>(ui::x11::nativeWindowOf(child->getHandle()));
  ASSERT_NE(ours, 0u);
  ASSERT_TRUE(pumpUntil([&] { return viewable(ours) && drawn; }));
  controller->processPendingMessages();
  ui::x11::sync();
  const ui::Surface shown = hostContent(host, kPageWidth, kPageHeight);
  const ui::Surface& expected = reference();
  ASSERT_FALSE(expected.isEmpty()) << "the headless capture";
  ASSERT_EQ(shown.width(), expected.width());
  ASSERT_EQ(shown.height(), expected.height());
  int32_t differing = 0;
  for (int32_t y = 0; y < kPageHeight; ++y)
    for (int32_t x = 0; x < kPageWidth; ++x) differing += shown.rgbAt(x, y) != expected.rgbAt(x, y);
  EXPECT_EQ(differing, 0) << "of " << kPageWidth * kPageHeight << " pixels";
  child->close();
  EXPECT_EQ(ui::x11::errorCount(), 0u);
}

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

  // The host's editor close comes after its window went: nothing native is left to close, and
  // the window's owner lets go of it.
  child->close();
  child->release();
  controller->processPendingMessages();
  ui::x11::sync();
  EXPECT_EQ(ui::x11::errorCount(), 0u);
}

}  // namespace
