// The "Tool Modifiers" page: assigning keys with the overwrite question, the page's minimum width,
// the settings file across processes and the reset to the state before the first load.
#include "framework/workbench/GEditModifierPreference.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/workbench/GPreferenceManager.h"
#include "framework/core/CmLinkedList.h"
#include "framework/core/FAttributes.h"
#include "framework/editing/GEditModifierPool.h"
#include "framework/ui/windows/controls/UTextDisplay.h"
#include "framework/ui/views/tree/UKeyCode.h"
#include "framework/runtime/FDefaultsDocument.h"
#include "framework/ui/widgets/UMatrixView.h"
#include "framework/ui/widgets/UStringList.h"
#include "tests/common/TestFolders.h"
#include "tests/common/alerts/ScriptedAlerts.h"
#include "tests/framework/ui/windows/NativeWindowFixture.h"

namespace {

// Exercises a preference page that edits the modifier keys of two sets, "Drag & Drop" and "Select
// Tool". The live sets sit in a shared pool, which the fixture empties and refills around each
// test. Creating the page's view gives a working copy; assigning keys to the selected row changes
// that copy, and apply() carries it to the pool. Storing, loading and resetting are checked
// against the same two levels. Here Copy starts as 2 (Alt), Shared Copy as 0 (no keys) and Toggle
// as 1, and the expected numbers in the tests build on these.
void addStandardSets() {
  addDragDropModifiers(2, 0, 4);
  addSelectToolModifier("Toggle", 1);
}

class GEditModifierPoolPage : public native_window_test::NativeWindowTest {
 protected:
  void SetUp() override {
    NativeWindowTest::SetUp();
    UKeyCode::loadTranslatedNames();  // the start-up step the program runs
    // The pool is one object for the whole process, so sets left in it would change the rows and
    // the key conflicts the tests count on.
    GEditModifierPool::instance().removeAll();
    addStandardSets();
  }
  void TearDown() override {
    // Ends the page's editing while the pool still has its sets; the view goes later, when the
    // fixture's members are destroyed.
    page.editorClosed();
    GEditModifierPool::instance().removeAll();
    NativeWindowTest::TearDown();
  }
  // The page's view showing the "Drag & Drop" set with the row selected.
  GEditModifierView* openOn(int32_t row) {
    // The new view is made before reset() releases the former one, so both exist for a moment.
    view.reset(static_cast<GEditModifierView*>(page.createView(URectCoords{0, 0, 500, 400})));
    if (!view || !view->getCells() || !view->getCells()->getView()) return nullptr;
    // Assigning acts on the selection, so the wanted row has to be the only selected one.
    view->getCells()->getView()->deselectAll();
    view->getCells()->getView()->selectRow(row);
    return view.get();
  }
  // Dereferences the working copy and the found set unchecked, so call it only after openOn() has
  // succeeded.
  GEditModifiers& working() { return *page.getWorkingCopy()->find("Drag & Drop"); }

  GEditModifierPreference page;
  // The view is given up through release() instead of delete, which is why the pointer needs its
  // own deleter.
  struct Releaser {
    void operator()(CmObject* o) const { o->release(); }
  };
  // Declared after page and therefore destroyed before it, so the view goes ahead of the page that
  // created it.
  std::unique_ptr<GEditModifierView, Releaser> view;
};

TEST_F(GEditModifierPoolPage, AssigningKeysAnotherActionHasAsksBeforeTakingThem) {
  struct Case {
    int32_t answer;  // 1 "Overwrite", 2 "Cancel"
    int32_t copyAfter, sharedAfter;
  };
  // Copy holds 2 and the test assigns 2 to Shared Copy. Answer 2 leaves both as they were (2 and
  // 0); answer 1 moves the keys, so Copy drops to 0 and Shared Copy gets 2.
  for (const Case c : {Case{2, 2, 0}, Case{1, 0, 2}}) {
    SCOPED_TRACE(c.answer);
    GEditModifierView* shown = openOn(1);  // "Shared Copy"
    ASSERT_NE(shown, nullptr);
    ScriptedAlerts alerts({c.answer});
    shown->getCells()->assign(2);
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0], "This modifier combination is used by Copy.\nDo you want to overwrite it?");
    EXPECT_EQ(working().getModifier("Copy"), c.copyAfter);
    EXPECT_EQ(working().getModifier("Shared Copy"), c.sharedAfter);
    EXPECT_EQ(GEditModifierPool::instance().find("Drag & Drop")->getModifier("Copy"), 2);  // until applied
    // Closed without apply(), so the pool still has Copy = 2 and the second case meets the same
    // conflict.
    page.editorClosed();
  }
}

