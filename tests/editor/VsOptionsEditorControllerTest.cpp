// The options controller on the real player: the buffer size's steps, the streaming sizes taken
// up one second after their last change on the layer's fake clock, with the voices stopped, the
// outputs applied, reset and refused, the memory meters, the questions asked again, a controller
// learned on the audio thread, the resampling modes, the inverted program-change switch, the
// outputs' values while the outputs cannot change; and the two dialogs as the skin draws them.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "editor/VarnixPlayerEditor.h"
#include "editor/controllers/VsEffectsController.h"
#include "editor/controllers/VsOptionsEditorController.h"
#include "engine/effects/EffectSlot.h"
#include "engine/model/SampleManager.h"
#include "engine/voice/SamplerEngine.h"
#include "framework/app/GCommandManager.h"
#include "framework/core/FMessage.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/ui/windows/controls/UKnob.h"
#include "framework/ui/windows/controls/USlider.h"
#include "framework/ui/windows/controls/UValueBox.h"
#include "framework/ui/windows/controls/UControl.h"
#include "framework/ui/views/tree/ITemplateFactory.h"
#include "framework/ui/views/tree/UKeyCode.h"
#include "framework/ui/views/tree/UView.h"
#include "framework/ui/views/values/UValue.h"
#include "framework/ui/widgets/UMatrixView.h"
#include "framework/ui/widgets/UMultiPane.h"
#include "framework/ui/windows/UWindow.h"
#include "platform/ui/Headless.h"
#include "engine/model/ProgramNode.h"
#include "engine/model/VsUserParamSet.h"
#include "engine/model/Zone.h"
#include "plugin/MidiControllerMap.h"
#include "plugin/SamplerInstrument.h"
#include "platform/vst/VstTypes.h"
#include "support/VstPresetStore.h"
#include "support/VstSystemHelpers.h"
#include "tests/common/alerts/ScriptedAlerts.h"
#include "tests/editor/DialogFixture.h"
#include "tests/editor/PlayerFixture.h"
#include "tests/platform/ui/DrawingFixture.h"

namespace options_test {
namespace {

namespace hl = plat::ui::headless;

// The system's memory as the meters see it in these tests.
VstMemoryStatus figures;
bool fixedFigures(VstMemoryStatus* status) {
  *status = figures;
  return true;
}
void setFigures() {
  figures = VstMemoryStatus{};
  figures.totalPhysical = 8ull << 30;
  figures.availablePhysical = 768ull << 20;
  figures.memoryLoad = 0.625f;
  figures.totalVirtual = 128ull << 40;
  figures.availableVirtual = 96ull << 40;
  figures.virtualInUse = 0.25f;
}

// The player with its editor set up as at its first open, and its "options".
struct Options {
  explicit Options(const std::map<std::string, intptr_t>& replies = {}) {
    setFigures();
    VsOptionsEditorController::setMemoryReader(&fixedFigures);
    player = std::make_unique<editor_fixture::Player>(replies);
    editor = player->editor;
    if (!editor) return;
    editor->initialize();
    options = dynamic_cast<VsOptionsEditorController*>(editor->findNamedController("options", "VsOptionsEditorController"));
  }
  ~Options() {
    player.reset();
    VsOptionsEditorController::setMemoryReader(nullptr);
  }
  Options(const Options&) = delete;
  Options& operator=(const Options&) = delete;

  UValue* value(const char* name) { return options->findValue(name); }
  // As a control sets it: the controller hears of it.
  void set(const char* name, int32_t number) { value(name)->editValue(number); }
  int32_t get(const char* name) { return value(name)->getValue(); }
  // The instrument's notice of a changed program, after which the options read it again.
  void resync() { editor->instrumentChanged(InstrumentEditorInterface::kPartProgramChanged); }
  // A stored setting, -1 when there is none.
  static int32_t stored(const char* group, const char* key) {
    int32_t number = -1;
    return FDefaultPool::instance()->queryInt(group, key, number) ? number : -1;
  }
  std::string text(const char* name) {
    CmStr shown;
    value(name)->toString(shown);
    return shown.text();
  }
  // The framework's idle tick at that time: the editor first, then the options, as registered.
  void idleAt(uint32_t ms) {
    hl::setTickCount(ms);
    FMessage message("Idle");
    editor->handleMessage(message);
    EXPECT_EQ(options->handleMessage(message), 0) << "the idle tick goes on to the other receivers";
  }
  SamplerEngine& engine() { return *player->instrument->getEngine(); }
  SampleManager& manager() { return *player->instrument->getSampleManager(); }
  // The generated tone over every key of the current channel's program; with one note of it held.
  bool loadTone() {
    const std::string path = std::string(VARNIX_RESOURCE_FOLDER) + "/varnix-tone.wav";
    return player->host.dispatch(player->effect, effVendorSpecific, vstFourCC('q', 'k', 'R', 'b'), vstFourCC('L', 'o', 'a', 'd'),
                                 const_cast<char*>(path.c_str())) == 1;
  }
  bool holdNote() {
    if (!loadTone()) return false;
    player->instrument->queueNote(0, 60, 100, true);
    for (int32_t block = 0; block < 4; ++block) player->host.processBlock(player->effect, 256);
    return engine().getPlayingVoiceCount() > 0;
  }

