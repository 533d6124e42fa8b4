// Zone operations without files: range records, crossfade ranges, range edits, raw play,
// loop copies, row curves and the trigger-key marks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/model/SampleManager.h"
#include "engine/model/VsUserParamSet.h"
#include "engine/model/Zone.h"
#include "engine/model/ZoneRange.h"

namespace {

// Holds one zone built without a manager and gives its reference back at the end of the test. Keep
// it a local: a copied holder would release the same zone twice.
struct ZoneHolder {
  ZoneHolder() : zone(new Zone(nullptr, 44100.0, 512)) {}
  ~ZoneHolder() { zone->release(); }
  Zone* operator->() { return zone; }
  Zone* zone;
};

// Both ends of the range must land on wantKey; wantResult is the return value of transpose().
struct StepCase {
  int key, step, wantKey, wantResult;
};

TEST(ZoneRangeRecord, TransposeStepsLayRangesOnWhiteAndBlackKeys) {
  // Step 1 walks white keys: 64 goes to 65, but 60 passes over the black 61 to 62. Steps 2 and 7
  // walk black keys, so 63 passes over 64 and 65 to 66. The offset 99 has no effect while a step
  // is given.
  for (const StepCase& c : {StepCase{64, 1, 65, 65}, StepCase{60, 1, 62, 62}, StepCase{71, 1, 72, 72},
                            StepCase{61, 2, 63, 5}, StepCase{63, 2, 66, 5}, StepCase{70, 7, 73, 5}}) {
    ZoneRange range;
    range.setKey(c.key);
    EXPECT_EQ(range.transpose(99, c.step), c.wantResult) << c.key << " step " << c.step;
    EXPECT_EQ(range.startKey, c.wantKey);
    EXPECT_EQ(range.endKey, c.wantKey);
  }
  ZoneRange moved(120, 126, 10, 20);
  // Step 0 adds the offset instead: 120 + 5 is 125, and 126 + 5 stops at 127, so the range gets
  // narrower.
  EXPECT_EQ(moved.transpose(5, 0), 125);
  EXPECT_EQ(moved.startKey, 125);
  EXPECT_EQ(moved.endKey, 127);
  moved.shiftVelocity(-15);
  EXPECT_EQ(moved.startVelocity, 0);
  EXPECT_EQ(moved.endVelocity, 5);
  // Both ends belong to the range, so sharing just key 10 and velocity 10 counts, while shared
  // velocities without a shared key do not.
  EXPECT_TRUE(ZoneRange(0, 10, 0, 10).intersects(ZoneRange(10, 20, 10, 20)));
  EXPECT_FALSE(ZoneRange(0, 10, 0, 10).intersects(ZoneRange(11, 20, 0, 10)));
  EXPECT_TRUE(ZoneRange().isDefault());
}

TEST(ZoneRangeEdits, CrossfadeRangesStayInsideTheZone) {
  ZoneHolder z;
  z->startKey = 40;
  z->endKey = 50;
  z->setKeyXfade(0, 127);
  EXPECT_EQ(z->getKeyXfadeLow(), 40);
  EXPECT_EQ(z->getKeyXfadeHigh(), 50);
  EXPECT_NE(z->stateFlags & Zone::kHasCrossfade, 0u);
  // A low end above the high end clears the pair to 0 rather than trimming it to the zone's keys,
  // and the flag goes with it.
  z->setKeyXfade(70, 60);
  EXPECT_EQ(z->getKeyXfadeLow(), 0);
  EXPECT_EQ(z->getKeyXfadeHigh(), 0);
  EXPECT_EQ(z->stateFlags & Zone::kHasCrossfade, 0u);
  z->startVelocity = 20;
  z->endVelocity = 90;
  // The key pair is empty here, so the flag has to come from the velocities; 10 is lifted to the
  // zone's 20.
  z->setVelocityXfade(10, 60);
  EXPECT_EQ(z->getVelocityXfadeLow(), 20);
  EXPECT_EQ(z->getVelocityXfadeHigh(), 60);
  EXPECT_NE(z->stateFlags & Zone::kHasCrossfade, 0u);
}

TEST(ZoneRangeEdits, RangesAndTransposeKeepPairsOrdered) {
  ZoneHolder z;
  // An end below its start is raised to the start: keys 60 to 50 become 60 to 60.
  z->setRanges(ZoneRange(60, 50, 100, 90));
  EXPECT_EQ(z->startKey, 60);
  EXPECT_EQ(z->endKey, 60);
  EXPECT_EQ(z->startVelocity, 100);
  EXPECT_EQ(z->endVelocity, 100);
  z->transposeRange(70);
  EXPECT_EQ(z->startKey, 127);
  z->transposeRange(-200);
  EXPECT_EQ(z->endKey, 0);
  const ZoneRange back(*z.zone);
  EXPECT_EQ(back.startKey, 0);
  EXPECT_EQ(back.endVelocity, 100);
}

TEST(ZoneLoops, RawPlayAndLoopCopiesWithoutASample) {
  ZoneHolder z;
  z->setRawPlay(true);
  EXPECT_TRUE(z->isRawOneShot());
  z->setRawPlay(false);
  EXPECT_EQ(z->loops[0].mode, ZoneLoop::Continuous);
  // Without a sample loop points are stored as they come.
  z->setLoopStart(0, 100);
  z->setLoopEnd(0, 1000000);
  z->setLoopFade(0, 32);
  z->setLoopStored1(0, 0.5);
  z->setLoopEnd(7, 5);  // ignored
  EXPECT_EQ(z->loops[0].end, 1000000.0);
  z->copySustainToRelease();
  EXPECT_EQ(z->loops[1].start, 100.0);
  EXPECT_EQ(z->loops[1].fade, 32);
  EXPECT_EQ(z->loops[1].stored1, 0.5);
  EXPECT_EQ(z->loops[1].mode, ZoneLoop::Continuous);
  // Single does not carry over: the copy back leaves the sustain loop Off.
  z->setLoopMode(1, ZoneLoop::Single);
  z->copyReleaseToSustain();
  EXPECT_EQ(z->loops[0].mode, ZoneLoop::Off);
  // Reverse on the sustain loop sets the zone's reverse bit even before a sample opens.
  z->setLoopMode(0, ZoneLoop::Reverse);
  EXPECT_NE(z->stateFlags & Zone::kReverseSustain, 0u);
  z->resetPlayRange();
  EXPECT_EQ(z->loops[0].mode, 0);
  EXPECT_EQ(z->sampleEnd, 0.0);
}

TEST(ZoneCurves, RowCurvesTablesAndTheEnvelopeCopy) {
  ZoneHolder z;
  // The zone has twelve rows, so 13 gives null even when creation is asked for.
  EXPECT_EQ(z->getRowCurve(13, true), nullptr);
  EXPECT_FALSE(z->setRowCurveTable(3, true));  // no curve yet
  XFadeEnvelope* curve = z->getRowCurve(3, true);
  ASSERT_NE(curve, nullptr);
  EXPECT_EQ(curve->pointCount, 4);
  ASSERT_TRUE(z->setRowCurveTable(3, true));
  EXPECT_TRUE(z->hasRowCurveTable(3));
  // The default curve's table is the envelope's: a straight ramp that is full at entry 126.
  const uint16_t* table = z->rowCurveTables[3];
  // Rounds half up: entry 63 is 32767.5 and becomes 32768.
  for (int j = 0; j <= 126; ++j) EXPECT_EQ(table[j], static_cast<int>(std::floor(65535.0 * j / 126 + 0.5))) << j;
  EXPECT_EQ(table[127], 65535);
  EXPECT_TRUE(z->setRowCurveTable(3, false));
  EXPECT_FALSE(z->hasRowCurveTable(3));

  z->ampEnvelope.insertPoint(1);
  z->setEnvelopeCopySide(true);
  ASSERT_NE(z->getEnvelopeCopy(), nullptr);
  EXPECT_EQ(z->getEnvelopeCopy()->getCount(), z->ampEnvelope.getCount());
  EXPECT_EQ(z->envelopeCopySide, 1);
  z->setEnvelopeCopySide(false);
  EXPECT_EQ(z->getEnvelopeCopy()->getCount(), z->filterEnvelope.getCount());

  z->setSendLevel(2, 0.5f);
  EXPECT_NE(z->renderFlags & Zone::kRenderSends, 0u);
  z->setSendLevel(4, 1.0f);  // ignored
}

TEST(ZoneTriggerKeys, MarksTheKeysOfKeySwitchConditions) {
  ZoneHolder z;
  z->trigCont[1] = 122;
  // Bounds are stored as fractions of 127, so these two mark keys 36, 37 and 38.
  z->trigLo[1] = 36 / 127.0f;
  z->trigHi[1] = 38 / 127.0f;
  std::vector<uint8_t> map(128, 0);
  // The controller alone is not enough: a condition must use it (6 for the second).
  z->markKeySwitchKeys(map.data());
  EXPECT_EQ(std::count(map.begin(), map.end(), 1), 0);
  z->trigCond[2] = 6;
  z->markKeySwitchKeys(map.data());
  EXPECT_EQ(std::count(map.begin(), map.end(), 1), 3);
  EXPECT_EQ(map[36], 1);
  EXPECT_EQ(map[38], 1);
  std::vector<uint8_t> trigger(128, 0);
  // The same condition marks nothing in the trigger-key map, which is kept apart from the key
  // switches.
  z->markTriggerKeys(trigger.data());
  EXPECT_EQ(std::count(trigger.begin(), trigger.end(), 1), 0);
}

}  // namespace
