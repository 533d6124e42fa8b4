// Overlay drawing in its four modes (one refresh per erase, unions of what was drawn, inverted
// pixels restored by a second inversion, a transparent window's hook), the transparent window
// following the view it covers, and the draw port placing views on a transparent window's device.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "framework/core/FMessenger.h"
#include "framework/runtime/FDependencies.h"
#include "framework/ui/windows/UDocWindow.h"
#include "framework/ui/windows/desktop/UTransparentWindow.h"
#include "tests/framework/ui/windows/NativeWindowFixture.h"

namespace native_window_test {
namespace {

// A page root without a native window that records what its views invalidate and redraw.
class OverlayRoot final : public UWindow {
 public:
  explicit OverlayRoot(const URectCoords& frame) : UWindow(frame) {}
  bool invalidate(const URectCoords& rect) override {
    invalidated.push_back(rect);
    return true;
  }
  std::vector<URectCoords> invalidated;
};

// Records the rectangles its hook is asked to paint.
class RecordingOverlay final : public UTransparentWindow {
 public:
  using UTransparentWindow::UTransparentWindow;
  void drawOverlay(UDrawPort& port, const URectCoords& rect) override {
    (void)port;
    painted.push_back(rect);
  }
  std::vector<URectCoords> painted;
};

std::string rectText(const URectCoords& r) {
  return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " +
         std::to_string(r.bottom);
}

// A root at the screen's origin with a panel at (20, 20) holding the view at (5, 5).
class OverlayTest : public ::testing::Test {
 protected:
  OverlayTest() : root(new OverlayRoot(URectCoords{0, 0, 200, 200})), panel(new UView(URectCoords{20, 20, 120, 120})),
                  view(new UView(URectCoords{5, 5, 65, 45})) {
    root->addSubview(panel);
    panel->addSubview(view);
    previousMessenger = std::exchange(FMessenger::instance, &messenger);
  }
  ~OverlayTest() override {
    FMessenger::instance = previousMessenger;
    root->release();
  }
  OverlayRoot* root;
  UView* panel;
  UView* view;
  FMessenger messenger;
  FMessenger* previousMessenger = nullptr;
};

TEST_F(OverlayTest, ErasingRefreshesTheUnionOfWhatWasDrawnOnce) {
  const struct {
    int32_t mode;
    bool immediate;
  } cases[] = {{UOverlayDrawing::kInvalidate, false}, {UOverlayDrawing::kInvalidate, true}, {UOverlayDrawing::kInvalidateOrRedraw, false}};
  for (const auto& c : cases) {
    CmRef<UOverlayDrawing> overlay(new UOverlayDrawing);
    EXPECT_EQ(overlay->getMode(), UOverlayDrawing::kInvalidate);
    overlay->setMode(c.mode);
    {
      CmRef<UDrawPort> port(UOverlayDrawing::makePort(view));
      overlay->drawSelection(*port, URectCoords{0, 0, 20, 20});
      overlay->drawSelection(*port, URectCoords{10, 10, 30, 30});
    }
    EXPECT_EQ(rectText(overlay->getDrawnRect()), "0 0 30 30");
    root->invalidated.clear();
    overlay->erase(view, c.immediate);
    overlay->erase(view, c.immediate);
    ASSERT_EQ(root->invalidated.size(), 1u) << c.mode;
    EXPECT_EQ(rectText(root->invalidated[0]), "25 25 55 55");  // in the root's coordinates
    EXPECT_TRUE(overlay->getDrawnRect().isEmpty());
  }
  EXPECT_EQ(UOverlayDrawing::makePort(nullptr), nullptr);
}

TEST_F(OverlayTest, ATransparentWindowPaintsTheOverlayInTheViewsCoordinates) {
  auto* window = new RecordingOverlay(view, 0);
  EXPECT_EQ(rectText(window->getFrame()), "25 25 85 65");
  EXPECT_STREQ(window->getClassName(), "UTransparentWindow");
  EXPECT_TRUE(window->isKindOf("UWindow"));
  CmRef<UOverlayDrawing> overlay(new UOverlayDrawing);
  overlay->setMode(UOverlayDrawing::kTransparentWindow);
  overlay->setTarget(window);
  {
    CmRef<UDrawPort> port(UOverlayDrawing::makePort(view));
    overlay->drawRect(*port, URectCoords{2, 2, 12, 12});
    overlay->drawSelection(*port, URectCoords{4, 4, 8, 20});
  }
  // Kept in window coordinates; a selection counts one pixel wider on each side.
  EXPECT_EQ(rectText(overlay->getDrawnRect()), "27 27 37 45");
  overlay->erase(view, false);
  ASSERT_EQ(window->painted.size(), 1u);
  EXPECT_EQ(rectText(window->painted[0]), "2 2 12 20");

  // Destroyed under the overlay's reference, the window is forgotten; later refreshes draw nothing.
  window->release();
  window->release();
  EXPECT_EQ(overlay->getTarget(), nullptr);
  EXPECT_FALSE(FDependencies::instance->hasDependents(window));  // no watch left for a later object there
  overlay->refresh(view, URectCoords{0, 0, 5, 5}, true);
  overlay->erase(view, false);
}

TEST_F(OverlayTest, TheWindowFollowsTheResizedViewAtOnceAndAtTheSizeCheck) {
  CmRef<RecordingOverlay> window(new RecordingOverlay(view, 0));
  EXPECT_TRUE(window->getFollowsView());
  view->setFrame(URectCoords{5, 5, 95, 75}, false);
  EXPECT_EQ(rectText(window->getFrame()), "25 25 115 95");
  EXPECT_TRUE(messenger.hasPending(static_cast<CmObject*>(window.get())));
  window->setFrame(URectCoords{0, 0, 10, 10}, false);  // moved away before the check arrives
  messenger.dispatchPending();
  EXPECT_EQ(rectText(window->getFrame()), "25 25 115 95");

  FMessage idle("Idle");
  EXPECT_EQ(window->handleMessage(idle), 1);
  FMessage other("Activate");
  EXPECT_EQ(window->handleMessage(other), 0);
  EXPECT_FALSE(window->createNativeWindow());
}

TEST_F(OverlayTest, AGoneWindowTakesItsQueuedChecksAndAGoneViewIsForgotten) {
  auto* window = new RecordingOverlay(view, 0);
  view->setFrame(URectCoords{5, 5, 70, 50}, false);
  ASSERT_TRUE(messenger.hasPending(static_cast<CmObject*>(window)));
  window->release();
  EXPECT_FALSE(messenger.hasPending(static_cast<CmObject*>(window)));
  messenger.dispatchPending();

  CmRef<RecordingOverlay> follower(new RecordingOverlay(view, 0));
  ASSERT_TRUE(panel->removeSubview(view));
  view->release();
  EXPECT_EQ(follower->getOverlaidView(), nullptr);
  EXPECT_FALSE(FDependencies::instance->hasDependents(view));
  follower->syncToView(true);
  UPointCoords offset;
  EXPECT_FALSE(follower->getOverlaidParentOffset(offset));
}

TEST_F(OverlayTest, APortOnATransparentWindowsDeviceLiesInTheCoveredViewsParent) {
  CmRef<RecordingOverlay> window(new RecordingOverlay(view, 0));
  auto* inner = new UView(URectCoords{3, 3, 13, 13});
  view->addSubview(inner);
  // The device belongs to the transparent window and serves the whole root.
  CmRef<UScreen> device(new UScreen(*window, plat::ui::Hdc()));
  root->setDrawDevice(device.get());
  {
    UDrawPort port(*inner);
    ASSERT_TRUE(port.isValid());
    EXPECT_EQ(port.getOrigin().x, 8);  // 28 in the root less the panel's 20
    EXPECT_EQ(port.getOrigin().y, 8);
  }
  root->setDrawDevice(nullptr);
  CmRef<UScreen> plain(new UScreen(*root, plat::ui::Hdc()));
  root->setDrawDevice(plain.get());
  {
    UDrawPort port(*inner);
    EXPECT_EQ(port.getOrigin().x, 28);  // any other owner: the offset the device reports
  }
  root->setDrawDevice(nullptr);
}

using DirectOverlay = NativeWindowTest;

TEST_F(DirectOverlay, InvertingTwiceRestoresThePixels) {
  auto* w = new UDocWindow(URectCoords{100, 100, 200, 160}, 0, "Overlay");
  auto* view = new ColourView({10, 10, 90, 50}, 0x3060A0);
  w->addSubview(view);
  w->open();
  drain();
  ASSERT_EQ(hl::capture(w->getHandle()).rgbAt(30, 30) & 0xFFFFFF, 0x3060A0u);

  CmRef<UOverlayDrawing> overlay(new UOverlayDrawing);
  overlay->setMode(UOverlayDrawing::kDirect);
  {
    CmRef<UDrawPort> port(UOverlayDrawing::makePort(view));
    overlay->drawRect(*port, URectCoords{10, 10, 30, 30});
  }
  const ui::Surface inverted = hl::capture(w->getHandle());
  EXPECT_EQ(inverted.rgbAt(30, 30) & 0xFFFFFF, 0xCF9F5Fu);
  EXPECT_EQ(inverted.rgbAt(60, 40) & 0xFFFFFF, 0x3060A0u);  // in the view, outside the rectangle
  overlay->erase(view, false);
  EXPECT_EQ(hl::capture(w->getHandle()).rgbAt(30, 30) & 0xFFFFFF, 0x3060A0u);
  w->close();
}

TEST_F(DirectOverlay, ALabelSitsBelowAndRightOfThePoint) {
  auto* w = new UDocWindow(URectCoords{100, 100, 300, 200}, 0, "Label");
  auto* view = new ColourView({0, 0, 200, 100}, 0x808080);
  w->addSubview(view);
  w->open();
  drain();
  CmRef<UOverlayDrawing> overlay(new UOverlayDrawing);
  overlay->setMode(UOverlayDrawing::kDirect);
  URectCoords extent;
  {
    CmRef<UDrawPort> port(UOverlayDrawing::makePort(view));
    overlay->drawLabel(*port, "120 x 40", UPointCoords{20, 10});
    port->getTextExtent("120 x 40", extent);
  }
  const URect& box = overlay->getDrawnRect();
  ASSERT_GT(extent.height(), 0);
  EXPECT_EQ(box.left, 35);
  EXPECT_EQ(box.top, 10 + extent.height() + 2);
  EXPECT_EQ(box.width(), extent.width() + 10);
  const ui::Surface shot = hl::capture(w->getHandle());
  EXPECT_EQ(shot.rgbAt(box.left + 1, box.top + 1) & 0xFFFFFF, 0xFFFFFFu);  // the white box
  EXPECT_EQ(shot.rgbAt(box.left, box.top) & 0xFFFFFF, 0x000000u);          // its black frame
  w->close();
}

}  // namespace
}  // namespace native_window_test
