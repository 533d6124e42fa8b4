// The view tree: drawing bottom-up through update rectangles cut to frames and bounds, hidden
// views, insertion and removal, front and back, invalidation, search and destruction.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "framework/core/CmArray.h"
#include "framework/ui/graphics/UDrawPort.h"
#include "tests/framework/ui/views/ViewsFixture.h"

namespace views_test {
namespace {

using ::testing::ElementsAre;

class ViewTreeTest : public ViewTest {};

TEST_F(ViewTreeTest, DrawsBottomUpWithUpdatesCutToEachFrameAndBounds) {
  LoggingView* a = add("A", {10, 10, 110, 110});
  // With a border of 5, A's content covers 15 to 105 in the window, which is 90 by 90.
  a->border = 5;
  a->updateBounds();
  // B reaches past A's content: its port is clipped to what A leaves visible.
  add("B", {60, 60, 120, 120}, a);
  add("C", {100, 100, 150, 150});
  // Hiding D must also keep its subview E from drawing, although E itself was never hidden.
  LoggingView* hidden = add("D", {0, 0, 30, 30});
  add("E", {0, 0, 10, 10}, hidden);
  hidden->hide();
  log.clear();

  window->draw(URectCoords{0, 0, 200, 200});
  // The background rectangle is in frame coordinates and the draw rectangle in content
  // coordinates, hence 100 and 90 for A. B starts at 15 + 60 = 75 and would reach 135, but A's
  // content ends at 105, which leaves it 30 pixels.
  EXPECT_THAT(log, ElementsAre("A background 0 0 100 100", "A draw 0 0 90 90 clip 15 15 105 105",
                               "B background 0 0 30 30", "B draw 0 0 30 30 clip 75 75 105 105",
                               "C background 0 0 50 50", "C draw 0 0 50 50 clip 100 100 150 150"));
  EXPECT_THAT(fills(), ElementsAre("fillRect 15 15 105 105", "fillRect 75 75 105 105", "fillRect 100 100 150 150"));
  // Every port gave the device its clip back.
  EXPECT_EQ(text(device->clip), "-30000 -30000 30000 30000");

  log.clear();
  // Only A meets this update: 60 - 10 = 50 in its frame and 60 - 15 = 45 in its content. The clip
  // stays A's whole visible content, as the update narrows the rectangle handed to draw and not
  // the port.
  window->draw(URectCoords{0, 0, 60, 60});
  EXPECT_THAT(log, ElementsAre("A background 0 0 50 50", "A draw 0 0 45 45 clip 15 15 105 105"));
}

TEST_F(ViewTreeTest, FocusMarksFollowTheControllersFocus) {
  FocusController controller;
  LoggingView* a = add("A", {0, 0, 10, 10});
  LoggingView* b = add("B", {10, 0, 20, 10});
  add("C", {20, 0, 30, 10});
  a->setWantsFocus(true);
  b->setWantsFocus(true);
  controller.focus = b;
  log.clear();
  window->draw(URectCoords{0, 0, 200, 200});
  // A view that wants the focus gets its mark right after drawing, on for B and off for A. C does
  // not want the focus and gets no mark at all.
  EXPECT_THAT(log, ElementsAre("A background 0 0 10 10", "A draw 0 0 10 10 clip 0 0 10 10", "A focus off",
                               "B background 0 0 10 10", "B draw 0 0 10 10 clip 10 0 20 10", "B focus on",
                               "C background 0 0 10 10", "C draw 0 0 10 10 clip 20 0 30 10"));
}

TEST_F(ViewTreeTest, InsertionResetsBoundsAttachesAndInvalidatesTheFrame) {
  auto* view = new LoggingView("V", {5, 5, 45, 35}, &log);
  view->border = 0;
  // This inset serves to show that insertion undoes it: the bounds go back to the full 40 by 30 of
  // the frame.
  view->setInset(URectCoords{3, 3, 37, 27});
  EXPECT_EQ(text(view->getBounds()), "3 3 37 27");
  EXPECT_FALSE(view->isVisible());
  EXPECT_FALSE(view->isAttached());

  // The parent takes over the reference from creation, and removeSubview gives it back, so the
  // count is 1 again at the end.
  window->addSubview(view);
  EXPECT_EQ(text(view->getBounds()), "0 0 40 30");
  EXPECT_EQ(view->getParent(), window);
  EXPECT_TRUE(view->isVisible());
  EXPECT_TRUE(view->isAttached());
  EXPECT_THAT(log, ElementsAre("V attached"));
  EXPECT_THAT(invalidated(), ElementsAre("5 5 45 35"));

  log.clear();
  window->clearInvalidRects();
  ASSERT_TRUE(window->removeSubview(view));
  EXPECT_THAT(log, ElementsAre("V detached"));
  // The area the view leaves is invalidated by its frame, just as on insertion.
  EXPECT_THAT(invalidated(), ElementsAre("5 5 45 35"));
  EXPECT_EQ(view->getParent(), nullptr);
  EXPECT_EQ(view->getRefCount(), 1);  // handed back to the caller
  view->release();
}

TEST_F(ViewTreeTest, ShowAndHideAttachAndInvalidateOnlyOnAChange) {
  LoggingView* v = add("V", {0, 0, 20, 20});
  LoggingView* inner = add("I", {1, 1, 5, 5}, v);
  log.clear();
  window->clearInvalidRects();
  v->hide();
  v->hide();
  // The inner view was not hidden itself; its visibility depends on its ancestors.
  EXPECT_FALSE(inner->isVisible());
  v->show();
  v->show();
  // Each real change runs through the subtree with the parent first, for detaching as well as
  // attaching. The repeated calls add neither log lines nor rectangles.
  EXPECT_THAT(log, ElementsAre("V detached", "I detached", "V attached", "I attached"));
  EXPECT_THAT(invalidated(), ElementsAre("0 0 20 20", "0 0 20 20"));
}

TEST_F(ViewTreeTest, BringToFrontReordersWithoutInvalidating) {
  LoggingView* a = add("A", {0, 0, 50, 50});
  LoggingView* b = add("B", {25, 25, 75, 75});
  window->clearInvalidRects();
  EXPECT_EQ(window->findViewAt({30, 30}, false), b);

  // The subviews are kept from back to front, so the front view is the last one. The hit test
  // follows the new order at once, while the picture changes only when the area is next drawn.
  ASSERT_TRUE(window->bringToFront(a));
  EXPECT_TRUE(window->getInvalidRects().empty());
  EXPECT_EQ(window->getLastSubview(), a);
  EXPECT_EQ(window->findViewAt({30, 30}, false), a);
  log.clear();
  window->draw(URectCoords{0, 0, 200, 200});
  // Each view logs a background and a draw line, so entries 0 and 2 are the backgrounds of the
  // first and second view drawn.
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0], "B background 0 0 50 50");
  EXPECT_EQ(log[2], "A background 0 0 50 50");

