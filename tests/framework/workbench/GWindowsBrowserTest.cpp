// The windows browser over the headless desktop: the tree follows windows that come and go, the
// scope decides whether owned windows are minimized too, the window remembers its place and size,
// the buttons of application mode 1, a double click on an entry, and the browser's look.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/workbench/GWindowsBrowser.h"
#include "framework/editing/GTree.h"
#include "framework/editing/GTreeEntry.h"
#include "framework/editing/GTreeIterator.h"
#include "framework/editing/GTreeViewer.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/runtime/FDefaults.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "framework/ui/windows/UDocWindow.h"
#include "framework/ui/windows/desktop/UDesktop.h"
#include "tests/framework/ui/windows/NativeWindowFixture.h"
#include "tests/platform/ui/DrawingFixture.h"

namespace {

namespace ui = plat::ui;
namespace hl = plat::ui::headless;

// Opens real windows on the headless desktop, acts on them through the browser's view, and reads
// the outcome from the tree, the windows or the stored settings. Windows made by openDocument are
// recorded in opened and closed by TearDown; a window a test creates itself must be closed by that
// test or go with its owner. Calls to drain stand between an action and the checks that depend on
// it. Stored window states are removed before and after each test, so a frame saved by one test
// cannot place a window in the next.
class WindowsBrowser : public native_window_test::NativeWindowTest {
 protected:
  void SetUp() override {
    NativeWindowTest::SetUp();
    forgetWindowStates();
  }
  void TearDown() override {
    // Walks a copy, so the loop does not depend on opened staying unchanged while windows close.
    for (UWindow* window : std::vector<UWindow*>(opened)) window->close();
    drain();
    forgetWindowStates();
    // Comes last, because the windows above must close while the window layer is still up.
    NativeWindowTest::TearDown();
  }
  // What windows of this style keep of their state, under their class's name or their view's.
  static void forgetWindowStates() {
    for (const char* name : {GWindowsBrowserWindow::kSettingsGroup, "GWindowsBrowserWindow", "GWindowsBrowserView"})
      FDefaultPool::instance()->removeDefaults(name);
  }
  // A test that lets something other than closeDocument close this window must take it out of
  // opened first, or TearDown closes it a second time.
  UDocWindow* openDocument(const char* title, const URectCoords& frame = URectCoords{40, 40, 340, 240}) {
    auto* window = new UDocWindow(frame, 0x420F3, title);
    window->open();
    drain();
    opened.push_back(window);
    return window;
  }
  // Closes a window the fixture opened.
  void closeDocument(UWindow* window) {
    // The window must come from openDocument, since erasing the end iterator is undefined. It is
    // taken out before closing so that TearDown does not meet it again.
    opened.erase(std::find(opened.begin(), opened.end(), window));
    window->close();
    drain();
  }
  // Flattens the tree in walking order and leaves out the root. An owned window appears right
  // after its owner, but the depth itself is not visible in the result.
  static std::vector<std::string> listed(GWindowsBrowserView& view) {
    std::vector<std::string> out;
    GTree* tree = view.getInformer()->getTree();
    GTreeIterator walk(*tree, GTreeIterator::kAllEntries);
    while (GTreeEntry* entry = walk.next())
      if (entry != tree->getRoot()) out.emplace_back(tree->getEntryName(entry));
    return out;
  }
  // Looks up by the window pointer stored as the entry's data, so titles play no part.
  static GTreeEntry* entryOf(GWindowsBrowserView& view, UWindow* window) {
    return view.getInformer()->getTree()->findEntryForData(window);
  }
  // Unlike a document, the browser needs no open call after construction. It is not recorded in
  // opened, so each test closes it itself.
  GWindowsBrowserWindow* openBrowser() {
    auto* browser = new GWindowsBrowserWindow;
    drain();
    return browser;
  }

