// View layout: the attachment rule when a parent's size changes, what setFrame invalidates and
// calls, fitting a view around its subviews, and rows pushed apart or pulled together.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/framework/ui/views/ViewsFixture.h"

namespace views_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class ViewLayoutTest : public ViewTest {};

TEST_F(ViewLayoutTest, AttachmentsFollowAParentGrowingBy40) {
  // The child starts at 10 to 50 in each direction. An edge attached to the far side moves by the
  // 40 the parent gains: right alone shifts both edges to 50 and 90, while left with right keeps
  // the 10 and stretches the other edge to 90. No attachment behaves like left and top.
  const struct {
    int32_t attachment;
    const char* frame;
  } cases[] = {
      {UView::kAttachLeft | UView::kAttachRight, "10 10 90 50"},
      {UView::kAttachRight, "50 10 90 50"},
      {UView::kAttachLeft, "10 10 50 50"},
      {0, "10 10 50 50"},
      {UView::kAttachBottom, "10 50 50 90"},
      {UView::kAttachTop | UView::kAttachBottom, "10 10 50 90"},
      {UView::kAttachAll, "10 10 90 90"},
  };
  for (const auto& c : cases) {
    LoggingView* parentView = add("P", {0, 0, 100, 100});
    LoggingView* child = add("C", {10, 10, 50, 50}, parentView);
    // The rule is applied while the parent changes size, so the attachment has to be in place
    // before setFrame.
    child->setAttachment(c.attachment);
    parentView->setFrame(URectCoords{0, 0, 140, 140}, true);
    EXPECT_EQ(text(child->getFrame()), c.frame) << std::hex << c.attachment;
    // Each case starts from an empty window, so no views pile up from one case to the next.
    window->removeAllSubviews();
  }
}

TEST_F(ViewLayoutTest, NoAutoLayoutLeavesSubviewsButStillTellsDependents) {
  ChangeRecorder changes;
  LoggingView* parentView = add("P", {0, 0, 100, 100});
  LoggingView* child = add("C", {10, 10, 50, 50}, parentView);
  // Attached on every side, the child would become 10 10 90 90 without the switch below, as the
  // attachment table in the previous test shows.
  child->setAttachment(UView::kAttachAll);
  parentView->setNoAutoLayout(true);
  parentView->setFrame(URectCoords{0, 0, 140, 140}, false);
  EXPECT_EQ(text(child->getFrame()), "10 10 50 50");
  // The switch holds back only the layout of the subviews; the parent's own size change is still
  // announced once.
  EXPECT_EQ(changes.count(parentView, UView::kSizeChanged), 1);
  EXPECT_EQ(changes.count(child, UView::kSizeChanged), 0);
}

TEST_F(ViewLayoutTest, RelayoutFlagRunsSizeChangedOfAnUnchangedSubview) {
  LoggingView* parentView = add("P", {0, 0, 100, 100});
  LoggingView* keeps = add("K", {0, 0, 10, 10}, parentView);
  // The flag asks for sizeChanged even though K's own frame stays as it is, which is why K logs a
  // change of 0 0 after its parent's 20 0.
  keeps->setRelayoutOnParentSize(true);
  add("S", {0, 0, 10, 10}, parentView);  // neither attached nor flagged: left alone
  log.clear();
  parentView->setFrame(URectCoords{0, 0, 120, 100}, false);
  EXPECT_THAT(log, ElementsAre("P sizeChanged 20 0", "K sizeChanged 0 0"));
}

