// Custom views built from a fixture skin: the "customview" element showing the visible items,
// groups whose parent is missing landing in the root, right clicks on nested custom views, named
// layouts kept in the settings store, and floating items in windows of their own.
#include "framework/desk/script/UCustomView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "framework/app/UMenu.h"
#include "framework/core/FMessage.h"
#include "framework/core/FMessenger.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/runtime/FNPath.h"
#include "framework/ui/skin/UIDescription.h"
#include "framework/ui/skin/UISkinProbe.h"
#include "framework/ui/skin/UIWizard.h"
#include "framework/desk/script/UCustomGroupView.h"
#include "framework/desk/script/UCustomViewSettings.h"
#include "framework/desk/script/UFloatingItem.h"
#include "framework/ui/views/values/UValueProxy.h"
#include "framework/ui/graphics/UBitmapFileHandler.h"
#include "framework/ui/graphics/UGraphicFileHandler.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/windows/UBaseView.h"
#include "framework/ui/windows/UWindow.h"
#include "framework/ui/windows/desktop/UDesktop.h"
#include "platform/ui/Headless.h"
#include "platform/ui/Png.h"
#include "tests/common/TestFolders.h"
#include "tests/common/commands/LastPopupItems.h"
#include "tests/framework/ui/windows/DragScript.h"
#include "tests/framework/ui/windows/DrawnView.h"
#include "tests/platform/ui/DrawingFixture.h"

namespace {

const char* const kCustomViewSkin = R"(<skin><resources>
  <bitmap name="blue" path="blue.png"/>
  <bitmap name="orange" path="orange.png"/>
  <customsettings name="cs" title="CS">
    <customitem name="one" title="One"/>
    <customitem name="two" title="Two" style="hidden"/>
    <customitem name="holder" title="Holder"/>
  </customsettings>
  <customsettings name="inner" title="Inner">
    <customitem name="four" title="Four"/>
  </customsettings>
  <customsettings name="grouped" title="Grouped" style="extended">
    <customgroup name="top" style="vertical"/>
    <customgroup name="lost" parent="nowhere"/>
    <customitem name="one" title="One" group="top"/>
    <customitem name="two" title="Two" group="lost"/>
    <customitem name="four" title="Four" group="lost"/>
  </customsettings>
  <customsettings name="layA" title="Layout A" style="extended">
    <customitem name="one" title="One" style="hidden"/>
  </customsettings>
  <customsettings name="layB" title="Layout B" style="extended default">
    <customitem name="two" title="Two"/>
  </customsettings>
  <customsettings name="split" title="Split" style="extended separators">
    <customgroup name="cols" style="vertical" attach="all"/>
    <customitem name="upper" title="Upper" group="cols" style="sizable"/>
    <customitem name="lower" title="Lower" group="cols" style="sizable"/>
  </customsettings>
  <customsettings name="floats" title="Floats" style="extended">
    <customitem name="pane" title="Pane" style="floating hidden"/>
    <customitem name="titled" title="Titled" style="floating hidden"/>
  </customsettings>
</resources><templates>
  <template name="one" size="0,0,40,20"/>
  <template name="two" size="0,0,50,20"/>
  <template name="four" size="0,0,30,10"/>
  <template name="holder" size="0,0,60,40"><customview name="inner" size="10,10,40,20"/></template>
  <template name="page" size="0,0,300,100"><customview name="cs" size="0,0,200,50" spacing="2,3,4,0"/></template>
  <template name="pane" size="0,0,80,40"/>
  <template name="upper" size="0,0,120,60" sizelimit="0,30,*,*" background="blue"/>
  <template name="lower" size="0,0,120,60" sizelimit="0,30,*,*" background="orange"/>
  <template name="titled" size="20,30,80,40" title="Own title" style="sizable"/>
</templates></skin>)";

class Probe : public UISkinProbe {};