  std::unique_ptr<editor_fixture::Player> player;
  VarnixPlayerEditor* editor = nullptr;
  VsOptionsEditorController* options = nullptr;
};

// The host's audio thread while it lives: blocks one after another.
struct AudioThread {
  explicit AudioThread(editor_fixture::Player& player) : effect(player.effect), buffers(effect->numOutputs) {
    for (auto& b : buffers) {
      b.assign(64, 0.0f);
      channels.push_back(b.data());
    }
    worker = std::thread([this] {
      while (!stop.load()) effect->processReplacing(effect, nullptr, channels.data(), 64);
    });
  }
  ~AudioThread() {
    stop.store(true);
    worker.join();
  }
  AudioThread(const AudioThread&) = delete;
  AudioThread& operator=(const AudioThread&) = delete;

  AEffect* effect;
  std::vector<std::vector<float>> buffers;
  std::vector<float*> channels;
  std::atomic<bool> stop{false};
  std::thread worker;
};

// The output counts of the instrument's settings group, put back as they were.
struct StoredOutputs {
  explicit StoredOutputs(SamplerInstrument& instrument) : settings(instrument.getSettingsName()) {
    for (const char* key : kKeys) {
      int32_t stored = 0;
      saved[key] = settings.queryInt(key, &stored) ? stored : -1;
    }
  }
  ~StoredOutputs() {
    for (const char* key : kKeys)
      if (saved[key] >= 0) settings.setInt(key, saved[key]);
  }
  std::vector<int32_t> counts() {
    std::vector<int32_t> out;
    for (const char* key : kKeys) out.push_back(settings.getInt(key));
    return out;
  }
  static constexpr const char* kKeys[] = {"numMonoOutputs", "numStereoOutputs", "num51Outputs"};
  VstSettings settings;
  std::map<std::string, int32_t> saved;
};

// ---- The streaming sizes ------------------------------------------------------------------------

TEST(VsOptionsEditorController, ATypedBufferSizeGoesToAWholeStepUpAboveTheCurrentSizeAndDownBelowIt) {
  Options o;
  ASSERT_NE(o.options, nullptr);
  ASSERT_EQ(o.manager().bufferBytes(), 96 * 1024);
  const struct {
    int32_t typed;
    int32_t shown;
  } cases[] = {{100, 102}, {95, 90}, {96, 96}, {97, 102}, {383, 384}, {25, 24}};
  for (const auto& c : cases) {
    o.set("voiceBufferSize", c.typed);
    EXPECT_EQ(o.get("voiceBufferSize"), c.shown) << "typed " << c.typed;
    EXPECT_TRUE(o.options->isPending(VsOptionsEditorController::kVoiceBufferSize));
  }
  // Nothing is reallocated before the idle tick a second on.
  EXPECT_EQ(o.manager().bufferBytes(), 96 * 1024);
}

TEST(VsOptionsEditorController, TwoBufferChangesApartAreAppliedOnceASecondAfterTheLastWithTheVoicesStopped) {
  Options o;
  ASSERT_NE(o.options, nullptr);
  ASSERT_TRUE(o.holdNote());
  const int32_t before = o.manager().getStreamingVoices();
  hl::setTickCount(50000);
  o.set("voiceBuffer", 200);
  hl::setTickCount(50600);
  o.set("voiceBuffer", 240);
  // The first change's second has passed, but the second change restarted the wait.
  o.idleAt(51000);
  EXPECT_EQ(o.manager().getStreamingVoices(), before);
  EXPECT_GT(o.engine().getPlayingVoiceCount(), 0) << "no voice is stopped before the buffers change";
  o.idleAt(51599);
  EXPECT_EQ(o.manager().getStreamingVoices(), before);
  {
    // The engine stops its voices in a block of the audio thread.
    AudioThread audio(*o.player);
    o.idleAt(51600);
  }
  EXPECT_EQ(o.manager().getStreamingVoices(), 240);
  EXPECT_EQ(o.engine().getPlayingVoiceCount(), 0);
  EXPECT_FALSE(o.options->isPending(VsOptionsEditorController::kVoiceBuffer));
  EXPECT_EQ(o.get("voiceBuffer"), 240);

  // The buffer size likewise, and the chosen size is kept for the next editor.
  o.set("voiceBufferSize", 130);
  o.idleAt(52599);
  EXPECT_EQ(o.manager().bufferBytes(), 96 * 1024);
  {
    AudioThread audio(*o.player);
    o.idleAt(52600);
  }
  EXPECT_EQ(o.manager().bufferBytes(), 132 * 1024);
  EXPECT_EQ(o.get("voiceBufferSize"), 132);
  EXPECT_EQ(Options::stored("Disk Streaming", "Voice Buffer Size"), 132);
  o.set("voiceBufferSize", 96);
  {
    AudioThread audio(*o.player);
    o.idleAt(53600);
  }
  EXPECT_EQ(o.manager().bufferBytes(), 96 * 1024);
}

TEST(VsOptionsEditorController, ThePreloadTakesItsTimeASecondAfterItsLastChange) {
  Options o;
  ASSERT_NE(o.options, nullptr);
  hl::setTickCount(70000);
  o.value("ramPreload")->setValueFloat(2.5f, true);
  o.idleAt(70999);
  EXPECT_DOUBLE_EQ(o.manager().getPreloadSeconds(), SampleManager::kDefaultPreloadSeconds);
  o.idleAt(71000);
  EXPECT_NEAR(o.manager().getPreloadSeconds(), 2.5, 1e-6);
  // Stepped by a tenth, shown with two decimals.
  o.value("ramPreload")->increment();
  EXPECT_EQ(o.text("ramPreload"), "2.60");
}

TEST(VsOptionsEditorController, ASizeStillWaitingKeepsItsValueWhileAnotherIsApplied) {
  Options o;
  ASSERT_NE(o.options, nullptr);
  hl::setTickCount(80000);
  o.value("ramPreload")->setValueFloat(2.0f, true);
  hl::setTickCount(80400);
  o.set("voiceBuffer", 320);
  // The preload's apply reads the sizes back, but not the count that waits.
  o.idleAt(81000);
  EXPECT_NEAR(o.manager().getPreloadSeconds(), 2.0, 1e-6);
  EXPECT_EQ(o.get("voiceBuffer"), 320);
  {
    AudioThread audio(*o.player);
    o.idleAt(81400);
  }
  EXPECT_EQ(o.manager().getStreamingVoices(), 320);
}

// ---- Outputs ------------------------------------------------------------------------------------

TEST(VsOptionsEditorController, ResetAppliesFourMonoFourStereoAndOneSurroundOutputAfterTheQuestion) {
  Options o;
  ASSERT_NE(o.options, nullptr);
  StoredOutputs stored(*o.player->instrument);
  // A configuration other than the reset's is in force.
  o.player->instrument->setOutputCounts(2, 1, 0);
  ScriptedAlerts alerts({1, 1});
  o.set("outputsReset", 1);
  ASSERT_EQ(alerts.shown.size(), 2u);
  EXPECT_EQ(alerts.shown[0], "Are you sure you want to change the number of Outputs?");
  EXPECT_EQ(alerts.shown[1], "You have to reload VarnixPlayer to apply changes...");
  EXPECT_EQ(stored.counts(), (std::vector<int32_t>{4, 4, 1}));
  EXPECT_EQ(Options::stored("configuration", "OutputsUserChange"), 1);
}

TEST(VsOptionsEditorController, ARefusedApplyShowsTheCountsInForceAgain) {
  Options o;
  ASSERT_NE(o.options, nullptr);
  StoredOutputs stored(*o.player->instrument);
  const std::vector<int32_t> before = stored.counts();
  ScriptedAlerts alerts({2});
  o.set("outputsMono", 2);
  o.set("outputsStereo", 6);
  o.set("outputs51", 0);
  o.set("outputsApply", 1);
  ASSERT_EQ(alerts.shown.size(), 1u);
  EXPECT_EQ(alerts.shown[0], "Are you sure you want to change the number of Outputs?");
  EXPECT_EQ(o.get("outputsMono"), 4);
  EXPECT_EQ(o.get("outputsStereo"), 4);
  EXPECT_EQ(o.get("outputs51"), 1);
  EXPECT_EQ(stored.counts(), before);
  // No output at all is refused without a question, and the counts come back too.
  alerts.script({1});
  o.set("outputsMono", 0);
  o.set("outputsStereo", 0);
  o.set("outputs51", 0);
  o.set("outputsApply", 1);
  ASSERT_EQ(alerts.shown.size(), 1u);
  EXPECT_EQ(alerts.shown[0], "You need to have minimum 1 output!");
  EXPECT_EQ(o.get("outputsStereo"), 4);
}

TEST(VsOptionsEditorController, TheOutputValuesAreDisabledWhileTheOutputsCannotChange) {
  for (const bool device : {false, true}) {
    SCOPED_TRACE(device ? "a device of its host" : "a plug-in");
    std::map<std::string, intptr_t> replies;
    if (device) replies["QuillmarkRewireSlaveMode"] = 1;
    Options o(replies);
    ASSERT_NE(o.options, nullptr);
    for (const char* name : {"outputsMono", "outputsStereo", "outputs51", "outputsApply", "outputsReset", "outputsCancel"})
      EXPECT_EQ(o.value(name)->isEnabled(), !device) << name;
    EXPECT_TRUE(o.value("voiceBuffer")->isEnabled());
  }
}

// ---- Meters, switches and settings -------------------------------------------------------------

TEST(VsOptionsEditorController, VirtualMemoryChangesTheMeterAndTheFreeTextAtOnce) {
  Options o;
  ASSERT_NE(o.options, nullptr);
  o.set("physVirtMemory", 0);
  EXPECT_EQ(o.text("totalMemoryFree"), "768 MB");
  EXPECT_NEAR(o.value("memoryMeter")->getNormalized(), 0.625f, 1e-4);
  o.set("physVirtMemory", 1);
  EXPECT_TRUE(o.options->isShowingVirtualMemory());
  EXPECT_EQ(o.text("totalMemoryFree"), "98304.00 GB");
  EXPECT_NEAR(o.value("memoryMeter")->getNormalized(), 0.25f, 1e-4);
  EXPECT_EQ(Options::stored("General", "displayVirtualMemory"), 1);
  // The meters follow the system at the idle tick once a second has passed.
  figures.virtualInUse = 0.5f;
  o.idleAt(90000);
  EXPECT_NEAR(o.value("memoryMeter")->getNormalized(), 0.5f, 1e-4);
  figures.virtualInUse = 0.75f;
  o.idleAt(90500);
  EXPECT_NEAR(o.value("memoryMeter")->getNormalized(), 0.5f, 1e-4);
  o.set("physVirtMemory", 0);
}

TEST(VsOptionsEditorController, ResetAlertMessagesClearsTheFiveQuestionSettings) {
  Options o;
  ASSERT_NE(o.options, nullptr);
  const std::pair<const char*, const char*> questions[] = {{"import", "DontAskForSearch"},
                                                           {"import", "DontAskForBankLoading"},
                                                           {"browser", "DontAskForMove"},
                                                           {"edit", "DontAskForDelete"},
                                                           {"search", "DontAskForExtensionSwap"}};
  FDefaultPool* pool = FDefaultPool::instance();
  for (const auto& [group, key] : questions) pool->setInt(group, key, 1);
  o.set("resetAlertMsg", 1);
  for (const auto& [group, key] : questions) EXPECT_EQ(Options::stored(group, key), 0) << group << "/" << key;
}

TEST(VsOptionsEditorController, ResamplingQualityThreeIsTheEnginesFourthMode) {
  Options o;
  ASSERT_NE(o.options, nullptr);
  const struct {
    int32_t shown;
    int32_t mode;
  } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 4}};
  for (const auto& c : cases) {
    o.set("resamplingQuality", c.shown);
    EXPECT_EQ(o.engine().quality, c.mode) << "value " << c.shown;
  }
  for (const auto& c : cases) {
    o.engine().setResamplingQuality(c.mode);
    o.resync();
    EXPECT_EQ(o.get("resamplingQuality"), c.shown) << "mode " << c.mode;
  }
  // A mode the menu does not list leaves it as it was.
  o.engine().setResamplingQuality(-1);
  o.resync();
  EXPECT_EQ(o.get("resamplingQuality"), 3);
  o.set("resamplingQuality", 1);
}

