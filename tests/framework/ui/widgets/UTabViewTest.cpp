// The tab view and the frame: which tab a tab list, a press or a bound value makes active, the
// shared tab width rule, a controller that drops the tab view while it hears the press; the
// frame's content area per style and title, what it paints and gives its children as background,
// the presses it swallows, its "decor" keywords and its registration by class name.
#include "framework/ui/widgets/UTabView.h"

#include <gtest/gtest.h>

#include "framework/ui/graphics/UFont.h"
#include "framework/ui/views/controls/UPopupSlider.h"
#include "framework/ui/views/tree/UViewClassRegistry.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "framework/ui/widgets/UFrame.h"
#include "tests/framework/ui/widgets/SwitchTestSupport.h"
#include "tests/framework/ui/windows/DrawnView.h"

namespace {

using namespace switch_test;

class TabViewTest : public SwitchFixture {
 protected:
  // A tab view at (10, 10) in the window, 300 wide, with `count` tabs named "Tab N".
  UTabView* tabView(int32_t style, int32_t count, int32_t fixedWidth = 50) {
    auto* tabs = window->add(new UTabView(URectCoords{10, 10, 310, 60}, style));
    tabs->setTabWidth(fixedWidth);
    for (int32_t i = 0; i < count; ++i) addTab(tabs, i);
    return tabs;
  }
  static void addTab(UTabView* tabs, int32_t i) {
    const std::string name = "Tab " + std::to_string(i);
    tabs->addSubview(new UView(URectCoords{0, 0, 10, 10}, name.c_str()));
  }
};

TEST_F(TabViewTest, AddingATabMakesTabZeroActiveUnlessTheValueIsRespected) {
  for (const bool respect : {false, true}) {
    UTabView* tabs = tabView(respect ? UTabView::kRespectValue : 0, 3);
    CmRef<UValue> value(new UIntValue(0, 1));
    tabs->setValue(value.get());
    EXPECT_EQ(value->getMax(), 2) << respect;
    tabs->setActivePane(2);
    EXPECT_EQ(value->getValue(), 2);
    addTab(tabs, 3);
    EXPECT_EQ(tabs->getPaneCount(), 4);
    EXPECT_EQ(tabs->countSubviews(), 0) << "the views only label the tabs";
    EXPECT_EQ(tabs->getActivePane(), respect ? 2 : 0) << respect;
    EXPECT_EQ(value->getValue(), respect ? 2 : 0) << respect;
    EXPECT_EQ(value->getMax(), 3) << respect;
    window->window->removeSubview(tabs);
    tabs->release();
  }
}

TEST_F(TabViewTest, BindingAValueSetsItOrTakesItsNumberAndItsChangesMoveTheActiveTab) {
  UTabView* plain = tabView(0, 3);
  UTabView* respecting = tabView(UTabView::kRespectValue, 3);
  plain->setActivePane(1);
  CmRef<UValue> first(new UIntValue(0, 5));
  first->setValue(4);
  plain->setValue(first.get());
  EXPECT_EQ(first->getValue(), 1) << "the value takes the active tab";
  EXPECT_EQ(first->getMax(), 5) << "a higher maximum stays";
  CmRef<UValue> second(new UIntValue(0, 5));
  second->setValue(4);
  respecting->setValue(second.get());
  EXPECT_EQ(respecting->getActivePane(), 4);
  EXPECT_EQ(second->getValue(), 4);

  first->setValue(2);
  deliverChanges();
  EXPECT_EQ(plain->getActivePane(), 2);
  plain->setValue(nullptr);
  first->setValue(0);
  deliverChanges();
  EXPECT_EQ(plain->getActivePane(), 2) << "an unbound value is no longer heard";
}

TEST_F(TabViewTest, APressActivatesTheTabUnderItAndOnlyThere) {
  UTabView* tabs = tabView(0, 3);
  CmRef<UValue> value(new UIntValue(0, 2));
  tabs->setValue(value.get());
  ASSERT_EQ(tabs->getTabWidth(), 50);
  const int32_t y = tabs->getTabStrip().height() / 2;
  ASSERT_GT(tabs->getTabStrip().height(), 0);
  EXPECT_TRUE(tabs->mouseDown(UPointCoords{120, y}));
  EXPECT_EQ(tabs->getActivePane(), 2);
  EXPECT_EQ(value->getValue(), 2);
  EXPECT_FALSE(tabs->mouseDown(UPointCoords{200, y})) << "right of the last tab";
  EXPECT_FALSE(tabs->mouseDown(UPointCoords{20, tabs->getTabStrip().bottom + 2})) << "below the strip";
  EXPECT_EQ(tabs->getActivePane(), 2);
  value->setEnabled(false);
  EXPECT_TRUE(tabs->mouseDown(UPointCoords{10, y})) << "a disabled value swallows the press";
  EXPECT_EQ(tabs->getActivePane(), 2);
}

TEST_F(TabViewTest, TabsShareTheWidthOfTheRowWhenTheirTitlesDoNotFit) {
  UScheme& scheme = *UScheme::getCurrent();
  UFont bold(scheme.getFont(UScheme::kTabFont));
  bold.addStyle(UFont::kBold);
  CmLinkedList titled;
  CmRef<UView> narrow(new UView(URectCoords{0, 0, 1, 1}, "Tab"));
  CmRef<UView> wide(new UView(URectCoords{0, 0, 1, 1}, "A much longer title"));
  titled.append(narrow.get());
  titled.append(wide.get());
  const int32_t widest = measureTextWidth(bold, "A much longer title");
  ASSERT_GT(widest, measureTextWidth(bold, "Tab"));
  struct Case {
    int32_t fixed, available, expected;
  };
  const Case cases[] = {{40, 300, 40}, {200, 300, 150}, {0, 1000, widest + 18}, {0, widest, widest / 2}};
  for (const Case& c : cases)
    EXPECT_EQ(layoutTabWidth(scheme, titled, c.fixed, c.available), c.expected) << c.fixed << " " << c.available;
  CmLinkedList untitled;
  CmRef<UView> blank(new UView(URectCoords{0, 0, 1, 1}, ""));
  untitled.append(blank.get());
  EXPECT_EQ(layoutTabWidth(scheme, untitled, 0, 300), 0) << "no room is added round no title";
  titled.removeAll();
  untitled.removeAll();
}

TEST_F(TabViewTest, AControllerThatDropsTheTabViewWhileItHearsThePressLeavesNoFreedAccess) {
  UTabView* tabs = tabView(0, 3);
  CmRef<UValue> value(new UIntValue(0, 2));
  tabs->setValue(value.get());
  value->setImmediateNotify(true);
  value->addDependent(&log);
  log.onChange = [&] {
    if (window->window->removeSubview(tabs)) tabs->release();
  };
  const int32_t y = tabs->getTabStrip().height() / 2;
  EXPECT_TRUE(tabs->mouseDown(UPointCoords{60, y}));
  EXPECT_EQ(window->window->countSubviews(), 0);
  EXPECT_EQ(value->getValue(), 1);
  value->removeDependent(&log);
  log.onChange = nullptr;
}

TEST_F(TabViewTest, TheActiveTabIsDrawnSelected) {
  // An unselected tab has a line along its bottom that the selected one lacks.
  const auto shown = [&](int32_t active) {
    UTabView* tabs = tabView(0, 2, 60);
    window->window->removeSubview(tabs);
    tabs->setActivePane(active);
    const int32_t y = 10 + tabs->getTabStrip().bottom - 2;
    const plat::ui::Surface s = drawn_view::drawn(tabs, 0x000000);
    return std::pair<uint32_t, uint32_t>{s.value(10 + 5, y), s.value(10 + 65, y)};
  };
  const auto second = shown(1);
  const auto first = shown(0);
  EXPECT_NE(second.first, second.second);
  EXPECT_EQ(second.first, first.second);
  EXPECT_EQ(second.second, first.first);
}

class FrameTest : public SwitchFixture {};

TEST_F(FrameTest, TheContentAreaFollowsTheStyleAndATitledGroupFrame) {
  URect title;
  measureTextExtent(UScheme::getCurrent()->getFont(UScheme::kLabelFont), "Group", title);
  const int32_t titled = title.height() + 4;
  ASSERT_GT(titled, 6);
  struct Case {
    int32_t style;
    const char* title;
    URectCoords bounds;
  };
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
  frame->setContentSize(URectCoords{5, 5, 205, 25}, false);
  EXPECT_TRUE(frame->getFrame().isEqual(URectCoords{10, 10, 214, 34}));
  EXPECT_TRUE(frame->getBounds().isEqual(URectCoords{2, 2, 202, 22}));
}

TEST_F(FrameTest, PlainStylesPaintTheirBrushAndOnlyTheNegativeOnesGiveItToTheirChildren) {
  struct Case {
    int32_t style;
    uint32_t centre;  // on a window of kFrameTestGround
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
    parent->addSubview(frame);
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
class PressCounter : public UView {
 public:
  using UView::UView;
  bool mouseDown(const UPointCoords&) override { return ++presses > 0; }
  int32_t presses = 0;
};

TEST_F(FrameTest, AMouseDownTrueFrameSwallowsPressesMeantForItsSubviews) {
  for (const int32_t style : {UFrame::kMouseDownTrue, UFrame::kWorkArea}) {
    auto* frame = window->add(new UFrame(URectCoords{0, 0, 100, 60}, style));
    auto* inside = new PressCounter(URectCoords{10, 10, 30, 30});
    frame->addSubview(inside);
    EXPECT_TRUE(frame->mouseDown(UPointCoords{15, 15})) << style;
    EXPECT_EQ(inside->presses, style == UFrame::kMouseDownTrue ? 0 : 1) << style;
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
    int32_t style = 99;
    EXPECT_TRUE(frameStyleOf(words[i], style)) << words[i];
    EXPECT_EQ(style, styles[i]) << words[i];
  }
  int32_t untouched = 7;
  EXPECT_FALSE(frameStyleOf("WorkArea", untouched));
  EXPECT_FALSE(frameStyleOf(nullptr, untouched));
  EXPECT_EQ(untouched, 7);
}

TEST_F(FrameTest, APopupSliderBordersItselfWithADialogFrameMadeByName) {
  ASSERT_TRUE(UFrame::registerClass());
  UViewClassRegistry::Creator make = UViewClassRegistry::find("UFrame");
  ASSERT_NE(make, nullptr);
  CmRef<UView> made(make(URectCoords{0, 0, 20, 150}));
  auto* frame = dynamic_cast<UFrame*>(made.get());
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->getStyle(), UFrame::kDialogFrame);

  CmRef<UValue> value(new UIntValue(0, 100));
  CmRef<UPopupSlider> popup(new UPopupSlider(value.get(), UPopupSlider::kVertical));
  auto* border = dynamic_cast<UFrame*>(popup->getLastSubview());
  ASSERT_NE(border, nullptr);
  EXPECT_TRUE(border->getFrame().isEqual(URectCoords{0, 0, popup->getWidth(), popup->getHeight()}));
}

}  // namespace
