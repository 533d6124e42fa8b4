// Voice allocation: voice groups and their steal modes against a naive model, the engine's
// voice cap, the per-key limit, glide, and freeing a voice while it renders.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/dsp/LfoWaveTables.h"
#include "platform/system/Sync.h"
#include "tests/engine/voice/EngineFixtures.h"

using namespace engine_fixtures;

namespace {
// Voices that only record being stopped for stealing.
struct StubVoice : VoiceBase {
  StubVoice(int32_t k, double loudness) : VoiceBase(0) {
    key = static_cast<uint8_t>(k);
    level = loudness;
  }
  bool steal() noexcept override {
    ++stops;
    return true;
  }
  int32_t stops = 0;
};

// Registers voices of (key, level) in order; returns the index of the one stopped last, -1 when none.
int32_t stolenAfter(VoiceGroupList& list, std::vector<StubVoice>& voices) {
  for (StubVoice& v : voices) list.registerVoice(&v);
  int32_t stolen = -1;
  for (size_t i = 0; i < voices.size(); ++i)
    if (voices[i].stops) stolen = static_cast<int32_t>(i);
  return stolen;
}
}  // namespace

TEST(VoiceGroups, QuietestModeStealsOnlyAVoiceQuieterThanTheOldest) {
  struct Case {
    double levels[3];
    int32_t stolen;
  };
  // Limit 2: the third voice steals the second when it is strictly quieter than the oldest.
  for (const Case& c : {Case{{0.5, 0.2, 0.9}, 1}, Case{{0.5, 0.7, 0.9}, 0}, Case{{0.5, 0.5, 0.9}, 0}}) {
    SCOPED_TRACE(testing::Message() << c.levels[0] << " " << c.levels[1]);
    VoiceNodePool pool;
    VoiceGroupList list(&pool, 2);
    static_cast<VoiceGroupRecord&>(list).setStealMode(1);  // as a program record sets it
    std::vector<StubVoice> voices;
    for (double level : c.levels) voices.emplace_back(60, level);
    EXPECT_EQ(stolenAfter(list, voices), c.stolen);
    EXPECT_EQ(list.count, 3) << "the count falls only when the stolen voice unregisters";
    EXPECT_EQ(list.overflow, 1);
  }
}

TEST(VoiceGroups, KeySplitModeWeighsVoicesBelowTheSplitByTheirCount) {
  VoiceNodePool pool;
  // Four voices below key 60 whose quietest is not louder than the quietest from 60 up.
  {
    VoiceGroupList list(&pool, 5);
    list.stealMode = 2;
    std::vector<StubVoice> voices = {{40, 0.3}, {41, 0.6}, {42, 0.7}, {43, 0.8}, {70, 0.3}, {72, 0.9}};
    EXPECT_EQ(stolenAfter(list, voices), 0);
    list.clear();
  }
  // Three below the split: the quietest from 60 up goes.
  {
    VoiceGroupList list(&pool, 4);
    list.stealMode = 2;
    std::vector<StubVoice> voices = {{40, 0.3}, {41, 0.6}, {42, 0.7}, {70, 0.5}, {72, 0.9}};
    EXPECT_EQ(stolenAfter(list, voices), 3);
    list.clear();
  }
  EXPECT_EQ(pool.freeCount(), VoiceNodePool::kNodeCount);
}

TEST(VoiceGroups, AnEmptyPoolLeavesVoicesUnregisteredAndUnregisterGivesNodesBack) {
  VoiceNodePool pool;
  VoiceGroupList list(&pool, 1000);
  std::vector<StubVoice> voices(VoiceNodePool::kNodeCount + 1, StubVoice(60, 1.0));
  std::vector<VoiceNode*> nodes;
  for (StubVoice& v : voices) nodes.push_back(list.registerVoice(&v));
  EXPECT_EQ(nodes.back(), nullptr);
  for (VoiceNode* node : nodes) list.unregisterVoice(node);
  EXPECT_EQ(list.count, 0);
  EXPECT_EQ(list.head, nullptr);
  EXPECT_EQ(list.tail, nullptr);
  EXPECT_EQ(pool.freeCount(), VoiceNodePool::kNodeCount);
}

