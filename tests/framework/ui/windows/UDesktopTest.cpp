// The desktop's five planes, their front windows, and the framework window under a screen point.
#include <gtest/gtest.h>

#include "framework/ui/windows/UWindow.h"
#include "framework/ui/windows/desktop/UDesktop.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/Headless.h"
#include "platform/ui/Window.h"

namespace {

namespace ui = plat::ui;

// Starts the headless platform layer for each test and shuts it down after. There is no controller
// here, so a test makes its own or uses a bare UDesktop. Both are locals of the test body and so
// are destroyed before TearDown ends the layer they use.
class Desktop : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(ui::init(ui::BackendKind::Headless)); }
  void TearDown() override { ui::shutdown(); }
};

TEST_F(Desktop, TheControllerMakesTheDesktopWithFivePlanesInOrder) {
  {
    // Lives in an inner block, so that the check after the block runs once the controller, and the
    // desktop with it, is gone.
    UController controller(UController::kPluginMode);
    UDesktop* desktop = controller.getDesktop();
    ASSERT_NE(desktop, nullptr);
    EXPECT_EQ(UDesktop::getDesktop(), desktop);
    const std::vector<UView*> planes = desktop->getSubviews();
    ASSERT_EQ(planes.size(), 5u);
    // The order is part of the contract: searches and broadcasts walk the planes by it, popups
    // first and documents last.
    EXPECT_EQ(planes[0], desktop->getPopupPlane());
    EXPECT_EQ(planes[1], desktop->getModalPlane());
    EXPECT_EQ(planes[2], desktop->getPanelPlane());
    EXPECT_EQ(planes[3], desktop->getFullScreenPlane());
    EXPECT_EQ(planes[4], desktop->getDocumentPlane());
    // Valid plane indexes run from 0 to 4; the first one past them gives null.
    EXPECT_EQ(desktop->getPlane(5), nullptr);
    EXPECT_TRUE(desktop->isKindOf("UWindow"));
    // One 1920 x 1080 monitor: the full-screen area at the origin.
    const URectCoords r = UDesktop::getDesktopRect();
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, ui::getSystemMetrics(ui::SM_CXFULLSCREEN));
    EXPECT_EQ(r.bottom, ui::getSystemMetrics(ui::SM_CYFULLSCREEN));
    // A second monitor to the left: the frame's display change tells the desktop, whose
    // rectangle is now the whole virtual screen with a negative left edge.
    ui::headless::setMonitors({ui::MonitorInfo{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, ui::MONITORINFOF_PRIMARY},
                               ui::MonitorInfo{{-1280, 0, 0, 1024}, {-1280, 0, 0, 1024}, 0}});
    // The platform layer already has two monitors, but the desktop keeps its earlier count until
    // it is told.
    EXPECT_EQ(desktop->getMonitorCount(), 1);
    // Sent and not posted, so the frame has handled it by the time the next line runs.
    ui::sendMessage(controller.getFrameWindow(), ui::WM_DISPLAYCHANGE, 24, 0);
    EXPECT_EQ(desktop->getMonitorCount(), 2);
    // The box around both full areas: left from the second monitor, right from the first, and as
    // bottom the larger of 1080 and 1024.
    const URectCoords both = UDesktop::getDesktopRect();
    EXPECT_EQ(both.left, -1280);
    EXPECT_EQ(both.right, 1920);
    EXPECT_EQ(both.bottom, 1080);
  }
  EXPECT_EQ(UDesktop::getDesktop(), nullptr);
}

