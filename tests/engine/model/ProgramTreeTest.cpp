// The program tree: zone order and limits, children, the top program, flat numbering and
// the depth-first zone walk.
#include <gtest/gtest.h>

#include <vector>

#include "engine/model/ModelHost.h"
#include "engine/model/VoiceGroupRecord.h"
#include "engine/model/VsUserParamSet.h"
#include "tests/engine/model/ModelFixtures.h"

using model_fixtures::Tree;

namespace {

// Runs the iterator to its end and returns the zones in visiting order, so that a test can compare
// the whole walk at once.
std::vector<Zone*> walk(ProgramNode* node) {
  std::vector<Zone*> zones;
  ZoneIterator it(node);
  while (Zone* zone = it.next()) zones.push_back(zone);
  return zones;
}

TEST(ProgramTree, NewNodesHaveTheirDefaults) {
  Tree tree;
  ProgramNode* program = tree.addProgram();
  char name[64];
  program->getName(name);
  EXPECT_STREQ(name, "Folder 1");
  // Built without a parent, so nothing else gives this node back and the test releases it at the
  // end. Its name is "Default", while an unnamed program added to the tree is numbered as a
  // folder.
  ProgramNode* unnamed = new ProgramNode(&tree.manager);
  unnamed->getName(name);
  EXPECT_STREQ(name, "Default");
  EXPECT_EQ(unnamed->valueBlocks[0][2], 0.5);
  EXPECT_EQ(unnamed->valueBlocks[1][2], 0.005);
  EXPECT_EQ(unnamed->valueBlocks[5][2], 1.0);
  EXPECT_EQ(unnamed->volume, 1.0f);
  for (int g = 0; g < ProgramNode::kVoiceGroupCount; ++g) EXPECT_EQ(unnamed->voiceGroupList(g)->limit, 16);
  // Index 16 lies past the last voice group and is answered with null.
  EXPECT_EQ(unnamed->voiceGroupList(16), nullptr);
  ASSERT_NE(unnamed->getQuickControls(false), nullptr);
  EXPECT_EQ(unnamed->getQuickControls(false)->entry(3)->target, 154);
  unnamed->release();
}

TEST(ProgramTree, AddZoneKeepsTheOrderAndRefusesTheOneTooMany) {
  Tree tree;
  ProgramNode* program = tree.addProgram();
  Zone* a = tree.addZone(program, 0, 10);
  Zone* b = tree.addZone(program, 0, 10);
  Zone* front = tree.manager.allocateZone(program);
  // The order index set before the call is the place the zone asks for: 0 puts it in front, and
  // 99, beyond the end, appends it. The answer is the new zone count, and afterwards the indices
  // are renumbered without gaps from 0 to 3.
  front->orderIndex = 0;
  EXPECT_EQ(program->addZone(front), 3);
  Zone* back = tree.manager.allocateZone(program);
  back->orderIndex = 99;
  EXPECT_EQ(program->addZone(back), 4);
  EXPECT_EQ(program->zoneAt(0), front);
  EXPECT_EQ(program->zoneAt(1), a);
  EXPECT_EQ(program->zoneAt(2), b);
  EXPECT_EQ(program->zoneAt(3), back);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(program->zoneAt(i)->orderIndex, i);
  // A zone already present answers its index.
  EXPECT_EQ(program->addZone(b), 2);
  // Zero is also the answer for a zone that was refused. A zone already present at index 0 would
  // answer its index too, so 0 alone does not tell these cases apart.
  EXPECT_EQ(program->addZone(nullptr), 0);

  program->moveZoneToBack(front);
  EXPECT_EQ(program->zoneAt(3), front);
  while (program->getZoneCount() < ProgramNode::kMaxZones) tree.addZone(program, 0, 0);
  Zone* extra = tree.manager.allocateZone(program);
  // A refused zone stays allocated in the manager and belongs to the caller, which is why the test
  // frees it by hand.
  EXPECT_EQ(program->addZone(extra), 0);
  EXPECT_EQ(program->getZoneCount(), ProgramNode::kMaxZones);
  EXPECT_EQ(program->indexOfZone(extra), -1);
  tree.manager.freeZone(extra);
  EXPECT_EQ(tree.manager.zoneCount(), ProgramNode::kMaxZones);
  // The flag does not decide about the release here: even with false the zones go back to the
  // manager. That differs from removeZone, where false leaves the zone allocated.
  program->removeAllZones(false);
  EXPECT_EQ(tree.manager.zoneCount(), 0);
}

// A node's zone table grows as zones come: zones put in front and taken out of the middle keep
// their order across every growth, in a program slot that started with none.
TEST(ProgramTree, ZonesKeepTheirOrderWhileTheTableGrows) {
  Tree tree;
  ProgramNode* program = tree.addProgram();
  EXPECT_EQ(program->zoneAt(0), nullptr);
  std::vector<Zone*> expected;
  for (int i = 0; i < 100; ++i) {
    Zone* zone = tree.manager.allocateZone(program);
    // Each zone asks for the front, so the zones already there all have to move up by one, also
    // when the table has just grown.
    zone->orderIndex = 0;
    ASSERT_EQ(program->addZone(zone), i + 1);
    expected.insert(expected.begin(), zone);
    // True for i = 6, 13, 20 and so on up to 97. At 6 there are seven zones and the one at index 3
    // is taken out.
    if (i % 7 == 6) {
      Zone* middle = expected[expected.size() / 2];
      expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(expected.size() / 2));
      program->removeZone(middle, false);
      // The zone is no longer in the list at this point, so the call puts it back at the end. The
      // count is whole again, which the check on i + 1 in the next round depends on.
      program->moveZoneToBack(middle);
      expected.push_back(middle);
    }
  }
  ASSERT_EQ(program->getZoneCount(), 100);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(program->zoneAt(i), expected[static_cast<size_t>(i)]) << i;
  EXPECT_EQ(walk(program), expected);
  program->removeAllZones(false);
  EXPECT_EQ(tree.manager.zoneCount(), 0);
}

