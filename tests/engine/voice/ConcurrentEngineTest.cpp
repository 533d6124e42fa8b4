// A note storm on the audio thread while another thread changes the preload length, stops
// every voice, changes solo and asks for a new block size.
#include <gtest/gtest.h>

#include <random>
#include <thread>

#include "engine/stream/StreamingEngine.h"
#include "platform/system/Sync.h"
#include "tests/engine/voice/EngineFixtures.h"

using namespace engine_fixtures;

TEST(ConcurrentEngine, NoteStormAgainstStopsSoloPreloadAndBlockSizeStaysWhole) {
  EngineRig rig(96);
  std::vector<Zone*> zones;
  // Short samples play from RAM; the long ones stream once the preload is short.
  for (int32_t i = 0; i < 4; ++i) {
    Zone* zone = rig.addZone(32 * i, 32 * i + 31, i % 2 ? 60000 : 6000, 1 + i % 2);
    ASSERT_NE(zone, nullptr);
    zones.push_back(zone);
  }
  zones[1]->keyVoiceLimit = 3;
  rig.bind();
  rig.engine->bindPart(1, rig.program, true);
  renderLog().badCalls.store(0);
  const int32_t callsBefore = renderLog().calls.load();

  std::atomic<bool> done{false};
  std::atomic<int32_t> rounds{0};
  constexpr int32_t kRounds = 15;
  std::thread audio([&] {
    std::mt19937 random(7);
    // The storm lasts until the other thread has made each of its changes three times.
    for (int32_t block = 0; block < 1500 || rounds.load() < kRounds; ++block) {
      const int32_t status = 0x90 | static_cast<int32_t>(random() % 2);
      const int32_t key = static_cast<int32_t>(random() % 128);
      const int32_t delta = static_cast<int32_t>(random() % 128);
      switch (random() % 5) {
        case 0:
        case 1: rig.events({{status, key, 1 + static_cast<int32_t>(random() % 127), delta}}); break;
        case 2: rig.events({{status & 0x8F, key, 0, delta}}); break;
        case 3: rig.events({{0xB0, 64, random() % 2 ? 127 : 0, delta}}); break;
        default: rig.events({{0x90, key, 100, 0}, {0x80, key, 0, delta}}); break;
      }
      rig.block(128);
    }
    // Every voice ends on its own once the notes are off.
    rig.events({{0xB0, 64, 0, 0}, {0xB1, 64, 0, 0}, {0xB0, 123, 0, 0}, {0xB1, 123, 0, 0}});
    for (int32_t block = 0; block < 4000 && rig.playing() > 0; ++block) rig.block(128);
    done.store(true);
  });
  std::thread changer([&] {
    const double lengths[] = {0.2, 1.0, 0.5};
    for (int32_t round = 0; !done.load(); ++round) {
      switch (round % 5) {
        case 0: rig.engine->setSampleRateAndBlockSize(44100.0, round % 2 ? 128 : 512); break;
        case 1: rig.engine->stopAllVoices(); break;
        case 2: rig.engine->toggleSolo(round % 2, false); break;
        case 3: rig.engine->collectReleasedZones(); break;
        default: rig.manager.setPreloadSeconds(lengths[round % 3], false); break;
      }
      rounds.store(round + 1);
      plat::sys::sleepMilliseconds(1);
    }
  });
  audio.join();
  changer.join();

  EXPECT_GT(renderLog().calls.load(), callsBefore);
  EXPECT_EQ(renderLog().badCalls.load(), 0) << "a render found its voice freed or without its zone";
  EXPECT_EQ(rig.playing(), 0) << "every voice ends";
  rig.engine->suspend();
  rig.engine->stopAllVoices();
  EXPECT_EQ(rig.engine->activeCount, 0);
  rig.engine->collectReleasedZones();
  for (Zone* zone : zones) {
    EXPECT_EQ(zone->getRefCount(), 1) << "every voice gave its zone back";
    for (int32_t k = 0; k < 128; ++k) EXPECT_EQ(zone->keyVoiceCounts[k], 0);
  }
  // The block size asked for while running arrives with the resume.
  rig.engine->resume();
  EXPECT_TRUE(rig.engine->blockSize == 128 || rig.engine->blockSize == 512);
  EXPECT_EQ(rig.engine->getNodePool().freeCount(), VoiceNodePool::kNodeCount);
}

// The host's thread and the editor's both ask for retunes of one zone while blocks run, and the
// editor also queues all-notes-off requests of its own.
TEST(ConcurrentEngine, ZoneEditsFromTheAudioAndTheEditorThreadAreAllTakenUp) {
  EngineRig rig(16);
  Zone* zone = rig.addZone();
  ASSERT_NE(zone, nullptr);
  rig.bind();
  std::atomic<bool> done{false};
  std::thread editor([&] {
    for (int32_t i = 0; i < 3000; ++i) {
      rig.engine->retuneVoicesOfZone(zone);
      rig.engine->refilterVoicesOfZone(zone);
      if (i % 500 == 0) rig.engine->requestAllNotesOff();
    }
    done.store(true);
  });
  for (int32_t block = 0; block < 400 || !done.load(); ++block) {
    if (block % 50 == 0) rig.noteOn(60);
    {
      plat::sys::AudioBlockScope scope;
      rig.engine->retuneVoicesOfZone(zone);
      rig.engine->refilterVoicesOfZone(zone);
    }
    rig.block(64);
  }
  editor.join();
  rig.noteOn(60);
  rig.block(64);
  zone->tuneCoarse = -12;
  rig.engine->retuneVoicesOfZone(zone);
  rig.block(64);
  SamplerVoice* voice = rig.newest();
  ASSERT_EQ(voice->state, VoiceBase::kPlaying);
  EXPECT_FLOAT_EQ(voice->pitchOctaves, -1.0f);
  EXPECT_EQ(voice->seenPitchEdits, zone->pitchEdits.load());
  EXPECT_EQ(voice->seenFilterEdits, zone->filterEdits.load());
}