TEST_F(Desktop, TheWindowAddedLastIsInFrontUntilAnotherIsBroughtForward) {
  // Works without a controller. The windows are declared after it and so are destroyed before it,
  // which is why each has to leave its plane by the end of the test.
  UDesktop desktop;
  UWindow a, b, c, panel;
  UWindowPlane* documents = desktop.getDocumentPlane();
  EXPECT_EQ(desktop.getFrontDocument(), nullptr);
  documents->addSubview(&a);
  documents->addSubview(&b);
  documents->addSubview(&c);
  desktop.getPanelPlane()->addSubview(&panel);
  EXPECT_EQ(desktop.getFrontDocument(), &c);
  EXPECT_EQ(desktop.getFrontPanel(), &panel);
  // With a single panel the front and the back are the same window.
  EXPECT_EQ(desktop.getBackPanel(), &panel);
  EXPECT_EQ(desktop.countWindows(), 4);
  // From c, b, a this gives a, c, b, and sending a to the back restores c, b, a.
  EXPECT_TRUE(documents->bringToFront(&a));
  EXPECT_EQ(desktop.getFrontDocument(), &a);
  EXPECT_TRUE(documents->sendToBack(&a));
  EXPECT_EQ(desktop.getFrontDocument(), &c);
  EXPECT_EQ(documents->getWindows(), (std::vector<UWindow*>{&c, &b, &a}));
  // Added again, a window moves to the front and is still listed once.
  EXPECT_TRUE(documents->addSubview(&b));
  EXPECT_EQ(documents->getWindows(), (std::vector<UWindow*>{&b, &c, &a}));
  // Adding c again puts it in front of b, so its removal below leaves b as the front document.
  EXPECT_TRUE(documents->addSubview(&c));
  // A plane moves only windows it lists, and a is on the document plane.
  EXPECT_FALSE(desktop.getModalPlane()->bringToFront(&a));
  EXPECT_TRUE(documents->removeSubview(&c));
  EXPECT_FALSE(documents->removeSubview(&c));
  EXPECT_EQ(desktop.getFrontDocument(), &b);
  // Planes list windows only: they are nobody's parent.
  EXPECT_EQ(b.getParent(), nullptr);
  UView notAWindow;
  EXPECT_FALSE(documents->addSubview(&notAWindow));
  documents->removeSubview(&a);
  documents->removeSubview(&b);
  desktop.getPanelPlane()->removeSubview(&panel);
}

TEST_F(Desktop, TheWindowUnderAPointIsOursThroughItsChildrenAndNoneOverAForeignWindow) {
  UDesktop desktop;
  ui::WindowClass plain;
  plain.name = "Plain";
  plain.proc = &ui::defWindowProc;
  ASSERT_TRUE(ui::registerClass(plain));
  const ui::Hwnd top = ui::createWindowEx(0, "Plain", "ours", ui::WS_POPUP | ui::WS_VISIBLE, 100, 100, 200, 200, ui::Hwnd(), 0);
  // Placed relative to its parent, so it covers (110, 110) to (160, 160) on the screen and the
  // point (120, 120) hits it.
  const ui::Hwnd child = ui::createWindowEx(0, "Plain", "", ui::WS_CHILD | ui::WS_VISIBLE, 10, 10, 50, 50, top, 0);
  const ui::Hwnd foreign = ui::createWindowEx(0, "Plain", "theirs", ui::WS_POPUP | ui::WS_VISIBLE, 600, 100, 100, 100, ui::Hwnd(), 0);
  ASSERT_TRUE(top && child && foreign);
  UWindow window;
  window.setHandle(top);
  desktop.getDocumentPlane()->addSubview(&window);
  EXPECT_EQ(desktop.findWindowByHandle(top), &window);
  // The search by handle wants an exact match and does not climb to the parent. The search by
  // point does climb, so the child leads to our window below.
  EXPECT_EQ(desktop.findWindowByHandle(child), nullptr);
  EXPECT_EQ(desktop.findWindowAt(ui::Point{120, 120}), &window);  // over the child
  EXPECT_EQ(desktop.findWindowAt(ui::Point{250, 250}), &window);
  EXPECT_EQ(desktop.findWindowAt(ui::Point{650, 150}), nullptr);
  EXPECT_EQ(desktop.findWindowAt(ui::Point{1500, 900}), nullptr);
  // A window set inside a file dialog is in no plane: only its own handle finds it.
  UWindow added;
  added.setHandle(foreign);
  // Having the handle is not enough: until it is set as the added window, no list leads to it.
  EXPECT_EQ(desktop.findWindowAt(ui::Point{650, 150}), nullptr);
  desktop.setAddedWindow(&added);
  EXPECT_EQ(desktop.findWindowAt(ui::Point{650, 150}), &added);
  EXPECT_EQ(desktop.findWindowAt(ui::Point{120, 120}), &window);
  // Unhooked from the desktop and then from its handle, before that native window is destroyed
  // below.
  desktop.setAddedWindow(nullptr);
  added.setHandle(ui::Hwnd());
  desktop.getDocumentPlane()->removeSubview(&window);
  ui::destroyWindow(foreign);
  ui::destroyWindow(top);
}

}  // namespace
