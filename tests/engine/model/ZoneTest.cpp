// Zone defaults, derived values (rows, render flags, filter mode, gain,
// fatness), range and row edits, copying and the loop record.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/dsp/EngineMemoryPool.h"
#include "engine/model/ProgramNode.h"
#include "engine/model/SampleManager.h"
#include "engine/model/Zone.h"
#include "engine/model/VoiceGroupRecord.h"
#include "platform/system/AudioBlockScope.h"
#include "support/VstMemoryStream.h"
#include "support/VstPath.h"

namespace {

// Zones are counted objects; the holder gives the construction reference back.
struct OwnedZone {
  explicit OwnedZone(SampleManager* manager = nullptr) : zone(new Zone(manager, 48000.0, 256)) {}
  ~OwnedZone() { zone->release(); }
  Zone* operator->() { return zone; }
  Zone& operator*() { return *zone; }
  Zone* zone;
};

TEST(ZoneDefaults, NewZoneHasItsDefaultsAndConsistentDerivedValues) {
  OwnedZone z;
  EXPECT_EQ(z->zoneTag, 256);
  EXPECT_EQ(z->engineRate, 48000.0);
  EXPECT_EQ(z->rateRatio, 1.0);
  EXPECT_EQ(z->zoneFlags, ZoneBase::kCtrlInRelease);
  EXPECT_EQ(z->volume, 1.0);
  EXPECT_EQ(z->pan, 0.5);
  EXPECT_EQ(z->rootKey, 36);
  EXPECT_EQ(z->octave, 5);
  EXPECT_EQ(z->startVelocity, 1);
  EXPECT_EQ(z->endVelocity, 127);
  EXPECT_LE(z->startKey, z->endKey);
  EXPECT_EQ(z->filterVendor, 1);
  EXPECT_FLOAT_EQ(z->modValue[0], 7.0f / 12.0f);
  EXPECT_FLOAT_EQ(z->modValue[11], 0.5f);
  EXPECT_FLOAT_EQ(z->sourceShapeOffsetRange[kShapeMod].range, 0.05f);
  EXPECT_FLOAT_EQ(z->sourceShapeOffsetRange[kShapeNote].range, 1.0f);
  EXPECT_EQ(std::vector<int>(z->sourceShapeFunction, z->sourceShapeFunction + 9),
            (std::vector<int>{0, 1, 0, 1, 0, 0, 1, 0, 1}));
  EXPECT_EQ(std::vector<int>(z->controller, z->controller + 4), (std::vector<int>{7, 10, 74, 71}));
  EXPECT_EQ(std::vector<int>(z->trigCont, z->trigCont + 3), (std::vector<int>{1, 2, 11}));
  EXPECT_EQ(z->trigCond[0], 1);
  // Rows 1 and 2 have sources but no destination, so nothing is active.
  EXPECT_EQ(z->modSource[0], 4);
  EXPECT_EQ(z->modAmountSource[0], 22);
  EXPECT_EQ(z->modSource[1], 5);
  EXPECT_EQ(z->modAmountSource[1], 1);
  EXPECT_EQ(z->activeRowCount, 0);
  EXPECT_EQ(z->valueSourceCount, 0);
  // The filter is the only stage switched on in a new zone: no row has a destination, and sends,
  // glide and fatness are at rest.
  EXPECT_EQ(z->renderFlags, Zone::kRenderDcf);
  // With no sample open the filter mode is 0, even though the filter counts as active on the next
  // line.
  EXPECT_EQ(z->filterMode, 0);
  EXPECT_EQ(z->dcfActive, 1);
  EXPECT_EQ(z->filterEnvNeeded, 0);
  EXPECT_EQ(z->dcaEnvActive, 1);
  EXPECT_FLOAT_EQ(z->outputGain, 1.0f);
  ASSERT_NE(z->sendLevels, nullptr);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(z->sendLevels[i], 0.0f);
  EXPECT_EQ(z->filterEnvelope.getCapacity(), 32);
  EXPECT_EQ(z->ampEnvelope.getCapacity(), 32);
  EXPECT_EQ(z->stepEnvelope.getStepCount(), 16);
  EXPECT_EQ(z->stepEnvelope.getFlags(), 3u);
  // Fatness can be raised on the audio thread at any time, so its tables exist from the start.
  EXPECT_NE(z->fatnessTable, nullptr);
  EXPECT_NE(z->spareFatnessTable, nullptr);
  EXPECT_EQ(z->envelopeCopySide, 1);
}

struct FilterModeCase {
  int channels;
  int vendor;
  float filterDb;
  bool dcfBypass;
  FilterKind kind;
  int mode;
};

TEST(ZoneFilterMode, FollowsChannelCountAndFilterKind) {
  // The mode starts at 0, 3 or 6 for 1, 2 or 6 channels, and Svf12 adds 1 and Ladder 2. MultiMode
  // stands apart and counts down: 11, 10, 9. Vendor 0 takes the Ladder at 0.5 but still Svf12 at
  // 0.3; vendor 1 gives MultiMode and vendor 2 Svf12 at the dB values tried here. Bypass gives
  // None, which leaves the channel base.
  const FilterModeCase cases[] = {
      {1, 0, 0.0f, false, FilterKind::Svf12, 1},  {1, 0, 0.5f, false, FilterKind::Ladder, 2},
      {1, 0, 0.3f, false, FilterKind::Svf12, 1},  {1, 1, 0.5f, false, FilterKind::MultiMode, 11},
      {1, 2, 0.5f, false, FilterKind::Svf12, 1},  {1, 0, 0.5f, true, FilterKind::None, 0},
      {2, 0, 0.0f, false, FilterKind::Svf12, 4},  {2, 0, 1.0f, false, FilterKind::Ladder, 5},
      {2, 1, 0.0f, false, FilterKind::MultiMode, 10}, {2, 2, 0.9f, false, FilterKind::Svf12, 4},
      {2, 1, 0.0f, true, FilterKind::None, 3},    {6, 0, 0.0f, false, FilterKind::Svf12, 7},
      {6, 0, 0.5f, false, FilterKind::Ladder, 8}, {6, 1, 0.5f, false, FilterKind::MultiMode, 9},
      {6, 0, 0.5f, true, FilterKind::None, 6},
  };
  for (const FilterModeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.channels << " ch, vendor " << c.vendor << ", dB " << c.filterDb);
    OwnedZone z;
    // Set before the parameters, so that the mode they derive sees an open sample with this
    // channel count.
    z->sampleReady = true;
    z->sampleChannels = c.channels;
    z->setParameter(211, c.vendor / 2.0f);
    z->setParameter(12, c.filterDb);
    z->setParameter(13, c.dcfBypass ? 1.0f : 0.0f);
    EXPECT_EQ(filterKindOf(*z), c.kind);
    EXPECT_EQ(z->filterMode, c.mode);
    // Without an open sample the mode is always 0.
    z->sampleReady = false;
    z->computeRenderFlags();
    EXPECT_EQ(z->filterMode, 0);
  }
}