TEST(VsOptionsEditorController, ReceivingProgramChangesIsStoredAsTheirIgnoring) {
  Options o;
  ASSERT_NE(o.options, nullptr);
  for (const int32_t receive : {0, 1}) {
    o.set("receiveMidiProgramChange", receive);
    EXPECT_EQ(o.engine().ignoreProgramChange.load(), receive == 0 ? 1 : 0);
    EXPECT_EQ(Options::stored("General", "Ignore Midi Program Change"), receive == 0 ? 1 : 0);
  }
  // Read back from the engine as received.
  o.engine().setReceiveProgramChange(false);
  o.resync();
  EXPECT_EQ(o.get("receiveMidiProgramChange"), 0);
  o.set("receiveMidiProgramChange", 1);
}

TEST(VsOptionsEditorController, SwitchesAndModesReachTheInstrumentTheEngineAndTheControls) {
  Options o;
  ASSERT_NE(o.options, nullptr);
  SamplerInstrument& instrument = *o.player->instrument;
  const struct {
    const char* name;
    SamplerInstrument::Option option;
  } switches[] = {{"keyActivatesSample", SamplerInstrument::kKeyActivatesSample},
                  {"moveOnlyWithShift", SamplerInstrument::kMoveOnlyWithShift},
                  {"receiveMidiController", SamplerInstrument::kReceiveMidiController},
                  {"noteOffVeloToNoteOne", SamplerInstrument::kNoteOffVeloToNoteOne},
                  {"fullQualityExport", SamplerInstrument::kFullQualityExport},
                  {"useGlobalTempo", SamplerInstrument::kUseGlobalTempo},
                  {"midiLearn", SamplerInstrument::kMidiLearn}};
  for (const auto& s : switches) {
    const bool was = instrument.hasOption(s.option);
    o.set(s.name, was ? 0 : 1);
    EXPECT_EQ(instrument.hasOption(s.option), !was) << s.name;
    o.set(s.name, was ? 1 : 0);
    EXPECT_EQ(instrument.hasOption(s.option), was) << s.name;
  }
  o.set("noteOffVeloToNoteOne", 1);
  EXPECT_EQ(o.engine().noteOffUsesNoteOnVelocity.load(), 1);
  o.set("noteOffVeloToNoteOne", 0);

  const int16_t knob = UKnob::getKnobMode();
  const int32_t slider = USlider::getSliderMode();
  const int32_t box = UValueBox::getValueBoxMode();
  o.set("knobMode", 2);
  o.set("sliderMode", 3);
  o.set("valueboxMode", 0);
  EXPECT_EQ(UKnob::getKnobMode(), 2);
  EXPECT_EQ(USlider::getSliderMode(), 3);
  EXPECT_EQ(UValueBox::getValueBoxMode(), 0);
  EXPECT_EQ(o.text("valueboxMode"), "Textinput on Left-Click");
  o.set("knobMode", knob);
  o.set("sliderMode", slider);
  o.set("valueboxMode", box);

  o.set("quality", 50);
  EXPECT_DOUBLE_EQ(o.engine().qualityOption.get(), 0.5);
  o.set("quality", 100);
  o.set("smoothVolume", 20);
  EXPECT_FLOAT_EQ(o.engine().smoothTime, 0.02f);
  o.set("stealModeKeySplit", 48);
  o.set("stealModeKeyCount", 5);
  EXPECT_EQ(o.engine().getNodePool().splitKey, 48);
  EXPECT_EQ(o.engine().getNodePool().keyCount, 5);
  o.set("Mixdown", 1);
  EXPECT_EQ(instrument.getCurrentProcessLevel(), 4);
  o.set("Mixdown", 0);
}

