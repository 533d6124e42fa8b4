// Rows and columns: stacking with margins, spacing and a fixed step, spreading, wrapping in
// both flows, hiding what does not fit, common cross sizes, grids, resizing around the content
// and following their own size changes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/ui/views/tree/URowColumn.h"
#include "tests/framework/ui/views/ViewsFixture.h"

namespace views_test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

class RowColumnTest : public ViewTest {
 protected:
  // A container added to the window, borrowed.
  URowColumn* makeContainer(const URectCoords& frame, int32_t flags) {
    auto* c = new URowColumn(frame, flags);
    window->addSubview(c);
    return c;
  }
  // Adding the view already lays out the container, so tests can read frames straight afterwards
  // unless the layout is suspended. The container owns the view; the pointer returned is borrowed.
  static UView* child(URowColumn* c, int32_t width, int32_t height) {
    auto* v = new UView(URectCoords{0, 0, width, height});
    c->addSubview(v);
    return v;
  }
  // Frames as "left top right bottom" in child order, relative to the container.
  static std::vector<std::string> frames(const UView* c) {
    std::vector<std::string> out;
    for (UView* v : c->getSubviews()) out.push_back(text(v->getFrame()));
    return out;
  }
  static std::vector<bool> shown(const UView* c) {
    std::vector<bool> out;
    for (UView* v : c->getSubviews()) out.push_back((v->getFlags() & UView::kVisible) != 0);
    return out;
  }
};

TEST_F(RowColumnTest, AColumnStacksWithMarginsAndSpacingAndGrowsAroundIt) {
  URowColumn* c = makeContainer({10, 10, 50, 50}, 0);
  // The arguments are the x and y margins, then the x and y spacing. Children start at 3, 4, and
  // each top is the previous bottom plus 2: 14 gives 16 and 36 gives 38. The margin counts again
  // on the far side when the column sizes itself.
  c->setMargins(3, 4, 0, 2);
  child(c, 20, 10);
  child(c, 20, 20);
  child(c, 30, 30);
  EXPECT_THAT(frames(c), ElementsAre("3 4 23 14", "3 16 23 36", "3 38 33 68"));
  EXPECT_EQ(text(c->getFrame()), "10 10 46 82");  // 68 + 4 high, 33 + 3 wide
}

TEST_F(RowColumnTest, AFixedStepPlacesChildrenWhateverTheirWidths) {
  URowColumn* c = makeContainer({0, 0, 10, 10}, URowColumnLayout::kRow);
  // The step replaces the width of each child: 50 plus the spacing of 5 puts them at 7, 62 and
  // 117. The child that is 80 wide keeps its width and so overlaps the next.
  c->getLayout().itemSize = 50;
  c->setMargins(7, 0, 5, 0);
  for (int32_t width : {10, 80, 30}) child(c, width, 10);
  EXPECT_THAT(frames(c), ElementsAre("7 0 17 10", "62 0 142 10", "117 0 147 10"));
}

TEST_F(RowColumnTest, StackingSkipsAnEmptyChildButSpreadingGivesItASlot) {
  URowColumn* stack = makeContainer({0, 0, 10, 10}, URowColumnLayout::kRow);
  child(stack, 20, 10);
  // Zero width makes it empty. Stacking neither moves it nor leaves room for it, so the third
  // child follows the first at 20.
  auto* empty = new UView(URectCoords{50, 50, 50, 60});
  stack->addSubview(empty);
  child(stack, 30, 10);
  EXPECT_THAT(frames(stack), ElementsAre("0 0 20 10", "50 50 50 60", "20 0 50 10"));

  URowColumn* spread = makeContainer({0, 0, 100, 40}, URowColumnLayout::kRow | URowColumnLayout::kSpread);
  // The margin narrows the area being shared, but the spacing of 5 leaves no gaps between the
  // slots, as the frames below show.
  spread->getLayout().setMarginAndSpacing(5, 5);
  child(spread, 20, 10);
  spread->addSubview(new UView(URectCoords{}));
  child(spread, 30, 10);
  // 90 inner pixels in thirds of 30, truncated; the cross edges are the inner rectangle's.
  EXPECT_THAT(frames(spread), ElementsAre("5 5 35 35", "35 5 65 35", "65 5 95 35"));
  EXPECT_EQ(text(spread->getFrame()), "0 0 100 40");  // a spread keeps its size
}