// An edit to a new zone and the value it must lead to. The envelope test below uses flags for
// filterEnvNeeded, 0 or 1, instead of render bits.
struct FlagCase {
  const char* what;
  std::function<void(Zone&)> edit;
  uint32_t flags;
};

TEST(ZoneRenderFlags, FollowRowsAndSettings) {
  // setRow() takes row, source, its value, amount source, its value and destination. Each part in
  // use adds its bit to the filter's 0x020: source 1 to destination 5 adds 0x001 for LFO 1 and
  // 0x008 for pitch. Glide adds 0x048, its own bit and the pitch bit. The LFO bypass takes both
  // LFO bits away and gives them back when cleared.
  const FlagCase cases[] = {
      {"LFO 1 to pitch", [](Zone& z) { z.setRow(3, 1, 0, 5, 0, 5); }, 0x001 | 0x008 | 0x020},
      {"LFO 2 scaled by noise to attack",
       [](Zone& z) { z.setRow(0, 2, 0, 17, 0, 19); }, 0x002 | 0x004 | 0x100 | 0x020},
      {"step envelope to release", [](Zone& z) { z.setRow(11, 34, 0, 3, 0, 20); }, 0x080 | 0x200 | 0x020},
      {"start offset", [](Zone& z) { z.setRow(5, 3, 0, 3, 0, 21); }, 0x400 | 0x020},
      {"a row without destination adds nothing", [](Zone& z) { z.setRow(4, 1, 0, 17, 0, 0); }, 0x020},
      {"glide", [](Zone& z) { z.setParameter(18, 0.2f); }, 0x048 | 0x020},
      {"glide below its floor", [](Zone& z) { z.setParameter(18, 5e-8f); }, 0x020},
      {"fatness", [](Zone& z) { z.setParameter(14, 0.5f); }, 0x010 | 0x020},
      {"DCF bypass", [](Zone& z) { z.setParameter(13, 1.0f); }, 0x000},
      {"send level", [](Zone& z) { z.sendLevels[2] = 0.1f; z.computeRenderFlags(); }, 0x800 | 0x020},
      {"LFO bypass on",
       [](Zone& z) { z.setRow(0, 1, 0, 2, 0, 7); z.setParameter(234, 1.0f); }, 0x020},
      {"LFO bypass off again",
       [](Zone& z) { z.setRow(0, 1, 0, 2, 0, 7); z.setParameter(234, 1.0f); z.setParameter(234, 0.0f); },
       0x001 | 0x002 | 0x020},
      {"LFO bypass holds through later edits",
       [](Zone& z) { z.setParameter(234, 1.0f); z.setRow(0, 1, 0, 2, 0, 7); }, 0x020},
  };
  for (const FlagCase& c : cases) {
    OwnedZone z;
    c.edit(*z);
    EXPECT_EQ(z->renderFlags, c.flags) << c.what;
  }
}