TEST(ProgramTree, RemoveZoneWithAndWithoutRelease) {
  Tree tree;
  ProgramNode* program = tree.addProgram();
  Zone* a = tree.addZone(program, 0, 10);
  Zone* b = tree.addZone(program, 0, 10);
  // The answer is the number of zones left, both for a zone that was removed and for one that was
  // not in the list.
  EXPECT_EQ(program->removeZone(a, false), 1);
  EXPECT_EQ(program->zoneAt(0), b);
  EXPECT_EQ(b->orderIndex, 0);
  EXPECT_EQ(program->removeZone(a, false), 1);  // not in the list any more
  // Zone a is out of the program but still allocated, so the manager counts two until a release or
  // freeZone.
  EXPECT_EQ(tree.manager.zoneCount(), 2);
  EXPECT_EQ(program->removeZone(b, true), 0);
  EXPECT_EQ(tree.manager.zoneCount(), 1);
  tree.manager.freeZone(a);
}

TEST(ProgramTree, ChildrenTopProgramsAndFlatIndex) {
  Tree tree;
  ProgramNode* program = tree.addProgram("Piano");
  ProgramNode* folder = program->createChild();
  ProgramNode* sub = folder->createChild();
  // The top program is the ancestor directly below the root, or the node itself if it stands
  // there.
  EXPECT_EQ(program->getTopProgram(), program);
  EXPECT_EQ(sub->getTopProgram(), program);
  EXPECT_EQ(sub->getRoot(), tree.root);
  // With true the whole line of ancestors counts, with false only the direct parent.
  EXPECT_TRUE(program->isAncestorOf(sub, true));
  EXPECT_FALSE(program->isAncestorOf(sub, false));
  std::vector<std::string> names;
  sub->collectNamePath(names);
  // The path runs from the node upwards and stops at the top program, without the root.
  EXPECT_EQ(names, (std::vector<std::string>{"Folder 1", "Folder 1", "Piano"}));

  // A detached tree answers its topmost node.
  ProgramNode* detached = new ProgramNode(&tree.manager);
  ProgramNode* inner = detached->createChild()->createChild();
  EXPECT_EQ(inner->getTopProgram(), detached);
  // Releasing the topmost node takes both nodes below it along.
  detached->release();

  Zone* own = tree.addZone(program, 0, 1);
  Zone* f1 = tree.addZone(folder, 0, 1);
  Zone* s1 = tree.addZone(sub, 0, 1);
  EXPECT_EQ(program->totalZoneCount(), 3);
  // Flat numbers follow the depth-first order with children before their parent: the zone of sub
  // is 0, that of folder 1 and the program's own 2. The first number past the end gives null.
  EXPECT_EQ(program->zoneAtFlatIndex(0), s1);
  EXPECT_EQ(program->zoneAtFlatIndex(1), f1);
  EXPECT_EQ(program->zoneAtFlatIndex(2), own);
  EXPECT_EQ(program->zoneAtFlatIndex(3), nullptr);
  EXPECT_EQ(program->firstZone(false), own);
  // The answer is the folder's own zone, although the zone of sub comes before it in the flat
  // numbering.
  EXPECT_EQ(folder->firstZone(true), f1);

  // Removing a child releases its subtree with its zones.
  program->removeChild(folder);
  EXPECT_EQ(program->getChildCount(), 0);
  EXPECT_EQ(tree.manager.zoneCount(), 1);
  // The root is not a child of itself, so this must change nothing, and the program stays in
  // place.
  tree.root->removeChild(tree.root);
  EXPECT_EQ(tree.root->getChildCount(), 1);
}

