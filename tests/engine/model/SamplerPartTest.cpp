// Part tables: filling, clamping and trimming, crossfade gains, and the note filters.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "engine/model/SamplerPart.h"
#include "tests/engine/model/ModelFixtures.h"

using model_fixtures::Tree;

namespace {

// Collects a cell's chain in its stored order, so comparing against a vector checks the order as
// well as the set. The walk stops at a null node or at a node without a zone, which makes an empty
// cell give an empty vector.
std::vector<const Zone*> zonesAt(const SamplerPart& part, int key, int velocity) {
  std::vector<const Zone*> zones;
  for (const ZoneMapNode* node = part.cell(key, velocity); node != nullptr && node->zone != nullptr; node = node->next) {
    zones.push_back(node->zone);
  }
  return zones;
}

// Returns -1 when the zone is not in the cell's chain. That differs from 0, which means the zone
// is still linked there but fully faded out.
float gainOf(const SamplerPart& part, int key, int velocity, const Zone* zone) {
  for (const ZoneMapNode* node = part.cell(key, velocity); node != nullptr; node = node->next) {
    if (node->zone == zone) return node->gain;
  }
  return -1.0f;
}

TEST(SamplerPartMaps, ZonesFillTheirCellsChildrenFirst) {
  Tree tree;
  ProgramNode* program = tree.addProgram();
  Zone* own = tree.addZone(program, 60, 62, 0, 127);
  Zone* child = tree.addZone(program->createChild(), 61, 61, 100, 127);
  // Both keys lie past the last key, 127. The checks below find the zone on 127 and not on 126, so
  // the start and the end are each clamped to 127.
  Zone* clamped = tree.addZone(program, 130, 200);
  // The start velocity 90 is above the end velocity 80, so the zone covers no row at all; the loop
  // over all 128 velocities of key 15 confirms it.
  Zone* inverted = tree.addZone(program, 10, 20, 90, 80);
  Zone* pedal = tree.addZone(program, 40, 40);
  pedal->trigCond[0] = 3;
  SamplerPart part(0, 0, &tree.manager);
  EXPECT_TRUE(part.areMapsEmpty());
  part.rebuild(program);
  EXPECT_FALSE(part.areMapsEmpty());
  EXPECT_EQ(part.getProgram(), program);
  EXPECT_EQ(zonesAt(part, 60, 64), (std::vector<const Zone*>{own}));
  // The child's zone heads the chain although the parent's zone was added earlier. One velocity
  // step lower, at 99, it drops out because its range starts at 100.
  EXPECT_EQ(zonesAt(part, 61, 110), (std::vector<const Zone*>{child, own}));
  EXPECT_EQ(zonesAt(part, 61, 99), (std::vector<const Zone*>{own}));
  EXPECT_EQ(zonesAt(part, 127, 0), (std::vector<const Zone*>{clamped}));
  EXPECT_TRUE(zonesAt(part, 126, 0).empty());
  for (int v = 0; v < 128; ++v) EXPECT_TRUE(zonesAt(part, 15, v).empty());
  // A zone that waits for the sustain pedal is looked up at note-on, where its trigger decides.
  EXPECT_EQ(zonesAt(part, 40, 64), (std::vector<const Zone*>{pedal}));
  EXPECT_EQ(gainOf(part, 61, 110, child), 1.0f);
  EXPECT_EQ(gainOf(part, 61, 110, own), 1.0f);
  (void)inverted;

  // A smaller program leaves no chains behind.
  program->childAt(0)->removeZone(child, true);
  part.rebuild(program);
  EXPECT_EQ(zonesAt(part, 61, 110), (std::vector<const Zone*>{own}));
  // Checks the raw link: zonesAt would also stop at a leftover node without a zone and so would
  // not notice one.
  EXPECT_EQ(part.cell(61, 110)->next, nullptr);
  part.clearMaps();
  EXPECT_TRUE(part.areMapsEmpty());
  EXPECT_TRUE(zonesAt(part, 60, 64).empty());
  // Clearing drops the table but leaves the part bound to its program.
  EXPECT_EQ(part.getProgram(), program);
}

// The part's table against a fresh build of the same program, cell by cell.
void expectSameAsFreshBuild(const SamplerPart& part, ProgramNode* program) {
  // The fresh table belongs to this helper and is freed on return. A failed ASSERT leaves just the
  // helper, and the calling test goes on.
  std::unique_ptr<ZoneMap> fresh(zone_map::build(program));
  ASSERT_NE(fresh, nullptr);
  int32_t mismatches = 0;
  for (int32_t cell = 0; cell < ZoneMap::kCells; ++cell) {
    const ZoneMapNode* want = &fresh->cells[cell];
    // Cells are numbered key * 128 + velocity. Cell 7752, for example, is key 60 (7680) plus
    // velocity 72.
    const ZoneMapNode* have = part.cell(cell / 128, cell % 128);
    for (; want != nullptr && have != nullptr; want = want->next, have = have->next)
      if (want->zone != have->zone || want->gain != have->gain) ++mismatches;
    if (want != have) ++mismatches;  // one chain is longer
  }
  EXPECT_EQ(mismatches, 0);
}

// Binding a part again (the instrument does it for every part at each open, bank and program
// load) keeps its table unless something the table is made from changed.
TEST(SamplerPartMaps, ATableIsRebuiltOnlyWhenWhatItIsMadeFromChanged) {
  Tree tree;
  ProgramNode* program = tree.addProgram();
  Zone* a = tree.addZone(program, 48, 60);
  Zone* b = tree.addZone(program, 55, 72);
  ProgramNode* child = program->createChild();
  Zone* c = tree.addZone(child, 50, 52);
  SamplerPart part(0, 0, &tree.manager);
  part.rebuild(program);
  // The address of the first cell stands for the identity of the whole table: the same address
  // after a rebuild means the table was kept.
  const ZoneMapNode* kept = part.cell(0, 0);
  part.rebuild(program);
  EXPECT_EQ(part.cell(0, 0), kept);
  struct Edit {
    const char* what;
    std::function<void()> apply;
  };
  // The edits run in this order on one tree and add up. Most write straight into a zone without
  // telling the part, so rebuild has to find the change itself. Removing c comes last because an
  // earlier edit still writes to it.
  const Edit edits[] = {
      {"start key", [&] { a->startKey = 47; }},
      {"end key", [&] { b->endKey = 80; }},
      {"start velocity", [&] { c->startVelocity = 20; }},
      {"end velocity", [&] { a->endVelocity = 100; }},
      {"key crossfade", [&] { a->setKeyXfade(0, 127); }},
      {"velocity crossfade", [&] { b->setVelocityXfade(0, 127); }},
      {"sustain pedal trigger", [&] { a->trigCond[0] = 3; }},
      {"zone added to the child", [&] { tree.addZone(child, 10, 60); }},
      {"zone removed", [&] { child->removeZone(c, true); }},
  };
  for (const Edit& edit : edits) {
    SCOPED_TRACE(edit.what);
    const ZoneMapNode* before = part.cell(0, 0);
    edit.apply();
    part.rebuild(program);
    // The old address is compared and never followed, since its table may be gone by now. The
    // check needs the new table to be allocated while the old one still exists, or the address
    // could repeat.
    EXPECT_NE(part.cell(0, 0), before);
    expectSameAsFreshBuild(part, program);
  }
}

TEST(SamplerPartMaps, AProgramWithoutZonesGetsNoTable) {
  Tree tree;
  ProgramNode* empty = tree.addProgram();
  empty->createChild();
  ProgramNode* full = tree.addProgram();
  Zone* zone = tree.addZone(full, 0, 127);
  SamplerPart part(0, 0, &tree.manager);
  // Goes from a program to none and back, so each step changes the binding without producing a
  // table. The cast gives the braced list a single element type; with a bare nullptr it could not
  // be deduced.
  for (ProgramNode* bound : {empty, static_cast<ProgramNode*>(nullptr), empty}) {
    part.rebuild(bound);
    EXPECT_TRUE(part.areMapsEmpty());
    EXPECT_EQ(part.getProgram(), bound);
    // The result is dereferenced while there is no table, so cell() must return a node with a null
    // zone here, not a null pointer.
    EXPECT_EQ(part.cell(60, 64)->zone, nullptr);
  }
  part.rebuild(full);
  EXPECT_EQ(part.cell(60, 64)->zone, zone);
  // A cleared table comes back, though the program did not change.
  part.clearMaps();
  // The program is unchanged, so rebuild may skip its work only if a table is also present.
  part.rebuild(full);
  EXPECT_EQ(part.cell(60, 64)->zone, zone);
  part.rebuild(empty);
  EXPECT_TRUE(part.areMapsEmpty());
}

TEST(SamplerPartMaps, KeyCrossfadeOfTwoOverlappingZones) {
  Tree tree;
  ProgramNode* program = tree.addProgram();
  Zone* a = tree.addZone(program, 48, 60);
  Zone* b = tree.addZone(program, 55, 72);
  // The crossfade is set on one zone of the pair, yet both gains change in the overlap.
  a->setKeyXfade(0, 127);
  ASSERT_NE(a->stateFlags & Zone::kHasCrossfade, 0u);
  SamplerPart part(0, 0, &tree.manager);
  part.rebuild(program);
  // Keys 55 to 60 are six steps. Key 55 gives a 5/6 and b 1/6, key 60 gives 0 and 1, and the two
  // gains add up to 1 on each key.
  for (int i = 0; i < 6; ++i) {
    const int key = 55 + i;
    EXPECT_NEAR(gainOf(part, key, 64, a), 1.0 - (i + 1) / 6.0, 1e-6) << key;
    EXPECT_NEAR(gainOf(part, key, 64, b), (i + 1) / 6.0, 1e-6) << key;
  }
  EXPECT_EQ(gainOf(part, 60, 0, a), 0.0f);
  EXPECT_EQ(gainOf(part, 60, 127, b), 1.0f);
  EXPECT_EQ(gainOf(part, 54, 64, a), 1.0f);
  EXPECT_EQ(gainOf(part, 61, 64, b), 1.0f);
}

TEST(SamplerPartMaps, CrossfadeEdgeCases) {
  Tree tree;
  ProgramNode* program = tree.addProgram();
  // Equal starts: the zone earlier in the program's order is the lower one and fades out.
  Zone* first = tree.addZone(program, 40, 43);
  Zone* second = tree.addZone(program, 40, 50);
  // This time the upper zone asks for the fade. The overlap 40..43 has four keys, so the first key
  // gives 3/4 and 1/4 and the last gives 0 and 1.
  second->setKeyXfade(0, 127);
  // Zones of different nodes never fade each other.
  ProgramNode* child = program->createChild();
  Zone* other = tree.addZone(child, 40, 43);
  // Without a crossfade both keep their gain.
  Zone* plainA = tree.addZone(program, 100, 110);
  Zone* plainB = tree.addZone(program, 100, 110);
  SamplerPart part(0, 0, &tree.manager);
  part.rebuild(program);
  EXPECT_NEAR(gainOf(part, 40, 64, first), 0.75, 1e-6);
  EXPECT_NEAR(gainOf(part, 40, 64, second), 0.25, 1e-6);
  EXPECT_EQ(gainOf(part, 43, 64, first), 0.0f);
  EXPECT_EQ(gainOf(part, 43, 64, second), 1.0f);
  EXPECT_EQ(gainOf(part, 40, 64, other), 1.0f);
  EXPECT_EQ(gainOf(part, 105, 64, plainA), 1.0f);
  EXPECT_EQ(gainOf(part, 105, 64, plainB), 1.0f);
}

TEST(SamplerPartMaps, NestedAndVelocityCrossfades) {
  Tree tree;
  ProgramNode* program = tree.addProgram();
  // The inner zone rises to full level at the middle and the outer one comes back after it.
  Zone* outer = tree.addZone(program, 40, 60);
  Zone* inner = tree.addZone(program, 45, 52);
  outer->setKeyXfade(0, 127);
  // A velocity crossfade between two layers on the same keys.
  ProgramNode* layers = program->createChild();
  Zone* soft = tree.addZone(layers, 70, 72, 0, 80);
  Zone* loud = tree.addZone(layers, 70, 72, 71, 127);
  soft->setVelocityXfade(0, 127);
  SamplerPart part(0, 0, &tree.manager);
  part.rebuild(program);
  // The overlap 45..52 is split into two fades of four keys. In the first half the entries are the
  // inner zone's gain, reaching 1 on key 48. In the second half the outer zone gets the entry plus
  // 0.25, so key 49 gives outer 0.25 and inner 0.75, and key 52 gives 1 and 0.
  const double inRise[8] = {0.25, 0.5, 0.75, 1.0, 0.0, 0.25, 0.5, 0.75};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(gainOf(part, 45 + i, 64, inner), inRise[i], 1e-6) << 45 + i;
    EXPECT_NEAR(gainOf(part, 45 + i, 64, outer), 1.0 - inRise[i], 1e-5) << 45 + i;
  }
  for (int i = 4; i < 8; ++i) {
    EXPECT_NEAR(gainOf(part, 45 + i, 64, outer), inRise[i] + 0.25, 1e-6) << 45 + i;
    EXPECT_NEAR(gainOf(part, 45 + i, 64, inner), 1.0 - inRise[i] - 0.25, 1e-6) << 45 + i;
  }
  EXPECT_EQ(gainOf(part, 44, 64, outer), 1.0f);
  EXPECT_EQ(gainOf(part, 53, 64, outer), 1.0f);
  // Velocities 71..80 overlap: ten rows.
  EXPECT_NEAR(gainOf(part, 71, 71, soft), 0.9, 1e-6);
  // Velocity 71 is the first of the ten rows, so the loud layer has 1/10 and the soft one 9/10. At
  // 80, the tenth row, the fade is complete.
  EXPECT_NEAR(gainOf(part, 71, 71, loud), 0.1, 1e-6);
  EXPECT_EQ(gainOf(part, 71, 80, soft), 0.0f);
  EXPECT_EQ(gainOf(part, 71, 80, loud), 1.0f);
  EXPECT_EQ(gainOf(part, 71, 70, soft), 1.0f);
}