TEST_F(GEditModifierPoolPage, AssigningNoKeysNeverAsksAndClearsTheRow) {
  GEditModifierView* shown = openOn(0);  // "Copy" = Alt
  ASSERT_NE(shown, nullptr);
  ScriptedAlerts alerts;
  // Shared Copy already holds 0 as well, yet no question may come: having no keys does not count
  // as a conflict.
  shown->getCells()->assign(0);
  EXPECT_TRUE(alerts.shown.empty());
  EXPECT_EQ(working().getModifier("Copy"), 0);
  page.apply();
  EXPECT_EQ(GEditModifierPool::instance().find("Drag & Drop")->getModifier("Copy"), 0);
}

TEST_F(GEditModifierPoolPage, TheCategoryListChoosesTheSetTheCellsShow) {
  GEditModifierView* shown = openOn(0);
  ASSERT_NE(shown, nullptr);
  ASSERT_EQ(shown->getCategoryList()->getRowCount(), 2);
  EXPECT_EQ(shown->getCells()->getSet(), page.getWorkingCopy()->find("Drag & Drop"));
  // Row 1 stands for "Select Tool", whose single action "Toggle" explains the one row expected in
  // the cells.
  shown->getCategoryList()->getSelectionValue().setValueEx(1, true);
  EXPECT_EQ(shown->getCells()->getSet(), page.getWorkingCopy()->find("Select Tool"));
  EXPECT_EQ(shown->getCells()->getView()->getRowCount(), 1);
}

TEST_F(GEditModifierPoolPage, TheDisplayShowsTheHeldKeysInKeyTextOrderAndAssignTakesThem) {
  GEditModifierView* shown = openOn(0);
  ASSERT_NE(shown, nullptr);
  namespace hl = plat::ui::headless;
  // Shift goes down first, yet the text expected below begins with Ctrl: the order of pressing
  // does not matter.
  hl::keyDown(plat::ui::VK_SHIFT);
  hl::keyDown(plat::ui::VK_CONTROL);
  drain();
  // The held keys are read from the view after this idle() call, which the test makes itself once
  // the key events are drained.
  shown->idle(0);
  CmStr text;
  shown->getModifierDisplay()->getText(text);
  EXPECT_STREQ(text.text(), "Ctrl+Shift");
  EXPECT_EQ(shown->getLastModifiers(), 5);
  ScriptedAlerts alerts;
  // The two held keys give 5, which no other action of the set has (they hold 0 and 4), so no
  // answer is scripted.
  shown->getCells()->assign(shown->getLastModifiers());
  EXPECT_EQ(working().getModifier("Copy"), 5);
  FAttributes stored;
  working().storeAttributes(stored);
  EXPECT_STREQ(stored.getString("Copy"), "Shift+Ctrl");  // the stored order differs from the shown one
  // Lets the keys go again so that later tests do not start with them held.
  hl::keyUp(plat::ui::VK_CONTROL);
  hl::keyUp(plat::ui::VK_SHIFT);
  drain();
}

