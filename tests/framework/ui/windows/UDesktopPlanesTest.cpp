// The desktop with its controller: monitor geometry, the controller's plane registration and the
// idle pass that activates a plane's new front, broadcasts whose receivers close windows, and
// the lookup face as an outside component calls it.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/FHostClassEntry.h"
#include "framework/core/FMessage.h"
#include "framework/core/CmLinkedList.h"
#include "framework/core/CmString.h"
#include "framework/ui/graphics/UDrawDevice.h"
#include "framework/ui/windows/controls/UControl.h"
#include "framework/ui/views/values/IValue.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "framework/ui/windows/UDocWindow.h"
#include "framework/ui/windows/UPanel.h"
#include "framework/ui/windows/UWindow.h"
#include "framework/ui/windows/desktop/IDesktopLookup.h"
#include "framework/ui/windows/desktop/UDesktop.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/Headless.h"
#include "platform/ui/Window.h"
#include "tests/common/ComSlots.h"
#include "tests/framework/ui/windows/NativeWindowFixture.h"

namespace {

namespace ui = plat::ui;

// The areas are passed on by position, full area first and work area second. The flag word is
// either the primary bit or zero, so a caller that leaves out `primary` gets an ordinary monitor.
ui::MonitorInfo deskMonitor(ui::Rect full, ui::Rect work, bool primary = false) {
  return ui::MonitorInfo{full, work, primary ? ui::MONITORINFOF_PRIMARY : 0u};
}

// The two monitors share the edge x = 0, with the primary's corner at the origin, so the left one
// has negative x. Their work areas end 40 and 24 rows above their full areas, which lets a check
// tell the two areas apart.
const ui::MonitorInfo kPrimary = deskMonitor({0, 0, 1920, 1080}, {0, 0, 1920, 1040}, true);
const ui::MonitorInfo kLeft = deskMonitor({-1280, 0, 0, 1024}, {-1280, 0, 0, 1000});

bool sameRect(const URectCoords& a, const URectCoords& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string rectText(const URectCoords& r) {
  return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) + ", " +
         std::to_string(r.bottom) + ")";
}

// The window tests' controller with the desktop it made.
class DesktopPlanes : public native_window_test::NativeWindowTest {
 protected:
  // The base setup has to run first, because `controller` comes from it. The assertion is a fatal
  // one: without a desktop the test body does not run, so the tests use the pointer unchecked.
  void SetUp() override {
    NativeWindowTest::SetUp();
    desktop = controller->getDesktop();
    ASSERT_NE(desktop, nullptr);
  }
  // Setting the headless monitors changes only what the platform layer reports. The desktop keeps
  // its earlier count until updateMonitorCount, so both steps are needed, in this order. The
  // desktop's own frame is a further step, updateFrame, which a test calls itself when it compares
  // frames.
  void useMonitors(const std::vector<ui::MonitorInfo>& screens) {
    ui::headless::setMonitors(screens);
    desktop->updateMonitorCount();
  }
  // Borrowed from the controller and gone with it, so it must not be used after
  // `controller.reset()`.
  UDesktop* desktop = nullptr;
};

// With one monitor the result is the work area's size moved to the origin: a work area of (0, 60,
// 1600, 900) gives 900 - 60 = 840 rows, so (0, 0, 1600, 840). With several it is the box around
// their full areas, where task bars no longer count.
TEST_F(DesktopPlanes, TheDesktopRectangleIsOneMonitorsWorkAreaOrTheWholeVirtualScreen) {
  struct Case {
    const char* what;
    std::vector<ui::MonitorInfo> screens;
    URectCoords desk;
    // With the monitor on the left the frame is 1920 + 1280 = 3200 wide. With the one above it is
    // 1080 + 900 = 1980 high.
    URectCoords frame;  // the desktop's own frame after updateFrame: no virtual offset
  };
  const Case cases[] = {
      {"one monitor with a task bar", {kPrimary}, {0, 0, 1920, 1040}, {0, 0, 1920, 1040}},
      {"one monitor with the bar at the top", {deskMonitor({0, 0, 1600, 900}, {0, 60, 1600, 900}, true)},
       {0, 0, 1600, 840}, {0, 0, 1600, 840}},
      {"a second monitor on the left", {kPrimary, kLeft}, {-1280, 0, 1920, 1080}, {0, 0, 3200, 1080}},
      {"a second monitor above", {kPrimary, deskMonitor({0, -900, 1440, 0}, {0, -900, 1440, 0})},
       {0, -900, 1920, 1080}, {0, 0, 1920, 1980}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    useMonitors(c.screens);
    EXPECT_EQ(desktop->getMonitorCount(), static_cast<int32_t>(c.screens.size()));
    // Read before updateFrame, so the expected rectangle has to come from the monitors themselves
    // and not from a refreshed frame.
    const URectCoords desk = UDesktop::getDesktopRect();
    EXPECT_TRUE(sameRect(desk, c.desk)) << rectText(desk);
    desktop->updateFrame();
    EXPECT_TRUE(sameRect(desktop->getFrame(), c.frame)) << rectText(desktop->getFrame());
  }
}

TEST_F(DesktopPlanes, MonitorsAreListedInOrderUpToSixteenAndAnUnlistedOneReadsAsTheDesktop) {
  // The primary monitor last of three.
  useMonitors({kLeft, deskMonitor({1920, 0, 3840, 1080}, {1920, 0, 3840, 1050}), kPrimary});
  // The index is the place in the list as it was set, so the primary monitor is not moved to the
  // front.
  EXPECT_EQ(desktop->getPrimaryMonitorIndex(), 2);
  URectCoords r{};
  // The last argument picks the area: true gives the work area, which ends at 1000 here, and false
  // the full area, which ends at 1024.
  EXPECT_TRUE(desktop->getMonitorRect(0, r, true));
  EXPECT_TRUE(sameRect(r, {-1280, 0, 0, 1000})) << rectText(r);
  EXPECT_TRUE(desktop->getMonitorRect(0, r, false));
  EXPECT_TRUE(sameRect(r, {-1280, 0, 0, 1024})) << rectText(r);
  // x = 2000 falls in the second monitor's 1920 to 3840, x = -5 in the left one, and x = 5 in the
  // primary one, listed third.
  EXPECT_EQ(desktop->getMonitorIndexAt(UPointCoords{2000, 10}), 1);
  EXPECT_EQ(desktop->getMonitorIndexAt(UPointCoords{-5, 10}), 0);
  EXPECT_EQ(desktop->getMonitorIndexAt(UPointCoords{5, 10}), 2);
  // A point on no monitor, and any point while one monitor is there, give the first.
  EXPECT_EQ(desktop->getMonitorIndexAt(UPointCoords{5, 5000}), 0);

  // Seventeen monitors in a row: the last is not listed and reads as the desktop's frame.
  std::vector<ui::MonitorInfo> row;
  // Monitor i covers x from i * 100 to i * 100 + 100. The one at index 16, from 1600 to 1700, is
  // the primary one and also the first past the limit.
  for (int32_t i = 0; i < 17; ++i) row.push_back(deskMonitor({i * 100, 0, i * 100 + 100, 100}, {i * 100, 0, i * 100 + 100, 100}, i == 16));
  useMonitors(row);
  // The unlisted monitor is answered with the desktop's frame, so the frame is brought up to date
  // with the new row first.
  desktop->updateFrame();
  EXPECT_EQ(desktop->getPrimaryMonitorIndex(), 0);  // the primary one is the unlisted one
  // Index 15 is the last one listed and still answers with its own area.
  EXPECT_TRUE(desktop->getMonitorRect(15, r, false));
  EXPECT_TRUE(sameRect(r, {1500, 0, 1600, 100})) << rectText(r);
  EXPECT_TRUE(desktop->getMonitorRect(16, r, false));
  EXPECT_TRUE(sameRect(r, desktop->getFrame())) << rectText(r);
  // x = 1650 lies on the seventeenth monitor alone. As that one is not listed, the point counts as
  // being on no monitor and gives index 0.
  EXPECT_EQ(desktop->getMonitorIndexAt(UPointCoords{1650, 50}), 0);
}

// The rectangle is shifted without changing its size, until it lies inside the monitor's full area
// less the margin. For the primary one the limits are 1920 - 8 = 1912 and 1080 - 8 = 1072, so
// (1900, 1000, 2000, 1100) moves 88 left and 28 up. The work area, which ends at 1040, plays no
// part.
TEST_F(DesktopPlanes, ARectangleIsMovedOntoTheMonitorUnderThePointWithAMarginOfEight) {
  useMonitors({kPrimary, kLeft});
  struct Case {
    const char* what;
    UPointCoords point;
    URectCoords rect;
    bool found;
    URectCoords expected;
  };
  // The fourth rectangle is 1950 wide and the inset monitor 1904, so it cannot fit and keeps its
  // left edge. In the last row x = 0 is the left monitor's right edge, which is exclusive, so the
  // primary one is chosen and the left edge becomes 8.
  const Case cases[] = {
      {"past the primary's bottom right", {100, 100}, {1900, 1000, 2000, 1100}, true, {1812, 972, 1912, 1072}},
      {"above the left monitor's top left", {-100, 500}, {-1300, -20, -1200, 80}, true, {-1272, 8, -1172, 108}},
      {"already inside keeps its place", {10, 10}, {100, 100, 300, 200}, true, {100, 100, 300, 200}},
      {"wider than the inset monitor stays", {10, 10}, {-50, 10, 1900, 110}, true, {-50, 10, 1900, 110}},
      {"the point is on no monitor", {5000, 5000}, {1900, 1000, 2000, 1100}, false, {1900, 1000, 2000, 1100}},
      {"the right edge belongs to the next monitor", {0, 10}, {-10, 10, 10, 30}, true, {8, 10, 28, 30}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The call edits the rectangle in place, so it works on a copy. When no monitor is found the
    // copy has to come back unchanged.
    URectCoords r = c.rect;
    EXPECT_EQ(desktop->moveRectOntoMonitor(c.point, r, 8), c.found);
    EXPECT_TRUE(sameRect(r, c.expected)) << rectText(r);
  }
}

TEST_F(DesktopPlanes, TheDesktopDrawsOnTheWholeDisplayThroughOneDeviceAtATime) {
  UPointCoords offset{};
  UDrawDevice* device = desktop->getDrawDevice(offset);
  ASSERT_NE(device, nullptr);
  EXPECT_TRUE(device->isKindOf("UScreen"));
  // A second request while the first device is still held gives the same object and one more
  // reference. Each request therefore needs its own release, and the device goes only after both.
  UDrawDevice* again = desktop->getDrawDevice(offset);
  EXPECT_EQ(again, device);
  again->release();
  device->release();
  // Once it is gone the next request makes a new one.
  device = desktop->getDrawDevice(offset);
  // The new pointer is not compared with the old one, since a freed address may be handed out
  // again.
  ASSERT_NE(device, nullptr);
  device->release();
}

// Among several monitors the primary one's full area is used: (1920 - 200) / 2 = 860 and (1080 -
// 100) / 2 = 490. Its work area would have given 470 for the top. With a single monitor the
// rectangle is centred in the frame's client area instead.
TEST_F(DesktopPlanes, CentringOnTheMainScreenUsesTheFrameAloneAndThePrimaryMonitorAmongSeveral) {
  useMonitors({kLeft, kPrimary});
  URectCoords r{0, 0, 200, 100};
  desktop->centerOnMainScreen(r);
  EXPECT_TRUE(sameRect(r, {860, 490, 1060, 590})) << rectText(r);
  useMonitors({kPrimary});
  const URectCoords frame = UDesktop::getFrameClientRect();
  // The expected values below are half of the space left over, with no offset added, so they hold
  // only when the client rectangle starts at the origin.
  EXPECT_EQ(frame.left, 0);
  EXPECT_EQ(frame.top, 0);
  r = URectCoords{0, 0, 200, 100};
  desktop->centerOnMainScreen(r);
  EXPECT_EQ(r.left, (frame.width() - 200) / 2);
  EXPECT_EQ(r.top, (frame.height() - 100) / 2);
}

// --- Registration and activation -----------------------------------------------------------------

TEST_F(DesktopPlanes, DocumentsJoinInFrontOfADeactivatedFrontAndPanelsAndPopupsJoinQuietly) {
  // These windows are locals that the planes only list. Each has to leave its plane before the
  // test ends, which the loop at the end sees to.
  UWindow first, second, panel, popup, full;
  EXPECT_TRUE(controller->addDocWindow(&first));
  EXPECT_TRUE(first.getFlags() & UView::kActive);
  // A dialog joins the document plane, so it takes the front and the activation from the first
  // document just as another document would.
  EXPECT_TRUE(controller->addDialog(&second));
  EXPECT_EQ(desktop->getFrontDocument(), &second);
  EXPECT_FALSE(first.getFlags() & UView::kActive);
  EXPECT_TRUE(second.getFlags() & UView::kActive);
  // Panels and popups leave the documents' activation alone.
  EXPECT_TRUE(controller->addPanel(&panel));
  EXPECT_TRUE(controller->addPopup(&popup));
  EXPECT_TRUE(second.getFlags() & UView::kActive);
  EXPECT_FALSE(panel.getFlags() & UView::kActive);
  EXPECT_EQ(desktop->getFrontPanel(), &panel);
  EXPECT_EQ(desktop->getPopupPlane()->getFront(), &popup);
  // A full-screen window deactivates the front document too.
  EXPECT_TRUE(controller->addFullScreenWindow(&full));
  EXPECT_EQ(desktop->getFrontFullScreen(), &full);
  EXPECT_FALSE(second.getFlags() & UView::kActive);
  // Two on the document plane and one each on the panel, popup and full-screen planes.
  EXPECT_EQ(desktop->countWindows(), 5);
  for (UWindow* w : {&first, &second, &panel, &popup, &full}) EXPECT_TRUE(controller->removeWindow(w));
  EXPECT_EQ(desktop->countWindows(), 0);
}

TEST_F(DesktopPlanes, AfterARemovalTheNextIdlePassActivatesThePlanesNewFront) {
  UWindow older, newer;
  controller->addDocWindow(&older);
  controller->addDocWindow(&newer);
  // Makes the window the controller's active one as well as the plane's front, so that its removal
  // has an active window to clear.
  controller->setActiveWindow(&newer, true);
  ASSERT_FALSE(older.getFlags() & UView::kActive);
  controller->removeWindow(&newer);
  EXPECT_EQ(desktop->getFrontDocument(), &older);
  EXPECT_EQ(controller->getActiveWindow(), nullptr);  // the removed window is not left active
  EXPECT_FALSE(older.getFlags() & UView::kActive);  // not before the pass
  // Removal only changes the lists, and the activation waits for this pass. The pass sets both the
  // view's active flag and the controller's active window.
  controller->onIdle(false);
  EXPECT_TRUE(older.getFlags() & UView::kActive);
  EXPECT_EQ(controller->getActiveWindow(), &older);

  // While every window is being closed nothing is reactivated.
  UWindow third;
  controller->addDocWindow(&third);
  // The flag is raised before the removal, so the pass that follows finds a plane with a new front
  // but must leave that front alone.
  controller->setClosingAllWindows(true);
  controller->removeWindow(&third);
  // Deactivated by hand, so that a reactivation by the next pass would show in the flag.
  older.setActive(false);
  controller->onIdle(false);
  EXPECT_FALSE(older.getFlags() & UView::kActive);
  controller->setClosingAllWindows(false);
  controller->removeWindow(&older);
  controller->onIdle(false);
  EXPECT_EQ(desktop->countWindows(), 0);
}

// A window of no kind of its own is searched in every plane; one listed nowhere changes nothing.
TEST_F(DesktopPlanes, AWindowOfAnotherClassLeavesWhicheverPlaneListsIt) {
  UWindow modal, stray;
  // Put on the plane directly, not through one of the controller's add calls, so removeWindow has
  // to find the plane itself.
  desktop->getModalPlane()->addSubview(&modal);
  EXPECT_TRUE(controller->removeWindow(&modal));
  EXPECT_EQ(desktop->getModalPlaneFront(), nullptr);
  // True does not mean that something was removed: a window in no plane and a null pointer give it
  // as well.
  EXPECT_TRUE(controller->removeWindow(&stray));
  EXPECT_TRUE(controller->removeWindow(nullptr));
  controller->onIdle(false);
  EXPECT_EQ(controller->getActiveWindow(), nullptr);
}

// --- Broadcasts --------------------------------------------------------------------------------------

// Counts what it is sent; on "Shut" it takes the windows it was told to off the desktop.
class BroadcastWindow : public UWindow {
 public:
  // The count goes up before the removals, because a window may be in its own `closes` list. Any
  // message other than "Shut" returns 0, as not handled.
  int32_t handleMessage(FMessage& message) override {
    if (!message.isMessage("Shut")) return 0;
    ++received;
    for (UWindow* w : closes) UController::instance->removeWindow(w);
    return 1;
  }
  int32_t received = 0;
  // Borrowed pointers: the windows are taken off their planes and not deleted, so the test can
  // still read their counts afterwards.
  std::vector<UWindow*> closes;
};

TEST_F(DesktopPlanes, ABroadcastWhoseReceiversCloseWindowsReachesEveryOtherWindowOnce) {
  BroadcastWindow a, b, c, d, panel;
  for (BroadcastWindow* w : {&a, &b, &c, &d}) controller->addDocWindow(w);  // front: d c b a
  // The panel plane comes ahead of the document plane, so the broadcast's order starts as panel,
  // d, c, b, a.
  controller->addPanel(&panel);
  // The panel goes first and closes a document not yet reached; c closes itself and one already
  // reached; a closes the panel that was reached long before.
  panel.closes = {&b};
  c.closes = {&c, &d};
  a.closes = {&panel};
  FMessage shut("Shut");
  EXPECT_EQ(desktop->handleMessage(shut), 1);
  EXPECT_EQ(panel.received, 1);
  EXPECT_EQ(d.received, 1);
  EXPECT_EQ(c.received, 1);
  EXPECT_EQ(b.received, 0);
  EXPECT_EQ(a.received, 1);
  EXPECT_EQ(desktop->countWindows(), 1);
  controller->removeWindow(&a);
}

// --- The lookup face --------------------------------------------------------------------------------

TEST_F(DesktopPlanes, TheLookupFaceAnswersBothIdsAndItsCreatorOnlyWhileADesktopExists) {
  // The ids are pinned as sixteen bytes in memory, since a component built elsewhere matches them
  // in that form. A change here would cut off such callers.
  testing_support::expectIdsInComByteOrder({
      {&IID_IDesktopLookup, {0x4C, 0x07, 0x7C, 0x20, 0x24, 0x53, 0xC3, 0x41, 0x89, 0x79, 0xA6, 0xF7, 0x6D, 0xA5, 0x02, 0x4D}},
      {&IID_IDesktopLookup2, {0xD9, 0xA9, 0xD9, 0x50, 0x90, 0xA5, 0x19, 0x4D, 0xA1, 0x5F, 0x7C, 0xC8, 0x69, 0xD6, 0xFC, 0xF0}},
  });
  // Runs the pending class registrations, so that createInstanceForUid can find the creator for
  // the lookup id.
  runDeferredRegistrations();
  IDesktopLookup* face = desktop->getLookup();
  for (const GUID* id : {&IID_IDesktopLookup, &IID_IDesktopLookup2}) {
    void* asked = nullptr;
    EXPECT_EQ(desktop->queryInterface(*id, &asked), S_OK);
    EXPECT_EQ(asked, face);
    // Cleared between the two queries, so the second check cannot pass on the pointer left by the
    // first.
    asked = nullptr;
    EXPECT_EQ(face->queryInterface(*id, &asked), S_OK);
    EXPECT_EQ(asked, face);
  }
  // The creator makes no new object: it hands out the face of the desktop that exists.
  EXPECT_EQ(createInstanceForUid(IID_IDesktopLookup), face);
  // Not counted on either face.
  EXPECT_EQ(face->addRef(), 1u);
  EXPECT_EQ(face->release(), 1u);
  EXPECT_EQ(desktop->addRef(), 1u);
  // Other ids are the framework object's own answers.
  void* asked = nullptr;
  EXPECT_EQ(face->queryInterface(GUID{}, &asked), S_OK);
  // The cast matters: the answer comes back as a `void*`, so it has to be compared with the
  // address of the CmObject base, which may differ from the desktop's own.
  EXPECT_EQ(asked, static_cast<CmObject*>(desktop));
  EXPECT_EQ(face->queryInterface(guidFromWords(1, 2, 3, 4), &asked), E_NOINTERFACE);
  // This destroys the desktop, so `desktop` and `face` are dangling from here on. The last check
  // goes through the free function alone.
  controller.reset();
  EXPECT_EQ(createInstanceForUid(IID_IDesktopLookup), nullptr);
}

// --- Fronts and panels with the window kinds -----------------------------------------------------------

TEST_F(DesktopPlanes, ActivatingAnOlderDocumentBringsItForwardAndMinimizingTheFrontSendsItBack) {
  const uint32_t style = UWindow::kMinimizable;
  // A document window joins the document plane as it is constructed, before it is opened. It is
  // allocated with new and ended by close(), so the test has no delete.
  auto* a = new UDocWindow(URectCoords{10, 10, 210, 210}, style, "A");
  auto* b = new UDocWindow(URectCoords{20, 20, 220, 220}, style, "B");
  auto* c = new UDocWindow(URectCoords{30, 30, 230, 230}, style, "C");
  UWindowPlane* documents = desktop->getDocumentPlane();
  EXPECT_EQ(documents->getWindows(), (std::vector<UWindow*>{c, b, a}));  // the last made is in front
  for (UWindow* w : {a, b, c}) ASSERT_TRUE(w->open());
  a->activate();
  // Only the activated window moves, from the back to the front. The other two keep their order.
  EXPECT_EQ(documents->getWindows(), (std::vector<UWindow*>{a, c, b}));
  EXPECT_TRUE(controller->isFrontWindow(a));
  a->minimize(true);
  EXPECT_TRUE(a->isMinimized());
  // Minimizing moves a from the front to the back, which makes c, the next in line, the front
  // document.
  EXPECT_EQ(documents->getWindows(), (std::vector<UWindow*>{c, b, a}));
  EXPECT_EQ(desktop->getFrontDocument(), c);
  // The controller's front window is the plane's: the minimized one is no longer in front.
  EXPECT_TRUE(controller->isFrontWindow(c));
  EXPECT_FALSE(controller->isFrontWindow(a));
  // Leaving through the controller: the next pass activates the new front as a window.
  controller->setActiveWindow(c, true);
  controller->removeWindow(c);
  EXPECT_EQ(desktop->getFrontDocument(), b);
  controller->onIdle(false);
  EXPECT_EQ(controller->getActiveWindow(), b);
  EXPECT_TRUE(b->getFlags() & UView::kActive);
  // The window c has already left its plane through removeWindow but still exists, so it is closed
  // here with the others.
  for (UWindow* w : {a, b, c}) w->close();
  EXPECT_EQ(desktop->countWindows(), 0);
}

// The window's outer rectangle on the screen, as the layer has it.
URectCoords placeOf(const UWindow* w) {
  ui::Rect r;
  // Asks the platform layer and not the view, so a move that never reached the native window would
  // show.
  ui::getWindowRect(w->getHandle(), r);
  return URectCoords{r.left, r.top, r.right, r.bottom};
}

TEST_F(DesktopPlanes, TilingAndCascadingMoveTheDocumentsOverTheDesktop) {
  useMonitors({kPrimary});  // the desktop: (0, 0, 1920, 1040)
  auto* a = new UDocWindow(URectCoords{300, 300, 500, 450}, 0, "A");
  auto* b = new UDocWindow(URectCoords{310, 310, 610, 410}, 0, "B");
  auto* c = new UDocWindow(URectCoords{320, 320, 420, 520}, 0, "C");
  auto* disabled = new UDocWindow(URectCoords{330, 330, 430, 430}, 0, "disabled");
  // Disabled natively. Tiling still gives it a place, while the cascade leaves it where it is and
  // does not count it.
  ui::enableWindow(disabled->getHandle(), false);
  // Returning true leaves the window out of the arrangement, and out of the returned count too.
  const UWindow::Exclusion skipA = [](UWindow* w) { return std::string(w->getName()) == "A"; };
  // The document plane lists them front to back: disabled, C, B, A.
  struct Case {
    const char* what;
    bool cascade;
    bool horizontal;
    UWindow::Exclusion excluded;
    int32_t count;
    std::vector<std::pair<UWindow*, URectCoords>> placed;
  };
  // Four rows share 1040, so each is 260 high; three columns share 1920, so each is 640 wide. The
  // cascade steps by 24 both ways and keeps sizes: C is 100 by 200 at (0, 0), B is 300 by 100 at
  // (24, 24), and A is 200 by 150 at (48, 48).
  const Case cases[] = {
      {"rows", false, true, nullptr, 4,
       {{disabled, {0, 0, 1920, 260}}, {c, {0, 260, 1920, 520}}, {b, {0, 520, 1920, 780}}, {a, {0, 780, 1920, 1040}}}},
      {"columns without A", false, false, skipA, 3,
       {{disabled, {0, 0, 640, 1040}}, {c, {640, 0, 1280, 1040}}, {b, {1280, 0, 1920, 1040}}}},
      {"a cascade passes the disabled one", true, false, nullptr, 3,
       {{c, {0, 0, 100, 200}}, {b, {24, 24, 324, 124}}, {a, {48, 48, 248, 198}}}},
  };
  const std::vector<UWindow*> all{a, b, c, disabled};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // The tilings before this have resized the windows, so their first frames are put back to give
    // the cascade known sizes.
    if (k.cascade) {
      // Each keeps the size it had.
      a->setFrame(URectCoords{300, 300, 500, 450}, false);
      b->setFrame(URectCoords{310, 310, 610, 410}, false);
      c->setFrame(URectCoords{320, 320, 420, 520}, false);
    }
    // Taken after the frames are put back. A window without an entry in `placed` is expected to be
    // exactly where this snapshot has it.
    std::map<UWindow*, URectCoords> before;
    for (UWindow* w : all) before[w] = placeOf(w);
    // The null list stands for the document plane's own windows, taken front to back.
    const int32_t count = k.cascade ? desktop->cascade(nullptr, k.excluded) : desktop->tile(k.horizontal, nullptr, k.excluded);
    EXPECT_EQ(count, k.count);
    for (UWindow* w : all) {
      const auto it = std::find_if(k.placed.begin(), k.placed.end(), [w](const auto& p) { return p.first == w; });
      const URectCoords expected = it == k.placed.end() ? before[w] : it->second;
      EXPECT_TRUE(sameRect(placeOf(w), expected)) << w->getName() << " at " << rectText(placeOf(w)) << ", not "
                                                  << rectText(expected);
    }
  }

  // More than the most that are arranged: nothing moves, and the count still comes back. A window
  // without a native window, and an empty document plane, count nothing.
  std::vector<UWindow*> crowd;
  // Goes one over the limit by repeating a, b and c: the remainder by 3 gives indexes 0 to 2, so
  // the disabled window at index 3 is not used. The limit thus applies to the entries in the list,
  // not to distinct windows.
  for (int32_t i = 0; i < UWindow::kMaxArranged + 1; ++i) crowd.push_back(all[static_cast<size_t>(i) % 3]);
  const URectCoords where = placeOf(a);
  EXPECT_EQ(desktop->tile(true, &crowd, nullptr), UWindow::kMaxArranged + 1);
  EXPECT_EQ(desktop->cascade(&crowd, nullptr), UWindow::kMaxArranged + 1);
  EXPECT_TRUE(sameRect(placeOf(a), where));
  auto* unplaced = new UWindow(URectCoords{0, 0, 50, 50});
  const std::vector<UWindow*> nativeless{unplaced};
  EXPECT_EQ(desktop->tile(true, &nativeless, nullptr), 0);
  // This window was never opened and is in no plane, so it is released directly where the others
  // are closed.
  unplaced->release();
  for (UWindow* w : all) w->close();
  EXPECT_EQ(desktop->tile(true, nullptr, nullptr), 0);
  EXPECT_EQ(desktop->cascade(nullptr, nullptr), 0);
}

// A panel comes back unless two things hold together: it has the follows-owner style, and it has
// an owner that is not active. The four rows cover each half of that rule on its own as well as
// both.
TEST_F(DesktopPlanes, ShowingThePanelsAgainLeavesOneThatFollowsAnInactiveOwnerHidden) {
  auto* inactive = new UDocWindow(URectCoords{10, 10, 210, 210}, 0, "Inactive");
  auto* active = new UDocWindow(URectCoords{300, 10, 500, 210}, 0, "Active");
  struct Row {
    const char* what;
    UWindow* owner;
    uint32_t style;
    bool shownAgain;
  };
  const Row rows[] = {
      {"follows an inactive owner", inactive, UWindow::kFollowsOwner, false},
      {"follows the active owner", active, UWindow::kFollowsOwner, true},
      {"an inactive owner, not following", inactive, 0, true},
      {"follows, without an owner", nullptr, UWindow::kFollowsOwner, true},
  };
  std::vector<UPanel*> panels;
  for (const Row& row : rows) {
    auto* panel = new UPanel(URectCoords{10, 10, 110, 110}, row.style, row.what);
    if (row.owner) row.owner->addOwnedWindow(panel);
    ASSERT_TRUE(panel->open());
    panels.push_back(panel);
  }
  // Only this owner is opened and made active. The other one stays as it was constructed, which
  // makes it the inactive owner.
  ASSERT_TRUE(active->open());
  controller->setActiveWindow(active, true);
  desktop->showPanels(false);
  for (UPanel* panel : panels) {
    // Both the view's own state and the native window are checked, since one could change without
    // the other.
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(ui::isWindowVisible(panel->getHandle()));
  }
  desktop->showPanels(true);
  for (size_t i = 0; i < panels.size(); ++i) {
    SCOPED_TRACE(rows[i].what);
    EXPECT_EQ(panels[i]->isVisible(), rows[i].shownAgain);
    EXPECT_EQ(ui::isWindowVisible(panels[i]->getHandle()), rows[i].shownAgain);
  }
  for (UPanel* panel : panels) panel->close();
  inactive->close();
  active->close();
}

TEST_F(DesktopPlanes, ClosingEveryWindowAsksTheDesktopFirstAndEmptiesEachPlane) {
  // No pointers are kept: the windows join their planes on construction, and the calls below close
  // them from there.
  new UDocWindow(URectCoords{10, 10, 210, 210}, 0, "Doc");
  new UPanel(URectCoords{10, 10, 110, 110}, 0, "Tools");
  new UPanel(URectCoords{20, 20, 120, 120}, 0, "More tools");
  new UDocWindow(URectCoords{20, 20, 220, 220}, 0, "Other");
  EXPECT_TRUE(desktop->closeWindowsOfClass("UPanel"));
  EXPECT_EQ(desktop->getFrontPanel(), nullptr);
  // The result says whether a window was closed, so a second call, with no panel left, gives
  // false.
  EXPECT_FALSE(desktop->closeWindowsOfClass("UPanel"));
  EXPECT_EQ(desktop->countWindows(), 2);

  auto* refusing = new native_window_test::SpyController;
  // An answer of -1 to the close request is a refusal.
  refusing->answers["MsgCloseRequest"] = -1;
  // The desktop's controller is asked before any window is closed, so a refusal leaves both
  // documents standing.
  desktop->setController(refusing);
  EXPECT_FALSE(desktop->closeAllWindows());
  EXPECT_EQ(desktop->countWindows(), 2);
  // Taken off the desktop again, so that the next refusal can come only from the owned window.
  desktop->setController(nullptr);
  // A window the desktop owns is asked too.
  auto* owned = new UDocWindow(URectCoords{30, 30, 230, 230}, 0, "Owned");
  desktop->addOwnedWindow(owned);
  owned->setController(refusing);
  EXPECT_FALSE(desktop->closeAllWindows());
  // The two documents and the owned window. The refusal of one window keeps the others open too.
  EXPECT_EQ(desktop->countWindows(), 3);
  // Without a stored answer the spy no longer refuses, and the same call now closes the three
  // windows.
  refusing->answers.clear();
  EXPECT_TRUE(desktop->closeAllWindows());
  EXPECT_EQ(desktop->countWindows(), 0);
  refusing->release();
}

// --- Searches ---------------------------------------------------------------------------------------

// Answers "ModelCompare" with `answer` for its model (or a list holding it), 0 otherwise.
class DeskSearchWindow : public UWindow {
  CM_DECLARE_CLASS_NAME(DeskSearchWindow, UWindow)

 public:
  explicit DeskSearchWindow(const char* name = nullptr) { setName(name); }
  int32_t handleMessage(FMessage& message) override {
    if (!message.isMessage("ModelCompare")) return 0;
    // Counted before the model is looked at, so the test can tell a window that was not asked from
    // one that answered 0.
    ++asked;
    CmObject* one = message.getObject("Model");
    // A message may carry a single model or a list. With no list the cast gives null and only the
    // single model is compared. A window whose own model is null matches neither.
    auto* many = dynamic_cast<CmContainer*>(message.getObject("Models"));
    const bool mine = model && (one == model || (many && many->contains(model)));
    return mine ? answer : 0;
  }
  CmObject* model = nullptr;
  int32_t answer = 1;
  int32_t asked = 0;
};

// Exists for its class name, by which the search finds the window that has this view as its root.
class DeskRootView : public UView {
  CM_DECLARE_CLASS_NAME(DeskRootView, UView)
};

std::string namesOf(const std::vector<UWindow*>& windows) {
  std::string out;
  // Joins the names with single spaces and writes "-" for an empty one, so an unnamed window still
  // shows its place in the order.
  for (const UWindow* w : windows) out += std::string(out.empty() ? "" : " ") + (*w->getName() ? w->getName() : "-");
  return out;
}

TEST_F(DesktopPlanes, SearchesWalkThePlanesInOrderAndEachFromFrontToBack) {
  // Searched in this order: popup, panel, then the documents newer, older and rooted. The results
  // below follow from it.
  UWindow popup;  // no name
  DeskSearchWindow panel("Mixer"), older("Song"), newer("song");
  UWindow rooted;
  rooted.setName("Rooted");
  auto* root = new DeskRootView;
  rooted.addSubview(root);
  CmObject model, otherModel;
  older.model = &model;
  newer.model = &model;
  newer.answer = 2;  // only exactly 1 counts
  panel.model = &otherModel;
  controller->addPopup(&popup);
  controller->addPanel(&panel);
  controller->addDocWindow(&rooted);
  controller->addDocWindow(&older);
  controller->addDocWindow(&newer);  // documents, front first: song Song Rooted

  EXPECT_EQ(desktop->findWindowOfClass("DeskSearchWindow"), &panel);  // the panel plane comes first
  EXPECT_EQ(desktop->findWindowOfClass("DeskRootView"), &rooted);    // by its root view
  EXPECT_EQ(desktop->findWindowOfClass("NoSuchClass"), nullptr);
  // Names compare in the process's default mode.
  EXPECT_EQ(desktop->findWindowByName("Song"), &older);
  EXPECT_EQ(desktop->findWindowByName("SONG"), nullptr);
  // The mode belongs to the whole process, so it is put back two lines below. Left off, it would
  // change name comparisons in later tests.
  CmStr::setDefaultCaseSensitive(false);
  EXPECT_EQ(desktop->findWindowByName("SONG"), &newer);  // the front one
  CmStr::setDefaultCaseSensitive(true);
  // A null name matches a window that has no name, here the popup.
  EXPECT_EQ(desktop->findWindowByName(nullptr), &popup);
  EXPECT_EQ(desktop->findWindowByName("Nobody"), nullptr);
  // The newer window is asked first, but its 2 is not a match, so the search goes on to the older
  // one.
  EXPECT_EQ(desktop->findWindowForModel(nullptr, &model), &older);
  EXPECT_EQ(desktop->findWindowForModel("DeskRootView", &model), nullptr);
  // Without a model the class name alone decides. The collecting call further down differs:
  // without a model it finds nothing.
  EXPECT_EQ(desktop->findWindowForModel("DeskSearchWindow", nullptr), &panel);
  EXPECT_EQ(desktop->findWindow([](UWindow* w, void* p) { return w == p; }, &rooted), &rooted);

  CmLinkedList models;
  models.add(&otherModel);
  EXPECT_EQ(desktop->findWindowForModels("DeskSearchWindow", &models), &panel);
  EXPECT_EQ(desktop->findWindowForModels("UPanel", &models), nullptr);

  std::vector<UWindow*> found;
  desktop->collectWindowsOfClass(nullptr, found);
  EXPECT_EQ(namesOf(found), "- Mixer song Song Rooted");
  found.clear();
  desktop->collectWindowsOfClass("DeskSearchWindow", found);
  EXPECT_EQ(namesOf(found), "Mixer song Song");
  found.clear();
  // With both documents now answering 1, both are collected, the front one first.
  newer.answer = 1;
  desktop->collectWindowsForModel(nullptr, &model, found);
  EXPECT_EQ(namesOf(found), "song Song");
  found.clear();
  const int32_t askedBefore = older.asked;
  desktop->collectWindowsForModel(nullptr, nullptr, found);
  EXPECT_TRUE(found.empty());
  EXPECT_EQ(older.asked, askedBefore);  // nothing is asked without a model
  // The list now holds both models, so the panel matches by one and the two documents by the
  // other.
  models.add(&model);
  desktop->collectWindowsForModels("DeskSearchWindow", &models, found);
  EXPECT_EQ(namesOf(found), "Mixer song Song");

  // The casts give the braced list one element type, which the loop needs to deduce it. The
  // windows are locals and have to leave their planes here.
  for (UWindow* w : {static_cast<UWindow*>(&popup), static_cast<UWindow*>(&panel), &rooted,
                     static_cast<UWindow*>(&older), static_cast<UWindow*>(&newer)})
    controller->removeWindow(w);
  models.removeAll();
}

// --- The value under the mouse ------------------------------------------------------------------------

// Keeps the last text it was given and how often it was called.
class NameSink final : public ITextSink {
 public:
  // The text is copied, so it need not outlive the call, but it must not be null. Counting the
  // calls tells an empty name that was handed over from no call at all.
  void takeText(const char* text) override {
    last = text;
    ++calls;
  }
  std::string last;
  int calls = 0;
};

// Names the values it is asked about.
class NamingController final : public CmObject {
 public:
  // The answer is written into the message's own "String" object, and 1 tells the sender to use
  // it. The cast there is unchecked, so the sender has to supply a CmString.
  int32_t handleMessage(FMessage& message) override {
    if (!message.isMessage("Get Value Name")) return 0;
    auto* text = static_cast<CmString*>(message.getObject("String"));
    if (!text || message.getObject("Value") != expected) return 0;
    *text = CmStr("Cutoff");
    return 1;
  }
  CmObject* expected = nullptr;
};

class RefusingControl final : public UControl {
 public:
  using UControl::UControl;
  bool offersValue() override { return false; }
};

TEST_F(DesktopPlanes, TheValueUnderTheMouseIsTheDeepestAgreeingControlsThroughTheFacesTable) {
  ui::WindowClass plain;
  plain.name = "DesktopLookupPlain";
  plain.proc = &ui::defWindowProc;
  ASSERT_TRUE(ui::registerClass(plain));
  // The native window covers (100, 100) to (500, 300), the same place as the UWindow that takes
  // its handle. A screen point therefore becomes a window point by taking 100 from each
  // coordinate.
  const ui::Hwnd top = ui::createWindowEx(0, "DesktopLookupPlain", "", ui::WS_POPUP | ui::WS_VISIBLE, 100, 100, 400, 200, ui::Hwnd(), 0);
  const ui::Hwnd foreign = ui::createWindowEx(0, "DesktopLookupPlain", "", ui::WS_POPUP | ui::WS_VISIBLE, 700, 100, 100, 100, ui::Hwnd(), 0);
  ASSERT_TRUE(top && foreign);
  UWindow window(URectCoords{100, 100, 500, 300});
  window.setHandle(top);
  controller->addDocWindow(&window);

  // A named control; an unnamed one its value's controller names; one with only a tip, inside a
  // group at (200, 0); one whose hook refuses; and a plain view.
  auto* named = new UControl(URectCoords{10, 10, 60, 30}, "Volume", 5, 0, 10);
  auto* asked = new UControl(URectCoords{70, 10, 120, 30}, "", 1, 0, 10);
  NamingController naming;
  naming.expected = asked->getValue();
  // Ties the value to the local `naming` object, which is asked for a name because the control has
  // an empty one.
  asked->getValue()->setObject(&naming, 0, false);
  auto* group = new UView(URectCoords{200, 0, 400, 100});
  auto* tipped = new UControl(URectCoords{10, 50, 60, 70}, "", 2, 0, 10);
  tipped->setHelpText("Pan");
  auto* refusing = new RefusingControl(URectCoords{130, 10, 180, 30}, "Refused", 3, 0, 10);
  auto* plainView = new UView(URectCoords{10, 120, 60, 140}, "Plain");
  for (UView* v : {static_cast<UView*>(named), static_cast<UView*>(asked), group, static_cast<UView*>(refusing), plainView})
    window.addSubview(v);
  group->addSubview(tipped);

  IDesktopLookup* face = desktop->getLookup();
  using testing_support::callSlot;
  // Calls go by position in the face's function table, as an outside component makes them. The
  // first three entries are IUnknown's, so the face's own start at 3, and moving one would break
  // these callers.
  EXPECT_EQ(callSlot<IUnknown*>(face, 4), window.getNativeInterface());  // the front document's face
  EXPECT_EQ(callSlot<IUnknown*>(face, 5), nullptr);                     // no panel

  struct Case {
    const char* what;
    ui::Point mouse;
    UControl* control;  // null: nothing found
    const char* name;
  };
  // The mouse points are screen points. For the tip, (320, 160) less the window's (100, 100) is
  // (220, 60), and less the group's (200, 0) is (20, 60), which lies inside the control's (10, 50,
  // 60, 70).
  const Case cases[] = {
      {"a named control", {120, 120}, named, "Volume"},
      {"the controller names the value", {180, 120}, asked, "Cutoff"},
      {"a tip inside a group", {320, 160}, tipped, "Pan"},
      {"a control whose hook refuses", {240, 120}, nullptr, ""},
      {"a plain view", {120, 230}, nullptr, ""},
      {"a foreign window", {750, 150}, nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(ui::setCursorPos(c.mouse.x, c.mouse.y));
    NameSink sink;
    // Starts as a pointer that is not null, so a miss passes only if the call itself writes null.
    IValue* found = reinterpret_cast<IValue*>(0x1);
    const HRESULT result = callSlot<HRESULT>(face, 6, &found, static_cast<ITextSink*>(&sink));
    // The sink is called exactly once even when nothing is found, and then it gets an empty text.
    EXPECT_EQ(sink.calls, 1);
    EXPECT_EQ(sink.last, c.name);
    IValue* direct = callSlot<IValue*>(face, 3);
    if (!c.control) {
      EXPECT_EQ(result, S_FALSE);
      EXPECT_EQ(found, nullptr);
      EXPECT_EQ(direct, nullptr);
      continue;
    }
    EXPECT_EQ(result, S_OK);
    ASSERT_NE(found, nullptr);
    ASSERT_NE(direct, nullptr);
    // Each answer is a new proxy that reads the control's value.
    EXPECT_NE(found, direct);
    EXPECT_NE(found, c.control->getValue()->asIValue());
    EXPECT_EQ(found->getValue(), c.control->getIntValue());
    // Changing the control after the proxies were made shows that they read the live value: Volume
    // goes from 5 to 6 and `direct` has to follow.
    c.control->setIntValue(c.control->getIntValue() + 1);
    EXPECT_EQ(direct->getValue(), c.control->getIntValue());
    // A count of 0 shows that the caller held the one reference to each proxy, so each answer has
    // to be released by whoever asked for it.
    EXPECT_EQ(found->release(), 0u);
    EXPECT_EQ(direct->release(), 0u);
  }
  // Without a sink or an out place nothing is handed out.
  ASSERT_TRUE(ui::setCursorPos(120, 120));
  EXPECT_EQ(callSlot<HRESULT>(face, 6, static_cast<IValue**>(nullptr), static_cast<ITextSink*>(nullptr)), S_OK);

  controller->removeWindow(&window);
  // The handle is taken back before the native window is destroyed, so the local UWindow does not
  // end its life holding a dead one.
  window.setHandle(ui::Hwnd());
  ui::destroyWindow(foreign);
  ui::destroyWindow(top);
}

}  // namespace
