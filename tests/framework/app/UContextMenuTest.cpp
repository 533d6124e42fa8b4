// The context menu over real menus on the headless layer: groups collected up the view path,
// the answers that end or cancel the walk, and chosen actions handed to the target.
#include "framework/ui/windows/controls/UContextMenu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/app/UMenu.h"
#include "framework/core/FMessage.h"
#include "framework/ui/graphics/UPoint.h"
#include "framework/ui/views/tree/UView.h"
#include "framework/ui/windows/UDocWindow.h"
#include "framework/ui/windows/UWindow.h"
#include "tests/common/commands/LastPopupItems.h"
#include "tests/framework/app/CommandTestSupport.h"
#include "tests/framework/ui/graphics/LanguageStub.h"

namespace {

namespace ui = plat::ui;
using command_test::Layer;

// Adds its items to the menu it is asked for, notes where it was asked, and answers as told.
class Contributor final : public UView {
 public:
  // The views own their item titles by value, so one test can give each level of the tree its own
  // list. An empty list makes a view that is asked but adds nothing.
  Contributor(const char* name, URectCoords frame, std::vector<std::string> items, int32_t answer = 0)
      : UView(frame, name), items(std::move(items)), answer(answer) {}
  // Only the ContextMenu question is handled here; other messages go to UView. The menu under
  // construction travels in the message itself, so items are added straight into it before the
  // answer is returned. The tests use three answers: 0 lets the walk go on to the parent, 1 ends
  // it but still shows the menu, and -1 cancels the menu.
  int32_t handleMessage(FMessage& message) override {
    if (!message.isMessage("ContextMenu")) return UView::handleMessage(message);
    auto* menu = dynamic_cast<UContextMenu*>(message.getObject("ContextMenu"));
    if (!menu) return 0;
    // Set only once a menu really arrived, so a false value proves the walk never reached this
    // view.
    asked = true;
    base = message.getObject("BaseView");
    // The coordinates are copied out of the message's point, so they can be checked after the
    // popup has returned. They stay at -1, -1 if no point was sent, which differs from each
    // position the tests expect.
    if (auto* p = dynamic_cast<UPoint*>(message.getObject("Where"))) where = *p;
    for (const std::string& title : items) menu->addItem(title.c_str(), 0, nullptr);
    return answer;
  }
  std::vector<std::string> items;
  int32_t answer;
  bool asked = false;
  CmObject* base = nullptr;
  UPointCoords where{-1, -1};
};

// The target of the chosen actions.
class Interpreter final : public CmObject {
 public:
  CM_DECLARE_CLASS_NAME(Interpreter, CmObject)
  int32_t handleMessage(FMessage& message) override {
    if (!message.isMessage("Interpret")) return 0;
    actions.push_back(message.getObject("Action"));
    // An answer other than 0 and 1 lets a test tell that the menu passed back the target's own
    // result.
    return 7;
  }
  // Compared by address only; no reference is taken on the actions.
  std::vector<CmObject*> actions;
};

class ContextMenus : public Layer {
 protected:
  void SetUp() override {
    Layer::SetUp();
    // Failures inside the headless layer become failures of the running test instead of going
    // unnoticed.
    plat::ui::headless::setFailureReporter([](const std::string& what) { ADD_FAILURE() << what; });
    window = new UWindow(URect(0, 0, 300, 200));
  }
  void TearDown() override {
    window->release();
    // An answer still queued here means an expected popup never opened, so queueing one also
    // checks that the menu was shown. It has to be asked before the base class tears the layer
    // down.
    EXPECT_TRUE(plat::ui::headless::checkAnswersUsed());
    Layer::TearDown();
  }
  // outer > middle > inner > clicked, each 10 px in from its parent.
  Contributor* chain(std::vector<std::string> clicked, std::vector<std::string> inner, std::vector<std::string> middle,
                     std::vector<std::string> outer, int32_t innerAnswer = 0) {
    // The frames nest, so a point at the clicked view's corner moves by 10 in x and y with each
    // step up to a parent.
    outerView = new Contributor("outer", URect(10, 10, 290, 190), std::move(outer));
    middleView = new Contributor("middle", URect(10, 10, 270, 170), std::move(middle));
    innerView = new Contributor("inner", URect(10, 10, 250, 150), std::move(inner), innerAnswer);
    clickedView = new Contributor("clicked", URect(10, 10, 100, 100), std::move(clicked));
    window->addSubview(outerView);
    outerView->addSubview(middleView);
    middleView->addSubview(innerView);
    innerView->addSubview(clickedView);
    return clickedView;
  }
  // Two actions added in order, each with a reference the test keeps.
  void addTwoActions(UContextMenu& menu) {
    // The creating reference stays with the test, and addAction takes another for the menu, so
    // each action then counts 2.
    first = new CmObject;
    second = new CmObject;
    menu.addAction(first, "First");
    menu.addAction(second, "Second");
  }
  // Clears the pointers as well, so a test must make its comparisons against first and second
  // before calling this.
  void releaseActions() {
    cmRelease(first);
    cmRelease(second);
    first = second = nullptr;
  }
  CmObject* first = nullptr;
  CmObject* second = nullptr;
  // Until the timeline is used up and the queue is empty.
  void pump() {
    plat::ui::Msg m{};
    // Events still on the timeline may not be in the queue yet, so both are checked. The peeks
    // leave the message in place for processMessage to take, and the inner one keeps it from being
    // called on an empty queue.
    while (plat::ui::headless::pendingEvents() > 0 || plat::ui::peekMessage(m, plat::ui::Hwnd(), 0, 0, plat::ui::PM_NOREMOVE))
      if (plat::ui::peekMessage(m, plat::ui::Hwnd(), 0, 0, plat::ui::PM_NOREMOVE)) controller->processMessage();
  }
  UWindow* window = nullptr;
  Contributor* outerView = nullptr;
  Contributor* middleView = nullptr;
  Contributor* innerView = nullptr;
  Contributor* clickedView = nullptr;
};

using Titles = std::vector<std::string>;

TEST_F(ContextMenus, EachContributorsItemsFormAGroupAndSilentOnesLeaveNoEmptyGroup) {
  chain({"Cut", "Copy"}, {}, {"Zoom"}, {});
  UContextMenu menu("Popup Menu", window);
  plat::ui::headless::answerPopupMenu("");
  EXPECT_TRUE(menu.popup(clickedView, false));
  // The inner view adds nothing between the two groups, yet there is one separator, not two. The
  // silent outer view leaves none at the end either.
  EXPECT_EQ(command_test::lastPopupItems(), (Titles{"Cut", "Copy", "~-~", "Zoom"}));
  EXPECT_TRUE(outerView->asked);
  EXPECT_EQ(outerView->base, clickedView);
}

TEST_F(ContextMenus, EveryViewIsAskedAtThePointInItsOwnCoordinates) {
  chain({"Cut"}, {}, {}, {});
  UContextMenu menu("Popup Menu", window);
  plat::ui::headless::answerPopupMenu("");
  ASSERT_TRUE(menu.popup(clickedView, false));
  // Not at the mouse: the clicked view's top-left corner.
  EXPECT_EQ(clickedView->where.x, 0);
  EXPECT_EQ(clickedView->where.y, 0);
  // The same point seen from each parent: 0 in the clicked view, 10 in inner, 20 in middle and 30
  // in outer.
  EXPECT_EQ(innerView->where.x, 10);
  EXPECT_EQ(middleView->where.x, 20);
  EXPECT_EQ(outerView->where.y, 30);
}

TEST_F(ContextMenus, MinusOneCancelsTheMenuEvenWithItemsFromBelow) {
  chain({"Cut", "Copy"}, {"Inner"}, {"Zoom"}, {}, -1);
  UContextMenu menu("Popup Menu", window);
  // No answer is queued: a popup would be a prompt nobody answered.
  EXPECT_FALSE(menu.popup(clickedView, false));
  EXPECT_FALSE(middleView->asked);
}

TEST_F(ContextMenus, OneStopsTheAncestorsAndTheMenuStillShows) {
  chain({"Cut"}, {"Inner"}, {"Zoom"}, {"Outer"}, 1);
  UContextMenu menu("Popup Menu", window);
  plat::ui::headless::answerPopupMenu("");
  EXPECT_TRUE(menu.popup(clickedView, false));
  EXPECT_EQ(command_test::lastPopupItems(), (Titles{"Cut", "~-~", "Inner"}));
  EXPECT_FALSE(middleView->asked);
  EXPECT_FALSE(outerView->asked);
}

TEST_F(ContextMenus, NoItemsAnywhereShowNoMenu) {
  chain({}, {}, {}, {});
  UContextMenu menu("Popup Menu", window);
  EXPECT_FALSE(menu.popup(clickedView, false));
  // The walk still went all the way up before the menu was found to be empty.
  EXPECT_TRUE(outerView->asked);
}

TEST_F(ContextMenus, AChosenActionReachesTheTargetAsInterpret) {
  // Declared before the menu, so it is destroyed after it and the menu's target stays valid
  // throughout.
  Interpreter target;
  UContextMenu menu("Popup Menu", &target);
  addTwoActions(menu);
  EXPECT_EQ(first->getRefCount(), 2);
  plat::ui::headless::answerPopupMenu("Second");
  // Without a view there is nothing to walk, so the menu holds just the two added actions.
  EXPECT_TRUE(menu.popup(nullptr, false));
  ASSERT_EQ(target.actions.size(), 1u);
  EXPECT_EQ(target.actions[0], second);
  releaseActions();
}

TEST_F(ContextMenus, MenuSelectTagsOutsideTheActionsAreIgnored) {
  Interpreter target;
  UContextMenu menu("Popup Menu", &target);
  addTwoActions(menu);
  struct Case {
    int64_t tag;
    int32_t answer;
    CmObject* action;
  };
  // The tag is the action's index. With two actions, 2 is already out of range, while 0x10001
  // keeps 1 in its low 16 bits and picks the second.
  const Case cases[] = {
      {0, 7, first}, {1, 7, second}, {2, 0, nullptr}, {0x8000, 0, nullptr}, {0x8001, 0, nullptr},
      {0x10001, 7, second},  // only the low 16 bits count
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    target.actions.clear();
    FMessage select("MenuSelect");
    select.setInt("Tag", c.tag);
    EXPECT_EQ(menu.handleMessage(select), c.answer);
    EXPECT_EQ(target.actions, c.action ? std::vector<CmObject*>{c.action} : std::vector<CmObject*>{});
  }
  // The target would answer 7 to this message, so 0 shows that the menu does not forward it.
  FMessage other("Interpret");
  EXPECT_EQ(menu.handleMessage(other), 0);
  releaseActions();
}

TEST_F(ContextMenus, ACopySharesTheMenuAndHoldsTheActionsItself) {
  Interpreter target;
  auto* menu = new UContextMenu("Popup Menu", &target);
  auto* action = new CmObject;
  menu->addAction(action, "Act");
  auto* copy = static_cast<UContextMenu*>(menu->clone());
  EXPECT_EQ(copy->getMenu(), menu->getMenu());
  // One reference each for the test, the original menu and the copy.
  EXPECT_EQ(action->getRefCount(), 3);
  menu->release();
  // The shared menu and the action outlive the original, because the copy holds both.
  EXPECT_EQ(copy->countItems(), 1);
  EXPECT_EQ(copy->getAction(0), action);
  copy->release();
  EXPECT_EQ(action->getRefCount(), 1);
  action->release();
}

TEST_F(ContextMenus, AnotherMenuJoinsAsASubMenuWithAReferenceOfItsOwn) {
  UContextMenu menu("Popup Menu", nullptr);
  UContextMenu other("More", nullptr);
  other.addItem("Inside", 3, nullptr);
  // The menu is reached through its interface; the cast gives access to its reference count.
  auto* own = dynamic_cast<CmObject*>(other.getMenu());
  ASSERT_NE(own, nullptr);
  const int32_t before = own->getRefCount();
  ASSERT_TRUE(menu.appendMenu(other.getMenu()));
  EXPECT_EQ(own->getRefCount(), before + 1);
  ASSERT_EQ(menu.countItems(), 1);
  EXPECT_EQ(menu.getMenu()->getMenuItem(0)->getItemSubMenu(), other.getMenu());
  // Tag 3 belongs to an item inside the sub-menu, so the search goes below the top level.
  EXPECT_NE(menu.getMenu()->findItemByTag(3), nullptr);
  EXPECT_FALSE(menu.appendItem(nullptr));
}

TEST_F(ContextMenus, EastAsianMenusCarryTheMenuValueFlag) {
  graphics_test::LanguageStub japanese(ITranslator::kJapanese, ITranslator::kJapanese);
  UContextMenu asian("Popup Menu", nullptr);
  // Checked while the Japanese stub is the latest one in place; the English stub follows only
  // afterwards.
  EXPECT_EQ(asian.getMenu()->getMenuFlags() & IMenu::kValueMenu, IMenu::kValueMenu);
  graphics_test::LanguageStub english(ITranslator::kEnglish, ITranslator::kEnglish);
  UContextMenu plain("Popup Menu", nullptr);
  EXPECT_EQ(plain.getMenu()->getMenuFlags() & IMenu::kValueMenu, 0u);
}

TEST_F(ContextMenus, ARightClickInADocumentOpensItsPopupMenuForTheViewUnderIt) {
  auto* doc = new UDocWindow(URect(100, 100, 400, 300), 0, "doc");
  ASSERT_TRUE(doc->open());
  auto* outer = new Contributor("outer", URect(10, 10, 290, 190), {"Zoom"});
  doc->addSubview(outer);
  auto* clicked = new Contributor("clicked", URect(10, 10, 110, 110), {"Cut", "Copy"});
  outer->addSubview(clicked);
  ui::Point corner{0, 0};
  ui::clientToScreen(doc->getHandle(), corner);
  plat::ui::headless::answerPopupMenu("");
  // The clicked view starts 20 px in from the window's corner, 10 for outer and 10 for itself, and
  // is 100 px wide, so 50 falls inside it. The click is only scheduled here; pump delivers it.
  plat::ui::headless::click(plat::ui::Point{corner.x + 50, corner.y + 50}, plat::ui::headless::Button::Right);
  pump();
  EXPECT_EQ(clicked->base, clicked);
  EXPECT_EQ(command_test::lastPopupItems(), (Titles{"Cut", "Copy", "~-~", "Zoom"}));
  doc->close();
}

TEST_F(ContextMenus, TheMenuKeyOpensThePopupMenuOfTheFocusView) {
  auto* doc = new UDocWindow(URect(100, 100, 400, 300), 0, "doc");
  ASSERT_TRUE(doc->open());
  auto* focused = new Contributor("focused", URect(30, 40, 130, 140), {"Rename"});
  doc->addSubview(focused);
  doc->setFocusView(focused);
  plat::ui::headless::answerPopupMenu("");
  UKeyCode menuKey;
  menuKey.virtualKey = UKeyCode::kAppKey;
  // The key is handed to the window directly, so no events need pumping.
  EXPECT_TRUE(doc->keyDown(menuKey));
  EXPECT_TRUE(focused->asked);
  // Not at the mouse: at the focus view's corner.
  EXPECT_EQ(focused->where.x, 0);
  EXPECT_EQ(focused->where.y, 0);
  EXPECT_EQ(command_test::lastPopupItems(), (Titles{"Rename"}));
  doc->close();
}

}  // namespace
