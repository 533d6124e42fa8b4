// The window's paint cycle on the headless layer: a tree painted with and without the shared
// offscreen, the painting hold and its guard, the exclusive redraw window, the size grip and the
// kept device's update area.
#include "framework/core/FMessenger.h"
#include "framework/ui/windows/UDocWindow.h"
#include "framework/ui/windows/desktop/UDesktop.h"
#include "tests/framework/ui/windows/NativeWindowFixture.h"

namespace native_window_test {
namespace {

using WindowPaint = NativeWindowTest;

// A document at (100, 100) with a nested tree: a panel with a child that reaches past it, and a
// view beside it.
UDocWindow* paintedDocument(uint32_t style = 0) {
  auto* w = new UDocWindow(URectCoords{100, 100, 160, 140}, style, "Painted");
  auto* panel = new ColourView({5, 5, 45, 35}, 0x3060A0);
  panel->addSubview(new ColourView({10, 10, 60, 20}, 0xE0C040));
  w->addSubview(panel);
  w->addSubview(new ColourView({40, 2, 58, 38}, 0x40A040));
  w->open();
  return w;
}

TEST_F(WindowPaint, ATreePaintsTheSameWithAndWithoutTheOffscreen) {
  ui::Surface shots[2];
  for (int i = 0; i < 2; ++i) {
    UWindow::options().offscreenDrawing = i == 0;
    UDocWindow* w = paintedDocument();
    drain();
    EXPECT_TRUE(w->getState() & UWindow::kShown);
    shots[i] = hl::capture(w->getHandle());
    w->close();
  }
  ASSERT_EQ(shots[0].width(), 60);
  EXPECT_TRUE(sameSurface(shots[0], shots[1]));
  EXPECT_EQ(shots[0].rgbAt(20, 17) & 0xFFFFFF, 0xE0C040u);  // the nested view, cut by its parent
  EXPECT_EQ(shots[0].rgbAt(47, 17) & 0xFFFFFF, 0x40A040u);
}

TEST_F(WindowPaint, AHeldWindowPaintsNothingUntilTheHoldEnds) {
  UDocWindow* w = paintedDocument();
  drain();
  auto* beside = static_cast<ColourView*>(w->getLastSubview());
  const int32_t before = beside->draws;

  w->setNeedsRedraw(true);
  beside->rgb = 0xFF0000;
  beside->invalidateAll();
  drain();
  EXPECT_EQ(beside->draws, before);
  EXPECT_EQ(hl::capture(w->getHandle()).rgbAt(47, 17) & 0xFFFFFF, 0x40A040u);

  // A guard on a held window keeps it held and draws nothing when it ends.
  { UWindowDrawHold hold(w); }
  EXPECT_TRUE(w->isPaintHeld());
  EXPECT_EQ(beside->draws, before);

  // On a window that was not held it holds for its life, then redraws the whole window.
  w->setNeedsRedraw(false);
  {
    UWindowDrawHold hold(beside);
    EXPECT_TRUE(w->isPaintHeld());
  }
  EXPECT_FALSE(w->isPaintHeld());
  EXPECT_GT(beside->draws, before);
  EXPECT_EQ(hl::capture(w->getHandle()).rgbAt(47, 17) & 0xFFFFFF, 0xFF0000u);
  w->close();
}

TEST_F(WindowPaint, TheExclusiveRedrawWindowBlocksTheOthersAndItsReleaseRedrawsThemOnce) {
  UDocWindow* a = paintedDocument();
  UDocWindow* b = paintedDocument();
  drain();
  UWindow::setExclusiveRedrawWindow(a);
  EXPECT_FALSE(b->invalidate(URectCoords{0, 0, 10, 10}));
  EXPECT_TRUE(a->invalidate(URectCoords{0, 0, 10, 10}));
  UDesktop* desktop = UDesktop::getDesktop();
  EXPECT_FALSE(FMessenger::instance->hasPending(static_cast<CmObject*>(desktop)));
  UWindow::setExclusiveRedrawWindow(nullptr);
  UWindow::setExclusiveRedrawWindow(a);
  UWindow::setExclusiveRedrawWindow(nullptr);
  EXPECT_TRUE(FMessenger::instance->hasPending(static_cast<CmObject*>(desktop)));
  ui::Rect pending;
  EXPECT_TRUE(ui::getUpdateRect(b->getHandle(), &pending, false));
  FMessenger::instance->cancel(static_cast<CmObject*>(desktop), static_cast<FMessage*>(nullptr));
  a->close();
  b->close();
}

TEST_F(WindowPaint, TheSizeGripSitsInTheCornerAndHidesWhileMaximized) {
  auto* w = new UDocWindow(URectCoords{100, 100, 300, 250},
                           UWindow::kResizable | UWindow::kSizeGripCorner | UWindow::kMaximizable, "Grip");
  w->open();
  const ui::Hwnd grip = w->getSizeGrip();
  ASSERT_TRUE(grip);
  w->setSize(UPointCoords{300, 200});
  ui::Rect r;
  ui::getWindowRect(grip, r);
  ui::Point corner{r.left, r.top};
  ui::screenToClient(w->getHandle(), corner);
  EXPECT_EQ(corner.x, 300 - 16);
  EXPECT_EQ(corner.y, 200 - 16);
  EXPECT_EQ(r.width(), 16);
  w->maximize(true);
  EXPECT_FALSE(ui::isWindowVisible(grip));
  w->maximize(false);
  EXPECT_TRUE(ui::isWindowVisible(grip));
  w->close();
}

TEST_F(WindowPaint, TheKeptDeviceComesBackWithNothingAsItsUpdateArea) {
  UDocWindow* w = paintedDocument();
  drain();
  auto* kept = new UScreen(*w, ui::Hdc());
  kept->fillRect(URectCoords{0, 0, 1, 1});
  w->invalidateAll();
  drain();
  EXPECT_EQ(w->getDeviceField(), kept);
  EXPECT_TRUE(kept->getCache().appliedClip.isEqual(URectCoords{30000, 30000, -30000, -30000}));
  kept->release();
  w->close();
}

}  // namespace
}  // namespace native_window_test
