// The window sizer over the headless layer: presses in the band of a frameless sizable window
// resize it from that band's edges within its limits and with the band's cursor, Escape puts the
// frame back, client-movable windows follow a drag with their grab point kept on the desktop,
// maximized windows stay, and a size grip resizes in its own direction.
#include <gtest/gtest.h>

#include <vector>

#include "framework/ui/graphics/UCursor.h"
#include "framework/ui/windows/UDocWindow.h"
#include "framework/ui/windows/desktop/UDesktop.h"
#include "framework/ui/windows/desktop/UWindowSizer.h"
#include "tests/framework/ui/windows/NativeWindowFixture.h"

namespace {

using native_window_test::SizerWindowTest;
namespace ui = plat::ui;
namespace hl = plat::ui::headless;

constexpr uint32_t kFramelessSizable = UWindowSizer::kNoFrame | UWindow::kResizable;
constexpr URectCoords kSizerStart{200, 200, 500, 400};

// Notes the cursor shown as each resize ends (just before the sizer clears it).
class SizedWindow final : public UDocWindow {
 public:
  using UDocWindow::UDocWindow;
  void sizeStart() override {
    ++starts;
    UDocWindow::sizeStart();
  }
  void sizeEnd() override {
    UCursor* shown = UController::instance->getCursor();
    cursorAtEnd = shown ? shown->getHandle() : ui::Hcursor();
    UDocWindow::sizeEnd();
  }
  int32_t starts = 0;
  ui::Hcursor cursorAtEnd;
};

ui::Hcursor systemCursor(uint32_t id) { return ui::loadCursor(0, id); }

class WindowSizer : public SizerWindowTest {
 protected:
  void TearDown() override {
    for (UWindow* w : windows) w->close();
    SizerWindowTest::TearDown();
  }
  SizedWindow* openWindow(uint32_t style, const URectCoords& frame = kSizerStart) {
    auto* window = new SizedWindow(frame, style, "sized");
    EXPECT_TRUE(window->open());
    drain();
    windows.push_back(window);
    return window;
  }
  // Press, move in steps to `to`, release; everything delivered.
  void dragFrom(ui::Point from, ui::Point to) {
    hl::drag(from, to, 4, 80);
    drain();
  }
  std::vector<UWindow*> windows;
};

TEST_F(WindowSizer, APressInTheBandResizesFromItsEdgesWithinTheLimitsAndItsCursor) {
  struct Case {
    const char* name;
    ui::Point from, to;
    URectCoords expected;
    uint32_t cursor;
  } cases[] = {
      {"3 px inside the top-left corner", {203, 203}, {183, 193}, {180, 190, 500, 400}, ui::IDC_SIZENWSE},
      {"bottom-right corner", {498, 398}, {528, 418}, {200, 200, 530, 420}, ui::IDC_SIZENWSE},
      {"right edge", {498, 300}, {538, 350}, {200, 200, 540, 400}, ui::IDC_SIZEWE},
      {"top edge", {350, 201}, {350, 171}, {200, 170, 500, 400}, ui::IDC_SIZENS},
      {"top-right corner", {498, 202}, {508, 192}, {200, 190, 510, 400}, ui::IDC_SIZENESW},
      // The left edge stops where the width reaches the minimum (80).
      {"past the minimum width", {202, 300}, {482, 300}, {420, 200, 500, 400}, ui::IDC_SIZEWE},
      // The right edge stops at the maximum width set below (350).
      {"past the maximum width", {498, 300}, {598, 300}, {200, 200, 550, 400}, ui::IDC_SIZEWE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SizedWindow* window = openWindow(kFramelessSizable);
    window->setSizeLimits(URectCoords{0, 0, 350, 0});
    dragFrom(c.from, c.to);
    EXPECT_TRUE(window->getFrame().isEqual(c.expected))
        << window->getFrame().left << "," << window->getFrame().top << "," << window->getFrame().right << ","
        << window->getFrame().bottom;
    EXPECT_EQ(window->starts, 1);
    EXPECT_EQ(window->cursorAtEnd, systemCursor(c.cursor));
    window->close();
    windows.clear();
    drain();
  }
}

TEST_F(WindowSizer, EscapeDuringAResizeRestoresTheFrameItBeganWith) {
  SizedWindow* window = openWindow(kFramelessSizable);
  hl::moveTo({498, 398});
  hl::press();
  hl::wait(20);
  hl::moveTo({540, 430});
  hl::wait(20);
  hl::keyDown(ui::VK_ESCAPE);
  hl::wait(20);
  hl::moveTo({560, 450});
  hl::wait(20);
  hl::release();
  hl::keyUp(ui::VK_ESCAPE);
  drain();
  EXPECT_TRUE(window->getFrame().isEqual(kSizerStart));
  EXPECT_EQ(window->starts, 1);
}

TEST_F(WindowSizer, TheClientAreaMovesAWindowOnlyWithTheMovableStyle) {
  SizedWindow* movable = openWindow(kFramelessSizable | UWindow::kClientMovable);
  dragFrom({350, 300}, {450, 350});
  EXPECT_TRUE(movable->getFrame().isEqual(URectCoords{300, 250, 600, 450}))
      << movable->getFrame().left << "," << movable->getFrame().top << "," << movable->getFrame().right;
  EXPECT_EQ(movable->starts, 0);
  EXPECT_FALSE(sizer->isMoving());
  EXPECT_EQ(ui::getCapture(), ui::Hwnd());
  movable->close();
  windows.clear();

  SizedWindow* fixed = openWindow(kFramelessSizable);
  dragFrom({350, 300}, {450, 350});
  EXPECT_TRUE(fixed->getFrame().isEqual(kSizerStart));
  EXPECT_EQ(fixed->starts, 0);

  // A disabled sizer starts no move.
  fixed->close();
  windows.clear();
  SizedWindow* held = openWindow(UWindow::kClientMovable);
  EXPECT_TRUE(sizer->disable());
  dragFrom({350, 300}, {450, 350});
  EXPECT_EQ(held->getFrame().left, kSizerStart.left);
  EXPECT_FALSE(sizer->enable());
}

TEST_F(WindowSizer, AMoveKeepsTheGrabPointInsideTheDesktop) {
  SizedWindow* window = openWindow(UWindow::kClientMovable);
  const URectCoords desktop = UDesktop::getDesktopRect();
  // Grabbed 50, 40 inside the window and dragged far off the desktop's left and top edges.
  dragFrom({250, 240}, {-400, -300});
  EXPECT_EQ(window->getFrame().left, desktop.left - 50);
  EXPECT_EQ(window->getFrame().top, desktop.top - 40);
  dragFrom({desktop.left + 10, desktop.top + 10}, {desktop.right + 500, desktop.bottom + 500});
  EXPECT_EQ(window->getFrame().left, desktop.right - 1 - 60);
  EXPECT_EQ(window->getFrame().top, desktop.bottom - 1 - 50);
}

TEST_F(WindowSizer, AMaximizedWindowIsNeitherMovedNorResized) {
  SizedWindow* window = openWindow(kFramelessSizable | UWindow::kClientMovable | UWindow::kMaximizable);
  window->maximize(true);
  drain();
  ASSERT_TRUE(window->isMaximized());
  const URectCoords maximized = window->getFrame();
  for (ui::Point from : {ui::Point{maximized.left + 2, maximized.top + 2}, ui::Point{maximized.left + 300, maximized.top + 200}}) {
    dragFrom(from, {from.x + 40, from.y + 30});
    EXPECT_TRUE(window->getFrame().isEqual(maximized));
  }
  EXPECT_EQ(window->starts, 0);
  EXPECT_FALSE(sizer->mouseMoved(window, UPointCoords{2, 2}));
}

TEST_F(WindowSizer, TheBandShowsItsCursorWhileThePointerIsOverIt) {
  SizedWindow* window = openWindow(kFramelessSizable);
  struct Case {
    UPointCoords where;
    bool shown;
    uint32_t cursor;
  } cases[] = {
      {{3, 3}, true, ui::IDC_SIZENWSE},  {{296, 100}, true, ui::IDC_SIZEWE}, {{150, 198}, true, ui::IDC_SIZENS},
      {{2, 198}, true, ui::IDC_SIZENESW}, {{150, 100}, false, 0},
  };
  for (const Case& c : cases) {
    controller->setCursor(nullptr, controller->getCursorOwner());
    EXPECT_EQ(sizer->mouseMoved(window, c.where), c.shown) << c.where.x << "," << c.where.y;
    UCursor* shown = controller->getCursor();
    EXPECT_EQ(shown ? shown->getHandle() : ui::Hcursor(), c.shown ? systemCursor(c.cursor) : ui::Hcursor());
  }
  // A window with a native frame (or not sizable) is the layer's to size.
  SizedWindow* framed = openWindow(UWindow::kResizable, URectCoords{600, 200, 900, 400});
  EXPECT_FALSE(sizer->mouseMoved(framed, UPointCoords{3, 3}));
  // The controller's mouse tracking reaches the sizer through the window.
  hl::moveTo({203, 203});
  drain();
  controller->dispatchMouseMove(UPointCoords{203, 203});
  EXPECT_EQ(hl::cursorOver(window->getHandle()), systemCursor(ui::IDC_SIZENWSE));
}

TEST_F(WindowSizer, AGripResizesInItsOwnDirection) {
  SizedWindow* window = openWindow(kFramelessSizable);
  auto* grip = new USizeGrip(URectCoords{284, 184, 300, 200}, 1, 1);
  window->addSubview(grip);
  EXPECT_TRUE(grip->mouseEnter(UPointCoords{4, 4}));
  ASSERT_NE(controller->getCursor(), nullptr);
  EXPECT_EQ(controller->getCursor()->getHandle(), systemCursor(ui::IDC_SIZENWSE));
  // The press falls on the grip, outside the band: the grip starts the resize itself.
  dragFrom({490, 390}, {530, 410});
  EXPECT_TRUE(window->getFrame().isEqual(URectCoords{200, 200, 540, 420}));
  EXPECT_EQ(window->cursorAtEnd, systemCursor(ui::IDC_SIZENWSE));

  // Without a sizer the grip still takes the press but does nothing with it.
  UWindow::setWindowSizer(nullptr);
  EXPECT_FALSE(grip->mouseEnter(UPointCoords{4, 4}));
  dragFrom({530, 410}, {560, 430});
  EXPECT_TRUE(window->getFrame().isEqual(URectCoords{200, 200, 540, 420}));
  UWindow::setWindowSizer(sizer);
}

}  // namespace
