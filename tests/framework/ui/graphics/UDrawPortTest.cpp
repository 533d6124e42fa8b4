// The shared offscreen and its users, screen clones, and draw ports over real devices.
#include <gtest/gtest.h>

#include "framework/ui/graphics/UDrawPort.h"
#include "framework/ui/graphics/UScreen.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Headless.h"
#include "platform/ui/Window.h"
#include "tests/framework/ui/graphics/DeviceCanvas.h"
#include "tests/framework/ui/graphics/FakeDrawTarget.h"
#include "tests/framework/ui/graphics/GraphicsFixture.h"

namespace graphics_test {
namespace {

// The tests draw through offscreens, screens and ports on a headless display and check pixels,
// handles and ownership. One bitmap is shared by the view offscreens, and an offscreen gets a
// context on it while it is the only one alive and its area fits. A port wraps the device of a
// view, or an offscreen whose pixels it copies out when it ends. The fixture makes the bitmap at
// 100 by 80, so the size source has to be set first; many tests use inner blocks because the
// results depend on when objects die.
class OffscreenTest : public GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    UOffscreen::setSharedSizeSource([](int32_t& w, int32_t& h) {
      w = 100;
      h = 80;
      return true;
    });
    UOffscreen::createSharedBitmap();
  }
  // The steps run in reverse order of SetUp: the bitmap goes first, then its size source, then the
  // base fixture.
  void TearDown() override {
    UOffscreen::deleteSharedBitmap();
    UOffscreen::setSharedSizeSource(nullptr);
    GraphicsTest::TearDown();
  }
};

TEST_F(OffscreenTest, OnlyOneViewOffscreenAtATimeGetsTheSharedBitmap) {
  ASSERT_EQ(UOffscreen::sharedWidth(), 100);
  FakeDrawTarget a, b;
  CmRef<UOffscreen> first(new UOffscreen(a, URectCoords{0, 0, 10, 10}));
  {
    CmRef<UOffscreen> second(new UOffscreen(b, URectCoords{0, 0, 10, 10}));
    EXPECT_EQ(UOffscreen::liveOffscreens(), 2);
    // While two are alive neither gets the bitmap, not even the one made first.
    EXPECT_FALSE(first->ensureContext());
    EXPECT_FALSE(second->ensureContext());
  }
  // The end of the block released the second offscreen, so the same call on the first now
  // succeeds. Nothing was remembered from the refusal.
  EXPECT_TRUE(first->ensureContext());
  EXPECT_EQ(a.field, first.get());
  EXPECT_EQ(b.field, nullptr);
}

TEST_F(OffscreenTest, AnAreaEndingAtTheSharedBitmapsEdgeFitsAndOnePixelMoreDoesNot) {
  // The view's origin is added to the rectangle: 20 + 80 = 100 and 10 + 70 = 80 end exactly on the
  // edges of the bitmap.
  FakeDrawTarget view({20, 10}, URectCoords{0, 0, 80, 70});
  {
    CmRef<UOffscreen> fits(new UOffscreen(view, URectCoords{0, 0, 80, 70}));
    EXPECT_TRUE(fits->getArea().isEqual(URectCoords{20, 10, 100, 80}));
    EXPECT_TRUE(fits->ensureContext());
  }
  // The right edge is now 20 + 81 = 101. The block above has to end first, or a second live
  // offscreen would be enough for the refusal.
  CmRef<UOffscreen> wider(new UOffscreen(view, URectCoords{0, 0, 81, 70}));
  EXPECT_FALSE(wider->ensureContext());
}