TEST(ProgramTree, CreateChildStopsAt128) {
  Tree tree;
  ProgramNode* program = tree.addProgram();
  for (int i = 0; i < ProgramNode::kMaxChildren; ++i) ASSERT_NE(program->createChild(), nullptr);
  // At the limit the call answers null and adds nothing, so callers have to check the result.
  EXPECT_EQ(program->createChild(), nullptr);
  char name[64];
  program->childAt(127)->getName(name);
  // Default names count from 1, so the child at index 127 is number 128.
  EXPECT_STREQ(name, "Folder 128");
  program->removeAllChildren(false);
  EXPECT_EQ(program->getChildCount(), 0);
}

TEST(ProgramTree, WalkVisitsChildrenFirstAndStaysInsideTheSubtree) {
  Tree tree;
  ProgramNode* program = tree.addProgram();
  ProgramNode* folder = program->createChild();
  ProgramNode* a = folder->createChild();
  ProgramNode* empty = folder->createChild();
  ProgramNode* b = folder->createChild();
  (void)empty;
  Zone* p1 = tree.addZone(program, 0, 1);
  Zone* f1 = tree.addZone(folder, 0, 1);
  Zone* f2 = tree.addZone(folder, 0, 1);
  Zone* a1 = tree.addZone(a, 0, 1);
  Zone* a2 = tree.addZone(a, 0, 1);
  Zone* b1 = tree.addZone(b, 0, 1);
  ProgramNode* deep = b->createChild();
  Zone* d1 = tree.addZone(deep, 0, 1);
  // Below folder, a gives a1 and a2 and the empty node gives nothing. In b the child comes first,
  // so d1 is before b1. Then follow folder's own f1 and f2, and last p1 of the program.
  EXPECT_EQ(walk(program), (std::vector<Zone*>{a1, a2, d1, b1, f1, f2, p1}));
  // Started on a folder that has a parent: its subtree only, then the end.
  EXPECT_EQ(walk(folder), (std::vector<Zone*>{a1, a2, d1, b1, f1, f2}));
  EXPECT_EQ(walk(deep), (std::vector<Zone*>{d1}));
  // The root has no zones of its own, so this is the same seven zones.
  EXPECT_EQ(walk(tree.root).size(), 7u);
}

