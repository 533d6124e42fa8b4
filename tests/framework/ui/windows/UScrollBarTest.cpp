// Scroll values and the native scroll bar: the bar's range, page and arrows follow its value,
// the window hands it the bar's notifications (codes, clamping, the gesture's messages), the
// wheel moves it by axis and style, and smooth-scroll steps keep their timing.
#include "framework/ui/windows/controls/UScrollBar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/FMessage.h"
#include "framework/runtime/FDependencies.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/views/values/UScrollValue.h"
#include "framework/ui/windows/UWindow.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Headless.h"
#include "platform/ui/Window.h"

namespace {

namespace ui = plat::ui;
namespace hl = plat::ui::headless;

// Hears the window's messages by name.
class HearingWindow final : public UWindow {
 public:
  // The base class gets the screen rectangle only; the native window is made separately and
  // attached with setHandle.
  explicit HearingWindow(const URectCoords& screen) : UWindow(screen) {}
  int32_t handleMessage(FMessage& message) override {
    // The name is recorded before the base class handles the message, so the order in heard is the
    // order of arrival even if handling one message sends another.
    heard.emplace_back(message.getMessageID());
    return UWindow::handleMessage(message);
  }
  std::vector<std::string> heard;
};

// An answer of -1 means that the framework left the message alone, and it then goes to the
// platform's default handling. Other answers, 0 included, are final.
intptr_t barHostProc(ui::Hwnd hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  const intptr_t answer = UWindow::handleWindowMessage(hwnd, msg, wParam, lParam);
  return answer == -1 ? ui::defWindowProc(hwnd, msg, wParam, lParam) : answer;
}

// The deferred changes delivered, as the idle pass does.
void flushBarChanges() {
  if (FDependencies::instance) FDependencies::instance->flushDeferredChanges();
}

// Counts the changes a value sends its dependents.
class ChangeCounter final : public CmObject {
 public:
  void update(CmObject*, int32_t code) override { codes.push_back(code); }
  std::vector<int32_t> codes;
};

class ScrollBars : public ::testing::Test {
 protected:
  // The order matters: the backend has to run before classes and windows are made, and the window
  // class must be registered before createWindowEx names it. The framework window and the native
  // one have the same 400 x 300 size.
  void SetUp() override {
    ASSERT_TRUE(ui::init(ui::BackendKind::Headless));
    UScheme::prepareProcessSchemes();
    ui::WindowClass windowClass;
    windowClass.name = "ScrollBarHost";
    windowClass.proc = &barHostProc;
    ui::registerClass(windowClass);
    window = new HearingWindow(URect(100, 100, 500, 400));
    hwnd = ui::createWindowEx(0, "ScrollBarHost", "", ui::WS_POPUP | ui::WS_VISIBLE, 100, 100, 400, 300, ui::Hwnd());
    window->setHandle(hwnd);
  }
  // Takes the fixture down in roughly the reverse order: the framework window with its subviews
  // first, while the native host still exists, then the host, the schemes and at last the backend.
  void TearDown() override {
    window->release();
    ui::destroyWindow(hwnd);
    UScheme::releaseProcessSchemes();
    ui::shutdown();
  }
  // A bar over a scroll value of 0..maximum at `position`, added to the window.
  UScrollBar* addBar(int32_t orientation, int32_t maximum, int32_t position, UScrollValue** out = nullptr) {
    auto* value = new UScrollValue;
    value->setMax(maximum);
    value->setValue(position);
    auto* bar = new UScrollBar(URect(10, 10, 210, 210), orientation, value);
    // The bar has taken its own reference, so the test gives up the one from new. The pointer
    // handed out through out is therefore borrowed and lasts only as long as the bar holds the
    // value.
    value->release();
    window->addSubview(bar);
    if (out) *out = value;
    return bar;
  }
  void notify(UScrollBar* bar, uint32_t code) {
    // Mimics what a native scroll bar control sends to its parent: the code in wParam and the
    // control's handle in lParam, by which the window finds the bar. The message also has to match
    // the bar's orientation.
    UWindow::handleWindowMessage(hwnd, bar->isVertical() ? ui::WM_VSCROLL : ui::WM_HSCROLL, code,
                                 static_cast<intptr_t>(bar->getNativeWindow().raw()));
  }
  void pump() {
    ui::Msg m;
    for (;;) {
      if (ui::peekMessage(m, ui::Hwnd(), 0, 0, ui::PM_REMOVE)) {
        ui::translateMessage(m);
        // An empty queue does not end the loop by itself. Input scheduled by a drag may still be
        // pending, so polling goes on until neither messages nor events are left.
        ui::dispatchMessage(m);
      } else if (hl::pendingEvents() == 0) {
        return;
      }
    }
  }
  // Whether the bar's arrows were enabled (asking to disable them changes something only then).
  static bool arrowsEnabled(ui::Hwnd bar) {
    // The state is found by trying to change it: disabling reports a change only if the arrows
    // were enabled. In that case they are enabled again, so the check leaves the bar as it was.
    const bool changed = ui::enableScrollBar(bar, ui::SB_CTL, ui::ESB_DISABLE_BOTH);
    if (changed) ui::enableScrollBar(bar, ui::SB_CTL, ui::ESB_ENABLE_BOTH);
    return changed;
  }
  HearingWindow* window = nullptr;
  ui::Hwnd hwnd;
};

// A native thumb can travel only to nMax - nPage + 1, so the bar adds the page less one to the
// maximum: 100 + 10 - 1 is 109, and 30 + 5 - 1 is 34. With minimum and maximum both 5 there is
// nothing to scroll and the arrows are off.
TEST_F(ScrollBars, TheNativeBarShowsTheRangePlusThePageAndArrowsOnlyForARange) {
  struct Case {
    int32_t minimum, maximum, page;
    int32_t nMax;
    bool enabled;
  };
  const Case cases[] = {{0, 100, 10, 109, true}, {0, 100, 1, 100, true}, {5, 5, 1, 5, false}, {-20, 30, 5, 34, true}};
  for (const Case& c : cases) {
    auto* value = new UScrollValue;
    // The maximum goes first: in the 5..5 case the minimum would otherwise be above the initial
    // maximum of 0.
    value->setMax(c.maximum);
    value->setMin(c.minimum);
    value->setPageSize(c.page);
    auto* bar = new UScrollBar(URect(10, 10, 30, 210), UScrollBar::kVertical, value);
    value->release();
    window->addSubview(bar);
    const ui::Hwnd native = bar->getNativeWindow();
    ASSERT_TRUE(native);
    ui::ScrollInfo info;
    info.fMask = ui::SIF_RANGE | ui::SIF_PAGE;
    ASSERT_TRUE(ui::getScrollInfo(native, ui::SB_CTL, info));
    EXPECT_EQ(info.nMin, c.minimum) << c.maximum;
    EXPECT_EQ(info.nMax, c.nMax) << c.maximum;
    EXPECT_EQ(info.nPage, static_cast<uint32_t>(c.page));
    EXPECT_EQ(arrowsEnabled(native), c.enabled) << c.minimum << ".." << c.maximum;
    window->removeSubview(bar);
    EXPECT_FALSE(ui::isWindow(native));  // detaching destroys the native bar
    // addSubview took over the reference from new and removeSubview hands it back, so the test has
    // to release the bar itself.
    bar->release();
  }
}

TEST_F(ScrollBars, AValueChangeMovesTheNativeThumbAndAPlainValueHasAPageOfOne) {
  UScrollValue* value = nullptr;
  UScrollBar* bar = addBar(UScrollBar::kHorizontal, 50, 0, &value);
  value->setValue(20);
  // The bar hears of the new value through a deferred change, so the native position is checked
  // after the flush.
  flushBarChanges();
  EXPECT_EQ(ui::getScrollPos(bar->getNativeWindow(), ui::SB_CTL), 20);
  auto* plain = new UIntValue(0, 40);
  auto* other = new UScrollBar(URect(0, 0, 100, 10), UScrollBar::kHorizontal, plain);
  plain->release();
  window->addSubview(other);
  ui::ScrollInfo info;
  info.fMask = ui::SIF_RANGE | ui::SIF_PAGE;
  ui::getScrollInfo(other->getNativeWindow(), ui::SB_CTL, info);
  EXPECT_EQ(info.nMax, 40);
  // A UIntValue has no page size of its own. The bar takes 1, which leaves nMax at the maximum: 40
  // + 1 - 1.
  EXPECT_EQ(info.nPage, 1u);
}

// The thickness across the bar comes from the scheme and replaces the given extent, while the
// length stays: from 5 to 200 is 195. A null value makes the bar create a UScrollValue that it
// alone refers to.
TEST_F(ScrollBars, TheBarTakesTheSchemesThicknessAndMakesItsOwnValue) {
  const int32_t t = UScheme::getCurrent()->getMetric(UScheme::kScrollbarWidth);
  ASSERT_GT(t, 0);
  UScrollBar vertical(URect(5, 5, 60, 200), UScrollBar::kVertical, nullptr);
  EXPECT_EQ(vertical.getFrame().width(), t);
  EXPECT_EQ(vertical.getFrame().height(), 195);
  UScrollBar horizontal(URect(5, 5, 60, 200), UScrollBar::kHorizontal, nullptr);
  EXPECT_EQ(horizontal.getFrame().height(), t);
  ASSERT_TRUE(vertical.getValue());
  EXPECT_TRUE(vertical.getValue()->isKindOf("UScrollValue"));
  EXPECT_EQ(vertical.getValue()->getRefCount(), 1u);
  // Without a window there is nothing native to make.
  EXPECT_FALSE(vertical.getNativeWindow());
  // A copy takes over the orientation but no native window, since one native control cannot belong
  // to two bars.
  UScrollBar copy(vertical);
  EXPECT_TRUE(copy.isVertical());
  EXPECT_FALSE(copy.getNativeWindow());
}

// The steps are clamped to the range: a page down from 98 would reach 105 and stops at 100, a line
// up from 1 would reach -2 and stops at 0. SB_ENDSCROLL and the code 11 leave the value where it
// is.
TEST_F(ScrollBars, EachScrollCodeMovesTheValueWithinItsRange) {
  struct Case {
    uint32_t code;
    int32_t from;
    int32_t to;
  };
  // Line step 3, page step 7 over 0..100.
  const Case cases[] = {
      {ui::SB_LINEUP, 50, 47},   {ui::SB_LINEDOWN, 50, 53}, {ui::SB_PAGEUP, 50, 43},    {ui::SB_PAGEDOWN, 50, 57},
      {ui::SB_TOP, 50, 0},       {ui::SB_BOTTOM, 50, 100},  {ui::SB_PAGEDOWN, 98, 100}, {ui::SB_LINEUP, 1, 0},
      {ui::SB_ENDSCROLL, 50, 50}, {11, 50, 50},
  };
  UScrollValue* value = nullptr;
  UScrollBar* bar = addBar(UScrollBar::kVertical, 100, 0, &value);
  value->setLineStep(3);
  value->setPageStep(7);
  for (const Case& c : cases) {
    // The start value is set anew for each case, so no case depends on where the one before it
    // ended.
    value->setValue(c.from);
    notify(bar, c.code);
    EXPECT_EQ(value->getValue(), c.to) << "code " << c.code << " from " << c.from;
  }
  // A value that is no scroll value steps by 1 and 5.
  auto* plain = new UIntValue(0, 100);
  plain->setValue(50);
  auto* other = new UScrollBar(URect(0, 0, 10, 100), UScrollBar::kVertical, plain);
  plain->release();
  window->addSubview(other);
  notify(other, ui::SB_LINEDOWN);
  EXPECT_EQ(plain->getValue(), 51);
  notify(other, ui::SB_PAGEUP);
  EXPECT_EQ(plain->getValue(), 46);
}

// The first code of a gesture sends the message named after the bar's axis; the second SB_LINEDOWN
// belongs to the same gesture and sends nothing more. SB_ENDSCROLL closes the gesture with
// ScrollDone, which has the same name for both axes.
TEST_F(ScrollBars, AGestureIsBracketedByItsScrollMessageAndScrollDone) {
  UScrollBar* vertical = addBar(UScrollBar::kVertical, 100, 0);
  UScrollBar* horizontal = addBar(UScrollBar::kHorizontal, 100, 0);
  notify(vertical, ui::SB_LINEDOWN);
  notify(vertical, ui::SB_LINEDOWN);
  EXPECT_TRUE(vertical->isScrolling());
  notify(vertical, ui::SB_ENDSCROLL);
  EXPECT_FALSE(vertical->isScrolling());
  notify(horizontal, ui::SB_PAGEDOWN);
  notify(horizontal, ui::SB_ENDSCROLL);
  const std::vector<std::string> expected = {"VerticalScroll", "ScrollDone", "HorizontalScroll", "ScrollDone"};
  std::vector<std::string> got;
  // The window hears other messages as well, so just the three names of interest are kept, in
  // their order.
  for (const std::string& name : window->heard)
    if (name == "VerticalScroll" || name == "HorizontalScroll" || name == "ScrollDone") got.push_back(name);
  EXPECT_EQ(got, expected);
}

TEST_F(ScrollBars, AThumbDraggedPastEitherEndStopsAtIt) {
  UScrollValue* value = nullptr;
  UScrollBar* bar = addBar(UScrollBar::kVertical, 100, 0, &value);
  value->setPageSize(10);
  // The new page size has to reach the native bar before the drag, because it determines the size
  // of the thumb that the press must hit.
  flushBarChanges();
  ui::Rect r;
  ui::getWindowRect(bar->getNativeWindow(), r);
  const int32_t x = r.left + r.width() / 2;
  // The thumb sits at the top, just below the arrow.
  hl::drag(ui::Point{x, r.top + 24}, ui::Point{x, r.bottom + 300}, 6, 60);
  pump();
  EXPECT_EQ(value->getValue(), 100);
  EXPECT_FALSE(bar->isScrolling());
  // Without this flush the native thumb could still be elsewhere, and the second press near the
  // bottom would miss it.
  flushBarChanges();  // the thumb follows the value to the bottom
  ui::getWindowRect(bar->getNativeWindow(), r);
  hl::drag(ui::Point{x, r.bottom - 24}, ui::Point{x, r.top - 300}, 6, 60);
  pump();
  EXPECT_EQ(value->getValue(), 0);
}

// Negative distances raise the value of a vertical bar and lower that of a horizontal one. Axis 0
// suits both orientations, while 1 and 2 are meant for vertical and horizontal bars. A range of
// 149 still moves by one line step for any distance, whereas 1000 moves by 10 for each notch: -2
// takes 500 to 520, and 100 notches from 990 are clamped to 1000.
TEST_F(ScrollBars, TheWheelMovesByAxisStyleAndRange) {
  struct Case {
    int32_t orientation;
    int32_t maximum;
    int32_t axis;
    int32_t style;
    int32_t distance;
    int32_t from;
    int32_t to;
  };
  const Case cases[] = {
      {UScrollBar::kVertical, 100, 0, 0, -1, 50, 51},     // down, towards the maximum
      {UScrollBar::kHorizontal, 100, 0, 0, -1, 50, 49},   // towards the minimum
      {UScrollBar::kVertical, 100, 0, 0, 1, 50, 49},
      {UScrollBar::kVertical, 149, 0, 0, -3, 50, 51},     // one step whatever the distance
      {UScrollBar::kVertical, 100, 0, 4, -1, 50, 49},     // reversed
      {UScrollBar::kVertical, 100, 0, 1, -1, 50, 50},     // no wheel
      {UScrollBar::kVertical, 100, 2, 0, -1, 50, 50},     // a horizontal wheel leaves a vertical bar
      {UScrollBar::kHorizontal, 100, 1, 0, -1, 50, 50},   // and a vertical wheel a horizontal one
      {UScrollBar::kHorizontal, 100, 2, 0, 1, 50, 51},
      {UScrollBar::kVertical, 1000, 0, 0, -2, 500, 520},  // a large range glides 1% a notch
      {UScrollBar::kHorizontal, 1000, 0, 0, 100, 990, 1000},
  };
  for (const Case& c : cases) {
    UScrollValue* value = nullptr;
    UScrollBar* bar = addBar(c.orientation, c.maximum, c.from, &value);
    value->setStyle(c.style);
    FMessage wheel("Wheel");
    wheel.setInt("Axis", c.axis);
    wheel.setInt("Distance", c.distance);
    // The bar answers 1 even in the cases where the value stays, so an ignored wheel still counts
    // as handled.
    EXPECT_EQ(bar->handleMessage(wheel), 1);
    EXPECT_EQ(value->getValue(), c.to) << "orientation " << c.orientation << " axis " << c.axis << " style " << c.style
                                       << " distance " << c.distance;
    window->removeSubview(bar);
    bar->release();
  }
}

TEST_F(ScrollBars, ADisabledValueIgnoresTheWheel) {
  UScrollValue* value = nullptr;
  UScrollBar* bar = addBar(UScrollBar::kVertical, 100, 10, &value);
  value->setEnabled(false);
  FMessage wheel("Wheel");
  // On an enabled value this distance would move 10 to 11. The message is still answered with 1.
  wheel.setInt("Distance", -1);
  EXPECT_EQ(bar->handleMessage(wheel), 1);
  EXPECT_EQ(value->getValue(), 10);
}

// --- Scroll values ------------------------------------------------------------------------------

// Moves in strides of ten and snaps values to them.
class StrideAnimator final : public IScrollAnimator {
 public:
  int32_t step(int32_t value, int32_t mode) override {
    // Integer division drops the last digit, which turns 37 into 30.
    if (mode == kAdjust) return (value / 10) * 10;
    return mode == kTowardsGreater ? value + 10 : value - 10;
  }
};

TEST_F(ScrollBars, AScrollValueKeepsItsStepsPositiveAndTellsOfANewPage) {
  UScrollValue value;
  EXPECT_EQ(value.getPageSize(), -1);
  EXPECT_EQ(value.getMax(), 0);
  ChangeCounter counter;
  value.addDependent(&counter);
  value.setPageSize(8);
  // A flush follows each setPageSize, so that a second change would be delivered by itself and not
  // merge with the first. Setting 8 again sends nothing, which leaves the single code 1.
  flushBarChanges();
  value.setPageSize(8);
  flushBarChanges();
  // The counter has to leave before the later setters, whose changes it should not record, and
  // before its own end: it is declared after the value and so destroyed first.
  value.removeDependent(&counter);
  EXPECT_EQ(counter.codes, std::vector<int32_t>{1});
  // Steps below 1 are raised to 1; a step of zero or less would stop the scrolling or turn it
  // round.
  value.setLineStep(0);
  value.setPageStep(-4);
  EXPECT_EQ(value.getLineStep(), 1);
  EXPECT_EQ(value.getPageStep(), 1);
  value.setMax(100);
  StrideAnimator animator;
  value.setAnimator(&animator);
  value.setValue(37);
  EXPECT_EQ(value.getValue(), 30);
  // With an animator set, the line step is taken from it and no longer from the stored 1.
  EXPECT_EQ(value.getLineStep(), 20);
  auto* copy = static_cast<UScrollValue*>(value.clone());
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->getPageSize(), 8);
  // The clone points to the same animator as the original, so the animator has to outlive both.
  EXPECT_EQ(copy->getAnimator(), &animator);
  copy->release();
}

