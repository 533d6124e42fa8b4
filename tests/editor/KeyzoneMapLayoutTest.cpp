// The keyzone map's arithmetic and its edits of a program tree: the vertical scale and the
// lowest velocity shown, zone rectangles, centring, autoscroll steps, the parts of a zone a
// point grabs, the drop layouts, moving and resizing the selection, and the facets drawn once.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "editor/views/KeyzoneEdits.h"
#include "editor/views/KeyzoneMapLayout.h"
#include "engine/model/ProgramNode.h"
#include "engine/model/Zone.h"
#include "tests/engine/model/ModelFixtures.h"

namespace {

// A zone of the tree, selected or not.
Zone* addZone(model_fixtures::Tree& tree, ProgramNode* node, int lowKey, int highKey, int lowVelocity = 0,
              int highVelocity = 127, bool selected = false) {
  Zone* zone = tree.addZone(node, lowKey, highKey, lowVelocity, highVelocity);
  zone->setSelected(selected);
  return zone;
}

using Range = std::vector<int>;
Range rangeOf(const Zone* zone) { return {zone->startKey, zone->endKey, zone->startVelocity, zone->endVelocity}; }

TEST(KeyzoneMapViewLayout, LowestVelocityFromTheVerticalScroll) {
  const struct {
    double scrollY;
    double zoomY;
    int bottom;
  } cases[] = {
      {1.0, 1.0, 0},     // the top of the scroll shows velocity 0 at the bottom
      {0.1, 0.0, 124},   // 25 pixels a velocity: 4 of them fit, so 124 is the lowest that fills the view
      {0.1, 1.0, 95},    // the whole range fits in 34 velocities: held at 128 - 33
      {0.55, 0.0, 63},
      {0.0, 0.0, 124},   // below the scroll's start still stops at the height's limit
  };
  for (const auto& c : cases) {
    KeyzoneMapLayout layout(400, 100, false);
    layout.apply(NavigationState{0.25, c.scrollY, 0.5, c.zoomY});
    EXPECT_EQ(layout.bottomVelocity, c.bottom) << "scrollY " << c.scrollY << " zoomY " << c.zoomY;
    EXPECT_GT(layout.pixelsPerVelocity, 0.0);
  }
}

TEST(KeyzoneMapViewLayout, ContinuousScaleStaysFinite) {
  KeyzoneMapLayout layout(400, 128, true);
  layout.apply(NavigationState{0.0, 0.0, 0.1135, 1.0});
  EXPECT_DOUBLE_EQ(layout.pixelsPerVelocity, 1.0);
  EXPECT_DOUBLE_EQ(layout.geometry.scale, 0.1135);
  EXPECT_EQ(layout.bottomVelocity, 0);
  // A vertical zoom of 0 would scale every velocity to nothing.
  layout.apply(NavigationState{0.0, 0.0, 0.1135, 0.0});
  EXPECT_DOUBLE_EQ(layout.pixelsPerVelocity, 1.0 / 128.0);
  EXPECT_DOUBLE_EQ(layout.velocitiesPerPixel, 128.0);
}

// A continuous strip that follows a keyboard's keys keeps their stepped scale and first key
// through a new size, and its own velocities: the whole range over its height.
TEST(KeyzoneMapViewLayout, FollowedKeysSurviveANewSize) {
  KeyzoneMapLayout layout(400, 128, true);
  layout.apply(NavigationState{0.0, 0.0, 0.1135, 1.0});
  KeyGeometry keys;
  // A zoom between the steps: the keyboard's scale is 0.25, not the zoom itself.
  keys.apply(0.3, 0.2);
  layout.followKeys(keys);
  for (int32_t width : {400, 700}) {
    SCOPED_TRACE(width);
    layout.resize(width, 32);
    EXPECT_DOUBLE_EQ(layout.geometry.scale, keys.scale);
    EXPECT_EQ(layout.geometry.firstKey, keys.firstKey);
    EXPECT_EQ(layout.rangeRect(61, 61, 0, 127).left, static_cast<int32_t>(keys.upperKeyX(61)));
    EXPECT_DOUBLE_EQ(layout.pixelsPerVelocity, 32 / 128.0);
  }
}

TEST(KeyzoneMapViewLayout, VelocitiesAndKeysToPixelsAndBack) {
  KeyzoneMapLayout layout(560, 128, false);
  // Scale 1 from key 36 (C), 25 pixels a velocity from velocity 124 upward.
  layout.apply(NavigationState{36 / 128.0, 0.1, 1.0, 0.0});
  EXPECT_EQ(layout.geometry.firstKey, 36);
  EXPECT_EQ(layout.bottomVelocity, 123);
  EXPECT_DOUBLE_EQ(layout.velocityToY(123), 128.0);
  EXPECT_DOUBLE_EQ(layout.velocityToY(124), 103.0);
  EXPECT_EQ(layout.yToVelocity(128), 123);
  EXPECT_EQ(layout.yToVelocity(104), 123);
  EXPECT_EQ(layout.yToVelocity(103), 124);
  EXPECT_EQ(layout.keyAt(0), 36);
  EXPECT_EQ(layout.keyAt(25), 36);
  EXPECT_EQ(layout.keyAt(26), 37);
  EXPECT_EQ(layout.lastKey, 60);

  // One key is one upper-row segment wide (C# 26..48), not a white key's 40.
  const URectCoords single = layout.rangeRect(37, 37, 124, 124);
  EXPECT_EQ(single.left, 26);
  EXPECT_EQ(single.right, 48);
  EXPECT_EQ(single.top, 78);
  EXPECT_EQ(single.bottom, 103);
  const URectCoords octave = layout.rangeRect(36, 47, 0, 127);
  EXPECT_EQ(octave.left, 0);
  EXPECT_EQ(octave.right, 280);
}

TEST(KeyzoneMapViewLayout, CentringAScroll) {
  KeyzoneMapLayout layout(560, 128, false);
  layout.apply(NavigationState{0.5, 1.0, 1.0, 1.0});
  const int visible = layout.visibleKeys();
  EXPECT_EQ(visible, 24);
  EXPECT_DOUBLE_EQ(layout.centeredScroll(60, 72), (66 - 12) / 128.0);
  EXPECT_DOUBLE_EQ(layout.centeredScroll(0, 100), 0.0);  // a zone from key 0 scrolls to the start
  EXPECT_DOUBLE_EQ(layout.centeredScroll(2, 6), 0.0);    // never before the start
  EXPECT_LT(layout.centeredScroll(127, 0), 0.0);         // no zones: nothing to do
}

TEST(KeyzoneMapViewLayout, AutoscrollStepsEachWayAndStopsAtTheEnds) {
  KeyzoneMapLayout layout(560, 100, false);
  layout.apply(NavigationState{0.5, 0.55, 1.0, 0.0});
  const int first = layout.geometry.firstKey;
  const int bottom = layout.bottomVelocity;
  NavigationState next;
  ASSERT_TRUE(layout.stepLeft(200, next));
  EXPECT_DOUBLE_EQ(next.scrollX, (first - 5) / 128.0);
  ASSERT_TRUE(layout.stepRight(10, next));
  EXPECT_DOUBLE_EQ(next.scrollX, (first + 1) / 128.0);  // at least one key
  ASSERT_TRUE(layout.stepUp(100, next));
  KeyzoneMapLayout moved = layout;
  moved.apply(next);
  EXPECT_EQ(moved.bottomVelocity, bottom + 5);
  ASSERT_TRUE(layout.stepDown(1, next));
  moved.apply(next);
  EXPECT_EQ(moved.bottomVelocity, bottom - 1);

  layout.apply(NavigationState{0.0, 1.0, 1.0, 0.0});
  EXPECT_FALSE(layout.stepLeft(50, next));
  EXPECT_FALSE(layout.stepDown(50, next));
  // At the top the height's limit holds the lowest velocity: no step moves it further.
  layout.apply(NavigationState{0.0, 0.1, 1.0, 0.0});
  EXPECT_EQ(layout.bottomVelocity, 124);
  EXPECT_FALSE(layout.stepUp(50, next));
}

TEST(KeyzoneMapViewLayout, PartsAPointGrabsAndTheirCursors) {
  KeyzoneMapLayout layout(560, 128, false);
  layout.apply(NavigationState{0.0, 1.0, 1.0, 1.0});
  const URectCoords zone{100, 20, 200, 100};
  const struct {
    int x, y;
    KeyzoneMapLayout::Part part;
    int cursor;
  } cases[] = {
      {195, 95, KeyzoneMapLayout::kBottomRightCorner, 7}, {103, 23, KeyzoneMapLayout::kTopLeftCorner, 7},
      {101, 60, KeyzoneMapLayout::kLeftEdge, 5},          {198, 60, KeyzoneMapLayout::kRightEdge, 5},
      {150, 21, KeyzoneMapLayout::kTopEdge, 6},           {150, 97, KeyzoneMapLayout::kBottomEdge, 6},
      {150, 60, KeyzoneMapLayout::kMove, 9},              {99, 60, KeyzoneMapLayout::kOutside, 0},
      {200, 60, KeyzoneMapLayout::kOutside, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(layout.partAt(zone, c.x, c.y), c.part) << c.x << "," << c.y;
    EXPECT_EQ(KeyzoneMapLayout::cursorFor(layout.partAt(zone, c.x, c.y)), c.cursor) << c.x << "," << c.y;
  }
  // Narrower grabs at the small scales.
  layout.apply(NavigationState{0.0, 1.0, 0.0, 1.0});
  EXPECT_EQ(layout.handleWidth(), 2);
  EXPECT_EQ(layout.partAt(zone, 103, 60), KeyzoneMapLayout::kMove);
  EXPECT_EQ(layout.backgroundIndex(), 0);
}

TEST(KeyzoneMapViewLayout, DropLayoutsByHeightAndKeys) {
  const struct {
    int items;
    double ratio;
    bool ctrl, black;
    int mode, keys;
  } cases[] = {
      {3, 0.8, false, false, 6, 1}, {3, 0.8, true, false, 5, 1}, {1, 0.8, false, false, 0, 1},
      {1, 0.3, true, true, 4, 1},   {1, 0.3, true, false, 3, 1}, {1, 0.0, false, false, 0, 13},
      {1, 0.25, false, false, 0, 7}, {1, 0.5, false, false, 0, 1},
  };
  for (const auto& c : cases) {
    const KeyzoneDropMapping mapping = keyzoneDropMapping(c.items, c.ratio, c.ctrl, c.black);
    EXPECT_EQ(mapping.mode, c.mode) << c.items << " at " << c.ratio;
    EXPECT_EQ(mapping.keysPerSample, c.keys) << c.items << " at " << c.ratio;
  }
}

TEST(KeyzoneMapViewEdits, MovingClampsEachNodeOnItsOwn) {
  model_fixtures::Tree programs;
  ProgramNode* program = programs.root->createChild();
  ProgramNode* folder = program->createChild();
  Zone* top = addZone(programs, program, 10, 20, 100, 127, true);
  Zone* low = addZone(programs, program, 30, 40, 10, 50, true);
  Zone* unselected = addZone(programs, program, 50, 60, 0, 10);
  Zone* nested = addZone(programs, folder, 0, 5, 110, 120, true);

  EXPECT_TRUE(moveSelectedZones(program, 3, 20, false, low));
  // One zone at 127 holds its node's velocities; the folder clamps to its own 7 and its keys too.
  EXPECT_EQ(rangeOf(top), (Range{13, 23, 100, 127}));
  EXPECT_EQ(rangeOf(low), (Range{33, 43, 10, 50}));
  EXPECT_EQ(rangeOf(unselected), (Range{50, 60, 0, 10}));
  EXPECT_EQ(rangeOf(nested), (Range{3, 8, 117, 127}));
  EXPECT_FALSE(moveSelectedZones(program, -5, 0, false, unselected));
  EXPECT_EQ(rangeOf(nested), (Range{0, 5, 117, 127}));   // clamped at key 0
  EXPECT_EQ(rangeOf(top), (Range{8, 18, 100, 127}));

  // With the root key; a move far up the keys stops at 127 for the whole node.
  low->rootKey = 20;
  moveSelectedZones(program, 200, 0, true, nullptr);
  EXPECT_EQ(rangeOf(low), (Range{117, 127, 10, 50}));
  EXPECT_EQ(low->rootKey, 20 + 127 - 38);
  top->rootKey = 120;
  moveSelectedZones(program, 0, -1, false, nullptr);
  EXPECT_EQ(top->rootKey, 120);
}

TEST(KeyzoneMapViewEdits, ResizingStopsAtTheOppositeEdge) {
  model_fixtures::Tree programs;
  ProgramNode* program = programs.root->createChild();
  Zone* zone = addZone(programs, program, 40, 50, 20, 90, true);
  // A left edge dragged past the right one stops at the high key.
  EXPECT_TRUE(resizeSelectedZones(program, 30, 0, 0, 0, zone));
  EXPECT_EQ(rangeOf(zone), (Range{50, 50, 20, 90}));
  resizeSelectedZones(program, -100, 100, -100, 100, nullptr);
  EXPECT_EQ(rangeOf(zone), (Range{0, 127, 0, 127}));
  resizeSelectedZones(program, 0, -200, 0, -200, nullptr);
  EXPECT_EQ(rangeOf(zone), (Range{0, 0, 0, 0}));
}

TEST(KeyzoneMapViewEdits, FindingZonesAndExtents) {
  model_fixtures::Tree programs;
  ProgramNode* program = programs.root->createChild();
  ProgramNode* hidden = program->createChild();
  ProgramNode* shown = program->createChild();
  hidden->setHidden(true, false);
  Zone* inHidden = addZone(programs, hidden, 60, 70);
  Zone* inShown = addZone(programs, shown, 60, 70);
  Zone* own = addZone(programs, program, 65, 65, 0, 63);
  EXPECT_EQ(findZoneAt(program, 65, 10), own);
  EXPECT_EQ(findZoneAt(program, 65, 64), inShown);
  EXPECT_EQ(findZoneAt(program, 71, 64), nullptr);
  EXPECT_TRUE(treeHoldsZone(program, inHidden));
  int low = 0, high = 0;
  treeKeyExtent(program, low, high);
  EXPECT_EQ(std::make_pair(low, high), std::make_pair(60, 70));
  treeKeyExtent(programs.root->createChild(), low, high);
  EXPECT_EQ(std::make_pair(low, high), std::make_pair(127, 0));
}

TEST(KeyzoneMapViewFacets, EqualRectanglesDrawOnce) {
  FacetList list;
  EXPECT_TRUE(list.add(OverlapSampleFacet(0, 0, 10, 10, 0)));
  EXPECT_FALSE(list.add(OverlapSampleFacet(0, 0, 10, 10, 0)));   // the same range again
  EXPECT_FALSE(list.add(OverlapSampleFacet(2, 2, 8, 8, 0)));      // inside a listed one
  EXPECT_TRUE(list.add(OverlapSampleFacet(0, 0, 10, 10, 1)));     // another tag is its own
  EXPECT_TRUE(list.add(OverlapSampleFacet(0, 10, 10, 20, 0)));    // same columns, touching: merged
  EXPECT_TRUE(list.add(OverlapSampleFacet(30, 0, 40, 10, 0)));    // apart: listed
  ASSERT_EQ(list.items().size(), 3u);
  EXPECT_EQ(list.items()[0].bottom, 20);
  // Merging runs until it is stable: the bridge joins the two rows into one.
  list.add(OverlapSampleFacet(10, 0, 30, 20, 0));
  list.add(OverlapSampleFacet(30, 10, 40, 20, 0));
  list.mergeAll();
  std::vector<std::vector<int>> rects;
  for (const OverlapSampleFacet& facet : list.items()) rects.push_back({facet.left, facet.top, facet.right, facet.bottom, facet.tag});
  EXPECT_EQ(rects, (std::vector<std::vector<int>>{{0, 0, 40, 20, 0}, {0, 0, 10, 10, 1}}));
}

}  // namespace
