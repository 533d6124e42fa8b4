// A window's view tree painted the way the native window class will paint it (a screen on the
// paint context, the shared offscreen as the window's device, ports, one block transfer, the
// kept device's clip marked stale) against the same tree drawn straight onto a bitmap.
#include <gtest/gtest.h>

#include "framework/ui/graphics/UBitmap.h"
#include "framework/ui/graphics/UDrawPort.h"
#include "framework/ui/graphics/UScreen.h"
#include "framework/ui/windows/UWindow.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Headless.h"
#include "platform/ui/Window.h"

namespace {

namespace ui = plat::ui;

class FilledView : public UView {
 public:
  FilledView(const URectCoords& frame, uint32_t rgb) : UView(frame), color(rgb) {}
  bool draw(const URectCoords& update) override {
    {
      UDrawPort port(*this);
      port.setBrush(UBrush(UColor(color)));
      port.fillRect(getSizeRect());
      port.setPenColor(0);
      port.frameRect(getSizeRect());
    }
    return UView::draw(update);
  }

 private:
  uint32_t color;
};

void buildTree(UWindow& root) {
  root.setFrame(URect(0, 0, 60, 40), false);
  auto* panel = new FilledView(URectCoords{5, 5, 45, 35}, 0x3060A0);
  panel->addSubview(new FilledView(URectCoords{10, 10, 60, 20}, 0xE0C040));  // reaches past its parent
  root.addSubview(panel);
  root.addSubview(new FilledView(URectCoords{40, 2, 58, 38}, 0x40A040));
}

struct Painted {
  UWindow root;
  UDrawDevice* kept = nullptr;
};

intptr_t paintProc(ui::Hwnd hwnd, uint32_t msg, uintptr_t w, intptr_t l) {
  auto* painted = reinterpret_cast<Painted*>(ui::getWindowLong(hwnd, ui::GWL_USERDATA));
  if (msg != ui::WM_PAINT || !painted) return ui::defWindowProc(hwnd, msg, w, l);
  ui::PaintStruct ps;
  const ui::Hdc hdc = ui::beginPaint(hwnd, ps);
  UWindow& root = painted->root;
  UDrawDevice* kept = root.getDeviceField();
  const URectCoords area{ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right, ps.rcPaint.bottom};
  auto* screen = new UScreen(root, hdc);
  auto* offscreen = new UOffscreen(root, area);
  const bool buffered = offscreen->ensureContext();
  EXPECT_TRUE(buffered);
  static_cast<UPhysicalDrawDevice*>(root.getDeviceField())->setClipRect(area);
  {
    UDrawPort background(root);
    background.setBrush(UBrush(1));
    background.fillRect(area);
  }
  root.draw(area);
  if (buffered) offscreen->copyTo(screen, nullptr, 0);
  offscreen->release();
  screen->release();
  ui::endPaint(hwnd, ps);
  root.setDeviceField(kept);
  if (auto* device = dynamic_cast<UPhysicalDrawDevice*>(kept)) device->markClipStale();
  return 0;
}

TEST(WindowPaint, ATreePaintedThroughTheSharedOffscreenEqualsItDrawnDirectly) {
  ASSERT_TRUE(ui::init(ui::BackendKind::Headless));
  UOffscreen::createSharedBitmap();
  {
    ui::WindowClass windowClass;
    windowClass.name = "PaintTestWindow";
    windowClass.proc = &paintProc;
    ASSERT_TRUE(ui::registerClass(windowClass));
    const ui::Hwnd hwnd = ui::createWindowEx(0, "PaintTestWindow", "", ui::WS_POPUP, 0, 0, 60, 40, {}, 0);
    Painted painted;
    buildTree(painted.root);
    painted.root.setHandle(hwnd);
    ui::setWindowLong(hwnd, ui::GWL_USERDATA, reinterpret_cast<intptr_t>(&painted));
    // The window's own device, kept across the paint.
    auto* kept = new UScreen(painted.root, {});
    kept->fillRect(URectCoords{0, 0, 1, 1});
    ui::showWindow(hwnd, ui::SW_SHOW);
    ui::updateWindow(hwnd);
    const ui::Surface shown = ui::headless::capture(hwnd);
    EXPECT_EQ(painted.root.getDeviceField(), kept);
    EXPECT_TRUE(kept->getCache().appliedClip.isEqual(URectCoords{30000, 30000, -30000, -30000}));

    UWindow direct;
    buildTree(direct);
    CmRef<UBitmap> bitmap(new UBitmap(60, 40));
    bitmap->getHandle();
    CmRef<UOffscreen> device(new UOffscreen(*bitmap));
    device->setBrush(UBrush(1));
    device->fillRect(URectCoords{0, 0, 60, 40});
    direct.setDrawDevice(device.get());
    direct.draw(URectCoords{0, 0, 60, 40});
    direct.setDrawDevice(nullptr);
    ui::Image drawn;
    ASSERT_TRUE(ui::imageFromBitmap(bitmap->peekHandle(), drawn, false));
    ASSERT_EQ(shown.width(), 60);
    int differing = 0;
    for (int32_t y = 0; y < 40; ++y)
      for (int32_t x = 0; x < 60; ++x)
        differing += (shown.rgbAt(x, y) & 0xFFFFFF) != (drawn.pixels[static_cast<size_t>(y * 60 + x)] & 0xFFFFFF);
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(shown.rgbAt(20, 17) & 0xFFFFFF, 0xE0C040u);  // the nested view, cut by its parent
    EXPECT_EQ(shown.rgbAt(47, 17) & 0xFFFFFF, 0x40A040u);
    kept->release();
    painted.root.setHandle({});
    ui::destroyWindow(hwnd);
  }
  UOffscreen::deleteSharedBitmap();
  UOffscreen::releaseMeasuringDevice();
  ui::shutdown();
}

}  // namespace
