// The hand-overs between the editor's thread and the audio thread: the note queue, which
// loses no event that it accepted while blocks drain it, the preview, whose buffers are
// started, replaced and stopped while blocks mix them, and the controller map, which the
// editor replaces while controllers in the blocks drive its targets; the parameter marks, which
// hosts set from any number of threads while the editor drains them.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <algorithm>
#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "engine/effects/EffectRack.h"
#include "engine/effects/EffectSlot.h"
#include "engine/model/ProgramNode.h"
#include "engine/model/VsUserParamSet.h"
#include "engine/model/Zone.h"
#include "engine/voice/SamplerEngine.h"
#include "plugin/EditorEventRing.h"
#include "plugin/MidiControllerMap.h"
#include "plugin/InstrumentEditorInterface.h"
#include "tests/plugin/InstrumentFixture.h"

namespace {

using instrument_fixture::Instrument;

// Blocks on their own thread, as the host's audio thread runs them, until stopped or until
// kMaxBlocks (each block asks the fake host for the process level, which it records).
constexpr int32_t kMaxBlocks = 100000;

// With hasWork given, a block runs only while it answers true, so the number of blocks follows
// the work handed over and not how long the other thread takes to hand it over.
struct AudioThread {
  explicit AudioThread(AEffect* effect, std::function<bool()> hasWork = {})
      : effect(effect), hasWork(std::move(hasWork)), buffers(static_cast<size_t>(effect->numOutputs)) {
    for (auto& b : buffers) {
      b.assign(64, 0.0f);
      channels.push_back(b.data());
    }
    worker = std::thread([this] {
      while (!stop.load() && blocks.load() < kMaxBlocks) {
        if (this->hasWork && !this->hasWork()) {
          std::this_thread::yield();
          continue;
        }
        this->effect->processReplacing(this->effect, nullptr, channels.data(), 64);
        blocks.fetch_add(1);
      }
    });
  }
  ~AudioThread() {
    stop.store(true);
    worker.join();
  }
  AudioThread(const AudioThread&) = delete;
  AudioThread& operator=(const AudioThread&) = delete;

