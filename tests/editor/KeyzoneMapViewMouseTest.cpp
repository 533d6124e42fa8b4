// The keyzone map's mouse on the headless input timeline and fake clock, on the real player:
// splits by key, resizing an edge past the other one, the rubber band's exact cells, moving the
// selection, and autoscroll while a drag is outside the map.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "editor/views/CPaintContext.h"
#include "editor/views/KeyzoneMapView.h"
#include "framework/ui/windows/UWindow.h"
#include "platform/ui/Headless.h"
#include "platform/ui/Window.h"
#include "tests/editor/DocWindowFixture.h"
#include "tests/editor/KeyzoneMapViewFixture.h"

namespace keyzone_mouse_test {

namespace ui = plat::ui;
namespace hl = plat::ui::headless;
using keyzone_test::MapFixture;

// The window's top left on the screen; the map fills its top at scale 1 from C (36), 25 pixels a
// velocity from velocity 0 up (zoomY 0).
constexpr int32_t kMapLeft = 200, kMapTop = 150;
constexpr NavigationState kMapState{36 / 128.0, 1.0, 1.0, 0.0};

using keyzone_test::zoneRange;
using keyzone_test::zoneSelected;

// Notes the tooltip whenever a drag changes what the map shows.
class TippedMap : public KeyzoneMapView {
 public:
  using KeyzoneMapView::KeyzoneMapView;
  void markDirty(bool state) override {
    KeyzoneMapView::markDirty(state);
    if (getMode() == kIdle) return;
    CmStr tip;
    tooltipAt(UPointCoords{5, 5}, tip);
    tips.emplace_back(tip.text());
  }
  std::vector<std::string> tips;
};

class KeyzoneMapViewMouseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(f.program, nullptr);
    doc = std::make_unique<doc_window::DocWindow>(URectCoords{kMapLeft, kMapTop, kMapLeft + 700, kMapTop + 300});
    window = doc->window;
    ASSERT_NE(window, nullptr);
    view = f.map<TippedMap>(kMapState, 560, 250);
    window->addSubview(view);
  }
  void TearDown() override { doc.reset(); }
  // The screen point of a key's upper-row segment (its middle) and a velocity's row (its middle).
  ui::Point at(int32_t key, int32_t velocity) const {
    const URectCoords cell = view->getLayout().rangeRect(key, key, velocity, velocity);
    return ui::Point{kMapLeft + (cell.left + cell.right) / 2, kMapTop + (cell.top + cell.bottom) / 2};
  }
  void drain() { doc->drain(); }
  void withKeys(const std::vector<uint32_t>& keys, bool down) {
    for (uint32_t key : keys) down ? hl::keyDown(key) : hl::keyUp(key);
  }

  MapFixture f;
  std::unique_ptr<doc_window::DocWindow> doc;
  UWindow* window = nullptr;
  TippedMap* view = nullptr;
};

TEST_F(KeyzoneMapViewMouseTest, CtrlAltSplitsEveryZoneSpanningTheKey) {
  Zone* wide = f.addZone(f.program, 36, 43, 0, 4);
  Zone* other = f.addZone(f.program, 38, 45, 5, 9);
  // On the zone's lowest key nothing is split.
  withKeys({ui::VK_CONTROL, ui::VK_MENU}, true);
  hl::click(at(36, 2));
  withKeys({ui::VK_CONTROL, ui::VK_MENU}, false);
  drain();
  EXPECT_EQ(f.program->getZoneCount(), 2);
  // On a later key both zones that span it are split there.
  withKeys({ui::VK_CONTROL, ui::VK_MENU}, true);
  hl::click(at(40, 2));
  withKeys({ui::VK_CONTROL, ui::VK_MENU}, false);
  drain();
  ASSERT_EQ(f.program->getZoneCount(), 4);
  EXPECT_EQ(zoneRange(wide), (std::vector<int>{36, 39, 0, 4}));
  EXPECT_EQ(zoneRange(other), (std::vector<int>{38, 39, 5, 9}));
}

TEST_F(KeyzoneMapViewMouseTest, ALeftEdgeDraggedPastTheRightEdgeStopsAtTheHighKey) {
  Zone* zone = f.addZone(f.program, 38, 40, 2, 6);
  const URectCoords rect = view->getLayout().rangeRect(38, 40, 2, 6);
  const ui::Point edge{kMapLeft + rect.left + 2, kMapTop + (rect.top + rect.bottom) / 2};
  hl::drag(edge, ui::Point{edge.x + 200, edge.y}, 10, 200);
  drain();
  EXPECT_EQ(zoneRange(zone), (std::vector<int>{40, 40, 2, 6}));
  EXPECT_EQ(view->getMode(), KeyzoneMapView::kIdle);
  // The tip names the pointer's key at the last change: the first step went past the high key.
  ASSERT_FALSE(view->tips.empty());
  EXPECT_EQ(view->tips.back(), "Resize Sample(s)\nKey: A# 1 (46), Vel.:4");
}

TEST_F(KeyzoneMapViewMouseTest, TheRubberBandSelectsExactlyItsCells) {
  Zone* inside = f.addZone(f.program, 40, 41, 3, 4);
  Zone* above = f.addZone(f.program, 40, 41, 6, 7);
  Zone* below = f.addZone(f.program, 40, 41, 0, 1);
  Zone* right = f.addZone(f.program, 43, 44, 3, 5);
  Zone* left = f.addZone(f.program, 37, 38, 3, 5);
  // From the empty cell (39, 5) to (42, 2).
  hl::drag(at(39, 5), at(42, 2), 8, 200);
  drain();
  EXPECT_TRUE(zoneSelected(inside));
  EXPECT_FALSE(zoneSelected(above));
  EXPECT_FALSE(zoneSelected(below));
  EXPECT_FALSE(zoneSelected(right));
  EXPECT_FALSE(zoneSelected(left));
  ASSERT_FALSE(view->tips.empty());
  EXPECT_EQ(view->tips.back(), "Sample(s) Selection\nKey: [D# 1 - F# 1] (39 - 42)\nVel.: [2 - 5]");
}

