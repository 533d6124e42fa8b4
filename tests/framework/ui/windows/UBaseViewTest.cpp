// Base views moving between embedded and windowed on the headless back end: the stored mode, the
// "Always on Top" switch between document window and panel, where its menu item is offered, and
// a panel's position counted from the client window.
#include "framework/ui/windows/UBaseView.h"

#include <gtest/gtest.h>

#include <memory>

#include "framework/core/FMessage.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/ui/windows/controls/UContextMenu.h"
#include "framework/ui/windows/UWindow.h"
#include "framework/ui/windows/desktop/UDesktop.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/Headless.h"
#include "platform/ui/Window.h"

namespace {

namespace ui = plat::ui;

// Each test gets a fresh headless back end, controller and view, and TearDown takes them down in
// reverse: own window, view, controller, back end. Tests hold the view as a raw pointer, and the
// fixture gives up its reference with release(), so a test must not release the view itself.
class BaseViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ui::init(ui::BackendKind::Headless));
    controller = std::make_unique<UController>(UController::kApplicationMode);
    // With the idle timer stopped, its messages can't arrive in the middle of a test, and the view
    // changes only through the calls the test makes.
    ui::killTimer(controller->getFrameWindow(), UController::kIdleTimerId);
    view = new UBaseView(URect(0, 0, 200, 120), 0x1, "Mixer");
    // This is the name storedState() queries by, so the two strings must stay the same.
    view->setStorageName("BaseViewTestMixer");
  }
  void TearDown() override {
    // A test may end with the view still in a window, so it is embedded first, which closes that
    // window before the view and controller go.
    if (UWindow* window = view->getOwnWindow()) {
      view->setWindowMode(UBaseView::kEmbedded, false, false);
      (void)window;
    }
    view->release();
    controller.reset();
    ui::shutdown();
  }
  int32_t storedState() {
    // The -1 remains the answer when the query writes nothing, so a missing entry shows up as a
    // failed comparison.
    int32_t state = -1;
    FDefaultPool::instance()->queryInt("BaseViewTestMixer", "State", state);
    return state;
  }
  // The view's answer to a context menu being collected: 2 when it offered "Always on Top".
  int32_t contextMenuAnswer() {
    // The menu is a local that is gone on return, so tests can judge only the view's answer, not
    // the items added.
    UContextMenu menu("Popup Menu", view);
    FMessage asked("ContextMenu");
    asked.setObject("ContextMenu", &menu, false);
    return view->handleMessage(asked);
  }
  std::unique_ptr<UController> controller;
  UBaseView* view = nullptr;
};

// Asking for the stored mode ends in a concrete one: both getWindowMode() and the stored state
// then read kDocument.
TEST_F(BaseViewTest, TheStoredModeWithoutAStateOpensACentredDocumentWindow) {
  UWindow* window = view->setWindowMode(UBaseView::kStoredMode, false, true);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isKindOf("UDocWindow"));
  EXPECT_EQ(view->getOwnWindow(), window);
  EXPECT_EQ(view->getWindowMode(), UBaseView::kDocument);
  EXPECT_EQ(storedState(), UBaseView::kDocument);
  EXPECT_STREQ(window->getName(), "Mixer");
  ui::Rect placed{};
  ASSERT_TRUE(ui::getWindowRect(window->getHandle(), placed));
  // The expected place is worked out from the window's real size moved to the origin, then centred
  // by the desktop itself, so no screen size is written into the test.
  URectCoords centred{0, 0, placed.right - placed.left, placed.bottom - placed.top};
  controller->getDesktop()->centerOnMainScreen(centred);
  EXPECT_EQ(placed.left, centred.left);
  EXPECT_EQ(placed.top, centred.top);
  // The view fills the window and follows it.
  EXPECT_EQ(view->getFrame().left, 0);
  EXPECT_EQ(view->getAttachment(), UView::kAttachAll);
}