// A panel picture: the colour inside a dark one-pixel frame.
void writePanelPng(const std::string& path, uint32_t rgb) {
  plat::ui::Surface surface(120, 60);
  for (int32_t y = 0; y < 60; ++y)
    for (int32_t x = 0; x < 120; ++x) surface.row(y)[x] = x == 0 || y == 0 || x == 119 || y == 59 ? 0x202020 : rgb;
  ASSERT_TRUE(plat::ui::writePng(surface, path));
}

// On the headless window layer: floating items open real windows, pictures are drawn.
class CustomViewTest : public ui_test::HeadlessTest {
 protected:
  void SetUp() override {
    ui_test::HeadlessTest::SetUp();
    UScheme::prepareProcessSchemes();
    installCustomViewHooks();
    folder = testing_support::makeTempFolder("customview");
    testing_support::writeFile(folder + "/skin.xml", kCustomViewSkin);
    writePanelPng(folder + "/blue.png", 0x3060C0);
    writePanelPng(folder + "/orange.png", 0xE08030);
    UBitmapFileHandler::registerHandler();
    GDIGraphicHandler::startUp();
    FNPath path((folder + "/skin.xml").c_str(), FPath::kFile);
    ASSERT_TRUE(wizard.load(path)) << wizard.getErrorMessage().text();
    previous = UIWizard::getActive();
    UIWizard::setActive(&wizard);
    controller = CmRef<Probe>(new Probe);
    // Every case starts from the element's state.
    if (FDefaultPool* pool = FDefaultPool::instance())
      for (const char* group : {"cs", "inner", "grouped", "layA", "layB", "lay", "floats", "split"}) pool->removeDefaults(group);
  }
  void TearDown() override {
    UIWizard::setActive(previous);
    window = CmRef<UWindow>();
    controller = CmRef<Probe>();
    releaseImageHandlers();
    UScheme::releaseProcessSchemes();
    ui_test::HeadlessTest::TearDown();
  }

  // The template's view in a window: custom views lay their items out once attached.
  CmRef<UView> build(const char* name) {
    CmRef<UView> view(wizard.createView(name, controller.get(), nullptr));
    if (view) {
      view->addRef();
      window->addSubview(view.get());
    }
    return view;
  }
  template <typename T>
  T* settingsNamed(const char* name) {
    return dynamic_cast<T*>(wizard.getDescription()->getCustomSettings(name));
  }
  static std::vector<std::string> subviewNames(const UView& view) {
    std::vector<std::string> names;
    for (const UView* child : view.getSubviews()) names.emplace_back(child->getName());
    return names;
  }

  std::string folder;
  UIWizard wizard;
  UIWizard* previous = nullptr;
  CmRef<Probe> controller;
  CmRef<UWindow> window{new UWindow(URectCoords{0, 0, 400, 300})};
};

TEST_F(CustomViewTest, TheCustomViewElementShowsTheVisibleItemsInOrder) {
  CmRef<UView> page = build("page");
  ASSERT_TRUE(page);
  UView* custom = page->findViewsOfClass("UCustomView", nullptr, true);
  ASSERT_NE(custom, nullptr);
  // The settings are restored and laid out when the view first joins a parent.
  EXPECT_EQ(subviewNames(*custom), (std::vector<std::string>{"one", "holder"}));
  // "spacing" gives margins of 2 and 3 and 4 between the items.
  EXPECT_EQ(custom->getSubviews()[0]->getFrame().left, 2);
  EXPECT_EQ(custom->getSubviews()[0]->getFrame().top, 3);
  EXPECT_EQ(custom->getSubviews()[1]->getFrame().left, 46);
  std::string dump;
  UISkinProbe::listTree(*page, nullptr, dump);
  EXPECT_NE(dump.find("UCustomView"), std::string::npos) << dump;
}

