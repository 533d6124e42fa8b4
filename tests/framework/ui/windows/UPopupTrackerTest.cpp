// Popup tracking over the headless layer: one tracked popup at a time, the popup kept inside its
// monitor, choosing by release, Return and Esc, the list scrolled at its pace while the mouse is
// held beyond it, presses on a control inside the content, the tree tracker's coordinates and
// press, and a native window destroyed under the loops.
#include "framework/ui/windows/UPopupTracker.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "framework/runtime/FDependencies.h"
#include "framework/ui/windows/controls/UControl.h"
#include "framework/ui/windows/controls/UScrollBar.h"
#include "framework/ui/views/tree/UScrollView.h"
#include "framework/ui/views/values/UScrollValue.h"
#include "framework/ui/windows/IPopupMatrix.h"
#include "framework/ui/windows/IPopupTree.h"
#include "tests/framework/ui/windows/DragScript.h"
#include "tests/framework/ui/windows/NativeWindowFixture.h"

namespace native_window_test {
namespace {

using drag_script::DragController;

constexpr int32_t kPopupRowHeight = 20;
constexpr int32_t kPopupColumnWidth = 50;

// A list of rows 20 pixels high in two columns 50 pixels wide; hovering selects a row.
class PopupFakeList : public UView, public IPopupMatrix {
 public:
  PopupFakeList(int32_t rows, int32_t width = 2 * kPopupColumnWidth)
      : UView(URectCoords{30, 40, 30 + width, 40 + rows * kPopupRowHeight}), rows(rows) {}
  bool cellAtPoint(const UPointCoords& where, int32_t& column, int32_t& row) override {
    if (where.y < 0 || where.y >= rows * kPopupRowHeight || where.x < 0 || where.x >= getWidth()) return false;
    row = where.y / kPopupRowHeight;
    column = where.x / kPopupColumnWidth;
    return true;
  }
  void selectRow(int32_t row) override {
    selected.insert(row);
    if (onSelect) onSelect(row);
  }
  void deselectRow(int32_t row) override { selected.erase(row); }
  int32_t getFirstSelectedRow() const override { return selected.empty() ? -1 : *selected.begin(); }
  bool keyDown(const UKeyCode& key) override {
    keys.push_back(key.virtualKey);
    return key.virtualKey == UKeyCode::kDownArrow;
  }

