// MIDI controllers through the instrument: the process-wide map drives quick controls and part
// parameters of the channel's part, learn mode only reports, and "controllers.ini" in the
// user data folder is read at the first open and written back at the last close.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/effects/EffectRack.h"
#include "engine/effects/EffectSlot.h"
#include "engine/model/ProgramNode.h"
#include "engine/model/VsUserParamSet.h"
#include "engine/model/XFadeEnvelope.h"
#include "engine/model/Zone.h"
#include "engine/voice/VsMidiTargetList.h"
#include "plugin/EditorEventRing.h"
#include "plugin/MidiControllerMap.h"
#include "plugin/InstrumentEditorInterface.h"
#include "support/VstPresetStore.h"
#include "tests/common/TestFolders.h"
#include "tests/plugin/InstrumentFixture.h"

namespace {

using instrument_fixture::Instrument;

// The audio thread's notices wait in the instrument's ring and its parameter marks; the test
// drains them after each block, as the editor does at its idle.
struct ControllerEditor : InstrumentEditorInterface {
  void instrumentChanged(int32_t) override {}
  bool isBusy() override { return false; }
  bool setBusy(bool) override { return false; }
  void drain(SamplerInstrument& instrument) {
    EditorEventRing& ring = instrument.getEditorEvents();
    EditorEvent event{};
    const auto take = [this](const EditorEvent& event) {
      if (event.kind == EditorEvent::kControllerLearned) learned.push_back({event.channel * 1000 + event.a, event.value});
      if (event.kind == EditorEvent::kNote || event.kind == EditorEvent::kPedal) played.push_back(event);
    };
    while (ring.pop(event)) take(event);
    ring.drainChannelValues(take);
    ring.drainParameters([this](int32_t index, float value) { moved.push_back({index, value}); });
  }
  std::vector<std::pair<int32_t, float>> moved;  // plug-in parameter index, value
  std::vector<std::pair<int32_t, float>> learned;
  std::vector<EditorEvent> played;
};

// The plug-in parameter of part parameter `p` of `part`.
constexpr int32_t partParameter(int32_t part, int32_t p) {
  return SamplerInstrument::kGlobalParameters + SamplerInstrument::kPartParameters * part + p;
}

// Every test gets a user data folder of its own, so the first open finds no "controllers.ini".
struct InstrumentControllers : ::testing::Test {
  void SetUp() override {
    if (const char* home = std::getenv("VARNIX_HOME")) savedHome = home;
    home = testing_support::makeTempFolder("controllers");
    setenv("VARNIX_HOME", home.c_str(), 1);
    MidiControllerMap::shared().clearControllerMap();
  }
  void TearDown() override { setenv("VARNIX_HOME", savedHome.c_str(), 1); }
  std::string controllerFile() const { return home + "/VarnixPlayer/controllers.ini"; }