TEST_F(RowColumnTest, SpreadingAColumnTruncatesUnevenShares) {
  URowColumn* c = makeContainer({0, 0, 20, 100}, URowColumnLayout::kSpread);
  for (int i = 0; i < 3; ++i) child(c, 5, 5);
  // Each edge is a truncated share of the whole length, 100/3 to 33 and 200/3 to 66, rather than a
  // sum of truncated sizes. The last child therefore ends at 100 and not at 99, and takes the odd
  // pixel.
  EXPECT_THAT(frames(c), ElementsAre("0 0 20 33", "0 33 20 66", "0 66 20 100"));
  c->setFrame(URectCoords{0, 0, 20, 10}, false);  // a spread follows its own size
  EXPECT_THAT(frames(c), ElementsAre("0 0 20 3", "0 3 20 6", "0 6 20 10"));
}

// The row is 100 wide. The first child ends at 120 and the third at 110, both past the edge, while
// the second ends at 90 and fits. The first is spared unless kHideFirst is set.
TEST_F(RowColumnTest, HidingOverflowSparesTheFirstChildUnlessAsked) {
  const struct {
    int32_t extra;
    std::vector<bool> visible;
  } cases[] = {
      {0, {true, true, false}},
      {URowColumnLayout::kHideFirst, {false, true, false}},
  };
  for (const auto& c : cases) {
    URowColumn* row = makeContainer({0, 0, 100, 20}, URowColumnLayout::kRow | URowColumnLayout::kHideOverflow | c.extra);
    // Suspended so that adding children does not arrange or hide anything. The frames are then set
    // by hand, and the hiding step runs alone on known positions.
    row->getLayout().suspended = 1;
    child(row, 120, 10);  // wider than the row on its own
    child(row, 50, 10);
    child(row, 20, 10);
    row->getLayout().suspended = 0;
    // A direct setFrame on a child does not make the row lay out again, so these positions stay
    // until hideOverflow reads them.
    row->getSubviews()[1]->setFrame(URectCoords{40, 0, 90, 10}, false);
    row->getSubviews()[2]->setFrame(URectCoords{90, 0, 110, 10}, false);
    row->getLayout().hideOverflow(*row);
    EXPECT_EQ(shown(row), c.visible) << c.extra;
    EXPECT_EQ(text(row->getFrame()), "0 0 100 20");
    // Empties the window so the next case starts afresh.
    window->removeAllSubviews();
  }
}

// The children end at 40, 80 and 120. At a width of 100 the third is hidden, at 120 it just fits
// since touching the edge is allowed, and at 79 the second goes as well. A row that hides overflow
// keeps its given size and does not grow around its children.
TEST_F(RowColumnTest, HiddenChildrenComeBackWhenTheRowWidens) {
  URowColumn* row = makeContainer({0, 0, 100, 20}, URowColumnLayout::kRow | URowColumnLayout::kHideOverflow);
  for (int i = 0; i < 3; ++i) child(row, 40, 10);
  EXPECT_EQ(shown(row), (std::vector<bool>{true, true, false}));
  row->setFrame(URectCoords{0, 0, 120, 20}, false);
  EXPECT_EQ(shown(row), (std::vector<bool>{true, true, true}));
  row->setFrame(URectCoords{0, 0, 79, 20}, false);
  EXPECT_EQ(shown(row), (std::vector<bool>{true, false, false}));
}

// The margin of 5 counts on both sides. A width of 110 leaves 100, where a third child of 40 would
// need 120. A height of 75 leaves 65, room for two children of 30. The frame keeps its size in
// both flows.
TEST_F(RowColumnTest, WrappingFlowsInBothDirections) {
  const struct {
    int32_t flags;
    URectCoords frame;
    std::vector<std::string> placed;
  } cases[] = {
      // Left to right: 100 px available, two 40-px children to a line.
      {URowColumnLayout::kWrap, {0, 0, 110, 200}, {"5 5 45 35", "45 5 85 35", "5 35 45 65", "45 35 85 65"}},
      // The row flag runs the flow top to bottom, wrapping into the next column.
      {URowColumnLayout::kWrap | URowColumnLayout::kRow, {0, 0, 200, 75}, {"5 5 45 35", "5 35 45 65", "45 5 85 35", "45 35 85 65"}},
  };
  for (const auto& c : cases) {
    URowColumn* flow = makeContainer(c.frame, c.flags);
    // Set before any child is added, so every arrangement already uses the margin.
    flow->getLayout().marginX = flow->getLayout().marginY = 5;
    for (int i = 0; i < 4; ++i) child(flow, 40, 30);
    EXPECT_THAT(frames(flow), ElementsAreArray(c.placed)) << c.flags;
    EXPECT_EQ(text(flow->getFrame()), text(c.frame));
    window->removeAllSubviews();
  }
}

