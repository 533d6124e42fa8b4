// Scroll views: automatic bars with their slack and hysteresis, the values' steps from the client
// and content sizes, the wheel, page keys and middle-button drags, bringing a rectangle into
// sight, and removing a bar.
#include "framework/ui/views/tree/UScrollView.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include "framework/core/FMessage.h"
#include "framework/ui/graphics/UCursor.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/windows/controls/UScrollBar.h"
#include "framework/ui/views/values/UScrollValue.h"
#include "framework/ui/windows/UWindow.h"
#include "platform/ui/Headless.h"
#include "tests/framework/ui/windows/ControlTestSupport.h"

namespace {

namespace ui = plat::ui;
using control_test::ControlWindow;
using control_test::deliverChanges;

// A controller whose pointer walks a script, one position per poll, with the buttons held
// until the script is used up.
class ScriptedScrollController final : public UControllerFacade {
 public:
  // Installs itself as the process's controller and remembers the one before it, which the
  // destructor puts back. Controllers must therefore be destroyed in the reverse order of their
  // creation, as scopes do.
  ScriptedScrollController() { previous = UControllerFacade::install(this); }
  ~ScriptedScrollController() { UControllerFacade::install(previous); }
  // A copy would install the old controller a second time when it is destroyed, so copying is
  // ruled out.
  ScriptedScrollController(const ScriptedScrollController&) = delete;
  ScriptedScrollController& operator=(const ScriptedScrollController&) = delete;

  const char* getModuleFolder() override { return "/"; }
  UPointCoords getMousePosition() override { return mouse; }
  int32_t getMouseEventButtons() override { return eventButtons; }
  // Reports the live button state, which drops to 0 as soon as the last position has been taken.
  // This is what lets a drag loop end, while getMouseEventButtons keeps naming the button that
  // started it.
  int32_t getMouseButtons() override { return script.empty() ? 0 : eventButtons; }
  int32_t getModifierKeys() override { return modifiers; }
  int32_t getCachedModifiers() override { return modifiers; }
  UView* getTrackingView() override { return tracking; }
  // Clears the tracked view as a real end of tracking would, and counts the calls for the tests.
  void endTracking() override {
    tracking = nullptr;
    ++trackingEnds;
  }
  bool poll() override {
    ++polls;
    // The hook runs before the pointer moves, so what it does to the window is in place before the
    // caller sees the next position.
    if (onPoll) onPoll(polls);
    // With no script left the pointer stays where it is; poll still returns true, so the end of a
    // drag has to come from the buttons.
    if (script.empty()) return true;
    mouse = script.front();
    script.pop_front();
    return true;
  }

  UPointCoords mouse;
  std::deque<UPointCoords> script;
  int32_t eventButtons = kPrimaryButton;
  int32_t modifiers = 0;
  int32_t polls = 0;
  UView* tracking = nullptr;
  int32_t trackingEnds = 0;
  // Called with the number of the current poll, counted from 1. Tests use it to act in the middle
  // of a running drag.
  std::function<void(int32_t)> onPoll;

 private:
  UControllerFacade* previous = nullptr;
};

class ScrollViews : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ui::init(ui::BackendKind::Headless));
    UScheme::prepareProcessSchemes();
    // Done before a test builds a view, because the views make their bars themselves and these are
    // expected to be of the kind UScrollBar.
    UScrollBar::registerControlKind();
    thickness = UScheme::getCurrent()->getMetric(UScheme::kScrollbarWidth);
  }
  void TearDown() override {
    UCursor::releaseShared();  // the drag's cursor is shared
    UScheme::releaseProcessSchemes();
    ui::shutdown();
  }
  // A scroll view at (0, 0) of the size, over a content of the size, in the host window.
  UScrollView* makeView(ControlWindow& host, int32_t width, int32_t height, int32_t flags, int32_t contentWidth,
                        int32_t contentHeight) {
    auto* content = new UView(URect(contentWidth, contentHeight));
    auto* view = new UScrollView(URect(width, height), flags, content);
    host.add(view);
    // Bars and value ranges are settled through deferred changes, so they are delivered here and
    // the caller gets a view that is already laid out.
    deliverChanges();
    return view;
  }
  static void resizeContent(UScrollView* view, int32_t width, int32_t height) {
    // The frame is changed through the client, the content's parent, and the left and top edges
    // stay. A scrolled content therefore keeps its offset while its size changes.
    UView* content = view->getContentView();
    URect r = content->getFrame();
    r.right = r.left + width;
    r.bottom = r.top + height;
    view->getClient()->setSubviewFrame(content, r, false);
    deliverChanges();
  }
  int32_t thickness = 0;
};

