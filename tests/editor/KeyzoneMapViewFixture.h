// What the keyzone map's tests share: the real player with an empty current program to fill,
// background tiles of their own in place of the skin's "136"-"138", and a map on that program.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "editor/views/CImage.h"
#include "editor/views/KeyzoneMapView.h"
#include "engine/model/ProgramNode.h"
#include "engine/model/SampleManager.h"
#include "engine/model/Zone.h"
#include "framework/ui/graphics/UDIBitmap.h"
#include "platform/ui/Window.h"
#include "tests/plugin/InstrumentFixture.h"

namespace keyzone_test {

// One octave of tile at a scale: pale columns, a darker line at each C.
inline CImage* tile(double scale, int32_t height) {
  const auto w = static_cast<int32_t>(280 * scale);
  auto* bitmap = new UDIBitmap(UPointCoords{w, height}, 24, nullptr);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < w; ++x) {
      uint8_t* p = bitmap->getRow(y) + 3 * x;
      const uint8_t level = x == 0 ? 0x90 : (x / static_cast<int32_t>(40 * scale)) % 2 ? 0xE8 : 0xF2;
      p[0] = level;
      p[1] = level;
      p[2] = static_cast<uint8_t>(level - 8);
    }
  auto* image = new CImage(bitmap);
  bitmap->release();
  return image;
}

inline std::vector<int> zoneRange(const Zone* zone) {
  return {zone->startKey, zone->endKey, zone->startVelocity, zone->endVelocity};
}
inline bool zoneSelected(const Zone* zone) { return (zone->zoneFlags & Zone::kSelected) != 0; }

// The window layer the bitmaps and views need; a suite before may have ended it.
inline bool windowLayer() {
  return plat::ui::isInitialized() || plat::ui::init(plat::ui::BackendKind::Headless);
}

struct MapFixture {
  MapFixture() {
    EXPECT_TRUE(windowLayer());
    program = player.instrument ? player.instrument->getCurrentProgram() : nullptr;
    if (program) {
      program->removeAllChildren(false);
      program->removeAllZones(false);
    }
  }
  static Zone* addZone(ProgramNode* node, int lowKey, int highKey, int lowVelocity = 0, int highVelocity = 127,
                       const char* name = "Zone") {
    Zone* zone = node->getSampleManager()->allocateZone(node);
    zone->startKey = lowKey;
    zone->endKey = highKey;
    zone->startVelocity = lowVelocity;
    zone->endVelocity = highVelocity;
    zone->orderIndex = node->getZoneCount();
    zone->setName(name);
    node->addZone(zone);
    return zone;
  }
  // A map of the size on the current program, with the tests' tiles, at the state.
  template <typename View = KeyzoneMapView>
  View* map(const NavigationState& state, int32_t width = 560, int32_t height = 128, bool continuous = false) {
    auto* view = new View(URectCoords{0, 0, width, height}, 0, player.instrument, continuous);
    CImage* tiles[3] = {tile(0.25, height), tile(0.5, height), tile(1.0, height)};
    view->setBackgrounds(tiles[0], tiles[1], tiles[2]);
    for (CImage* image : tiles) image->release();
    view->setNavigationState(state);
    return view;
  }
  instrument_fixture::Instrument player;
  ProgramNode* program = nullptr;
};

}  // namespace keyzone_test