  AEffect* effect;
  std::function<bool()> hasWork;
  std::vector<std::vector<float>> buffers;
  std::vector<float*> channels;
  std::atomic<bool> stop{false};
  std::atomic<int32_t> blocks{0};
  std::thread worker;
};

// Three threads mark parameters (two of them the same ones) while the editor's thread drains:
// a parameter comes out at most once per drain, and the last drain leaves every parameter's last
// value seen with nothing lost.
TEST(ConcurrentInstrument, ParameterMarksFromManyThreadsEndWithEachParametersLastValue) {
  auto ring = std::make_unique<EditorEventRing>();
  constexpr int32_t kRounds = 200;
  std::atomic<int32_t> writersDone{0};
  const auto writer = [&](int32_t first, int32_t step, float base) {
    for (int32_t round = 0; round < kRounds; ++round)
      for (int32_t index = first; index < EditorEventRing::kParameterCapacity; index += step)
        ring->markParameter(index, base + static_cast<float>(round));
    writersDone.fetch_add(1);
  };
  std::vector<float> seen(EditorEventRing::kParameterCapacity, -1.0f);
  std::vector<int32_t> timesInOneDrain(EditorEventRing::kParameterCapacity, 0);
  bool twiceInOneDrain = false;
  const auto drain = [&] {
    std::fill(timesInOneDrain.begin(), timesInOneDrain.end(), 0);
    ring->drainParameters([&](int32_t index, float value) {
      twiceInOneDrain |= ++timesInOneDrain[index] > 1;
      seen[index] = value;
    });
  };
  std::thread a(writer, 0, 2, 0.0f);
  std::thread b(writer, 1, 2, 1000.0f);
  std::thread c(writer, 0, 14, 0.0f);
  while (writersDone.load() < 3) drain();
  a.join();
  b.join();
  c.join();
  drain();
  EXPECT_FALSE(twiceInOneDrain);
  for (int32_t index = 0; index < EditorEventRing::kParameterCapacity; ++index)
    EXPECT_EQ(seen[index], (index % 2 ? 1000.0f : 0.0f) + kRounds - 1) << index;
  // Nothing is left once drained, and an index outside the plug-in's is no mark.
  ring->markParameter(-1, 1.0f);
  ring->markParameter(EditorEventRing::kParameterCapacity, 1.0f);
  int32_t left = 0;
  ring->drainParameters([&](int32_t, float) { ++left; });
  EXPECT_EQ(left, 0);
}

TEST(ConcurrentInstrument, TheNoteQueueLosesNothingItAccepted) {
  Instrument one;
  one.host.calls.reserve(one.host.calls.size() + kMaxBlocks + 1024);
  SamplerInstrument& in = *one.instrument;
  int32_t accepted = 0;
  int32_t lastValue = -1;
  {
    // Blocks run while events wait: a producer starved by a loaded machine cannot run out the
    // block budget before it has offered its 3000 events.
    AudioThread audio(one.effect, [&in] { return in.queuedEvents() > 0; });
    // A full queue refuses; the blocks drain it while more arrive.
    for (int32_t i = 0; accepted < 3000 && audio.blocks.load() < kMaxBlocks; ++i) {
      const int32_t value = i % 128;
      if (in.queueController(4, 30, value)) {
        ++accepted;
        lastValue = value;
      } else {
        std::this_thread::yield();
      }
    }
    // Every accepted event is drained by the blocks that follow.
    while (in.queuedEvents() > 0 && audio.blocks.load() < kMaxBlocks) std::this_thread::yield();
  }
  EXPECT_EQ(accepted, 3000);
  EXPECT_EQ(in.queuedEvents(), 0);
  EXPECT_EQ(in.getEngine()->controllerValues[4][30], lastValue);
}

TEST(ConcurrentInstrument, PreviewsChangeWhileBlocksMixThem) {
  Instrument one;
  one.host.calls.reserve(one.host.calls.size() + kMaxBlocks + 1024);
  SamplerInstrument& in = *one.instrument;
  std::vector<float> mono(512, 0.25f);
  std::vector<float> stereo(1024, -0.5f);
  {
    AudioThread audio(one.effect);
    for (int32_t i = 0; i < 400; ++i) {
      if (i % 3 == 0) {
        ASSERT_TRUE(in.previewBuffer(mono.data(), 1, 0, 0, 512, 1.0f, true));
      } else if (i % 3 == 1) {
        ASSERT_TRUE(in.previewBuffer(stereo.data(), 2, 10, 100, 512, 0.5f, i % 2 == 0));
      }
      if (i % 5 == 0) in.stopPreview();
      if (i % 7 == 0) {
        ASSERT_TRUE(in.allocatePreviewBuffer(256));
        in.startPreview(1, 0, 0, 256);
      }
      if (i % 11 == 0) in.releaseOwnedPreview();
      const int32_t seen = audio.blocks.load();
      while (audio.blocks.load() < seen + 1 && seen < kMaxBlocks) std::this_thread::yield();
    }
    in.stopPreview();
  }
  // Whatever played last, the mix only ever held the buffers' own values.
  one.host.processBlock(one.effect, 64);
  EXPECT_FLOAT_EQ(one.host.output(0, 0), 0.0f);
}

TEST(ConcurrentInstrument, ControllersDriveAQuickControlWhileTheMapIsReplaced) {
  Instrument one;
  one.host.calls.reserve(one.host.calls.size() + kMaxBlocks + 1024);
  ASSERT_TRUE(one.loadTone());
  SamplerInstrument& in = *one.instrument;
  ProgramNode* program = in.programAt(in.getPartProgram(0));
  Zone* zone = program->zoneAt(0);
  program->getQuickControls(true)->entry(0)->target = 1;
  // Both maps send controller 16 to quick control 1; the second also gives 20 the pan.
  MidiControllerMap& map = MidiControllerMap::shared();
  map.assignDefaults();
  VsMidiControllerPreset defaults;
  map.copyToPreset(defaults);
  VsMidiControllerPreset withPan = defaults;
  withPan.targets[20] = 1;
  int32_t lastValue = -1;
  {
    // Blocks run while controllers wait: on a loaded machine a free-running audio thread spent
    // the whole block budget before this thread had queued its first 128.
    AudioThread audio(one.effect, [&in] { return in.queuedEvents() > 0; });
    for (int32_t i = 0; i < 2000; ++i) {
      if (i % 50 == 0) map.copyFromPreset(i % 100 == 0 ? withPan : defaults);
      const int32_t value = i % 128;
      bool queued = in.queueController(0, 16, value);
      while (!queued && audio.blocks.load() < kMaxBlocks) {
        std::this_thread::yield();
        queued = in.queueController(0, 16, value);
      }
      if (!queued) break;
      lastValue = value;
    }
    while (in.queuedEvents() > 0 && audio.blocks.load() < kMaxBlocks) std::this_thread::yield();
  }
  EXPECT_EQ(lastValue, 1999 % 128);
  EXPECT_EQ(in.queuedEvents(), 0);
  EXPECT_NEAR(zone->getParameter(1), static_cast<float>(lastValue) / 127.0f, 1e-3f);
}

// The editor moves a zone's fatness while its note sounds: every edit fills the table the voice
// does not read and swaps it in, so the blocks never read a table being written.
TEST(ConcurrentInstrument, FatnessEditedWhileItsNoteSounds) {
  Instrument one;
  one.host.calls.reserve(one.host.calls.size() + kMaxBlocks + 1024);
  ASSERT_TRUE(one.loadTone());
  SamplerInstrument& in = *one.instrument;
  Zone* zone = in.programAt(in.getPartProgram(0))->zoneAt(0);
  ASSERT_NE(zone, nullptr);
  // The tone loops, so the note sounds for as long as the edits go on; shaped from its start.
  zone->setParameter(14, 0.5f);
  float last = 0.5f;
  // Queued before the blocks start, so that they cannot spend their budget before the note.
  ASSERT_TRUE(in.queueNote(0, 60, 100, true));
  {
    AudioThread audio(one.effect);
    while (in.queuedEvents() > 0 && audio.blocks.load() < kMaxBlocks) std::this_thread::yield();
    const int32_t started = audio.blocks.load();
    for (int32_t i = 0; i < 400 || audio.blocks.load() < started + 200; ++i) {
      last = 0.2f + 0.7f * static_cast<float>(i % 8) / 7.0f;
      zone->setParameter(14, last);
    }
  }
  EXPECT_GT(in.getEngine()->getPlayingVoiceCount(), 0) << "the note sounded through the edits";
  Zone reference;
  reference.setFatness(last);
  EXPECT_EQ(std::memcmp(zone->fatnessTable, reference.fatnessTable, Zone::kFatnessTableSize * sizeof(float)), 0);
}

// An effect whose level (parameter 0) derives two plain settings in each write. Were the
// editor's writes and the audio thread's requests to run at once, they would race on the two and
// could leave them from different writes.
class PairedSettings : public InsertEffect {
 public:
  PairedSettings() { describe("Paired", kTable); }
  void setParameter(int32_t index, float x) noexcept override {
    InsertEffect::setParameter(index, x);
    if (index != 0) return;
    level = x;
    doubled = 2.0f * x;
  }
  void process(StereoBuffer io, int32_t frames, double, uint8_t*) noexcept override {
    const float gain = value(0);
    for (int32_t i = 0; i < frames; ++i) {
      io.left[i] *= gain;
      io.right[i] *= gain;
    }
  }

