// What the tests of the options page's parts share: the real player, a framework window on the
// headless screen for their views, the input timeline pumped through the framework's controller,
// and the plug-in's MIDI controller map and preset store put back as they were.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "plugin/MidiControllerMap.h"
#include "support/VstPresetStore.h"
#include "tests/editor/DocWindowFixture.h"
#include "tests/editor/PlayerFixture.h"

namespace controller_window {

namespace ui = plat::ui;
namespace hl = plat::ui::headless;

// The store's category of controller maps.
constexpr int32_t kMidiControllerCategory = 5;

class ControllerWindowTest : public ::testing::Test {
 protected:
  // The window's top left on the screen.
  static constexpr int32_t kLeft = 200, kTop = 150, kWidth = 600, kHeight = 300;

  void SetUp() override {
    ASSERT_NE(player.instrument, nullptr);
    doc = std::make_unique<doc_window::DocWindow>(URectCoords{kLeft, kTop, kLeft + kWidth, kTop + kHeight});
    window = doc->window;
    controller = doc->controller;
    ASSERT_NE(window, nullptr);
    map().copyToPreset(savedMap);
    removeControllerPresets();
  }
  void TearDown() override {
    removeControllerPresets();
    map().copyFromPreset(savedMap);
    doc.reset();
  }

  void drain() { doc->drain(); }
  // A point of a view's own coordinates on the screen.
  static ui::Point screenPoint(const UView& view, int32_t x, int32_t y) {
    UPointCoords p{x, y};
    view.localToScreen(p);
    return ui::Point{p.x, p.y};
  }
  // The entries only: the category keeps its name and item creator.
  static void removeControllerPresets() {
    while (store().entryCount(kMidiControllerCategory) > 0) store().removeEntry(kMidiControllerCategory, 0);
  }
  static MidiControllerMap& map() { return MidiControllerMap::shared(); }
  static VstPresetStore& store() { return VstPresetStore::shared(); }

  editor_fixture::Player player;
  std::unique_ptr<doc_window::DocWindow> doc;
  UWindow* window = nullptr;
  UController* controller = nullptr;
  VsMidiControllerPreset savedMap;
};

}  // namespace controller_window
