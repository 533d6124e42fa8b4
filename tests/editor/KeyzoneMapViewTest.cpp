// The keyzone map on the real player: centring, the arrow keys and the wheel, dropped files and
// zones, the tooltip over a zone, and its pictures (overlaps, mutes, crossfades, selection, the
// current zone, nested folders, band fill on and off, both modes; equal zones drawn once; a node
// of 200 zones drawn plainly; a zone running past the edge named where it shows).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "editor/views/CPaintContext.h"
#include "editor/views/KeyzoneMapView.h"
#include "engine/model/VsClipboard.h"
#include "tests/common/TestFolders.h"
#include "tests/common/samples/SampleFiles.h"
#include "tests/editor/KeyzoneMapViewFixture.h"
#include "tests/framework/ui/windows/DrawnView.h"
#include "tests/platform/ui/DrawingFixture.h"

namespace {

using keyzone_test::MapFixture;

constexpr NavigationState kWholeMap{36 / 128.0, 1.0, 1.0, 1.0};

VstKeyCode key(uint8_t virt, uint8_t modifier = 0) { return VstKeyCode{0, virt, modifier}; }

TEST(KeyzoneMapViewTest, CentringOnAZoneOrTheProgram) {
  MapFixture f;
  ASSERT_NE(f.program, nullptr);
  CmRef<KeyzoneMapView> view(f.map(kWholeMap));
  const int visible = view->getLayout().visibleKeys();
  // No zones: nothing moves.
  view->centerOn(f.program, nullptr);
  EXPECT_DOUBLE_EQ(view->getNavigationState().scrollX, kWholeMap.scrollX);
  Zone* middle = f.addZone(f.program, 60, 72);
  Zone* low = f.addZone(f.program, 0, 10);
  const struct {
    Zone* zone;
    int firstKey;
  } cases[] = {{middle, 66 - visible / 2}, {low, 0}, {nullptr, 0}};
  for (const auto& c : cases) {
    view->setNavigationState(kWholeMap);
    view->centerOn(f.program, c.zone);
    EXPECT_EQ(view->getLayout().geometry.firstKey, c.firstKey) << (c.zone ? c.zone->startKey : -1);
  }
}

TEST(KeyzoneMapViewTest, ArrowsCycleZonesAndScroll) {
  MapFixture f;
  ASSERT_NE(f.program, nullptr);
  CmRef<KeyzoneMapView> view(f.map(kWholeMap));
  Zone* zones[3] = {f.addZone(f.program, 40, 41), f.addZone(f.program, 42, 43), f.addZone(f.program, 100, 101)};
  f.player.instrument->setCurrentZone(zones[0]);
  zones[0]->setSelected(true);
  // Up goes back, wrapping to the last zone, which lies outside the view and is centred.
  EXPECT_EQ(view->keyPressed(key(12)), 1);
  EXPECT_EQ(f.player.instrument->currentZone(), zones[2]);
  EXPECT_FALSE(keyzone_test::zoneSelected(zones[0]));
  EXPECT_TRUE(keyzone_test::zoneSelected(zones[2]));
  EXPECT_LE(view->getLayout().geometry.firstKey, 100);
  EXPECT_GE(view->getLayout().lastKey, 101);
  // Down with Shift adds the next one (wrapping to the first).
  EXPECT_EQ(view->keyPressed(key(14, CView::kKeyShift)), 1);
  EXPECT_EQ(f.player.instrument->currentZone(), zones[0]);
  EXPECT_TRUE(keyzone_test::zoneSelected(zones[0]) && keyzone_test::zoneSelected(zones[2]));
  EXPECT_FALSE(keyzone_test::zoneSelected(zones[1]));

  // Left and Right scroll by keys; with Ctrl they scroll the velocities.
  view->setNavigationState(NavigationState{0.5, 0.55, 1.0, 0.0});
  const int first = view->getLayout().geometry.firstKey;
  const int bottom = view->getLayout().bottomVelocity;
  EXPECT_EQ(view->keyPressed(key(11)), 1);
  EXPECT_EQ(view->getLayout().geometry.firstKey, first - 1);
  EXPECT_EQ(view->keyPressed(key(13)), 1);
  EXPECT_EQ(view->getLayout().geometry.firstKey, first);
  EXPECT_EQ(view->keyPressed(key(13, CView::kKeyControl)), 1);
  EXPECT_EQ(view->getLayout().bottomVelocity, bottom + 1);
  EXPECT_EQ(view->keyPressed(key(11, CView::kKeyControl)), 1);
  EXPECT_EQ(view->getLayout().bottomVelocity, bottom);
  EXPECT_EQ(view->keyPressed(key(7)), -1);
}

TEST(KeyzoneMapViewTest, TheWheelScrollsKeys) {
  MapFixture f;
  ASSERT_NE(f.program, nullptr);
  CmRef<KeyzoneMapView> view(f.map(NavigationState{0.5, 0.55, 1.0, 0.0}));
  const int first = view->getLayout().geometry.firstKey;
  CPaintContext context(view.get());
  EXPECT_TRUE(view->wheelTurned(context, UPointCoords{10, 10}, 1.0f));
  EXPECT_EQ(view->getLayout().geometry.firstKey, first - 1);
  EXPECT_TRUE(view->wheelTurned(context, UPointCoords{10, 10}, -1.0f));
  EXPECT_TRUE(view->wheelTurned(context, UPointCoords{10, 10}, -1.0f));
  EXPECT_EQ(view->getLayout().geometry.firstKey, first + 1);
}

TEST(KeyzoneMapViewTest, DroppedFilesAndZones) {
  MapFixture f;
  ASSERT_NE(f.program, nullptr);
  CmRef<KeyzoneMapView> view(f.map(kWholeMap));
  const std::string folder = testing_support::makeTempFolder("keyzone-drop");
  const std::string path = folder + "/drop.wav";
  ASSERT_TRUE(sample_files::writeWav(path, sample_files::sine(2000, 1)));
  const char* paths[] = {path.c_str()};
  // Key 40 (E) is the upper-row segment 94..117 past C at 36.
  EXPECT_TRUE(view->filesDropped(paths, 1, KeyzoneMapView::kDropFiles, UPointCoords{100, 60}));
  ASSERT_EQ(f.program->getZoneCount(), 1);
  Zone* dropped = f.program->zoneAt(0);
  EXPECT_EQ(dropped->startKey, 40);
  EXPECT_EQ(dropped->endKey, 40);
  EXPECT_FALSE(view->filesDropped(nullptr, 0, KeyzoneMapView::kDropFiles, UPointCoords{100, 60}));

  // Zones dragged inside the editor: a copy lands on the key, a cut moves them.
  f.program->deselectAllZones();
  dropped->setSelected(true);
  EXPECT_TRUE(view->filesDropped(nullptr, 0, KeyzoneMapView::kDropCopiedZones, UPointCoords{300, 60}));
  EXPECT_EQ(f.program->getZoneCount(), 2);
  EXPECT_FALSE(view->filesDropped(nullptr, 0, 77, UPointCoords{300, 60}));
  // Without mouse input nothing is taken.
  view->enableMouse(false);
  EXPECT_FALSE(view->filesDropped(paths, 1, KeyzoneMapView::kDropFiles, UPointCoords{100, 60}));
  EXPECT_EQ(f.program->getZoneCount(), 2);
}

TEST(KeyzoneMapViewTest, TheTooltipOverAZoneAndBesideIt) {
  MapFixture f;
  ASSERT_NE(f.program, nullptr);
  CmRef<KeyzoneMapView> view(f.map(kWholeMap));
  Zone* zone = f.addZone(f.program, 36, 47, 0, 127, "Piano");
  zone->rootKey = 40;
  CmStr tip;
  view->tooltipAt(UPointCoords{100, 60}, tip);
  char volume[Zone::kParameterTextSize] = {};
  char pan[Zone::kParameterTextSize] = {};
  zone->getParameterDisplay(0, volume);
  zone->getParameterDisplay(1, pan);
  const int velocity = view->getLayout().yToVelocity(60);
  char expected[256];
  std::snprintf(expected, sizeof expected, "Piano [%s-%s]\nKey:[C  1-B  1] R:E  1 Vel.:[0-127]\nKey: E  1 (40), Vel.:%d", volume,
                pan, velocity);
  EXPECT_STREQ(tip.text(), expected);
  view->tooltipAt(UPointCoords{400, 60}, tip);
  std::snprintf(expected, sizeof expected, "Key: F  2 (53), Vel.:%d", velocity);
  EXPECT_STREQ(tip.text(), expected);
  view->tooltipAt(UPointCoords{600, 60}, tip);
  EXPECT_STREQ(tip.text(), "");
}

// ---- Pictures ----------------------------------------------------------------------------------

// The program of the pictures: overlapping zones, a muted one, crossfades, a selection, the
// current zone and a nested folder.
void dress(MapFixture& f) {
  Zone* a = f.addZone(f.program, 36, 43, 0, 90, "Soft");
  Zone* b = f.addZone(f.program, 40, 50, 60, 127, "Hard");
  Zone* muted = f.addZone(f.program, 52, 55, 0, 127, "Muted");
  Zone* crossed = f.addZone(f.program, 53, 58, 30, 60, "X");
  crossed->setKeyXfade(53, 56);
  Zone* velocityCross = f.addZone(f.program, 36, 38, 80, 110, "V");
  velocityCross->setVelocityXfade(85, 100);
  muted->muteFlags |= Zone::kMuted;
  b->setSelected(true);
  f.player.instrument->setCurrentZone(a);
  ProgramNode* folder = f.program->createChild();
  Zone* nested = f.addZone(folder, 44, 47, 20, 40, "In");
  nested->setSelected(true);
}

struct MapPicture {
  const char* name;
  bool continuous;
  bool bandFill;
  NavigationState state;
  int32_t height;
};

TEST(KeyzoneMapViewTest, Pictures) {
  const MapPicture pictures[] = {
      // Every velocity shows at the widest vertical zoom in 380 pixels.
      {"stepped-band", false, true, kWholeMap, 380},
      {"stepped-plain", false, false, kWholeMap, 380},
      {"stepped-half-from-D", false, true, NavigationState{38 / 128.0, 0.55, 0.5, 0.3}, 128},
      {"continuous", true, true, NavigationState{0.0, 0.0, 0.5, 1.0}, 128},
  };
  for (const MapPicture& p : pictures) {
    SCOPED_TRACE(p.name);
    MapFixture f;
    ASSERT_NE(f.program, nullptr);
    dress(f);
    KeyzoneMapView* view = f.map(p.state, 560, p.height, p.continuous);
    view->setBandFill(p.bandFill);
    const plat::ui::Surface drawn = drawn_view::drawn(view, 0xFFFFFF);
    EXPECT_TRUE(ui_test::matchesGolden(drawn, std::string("keyzonemap/") + p.name, 0, 0.0));
  }
}

plat::ui::Surface pictureOf(MapFixture& f) { return drawn_view::drawn(f.map(kWholeMap), 0xFFFFFF); }

bool samePicture(const plat::ui::Surface& a, const plat::ui::Surface& b) {
  if (a.width() != b.width() || a.height() != b.height()) return false;
  for (int32_t y = 0; y < a.height(); ++y)
    for (int32_t x = 0; x < a.width(); ++x)
      if (a.value(x, y) != b.value(x, y)) return false;
  return true;
}

TEST(KeyzoneMapViewTest, EqualRangesAreDrawnOnce) {
  MapFixture two;
  ASSERT_NE(two.program, nullptr);
  two.addZone(two.program, 40, 45, 10, 100, "");
  two.addZone(two.program, 40, 45, 10, 100, "");
  const plat::ui::Surface twice = pictureOf(two);
  MapFixture three;
  for (int i = 0; i < 3; ++i) three.addZone(three.program, 40, 45, 10, 100, "");
  // Translucent fills drawn more than once would darken.
  EXPECT_TRUE(samePicture(twice, pictureOf(three)));
}

TEST(KeyzoneMapViewTest, AZoneRunningPastTheLeftEdgeNamesItselfInThePartInView) {
  // The map starts at key 36; the zone's middle (key 22) lies out of sight.
  auto picture = [](const char* name) {
    MapFixture f;
    f.addZone(f.program, 0, 45, 0, 127, name);
    return pictureOf(f);
  };
  const plat::ui::Surface named = picture("Lowest");
  const plat::ui::Surface unnamed = picture("");
  MapFixture probeFixture;
  CmRef<KeyzoneMapView> probe(probeFixture.map(kWholeMap));
  const URectCoords inView = probe->getLayout().rangeRect(36, 45, 0, 127);
  int32_t differing = 0;
  for (int32_t y = 0; y < named.height(); ++y)
    for (int32_t x = 0; x <= inView.right && x < named.width(); ++x)
      if (named.value(x, y) != unnamed.value(x, y)) ++differing;
  EXPECT_GT(differing, 20);
}

TEST(KeyzoneMapViewTest, ALargeNodeIsDrawnPlainly) {
  // Two zones overlap at key 40; the rest of the node lies on keys apart.
  auto overlapPixel = [](int32_t zones) {
    MapFixture f;
    f.addZone(f.program, 38, 42, 0, 127, "");
    f.addZone(f.program, 40, 45, 0, 127, "");
    for (int32_t i = 2; i < zones; ++i) f.addZone(f.program, 70 + i % 50, 70 + i % 50, 0, 127, "");
    CmRef<KeyzoneMapView> probe(f.map(kWholeMap));
    const URectCoords overlap = probe->getLayout().rangeRect(40, 42, 0, 127);
    const plat::ui::Surface drawn = pictureOf(f);
    return drawn.value((overlap.left + overlap.right) / 2, 64);
  };
  const uint32_t small = overlapPixel(199);
  const uint32_t large = overlapPixel(200);
  EXPECT_NE(small, large);
  // In the large node the overlap shows the zones' own fill.
  MapFixture single;
  single.addZone(single.program, 38, 45, 0, 127, "");
  CmRef<KeyzoneMapView> probe(single.map(kWholeMap));
  const URectCoords rect = probe->getLayout().rangeRect(40, 42, 0, 127);
  EXPECT_EQ(large, pictureOf(single).value((rect.left + rect.right) / 2, 64));
}

}  // namespace
