// The window manager panel over a template built in code: removing workspaces with the active
// one among them, the id popup, activation by double click, Return and Esc with "keepOpen" off
// and on, the project layouts' title, the size limits and the stored option; the name dialog;
// the name and id edits; and the plug-in factories' door.
#include "framework/desk/windows/layouts/UWindowManagerPanel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/app/GCommandManager.h"
#include "framework/app/UMenu.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FMessenger.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/windows/controls/UControl.h"
#include "framework/ui/windows/controls/ULabel.h"
#include "framework/ui/windows/controls/UTextEdit.h"
#include "framework/ui/views/tree/ITemplateFactory.h"
#include "framework/ui/views/tree/UKeyCode.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "framework/ui/widgets/UColumnList.h"
#include "framework/ui/widgets/UMatrixView.h"
#include "framework/desk/windows/layouts/UPlugWindowManager.h"
#include "tests/common/commands/LastPopupItems.h"
#include "tests/framework/ui/graphics/RecordingDrawDevice.h"
#include "tests/framework/desk/windows/layouts/LayoutFixture.h"

namespace {

using namespace layout_test;

// The caller owns the returned object and releases it once the view built from it is in place. The
// size text gives left, top, right and bottom edges, so "0,20,400,140" is 400 wide and 120 high.
FAttributes* node(const char* name, const char* size) {
  auto* n = new FAttributes;
  n->setString("name", name);
  n->setString("size", size);
  return n;
}

// "WindowManagerPanel": the two lists and the title label, 400 × 300.
class PanelTemplate final : public ITemplateFactory {
 public:
  // Acts as the template reader would. The lists are requested from the controller by name, while
  // the label is built here, and all three pass through viewCreated, where the controller can take
  // note of them. Another name, or a missing controller, gives null and hence a panel without
  // content.
  UView* createTemplateView(const char* name, FControllerInterface* controller, UTemplateNodeData* data) override {
    (void)data;
    // Recorded before the check, so refused requests count as well.
    asked.emplace_back(name);
    if (std::string(name) != "WindowManagerPanel" || !controller) return nullptr;
    auto* root = new UView(URectCoords{0, 0, 400, 300}, "Root");
    for (auto [list, size] : {std::pair{"workspaceList", "0,20,400,140"}, std::pair{"layoutList", "0,160,400,300"}}) {
      FAttributes* n = node(list, size);
      // What goes into the tree is the view viewCreated returns, not the one createView made,
      // which leaves the controller the last word. A list the controller does not make is left
      // out.
      if (UView* view = controller->createView(n, nullptr)) root->addSubview(controller->viewCreated(view, n));
      n->release();
    }
    FAttributes* n = node("layoutsTitle", "0,145,400,158");
    // The label has no text of its own, so a title found later in a test was set by the panel. The
    // attributes carry the name by which the label can be recognised.
    root->addSubview(controller->viewCreated(new ULabel(URectCoords{0, 145, 400, 158}, "", 0, 0), n));
    n->release();
    return root;
  }
  // The names asked for, in order. Its size shows whether opening the panel a second time built
  // the content again.
  std::vector<std::string> asked;
};

class ManagerPanel : public LayoutTest {
 protected:
  void SetUp() override {
    LayoutTest::SetUp();
    // The installed pointer refers to a member of the fixture, so TearDown has to uninstall it
    // before the fixture is destroyed.
    ITemplateFactory::install(&templates);
    // A closing panel writes this option to the settings pool, which is shared between tests.
    // Setting it to 1 here keeps a 0 stored by one test from deciding how the next panel starts.
    if (FDefaultPool* pool = FDefaultPool::instance()) pool->setInt(UWindowManager::kPanelGroup, UWindowManager::kKeepOpenKey, 1);
  }
  void TearDown() override {
    // Closing comes first and settle second, so that posted closings have run before the template
    // factory is taken away and the base fixture is torn down.
    closeAll();
    settle();
    ITemplateFactory::install(nullptr);
    LayoutTest::TearDown();
  }
  static UWindowManager& manager() { return UWindowManager::instance(); }
  // The layer's queue, then an idle pass for what was posted (a panel closes by a posted message).
  void settle() {
    drain();
    if (FMessenger::instance) FMessenger::instance->dispatchPending();
    // The messages just dispatched may have queued more work, which this second pass handles.
    drain();
  }
  // Names count from 1 but indices from 0, so workspaces(4, 2) makes W1 to W4 with W3 active. The
  // layouts are handed over to the manager and are not deleted here.
  static void workspaces(int32_t count, int32_t active) {
    std::vector<UWindowLayout*> list;
    for (int32_t i = 1; i <= count; ++i)
      list.push_back(new UWindowLayout(("W" + std::to_string(i)).c_str(), UWindowLayout::kWorkspace));
    manager().setWorkspaces(list);
    manager().activateWorkspace(active);
  }
  UWindowManagerPanel* openPanel() {
    UWindowManagerPanel::openPanel();
    return panel();
  }
  // Looks the panel up on the desktop at each call instead of keeping a pointer, so a test can
  // tell by null that the panel has closed.
  static UWindowManagerPanel* panel() {
    return dynamic_cast<UWindowManagerPanel*>(UDesktop::getDesktop()->findWindowOfClass("UWindowManagerPanel"));
  }
  // Moves the button to its maximum, which is its down state, without sending a release. The
  // action therefore runs inside this call, and its result can be checked right after it.
  static void press(UWindowManagerPanel* p, int32_t tag) {
    UValue* value = p->valueByTag(tag);
    value->setValueEx(value->getMax(), true);
  }
  static void setOption(UWindowManagerPanel* p, int32_t tag, bool on) { p->valueByTag(tag)->setValueEx(on ? 1 : 0, true); }
  static UWindowManagerListDef* cells(UMatrixView* list) { return dynamic_cast<UWindowManagerListDef*>(list->getMatrixDef()); }