TEST(VsOptionsEditorController, KeyCommandsOpenTheKeyCommandEditor) {
  Options o;
  ASSERT_NE(o.options, nullptr);
  static int opened = 0;
  opened = 0;
  GCommandManager::setEditorHook([](GCommandManager&) { ++opened; });
  o.set("openKeyCommand", 1);
  o.set("openKeyCommand", 0);
  GCommandManager::setEditorHook(nullptr);
  EXPECT_EQ(opened, 1);
}

// ---- MIDI learn ---------------------------------------------------------------------------------

// The plug-in's controller map, put back as it was.
struct SavedMap {
  SavedMap() { MidiControllerMap::shared().copyToPreset(saved); }
  ~SavedMap() { MidiControllerMap::shared().copyFromPreset(saved); }
  VsMidiControllerPreset saved;
};

// The options over the plug-in's map at its default assignments, put back afterwards.
struct LearningOptions {
  LearningOptions() { map.assignDefaults(); }
  Options o;
  SavedMap saved;
  MidiControllerMap& map = MidiControllerMap::shared();
};

TEST(VsOptionsEditorController, AControllerLearnedForAQuickControlOnCutoffMovesTheCutoff) {
  // How a musician automates the instrument in a host: a quick control on Cutoff, a controller
  // learned for it, and the host's MIDI lane of that controller.
  LearningOptions page;
  Options& o = page.o;
  MidiControllerMap& map = page.map;
  ASSERT_NE(o.options, nullptr);
  const std::string tone = std::string(VARNIX_RESOURCE_FOLDER) + "/varnix-tone.wav";
  ASSERT_EQ(o.player->host.dispatch(o.player->effect, effVendorSpecific, vstFourCC('q', 'k', 'R', 'b'),
                                    vstFourCC('L', 'o', 'a', 'd'), const_cast<char*>(tone.c_str())),
            1);
  ProgramNode* program = o.player->instrument->programAt(o.player->instrument->getPartProgram(0));
  ASSERT_NE(program, nullptr);
  ASSERT_GT(program->getZoneCount(), 0);
  Zone* zone = program->zoneAt(0);
  constexpr int32_t kCutoff = 7;
  program->getQuickControls(true)->entry(0)->target = kCutoff;
  ITemplateFactory* factory = ITemplateFactory::get();
  ASSERT_NE(factory, nullptr);
  CmRef<UView> dialog(factory->createTemplateView("PlayerOptionsDialog", o.editor, nullptr));
  auto* matrix = dialog ? dynamic_cast<UMatrixView*>(o.options->getMatrixView()) : nullptr;
  ASSERT_NE(matrix, nullptr);
  // Quick control 1's row learns the controller the musician moves: 16 here is already its
  // default, so a free one (21) shows the learning.
  matrix->selectRow(0);
  o.set("receiveMidiController", 1);
  o.set("midiLearn", 1);
  auto send = [&](uint8_t value) {
    o.player->host.sendMidi(o.player->effect, {{0, 0xB0, 21, value}});
    o.player->host.processBlock(o.player->effect, 256);
  };
  send(64);
  hl::setTickCount(200000);
  FMessage idle("Idle");
  o.editor->handleMessage(idle);
  o.options->handleMessage(idle);
  o.set("midiLearn", 0);
  ASSERT_EQ(map.findController(10000), 21);
  for (const uint8_t value : {uint8_t{0}, uint8_t{127}, uint8_t{32}}) {
    send(value);
    EXPECT_NEAR(zone->getParameter(kCutoff), value / 127.0f, 1e-3f) << int{value};
  }
}

