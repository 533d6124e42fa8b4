// Matrix views with a recording cell source: the default column, what a full draw visits, the
// kept selection as rows come and go, the list's colours for the cursor cell, odd rows, sorted
// columns and bold first columns, context menus on cells, the end of an in-place edit and drag
// images.
#include "framework/ui/widgets/UMatrixView.h"

#include <gtest/gtest.h>

#include "framework/core/FMessage.h"
#include "framework/core/FMessenger.h"
#include "framework/ui/graphics/UDIBitmap.h"
#include "framework/ui/graphics/UPoint.h"
#include "framework/ui/windows/controls/UTextEdit.h"
#include "framework/ui/widgets/UColumnView.h"
#include "tests/framework/ui/widgets/MatrixTestSupport.h"

namespace {

using namespace matrix_test;
using namespace matrix_style;

// Adds nothing to the fixture and only gives these tests a suite name of their own. The list
// factory makeList and the shared def, window and controller are not declared here; they come from
// the support header's fixture and namespaces.
class MatrixViews : public MatrixFixture {};

TEST_F(MatrixViews, WithoutAColumnListTheListHasOneColumnOfWidth100AndNumber0) {
  // Style 0 and three rows, with no column list passed, so the list has to supply its own.
  UMatrixView* view = makeList(0, 3);
  ASSERT_NE(view->getColumnList(), nullptr);
  EXPECT_EQ(view->getColumnCount(), 1);
  UColumn* column = view->getColumnList()->columnAtVisibleIndex(0);
  ASSERT_NE(column, nullptr);
  EXPECT_EQ(column->getWidth(), 100);
  EXPECT_EQ(column->getNumber(), 0);
  // The single column stretches: a click far right of 100 pixels still hits it.
  int32_t c = -1;
  // The test passes c and r in as -1, so the 0 and 1 expected below can only come from the hit
  // itself.
  int32_t r = -1;
  EXPECT_TRUE(view->cellAtPoint(UPointCoords{250, rowHeight + 3}, c, r));
  EXPECT_EQ(c, 0);
  EXPECT_EQ(r, 1);
  // Three rows end at y rowHeight * 3, so this point lies 3 pixels below the last one and hits no
  // cell.
  EXPECT_FALSE(view->cellAtPoint(UPointCoords{20, rowHeight * 3 + 3}, c, r));
}

TEST_F(MatrixViews, AFullDrawVisitsOnlyTheRowsThatMeetTheUpdateArea) {
  UMatrixView* view = makeList(0, 20);
  // Drops whatever creating the list may have logged, so the log compared below holds this one
  // draw.
  def->drawLog.clear();
  // Rows 0 and 1 end above y 40; rows 2-4 meet 40..72; row 5 starts at 80.
  view->getMatrixClient()->draw(URect(0, 40, 300, 72));
  // The walk begins at row 0 and each "next" moves one row on. Two of them pass rows 0 and 1
  // without drawing, and each drawn row is followed by another. The fifth "next" reaches row 5,
  // which starts below the area, and the walk ends.
  EXPECT_EQ(def->drawLog, "begin next next cell(0,2) next cell(0,3) next cell(0,4) next end");
}

TEST_F(MatrixViews, AKeptSelectionFollowsTheRowCount) {
  UMatrixView* view = makeList(kRowSelection | kKeepSelection, 0);
  EXPECT_EQ(selectedRows(*view), std::vector<int32_t>{});
  // Going from no rows to five makes the list choose row 0 by itself.
  view->setRowCount(5);
  EXPECT_EQ(selectedRows(*view), std::vector<int32_t>{0});
  // selectRow adds to a selection of several rows, so row 0 has to go first or it would stay
  // chosen beside row 3.
  view->deselectAll();
  view->selectRow(3);
  // Row 3 no longer exists with two rows, so the selection moves to the last row left, row 1,
  // instead of becoming empty.
  view->setRowCount(2);
  EXPECT_EQ(selectedRows(*view), std::vector<int32_t>{1});
  // Without the style nothing is chosen for the list.
  UMatrixView* plain = makeList(kRowSelection, 0);
  // The same growth from 0 to 5 rows leaves a list without kKeepSelection unselected, which
  // getFirstSelectedRow reports as -1.
  plain->setRowCount(5);
  EXPECT_EQ(plain->getFirstSelectedRow(), -1);
}

TEST_F(MatrixViews, TheCursorCellIsFramedInTheFocusColourRedOrGreen) {
  struct Case {
    bool focused;
    bool focusEqualsSelect;
    uint32_t extraStyle;
    uint32_t expected;
  };
  const uint32_t focus = 0x2040A0u;
  // A focused list frames the cell in its focus colour, or in red when that colour equals the
  // selection fill and so could not stand out against it. An unfocused list with kCursorUnfocused
  // uses green.
  const Case cases[] = {
      {true, false, 0, focus},
      {true, true, 0, UColor::named(UColor::kRed).toRgb()},
      {false, false, kCursorUnfocused, UColor::named(UColor::kGreen).toRgb()},
  };
  for (const Case& c : cases) {
    UMatrixView* view = makeList(kCellCursor | c.extraStyle, 4);
    UMatrixClient* client = view->getMatrixClient();
    // In the second case the focus colour is read from the list's own fill colour, so the two are
    // equal whatever the fill is.
    client->setListColor(UMatrixClient::kCursorFocused, c.focusEqualsSelect ? client->getListColor(UMatrixClient::kSelectFill)
                                                                          : UColor(focus));
    // The controller outlives the list of each round, so the unfocused case has to clear the focus
    // explicitly and not rely on a fresh start.
    if (c.focused) controller->setFocusView(client);
    else controller->clearFocusView();
    view->setCursorRow(1);
    view->setCursorColumn(0);
    view->invalidateAll();
    const ui::Surface s = paint();
    // The frame's top edge runs along the row's top, inside the cell.
    EXPECT_EQ(s.rgbAt(10, rowHeight) & 0xFFFFFF, c.expected) << c.focused << c.focusEqualsSelect;
    // Another row's cell carries no mark.
    EXPECT_NE(s.rgbAt(10, rowHeight * 2 + 1) & 0xFFFFFF, c.expected);
    // Takes the list out of the window and drops the reference, so that the next round's list is
    // painted without this one.
    window->removeSubview(view);
    view->release();
  }
  // Unfocused without the style there is no mark.
  UMatrixView* view = makeList(kCellCursor, 4);
  controller->clearFocusView();
  view->setCursorRow(1);
  view->invalidateAll();
  EXPECT_NE(paint().rgbAt(10, rowHeight) & 0xFFFFFF, UColor::named(UColor::kGreen).toRgb());
}

TEST_F(MatrixViews, DrawFlagsShadeOddRowsColourOtherColumnsAndEmboldenColumn0) {
  auto* columns = new UColumnList(UColumnList::kMovable | UColumnList::kSortable);
  columns->addColumn(60, "a");
  columns->addColumn(60, "b");
  columns->addColumn(60, "c");
  // Column 1 is the sort column, so columns 0 and 2 are the "other" ones whose text colour
  // kSortColumnText changes.
  columns->setSortColumn(1);
  UMatrixView* view = makeList(0, 4, columns, matrix_draw::kShadeOddRows | matrix_draw::kSortColumnText | matrix_draw::kBoldColumn0);
  UMatrixClient* client = view->getMatrixClient();
  client->setListColor(UMatrixClient::kOddRow, UColor(0x123456u));
  client->setListColor(UMatrixClient::kOtherColumnText, UColor(0x010203u));
  client->setListColor(UMatrixClient::kText, UColor(0x040506u));
  // Row 2 is selected to show which colour wins where selection and column colours meet. It is
  // even, so the checks on rows 1 and 3 below are not disturbed.
  view->selectRow(2);
  def->cells.clear();
  view->invalidateAll();
  const ui::Surface s = paint();
  // The three columns end at x 180, so x 200 samples the row's own background with no cell text in
  // the way. Rows count from 0, which makes 1 and 3 the shaded ones.
  EXPECT_EQ(s.rgbAt(200, rowHeight * 1 + 4) & 0xFFFFFF, 0x123456u);
  EXPECT_EQ(s.rgbAt(200, rowHeight * 3 + 4) & 0xFFFFFF, 0x123456u);
  EXPECT_EQ(s.rgbAt(200, rowHeight * 0 + 4) & 0xFFFFFF, client->getListColor(UMatrixClient::kBack).toRgb());
  const uint32_t selectedText = client->getListColor(UMatrixClient::kSelectText).toRgb();
  // Four rows of three columns give 12 cells. The record was emptied just before the repaint, so a
  // cell painted twice or left out would show here.
  ASSERT_EQ(def->cells.size(), 12u);
  for (const DrawnCell& cell : def->cells) {
    // Selection wins over the column colours. Cell (1,2) takes the selected text colour, (1,0) in
    // the sort column takes kText, 0x040506, and (0,0) takes kOtherColumnText, 0x010203.
    const uint32_t expected = cell.row == 2 ? selectedText : cell.column == 1 ? 0x040506u : 0x010203u;
    EXPECT_EQ(cell.textRgb, expected) << cell.column << "," << cell.row;
    // Bold depends on the column alone, so column 0 is bold in the selected row as well.
    EXPECT_EQ(cell.bold, cell.column == 0) << cell.column << "," << cell.row;
  }
  // Without the sorting flag every unselected column takes list colour 4.
  UMatrixView* plain = makeList(0, 1, nullptr, 0);
  plain->getMatrixClient()->setListColor(UMatrixClient::kText, UColor(0x040506u));
  def->cells.clear();
  plain->invalidateAll();
  paint();
  ASSERT_FALSE(def->cells.empty());
  EXPECT_EQ(def->cells.front().textRgb, 0x040506u);
  EXPECT_FALSE(def->cells.front().bold);
}

TEST_F(MatrixViews, AContextMenuOnACellCarriesTheCellAndBelowTheRowsIsNotAnswered) {
  auto* columns = new UColumnList(UColumnList::kMovable);
  columns->addColumn(50, "a");
  columns->addColumn(80, "b");
  UMatrixView* view = makeList(0, 3, columns);
  UMatrixClient* client = view->getMatrixClient();
  FMessage below("ContextMenu");
  // Three rows end at rowHeight * 3, so this point is below them. The client answers 0 and the
  // cell source hears nothing.
  below.setObject("Where", new UPoint(10, rowHeight * 5), true);
  EXPECT_EQ(client->handleMessage(below), 0);
  EXPECT_TRUE(def->messages.empty());

  FMessage on("ContextMenu");
  // Column 0 covers x 0 to 50, so x 60 is 10 pixels into column 1, and the y value is 5 pixels
  // into row 2. The "CellPoint" checked below is this offset inside the cell, not the point in the
  // client.
  on.setObject("Where", new UPoint(60, rowHeight * 2 + 5), true);
  EXPECT_EQ(client->handleMessage(on), 1);
  ASSERT_TRUE(def->lastMessage);
  EXPECT_EQ(def->lastMessage->getInt("Column"), 1);
  EXPECT_EQ(def->lastMessage->getInt("Row"), 2);
  // dynamic_cast gives null for a missing object or one of another type, so both pointers are
  // asserted before they are read.
  auto* point = dynamic_cast<UPoint*>(def->lastMessage->getObject("CellPoint"));
  auto* rect = dynamic_cast<URect*>(def->lastMessage->getObject("CellRect"));
  ASSERT_TRUE(point && rect);
  EXPECT_EQ(point->x, 10);
  EXPECT_EQ(point->y, 5);
  // The rectangle is in the client's coordinates: column 1 starts at 50 and is 80 wide, which puts
  // its right edge at 130.
  EXPECT_TRUE(rect->isEqual(URect(50, rowHeight * 2, 130, rowHeight * 3)));
  // "MenuSelect" always goes to the cell source.
  FMessage select("MenuSelect");
  EXPECT_EQ(client->handleMessage(select), 1);
  EXPECT_EQ(def->messages.back(), "MenuSelect");
}

TEST_F(MatrixViews, AnInPlaceEditEndsOnceThePostedResetIsDelivered) {
  UMatrixView* view = makeList(kRowSelection, 3);
  URect cell;
  ASSERT_TRUE(view->getCellRect(0, 1, cell));
  // The cell's rectangle becomes the editor's frame, def becomes the controller of the editor's
  // value and 7 its tag, as the checks below read back.
  view->editCellText(cell, "Bass", def, 7);
  auto* editor = dynamic_cast<UTextEdit*>(view->getEditControl());
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(editor->getFrame().isEqual(cell));
  EXPECT_EQ(editor->getTag(), 7);
  ASSERT_NE(editor->getValue(), nullptr);
  EXPECT_EQ(editor->getValue()->getController(), def);
  CmStr text;
  editor->getText(text);
  EXPECT_STREQ(text.text(), "Bass");
  EXPECT_EQ(controller->getFocusView(), editor);
  EXPECT_TRUE(view->getMatrixClient()->isEditing());
  // The editor announces its end: the client only posts itself the reset.
  editor->changed(UView::kChanged);
  EXPECT_EQ(view->getEditControl(), editor);
  EXPECT_TRUE(FMessenger::instance->hasPending(static_cast<CmObject*>(view->getMatrixClient())));
  // The idle step delivers the queued reset, and only then do the editor and the editing state go.
  controller->onIdle(false);
  EXPECT_EQ(view->getEditControl(), nullptr);
  EXPECT_FALSE(view->getMatrixClient()->isEditing());
  // A size change of the editor is no end.
  view->editCellText(cell, "Bell", nullptr, 0);
  // Even after the idle step that would deliver a reset the editor is still there, so this code
  // cannot have queued one.
  view->getEditControl()->changed(UView::kSizeChanged);
  controller->onIdle(false);
  EXPECT_NE(view->getEditControl(), nullptr);
}

TEST_F(MatrixViews, AListThatGoesCancelsTheResetStillQueuedForIt) {
  UMatrixView* view = makeList(kRowSelection, 3);
  view->editCellText(URect(0, 0, 100, rowHeight), "x", nullptr, 0);
  view->getEditControl()->changed(UView::kChanged);
  // Fetched while the list is alive, because the view can no longer be asked for its client once
  // it is released. The pointer then serves to look up messages addressed to that client.
  UMatrixClient* client = view->getMatrixClient();
  ASSERT_TRUE(FMessenger::instance->hasPending(static_cast<CmObject*>(client)));
  window->removeSubview(view);
  view->release();
  EXPECT_FALSE(FMessenger::instance->hasPending(static_cast<CmObject*>(client)));
  controller->onIdle(false);  // would reach a freed client otherwise
}

TEST_F(MatrixViews, ADragImageOf25SelectedRowsIs20RowsHigh) {
  UMatrixView* view = makeList(kRowSelection, 30);
  // With no row selected there is nothing to show, and the caller gets null, so callers have to
  // check for it.
  EXPECT_EQ(view->createDragImage(), nullptr);
  // Selects rows 2 to 26, which is 25 rows and five more than the image takes.
  for (int32_t r = 2; r < 27; ++r) view->selectRow(r);
  def->cells.clear();
  // Drawing the image goes through the cell source like any other draw, so def records its cells.
  // With one column the 20 rows give 20 cells, from row 2 to row 21, and rows 22 to 26 are left
  // out.
  UDIBitmap* image = view->createDragImage();
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->getHeight(), rowHeight * 20);
  EXPECT_EQ(image->getWidth(), view->getWidth());
  ASSERT_EQ(def->cells.size(), 20u);
  EXPECT_EQ(def->cells.front().row, 2);
  EXPECT_EQ(def->cells.back().row, 21);
  // The image belongs to the caller, who has to release it.
  image->release();
}