// A bar appears once the content is more than 16 pixels wider than the client: 200 + 16 = 216
// still has none. It stays at 205 and 201 and goes at 200. Without this gap between coming and
// going, a content close to the client's size would make the bar flicker.
TEST_F(ScrollViews, AnAutomaticBarComesPast16PixelsAndGoesOnlyWhenTheContentFits) {
  ControlWindow host(URect(0, 0, 600, 400));
  struct Case {
    int32_t contentWidth;
    bool bar;
  };
  // The client is 200 wide; the bar once there stays until the content fits.
  const Case cases[] = {{210, false}, {216, false}, {220, true}, {205, true}, {201, true}, {200, false}, {217, true}};
  UScrollView* view = makeView(host, 200, 150, UScrollView::kAutoHorizontalBar, 100, 100);
  EXPECT_EQ(view->getHorizontalBar(), nullptr);
  for (const Case& c : cases) {
    resizeContent(view, c.contentWidth, 100);
    EXPECT_EQ(view->getHorizontalBar() != nullptr, c.bar) << c.contentWidth;
    EXPECT_EQ(view->getClient()->getHeight(), c.bar ? 150 - thickness : 150) << c.contentWidth;
    EXPECT_EQ((view->getScrollFlags() & UScrollView::kHorizontalBar) != 0, c.bar);
  }
  ASSERT_TRUE(view->getHorizontalBar());
  EXPECT_TRUE(view->getHorizontalBar()->isKindOf("UScrollBar"));
  EXPECT_EQ(view->getHorizontalBar()->getFrame().top, 150 - thickness);
}

TEST_F(ScrollViews, TheValuesCountInStepsOfTheClientAndContent) {
  ControlWindow host(URect(0, 0, 600, 400));
  // The vertical bar takes its width off the client: 160 high, 300 - t wide.
  UScrollView* view = makeView(host, 300, 160, UScrollView::kVerticalBar, 300 - thickness, 1600);
  view->setScrollStep(-1, 16);
  UScrollValue* v = view->getVerticalScrollValue();
  // The content is 1600 / 16 = 100 steps high and the client shows 10 of them, which leaves 90
  // positions to scroll. A page moves one step less than the client shows, so a line of context
  // stays in sight.
  EXPECT_EQ(v->getMax(), 90);
  EXPECT_EQ(v->getPageStep(), 9);
  EXPECT_EQ(v->getLineStep(), 1);
  EXPECT_EQ(v->getPageSize(), 10);
  // Without a step the pixels count: a fifth of the client a line.
  view->setScrollStep(-1, -1);
  // In pixels the range is 1600 - 160 = 1440, and a page is nine tenths of the client's height:
  // 144.
  EXPECT_EQ(v->getMax(), 1440);
  EXPECT_EQ(v->getLineStep(), 32);
  EXPECT_EQ(v->getPageStep(), 144);
  // A step position moves the content by whole steps.
  view->setScrollStep(-1, 16);
  view->setVerticalPosition(3);
  deliverChanges();
  // Three steps of 16 pixels move the content's top to -48.
  EXPECT_EQ(view->getContentView()->getFrame().top, -48);
}

TEST_F(ScrollViews, TheWheelScrollsAFifthOfTheClientAndShiftTurnsItSideways) {
  ScriptedScrollController controller;
  ControlWindow host(URect(0, 0, 600, 400));
  UScrollView* view = makeView(host, 300, 200, 0, 2000, 1000);
  view->setVerticalPosition(100);
  view->setHorizontalPosition(100);
  FMessage wheel("Wheel");
  wheel.setInt("Distance", 1);
  EXPECT_EQ(view->handleMessage(wheel), 1);
  // A fifth of the client's height of 200 is 40, so a positive notch takes 100 to 60. With Shift
  // held the same notch raises the horizontal value by a fifth of the width, 60 pixels, and leaves
  // the vertical one alone.
  EXPECT_EQ(view->getVerticalScrollValue()->getValue(), 60);
  controller.modifiers = UControllerFacade::kShift;
  EXPECT_EQ(view->handleMessage(wheel), 1);
  EXPECT_EQ(view->getHorizontalScrollValue()->getValue(), 160);
  EXPECT_EQ(view->getVerticalScrollValue()->getValue(), 60);
  // A wheel step of its own, in scroll steps.
  controller.modifiers = 0;
  // The scroll step is set before the position, so that 50 counts in steps of 10 pixels. A wheel
  // step of 30 pixels is then 3 scroll steps, and two negative notches take 50 to 56.
  view->setScrollStep(-1, 10);
  view->setVerticalPosition(50);
  view->setWheelStep(-1, 30);
  wheel.setInt("Distance", -2);
  view->handleMessage(wheel);
  EXPECT_EQ(view->getVerticalScrollValue()->getValue(), 56);
}