TEST(ZoneRenderFlags, FilterEnvelopeRunsOnlyWhenItCanBeHeard) {
  // An amount of 0.5 means no modulation, and a narrow band around it counts as the centre; 0.506
  // is already outside. Outside the band, or with a row reading source 12, the envelope runs,
  // unless its own bypass or the filter's is set.
  const FlagCase cases[] = {
      {"amount exactly at the centre", [](Zone& z) { z.setParameter(9, 0.5f); }, 0},
      {"amount just outside the band", [](Zone& z) { z.setParameter(9, 0.506f); }, 1},
      {"amount below the band", [](Zone& z) { z.setParameter(9, 0.2f); }, 1},
      {"a row reads the filter envelope", [](Zone& z) { z.setRow(2, 12, 0, 3, 0, 8); }, 1},
      {"Env1 bypass wins over a row", [](Zone& z) { z.setRow(2, 12, 0, 3, 0, 8); z.setParameter(72, 1.0f); }, 0},
      {"DCF bypassed", [](Zone& z) { z.setParameter(13, 1.0f); z.setParameter(9, 0.9f); }, 0},
  };
  for (const FlagCase& c : cases) {
    OwnedZone z;
    c.edit(*z);
    EXPECT_EQ(z->filterEnvNeeded, c.flags) << c.what;
  }
}

TEST(ZoneRenderFlags, DcfAmountRecomputesOnlyWhenCrossingTheBand) {
  OwnedZone z;
  z->setParameter(9, 0.6f);
  EXPECT_EQ(z->filterEnvNeeded, 1);
  // A plain bit store leaves the derived values for the next recomputing write.
  z->setEnv1Bypass(true);
  // 0.6 to 0.7 stays outside the band, so nothing is recomputed and the bypass bit set above does
  // not show yet.
  z->setParameter(9, 0.7f);
  EXPECT_EQ(z->filterEnvNeeded, 1);
  z->setParameter(9, 0.5f);
  EXPECT_EQ(z->filterEnvNeeded, 0);
}

TEST(ZoneRows, ActiveRowsArePackedInRowOrderWithTheirValueSources) {
  OwnedZone z;
  // A value source keeps its number in modValue at the source number less 22: 30 stores 0.2 at
  // index 8, and 25 below stores 0.3 at index 3.
  z->setRow(7, 3, 0.1f, 30, 0.2f, 4);
  z->setRow(2, 25, 0.3f, 1, 0.0f, 9);
  z->setRow(9, 6, 0.0f, 7, 0.0f, 0);  // no destination: skipped
  // Slots follow the row number, not the order of the calls, so row 2 comes before row 7 although
  // it was set later. The first subscript picks source, amount source or destination, the second
  // the slot.
  ASSERT_EQ(z->activeRowCount, 2);
  EXPECT_EQ(z->activeRows[0][0], 25);
  EXPECT_EQ(z->activeRows[1][0], 1);
  EXPECT_EQ(z->activeRows[2][0], 9);
  EXPECT_EQ(z->activeRows[0][1], 3);
  EXPECT_EQ(z->activeRows[1][1], 30);
  EXPECT_EQ(z->activeRows[2][1], 4);
  ASSERT_EQ(z->valueSourceCount, 2);
  EXPECT_EQ(z->valueSources[0], 3);
  EXPECT_EQ(z->valueSources[1], 8);
  EXPECT_FLOAT_EQ(z->modValue[3], 0.3f);
  EXPECT_FLOAT_EQ(z->modValue[8], 0.2f);
  // Clearing a destination drops the row at once.
  z->setParameter(102 + 2, 0.0f);
  EXPECT_EQ(z->activeRowCount, 1);
  EXPECT_EQ(z->activeRows[0][0], 3);
}