TEST_F(CustomViewTest, AGroupWhoseParentIsMissingLandsInTheRootGroup) {
  UExtCustomViewSettings* settings = settingsNamed<UExtCustomViewSettings>("grouped");
  ASSERT_NE(settings, nullptr);
  auto* custom = new UCustomView(settings, controller.get(), URectCoords{0, 0, 10, 10});
  settings->release();
  window->addSubview(custom);
  ASSERT_EQ(custom->countSubviews(), 1);
  auto* root = dynamic_cast<UCustomGroupView*>(custom->getFirstSubview());
  ASSERT_NE(root, nullptr);
  EXPECT_TRUE(root->isVertical());
  // The root holds its own item, then the lost group with its two items.
  ASSERT_EQ(root->countSubviews(), 2);
  EXPECT_STREQ(root->getFirstSubview()->getName(), "one");
  auto* lost = dynamic_cast<UCustomGroupView*>(root->getLastSubview());
  ASSERT_NE(lost, nullptr);
  EXPECT_EQ(subviewNames(*lost), (std::vector<std::string>{"two", "four"}));
  // The custom view grew to the tree: a column of 20 over a row 50 + 30 wide, 20 high.
  EXPECT_EQ(custom->getFrame().width(), 80);
  EXPECT_EQ(custom->getFrame().height(), 40);

  // Hiding an item takes its view out of its group and gives the space back.
  settings->setItemVisible(settings->findItem("two"), false);
  EXPECT_EQ(subviewNames(*lost), (std::vector<std::string>{"four"}));
  settings->setItemVisible(settings->findItem("two"), true);
  EXPECT_EQ(subviewNames(*lost), (std::vector<std::string>{"two", "four"}));
}

TEST_F(CustomViewTest, ARightClickOnANestedCustomViewOpensTheNestedViewsMenu) {
  CmRef<UView> page = build("page");
  ASSERT_TRUE(page);
  auto* outer = static_cast<UCustomView*>(page->findViewsOfClass("UCustomView", nullptr, true));
  ASSERT_NE(outer, nullptr);
  drag_script::DragController mouse;
  mouse.eventButtons = UControllerFacade::kSecondaryButton;
  // "holder" sits at (46, 3); its custom view at (10, 10) inside it.
  // The nested view's own menu comes up, and its choice hides the nested view's item.
  plat::ui::headless::answerPopupMenu("Four");
  EXPECT_TRUE(outer->mouseDown(UPointCoords{60, 18}));
  EXPECT_EQ(command_test::lastPopupItems(), (std::vector<std::string>{"Four", "~-~", "Show All", "Default"}));
  auto* inner = static_cast<UCustomView*>(outer->getSubviews()[1]->findViewsOfClass("UCustomView", nullptr, true));
  ASSERT_NE(inner, nullptr);
  EXPECT_TRUE(inner->getSettings()->findItem("four")->isHidden());
  EXPECT_FALSE(outer->getSettings()->findItem("holder")->isHidden());
  plat::ui::headless::answerPopupMenu("");
  EXPECT_TRUE(outer->mouseDown(UPointCoords{5, 5}));
  EXPECT_EQ(command_test::lastPopupItems()[0], "One");
  // Alt and Ctrl held leave the click to the views.
  mouse.modifiers = UControllerFacade::kAlt | UControllerFacade::kCtrl;
  command_test::lastPopupItems();
  EXPECT_FALSE(outer->mouseDown(UPointCoords{5, 5}));
}