TEST(VsOptionsEditorController, AControllerLearnedOnTheAudioThreadGoesToTheMatrixRowAtTheNextIdle) {
  LearningOptions page;
  Options& o = page.o;
  MidiControllerMap& map = page.map;
  ASSERT_NE(o.options, nullptr);
  ITemplateFactory* factory = ITemplateFactory::get();
  ASSERT_NE(factory, nullptr);
  // The dialog's "MIDI" pane makes the matrix: quick controls 1-8 in its rows.
  CmRef<UView> dialog(factory->createTemplateView("PlayerOptionsDialog", o.editor, nullptr));
  ASSERT_NE(dialog.get(), nullptr);
  auto* matrix = dynamic_cast<UMatrixView*>(o.options->getMatrixView());
  ASSERT_NE(matrix, nullptr);
  matrix->selectRow(2);
  ASSERT_EQ(matrix->getFirstSelectedRow(), 2);
  o.set("receiveMidiController", 1);
  o.set("midiLearn", 1);
  o.player->host.sendMidi(o.player->effect, {{0, 0xB0, 21, 64}});
  o.player->host.processBlock(o.player->effect, 256);
  // The editor's tick takes the audio thread's record; the options' tick after it assigns it.
  hl::setTickCount(100000);
  FMessage idle("Idle");
  o.editor->handleMessage(idle);
  EXPECT_EQ(map.findController(10002), 18);
  o.options->handleMessage(idle);
  EXPECT_EQ(map.findController(10002), 21);
  EXPECT_EQ(map.targetOf(18), -1);
  // The other rows keep theirs.
  EXPECT_EQ(map.findController(10000), 16);
  // Once only: a row chosen afterwards keeps its controller.
  matrix->selectRow(4);
  o.idleAt(100010);
  EXPECT_EQ(map.findController(10004), 80);
  o.set("midiLearn", 0);
  // The window's views go: the matrix is forgotten, and a controller learned then is dropped.
  dialog = CmRef<UView>();
  EXPECT_EQ(o.options->getMatrixView(), nullptr);
  o.player->host.sendMidi(o.player->effect, {{0, 0xB0, 22, 64}});
  o.player->host.processBlock(o.player->effect, 256);
  o.idleAt(100020);
  EXPECT_EQ(map.targetOf(22), -1);
}

