// Custom views on the display: a floating item's panel opens, is moved, closes with the item
// hidden, and opens again where it was left when fresh settings show the item; the separator of
// a grouped custom view is dragged by the pointer and stops at the upper panel's minimum.
#include "tests/framework/ui/windows/X11WindowFixture.h"
// After Xlib.
#include <X11/extensions/XTest.h>

#include <string>
#include <thread>
#include <vector>

#include "framework/runtime/FDefaultPool.h"
#include "framework/runtime/FNPath.h"
#include "framework/ui/graphics/UCursor.h"
#include "framework/ui/skin/UIDescription.h"
#include "framework/ui/skin/UIWizard.h"
#include "framework/desk/script/UCustomView.h"
#include "framework/desk/script/UCustomGroupView.h"
#include "framework/desk/script/UCustomViewSettings.h"
#include "framework/ui/windows/UDocWindow.h"
#include "framework/ui/windows/UWindow.h"
#include "tests/common/TestFolders.h"

namespace {

// Loads a small skin into a wizard made active for the test, then drives custom views built from
// it on a live X display. One test drags the separator between two panels with a pointer moved
// from a second thread; the other shows and hides a floating item through its settings. Changes
// pass through the server, so the tests pump events until a condition holds before they check it.
// Stored defaults outlive a settings object, so old entries are removed before a view is made.
class CustomViewX11 : public x11_window_test::X11WindowTest {
 protected:
  void SetUp() override {
    x11_window_test::X11WindowTest::SetUp();
    installCustomViewHooks();
    const std::string folder = testing_support::makeTempFolder("floatingx11");
    testing_support::writeFile(folder + "/skin.xml", R"(<skin><resources>
        <customsettings name="floatsX11" title="Floats" style="extended">
          <customitem name="pane" title="Pane" style="floating hidden"/>
        </customsettings>
        <customsettings name="splitX11" title="Split" style="extended separators">
          <customgroup name="cols" style="vertical" attach="all"/>
          <customitem name="upper" title="Upper" group="cols" style="sizable"/>
          <customitem name="lower" title="Lower" group="cols" style="sizable"/>
        </customsettings>
      </resources><templates><template name="pane" size="0,0,120,80"/>
        <template name="upper" size="0,0,120,60" sizelimit="0,30,*,*"/>
        <template name="lower" size="0,0,120,60" sizelimit="0,30,*,*"/>
      </templates></skin>)");
    FNPath path((folder + "/skin.xml").c_str(), FPath::kFile);
    ASSERT_TRUE(wizard.load(path)) << wizard.getErrorMessage().text();
    previous = UIWizard::getActive();
    UIWizard::setActive(&wizard);
    // A place stored by an earlier run would decide where the pane opens, so it is removed and the
    // test finds just what it stores itself.
    if (FDefaultPool* pool = FDefaultPool::instance()) pool->removeDefaults("floatsX11\\pane\\Floating");
  }
  void TearDown() override {
    // The wizard is a member and dies with the fixture, so the earlier one becomes active again
    // first.
    UIWizard::setActive(previous);
    // The resize cursor the separator showed is shared until the program ends.
    UCursor::releaseShared();
    x11_window_test::X11WindowTest::TearDown();
  }

  // Fresh settings showing the item; its window once the server shows it.
  UWindow* showPane(UExtCustomViewSettings*& settings) {
    settings = dynamic_cast<UExtCustomViewSettings*>(wizard.getDescription()->getCustomSettings("floatsX11"));
    if (settings == nullptr) return nullptr;
    auto* pane = static_cast<UExtCustomSettingsItem*>(settings->findItem("pane"));
    // The skin declares the item hidden, so it has to be made visible before its view is asked
    // for.
    settings->setItemVisible(pane, true);
    UView* view = pane->getView();
    auto* window = view != nullptr ? dynamic_cast<UWindow*>(view->getWindow()) : nullptr;
    if (window == nullptr || !pumpUntil([&] { return viewable(window); })) return nullptr;
    return window;
  }

  // The window's client origin on the root window as the server has it.
  UPointCoords serverOrigin(const UWindow* window) const {
    int x = 0, y = 0;
    Window child = 0;
    // The server translates the window's own point 0,0, so the result is where the window really
    // is, including any shift by a window manager.
    XTranslateCoordinates(other, xidOf(window), DefaultRootWindow(other), 0, 0, &x, &y, &child);
    return UPointCoords{x, y};
  }

