// Alternate views (one subview shown by the value, the "alternative" class's style words, taking
// the shown subview's size, re-laying the ancestors out) and align views (centred, right and
// bottom aligned first subviews; split views), on detached view trees.
#include <gtest/gtest.h>

#include "framework/core/FMessage.h"
#include "framework/ui/skin/UAlignView.h"
#include "framework/ui/skin/UAlternateView.h"
#include "framework/ui/views/tree/URowColumn.h"
#include "framework/ui/views/values/FValueTable.h"
#include "framework/ui/views/values/UValue.h"

namespace {

URectCoords frameOf(const UView* view) {
  const URect& f = view->getFrame();
  return URectCoords{f.left, f.top, f.right, f.bottom};
}

// The view's own visible flag: a detached tree is never visible as a whole.
bool shown(const UView* view) { return (view->getFlags() & UView::kVisible) != 0; }

bool sameRect(const URectCoords& a, const URectCoords& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

#define EXPECT_RECT(view, l, t, r, b) EXPECT_TRUE(sameRect(frameOf(view), URectCoords{l, t, r, b})) \
    << frameOf(view).left << "," << frameOf(view).top << "," << frameOf(view).right << "," << frameOf(view).bottom

// A message counter: answers its own number so the test can see who got the message.
class AnsweringView final : public UView {
 public:
  AnsweringView(const URectCoords& frame, int32_t answer) : UView(frame), answer(answer) {}
  int32_t handleMessage(FMessage& message) override {
    (void)message;
    return answer;
  }

 private:
  int32_t answer;
};

class AlternateViews : public ::testing::Test {
 protected:
  FValueTable values;
  UValue* selector = values.addIntValue(1, 4, nullptr, 0, "page");
};

TEST_F(AlternateViews, TheValueShowsOneSubviewCountedFromTheMinimum) {
  auto* alternate = new UAlternateView(URectCoords{0, 0, 100, 100}, "pages", selector, 0);
  UView* pages[3] = {new UView(URectCoords{0, 0, 10, 10}), new UView(URectCoords{0, 0, 20, 20}),
                     new UView(URectCoords{0, 0, 30, 30})};
  for (UView* page : pages) alternate->addSubview(page);
  // The value's minimum is 1: value 2 is the second subview.
  selector->setValue(2);
  alternate->update(selector, 1);
  EXPECT_FALSE(shown(pages[0]));
  EXPECT_TRUE(shown(pages[1]));
  EXPECT_TRUE(pages[1]->isEnabled());
  EXPECT_FALSE(shown(pages[2]));
  EXPECT_FALSE(pages[2]->isEnabled());

  // Beyond the subviews: none shows.
  selector->setValue(4);
  alternate->update(selector, 1);
  for (UView* page : pages) EXPECT_FALSE(shown(page));
  EXPECT_FALSE(alternate->offersValue());
  alternate->release();
}

TEST_F(AlternateViews, MessagesGoToTheSubviewAtTheValueExceptTheWheel) {
  FValueTable plain;
  UValue* index = plain.addIntValue(0, 3, nullptr, 0, "page");
  auto* alternate = new UAlternateView(URectCoords{0, 0, 100, 100}, "pages", index, 0);
  alternate->addSubview(new AnsweringView(URectCoords{0, 0, 10, 10}, 7));
  alternate->addSubview(new AnsweringView(URectCoords{0, 0, 10, 10}, 9));
  index->setValue(1);
  FMessage probe("Probe");
  EXPECT_EQ(alternate->handleMessage(probe), 9);
  FMessage wheel("Wheel");
  EXPECT_EQ(alternate->handleMessage(wheel), 0);
  alternate->release();
}

TEST_F(AlternateViews, ResizeToChildTakesTheShownSubviewsSize) {
  FValueTable plain;
  UValue* index = plain.addIntValue(0, 3, nullptr, 0, "page");
  auto* alternate = new UAlternateView(URectCoords{5, 6, 100, 100}, "pages", index, UAlternateView::kResizeToChild);
  alternate->addSubview(new UView(URectCoords{0, 0, 40, 30}));
  alternate->addSubview(new UView(URectCoords{2, 3, 62, 53}));
  index->setValue(1);
  alternate->update(index, 1);
  // The top-left corner stays; width and height are the second subview's right and bottom edges.
  EXPECT_RECT(alternate, 5, 6, 67, 59);
  // No subview at the value: 0 x 0.
  index->setValue(3);
  alternate->update(index, 1);
  EXPECT_RECT(alternate, 5, 6, 5, 6);
  alternate->release();
}

TEST_F(AlternateViews, ResizeParentsEnclosesTheNewSizeInEachAncestor) {
  FValueTable plain;
  UValue* index = plain.addIntValue(0, 1, nullptr, 0, "page");
  auto* outer = new UView(URectCoords{0, 0, 300, 300});
  auto* inner = new UView(URectCoords{10, 10, 200, 200});
  outer->addSubview(inner);
  auto* alternate = new UAlternateView(URectCoords{4, 4, 50, 50}, "pages", index,
                                       UAlternateView::kResizeToChild | UAlternateView::kResizeParents);
  inner->addSubview(alternate);
  alternate->addSubview(new UView(URectCoords{0, 0, 20, 20}));
  alternate->addSubview(new UView(URectCoords{0, 0, 80, 40}));
  index->setValue(1);
  alternate->update(index, 1);
  EXPECT_RECT(alternate, 4, 4, 84, 44);
  // The parent takes the union of its subviews' frames; so does the grandparent.
  EXPECT_RECT(inner, 10, 10, 94, 54);
  EXPECT_RECT(outer, 0, 0, 94, 54);
  outer->release();
}

TEST_F(AlternateViews, ARowColumnAncestorLaysItsChildrenOutAgain) {
  FValueTable plain;
  UValue* index = plain.addIntValue(0, 1, nullptr, 0, "page");
  auto* column = new URowColumn(URectCoords{0, 0, 200, 300}, 0);
  auto* alternate = new UAlternateView(URectCoords{0, 0, 50, 20}, "pages", index,
                                       UAlternateView::kResizeToChild | UAlternateView::kResizeParents);
  alternate->addSubview(new UView(URectCoords{0, 0, 50, 20}));
  alternate->addSubview(new UView(URectCoords{0, 0, 50, 70}));
  column->addSubview(alternate);
  auto* below = new UView(URectCoords{0, 0, 50, 10});
  column->addSubview(below);
  const int32_t before = below->getFrame().top;
  index->setValue(1);
  alternate->update(index, 1);
  // The view below moves down by the 50 pixels the alternate view grew.
  EXPECT_EQ(below->getFrame().top, before + 50);
  column->release();
}

TEST_F(AlternateViews, TheControlClassReadsItsStyleTextAsTheClassGivesIt) {
  struct Case {
    const char* style;
    bool toChild;
    bool parents;
  };
  const Case cases[] = {
      {"resizeToChild", true, false},
      {"resizeToChild resizeToParents", true, true},
      // The element's word is not the class's.
      {"resizeParents", false, false},
      {"alwaysActive", false, false},
      {"", false, false},
  };
  FValueTable controller;
  UValue* page = controller.addIntValue(0, 3, nullptr, 0, "page");
  for (const Case& c : cases) {
    UAlternateView* view = UAlternateView::createForNode(URectCoords{1, 2, 30, 40}, "page", c.style, &controller);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getResizeToChild(), c.toChild) << c.style;
    EXPECT_EQ(view->getResizeParents(), c.parents) << c.style;
    EXPECT_EQ(view->getValue(), page) << c.style;
    EXPECT_RECT(view, 1, 2, 30, 40);
    view->release();
  }
}

TEST_F(AlternateViews, WithoutAlwaysActiveTheViewFollowsItsValuesEnabledState) {
  auto* follows = new UAlternateView(URectCoords{0, 0, 10, 10}, "a", selector, 0);
  auto* stays = new UAlternateView(URectCoords{0, 0, 10, 10}, "b", selector, UAlternateView::kAlwaysActive);
  selector->setEnabled(false);
  follows->update(selector, 1);
  stays->update(selector, 1);
  EXPECT_FALSE(follows->isEnabled());
  EXPECT_TRUE(stays->isEnabled());
  follows->release();
  stays->release();
}

TEST(AlignViews, TheFirstSubviewIsPlacedByTheStyle) {
  struct Case {
    int32_t style;
    URectCoords expected;
  };
  // A 101 x 51 view and a 20 x 10 subview at (3, 4): odd differences of 81 and 41.
  const Case cases[] = {
      // The extra pixel goes to the right and to the bottom.
      {UAlignView::kHCenter, {40, 4, 60, 14}},
      {UAlignView::kVCenter, {3, 20, 23, 30}},
      {UAlignView::kHCenter | UAlignView::kVCenter, {40, 20, 60, 30}},
      {UAlignView::kRight | UAlignView::kBottom, {81, 41, 101, 51}},
      // Centring wins over the edge.
      {UAlignView::kHCenter | UAlignView::kRight | UAlignView::kVCenter | UAlignView::kBottom, {40, 20, 60, 30}},
      {0, {3, 4, 23, 14}},
  };
  for (const Case& c : cases) {
    auto* align = new UAlignView(URectCoords{0, 0, 101, 51}, "align", c.style);
    auto* first = new UView(URectCoords{3, 4, 23, 14});
    align->addSubview(first);
    EXPECT_TRUE(sameRect(frameOf(first), c.expected)) << "style " << c.style << ": " << frameOf(first).left << ","
                                                      << frameOf(first).top;
    align->release();
  }
}

TEST(AlignViews, ResizingRealigns) {
  auto* align = new UAlignView(URectCoords{0, 0, 100, 50}, "align", UAlignView::kRight);
  auto* first = new UView(URectCoords{0, 0, 20, 10});
  align->addSubview(first);
  EXPECT_RECT(first, 80, 0, 100, 10);
  align->setFrame(URectCoords{0, 0, 150, 50}, false);
  EXPECT_RECT(first, 130, 0, 150, 10);
  align->release();
}

TEST(AlignViews, ASplitViewGivesTheSecondSubviewTheRestOnlyWithTwoSubviews) {
  auto* split = new UAlignView(URectCoords{0, 0, 200, 100}, "split", UAlignView::kHAdjust);
  auto* first = new UView(URectCoords{0, 0, 60, 100});
  auto* second = new UView(URectCoords{0, 0, 10, 10});
  split->addSubview(first);
  EXPECT_RECT(first, 0, 0, 60, 100);
  split->addSubview(second);
  EXPECT_RECT(second, 60, 0, 200, 100);
  // A third subview: nothing moves any more.
  split->addSubview(new UView(URectCoords{0, 0, 5, 5}));
  split->setSubviewFrame(first, URectCoords{0, 0, 80, 100}, false);
  EXPECT_RECT(second, 60, 0, 200, 100);
  split->release();

  auto* both = new UAlignView(URectCoords{0, 0, 200, 100}, "split", UAlignView::kHAdjust | UAlignView::kVAdjust);
  both->addSubview(new UView(URectCoords{0, 0, 30, 40}));
  auto* rest = new UView(URectCoords{0, 0, 1, 1});
  both->addSubview(rest);
  EXPECT_RECT(rest, 30, 40, 200, 100);
  both->release();
}

}  // namespace
