// The instrument's editor on the headless window layer, the player made through the library entry:
// opening the editor in a host's window (the child window and the macro page built from the
// skin: the header, sixteen program rows through the program table's controller and the
// parameter controls) and closing it again; and one pass of the editor's poll of the instrument
// (voices, peak, MIDI activity, disk state, the displays it updates), as every 32nd "Idle" runs it;
// and painting the keyboard view at scale 1. The editor's first open in a process of its own
// (the skin read and resolved, the values and controllers, the images the page loads, the views,
// the first paint), as a host's first click on the editor meets it.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "editor/VarnixEditor.h"
#include "editor/views/CImage.h"
#include "editor/views/KeyboardView.h"
#include "editor/views/KeyzoneMapView.h"
#include "engine/model/ProgramNode.h"
#include "engine/model/SampleManager.h"
#include "engine/model/Zone.h"
#include "framework/ui/graphics/UBitmap.h"
#include "framework/ui/graphics/UBrush.h"
#include "framework/ui/graphics/UScreen.h"
#include "framework/ui/windows/UWindow.h"
#include "plugin/AudioEffect.h"
#include "plugin/PluginEntry.h"
#include "plugin/SamplerInstrument.h"
#include "platform/vst/VstTypes.h"
#include "platform/ui/Headless.h"
#include "platform/ui/WinConstants.h"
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

// A bitmap of one colour for the keyboard's images, which the skin's art supplies in the program.
CImage* plainImage(int32_t width, int32_t height, uint32_t rgb) {
  auto* bitmap = new UBitmap(width, height);
  bitmap->getHandle();
  {
    CmRef<UOffscreen> device(new UOffscreen(*bitmap));
    device->setBrush(UBrush(UColor(rgb)));
    device->fillRect(URectCoords{0, 0, width, height});
  }
  auto* image = new CImage(bitmap);
  bitmap->release();
  return image;
}

// The keyboard at scale 1 across the macro page's width, with held keys, the selection, a zone
// line over every key and marks, painted whole into an offscreen bitmap.
void BM_KeyboardPaintAtScale1(benchmark::State& state) {
  thePlayer();  // the window layer
  constexpr int32_t kWidth = 760, kHeight = 60;
  auto* keyboard = new KeyboardView(URectCoords{0, 0, kWidth, kHeight}, nullptr, nullptr);
  const int32_t sizes[3][3][2] = {{{70, 60}, {10, 24}, {6, 36}}, {{140, 60}, {20, 24}, {12, 36}}, {{280, 60}, {40, 24}, {24, 36}}};
  for (int32_t set = 0; set < 3; ++set)
    for (int32_t kind = 0; kind < 3; ++kind) {
      CImage* image = plainImage(sizes[set][kind][0], sizes[set][kind][1], kind == 0 ? 0xF0F0F0 : 0x3060A0);
      keyboard->setImage(kind * 3 + set, image);
      image->release();
    }
  keyboard->setNavigationState(NavigationState{36 / 128.0, 1.0, 1.0, 1.0});
  for (int32_t key = 36; key < 128; ++key) keyboard->setKeyCount(key, 1 + key % 3);
  for (int32_t key : {48, 52, 55, 61}) keyboard->setKeyPressed(key, true);
  keyboard->setKeyMark(40, 1);
  keyboard->setKeyMark(42, -1);
  keyboard->setSelectedKey(60);
  UWindow window(URectCoords{0, 0, kWidth, kHeight});
  window.addSubview(keyboard);
  CmRef<UBitmap> bitmap(new UBitmap(kWidth, kHeight));
  bitmap->getHandle();
  CmRef<UOffscreen> device(new UOffscreen(*bitmap));
  window.setDrawDevice(device.get());
  for (auto _ : state) {
    keyboard->markDirty(true);
    window.draw(URectCoords{0, 0, kWidth, kHeight});
    benchmark::DoNotOptimize(keyboard->isDirty());
  }
  window.setDrawDevice(nullptr);
  window.removeSubview(keyboard);
  keyboard->release();
}
BENCHMARK(BM_KeyboardPaintAtScale1)->Unit(benchmark::kMicrosecond);

// ---- The first open, each in a fresh process ----------------------------------------------------

constexpr const char* kFirstOpenChild = "--editor-first-open";

double wallSeconds() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}

// The child's side: the player started as a host starts it, then, timed apart, the skin as the
// editor loads it, the rest of the first open (values, controllers, the page's images and views),
// the first paint of the page, and a second open of the same editor, whose views are all it makes
// anew. Prints the four times in seconds.
int runFirstOpenChild() {
  Player player;
  if (player.effect == nullptr) return 2;
  const double t0 = wallSeconds();
  if (!VarnixEditor::loadInstrumentSkin()) return 3;
  const double t1 = wallSeconds();
  if (player.dispatch(effEditOpen, 0, 0, player.parent) != 1) return 4;
  const double t2 = wallSeconds();
  const plat::ui::Hwnd page = plat::ui::getWindow(player.host, plat::ui::GW_CHILD);
  if (!page) return 5;
  plat::ui::invalidateRect(page, nullptr, true);
  plat::ui::updateWindow(page);
  const double t3 = wallSeconds();
  player.dispatch(effEditClose);
  const double t4 = wallSeconds();
  if (player.dispatch(effEditOpen, 0, 0, player.parent) != 1) return 6;
  const double t5 = wallSeconds();
  player.dispatch(effEditClose);
  std::printf("skin %.6f open %.6f paint %.6f reopen %.6f\n", t1 - t0, t2 - t1, t3 - t2, t5 - t4);
  std::fflush(stdout);
  // The process ends here: the measured state is never taken apart.
  std::_Exit(0);
}

struct FirstOpen {
  double skin = 0, open = 0, paint = 0, reopen = 0;
};

// One child run of this program; false when it did not report.
bool firstOpenInChild(FirstOpen& out) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
  char self[4096] = {};
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return false;
  char* argv[] = {self, const_cast<char*>(kFirstOpenChild), nullptr};
  pid_t child = 0;
  const int spawned = posix_spawn(&child, self, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeEnds[1]);
  std::string text;
  char buffer[256];
  for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
  close(pipeEnds[0]);
  int status = 0;
  if (spawned != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
  return std::sscanf(text.c_str(), "skin %lf open %lf paint %lf reopen %lf", &out.skin, &out.open, &out.paint,
                     &out.reopen) == 4;
}

// The iteration's time is the first open with its paint (skin + open + paint); the counters give
// each part's mean, in milliseconds: open holds the values, controllers, the page's images and its
// views; a re-open makes the views alone, so open - reopen is the images with the values.
void BM_EditorFirstOpen(benchmark::State& state) {
  FirstOpen sum;
  for (auto _ : state) {
    FirstOpen run;
    if (!firstOpenInChild(run)) {
      state.SkipWithError("the child's first open did not report");
      return;
    }
    state.SetIterationTime(run.skin + run.open + run.paint);
    sum.skin += run.skin;
    sum.open += run.open;
    sum.paint += run.paint;
    sum.reopen += run.reopen;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["skin_ms"] = 1000.0 * sum.skin / n;
  state.counters["open_ms"] = 1000.0 * sum.open / n;
  state.counters["paint_ms"] = 1000.0 * sum.paint / n;
  state.counters["reopen_ms"] = 1000.0 * sum.reopen / n;
}
BENCHMARK(BM_EditorFirstOpen)->UseManualTime()->Iterations(7)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], kFirstOpenChild) == 0) return runFirstOpenChild();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