  int32_t rows;
  std::set<int32_t> selected;
  std::vector<int32_t> keys;
  std::function<void(int32_t)> onSelect;
};

// A control that counts the presses it gets.
class PopupPressCounter : public UControl {
 public:
  explicit PopupPressCounter(const URectCoords& frame) : UControl(frame, nullptr, 0, 0, 1) { setWantsFocus(false); }
  bool mouseDown(const UPointCoords& where) override {
    (void)where;
    ++presses;
    return true;
  }
  int32_t presses = 0;
};

class PopupTracking : public NativeWindowTest {
 protected:
  void SetUp() override {
    NativeWindowTest::SetUp();
    UScrollBar::registerControlKind();
    list = new PopupFakeList(5);
  }
  void TearDown() override {
    list->release();
    NativeWindowTest::TearDown();
  }
  // The screen point of the list's row and column once the popup lies at `origin`.
  static ui::Point cell(const UPointCoords& origin, int32_t row, int32_t column = 0) {
    return ui::Point{origin.x + column * kPopupColumnWidth + 10, origin.y + row * kPopupRowHeight + 5};
  }
  PopupFakeList* list = nullptr;
};

TEST_F(PopupTracking, ReleaseInsideChoosesTheHoveredItemAndReleaseOutsideKeepsThePopupOpen) {
  const UPointCoords at{300, 200};
  UMatrixPopupTracker tracker(list);
  hl::moveTo(cell(at, 2));
  hl::press();
  hl::moveTo(cell(at, 2, 1));
  hl::moveTo(ui::Point{at.x + 300, at.y + 50});
  hl::release();
  hl::click(cell(at, 3, 1));
  int32_t item = -1, subItem = -1;
  EXPECT_TRUE(tracker.runPopup(at, item, subItem, 0));
  EXPECT_EQ(item, 3);
  EXPECT_EQ(subItem, 1);
  EXPECT_EQ(list->selected, std::set<int32_t>{3});
  EXPECT_EQ(UPopupTracker::getTrackedPopup(), nullptr);
  // The content went back to the caller at (0, 0), out of the closed popup.
  EXPECT_EQ(list->getParent(), nullptr);
  EXPECT_EQ(list->getFrame().left, 0);
}

TEST_F(PopupTracking, AnotherPopupWhileOneIsOpenAnswersFalseAndShowsNothing) {
  UMatrixPopupTracker tracker(list);
  auto* other = new PopupFakeList(3);
  UMatrixPopupTracker second(other);
  bool secondAnswer = true;
  size_t windowsBefore = 0, windowsAfter = 0;
  URectCoords openFrame{};
  bool asked = false;
  list->onSelect = [&](int32_t) {
    if (std::exchange(asked, true)) return;
    openFrame = UPopupTracker::getTrackedPopup()->getFrame();
    windowsBefore = hl::countWindows();
    int32_t i = 0, s = 0;
    secondAnswer = second.runPopup(UPointCoords{10, 10}, i, s, 0);
    windowsAfter = hl::countWindows();
  };
  // Near the right edge of the 1920-pixel monitor: the popup moves left, 8 pixels inside it.
  const UPointCoords at{1890, 300};
  const UPointCoords placed{1920 - 8 - list->getFrame().width(), 300};
  hl::moveTo(cell(placed, 1));
  hl::key(ui::VK_ESCAPE);
  int32_t item = -1, subItem = -1;
  EXPECT_FALSE(tracker.runPopup(at, item, subItem, 0));
  EXPECT_FALSE(secondAnswer);
  EXPECT_EQ(windowsAfter, windowsBefore);
  EXPECT_EQ(other->getParent(), nullptr);
  EXPECT_EQ(openFrame.left, placed.x);
  EXPECT_EQ(openFrame.right, 1912);
  EXPECT_EQ(openFrame.top, 300);
  other->release();
}

TEST_F(PopupTracking, ReturnChoosesOnlyACurrentItemAndEscLeavesTheLastHoveredOne) {
  struct Case {
    int32_t preselected;  // -1: none
    bool hoverRowFour;
    bool chosen;
    int32_t item;
  } cases[] = {
      {-1, false, false, -1},  // Return with nothing current keeps it open; Esc closes it
      {2, false, true, 2},     // the current row, read when the popup opened
      {-1, true, false, 4},    // Esc after hovering: not chosen, the hovered row stays
  };
  const UPointCoords at{200, 200};
  for (const Case& c : cases) {
    list->selected.clear();
    if (c.preselected >= 0) list->selected.insert(c.preselected);
    UMatrixPopupTracker tracker(list);
    hl::key(ui::VK_RETURN);
    if (c.hoverRowFour) hl::moveTo(cell(at, 4));
    hl::key(ui::VK_ESCAPE);
    int32_t item = -1, subItem = 0;
    EXPECT_EQ(tracker.runPopup(at, item, subItem, 0), c.chosen) << c.preselected;
    EXPECT_EQ(item, c.item) << c.preselected;
    drain();
  }
}

TEST_F(PopupTracking, EscWhileTheButtonIsHeldClosesWithNothingChosen) {
  const UPointCoords at{200, 200};
  UMatrixPopupTracker tracker(list);
  hl::moveTo(cell(at, 2));
  hl::press();
  hl::wait(20);
  hl::keyDown(ui::VK_ESCAPE);
  hl::wait(20);
  hl::keyUp(ui::VK_ESCAPE);
  hl::release();
  int32_t item = -1, subItem = -1;
  EXPECT_FALSE(tracker.runPopup(at, item, subItem, 0));
  EXPECT_EQ(item, 2);
  EXPECT_EQ(UPopupTracker::getTrackedPopup(), nullptr);
  drain();
}

TEST_F(PopupTracking, OtherKeysGoToTheContentAndAPressOnAControlInsideReachesIt) {
  auto* panel = new UView(URectCoords{0, 0, 200, 200});
  list->setFrame(URectCoords{0, 0, 100, 100}, false);
  panel->addSubview(list);  // the fixture's reference comes back with the removal
  auto* control = new PopupPressCounter(URectCoords{10, 150, 60, 170});
  panel->addSubview(control);
  UMatrixPopupTracker tracker(panel, list);
  const UPointCoords at{400, 300};
  hl::click(ui::Point{at.x + 20, at.y + 160});
  hl::key(ui::VK_DOWN, hl::KeySide::Extended);
  hl::key(ui::VK_ESCAPE);
  int32_t item = -1, subItem = -1;
  EXPECT_FALSE(tracker.runPopup(at, item, subItem, 0));
  EXPECT_EQ(control->presses, 1);
  EXPECT_EQ(list->keys, std::vector<int32_t>{UKeyCode::kDownArrow});
  panel->removeSubview(list);
  panel->release();
}

// An item-less tracker over any content.
class PopupPlainTracker final : public UPopupTracker {
 public:
  using UPopupTracker::UPopupTracker;
  bool itemAt(const UPointCoords&, int32_t&, int32_t&) override { return false; }
  void highlightItem(int32_t, int32_t, bool) override {}
  bool getCurrentItem(int32_t&, int32_t&) override { return false; }
};

TEST_F(PopupTracking, HeldBeyondTheListItScrollsFasterTheFurtherAway) {
  struct Case {
    int32_t beyond;    // pixels below (positive) or above (negative) the list
    uint32_t pace;     // a step once more than this many ms passed
  } cases[] = {{40, 45}, {49, 45}, {50, 30}, {60, 15}, {70, 5}, {200, 5}, {-40, 45}};
  const int32_t row = UScheme::getDefault()->getMetric(UScheme::kListRowHeight);
  for (const Case& c : cases) {
    auto* inner = new UView(URectCoords{0, 0, 100, 2000});
    auto* scroll = new UScrollView(URectCoords{0, 0, 120, 100}, UScrollView::kVerticalBar, inner);
    scroll->updateScrollValues();
    PopupPlainTracker tracker(scroll);
    int32_t item = -1, subItem = -1;
    uint8_t result = 0;
    auto* popup = new UPopupViewWindow(&tracker, 0, scroll, URectCoords{100, 100, 220, 200}, &item, &subItem, &result);
    popup->open();
    ASSERT_EQ(popup->getScrollView(), scroll);
    const int32_t start = 500;
    scroll->setVerticalPosition(start);
    DragController script;
    const UPointCoords mouse{150, c.beyond > 0 ? 200 + c.beyond : 100 + c.beyond};
    script.mouse = mouse;
    for (uint32_t t = 1; t <= 100; ++t) script.steps.push_back({mouse, 0, UControllerFacade::kPrimaryButton, t});
    std::vector<uint32_t> stepTimes;
    int32_t last = start;
    script.beforeStep = [&](size_t) {
      const int32_t now = scroll->getVerticalScrollValue()->getValue();
      if (now != last) stepTimes.push_back(script.ticks);
      last = now;
    };
    EXPECT_TRUE(popup->mouseDown(UPointCoords{50, 50}));
    std::vector<uint32_t> expected;
    for (uint32_t t = c.pace + 1; t <= 100; t += c.pace + 1) expected.push_back(t);
    EXPECT_EQ(stepTimes, expected) << c.beyond;
    const int32_t direction = c.beyond > 0 ? 1 : -1;
    EXPECT_EQ(last, start + direction * row * static_cast<int32_t>(expected.size())) << c.beyond;
    // Released beyond the list: nothing chosen, the popup stays open.
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(popup->isVisible());
    popup->close();
    scroll->release();
  }
}

TEST_F(PopupTracking, ANativeWindowDestroyedUnderTheLoopsEndsThemSafely) {
  // Under a held press.
  {
    PopupPlainTracker tracker(list);
    int32_t item = -1, subItem = -1;
    uint8_t result = 0;
    auto* popup = new UPopupViewWindow(&tracker, 0, list, URectCoords{100, 100, 200, 200}, &item, &subItem, &result);
    popup->open();
    popup->addRef();
    DragController script;
    script.mouse = UPointCoords{140, 150};
    for (uint32_t t = 1; t <= 50; ++t) script.steps.push_back({UPointCoords{140, 150}, 0, UControllerFacade::kPrimaryButton, t});
    int32_t polls = 0;
    script.beforeStep = [&](size_t) {
      if (++polls == 3) ui::destroyWindow(popup->getHandle());
    };
    popup->mouseDown(UPointCoords{40, 50});
    EXPECT_EQ(polls, 3);
    EXPECT_EQ(result, 0);
    popup->close();
    popup->release();
  }
  // Under the popup's own loop.
  UMatrixPopupTracker tracker(list);
  bool destroyed = false;
  list->onSelect = [&](int32_t) {
    if (std::exchange(destroyed, true)) return;
    ui::destroyWindow(UPopupTracker::getTrackedPopup()->getHandle());
  };
  const UPointCoords at{300, 300};
  hl::moveTo(cell(at, 1));
  int32_t item = -1, subItem = -1;
  EXPECT_FALSE(tracker.runPopup(at, item, subItem, 0));
  EXPECT_EQ(UPopupTracker::getTrackedPopup(), nullptr);
  EXPECT_EQ(list->getParent(), nullptr);
  drain();
}

// A tree of rows 10 pixels high that records what it was asked.
class PopupFakeTree : public UView, public IPopupTree {
 public:
  PopupFakeTree() : UView(URectCoords{0, 0, 100, 500}) {}
  bool itemAtPoint(const UPointCoords& where, int32_t& item, int32_t& subItem) override {
    item = where.y / 10;
    subItem = 0;
    return where.y >= 0;
  }
  void highlightItem(int32_t item, int32_t subItem, bool on) override {
    (void)subItem;
    highlighted.push_back(on ? item : -1 - item);
  }
  int32_t getCurrentItem() const override { return current; }
  bool pressItem(const UPointCoords& where) override {
    pressedAt.push_back(where);
    return takesPress;
  }
  int32_t current = -1;
  bool takesPress = true;
  std::vector<int32_t> highlighted;
  std::vector<UPointCoords> pressedAt;
};

TEST_F(PopupTracking, TheTreeTrackerWorksInTheTreesScrolledCoordinatesAndTakesPressesOnlyInTheContentArea) {
  auto* tree = new PopupFakeTree;
  auto* scroll = new UScrollView(URectCoords{0, 0, 120, 100}, UScrollView::kVerticalBar, tree);
  scroll->updateScrollValues();
  UTreePopupTracker tracker(scroll);
  ASSERT_EQ(tracker.getTree(), tree);
  scroll->setVerticalPosition(50);
  FDependencies::instance->flushDeferredChanges();
  ASSERT_EQ(tree->getFrame().top, -50);
  const URect client = scroll->getClientRect();

  int32_t item = -1, subItem = -1;
  ASSERT_TRUE(tracker.itemAt(UPointCoords{client.left + 5, client.top + 5}, item, subItem));
  EXPECT_EQ(item, 5);  // 50 pixels scrolled away: the sixth row is at the top
  EXPECT_FALSE(tracker.getCurrentItem(item, subItem));
  tree->current = 7;
  ASSERT_TRUE(tracker.getCurrentItem(item, subItem));
  EXPECT_EQ(item, 7);
  tracker.highlightItem(3, 0, true);
  tracker.highlightItem(3, 0, false);
  EXPECT_EQ(tree->highlighted, (std::vector<int32_t>{3, -4}));

  EXPECT_TRUE(tracker.mouseDown(UPointCoords{client.left + 5, client.top + 5}));
  ASSERT_EQ(tree->pressedAt.size(), 1u);
  EXPECT_EQ(tree->pressedAt[0].y, 55);
  // On the bar: not the content area, so the tree is not asked.
  EXPECT_FALSE(tracker.mouseDown(UPointCoords{client.right + 2, client.top + 5}));
  tree->takesPress = false;
  EXPECT_FALSE(tracker.mouseDown(UPointCoords{client.left + 5, client.top + 5}));
  EXPECT_EQ(tree->pressedAt.size(), 2u);
  scroll->release();
}

}  // namespace
}  // namespace native_window_test