TEST_F(ScrollViews, PageKeysOfAViewInsideScrollByThePageStepUnlessAModifierIsHeld) {
  ControlWindow host(URect(0, 0, 600, 400));
  UScrollView* view = makeView(host, 300, 200, 0, 280, 1000);
  UView* content = view->getContentView();
  UScrollValue* v = view->getVerticalScrollValue();
  // Nine tenths of the client's height of 200. The content is narrower than the client, so
  // sideways there is no range at all.
  ASSERT_EQ(v->getPageStep(), 180);
  UKeyCode down;
  down.virtualKey = UKeyCode::kPageDown;
  // The key goes to the content, not to the scroll view, to show that a view inside passes page
  // keys on to the scroll view around it.
  EXPECT_TRUE(content->keyDown(down));
  EXPECT_EQ(v->getValue(), 180);
  down.modifiers = UControllerFacade::kCtrl;
  // With Ctrl held the key is reported as not handled and stays available for other uses.
  EXPECT_FALSE(content->keyDown(down));
  EXPECT_EQ(v->getValue(), 180);
  UKeyCode up;
  up.virtualKey = UKeyCode::kPageUp;
  EXPECT_TRUE(content->keyDown(up));
  EXPECT_EQ(v->getValue(), 0);
  EXPECT_TRUE(view->scrollPage(UScrollView::kPageRight));  // no room sideways: the value stays
  EXPECT_EQ(view->getHorizontalScrollValue()->getValue(), 0);
}

// The content follows the pointer: moving up by 30 raises the vertical value by 30, and moving
// left by 5 takes the horizontal one from 50 to 55.
TEST_F(ScrollViews, AMiddleDragMovesBothValuesAgainstThePointer) {
  ScriptedScrollController controller;
  ControlWindow host(URect(0, 0, 600, 400));
  UScrollView* view = makeView(host, 300, 200, 0, 1000, 1000);
  view->setHorizontalPosition(50);
  deliverChanges();
  controller.eventButtons = UControllerFacade::kMiddleButton;
  controller.mouse = UPointCoords{100, 100};
  // The repeated position stands for a poll without movement, which must not scroll again. The
  // last one arrives in the same poll that empties the script, so it is still applied although the
  // buttons already read as released.
  controller.script = {{100, 90}, {100, 90}, {95, 70}};
  // mouseDown runs the whole drag in a loop of its own and returns when it is over, so the values
  // can be checked right after it.
  EXPECT_TRUE(view->mouseDown(UPointCoords{100, 100}));
  EXPECT_EQ(view->getVerticalScrollValue()->getValue(), 30);
  EXPECT_EQ(view->getHorizontalScrollValue()->getValue(), 55);
  EXPECT_EQ(controller.polls, 3);  // the buttons let go with the last position
}

TEST_F(ScrollViews, AMiddleDragEndsWhenItsWindowClosesOrItsNativeWindowGoes) {
  for (bool destroyNative : {false, true}) {
    ScriptedScrollController controller;
    ControlWindow host(URect(0, 0, 600, 400));
    UScrollView* view = makeView(host, 300, 200, 0, 1000, 1000);
    controller.eventButtons = UControllerFacade::kMiddleButton;
    controller.mouse = UPointCoords{100, 100};
    controller.script = {{100, 90}, {100, 80}, {100, 70}, {100, 60}};
    controller.onPoll = [&](int32_t polls) {
      // The first poll moves the pointer by 10 pixels. In the second the window goes away before
      // the next position counts, so the value stays at 10.
      if (polls != 2) return;
      if (destroyNative)
        ui::destroyWindow(host.hwnd);
      else
        host.window->hide();  // what a close does first
    };
    EXPECT_TRUE(view->mouseDown(UPointCoords{100, 100}));
    // Two positions are still in the script and the button reads as held, so it is the loss of the
    // window that ended the loop.
    EXPECT_EQ(controller.polls, 2) << destroyNative;
    EXPECT_EQ(view->getVerticalScrollValue()->getValue(), 10) << destroyNative;
  }
}