TEST(ProgramTree, ClearAndResetToDefaults) {
  Tree tree;
  ProgramNode* program = tree.addProgram("Kit");
  tree.addZone(program, 0, 1);
  // A zone one level down shows that the reset reaches the children as well and gives their zones
  // back.
  tree.addZone(program->createChild(), 0, 1);
  program->voiceGroupList(2)->limit = 3;
  program->valueBlocks[0][0] = 9.0;
  program->volume = 0.5f;
  program->resetToDefaults(false);
  EXPECT_EQ(program->totalZoneCount(), 0);
  EXPECT_EQ(program->getChildCount(), 0);
  EXPECT_EQ(program->voiceGroupList(2)->limit, 16);
  EXPECT_EQ(program->valueBlocks[0][0], 0.25);
  EXPECT_EQ(program->volume, 1.0f);
  EXPECT_STREQ(program->nameText(), "Default");
  EXPECT_EQ(tree.manager.zoneCount(), 0);
}

}  // namespace

namespace {

// What an instrument sees of the tree's edits.
class TreeHost : public ModelHost {
 public:
  VoiceGroupRecord* createVoiceGroup(int32_t limit) override {
    ++voiceGroups;
    return new VoiceGroupRecord(limit);
  }
  EffectRack* createEffectRack(bool withSendLevels) override {
    ++racks;
    // The rack is only an address to tell the two kinds apart. It points to a plain int and must
    // not be used as a rack.
    return reinterpret_cast<EffectRack*>(withSendLevels ? &insertStorage : &sendStorage);
  }
  void destroyEffectRack(EffectRack* rack) override {
    // Only counts, since the racks are members of this host and there is nothing to delete.
    if (rack != nullptr) ++destroyedRacks;
  }
  void clearProgramMaps(ProgramNode* topProgram) override { cleared.push_back(topProgram); }
  Zone* currentZone() const override { return current; }
  void setCurrentZone(Zone* zone) override { current = zone; }
  void zoneChanged(Zone* zone) override { changed.push_back(zone); }

  int voiceGroups = 0;
  int racks = 0;
  int destroyedRacks = 0;
  int insertStorage = 0;
  int sendStorage = 0;
  std::vector<ProgramNode*> cleared;
  std::vector<Zone*> changed;
  Zone* current = nullptr;
};

TEST(ProgramTreeInstrument, EditsEmptyThePartTablesAndLetGoOfTheCurrentZone) {
  TreeHost host;
  {
    // The tree lives in an inner block and is gone before the last check, while the host it calls
    // outlives it.
    Tree tree;
    // The host is set before the program is built, because the constructor already asks it for the
    // voice groups.
    tree.manager.setHost(&host);
    ProgramNode* program = new ProgramNode(&tree.manager, tree.root, "P");
    EXPECT_EQ(host.voiceGroups, ProgramNode::kVoiceGroupCount);
    // The first flag allows the rack to be created, the second asks for it even when the program
    // is empty. With both false there is nothing to return yet.
    EXPECT_EQ(program->getEffectRack(false, false), nullptr);
    EXPECT_NE(program->getEffectRack(true, false), nullptr);
    EXPECT_NE(program->getSendRack(true), nullptr);
    EXPECT_EQ(host.racks, 2);
    // An empty program hides its insert rack unless asked to keep it.
    EXPECT_EQ(program->getEffectRack(false, false), nullptr);
    EXPECT_NE(program->getEffectRack(false, true), nullptr);

    ProgramNode* folder = program->createChild();
    Zone* a = tree.addZone(folder, 0, 10);
    Zone* b = tree.addZone(folder, 0, 10);
    Zone* c = tree.addZone(folder, 0, 10);
    host.current = a;
    // The part tables are cleared once, for the top program and not for the folder that was
    // edited. The current zone is another one and stays.
    folder->removeZone(b, true);
    ASSERT_EQ(host.cleared.size(), 1u);
    EXPECT_EQ(host.cleared[0], program);
    EXPECT_EQ(host.current, a);
    // The tables are cleared once for the call and not once per zone, so the count goes from 1 to
    // 2. The current zone is among those removed, so the host is left with none.
    folder->removeAllZones(true);
    EXPECT_EQ(host.cleared.size(), 2u);
    EXPECT_EQ(host.current, nullptr);
    // The current zone is given back last.
    EXPECT_EQ(host.changed, (std::vector<Zone*>{c, a}));
    EXPECT_EQ(tree.manager.zoneCount(), 0);
    program->release();
  }
  EXPECT_EQ(host.destroyedRacks, 2);
}

}  // namespace

