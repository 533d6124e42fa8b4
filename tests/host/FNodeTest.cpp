// Trees of named nodes: the sibling naming rule, paths, translated lookups, the attribute form,
// repairing duplicate names, node-path records; and the device tree that holds the studio.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/CmArray.h"
#include "framework/core/FAttributes.h"
#include "framework/persistence/FXmlArchive.h"
#include "host/FNode.h"
#include "host/PDeviceNode.h"
#include "host/PDeviceTree.h"
#include "tests/framework/ui/graphics/LanguageStub.h"

namespace {

// The parent takes over the new node's reference, so the returned pointer is borrowed and lasts
// only as long as the tree holds the node. The name may come back numbered if a sibling already
// has it.
FNode* addNamed(FNode& parent, const char* name) {
  auto* child = new FNode(name, nullptr);
  EXPECT_TRUE(parent.addChild(child));
  return child;
}

std::vector<std::string> childNames(const FNode& node) {
  std::vector<std::string> names;
  for (int32_t i = 0; i < node.countChildren(); ++i) names.push_back(node.getChild(i)->getName().text());
  return names;
}

// Counts the nodes alive, so a test can see that releasing a tree releases what hung below it.
struct CountedNode : FNode {
  // The counter is held by reference and must outlive every node, so tests declare it outside the
  // block that holds the tree.
  explicit CountedNode(const char* name, int& alive) : FNode(name, nullptr), alive(alive) { ++alive; }
  ~CountedNode() override { --alive; }
  int& alive;
};

TEST(FNodeNaming, AddingBesideTakenNamesNumbersTheNewNodeAndAddingItAgainChangesNothing) {
  FNode root;
  addNamed(root, "Input");
  addNamed(root, "Input 2");
  // Both "Input" and "Input 2" are taken, so the first free number is 3.
  FNode* third = addNamed(root, "Input");
  EXPECT_STREQ(third->getName().text(), "Input 3");
  EXPECT_EQ(third->getParent(), &root);

  // Adding a present child reports success but neither lists it twice nor renames it for clashing
  // with itself.
  EXPECT_TRUE(root.addChild(third));
  EXPECT_EQ(root.countChildren(), 3);
  EXPECT_STREQ(third->getName().text(), "Input 3");
  EXPECT_EQ(root.getChildIndex(third), 2);
}

TEST(FNodeNaming, EmptyNameIsKeptWithoutParentAndTakenWithOne) {
  FNode alone("Solo", nullptr);
  alone.setName("");
  EXPECT_STREQ(alone.getName().text(), "Solo");
  // Null and the empty string differ for a node without a parent: "" is ignored, while null clears
  // the name.
  alone.setName(nullptr);
  EXPECT_STREQ(alone.getName().text(), "");

  FNode root;
  FNode* child = addNamed(root, "Pad");
  child->setName("");
  EXPECT_STREQ(child->getName().text(), "");
}

TEST(FNodeNaming, ConstructorWithParentNamesAgainstTheParentsChildren) {
  FNode root;
  addNamed(root, "Keys");
  // Passing a parent sets the name against its children but does not insert the node, so `late`
  // may live on the stack without the root ever releasing it.
  FNode late("Keys", &root);
  EXPECT_STREQ(late.getName().text(), "Keys 2");
  EXPECT_EQ(root.countChildren(), 1);  // not yet one of them
}

TEST(FNodePaths, ChildOfRootHasItsBareNameAndIsFoundByPath) {
  FNode root("Root", nullptr);
  FNode* keys = addNamed(root, "Keys");
  FNode* low = addNamed(*keys, "Low");
  CmStr path;
  keys->getPath(path, nullptr);
  EXPECT_STREQ(path.text(), "Keys");
  low->getPath(path, nullptr);
  EXPECT_STREQ(path.text(), "Keys\\Low");
  // With a start node given, the path begins below that node; with null it begins below the root,
  // whose own name never appears.
  low->getPath(path, keys);
  EXPECT_STREQ(path.text(), "Low");
  root.getPath(path, nullptr);
  EXPECT_STREQ(path.text(), "");

  EXPECT_EQ(root.findByPath("Keys", false), keys);
  EXPECT_EQ(root.findByPath("Keys\\Low", false), low);
  EXPECT_EQ(root.findByPath("Keys\\High", false), nullptr);
  // The flag decides what an empty path means: the node itself when true, nothing when false. A
  // null path counts as empty.
  EXPECT_EQ(root.findByPath("", true), &root);
  EXPECT_EQ(root.findByPath("", false), nullptr);
  EXPECT_EQ(root.findByPath(nullptr, true), &root);
}

TEST(FNodePaths, ChildStoredUnderATranslationKeyIsFoundUnderKeyAndShownText) {
  graphics_test::LanguageStub table(ITranslator::kEnglish, ITranslator::kEnglish);
  table.texts = {{"Device Root", "Geraete"}};
  FNode root;
  FNode* child = addNamed(root, "Device Root");
  // The node stores the key "Device Root" and the stub shows it as "Geraete". findChild and
  // findByPath accept the shown text as well, whereas findChildExact compares with the stored name
  // alone.
  EXPECT_EQ(root.findChild("Device Root"), child);
  EXPECT_EQ(root.findChild("Geraete"), child);
  EXPECT_EQ(root.findChildExact("Geraete"), nullptr);
  EXPECT_EQ(root.findByPath("Geraete", false), child);
}

TEST(FNodeChildren, RemoveGivesTheReferenceBackAndRemoveAllReleases) {
  int alive = 0;
  {
    FNode root;
    auto* a = new CountedNode("A", alive);
    auto* b = new CountedNode("B", alive);
    root.addChild(a);
    // Index 0 puts B in front of A, although A was added first.
    root.insertChild(b, 0);
    EXPECT_EQ(childNames(root), (std::vector<std::string>{"B", "A"}));
    EXPECT_TRUE(root.removeChild(a));
    EXPECT_EQ(a->getParent(), nullptr);
    EXPECT_FALSE(root.removeChild(a));
    EXPECT_EQ(alive, 2);
    // After removal the reference belongs to the caller, so A stays alive until this release. B is
    // still in the tree and goes with the root at the end of the block.
    a->release();
    EXPECT_EQ(alive, 1);
  }
  EXPECT_EQ(alive, 0);
}

TEST(FNodeChildren, CollectNodesPutsDescendantsBeforeEachChild) {
  FNode root("R", nullptr);
  FNode* a = addNamed(root, "A");
  FNode* a1 = addNamed(*a, "A1");
  FNode* b = addNamed(root, "B");
  CmArray flat(0, 10);
  root.collectNodes(flat, false, true);
  EXPECT_EQ(flat.count(), 3);
  CmArray deep(0, 10);
  root.collectNodes(deep, true, false);
  ASSERT_EQ(deep.count(), 3);
  // A1 comes before its parent A, and the root itself is not in the list.
  EXPECT_EQ(deep.at(0), a1);
  EXPECT_EQ(deep.at(1), a);
  EXPECT_EQ(deep.at(2), b);
}

TEST(FNodeChildren, CloneKeepsNameAndParentAndHasNoChildren) {
  FNode root;
  FNode* child = addNamed(root, "Bass");
  addNamed(*child, "Layer");
  CmRef<FNode> copy(static_cast<FNode*>(child->clone()));
  EXPECT_STREQ(copy->getName().text(), "Bass");
  // The copy points to the same parent without being among its children, so it has to be released
  // on its own; here the CmRef does that.
  EXPECT_EQ(copy->getParent(), &root);
  EXPECT_EQ(copy->countChildren(), 0);
  EXPECT_EQ(child->countChildren(), 1);
}

TEST(FNodeAttributes, TreeRoundTripsThroughItsDocumentAndDuplicateStoredNamesAreNumbered) {
  FNode root("Top", nullptr);
  FNode* bass = addNamed(root, "Bass");
  addNamed(*bass, "Sub");
  addNamed(root, "Lead");
  ASSERT_TRUE(FXmlArchive::storeObjectToXmlFile("Node Tree", "NodeTree", root, false));

  FNode back;
  ASSERT_TRUE(FXmlArchive::restoreObjectFromXmlFile("Node Tree", "NodeTree", back));
  EXPECT_STREQ(back.getName().text(), "Top");
  ASSERT_EQ(childNames(back), (std::vector<std::string>{"Bass", "Lead"}));
  EXPECT_EQ(childNames(*back.getChild(0)), (std::vector<std::string>{"Sub"}));
  EXPECT_EQ(back.getChild(0)->getParent(), &back);
  // Restoring builds new nodes instead of finding the stored ones again.
  EXPECT_NE(back.getChild(0), bass);

  FAttributes twins;
  twins.appendObjectToList("Children", new FNode("Bass", nullptr), true);
  twins.appendObjectToList("Children", new FNode("Bass", nullptr), true);
  FNode loaded;
  // Names are made distinct while loading: the first "Bass" is kept and the second becomes "Bass
  // 2".
  loaded.loadAttributes(twins);
  EXPECT_EQ(childNames(loaded), (std::vector<std::string>{"Bass", "Bass 2"}));
}

TEST(FNodeAttributes, MakeChildNamesUniqueRenamesFromTheLetterStem) {
  struct Case {
    const char* name;
    const char* renamed;
  };
  // The new name is built from the stem without its number. For two "Pad 2" the stem "Pad" is free
  // and is used as it is; for two "Bass" the stem is taken, so the second gets "Bass 2".
  for (const Case& c : {Case{"Pad 2", "Pad"}, Case{"Bass", "Bass 2"}}) {
    SCOPED_TRACE(c.name);
    FNode parent;
    addNamed(parent, c.name);
    // A loaded node writes its own name directly, so a sibling can end up sharing it.
    FAttributes single;
    single.setString("IDString", c.name);
    auto* b = new FNode;
    // Added while still unnamed, so the naming rule sees no clash; loading the attributes
    // afterwards creates the duplicate.
    parent.addChild(b);
    b->loadAttributes(single);
    ASSERT_EQ(childNames(parent), (std::vector<std::string>{c.name, c.name}));
    // False means that something had to be renamed; the second call finds nothing to change and
    // returns true.
    EXPECT_FALSE(parent.makeChildNamesUnique());
    EXPECT_EQ(childNames(parent), (std::vector<std::string>{c.name, c.renamed}));
    EXPECT_TRUE(parent.makeChildNamesUnique());
  }
}

TEST(FNodeID, RecordsWrittenLittleEndianReadBackAndLeaveTheStreamLittleEndian) {
  FNodeID id;
  id.byteOrder = 0;
  id.appendComponent("Studio");
  id.appendComponent("Keys");
  id.appendComponent("Port 1");
  FNodeID reading(id);
  // Sets the wrong byte order on purpose. getPath must still read the records, and it leaves
  // byteOrder at 0, the order they were written in.
  reading.byteOrder = 1;  // as a new node id would read
  CmStr path;
  ASSERT_TRUE(reading.getPath(path, true));
  EXPECT_STREQ(path.text(), "Studio\\Keys\\Port 1");
  EXPECT_EQ(reading.byteOrder, 0);
  CmStr inner;
  // With false the first component is left out of the path.
  ASSERT_TRUE(reading.getPath(inner, false));
  EXPECT_STREQ(inner.text(), "Keys\\Port 1");

  FNodeID big;
  EXPECT_EQ(big.byteOrder, 1);
  big.appendComponent("A");
  EXPECT_TRUE(big.equals(FNodeID(big)));
  EXPECT_FALSE(big.equals(id));

  FNodeID junk;
  // A bare number is not a component record, so getPath has to refuse it.
  junk.writeUInt32(0x12345678);
  EXPECT_FALSE(junk.getPath(path, true));
}

TEST(PDeviceTree, NewRootIsDeviceRootShownTranslatedAndReleasingTheTreeReleasesItsNodes) {
  graphics_test::LanguageStub table(ITranslator::kEnglish, ITranslator::kEnglish);
  table.texts = {{"Device Root", "All Devices"}};
  int alive = 0;
  {
    CmRef<PDeviceTree> tree(new PDeviceTree);
    auto* root = static_cast<PDeviceNode*>(tree->getRoot());
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->getName().text(), "Device Root");
    EXPECT_EQ(root->getParent(), nullptr);
    EXPECT_EQ(root->countChildren(), 0);
    // getName gives the stored key, while getDeviceName gives its translation.
    EXPECT_STREQ(root->getDeviceName(), "All Devices");

    auto* device = new CountedNode("Synth", alive);
    root->addChild(device);
    device->addChild(new CountedNode("Channel", alive));
    CmRef<PDeviceTree> copy(static_cast<PDeviceTree*>(tree->clone()));
    // The clone shares the root node instead of copying the tree, so the count stays at 2. Both
    // trees hold the root, and its nodes go once the last of them is released at the end of the
    // block.
    EXPECT_EQ(copy->getRoot(), root);
    EXPECT_EQ(alive, 2);
  }
  EXPECT_EQ(alive, 0);
}

}  // namespace