TEST_F(CustomViewTest, LayoutsSwitchOnlyToAnotherEntryAndRememberTheChoice) {
  CmRef<UCustomViewLayouts> layouts(static_cast<UCustomViewLayouts*>(wizard.getDescription()->getCustomViewLayouts("lay")));
  ASSERT_TRUE(layouts);
  ASSERT_EQ(layouts->getEntries().size(), 2u);
  FDefaultPool* pool = FDefaultPool::instance();
  ASSERT_NE(pool, nullptr);
  auto* view = new UExtCustomView(layouts.get(), controller.get(), URectCoords{0, 0, 10, 10});
  window->addSubview(view);
  // Without a stored choice the default entry is current.
  ASSERT_NE(view->getSettings(), nullptr);
  EXPECT_STREQ(view->getSettings()->getName(), "layB");
  UCustomViewSettings* before = view->getSettings();
  UValue* visible = layouts->findValue("customview.visible.two");
  ASSERT_NE(visible, nullptr);
  auto* proxy = dynamic_cast<UValueProxy*>(visible);
  ASSERT_NE(proxy, nullptr);
  EXPECT_EQ(proxy->getTarget(), static_cast<UExtCustomViewSettings*>(before)->getItemValue("two"));
  EXPECT_EQ(layouts->findValue("customview.visible.nothing"), nullptr);

  layouts->selectLayout(layouts->getEntries()[1]);
  EXPECT_EQ(view->getSettings(), before);

  // Another entry stores the old settings and shows the new ones at once.
  before->setItemVisible(before->findItem("two"), false);
  layouts->selectLayout(layouts->getEntries()[0]);
  ASSERT_NE(view->getSettings(), nullptr);
  EXPECT_STREQ(view->getSettings()->getName(), "layA");
  EXPECT_NE(pool->getObject("layB", "Setup", "FAttributes", 0), nullptr);
  EXPECT_EQ(view->countSubviews(), 0);  // layA's only item is hidden
  EXPECT_EQ(proxy->getTarget(), nullptr);   // layA has no item "two"

  // The menu checks the current entry; the choice is stored when the view goes.
  CmRef<UMenu> menu(layouts->buildMenu());
  ASSERT_EQ(menu->countItems(), 2);
  EXPECT_TRUE(menu->itemAt(0)->isChecked());
  EXPECT_FALSE(menu->itemAt(1)->isChecked());
  window->removeSubview(view);
  view->release();
  EXPECT_STREQ(pool->getString("lay", "Layout"), "layA");
}

