// Multi-panes: the tab widths, Ctrl+Tab cycling, presses on the tab row, the bound value that
// follows and drives the active pane, and the "SetActivePane" message a shown pane hears.
#include "framework/ui/widgets/UMultiPane.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/FMessage.h"
#include "framework/ui/graphics/UFont.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/views/tree/UKeyCode.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "tests/framework/ui/widgets/SwitchTestSupport.h"

namespace {

using namespace switch_test;

// A pane that logs each "SetActivePane" it hears as "Index/onAttach" and whether "View" is itself.
class LoggingPane final : public UView {
 public:
  // The log is held by reference, so the vector has to outlive the pane. The small frame is only a
  // starting size.
  LoggingPane(const char* title, std::vector<std::string>& log)
      : UView(URectCoords{0, 0, 50, 40}, title), log(log) {}
  // For the second pane the entry reads "Two:1/0+view" when it is activated and "Two:1/1" when the
  // window attaches it. Every message still goes on to UView.
  int32_t handleMessage(FMessage& message) override {
    if (message.isMessage("SetActivePane"))
      log.push_back(std::string(getName()) + ":" + std::to_string(message.getInt("Index")) + "/" +
                    std::to_string(message.getInt("onAttach")) + (message.getObject("View") == this ? "+view" : ""));
    return UView::handleMessage(message);
  }
  // Shared by all panes of a test, so the entries also show the order in which different panes
  // were told.
  std::vector<std::string>& log;
};

// Supplies multi-panes filled with logging panes, together with the log those panes write to.
class MultiPaneTest : public SwitchFixture {
 protected:
  // The count may be at most 4, the number of titles. The default frame is 300 by 200 pixels.
  UMultiPane* withPanes(int32_t style, int32_t count, const URectCoords& frame = {10, 10, 310, 210}) {
    auto* pane = window->add(new UMultiPane(frame, style));
    for (int32_t i = 0; i < count; ++i) pane->addSubview(new LoggingPane(titles[i], heard));
    return pane;
  }
  static constexpr const char* titles[4] = {"One", "Two", "Three", "Four"};
  std::vector<std::string> heard;
};

TEST_F(MultiPaneTest, TabsShareTheFrameWhenTheirTitlesDoNotFit) {
  // The expected widths are measured in the bold tab font, so the same font is built here from the
  // scheme's.
  UFont bold(UScheme::getCurrent()->getFont(UScheme::kTabFont));
  bold.addStyle(UFont::kBold);
  const char* wide = "A title far too wide for a third of the row";
  const int32_t wideWidth = measureTextWidth(bold, wide);
  // Three tabs in a frame of 300 get 100 pixels each. If this title and its 18 pixels of room were
  // not wider than that, the first case would not test sharing at all.
  ASSERT_GT(wideWidth + 18, 100);
  struct Case {
    const char* what;
    const char* title;
    int32_t fixed;
    int32_t expected;
  };
  // Without a fixed width every tab is as wide as the widest title needs, here "Three" and not the
  // "Two" that varies, up to an equal share of the frame. A fixed width of 40 overrides both.
  const Case cases[] = {
      {"too wide: the frame shared out", wide, 0, 100},
      {"fits: the widest title and its room", "Two", 0, measureTextWidth(bold, "Three") + 18},
      {"fixed", "Two", 40, 40},
  };
  for (const Case& c : cases) {
    auto* pane = window->add(new UMultiPane(URectCoords{0, 0, 300, 200}, UMultiPane::kTabsTop));
    pane->setTabWidth(c.fixed);
    pane->addSubview(new LoggingPane("One", heard));
    pane->addSubview(new LoggingPane(c.title, heard));
    pane->addSubview(new LoggingPane("Three", heard));
    EXPECT_EQ(pane->getTabWidth(), c.expected) << c.what;
    URectCoords second{};
    pane->getTabRect(1, second);
    // The tab row starts 6 pixels in, so the second tab begins at 6 plus one tab width, for
    // example 106 or 46.
    EXPECT_EQ(second.left, 6 + c.expected) << c.what;
    EXPECT_EQ(second.top, 0) << c.what;
    EXPECT_EQ(second.bottom, UScheme::getCurrent()->getMetric(UScheme::kTabHeight)) << c.what;
    // The pane is released only if the window really gave it back.
    if (window->window->removeSubview(pane)) pane->release();
  }
}

TEST_F(MultiPaneTest, CtrlTabCyclesThroughThePanesBothWays) {
  auto* pane = withPanes(UMultiPane::kTabsTop, 4);
  ASSERT_EQ(pane->getActivePane(), 0);
  // Going backwards from pane 0 wraps round to the last pane, 3.
  EXPECT_TRUE(pane->keyDown(UKeyCode(0, UKeyCode::kTab, UKeyCode::kCtrl | UKeyCode::kShift)));
  EXPECT_EQ(pane->getActivePane(), 3);
  EXPECT_EQ(pane->getFirstSubview(), pane->getPane(3));
  // Four panes exist, but only the active one is a subview at any time.
  EXPECT_EQ(pane->countSubviews(), 1);
  // Going forwards from pane 3 wraps round to 0.
  EXPECT_TRUE(pane->keyDown(UKeyCode(0, UKeyCode::kTab, UKeyCode::kCtrl)));
  EXPECT_EQ(pane->getActivePane(), 0);
  // Tab without Ctrl is not consumed, which leaves the key for others to handle.
  EXPECT_FALSE(pane->keyDown(UKeyCode(0, UKeyCode::kTab, 0)));
  EXPECT_EQ(pane->getActivePane(), 0);
  // With no panes there is nothing to cycle through.
  auto* empty = withPanes(0, 0);
  EXPECT_FALSE(empty->keyDown(UKeyCode(0, UKeyCode::kTab, UKeyCode::kCtrl)));
  EXPECT_EQ(empty->getActivePane(), -1);
}

TEST_F(MultiPaneTest, APressOnATabActivatesItUnlessTheValueIsDisabled) {
  auto* pane = withPanes(UMultiPane::kTabsBottom, 3);
  URectCoords third{};
  pane->getTabRect(2, third);
  // Two pixels inside the tab's corner, so the press lands clearly on the third tab.
  const UPointCoords onThird{third.left + 2, third.top + 2};
  EXPECT_TRUE(pane->mouseDownOnBorder(onThird));
  EXPECT_EQ(pane->getActivePane(), 2);
  // Right of the last tab.
  EXPECT_FALSE(pane->mouseDownOnBorder(UPointCoords{third.right + 2, third.top + 2}));
  CmRef<UValue> value(new UIntValue(0, 2));
  pane->setValue(value.get());
  // Binding does not move the pane: the value reads 2, the index that was already active.
  EXPECT_EQ(value->getValue(), 2);
  value->setEnabled(false);
  URectCoords first{};
  pane->getTabRect(0, first);
  // The press still counts as handled, but a disabled value keeps pane 2 active.
  EXPECT_TRUE(pane->mouseDownOnBorder(UPointCoords{first.left + 2, first.top + 2}));
  EXPECT_EQ(pane->getActivePane(), 2);
}

TEST_F(MultiPaneTest, TheBoundValueFollowsAndDrivesTheActivePane) {
  CmRef<UValue> value(new UIntValue(0, 1));
  auto* pane = withPanes(UMultiPane::kTabsTop, 0);
  pane->setValue(value.get());
  for (int32_t i = 0; i < 4; ++i) pane->addSubview(new LoggingPane(titles[i], heard));
  // The upper limit follows the number of panes: four panes make 3 the highest index, although the
  // value was created with another limit.
  EXPECT_EQ(value->getMax(), 3);
  value->setValue(2);
  // The test announces the change itself and has it delivered before it looks at the pane, since
  // the pane reacts to the notification.
  value->changed(1);
  deliverChanges();
  EXPECT_EQ(pane->getActivePane(), 2);
  EXPECT_EQ(pane->getFirstSubview(), pane->getPane(2));
  // An index without a pane empties the display and is still stored.
  pane->setActivePane(7);
  EXPECT_EQ(pane->countSubviews(), 0);
  EXPECT_EQ(pane->getActivePane(), 7);
  // Removing the shown pane shows pane 0; the caller gets its reference back.
  pane->setActivePane(1);
  // Fetched before the removal, because index 1 no longer leads to this pane afterwards.
  UView* second = pane->getPane(1);
  EXPECT_TRUE(pane->removeSubview(second));
  EXPECT_EQ(pane->getPaneCount(), 3);
  EXPECT_EQ(pane->getActivePane(), 0);
  EXPECT_EQ(second->getParent(), nullptr);
  // Drops the reference that the removal handed back.
  second->release();
}

TEST_F(MultiPaneTest, TheShownPaneHearsSetActivePaneAndOnAttach) {
  auto* pane = new UMultiPane(URectCoords{10, 10, 310, 210}, UMultiPane::kTabsTop);
  pane->addSubview(new LoggingPane("One", heard));
  pane->addSubview(new LoggingPane("Two", heard));
  // The first pane added becomes active and is told so even before the multi-pane is in a window.
  // The second one hears nothing.
  EXPECT_EQ(heard, std::vector<std::string>({"One:0/0+view"}));
  heard.clear();
  window->add(pane);
  EXPECT_TRUE(pane->isTabsAttached());
  // Attaching sends a message of its own, with onAttach 1 and without "View", so a pane can tell
  // it from an activation.
  EXPECT_EQ(heard, std::vector<std::string>({"One:0/1"}));
  heard.clear();
  pane->setActivePane(1);
  EXPECT_EQ(heard, std::vector<std::string>({"Two:1/0+view"}));
  // With "respectValue" the value decides at attach time, and no pane shows before.
  heard.clear();
  auto* respecting = new UMultiPane(URectCoords{10, 10, 310, 210}, UMultiPane::kRespectValue);
  CmRef<UValue> value(new UIntValue(0, 3));
  // Set before the value is bound and before any pane exists, so that only attaching can bring
  // index 1 into effect.
  value->setValue(1);
  respecting->setValue(value.get());
  respecting->addSubview(new LoggingPane("One", heard));
  respecting->addSubview(new LoggingPane("Two", heard));
  EXPECT_EQ(respecting->getActivePane(), -1);
  EXPECT_TRUE(heard.empty());
  window->add(respecting);
  EXPECT_EQ(respecting->getActivePane(), 1);
  // At attach time pane 1 is first activated and then told about the attachment, in that order.
  // Pane 0 is never told anything.
  EXPECT_EQ(heard, std::vector<std::string>({"Two:1/0+view", "Two:1/1"}));
}

TEST_F(MultiPaneTest, TheStyleKeywordsGiveTheirBits) {
  std::vector<std::string> words;
  uint32_t all = 0;
  for (const UStyleWord& k : UMultiPane::kStyleKeywords) {
    words.emplace_back(k.word);
    all |= k.bits;
  }
  EXPECT_EQ(words, std::vector<std::string>({"tabsTop", "tabsBottom", "hideTabs", "hideFrame", "skipResize",
                                             "respectValue"}));
  // Six words together give the six lowest bits, 0x3F, with none left out and none beyond them.
  EXPECT_EQ(all, 0x3Fu);
}

}  // namespace
