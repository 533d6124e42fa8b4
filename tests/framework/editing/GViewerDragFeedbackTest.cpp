// The drag feedback of a viewer: where the frame lands for drags from the viewer and from
// elsewhere, the tip beside the pointer, what the end repaints and how a move repaints, and the
// feedback driven by a real pack with the cross-hair along.
#include "framework/editing/GViewerDragFeedback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/core/CmString.h"
#include "framework/editing/UCrossHairCursor.h"
#include "framework/ui/graphics/UFont.h"
#include "framework/ui/graphics/UScheme.h"
#include "tests/framework/editing/ToolTestSupport.h"
#include "tests/platform/ui/DrawingFixture.h"

namespace {

using namespace tool_test;

// A box viewer with a dragged selection's rectangle, a dropped item's size, a tip text and the
// cross-hair switch the tests set, recording what it draws and repaints.
class FeedbackViewer : public BoxViewer {
 public:
  using BoxViewer::BoxViewer;
  // The result is false while no rectangle is set, so a test that leaves selectionRect empty
  // presents a selection without bounds.
  bool getSelectionBounds(GSelection&, URectCoords& out) override {
    out = selectionRect;
    return !selectionRect.isEmpty();
  }
  // Only a pack is answered with dropItem, and an empty one counts as having no size; other
  // objects get the answer of BoxViewer.
  bool getObjectRect(CmObject* object, URectCoords& out) override {
    if (dynamic_cast<UDragPack*>(object)) {
      out = dropItem;
      return !dropItem.isEmpty();
    }
    return BoxViewer::getObjectRect(object, out);
  }
  // A null tip and an empty one are different answers: null reports that there is no text, while
  // "" reports success with an empty string.
  bool getDragFeedbackText(const UPointCoords&, UDragPack&, CmStr& out) override {
    if (!tip) return false;
    out.assign(tip);
    return true;
  }
  bool usesCrossHairCursor() override { return crossHair; }
  bool canAcceptDrop(const UPointCoords&, UDragPack&) override { return true; }
  // Records the immediate repaints asked for, while drawn holds the update areas that draw()
  // really received.
  void redraw(const URectCoords& rect) override {
    redrawn.push_back(rect);
    BoxViewer::redraw(rect);
  }
  bool draw(const URectCoords& update) override {
    drawn.push_back(update);
    return BoxViewer::draw(update);
  }
  // A device nobody else holds was made for this request: a context of its own on the window.
  UDrawDevice* getDrawDevice(UPointCoords& offset) override {
    UDrawDevice* device = BoxViewer::getDrawDevice(offset);
    if (device && device->getRefCount() == 1) ++freshDevices;
    return device;
  }