TEST_F(ScrollViews, BringingIntoSightMovesOnlyForARectangleOutOfSight) {
  ControlWindow host(URect(0, 0, 600, 400));
  UScrollView* view = makeView(host, 300, 200, 0, 300, 1000);
  UView* content = view->getContentView();
  UScrollValue* v = view->getVerticalScrollValue();
  // The rectangle lies within the 200 pixels in sight, so the call returns false and nothing
  // moves.
  EXPECT_FALSE(content->scrollRectVisible(URect(10, 50, 60, 150)));
  EXPECT_EQ(v->getValue(), 0);
  // Below: its bottom edge comes to the client's bottom.
  EXPECT_TRUE(content->scrollRectVisible(URect(10, 400, 60, 450)));
  // The smallest move that shows the rectangle: its bottom at 450 less the client's height of 200.
  EXPECT_EQ(v->getValue(), 250);
  // The content's frame follows its value only once the changes are delivered. The next call needs
  // the new frame to tell what is in sight.
  deliverChanges();
  // Above: its top edge comes to the client's top.
  EXPECT_TRUE(content->scrollRectVisible(URect(10, 100, 60, 120)));
  EXPECT_EQ(v->getValue(), 100);
  deliverChanges();
  // From a view inside the content, in its own coordinates.
  auto* inner = new UView(URect(0, 600, 100, 700));
  content->addSubview(inner);
  // The point is 600 + 50 = 650 in the content, below the part from 100 to 300 then in sight. The
  // value becomes 650 - 200 = 450.
  EXPECT_TRUE(inner->scrollPointVisible(UPointCoords{5, 50}));
  EXPECT_EQ(v->getValue(), 450);
  EXPECT_EQ(inner->getScrollView(), view);
}

// Once the client is 500 wide the content of 400 fits, and the bar goes. An offset left over from
// before would then hide the left part of the content with no bar to bring it back, so both the
// value and the frame return to 0.
TEST_F(ScrollViews, RemovingTheHorizontalBarResetsItsValueAndTheContent) {
  ControlWindow host(URect(0, 0, 800, 400));
  UScrollView* view = makeView(host, 200, 150, UScrollView::kAutoHorizontalBar, 400, 100);
  ASSERT_TRUE(view->getHorizontalBar());
  view->setHorizontalPosition(50);
  deliverChanges();
  EXPECT_EQ(view->getContentView()->getFrame().left, -50);
  view->setFrame(URect(0, 0, 500, 150), false);
  deliverChanges();
  EXPECT_EQ(view->getHorizontalBar(), nullptr);
  EXPECT_EQ(view->getHorizontalScrollValue()->getValue(), 0);
  EXPECT_EQ(view->getContentView()->getFrame().left, 0);
  EXPECT_EQ(view->getClient()->getHeight(), 150);
  // The content is grown to the client.
  EXPECT_EQ(view->getContentView()->getFrame().width(), 500);
}

TEST_F(ScrollViews, ANewBarKeepsTheCurrentOffset) {
  ControlWindow host(URect(0, 0, 800, 400));
  UScrollView* view = makeView(host, 200, 150, UScrollView::kAutoVerticalBar, 180, 150);
  // The content is as high as the client, so the value has no range yet. The maximum is raised by
  // hand, because a position of 40 would otherwise be out of range.
  view->getVerticalScrollValue()->setMax(100);
  view->setVerticalPosition(40);
  deliverChanges();
  resizeContent(view, 180, 600);
  ASSERT_TRUE(view->getVerticalBar());
  // The new bar takes over the value the view already had. If it started at 0, the content would
  // jump as soon as the bar appeared.
  EXPECT_EQ(view->getVerticalScrollValue()->getValue(), 40);
  EXPECT_EQ(view->getContentView()->getFrame().top, -40);
}