  float level = 0.0f;
  float doubled = 0.0f;

 private:
  static constexpr ParameterTable kTable = {{"Level", kParamNone, 0.5f}};
};

// Controllers move a program effect's level and switch through two quick controls while the
// editor writes the same level and switches the same slot: every write stays whole, and the
// counts of active effects end as the slot ends.
TEST(ConcurrentInstrument, ControllersAndTheEditorWriteOneProgramEffectAtOnce) {
  Instrument one;
  one.host.calls.reserve(one.host.calls.size() + kMaxBlocks + 1024);
  ASSERT_TRUE(one.loadTone());
  SamplerInstrument& in = *one.instrument;
  ProgramNode* program = in.programAt(in.getPartProgram(0));
  EffectRack* rack = program->getEffectRack(true, true);
  auto* paired = new PairedSettings;
  rack->setSlot(0, new EffectHost(paired));
  EffectSlot* slot = rack->slot(0);
  VsUserParamSet* controls = program->getQuickControls(true);
  controls->entry(0)->target = 355;  // the first slot's level, by controller 16
  controls->entry(1)->target = 408;  // the first slot's switch, by controller 17
  MidiControllerMap::shared().assignDefaults();
  {
    // Blocks run while controllers wait, so the budget follows what was handed over.
    AudioThread audio(one.effect, [&in] { return in.queuedEvents() > 0; });
    for (int32_t i = 0; i < 2000 && audio.blocks.load() < kMaxBlocks; ++i) {
      // A full queue refuses; the next round offers more.
      (void)in.queueController(0, 16, i % 128);
      if (i % 40 == 0) (void)in.queueController(0, 17, (i / 40) % 2 != 0 ? 127 : 0);
      slot->setParameter(0, static_cast<float>(i % 11) / 10.0f);
      if (i % 40 == 20) in.setEffectActive(rack, 0, (i / 40) % 2 == 0);
    }
    while (in.queuedEvents() > 0 && audio.blocks.load() < kMaxBlocks) std::this_thread::yield();
  }
  // What the last controllers asked is applied by the next block.
  one.host.processBlock(one.effect, 64);
  EXPECT_FALSE(rack->hasRequests());
  EXPECT_FLOAT_EQ(paired->doubled, 2.0f * paired->level);
  EXPECT_FLOAT_EQ(paired->level, slot->getParameter(0));
  EXPECT_EQ(rack->hasActiveEffect(), slot->isActive());
  EXPECT_EQ(in.insertEffectsOn(), slot->isActive());
}

// The editor switches the quality and replaces the program's delay while blocks run: the racks
// have one writer, the editor, so each replacement leaves exactly one slot.
TEST(ConcurrentInstrument, QualityChangesAndSlotReplacementsKeepOneSlot) {
  Instrument one;
  one.host.calls.reserve(one.host.calls.size() + kMaxBlocks + 1024);
  ASSERT_TRUE(one.loadTone());
  SamplerInstrument& in = *one.instrument;
  EffectTypeList::shared().registerTypes();
  EffectRack* rack = in.programAt(in.getPartProgram(0))->getEffectRack(true, true);
  ASSERT_NE(rack, nullptr);
  rack->setSlot(0, EffectTypeList::shared().createByName("Delay"));
  rack->setSlotActive(0, true);
  ASSERT_TRUE(in.queueNote(0, 60, 100, true));
  {
    AudioThread audio(one.effect);
    for (int32_t i = 0; i < 60; ++i) {
      const int32_t before = audio.blocks.load();
      in.getEngine()->setQuality(i % 2 ? 1.0 : 0.5);
      rack->setSlot(0, EffectTypeList::shared().createByName("Delay"));
      rack->setSlotActive(0, true);
      // The audio thread takes up each speed before the next change.
      while (audio.blocks.load() < before + 3 && audio.blocks.load() < kMaxBlocks) std::this_thread::yield();
    }
  }
  EXPECT_EQ(rack->filledCount(), 1);
  ASSERT_NE(rack->slot(0), nullptr);
  EXPECT_TRUE(rack->slot(0)->isActive());
  EXPECT_FLOAT_EQ(rack->rackSampleRate(), 44100.0f);
}

}  // namespace
