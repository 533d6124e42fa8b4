// The program tree's edit operations: key-mapping tools, mute and solo, selection, splitting
// and sorting, merging, the effect parameter numbers and the menu commands.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/model/ModelHost.h"
#include "engine/model/ZoneRange.h"
#include "tests/engine/model/ModelFixtures.h"

using model_fixtures::Tree;

namespace {

using Keys = std::vector<std::pair<int, int>>;

// Selected zones on key 60, in order.
std::vector<Zone*> selectedZones(Tree& tree, ProgramNode* node, int count) {
  std::vector<Zone*> zones;
  for (int i = 0; i < count; ++i) {
    // Every zone starts on the same single key, so any spread seen later comes from the tool under
    // test.
    Zone* zone = tree.addZone(node, 60, 60);
    zone->setSelected(true);
    zones.push_back(zone);
  }
  return zones;
}

Keys keysOf(const std::vector<Zone*>& zones) {
  Keys keys;
  for (const Zone* zone : zones) keys.emplace_back(zone->startKey, zone->endKey);
  return keys;
}

Keys velocitiesOf(const std::vector<Zone*>& zones) {
  Keys layers;
  for (const Zone* zone : zones) layers.emplace_back(zone->startVelocity, zone->endVelocity);
  return layers;
}

// Records what the operations announce and snapshot.
class RecordingHost : public ModelHost {
 public:
  // Both lists keep plain pointers in call order and own nothing, so they are only good while the
  // nodes live.
  void programEdited(ProgramNode* node, bool withSampleUpdate) override { edits.emplace_back(node, withSampleUpdate); }
  void saveUndo(ProgramNode* node) override { undoSnapshots.push_back(node); }
  std::vector<std::pair<ProgramNode*, bool>> edits;
  std::vector<ProgramNode*> undoSnapshots;
};

TEST(KeyMapping, ChromaticBlackAndWhiteKeys) {
  Tree tree;
  ProgramNode* program = tree.addProgram();
  std::vector<Zone*> zones = selectedZones(tree, program, 3);
  program->mapChromatic(120, 4, false);
  // Each zone takes four keys from 120 up, and both ends are held to 127: the third would be 128
  // to 131 and becomes 127 to 127.
  EXPECT_EQ(keysOf(zones), (Keys{{120, 123}, {124, 127}, {127, 127}}));

  ProgramNode* white = tree.addProgram();
  std::vector<Zone*> whiteZones = selectedZones(tree, white, 8);
  white->mapOnWhiteKeys(0, false);
  // An octave has seven white keys, so the eighth zone lands on key 12, the start of the next
  // octave.
  EXPECT_EQ(keysOf(whiteZones), (Keys{{0, 0}, {2, 2}, {4, 4}, {5, 5}, {7, 7}, {9, 9}, {11, 11}, {12, 12}}));

  ProgramNode* black = tree.addProgram();
  std::vector<Zone*> blackZones = selectedZones(tree, black, 5);
  black->mapOnBlackKeys(1, false);
  EXPECT_EQ(keysOf(blackZones), (Keys{{1, 1}, {3, 3}, {6, 6}, {8, 8}, {10, 10}}));

  // Unselected zones stay where they are.
  Zone* other = tree.addZone(black, 90, 95);
  // The five selected zones move again with this second call; only the unselected one must keep
  // its range.
  black->mapOnBlackKeys(20, false);
  EXPECT_EQ(other->startKey, 90);
  EXPECT_EQ(other->endKey, 95);
}

TEST(KeyMapping, VelocityLayers) {
  Tree tree;
  ProgramNode* program = tree.addProgram();
  std::vector<Zone*> zones = selectedZones(tree, program, 3);
  program->mapVelocity(ZoneRange(48, 50, 0, 127), false);
  // The 128 velocities do not divide by three, so the layers are 43, 42 and 43 wide, without gap
  // or overlap. All three share the key range that was passed in.
  EXPECT_EQ(velocitiesOf(zones), (Keys{{0, 42}, {43, 84}, {85, 127}}));
  EXPECT_EQ(keysOf(zones), (Keys{{48, 50}, {48, 50}, {48, 50}}));

  // More than 128 selected zones: nothing changes.
  ProgramNode* crowded = tree.addProgram();
  std::vector<Zone*> many = selectedZones(tree, crowded, 129);
  // Velocity 7 is a marker: a mapping that began and then gave up would overwrite it.
  for (Zone* zone : many) zone->startVelocity = 7;
  crowded->mapVelocity(ZoneRange(10, 10, 0, 127), false);
  EXPECT_EQ(many.front()->startVelocity, 7);
  EXPECT_EQ(many.front()->startKey, 60);
}

TEST(KeyMapping, ExpandAndFillGaps) {
  Tree tree;
  ProgramNode* program = tree.addProgram();
  Zone* low = tree.addZone(program, 0, 10);
  Zone* high = tree.addZone(program, 20, 30);
  low->setSelected(true);
  high->setSelected(true);
  program->expandZones(false);
  // The free keys between the zones are shared out around the midpoint of 10 and 20: the lower
  // zone ends at 14 and the upper starts at 15. The outer edges go to 0 and 127.
  EXPECT_EQ(keysOf({low, high}), (Keys{{0, 14}, {15, 127}}));

  // Keys: each zone grows up to the next zone that shares its velocities.
  ProgramNode* gaps = tree.addProgram();
  Zone* a = tree.addZone(gaps, 10, 20, 0, 63);
  Zone* b = tree.addZone(gaps, 40, 50, 0, 63);
  Zone* c = tree.addZone(gaps, 30, 35, 64, 127);
  for (Zone* zone : {a, b, c}) zone->setSelected(true);
  gaps->fillGaps(0, false);
  // a stops at 39, just before b, and also grows down to 0. c shares no velocities with the
  // others, so nothing stops it and it fills the whole keyboard.
  EXPECT_EQ(keysOf({a, b, c}), (Keys{{0, 39}, {40, 127}, {0, 127}}));

  // Velocities: a layer grows up to the next layer on its keys.
  ProgramNode* layers = tree.addProgram();
  Zone* soft = tree.addZone(layers, 40, 40, 0, 30);
  Zone* loud = tree.addZone(layers, 40, 40, 90, 127);
  soft->setSelected(true);
  loud->setSelected(true);
  // The first argument picks the direction: 0 fills keys, 1 fills velocities.
  layers->fillGaps(1, false);
  EXPECT_EQ(velocitiesOf({soft, loud}), (Keys{{0, 89}, {90, 127}}));
}

TEST(KeyMapping, UndoSnapshotFirstAndOneAnnouncement) {
  RecordingHost host;
  Tree tree;
  tree.manager.setHost(&host);
  // This program is not a child of the tree's root, so the test releases it itself.
  ProgramNode* program = new ProgramNode(&tree.manager);
  ProgramNode* folder = program->createChild();
  std::vector<Zone*> zones = selectedZones(tree, folder, 2);
  program->mapChromatic(30, 2, true);
  // The zones lie in a child folder, yet there is one snapshot and one announcement, both for the
  // node the command was called on.
  EXPECT_EQ(host.undoSnapshots, std::vector<ProgramNode*>{program});
  ASSERT_EQ(host.edits.size(), 1u);
  EXPECT_EQ(host.edits[0].first, program);
  EXPECT_EQ(keysOf(zones), (Keys{{30, 31}, {32, 33}}));
  program->release();
  tree.manager.setHost(nullptr);
}

TEST(ZoneEdits, SoloTogglesAndMuteReachesChildren) {
  Tree tree;
  ProgramNode* program = tree.addProgram();
  Zone* first = tree.addZone(program, 0, 10);
  Zone* second = tree.addZone(program, 11, 20);
  Zone* third = tree.addZone(program, 21, 30);
  program->soloZone(second);
  EXPECT_TRUE(first->muteFlags & Zone::kMuted);
  EXPECT_FALSE(second->muteFlags & Zone::kMuted);
  EXPECT_TRUE(third->muteFlags & Zone::kMuted);
  // Soloing the zone that is already soloed lifts the mutes of all the others.
  program->soloZone(second);
  EXPECT_FALSE(program->anyZoneMuted());

  ProgramNode* folder = program->createChild();
  Zone* inside = tree.addZone(folder, 40, 50);
  first->setSelected(true);
  // On the node itself only selected zones are muted, which is why the second zone stays audible.
  program->setZonesMuted(true, true);
  EXPECT_TRUE(first->muteFlags & Zone::kMuted);
  EXPECT_FALSE(second->muteFlags & Zone::kMuted);
  EXPECT_TRUE(inside->muteFlags & Zone::kMuted);  // children take every zone
}

TEST(ZoneEdits, SelectionAreaSplitAndSort) {
  Tree tree;
  ProgramNode* program = tree.addProgram();
  Zone* left = tree.addZone(program, 0, 10);
  Zone* right = tree.addZone(program, 20, 30);
  EXPECT_TRUE(program->selectZonesInArea(5, 8, 0, 127, true));
  EXPECT_TRUE(left->zoneFlags & ZoneValues::kSelected);
  EXPECT_FALSE(right->zoneFlags & ZoneValues::kSelected);
  // The result tells whether the selection changed: the same area a second time selects nothing
  // new and returns false.
  EXPECT_FALSE(program->selectZonesInArea(5, 8, 0, 127, true));
  EXPECT_EQ(program->selectedZoneCount(), 1);
  {
    // Both ranges are half-open: velocities 2..5 are (2, 6) and meet neither the layer just
    // above nor the one just below.
    Tree layers;
    ProgramNode* node = layers.addProgram();
    Zone* below = layers.addZone(node, 40, 41, 0, 1);
    Zone* inside = layers.addZone(node, 40, 41, 3, 4);
    Zone* above = layers.addZone(node, 40, 41, 6, 7);
    EXPECT_TRUE(node->setSelectionFromArea(39, 43, 2, 6, true));
    EXPECT_FALSE(below->zoneFlags & ZoneValues::kSelected);
    EXPECT_TRUE(inside->zoneFlags & ZoneValues::kSelected);
    EXPECT_FALSE(above->zoneFlags & ZoneValues::kSelected);
    // Half-open again: velocities (1, 2) cover just 1, the top velocity of the lowest layer, and
    // the new selection replaces the old one.
    EXPECT_TRUE(node->selectZonesInArea(40, 41, 1, 2, true));
    EXPECT_TRUE(below->zoneFlags & ZoneValues::kSelected);
    EXPECT_FALSE(above->zoneFlags & ZoneValues::kSelected);
  }
  // Only the left zone was selected, so inverting leaves just the right one, which the split below
  // then works on.
  program->invertZoneSelection();
  EXPECT_EQ(program->selectedZoneCount(), 1);
  EXPECT_TRUE(right->zoneFlags & ZoneValues::kSelected);

  program->splitZonesAt(25, 0, 0, false);
  ASSERT_EQ(program->getZoneCount(), 3);
  Zone* upper = program->zoneAt(2);
  // The split key belongs to the upper half: 20 to 30 cut at 25 gives 20 to 24 and 25 to 30. The
  // original zone keeps the lower part and the new one is appended.
  EXPECT_EQ(keysOf({right, upper}), (Keys{{20, 24}, {25, 30}}));

  left->setName("b");
  right->setName("c");
  upper->setName("a");
  program->sortZonesByName();
  // Sorting reorders the zones inside the node while the pointers stay valid, so the same three
  // can be compared after each sort.
  EXPECT_EQ(program->zoneAt(0), upper);
  EXPECT_EQ(program->zoneAt(2), right);
  program->sortZonesByKey();
  EXPECT_EQ(program->zoneAt(0), left);
  EXPECT_EQ(program->zoneAt(1), right);
  EXPECT_EQ(program->zoneAt(2), upper);
}

TEST(ZoneEdits, SelectionIntoChildrenAndSelectedChildrenRemoved) {
  Tree tree;
  ProgramNode* program = tree.addProgram();
  Zone* kick = tree.addZone(program, 36, 36);
  Zone* snare = tree.addZone(program, 38, 38);
  Zone* hat = tree.addZone(program, 42, 42);
  kick->setName("Kick");
  snare->setName("Snare");
  kick->setSelected(true);
  snare->setSelected(true);
  // Each selected zone moves into a new child named after it, and the unselected one stays behind
  // in the program.
  program->splitSelectionIntoChildren();
  ASSERT_EQ(program->getChildCount(), 2);
  EXPECT_EQ(program->getZoneCount(), 1);
  EXPECT_EQ(program->zoneAt(0), hat);
  char name[64];
  program->childAt(0)->getName(name);
  EXPECT_STREQ(name, "Snare");  // the zones go from last to first
  EXPECT_EQ(program->childAt(0)->zoneAt(0), snare);
  EXPECT_EQ(program->childAt(1)->zoneAt(0), kick);
  // The parent pointer has to follow the move, or the zone would still point at its old node.
  EXPECT_EQ(snare->parent, program->childAt(0));

  program->childAt(0)->setSelected(true);
  // Removing a child takes its zones along: of the three, the snare goes, and the total counts the
  // hat in the program and the kick in the remaining child.
  program->removeSelectedChildren(false);
  ASSERT_EQ(program->getChildCount(), 1);
  EXPECT_EQ(program->childAt(0)->zoneAt(0), kick);
  EXPECT_EQ(program->totalZoneCount(), 2);
}

TEST(ZoneEdits, MergeKeepsZonesAndChildrenMovedByTheOffset) {
  Tree tree;
  ProgramNode* source = tree.addProgram("Strings");
  source->category = 4;
  tree.addZone(source, 40, 50)->setName("Violin");
  ProgramNode* folder = source->createChild();
  folder->setName("Section");
  tree.addZone(folder, 60, 70);
  ProgramNode* target = tree.addProgram("Program 2");
  // The offset of 12 is added to both key ends, so 40 to 50 becomes 52 to 62, and it reaches zones
  // in child folders too (60 becomes 72).
  target->mergeFrom(source, 12, true);
  char name[64];
  target->getName(name);
  EXPECT_STREQ(name, "Strings");
  EXPECT_EQ(target->category, 4);
  ASSERT_EQ(target->getZoneCount(), 1);
  EXPECT_EQ(keysOf({target->zoneAt(0)}), (Keys{{52, 62}}));
  // Merged zones arrive selected, so a following edit on the selection works on them.
  EXPECT_TRUE(target->zoneAt(0)->zoneFlags & ZoneValues::kSelected);
  ASSERT_EQ(target->getChildCount(), 1);
  target->childAt(0)->getName(name);
  EXPECT_STREQ(name, "Section");
  ASSERT_EQ(target->childAt(0)->getZoneCount(), 1);
  EXPECT_EQ(target->childAt(0)->zoneAt(0)->startKey, 72);
  // The source keeps its own zones.
  EXPECT_EQ(source->getZoneCount(), 1);
  // The merge works on copies, so the shift must not show in the source.
  EXPECT_EQ(source->zoneAt(0)->startKey, 40);
}

TEST(ProgramEdits, EffectParameterNumbers) {
  Tree tree;
  ProgramNode* program = tree.addProgram();
  // Effect parameters start at 355 with twelve for each of four slots: 400 - 355 = 45 = 3 * 12 +
  // 9, which is slot 4, parameter 10 when counted from one. The send levels follow from 404 and
  // the active switches from 408.
  const std::vector<std::pair<int, std::string>> names = {
      {355, "1:FX Param1"}, {400, "4:FX Param10"}, {402, "4:FX Param12"}, {403, "unused"},
      {404, "FX SendLevel1"}, {407, "FX SendLevel4"}, {408, "1:FX Active"}, {411, "4:FX Active"}};
  for (const auto& [number, expected] : names) {
    char text[64] = "untouched";
    program->fxParameterName(number, text, false);
    EXPECT_EQ(std::string(text), expected) << number;
  }
  char text[64] = "untouched";
  // 412 is one past the last active switch, so the text stays as it was.
  program->fxParameterName(412, text, true);
  EXPECT_STREQ(text, "untouched");
  int32_t slot = 0, parameter = 0;
  EXPECT_TRUE(ProgramNode::splitFxParameterNumber(378, slot, parameter));
  // 378 - 355 = 23 = 1 * 12 + 11; slot and parameter count from zero here, unlike in the names.
  EXPECT_EQ(slot, 1);
  EXPECT_EQ(parameter, 11);
  EXPECT_FALSE(ProgramNode::splitFxParameterNumber(403, slot, parameter));
  // On failure the slot is set to -1, so an index left from an earlier call cannot be taken for a
  // valid one.
  EXPECT_EQ(slot, -1);
}

TEST(ProgramEdits, RootRefusesChildRemovalAndMenuLabelsReachTheTools) {
  Tree tree;
  ProgramNode* program = tree.addProgram();
  program->setSelected(true);
  // The root keeps its programs whether one is removed directly or through the selection.
  tree.root->removeChild(program);
  tree.root->removeSelectedChildren(false);
  EXPECT_EQ(tree.root->getChildCount(), 1);

  std::vector<Zone*> zones = selectedZones(tree, program, 2);
  EXPECT_TRUE(program->runMenuCommand("Map on Black Keys", 48));
  // Key 48 is a white key, so mapping begins at the next black one, 49.
  EXPECT_EQ(keysOf(zones), (Keys{{49, 49}, {51, 51}}));
  zones[0]->endKey = 55;  // a one-key zone has no room for a crossfade
  EXPECT_TRUE(program->runMenuCommand("X-Fade Pitch", 48));
  // The crossfade limits take the zone's own key range, 49 to 55, and deleting the crossfade sets
  // the upper one back to 0.
  EXPECT_EQ(zones[0]->keyXfadeLow, 49);
  EXPECT_EQ(zones[0]->keyXfadeHigh, 55);
  EXPECT_TRUE(program->runMenuCommand("Delete Pitch X-Fade", 48));
  EXPECT_EQ(zones[0]->keyXfadeHigh, 0);
  EXPECT_TRUE(program->runMenuCommand("New Folder", 48));
  EXPECT_EQ(program->getChildCount(), 1);
  // An unknown label returns false, so the caller can tell that no command ran.
  EXPECT_FALSE(program->runMenuCommand("No Such Command", 48));
}

}  // namespace
