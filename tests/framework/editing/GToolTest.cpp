// Tools: the edit controller's tool list, commands and stored state; the select tool's presses
// on the headless input timeline; the size tool's cursors and the selection drag's options.
#include "framework/editing/GTool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/FAttributes.h"
#include "framework/editing/GEditController.h"
#include "framework/ui/graphics/UCursor.h"
#include "framework/ui/windows/controls/UContextMenu.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "tests/framework/editing/ToolTestSupport.h"

namespace {

using namespace tool_test;

// Three tools of three classes, each with a name; the first has three options.
class ToolA : public GTool {
  // The class name matters here: the controller lists tools of one class as one entry, so the
  // three tools need three classes.
  CM_DECLARE_CLASS_NAME(ToolA, GTool)

 public:
  const char* getName() const override { return "A"; }
};
class ToolB : public GTool {
  CM_DECLARE_CLASS_NAME(ToolB, GTool)

 public:
  const char* getName() const override { return "B"; }
};
class ToolC : public GTool {
  CM_DECLARE_CLASS_NAME(ToolC, GTool)

 public:
  const char* getName() const override { return "C"; }
};

class GToolCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    edits = new GEditController;
    unit = new GEditUnitController(edits);
    a = new ToolA;
    // Tags differ from indices on purpose: index 2 of this tool is tag 30, which shows whether a
    // call deals in one or the other.
    for (int32_t tag : {10, 20, 30}) a->addOption(("a" + std::to_string(tag)).c_str(), tag, nullptr, nullptr);
    b = new ToolB;
    for (int32_t tag : {1, 2, 3}) b->addOption(("b" + std::to_string(tag)).c_str(), tag, nullptr, nullptr);
    c = new ToolC;
    // The order of adding gives the indices 0, 1 and 2 that the tests use.
    unit->addTool(a);
    unit->addTool(b);
    unit->addTool(c);
    // Comes after the tools are added, so that the index range covers them.
    edits->resetToolIndex();
  }
  void TearDown() override {
    unit->release();
    edits->release();
  }
  // With check true, the call only reports whether the command would be taken and leaves the
  // current tool alone.
  bool command(const char* name, bool check = false) {
    CmRef<GAction> action(new GAction("Tool", name));
    return edits->doToolCommand(action.get(), check);
  }
  GTool* current() const { return unit->getCurrentTool(); }
  int32_t index() const { return edits->getToolIndexValue()->getValue(); }

  GEditController* edits = nullptr;
  GEditUnitController* unit = nullptr;
  ToolA* a = nullptr;
  ToolB* b = nullptr;
  ToolC* c = nullptr;
};

TEST_F(GToolCommands, NextAndPreviousToolWrapAround) {
  // Setting the index value switches the current tool, as the next line confirms.
  edits->getToolIndexValue()->setValueEx(1, true);
  ASSERT_EQ(current(), b);
  EXPECT_TRUE(command("Next Tool"));
  EXPECT_EQ(current(), c);
  // From the last index, 2, the next tool is index 0. The previous command below goes back over
  // the same seam.
  EXPECT_TRUE(command("Next Tool"));
  EXPECT_EQ(current(), a);
  EXPECT_TRUE(command("Previous Tool"));
  EXPECT_EQ(current(), c);
  EXPECT_EQ(index(), 2);
  EXPECT_TRUE(command("Next Tool", true));  // a check changes nothing
  EXPECT_EQ(current(), c);
}

