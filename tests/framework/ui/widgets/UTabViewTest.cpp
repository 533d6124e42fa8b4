// The tab view: which tab a tab list, a press or a bound value makes active, the shared tab width
// rule, the selected tab's look, and a controller that drops the tab view while it hears the press.
#include "framework/ui/widgets/UTabView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "framework/ui/graphics/UFont.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "tests/framework/ui/widgets/SwitchTestSupport.h"
#include "tests/framework/ui/windows/DrawnView.h"

namespace {

using namespace switch_test;

// Exercises a tab view placed in a test window, mostly with tabs of a fixed 50 pixel width so that
// a press at x lands on tab x / 50. A bound integer value holds the index of the active tab, and
// its maximum is raised to at least the last index. Presses and setActivePane write the value
// straight away, while a change made on the value reaches the tab view when changes are delivered,
// or at once under immediate notification. The last two tests draw the tab view to a surface and
// compare pixels instead of state.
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
    // The value was made with a maximum of 1; binding raises it to 2, the last index of three
    // tabs.
    EXPECT_EQ(value->getMax(), 2) << respect;
    tabs->setActivePane(2);
    EXPECT_EQ(value->getValue(), 2);
    addTab(tabs, 3);
    EXPECT_EQ(tabs->getPaneCount(), 4);
    EXPECT_EQ(tabs->countSubviews(), 0) << "the views only label the tabs";
    EXPECT_EQ(tabs->getActivePane(), respect ? 2 : 0) << respect;
    EXPECT_EQ(value->getValue(), respect ? 2 : 0) << respect;
    EXPECT_EQ(value->getMax(), 3) << respect;
    // The next pass adds its own tab view to the same window, so this one is taken out and its
    // reference dropped first.
    window->window->removeSubview(tabs);
    tabs->release();
  }
}