// Nothing makes the shared bitmap before a paint wants it: the first offscreen that takes a
// context makes it at the size of that time; a display change remakes only one that was made.
TEST_F(GraphicsTest, TheSharedBitmapIsMadeByTheFirstOffscreenThatWantsIt) {
  // The size source is a lambda without a capture, so the width it reads must have static storage.
  static int32_t width = 100;
  UOffscreen::setSharedSizeSource([](int32_t& w, int32_t& h) {
    w = width;
    h = 80;
    return true;
  });
  // This test runs on the base fixture, not on OffscreenTest, and deletes any shared bitmap so
  // that it starts with none.
  UOffscreen::deleteSharedBitmap();
  UOffscreen::recreateSharedBitmap();
  EXPECT_FALSE(UOffscreen::hasSharedBitmap()) << "a display change before any paint makes nothing";
  FakeDrawTarget view;
  {
    CmRef<UOffscreen> first(new UOffscreen(view, URectCoords{0, 0, 10, 10}));
    // Constructing an offscreen is not enough; the bitmap appears with ensureContext.
    EXPECT_FALSE(UOffscreen::hasSharedBitmap());
    ASSERT_TRUE(first->ensureContext());
    EXPECT_TRUE(UOffscreen::hasSharedBitmap());
    EXPECT_EQ(UOffscreen::sharedWidth(), 100);
  }
  width = 120;
  UOffscreen::recreateSharedBitmap();
  EXPECT_TRUE(UOffscreen::hasSharedBitmap());
  EXPECT_EQ(UOffscreen::sharedWidth(), 120);
  {
    // A width of 110 fits in the new 120 but not in the old 100, so the success shows that the
    // bitmap was really remade.
    CmRef<UOffscreen> wide(new UOffscreen(view, URectCoords{0, 0, 110, 10}));
    EXPECT_TRUE(wide->ensureContext());
  }
  // OffscreenTest's TearDown does not run for this test, so it has to clear the bitmap and the
  // size source itself.
  UOffscreen::deleteSharedBitmap();
  UOffscreen::setSharedSizeSource(nullptr);
}

TEST_F(OffscreenTest, EndingTheOnlyOffscreenDeletesItsContextAndClearsTheField) {
  FakeDrawTarget view;
  // The count is taken before the offscreen exists, so the comparison at the end reveals any
  // object it leaves behind.
  const size_t before = plat::ui::headless::countGdiObjects();
  auto* offscreen = new UOffscreen(view, URectCoords{0, 0, 10, 10});
  ASSERT_TRUE(offscreen->ensureContext());
  // The handle is kept by value because the offscreen cannot be asked for it after its release.
  const plat::ui::Hdc context = offscreen->getHDC();
  EXPECT_EQ(view.field, offscreen);
  offscreen->release();
  EXPECT_EQ(view.field, nullptr);
  EXPECT_EQ(UOffscreen::liveOffscreens(), 0);
  // The context is gone: it answers nothing any more.
  EXPECT_EQ(plat::ui::getDeviceCaps(context, plat::ui::BITSPIXEL), 0);
  EXPECT_EQ(plat::ui::headless::countGdiObjects(), before);
}

TEST_F(OffscreenTest, CopyingEqualPixelsWithModeTwoLeavesWhite) {
  DeviceCanvas window(100, 80);
  window.device->setBrush(UBrush(UColor(0x336699u)));
  window.device->fillRect(URectCoords{0, 0, 100, 80});
  FakeDrawTarget view;
  CmRef<UOffscreen> offscreen(new UOffscreen(view, URectCoords{10, 10, 30, 30}));
  ASSERT_TRUE(offscreen->ensureContext());
  offscreen->setBrush(UBrush(UColor(0x336699u)));
  offscreen->fillRect(URectCoords{0, 0, 100, 80});
  EXPECT_TRUE(offscreen->copyTo(window.device.get(), nullptr, 2));
  // Mode 2 combines the source with what is already there: equal pixels give white, where a plain
  // copy would leave 0x336699. The point (5, 5) lies outside the area from 10 to 30 and keeps its
  // colour.
  EXPECT_EQ(window.rgb(15, 15), 0xFFFFFFu);
  EXPECT_EQ(window.rgb(5, 5), 0x336699u);
  EXPECT_FALSE(offscreen->copyTo(nullptr, nullptr, 0));
}

TEST_F(OffscreenTest, ACloneOutlivesItsOriginalWithoutAFreedContext) {
  plat::ui::WindowClass windowClass;
  windowClass.name = "CloneTestWindow";
  windowClass.proc = &plat::ui::defWindowProc;
  ASSERT_TRUE(plat::ui::registerClass(windowClass));
  const plat::ui::Hwnd hwnd = plat::ui::createWindowEx(0, "CloneTestWindow", "", plat::ui::WS_POPUP, 0, 0, 40, 40, {}, 0);
  ASSERT_TRUE(hwnd);
  FakeDrawTarget window;
  window.window = hwnd;
  auto* screen = new UScreen(window, {});
  ASSERT_TRUE(screen->ownsContext());
  EXPECT_EQ(window.field, screen);
  auto* copy = static_cast<UScreen*>(screen->clone());
  // The original goes first on purpose: its end must not free the context while the clone still
  // uses it.
  screen->release();
  // The clone still draws on the shared context.
  copy->setBrush(UBrush(UColor::kRed));
  copy->fillRect(URectCoords{0, 0, 10, 10});
  // The value is a colour reference, with red in the low byte.
  EXPECT_EQ(plat::ui::getPixel(copy->getHDC(), 5, 5), plat::ui::ColorRef{0x0000FF});
  // The last screen is released before the window it draws on is destroyed.
  copy->release();
  plat::ui::destroyWindow(hwnd);
}