  ASSERT_TRUE(window->sendToBack(a));
  EXPECT_EQ(window->getFirstSubview(), a);
  EXPECT_EQ(window->getNextSubview(a), b);
  EXPECT_EQ(window->getPreviousSubview(a), nullptr);
  // A view that is not a subview is refused, and the list keeps its two entries.
  UView stranger;
  EXPECT_FALSE(window->bringToFront(&stranger));
  EXPECT_EQ(window->countSubviews(), 2);
}

TEST_F(ViewTreeTest, AViewOutsideAWindowIsNotVisibleAndDrawsNothing) {
  LoggingView loose("L", {0, 0, 10, 10}, &log);
  EXPECT_FALSE(loose.isVisible());
  EXPECT_FALSE(loose.isAttached());
  EXPECT_TRUE(loose.isDrawDeferred());
  EXPECT_FALSE(loose.invalidate(URectCoords{0, 0, 10, 10}));
  UPointCoords offset;
  UDrawDevice* none = loose.getDrawDevice(offset);
  EXPECT_EQ(none, nullptr);

  // Even with a device of its own the view draws nothing, because outside a window it is not
  // visible.
  loose.setDrawDevice(device);
  loose.redraw(URectCoords{0, 0, 10, 10});
  EXPECT_TRUE(device->calls.empty());
  EXPECT_TRUE(log.empty());
  // The device is taken away again before the local view goes out of scope.
  loose.setDrawDevice(nullptr);
}

