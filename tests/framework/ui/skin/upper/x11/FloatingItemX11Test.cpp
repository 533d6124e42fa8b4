// A floating item of custom view settings on the display: its panel opens, is moved, closes
// with the item hidden, and opens again where it was left when fresh settings show the item.
#include "tests/framework/ui/windows/X11WindowFixture.h"

#include <string>

#include "framework/runtime/FDefaultPool.h"
#include "framework/runtime/FNPath.h"
#include "framework/ui/skin/UIDescription.h"
#include "framework/ui/skin/UIWizard.h"
#include "framework/ui/skin/upper/UCustomView.h"
#include "framework/ui/skin/upper/UCustomViewSettings.h"
#include "framework/ui/windows/UWindow.h"
#include "tests/common/TestFolders.h"

namespace {

// Shows a floating item twice on the display and checks that its window comes back where it was
// left. SetUp writes a skin with one hidden floating item, loads it and makes its wizard the
// active one. showPane then fetches settings from that wizard, shows the item and waits for its
// window. The first window is moved and hidden and its settings released before the second
// showing, so the position has to travel through the stored defaults.
class FloatingItemX11 : public x11_window_test::X11WindowTest {
 protected:
  void SetUp() override {
    x11_window_test::X11WindowTest::SetUp();
    installCustomViewHooks();
    const std::string folder = testing_support::makeTempFolder("floatingx11");
    testing_support::writeFile(folder + "/skin.xml", R"(<skin><resources>
        <customsettings name="floatsX11" title="Floats" style="extended">
          <customitem name="pane" title="Pane" style="floating hidden"/>
        </customsettings>
      </resources><templates><template name="pane" size="0,0,120,80"/></templates></skin>)");
    FNPath path((folder + "/skin.xml").c_str(), FPath::kFile);
    ASSERT_TRUE(wizard.load(path)) << wizard.getErrorMessage().text();
    previous = UIWizard::getActive();
    UIWizard::setActive(&wizard);
    // A position stored earlier under this name would decide where the pane first opens, so it is
    // removed before the test.
    if (FDefaultPool* pool = FDefaultPool::instance()) pool->removeDefaults("floatsX11\\pane\\Floating");
  }
  void TearDown() override {
    // The wizard is a member of this fixture, so the active pointer must be set back before the
    // fixture goes away.
    UIWizard::setActive(previous);
    x11_window_test::X11WindowTest::TearDown();
  }

  // Fresh settings showing the item; its window once the server shows it.
  UWindow* showPane(UExtCustomViewSettings*& settings) {
    // The cast gives null both for a missing entry and for settings of another kind. On success
    // the caller has to release the settings.
    settings = dynamic_cast<UExtCustomViewSettings*>(wizard.getDescription()->getCustomSettings("floatsX11"));
    if (settings == nullptr) return nullptr;
    auto* pane = static_cast<UExtCustomSettingsItem*>(settings->findItem("pane"));
    settings->setItemVisible(pane, true);
    UView* view = pane->getView();
    auto* window = view != nullptr ? dynamic_cast<UWindow*>(view->getWindow()) : nullptr;
    // Showing the item only asks for the window; the server maps it later, so events are pumped
    // until it is viewable.
    if (window == nullptr || !pumpUntil([&] { return viewable(window); })) return nullptr;
    return window;
  }

  UIWizard wizard;
  UIWizard* previous = nullptr;
};

TEST_F(FloatingItemX11, AFloatingItemReopensInItsOwnWindowWhereItWasLeft) {
  UExtCustomViewSettings* settings = nullptr;
  UWindow* window = showPane(settings);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isKindOf("UPanel"));
  window->setPosition(UPointCoords{210, 160});
  // The move also goes through the server, and hiding the item too early could store the old
  // position.
  ASSERT_TRUE(pumpUntil([&] {
    UPointCoords at;
    window->getPosition(at);
    return at.x == 210 && at.y == 160;
  }));

  // Hiding the item closes the window, which keeps its place under the item's storage name.
  auto* pane = static_cast<UExtCustomSettingsItem*>(settings->findItem("pane"));
  settings->setItemVisible(pane, false);
  // The item becomes hidden only as events are handled, so its view is checked after this wait.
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
  // Hides the item again so that its window is closed before the fixture is torn down.
  again->setItemVisible(shown, false);
  EXPECT_TRUE(pumpUntil([&] { return shown->isHidden(); }));
  again->release();
}

}  // namespace