TEST_F(GToolCommands, ANumberedCommandOfTheCurrentToolCyclesItsOptions) {
  edits->getToolIndexValue()->setValueEx(1, true);
  b->setOptionByIndex(2);
  // Command numbers start at 1, so this names index 1, the tool that is already current. It
  // therefore advances the option instead, from the last index 2 round to 0.
  EXPECT_TRUE(command("Tool 2"));
  EXPECT_EQ(b->getOptionIndex(), 0);
  EXPECT_TRUE(command("Tool 2"));
  EXPECT_EQ(b->getOptionIndex(), 1);
  // Another tool's number switches to that tool.
  EXPECT_TRUE(command("Tool 3"));
  EXPECT_EQ(current(), c);
  EXPECT_TRUE(command("A"));  // a tool's name
  EXPECT_EQ(current(), a);
  EXPECT_FALSE(command("Nothing"));
  // A check accepts the number 9 although there are only three tools, while 11 below is refused.
  EXPECT_TRUE(command("Tool 9", true));
  EXPECT_FALSE(command("Tool 11"));
}

TEST_F(GToolCommands, ToolsOfOneClassGiveOneEntryAndAHiddenToolCountsWithoutAMenuItem) {
  unit->addTool(new ToolB);  // a second tool of B's class
  // Despite the variable's name this tool gets no hidden flag. It stays out of both lists because
  // it shares its class with the first tool; the hidden one is the select tool below.
  auto* hidden = new ToolA;
  auto* other = new GEditUnitController(edits);
  auto* d = new GSelectTool;
  d->setFlags(d->getFlags() | GTool::kHidden);
  other->addTool(d);
  other->addTool(hidden);
  // The tools have changed since the fixture's reset, so the range is worked out again: four
  // classes give a maximum of 3.
  edits->resetToolIndex();
  edits->setTool(a);
  std::vector<GTool*> visible, all;
  edits->collectTools(visible, false);
  edits->collectTools(all, true);
  EXPECT_EQ(visible, (std::vector<GTool*>{a, b, c}));
  EXPECT_EQ(all, (std::vector<GTool*>{a, b, c, d}));
  EXPECT_EQ(edits->getToolIndexValue()->getMax(), 3);
  // Hidden tools count in the numbering, so command 4 reaches index 3.
  EXPECT_TRUE(command("Tool 4"));
  EXPECT_EQ(current(), d);
  FAttributes stored;
  ASSERT_TRUE(edits->storeToolState(stored));
  EXPECT_EQ(stored.getInt64("SelectedToolIndex"), 3);
  // Each tool's option index is stored under the tool's name.
  EXPECT_EQ(stored.getInt64("B"), 0);
  EXPECT_TRUE(stored.hasAttribute("Select Tool"));
  CmRef<UContextMenu> menu(new UContextMenu("Tools", nullptr));
  edits->addToolMenuItems(*menu);
  EXPECT_EQ(menu->countItems(), 3);  // A, B and C; the hidden select tool has none
  // The fixture releases only its own unit controller, so this one has to go here, before the edit
  // controller does.
  other->release();
}

TEST_F(GToolCommands, TheStoredStateRestoresTheIndexAndTheOptions) {
  struct Case {
    int64_t stored;
    int32_t restored;
  };
  // With three tools, 2 is the last valid index. One past it and far past it both fall back to 0.
  for (const Case k : {Case{2, 2}, Case{3, 0}, Case{99, 0}}) {
    SCOPED_TRACE(k.stored);
    // Starting from 1 makes every expected index a real change.
    edits->getToolIndexValue()->setValueEx(1, true);
    FAttributes attributes;
    attributes.setInt64("SelectedToolIndex", k.stored);
    attributes.setInt64("A", 2);
    ASSERT_TRUE(edits->restoreToolState(attributes));
    EXPECT_EQ(index(), k.restored);
    // The option comes back even when the stored index was out of range.
    EXPECT_EQ(a->getOptionIndex(), 2);
    // Back to the first option, so that the next pass cannot succeed on a value left over from
    // this one.
    a->setOptionByIndex(0);
  }
  FAttributes none;
  // Without any stored attributes there is nothing to restore, and the call says so.
  EXPECT_FALSE(edits->restoreToolState(none));
}

