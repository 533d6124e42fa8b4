// The edit history: its rows over the two stacks, the marker moved by keys and by dragging
// undoing and redoing one action at a time, the history command closing the dialog, the flag that
// lets windows close during its modal loop, and its look.
#include "framework/workbench/GActionStackView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/app/GAction.h"
#include "framework/app/GActionProcessor.h"
#include "framework/app/GExecutor.h"
#include "framework/core/FMessage.h"
#include "platform/ui/Headless.h"
#include "tests/framework/app/CommandTestSupport.h"
#include "tests/framework/ui/windows/NativeWindowFixture.h"
#include "tests/platform/ui/DrawingFixture.h"

namespace {

namespace hl = plat::ui::headless;
using command_test::actionWith;
using command_test::LogExecutor;
using Names = std::vector<std::string>;

// Each test fills a GActionProcessor with logged actions and moves the marker of a
// GActionStackDialog over them, then compares the marker's position, the processor's stacks and
// the log. Row 0 is the newest action, and undone actions lie above the marker. The position is
// the row of the last undone action, which is the undone count minus one, so -1 means nothing is
// undone. Clock, depth limit and log are set up before the dialog is built, because merged,
// dropped or already logged actions would upset the expected rows and texts.
class History : public native_window_test::NativeWindowTest {
 protected:
  void SetUp() override {
    NativeWindowTest::SetUp();
    UScheme::loadProcessDefaults();
    GActionProcessorBase::depthLimit = -1;
    hl::setTickCount(10000);
  }
  // `done` actions recorded, then the newest `undone` of them undone: "a", "b", ...
  void fill(GActionProcessor& processor, int32_t done, int32_t undone) {
    // Names are single letters from 'a' on, which keeps the log readable as pairs such as "uc".
    for (int32_t i = 0; i < done; ++i) {
      const std::string name(1, static_cast<char>('a' + i));
      CmRef<GAction> action = actionWith(new LogExecutor(name, &log), name.c_str());
      processor.perform(action.get());
      plat::ui::sleep(1000);  // no merging
    }
    // Undo takes the newest first: with 5 done and 2 undone, e and d are undone and a, b and c
    // remain.
    for (int32_t i = 0; i < undone; ++i) processor.undo();
    // Performing and undoing have written to the log as well; from here it holds only what the
    // test itself causes.
    log.clear();
  }
  static Names rows(GActionStackDef& def) {
    Names out;
    for (int32_t row = 0; row < def.rowCount(); ++row) out.emplace_back(def.getRowText(row));
    return out;
  }
  static Names names(const std::vector<GAction*>& stack) {
    Names out;
    for (GAction* action : stack) out.emplace_back(action->description().text());
    return out;
  }
  std::string log;
};

TEST_F(History, RowsShowTheUndoneAboveTheMarkerAndKeysWalkTheHistory) {
  // With 5 done and 2 undone the marker starts at 1. End moves it to 4 and undoes c, b, a in turn,
  // while Home moves it to -1 and redoes d before e, the action nearest the marker first. Page
  // Down on 12 actions goes from -1 to 9, undoing the ten from l to c.
  struct Case {
    int32_t done;
    int32_t undone;
    uint8_t key;
    int32_t position;
    const char* log;  // u: undone, x: executed again
    Names undoStack;
  };
  const Case cases[] = {
      {5, 2, UKeyCode::kEnd, 4, "ucubua", {}},
      {5, 2, UKeyCode::kHome, -1, "xdxe", {"a", "b", "c", "d", "e"}},
      {5, 2, UKeyCode::kUpArrow, 0, "xd", {"a", "b", "c", "d"}},
      {5, 2, UKeyCode::kDownArrow, 2, "uc", {"a", "b"}},
      {5, 4, UKeyCode::kPageUp, -1, "xbxcxdxe", {"a", "b", "c", "d", "e"}},
      {12, 0, UKeyCode::kPageDown, 9, "ulukujuiuhugufueudu" "c", {"a", "b"}},
      {5, 0, UKeyCode::kHome, -1, "", {"a", "b", "c", "d", "e"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.done) + "/" + std::to_string(c.undone) + " key " + std::to_string(c.key));
    GActionProcessor processor;
    fill(processor, c.done, c.undone);
    CmRef<GActionStackDialog> dialog(new GActionStackDialog(processor));
    UStackView& stack = *dialog->getView()->getStackView();
    GActionStackDef& def = stack.getStackDef();
    // The rows cover both stacks, so the count is that of all recorded actions, whether undone or
    // not.
    ASSERT_EQ(stack.getRowCount(), c.done);
    EXPECT_EQ(def.getPosition(), c.undone - 1);
    if (c.done == 5 && c.undone == 2) {
      EXPECT_EQ(rows(def), (Names{"e", "d", "c", "b", "a"}));
    }
    const Names before = rows(def);
    // The key counts as handled even if the marker is already at the end, as with Home when
    // nothing is undone.
    EXPECT_TRUE(stack.keyDown(UKeyCode(0, c.key, 0)));
    EXPECT_EQ(def.getPosition(), c.position);
    EXPECT_EQ(log, c.log);
    EXPECT_EQ(names(processor.getUndoStack()), c.undoStack);
    // Each action keeps its row while the marker moves.
    EXPECT_EQ(rows(def), before);
    EXPECT_FALSE(stack.keyDown(UKeyCode('x', 0, 0)));
  }
}

TEST_F(History, DraggingAboveTheFirstRowRedoesEverythingAndBelowTheLastUndoesEverything) {
  struct Case {
    bool above;
    int32_t position;
    size_t undone;
  };
  for (const Case& c : {Case{true, -1, 0}, Case{false, 4, 5}}) {
    SCOPED_TRACE(c.above ? "above" : "below");
    // Declared before the dialog that is built on it, so it is destroyed after it.
    GActionProcessor processor;
    fill(processor, 5, 2);
    CmRef<GActionStackDialog> dialog(new GActionStackDialog(processor));
    ASSERT_TRUE(dialog->open());
    drain();
    UStackView& stack = *dialog->getView()->getStackView();
    UMatrixClient& client = *stack.getMatrixClient();
    const int32_t h = stack.getRowHeight();
    // The middle of row 2: with a row height of 20 that is y = 50. The end points lie three rows
    // above the first row and well past the fifth, so the marker has to stop at -1 or 4.
    UPointCoords start{20, 2 * h + h / 2};
    // Converts the point in place, as the simulated drag works in screen coordinates.
    client.localToScreen(start);
    UPointCoords end{20, c.above ? -3 * h : 12 * h};
    client.localToScreen(end);
    hl::drag(plat::ui::Point{start.x, start.y}, plat::ui::Point{end.x, end.y}, 8, 80);
    drain();
    EXPECT_EQ(stack.getStackDef().getPosition(), c.position);
    EXPECT_EQ(processor.getRedoStack().size(), c.undone);
    dialog->close();
    drain();
  }
}

TEST_F(History, TheHistoryCommandClosesTheDialogWhichLetsWindowsCloseInItsLoopWhileItExists) {
  GActionProcessor processor;
  fill(processor, 2, 0);
  // The flag is shared by all windows, so the test first makes sure that it starts cleared.
  ASSERT_FALSE(UWindow::options().allowCloseInModal);
  {
    // Shown state and flag follow the dialog's lifetime, not its visibility: both are set before
    // open(), and both are checked as cleared once this block has dropped the reference.
    CmRef<GActionStackDialog> dialog(new GActionStackDialog(processor));
    EXPECT_TRUE(GActionStackDialog::isShown());
    EXPECT_TRUE(UWindow::options().allowCloseInModal);
    ASSERT_TRUE(dialog->open());
    drain();
    ASSERT_TRUE(dialog->isVisible());
    // Same category but another name, so the dialog must stay open; only "History" closes it.
    CmRef<GAction> other(new GAction("Edit", "Undo"));
    FMessage notMine("Interpret");
    notMine.setObject("Action", other.get(), false);
    dialog->handleMessage(notMine);
    EXPECT_TRUE(dialog->isVisible());
    CmRef<GAction> history(new GAction("Edit", "History"));
    FMessage message("Interpret");
    message.setObject("Action", history.get(), false);
    EXPECT_EQ(dialog->handleMessage(message), 1);
    drain();
    EXPECT_FALSE(dialog->isVisible());
  }
  EXPECT_FALSE(GActionStackDialog::isShown());
  EXPECT_FALSE(UWindow::options().allowCloseInModal);
}

TEST_F(History, ShowingAnEmptyHistoryOpensNothing) {
  GActionProcessor processor;
  GActionStackDialog::show(processor);
  EXPECT_FALSE(GActionStackDialog::isShown());
}

TEST_F(History, GoldenLookOfTheEditHistory) {
  GActionProcessor processor;
  // Two of four actions undone puts rows on both sides of the marker into the picture.
  fill(processor, 4, 2);
  CmRef<GActionStackDialog> dialog(new GActionStackDialog(processor));
  ASSERT_TRUE(dialog->open());
  drain();
  // Invalidating everything and draining again makes the capture show one complete repaint.
  dialog->invalidateAll();
  drain();
  EXPECT_TRUE(ui_test::matchesGolden(hl::capture(dialog->getHandle()), "app/edit_history", 0, 0.0));
  dialog->close();
  drain();
}

}  // namespace