TEST(SamplerPartFilters, KeysAndVelocities) {
  Tree tree;
  SamplerPart part(3, 5, &tree.manager);
  // acceptKey writes the transposed key back through its argument: 120 + 12 = 132 is held at 127,
  // and below 5 - 12 = -7 is held at 0. Neither case is refused.
  int key = 120;
  part.setTranspose(12);
  EXPECT_TRUE(part.acceptKey(key));
  EXPECT_EQ(key, 127);
  key = 5;
  part.setTranspose(-12);
  EXPECT_TRUE(part.acceptKey(key));
  EXPECT_EQ(key, 0);
  part.setKeyRange(10, 20);
  // The transposition of -12 is still set, and the refused key comes back as 9: a refusal leaves
  // the caller's value alone.
  key = 9;
  EXPECT_FALSE(part.acceptKey(key));
  EXPECT_EQ(key, 9);
  part.setVelocityRange(20, 100);
  EXPECT_TRUE(part.acceptVelocity(20));
  EXPECT_FALSE(part.acceptVelocity(101));
  part.setMuted(true);
  key = 15;
  EXPECT_FALSE(part.acceptKey(key));
  // Velocity 50 lies inside 20..100, so it is the muting that refuses it.
  EXPECT_FALSE(part.acceptVelocity(50));
}