TEST_F(GEditModifierPoolPage, TheFirstSetRegistersThePageUnderEditingOnceEnabled) {
  auto* manager = new GPreferenceManager;
  ASSERT_EQ(GPreferenceManager::instance(), manager);
  // SetUp has already added sets. Without emptying the pool, the next one added would not be the
  // first and the hook would have nothing to react to.
  GEditModifierPool::instance().removeAll();
  enableEditModifierPreference();
  addDragDropModifiers(2, 3, 4);
  addSelectToolModifier("Toggle", 1);
  const char* const page[] = {"Editing", "Tool Modifiers", nullptr};
  auto* registered = dynamic_cast<GEditModifierPreference*>(manager->getPreference(page));
  EXPECT_NE(registered, nullptr);
  CmLinkedList found;
  const char* const folder[] = {"Editing", nullptr};
  manager->collectPreferences(folder, found);
  // Two sets were added after enabling, but one page is found: the second set registers nothing
  // more.
  EXPECT_EQ(found.count(), 1);
  // The hook outlives this test, and the next SetUp fills an empty pool again, so it is removed
  // before the manager is released.
  GEditModifierPool::setFirstSetHook(nullptr);
  manager->release();
}

TEST_F(GEditModifierPoolPage, ThePageIsNeverNarrowerThan350) {
  for (const int32_t width : {100, 349, 350, 600}) {
    SCOPED_TRACE(width);
    view.reset(static_cast<GEditModifierView*>(page.createView(URectCoords{10, 10, 10 + width, 300})));
    ASSERT_TRUE(view);
    // Widths 100 and 349 are raised to 350, while 350 and 600 stay. The left edge holds, so a
    // width of 100 ends at 360 on the right.
    EXPECT_EQ(view->getFrame().width(), std::max(width, 350));
    EXPECT_EQ(view->getFrame().left, 10);
  }
}

TEST_F(GEditModifierPoolPage, ResetToDefaultsRestoresTheStateBeforeTheFirstLoad) {
  GEditModifierPool::instance().find("Drag & Drop")->setModifier("Copy", 8);
  ASSERT_TRUE(saveSettingsDocument(GEditModifierPreference::kFileName, GEditModifierPreference::kRootName, page));
  // The file now says 8 and the pool goes back to 2, so the state before the load differs from the
  // loaded one and the reset can be told apart.
  GEditModifierPool::instance().find("Drag & Drop")->setModifier("Copy", 2);
  page.load();  // the snapshot holds Copy = Alt
  EXPECT_EQ(GEditModifierPool::instance().find("Drag & Drop")->getModifier("Copy"), 8);
  ASSERT_NE(openOn(0), nullptr);
  EXPECT_EQ(working().getModifier("Copy"), 8);
  // The reset is seen in the working copy first; apply() then brings the 2 to the pool, where
  // getCopyModifier() reads it.
  page.resetToDefault();
  EXPECT_EQ(working().getModifier("Copy"), 2);
  page.apply();
  EXPECT_EQ(getCopyModifier(), 2);
}

// The parent stores Ctrl+Shift for "Copy" and Alt for "Toggle"; a child process that defines the
// same sets reads them back from the file.
TEST_F(GEditModifierPoolPage, TheSettingsFileRoundTripsThroughAFreshProcess) {
  // The same test body runs in both processes; this variable, set by the parent, marks the child.
  if (const char* home = std::getenv("EDIT_MODIFIERS_HOME")) {
    setenv("VARNIX_HOME", home, 1);  // the parent's settings folder
    page.load();
    // The child's own SetUp gave Copy 2 and Toggle 1, so 5 and 2 can come only from the file.
    // Shared Copy was stored unchanged as 0.
    const bool ok = getCopyModifier() == 5 && GEditModifierPool::instance().find("Select Tool")->getModifier("Toggle") == 2 &&
                    getSharedCopyModifier() == 0;
    // Ends the child here, before the parent's half; the parent compares the exit code with 0.
    std::exit(ok ? 0 : 3);
  }
  GEditModifierPool::instance().find("Drag & Drop")->setModifier("Copy", 5);
  GEditModifierPool::instance().find("Select Tool")->setModifier("Toggle", 2);
  page.store();
  const std::string stored = testing_support::readFile(settingsDocumentPath(GEditModifierPreference::kFileName));
  EXPECT_NE(stored.find("EditModifiers"), std::string::npos);
  EXPECT_NE(stored.find("Shift+Ctrl"), std::string::npos);
  EXPECT_EQ(testing_support::runTestInChild({{"EDIT_MODIFIERS_HOME", testing_support::stateHome()}}), 0);
}

}  // namespace