TEST_F(RowColumnTest, AWrapFollowsItsCrossExtentAndFitsAroundItsLines) {
  URowColumn* flow = makeContainer({0, 0, 100, 100}, URowColumnLayout::kWrap);
  // Two children of 40 fill 80 of the 100 pixels, so the third wraps to a second line at y 10.
  for (int i = 0; i < 3; ++i) child(flow, 40, 10);
  EXPECT_THAT(frames(flow), ElementsAre("0 0 40 10", "40 0 80 10", "0 10 40 20"));
  flow->setFrame(URectCoords{0, 0, 100, 50}, false);  // the height does not re-wrap
  // At a width of 130 all three fit on one line, ending at 120.
  flow->setFrame(URectCoords{0, 0, 130, 50}, false);
  EXPECT_THAT(frames(flow), ElementsAre("0 0 40 10", "40 0 80 10", "80 0 120 10"));
  // A child hidden by hand is shown again by sizeToFit. The width of 130 stays because it decides
  // the wrapping, and the height drops from 50 to the single line of 10.
  flow->getSubviews()[2]->hide();
  flow->sizeToFit(0, 0);
  EXPECT_EQ(shown(flow), (std::vector<bool>{true, true, true}));
  EXPECT_EQ(text(flow->getFrame()), "0 0 130 10");
}

// Only the size across the stacking direction is made equal: the row brings heights 5 and 25 to
// 25, and the column brings widths 30 and 12 to 30. Sizes along the direction stay as they were.
TEST_F(RowColumnTest, EqualCrossSizeGivesEveryChildTheLargest) {
  URowColumn* row = makeContainer({0, 0, 10, 10}, URowColumnLayout::kRow | URowColumnLayout::kEqualCross);
  child(row, 10, 5);
  child(row, 10, 25);
  EXPECT_THAT(frames(row), ElementsAre("0 0 10 25", "10 0 20 25"));
  URowColumn* column = makeContainer({0, 0, 10, 10}, URowColumnLayout::kEqualCross);
  child(column, 30, 5);
  child(column, 12, 5);
  EXPECT_THAT(frames(column), ElementsAre("0 0 30 5", "0 5 30 10"));
}

TEST_F(RowColumnTest, AGridAlignsTheCellsOfNestedRows) {
  URowColumn* grid = makeContainer({0, 0, 200, 100}, URowColumnLayout::kGrid);
  // The grid waits until both rows are filled, so that it aligns complete rows in the one arrange
  // call below.
  grid->getLayout().suspended = 1;
  auto* top = new URowColumn(URectCoords{0, 0, 100, 20}, URowColumnLayout::kRow | URowColumnLayout::kHideOverflow);
  auto* bottom = new URowColumn(URectCoords{0, 30, 100, 50}, URowColumnLayout::kRow | URowColumnLayout::kHideOverflow);
  grid->addSubview(top);
  grid->addSubview(bottom);
  grid->addSubview(new UView(URectCoords{0, 60, 5, 65}));  // not a row: left alone
  child(top, 30, 10);
  child(top, 10, 10);
  child(bottom, 20, 10);
  child(bottom, 25, 10);
  child(bottom, 5, 10);
  grid->getLayout().suspended = 0;
  grid->arrange();
  // Each grid column is as wide as its widest cell: 30 from 30 and 20, 25 from 10 and 25. The
  // third column exists only in the bottom row and keeps its 5, so rows need not have the same
  // number of cells.
  EXPECT_THAT(frames(top), ElementsAre("0 0 30 10", "30 0 55 10"));
  EXPECT_THAT(frames(bottom), ElementsAre("0 0 30 10", "30 0 55 10", "55 0 60 10"));
  EXPECT_EQ(text(grid->getSubviews()[2]->getFrame()), "0 60 5 65");
}