TEST(ZoneRows, OutOfRangeRowEditsAreIgnored) {
  OwnedZone z;
  // Every call breaks a limit: rows run from 0 to 11, sources to 34 and destinations to 21. The
  // checks look for the defaults of row 0, so a value clamped into range would show as well.
  z->setRowSource(12, 3);
  z->setRowSource(0, 35);
  z->setRowAmountSource(0, 200);
  z->setRowDestination(0, 22);
  z->setRow(-1, 1, 0, 1, 0, 1);
  EXPECT_EQ(z->modSource[0], 4);
  EXPECT_EQ(z->modAmountSource[0], 22);
  EXPECT_EQ(z->modDestination[0], 0);
  EXPECT_EQ(z->activeRowCount, 0);
}

TEST(ZoneRows, SourceValueOfARowWithoutValueSourceReadsZeroAndIgnoresWrites) {
  OwnedZone z;
  float before[12];
  std::memcpy(before, z->modValue, sizeof before);
  // 116 is the source value of the third row, whose default source is none of the value sources.
  EXPECT_EQ(z->getParameter(116), 0.0f);
  z->setParameter(116, 0.9f);
  EXPECT_EQ(std::memcmp(before, z->modValue, sizeof before), 0);
  // Row 1's amount source is the value source 22: index 126 reaches constant 1.
  z->setParameter(126, 0.9f);
  EXPECT_FLOAT_EQ(z->modValue[0], 0.9f);
  EXPECT_FLOAT_EQ(z->getParameter(126), 0.9f);
  // The highest source reads 1 and writes back as itself.
  z->setRowSource(4, 34);
  EXPECT_EQ(z->getParameter(82), 1.0f);
  z->setParameter(82, z->getParameter(82));
  EXPECT_EQ(z->modSource[4], 34);
}

TEST(ZoneRanges, MovedEndIsClampedAgainstTheOther) {
  OwnedZone z;
  // The end moves first and stays at 60; the start then asks for 100 and stops at it. The keys go
  // the other way round: the start is already at 40 when the end asks for 10. The limit that is
  // not being written keeps its place.
  z->setParameter(75, 60 / 127.0f);
  z->setParameter(74, 100 / 127.0f);
  EXPECT_EQ(z->startVelocity, 60);
  EXPECT_EQ(z->endVelocity, 60);
  z->setParameter(76, 40 / 127.0f);
  z->setParameter(77, 10 / 127.0f);
  EXPECT_EQ(z->startKey, 40);
  EXPECT_EQ(z->endKey, 40);
}

TEST(ZoneParameters, FilterDbReadsAsASwitchButKeepsItsValue) {
  OwnedZone z;
  z->sampleReady = true;
  z->sampleChannels = 1;
  z->setParameter(211, 0.0f);
  z->setParameter(12, 0.3f);
  // Reading asks whether the value is non-zero, while the choice of filter needs a larger value
  // for the higher slope, so 0.3 reads as on and still gives mode 1, Svf12.
  EXPECT_EQ(z->getParameter(12), 1.0f);
  EXPECT_FLOAT_EQ(z->filterDb, 0.3f);
  EXPECT_EQ(z->filterMode, 1);
}

TEST(ZoneParameters, ReleaseShortcutsAddressTheSegmentLeavingTheSustainPoint) {
  OwnedZone z;
  for (MultiPointEnvelope* env : {&z->filterEnvelope, &z->ampEnvelope}) {
    while (env->getCount() < 8) env->insertPoint(env->getCount() - 1);
  }
  ASSERT_EQ(z->ampEnvelope.getSustainIndex(), 2);
  // 240 and 242 are the amplifier and filter release. The sustain point is 2, so they reach the
  // third segment: 154 + 2 and 138 + 2, the parameters named Duration3.
  z->setParameter(240, 0.5f);
  z->setParameter(242, 0.75f);
  EXPECT_FLOAT_EQ(z->getParameter(154 + 2), 0.5f);
  EXPECT_NEAR(z->getParameter(138 + 2), 0.75f, 1e-6);
  // With the first trigger condition at 2 the amplifier's release moves one segment on.
  z->trigCond[0] = 2;
  z->setParameter(240, 0.25f);
  EXPECT_NEAR(z->getParameter(154 + 3), 0.25f, 1e-6);
  EXPECT_FLOAT_EQ(z->getParameter(154 + 2), 0.5f);
  // Sustain level shortcut is the level of that point.
  z->setParameter(239, 0.6f);
  EXPECT_NEAR(z->getParameter(162 + 2), 0.6f, 1e-6);
  // A sustain point beyond the eight shortcut points makes the shortcuts inert.
  z->ampEnvelope.setSustainPoint(8);
  z->setParameter(239, 0.1f);
  EXPECT_EQ(z->getParameter(239), 0.0f);
  EXPECT_NEAR(z->getParameter(162 + 2), 0.6f, 1e-6);
}