// The menu message both swaps the window and stores the new mode, and that stored value is what a
// later kStoredMode call reads.
TEST_F(BaseViewTest, AlwaysOnTopMakesAPanelAndTheNextStoredModeOpensOne) {
  ASSERT_NE(view->setWindowMode(UBaseView::kStoredMode, true, true), nullptr);
  FMessage chosen("MenuSelect");
  chosen.setInt("Tag", UBaseView::kAlwaysOnTopTag);
  EXPECT_EQ(view->handleMessage(chosen), 1);
  ASSERT_NE(view->getOwnWindow(), nullptr);
  EXPECT_TRUE(view->getOwnWindow()->isKindOf("UPanel"));
  EXPECT_EQ(storedState(), UBaseView::kPanel);

  // Embedding must leave the stored kPanel alone, otherwise the next stored mode would not open a
  // panel.
  view->setWindowMode(UBaseView::kEmbedded, false, false);
  EXPECT_EQ(view->getOwnWindow(), nullptr);
  UWindow* again = view->setWindowMode(UBaseView::kStoredMode, true, true);
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(again->isKindOf("UPanel"));

  // And back: a panel goes to a document window.
  EXPECT_EQ(view->handleMessage(chosen), 1);
  EXPECT_TRUE(view->getOwnWindow()->isKindOf("UDocWindow"));
  FMessage other("MenuSelect");
  other.setInt("Tag", 5);
  // Tag 5 is not the view's own item, so the answer is 0 where the switch gave 1.
  EXPECT_EQ(view->handleMessage(other), 0);
}

TEST_F(BaseViewTest, AlwaysOnTopIsOfferedOnlyToAStoredModeViewDirectlyInAWindow) {
  EXPECT_EQ(contextMenuAnswer(), 0) << "embedded";
  view->setWindowMode(UBaseView::kDocument, true, true);
  EXPECT_EQ(contextMenuAnswer(), 0) << "a mode set directly";
  // Embedding in between closes the directly set window, so the stored mode starts from an
  // embedded view.
  view->setWindowMode(UBaseView::kEmbedded, false, false);
  view->setWindowMode(UBaseView::kStoredMode, true, true);
  EXPECT_EQ(contextMenuAnswer(), 2);
  // Embedded again, a view whose mode came from the settings offers nothing.
  view->setWindowMode(UBaseView::kEmbedded, false, false);
  EXPECT_EQ(contextMenuAnswer(), 0);
}

// Setting and getting through the view use client coordinates, while the panel itself reports
// screen coordinates. With a client origin at (4, 20), position (30, 40) would put the panel at
// (34, 60).
TEST_F(BaseViewTest, APanelCountsItsPositionFromTheClientWindow) {
  view->setWindowMode(UBaseView::kPanel, false, true);
  UWindow* panel = view->getOwnWindow();
  ASSERT_NE(panel, nullptr);
  ui::Point origin{0, 0};
  ASSERT_TRUE(ui::clientToScreen(controller->getClientWindow(), origin));
  view->setPosition(UPointCoords{30, 40});
  UPointCoords reported{0, 0};
  view->getPosition(reported);
  EXPECT_EQ(reported.x, 30);
  EXPECT_EQ(reported.y, 40);
  UPointCoords onScreen{0, 0};
  panel->getPosition(onScreen);
  EXPECT_EQ(onScreen.x, 30 + origin.x);
  EXPECT_EQ(onScreen.y, 40 + origin.y);
}

TEST_F(BaseViewTest, StateRestoredSetsAndClearsTheOwnWindowsAppliedState) {
  UWindow* window = view->setWindowMode(UBaseView::kDocument, false, true);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->getState() & UWindow::kStateApplied);  // applied when shown
  // Showing the window has already set the flag, so it is cleared first; setting it straight away
  // would prove nothing.
  view->setStateRestored(false);
  EXPECT_FALSE(window->getState() & UWindow::kStateApplied);
  view->setStateRestored(true);
  EXPECT_TRUE(window->getState() & UWindow::kStateApplied);
}

TEST_F(BaseViewTest, EmbeddingAgainClosesTheWindowAndKeepsWhereItWas) {
  view->setWindowMode(UBaseView::kDocument, false, true);
  view->setPosition(UPointCoords{210, 150});
  UDesktop* desktop = controller->getDesktop();
  // Checked beforehand so that the null front document further down is known to come from
  // embedding.
  ASSERT_NE(desktop->getFrontDocument(), nullptr);
  EXPECT_EQ(view->setWindowMode(UBaseView::kEmbedded, false, false), nullptr);
  EXPECT_EQ(desktop->getFrontDocument(), nullptr);
  EXPECT_EQ(view->getParent(), nullptr);
  // The window's last position passes into the view's own frame, so the 210 and 150 set while
  // windowed outlive the window.
  EXPECT_EQ(view->getFrame().left, 210);
  EXPECT_EQ(view->getFrame().top, 150);
  EXPECT_EQ(view->getWindowMode(), UBaseView::kEmbedded);
}

}  // namespace
