// Note handling: trigger conditions, note-off counting, the sustain pedal, key and channel
// filters.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "engine/model/ProgramList.h"
#include "tests/engine/voice/EngineFixtures.h"

using namespace engine_fixtures;

// The trigger expression on a bare zone, without voices.
TEST(TriggerConditions, ExpressionsAndUnsetConditions) {
  EngineRig rig;
  SampleManager& manager = rig.manager;
  Zone* zone = manager.allocateZone(rig.program);
  struct Case {
    uint8_t cond[4];
    uint8_t ops[3];
    uint8_t logic;
    int32_t mode;
    bool want;
  };
  const Case cases[] = {
      {{1, 0, 0, 0}, {0, 0, 0}, 0, 1, true},   // a new zone: note-on
      {{1, 0, 0, 0}, {0, 0, 0}, 0, 2, false},  // ... never at note-off
      {{2, 0, 0, 0}, {0, 0, 0}, 0, 2, true},   // release trigger
      {{2, 0, 0, 0}, {0, 0, 0}, 0, 1, false},
      {{0, 0, 0, 0}, {0, 0, 0}, 0, 1, false},  // unset r0 is false
      {{1, 0, 0, 0}, {1, 0, 0}, 0, 1, true},   // an unset operand of OR is false: r0 OR false
      {{1, 2, 0, 0}, {0, 0, 0}, 0, 1, false},  // note-on AND note-off
      {{1, 2, 0, 0}, {1, 0, 0}, 0, 2, true},   // note-on OR note-off
      {{1, 1, 0, 0}, {2, 0, 0}, 0, 1, false},  // x AND NOT x
      {{0, 1, 0, 0}, {0, 0, 0}, 1, 1, false},  // logic 1: (r1 B r2) A r0 with r0 unset
      {{1, 1, 0, 0}, {0, 0, 0}, 2, 1, true},   // logic 2
      {{1, 0, 0, 0}, {0, 0, 0}, 3, 1, true},   // logic 3: unset r1..r3 are true under AND
      {{1, 1, 1, 0}, {0, 2, 0}, 4, 1, true},   // logic 4: B = AND NOT acts as AND
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.cond[0]) << int(c.cond[1]) << " ops " << int(c.ops[0])
                                    << int(c.ops[1]) << " logic " << int(c.logic) << " mode " << c.mode);
    std::copy(std::begin(c.cond), std::end(c.cond), zone->trigCond);
    std::copy(std::begin(c.ops), std::end(c.ops), zone->trigBool);
    zone->trigLogic = c.logic;
    EXPECT_EQ(rig.engine->evaluateTriggers(zone, 0, 60, c.mode, false), c.want);
  }
  // Conditions 3 and 4 read the channel's sustain controller.
  std::fill(std::begin(zone->trigBool), std::end(zone->trigBool), 0);
  zone->trigLogic = 0;
  for (const int32_t pedal : {0, 127}) {
    rig.cc(64, pedal);
    zone->trigCond[0] = 3;
    EXPECT_EQ(rig.engine->evaluateTriggers(zone, 0, 60, 1, false), pedal != 0);
    zone->trigCond[0] = 4;
    EXPECT_EQ(rig.engine->evaluateTriggers(zone, 0, 60, 1, false), pedal == 0);
  }
  zone->muteFlags |= Zone::kMuted;
  std::fill(std::begin(zone->trigCond), std::end(zone->trigCond), 0);
  zone->trigCond[0] = 1;
  EXPECT_FALSE(rig.engine->evaluateTriggers(zone, 0, 60, 1, false));
  manager.freeZone(zone);
}

TEST(TriggerConditions, ReleaseZoneStartsAtNoteOffOnly) {
  EngineRig rig;
  Zone* zone = rig.addZone();
  ASSERT_NE(zone, nullptr);
  zone->trigCond[0] = 2;
  // Level by the release velocity: velocity^2 x amount.
  zone->releaseMode = 3;
  zone->releaseAmount = 0.5f;
  rig.bind();
  rig.noteOn(60);
  EXPECT_EQ(rig.playing(), 0);
  rig.noteOff(60);
  ASSERT_EQ(rig.playing(), 1);
  // Release velocity 64 is 0.5, looked up again as trunc(0.5 x 127) = 63.
  const double v = rig.engine->linearTable[63];
  EXPECT_FLOAT_EQ(rig.newest()->levelScale, static_cast<float>(v * v * 0.5));
  // The release voice is in its release phase from the note-off's frame.
  EXPECT_TRUE(rig.newest()->released || rig.newest()->noteOffPending);
}

TEST(TriggerConditions, SustainControllerRange) {
  EngineRig rig;
  Zone* zone = rig.addZone();
  ASSERT_NE(zone, nullptr);
  zone->trigCond[0] = 5;
  zone->trigCont[0] = 64;
  zone->trigLo[0] = 0.5f;
  zone->trigHi[0] = 1.0f;
  rig.bind();
  rig.noteOn(60);
  EXPECT_EQ(rig.playing(), 0);
  rig.cc(64, 63);
  rig.noteOn(61);
  EXPECT_EQ(rig.playing(), 0);
  rig.cc(64, 64);
  rig.noteOn(62);
  EXPECT_EQ(rig.playing(), 1);
  // The range test ignores the event kind: with sustain handling off, the note-off starts it too.
  rig.engine->sustainEnabled[0] = 0;
  rig.noteOff(62);
  EXPECT_EQ(rig.playing(), 2);
}

