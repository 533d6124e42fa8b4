// The instrument's editor on the headless window layer, the player made through the library entry:
// opening the editor in a host's window (the child window and the macro page built from the
// skin: the header, sixteen program rows through the program table's controller and the
// parameter controls) and closing it again; and one pass of the editor's poll of the instrument
// (voices, peak, MIDI activity, disk state, the displays it updates), as every 32nd "Idle" runs it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <initializer_list>

#include "editor/VarnixEditor.h"
#include "editor/views/CImage.h"
#include "editor/views/KeyzoneMapView.h"
#include "engine/model/ProgramNode.h"
#include "engine/model/SampleManager.h"
#include "engine/model/Zone.h"
#include "framework/ui/graphics/UBitmap.h"
#include "framework/ui/graphics/UScreen.h"
#include "framework/ui/windows/UWindow.h"
#include "plugin/SamplerInstrument.h"
#include "plugin/AudioEffect.h"
#include "plugin/PluginEntry.h"
#include "plugin/VstTypes.h"
#include "platform/ui/Headless.h"
#include "platform/ui/Window.h"

namespace {

intptr_t hostCallback(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
  switch (opcode) {
    case audioMasterVersion:
      return 2400;
    case audioMasterGetSampleRate:
      return 44100;
    case audioMasterGetBlockSize:
      return 256;
    default:
      return 0;
  }
}

// One player, started as a host starts it, and a host window to open its editor in.
struct Player {
  Player() {
    plat::ui::init(plat::ui::BackendKind::Headless);
    effect = pluginEntry(&hostCallback);
    if (effect == nullptr) return;
    dispatch(effOpen);
    effect->dispatcher(effect, effSetSampleRate, 0, 0, nullptr, 44100.0f);
    dispatch(effSetBlockSize, 0, 256);
    dispatch(effMainsChanged, 0, 1);
    host = plat::ui::headless::hostWindow(plat::ui::Rect{100, 100, 100 + 769, 100 + 460}, "HostFrame");
    parent = reinterpret_cast<void*>(plat::ui::componentWindowId(host));
  }
  intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr) {
    return effect->dispatcher(effect, opcode, index, value, ptr, 0.0f);
  }
  VarnixEditor* editor() const {
    auto* plugin = static_cast<AudioEffect*>(effect->object);
    return dynamic_cast<VarnixEditor*>(plugin->getEditor());
  }

  AEffect* effect = nullptr;
  plat::ui::Hwnd host;
  void* parent = nullptr;
};

// One for the program: the window layer and the editor's thread bind once per process, and the
// benchmark library runs each function several times.
Player& thePlayer() {
  static Player* player = [] {
    auto* made = new Player;
    // The first open also loads the skin and makes the values and controllers.
    if (made->effect != nullptr && made->dispatch(effEditOpen, 0, 0, made->parent) == 1) made->dispatch(effEditClose);
    return made;
  }();
  return *player;
}

void BM_EditorOpenAndClose(benchmark::State& state) {
  Player& player = thePlayer();
  if (player.effect == nullptr) {
    state.SkipWithError("no player");
    return;
  }
  for (auto _ : state) {
    if (player.dispatch(effEditOpen, 0, 0, player.parent) != 1) {
      state.SkipWithError("the editor does not open");
      break;
    }
    player.dispatch(effEditClose);
  }
}
BENCHMARK(BM_EditorOpenAndClose)->Unit(benchmark::kMillisecond);

void BM_EditorPoll(benchmark::State& state) {
  Player& player = thePlayer();
  VarnixEditor* editor = player.effect != nullptr ? player.editor() : nullptr;
  if (editor == nullptr || player.dispatch(effEditOpen, 0, 0, player.parent) != 1) {
    state.SkipWithError("the editor does not open");
    return;
  }
  for (auto _ : state) editor->idlePoll();
  player.dispatch(effEditClose);
}
BENCHMARK(BM_EditorPoll)->Unit(benchmark::kMicrosecond);

// Painting the keyzone map of a program with state.range(0) zones, overlapping in runs of three
// keys, into a bitmap of the map's size.
void BM_KeyzoneMapPaint(benchmark::State& state) {
  Player& player = thePlayer();
  auto* plugin = player.effect != nullptr ? dynamic_cast<SamplerInstrument*>(static_cast<AudioEffect*>(player.effect->object)) : nullptr;
  ProgramNode* program = plugin ? plugin->getCurrentProgram() : nullptr;
  if (program == nullptr) {
    state.SkipWithError("no program");
    return;
  }
  program->removeAllZones(false);
  for (int64_t i = 0; i < state.range(0); ++i) {
    Zone* zone = program->getSampleManager()->allocateZone(program);
    if (zone == nullptr) break;
    zone->startKey = static_cast<int32_t>(i % 120);
    zone->endKey = zone->startKey + 2;
    zone->startVelocity = static_cast<int32_t>(i * 7 % 100);
    zone->endVelocity = zone->startVelocity + 27;
    zone->orderIndex = static_cast<int32_t>(i);
    zone->setName("Zone");
    if (program->addZone(zone) == 0) break;
  }
  auto* map = new KeyzoneMapView(URectCoords{0, 0, 760, 380}, 0, plugin, false);
  auto* tileBitmap = new UBitmap(280, 380);
  tileBitmap->getHandle();
  auto* tile = new CImage(tileBitmap);
  map->setBackgrounds(tile, tile, tile);
  map->setNavigationState(NavigationState{0.0, 1.0, 1.0, 1.0});
  UWindow window(URectCoords{0, 0, 760, 380});
  window.addSubview(map);
  auto* target = new UBitmap(760, 380);
  target->getHandle();
  auto* device = new UOffscreen(*target);
  window.setDrawDevice(device);
  for (auto _ : state) window.draw(URectCoords{0, 0, 760, 380});
  window.setDrawDevice(nullptr);
  window.removeSubview(map);
  for (CmObject* object : std::initializer_list<CmObject*>{device, target, map, tile, tileBitmap}) object->release();
  program->removeAllZones(false);
}
BENCHMARK(BM_KeyzoneMapPaint)->Arg(199)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