TEST(VsOptionsEditorController, ResetMidiControllersSetsTheDefaultMap) {
  Options o;
  ASSERT_NE(o.options, nullptr);
  SavedMap saved;
  MidiControllerMap& map = MidiControllerMap::shared();
  map.assignController(10000, 40);
  o.set("resetMidiControllers", 1);
  EXPECT_EQ(map.findController(10000), 16);
  EXPECT_EQ(map.findController(10004), 80);
  EXPECT_EQ(map.targetOf(40), -1);
}

TEST(VsOptionsEditorController, TheControllerPresetsStoreAndLoadThePluginsMap) {
  Options o;
  ASSERT_NE(o.options, nullptr);
  SavedMap saved;
  VstPresetStore& store = VstPresetStore::shared();
  auto clear = [&] {
    while (store.entryCount(VsOptionsEditorController::kMidiControllerCategory) > 0)
      store.removeEntry(VsOptionsEditorController::kMidiControllerCategory, 0);
  };
  clear();
  FControllerInterface* presets = o.options->findController("presets");
  ASSERT_NE(presets, nullptr);
  MidiControllerMap& map = MidiControllerMap::shared();
  map.assignDefaults();
  map.assignController(10001, 7);
  presets->findValue("presetName")->editText("Volume on two");
  presets->findValue("addPreset")->editValue(1);
  ASSERT_EQ(store.entryCount(VsOptionsEditorController::kMidiControllerCategory), 1);
  map.assignDefaults();
  presets->findValue("presetList")->editValue(0);
  EXPECT_EQ(map.findController(10001), 7);
  clear();
}

// ---- The dialogs as the skin draws them ----------------------------------------------------------

using dialog_fixture::capture;
using dialog_fixture::OpeningPresenter;

