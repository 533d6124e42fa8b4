// Toolbox views: the tool group a skin places, the tool buttons' option menus and the tool popup
// with its layout and its release that selects a tool through a posted message.
#include "framework/editing/GToolbox.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "framework/core/FMessenger.h"
#include "framework/editing/GEditController.h"
#include "framework/editing/GTool.h"
#include "framework/ui/graphics/ISkinLookup.h"
#include "framework/ui/graphics/UBitmap.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "framework/ui/widgets/URadioGroup.h"
#include "framework/ui/windows/desktop/UDesktop.h"
#include "platform/ui/Window.h"
#include "platform/ui/Headless.h"
#include "tests/common/commands/LastPopupItems.h"
#include "tests/framework/ui/windows/NativeWindowFixture.h"

namespace {

namespace hl = plat::ui::headless;

// A tool whose class name is its own, so that many tools stay distinct in the window's list.
class NamedTool : public GTool {
 public:
  // The tool owns its name string, so the pointers that getClassName() and getTitle() hand out
  // hold as long as the tool itself. addTool() relies on that when it passes a name made from a
  // temporary string.
  explicit NamedTool(std::string name) : className(std::move(name)) {}
  bool isClass(const char* name) const override { return className == name; }
  const char* getClassName() const override { return className.c_str(); }
  // Falls back to GTool, so a lookup by base class still accepts the tool although its own class
  // name is unique.
  bool isKindOf(const char* name) const override { return className == name || GTool::isKindOf(name); }
  CmObject* clone() const override { return new NamedTool(*this); }
  const char* getTitle() const override { return className.c_str(); }

 private:
  std::string className;
};

// The strips the toolbox looks up, each four frames high.
class StripSkin final : public ISkinLookup {
 public:
  ~StripSkin() {
    // The map holds the creation reference of its bitmaps and gives it up here. findBitmap() lends
    // the pointer without adding a reference, so what it returns must not be used after the skin
    // is gone.
    for (auto& [name, bitmap] : bitmaps) bitmap->release();
  }
  // A name is meant to be added once for a skin: a second add would overwrite the pointer, and the
  // destructor releases only what the map still holds.
  void add(const char* name, int32_t width, int32_t height) { bitmaps[name] = new UBitmap(width, height); }
  bool findColor(const char*, UColor&) override { return false; }
  UBitmap* findBitmap(const char* name) override {
    auto found = bitmaps.find(name);
    // Null stands for a skin without that strip. The tests use this to get the default button size
    // or an empty popup.
    return found == bitmaps.end() ? nullptr : found->second;
  }