TEST(ZoneParameters, VoicesWriteTheProgramsVoiceGroupRecord) {
  OwnedZone z;
  z->setParameter(21, 1.0f);  // no record: nothing happens
  EXPECT_EQ(z->getVoices(), 0);
  SampleManager manager;
  ProgramNode* root = new ProgramNode(&manager, nullptr, "ROOT");
  ProgramNode* top = new ProgramNode(&manager);
  ProgramNode* child = top->createChild();
  // The zone hangs two levels down; the record is looked up at the top program and not at its
  // direct parent.
  z->parent = child;
  z->setParameter(20, 3 / 15.0f);
  // Voices run from 1 to 128, so 31 / 127 is 1 + 31, a limit of 32.
  z->setParameter(21, 31 / 127.0f);
  EXPECT_EQ(top->voiceGroupList(3)->limit, 32);
  EXPECT_EQ(z->getVoices(), 32);
  EXPECT_EQ(top->voiceGroupList(0)->limit, 16);
  // Below the instrument's root the record is the top program's, not the root's.
  manager.setRoot(root);
  top->setParent(root);
  EXPECT_EQ(z->getVoiceLimitRecord(), top->voiceGroupList(3));
  // The zone outlives the programs released below, so it must let go of its parent first.
  z->parent = nullptr;
  top->release();
  root->release();
}

TEST(ZoneParameters, MuteAndSwitchThresholds) {
  OwnedZone z;
  // Mute needs more than 0.5, while the No Transpose switch below turns on at exactly 0.5.
  z->setParameter(256, 0.5f);
  EXPECT_EQ(z->muteFlags & Zone::kMuted, 0u);
  z->setParameter(256, 0.51f);
  EXPECT_EQ(z->muteFlags & Zone::kMuted, Zone::kMuted);
  z->setParameter(22, 0.5f);
  EXPECT_TRUE(z->isNoTranspose());
  z->setParameter(233, 0.49f);
  EXPECT_FALSE(z->isCtrlInRelease());
}

TEST(ZoneGain, OutputGainFollowsVolumeAmountAndBoost) {
  OwnedZone z;
  // Volume counts double, with 0.5 as unity, so 0.25 gives 0.5. The amount multiplies that by 0.5,
  // and a boost of 0.5 by 33.
  z->setParameter(0, 0.25f);
  EXPECT_FLOAT_EQ(z->outputGain, 0.5f);
  z->setParameter(2, 0.5f);
  EXPECT_FLOAT_EQ(z->outputGain, 0.25f);
  z->setParameter(227, 0.5f);
  EXPECT_FLOAT_EQ(z->outputGain, 0.25f * 33.0f);
}

TEST(ZoneFatness, TableHalvesFollowTheTwoCurves) {
  OwnedZone z;
  const float x = 0.5f;
  z->setFatness(x);
  ASSERT_NE(z->fatnessTable, nullptr);
  const float* t = z->fatnessTable;
  // Samples both ends and the middle of each half. Entry 2048 + k is the positive side, 2047 - k
  // the negative one, so k = 0 gives the two entries at the centre, both 0.
  for (int k : {0, 1, 700, 2047}) {
    // Curve A rises from 0 at k = 0 towards 1, and curve B is the mean of it and a straight line.
    // Fatness blends the curve with the line: on the positive side x = 0.5 and k = 2047 give about
    // 0.49976 + 0.49988, just under 1.
    const double u = (2048.0 - k) / 2048.0;
    const double curveA = 1.0 - std::pow(u, 1.0 + std::log(10.0));
    const double curveB = (k / 2048.0 + curveA) / 2.0;
    const double step = (1.0 - x) / 2048.0;
    EXPECT_NEAR(t[2048 + k], k * step + x * curveB, 1e-5) << k;
    EXPECT_NEAR(t[2047 - k], -(k * step + x * curveA), 1e-5) << k;
  }
  // Curve B on the positive side, curve A on the negative: not mirror images.
  EXPECT_GT(std::fabs(t[2048 + 500] + t[2047 - 500]), 1e-3);
  // A value as small as the next write turns the stage off but leaves the table in place and the
  // number stored as given.
  float* const table = z->fatnessTable;
  z->setParameter(14, 0.0005f);
  EXPECT_EQ(z->renderFlags & Zone::kRenderFatness, 0u);
  EXPECT_EQ(z->fatnessTable, table);
  EXPECT_FLOAT_EQ(z->fatness, 0.0005f);
}

