// The child window inside windows it does not own, on the headless back end: how a resize climbs
// through our own enclosing windows and where it stops, the host's window left alone, the key
// claim towards host dialogs and the document plane the window joins.
#include "framework/ui/windows/UChildWindow.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/ui/windows/desktop/UDesktop.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/Headless.h"
#include "platform/ui/Window.h"

namespace {

namespace ui = plat::ui;
namespace hl = plat::ui::headless;

constexpr const char* kOwnFrameClass = "ChildTestFrame";

ui::Point childTestSizeOf(ui::Hwnd hwnd) {
  ui::Rect r{};
  ui::getWindowRect(hwnd, r);
  return ui::Point{r.right - r.left, r.bottom - r.top};
}

std::string childTestSizeText(ui::Point p) { return std::to_string(p.x) + "x" + std::to_string(p.y); }

class ChildWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ui::init(ui::BackendKind::Headless));
    controller = std::make_unique<UController>(UController::kApplicationMode);
    ui::killTimer(controller->getFrameWindow(), UController::kIdleTimerId);
    ASSERT_TRUE(UChildWindow::registerChildWindowClass());
    ui::WindowClass frame;
    frame.name = kOwnFrameClass;
    frame.proc = &ui::defWindowProc;
    ASSERT_TRUE(ui::registerClass(frame));
  }
  void TearDown() override {
    controller.reset();
    ui::shutdown();
  }
  std::unique_ptr<UController> controller;
};

// One enclosing window of the child, from the outermost in: whose it is, its size, and the
// size it must have after the resize.
enum class ChildLevelOwner { Ours, Host, MdiClient };
struct ChildLevel {
  ChildLevelOwner owner;
  ui::Point size;
  ui::Point expected;
};
struct ChildClimbCase {
  const char* name;
  std::vector<ChildLevel> levels;  // outermost first; the child sits in the last
  ui::Point resizeTo;
};

// The child starts at 300 x 200 in every case; 49 px is two dialog frames, a caption, a
// 24 px menu and one.
const ChildClimbCase kClimbCases[] = {
    {"directly in a host window: the host keeps its size", {{ChildLevelOwner::Host, {310, 220}, {310, 220}}}, {340, 230}},
    {"our frame within the margin grows with the child",
     {{ChildLevelOwner::Host, {600, 500}, {600, 500}}, {ChildLevelOwner::Ours, {310, 249}, {350, 279}}},
     {340, 230}},
    {"our frame one larger than the margin keeps its size",
     {{ChildLevelOwner::Host, {600, 500}, {600, 500}}, {ChildLevelOwner::Ours, {310, 250}, {310, 250}}},
     {340, 230}},
    {"a dialog frame is the last window that grows",
     {{ChildLevelOwner::Ours, {320, 240}, {320, 240}}, {ChildLevelOwner::Ours, {306, 206}, {346, 236}}},
     {340, 230}},
    {"two tight frames of ours both grow",
     {{ChildLevelOwner::Ours, {330, 250}, {370, 280}}, {ChildLevelOwner::Ours, {310, 220}, {350, 250}}},
     {340, 230}},
    {"the climb stops at an MDI client, which keeps its size",
     {{ChildLevelOwner::Ours, {330, 260}, {330, 260}}, {ChildLevelOwner::MdiClient, {320, 240}, {320, 240}},
      {ChildLevelOwner::Ours, {310, 220}, {350, 250}}},
     {340, 230}},
    {"the climb stops at a host window with our window above it",
     {{ChildLevelOwner::Ours, {320, 240}, {320, 240}}, {ChildLevelOwner::Host, {310, 220}, {310, 220}}},
     {340, 230}},
    {"a parent smaller than the child counts as no margin",
     {{ChildLevelOwner::Ours, {200, 100}, {260, 150}}},
     {260, 150}},
    {"shrinking carries the frame down too",
     {{ChildLevelOwner::Host, {600, 500}, {600, 500}}, {ChildLevelOwner::Ours, {310, 230}, {210, 130}}},
     {200, 100}},
};