TEST_F(GToolCommands, AChangedOptionReachesTheViewersCopiesOfThatTool) {
  GViewer view(URectCoords{0, 0, 50, 50}, nullptr);
  view.setViewerFlags(GViewer::kFollowsUnitTool);
  ASSERT_TRUE(unit->addView(&view));
  // The view follows the unit's tool but receives a copy of it, not the tool itself.
  unit->setTool(a);
  GTool* copy = view.getTool();
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy, a);
  EXPECT_EQ(copy->getCurrentOption(), 10);
  // Takes an index, not a tag: 2 selects tag 30 in the unit's tool and also in the view's copy.
  edits->setToolOption(2);
  EXPECT_EQ(a->getCurrentOption(), 30);
  EXPECT_EQ(copy->getCurrentOption(), 30);
  EXPECT_EQ(edits->getToolOption(), 2);
  // The view is a local object and the controller outlives it until TearDown, so it must be taken
  // out first.
  unit->removeView(&view);
}

TEST_F(GToolCommands, AToolCopyKeepsOptionsAndFlagsButNoViewerOrKeys) {
  b->setFlags(GTool::kHidden | GTool::kUsesCrossHair);
  // Modifiers are state of the moment and must read 0 in the copy, unlike the flags, options and
  // cursor kind.
  b->setModifiers(5);
  b->setOptionByIndex(1);
  b->setCursorKind(3);
  CmRef<GTool> copy(static_cast<GTool*>(b->clone()));
  EXPECT_STREQ(copy->getClassName(), "ToolB");
  EXPECT_EQ(copy->getFlags(), b->getFlags());
  EXPECT_EQ(copy->getModifiers(), 0);
  EXPECT_EQ(copy->getViewer(), nullptr);
  EXPECT_EQ(copy->countOptions(), 3);
  // Index 1 carries over and stands for tag 2.
  EXPECT_EQ(copy->getCurrentOption(), 2);
  EXPECT_EQ(copy->getCursorKind(), 3);
  EXPECT_TRUE(copy->hasOption("b3", 3));
  // Title and tag must both match: b3 exists, but with tag 3.
  EXPECT_FALSE(copy->hasOption("b3", 2));
  GSizeTool sizer(nullptr, 8);
  CmRef<GSizeTool> sizerCopy(static_cast<GSizeTool*>(sizer.clone()));
  EXPECT_EQ(sizerCopy->getEdges(), 8);
}