TEST_F(ViewLayoutTest, TheSameFrameDoesNothingAndAMoveCallsSizeChangedThenMoved) {
  LoggingView* v = add("V", {10, 10, 60, 60});
  add("I", {0, 0, 5, 5}, v);
  log.clear();
  window->clearInvalidRects();
  // An unchanged frame counts as success, so true does not mean that anything moved.
  EXPECT_TRUE(v->setFrame(URectCoords{10, 10, 60, 60}, true));
  EXPECT_THAT(log, IsEmpty());
  EXPECT_THAT(invalidated(), IsEmpty());

  // The view stays 50 by 50, so sizeChanged gets 0 0, but it is still called, and before moved.
  // The subview hears of the move too, because its place in the window changes although its frame
  // in the parent does not.
  v->setFrame(URectCoords{20, 30, 70, 80}, true);
  EXPECT_THAT(log, ElementsAre("V sizeChanged 0 0", "V moved", "I moved"));
  // A move invalidates the old frame and then the new one.
  EXPECT_THAT(invalidated(), ElementsAre("10 10 60 60", "20 30 70 80"));
}

TEST_F(ViewLayoutTest, GrowingInPlaceInvalidatesOnlyTheNewStripWithTheOldBorder) {
  // A strip starts one pixel inside the smaller edge, less the border: 100 - 1 = 99 when growing
  // to 120, and 80 - 1 = 79 when shrinking to 80. When both sizes change, the side strip has the
  // height of the wider frame, old or new, and the bottom strip has the smaller of the two widths.
  // Growing to 120 by 70 therefore gives strips with heights and widths of 70 and 100.
  const struct {
    URectCoords to;
    int32_t border;
    std::vector<std::string> strips;
  } cases[] = {
      {{0, 0, 120, 50}, 0, {"99 0 120 50"}},
      {{0, 0, 100, 70}, 0, {"0 49 100 70"}},
      {{0, 0, 120, 70}, 0, {"99 0 120 70", "0 49 100 70"}},
      // Shrinking: the strips the view leaves.
      {{0, 0, 80, 50}, 0, {"79 0 100 50"}},
      {{0, 0, 80, 70}, 0, {"79 0 100 50", "0 49 80 70"}},
      // A border of 3 goes with the strip: 1 + 3 more pixels to the left.
      {{0, 0, 120, 50}, 3, {"96 0 120 50"}},
  };
  for (const auto& c : cases) {
    LoggingView* v = add("V", {0, 0, 100, 50});
    v->border = c.border;
    v->updateBounds();
    // Cleared only after the view is added and its border applied, so that the strips of setFrame
    // are all that is left to compare.
    window->clearInvalidRects();
    v->setFrame(c.to, true);
    EXPECT_EQ(invalidated(), c.strips) << text(c.to);
    window->removeAllSubviews();
  }
}

TEST_F(ViewLayoutTest, SizeToFitKeepsANegativeMarginsDimension) {
  LoggingView* v = add("V", {5, 5, 105, 105});
  v->border = 3;
  v->updateBounds();
  add("A", {0, 0, 20, 20}, v);
  add("B", {10, 30, 50, 60}, v);
  // The -1 keeps the width of 100. The height becomes 60 + 10 + 6 = 76, and from the top at 5 that
  // puts the bottom at 81.
  v->sizeToFit(-1, 10);
  // The lowest bottom 60, the margin 10 and the border above and below, 6.
  EXPECT_EQ(text(v->getFrame()), "5 5 105 81");
  // Now the width is fitted: the right edge of B at 50, the margin 4 and 6 for the border make 60,
  // so the right side lands at 65 while the height stays.
  v->sizeToFit(4, -1);
  EXPECT_EQ(text(v->getFrame()), "5 5 65 81");

  // Fitting works outside a window too; with no margin and no border the view takes exactly the
  // size of its subview.
  LoggingView loose("L", {0, 0, 10, 10}, &log);
  auto* inner = new UView(URectCoords{0, 0, 30, 40});
  loose.addSubview(inner);
  loose.sizeToFit(0, 0);
  EXPECT_EQ(text(loose.getFrame()), "0 0 30 40");
}