namespace {

TEST(ProgramTreeQueries, KeysNamesSelectionAndFlags) {
  Tree tree;
  ProgramNode* program = tree.addProgram("Default");
  ProgramNode* strings = program->createChild();
  strings->setName("Strings");
  ProgramNode* solo = strings->createChild();
  solo->setName("Solo");
  ProgramNode* brass = program->createChild();
  brass->setName("Brass");
  Zone* low = tree.addZone(program, 20, 40);
  Zone* mid = tree.addZone(program, 30, 50);
  Zone* deep = tree.addZone(solo, 10, 90);

  int32_t count = 0;
  Zone* found[4] = {};
  // Null means that all hits fitted into the array. Count is passed by reference and set back to 0
  // before each search.
  EXPECT_EQ(program->findZonesAtKey(35, count, found, 4, false), nullptr);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(found[0], low);
  EXPECT_EQ(found[1], mid);
  count = 0;
  // With room for one, low fills the array and the first zone that found no place is returned.
  EXPECT_EQ(program->findZonesAtKey(35, count, found, 1, false), mid);  // no room for the second
  count = 0;
  // With no array at all, the first hit comes back directly. The last flag takes in the children,
  // where deep spans 10 to 90 and is the only zone that covers key 80.
  EXPECT_EQ(program->findZonesAtKey(80, count, nullptr, 0, true), deep);
  EXPECT_EQ(count, 1);
  // The limits start the wrong way round so that the first zone sets both. The program's own zones
  // span 20 to 50, and the nested one widens that to 10 and 90.
  int32_t lowKey = 127, highKey = 0;
  program->getKeyExtent(lowKey, highKey);
  EXPECT_EQ(lowKey, 10);
  EXPECT_EQ(highKey, 90);

  EXPECT_EQ(program->childByName("Strings"), strings);
  EXPECT_EQ(program->nextSibling(strings), brass);
  EXPECT_EQ(program->nextSibling(brass), nullptr);
  EXPECT_EQ(program->firstSelectedNode(), nullptr);
  // The answer tells whether the state changed, so the same call a second time gives false.
  EXPECT_TRUE(solo->setSelected(true));
  EXPECT_FALSE(solo->setSelected(true));
  EXPECT_EQ(program->firstSelectedNode(), solo);

  // Name paths: a first component that is the start node's own name is skipped.
  EXPECT_EQ(program->findByPath("Default/Strings/Solo/"), solo);
  // Both kinds of slash separate the components, and what follows the last one is taken as a file
  // name and ignored.
  EXPECT_EQ(program->findByPath("Strings\\Solo\\x.wav"), solo);
  // A component without a matching child gives null and not the deepest node reached so far.
  EXPECT_EQ(program->findByPath("Default/Strings/Woodwinds/"), nullptr);
  EXPECT_EQ(strings->findByPath("Other/Solo/"), nullptr);
  EXPECT_EQ(strings->findByPath("Strings/Solo/"), solo);

  // The second argument carries the flag down to all levels below. The next flag is set with false
  // and stays on the program alone.
  program->setHidden(true, true);
  EXPECT_TRUE(solo->isHidden());
  program->setNodeFlag2(true, false);
  EXPECT_TRUE(program->nodeFlag2());
  EXPECT_FALSE(strings->nodeFlag2());
  program->setFirstKeySwitch(24);
  EXPECT_EQ(solo->getFirstKeySwitch(), 24);

  EXPECT_FALSE(program->hasPositiveSendLevel());
  // The send level is set on a zone two levels down, so the query has to search the subtree and
  // not just the program's own zones.
  deep->setSendLevel(1, 0.2f);
  EXPECT_TRUE(program->hasPositiveSendLevel());
  EXPECT_FALSE(program->hasNegativeOutput());
  mid->output = -1;
  EXPECT_TRUE(program->hasNegativeOutput());
  EXPECT_EQ(program->sampleSize(true), 0);
}

}  // namespace