TEST_F(ScrollViews, FramesInsetTheBoundsAndAHeaderSitsAboveTheClient) {
  ControlWindow host(URect(0, 0, 800, 400));
  UScrollView* framed = makeView(host, 200, 150, UScrollView::kTwoPixelFrame | UScrollView::kHeader, 100, 100);
  EXPECT_EQ(framed->getBounds().left, 2);
  // The frame takes 2 pixels from either side: 200 - 4 is 196.
  EXPECT_EQ(framed->getWidth(), 196);
  const int32_t header = UScheme::getCurrent()->getMetric(UScheme::kColumnHeaderHeight);
  EXPECT_EQ(framed->getClient()->getFrame().top, header);
  framed->setHeaderView(new UView(URect(10, 10)));
  ASSERT_TRUE(framed->getHeaderView());
  // The header view was made 10 pixels high and is stretched to the height that the scheme sets
  // for column headers.
  EXPECT_EQ(framed->getHeaderView()->getFrame().height(), header);
  UScrollView* thin = makeView(host, 200, 150, UScrollView::kOnePixelFrame, 100, 100);
  EXPECT_EQ(thin->getBounds().left, 1);
}

TEST_F(ScrollViews, DraggingNearTheEdgeScrollsByWhatTheMarginLeavesOutOfSight) {
  ScriptedScrollController controller;
  ControlWindow host(URect(0, 0, 600, 400));
  UScrollView* view = makeView(host, 300, 200, 0, 280, 1000);
  UView* content = view->getContentView();
  // The margin of 20 pixels puts the lower limit at 200 - 20 = 180. A pointer at 100 is clear of
  // it; one at 195 is 15 pixels past it, and that is the distance to scroll.
  UScroller scroller(20);
  controller.mouse = UPointCoords{50, 100};
  EXPECT_FALSE(scroller.computeAutoScroll(*content));
  controller.mouse = UPointCoords{50, 195};
  ASSERT_TRUE(scroller.computeAutoScroll(*content));
  EXPECT_EQ(scroller.getDeltaY(), 15);
  EXPECT_EQ(scroller.getDeltaX(), 0);
  // Computing and applying are separate steps: the value moves here, by the stored deltas.
  scroller.apply();
  EXPECT_EQ(view->getVerticalScrollValue()->getValue(), 15);
}

TEST_F(ScrollViews, AScrollEndsATrackingInsideUnlessTheViewKeepsIt) {
  ScriptedScrollController controller;
  ControlWindow host(URect(0, 0, 600, 400));
  // The braces turn the enumerator into an int32_t, so that both entries of the list have one
  // type.
  for (int32_t flags : {0, int32_t{UScrollView::kKeepTracking}}) {
    UScrollView* view = makeView(host, 300, 200, flags, 280, 1000);
    auto* tracked = new UView(URect(10, 10));
    view->getContentView()->addSubview(tracked);
    controller.tracking = tracked;
    controller.trackingEnds = 0;
    // Scrolling moves the tracked view under the pointer, which is why its tracking ends unless
    // the view has the kKeepTracking flag.
    view->setVerticalPosition(30);
    deliverChanges();
    EXPECT_EQ(controller.trackingEnds, flags ? 0 : 1) << flags;
    // With the flag the tracking was not ended, so the pointer to the view is cleared here and
    // cannot outlast the host.
    controller.tracking = nullptr;
  }
}