TEST(GSizeTool, TheCursorFollowsTheEdgeUnderThePointer) {
  struct Case {
    int32_t edges;
    UPointCoords where;
    int32_t cursor;
  };
  const URectCoords box{100, 100, 200, 160};
  // The middle of the box is (150, 130). The first two rows use the same edges on opposite sides
  // of it and expect the same cursor, and so do the next two at opposite corners.
  const Case cases[] = {
      {1 | 4, {110, 130}, 7}, {1 | 4, {190, 130}, 7}, {1 | 2, {110, 110}, 0}, {1 | 2, {190, 150}, 0},
      {4, {110, 130}, 7},     {2 | 8, {150, 105}, 7}, {1 | 4 | 2 | 8, {110, 110}, 0}, {0, {150, 130}, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GSizeTool::cursorForEdges(c.edges, box, c.where), c.cursor) << c.edges << " " << c.where.x;
}

TEST(GSelectTool, TheSelectionDragConstrainsWithTheConstraintKeys) {
  // The pool is shared, so sets from other tests are removed before the case without a set, and
  // this test's own set is removed at the end.
  GEditModifierPool::instance().removeAll();
  EXPECT_EQ(GSelectTool::dragOptions(4), 0xB);  // without the set
  addDragDropModifiers(2, 3, 4);
  struct Case {
    int32_t held;
    int32_t options;
  };
  // 0xF is 0xB with the bit 4 added. It appears when the held keys include 4, alone or with 1, and
  // not for 1 or 2 alone.
  for (const Case c : {Case{0, 0xB}, Case{2, 0xB}, Case{4, 0xF}, Case{4 | 1, 0xF}, Case{1, 0xB}})
    EXPECT_EQ(GSelectTool::dragOptions(c.held), c.options) << c.held;
  GEditModifierPool::instance().removeAll();
}

// --- The select tool's presses --------------------------------------------------------------------

class GSelectToolPresses : public ToolWindowTest {
 protected:
  void SetUp() override {
    ToolWindowTest::SetUp();
    one = viewer->addBox("one", URectCoords{20, 20, 60, 50});
    two = viewer->addBox("two", URectCoords{100, 20, 140, 50});
    three = viewer->addBox("three", URectCoords{20, 100, 60, 130});
    viewer->setTool(new GSelectTool);
    viewer->getTool()->release();  // the viewer's reference stays
  }
  Box* one = nullptr;
  Box* two = nullptr;
  Box* three = nullptr;
};

TEST_F(GSelectToolPresses, AShiftClickOnASelectedObjectDeselectsItAndAShiftDragKeepsTheSelection) {
  selectBoxes({one, two});
  // A gesture without moves is a click.
  gesture({30, 30}, {}, {ui::VK_SHIFT});
  EXPECT_FALSE(isSelected(one));
  EXPECT_TRUE(isSelected(two));
  // From an object, Shift-dragging opens a rubber band around the third box and adds it.
  gesture({105, 30}, {{100, 60}, {20, 140}, {10, 140}}, {ui::VK_SHIFT});
  // The band spans (10, 30) to (105, 140). It holds all of the third box but only part of the
  // second, which stays selected although the press was on it.
  EXPECT_TRUE(isSelected(two));
  EXPECT_TRUE(isSelected(three));
}

TEST_F(GSelectToolPresses, APlainPressOnEmptySpaceEmptiesTheSelectionFirstButNotWithCtrl) {
  struct Case {
    std::vector<uint32_t> keys;
    bool twoKept;
  };
  // Without keys the press clears the second box before the band adds the third. With Ctrl nothing
  // is cleared, and the third box is toggled on.
  for (const Case& c : {Case{{}, false}, Case{{ui::VK_CONTROL}, true}}) {
    SCOPED_TRACE(c.twoKept);
    selectBoxes({two});
    // The band from (10, 90) to (70, 140) holds only the third box.
    gesture({10, 90}, {{40, 120}, {70, 140}}, c.keys);
    EXPECT_EQ(isSelected(two), c.twoKept);
    EXPECT_TRUE(isSelected(three));
    EXPECT_FALSE(isSelected(one));
  }
}

TEST_F(GSelectToolPresses, ADoubleClickOpensAndNamesTheObjectOnlyWhenItIsTheOnlyOneSelected) {
  struct Case {
    bool both;
    bool named;
  };
  for (const Case c : {Case{false, true}, Case{true, false}}) {
    SCOPED_TRACE(c.both);
    if (c.both)
      selectBoxes({one, two});
    else
      selectBoxes({one});
    viewer->interpreted.clear();
    // The first click hits an object that is already selected and so leaves the others selected.
    // Otherwise the case with both boxes would end with one selected and name it.
    hl::click(screen({30, 30}));
    hl::wait(50);
    hl::click(screen({30, 30}));
    drain();
    ASSERT_EQ(viewer->interpreted.size(), 1u);
    EXPECT_EQ(viewer->interpreted[0].category, "Edit");
    EXPECT_EQ(viewer->interpreted[0].name, "Open");
    EXPECT_EQ(viewer->interpreted[0].hasObject, c.named);
    EXPECT_EQ(viewer->interpreted[0].object, c.named ? one : nullptr);
  }
}

TEST_F(GSelectToolPresses, APlainClickOnAnUnselectedObjectSelectsOnlyIt) {
  selectBoxes({one, three});
  // Unlike a click on a selected object, this one replaces the whole selection. It sends no
  // action.
  hl::click(screen({110, 30}));
  drain();
  EXPECT_TRUE(isSelected(two));
  EXPECT_FALSE(isSelected(one));
  EXPECT_FALSE(isSelected(three));
  EXPECT_TRUE(viewer->interpreted.empty());
}

}  // namespace