TEST_F(ViewTreeTest, InvalidationIsClippedToTheVisiblePartAndMovedToTheWindow) {
  LoggingView* a = add("A", {10, 10, 60, 60});
  a->border = 2;
  a->updateBounds();
  LoggingView* b = add("B", {30, 30, 80, 80}, a);
  window->clearInvalidRects();
  EXPECT_TRUE(b->invalidate(URectCoords{0, 0, 50, 50}));
  // A's content ends at 58 in the window; B starts at 10 + 2 + 30.
  EXPECT_THAT(invalidated(), ElementsAre("42 42 58 58"));
  // In B's own coordinates the visible part is 58 - 42 = 16 pixels wide and high. B has no border,
  // so the frame version below gives the same.
  URectCoords visible;
  EXPECT_TRUE(b->getVisibleRect(visible));
  EXPECT_EQ(text(visible), "0 0 16 16");
  EXPECT_TRUE(b->getVisibleFrame(visible));
  EXPECT_EQ(text(visible), "0 0 16 16");

  UPointCoords p{1, 2};
  // The conversion changes p in place as well as answering it: p is now (43, 44), and that is what
  // windowToLocal turns back into (1, 2). Swapping the two lines would break both expectations.
  EXPECT_EQ(text(b->localToWindow(p)), "43 44");
  EXPECT_EQ(text(b->windowToLocal(p)), "1 2");
  UPointCoords offset;
  UDrawDevice* got = b->getDrawDevice(offset);
  EXPECT_EQ(got, device);
  EXPECT_EQ(text(offset), "42 42");
  // getDrawDevice gives the caller a reference that has to be released here.
  got->release();

  // Redrawing erases (a fill with the window's background, white without one) and draws through a
  // port on the view.
  log.clear();
  device->clear();
  b->redraw(URectCoords{0, 0, 5, 5});
  EXPECT_EQ(device->calls.front(), "fillRect 42 42 47 47 brush white");
  EXPECT_THAT(log, ElementsAre("B draw 0 0 5 5 clip 42 42 58 58"));
}

TEST_F(ViewTreeTest, RemovingAStrangerAnswersFalseAndChangesNothing) {
  LoggingView* realParent = add("P", {0, 0, 50, 50});
  LoggingView* child = add("C", {0, 0, 10, 10}, realParent);
  LoggingView* other = add("O", {60, 0, 100, 50});
  window->clearInvalidRects();
  // The child has a parent, but not this one. The call must fail without detaching it from its
  // real parent or invalidating anything.
  EXPECT_FALSE(other->removeSubview(child));
  EXPECT_EQ(child->getParent(), realParent);
  EXPECT_EQ(realParent->getFirstSubview(), child);
  EXPECT_TRUE(window->getInvalidRects().empty());
  EXPECT_FALSE(other->removeSubview(nullptr));
  EXPECT_FALSE(other->insertSubview(0, nullptr));
}