UMultiPane* findPanes(UView& view) {
  if (auto* panes = dynamic_cast<UMultiPane*>(&view)) return panes;
  for (UView* child : view.getSubviews())
    if (UMultiPane* found = findPanes(*child)) return found;
  return nullptr;
}

// Every control of a built tree, the panes a multi-pane does not show included: whether each is
// bound to a controller's value and inside its parent.
struct Controls {
  std::vector<std::string> unbound;
  std::vector<std::string> outside;
  std::vector<const UValue*> bound;
  void visit(const UView& view, const std::string& path) {
    std::vector<const UView*> children;
    for (const UView* child : view.getSubviews()) children.push_back(child);
    if (const auto* panes = dynamic_cast<const UMultiPane*>(&view)) {
      children.clear();
      for (int32_t i = 0; i < panes->getPaneCount(); ++i) children.push_back(panes->getPane(i));
    }
    for (const UView* child : children) {
      const std::string at = path + "/" + child->getClassName() + "'" + child->getName() + "'";
      const URect& frame = child->getFrame();
      if (frame.left < 0 || frame.top < 0 || frame.right > view.getBounds().right || frame.bottom > view.getBounds().bottom)
        outside.push_back(at);
      if (const auto* control = dynamic_cast<const UControl*>(child)) {
        const UValue* value = control->getValue();
        if (!value || !value->getController())
          unbound.push_back(at);
        else
          bound.push_back(value);
      }
      // The matrix's scroll bar is its own, not the skin's.
      if (!dynamic_cast<const UMatrixView*>(child)) visit(*child, at);
    }
  }
};

TEST(VsOptionsEditorControllerDialogs, BothDialogsBindEveryControlInsideItsParent) {
  Options o;
  ASSERT_NE(o.options, nullptr);
  ITemplateFactory* factory = ITemplateFactory::get();
  ASSERT_NE(factory, nullptr);
  for (const char* name : {"PlayerOptionsDialog", "PlayerOutputsDialog"}) {
    SCOPED_TRACE(name);
    CmRef<UView> built(factory->createTemplateView(name, o.editor, nullptr));
    ASSERT_NE(built.get(), nullptr);
    Controls walk;
    walk.visit(*built, name);
    for (const std::string& view : walk.unbound) ADD_FAILURE() << "unbound: " << view;
    for (const std::string& view : walk.outside) ADD_FAILURE() << "outside its parent: " << view;
    EXPECT_GT(walk.bound.size(), 5u);
  }
  // The outputs dialog shows the six values of the options, and the page's panes show the rest of
  // them but the free buffers' text, which nothing writes.
  std::vector<std::string> missing;
  CmRef<UView> options(factory->createTemplateView("PlayerOptionsDialog", o.editor, nullptr));
  CmRef<UView> outputs(factory->createTemplateView("PlayerOutputsDialog", o.editor, nullptr));
  Controls walk;
  walk.visit(*options, "options");
  walk.visit(*outputs, "outputs");
  for (int32_t i = 0; i < o.options->countValues(); ++i) {
    const UValue* value = o.options->getValueAt(i);
    if (value->getTag() == VsOptionsEditorController::kTotalBufferFree) continue;
    if (std::find(walk.bound.begin(), walk.bound.end(), value) == walk.bound.end())
      missing.push_back(o.options->getNameAt(i));
  }
  EXPECT_TRUE(missing.empty()) << "not shown: " << ::testing::PrintToString(missing);
}

// The modes and memory the goldens show, whatever the machine.
void settleForGolden(Options& o) {
  o.set("knobMode", 0);
  o.set("sliderMode", 0);
  o.set("valueboxMode", 2);
  o.set("showToolTips", 1);
  o.set("physVirtMemory", 0);
}

// "Options..." as the header's button sends it: the dialog it opened, or null.
UWindow* openOptions(Options& o) {
  o.set("showOptions", 1);
  o.set("showOptions", 0);
  return o.editor->getOptionsDialog();
}

// The options dialog opens beside the page and the button's call returns with it open, so a
// host's idles go on; a second "Options..." keeps the one dialog, one the user closed is made
// anew (with the racks' parameter views), and the editor's close closes an open one.
TEST(VsOptionsEditorControllerDialogs, OptionsOpensOneDialogBesideThePageThatGoesWithTheEditor) {
  Options o;
  ASSERT_NE(o.options, nullptr);
  ASSERT_EQ(o.player->open(), 1);
  auto* programs = static_cast<VsEffectsController*>(o.editor->findNamedController("programFx", "VsEffectsController"));
  ASSERT_NE(programs, nullptr);
  UWindow* first = openOptions(o);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->isVisible());
  ASSERT_NE(programs->getParamView(), nullptr);
  EXPECT_EQ(openOptions(o), first);
  // The editor idles on with the dialog open.
  o.player->idle(3);
  EXPECT_TRUE(first->isVisible());
  // Escape closes it as the user does; the next "Options..." makes a new one.
  UKeyCode escape;
  escape.virtualKey = UKeyCode::kEsc;
  first->keyDown(escape);
  EXPECT_FALSE(first->isVisible());
  UWindow* second = openOptions(o);
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(second->isVisible());
  // The Effects pane shown, its views are in the window's tree.
  ASSERT_NE(findPanes(*second), nullptr);
  findPanes(*second)->setActivePane(2);
  bool inSecond = false;
  for (UView* view = programs->getParamView(); view && !inSecond; view = view->getParent()) inSecond = view == second;
  EXPECT_TRUE(inSecond) << "the new dialog has the racks' parameter views";
  second->addRef();
  o.player->close();
  EXPECT_FALSE(second->isVisible()) << "the editor's close closes the dialog";
  EXPECT_EQ(o.editor->getOptionsDialog(), nullptr);
  second->release();
}