TEST(VoiceGroups, AProgramsGroupLimitStealsThroughTheEngine) {
  EngineRig rig;
  Zone* zone = rig.addZone();
  ASSERT_NE(zone, nullptr);
  auto* list = dynamic_cast<VoiceGroupList*>(zone->getVoiceLimitRecord());
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->stealMode, 1);
  list->limit = 2;
  rig.bind();
  rig.noteOn(60);
  rig.noteOn(62);
  rig.noteOn(64);
  // The oldest had not rendered yet, so it ended at once without a fade.
  EXPECT_EQ(rig.playing(), 2);
  rig.block(64);
  rig.noteOn(65);
  EXPECT_EQ(rig.sounding(), 3);
  int32_t stopping = 0;
  for (VoiceBase* v = rig.engine->activeHead; v; v = v->next)
    if (static_cast<SamplerVoice*>(v)->getFlags() & SamplerVoice::kStopRequested) ++stopping;
  EXPECT_EQ(stopping, 1) << "a voice that has rendered fades out";
}

TEST(VoiceCap, AtMost256VoicesSound) {
  EngineRig rig(SamplerEngine::kVoices);
  ASSERT_NE(rig.addZone(), nullptr);
  auto* list = dynamic_cast<VoiceGroupList*>(rig.program->voiceGroupList(0));
  ASSERT_NE(list, nullptr);
  list->limit = 128 * 4;
  rig.bind();
  for (int32_t round = 0; round < 3; ++round) {
    for (int32_t key = 0; key < 128; ++key) rig.noteOn(key);
    rig.block(32);
    // Voices stolen after they rendered fade out on top; the rest never exceed the cap.
    int32_t unstolen = 0;
    for (VoiceBase* v = rig.engine->activeHead; v; v = v->next)
      if (v->state == VoiceBase::kPlaying && !v->stolen) ++unstolen;
    EXPECT_EQ(unstolen, std::min(128 * (round + 1), SamplerEngine::kVoiceLimit));
  }
}

TEST(PerKeyLimit, ZeroActsAsOneAndTwoKeepsBoth) {
  struct Case {
    int32_t limit, sounding;
  };
  for (const Case& c : {Case{0, 1}, Case{1, 1}, Case{2, 2}}) {
    SCOPED_TRACE(c.limit);
    EngineRig rig;
    Zone* zone = rig.addZone();
    ASSERT_NE(zone, nullptr);
    zone->keyVoiceLimit = c.limit;
    rig.bind();
    rig.noteOn(60);
    rig.block(32);
    rig.noteOn(60);
    EXPECT_EQ(rig.sounding(), c.sounding);
    // A voice in its release still counts until it is freed.
    EXPECT_EQ(zone->keyVoiceCounts[60], 2);
    rig.engine->suspend();
    rig.engine->stopAllVoices();
    EXPECT_EQ(zone->keyVoiceCounts[60], 0);
  }
}

TEST(Glide, OnlyWithThePortamentoSwitch) {
  EngineRig rig;
  Zone* zone = rig.addZone();
  ASSERT_NE(zone, nullptr);
  zone->glide = 0.5f;
  zone->computeRenderFlags();
  rig.bind();
  rig.cc(65, 0);
  rig.noteOn(48);
  rig.noteOn(60);
  EXPECT_EQ(rig.newest()->pitchGlideDistance, 0.0f);
  EXPECT_EQ(rig.newest()->playedKey, 60);
  rig.cc(65, 127);
  rig.noteOn(72);
  SamplerVoice* voice = rig.newest();
  EXPECT_EQ(voice->playedKey, 60) << "the glide starts from the last key";
  EXPECT_FLOAT_EQ(voice->pitchGlideDistance, 1.0f);
  EXPECT_EQ(voice->pitchGlideSign, 1.0f);
  EXPECT_FLOAT_EQ(voice->pitchGlideStep, static_cast<float>(1.0 / (0.5 * 44100.0 * 3.0)));
}