// The host writes fatness on the audio thread: the write takes nothing from the pool, fills the
// spare table and swaps it in, so the table a voice reads is never written under it.
TEST(ZoneFatness, ParameterWritesSwapInAFilledTableWithoutAllocating) {
  OwnedZone z;
  // Builds the expected table by the direct call, in a zone of its own, for comparison with the
  // one the parameter write swaps in.
  OwnedZone reference;
  float* const first = z->fatnessTable;
  float* const spare = z->spareFatnessTable;
  const int32_t buffers = EngineMemoryPool::pool().floatBufferCount();
  for (float x : {0.5f, 0.8f, 0.3f}) {
    SCOPED_TRACE(x);
    float* const before = z->fatnessTable;
    {
      plat::sys::AudioBlockScope block;
      z->setParameter(14, x);
    }
    EXPECT_FLOAT_EQ(z->fatness, x);
    EXPECT_NE(z->renderFlags & Zone::kRenderFatness, 0u);
    EXPECT_NE(z->fatnessTable, before) << "a new table is published, the old one is not refilled";
    // Only two tables take turns: the first write publishes the spare, the second the first one
    // again.
    EXPECT_TRUE(z->fatnessTable == first || z->fatnessTable == spare);
    reference->setFatness(x);
    EXPECT_EQ(std::memcmp(z->fatnessTable, reference->fatnessTable, Zone::kFatnessTableSize * sizeof(float)), 0);
  }
  EXPECT_EQ(EngineMemoryPool::pool().floatBufferCount(), buffers);
}

TEST(ZoneCrossfade, FlagFollowsTheRangesAndTheFirstCondition) {
  OwnedZone z;
  z->keyXfadeLow = 10;
  z->keyXfadeHigh = 20;
  z->updateCrossfadeFlag();
  EXPECT_NE(z->stateFlags & Zone::kHasCrossfade, 0u);
  // A first condition of 3 cancels the key crossfade. The velocity pair below still raises the
  // flag under the same condition.
  z->trigCond[0] = 3;
  z->updateCrossfadeFlag();
  EXPECT_EQ(z->stateFlags & Zone::kHasCrossfade, 0u);
  z->velocityXfadeLow = 1;
  z->velocityXfadeHigh = 2;
  z->updateCrossfadeFlag();
  EXPECT_NE(z->stateFlags & Zone::kHasCrossfade, 0u);
}

TEST(ZoneBasics, NameSelectionAndOverlap) {
  OwnedZone a, b;
  // Longer than the name buffer: 63 characters and the terminator fit in 64. The null name that
  // follows must leave the text alone.
  const std::string longName(80, 'n');
  a->setName(longName.c_str());
  a->setName(nullptr);
  char name[64];
  a->getName(name);
  EXPECT_EQ(std::string(name), longName.substr(0, 63));
  EXPECT_TRUE(a->setSelected(true));
  EXPECT_FALSE(a->setSelected(true));
  EXPECT_TRUE(a->setSelected(false));

  struct OverlapCase {
    int keys[2], velocities[2];
    bool overlaps;
  };
  const OverlapCase cases[] = {
      {{40, 50}, {1, 127}, true},
      {{50, 60}, {1, 127}, true},   // one shared key
      {{51, 60}, {1, 127}, false},
      {{50, 60}, {100, 127}, false},  // shared key, no shared velocity
  };
  // Velocity ends at 99, so the last case, which starts at 100, shares key 50 and still does not
  // overlap.
  a->startKey = 30, a->endKey = 50, a->startVelocity = 1, a->endVelocity = 99;
  for (const OverlapCase& c : cases) {
    b->startKey = c.keys[0], b->endKey = c.keys[1];
    b->startVelocity = c.velocities[0], b->endVelocity = c.velocities[1];
    EXPECT_EQ(a->overlaps(b.zone), c.overlaps) << c.keys[0] << ".." << c.keys[1];
    EXPECT_EQ(b->overlaps(a.zone), c.overlaps);
  }
  EXPECT_FALSE(a->overlaps(nullptr));
}