TEST(SamplerPartFilters, PlayedZonesAreRecordedOnce) {
  Tree tree;
  ProgramNode* program = tree.addProgram();
  Zone* a = tree.addZone(program, 0, 1);
  Zone* b = tree.addZone(program, 0, 1);
  SamplerPart part(0, 0, &tree.manager);
  part.rebuild(program);
  part.addPlayedZone(a);
  part.addPlayedZone(a);
  part.addPlayedZone(nullptr);
  // Three calls leave one entry: the repeated zone and the null are both ignored.
  EXPECT_EQ(part.playedZoneCount(), 1);
  // The flags are set by hand, so no sample file is needed. The first unload spares a, which was
  // played, moves b from wanted to unloaded, and empties the record. That is why a second call
  // then takes a as well.
  a->stateFlags |= Zone::kSampleWanted;
  b->stateFlags |= Zone::kSampleWanted;
  part.unloadUnplayedSamples();
  EXPECT_EQ(part.playedZoneCount(), 0);
  EXPECT_NE(a->stateFlags & Zone::kSampleWanted, 0u);
  EXPECT_EQ(b->stateFlags & Zone::kSampleWanted, 0u);
  EXPECT_NE(b->stateFlags & Zone::kSampleUnloaded, 0u);
  // Nothing played: every sample of the program goes.
  part.unloadUnplayedSamples();
  EXPECT_NE(a->stateFlags & Zone::kSampleUnloaded, 0u);
}

}  // namespace