TEST_F(OffscreenTest, ScreensOnAPaletteDisplaySelectTheSystemPaletteOnce) {
  namespace ui = plat::ui;
  struct Case {
    int32_t depth;
    bool selected;
  };
  // Depths 4 and 8 are palette displays, 24 and 32 true colour.
  for (const Case c : {Case{8, true}, Case{4, true}, Case{24, false}, Case{32, false}}) {
    SCOPED_TRACE(c.depth);
    ui::headless::setDisplayDepth(c.depth);
    FakeDrawTarget owner;
    CmRef<UScreen> screen(UScreen::constructOnDisplay(owner));
    ASSERT_TRUE(screen);
    ui::LogPalette one;
    one.palNumEntries = 1;
    const ui::Hpalette mine = ui::createPalette(&one);
    ASSERT_TRUE(mine);
    // A palette of the caller's in the context before the first drawing: on a palette display
    // drawing puts the system palette in its place, on a true-colour one it stays.
    ui::selectPalette(screen->getHDC(), mine, false);
    screen->setBrush(UBrush(UColor::kRed));
    screen->fillRect(URectCoords{0, 0, 4, 4});
    // selectPalette returns the palette it replaces, so this call reads what drawing left selected
    // and also puts the caller's palette back for the next step.
    EXPECT_EQ(ui::selectPalette(screen->getHDC(), mine, false), c.selected ? ui::getStockPalette() : mine);
    // Once chosen it is not chosen again: later drawing leaves the caller's palette.
    screen->fillRect(URectCoords{0, 0, 4, 4});
    // Selecting the stock palette takes the caller's one out of the context before it is deleted.
    EXPECT_EQ(ui::selectPalette(screen->getHDC(), ui::getStockPalette(), false), mine);
    ui::deleteObject(mine);
  }
  // The depth belongs to the headless display, not to this test, so the 32 of the last round must
  // not carry over.
  ui::headless::setDisplayDepth(24);
}

// --- Ports -------------------------------------------------------------------------------------------

using PortTest = OffscreenTest;

// Port coordinates are moved by (30, 40), and the right and bottom edges are exclusive: a fill
// from 0 to 10 blackens up to (39, 49). The second fill asks for 15 to 40 but is cut at the
// visible 20, so it ends at (49, 59).
TEST_F(PortTest, APortMovesToTheViewsOffsetAndClipsToItsVisiblePart) {
  DeviceCanvas window(100, 80);
  FakeDrawTarget view({30, 40}, URectCoords{0, 0, 20, 20});
  view.device = window.device.get();
  {
    UDrawPort port(view);
    port.setBrush(UBrush(0));
    port.fillRect(URectCoords{0, 0, 10, 10});
    // A clip larger than the view is narrowed to the visible part, so a caller cannot widen its
    // drawing area this way.
    port.setClipRect(URectCoords{-50, -50, 500, 500});
    URectCoords clip;
    port.getClipRect(clip);
    EXPECT_TRUE(clip.isEqual(URectCoords{0, 0, 20, 20}));
    port.fillRect(URectCoords{15, 15, 40, 40});
  }
  EXPECT_TRUE(window.isBlack(30, 40));
  EXPECT_TRUE(window.isBlack(39, 49));
  EXPECT_EQ(window.rgb(40, 50), 0xFFFFFFu);
  EXPECT_TRUE(window.isBlack(49, 59));
  EXPECT_EQ(window.rgb(50, 60), 0xFFFFFFu);
  URectCoords restored;
  // The port has ended, and the device must have its wide clip back, or later drawing on the
  // window would stay confined to the view.
  window.device->getClipRect(restored);
  EXPECT_TRUE(restored.isEqual(URectCoords{-30000, -30000, 30000, 30000}));
}