TEST_F(CustomViewTest, FloatingItemsOpenTheirOwnWindowsAndFollowThem) {
  UDesktop desktop;
  UExtCustomViewSettings* settings = settingsNamed<UExtCustomViewSettings>("floats");
  ASSERT_NE(settings, nullptr);
  auto* pane = static_cast<UExtCustomSettingsItem*>(settings->findItem("pane"));
  auto* titled = static_cast<UExtCustomSettingsItem*>(settings->findItem("titled"));
  settings->setItemVisible(pane, true);
  settings->setItemVisible(titled, true);
  auto* paneView = dynamic_cast<UBaseView*>(pane->getView());
  auto* titledView = dynamic_cast<UBaseView*>(titled->getView());
  ASSERT_NE(paneView, nullptr);
  ASSERT_NE(titledView, nullptr);
  EXPECT_FALSE(pane->isHidden());
  EXPECT_STREQ(paneView->getStorageName().text(), "floats\\pane\\Floating");
  // Style 0 becomes 210 and remembers the place; a sizable one its size as well.
  EXPECT_EQ(paneView->getWindowStyle(), 210 | 8192);
  EXPECT_EQ(titledView->getWindowStyle(), 1 | 4096 | 8192);
  EXPECT_NE(std::string(paneView->getName()).find(" - Pane"), std::string::npos) << paneView->getName();
  EXPECT_STREQ(titledView->getName(), "Own title");
  EXPECT_EQ(settings->getItemValue("pane")->getValue(), 1);

  // The floating view's controller answers "isFloatingItem" and hands out its window's values.
  auto* floating = dynamic_cast<UFloatingItemController*>(paneView->getController());
  ASSERT_NE(floating, nullptr);
  EXPECT_TRUE(floating->testCondition("isFloatingItem"));
  EXPECT_FALSE(settings->testCondition("isFloatingItem"));
  EXPECT_EQ(floating->findController("floating"), floating->getWindowController());

  // The window closing by hand hides the item: the menu shows it unchecked.
  UWindow* own = dynamic_cast<UWindow*>(paneView->getWindow());
  ASSERT_NE(own, nullptr);
  EXPECT_TRUE(own->isKindOf("UPanel"));
  FMessage closing("Before Close");
  closing.setObject("Window", own, false);
  floating->handleMessage(closing);
  EXPECT_TRUE(pane->isHidden());
  EXPECT_EQ(pane->getView(), nullptr);
  EXPECT_EQ(settings->getItemValue("pane")->getValue(), 0);
  CmRef<UMenu> menu(settings->buildMenu());
  EXPECT_FALSE(menu->itemAt(0)->isChecked());
  EXPECT_TRUE(menu->itemAt(1)->isChecked());

  // Settings that go tell the controllers of the floating views, which forget them.
  auto* titledController = dynamic_cast<UFloatingItemController*>(titledView->getController());
  ASSERT_NE(titledController, nullptr);
  titledController->retain();
  auto* titledWindow = dynamic_cast<UWindow*>(titledView->getWindow());
  ASSERT_NE(titledWindow, nullptr);
  // Listed as the window layer lists an opened panel (headless windows never open).
  desktop.getPanelPlane()->addSubview(titledWindow);
  EXPECT_EQ(titledController->getWindow(), titledWindow);
  EXPECT_EQ(titledController->getWindowController()->getWindow(), titledWindow);
  FMessenger messenger;
  FMessenger* previousMessenger = std::exchange(FMessenger::instance, &messenger);
  settings->release();
  EXPECT_EQ(titledController->getSettings(), nullptr);
  EXPECT_EQ(titledController->findValue("customview.visible.pane"), nullptr);
  // Its window is told to close later, from the queue.
  EXPECT_TRUE(messenger.hasPending(static_cast<CmObject*>(titledWindow)));
  messenger.discardPending();
  desktop.getPanelPlane()->removeSubview(titledWindow);
  FMessenger::instance = previousMessenger;
  titledController->release();
  // Without a display the windows have no native side to close them: the test lets them go.
  own->release();
  titledWindow->release();
}

TEST_F(CustomViewTest, AGroupedCustomViewBeforeAndAfterASeparatorDragEqualsItsGoldens) {
  UExtCustomViewSettings* settings = settingsNamed<UExtCustomViewSettings>("split");
  ASSERT_NE(settings, nullptr);
  auto* custom = new UCustomView(settings, controller.get(), URectCoords{0, 0, 10, 10});
  settings->release();
  window->addSubview(custom);
  auto* column = dynamic_cast<UCustomGroupView*>(custom->getFirstSubview());
  ASSERT_NE(column, nullptr);
  ASSERT_EQ(column->countSubviews(), 2);
  ASSERT_EQ(custom->getFrame().height(), 120);
  ASSERT_EQ(custom->getFrame().width(), 120);
  window->removeSubview(custom);
  custom->addRef();
  EXPECT_TRUE(ui_test::matchesGolden(drawn_view::drawn(custom, 0xE0E0E0), "customviews/split-before", 0, 0.0));

  // Dragged 20 px up: the lower item takes what the upper one gives; further up the upper one
  // stops at its minimum of 30.
  drag_script::DragController mouse;
  const int32_t held = UControllerFacade::kPrimaryButton;
  mouse.steps = {{UPointCoords{60, 40}, 0, held}, {UPointCoords{60, 40}, 0, 0}};
  ASSERT_TRUE(column->mouseDown(UPointCoords{60, 60}));
  EXPECT_EQ(column->getFirstSubview()->getFrame().height(), 40);
  EXPECT_EQ(column->getLastSubview()->getFrame().top, 40);
  EXPECT_EQ(column->getLastSubview()->getFrame().height(), 80);
  EXPECT_TRUE(ui_test::matchesGolden(drawn_view::drawn(custom, 0xE0E0E0), "customviews/split-after", 0, 0.0));
}

}  // namespace