TEST_F(MatrixViews, AHeaderShowsTheColumnListAndAWiderListWidensTheClient) {
  auto* columns = new UColumnList(UColumnList::kMovable | UColumnList::kResizable);
  columns->addColumn(120, "a");
  columns->addColumn(120, "b");
  UMatrixView* view = makeList(UScrollView::kHeader, 3, columns);
  auto* header = dynamic_cast<UColumnView*>(view->getHeaderView());
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->getColumnList(), columns);
  // The client starts where the header ends, so the header covers no row.
  EXPECT_EQ(view->getClient()->getFrame().top, header->getHeight());
  // The columns take 240 pixels together, less than the view's width, so the client keeps the full
  // 300.
  EXPECT_EQ(view->getMatrixClient()->getWidth(), 300);
  // A column grows past the view: the client takes the columns' width.
  columns->setColumnWidth(1, 400);
  EXPECT_EQ(view->getMatrixClient()->getWidth(), 520);
  // A new list reaches the header too; the old one no longer moves the client.
  auto* other = new UColumnList(UColumnList::kMovable);
  other->addColumn(50, "x");
  // Keeps the old list alive past setColumnList, because the test goes on to change it after the
  // view has let it go.
  columns->addRef();
  view->setColumnList(other);
  EXPECT_EQ(header->getColumnList(), other);
  EXPECT_EQ(view->getMatrixClient()->getWidth(), 300);
  // 120 + 700 = 820 would widen the client if it still listened to the old list. It stays at 300
  // because the new list's 50 pixels fit into the view.
  columns->setColumnWidth(1, 700);
  EXPECT_EQ(view->getMatrixClient()->getWidth(), 300);
  // Balances the addRef above.
  columns->release();
}