namespace {
// A render function that stays inside until the test lets it go.
std::atomic<bool> renderInside{false};
std::atomic<bool> renderMayLeave{false};
void holdingRender(SamplerVoice&, float* const*, int32_t) noexcept {
  renderInside.store(true);
  while (!renderMayLeave.load()) std::this_thread::yield();
}
}  // namespace

// A freeing thread waits for a render inside the voice, and frees it anyway after two seconds.
TEST(WaitAndFree, WaitsForTheRenderAndGivesUpAfterTwoSeconds) {
  RenderTable table;
  for (auto& f : table.special) f = holdingRender;
  for (auto& group : table.group)
    for (auto& f : group) f = holdingRender;
  for (const bool renderEnds : {true, false}) {
    SCOPED_TRACE(renderEnds);
    EngineRig rig;
    rig.engine->setRenderTable(&table);
    Zone* zone = rig.addZone();
    ASSERT_NE(zone, nullptr);
    rig.bind();
    rig.noteOn(60);
    SamplerVoice* voice = rig.newest();
    ASSERT_EQ(voice->state, VoiceBase::kPlaying);
    renderInside.store(false);
    renderMayLeave.store(false);
    std::thread audio([&] {
      float* outputs[2] = {rig.buffers[0].data(), rig.buffers[1].data()};
      voice->render(nullptr, outputs, 16, 0);
    });
    while (!renderInside.load()) std::this_thread::yield();
    std::atomic<bool> freed{false};
    std::thread releaser;
    if (renderEnds) {
      releaser = std::thread([&] {
        plat::sys::sleepMilliseconds(30);
        EXPECT_FALSE(freed.load()) << "freed while the render was inside";
        renderMayLeave.store(true);
      });
    }
    const int64_t start = plat::sys::steadyMilliseconds();
    voice->waitAndFree();
    freed.store(true);
    const int64_t waited = plat::sys::steadyMilliseconds() - start;
    if (renderEnds) {
      releaser.join();
      EXPECT_LT(waited, SamplerVoice::kWaitLimitMs);
    } else {
      EXPECT_GE(waited, SamplerVoice::kWaitLimitMs);
      renderMayLeave.store(true);
    }
    audio.join();
    EXPECT_EQ(voice->zone, nullptr);
    EXPECT_EQ(zone->keyVoiceCounts[60], 0);
  }
}

TEST(VoiceCurves, TablesClipsAndPerRowTables) {
  const float* t = lfoWaveTables().table[2];
  struct Case {
    double x, offset, range;
    int32_t function;
    float want;
  };
  const Case cases[] = {
      {1.0, 0.75, 1.0, 2, 1.5f},            // x x range = 1: the range, no table read
      {-1.0, 0.5, 1.0, 2, -1.0f},           // clipped below
      {0.5, 0.5, 1.0, 2, t[2048]},          // table entry
      {-0.25, 0.5, 1.0, 2, -t[1024]},       // negative side mirrored
      {0.5, 0.5, 1.0, 12, lfoWaveTables().table[0][2048]},  // functions past the tables use the first
      {0.5, 0.0, 2.0, 2, 2.0f - 1.0f},      // range 2 clips at 2, offset 0 subtracts 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << " " << c.function);
    EXPECT_FLOAT_EQ(SamplerVoice::curve(c.x, c.function, c.offset, c.range, nullptr), c.want);
  }
  uint16_t table[128] = {};
  table[63] = 65535;
  EXPECT_FLOAT_EQ(SamplerVoice::curve(0.5, 0, 0.5, 0.5, table), 0.5f);
  EXPECT_FLOAT_EQ(SamplerVoice::curve(0.6, 0, 0.5, 0.5, table), 0.0f);
}