TEST(NoteOff, TwoNoteOnsThenNoteOffsReleaseOneVoiceThenTheRest) {
  EngineRig rig;
  Zone* zone = rig.addZone();
  ASSERT_NE(zone, nullptr);
  // The per-key limit would otherwise release the first voice at the second note-on.
  zone->keyVoiceLimit = 2;
  rig.bind();
  rig.noteOn(60);
  rig.noteOn(60);
  EXPECT_EQ(rig.sounding(), 2);
  rig.noteOff(60);
  EXPECT_EQ(rig.sounding(), 1);
  rig.noteOff(60);
  EXPECT_EQ(rig.sounding(), 0);
}

TEST(NoteOff, SustainPedalHoldsNotesAndReleasesThemAtThePedalsFrame) {
  EngineRig rig;
  ASSERT_NE(rig.addZone(), nullptr);
  rig.bind();
  rig.cc(64, 127);
  rig.noteOn(60);
  rig.noteOn(64);
  rig.noteOff(60);
  rig.noteOff(64);
  EXPECT_EQ(rig.sounding(), 2);
  rig.block(64);
  EXPECT_EQ(rig.sounding(), 2);
  rig.cc(64, 0, 20);
  // Released when the block reaches frame 20.
  for (VoiceBase* v = rig.engine->activeHead; v; v = v->next) {
    EXPECT_TRUE(v->noteOffPending);
    EXPECT_EQ(v->stopOffset, 20);
  }
  rig.block(64);
  EXPECT_EQ(rig.sounding(), 0);
}

TEST(NoteOn, KeyRangeTransposeAndChannelsOutsideTheRange) {
  EngineRig rig;
  Zone* zone = rig.addZone(60, 60);
  ASSERT_NE(zone, nullptr);
  rig.bind();
  rig.engine->setPartKeyRange(0, 0, 59);
  rig.engine->setPartTranspose(0, 2);
  rig.block(16);
  rig.noteOn(60);
  EXPECT_EQ(rig.playing(), 0) << "outside the part's key range";
  rig.noteOn(58);
  ASSERT_EQ(rig.playing(), 1) << "transposed onto the zone";
  EXPECT_EQ(rig.newest()->key, 60);
  // Channels outside 0..15 act as channel 0.
  rig.engine->noteOn(-3, 58, 100, 0);
  rig.engine->noteOn(17, 58, 100, 0);
  EXPECT_EQ(rig.playing(), 3);
}

TEST(NoteOn, EventsReachEveryPartListeningToTheirChannel) {
  EngineRig rig;
  ASSERT_NE(rig.addZone(), nullptr);
  rig.bind();
  rig.engine->bindPart(1, rig.program, true);
  rig.engine->setPartChannel(1, 0);
  rig.block(16);
  rig.noteOn(60);
  ASSERT_EQ(rig.playing(), 2);
  int32_t channels = 0;
  for (VoiceBase* v = rig.engine->activeHead; v; v = v->next) channels |= 1 << v->channel;
  EXPECT_EQ(channels, 0x3);
}

// The program's list chooses the key switch that the zones' conditions read: each note steps
// it, a control key of the list does not start the list's next entry.
TEST(NoteOn, TheProgramListStepsTheKeySwitchAtEveryNote) {
  EngineRig rig;
  Zone* low = rig.addZone();
  Zone* high = rig.addZone();
  ASSERT_TRUE(low && high);
  for (auto [zone, key] : {std::pair{low, 36}, std::pair{high, 38}}) {
    zone->trigCond[0] = 5;
    zone->trigCont[0] = 122;
    zone->trigLo[0] = zone->trigHi[0] = static_cast<float>(key) / 127.0f;
  }
  ProgramList* list = rig.program->getProgramList(true);
  ASSERT_NE(list, nullptr);
  list->addEntry("Low", 36);
  list->addEntry("High", 38);
  list->setEnabled(true);
  rig.bind();
  std::vector<Zone*> started;
  for (int32_t note = 0; note < 3; ++note) {
    const int32_t before = rig.playing();
    rig.noteOn(60 + note);
    ASSERT_EQ(rig.playing(), before + 1) << note;
    started.push_back(rig.newest()->zone);
  }
  EXPECT_EQ(started, (std::vector<Zone*>{high, low, high}));
  // Key 0 is the list's reset key: it restarts the order and plays nothing from the list.
  const int32_t before = rig.playing();
  rig.noteOn(0);
  rig.noteOn(64);
  EXPECT_EQ(rig.playing(), before + 2);
  EXPECT_EQ(rig.newest()->zone, low);
}