  UIWizard wizard;
  UIWizard* previous = nullptr;
};

TEST_F(CustomViewX11, ASeparatorDraggedByThePointerStopsAtThePanelsMinimum) {
  if (FDefaultPool* pool = FDefaultPool::instance()) pool->removeDefaults("splitX11");
  auto* settings = dynamic_cast<UExtCustomViewSettings*>(wizard.getDescription()->getCustomSettings("splitX11"));
  ASSERT_NE(settings, nullptr);
  // The rectangle is 120 by 120, like the view, so the two 60-high templates fill it exactly and
  // the edge between them lies at 60.
  auto* window = new UDocWindow(URect(100, 100, 220, 220), 0, "split");
  auto* custom = new UCustomView(settings, nullptr, URectCoords{0, 0, 120, 120});
  settings->release();
  window->addSubview(custom);
  ASSERT_TRUE(window->open());
  ASSERT_TRUE(pumpUntil([&] { return viewable(window); }));
  auto* column = dynamic_cast<UCustomGroupView*>(custom->getFirstSubview());
  ASSERT_NE(column, nullptr);
  ASSERT_EQ(column->countSubviews(), 2);
  const UPointCoords origin = serverOrigin(window);
  UView* upper = column->getFirstSubview();
  UView* lower = column->getLastSubview();
  ASSERT_EQ(upper->getFrame().bottom, 60);

  const auto x = static_cast<short>(origin.x + 60);
  // The pointer starts on the edge at 60 and passes 45, which the limit allows, then 10 and 5,
  // which are less than the 30 the skin sets as the upper panel's minimum. It needs its own thread
  // because this one must pump the events it causes.
  std::thread user = x11_window_test::dragOnTheDisplay({XPoint{x, static_cast<short>(origin.y + 60)}, XPoint{x, static_cast<short>(origin.y + 45)},
                                       XPoint{x, static_cast<short>(origin.y + 10)}, XPoint{x, static_cast<short>(origin.y + 5)}});
  const bool dragged = pumpUntil([&] { return upper->getFrame().bottom == 30; });
  // Joined before the checks, since destroying a thread that is still joinable ends the program;
  // the result waits in `dragged`.
  user.join();
  EXPECT_TRUE(dragged);
  EXPECT_EQ(upper->getFrame().height(), 30);
  EXPECT_EQ(lower->getFrame().top, 30);
  // The lower panel takes what the upper one gave up: 120 - 30 = 90.
  EXPECT_EQ(lower->getFrame().height(), 90);
  window->close();
}

TEST_F(CustomViewX11, AFloatingItemReopensInItsOwnWindowWhereItWasLeft) {
  UExtCustomViewSettings* settings = nullptr;
  UWindow* window = showPane(settings);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isKindOf("UPanel"));
  window->setPosition(UPointCoords{210, 160});
  // The move has to be reported back before the item is hidden, or the old place could be the one
  // stored.
  ASSERT_TRUE(pumpUntil([&] {
    UPointCoords at;
    window->getPosition(at);
    return at.x == 210 && at.y == 160;
  }));

  // Hiding the item closes the window, which keeps its place under the item's storage name.
  auto* pane = static_cast<UExtCustomSettingsItem*>(settings->findItem("pane"));
  settings->setItemVisible(pane, false);
  EXPECT_TRUE(pumpUntil([&] { return pane->isHidden(); }));
  EXPECT_EQ(pane->getView(), nullptr);
  settings->release();

  UExtCustomViewSettings* again = nullptr;
  UWindow* reopened = showPane(again);
  ASSERT_NE(reopened, nullptr);
  UPointCoords at;
  reopened->getPosition(at);
  EXPECT_EQ(at.x, 210);
  EXPECT_EQ(at.y, 160);
  auto* shown = static_cast<UExtCustomSettingsItem*>(again->findItem("pane"));
  // Hidden again so that the window is closed before the fixture takes the wizard away.
  again->setItemVisible(shown, false);
  EXPECT_TRUE(pumpUntil([&] { return shown->isHidden(); }));
  again->release();
}

}  // namespace