 private:
  std::map<std::string, UBitmap*> bitmaps;
};

// Records the tool changes a button reports.
class ChangeSpy : public CmObject {
 public:
  // Stores the bare pointer without a reference, so a recorded object may be compared only while
  // the test still holds it.
  void update(CmObject* changedObject, int32_t code) override { changes.push_back({changedObject, code}); }
  std::vector<std::pair<CmObject*, int32_t>> changes;
};

// Puts the test's own skin in place and builds a controller with one unit to hold the tools. Tests
// add strips and tools first and create the views afterwards, because the views are expected to
// match what is there when they are built.
class ToolboxTest : public native_window_test::NativeWindowTest {
 protected:
  void SetUp() override {
    NativeWindowTest::SetUp();
    // install() gives back the lookup that was active before. It must be kept, because skin is a
    // member of the fixture and the global lookup may not point to it once the test is over.
    previousSkin = ISkinLookup::install(&skin);
    edits = new GEditController;
    unit = new GEditUnitController(edits);
  }
  void TearDown() override {
    drain();
    // Tool selections travel as posted messages. Those still waiting are dropped before the
    // controllers go, so that none is delivered into a later test.
    FMessenger::instance->discardPending();
    unit->release();
    edits->release();
    ISkinLookup::install(previousSkin);
    NativeWindowTest::TearDown();
  }
  NamedTool* addTool(const char* name, bool hidden = false) {
    auto* tool = new NamedTool(name);
    if (hidden) tool->setFlags(GTool::kHidden);
    unit->addTool(tool);
    return tool;
  }
  StripSkin skin;
  ISkinLookup* previousSkin = nullptr;
  GEditController* edits = nullptr;
  GEditUnitController* unit = nullptr;
};

using GToolButtonTest = ToolboxTest;
using GToolPopupTest = ToolboxTest;

// With buttons of 30 the left edges are 0, 30 and, after the hidden third, 60 for the fourth, and
// the group is 90 wide. With the strip 24 wide they are 0, 24 and 48, and the width is 72.
TEST_F(GToolButtonTest, AHiddenToolTakesNoColumnAndTheButtonsStillCountInListOrder) {
  struct Case {
    int32_t stripWidth;  // 0: no skin strip, buttons of 30
    int32_t buttonWidth;
  };
  for (const Case& c : {Case{0, 30}, Case{24, 24}}) {
    // The strip stays in the skin for later rounds, so the case without one has to come first.
    if (c.stripWidth) skin.add("bmToolButton", c.stripWidth, 4 * 20);
    auto* fresh = new GEditUnitController(edits);
    // After the swap, unit is the new controller and fresh is the one from the round before. The
    // tools go into the new one, and the old one is then removed and released, so that only these
    // four tools remain. TearDown releases whatever unit points to at the end.
    std::swap(fresh, unit);
    for (const char* name : {"one", "two", "three", "four"}) addTool(name, std::string(name) == "three");
    edits->removeUnit(fresh);
    fresh->release();
    edits->resetToolIndex();
    CmRef<UView> group(edits->buildToolGroup(URectCoords{5, 5, 500, 50}));
    ASSERT_NE(group.get(), nullptr);
    auto* radio = dynamic_cast<URadioGroup*>(group.get());
    ASSERT_NE(radio, nullptr);
    // The hidden tool still counts as a member. Leaving it out would shift the fourth button to
    // member 2, and the button positions would no longer match the tool indexes.
    EXPECT_EQ(radio->countMembers(), 4);
    const std::vector<UView*> buttons = group->getSubviews();
    ASSERT_EQ(buttons.size(), 4u);
    const int32_t w = c.buttonWidth;
    EXPECT_EQ(buttons[0]->getFrame().left, 0);
    EXPECT_EQ(buttons[1]->getFrame().left, w);
    // The hidden tool keeps its button, but with an empty frame, which is why the fourth starts
    // where the third would have been.
    EXPECT_EQ(buttons[2]->getFrame().width(), 0) << c.stripWidth;
    EXPECT_EQ(buttons[2]->getFrame().height(), 0) << c.stripWidth;
    EXPECT_EQ(buttons[3]->getFrame().left, 2 * w) << c.stripWidth;
    EXPECT_EQ(group->getWidth(), 3 * w) << c.stripWidth;
    auto* fourth = dynamic_cast<GToolButton*>(buttons[3]);
    ASSERT_NE(fourth, nullptr);
    EXPECT_STREQ(fourth->getTool()->getClassName(), "four");
    // Button n is the group's member n, so the fourth button stands for tool index 3.
    EXPECT_EQ(radio->getMember(3), fourth->getValue());
    // This compares pointers: the group works on the controller's own value object, not on a copy,
    // so pressing a button and setting the tool index are the same change.
    EXPECT_EQ(radio->getValue(), edits->getToolIndexValue());
  }
}

// "Fine" is already the current option, so choosing it reports nothing. "Coarse" moves the option
// index from 1 to 0 and gives one report, with the tool as the changed object and code 1.
TEST_F(GToolButtonTest, TheSelectedButtonOfAToolWithOptionsOffersThemAndOnlyAnotherOneChangesTheTool) {
  struct Case {
    const char* chosen;
    int32_t optionAfter;
    size_t reported;
  };
  for (const Case& c : {Case{"Fine", 1, 0}, Case{"Coarse", 0, 1}}) {
    auto* tool = new NamedTool("snap");
    tool->addOption("Coarse", 1, nullptr, nullptr);
    tool->addOption("Fine", 2, nullptr, nullptr);
    // The argument is a position in the list, not the number given to addOption(): index 1 is
    // "Fine", which was added with 2.
    tool->setOptionByIndex(1);
    auto* value = new UIntValue(0, 1);
    CmRef<ChangeSpy> spy(new ChangeSpy);
    // The spy becomes the object behind the value, and that is where the button's report arrives.
    value->setObject(spy.get(), 0, false);
    CmRef<GToolButton> button(new GToolButton(URectCoords{0, 0, 30, 30}, nullptr, tool, 0, value));
    // The value at its maximum makes this the selected button, the state in which a press offers
    // the options. Setting it adds no entry to the spy, as the first case expects an empty list.
    value->setValue(value->getMax());
    // The answer has to be prepared before the press, because the menu is shown and answered
    // inside mouseDown().
    hl::answerPopupMenu(c.chosen);
    EXPECT_TRUE(button->mouseDown(UPointCoords{5, 5}));
    EXPECT_EQ(command_test::lastPopupItems(), (std::vector<std::string>{"Coarse", "Fine"}));
    EXPECT_EQ(tool->getOptionIndex(), c.optionAfter) << c.chosen;
    ASSERT_EQ(spy->changes.size(), c.reported) << c.chosen;
    if (c.reported) {
      EXPECT_EQ(spy->changes[0], (std::pair<CmObject*, int32_t>{tool, 1}));
    }
    // Unhooks the spy while both objects still exist. The button goes next, before the value and
    // the tool it was built on.
    value->setObject(nullptr, 0, false);
    button = CmRef<GToolButton>();
    value->release();
    tool->release();
  }
}

// Ten tools need five columns for two rows. Three tools still get the minimum of four columns and
// fill one row, and eight fill four columns by two rows exactly.
TEST_F(GToolPopupTest, ThePopupLaysItsToolsOutInAtLeastFourColumnsOfTwoRows) {
  skin.add("bmOnOffButtonToolBox", 33, 4 * 31 + 1);  // buttons of 32 by 31
  struct Case {
    int32_t tools;
    int32_t columns;
    int32_t rows;
  };
  for (const Case& c : {Case{10, 5, 2}, Case{3, 4, 1}, Case{8, 4, 2}}) {
    auto* fresh = new GEditUnitController(edits);
    std::swap(fresh, unit);
    for (int32_t i = 0; i < c.tools; ++i) addTool(("tool" + std::to_string(i)).c_str());
    addTool("secret", true);  // hidden tools are left out of the popup
    edits->removeUnit(fresh);
    fresh->release();
    EXPECT_EQ(GToolPopup::columnsFor(c.tools), c.columns);
    CmRef<GToolPopup> popup(new GToolPopup(edits, false));
    // close() drops the desktop's reference. Without this second one the CmRef would be left with
    // a popup that is already gone.
    popup->addRef();  // ours, beside the desktop's
    // Sets keep equal edges once, so their sizes are the numbers of columns and rows in use.
    std::set<int32_t> lefts, tops;
    int32_t buttons = 0;
    for (UView* view : popup->getSubviews())
      if (auto* button = dynamic_cast<GToolButton*>(view)) {
        ++buttons;
        lefts.insert(button->getFrame().left);
        tops.insert(button->getFrame().top);
        EXPECT_EQ(button->getFrame().width(), 32);
        EXPECT_EQ(button->getFrame().height(), 31);
      }
    EXPECT_EQ(buttons, c.tools);
    // Three tools in four columns leave the last column empty, so only three different left edges
    // appear, hence the smaller of the two numbers.
    EXPECT_EQ(static_cast<int32_t>(lefts.size()), std::min(c.tools, c.columns)) << c.tools;
    EXPECT_EQ(static_cast<int32_t>(tops.size()), c.rows) << c.tools;
    popup->close();
    drain();
  }
}

TEST_F(GToolPopupTest, AReleaseAfterARightClickSelectsTheToolUnderItOnceTheMessageIsDelivered) {
  skin.add("bmOnOffButtonToolBox", 33, 4 * 31 + 1);
  addTool("first");
  addTool("second");
  edits->resetToolIndex();
  // The pointer must be in place before the popup is created, because the popup takes its position
  // from it.
  hl::moveTo(plat::ui::Point{400, 300});
  drain();
  CmRef<GToolPopup> popup(new GToolPopup(edits, true));
  popup->addRef();
  EXPECT_TRUE(popup->wasOpenedByRightClick());
  // Half a button width (32) up and left of the pointer, on both axes, though the buttons are 31 high.
  EXPECT_EQ(popup->getFrame().left, 400 - 16);
  // The result is 284. Half of the height 31, rounded down, would give 285 instead.
  EXPECT_EQ(popup->getFrame().top, 300 - 16);
  // x is 42, which lies past the first button's 32, and y 10 is in the first row, so the release
  // hits the second tool, index 1.
  popup->mouseUp(UPointCoords{32 + 10, 10});
  EXPECT_EQ(edits->getToolIndexValue()->getValue(), 0);  // only posted so far
  // The selection happens only here. Code that releases over a tool and reads the index at once
  // still sees the old one.
  FMessenger::instance->dispatchPending();
  EXPECT_EQ(edits->getToolIndexValue()->getValue(), 1);
  drain();
}

// The controller keeps no reference: the open popup is the desktop's until the release closes it.
// Opened by a right click it holds the pointer, so the release reaches it, and it outlives a
// deactivation; opened by the command a deactivation closes it.
TEST_F(GToolPopupTest, AnOpenedPopupLivesUntilTheReleaseAndARightClicksOneHoldsThePointer) {
  skin.add("bmOnOffButtonToolBox", 33, 4 * 31 + 1);
  addTool("first");
  addTool("second");
  edits->resetToolIndex();
  for (const bool byRightClick : {true, false}) {
    SCOPED_TRACE(byRightClick);
    edits->openToolPopup(byRightClick);
    drain();
    // The desktop is the only way to reach the popup. The pointer is borrowed and may be used only
    // until the popup closes.
    auto* popup = dynamic_cast<GToolPopup*>(UDesktop::getDesktop()->findWindowOfClass("GToolPopup"));
    ASSERT_NE(popup, nullptr);
    // Read in advance, because the popup may be gone by the time the capture is checked after the
    // release.
    const plat::ui::Hwnd handle = popup->getHandle();
    EXPECT_EQ(plat::ui::getCapture() == handle, byRightClick);
    popup->deactivate();
    if (!byRightClick) {
      // The popup may already be destroyed here, so the test asks the desktop and does not touch
      // the pointer again.
      EXPECT_EQ(UDesktop::getDesktop()->findWindowOfClass("GToolPopup"), nullptr);
      continue;
    }
    ASSERT_EQ(UDesktop::getDesktop()->findWindowOfClass("GToolPopup"), popup);
    popup->mouseUp(UPointCoords{32 + 10, 10});  // closes it: the desktop's reference goes
    EXPECT_FALSE(plat::ui::getCapture() == handle);
    EXPECT_EQ(UDesktop::getDesktop()->findWindowOfClass("GToolPopup"), nullptr);
    FMessenger::instance->dispatchPending();
    EXPECT_EQ(edits->getToolIndexValue()->getValue(), 1);
  }
  drain();
}

TEST_F(GToolPopupTest, APopupWithoutItsStripOrControllerOpensEmpty) {
  addTool("first");
  // The first round has a controller but no strip. The second has the strip but no controller.
  // Either lack alone must leave the popup without buttons.
  for (GEditController* controller : {edits, static_cast<GEditController*>(nullptr)}) {
    if (!controller) skin.add("bmOnOffButtonToolBox", 33, 125);
    CmRef<GToolPopup> popup(new GToolPopup(controller, false));
    popup->addRef();
    EXPECT_TRUE(popup->getSubviews().empty());
    // A release with no button to hit must also work without a controller to send a selection to.
    popup->mouseUp(UPointCoords{0, 0});
    drain();
  }
}

}  // namespace