TEST(VsOptionsEditorControllerDialogs, TheOptionsPaneEqualsItsGolden) {
  Options o;
  ASSERT_NE(o.options, nullptr);
  ASSERT_EQ(o.player->open(), 1);
  settleForGolden(o);
  std::vector<std::string> panes;
  UWindow* window = openOptions(o);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(std::string(window->getName()), "Options");
  UMultiPane* multi = findPanes(*window);
  ASSERT_NE(multi, nullptr);
  for (int32_t i = 0; i < multi->getPaneCount(); ++i) panes.push_back(multi->getPane(i)->getName());
  EXPECT_EQ(multi->getActivePane(), 0);
  const plat::ui::Surface drawn = capture(*window);
  EXPECT_EQ(panes, (std::vector<std::string>{"Options", "MIDI", "Effects", "Zones"}));
  ASSERT_FALSE(drawn.isEmpty());
  EXPECT_TRUE(ui_test::matchesGolden(drawn, "editor/options-pane", 0, 0.0));
  o.player->close();
}

// The other panes as the tabs show them: the MIDI options with the controller matrix (its titles,
// its selected row), the three effect racks with a reverb in the program effects' first slot and
// its parameters, and the current program's zones.
TEST(VsOptionsEditorControllerDialogs, TheOtherPanesEqualTheirGoldens) {
  Options o;
  ASSERT_NE(o.options, nullptr);
  ASSERT_EQ(o.player->open(), 1);
  settleForGolden(o);
  // A program with a zone, which the Zones pane shows.
  ASSERT_TRUE(o.loadTone());
  VsEditorController* programs = o.editor->findNamedController("programFx", "VsEffectsController");
  ASSERT_NE(programs, nullptr);
  const EffectTypeList& types = EffectTypeList::shared();
  int32_t reverb = -1;
  for (int32_t t = 0; t < types.count() && reverb < 0; ++t)
    if (std::string(types.nameAt(t)) == "Hall Reverb") reverb = t;
  ASSERT_GE(reverb, 0);
  programs->findValue("fxMenu1")->editValue(reverb);
  const struct {
    int32_t pane;
    const char* golden;
  } cases[] = {{1, "editor/options-midi-pane"}, {2, "editor/options-effects-pane"}, {3, "editor/options-zones-pane"}};
  std::vector<plat::ui::Surface> drawn(std::size(cases));
  UWindow* window = openOptions(o);
  ASSERT_NE(window, nullptr);
  UMultiPane* multi = findPanes(*window);
  ASSERT_NE(multi, nullptr);
  for (size_t i = 0; i < std::size(cases); ++i) {
    multi->setActivePane(cases[i].pane);
    drawn[i] = capture(*window);
  }
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].golden);
    ASSERT_FALSE(drawn[i].isEmpty());
    EXPECT_TRUE(ui_test::matchesGolden(drawn[i], cases[i].golden, 0, 0.0));
  }
  programs->findValue("fxMenu1")->editValue(30000);
  o.player->close();
}

TEST(VsOptionsEditorControllerDialogs, TheOutputsDialogEqualsItsGoldenAndClosesOnCancel) {
  Options o;
  ASSERT_NE(o.options, nullptr);
  ASSERT_EQ(o.player->open(), 1);
  plat::ui::Surface drawn;
  bool closed = false;
  {
    OpeningPresenter presenter([&](UWindow& window) {
      EXPECT_EQ(std::string(window.getName()), "Outputs");
      drawn = capture(window);
      // An edit discarded: the counts in force come back and the dialog closes.
      o.set("outputsMono", 9);
      o.set("outputsCancel", 1);
      closed = !window.isVisible();
      EXPECT_EQ(o.get("outputsMono"), 4);
    });
    o.set("outputsEdit", 1);
    o.set("outputsEdit", 0);
  }
  EXPECT_TRUE(closed);
  ASSERT_FALSE(drawn.isEmpty());
  EXPECT_TRUE(ui_test::matchesGolden(drawn, "editor/outputs-dialog", 0, 0.0));
  o.player->close();
}

}  // namespace
}  // namespace options_test
