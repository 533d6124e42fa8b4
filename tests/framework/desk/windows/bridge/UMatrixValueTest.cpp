// A component's table: the value's matrix face over a list view, and the cell source that asks
// the component for every cell by row and column name, draws it and edits it.
#include "framework/desk/windows/bridge/UMatrixValue.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/FHostClassEntry.h"
#include "framework/ui/windows/controls/UScrollBar.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "framework/ui/widgets/UColumnList.h"
#include "framework/ui/widgets/UMatrixView.h"
#include "framework/ui/windows/UDocWindow.h"
#include "tests/framework/ui/graphics/RecordingDrawDevice.h"
#include "tests/framework/ui/windows/NativeWindowFixture.h"
#include "tests/framework/desk/windows/bridge/FakeComponent.h"

namespace {

using bridge_test::ForeignObject;
using native_window_test::NativeWindowTest;

// The component's cells: texts and flags by (row, column), and every question it was asked.
class FakeCells : public ForeignObject<IPluginMatrixData> {
 public:
  // Answers only IUnknown. The result pointer is cleared on refusal, and a reference is added only
  // when the query succeeds.
  HRESULT queryInterface(const GUID& iid, void** object) override {
    *object = isEqualGUID(iid, IID_IUnknown) ? this : nullptr;
    if (!*object) return E_NOINTERFACE;
    ++refs;
    return S_OK;
  }
  // The text handed out points into `texts`, so it is good only while that entry stays unchanged.
  // A cell without an entry gives a null text and S_FALSE.
  HRESULT getText(int32_t row, const char* column, const char** text) override {
    asked.push_back("text " + std::to_string(row) + " " + column);
    const auto it = texts.find({row, column});
    *text = it == texts.end() ? nullptr : it->second.c_str();
    return it == texts.end() ? S_FALSE : S_OK;
  }
  // The text is only noted and not put into `texts`, so a later getText still gives the old one.
  HRESULT setText(int32_t row, const char* column, const char* text) override {
    written.push_back(std::to_string(row) + " " + column + " " + text);
    return S_OK;
  }
  HRESULT getFlag(int32_t row, const char* column, bool* flag) override {
    asked.push_back("flag " + std::to_string(row) + " " + column);
    *flag = flags[{row, column}];
    return S_OK;
  }
  HRESULT setFlag(int32_t row, const char* column, bool flag) override {
    flags[{row, column}] = flag;
    return S_OK;
  }
  int32_t count(const std::string& prefix) const {
    int32_t n = 0;
    // rfind with position 0 looks only at the start of the text, so this counts entries that begin
    // with the prefix. "flag 1 On" counts every question for that cell, but would count a column
    // named "Only" too.
    for (const std::string& a : asked) n += a.rfind(prefix, 0) == 0;
    return n;
  }
  std::map<std::pair<int32_t, std::string>, std::string> texts;
  std::map<std::pair<int32_t, std::string>, bool> flags;
  std::vector<std::string> asked;
  std::vector<std::string> written;
};

// A list that notes where it was asked to scroll and what it redrew.
class SpyList final : public UMatrixView {
 public:
  using UMatrixView::UMatrixView;
  // The request is noted and then passed on, so the list behaves as usual. The same holds for
  // redrawRow below.
  void scrollCellVisible(int32_t visibleIndex, int32_t row) override {
    scrolled.emplace_back(visibleIndex, row);
    UMatrixView::scrollCellVisible(visibleIndex, row);
  }
  void redrawRow(int32_t row) override {
    redrawn.push_back(row);
    UMatrixView::redrawRow(row);
  }
  std::vector<std::pair<int32_t, int32_t>> scrolled;
  std::vector<int32_t> redrawn;
};

class PluginTables : public NativeWindowTest {
 protected:
  void SetUp() override {
    NativeWindowTest::SetUp();
    UScrollBar::registerControlKind();
    // The row height comes from the current scheme, so the list and the cell rectangles in the
    // tests follow it; the member's 16 is just a start value.
    rowHeight = UScheme::getCurrent()->getMetric(UScheme::kListRowHeight);
    window = new UDocWindow(URectCoords{100, 100, 500, 400}, 0, "Table");
    ASSERT_TRUE(window->open());
    value = new UMatrixValue;
    // The face is part of the value and is not released by itself. It must not be used after the
    // value is given back in TearDown.
    matrix = value->matrixFace();
  }
  void TearDown() override {
    // The list in the window uses the value's cell source, so the window closes and the queue is
    // emptied before the value loses the fixture's reference.
    if (window) window->close();
    drain();
    value->release();
    NativeWindowTest::TearDown();
  }
  // The skin's part: the columns, then a list over the value's cell source.
  SpyList* makeList(std::vector<std::pair<const char*, int32_t>> columns, int32_t rows) {
    auto* list = new UColumnList;
    // Each column goes into the cell source and into the list's columns in the same order, so an
    // index means the same column in both. The cell source asks the component by that column's
    // name.
    for (const auto& [name, type] : columns) {
      value->getDef()->addColumn(name, type, 0, nullptr);
      list->addColumn(100, name);
    }
    // The count is set while there is no list yet; the list takes it over when it is made. The
    // component's data follows only once the list is in the window.
    matrix->setRowCount(rows);
    value->getDef()->addRef();  // the list's reference
    auto* view = new SpyList(URectCoords{0, 0, 300, rowHeight * 5}, 0, value->getDef(), list);
    window->addSubview(view);
    matrix->setData(&cells);
    drain();
    return view;
  }
  // The screen point in the middle of a cell as shown now (the list has a header).
  ui::Point cellPoint(const UMatrixView& view, int32_t column, int32_t row) const {
    // The rectangle is in the coordinates of the inner area that shows the cells, so that area has
    // to do the conversion to the screen. The outer view would miss the header.
    URect cell;
    view.getCellRect(column, row, cell);
    UPointCoords p{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
    view.getMatrixClient()->localToScreen(p);
    return ui::Point{p.x, p.y};
  }

  FakeCells cells;
  UDocWindow* window = nullptr;
  UMatrixValue* value = nullptr;
  IPluginMatrix* matrix = nullptr;
  int32_t rowHeight = 16;
};

TEST_F(PluginTables, TheRowCountItKeepsRedrawsEveryRowAndKeepsTheSelectionAnotherChangesIt) {
  SpyList* view = makeList({{"Name", UPlugColDef::kText}}, 4);
  EXPECT_EQ(view->getRowCount(), 4) << "the list takes the count the cell source holds";
  EXPECT_EQ(matrix->getRowCount(), 4);
  // Selecting a row through the face also sets the value, which reads 2 below; value->setValue(5)
  // at the end of the test goes the other way and selects a row.
  matrix->selectRow(2);
  // Forgets the redraws so far, so that the single -1 found below, which stands for all rows,
  // comes from setting the same count again.
  view->redrawn.clear();
  matrix->setRowCount(4);
  EXPECT_EQ(view->redrawn, std::vector<int32_t>{-1});
  EXPECT_TRUE(matrix->isRowSelected(2));
  EXPECT_EQ(matrix->getSelectedRow(), 2);
  EXPECT_EQ(value->getValue(), 2);
  matrix->setRowCount(7);
  EXPECT_EQ(view->getRowCount(), 7);
  // Rows count from 0, so 7 rows give 6 as the largest value.
  EXPECT_EQ(value->getMax(), 6);

  // -1 stands for all rows, both here and in deselectRow. With nothing selected, getSelectedRow
  // answers -1 as well.
  matrix->selectRow(-1);
  for (int32_t row = 0; row < 7; ++row) EXPECT_TRUE(matrix->isRowSelected(row)) << row;
  matrix->deselectRow(-1);
  for (int32_t row = 0; row < 7; ++row) EXPECT_FALSE(matrix->isRowSelected(row)) << row;
  EXPECT_EQ(matrix->getSelectedRow(), -1);
  value->setValue(5);
  EXPECT_TRUE(matrix->isRowSelected(5));
}

TEST_F(PluginTables, WithoutAListTheFaceAnswersItsNeutralResults) {
  EXPECT_EQ(matrix->setRowCount(3), S_OK);
  EXPECT_EQ(matrix->getRowCount(), 3) << "the cell source's own count";
  EXPECT_FALSE(matrix->isRowSelected(0));
  EXPECT_EQ(matrix->getSelectedRow(), -1);
  EXPECT_EQ(value->getValue(), 0);
  // Both requests answer S_OK although there is no list to carry them out, so the result does not
  // tell whether a row was selected or scrolled to.
  EXPECT_EQ(matrix->selectRow(1), S_OK);
  EXPECT_EQ(matrix->makeCellVisible("x", 1), S_OK);
  // The value is made by id (once the load's registrations ran) and answers its matrix face.
  runDeferredRegistrations();
  IUnknown* made = createInstanceForUid(IID_IMatrixValue);
  ASSERT_NE(made, nullptr);
  // The query gives a counted reference, so the face and the made value are released separately.
  IPluginMatrix* face = bridge::queryFace<IPluginMatrix>(made, IID_IPluginMatrix);
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(face->getRowCount(), 0);
  face->release();
  made->release();
}

TEST_F(PluginTables, MakeCellVisibleScrollsToTheNamedColumnAndToColumnZeroForAnUnknownName) {
  SpyList* view = makeList({{"A", UPlugColDef::kText}, {"B", UPlugColDef::kText}}, 20);
  matrix->makeCellVisible("B", 15);
  // An unknown column does not cancel the request: the row is still scrolled to, with column 0 in
  // place of the missing one.
  matrix->makeCellVisible("Nope", 3);
  EXPECT_EQ(view->scrolled, (std::vector<std::pair<int32_t, int32_t>>{{1, 15}, {0, 3}}));
}

TEST_F(PluginTables, TextCellsEditOnlyWhenEditableAndWithTheDoubleClickFlagOnlyOnADoubleClick) {
  SpyList* view = makeList({{"Fixed", UPlugColDef::kText},
                            {"Free", UPlugColDef::kText | UPlugColDef::kEditable},
                            {"Careful", UPlugColDef::kText | UPlugColDef::kEditable | UPlugColDef::kDoubleClickEdits}},
                           3);
  // Only row 1 gets texts; the clicks and the edits below all go to that row.
  for (const char* column : {"Fixed", "Free", "Careful"}) cells.texts[{1, column}] = std::string("old ") + column;
  UPlugMatrixDef* def = value->getDef();
  const URect r(0, 0, 100, rowHeight);
  // The arguments are the cell's rectangle, the column, the row and whether it was a double click.
  // Columns 0, 1 and 2 are Fixed, Free and Careful.
  EXPECT_FALSE(def->clickCell(r, 0, 1, false)) << "not editable";
  EXPECT_EQ(view->getEditControl(), nullptr);
  EXPECT_FALSE(def->clickCell(r, 2, 1, false)) << "a single click";
  EXPECT_EQ(view->getEditControl(), nullptr);
  EXPECT_TRUE(def->clickCell(r, 1, 1, false));
  EXPECT_NE(view->getEditControl(), nullptr);
  // Ends the edit in column Free. Otherwise its control would still be there below, and the double
  // click check would pass without a new edit.
  view->getMatrixClient()->endEditing();

  // These clicks go through the window, so the list itself has to find the cell and recognize two
  // clicks 50 ms apart as a double click.
  hl::click(cellPoint(*view, 2, 1));
  hl::wait(50);
  hl::click(cellPoint(*view, 2, 1));
  drain();
  ASSERT_NE(view->getEditControl(), nullptr) << "a double click edits";

  // The editor's text goes to the component's cell.
  auto* typed = new UStringValue("new text");
  // update gets only the value, so the cell comes from the edit begun by the double click: row 1,
  // column Careful.
  def->update(typed, 1);
  EXPECT_EQ(cells.written, std::vector<std::string>{"1 Careful new text"});
  auto* number = new UIntValue(0, 3);
  def->update(number, 1);
  EXPECT_EQ(cells.written.size(), 1u) << "only the editor's text value counts";
  typed->release();
  number->release();
}

TEST_F(PluginTables, ACheckBoxColumnTogglesTheComponentsFlagAndAsksAgainWhenItRedraws) {
  SpyList* view = makeList({{"On", UPlugColDef::kCheckBox | UPlugColDef::kEditable}, {"Seen", UPlugColDef::kCheckBox}}, 3);
  // Paints now, so the drawing has already asked for the flags when the count is taken.
  ui::updateWindow(window->getHandle());
  const int32_t before = cells.count("flag 1 On");
  EXPECT_GT(before, 0) << "drawn from the component's flag";
  hl::click(cellPoint(*view, 0, 1));
  drain();
  EXPECT_TRUE((cells.flags[{1, "On"}]));
  ui::updateWindow(window->getHandle());
  // The toggle has to read the flag once in order to turn it round. More than one new question
  // means that the redraw asked again and did not use a remembered state.
  EXPECT_GT(cells.count("flag 1 On"), before + 1) << "asked when toggled and again for the redraw";
  hl::click(cellPoint(*view, 1, 1));
  drain();
  EXPECT_FALSE((cells.flags[{1, "Seen"}])) << "a column without the editable flag";
}

TEST_F(PluginTables, CellsDrawTheComponentsTextsRowNumbersAndFlagsThroughThePort) {
  makeList({{"Name", UPlugColDef::kText}, {"No", UPlugColDef::kRowNumber}, {"Mark", UPlugColDef::kMark}}, 2);
  // The text is set after the list was made, which works because the component is asked anew each
  // time a cell is drawn.
  cells.texts[{0, "Name"}] = "Kick";
  UPlugMatrixDef* def = value->getDef();
  graphics_test::RecordingDrawDevice device;
  const URect cell(0, 0, 100, 16);
  EXPECT_TRUE(def->drawCell(device, cell, 0, 0));
  EXPECT_FALSE(def->drawCell(device, cell, 0, 1)) << "no text for that row";
  EXPECT_FALSE(def->drawCell(device, cell, 1, 0)) << "a row number answers false";
  EXPECT_FALSE(def->drawCell(device, cell, 7, 0)) << "no such column";
  std::string drawn;
  // Joins the recorded calls into one text, so that a drawn string can be searched for in its
  // quotes and the whole list appears if a check fails.
  for (const std::string& call : device.calls) drawn += call + "\n";
  EXPECT_NE(drawn.find("'Kick'"), std::string::npos) << drawn;
  EXPECT_NE(drawn.find("'1'"), std::string::npos) << "row 0 is numbered 1\n" << drawn;
  // Drops the calls for the text and the row number, so the two checks that follow see only the
  // mark.
  device.clear();
  cells.flags[std::make_pair(0, std::string("Mark"))] = false;
  // The answer is true whether the flag is set or clear; only the recorded calls show whether a
  // mark was drawn.
  EXPECT_TRUE(def->drawCell(device, cell, 2, 0));
  EXPECT_TRUE(device.calls.empty()) << "no mark for a clear flag";
  cells.flags[std::make_pair(0, std::string("Mark"))] = true;
  EXPECT_TRUE(def->drawCell(device, cell, 2, 0));
  EXPECT_FALSE(device.calls.empty());
  // The cell that drew "Kick" before now answers false, so the cell source keeps no text of its
  // own once the component is gone.
  matrix->setData(nullptr);
  EXPECT_FALSE(def->drawCell(device, cell, 0, 0)) << "without a data source";
}

}  // namespace