  PanelTemplate templates;
};

TEST_F(ManagerPanel, ItListsTheWorkspacesAndLayoutsAndOpensOnce) {
  workspaces(3, 1);
  manager().newLayout(false);
  UWindowManagerPanel* p = openPanel();
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(p->getName(), "Organize Workspaces");
  ASSERT_NE(p->getWorkspaceList(), nullptr);
  ASSERT_NE(p->getLayoutList(), nullptr);
  EXPECT_EQ(p->getWorkspaceList()->getRowCount(), 3);
  // The active workspace's row is already selected when the panel opens.
  EXPECT_TRUE(p->getWorkspaceList()->isRowSelected(1));
  EXPECT_EQ(p->getWorkspaceList()->getColumnList()->getColumnCount(), 4);
  EXPECT_EQ(p->getLayoutList()->getColumnList()->getColumnCount(), 3);
  EXPECT_EQ(p->getLayoutList()->getRowCount(), 1);
  EXPECT_EQ(p->getWorkspaceList()->getRowHeight(), 16);
  ASSERT_NE(p->getTitleLabel(), nullptr);
  EXPECT_STREQ(p->getTitleLabel()->getName(), "Workspace Presets (Global)");
  // The second call has to find the open panel. One template request in total and an unchanged
  // pointer show that nothing was built again.
  UWindowManagerPanel::openPanel();
  EXPECT_EQ(templates.asked.size(), 1u);
  EXPECT_EQ(panel(), p);
}

TEST_F(ManagerPanel, TheListsFollowTheManagersChanges) {
  manager().initialize();
  workspaces(1, 0);
  UWindowManagerPanel* p = openPanel();
  ASSERT_EQ(p->getLayoutList()->getRowCount(), 0);
  // Both changes go to the manager and not through the panel, so the rows can follow only if the
  // panel hears of them. The settle below lets queued notices arrive before the rows are counted.
  manager().newLayout(false);
  manager().newWorkspace(false);
  settle();
  EXPECT_EQ(p->getLayoutList()->getRowCount(), 1);
  EXPECT_EQ(p->getWorkspaceList()->getRowCount(), 2);
  // The command manager is a single shared instance, so it is emptied here to keep this test's
  // commands out of later ones.
  GCommandManager::instance().reset();
  GCommandManager::instance().removeAllCommands();
}

TEST_F(ManagerPanel, TheSizeLimitsFollowTheSchemesMetrics) {
  UScheme* scheme = UScheme::getDefault();
  for (int32_t i : {0, 1, 2, 9}) scheme->setMetric(i, 0);
  scheme->setMetric(0, 8);
  scheme->setMetric(1, 20);
  scheme->setMetric(2, 70);
  scheme->setMetric(9, 13);
  UWindowManagerPanel* p = openPanel();
  ASSERT_NE(p, nullptr);
  URectCoords limits;
  p->getSizeLimits(limits);
  // The expected limits use the metrics of the scheme the panel really has, so they hold even if
  // that is not the default one changed above.
  UScheme* used = p->getScheme();
  const int32_t m0 = used->getMetric(0), m1 = used->getMetric(1), m2 = used->getMetric(2), m9 = used->getMetric(9);
  // With metrics 8, 20, 70 and 13 the left value is 48 + 210 + 60 = 318, the top 2 * (13 + 48 +
  // 20) + 150 = 312 and the right 80 + 420 + 140 = 640. Left and top are the smallest width and
  // height, right and bottom the largest.
  EXPECT_EQ(limits.left, 6 * m0 + 3 * m2 + 60);
  EXPECT_EQ(limits.top, 2 * (m9 + 6 * m0 + m1) + 150);
  EXPECT_EQ(limits.right, 10 * m0 + 6 * m2 + 140);
  EXPECT_EQ(limits.bottom, 10000);

  // Without the template the panel stays empty and unlimited by it.
  closeAll();
  // The old panel must be gone before the next open, which would otherwise find it again, lists
  // included.
  settle();
  ITemplateFactory::install(nullptr);
  UWindowManagerPanel* bare = openPanel();
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(bare->getWorkspaceList(), nullptr);
  bare->getSizeLimits(limits);
  EXPECT_EQ(limits.right, UWindow::kMaxExtent);
}

TEST_F(ManagerPanel, RemovingASelectionWithTheActiveWorkspaceKeepsItAndSaysSoOnce) {
  workspaces(4, 2);
  UWindowManagerPanel* p = openPanel();
  UMatrixView* list = p->getWorkspaceList();
  list->selectAll();
  // The alert waits for its answer inside press, so the key has to be in the queue before that
  // call.
  hl::key(ui::VK_RETURN);  // the alert's OK
  press(p, UWindowManagerPanel::kRemoveWorkspace);
  EXPECT_EQ(hl::pendingEvents(), 1u);  // the alert took the press; the release is left
  // All four rows were selected, and the active one, W3 at index 2, is the one left. It moves to
  // index 0 and stays active.
  ASSERT_EQ(manager().countWorkspaces(), 1);
  EXPECT_STREQ(manager().getWorkspaceName(0), "W3");
  EXPECT_EQ(manager().indexOfActiveWorkspace(), 0);
  EXPECT_EQ(list->getRowCount(), 1);
}

TEST_F(ManagerPanel, TheIdPopupWorksOnlyWithLayoutIdsAndCountsTheSeparator) {
  workspaces(2, 0);
  UWindowManagerPanel* p = openPanel();
  UWindowManagerListDef* def = cells(p->getWorkspaceList());
  const URectCoords cell{370, 0, 395, 16};
  // While layout ids are off, a click in the id column is refused and the id stays at -1, which
  // means none.
  EXPECT_FALSE(def->cellClicked(cell, UWindowManagerListDef::kId, 1, false, false));
  EXPECT_EQ(manager().getWorkspaceId(1), -1);
  setOption(p, UWindowManagerPanel::kUseIds, true);
  EXPECT_TRUE(manager().usesLayoutIds());
  struct Case {
    const char* choice;
    int32_t id;
  };
  // The choices count menu items from 0 with the separator included: 0 is "Undefined", 1 the
  // separator and 2 the item "1". So "#4" gives id 3 and "#10" gives 9, while "#1" falls on the
  // separator and gives -1. An empty choice leaves the -1 of the case before, yet the click still
  // counts as handled.
  for (const Case& c : {Case{"#4", 3}, Case{"#10", 9}, Case{"#1", -1}, Case{"", -1}}) {
    SCOPED_TRACE(c.choice);
    hl::answerPopupMenu(c.choice);
    EXPECT_TRUE(def->cellClicked(cell, UWindowManagerListDef::kId, 1, false, false));
    EXPECT_EQ(manager().getWorkspaceId(1), c.id);
  }
  EXPECT_EQ(command_test::lastPopupItems(),
            (std::vector<std::string>{"Undefined", "~-~", "1", "2", "3", "4", "5", "6", "7", "8", "9"}));
}

TEST_F(ManagerPanel, ADoubleClickActivatesAndClosesThePanelUnlessItIsKeptOpen) {
  workspaces(3, 0);
  UWindowManagerPanel* p = openPanel();
  setOption(p, UWindowManagerPanel::kKeepOpen, true);
  UWindowManagerListDef* def = cells(p->getWorkspaceList());
  // The last argument tells a double click from a single one. The cell belongs to row 1, whose 16
  // units of height run from 16 to 32, and a single click there leaves the active workspace alone.
  EXPECT_FALSE(def->cellClicked(URectCoords{0, 16, 25, 32}, UWindowManagerListDef::kNumber, 1, false, false));
  EXPECT_EQ(manager().indexOfActiveWorkspace(), 0);
  EXPECT_TRUE(def->cellClicked(URectCoords{0, 16, 25, 32}, UWindowManagerListDef::kNumber, 1, false, true));
  settle();
  EXPECT_EQ(manager().indexOfActiveWorkspace(), 1);
  ASSERT_EQ(panel(), p);
  // Kept open, the panel must also still be in front after the activation.
  EXPECT_EQ(panelPlane()->getFront(), p);

  setOption(p, UWindowManagerPanel::kKeepOpen, false);
  EXPECT_TRUE(def->cellClicked(URectCoords{0, 32, 25, 48}, UWindowManagerListDef::kNumber, 2, false, true));
  settle();
  EXPECT_EQ(manager().indexOfActiveWorkspace(), 2);
  EXPECT_EQ(panel(), nullptr);
  // The option went with the panel into the settings.
  int32_t stored = -1;
  ASSERT_TRUE(FDefaultPool::instance()->queryInt(UWindowManager::kPanelGroup, UWindowManager::kKeepOpenKey, stored));
  EXPECT_EQ(stored, 0);
  // and the next panel starts from it.
  UWindowManagerPanel* again = openPanel();
  ASSERT_NE(again, nullptr);
  EXPECT_FALSE(again->isKeepOpen());
}

TEST_F(ManagerPanel, TwoClicksThroughTheLayerOnARowsNumberActivateIt) {
  workspaces(3, 0);
  UWindowManagerPanel* p = openPanel();
  setOption(p, UWindowManagerPanel::kKeepOpen, false);
  settle();
  // Rows are 16 high, so 2 * 16 + 8 = 40 is the middle of row 2. The point is local to the list
  // and has to be turned into screen coordinates before it can be clicked.
  UPointCoords at{10, 2 * 16 + 8};  // row 2's "#" cell
  p->getWorkspaceList()->getMatrixClient()->localToScreen(at);
  hl::click(ui::Point{at.x, at.y});
  settle();
  EXPECT_EQ(manager().indexOfActiveWorkspace(), 0);  // one click only selects
  EXPECT_EQ(panel(), p);
  // No settle stands between these two clicks, so they reach the layer together and can count as a
  // double click. The lone click above was settled first for the same reason.
  hl::click(ui::Point{at.x, at.y});
  hl::click(ui::Point{at.x, at.y});
  settle();
  EXPECT_EQ(manager().indexOfActiveWorkspace(), 2);
  EXPECT_EQ(panel(), nullptr);
}

TEST_F(ManagerPanel, ReturnActivatesTheFirstSelectedRowAndEscClosesThePanel) {
  workspaces(4, 0);
  UWindowManagerPanel* p = openPanel();
  setOption(p, UWindowManagerPanel::kKeepOpen, true);
  UMatrixView* list = p->getWorkspaceList();
  // The active row 0 is selected on opening and would otherwise be the first selected row, which
  // Return activates.
  list->deselectAll();
  list->selectRow(2);
  list->selectRow(3);
  UWindowManagerListDef* def = cells(list);
  EXPECT_TRUE(def->keyDown(UKeyCode(0, UKeyCode::kReturn, 0)));
  EXPECT_EQ(manager().indexOfActiveWorkspace(), 2);
  // A key the list has no use for is reported as not handled, so that others may take it.
  EXPECT_FALSE(def->keyDown(UKeyCode('a', 0, 0)));
  // Esc closes the panel although keepOpen is on; that option holds it open only after an
  // activation.
  EXPECT_TRUE(def->keyDown(UKeyCode(0, UKeyCode::kEsc, 0)));
  settle();
  EXPECT_EQ(panel(), nullptr);
}

TEST_F(ManagerPanel, ProjectLayoutsWithoutAnyEmptyTheListAndRetitleIt) {
  manager().newLayout(false);
  manager().newLayout(false);
  UWindowManagerPanel* p = openPanel();
  ASSERT_EQ(p->getLayoutList()->getRowCount(), 2);
  // The option reaches the manager, the list and the title within this call, so no settle is
  // needed. The two global layouts are hidden and not lost: switching back shows both again.
  setOption(p, UWindowManagerPanel::kProjectLayouts, true);
  EXPECT_TRUE(manager().usesProjectLayouts());
  EXPECT_EQ(p->getLayoutList()->getRowCount(), 0);
  EXPECT_STREQ(p->getTitleLabel()->getName(), "Workspace Presets (in Project)");
  setOption(p, UWindowManagerPanel::kProjectLayouts, false);
  EXPECT_EQ(p->getLayoutList()->getRowCount(), 2);
  EXPECT_STREQ(p->getTitleLabel()->getName(), "Workspace Presets (Global)");
}

TEST_F(ManagerPanel, ButtonsActOnlyWhenDownAndNewRowsOpenTheirNameForEditing) {
  workspaces(1, 0);
  UWindowManagerPanel* p = openPanel();
  p->valueByTag(UWindowManagerPanel::kNewWorkspace)->setValueEx(0, true);  // released: nothing
  EXPECT_EQ(manager().countWorkspaces(), 1);
  press(p, UWindowManagerPanel::kNewWorkspace);
  ASSERT_EQ(manager().countWorkspaces(), 2);
  // The new workspace is added at the end and becomes the active one, and its row is selected with
  // the name field open.
  EXPECT_EQ(manager().indexOfActiveWorkspace(), 1);
  UMatrixView* list = p->getWorkspaceList();
  EXPECT_EQ(list->getRowCount(), 2);
  EXPECT_TRUE(list->isRowSelected(1));
  EXPECT_NE(list->getEditControl(), nullptr);
  press(p, UWindowManagerPanel::kNewLayout);
  EXPECT_EQ(manager().countLayouts(), 1);
  EXPECT_EQ(p->getLayoutList()->getRowCount(), 1);
  // The next button works on the selected layout, so a row is selected first. The layout turns
  // into a further workspace, which makes three.
  p->getLayoutList()->selectRow(0);
  press(p, UWindowManagerPanel::kLayoutToWorkspace);
  EXPECT_EQ(manager().countWorkspaces(), 3);
  EXPECT_EQ(list->getRowCount(), 3);
}

TEST_F(ManagerPanel, NameAndIdEditsChangeTheirEntries) {
  workspaces(3, 0);
  UWindowManagerPanel* p = openPanel();
  UWindowManagerListDef* def = cells(p->getWorkspaceList());
  struct Case {
    int32_t tag;
    const char* text;
    const char* name;
    int32_t id;
  };
  // The tag names both the field and the row: 1001 is the name in row 1 and 23001 the id in row 1,
  // while 999 lies below both ranges and changes nothing. The cases build on each other, so
  // "Renamed" stays to the end, and the text "junk" sets the id from 7 back to -1.
  const Case cases[] = {
      {1001, "Renamed", "Renamed", -1},
      {23001, "7", "Renamed", 7},
      {23001, "junk", "Renamed", -1},
      {999, "Ignored", "Renamed", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    UStringValue edited(c.text);
    edited.setObject(nullptr, c.tag, false);
    // The edited value is handed over directly, as an edit field would on a change, so no field
    // has to be opened.
    def->update(&edited, 1);
    EXPECT_STREQ(manager().getWorkspaceName(1), c.name);
    EXPECT_EQ(manager().getWorkspaceId(1), c.id);
  }
}

TEST_F(ManagerPanel, TheNameDialogRenamesOnOkAndKeepsTheNameOnCancel) {
  struct Case {
    int32_t button;
    bool workspace;
    bool accepted;
  };
  // Tag 1 is the OK button and -1 is Cancel. The two cases also differ in kind, which covers both
  // captions of the edit field.
  for (const Case& c : {Case{1, true, true}, Case{-1, false, false}}) {
    SCOPED_TRACE(c.button);
    UWindowLayout layout("Old", c.workspace ? UWindowLayout::kWorkspace : 0);
    auto* dialog = new UNewLayoutDialog(layout, "New Workspace");
    EXPECT_STREQ(dialog->getName(), "New Workspace");
    EXPECT_STREQ(dialog->getEdit()->getName(), c.workspace ? "Workspace Name" : "Layout Name");
    CmStr shown;
    dialog->getEdit()->getText(shown);
    EXPECT_STREQ(shown.text(), "Old");
    dialog->getEdit()->setText("New");
    // The dialog must have its final place before the button's screen position is worked out
    // below.
    dialog->center();
    UControl* button = UModalDialog::findControlByTag(dialog, c.button);
    ASSERT_NE(button, nullptr);
    URectCoords frame = button->getFrame();
    // The middle of the button in its own coordinates, as localToScreen expects. A button from 100
    // to 160 gives 130 - 100 = 30.
    UPointCoords at{(frame.left + frame.right) / 2 - frame.left, (frame.top + frame.bottom) / 2 - frame.top};
    button->localToScreen(at);
    // Queued ahead of runModal, which does not return until a button ends the dialog.
    hl::click(ui::Point{at.x, at.y});
    // The result is true after Cancel as well, so it says nothing about the choice; isAccepted
    // does.
    EXPECT_TRUE(dialog->runModal());
    EXPECT_EQ(dialog->isAccepted(), c.accepted);
    // The dialog works on the caller's layout, so the new name is read there. Until OK, the typed
    // text stays in the edit field.
    EXPECT_STREQ(layout.getName().text(), c.accepted ? "New" : "Old");
    dialog->release();
  }
}

// What drawing one cell recorded, as one text.
std::string drawn(UWindowManagerListDef& def, int32_t column, int32_t row) {
  // A new device for each call keeps the records of different cells apart.
  graphics_test::RecordingDrawDevice device;
  def.drawCell(device, URectCoords{0, 0, 40, 16}, column, row);
  std::string all;
  // The line breaks keep a search from matching across the end of one call and the start of the
  // next.
  for (const std::string& call : device.calls) all += call + "\n";
  return all;
}

TEST_F(ManagerPanel, CellsShowNumbersNamesLocksAndIds) {
  workspaces(3, 1);
  manager().setWorkspaceId(2, 4);
  manager().toggleWorkspaceLock(2);
  // Made without a panel: the rows it draws come straight from the manager.
  UWindowManagerListDef def(nullptr, true);
  using C = UWindowManagerListDef;
  // The active workspace's number sits on a fill one pixel inside the cell.
  EXPECT_NE(drawn(def, C::kNumber, 1).find("fillRect 1 1 39 15"), std::string::npos);
  EXPECT_EQ(drawn(def, C::kNumber, 0).find("fillRect"), std::string::npos);
  EXPECT_NE(drawn(def, C::kNumber, 0).find("'1'"), std::string::npos);
  EXPECT_NE(drawn(def, C::kName, 2).find("'W3'"), std::string::npos);
  // A lock is a box with a cross; an open one only the box.
  const std::string locked = drawn(def, C::kLocked, 2), open = drawn(def, C::kLocked, 0);
  // The box keeps 2 units from the top and left of the 16 high cell and is 12 square, whatever the
  // cell's width. The cross stands another 2 inside it, from 4 to 12.
  EXPECT_NE(locked.find("fillRect 2 2 14 14"), std::string::npos);
  EXPECT_NE(locked.find("frameRect 2 2 14 14"), std::string::npos);
  EXPECT_NE(locked.find("lineTo 4 4 12 12"), std::string::npos);
  EXPECT_NE(locked.find("lineTo 12 4 4 12"), std::string::npos);
  EXPECT_EQ(open.find("lineTo"), std::string::npos);
  // Ids: the number, "-" for none while ids are used, nothing otherwise; dimmed while unused.
  const std::string unusedId = drawn(def, C::kId, 2);
  EXPECT_NE(unusedId.find("'4'"), std::string::npos);
  EXPECT_EQ(drawn(def, C::kId, 0).find("'-'"), std::string::npos);
  manager().setUseLayoutIds(true);
  const std::string usedId = drawn(def, C::kId, 2);
  EXPECT_NE(usedId.find("'4'"), std::string::npos);
  EXPECT_NE(usedId, unusedId);  // another text colour
  EXPECT_NE(drawn(def, C::kId, 0).find("'-'"), std::string::npos);
  // Row 7 is beyond the three workspaces, so drawCell reports false.
  EXPECT_FALSE(def.drawCell(*std::make_unique<graphics_test::RecordingDrawDevice>(), URectCoords{0, 0, 40, 16}, C::kName, 7));
}

// A plug-in's factory: windows stored under "PlugWin"; its own window, or a stranger object.
class PlugFactory final : public IPlugWindowFactory {
 public:
  // Offers no interfaces at all, and clears the result pointer as COM requires on failure.
  HRESULT queryInterface(const GUID& iid, void** object) override {
    (void)iid;
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // Counts references without deleting at zero, since the tests keep the object on the stack. The
  // count starts at 1 for the test itself, so anything above that is held by someone else.
  uint32_t addRef() override { return static_cast<uint32_t>(++count); }
  uint32_t release() override { return static_cast<uint32_t>(--count); }
  const char* getFactoryId() override { return id; }
  HRESULT isLayoutWindow(IUnknown* window, int32_t context) override {
    // Null is recorded too, which lets a test see that a call without a window still got through.
    seen.push_back(window);
    (void)context;
    return answer;
  }
  IUnknown* createWindow(int32_t context) override {
    (void)context;
    return made;
  }
  int32_t count = 1;
  const char* id = "PlugWin";
  HRESULT answer = S_OK;
  IUnknown* made = nullptr;
  std::vector<IUnknown*> seen;
};

TEST_F(ManagerPanel, PlugInFactoriesRegisterThroughTheInterfaceObject) {
  auto* door = new UPlugWindowManager;
  IPlugWindowManager* face = nullptr;
  ASSERT_EQ(door->queryInterface(IID_IPlugWindowManager, reinterpret_cast<void**>(&face)), S_OK);
  EXPECT_EQ(face, static_cast<IPlugWindowManager*>(door));
  // One reference from creation and one from queryInterface. The release below gives back the
  // second, and the one at the end of the test the first.
  EXPECT_EQ(door->getRefCount(), 2);
  face->release();

  PlugFactory plug;
  EXPECT_EQ(door->registerFactory(&plug), S_OK);
  // Registration holds a reference of its own, which is given back on unregistering.
  EXPECT_EQ(plug.count, 2);
  UWindowFactory* wrapper = manager().findFactoryById("PlugWin");
  ASSERT_NE(wrapper, nullptr);
  UWindow* window = doc("Mine", URectCoords{0, 0, 100, 100});
  window->setStorageName("PlugWin");
  // Ownership goes by name: the window's storage name equals the factory's id.
  EXPECT_TRUE(wrapper->ownsWindow(*window));
  EXPECT_TRUE(wrapper->isLayoutWindow(window, 3));
  EXPECT_EQ(plug.seen.back(), static_cast<IUnknown*>(window));
  // S_FALSE is a success code in COM, so a mere test for success would take it as a yes. The
  // wrapper has to treat only S_OK as one.
  plug.answer = S_FALSE;
  FAttributes attributes;
  EXPECT_FALSE(wrapper->storeWindow(*window, attributes, 0));
  EXPECT_FALSE(wrapper->isLayoutWindow(nullptr, 0));
  EXPECT_EQ(plug.seen.back(), nullptr);
  // Only a framework window is taken from the plug-in.
  FAttributes stranger;
  // The attributes object is a valid IUnknown but no window, so the wrapper has to check the type
  // and return null.
  plug.made = static_cast<IUnknown*>(&stranger);
  EXPECT_EQ(wrapper->createWindow(0), nullptr);
  plug.made = static_cast<IUnknown*>(window);
  EXPECT_EQ(wrapper->createWindow(0), window);

  PlugFactory unknown;
  unknown.id = "Nobody";
  EXPECT_EQ(door->unregisterFactory(&unknown), S_FALSE);
  EXPECT_EQ(door->unregisterFactory(&plug), S_OK);
  EXPECT_EQ(manager().findFactoryById("PlugWin"), nullptr);
  EXPECT_EQ(plug.count, 1);
  // The factory is already gone, so a second removal reports S_FALSE, just as for one that was not
  // registered at all.
  EXPECT_EQ(door->unregisterFactory(&plug), S_FALSE);
  door->release();
}

}  // namespace