TEST_F(TabViewTest, BindingAValueSetsItOrTakesItsNumberAndItsChangesMoveTheActiveTab) {
  UTabView* plain = tabView(0, 3);
  UTabView* respecting = tabView(UTabView::kRespectValue, 3);
  // Tab 1 is chosen before binding, so the 4 in the value can only turn into 1 if the tab view
  // writes to it.
  plain->setActivePane(1);
  CmRef<UValue> first(new UIntValue(0, 5));
  first->setValue(4);
  plain->setValue(first.get());
  EXPECT_EQ(first->getValue(), 1) << "the value takes the active tab";
  EXPECT_EQ(first->getMax(), 5) << "a higher maximum stays";
  CmRef<UValue> second(new UIntValue(0, 5));
  second->setValue(4);
  respecting->setValue(second.get());
  // The number is taken as it stands: 4 becomes the active index though there are only three tabs.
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

TEST_F(TabViewTest, TabsAreLaidOutOnAttachWhenARespectedValueHasTheLastWord) {
  CmRef<UValue> value(new UIntValue(0, 3));
  value->setValue(1);
  auto* tabs = new UTabView(URectCoords{10, 10, 310, 60}, UTabView::kRespectValue);
  for (int32_t i = 0; i < 3; ++i) addTab(tabs, i);
  tabs->setValue(value.get());
  EXPECT_EQ(tabs->getTabWidth(), 0) << "no layout away from a window";
  // The change is still pending when the view is attached, so the 2 expected below has to come
  // from reading the value during attachment, not from a notification.
  value->setValue(2);  // not yet delivered
  window->add(tabs);
  EXPECT_EQ(tabs->getActivePane(), 2);
  EXPECT_GT(tabs->getTabWidth(), 0);
  // The strip is in the view's own coordinates: the frame runs from 10 to 310, which gives a right
  // edge of 300.
  EXPECT_EQ(tabs->getTabStrip().right, 300);
  EXPECT_EQ(tabs->getTabStrip().bottom, UScheme::getCurrent()->getMetric(UScheme::kTabHeight));
}

TEST_F(TabViewTest, APressActivatesTheTabUnderItAndOnlyThere) {
  UTabView* tabs = tabView(0, 3);
  CmRef<UValue> value(new UIntValue(0, 2));
  tabs->setValue(value.get());
  ASSERT_EQ(tabs->getTabWidth(), 50);
  const int32_t y = tabs->getTabStrip().height() / 2;
  ASSERT_GT(tabs->getTabStrip().height(), 0);
  // 120 / 50 is tab 2; the press at 200 below would be tab 4, past the last index 2.
  EXPECT_TRUE(tabs->mouseDown(UPointCoords{120, y}));
  EXPECT_EQ(tabs->getActivePane(), 2);
  EXPECT_EQ(value->getValue(), 2);
  EXPECT_FALSE(tabs->mouseDown(UPointCoords{200, y})) << "right of the last tab";
  EXPECT_FALSE(tabs->mouseDown(UPointCoords{20, tabs->getTabStrip().bottom + 2})) << "below the strip";
  EXPECT_EQ(tabs->getActivePane(), 2);
  // The press at x 10 would pick tab 0 if it were acted on, so tab 2 staying active shows that it
  // was consumed without effect.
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
  // With two tabs, 40 fits since 80 <= 300, but 200 needs 400 and is cut to 300 / 2 = 150. A fixed
  // width of 0 means the widest bold title plus 18, again cut to an equal share when the row is
  // too narrow.
  const Case cases[] = {{40, 300, 40}, {200, 300, 150}, {0, 1000, widest + 18}, {0, widest, widest / 2}};
  for (const Case& c : cases)
    EXPECT_EQ(layoutTabWidth(scheme, titled, c.fixed, c.available), c.expected) << c.fixed << " " << c.available;
  CmLinkedList untitled;
  CmRef<UView> blank(new UView(URectCoords{0, 0, 1, 1}, ""));
  untitled.append(blank.get());
  EXPECT_EQ(layoutTabWidth(scheme, untitled, 0, 300), 0) << "no room is added round no title";
  // Locals are destroyed in reverse order, so the view references go before the lists; emptying
  // the lists here keeps them from holding pointers to views already let go.
  titled.removeAll();
  untitled.removeAll();
}

TEST_F(TabViewTest, AControllerThatDropsTheTabViewWhileItHearsThePressLeavesNoFreedAccess) {
  UTabView* tabs = tabView(0, 3);
  CmRef<UValue> value(new UIntValue(0, 2));
  tabs->setValue(value.get());
  // Makes the log hear the change inside mouseDown itself, so the tab view is removed while its
  // own method is still running.
  value->setImmediateNotify(true);
  value->addDependent(&log);
  log.onChange = [&] {
    // Releasing only when the removal succeeds keeps a repeated notification from dropping the
    // reference twice.
    if (window->window->removeSubview(tabs)) tabs->release();
  };
  // Worked out before the press, since tabs must not be used once the callback has released it.
  const int32_t y = tabs->getTabStrip().height() / 2;
  EXPECT_TRUE(tabs->mouseDown(UPointCoords{60, y}));
  EXPECT_EQ(window->window->countSubviews(), 0);
  EXPECT_EQ(value->getValue(), 1);
  value->removeDependent(&log);
  // The callback captures this test's locals by reference, and log belongs to the fixture, so it
  // is cleared before they go out of scope.
  log.onChange = nullptr;
}

TEST_F(TabViewTest, TheActiveTabIsDrawnSelected) {
  // An unselected tab has a line along its bottom that the selected one lacks.
  const auto shown = [&](int32_t active) {
    UTabView* tabs = tabView(0, 2, 60);
    // Layout happens only in a window, so the view is attached first and keeps its strip after
    // removal. Its frame still starts at (10, 10), hence the 10 added to each sampled coordinate.
    window->window->removeSubview(tabs);
    tabs->setActivePane(active);
    const int32_t y = 10 + tabs->getTabStrip().bottom - 2;
    const plat::ui::Surface s = drawn_view::drawn(tabs, 0x000000);
    // Samples 5 pixels into each 60 pixel wide tab, near the bottom of the strip.
    return std::pair<uint32_t, uint32_t>{s.value(10 + 5, y), s.value(10 + 65, y)};
  };
  const auto second = shown(1);
  const auto first = shown(0);
  EXPECT_NE(second.first, second.second);
  EXPECT_EQ(second.first, first.second);
  EXPECT_EQ(second.second, first.first);
}

TEST_F(TabViewTest, ATitleThatFitsIsCentredAndALongerOneIsShortenedFromTheLeftOfItsTab) {
  // The first and last columns with a dark pixel between `left` and `right` over the title rows.
  const auto inked = [](const plat::ui::Surface& s, int32_t left, int32_t right, int32_t bottom) {
    // Starts inverted, so a range without ink leaves first above second and fails the ASSERT_LT
    // checks below.
    std::pair<int32_t, int32_t> span{right, left};
    for (int32_t x = left; x < right; ++x)
      for (int32_t y = 3; y < bottom - 3; ++y)
        if (s.value(x, y) == 0x000000) span = {std::min(span.first, x), std::max(span.second, x)};
    return span;
  };
  // The ink test matches exact black, so the label and background colours are pinned to black and
  // white.
  UScheme::getCurrent()->setColor(UScheme::kLabelColor, UColor(0x000000));
  UScheme::getCurrent()->setColor(UScheme::kWindowBack, UColor(0xFFFFFF));
  auto* tabs = window->add(new UTabView(URectCoords{0, 0, 300, 30}, 0));
  tabs->setTabWidth(80);
  tabs->addSubview(new UView(URectCoords{0, 0, 1, 1}, "Voice"));
  tabs->addSubview(new UView(URectCoords{0, 0, 1, 1}, "A title much too long for any tab"));
  window->window->removeSubview(tabs);
  const int32_t bottom = tabs->getTabStrip().bottom;
  const plat::ui::Surface s = drawn_view::drawn(tabs);
  const auto centred = inked(s, 2, 77, bottom);
  ASSERT_LT(centred.first, centred.second);
  EXPECT_GT(centred.first, 10);
  // The sum is twice the title's centre and 80 twice the middle of a tab spanning 0 to 80, so a
  // difference of 2 allows one pixel off centre.
  EXPECT_LE(std::abs((centred.first + centred.second + 1) - 80), 2) << centred.first << ".." << centred.second;
  // The second tab starts at 80, so this is the same inner range as 2 to 77 in the first.
  const auto shortened = inked(s, 82, 157, bottom);
  ASSERT_LT(shortened.first, shortened.second);
  EXPECT_LE(shortened.first, 84) << "left aligned 2 pixels in";
  EXPECT_GT(shortened.second, 140) << "shortened to the tab, not to nothing";
}

}  // namespace