  std::vector<UWindow*> opened;
};

TEST_F(WindowsBrowser, WindowsThatComeAndGoJoinAndLeaveTheTreeOfTheOpenBrowser) {
  openDocument("Alpha");
  GWindowsBrowserWindow* browser = openBrowser();
  GWindowsBrowserView& view = *browser->getView();
  // The browser lists itself, under the title "Windows". The window opened last comes first, so
  // Alpha follows it.
  EXPECT_EQ(listed(view), (std::vector<std::string>{"Windows", "Alpha"}));
  UDocWindow* beta = openDocument("Beta");
  EXPECT_EQ(listed(view), (std::vector<std::string>{"Beta", "Windows", "Alpha"}));
  // An owned window sits below its owner.
  auto* owned = new UDocWindow(URectCoords{60, 60, 200, 200}, 0x420F3, "Owned");
  owned->open();
  beta->addOwnedWindow(owned);
  drain();
  EXPECT_EQ(listed(view), (std::vector<std::string>{"Beta", "Owned", "Windows", "Alpha"}));
  // The owned window was never recorded in opened; closing its owner takes both entries out of the
  // tree.
  closeDocument(beta);
  EXPECT_EQ(listed(view), (std::vector<std::string>{"Windows", "Alpha"}));
  browser->close();
  drain();
}

TEST_F(WindowsBrowser, MinimizeActsOnOwnedWindowsOnlyWithTheCascadedScope) {
  struct Case {
    int32_t scope;
    bool ownedMinimized;
  };
  // Each scope gets fresh windows and a fresh browser, so nothing minimized in the first round
  // carries over into the second.
  for (const Case& c : {Case{GWindowsBrowserView::kSelected, false}, Case{GWindowsBrowserView::kCascaded, true}}) {
    SCOPED_TRACE(c.scope);
    UDocWindow* owner = openDocument("Owner");
    auto* owned = new UDocWindow(URectCoords{60, 60, 200, 200}, 0x420F3, "Owned");
    owned->open();
    owner->addOwnedWindow(owned);
    // Neither selected nor owned by the selected window, so it must stay as it is under both
    // scopes.
    UDocWindow* other = openDocument("Other");
    GWindowsBrowserWindow* browser = openBrowser();
    GWindowsBrowserView& view = *browser->getView();
    view.getScope()->setValue(c.scope);
    ASSERT_NE(entryOf(view, owner), nullptr);
    // The focused entry is what the buttons act on, so it has to be set before the press.
    view.getTreeViewer()->setFocusEntry(entryOf(view, owner), false, false);
    view.press(GWindowsBrowserView::kMinimize);
    drain();
    EXPECT_TRUE(owner->isMinimized());
    EXPECT_EQ(owned->isMinimized(), c.ownedMinimized);
    EXPECT_FALSE(other->isMinimized());
    EXPECT_FALSE(UWindow::shiftResizing());  // the scope's flag lasts for the action only
    // Needs no new focus: the entry set before minimizing is still the one acted on.
    view.press(GWindowsBrowserView::kRestore);
    drain();
    EXPECT_FALSE(owner->isMinimized());
    browser->close();
    closeDocument(other);
    closeDocument(owner);
  }
}

// Says no to closing.
class StubbornWindow final : public UDocWindow {
 public:
  using UDocWindow::UDocWindow;
  bool canClose() override { return false; }
};

TEST_F(WindowsBrowser, CloseWindowsWithTheScopeAllClosesEveryOtherWindowThatAgrees) {
  openDocument("Alpha");
  auto* stubborn = new StubbornWindow(URectCoords{50, 50, 300, 200}, 0x420F3, "Stubborn");
  stubborn->open();
  openDocument("Beta");
  GWindowsBrowserWindow* browser = openBrowser();
  GWindowsBrowserView& view = *browser->getView();
  view.getScope()->setValue(GWindowsBrowserView::kAll);
  // Emptied before the press, as the browser closes Alpha and Beta and TearDown must not close
  // them again. The stubborn window was never recorded and is closed by hand below.
  opened.clear();  // closed by the browser now
  view.press(GWindowsBrowserView::kCloseWindows);
  drain();
  EXPECT_FALSE(UController::instance->isClosingAllWindows());  // for the action only
  // The browser stays (it is the one acting) and so does the window that refused.
  EXPECT_EQ(listed(view), (std::vector<std::string>{"Windows", "Stubborn"}));
  stubborn->close();  // closing outright asks nobody
  drain();
  browser->close();
  drain();
}

TEST_F(WindowsBrowser, TheFirstBrowserIsCentredAtItsSizeAndTheNextOpensWhereTheLastWas) {
  GWindowsBrowserWindow* first = openBrowser();
  const URectCoords frame = first->getFrame();
  EXPECT_EQ(frame.width(), GWindowsBrowserWindow::kSize);
  EXPECT_EQ(frame.height(), GWindowsBrowserWindow::kSize);
  // A rectangle of the same size is centred by the desktop itself, so the expected place follows
  // the screen's size instead of fixed numbers.
  URectCoords centred{0, 0, frame.width(), frame.height()};
  UDesktop::getDesktop()->centerOnMainScreen(centred);
  EXPECT_EQ(frame.left, centred.left);
  EXPECT_EQ(frame.top, centred.top);
  // Right minus left is 520 - 100 = 420 and bottom minus top is 560 - 120 = 440, the sizes
  // expected from the next browser.
  first->setFrame(URectCoords{100, 120, 520, 560}, true);
  first->close();
  drain();
  FDefaults* stored = FDefaultPool::instance()->getDefaults(GWindowsBrowserWindow::kSettingsGroup, 0, false);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->getInt("XPos"), 100);
  EXPECT_EQ(stored->getInt("Width"), 420);
  // This is a new object, so the frame checked below comes from the stored settings and not from
  // the first window.
  GWindowsBrowserWindow* next = openBrowser();
  const URectCoords placed = next->getFrame();
  EXPECT_EQ(placed.left, 100);
  EXPECT_EQ(placed.top, 120);
  EXPECT_EQ(placed.width(), 420);
  EXPECT_EQ(placed.height(), 440);
  next->close();
  drain();
}