TEST_F(ViewTreeTest, FindViewsOfClassNeverAnswersItsCaller) {
  LoggingView* outer = add("outer", {0, 0, 100, 100});
  LoggingView* first = add("first", {0, 0, 10, 10}, outer);
  LoggingView* deep = add("deep", {0, 0, 5, 5}, first);
  auto* plain = new UView(URectCoords{20, 20, 30, 30});
  outer->addSubview(plain);

  // Without an array the search answers the first match. The view asked is left out although its
  // own class matches, so outer answers first and first answers deep.
  EXPECT_EQ(outer->findViewsOfClass("LoggingView", nullptr, false), first);
  EXPECT_EQ(first->findViewsOfClass("LoggingView", nullptr, false), deep);
  EXPECT_EQ(deep->findViewsOfClass("LoggingView", nullptr, true), nullptr);
  CmArray found;
  // With an array the matches are collected and the return value is null, so null does not mean
  // that nothing was found. Asking for UView also finds the LoggingViews derived from it.
  EXPECT_EQ(window->findViewsOfClass("UView", &found, true), nullptr);
  ASSERT_EQ(found.count(), 4);
  // A view comes before its own subviews.
  EXPECT_EQ(found.at(0), outer);
  EXPECT_EQ(found.at(1), first);
  EXPECT_EQ(found.at(2), deep);
  EXPECT_EQ(found.at(3), plain);
  // The search upward stops at the nearest match, so it answers first and not outer.
  EXPECT_EQ(deep->findParentOfClass("LoggingView"), first);
  EXPECT_EQ(deep->findParentOfClass("UWindow"), window);
  // The window counts as depth 0, so outer is 1, first is 2 and deep is 3.
  EXPECT_EQ(deep->getDepth(), 3);
  EXPECT_TRUE(outer->isAncestorOf(deep));
  EXPECT_FALSE(deep->isAncestorOf(outer));
}

TEST_F(ViewTreeTest, DestructionReleasesSubviewsAndTellsControllerAndDependents) {
  FocusController controller;
  ChangeRecorder changes;
  auto* parentView = new UView(URectCoords{0, 0, 10, 10});
  auto* child = new UView(URectCoords{0, 0, 5, 5});
  parentView->addSubview(child);
  child->addRef();  // kept to see the parent let go of it
  controller.focus = parentView;
  // This drops the last reference and destroys the parent. The child goes from two references to
  // the one taken above and survives with no parent.
  parentView->release();
  EXPECT_EQ(child->getParent(), nullptr);
  EXPECT_EQ(child->getRefCount(), 1);
  EXPECT_EQ(controller.focus, nullptr);
  ASSERT_EQ(controller.removed.size(), 1u);
  // The view is gone by now; the pointer the controller recorded serves only to look up the notice
  // of its destruction.
  EXPECT_EQ(changes.count(controller.removed[0], UView::kDestroyed), 1);
  child->release();
}

TEST_F(ViewTreeTest, ClonesCarryStateButNoStructure) {
  LoggingView* original = add("O", {1, 2, 11, 22});
  original->setHelpText("tip");
  original->setAttachment(UView::kAttachLeft | UView::kAttachBottom);
  add("child", {0, 0, 1, 1}, original);
  // CmRef holds the copy, so the test needs no release of its own.
  CmRef<CmObject> copy(original->clone());
  ASSERT_TRUE(copy);
  auto* view = static_cast<UView*>(copy.get());
  EXPECT_STREQ(view->getName(), "O");
  // The text set with setHelpText comes back through getToolTip.
  EXPECT_STREQ(view->getToolTip(), "tip");
  EXPECT_TRUE(view->hasToolTipText());
  EXPECT_EQ(view->getAttachment(), UView::kAttachLeft | UView::kAttachBottom);
  EXPECT_EQ(text(view->getFrame()), "1 2 11 22");
  EXPECT_EQ(view->getParent(), nullptr);
  EXPECT_EQ(view->countSubviews(), 0);
}

}  // namespace
}  // namespace views_test