// A zone whose every group of values differs from a new zone's.
void editEverything(Zone& z) {
  // Index 21 would write to a program's voice group record, and these zones have no parent to hold
  // one. The loop has to run first, since the fields set below replace some of what it writes,
  // such as the key range and root key.
  for (int index = 0; index < Zone::kParameterCount; ++index) {
    if (index == 5 || index == 21) continue;
    z.setParameter(index, 0.37f);
  }
  z.prepareFatnessTable();
  z.setRow(3, 12, 0.2f, 24, 0.4f, 5);
  z.setName("source");
  z.startKey = 20, z.endKey = 30, z.rootKey = 25;
  z.sampleStart = 10, z.sampleEnd = 5000, z.sampleChannels = 2, z.startRange = 100;
  z.loops[0].setStart(100), z.loops[0].setEnd(400), z.loops[0].setMode(1);
  z.sendLevels[1] = 0.5f;
  z.keyXfadeLow = 2, z.keyXfadeHigh = 9;
  // The loop above set the first trigger condition to 3, as 0.37 * 7 is 2.59 and steps up, and
  // that condition cancels the key crossfade. The velocity pair is what raises the crossfade flag
  // the copy test looks for.
  z.velocityXfadeLow = 1, z.velocityXfadeHigh = 5;
  z.legatoMode = 2, z.keyVoiceLimit = 4;
  z.ampEnvelope.insertPoint(2);
  z.stepEnvelope.setStepCount(8);
  // Direct writes to ranges and sends skip the derived values, so both are brought up to date
  // before the zone is copied.
  z.updateCrossfadeFlag();
  z.computeRenderFlags();
}

TEST(ZoneCopy, FullCopyTakesEveryValueAndIsIndependent) {
  SampleManager manager;
  OwnedZone source(&manager);
  editEverything(*source);
  source->samplePath = new VstPath("/samples/a.wav");
  Zone* copy = source->clone();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(manager.zoneCount(), 1);
  for (int index = 0; index < Zone::kParameterCount; ++index) {
    EXPECT_EQ(copy->getParameter(index), source->getParameter(index)) << index;
  }
  char name[64];
  copy->getName(name);
  EXPECT_STREQ(name, "source");
  EXPECT_EQ(copy->startKey, 20);
  EXPECT_EQ(copy->rootKey, 25);
  EXPECT_EQ(copy->sampleEnd, 5000.0);
  EXPECT_EQ(copy->loops[0].end, 400.0);
  EXPECT_EQ(copy->sendLevels[1], 0.5f);
  EXPECT_EQ(copy->ampEnvelope.getCount(), source->ampEnvelope.getCount());
  EXPECT_EQ(copy->stepEnvelope.getStepCount(), 8);
  EXPECT_EQ(copy->renderFlags, source->renderFlags);
  EXPECT_EQ(copy->activeRowCount, source->activeRowCount);
  EXPECT_EQ(copy->outputGain, source->outputGain);
  EXPECT_EQ(copy->stateFlags & Zone::kHasCrossfade, Zone::kHasCrossfade);
  ASSERT_NE(copy->samplePath, nullptr);
  EXPECT_NE(copy->samplePath, source->samplePath);
  EXPECT_STREQ(copy->samplePath->textPointer(), source->samplePath->textPointer());
  ASSERT_NE(copy->fatnessTable, nullptr);
  EXPECT_NE(copy->fatnessTable, source->fatnessTable);
  EXPECT_EQ(std::memcmp(copy->fatnessTable, source->fatnessTable, Zone::kFatnessTableSize * sizeof(float)), 0);
  source->setParameter(7, 0.9f);
  source->ampEnvelope.setLevel(1, 0.01);
  EXPECT_FLOAT_EQ(copy->getParameter(7), 0.37f);
  EXPECT_NE(copy->ampEnvelope.getPoint(1).level, 0.01);
  // A clone goes back through its manager, which takes it off the count.
  manager.freeZone(copy);
  EXPECT_EQ(manager.zoneCount(), 0);
}