TEST_F(ChildWindowTest, AResizeClimbsThroughOurTightFramesAndStopsAtTheHost) {
  for (const ChildClimbCase& c : kClimbCases) {
    SCOPED_TRACE(c.name);
    std::vector<ui::Hwnd> levels;
    ui::Hwnd parent;
    for (const ChildLevel& level : c.levels) {
      const ui::Rect r{0, 0, level.size.x, level.size.y};
      ui::Hwnd made;
      switch (level.owner) {
        case ChildLevelOwner::Host:
          made = hl::hostWindow(parent ? r : ui::Rect{100, 100, 100 + level.size.x, 100 + level.size.y}, "HostFrame", parent);
          break;
        case ChildLevelOwner::MdiClient:
          made = ui::createWindowEx(0, "MDIClient", "", ui::WS_CHILD | ui::WS_VISIBLE, 0, 0, level.size.x, level.size.y, parent);
          break;
        case ChildLevelOwner::Ours:
          made = ui::createWindowEx(0, kOwnFrameClass, "", (parent ? ui::WS_CHILD : ui::WS_POPUP) | ui::WS_VISIBLE,
                                    parent ? 0 : 100, parent ? 0 : 100, level.size.x, level.size.y, parent);
          break;
      }
      ASSERT_TRUE(made);
      levels.push_back(made);
      parent = made;
    }
    auto* child = new UChildWindow(parent, URect(0, 0, 300, 200), 0, "Editor");
    ASSERT_TRUE(child->getHandle());
    EXPECT_EQ(child->getParentWindow(), parent);

    EXPECT_TRUE(child->resizeWithParents(c.resizeTo.x, c.resizeTo.y));
    EXPECT_EQ(childTestSizeText(childTestSizeOf(child->getHandle())), childTestSizeText(c.resizeTo));
    EXPECT_EQ(child->getFrame().width(), c.resizeTo.x);
    EXPECT_EQ(child->getFrame().height(), c.resizeTo.y);
    EXPECT_EQ(child->getLastSize().x, c.resizeTo.x);
    EXPECT_EQ(child->getLastSize().y, c.resizeTo.y);
    for (size_t i = 0; i < levels.size(); ++i)
      EXPECT_EQ(childTestSizeText(childTestSizeOf(levels[i])), childTestSizeText(c.levels[i].expected)) << "level " << i;

    child->close();
    for (auto it = levels.rbegin(); it != levels.rend(); ++it)
      if (!ui::isForeignWindow(*it)) ui::destroyWindow(*it);
  }
}

TEST_F(ChildWindowTest, TheSameSizeAgainTouchesNothing) {
  const ui::Hwnd frame = ui::createWindowEx(0, kOwnFrameClass, "", ui::WS_POPUP | ui::WS_VISIBLE, 0, 0, 310, 220, ui::Hwnd());
  auto* child = new UChildWindow(frame, URect(0, 0, 300, 200), 0, "Editor");
  // The native window was sized behind the framework's back; the size last set is still 300 x 200.
  ui::setWindowPos(child->getHandle(), ui::Hwnd(), 0, 0, 120, 80, ui::SWP_NOMOVE | ui::SWP_NOZORDER);
  EXPECT_TRUE(child->resizeWithParents(300, 200));
  EXPECT_EQ(childTestSizeText(childTestSizeOf(child->getHandle())), "120x80");
  EXPECT_EQ(childTestSizeText(childTestSizeOf(frame)), "310x220");
  child->close();
  ui::destroyWindow(frame);
}

TEST_F(ChildWindowTest, ItClaimsEveryKeyAndClipsOnlyOurOwnParents) {
  const ui::Hwnd host = hl::hostWindow(ui::Rect{100, 100, 700, 500}, "HostFrame");
  const intptr_t hostStyle = ui::getWindowLong(host, ui::GWL_STYLE);
  auto* hosted = new UChildWindow(host, URect(0, 0, 300, 200), 0, "Editor");
  ASSERT_TRUE(hosted->getHandle());
  EXPECT_EQ(ui::sendMessage(hosted->getHandle(), ui::WM_GETDLGCODE, 0, 0), static_cast<intptr_t>(ui::DLGC_WANTALLKEYS));
  EXPECT_EQ(ui::getWindowLong(host, ui::GWL_STYLE), hostStyle) << "the host's window style is the host's";

  const ui::Hwnd ours = ui::createWindowEx(0, kOwnFrameClass, "", ui::WS_POPUP | ui::WS_VISIBLE, 0, 0, 400, 300, ui::Hwnd());
  ASSERT_FALSE(ui::getWindowLong(ours, ui::GWL_STYLE) & ui::WS_CLIPCHILDREN);
  auto* inOurs = new UChildWindow(ours, URect(10, 10, 110, 60), 0, nullptr);
  EXPECT_TRUE(ui::getWindowLong(ours, ui::GWL_STYLE) & ui::WS_CLIPCHILDREN);
  EXPECT_EQ(ui::getWindowText(inOurs->getHandle()), "");
  inOurs->close();
  hosted->close();
  ui::destroyWindow(ours);
}

