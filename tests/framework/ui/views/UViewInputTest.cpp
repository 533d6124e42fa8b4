// View input: presses and releases down the tree, the focus a press moves, hit tests, page
// keys, enabling, and the focus traversal order.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/framework/ui/views/ViewsFixture.h"

namespace views_test {

// Named as the scroll view the base looks for; it only records its page steps.
class UScrollView : public LoggingView {
  CM_DECLARE_CLASS_NAME(UScrollView, LoggingView)

 public:
  using LoggingView::LoggingView;
  UScrollView(const UScrollView& other) = default;
  // Answers true without moving anything; the log line alone shows which direction keyDown asked
  // for.
  bool scrollPage(bool down) override {
    note(down ? "page down" : "page up");
    return true;
  }
};

// Named as a control: enableControls hands it the enabling and leaves its subviews alone.
class UControl : public LoggingView {
  CM_DECLARE_CLASS_NAME(UControl, LoggingView)

 public:
  using LoggingView::LoggingView;
  UControl(const UControl& other) = default;
  // Notes the call and still passes it to the base, so a test can check both the log and
  // isEnabled().
  void setEnabled(bool enabled) override {
    note(enabled ? "enabled" : "disabled");
    LoggingView::setEnabled(enabled);
  }
};

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class ViewInputTest : public ViewTest {
 protected:
  // As a member of the derived fixture it is built after the ViewTest part and destroyed before
  // it. The tests set eventButtons on it to say which buttons a press carries, and read the
  // resulting focus from it.
  FocusController controller;
};

TEST_F(ViewInputTest, APressGoesToTheTopMostViewAndFallsThroughWhenRefused) {
  LoggingView* a = add("A", {0, 0, 50, 50});
  // B is added later and so lies on top where the two overlap. The point (30, 30) is in both
  // frames, and B logs it in its own coordinates as 30 - 25 = 5.
  LoggingView* b = add("B", {25, 25, 75, 75});
  log.clear();
  EXPECT_TRUE(window->mouseDown({30, 30}));
  EXPECT_THAT(log, ElementsAre("B down 5 5"));

  log.clear();
  // A refused press is offered to the next view beneath. A starts at the window's origin, so it
  // sees (30, 30) unchanged.
  b->takesPresses = false;
  EXPECT_TRUE(window->mouseDown({30, 30}));
  EXPECT_THAT(log, ElementsAre("B down 5 5", "A down 30 30"));

  log.clear();
  a->takesPresses = false;
  EXPECT_FALSE(window->mouseDown({30, 30}));
  // No view covers (150, 150), so this press adds nothing; both log lines below come from the
  // press at (30, 30).
  EXPECT_FALSE(window->mouseDown({150, 150}));
  EXPECT_THAT(log, ElementsAre("B down 5 5", "A down 30 30"));

  log.clear();
  // A still refuses, so B alone can be answering the release.
  b->takesPresses = true;
  EXPECT_TRUE(window->mouseUp({30, 30}));
  EXPECT_THAT(log, ElementsAre("B up 5 5"));
}

TEST_F(ViewInputTest, APressOnABorderGoesToMouseDownOnBorder) {
  LoggingView* framed = add("F", {10, 10, 60, 60});
  framed->border = 5;
  // The border was set as a plain field, so the bounds have to be brought in line with it: the
  // content now runs from 15 to 55 in the window.
  framed->updateBounds();
  log.clear();
  // The point (12, 30) lies in the 5 pixel border and is reported relative to the frame, 12 - 10 =
  // 2 and 30 - 10 = 20. The next one, (20, 30), lies in the content and is reported relative to
  // that, 20 - 15 = 5 and 30 - 15 = 15.
  EXPECT_TRUE(window->mouseDown({12, 30}));
  EXPECT_TRUE(window->mouseDown({20, 30}));
  EXPECT_THAT(log, ElementsAre("F border 2 20", "F down 5 15"));
  // Releases test only the content.
  log.clear();
  EXPECT_FALSE(window->mouseUp({12, 30}));
  EXPECT_THAT(log, IsEmpty());
}

TEST_F(ViewInputTest, HiddenAndDisabledViewsGetNoPresses) {
  LoggingView* hidden = add("H", {0, 0, 50, 50});
  LoggingView* off = add("D", {0, 0, 50, 50});
  // The inner view is not disabled itself; a press at (5, 5) fails to reach it because its parent
  // is.
  LoggingView* inner = add("I", {0, 0, 10, 10}, off);
  hidden->hide();
  off->setEnabled(false);
  log.clear();
  EXPECT_FALSE(window->mouseDown({5, 5}));
  // The qualified calls run the base versions without virtual dispatch, so the disabled state has
  // to be respected there too, and not only by the window that looks for a target.
  EXPECT_FALSE(off->UView::mouseDown({5, 5}));
  EXPECT_FALSE(off->UView::mouseUp({5, 5}));
  EXPECT_FALSE(window->mouseUp({5, 5}));
  EXPECT_THAT(log, IsEmpty());
  // Found all the same.
  EXPECT_EQ(window->findViewAt({5, 5}, true), inner);
}

TEST_F(ViewInputTest, APrimaryPressMovesTheFocusAndASecondaryOneDoesNot) {
  LoggingView* first = add("first", {0, 0, 50, 50});
  LoggingView* second = add("second", {60, 0, 110, 50});
  first->setWantsFocus(true);
  second->setWantsFocus(true);
  add("plain", {120, 0, 170, 50});

  // The buttons must be set before the press, since the press itself carries only a point.
  controller.eventButtons = UControllerFacade::kSecondaryButton;
  window->mouseDown({5, 5});
  EXPECT_EQ(controller.focus, nullptr);
  // With the secondary button also down the press does not count as a primary one, so testing for
  // the primary bit alone would break this.
  controller.eventButtons = UControllerFacade::kPrimaryButton | UControllerFacade::kSecondaryButton;
  window->mouseDown({5, 5});
  EXPECT_EQ(controller.focus, nullptr);

  controller.eventButtons = UControllerFacade::kPrimaryButton;
  window->mouseDown({5, 5});
  EXPECT_EQ(controller.focus, first);
  EXPECT_TRUE(first->isFocused());
  window->mouseDown({65, 5});
  EXPECT_EQ(controller.focus, second);
  window->mouseDown({125, 5});
  EXPECT_EQ(controller.focus, second) << "a view that does not want the focus leaves it";
}

TEST_F(ViewInputTest, APressInsideTheFocusViewKeepsItUnderAFocusableAncestor) {
  LoggingView* outer = add("outer", {10, 10, 110, 110});
  // The box does not want the focus, so a press that lands in it has to look further up, to the
  // outer view.
  LoggingView* box = add("box", {0, 0, 80, 80}, outer);
  LoggingView* inner = add("inner", {10, 10, 30, 30}, box);
  outer->setWantsFocus(true);
  inner->setWantsFocus(true);
  controller.focus = inner;

  // In the window the box starts at 10 and the inner view covers 20 to 40, so (35, 35) falls
  // inside it. The focus must not climb to the outer view, although that one wants it too.
  window->mouseDown({35, 35});  // (25, 25) in the box, inside the inner view
  EXPECT_EQ(controller.focus, inner);
  // This is (60, 60) in the box, beyond the inner view's edge at 30.
  window->mouseDown({70, 70});  // outside it
  EXPECT_EQ(controller.focus, outer);
}

TEST_F(ViewInputTest, FindViewAtAnswersTheTopMostViewOrItself) {
  LoggingView* a = add("A", {0, 0, 50, 50});
  LoggingView* b = add("B", {25, 25, 75, 75});
  LoggingView* inB = add("inB", {0, 0, 10, 10}, b);
  // With no subview under the point the view asked answers itself, not null.
  EXPECT_EQ(window->findViewAt({150, 150}, true), window);
  EXPECT_EQ(window->findViewAt({10, 10}, false), a);
  // The flag decides the depth: false stops at a direct subview, true goes on down. The point is
  // (5, 5) in B, which is inside inB, so the two calls differ.
  EXPECT_EQ(window->findViewAt({30, 30}, false), b);
  EXPECT_EQ(window->findViewAt({30, 30}, true), inB);
  // Here the point is (35, 35) in B, past inB's edge at 10, so even the deep search ends at B.
  EXPECT_EQ(window->findViewAt({60, 60}, true), b);
  EXPECT_EQ(inB->findViewAt({1, 1}, true), inB);
}

TEST_F(ViewInputTest, PageKeysWithoutModifiersPageTheNearestScrollView) {
  auto* scroller = new UScrollView("S", {0, 0, 100, 100}, &log);
  window->addSubview(scroller);
  LoggingView* content = add("content", {0, 0, 100, 300}, scroller);
  // The leaf sits two levels below the scroll view, so the search has to pass the plain content
  // view on its way up.
  LoggingView* leaf = add("leaf", {0, 0, 10, 10}, content);
  log.clear();
  EXPECT_TRUE(leaf->keyDown(UKeyCode(0, UKeyCode::kPageDown, 0)));
  EXPECT_TRUE(leaf->keyDown(UKeyCode(0, UKeyCode::kPageUp, 0)));
  // A modifier stops the paging, and so does a key that is not a page key; both are answered false
  // and leave the log alone.
  EXPECT_FALSE(leaf->keyDown(UKeyCode(0, UKeyCode::kPageDown, UKeyCode::kShift)));
  EXPECT_FALSE(leaf->keyDown(UKeyCode(0, UKeyCode::kDownArrow, 0)));
  EXPECT_FALSE(scroller->keyDown(UKeyCode(0, UKeyCode::kPageDown, 0)));  // no scroll view above it
  EXPECT_THAT(log, ElementsAre("S page down", "S page up"));

  log.clear();
  // The base version called with true logs nothing here. The window's call with false reaches the
  // scroll view once, and neither the content nor the leaf adds a line.
  content->UView::drawFocus(true);
  window->drawFocus(false);
  EXPECT_THAT(log, ElementsAre("S focus off"));
}

TEST_F(ViewInputTest, DisablingTwiceInvalidatesOnce) {
  LoggingView* v = add("V", {5, 5, 25, 25});
  window->clearInvalidRects();
  v->setEnabled(false);
  // The second call finds the state unchanged, so it must not add another rectangle.
  v->setEnabled(false);
  EXPECT_THAT(invalidated(), ElementsAre("5 5 25 25"));
  EXPECT_FALSE(v->isEnabled());
  v->setEnabled(true);
  // The list was not cleared in between, so the count is one rectangle for disabling and one for
  // enabling.
  EXPECT_EQ(invalidated().size(), 2u);
  EXPECT_TRUE(v->isEnabled());
}

TEST_F(ViewInputTest, EnableControlsReachesControlsButNotTheirSubviews) {
  LoggingView* group = add("group", {0, 0, 100, 100});
  auto* control = new UControl("control", {0, 0, 50, 50}, &log);
  group->addSubview(control);
  LoggingView* part = add("part", {0, 0, 10, 10}, control);
  auto* nested = new UControl("nested", {50, 50, 60, 60}, &log);
  // The nested control sits below a plain box, so the walk must go down through views that are not
  // controls. It also lies outside the box's 50 by 50 area, which makes no difference to enabling.
  add("box", {50, 50, 100, 100}, group)->addSubview(nested);
  log.clear();
  window->enableControls(false);
  EXPECT_THAT(log, ElementsAre("control disabled", "nested disabled"));
  EXPECT_FALSE(control->isEnabled());
  // Going on below a control would disable this part as well; what happens inside a control is
  // left to that control.
  EXPECT_TRUE(part->isEnabled());
  EXPECT_TRUE(group->isEnabled());
}

TEST_F(ViewInputTest, FocusTraversalVisitsDescendantsBeforeTheirParents) {
  LoggingView* a = add("A", {0, 0, 50, 50});
  LoggingView* a1 = add("A1", {0, 0, 10, 10}, a);
  LoggingView* b = add("B", {60, 0, 110, 50});
  LoggingView* hidden = add("H", {120, 0, 130, 10});
  LoggingView* disabled = add("D", {140, 0, 150, 10});
  LoggingView* offscreen = add("O", {300, 0, 310, 10});
  // All six want the focus, so whatever the traversal passes over is skipped for its state or
  // place, not for lack of this flag.
  for (LoggingView* v : {a, a1, b, hidden, disabled, offscreen}) v->setWantsFocus(true);
  hidden->hide();
  disabled->setEnabled(false);
  // Disabling leaves the wish for the focus in place and only stops the view from accepting it.
  EXPECT_TRUE(disabled->wantsFocus());
  EXPECT_FALSE(disabled->acceptsFocus());

  EXPECT_EQ(window->findFirstFocusable(), a1);
  EXPECT_EQ(window->findNextFocusable(a1), a);
  EXPECT_EQ(window->findNextFocusable(a), b);
  // After B come the hidden, the disabled and the offscreen view. None of them qualifies, so the
  // walk ends with null and does not wrap round to A1.
  EXPECT_EQ(window->findNextFocusable(b), nullptr);
  EXPECT_EQ(window->findLastFocusable(), b);
  // Going backward is not the forward order reversed. Forward gives A1, A, B and backward gives B,
  // A1, A, because a descendant comes before its parent in both directions.
  EXPECT_EQ(window->findPreviousFocusable(b), a1);
  EXPECT_EQ(window->findPreviousFocusable(a1), a);
}

}  // namespace
}  // namespace views_test