TEST_F(ViewLayoutTest, InsertingARowPushesTheRowsBelowAndRemovingPullsThemBack) {
  LoggingView* column = add("column", {0, 0, 100, 200});
  for (int32_t top : {0, 20, 40, 60}) add("row", {0, top, 100, top + 20}, column);
  auto* row = new UView(URectCoords{0, 20, 100, 40});
  // The new row takes 20 pixels plus the gap of 4, so each row from 20 on moves down by 24: 20
  // becomes 44, 40 becomes 64 and 60 becomes 84. The inserted row goes to the end of the subview
  // list, which is why its frame is listed last and not by position.
  EXPECT_TRUE(column->insertSubviewPushing(row, 4, UView::kVertical | UView::kForward));
  std::vector<std::string> frames;
  for (UView* s : column->getSubviews()) frames.push_back(text(s->getFrame()));
  EXPECT_THAT(frames, ElementsAre("0 0 100 20", "0 44 100 64", "0 64 100 84", "0 84 100 104", "0 20 100 40"));

  // Removal is not told the gap, yet the rows return by the full 24 pixels and no space of 4 is
  // left behind.
  EXPECT_TRUE(column->removeSubviewPulling(row, UView::kVertical | UView::kForward));
  EXPECT_EQ(row->getParent(), nullptr);
  // Removal hands the row back to the caller, who must release it.
  row->release();
  frames.clear();
  for (UView* s : column->getSubviews()) frames.push_back(text(s->getFrame()));
  EXPECT_THAT(frames, ElementsAre("0 0 100 20", "0 20 100 40", "0 40 100 60", "0 60 100 80"));
}

TEST_F(ViewLayoutTest, AStretchingSiblingGivesRoomWithItsNearEdgeOnly) {
  LoggingView* column = add("column", {0, 0, 100, 200});
  LoggingView* panel = add("panel", {0, 20, 100, 100}, column);
  // A panel attached at top and bottom can absorb the push: its top moves from 20 to 40 while its
  // bottom stays at 100. Nothing is passed on, so the view below keeps its place.
  panel->setAttachment(UView::kAttachTop | UView::kAttachBottom);
  LoggingView* below = add("below", {0, 100, 100, 120}, column);
  auto* row = new UView(URectCoords{0, 20, 100, 40});
  column->insertSubviewPushing(row, 0, UView::kVertical | UView::kForward);
  EXPECT_EQ(text(panel->getFrame()), "0 40 100 100");
  EXPECT_EQ(text(below->getFrame()), "0 100 100 120");

  // Horizontally and backward: a column added at the right pushes the ones to its left.
  LoggingView* rowOfColumns = add("columns", {0, 0, 200, 50});
  LoggingView* left = add("left", {0, 0, 40, 50}, rowOfColumns);
  LoggingView* right = add("right", {40, 0, 80, 50}, rowOfColumns);
  auto* added = new UView(URectCoords{60, 0, 80, 50});
  // Leaving out kForward pushes backward. The right column must end 5 before the new one, at 60 -
  // 5 = 55, so it moves by -25, and the left one moves with it. That takes it to -25, since
  // positions are not held at the parent's edge.
  rowOfColumns->insertSubviewPushing(added, 5, UView::kHorizontal);
  EXPECT_EQ(text(right->getFrame()), "15 0 55 50");
  EXPECT_EQ(text(left->getFrame()), "-25 0 15 50");
}

TEST_F(ViewLayoutTest, PushingIntoAnEmptyOrUntouchedParentJustAdds) {
  LoggingView* column = add("column", {0, 0, 100, 200});
  auto* first = new UView(URectCoords{0, 0, 100, 20});
  EXPECT_TRUE(column->insertSubviewPushing(first, 4, UView::kVertical | UView::kForward));
  LoggingView* far = add("far", {0, 100, 100, 120}, column);
  auto* apart = new UView(URectCoords{0, 40, 100, 60});
  // The new view and its gap end at 60 + 4 = 64, well short of the view at 100, so nothing has to
  // move.
  EXPECT_TRUE(column->insertSubviewPushing(apart, 4, UView::kVertical | UView::kForward));
  EXPECT_EQ(text(far->getFrame()), "0 100 100 120");
  EXPECT_EQ(column->countSubviews(), 3);
}

}  // namespace
}  // namespace views_test