// The copy takes the value block whole; what the program tree and the editor keep per zone
// stays the receiving zone's own.
TEST(ZoneCopy, PlaceInTheProgramLoopPairAndSelectionStayTheZonesOwn) {
  OwnedZone source, target;
  editEverything(*source);
  source->orderIndex = 7;
  source->loopSet = 1;
  source->setSelected(true);
  target->orderIndex = 2;
  target->copyFrom(source.zone, false);
  EXPECT_EQ(target->orderIndex, 2);
  EXPECT_EQ(target->loopSet, 0);
  EXPECT_EQ(target->zoneFlags & Zone::kSelected, 0u);
  EXPECT_EQ(target->zoneFlags & ~Zone::kSelected, source->zoneFlags & ~Zone::kSelected);
  EXPECT_EQ(std::memcmp(target->trigCont, source->trigCont, sizeof target->trigCont), 0);
  EXPECT_EQ(target->releaseMode, source->releaseMode);
}

TEST(ZoneCopy, ParametersOnlyKeepsTheSampleBoundValues) {
  OwnedZone source, target;
  editEverything(*source);
  target->setName("target");
  target->startKey = 60, target->endKey = 72, target->rootKey = 64;
  target->sampleEnd = 99, target->sampleChannels = 1;
  target->loops[0].setEnd(50);
  // True leaves out what belongs to the sample: name, keys, root key, sample end and channels, and
  // loops. Sound settings and rows still come over, and the active rows are derived to match.
  target->copyFrom(source.zone, true);
  char name[64];
  target->getName(name);
  EXPECT_STREQ(name, "target");
  EXPECT_EQ(target->startKey, 60);
  EXPECT_EQ(target->endKey, 72);
  EXPECT_EQ(target->rootKey, 64);
  EXPECT_EQ(target->sampleEnd, 99.0);
  EXPECT_EQ(target->sampleChannels, 1);
  EXPECT_EQ(target->loops[0].end, 50.0);
  EXPECT_FLOAT_EQ(target->cutoff, 0.37f);
  EXPECT_EQ(target->modDestination[3], 5);
  EXPECT_EQ(target->activeRowCount, source->activeRowCount);
  target->copyFrom(nullptr, false);
  EXPECT_FLOAT_EQ(target->cutoff, 0.37f);
}

TEST(ZoneLoopRecord, RoundTripsAndClampsNegativeFrames) {
  VstMemoryStream stream;
  ZoneLoop loop;
  loop.setStart(12.5);
  loop.setEnd(4000.0);
  // The stored numbers differ in what a round trip keeps: stored1 and stored3 come back negative,
  // stored2 and stored4 come back as 0.
  loop.setStored1(-3.0);
  loop.stored2 = -8.0;
  loop.stored3 = -5;
  loop.stored4 = -6;
  loop.setFade(128);
  loop.setMode(ZoneLoop::Reverse);
  ASSERT_TRUE(loop.write(stream));
  ZoneLoop negative;
  negative.setStart(-1.0);
  negative.setEnd(-2.0);
  ASSERT_TRUE(negative.write(stream));
  EXPECT_EQ(stream.tell(), 2 * loop.recordSize());
  stream.rewind();
  ZoneLoop back, clamped;
  ASSERT_TRUE(back.read(stream));
  ASSERT_TRUE(clamped.read(stream));
  EXPECT_EQ(back.start, 12.5);
  EXPECT_EQ(back.end, 4000.0);
  EXPECT_EQ(back.stored1, -3.0);  // not interpreted, kept as it was
  EXPECT_EQ(back.stored2, 0.0);
  EXPECT_EQ(back.stored3, -5);
  EXPECT_EQ(back.stored4, 0);
  EXPECT_EQ(back.fade, 128);
  EXPECT_EQ(back.mode, ZoneLoop::Reverse);
  EXPECT_EQ(clamped.start, 0.0);
  EXPECT_EQ(clamped.end, 0.0);
  EXPECT_FALSE(clamped.read(stream));
  back.reset();
  EXPECT_EQ(back.end, 0.0);
  EXPECT_EQ(back.mode, 0);
}

TEST(ZoneBasics, RawOneShotNeedsRawPlayAndAOneShotSustainLoop) {
  OwnedZone z;
  // The loop mode alone is not enough while raw play is off.
  z->loops[0].setMode(ZoneLoop::OneShot);
  EXPECT_FALSE(z->isRawOneShot());
  z->setParameter(23, 1.0f);
  EXPECT_TRUE(z->isRawOneShot());
  z->loops[0].setMode(ZoneLoop::Continuous);
  EXPECT_FALSE(z->isRawOneShot());
}

}  // namespace