namespace views_test {
namespace {

TEST_F(ViewTreeTest, PortsDrawInLocalOrFrameCoordinatesClippedToWhatStaysVisible) {
  LoggingView* a = add("A", {10, 10, 60, 60});
  a->border = 5;
  a->updateBounds();
  {
    // The port lives in its own block because its destructor gives the device its previous clip
    // back; later checks rely on that.
    UDrawPort local(*a);
    ASSERT_TRUE(local.isValid());
    EXPECT_EQ(text(local.getOrigin()), "15 15");
    EXPECT_EQ(text(device->clip), "15 15 55 55");
    URectCoords clip;
    local.getClipRect(clip);
    EXPECT_EQ(text(clip), "0 0 40 40");
    local.fillRect(URectCoords{0, 0, 1, 1});
    // A wider clip stays within what is visible.
    local.setClipRect(URectCoords{-5, -5, 100, 100});
    EXPECT_EQ(text(device->clip), "15 15 55 55");
    int32_t segment[4] = {0, 0, 10, 10};
    local.drawLineSegments(segment, 4);
    // The coordinates in the caller's array are moved to the device's in place: 10 + 15 = 25. An
    // array passed here cannot be used again as local coordinates.
    EXPECT_EQ(segment[2], 25);
    {
      // A port inside another stays within the outer one's clip.
      UDrawPort border(*a, true);
      EXPECT_EQ(text(device->clip), "15 15 55 55");
    }
    EXPECT_EQ(text(device->clip), "15 15 55 55");
  }
  {
    // Opened on its own, a frame port starts at 10 and may draw on the border; inside the content
    // port above it was held to 15 to 55.
    UDrawPort border(*a, true);
    EXPECT_EQ(text(border.getOrigin()), "10 10");
    EXPECT_EQ(text(device->clip), "10 10 60 60");
    border.fillRect(URectCoords{0, 0, 1, 1});
  }
  EXPECT_EQ(text(device->clip), "-30000 -30000 30000 30000");
  EXPECT_THAT(fills(), ElementsAre("fillRect 15 15 16 16", "fillRect 10 10 11 11"));

  LoggingView loose("L", {0, 0, 10, 10}, &log);
  // A view without a window gives a port that is not valid, but its calls can still be made: they
  // draw nothing, and the text width is 0. The number of fills therefore stays at 2.
  UDrawPort nowhere(loose);
  EXPECT_FALSE(nowhere.isValid());
  nowhere.fillRect(URectCoords{0, 0, 5, 5});
  nowhere.setPen(UPen());
  EXPECT_EQ(nowhere.getTextWidth("abc"), 0);
  EXPECT_EQ(fills().size(), 2u);
}

}  // namespace
}  // namespace views_test

namespace views_test {
namespace {

TEST_F(ViewTreeTest, ScreenCoordinatesPassThroughTheWindowsFrame) {
  FocusController controller;
  window->setFrame(URectCoords{100, 50, 300, 250}, false);
  LoggingView* a = add("A", {10, 10, 60, 60});
  a->border = 2;
  a->updateBounds();
  LoggingView* b = add("B", {5, 5, 20, 20}, a);
  UPointCoords p{1, 1};
  // The window's 100, A's 10, its border 2, B's 5 and the point's 1 add up to 118; down the screen
  // it is 50 + 18 = 68. The conversions change p in place, so each pair of calls leads back to (1,
  // 1) and their order matters.
  EXPECT_EQ(text(b->localToScreen(p)), "118 68");
  EXPECT_EQ(text(b->screenToLocal(p)), "1 1");
  EXPECT_EQ(text(b->frameToScreen(p)), "118 68");
  EXPECT_EQ(text(b->screenToFrame(p)), "1 1");
  UPointCoords q{1, 1};
  // The chain carries q along from call to call: 1 + 2 + 10 = 13 in the parent, 13 - 10 = 3 in the
  // frame, then to the window and back. The last call starts from 3 and gives 3 + 10 + 100 = 113
  // and 3 + 10 + 50 = 63.
  EXPECT_EQ(text(a->localToParent(q)), "13 13");
  EXPECT_EQ(text(a->parentToFrame(q)), "3 3");
  EXPECT_EQ(text(a->frameToWindow(q)), "13 13");
  EXPECT_EQ(text(a->windowToFrame(q)), "3 3");
  EXPECT_EQ(text(a->frameToScreen(q)), "113 63");
  // The controller's mouse is in screen coordinates. B's content starts at (117, 67) on the
  // screen, which leaves (3, 3).
  controller.mouse = UPointCoords{120, 70};
  EXPECT_EQ(text(b->getMousePosition()), "3 3");
}

}  // namespace
}  // namespace views_test