TEST_F(RowColumnTest, NestedRowsResizeTheirParentsThroughTheLayoutHook) {
  URowColumn* outer = makeContainer({0, 0, 10, 10}, 0);
  outer->setMarginAndSpacing(2, 2);
  auto* inner = new URowColumn(URectCoords{0, 0, 10, 10}, URowColumnLayout::kRow);
  outer->addSubview(inner);
  child(outer, 10, 10);
  // Filling the inner row after it has joined its parent is the point: each growth must travel up
  // to the outer column.
  child(inner, 30, 8);
  child(inner, 20, 8);
  EXPECT_THAT(frames(inner), ElementsAre("0 0 30 8", "30 0 50 8"));
  // The inner row has grown to 50 by 8, so it ends at 52, 10 and its sibling starts 2 below at 12.
  // One more margin of 2 makes the outer column 54 by 24.
  EXPECT_THAT(frames(outer), ElementsAre("2 2 52 10", "2 12 12 22"));
  EXPECT_EQ(text(outer->getFrame()), "0 0 54 24");
}

// The first child shrinks the row to a width of 10. Adding the second places it at 10 and widens
// the row to 20, and that change of 10 would push a right-attached child on to 20. The guard flag
// switches the attachment layout off while the row sizes itself.
TEST_F(RowColumnTest, ResizingItselfLeavesAttachedChildrenOnlyWithTheGuardFlag) {
  const struct {
    int32_t extra;
    const char* second;
  } cases[] = {
      {URowColumnLayout::kNoAutoLayoutWhileSizing, "10 0 20 10"},
      {0, "20 0 30 10"},  // the attachment layout moves it on after it was placed
  };
  for (const auto& c : cases) {
    URowColumn* row = makeContainer({0, 0, 100, 10}, URowColumnLayout::kRow | c.extra);
    child(row, 10, 10);
    UView* attached = new UView(URectCoords{0, 0, 10, 10});
    attached->setAttachment(UView::kAttachRight);
    row->addSubview(attached);
    EXPECT_EQ(text(attached->getFrame()), c.second) << c.extra;
    // The row must not be left with the automatic layout switched off once its own resizing is
    // done.
    EXPECT_EQ(row->getFlags() & UView::kNoAutoLayout, 0);
    window->removeAllSubviews();
  }
}

TEST_F(RowColumnTest, InsertionsTakeTheirPlaceAndRemovalsCloseTheGap) {
  URowColumn* row = makeContainer({0, 0, 10, 10}, URowColumnLayout::kRow);
  UView* a = child(row, 10, 10);
  UView* b = child(row, 20, 10);
  auto* c = new UView(URectCoords{0, 0, 5, 10});
  // Inserting lays out the row like adding does. The widths 7, 10, 5 and 20 in the final order
  // give the left edges 0, 7, 17 and 22.
  EXPECT_TRUE(row->insertSubviewBefore(c, b));
  auto* d = new UView(URectCoords{0, 0, 7, 10});
  EXPECT_TRUE(row->insertSubviewAt(d, 0));
  EXPECT_EQ(row->getSubviews(), (std::vector<UView*>{d, a, c, b}));
  EXPECT_THAT(frames(row), ElementsAre("0 0 7 10", "7 0 17 10", "17 0 22 10", "22 0 42 10"));
  // The row closes the gap at once, moving c from 17 to 7. The reference that removal hands over
  // is released here.
  ASSERT_TRUE(row->removeSubview(a));
  a->release();
  EXPECT_THAT(frames(row), ElementsAre("0 0 7 10", "7 0 12 10", "12 0 32 10"));
  EXPECT_EQ(text(row->getFrame()), "0 0 32 10");
  b->setFrame(URectCoords{0, 0, 50, 10}, false);  // a child's own frame change is not the hook
  // This call goes through the parent and lays out the whole row, so the width of 50 set on b
  // before is picked up as well. Only the size of the given frame lasts: c asks for left edge 0
  // and is placed at 7.
  row->setSubviewFrame(c, URectCoords{0, 0, 15, 10}, false);
  EXPECT_THAT(frames(row), ElementsAre("0 0 7 10", "7 0 22 10", "22 0 72 10"));
  EXPECT_FALSE(row->insertSubviewAt(nullptr, 0));
}

}  // namespace
}  // namespace views_test
