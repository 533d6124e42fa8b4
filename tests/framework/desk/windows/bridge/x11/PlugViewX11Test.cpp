// The bridge on the X11 back end: a component on a second connection (a plug-in with its own
// toolkit) draws into the window a UPlugView gives it, and a UHostPlugView puts our view into
// another connection's window.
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
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/windows/UChildWindow.h"
#include "framework/ui/windows/UDocWindow.h"
#include "framework/desk/windows/bridge/UHostPlugView.h"
#include "framework/desk/windows/bridge/UPlugView.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/Window.h"
#include "platform/ui/x11/X11.h"
#include "tests/common/OutsideTools.h"
#include "tests/platform/ui/x11/OtherClient.h"

namespace {

namespace ui = plat::ui;

// Pixels are compared as 0xRRGGBB, the form pixelAt returns. The two colours differ, so a reading
// tells which side painted the spot.
constexpr unsigned long kComponentColour = 0xC08040;
constexpr uint32_t kOurColour = 0x3366AA;

// A component of another toolkit: on attach it makes its own window in the parent it is given,
// on its own connection, and fills it.
class OtherToolkitView : public IPluginView {
 public:
  // The display is borrowed: the fixture opens it and closes it in TearDown, after the test body's
  // component is gone.
  explicit OtherToolkitView(Display* display) : display(display) {}
  HRESULT queryInterface(const GUID& iid, void** object) override {
    if (isEqualGUID(iid, IID_IUnknown) || isEqualGUID(iid, IID_IPluginView)) {
      addRef();
      *object = static_cast<IPluginView*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  uint32_t addRef() override { return static_cast<uint32_t>(++refs); }
  // Only counts and never deletes, because the component is a local variable of the test.
  uint32_t release() override { return static_cast<uint32_t>(--refs); }
  HRESULT idle() override { return S_OK; }
  HRESULT onWheel(float) override { return S_OK; }
  HRESULT onKeyDown(int32_t, int32_t, int32_t) override { return S_FALSE; }
  HRESULT onSize(PluginViewRect*) override { return S_OK; }
  // The pointer carries an X window id, not an address. Ids hold across the whole server, so this
  // connection can create a child in a window that another connection made.
  HRESULT attached(void* parent) override {
    parentId = reinterpret_cast<uintptr_t>(parent);
    XSetWindowAttributes a{};
    // The server fills the window with this background itself when it is mapped, so the component
    // needs no expose handling.
    a.background_pixel = kComponentColour;
    own = XCreateWindow(display, static_cast<Window>(reinterpret_cast<uintptr_t>(parent)), 0, 0, 120, 60, 0, CopyFromParent,
                        InputOutput, CopyFromParent, CWBackPixel, &a);
    XMapWindow(display, own);
    // Waits until the server has handled the requests, so the child exists before the caller goes
    // on over its own connection.
    XSync(display, False);
    return S_OK;
  }
  HRESULT removed() override {
    if (own) XDestroyWindow(display, own);
    // Cleared so that a second removal destroys nothing.
    own = 0;
    XSync(display, False);
    wasRemoved = true;
    return S_OK;
  }
  Display* display;
  Window own = 0;
  uintptr_t parentId = 0;
  bool wasRemoved = false;
  int32_t refs = 1;
};

class Filled : public UView {
 public:
  Filled(const URectCoords& frame, uint32_t rgb) : UView(frame), rgb(rgb) {}
  bool draw(const URectCoords& update) override {
    {
      UDrawPort port(*this);
      port.setBrush(UBrush(UColor(rgb)));
      port.fillRect(getSizeRect());
    }
    // Polled by the tests' waits, which run on the same thread as the drawing.
    drawn = true;
    return UView::draw(update);
  }
  uint32_t rgb;
  bool drawn = false;
};

// Reads one pixel, masked to 24 bits. The failure value 0xFFFFFFFF has its top byte set, so it can
// never equal a masked colour.
uint32_t pixelAt(Display* display, Window window, int x, int y) {
  XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
  if (!image) return 0xFFFFFFFFu;
  const auto value = static_cast<uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFFu;
  XDestroyImage(image);
  return value;
}

class BridgeX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    VARNIX_REQUIRE(std::getenv("DISPLAY") != nullptr, "no display (the x11 tests run under xvfb-run)");
    other = x11_test::openDisplayWhenReady();
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(ui::init(ui::BackendKind::X11));
    UScheme::prepareProcessSchemes();
    controller = std::make_unique<UController>(UController::kApplicationMode);
    ASSERT_TRUE(UPlugView::registerWindowClass());
    ASSERT_TRUE(UChildWindow::registerChildWindowClass());
  }
  // Takes down in the reverse order of SetUp. The null check matters because SetUp can stop before
  // the second connection is open.
  void TearDown() override {
    controller.reset();
    UScheme::releaseProcessSchemes();
    ui::shutdown();
    if (other) XCloseDisplay(other);
  }
  // Messages are processed before each check, since the awaited state may only change through
  // them. Gives up with false after three seconds.
  bool pumpUntil(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < end) {
      controller->processPendingMessages();
      if (done()) return true;
      ui::sleep(2);
    }
    return false;
  }