// The duration falls evenly from 500 ms at fraction 0 to 50 ms at 1, so 0.5 gives 500 - 225 = 275.
// Fractions outside that range are clamped: -3 counts as 0 and 7 as 1.
TEST_F(ScrollBars, AnAnimationStepLastsFrom500To50MsAndRefusesWhileRunning) {
  struct Case {
    float fraction;
    int32_t duration;
  };
  const Case cases[] = {{1.0f, 50}, {0.0f, 500}, {0.5f, 275}, {-3.0f, 500}, {7.0f, 50}};
  uint32_t now = 1000;
  for (const Case& c : cases) {
    hl::setTickCount(now);
    UScrollValue value;
    ASSERT_TRUE(value.beginAnimationStep(c.fraction)) << c.fraction;
    EXPECT_EQ(value.getAnimationDuration(), c.duration) << c.fraction;
    EXPECT_EQ(value.getAnimationEnd(), now + static_cast<uint32_t>(c.duration));
    EXPECT_FALSE(value.beginAnimationStep(1.0f));
    // One millisecond before the end a new step is still refused; one millisecond after it the
    // step may begin. The refused calls in between do not push the end further out.
    hl::setTickCount(now + static_cast<uint32_t>(c.duration) - 1);
    EXPECT_FALSE(value.beginAnimationStep(1.0f));
    hl::setTickCount(now + static_cast<uint32_t>(c.duration) + 1);
    EXPECT_TRUE(value.beginAnimationStep(1.0f));
    // Moves the clock far beyond the last case's end, so the cases cannot overlap.
    now += 10000;
  }
  // Across the clock's wrap.
  hl::setTickCount(0xFFFFFFF0u);
  UScrollValue value;
  ASSERT_TRUE(value.beginAnimationStep(1.0f));
  hl::setTickCount(0x10);
  EXPECT_FALSE(value.beginAnimationStep(1.0f));
  hl::setTickCount(0x30);
  EXPECT_TRUE(value.beginAnimationStep(1.0f));
}

}  // namespace
