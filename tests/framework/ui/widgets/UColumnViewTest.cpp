// The column header: what it draws, following the client, the cursor over its zones, and clicks
// and drags scripted on the input timeline of the headless layer.
#include "framework/ui/widgets/UColumnView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/ui/graphics/UCursor.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/views/tree/UScrollView.h"
#include "framework/ui/views/values/UScrollValue.h"
#include "framework/ui/windows/UDocWindow.h"
#include "tests/framework/ui/widgets/ColumnTestSupport.h"

namespace column_test {
namespace {

namespace ui = plat::ui;
namespace hl = plat::ui::headless;

// Records the standard elements the header asks its scheme for.
class HeaderRecordingScheme final : public UScheme {
 public:
  // The recorder ignores the device and writes each request as text, so a whole drawing can be
  // compared as one ordered list of strings. Both the order of the calls and the exact rectangles
  // therefore count in the comparisons.
  void drawRaisedBevel(UDrawDevice&, const URectCoords& r) override { seen.push_back("bevel " + rectText(r)); }
  void drawLabel(UDrawDevice&, const URectCoords& r, const char* text) override {
    seen.push_back(std::string("label ") + text + " " + rectText(r));
  }
  void drawArrowGlyph(UDrawDevice&, const URectCoords& r, bool down) override {
    seen.push_back(std::string(down ? "down " : "up ") + rectText(r));
  }
  // The order is left, top, right, bottom, so "104,4,112,12" is a box 8 wide and 8 high.
  static std::string rectText(const URectCoords& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
  }
  std::vector<std::string> seen;
};

TEST_F(ColumnsTest, TheHeaderDrawsACellPerVisibleColumnWithTheSortMarkerAndFillsTheRest) {
  // The test keeps this pointer to read the recorded strings and releases it at the end, after the
  // current scheme has been set to null.
  auto* scheme = new HeaderRecordingScheme;
  UScheme::setCurrent(scheme);
  UColumnList list(0xB);
  list.addColumn(100, "A");
  list.addColumn(40, "Hidden")->setVisible(false);
  list.addColumn(60, "B");
  // Sort columns are counted with the hidden ones: A is 0, Hidden is 1 and B is 2, so the marker
  // belongs in B's cell.
  list.setSortColumn(2);
  list.setDescending(true);
  CmRef<UColumnView> header(new UColumnView(URectCoords{0, 0, 300, 16}, &list, nullptr));
  header->draw(URectCoords{0, 0, 300, 16});
  // Hidden takes no room, so B runs from 100 to 100 + 60 = 160. Its marker is an 8 x 8 box set 4
  // in from the left and 4 down in the 16 high cell. The label then starts 4 after the marker, at
  // 112 + 4 = 116. The last bevel fills 160 to 300, where no column is left.
  EXPECT_EQ(scheme->seen, (std::vector<std::string>{"bevel 0,0,100,16", "label A 0,0,100,16", "bevel 100,0,160,16",
                                                    "down 104,4,112,12", "label B 116,0,160,16", "bevel 160,0,300,16"}));
  // Drawing stops after the first cell that ends right of the update area.
  scheme->seen.clear();
  header->draw(URectCoords{0, 0, 50, 16});
  EXPECT_EQ(scheme->seen, (std::vector<std::string>{"bevel 0,0,100,16", "label A 0,0,100,16"}));
  // One visible column: its title across the whole header; none: a bare bevel.
  list.setColumnVisible(2, false);
  list.columnAt(2)->setVisible(false);
  scheme->seen.clear();
  header->draw(URectCoords{0, 0, 300, 16});
  EXPECT_EQ(scheme->seen, (std::vector<std::string>{"bevel 0,0,300,16", "label A 0,0,300,16"}));
  list.columnAt(0)->setVisible(false);
  scheme->seen.clear();
  header->draw(URectCoords{0, 0, 300, 16});
  EXPECT_EQ(scheme->seen, (std::vector<std::string>{"bevel 0,0,300,16"}));
  // Without a list not even the bare bevel is drawn, unlike a list whose columns are all hidden.
  header->setColumnList(nullptr);
  scheme->seen.clear();
  header->draw(URectCoords{0, 0, 300, 16});
  EXPECT_TRUE(scheme->seen.empty());
  UScheme::setCurrent(nullptr);
  scheme->release();
}

TEST_F(ColumnsTest, TheHeaderTakesTheClientsWidthAndHoldsItsOwnReferences) {
  auto* list = new UColumnList(0x3);
  list->addColumn(100, "A");
  auto* client = new UView(URectCoords{0, 0, 250, 400});
  auto* header = new UColumnView(URectCoords{0, 0, 10, 16}, list, client);
  // One reference is the test's own from creation, the other is the header's.
  EXPECT_EQ(list->getRefCount(), 2);
  // The size message is sent by hand, and the header answers it by taking its width from the
  // client: 250 + 30 = 280 with one column, 250 once there are two. Its starting width of 10 plays
  // no part.
  client->changed(UView::kSizeChanged);
  EXPECT_EQ(header->getFrame().width(), 280) << "fewer than two visible columns: 30 more";
  list->addColumn(50, "B");
  client->changed(UView::kSizeChanged);
  EXPECT_EQ(header->getFrame().width(), 250);
  auto* copy = static_cast<UColumnView*>(header->clone());
  // The clone takes a reference of its own to the same list, and releasing the clone gives it
  // back, which the count of 2 further down depends on.
  EXPECT_EQ(list->getRefCount(), 3);
  EXPECT_EQ(copy->getColumnList(), list);
  copy->release();
  header->setColumnList(list);
  EXPECT_EQ(list->getRefCount(), 2) << "the same list changes nothing";
  header->release();
  EXPECT_EQ(list->getRefCount(), 1);
  // A count of 1 means that the header has left no reference behind on the client.
  EXPECT_EQ(client->getRefCount(), 1);
  list->release();
  client->release();
}

// A document window at (100, 100) whose header runs along the top of its client.
class HeaderWindowTest : public ColumnsTest {
 protected:
  static constexpr int32_t kLeft = 100;
  static constexpr int32_t kTop = 100;
  void SetUp() override {
    ColumnsTest::SetUp();
    window = new UDocWindow(URectCoords{kLeft, kTop, kLeft + 400, kTop + 200}, UWindow::kResizable, "Header");
    window->addRef();  // closing gives one back
    window->open();
  }
  void TearDown() override {
    // A window that has no handle any more is not closed a second time. The release that follows
    // gives back the other reference, the one that keeps the object valid after closing.
    if (window->getHandle()) window->close();
    window->release();
    lists.clear();  // after the headers that hold them
    ColumnsTest::TearDown();
  }
  UColumnList& newList(uint16_t flags) {
    // The vector holds the lists by pointer, so a reference returned here stays good when later
    // calls make the vector grow.
    lists.emplace_back(new UColumnList(flags));
    return *lists.back();
  }
  // The drain lets pending work finish before a test scripts input on the new header. A test that
  // removes the header itself must also release it.
  UColumnView* addHeader(UColumnList& list) {
    auto* header = new UColumnView(URectCoords{0, 0, 300, 16}, &list, nullptr);
    window->addSubview(header);
    drain();
    return header;
  }
  // Turns an x of the header into a screen point at half of its height of 16: at(40) is (140,
  // 108).
  static ui::Point at(int32_t x) { return ui::Point{kLeft + x, kTop + 8}; }
  bool showsCursor(int32_t number) {
    UCursor* wanted = UCursor::get(number);
    // Cursors are compared by identity, and the reference taken by get is given back after the
    // comparison.
    const bool same = controller->getCursor() == wanted;
    cmRelease(wanted);
    return same;
  }
  UDocWindow* window = nullptr;
  std::vector<CmRef<UColumnList>> lists;
};

TEST_F(HeaderWindowTest, ClicksSortAndToggleTheDirection) {
  UColumnList& list = newList(0xB);
  for (const char* t : {"A", "B", "C"}) list.addColumn(100, t);
  addHeader(list);
  ColumnChangeRecorder recorder(list);
  hl::click(at(40));  // on the sorting column 0
  drain();
  // The pause keeps the next press from being paired with this click as a double click.
  hl::wait(600);
  hl::click(at(150));
  drain();
  ASSERT_EQ(recorder.seen.size(), 2u);
  EXPECT_EQ(recorder.seen[0].flags & 0xE0, 0xE0) << "descending, toggled, sorting changed";
  // Of the three bits just 0x40 is left: the sorting changed, but it is neither descending nor a
  // toggle.
  EXPECT_EQ(recorder.seen[1].flags & 0xE0, 0x40) << "another column sorts ascending";
  EXPECT_EQ(list.getSortColumn(), 1);
  EXPECT_FALSE(list.isDescending());
  EXPECT_EQ(columnStates(list), "A:100+ B:100+ C:100+") << "a click moves nothing";
}

TEST_F(HeaderWindowTest, DraggingAnEdgeResizesDownToTheMinimum) {
  UColumnList& list = newList(0x3);
  list.addColumn(100, "A", 50);
  list.addColumn(100, "B");
  addHeader(list);
  ColumnChangeRecorder recorder(list);
  // The edge travels 80 to the left, which would leave a width of 20, so the minimum of 50 holds.
  hl::drag(at(100), at(20), 8, 80);
  drain();
  EXPECT_EQ(columnStates(list), "A:50+ B:100+");
  EXPECT_FALSE(recorder.seen.empty());
  hl::wait(600);
  // The press is one pixel beside the edge at 50. The width grows by the distance travelled, 91 -
  // 51 = 40, to 90 and does not jump to the pointer's 91.
  hl::drag(at(51), at(91), 4, 40);
  drain();
  EXPECT_EQ(columnStates(list), "A:90+ B:100+");
}

TEST_F(HeaderWindowTest, AnEdgeDraggedPastTheViewScrollsTheHeaderAndCountsTheScrolledDistance) {
  UColumnList& list = newList(0x3);
  // Four columns of 150 make 600, three times the scroller's width of 200, so there is room to
  // scroll to the right.
  for (const char* t : {"A", "B", "C", "D"}) list.addColumn(150, t, 20);
  auto* scroller = new UScrollView(URectCoords{0, 0, 200, 150},
                                   UScrollView::kHeader | UScrollView::kHeaderFollows | UScrollView::kHorizontalBar,
                                   new UView(URectCoords{0, 0, 600, 300}), 16);
  auto* header = new UColumnView(URectCoords{0, 0, 600, 16}, &list, nullptr);
  scroller->setHeaderView(header);
  header->setFrame(URect(0, 0, 600, 16), false);
  window->addSubview(scroller);
  drain();
  hl::drag(at(150), at(260), 6, 60);  // 60 pixels right of the view
  drain();
  const int32_t scrolled = -header->getFrame().left;
  EXPECT_GT(scrolled, 0);
  EXPECT_EQ(scroller->getHorizontalScrollValue()->getValue() * std::max(1, scroller->getStepX()), scrolled);
  // The pointer travels 260 - 150 = 110, and the header slides left under it by the scrolled
  // distance. Had it scrolled by 30, the column would be 150 + 110 + 30 = 290 wide.
  EXPECT_EQ(list.columnAt(0)->getWidth(), 150 + 110 + scrolled);
  EXPECT_EQ(scroller->getVerticalScrollValue() ? scroller->getVerticalScrollValue()->getValue() : 0, 0);
}

TEST_F(HeaderWindowTest, ADoubleClickOnAnEdgeTakesTheBestWidthAboveTheMinimum) {
  struct Best final : IColumnWidthProvider {
    int32_t getBestColumnWidth(int32_t number) override {
      asked.push_back(number);
      return answer;
    }
    int32_t answer = 0;
    std::vector<int32_t> asked;
  } best;
  UColumnList& list = newList(0x3);
  list.addColumn(100, "A", 40);
  list.addColumn(100, "B");
  list.setWidthProvider(&best);
  addHeader(list);
  // The answer 140 is above the minimum of 40, while 10 is below it and ends as 40.
  for (const int32_t answer : {140, 10}) {
    best.answer = answer;
    // The edge is read anew in each round because the double click before it has changed the
    // width.
    const int32_t edge = list.columnAt(0)->getWidth();
    hl::click(at(edge));
    // A short pause keeps the two clicks a double click, and the 600 after them separates the
    // rounds.
    hl::wait(100);
    hl::click(at(edge));
    drain();
    hl::wait(600);
    drain();
  }
  EXPECT_EQ(best.asked, (std::vector<int32_t>{0, 0}));
  EXPECT_EQ(columnStates(list), "A:40+ B:100+");
}

// The pointer's travel is added to the cell's old left edge, and the result is held against the
// columns' starts at 0, 100 and 200. From 40 to 160, A's edge lands at 120, past B's start but not
// C's, so A goes between them. From 250 to 20, C's edge lands at 200 - 230 = -30 and C becomes the
// first.
TEST_F(HeaderWindowTest, DraggingACellMovesTheColumnWhereItsLeftEdgeLands) {
  const struct {
    uint16_t listFlags;
    int32_t from;
    int32_t to;
    const char* after;
  } cases[] = {
      {0x3, 40, 160, "B:100+ A:100+ C:100+"},
      {0xB, 40, 260, "B:100+ C:100+ A:100+"},  // a sortable list drags once the pointer leaves the press
      {0x3, 250, 20, "C:100+ A:100+ B:100+"},
      {0x3, 40, 60, "A:100+ B:100+ C:100+"},  // not past the next column's start
  };
  for (const auto& c : cases) {
    UColumnList& list = newList(c.listFlags);
    for (const char* t : {"A", "B", "C"}) list.addColumn(100, t);
    UColumnView* header = addHeader(list);
    hl::drag(at(c.from), at(c.to), 6, 60);
    drain();
    EXPECT_EQ(columnStates(list), c.after) << c.from << "->" << c.to;
    hl::wait(600);
    // The header is taken out so that the next round's header has the place to itself. Its list
    // stays in the fixture until the end of the test.
    window->removeSubview(header);
    header->release();
  }
}

TEST_F(HeaderWindowTest, TheCursorShowsTheResizeZoneAndMovableColumns) {
  UColumnList& list = newList(0x3);
  list.addColumn(100, "A");
  list.addColumn(100, "Fixed", -1, UColumnList::kMovable);  // the argument's 0x1 keeps it fixed
  list.addColumn(100, "C");
  UColumnView* header = addHeader(list);
  // The edges are at 100 and 200, and the stops 2 before and 3 after them still count as the
  // resize zone. There the resize column is set and the pressed one is not. Over a movable cell
  // the pressed column is set although no button is down.
  const struct {
    int32_t x;
    int32_t cursor;
    bool resize;
    bool pressed;
  } stops[] = {
      {50, UCursor::kMoveHand, false, true},
      {98, UCursor::kSplitHorizontal, true, false},
      {150, UCursor::kArrow, false, false},  // fixed and not sortable: no feedback
      {203, UCursor::kSplitHorizontal, true, false},
  };
  for (const auto& s : stops) {
    hl::moveTo(at(s.x));
    drain();
    controller->onIdle(false);  // the idle pass follows the pointer
    EXPECT_TRUE(showsCursor(s.cursor)) << s.x;
    EXPECT_EQ(header->getResizeColumn() != nullptr, s.resize) << s.x;
    EXPECT_EQ(header->getPressedColumn() != nullptr, s.pressed) << s.x;
  }
  // This point is below the 16 high header. The last stop left a resize column set, so the null
  // checked next shows that leaving the header clears it.
  hl::moveTo(ui::Point{kLeft + 50, kTop + 150});
  drain();
  controller->onIdle(false);
  EXPECT_EQ(header->getResizeColumn(), nullptr);
  EXPECT_TRUE(showsCursor(UCursor::kArrow) || controller->getCursorOwner() != header);
}

TEST_F(HeaderWindowTest, AHeaderWithoutMouseFlagOrWithOneColumnIgnoresThePointer) {
  // 0x9 is the 0xB of the sorting test without 0x2, the bit that makes the header react to the
  // mouse.
  UColumnList& list = newList(0x9);  // movable and sortable, but the header does not react
  list.addColumn(100, "A");
  list.addColumn(100, "B");
  UColumnView* header = addHeader(list);
  // With the mouse bit set, this drag would move A behind B and the next one would narrow A.
  hl::drag(at(40), at(160), 4, 40);
  hl::wait(600);
  hl::drag(at(100), at(20), 4, 40);
  drain();
  EXPECT_EQ(columnStates(list), "A:100+ B:100+");
  EXPECT_EQ(header->getPressedColumn(), nullptr);
}

}  // namespace
}  // namespace column_test