  Display* other = nullptr;
  std::unique_ptr<UController> controller;
};

TEST_F(BridgeX11, AComponentOnAnotherConnectionDrawsIntoThePlugViewsWindowAndWeReadItBack) {
  auto* window = new UDocWindow(URectCoords{100, 100, 420, 300}, 0, "Host");
  ASSERT_TRUE(window->open());
  auto* backdrop = new Filled(URectCoords{0, 0, 320, 200}, kOurColour);
  window->addSubview(backdrop);
  OtherToolkitView component(other);
  component.addRef();
  auto* view = new UPlugView(URectCoords{40, 30, 240, 130}, "Plug", &component);
  // The view is 200 by 100, while the component's own window covers only 120 by 60 from its top
  // left corner.
  window->addSubview(view);
  ASSERT_TRUE(view->getChildWindow());
  const auto given = static_cast<Window>(component.parentId);
  ASSERT_NE(given, 0u);
  EXPECT_EQ(given, static_cast<Window>(ui::x11::nativeWindowOf(view->getChildWindow())));
  ASSERT_NE(component.own, 0u);

  Display* ours = ui::x11::connection();
  ASSERT_NE(ours, nullptr);
  const auto top = static_cast<Window>(ui::x11::nativeWindowOf(window->getHandle()));
  ASSERT_NE(top, 0u);
  XWindowAttributes attributes{};
  // A window is viewable only when it and all its ancestors are mapped; reading pixels from it
  // earlier would be an X error.
  ASSERT_TRUE(pumpUntil([&] {
    ui::x11::sync();
    return backdrop->drawn && XGetWindowAttributes(ours, given, &attributes) && attributes.map_state == IsViewable;
  }));
  // The two connections have no common order, so each needs its own round trip before pixels are
  // read.
  XSync(other, False);
  ui::x11::sync();
  // The component's pixels in the window it was given, and around them what we draw.
  EXPECT_EQ(pixelAt(ours, given, 10, 10), kComponentColour);
  // Window point 100,60 is 60,30 inside the view, which still lies within the component's 120 by
  // 60.
  EXPECT_EQ(pixelAt(ours, top, 40 + 60, 30 + 30), kComponentColour) << "inside our window too";
  EXPECT_EQ(pixelAt(ours, top, 10, 10), kOurColour);

  // The component takes the keyboard focus as its toolkit does on a click: the view becomes the
  // focus view of its window.
  auto* field = new Filled(URectCoords{0, 160, 50, 190}, 0x808080);
  window->addSubview(field);
  // Focus starts on another view, so the wait below cannot succeed without a real change.
  window->setFocusView(field);
  // The request goes out on the component's connection, so our side learns of it only through
  // events, hence the pumping below.
  XSetInputFocus(other, component.own, RevertToParent, CurrentTime);
  XSync(other, False);
  EXPECT_TRUE(pumpUntil([&] { return window->getFocusView() == view; }));

  window->close();
  controller->processPendingMessages();
  EXPECT_TRUE(component.wasRemoved);
  // X errors arrive asynchronously; the round trip brings in outstanding ones before the count is
  // read.
  ui::x11::sync();
  EXPECT_EQ(ui::x11::errorCount(), 0u);
}

TEST_F(BridgeX11, AHostPlugViewAttachedToAnotherConnectionsWindowPaintsOurViewThere) {
  XSetWindowAttributes a{};
  a.background_pixel = 0x202020;
  const Window host = XCreateWindow(other, DefaultRootWindow(other), 200, 200, 300, 200, 0, CopyFromParent, InputOutput,
                                    CopyFromParent, CWBackPixel, &a);
  XMapWindow(other, host);
  // The host window must exist on the server before our connection uses its id.
  XSync(other, False);

  auto* content = new Filled(URectCoords{0, 0, 160, 90}, kOurColour);
  auto* wrapper = new UHostPlugView(content);
  ASSERT_EQ(wrapper->attached(reinterpret_cast<void*>(static_cast<uintptr_t>(host))), S_OK);
  ASSERT_NE(wrapper->getChildWindow(), nullptr);
  ASSERT_TRUE(pumpUntil([&] { return content->drawn; }));
  controller->processPendingMessages();
  ui::x11::sync();
  XSync(other, False);
  EXPECT_EQ(pixelAt(other, host, 5, 5), kOurColour);
  // The content is 160 by 90, so this point is near its far corner, while 250,150 lies outside it
  // but within the 300 by 200 host.
  EXPECT_EQ(pixelAt(other, host, 150, 80), kOurColour);
  EXPECT_EQ(pixelAt(other, host, 250, 150), 0x202020u) << "beyond our view the host's own background";

  // Removal comes before the host window is destroyed, because destroying a window also destroys
  // its children, and later requests on ours would then count as errors.
  EXPECT_EQ(wrapper->removed(), S_OK);
  controller->processPendingMessages();
  wrapper->release();
  XDestroyWindow(other, host);
  XSync(other, False);
  ui::x11::sync();
  EXPECT_EQ(ui::x11::errorCount(), 0u);
}

}  // namespace