TEST_F(ChildWindowTest, ItJoinsTheDocumentPlaneInFrontAndLeavesItWhenDestroyed) {
  UDesktop* desktop = controller->getDesktop();
  const ui::Hwnd host = hl::hostWindow(ui::Rect{100, 100, 700, 500}, "HostFrame");
  auto* first = new UChildWindow(host, URect(0, 0, 100, 100), 0, "First");
  auto* second = new UChildWindow(host, URect(100, 0, 200, 100), 0, "Second");
  EXPECT_EQ(desktop->getFrontDocument(), second);
  EXPECT_TRUE(second->getFlags() & UView::kActive);
  EXPECT_FALSE(first->getFlags() & UView::kActive) << "the former front document lost its active look";
  EXPECT_TRUE(desktop->getDocumentPlane()->contains(first));

  // A press on the older one brings it to the front of its plane.
  hl::click(ui::Point{150, 150});
  ui::Msg m{};
  while (hl::pendingEvents() > 0 || ui::peekMessage(m, ui::Hwnd(), 0, 0, ui::PM_NOREMOVE)) {
    if (ui::peekMessage(m, ui::Hwnd(), 0, 0, ui::PM_NOREMOVE)) controller->processMessage();
  }
  EXPECT_EQ(desktop->getFrontDocument(), first);
  // For the controller too the front of the plane is the front window: the editor in its host
  // takes the tool tips and keys of the front document.
  EXPECT_TRUE(controller->isFrontWindow(first));
  EXPECT_FALSE(controller->isFrontWindow(second));

  const ui::Hwnd secondNative = second->getHandle();
  const ui::Hwnd secondTips = second->getTooltipHandle();
  ASSERT_TRUE(secondTips);
  second->release();
  EXPECT_FALSE(desktop->getDocumentPlane()->contains(second));
  EXPECT_FALSE(ui::isWindow(secondNative)) << "the native child goes with it";
  EXPECT_FALSE(ui::isWindow(secondTips)) << "and its tool-tip control";
  EXPECT_TRUE(ui::isWindow(host));
  first->release();
  EXPECT_EQ(desktop->getDocumentPlane()->getFront(), nullptr);
}

TEST_F(ChildWindowTest, AFailedCreationLeavesAWindowWithoutAHandle) {
  auto* orphan = new UChildWindow(ui::Hwnd(), URect(0, 0, 100, 100), 0, "Orphan");
  EXPECT_FALSE(orphan->getHandle());
  EXPECT_TRUE(orphan->resizeWithParents(50, 40));
  EXPECT_EQ(orphan->getFrame().width(), 50);
  orphan->release();  // nothing native to close: its owner lets go of it
}

// A view in a child of a host's window: its frame lies in the host window's coordinates, so the
// host's own place on the screen comes into every conversion; a press tracked by the pointer's
// screen position lands on the view that was pressed, also in a host away from the screen's
// corner and in a window of ours nested in it.
TEST_F(ChildWindowTest, ViewsInAChildOfAHostConvertWithTheHostsPlaceOnTheScreen) {
  struct Case {
    const char* name;
    ui::Rect host;
    URect child;
    bool ownFrame;  // the child sits in a window of ours inside the host's
  };
  const Case cases[] = {
      {"host at the corner", ui::Rect{0, 0, 600, 400}, URect(0, 0, 300, 200), false},
      {"host away from it", ui::Rect{140, 90, 740, 490}, URect(0, 0, 300, 200), false},
      {"child offset in the host", ui::Rect{140, 90, 740, 490}, URect(20, 30, 320, 230), false},
      {"in a frame of ours", ui::Rect{140, 90, 740, 490}, URect(0, 0, 300, 200), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ui::Hwnd host = hl::hostWindow(c.host, "HostFrame");
    ui::Hwnd parent = host;
    if (c.ownFrame) parent = ui::createWindowEx(0, kOwnFrameClass, "", ui::WS_CHILD | ui::WS_VISIBLE, 10, 10, 390, 290, host);
    ASSERT_TRUE(parent);
    auto* child = new UChildWindow(parent, c.child, 0, "Hosted");
    ASSERT_TRUE(child->getHandle());
    auto* view = new UView(URect(40, 50, 80, 70));
    child->addSubview(view);

    // (5, 6) of the view is (45, 56) of the child's client area.
    ui::Point expected{45, 56};
    ASSERT_TRUE(ui::clientToScreen(child->getHandle(), expected));
    UPointCoords p{5, 6};
    view->localToScreen(p);
    EXPECT_EQ(p.x, expected.x);
    EXPECT_EQ(p.y, expected.y);
    UPointCoords back{expected.x, expected.y};
    view->screenToLocal(back);
    EXPECT_EQ(back.x, 5);
    EXPECT_EQ(back.y, 6);

    ui::Point inside{50, 55};
    ui::clientToScreen(child->getHandle(), inside);
    ui::setCursorPos(inside.x, inside.y);
    EXPECT_TRUE(view->containsPoint(view->getMousePosition()));
    child->close();
    if (c.ownFrame) ui::destroyWindow(parent);
    ui::destroyWindow(host);
  }
}

}  // namespace