TEST_F(MatrixViews, TheNameOfAListWithAHeaderAndOneColumnTitlesThatColumn) {
  // No column list is passed, so this list has just its default column, and that column takes the
  // name as its title.
  UMatrixView* titled = makeList(UScrollView::kHeader, 2);
  titled->setName("Programs");
  EXPECT_STREQ(titled->getName(), "Programs");
  EXPECT_STREQ(titled->getColumnList()->columnAtVisibleIndex(0)->getTitle(), "Programs");
  // Without a header, or with more columns, the columns keep their titles.
  auto* columns = new UColumnList(UColumnList::kMovable);
  columns->addColumn(60, "a");
  columns->addColumn(60, "b");
  UMatrixView* two = makeList(UScrollView::kHeader, 2, columns);
  two->setName("Programs");
  EXPECT_STREQ(columns->columnAtVisibleIndex(0)->getTitle(), "a");
  UMatrixView* bare = makeList(0, 2);
  bare->setName("Programs");
  EXPECT_STREQ(bare->getColumnList()->columnAtVisibleIndex(0)->getTitle(), "");
}

TEST_F(MatrixViews, AChangedRowIsInvalidatedAndTheTransparentStylePaintsItAtOnce) {
  // Rows above the painted row are passed over; the draw stops below it.
  const std::string row3 = "begin next next next cell(0,3) next end";
  for (const bool transparent : {false, true}) {
    UMatrixView* view = makeList(kRowSelection | (transparent ? kDeferredRedraw : 0u), 6);
    paint();
    // The first paint shows the whole list. It is cleared away so that only the effect of
    // selecting row 3 is logged.
    def->drawLog.clear();
    view->selectRow(3);
    // A window paints what its views invalidate; the style has the window paint the row now.
    EXPECT_EQ(def->drawLog, transparent ? row3 : "") << transparent;
    paint();
    // Both styles end with the same log. Without the style this paint draws the row; with it the
    // row was already drawn, is no longer invalid, and the second paint adds nothing.
    EXPECT_EQ(def->drawLog, row3) << transparent;
    view->selectAll();
    EXPECT_EQ(selectedRows(*view), (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
    window->removeSubview(view);
    view->release();
  }
}

TEST_F(MatrixViews, SkinStyleWordsSetTheListsBits) {
  EXPECT_EQ(styleBitsOf(kMatrixStyleWords, kMatrixStyleWordCount, "vscroll select exclusive"),
            UScrollView::kVerticalBar | kRowSelection | kSingleSelection);
  // Blanks, commas and bars all separate words, and they may be mixed within one string.
  EXPECT_EQ(styleBitsOf(kMatrixStyleWords, kMatrixStyleWordCount, "title,hlines|vlines close selectAlways"),
            UScrollView::kHeader | kHorizontalLines | kVerticalLines | kWindowActions | kKeepSelection);
  // Bits without a word, and words of no list, add nothing.
  EXPECT_EQ(styleBitsOf(kMatrixStyleWords, kMatrixStyleWordCount, "cursor typeahead"), 0u);
}

}  // namespace

namespace {

using namespace matrix_test;
using namespace matrix_style;

// Groups the tests in which the cell source takes part: it keeps the selection, answers drags,
// opens editors or stands behind window actions.
class MatrixCellSources : public MatrixFixture {};

TEST_F(MatrixCellSources, ACellSourceThatKeepsTheSelectionAnswersForTheList) {
  // With kDefSelection the list asks and tells the cell source about selected rows, so selectRow
  // ends up in def's own set.
  UMatrixView* view = makeList(kRowSelection | kDefSelection, 6);
  view->selectRow(2);
  view->selectRow(4);
  EXPECT_EQ(def->ownSelection, (std::set<int32_t>{2, 4}));
  EXPECT_EQ(view->getFirstSelectedRow(), 2);
  EXPECT_EQ(view->getLastSelectedRow(), 4);
  // The set is changed behind the list's back. The list answers for row 5 and no longer for row 2,
  // so it keeps no copy of its own that could go stale.
  def->ownSelection = {5};
  EXPECT_TRUE(view->isRowSelected(5));
  EXPECT_FALSE(view->isRowSelected(2));
  view->deselectAll();
  EXPECT_TRUE(def->ownSelection.empty());
  // The index -1 means no row and counts as unselected.
  EXPECT_FALSE(view->isRowSelected(-1));
}

TEST_F(MatrixCellSources, DropsReachTheCellSourceOnlyOnADropTarget) {
  struct Case {
    uint32_t style;
    int32_t answer;
    bool entered;
    int32_t dropped;
  };
  // The low byte of the source's answer is the drag result, so 0x102 gives 2. An answer of 0
  // refuses the drag, yet a later drop still reaches the source and returns 2. Without kDropTarget
  // the source is never asked and every result is 0 or false.
  const Case cases[] = {{kDropTarget, 0x102, true, 2}, {kDropTarget, 0, false, 2}, {0, 0x102, false, 0}};
  for (const Case& c : cases) {
    UMatrixView* view = makeList(c.style, 3);
    UMatrixClient* client = view->getMatrixClient();
    def->dragAnswer = c.answer;
    CmObject data;
    EXPECT_EQ(client->dragEnter(UPointCoords{10, rowHeight + 2}, &data), c.entered);
    EXPECT_EQ(client->getDragResult(), c.style ? (c.answer & 0xFF) : 0);
    // dragOver repeats the outcome of dragEnter, though the point has moved to row 0, and leaves
    // no entry in the source's log.
    EXPECT_EQ(client->dragOver(UPointCoords{10, 2}, &data), c.entered);
    // y rowHeight * 8 is below the three rows. The drop is passed on all the same, with -1,-1 for
    // the cell.
    EXPECT_EQ(client->drop(UPointCoords{10, rowHeight * 8}, &data), c.dropped);
    const std::vector<std::string> expected =
        c.style ? std::vector<std::string>{"enter 0,1", "drop -1,-1"} : std::vector<std::string>{};
    EXPECT_EQ(def->drags, expected);
    window->removeSubview(view);
    view->release();
  }
}

TEST_F(MatrixCellSources, KeysWhileEditingMoveTheEditorFromCellToCell) {
  auto* columns = new UColumnList(UColumnList::kMovable);
  for (int32_t i = 0; i < 3; ++i) columns->addColumn(60, "c");
  UMatrixView* view = makeList(kRowSelection, 3, columns);
  UMatrixClient* client = view->getMatrixClient();
  // Column 1 takes no editor: the move goes on past it.
  def->onClick = [&](const CellClick& click, const URectCoords& cell) {
    if (click.column == 1) return false;
    view->editCellText(cell, "x", def, 0);
    return true;
  };
  view->selectRow(0);
  view->setCursorColumn(0);
  view->setCursorRow(0);
  URect cell;
  ASSERT_TRUE(view->getCellRect(0, 0, cell));
  // Opens the first editor by hand at cell (0,0), where selection and cursor were just put,
  // because the keys below move an editor that is already open.
  view->editCellText(cell, "x", def, 0);
  struct Step {
    UKeyCode key;
    int32_t column;
    int32_t row;
  };
  // Each step starts where the last one ended. Tab goes from (0,0) past column 1 to (2,0), then
  // wraps to (0,1). Shift+Tab wraps back to (2,0), and the arrows change the row but keep column
  // 2.
  const Step steps[] = {
      {UKeyCode(0, UKeyCode::kTab, 0), 2, 0},
      {UKeyCode(0, UKeyCode::kTab, 0), 0, 1},
      {UKeyCode(0, UKeyCode::kTab, UKeyCode::kShift), 2, 0},
      {UKeyCode(0, UKeyCode::kDownArrow, 0), 2, 1},
      {UKeyCode(0, UKeyCode::kUpArrow, 0), 2, 0},
  };
  for (const Step& step : steps) {
    EXPECT_TRUE(client->keyDown(step.key));
    EXPECT_EQ(view->getCursorColumn(), step.column);
    EXPECT_EQ(view->getCursorRow(), step.row);
    EXPECT_TRUE(client->isEditing());
    // The list offers each target cell to the source as a click marked as coming from the
    // keyboard, which is how the lambda above gets to open the next editor.
    EXPECT_TRUE(def->clicks.back().byKeyboard);
    EXPECT_EQ(selectedRows(*view), std::vector<int32_t>{step.row});
  }
  // Up from the first row has nowhere to go: the cell stays and no editor is left.
  const size_t clicks = def->clicks.size();
  // The key is still consumed, though no further cell is offered to the source. The click count
  // taken before shows that.
  EXPECT_TRUE(client->keyDown(UKeyCode(0, UKeyCode::kUpArrow, 0)));
  EXPECT_EQ(def->clicks.size(), clicks);
  EXPECT_EQ(view->getCursorColumn(), 2);
  EXPECT_EQ(view->getCursorRow(), 0);
  EXPECT_FALSE(client->isEditing());
}

// Records the window actions the list sends.
class ActionWindow final : public UWindow {
 public:
  explicit ActionWindow(const URectCoords& screen) : UWindow(screen) {}
  void update(CmObject* changedObject, int32_t code) override {
    // Code 1 from a value is taken as an action and its tag recorded. Other objects fail the cast
    // and are ignored here, but every change still goes on to UWindow.
    if (auto* value = dynamic_cast<UValue*>(changedObject); value && code == 1) tags.push_back(value->getTag());
    UWindow::update(changedObject, code);
  }
  std::vector<int32_t> tags;
};

TEST_F(MatrixCellSources, DoubleClickReturnAndEscapeAreTheWindowsActions) {
  const URect screen(kLeft, kTop + 320, kLeft + 300, kTop + 500);
  auto* dialog = new ActionWindow(screen);
  const ui::Hwnd handle = ui::createWindowEx(0, "QuillmarkDocWindowClass", "", ui::WS_POPUP | ui::WS_VISIBLE, screen.left,
                                             screen.top, screen.width(), screen.height(), ui::Hwnd());
  dialog->setHandle(handle);
  def = new RecordingDef;
  // Built by hand, because this list goes into the dialog and needs kWindowActions to send its
  // actions there.
  auto* view = new UMatrixView(URect(0, 0, 300, rowHeight * 5), kRowSelection | kWindowActions, def);
  dialog->addSubview(view);
  view->setRowCount(4);
  // A screen point 20 pixels from the window's left edge and 4 pixels into row 1.
  const ui::Point row1{screen.left + 20, screen.top + rowHeight + 4};
  hl::click(row1);
  drain();
  // A single click sends no action.
  EXPECT_TRUE(dialog->tags.empty());
  hl::click(row1);
  hl::click(row1);
  drain();
  // The two quick clicks add one action, not one for each click.
  EXPECT_EQ(dialog->tags, std::vector<int32_t>{1});
  // Keys go to the view with the focus, so the client gets it before Return and Escape are
  // pressed.
  controller->setFocusView(view->getMatrixClient());
  pressKey(ui::VK_RETURN);
  hl::key(ui::VK_ESCAPE);
  drain();
  // Return sends tag 1 again, the same as a double click, and Escape sends -1.
  EXPECT_EQ(dialog->tags, (std::vector<int32_t>{1, 1, -1}));
  dialog->removeSubview(view);
  view->release();
  dialog->release();
  // The handle was kept in a local, so the native window can be destroyed after the list and the
  // dialog object are gone.
  ui::destroyWindow(handle);
}

}  // namespace