// A bar that would be shorter than 45 pixels between its insets gives up its side views: they are
// hidden and the bar takes over their room. Each axis decides for itself, and the views come back
// when there is room again.
TEST_F(ScrollViews, SideViewsShowBesideALongBarAndGiveAShortBarTheirRoom) {
  ControlWindow host(URect(0, 0, 800, 600));
  const int32_t t = thickness;
  const int32_t flags = UScrollView::kHorizontalBar | UScrollView::kVerticalBar | UScrollView::kSideViews;
  UScrollView* view = makeView(host, 300, 200, flags, 1000, 1000);
  view->setHorizontalBarInsets(20, 30);
  view->setVerticalBarInsets(10, 15);
  // Before the horizontal bar, after it (following the right edge), after the vertical bar,
  // and one in no zone.
  auto* left = new UView(URect(0, 200 - t, 20, 200));
  auto* right = new UView(URect(300 - t - 30, 200 - t, 300 - t, 200));
  // Attached to the right and bottom edges, these views move with the corner when the frame
  // changes and stay in the strip beside their bar.
  right->setAttachment(UView::kAttachRight | UView::kAttachBottom);
  auto* below = new UView(URect(300 - t, 200 - t - 15, 300, 200 - t));
  below->setAttachment(UView::kAttachRight | UView::kAttachBottom);
  auto* elsewhere = new UView(URect(100, 50, 110, 60));
  for (UView* v : {left, right, below, elsewhere}) view->addSubview(v);
  struct Case {
    int32_t width, height;
    // A shown zone also means that the insets are in force; otherwise the bar runs from 0 to the
    // other bar's edge.
    bool horizontalShown, verticalShown;
  } cases[] = {
      {300, 200, true, true},
      // The horizontal bar is 45 and 44 long: 20 and 30 inset, the vertical bar's width off.
      {95 + t, 200, true, true},
      {94 + t, 200, false, true},
      // The vertical bar is 45 and 44 long: 10 and 15 inset, the horizontal bar's height off.
      {300, 70 + t, true, true},
      {300, 69 + t, true, false},
      {300, 200, true, true},
  };
  for (const Case& c : cases) {
    view->setFrame(URect(0, 0, c.width, c.height), false);
    deliverChanges();
    const URect& h = view->getHorizontalBar()->getFrame();
    const URect& v = view->getVerticalBar()->getFrame();
    EXPECT_EQ(left->isVisible(), c.horizontalShown) << c.width << "x" << c.height;
    EXPECT_EQ(right->isVisible(), c.horizontalShown) << c.width << "x" << c.height;
    EXPECT_EQ(h.left, c.horizontalShown ? 20 : 0) << c.width;
    EXPECT_EQ(h.right, c.width - t - (c.horizontalShown ? 30 : 0)) << c.width;
    EXPECT_EQ(below->isVisible(), c.verticalShown) << c.height;
    EXPECT_EQ(v.top, c.verticalShown ? 10 : 0) << c.height;
    EXPECT_EQ(v.bottom, c.height - t - (c.verticalShown ? 15 : 0)) << c.height;
    // A view outside the strips beside the bars is never touched by this.
    EXPECT_TRUE(elsewhere->isVisible());
  }
  // Without the flag the views are left alone and the bar keeps its insets.
  UScrollView* plain = makeView(host, 80 + t, 100, UScrollView::kHorizontalBar, 1000, 1000);
  plain->setHorizontalBarInsets(20, 30);
  auto* beside = new UView(URect(0, 100 - t, 20, 100));
  plain->addSubview(beside);
  plain->addScrollBars(UScrollView::kSideViews);
  EXPECT_TRUE(beside->isVisible());
  EXPECT_EQ(plain->getHorizontalBar()->getFrame().left, 20);
}

// A bar is shortened by the scheme's thickness if the view ends at the window's lower right corner
// and the window has a size grip there. Ending a few pixels short still counts, as 395 x 296 in a
// window of 400 x 300 shows, but a right edge at 350 does not.
TEST_F(ScrollViews, BarsReachingTheWindowsSizeGripLeaveItsCornerFree) {
  struct Case {
    uint32_t windowStyle;
    URectCoords frame;  // in a 400 x 300 window
    int32_t bars;
    bool meets;
  } cases[] = {
      {UWindow::kSizeGripCorner, {200, 150, 400, 300}, UScrollView::kHorizontalBar, true},
      {UWindow::kSizeGripCorner, {200, 150, 395, 296}, UScrollView::kVerticalBar, true},
      {UWindow::kSizeGripCorner, {100, 100, 350, 300}, UScrollView::kHorizontalBar, false},
      {0, {200, 150, 400, 300}, UScrollView::kHorizontalBar, false},
  };
  const int32_t t = thickness;
  for (const Case& c : cases) {
    auto* window = new UWindow(URectCoords{0, 0, 400, 300}, c.windowStyle);
    auto* view = new UScrollView(c.frame, c.bars, new UView(URect(1000, 1000)));
    window->addSubview(view);
    view->addScrollBars(UScrollView::kSideViews);  // lays the bars out again inside the window
    const URect r(c.frame);
    if (c.bars == UScrollView::kHorizontalBar) {
      ASSERT_TRUE(view->getHorizontalBar());
      // The bar's frame is relative to the view, so the full length is the view's own width, 200
      // in the first case, less the thickness if it meets the grip.
      EXPECT_EQ(view->getHorizontalBar()->getFrame().right, r.width() - (c.meets ? t : 0)) << c.windowStyle;
    } else {
      ASSERT_TRUE(view->getVerticalBar());
      EXPECT_EQ(view->getVerticalBar()->getFrame().bottom, r.height() - (c.meets ? t : 0));
    }
    EXPECT_EQ(view->getBarsMeetGrip(), c.meets) << c.windowStyle << " " << r.left;
    window->release();
  }
}

}  // namespace