TEST_F(WindowsBrowser, InApplicationModeOneThereIsNoActivateButtonButADoubleClickStillActivates) {
  UDocWindow* alpha = openDocument("Alpha");
  // Opened after Alpha and so in front of it, which gives the double click something to change.
  openDocument("Beta");
  GWindowsBrowserWindow* browser = openBrowser();
  GWindowsBrowserView& view = *browser->getView();
  EXPECT_EQ(UModalDialog::findControlByTag(&view, GWindowsBrowserView::kActivate), nullptr);
  // Finding this button shows that the search works, so the missing Activate button is a real
  // absence.
  EXPECT_NE(UModalDialog::findControlByTag(&view, GWindowsBrowserView::kMinimize), nullptr);
  ASSERT_NE(UDesktop::getDesktop()->getFrontDocument(), alpha);
  GTreeViewer* viewer = view.getTreeViewer();
  // Only the entry is filled in here. locateRow must succeed before the row's depth and rectangle
  // are used.
  TreeRow row;
  row.entry = entryOf(view, alpha);
  ASSERT_TRUE(viewer->locateRow(row));
  URectCoords rect;
  ASSERT_TRUE(viewer->getRowRect(row, rect));
  // Thirty to the right of where the entry starts at its depth, and halfway down the row: a top of
  // 20 and a bottom of 40 would give 30.
  UPointCoords at{viewer->entryLeft(row.depth) + 30, (rect.top + rect.bottom) / 2};
  viewer->localToScreen(at);
  // Two clicks on the same point with no drain between them make the double click.
  hl::click(ui::Point{at.x, at.y});
  hl::click(ui::Point{at.x, at.y});
  drain();
  EXPECT_EQ(UDesktop::getDesktop()->getFrontDocument(), alpha);
  browser->close();
  drain();
}

TEST_F(WindowsBrowser, InApplicationModeZeroTheActivateButtonActivatesAndRestores) {
  // Destroyed first, because assigning alone would construct the new controller while the old one
  // was still alive.
  controller.reset();
  controller = std::make_unique<UController>(UController::kMdiMode);
  ui::killTimer(controller->getFrameWindow(), UController::kIdleTimerId);
  UDocWindow* alpha = openDocument("Alpha");
  openDocument("Beta");
  auto* dialog = new GWindowsBrowserDialog;
  GWindowsBrowserView& view = *dialog->getView();
  ASSERT_NE(UModalDialog::findControlByTag(&view, GWindowsBrowserView::kActivate), nullptr);
  // Minimized beforehand, so that activating has something to restore.
  alpha->minimize(true);
  drain();
  view.getTreeViewer()->setFocusEntry(entryOf(view, alpha), false, false);
  view.press(GWindowsBrowserView::kActivate);
  drain();
  EXPECT_FALSE(alpha->isMinimized());
  dialog->release();
}

TEST_F(WindowsBrowser, GoldenLooksOfTheBrowser) {
  // Loaded before any window is created, so that the whole picture is drawn with these defaults.
  UScheme::loadProcessDefaults();
  UDocWindow* owner = openDocument("Song 1");
  auto* owned = new UDocWindow(URectCoords{60, 60, 200, 200}, 0x420F3, "Mixer");
  owned->open();
  owner->addOwnedWindow(owned);
  openDocument("Song 2");
  GWindowsBrowserWindow* browser = openBrowser();
  // Puts the focus on a known entry, so the captured picture does not depend on where it would be
  // otherwise.
  browser->getView()->getTreeViewer()->setFocusEntry(entryOf(*browser->getView(), owner), false, false);
  drain();
  EXPECT_TRUE(ui_test::matchesGolden(hl::capture(browser->getHandle()), "preferences/windows_browser", 0, 0.0));
  browser->close();
  drain();
}

}  // namespace