TEST_F(KeyzoneMapViewMouseTest, MovingTheSelection) {
  Zone* zone = f.addZone(f.program, 38, 40, 2, 4);
  Zone* partner = f.addZone(f.program, 44, 45, 1, 2);
  partner->setSelected(true);
  zone->setSelected(true);
  hl::drag(at(39, 3), at(42, 5), 10, 200);
  drain();
  EXPECT_EQ(zoneRange(zone), (std::vector<int>{41, 43, 4, 6}));
  EXPECT_EQ(zoneRange(partner), (std::vector<int>{47, 48, 3, 4}));
  EXPECT_EQ(f.player.instrument->currentZone(), zone);
  ASSERT_FALSE(view->tips.empty());
  EXPECT_EQ(view->tips.back(), "Move Sample(s)\nFrom Key: D  1 (38), Vel.:4\nTo     Key: F  1 (41), Vel.: 6  (3 2)");
}

TEST_F(KeyzoneMapViewMouseTest, AutoscrollWhileTheDragIsOutside) {
  view->setNavigationState(NavigationState{60 / 128.0, 0.55, 1.0, 0.0});
  const int first = view->getLayout().geometry.firstKey;
  const int bottom = view->getLayout().bottomVelocity;
  const ui::Point start{kMapLeft + 200, kMapTop + 100};
  struct Case {
    const char* name;
    ui::Point to;
    int keys;
    int velocities;
  };
  const Case cases[] = {
      {"left", {kMapLeft - 80, kMapTop + 100}, -1, 0},
      {"right", {kMapLeft + 560 + 80, kMapTop + 100}, 1, 0},
      {"up", {kMapLeft + 200, kMapTop - 80}, 0, 1},
      {"down", {kMapLeft + 200, kMapTop + 250 + 80}, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    view->setNavigationState(NavigationState{60 / 128.0, 0.55, 1.0, 0.0});
    hl::moveTo(start);
    hl::press();
    hl::moveTo(c.to);
    hl::wait(50);
    hl::moveTo(ui::Point{c.to.x + (c.keys < 0 ? -5 : c.keys > 0 ? 5 : 0), c.to.y + (c.velocities > 0 ? -5 : c.velocities < 0 ? 5 : 0)});
    hl::wait(50);
    hl::release();
    drain();
    const int movedKeys = view->getLayout().geometry.firstKey - first;
    const int movedVelocities = view->getLayout().bottomVelocity - bottom;
    EXPECT_EQ(movedKeys > 0, c.keys > 0);
    EXPECT_EQ(movedKeys < 0, c.keys < 0);
    EXPECT_EQ(movedVelocities > 0, c.velocities > 0);
    EXPECT_EQ(movedVelocities < 0, c.velocities < 0);
  }
}

TEST_F(KeyzoneMapViewMouseTest, TheWheelScrollsVelocitiesWithCtrlAndKeysWithout) {
  const NavigationState middle{60 / 128.0, 0.55, 1.0, 0.0};
  struct Case {
    bool ctrl;
    float distance;
    int keys;
    int velocities;
  };
  const Case cases[] = {{false, 1.0f, -1, 0}, {false, -1.0f, 1, 0}, {true, 1.0f, 0, 1}, {true, -1.0f, 0, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "ctrl " << c.ctrl << " distance " << c.distance);
    view->setNavigationState(middle);
    const int first = view->getLayout().geometry.firstKey;
    const int bottom = view->getLayout().bottomVelocity;
    if (c.ctrl) hl::keyDown(ui::VK_CONTROL);
    drain();
    CPaintContext context(view);
    EXPECT_TRUE(view->wheelTurned(context, UPointCoords{100, 100}, c.distance));
    if (c.ctrl) hl::keyUp(ui::VK_CONTROL);
    drain();
    EXPECT_EQ(view->getLayout().geometry.firstKey - first, c.keys);
    EXPECT_EQ(view->getLayout().bottomVelocity - bottom, c.velocities);
  }
}

TEST_F(KeyzoneMapViewMouseTest, ZonesDraggedInsideTheEditorAreCutOrCopiedOntoTheKey) {
  Zone* zone = f.addZone(f.program, 38, 39, 0, 127);
  zone->setSelected(true);
  const URectCoords target = view->getLayout().rangeRect(44, 44, 0, 0);
  // A cut takes the zone away and pastes it at the key; the current zone is cleared.
  EXPECT_TRUE(view->filesDropped(nullptr, 0, KeyzoneMapView::kDropCutZones, UPointCoords{target.left + 2, 100}));
  ASSERT_EQ(f.program->getZoneCount(), 1);
  EXPECT_EQ(f.program->zoneAt(0)->startKey, 44);
  EXPECT_EQ(f.player.instrument->currentZone(), nullptr);
  // A copy keeps it and adds another.
  f.program->zoneAt(0)->setSelected(true);
  EXPECT_TRUE(view->filesDropped(nullptr, 0, KeyzoneMapView::kDropCopiedZones, UPointCoords{2, 100}));
  EXPECT_EQ(f.program->getZoneCount(), 2);
}

}  // namespace keyzone_mouse_test
