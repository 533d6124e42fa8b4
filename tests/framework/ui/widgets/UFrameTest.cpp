// The frame: its content area per style and title, what it paints and gives its children as
// background, the presses it swallows, its "decor" keywords, and its registration by class name,
// through which a popup slider borders itself.
#include "framework/ui/widgets/UFrame.h"

#include <gtest/gtest.h>

#include "framework/ui/graphics/UFont.h"
#include "framework/ui/windows/controls/UPopupSlider.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "tests/framework/ui/widgets/SwitchTestSupport.h"
#include "tests/framework/ui/windows/DrawnView.h"

namespace {

using namespace switch_test;

// Builds frames of different styles and checks the numbers and pointers they report, one drawn
// pixel at a time, and which presses get past them to a subview. Most expected rectangles come
// from one 100 by 60 frame whose content sits 2 pixels inside each edge, with a title pushing only
// the top further down. Where a test compares backgrounds or routes presses, the frame first gets
// a parent or a subview, because the answer depends on that neighbour. The slider test also
// depends on a static factory, so it sets that before it builds each slider.
class FrameTest : public SwitchFixture {};

TEST_F(FrameTest, TheContentAreaFollowsTheStyleAndATitledGroupFrame) {
  URect title;
  measureTextExtent(UScheme::getCurrent()->getFont(UScheme::kLabelFont), "Group", title);
  // The content top under a title is the measured text height plus 4, so a 12 pixel text would
  // give 16.
  const int32_t titled = title.height() + 4;
  // Keeps the titled top well clear of the untitled 2; otherwise the cases below could pass
  // without the title having any effect.
  ASSERT_GT(titled, 6);
  struct Case {
    int32_t style;
    const char* title;
    URectCoords bounds;
  };
  // Only the group and dialog frames make room for a title; the other styles ignore "Group". Style
  // 9, which is absent from the keyword test's list, gets the ordinary 2 pixel inset.
  const Case cases[] = {
      {UFrame::kGroupFrame, "", {2, 2, 98, 58}},        {UFrame::kGroupFrame, "Group", {2, titled, 98, 58}},
      {UFrame::kDialogFrame, "Group", {2, titled, 98, 58}}, {UFrame::kWorkArea, "Group", {2, 2, 98, 58}},
      {UFrame::kSeparator, nullptr, {2, 2, 98, 58}},    {UFrame::kSolidRect, "Group", {0, 0, 100, 60}},
      {UFrame::kFrameRect, nullptr, {0, 0, 100, 60}},   {UFrame::kInvisible, "Group", {2, 2, 98, 58}},
      {UFrame::kMouseDownTrue, nullptr, {2, 2, 98, 58}}, {9, "Group", {2, 2, 98, 58}},
  };
  for (const Case& c : cases) {
    CmRef<UFrame> frame(new UFrame(URectCoords{10, 10, 110, 70}, c.style, c.title));
    EXPECT_TRUE(frame->getBounds().isEqual(c.bounds)) << c.style << " " << (c.title ? c.title : "null");
  }
  CmRef<UFrame> renamed(new UFrame(URectCoords{10, 10, 110, 70}, UFrame::kGroupFrame));
  renamed->setName("Group");
  EXPECT_EQ(renamed->getBounds().top, titled) << "a new title moves the content";
  renamed->setName("");
  EXPECT_EQ(renamed->getBounds().top, 2);
}

TEST_F(FrameTest, SetContentSizeMovesTheRightAndBottomEdges) {
  CmRef<UFrame> frame(new UFrame(URectCoords{10, 10, 110, 70}, UFrame::kWorkArea));
  // Only the size of the rectangle counts, not its origin at 5, 5. Content of 200 by 20 plus 2
  // pixels on each side makes a frame of 204 by 24, so from 10, 10 it ends at 214, 34.
  frame->setContentSize(URectCoords{5, 5, 205, 25}, false);
  EXPECT_TRUE(frame->getFrame().isEqual(URectCoords{10, 10, 214, 34}));
  EXPECT_TRUE(frame->getBounds().isEqual(URectCoords{2, 2, 202, 22}));
}

TEST_F(FrameTest, PlainStylesPaintTheirBrushAndOnlyTheNegativeOnesGiveItToTheirChildren) {
  struct Case {
    int32_t style;
    uint32_t centre;  // on a window of kFrameTestGround
    // Wider than a pixel and signed, so that -1 cannot equal a 32-bit colour.
    int64_t corner;   // -1: anything but the ground
    bool ownBackground;
  };
  constexpr uint32_t kFrameTestGround = 0x123456;
  const Case cases[] = {{UFrame::kSolidRect, 0x3060A0, 0x3060A0, true},
                        {UFrame::kFrameRect, kFrameTestGround, 0x3060A0, true},
                        {UFrame::kInvisible, kFrameTestGround, kFrameTestGround, true},
                        {UFrame::kGroupFrame, kFrameTestGround, -1, false}};
  UView* parent = window->add(new UView(URectCoords{0, 0, 200, 200}));
  for (const Case& c : cases) {
    auto* frame = new UFrame(URectCoords{0, 0, 40, 30}, c.style);
    frame->setBrush(UBrush(UColor(0x3060A0)));
    // The frame needs a parent here, since a group frame answers with its parent's background.
    parent->addSubview(frame);
    // Compares addresses, not colours: the frame must hand out its own brush object.
    EXPECT_EQ(frame->getBackground() == &frame->getBrush(), c.ownBackground) << c.style;
    EXPECT_EQ(frame->getBackground() == parent->getBackground(), !c.ownBackground) << c.style;
    parent->removeSubview(frame);
    const plat::ui::Surface s = drawn_view::drawn(frame, kFrameTestGround);
    EXPECT_EQ(s.value(20, 15), c.centre) << c.style;
    const uint32_t corner = s.value(0, 0);
    if (c.corner < 0) {
      EXPECT_NE(corner, kFrameTestGround) << c.style;
    } else {
      EXPECT_EQ(corner, static_cast<uint32_t>(c.corner)) << c.style;
    }
  }
}

// Counts the presses that reach it.
class FramePressCounter : public UView {
 public:
  using UView::UView;
  // Counts first and then returns true, so a press that arrives is also reported as handled.
  bool mouseDown(const UPointCoords&) override { return ++presses > 0; }
  int32_t presses = 0;
};

TEST_F(FrameTest, AMouseDownTrueFrameSwallowsPressesMeantForItsSubviews) {
  for (const int32_t style : {UFrame::kMouseDownTrue, UFrame::kWorkArea}) {
    auto* frame = window->add(new UFrame(URectCoords{0, 0, 100, 60}, style));
    auto* inside = new FramePressCounter(URectCoords{10, 10, 30, 30});
    frame->addSubview(inside);
    // This point lies over the subview, so both styles return true: one swallows the press itself,
    // the other passes on the subview's answer. Only the subview's count tells them apart.
    EXPECT_TRUE(frame->mouseDown(UPointCoords{15, 15})) << style;
    EXPECT_EQ(inside->presses, style == UFrame::kMouseDownTrue ? 0 : 1) << style;
    // Here no subview lies under the point, so a work area has nobody to take the press and
    // returns false.
    EXPECT_EQ(frame->mouseDown(UPointCoords{60, 40}), style == UFrame::kMouseDownTrue) << style;
    EXPECT_EQ(frame->mouseDownOnBorder(UPointCoords{1, 1}), style == UFrame::kMouseDownTrue) << style;
    window->window->removeSubview(frame);
    frame->release();
  }
}

TEST(FrameKeywordTest, DecorKeywordsNameTheirStyles) {
  const char* words[] = {"workarea",  "dialogframe", "groupframe", "toptab-inactive", "separator",
                         "solidrect", "framerect",   "invisible",  "mousedowntrue"};
  const int32_t styles[] = {0, 2, 3, 14, 17, -1, -2, -3, -4};
  for (int32_t i = 0; i < 9; ++i) {
    // 99 is not in the table, so a lookup that returned true without writing the style would show.
    int32_t style = 99;
    EXPECT_TRUE(frameStyleOf(words[i], style)) << words[i];
    EXPECT_EQ(style, styles[i]) << words[i];
  }
  int32_t untouched = 7;
  // Matching is case-sensitive, and a failed lookup, null included, leaves the caller's value
  // alone.
  EXPECT_FALSE(frameStyleOf("WorkArea", untouched));
  EXPECT_FALSE(frameStyleOf(nullptr, untouched));
  EXPECT_EQ(untouched, 7);
}

TEST_F(FrameTest, APopupSliderBordersItselfWithADialogFrame) {
  // The factory is static and may already be set, so it is cleared before the slider that must
  // stay without a border is built.
  UPopupSlider::borderFactory = nullptr;
  CmRef<UValue> unbordered(new UIntValue(0, 100));
  CmRef<UPopupSlider> plain(new UPopupSlider(unbordered.get(), UPopupSlider::kVertical));
  EXPECT_EQ(dynamic_cast<UFrame*>(plain->getLastSubview()), nullptr);

  ASSERT_TRUE(UFrame::installPopupBorder());
  CmRef<UValue> value(new UIntValue(0, 100));
  CmRef<UPopupSlider> popup(new UPopupSlider(value.get(), UPopupSlider::kVertical));
  // The border is looked for as the last subview, the same place where the plain slider had no
  // frame.
  auto* border = dynamic_cast<UFrame*>(popup->getLastSubview());
  ASSERT_NE(border, nullptr);
  EXPECT_EQ(border->getStyle(), UFrame::kDialogFrame);
  EXPECT_TRUE(border->getFrame().isEqual(URectCoords{0, 0, popup->getWidth(), popup->getHeight()}));
}

}  // namespace