  URectCoords selectionRect;
  URectCoords dropItem;
  const char* tip = nullptr;
  bool crossHair = false;
  std::vector<URectCoords> redrawn;
  std::vector<URectCoords> drawn;
  int32_t freshDevices = 0;
};

class GViewerDragFeedbackTest : public ToolWindowTest {
 protected:
  void SetUp() override {
    ToolWindowTest::SetUp();
    // The recording viewer takes the place of the base fixture's one, which is detached before it
    // is released. Both viewer and window->recorder are set to the new one, so that nothing here
    // goes on using the released object.
    window->removeSubview(viewer);
    viewer->release();
    // The frame is 300 by 200 at (10, 10), so a local point differs from the window's by 10 on
    // each axis. The rectangles expected below are local.
    fv = new FeedbackViewer(URectCoords{10, 10, 310, 210});
    viewer = fv;
    window->addSubview(viewer);
    window->recorder = viewer;
    drain();
  }
  void TearDown() override {
    // The button may still be down when a failed ASSERT leaves a test early, so it is let go
    // before the base fixture cleans up.
    hl::release();
    ToolWindowTest::TearDown();
  }
  UPointCoords screenPoint(UPointCoords p) const {
    viewer->localToScreen(p);
    return p;
  }
  // A pack whose drag starts at the viewer's local point, from the viewer or from nowhere here.
  UDragPack* packAt(UPointCoords start, bool fromViewer, int32_t options = 0) {
    // The pointer is put in place and the messages are handled before the pack is built, because
    // the pack takes its start from where the pointer is, not from an argument.
    hl::moveTo(screen(start));
    drain();
    auto* pack = new UDragPack(new CmString("dragged"), fromViewer ? viewer : nullptr, options);
    // The pack holds a reference of its own to the string, so the one from new is given up.
    pack->at(0)->release();
    return pack;
  }
  bool invalidatedExactly(const URectCoords& rect) const {
    // Compares whole rectangles: an area merged with another one, or a pixel larger, does not
    // count.
    return std::find(fv->invalidated.begin(), fv->invalidated.end(), rect) != fv->invalidated.end();
  }
  uint32_t pixel(const ui::Surface& shot, int32_t x, int32_t y) const {
    UPointCoords p{x, y};
    viewer->localToWindow(p);
    // The mask keeps the colour bits and drops the top byte, so black compares equal to 0.
    return shot.rgbAt(p.x, p.y) & 0xFFFFFF;
  }
  int32_t blackOnRow(const ui::Surface& shot, int32_t y, int32_t from, int32_t to) const {
    int32_t n = 0;
    // The comparison adds 1 for a black pixel and 0 otherwise. Column to is left out, which fits
    // rectangles with an exclusive right edge.
    for (int32_t x = from; x < to; ++x) n += pixel(shot, x, y) == 0;
    return n;
  }
  int32_t blackOnColumn(const ui::Surface& shot, int32_t x, int32_t from, int32_t to) const {
    int32_t n = 0;
    for (int32_t y = from; y < to; ++y) n += pixel(shot, x, y) == 0;
    return n;
  }
  FeedbackViewer* fv = nullptr;
};

// The grab is the start minus the selection's corner, and the position is the pointer minus the
// grab. With kDropRelativeBothAxes, a start at (60, 110) on a corner at (40, 100) gives a grab of
// (20, 10); 30 pixels to the right then put the position at (70, 100).
TEST_F(GViewerDragFeedbackTest, ADragFromTheViewerPlacesTheFrameByTheGrabPoint) {
  struct Case {
    const char* name;
    URectCoords selection;
    UPointCoords start;
    uint32_t viewerFlags;
    UPointCoords grab, position;
    UPointCoords moveBy;
    UPointCoords movedPosition;
    URectCoords frame;  // after the move
  };
  // In the rows case the pointer ends at y 115 and the frame's top at 105, 10 pixels higher, as it
  // was grabbed. Above the top, the position stays at -20 while the frame is shifted down to 0 and
  // keeps its height of 30. Left of the edge nothing is shifted: the frame stays at -30.
  const Case cases[] = {
      {"free vertical", {40, 100, 140, 130}, {60, 110}, GViewer::kDropRelativeBothAxes, {20, 10}, {40, 100}, {30, 0},
       {70, 100}, {70, 100, 170, 130}},
      // Rows: the vertical position is the pointer's own, the frame hangs from it by the grab.
      {"rows", {40, 100, 140, 130}, {60, 110}, 0, {20, 0}, {40, 110}, {30, 5}, {70, 115}, {70, 105, 170, 135}},
      {"above the top", {40, -20, 140, 10}, {60, 5}, GViewer::kDropRelativeBothAxes, {20, 25}, {40, -20}, {0, 0},
       {40, -20}, {40, 0, 140, 30}},
      {"left of the edge", {-30, 100, 70, 130}, {10, 110}, GViewer::kDropRelativeBothAxes, {40, 10}, {-30, 100},
       {0, 0}, {-30, 100}, {-30, 100, 70, 130}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fv->selectionRect = c.selection;
    viewer->setViewerFlags(c.viewerFlags);
    UDragPack* pack = packAt(c.start, true);
    GViewerDragFeedback feedback(viewer, *pack);
    EXPECT_EQ(feedback.getGrabOffset(), c.grab);
    EXPECT_EQ(feedback.getPosition(), c.position);
    EXPECT_EQ(pack->getDragRectangle(), c.selection);
    UPointCoords tracked;
    // trackPosition() is asked before move(), so the change is judged against the position of the
    // start. The cases that move by (0, 0) must answer false.
    const bool changed =
        feedback.trackPosition(*pack, screenPoint({c.start.x + c.moveBy.x, c.start.y + c.moveBy.y}), tracked);
    EXPECT_EQ(tracked, c.movedPosition);
    EXPECT_EQ(changed, !(c.movedPosition == c.position));
    feedback.move(*pack, viewer, screenPoint({c.start.x + c.moveBy.x, c.start.y + c.moveBy.y}));
    URectCoords frame;
    feedback.getFeedbackRect(*pack, frame, false);
    EXPECT_EQ(frame, c.frame);
    pack->release();
  }
  viewer->setViewerFlags(0);
}

// From (60, 110) to (75, 170) is 15 across and 60 down, so x stays at 40 and y becomes 170 - 10 =
// 160. To (130, 118) is 70 across and 8 down, so y stays at 100 and x becomes 130 - 20 = 110.
TEST_F(GViewerDragFeedbackTest, ALockedAxisKeepsThePositionOfTheStart) {
  struct Case {
    UPointCoords to;
    uint32_t lockFlag;
    UPointCoords position;
  };
  // Started at (60, 110) on (40, 100, 140, 130): mostly vertical locks x, mostly horizontal y.
  const Case cases[] = {{{75, 170}, UDragPack::kVertical, {40, 160}}, {{130, 118}, UDragPack::kHorizontal, {110, 100}}};
  for (const Case& c : cases) {
    fv->selectionRect = URectCoords{40, 100, 140, 130};
    viewer->setViewerFlags(GViewer::kDropRelativeBothAxes);
    UDragPack* pack = packAt({60, 110}, true, UDragPack::kAlwaysConstrain);
    // Here the pack itself finds the viewer and attaches the feedback, so it is given the window
    // to work in first.
    pack->setTargetWindow(window);
    // One pixel on each axis favours neither direction; the next step decides it.
    pack->track(screenPoint({61, 111}));
    pack->track(screenPoint(c.to));
    auto* feedback = dynamic_cast<GViewerDragFeedback*>(pack->getFeedback());
    ASSERT_NE(feedback, nullptr);
    EXPECT_TRUE(pack->getFlags() & c.lockFlag);
    EXPECT_EQ(feedback->getPosition(), c.position) << c.lockFlag;
    // leave() takes the feedback away from the pack, so the pointer above must not be used after
    // it.
    pack->leave();
    pack->release();
  }
  viewer->setViewerFlags(0);
}

// With the pointer at (200, 50) the tip starts 5 pixels to its right, at x 205, and ends 3 above
// it, at y 47. Its width is that of the text plus 10, its height that of the text.
TEST_F(GViewerDragFeedbackTest, TheTipHangsRightOfAndAboveThePointerAndAnEmptyOneAddsNothing) {
  struct Case {
    const char* tip;
    bool box;
  };
  for (const Case c : {Case{"Bar 12", true}, Case{"", false}, Case{nullptr, false}}) {
    SCOPED_TRACE(c.tip ? c.tip : "none");
    fv->dropItem = URectCoords{0, 0, 80, 16};
    fv->tip = c.tip;
    UDragPack* pack = packAt({200, 50}, false);
    GViewerDragFeedback feedback(viewer, *pack);
    feedback.show(*pack, viewer);
    drain();
    EXPECT_EQ(feedback.getPointer(), (UPointCoords{200, 50}));
    URectCoords tip;
    EXPECT_EQ(feedback.getTipRect(tip), c.box);
    const URectCoords frame{200, 50, 280, 66};
    if (c.box) {
      URect extent;
      measureTextExtent(UScheme::getDefault()->getFont(5), c.tip, extent);
      ASSERT_GT(extent.width(), 0);
      ASSERT_GT(extent.height(), 0);
      EXPECT_EQ(tip, (URectCoords{205, 47 - extent.height(), 205 + extent.width() + 10, 47}));
      // The covered area is the single rectangle around frame and tip, including the gap between
      // them.
      URectCoords both = frame;
      both.join(tip);
      EXPECT_EQ(feedback.getCoveredArea(), both);
      // White box, black frame.
      const ui::Surface shot = hl::capture(window->getHandle());
      EXPECT_EQ(pixel(shot, tip.left, tip.top + 1), 0u);
      // The right edge is exclusive, so right - 1 belongs to the border and right - 2 is the last
      // column inside it.
      EXPECT_EQ(pixel(shot, tip.right - 2, tip.top + 1), 0xFFFFFFu);
    } else {
      EXPECT_EQ(feedback.getCoveredArea(), frame);
    }
    feedback.hide(*pack, viewer);
    pack->release();
  }
}

// The frame, the tip and the cross-hair that appear at the start all draw through the one window
// context of the port the start holds, with and without a tip.
TEST_F(GViewerDragFeedbackTest, TheStartDrawsItsFeedbackThroughOneContextOnTheWindow) {
  // The cast gives the null pointer the type const char*, so that both entries of the list deduce
  // the same type.
  for (const char* tip : {"Bar 3", static_cast<const char*>(nullptr)}) {
    SCOPED_TRACE(tip ? tip : "no tip");
    fv->dropItem = URectCoords{0, 0, 80, 16};
    fv->tip = tip;
    UDragPack* pack = packAt({120, 60}, false);
    GViewerDragFeedback feedback(viewer, *pack);
    // The cross-hair is switched on in the feedback itself, since no pack drives it here and the
    // viewer's own switch stays off.
    feedback.setShowsCrossHair(true);
    // Cleared after the construction, so that only the devices asked for during show() are
    // counted.
    fv->freshDevices = 0;
    feedback.show(*pack, viewer);
    EXPECT_EQ(fv->freshDevices, 1);
    // What was drawn through it is on the window: the frame's corner and the tip's border.
    const ui::Surface shot = hl::capture(window->getHandle());
    // Nothing is drained before the capture, so these pixels come from show() itself and not from
    // a later paint message.
    EXPECT_EQ(pixel(shot, 120, 60), 0u);
    URectCoords box;
    if (feedback.getTipRect(box)) {
      EXPECT_EQ(pixel(shot, box.left, box.top + 1), 0u);
    }
    feedback.hide(*pack, viewer);
    drain();
    pack->release();
  }
}

// The size of a sized dropped item, at the pointer, follows it.
TEST_F(GViewerDragFeedbackTest, AnItemFromElsewhereShowsItsSizeAtThePointer) {
  // The rectangle does not start at 0, so its size of 80 by 16 can be told from its right and
  // bottom values, 85 and 21.
  fv->dropItem = URectCoords{5, 5, 85, 21};
  UDragPack* pack = packAt({120, 60}, false);
  GViewerDragFeedback feedback(viewer, *pack);
  EXPECT_EQ(feedback.getItemOffset(), (UPointCoords{80, 16}));
  EXPECT_EQ(feedback.getGrabOffset(), (UPointCoords{0, 0}));
  feedback.show(*pack, viewer);
  // Nothing was grabbed, so the corner is the pointer itself: 120 + 80 = 200 and 60 + 16 = 76.
  EXPECT_EQ(feedback.getCoveredArea(), (URectCoords{120, 60, 200, 76}));
  feedback.move(*pack, viewer, screenPoint({150, 90}));
  EXPECT_EQ(feedback.getCoveredArea(), (URectCoords{150, 90, 230, 106}));
  feedback.hide(*pack, viewer);
  // The item's size is already known before show(), so a change of dropItem needs a new feedback
  // to be seen.
  fv->dropItem = URectCoords{};
  GViewerDragFeedback sizeless(viewer, *pack);
  URectCoords frame;
  sizeless.getFeedbackRect(*pack, frame, false);
  EXPECT_TRUE(frame.isEmpty());
  pack->release();
}

// The old frame spans x 40 to 140 and the new one 70 to 170. The one draw expected covers both,
// from 40 to 170, and happens during move(), with nothing left invalidated for a later paint.
TEST_F(GViewerDragFeedbackTest, AMoveRepaintsTheOldAndNewPlacesOnceAndDrawsTheFrameThere) {
  fv->selectionRect = URectCoords{40, 100, 140, 130};
  viewer->setViewerFlags(GViewer::kDropRelativeBothAxes);
  UDragPack* pack = packAt({60, 110}, true);
  GViewerDragFeedback feedback(viewer, *pack);
  feedback.show(*pack, viewer);
  drain();
  ui::Surface shot = hl::capture(window->getHandle());
  EXPECT_GT(blackOnColumn(shot, 40, 100, 130), 5);
  // What show() painted is forgotten here, so the counts below belong to move() alone.
  fv->drawn.clear();
  fv->invalidated.clear();
  feedback.move(*pack, viewer, screenPoint({90, 110}));
  ASSERT_EQ(fv->drawn.size(), 1u);
  EXPECT_EQ(fv->drawn[0], (URectCoords{40, 100, 170, 130}));
  EXPECT_TRUE(fv->invalidated.empty());
  EXPECT_EQ(feedback.getCoveredArea(), (URectCoords{70, 100, 170, 130}));
  // Captured without draining, so the old frame must already have been erased by move().
  shot = hl::capture(window->getHandle());
  EXPECT_EQ(blackOnColumn(shot, 40, 100, 130), 0);  // the old frame is gone
  EXPECT_GT(blackOnColumn(shot, 70, 100, 130), 5);  // dotted: every other pixel
  // A solid line would give 30 black pixels in these 30 rows. The accepted range of 6 to 29 fits a
  // dotted one whichever pixel it starts with.
  EXPECT_LT(blackOnColumn(shot, 70, 100, 130), 30);
  // The bottom edge is exclusive, so the frame's last row is 129.
  EXPECT_GT(blackOnRow(shot, 129, 70, 170), 20);
  feedback.hide(*pack, viewer);
  pack->release();
  viewer->setViewerFlags(0);
}

// With a button down, hide() repaints at once through redraw(). With none down it only invalidates
// the area and leaves the painting to the next paint message.
TEST_F(GViewerDragFeedbackTest, TheEndRepaintsAtOnceOnlyWhileAButtonIsHeld) {
  for (const bool held : {false, true}) {
    SCOPED_TRACE(held);
    fv->dropItem = URectCoords{0, 0, 80, 16};
    UDragPack* pack = packAt({120, 60}, false);
    GViewerDragFeedback feedback(viewer, *pack);
    feedback.show(*pack, viewer);
    // Pressed after show() and drained before hide(), so that the held button is in effect for the
    // end of the drag alone.
    if (held) hl::press();
    drain();
    fv->redrawn.clear();
    fv->invalidated.clear();
    feedback.hide(*pack, viewer);
    const URectCoords area{120, 60, 200, 76};
    ASSERT_EQ(fv->redrawn.size(), held ? 1u : 0u);
    if (held) {
      EXPECT_EQ(fv->redrawn[0], area);
    } else {
      EXPECT_TRUE(invalidatedExactly(area));
    }
    EXPECT_EQ(feedback.getCoveredArea(), area);  // not reset
    hl::release();
    drain();
    pack->release();
  }
}

TEST_F(GViewerDragFeedbackTest, APackOverTheViewerDrivesTheFeedbackAndItsCrossHair) {
  // s refers to the live settings, which outlast the test, so a copy is kept and put back at the
  // end.
  auto& s = UCrossHairCursor::settings();
  const UCrossHairCursor::Settings saved = s;
  // The same values as the defaults, apart from the switch in front, which is on.
  s = UCrossHairCursor::Settings{true, 2, 0xFFFFFF, 0x000000, 2};
  fv->selectionRect = URectCoords{40, 100, 140, 130};
  // Set before the first track(), because the feedback attached by that call already shows the
  // cross-hair.
  fv->crossHair = true;
  viewer->setViewerFlags(GViewer::kDropRelativeBothAxes);
  UDragPack* pack = packAt({60, 110}, true);
  pack->setTargetWindow(window);
  pack->track(screenPoint({60, 110}));
  auto* feedback = dynamic_cast<GViewerDragFeedback*>(pack->getFeedback());
  ASSERT_NE(feedback, nullptr);
  EXPECT_TRUE(feedback->showsCrossHair());
  ASSERT_NE(viewer->getCrossHair(), nullptr);
  // The lines cross at the feedback's position and not at the pointer: (60, 110) less the grab of
  // (20, 10).
  EXPECT_EQ(viewer->getCrossHair()->getPosition(), (UPointCoords{40, 100}));
  pack->track(screenPoint({90, 110}));
  EXPECT_EQ(feedback->getPosition(), (UPointCoords{70, 100}));
  ASSERT_NE(viewer->getCrossHair(), nullptr);
  EXPECT_EQ(viewer->getCrossHair()->getPosition(), (UPointCoords{70, 100}));
  pack->leave();
  EXPECT_EQ(pack->getFeedback(), nullptr);
  EXPECT_EQ(viewer->getCrossHair(), nullptr);
  pack->release();
  s = saved;
  viewer->setViewerFlags(0);
}

// --- The cross-hair's lines ------------------------------------------------------------------------

// Records the erase mask each repaint sees.
class WatchedCursor : public UCrossHairCursor {
 public:
  using UCrossHairCursor::UCrossHairCursor;
  // The mask is read before the base class runs, so an entry shows the state the repaint started
  // with, whatever the base does to it.
  void redraw(uint32_t flags) override {
    seen.push_back({flags, getEraseMask()});
    UCrossHairCursor::redraw(flags);
  }
  struct Seen {
    uint32_t flags, eraseMask;
  };
  std::vector<Seen> seen;
};

// The cross-hair settings are shared by the whole process. The fixture keeps a copy and restores
// it in TearDown(), so a changed width or colour does not reach the next test even after a
// failure.
class CrossHairLinesTest : public GViewerDragFeedbackTest {
 protected:
  void SetUp() override {
    GViewerDragFeedbackTest::SetUp();
    saved = UCrossHairCursor::settings();
  }
  void TearDown() override {
    UCrossHairCursor::settings() = saved;
    GViewerDragFeedbackTest::TearDown();
  }
  // A cursor of the width at the point, preferences applied.
  WatchedCursor* cursorAt(int32_t width, UPointCoords at, bool verticalOnly = false) {
    // The width goes through the shared settings, because applyPreferences() is what brings it
    // into the cursor. moveTo() comes last and only stores the point, as the cursor is not shown
    // yet.
    UCrossHairCursor::settings().maskWidth = width;
    auto* cursor = new WatchedCursor(viewer, verticalOnly);
    cursor->applyPreferences();
    cursor->moveTo(at);
    return cursor;
  }
  UCrossHairCursor::Settings saved;
};

// At (100, 50) a width of 2 gives strips 6 pixels thick, y 48 to 54 and x 98 to 104, running
// across the whole viewer. A width of 0 makes both strips empty. With -1 the strips end at 48 and
// 98, before their starts at 50 and 100, which is empty as well.
TEST_F(CrossHairLinesTest, TheLinesAreasFollowTheWidthAndAnEmptyOneRepaintsNothing) {
  struct Case {
    int32_t width;
    bool verticalOnly;
    URectCoords horizontal, vertical;
  };
  const Case cases[] = {
      {2, false, {0, 48, 300, 54}, {98, 0, 104, 200}},
      {0, false, {0, 50, 300, 50}, {100, 0, 100, 200}},
      {2, true, {0, 0, 0, 0}, {98, 0, 104, 200}},
      {-1, false, {0, 50, 300, 48}, {100, 0, 98, 200}},  // a stored width below 0 draws nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    WatchedCursor* cursor = cursorAt(c.width, {100, 50}, c.verticalOnly);
    UCrossHairLines lines;
    // The rectangles are written into the caller's object, and the reference returned is that same
    // object.
    EXPECT_EQ(&cursor->getLineRects(lines), &lines);
    EXPECT_EQ(lines.horizontal, c.horizontal);
    EXPECT_EQ(lines.vertical, c.vertical);
    fv->invalidated.clear();
    cursor->show();
    std::vector<URectCoords> expected;
    for (const URectCoords& r : {c.horizontal, c.vertical})
      if (!r.isEmpty()) expected.push_back(r);
    // The count is checked along with the exact matches, so an extra repaint fails the test as
    // much as a merged one.
    EXPECT_EQ(fv->invalidated.size(), expected.size());
    for (const URectCoords& r : expected) EXPECT_TRUE(invalidatedExactly(r)) << r;
    cursor->release();
    drain();
  }
}

// From y 50 to y 80 only the horizontal line moves, so the vertical one is kept. moveTo() makes
// two passes: the first, with a non-zero erase mask, covers the old strip from 48 to 54, the
// second, with mask 0, the new one from 78 to 84.
TEST_F(CrossHairLinesTest, AMoveAlongOneAxisRepaintsOnlyThatLineOldAndNew) {
  WatchedCursor* cursor = cursorAt(2, {100, 50});
  cursor->show();
  drain();
  cursor->seen.clear();
  fv->invalidated.clear();
  cursor->moveTo({100, 80});
  ASSERT_EQ(cursor->seen.size(), 2u);
  EXPECT_EQ(cursor->seen[0].flags, UCrossHairCursor::kKeepVertical);
  EXPECT_EQ(cursor->seen[0].eraseMask, 0x2u);
  EXPECT_EQ(cursor->seen[1].eraseMask, 0u);
  ASSERT_EQ(fv->invalidated.size(), 2u);
  EXPECT_EQ(fv->invalidated[0], (URectCoords{0, 48, 300, 54}));
  EXPECT_EQ(fv->invalidated[1], (URectCoords{0, 78, 300, 84}));
  EXPECT_TRUE(cursor->isShown());
  for (const bool shown : {true, false}) {  // the same point: nothing, shown or not
    // The state is set before the records are cleared, so a repaint caused by it is not taken for
    // an effect of moveTo().
    cursor->setShown(shown);
    cursor->seen.clear();
    fv->invalidated.clear();
    cursor->moveTo({100, 80});
    EXPECT_TRUE(cursor->seen.empty());
    EXPECT_TRUE(fv->invalidated.empty());
  }
  cursor->moveTo({130, 90});  // hidden: only remembered
  EXPECT_TRUE(cursor->seen.empty());
  EXPECT_EQ(cursor->getPosition(), (UPointCoords{130, 90}));
  cursor->release();
}

TEST_F(CrossHairLinesTest, HideOnlyInvalidatesAndShowPaintsAtOnceAndOnce) {
  WatchedCursor* cursor = cursorAt(2, {100, 50});
  // Pending paints are handled first, or they could be taken for the work of show().
  drain();
  fv->drawn.clear();
  // show() answers 0 when it brings the cursor up and 1 when it was up already, in which case
  // nothing is painted again.
  EXPECT_EQ(cursor->show(), 0);
  EXPECT_FALSE(fv->drawn.empty());  // painted before any message is handled
  const size_t paints = fv->drawn.size();
  EXPECT_EQ(cursor->show(), 1);
  EXPECT_EQ(fv->drawn.size(), paints);
  fv->drawn.clear();
  fv->invalidated.clear();
  cursor->hide();
  EXPECT_TRUE(fv->drawn.empty());
  EXPECT_TRUE(invalidatedExactly(URectCoords{0, 48, 300, 54}));
  EXPECT_TRUE(invalidatedExactly(URectCoords{98, 0, 104, 200}));
  drain();
  EXPECT_FALSE(fv->drawn.empty());  // with the next paint
  cursor->release();
}

// Edges count as part of a line: x 104 is the vertical strip's right edge and still meets it,
// while 105 does not. The same holds for y 54 and 55 at the horizontal strip.
TEST(UCrossHairLines, TouchingEdgesIntersectAndEmptyLinesNever) {
  const UCrossHairLines lines{URectCoords{0, 48, 300, 54}, URectCoords{98, 0, 104, 200}};
  struct Case {
    URectCoords rect;
    bool meets;
  };
  const Case cases[] = {
      {{104, 10, 120, 20}, true},  // the vertical line's right edge
      {{105, 10, 120, 20}, false},
      {{200, 54, 220, 60}, true},  // the horizontal line's bottom edge
      {{200, 55, 220, 60}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(lines.intersects(c.rect), c.meets) << c.rect;
  // The first line is 300 wide but has no height. It lies inside the rectangle asked about and,
  // being empty, still does not meet it.
  const UCrossHairLines none{URectCoords{0, 50, 300, 50}, URectCoords{}};
  EXPECT_FALSE(none.intersects(URectCoords{0, 0, 300, 200}));
}

TEST(UCrossHairPreferencesDeathTest, AFreshProcessHasTheDefaults) {
  // In this style googletest starts the test binary anew for the child, which therefore sees the
  // settings as a process begins with them, whatever earlier tests changed here.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child reports through its exit code: 0 when all five values match, 1 otherwise.
  EXPECT_EXIT(
      {
        const bool defaults = !UCrossHairCursor::getShowCursor() && UCrossHairCursor::getMaskWidth() == 2 &&
                              UCrossHairCursor::getMaskColor() == 0xFFFFFFu && UCrossHairCursor::getLineColor() == 0u &&
                              UCrossHairCursor::getLineStyle() == 2;
        std::exit(defaults ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  // Only the parent process gets here, as the child has exited above.
  UCrossHairCursor::setShowCursor(true);
  EXPECT_TRUE(UCrossHairCursor::getShowCursor());
  EXPECT_TRUE(isCrossHairEnabled());
  UCrossHairCursor::setShowCursor(false);
}

TEST_F(CrossHairLinesTest, ACrossHairViewFollowsTheMouseAndHidesWhenItLeaves) {
  // The line's colour differs from the mask's, so the pixel read below tells the two apart.
  UCrossHairCursor::settings() = UCrossHairCursor::Settings{true, 2, 0xFF0000, 0x0000FF, 0};
  auto* view = new UCrossHairView(URectCoords{320, 10, 390, 200});
  window->addSubview(view);
  drain();
  UCrossHairCursor* cursor = view->getCursor();
  ASSERT_NE(cursor, nullptr);
  EXPECT_EQ(cursor->getWidth(), 2);
  // The view has its cursor from the start, but keeps it hidden until the mouse comes in.
  EXPECT_FALSE(cursor->isShown());
  // Through the controller's own mouse-move routing, as the input loop hands it the pointer.
  auto moveTo = [&](UPointCoords p) {
    view->localToScreen(p);
    UController::instance->dispatchMouseMove(p);
  };
  moveTo({20, 30});
  drain();
  EXPECT_TRUE(cursor->isShown());
  EXPECT_EQ(cursor->getPosition(), (UPointCoords{20, 30}));
  moveTo({40, 60});
  drain();
  EXPECT_EQ(cursor->getPosition(), (UPointCoords{40, 60}));
  // y 10 is well away from the horizontal line at y 60, so this pixel belongs to the vertical line
  // at x 40.
  UPointCoords line{40, 10};
  view->localToWindow(line);
  EXPECT_EQ(hl::capture(window->getHandle()).rgbAt(line.x, line.y) & 0xFFFFFF, 0x0000FFu);
  // The view is 190 high, so y 230 lies outside it.
  moveTo({40, 230});  // below it, into the window
  drain();
  EXPECT_FALSE(cursor->isShown());
  window->removeSubview(view);
  view->release();
}

}  // namespace
