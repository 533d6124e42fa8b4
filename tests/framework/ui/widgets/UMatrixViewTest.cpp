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
#include "framework/ui/views/controls/UTextEdit.h"
#include "framework/ui/widgets/UColumnView.h"
#include "tests/framework/ui/widgets/MatrixTestSupport.h"

namespace {

using namespace matrix_test;
using namespace matrix_style;

class MatrixViews : public MatrixFixture {};

TEST_F(MatrixViews, WithoutAColumnListTheListHasOneColumnOfWidth100AndNumber0) {
  UMatrixView* view = makeList(0, 3);
  ASSERT_NE(view->getColumnList(), nullptr);
  EXPECT_EQ(view->getColumnCount(), 1);
  UColumn* column = view->getColumnList()->columnAtVisibleIndex(0);
  ASSERT_NE(column, nullptr);
  EXPECT_EQ(column->getWidth(), 100);
  EXPECT_EQ(column->getNumber(), 0);
  // The single column stretches: a click far right of 100 pixels still hits it.
  int32_t c = -1;
  int32_t r = -1;
  EXPECT_TRUE(view->cellAtPoint(UPointCoords{250, rowHeight + 3}, c, r));
  EXPECT_EQ(c, 0);
  EXPECT_EQ(r, 1);
  EXPECT_FALSE(view->cellAtPoint(UPointCoords{20, rowHeight * 3 + 3}, c, r));
}

TEST_F(MatrixViews, AFullDrawVisitsOnlyTheRowsThatMeetTheUpdateArea) {
  UMatrixView* view = makeList(0, 20);
  def->drawLog.clear();
  // Rows 0 and 1 end above y 40; rows 2-4 meet 40..72; row 5 starts at 80.
  view->getMatrixClient()->draw(URect(0, 40, 300, 72));
  EXPECT_EQ(def->drawLog, "begin next next cell(0,2) next cell(0,3) next cell(0,4) next end");
}

TEST_F(MatrixViews, AKeptSelectionFollowsTheRowCount) {
  UMatrixView* view = makeList(kRowSelection | kKeepSelection, 0);
  EXPECT_EQ(selectedRows(*view), std::vector<int32_t>{});
  view->setRowCount(5);
  EXPECT_EQ(selectedRows(*view), std::vector<int32_t>{0});
  view->deselectAll();
  view->selectRow(3);
  view->setRowCount(2);
  EXPECT_EQ(selectedRows(*view), std::vector<int32_t>{1});
  // Without the style nothing is chosen for the list.
  UMatrixView* plain = makeList(kRowSelection, 0);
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
  const Case cases[] = {
      {true, false, 0, focus},
      {true, true, 0, UColor::named(UColor::kRed).toRgb()},
      {false, false, kCursorUnfocused, UColor::named(UColor::kGreen).toRgb()},
  };
  for (const Case& c : cases) {
    UMatrixView* view = makeList(kCellCursor | c.extraStyle, 4);
    UMatrixClient* client = view->getMatrixClient();
    client->setListColor(UMatrixClient::kCursorFocused, c.focusEqualsSelect ? client->getListColor(UMatrixClient::kSelectFill)
                                                                          : UColor(focus));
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
  columns->setSortColumn(1);
  UMatrixView* view = makeList(0, 4, columns, matrix_draw::kShadeOddRows | matrix_draw::kSortColumnText | matrix_draw::kBoldColumn0);
  UMatrixClient* client = view->getMatrixClient();
  client->setListColor(UMatrixClient::kOddRow, UColor(0x123456u));
  client->setListColor(UMatrixClient::kOtherColumnText, UColor(0x010203u));
  client->setListColor(UMatrixClient::kText, UColor(0x040506u));
  view->selectRow(2);
  def->cells.clear();
  view->invalidateAll();
  const ui::Surface s = paint();
  EXPECT_EQ(s.rgbAt(200, rowHeight * 1 + 4) & 0xFFFFFF, 0x123456u);
  EXPECT_EQ(s.rgbAt(200, rowHeight * 3 + 4) & 0xFFFFFF, 0x123456u);
  EXPECT_EQ(s.rgbAt(200, rowHeight * 0 + 4) & 0xFFFFFF, client->getListColor(UMatrixClient::kBack).toRgb());
  const uint32_t selectedText = client->getListColor(UMatrixClient::kSelectText).toRgb();
  ASSERT_EQ(def->cells.size(), 12u);
  for (const DrawnCell& cell : def->cells) {
    const uint32_t expected = cell.row == 2 ? selectedText : cell.column == 1 ? 0x040506u : 0x010203u;
    EXPECT_EQ(cell.textRgb, expected) << cell.column << "," << cell.row;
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
  below.setObject("Where", new UPoint(10, rowHeight * 5), true);
  EXPECT_EQ(client->handleMessage(below), 0);
  EXPECT_TRUE(def->messages.empty());

  FMessage on("ContextMenu");
  on.setObject("Where", new UPoint(60, rowHeight * 2 + 5), true);
  EXPECT_EQ(client->handleMessage(on), 1);
  ASSERT_TRUE(def->lastMessage);
  EXPECT_EQ(def->lastMessage->getInt("Column"), 1);
  EXPECT_EQ(def->lastMessage->getInt("Row"), 2);
  auto* point = dynamic_cast<UPoint*>(def->lastMessage->getObject("CellPoint"));
  auto* rect = dynamic_cast<URect*>(def->lastMessage->getObject("CellRect"));
  ASSERT_TRUE(point && rect);
  EXPECT_EQ(point->x, 10);
  EXPECT_EQ(point->y, 5);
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
  view->editCellText(cell, "Bass", nullptr, 0);
  UView* editor = view->getEditControl();
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(editor->isKindOf("UTextEdit"));
  EXPECT_EQ(controller->getFocusView(), editor);
  EXPECT_TRUE(view->getMatrixClient()->isEditing());
  // The editor announces its end: the client only posts itself the reset.
  editor->changed(UView::kChanged);
  EXPECT_EQ(view->getEditControl(), editor);
  EXPECT_TRUE(FMessenger::instance->hasPending(static_cast<CmObject*>(view->getMatrixClient())));
  controller->onIdle(false);
  EXPECT_EQ(view->getEditControl(), nullptr);
  EXPECT_FALSE(view->getMatrixClient()->isEditing());
  // A size change of the editor is no end.
  view->editCellText(cell, "Bell", nullptr, 0);
  view->getEditControl()->changed(UView::kSizeChanged);
  controller->onIdle(false);
  EXPECT_NE(view->getEditControl(), nullptr);
}

TEST_F(MatrixViews, AListThatGoesCancelsTheResetStillQueuedForIt) {
  UMatrixView* view = makeList(kRowSelection, 3);
  view->editCellText(URect(0, 0, 100, rowHeight), "x", nullptr, 0);
  view->getEditControl()->changed(UView::kChanged);
  UMatrixClient* client = view->getMatrixClient();
  ASSERT_TRUE(FMessenger::instance->hasPending(static_cast<CmObject*>(client)));
  window->removeSubview(view);
  view->release();
  EXPECT_FALSE(FMessenger::instance->hasPending(static_cast<CmObject*>(client)));
  controller->onIdle(false);  // would reach a freed client otherwise
}

TEST_F(MatrixViews, ADragImageOf25SelectedRowsIs20RowsHigh) {
  UMatrixView* view = makeList(kRowSelection, 30);
  EXPECT_EQ(view->createDragImage(), nullptr);
  for (int32_t r = 2; r < 27; ++r) view->selectRow(r);
  def->cells.clear();
  UDIBitmap* image = view->createDragImage();
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->getHeight(), rowHeight * 20);
  EXPECT_EQ(image->getWidth(), view->getWidth());
  ASSERT_EQ(def->cells.size(), 20u);
  EXPECT_EQ(def->cells.front().row, 2);
  EXPECT_EQ(def->cells.back().row, 21);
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
  EXPECT_EQ(view->getClient()->getFrame().top, header->getHeight());
  EXPECT_EQ(view->getMatrixClient()->getWidth(), 300);
  // A column grows past the view: the client takes the columns' width.
  columns->setColumnWidth(1, 400);
  EXPECT_EQ(view->getMatrixClient()->getWidth(), 520);
  // A new list reaches the header too; the old one no longer moves the client.
  auto* other = new UColumnList(UColumnList::kMovable);
  other->addColumn(50, "x");
  columns->addRef();
  view->setColumnList(other);
  EXPECT_EQ(header->getColumnList(), other);
  EXPECT_EQ(view->getMatrixClient()->getWidth(), 300);
  columns->setColumnWidth(1, 700);
  EXPECT_EQ(view->getMatrixClient()->getWidth(), 300);
  columns->release();
}

TEST_F(MatrixViews, SkinStyleWordsSetTheListsBits) {
  EXPECT_EQ(styleBitsOf(kMatrixStyleWords, kMatrixStyleWordCount, "vscroll select exclusive"),
            UScrollView::kVerticalBar | kRowSelection | kSingleSelection);
  EXPECT_EQ(styleBitsOf(kMatrixStyleWords, kMatrixStyleWordCount, "title,hlines|vlines close selectAlways"),
            UScrollView::kHeader | kHorizontalLines | kVerticalLines | kWindowActions | kKeepSelection);
  // Bits without a word, and words of no list, add nothing.
  EXPECT_EQ(styleBitsOf(kMatrixStyleWords, kMatrixStyleWordCount, "cursor typeahead"), 0u);
}

}  // namespace