  std::string savedHome;
  std::string home;
};

TEST_F(InstrumentControllers, AControllerDrivesItsTargetOnTheChannelsPart) {
  Instrument one;
  ControllerEditor editor;
  one.instrument->attachEditorInterface(&editor);
  ASSERT_TRUE(one.loadTone());
  ProgramNode* program = one.instrument->programAt(one.instrument->getPartProgram(0));
  ASSERT_GT(program->getZoneCount(), 0);
  Zone* zone = program->zoneAt(0);
  // Quick control 1 of part 0's program moves the zones' pan (parameter 1).
  program->getQuickControls(true)->entry(0)->target = 1;
  zone->setParameter(1, 0.0f);
  auto send = [&](uint8_t status, uint8_t number, uint8_t value) {
    one.host.sendMidi(one.effect, {{0, status, number, value}});
    one.host.processBlock(one.effect, 256);
    editor.drain(*one.instrument);
  };

  // The defaults of the first open: controller 16 is quick control 1.
  send(0xB0, 16, 127);
  EXPECT_FLOAT_EQ(zone->getParameter(1), 1.0f);
  send(0xB0, 16, 64);
  EXPECT_NEAR(zone->getParameter(1), 64.0f / 127.0f, 1e-3f);
  // The editor hears of what the control moved: part 0's pan.
  ASSERT_EQ(editor.moved.size(), 2u);
  EXPECT_EQ(editor.moved[1].first, partParameter(0, 1));
  EXPECT_NEAR(editor.moved[1].second, 64.0f / 127.0f, 1e-6f);

  // The same controller on channel 2 reaches part 1, not part 0.
  send(0xB1, 16, 0);
  EXPECT_NEAR(zone->getParameter(1), 64.0f / 127.0f, 1e-3f);

  // A relative control moved by a controller while the user's gesture is under way takes the
  // value as it stands: the gesture's start values are the user-interface thread's, and taking
  // them in the block would allocate there (the trap).
  program->getQuickControls(true)->entry(0)->type = (2 << 8) | 1;
  ASSERT_TRUE(one.instrument->beginEdit(0));
  send(0xB0, 16, 127);
  EXPECT_FLOAT_EQ(zone->getParameter(1), 1.0f);
  one.instrument->endEdit(0);
  program->getQuickControls(true)->entry(0)->type = VsUserParam::kDefaultType;

  // A controller assigned to a part parameter sets it on the part's zones; the editor hears of
  // it as that part's parameter (and shows it while the part is current).
  MidiControllerMap::shared().assignController(1, 20);
  send(0xB0, 20, 0);
  EXPECT_FLOAT_EQ(zone->getParameter(1), 0.0f);
  EXPECT_EQ(editor.moved.back(), std::make_pair(partParameter(0, 1), 0.0f));
  one.instrument->setPartProgram(3, one.instrument->getPartProgram(0), false, false);
  editor.moved.clear();
  send(0xB3, 20, 127);
  EXPECT_FLOAT_EQ(zone->getParameter(1), 1.0f);
  EXPECT_EQ(editor.moved, (std::vector<std::pair<int32_t, float>>{{partParameter(3, 1), 1.0f}}));

  // In learn mode the editor hears of the controller and nothing moves; without
  // "receiveMidiController" controllers drive nothing.
  ASSERT_TRUE(one.instrument->setOptionByName("midiLearn", true));
  send(0xB0, 20, 0);
  EXPECT_FLOAT_EQ(zone->getParameter(1), 1.0f);
  ASSERT_EQ(editor.learned.size(), 1u);
  EXPECT_EQ(editor.learned[0].first, 20);
  one.instrument->setOptionByName("midiLearn", false);
  one.instrument->setOptionByName("receiveMidiController", false);
  send(0xB0, 20, 0);
  EXPECT_FLOAT_EQ(zone->getParameter(1), 1.0f);
  EXPECT_EQ(editor.learned.size(), 1u);
  one.instrument->attachEditorInterface(nullptr);
}

// A fader moved faster than the editor idles: however many moves come, the notes and pedals
// played meanwhile reach the editor, and the moves as the parameter's latest value (in learn
// mode, as the latest controller learned).
TEST_F(InstrumentControllers, AFadersMovesLeaveTheNotesAndPedalsTheirRoomInTheEditorsRing) {
  for (const bool learning : {false, true}) {
    SCOPED_TRACE(learning ? "learning" : "assigned");
    Instrument one;
    ControllerEditor editor;
    one.instrument->attachEditorInterface(&editor);
    ASSERT_TRUE(one.loadTone());
    MidiControllerMap::shared().assignController(1, 20);
    ASSERT_TRUE(one.instrument->setOptionByName("midiLearn", learning));
    const int32_t moves = static_cast<int32_t>(EditorEventRing::kCapacity) + 100;
    for (int32_t i = 0; i < moves; ++i) {
      one.host.sendMidi(one.effect, {{0, 0xB0, 20, static_cast<uint8_t>(i % 128)}});
      one.host.processBlock(one.effect, 64);
    }
    ASSERT_TRUE(one.instrument->setOptionByName("midiLearn", false));
    one.host.sendMidi(one.effect, {{0, 0x90, 60, 100}, {0, 0xB0, 64, 127}});
    one.host.processBlock(one.effect, 64);
    editor.drain(*one.instrument);
    const float last = MidiControllerMap::controllerValue((moves - 1) % 128);
    using Marks = std::vector<std::pair<int32_t, float>>;
    const Marks moved = learning ? Marks{} : Marks{{partParameter(0, 1), last}};
    const Marks learned = learning ? Marks{{20, last}} : Marks{};
    EXPECT_EQ(editor.moved, moved);
    EXPECT_EQ(editor.learned, learned);
    ASSERT_EQ(editor.played.size(), 2u);
    EXPECT_EQ(editor.played[0].kind, EditorEvent::kNote);
    EXPECT_EQ(editor.played[0].a, 60);
    EXPECT_EQ(editor.played[0].flag, 1);
    EXPECT_EQ(editor.played[1].kind, EditorEvent::kPedal);
    EXPECT_EQ(editor.played[1].a, 0);
    EXPECT_EQ(editor.played[1].flag, 1);
    one.instrument->attachEditorInterface(nullptr);
  }
}

// A controller on a quick control whose target is a program effect: the control's curve maps the
// controller's value, and the program's rack takes it at the start of the next block, whether
// the target is an effect's parameter, a send level or a slot's switch.
TEST_F(InstrumentControllers, AControllerMovesAProgramEffectThroughTheQuickControlsCurve) {
  Instrument one;
  ASSERT_TRUE(one.loadTone());
  SamplerInstrument& in = *one.instrument;
  ProgramNode* program = in.programAt(in.getPartProgram(0));
  EffectTypeList::shared().registerTypes();
  EffectRack* rack = program->getEffectRack(true, true);
  ASSERT_NE(rack, nullptr);
  rack->setSlot(1, EffectTypeList::shared().createByName("Chorus"));
  EffectSlot* chorus = rack->slot(1);
  ASSERT_NE(chorus, nullptr);
  VsUserParam* control = program->getQuickControls(true)->entry(0);
  program->getQuickControls(true)->curve(0, true)->curveIn = 0.5f;  // t^3
  const auto cubed = [](int value) { return static_cast<float>(std::pow(value / 127.0, 3.0)); };

  // The second slot's second parameter, the second send level, the second slot's switch; a
  // switch takes the curve's value too, so 100 stays below its half.
  const struct {
    const char* what;
    int32_t target;
    uint8_t value;
    std::function<float()> seen;
    float expected;
  } cases[] = {
      {"parameter", 355 + 12 + 1, 64, [&] { return chorus->getParameter(1); }, cubed(64)},
      {"send level", 405, 96, [&] { return rack->sendLevelAt(1); }, cubed(96)},
      {"switch on", 409, 127, [&] { return chorus->isActive() ? 1.0f : 0.0f; }, 1.0f},
      {"switch off", 409, 100, [&] { return chorus->isActive() ? 1.0f : 0.0f; }, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    control->target = c.target;
    one.host.sendMidi(one.effect, {{0, 0xB0, 16, c.value}});
    one.host.processBlock(one.effect, 256);
    EXPECT_NEAR(c.seen(), c.expected, 2e-3f);
    // The instrument counts its program effects in use after a switch.
    EXPECT_EQ(in.insertEffectsOn(), chorus->isActive());
    EXPECT_EQ(rack->hasActiveEffect(), chorus->isActive());
  }

  // The events alone leave the effect as it is: its block applies them.
  control->target = 355 + 12 + 1;
  one.host.sendMidi(one.effect, {{0, 0xB0, 16, 127}});
  EXPECT_NEAR(chorus->getParameter(1), cubed(64), 2e-3f);
  one.host.processBlock(one.effect, 256);
  EXPECT_FLOAT_EQ(chorus->getParameter(1), 1.0f);
}

TEST_F(InstrumentControllers, TheFileIsWrittenAtTheLastCloseAndReadAtTheNextFirstOpen) {
  auto first = std::make_unique<Instrument>();
  // No file yet: the defaults are set and written at once.
  EXPECT_EQ(testing_support::readFile(controllerFile()),
            "016:Quick Control 1\r\n017:Quick Control 2\r\n018:Quick Control 3\r\n019:Quick Control 4\r\n"
            "080:Quick Control 5\r\n081:Quick Control 6\r\n082:Quick Control 7\r\n083:Quick Control 8\r\n");
  auto second = std::make_unique<Instrument>();
  MidiControllerMap::shared().assignController(10002, 20);
  first.reset();
  EXPECT_NE(testing_support::readFile(controllerFile()).find("018:Quick Control 3"), std::string::npos);
  second.reset();
  const std::string saved = testing_support::readFile(controllerFile());
  EXPECT_NE(saved.find("020:Quick Control 3\r\n"), std::string::npos);
  EXPECT_EQ(saved.find("018:"), std::string::npos);

  // The next first open reads the file as it is now; part parameters go by the names the
  // plug-in gives the first part's parameters.
  char panName[256] = {};
  {
    Instrument probe;
    probe.instrument->getParameterName(128 + 1, panName);
    PluginParameterTargets targets(*probe.instrument);
    EXPECT_STREQ(targets.targetName(1), panName);
    EXPECT_EQ(targets.findTarget(panName), 1);
    EXPECT_EQ(targets.findTarget("Quick Control 3"), 10002);
  }
  ASSERT_NE(panName[0], 0);
  const std::string handWritten = std::string("007:Quick Control 2\r\n021:") + panName + "\r\n";
  testing_support::writeFile(controllerFile(), handWritten);
  MidiControllerMap::shared().clearControllerMap();
  auto again = std::make_unique<Instrument>();
  EXPECT_EQ(MidiControllerMap::shared().targetOf(7), 10001);
  EXPECT_EQ(MidiControllerMap::shared().targetOf(21), 1);
  EXPECT_EQ(MidiControllerMap::shared().targetOf(16), -1);
  // Unchanged, it is not written back.
  testing_support::writeFile(controllerFile(), "007:Quick Control 2\r\n# kept\r\n");
  again.reset();
  EXPECT_EQ(testing_support::readFile(controllerFile()), "007:Quick Control 2\r\n# kept\r\n");
}

TEST_F(InstrumentControllers, ThePresetStoreMakesControllerMapItems) {
  Instrument one;
  EXPECT_STREQ(VstPresetStore::shared().categoryName(5), "MidiController");
  VstPresetItem* item = VstPresetStore::shared().createItem(5, "VsMidiControllerPreset");
  ASSERT_NE(item, nullptr);
  EXPECT_STREQ(item->tagName(), "VsMidiControllerPreset");
  delete item;
}

}  // namespace

// Fatness raised from 0 by the host's automation or by a controller assigned to it shapes the
// notes that follow: the two roads give the same sound, and it is not the unshaped one.
TEST_F(InstrumentControllers, FatnessRaisedFromZeroByTheHostOrAControllerShapesTheNotes) {
  enum Road { kNone, kAutomation, kController };
  auto play = [](Road road) {
    Instrument one;
    EXPECT_TRUE(one.loadTone());
    if (road == kAutomation) one.host.setParameter(one.effect, SamplerInstrument::kGlobalParameters + 14, 1.0f);
    if (road == kController) {
      MidiControllerMap::shared().assignController(14, 20);
      one.host.sendMidi(one.effect, {{0, 0xB0, 20, 127}});
      one.host.processBlock(one.effect, 256);
    }
    one.host.sendMidi(one.effect, {{0, 0x90, 60, 100}});
    one.render(8);
    return one.left;
  };
  const std::vector<float> plain = play(kNone);
  const std::vector<float> automated = play(kAutomation);
  const std::vector<float> controlled = play(kController);
  ASSERT_EQ(plain.size(), automated.size());
  float difference = 0.0f;
  for (size_t i = 0; i < plain.size(); ++i) difference = std::fmax(difference, std::fabs(plain[i] - automated[i]));
  EXPECT_GT(difference, 0.01f) << "fatness at 1 shapes the tone";
  ASSERT_EQ(controlled.size(), automated.size());
  for (size_t i = 0; i < automated.size(); ++i) ASSERT_NEAR(controlled[i], automated[i], 1e-6f) << i;
  MidiControllerMap::shared().clearControllerMap();
}