// With every voice busy the oldest is taken over at once; the note it played must give back its
// zone (LeakSanitizer shows the zone and its path otherwise), and only the new note's stays held.
TEST(VoiceAllocation, AVoiceTakenOverGivesBackTheZoneOfItsOldNote) {
  EngineRig rig(1);
  Zone* low = rig.addZone(0, 61);
  Zone* high = rig.addZone(62, 127);
  ASSERT_NE(low, nullptr);
  ASSERT_NE(high, nullptr);
  rig.bind();
  const int32_t lowHeld = low->getRefCount();
  const int32_t highHeld = high->getRefCount();
  rig.noteOn(60);
  rig.noteOff(60);
  rig.block(64);
  rig.noteOn(62);
  rig.block(64);
  ASSERT_EQ(rig.engine->activeCount, 1);
  EXPECT_EQ(rig.newest()->zone, high);
  rig.engine->collectReleasedZones();
  EXPECT_EQ(low->getRefCount(), lowHeld) << "the old note's zone is given back";
  EXPECT_EQ(high->getRefCount(), highHeld + 1);
}

// Past the voices made with the engine, the audio thread makes each voice when the free ones run
// out (inside the block, under the allocation trap). Such a voice is set up as the first ones
// are: beside 40 silent notes, key 60 on the 41st voice plays what it plays on a first voice,
// and its send channels are the engine's blocks of the block size of now.
TEST(VoiceAllocation, VoicesPastTheWarmOnesAreMadeWhenNeededAndPlayLikeTheFirst) {
  constexpr int32_t kSilentNotes = SamplerEngine::kWarmVoices + 8;
  for (const int32_t frames : {64, 512}) {
    SCOPED_TRACE(frames);
    EngineRig alone(SamplerEngine::kVoices), crowded(SamplerEngine::kVoices);
    for (EngineRig* rig : {&alone, &crowded}) {
      ASSERT_NE(rig->addZoneOf(sample_files::constant(20000, {0.0}), 0, kSilentNotes - 1), nullptr);
      ASSERT_NE(rig->addZone(kSilentNotes, 127), nullptr);
      auto* list = dynamic_cast<VoiceGroupList*>(rig->program->voiceGroupList(0));
      ASSERT_NE(list, nullptr);
      list->limit = SamplerEngine::kVoices;
      rig->bind();
      rig->engine->suspend();
      rig->engine->setSampleRateAndBlockSize(44100.0, frames);
      rig->engine->resume();
      EXPECT_EQ(rig->engine->unmadeVoices, SamplerEngine::kVoices - SamplerEngine::kWarmVoices);
    }
    for (int32_t key = 0; key < kSilentNotes; ++key) crowded.noteOn(key);
    crowded.noteOn(60);
    alone.noteOn(60);
    ASSERT_EQ(crowded.engine->activeCount, kSilentNotes + 1);
    EXPECT_EQ(crowded.engine->unmadeVoices, SamplerEngine::kVoices - kSilentNotes - 1);
    SamplerVoice* made = crowded.newest();
    ASSERT_EQ(made->key, 60);
    for (int32_t j = 0; j < 4; ++j) {
      EXPECT_EQ(made->sendChannels[2 * j], crowded.engine->auxBuffer(2 * j, false));
      EXPECT_EQ(made->sendChannels[2 * j + 1], crowded.engine->auxBuffer(2 * j, false) + frames);
    }
    for (int32_t b = 0; b < 4; ++b) {
      alone.block(frames);
      crowded.block(frames);
      for (int32_t c = 0; c < 2; ++c)
        for (int32_t i = 0; i < frames; ++i) ASSERT_EQ(crowded.buffers[c][i], alone.buffers[c][i]) << b << " " << c << " " << i;
    }
    EXPECT_GT(alone.peak(0, frames), 0.0f);
  }
}