TEST_F(PortTest, AttachMovesToContentCoordinatesAndScalingScalesFonts) {
  DeviceCanvas window(60, 60);
  FakeDrawTarget view({0, 0}, URectCoords{0, 0, 40, 40});
  view.content = URectCoords{0, 100, 40, 140};
  view.device = window.device.get();
  UDrawPort port(view);
  // After attaching, content coordinates count: the content begins at y = 100, so a fill from 100
  // to 110 lands on window rows 0 to 9.
  port.attach();
  port.setBrush(UBrush(0));
  port.fillRect(URectCoords{0, 100, 10, 110});
  EXPECT_TRUE(window.isBlack(0, 0));
  EXPECT_TRUE(window.isBlack(9, 9));
  EXPECT_EQ(window.rgb(10, 10), 0xFFFFFFu);
  port.detach();
  port.scaleBy(UPointCoords{2, 2});
  UFont font(int16_t{0}, "Arial", 12, 0, 0, 1.0f);
  port.setFont(font);
  // Setting a font on a scaled port scales its size: 12 × 2 = 24.
  EXPECT_EQ(port.getFont().getSize(), 24);
}

TEST_F(PortTest, APortOnAnOffscreenCopiesOutOnlyWhenItGotTheSharedBitmap) {
  DeviceCanvas window(100, 80);
  FakeDrawTarget root;
  root.device = window.device.get();
  FakeDrawTarget view({10, 10}, URectCoords{0, 0, 20, 20});
  // The view gets no device itself; the window's device is given to its parent alone.
  view.parent = &root;
  {
    // The port takes over the new offscreen: the test never releases it, and the view's field is
    // empty once the port has ended.
    UDrawPort port(view, new UOffscreen(view, URectCoords{0, 0, 20, 20}), nullptr, 0);
    EXPECT_TRUE(port.drawsToOffscreen());
    port.setBrush(UBrush(0));
    port.fillRect(URectCoords{0, 0, 20, 20});
    EXPECT_EQ(window.rgb(15, 15), 0xFFFFFFu);  // not yet: the pixels wait in the offscreen
  }
  EXPECT_TRUE(window.isBlack(15, 15));
  EXPECT_EQ(view.field, nullptr);

  // Without this the black left by the first port would make the last check pass whatever the
  // second one did.
  window.clear();
  // This offscreen has no use other than being alive, which keeps the port's own from being the
  // only one.
  CmRef<UOffscreen> holder(new UOffscreen(root, URectCoords{0, 0, 5, 5}));
  {
    // A second live offscreen: the port draws straight on the view's device.
    FakeDrawTarget direct({10, 10}, URectCoords{0, 0, 20, 20});
    direct.device = window.device.get();
    UDrawPort port(direct, new UOffscreen(direct, URectCoords{0, 0, 20, 20}), nullptr, 0);
    EXPECT_FALSE(port.drawsToOffscreen());
    port.setBrush(UBrush(0));
    port.fillRect(URectCoords{0, 0, 20, 20});
    // The check runs while the port still exists, so the pixels went straight to the window and
    // were not copied at the end.
    EXPECT_TRUE(window.isBlack(15, 15));
  }
}

TEST_F(PortTest, ACloneKeepsTheDeviceAlive) {
  FakeDrawTarget view;
  auto* bitmap = new UBitmap(10, 10);
  auto* device = new UOffscreen(*bitmap);
  view.device = device;
  UDrawPort* clone = nullptr;
  {
    UDrawPort port(view);
    clone = static_cast<UDrawPort*>(port.clone());
  }
  // The view lets go of its pointer and the test of its reference, which leaves the clone to keep
  // the device alive.
  view.device = nullptr;
  device->release();
  EXPECT_EQ(clone->getDevice(), device);
  clone->setBrush(UBrush(0));
  clone->fillRect(URectCoords{0, 0, 5, 5});
  clone->release();
  // The bitmap goes last because the offscreen draws on it.
  bitmap->release();
}

TEST_F(PortTest, APortWithoutADeviceDrawsNothing) {
  FakeDrawTarget loose;
  UDrawPort port(loose);
  EXPECT_FALSE(port.isValid());
  // A port without a device must accept calls: drawing does nothing and measuring gives 0.
  port.fillRect(URectCoords{0, 0, 5, 5});
  EXPECT_EQ(port.getTextWidth("abc"), 0);
}

}  // namespace
}  // namespace graphics_test
