// Matrix view input on the layer's input timeline: Ctrl, Shift and plain presses, ranges while
// dragging, presses off the rows, press selection, a disabled list, the keyboard's moves of the
// selection and of the cursor cell, Return on the cursor cell, type-ahead and autoscroll pacing.
#include <gtest/gtest.h>

#include "framework/ui/views/values/UScrollValue.h"
#include "framework/ui/widgets/UKeySelector.h"
#include "tests/framework/ui/widgets/MatrixTestSupport.h"

namespace {

using namespace matrix_test;
using namespace matrix_style;

// Feeds clicks, drags and keys into the headless input timeline, drains it, and then compares the
// rows the view reports as selected. The fixture's cell source, def, records the presses, moves
// and clicks it hears, which shows what reached it besides the selection. Keyboard tests first
// give the focus to the view's matrix client, since that is where the keys must arrive. Results
// are read only after the queued input has been delivered. Tests that loop over cases remove and
// release each view before building the next.
class MatrixInput : public MatrixFixture {};

using Rows = std::vector<int32_t>;

TEST_F(MatrixInput, CtrlClickTogglesOnlyItsRow) {
  UMatrixView* view = makeList(kRowSelection, 8);
  hl::click(rowPoint(1));
  drain();
  withKey(ui::VK_CONTROL, rowPoint(3));
  withKey(ui::VK_CONTROL, rowPoint(5));
  EXPECT_EQ(selectedRows(*view), (Rows{1, 3, 5}));
  withKey(ui::VK_CONTROL, rowPoint(3));
  EXPECT_EQ(selectedRows(*view), (Rows{1, 5}));
  // A plain click starts afresh.
  hl::click(rowPoint(6));
  drain();
  EXPECT_EQ(selectedRows(*view), (Rows{6}));
}

// The anchor stays at the plainly clicked row 2 although Ctrl clicks follow it. Shift at row 5
// therefore selects 2 to 5 and drops row 8, which lies outside the range.
TEST_F(MatrixInput, ShiftClickSelectsFromTheAnchorAndDraggingBackKeepsRowsSelectedBefore) {
  UMatrixView* view = makeList(kRowSelection, 10);
  hl::click(rowPoint(2));
  withKey(ui::VK_CONTROL, rowPoint(3));
  withKey(ui::VK_CONTROL, rowPoint(8));
  EXPECT_EQ(view->getMatrixClient()->getAnchorRow(), 2);
  withKey(ui::VK_SHIFT, rowPoint(5));
  EXPECT_EQ(selectedRows(*view), (Rows{2, 3, 4, 5}));
  // The same Shift press dragged back to row 2: row 3 was selected before the range took it.
  hl::click(rowPoint(2));
  withKey(ui::VK_CONTROL, rowPoint(3));
  withKey(ui::VK_CONTROL, rowPoint(8));
  // Shift stays down for the whole drag. The press at 5 makes the range 2 to 5, and dragging back
  // shrinks it to row 2 alone; rows 4 and 5 go, while row 3 returns to its earlier selected state.
  hl::keyDown(ui::VK_SHIFT);
  hl::drag(rowPoint(5), rowPoint(2), 6, 120);
  hl::keyUp(ui::VK_SHIFT);
  drain();
  EXPECT_EQ(selectedRows(*view), (Rows{2, 3}));
  EXPECT_FALSE(view->isTracking());
}

TEST_F(MatrixInput, APlainDragSelectsTheRowsItCrosses) {
  UMatrixView* view = makeList(kRowSelection, 10);
  hl::drag(rowPoint(1), rowPoint(4), 6, 120);
  drain();
  EXPECT_EQ(selectedRows(*view), (Rows{1, 2, 3, 4}));
  // Single selection follows the pointer with one row.
  UMatrixView* single = makeList(kRowSelection | kSingleSelection, 10);
  // The second list lies 170 pixels down, so its points are worked out by hand, from the middle of
  // row 0 to the middle of row 3.
  single->setFrame(URect(0, 170, 300, 170 + rowHeight * 6), false);
  hl::drag({kLeft + 20, kTop + 170 + rowHeight / 2}, {kLeft + 20, kTop + 170 + rowHeight * 3 + rowHeight / 2}, 6, 120);
  drain();
  EXPECT_EQ(selectedRows(*single), (Rows{3}));
}

TEST_F(MatrixInput, APressOffTheRowsClearsOnlyWithPressKeepsAndWithoutKeepSelection) {
  struct Case {
    uint32_t style;
    Rows after;
  };
  const Case cases[] = {
      {kRowSelection | kPressKeeps, Rows{}},
      {kRowSelection | kPressKeeps | kKeepSelection, Rows{1, 2}},
      {kRowSelection, Rows{1, 2}},
  };
  for (const Case& c : cases) {
    UMatrixView* view = makeList(c.style, 4);
    view->deselectAll();
    view->selectRow(1);
    view->selectRow(2);
    // Empties the log after the selection has been set up, so that the one entry expected below
    // can only come from the click.
    def->presses.clear();
    // Row 7 does not exist in a list of 4, so the press lands below the last row and is reported
    // as row -1, column -1.
    hl::click(rowPoint(7));
    drain();
    EXPECT_EQ(selectedRows(*view), c.after) << std::hex << c.style;
    EXPECT_EQ(def->presses, std::vector<std::string>{"-1,-1,off"});
    // Takes the list out of the window before the next case adds its own, so that the next click
    // cannot reach the old one.
    window->removeSubview(view);
    view->release();
  }
}

TEST_F(MatrixInput, PressSelectionKeepsAMultipleSelectionWhileTheCellSourceHandlesTheClick) {
  for (const bool handled : {true, false}) {
    UMatrixView* view = makeList(kRowSelection | kPressSelection | kPressKeeps, 6);
    for (int32_t r : {1, 2, 3}) view->selectRow(r);
    def->handlesClicks = handled;
    hl::click(rowPoint(2));
    drain();
    // A press on row 2 of the selected rows 1 to 3 keeps all three if the cell source handles the
    // click; otherwise the selection shrinks to the pressed row.
    EXPECT_EQ(selectedRows(*view), handled ? (Rows{1, 2, 3}) : (Rows{2})) << handled;
    ASSERT_EQ(def->clicks.size(), 1u);
    EXPECT_FALSE(def->clicks.front().byKeyboard);
    window->removeSubview(view);
    view->release();
  }
}

TEST_F(MatrixInput, ADisabledListIgnoresPressesAndMoves) {
  UMatrixView* view = makeList(kRowSelection, 6);
  view->setEnabled(false);
  hl::click(rowPoint(2));
  hl::moveTo(rowPoint(3));
  drain();
  EXPECT_EQ(selectedRows(*view), Rows{});
  EXPECT_TRUE(def->presses.empty());
  EXPECT_TRUE(def->moves.empty());
  view->setEnabled(true);
  hl::moveTo(rowPoint(4));
  drain();
  // Sends the same point straight to the controller as well, so the check asks only that some move
  // was heard, not how many.
  controller->dispatchMouseMove({rowPoint(4).x, rowPoint(4).y});
  EXPECT_FALSE(def->moves.empty());
}

// The arrow starts from the end opposite the anchor and leaves a single row. In the range 4 to 7
// with anchor 4 that end is 7, so Up gives 6 and Down gives 8; with anchor 7 it is 4, giving 3 and
// 5.
TEST_F(MatrixInput, UpAndDownMoveTheEndOfTheSelectionAwayFromTheAnchor) {
  struct Case {
    int32_t anchor;
    uint32_t key;
    int32_t target;
  };
  const Case cases[] = {{4, ui::VK_UP, 6}, {7, ui::VK_UP, 3}, {4, ui::VK_DOWN, 8}, {7, ui::VK_DOWN, 5}};
  for (const Case& c : cases) {
    UMatrixView* view = makeList(kRowSelection, 12, nullptr, 0, 12);
    controller->setFocusView(view->getMatrixClient());
    // The range 4-7 selected from its anchor.
    view->deselectAll();
    // The first row selected after clearing becomes the anchor, and selecting the rest of the
    // range must not move it.
    view->selectRow(c.anchor);
    for (int32_t r = 4; r <= 7; ++r) view->selectRow(r);
    ASSERT_EQ(view->getMatrixClient()->getAnchorRow(), c.anchor);
    pressKey(c.key);
    EXPECT_EQ(selectedRows(*view), Rows{c.target}) << c.anchor << " " << c.key;
    EXPECT_EQ(view->getCursorRow(), c.target);
    window->removeSubview(view);
    view->release();
  }
}

TEST_F(MatrixInput, ShiftDownGrowsTheRangeAndHomeAndEndJump) {
  UMatrixView* view = makeList(kRowSelection, 12, nullptr, 0, 12);
  controller->setFocusView(view->getMatrixClient());
  hl::click(rowPoint(3));
  drain();
  // With Shift the anchor stays at 3 and only the far end moves, from 3 to 4 and then to 5.
  pressKey(ui::VK_DOWN, true);
  pressKey(ui::VK_DOWN, true);
  EXPECT_EQ(selectedRows(*view), (Rows{3, 4, 5}));
  pressKey(ui::VK_END);
  EXPECT_EQ(selectedRows(*view), Rows{11});
  pressKey(ui::VK_HOME);
  EXPECT_EQ(selectedRows(*view), Rows{0});
  // The current row changes by the keyboard: the cell source hears (row, -1, off).
  EXPECT_EQ(def->presses.back(), "0,-1,off");
  EXPECT_EQ(def->focused.back(), 0);
}

TEST_F(MatrixInput, DownAtTheLastFullyVisibleRowScrollsTheNewRowToTheTop) {
  UMatrixView* view = makeList(kRowSelection | UScrollView::kVerticalBar, 40, nullptr, 0, 10);
  controller->setFocusView(view->getMatrixClient());
  hl::click(rowPoint(9));
  drain();
  EXPECT_EQ(view->getMatrixClient()->getFrame().top, 0);
  pressKey(ui::VK_DOWN);
  EXPECT_EQ(selectedRows(*view), Rows{10});
  // The client is moved up inside the view to scroll, so a top of minus ten row heights means that
  // row 10 is the first one visible.
  EXPECT_EQ(view->getMatrixClient()->getFrame().top, -10 * rowHeight);
  // A row already in sight does not scroll.
  pressKey(ui::VK_DOWN);
  EXPECT_EQ(view->getMatrixClient()->getFrame().top, -10 * rowHeight);
}

TEST_F(MatrixInput, PageKeysMoveByTheRowsThatFitFromTheTopVisibleRow) {
  UMatrixView* view = makeList(kRowSelection | UScrollView::kVerticalBar, 40, nullptr, 0, 10);
  controller->setFocusView(view->getMatrixClient());
  hl::click(rowPoint(0));
  drain();
  struct Step {
    uint32_t key;
    int32_t row;
    int32_t top;
  };
  // Page Down: the top row plus a page; Page Up: the top row less a page, plus one.
  const Step steps[] = {{ui::VK_NEXT, 10, 10}, {ui::VK_NEXT, 20, 20}, {ui::VK_PRIOR, 11, 11}, {ui::VK_PRIOR, 2, 2}};
  // Ten rows fit. From top row 0, Page Down gives 10 and then 20; Page Up gives 20 - 10 + 1 = 11
  // and then 11 - 10 + 1 = 2. Each step starts from the top row the previous one left.
  for (const Step& step : steps) {
    pressKey(step.key);
    EXPECT_EQ(selectedRows(*view), Rows{step.row}) << step.key;
    // Turns the client's negative offset back into the number of the top row.
    EXPECT_EQ(-view->getMatrixClient()->getFrame().top / rowHeight, step.top) << step.key;
  }
}

TEST_F(MatrixInput, ReturnOnTheCursorCellClicksItByKeyboard) {
  auto* columns = new UColumnList(UColumnList::kMovable);
  for (int32_t i = 0; i < 3; ++i) columns->addColumn(60, "c");
  UMatrixView* view = makeList(kCellCursor, 4, columns);
  controller->setFocusView(view->getMatrixClient());
  view->setCursorColumn(2);
  view->setCursorRow(0);
  def->handlesClicks = true;
  pressKey(ui::VK_RETURN);
  ASSERT_EQ(def->clicks.size(), 1u);
  EXPECT_EQ(def->clicks[0].column, 2);
  EXPECT_EQ(def->clicks[0].row, 0);
  EXPECT_TRUE(def->clicks[0].byKeyboard);
  // With window actions Return is the window's default action instead.
  UMatrixView* dialogList = makeList(kCellCursor | kWindowActions, 4, nullptr);
  controller->setFocusView(dialogList->getMatrixClient());
  // The first Return left a click in the log, which would otherwise hide whether the second one
  // adds any.
  def->clicks.clear();
  pressKey(ui::VK_RETURN);
  EXPECT_TRUE(def->clicks.empty());
}

TEST_F(MatrixInput, TheCursorSkipsCellsTheCellSourceRefuses) {
  auto* columns = new UColumnList(UColumnList::kMovable);
  for (int32_t i = 0; i < 3; ++i) columns->addColumn(60, "c");
  UMatrixView* view = makeList(kCellCursor, 3, columns);
  // Column 1 refuses the cursor, so a step to the right from column 0 lands on 2.
  def->refusedColumn = 1;
  controller->setFocusView(view->getMatrixClient());
  view->setCursorColumn(0);
  view->setCursorRow(0);
  pressKey(ui::VK_RIGHT);
  EXPECT_EQ(view->getCursorColumn(), 2);
  EXPECT_EQ(view->getCursorRow(), 0);
  // From the last column Right wraps to the next row's first.
  pressKey(ui::VK_RIGHT);
  EXPECT_EQ(view->getCursorColumn(), 0);
  EXPECT_EQ(view->getCursorRow(), 1);
  pressKey(ui::VK_LEFT);
  EXPECT_EQ(view->getCursorColumn(), 2);
  EXPECT_EQ(view->getCursorRow(), 0);
  // At the first cell nothing moves.
  pressKey(ui::VK_HOME);
  pressKey(ui::VK_LEFT);
  // Even from column 2 a single Left reaches column 0 past the refused one, so this second Left is
  // the press that has nowhere to go.
  pressKey(ui::VK_LEFT);
  EXPECT_EQ(view->getCursorColumn(), 0);
  EXPECT_EQ(view->getCursorRow(), 0);
}

TEST_F(MatrixInput, TypedLettersSelectTheNextRowStartingWithThem) {
  UMatrixView* view = makeList(kRowSelection | kTypeAhead, 5);
  def->names = {"Bass", "Bell", "Brass", "Choir", "Bells"};
  ASSERT_NE(view->getMatrixClient()->getKeySelector(), nullptr);
  controller->setFocusView(view->getMatrixClient());
  view->selectRow(0);
  hl::typeText("b");
  drain();
  // The search starts after the current row, so "b" passes over "Bass" itself and finds "Bell".
  EXPECT_EQ(selectedRows(*view), Rows{1});
  hl::typeText("e");
  drain();
  // The longer prefix "be" still fits the current row, so the selection stays rather than moving
  // on to "Bells".
  EXPECT_EQ(selectedRows(*view), Rows{1});
  // A second later the prefix is gone: "b" moves on from "Bell".
  hl::wait(1100);
  drain();
  // The idle pass gives the selector its chance to drop the prefix that has grown too old.
  controller->onIdle(false);
  hl::typeText("b");
  drain();
  EXPECT_EQ(selectedRows(*view), Rows{2});
  // Ctrl ends a prefix: "r" alone finds nothing then.
  hl::typeText("r");
  drain();
  // "r" extends the fresh "b" to "br", which "Brass" already matches, so row 2 stays selected and
  // the prefix is still being collected.
  EXPECT_EQ(selectedRows(*view), Rows{2});
  EXPECT_TRUE(view->getMatrixClient()->getKeySelector()->isCollecting());
  pressKey(ui::VK_CONTROL);
  EXPECT_FALSE(view->getMatrixClient()->getKeySelector()->isCollecting());
}

// Counts the changes of a scroll value.
class ScrollCounter final : public CmObject {
 public:
  void update(CmObject* changedObject, int32_t code) override {
    (void)changedObject;
    // Other notification codes are left out, since each counted change must account for 100 ms
    // below.
    if (code == 1) ++changes;
  }
  int32_t changes = 0;
};

TEST_F(MatrixInput, AutoscrollWhileDraggingTakesAtLeast100MillisecondsAStep) {
  UMatrixView* view = makeList(kRowSelection | UScrollView::kVerticalBar, 60, nullptr, 0, 5);
  ScrollCounter counter;
  view->getVerticalScrollValue()->addDependent(&counter);
  // Held below the list for a second: each step that scrolls lasts 100 ms of the fake clock.
  hl::moveTo(rowPoint(1));
  hl::press();
  hl::moveTo(rowPoint(7));
  hl::wait(1000);
  hl::release();
  // Read after the input is queued but before it is delivered, so the difference covers only the
  // time the drain takes on the fake clock.
  const uint64_t start = hl::now();
  drain();
  const uint64_t spent = hl::now() - start;
  // The counter lives on the stack, so it must leave the scroll value's dependents before the test
  // returns.
  view->getVerticalScrollValue()->removeDependent(&counter);
  EXPECT_GT(view->getMatrixClient()->getFrame().top, -60 * rowHeight);
  EXPECT_LT(view->getMatrixClient()->getFrame().top, 0);
  EXPECT_GE(counter.changes, 3);
  // Three scroll steps, for example, need at least 300 ms; a faster autoscroll would count more
  // changes than the elapsed time allows.
  EXPECT_GE(spent, static_cast<uint64_t>(counter.changes) * 100);
  // The range still begins at row 1, where the button went down, however far the list has
  // scrolled.
  EXPECT_EQ(selectedRows(*view).front(), 1);
}

}  // namespace
