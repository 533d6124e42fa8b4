// Walking a tree: the iterator's options in both directions, the whole-tree operations and the
// lookups by object, id, index and path.
#include "framework/editing/GTreeIterator.h"

#include "tests/framework/editing/TreeTestSupport.h"

using namespace tree_test;

namespace {

// Root
//   A (expanded)
//     A1
//       A1x
//     A2
//   B
//     B1
//   C
class GTreeIteratorWalks : public ::testing::Test {
 protected:
  // A1 and B stay collapsed, so A1x and B1 are the entries that a walk through expanded folders
  // must miss. The leaves lose kMayHaveSubEntries, which leaves Root, A, A1 and B as the folders.
  void SetUp() override {
    a = tree.addNamedEntry(tree.getRoot(), "A", -1);
    b = tree.addNamedEntry(tree.getRoot(), "B", -1);
    c = tree.addNamedEntry(tree.getRoot(), "C", -1);
    a1 = tree.addNamedEntry(a, "A1", -1);
    a1x = tree.addNamedEntry(a1, "A1x", -1);
    a2 = tree.addNamedEntry(a, "A2", -1);
    b1 = tree.addNamedEntry(b, "B1", -1);
    for (GTreeEntry* leaf : {a1x, a2, b1, c}) leaf->setFlag(GTreeEntry::kMayHaveSubEntries, false);
    tree.setExpanded(tree.getRoot(), true);
    tree.setExpanded(a, true);
  }

  // next() and previous() hand out the current entry and then step, so a backward walk has to be
  // placed on the last entry first. A null return ends the loop.
  Names walked(GTreeIterator it, bool backwards = false) {
    Names out;
    if (backwards) it.last();
    while (GTreeEntry* entry = backwards ? it.previous() : it.next()) out.emplace_back(tree.getEntryName(entry));
    return out;
  }


 public:
  // These members are public because the tests form pointers such as &GTreeIteratorWalks::b1. Each
  // test is a derived class, and C++ does not let it form such a pointer to a protected member
  // through the base's name.
  GTree tree{"Root", nullptr, 0};
  GTreeEntry *a = nullptr, *b = nullptr, *c = nullptr, *a1 = nullptr, *a1x = nullptr, *a2 = nullptr, *b1 = nullptr;
};

}  // namespace

// In this table 0x8 descends below the first level, 0x10 stops at collapsed folders and 0x2 keeps
// folders only. 0x1A therefore gives Root, A, A1 and B: A2 and C are leaves, and A1x lies below
// the collapsed A1.
TEST_F(GTreeIteratorWalks, OptionsChooseWhatIsVisitedInBothDirections) {
  struct Case {
    uint32_t options;
    // With a start entry the walk covers what lies below it, not the entry itself: from A, 0x0
    // gives A1 and A2, and 0x8 puts A1x between them.
    bool fromA;
    Names forward;
  } cases[] = {
      {0x9, false, {"Root", "A", "A1", "A1x", "A2", "B", "B1", "C"}},
      {0x18, false, {"Root", "A", "A1", "A2", "B", "C"}},
      {0x1A, false, {"Root", "A", "A1", "B"}},
      {0x0, false, {"Root"}},
      {0x8, true, {"A1", "A1x", "A2"}},
      {0x0, true, {"A1", "A2"}},
      {0x4, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "options " << c.options << (c.fromA ? " from A" : ""));
    GTreeIterator forward = c.fromA ? GTreeIterator(tree, a, c.options) : GTreeIterator(tree, c.options);
    EXPECT_EQ(walked(forward), c.forward);
    GTreeIterator backward = c.fromA ? GTreeIterator(tree, a, c.options) : GTreeIterator(tree, c.options);
    Names reversed(c.forward.rbegin(), c.forward.rend());
    EXPECT_EQ(walked(backward, true), reversed);
  }
  EXPECT_TRUE(GTreeIterator(tree, c, 0x8).isDone()) << "a start without sub-entries visits nothing";
}

TEST_F(GTreeIteratorWalks, DepthCountsTheAncestorsOnTheWay) {
  GTreeIterator it(tree, 0x9);
  std::vector<int32_t> depths;
  while (!it.isDone()) {
    depths.push_back(it.getDepth());
    EXPECT_EQ(it.getDepth(), it.getCurrent()->getDepth());
    it.next();
  }
  EXPECT_EQ(depths, (std::vector<int32_t>{0, 1, 2, 3, 2, 1, 2, 1}));
}

// Collapsing the root too would hide the whole tree from a walk with 0x18; as it stays open, Root,
// A, B and C are still counted.
TEST_F(GTreeIteratorWalks, CollapsingEverythingKeepsTheRootExpanded) {
  EXPECT_TRUE(tree.expandAll(true));
  for (GTreeEntry* folder : {a, a1, b}) EXPECT_TRUE(folder->isExpanded());
  EXPECT_TRUE(tree.expandAll(false));
  EXPECT_TRUE(tree.getRoot()->isExpanded());
  for (GTreeEntry* folder : {a, a1, b}) EXPECT_FALSE(folder->isExpanded());
  EXPECT_EQ(tree.countEntries(0x18), 4) << "the root and its direct sub-entries";
}

// An index is the position in a walk with the same options. B1 is number 6 under 0x8 but has none
// under 0x18, where the collapsed B hides it. getEntryAt must lead back to the same entry.
TEST_F(GTreeIteratorWalks, IndexesFollowTheWalkAndCollapsedEntriesHaveNone) {
  struct Case {
    GTreeEntry* GTreeIteratorWalks::*entry;
    uint32_t options;
    int32_t index;
  } cases[] = {
      {&GTreeIteratorWalks::b1, 0x18, -1}, {&GTreeIteratorWalks::b1, 0x8, 6}, {&GTreeIteratorWalks::a1x, 0x18, -1}, {&GTreeIteratorWalks::a2, 0x18, 3}, {&GTreeIteratorWalks::c, 0x9, 7},
  };
  for (const Case& c : cases) {
    GTreeEntry* entry = this->*c.entry;
    SCOPED_TRACE(tree.getEntryName(entry));
    EXPECT_EQ(tree.getEntryIndex(entry, c.options), c.index);
    if (c.index >= 0) {
      EXPECT_EQ(tree.getEntryAt(c.index, c.options), entry);
    }
  }
  // Eight entries have the indexes 0 to 7, so 8 is one past the end.
  EXPECT_EQ(tree.getEntryAt(8, 0x9), nullptr);
  EXPECT_EQ(tree.countEntries(0x9), 8);
}

TEST_F(GTreeIteratorWalks, PathsNeedTheRootsNameAndJoinDisplayNames) {
  // This second "B" comes before the top-level one in a depth-first walk. "Root/B/B1" must still
  // go through the B directly below the root.
  tree.addNamedEntry(a1, "B", -1);
  struct Case {
    const char* path;
    GTreeEntry* GTreeIteratorWalks::*start;
    GTreeEntry* GTreeIteratorWalks::*expected;
  } cases[] = {
      {"Root/A/A1", nullptr, &GTreeIteratorWalks::a1}, {"Root", nullptr, nullptr}, {"Other/A/A1", nullptr, nullptr},
      {"Root/A/Z", nullptr, nullptr},     {"A1/A1x", &GTreeIteratorWalks::a, &GTreeIteratorWalks::a1x}, {"", nullptr, nullptr},
      {"Root/B/B1", nullptr, &GTreeIteratorWalks::b1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Without a start the path begins with the root's name. With one it is relative and leaves out
    // the start's own name, as in "A1/A1x" from A.
    GTreeEntry* start = c.start ? this->*c.start : nullptr;
    GTreeEntry* found = tree.findEntryByPath(c.path, '/', start, false);
    GTreeEntry* expected = c.expected ? this->*c.expected : nullptr;
    // A null member pointer means that nothing is found, and the root is no member of the test
    // class, so its expectation is set here.
    if (std::string(c.path) == "Root") expected = tree.getRoot();
    EXPECT_EQ(found, expected);
  }
  CmStr path;
  EXPECT_TRUE(tree.getEntryPath(a1x, path, '/', nullptr));
  EXPECT_STREQ(path.text(), "Root/A/A1/A1x");
  EXPECT_TRUE(tree.getEntryPath(a1x, path, ':', a));
  EXPECT_STREQ(path.text(), "A1:A1x");
  EXPECT_EQ(tree.findEntryByPath(path.text(), ':', a, true), a1x);
}

TEST(GTreeIterator, PathLookupOfRootABNeedsTheRootNamedRoot) {
  for (const char* rootName : {"Root", "Top"}) {
    GTree tree(rootName, nullptr, 0);
    GTreeEntry* a = tree.addNamedEntry(tree.getRoot(), "A", -1);
    GTreeEntry* b = tree.addNamedEntry(a, "B", -1);
    EXPECT_EQ(tree.findEntryByPath("Root/A/B", '/', nullptr, false), std::string(rootName) == "Root" ? b : nullptr);
  }
}

TEST(GTreeIterator, DataSearchesVisitDataEntriesAndLoadingWalksWhatItLoads) {
  GTree tree("Root", nullptr, GTree::kSharesData);
  CmRef<TextInformer> informer(new TextInformer(&tree));
  informer->children = {{"X", {"X1", "X2"}}, {"X1", {"X1a"}}};
  CmRef<CmString> folder(new CmString("X"));
  GTreeEntry* x = tree.addEntry(tree.getRoot(), folder.get(), nullptr, -1);
  tree.addNamedEntry(tree.getRoot(), "plain", -1);
  // X1 appears only once X is loaded, and X1a only once X1 is, so the walk has to reach entries it
  // has just added. Root, X, X1, X1a, X2 and "plain" make six; Root and "plain" carry no data
  // object, which leaves four.
  tree.loadAll();
  EXPECT_EQ(tree.countEntries(GTreeIterator::kAllEntries), 6);
  EXPECT_EQ(tree.countEntries(GTreeIterator::kDataEntries), 4);
  CmString probe("X1a");
  GTreeEntry* found = tree.findEntry(&probe);
  ASSERT_NE(found, nullptr);
  // findEntry compares by equality, findEntryForData by identity, so the probe with the same text
  // satisfies only the first.
  EXPECT_EQ(tree.findEntryForData(&probe), nullptr) << "another object with an equal text";
  EXPECT_EQ(tree.findEntryForData(found->getDataObject()), found);
  EXPECT_EQ(tree.findEntryById(found->getId()), found);
  EXPECT_TRUE(tree.containsObject(&probe));
  // Entries without data are not counted here: X is 0, X1 is 1 and X1a is 2.
  EXPECT_EQ(tree.getObjectIndex(found->getDataObject(), GTreeIterator::kDataEntries), 2);
  CmString x1("X1");
  EXPECT_EQ(informer->findAncestorObject(&probe, "CmString"), tree.findEntry(&x1)->getDataObject());
  EXPECT_EQ(tree.findParentEntry(&probe), tree.findEntry(&x1));

  tree.unloadAll();
  EXPECT_EQ(x->countSubEntries(), 0);
  EXPECT_FALSE(x->isLoaded());
  EXPECT_EQ(tree.countEntries(GTreeIterator::kAllEntries), 3);
}

TEST(GTreeIterator, SortingEverythingTakesTheRootsKey) {
  GTree tree("Root", nullptr, GTree::kSortedTree);
  GTreeEntry* a = tree.addNamedEntry(tree.getRoot(), "a", -1);
  GTreeEntry* b = tree.addNamedEntry(tree.getRoot(), "b", -1);
  addNamed(tree, a, {"x", "y", "z"});
  tree.getRoot()->setSortKey(-1);
  tree.sortAll();
  EXPECT_EQ(namesBelow(tree, tree.getRoot()), (Names{"b", "a"}));
  EXPECT_EQ(namesBelow(tree, a), (Names{"z", "y", "x"}));
  // The key also reaches folders that have nothing to sort.
  EXPECT_EQ(b->getSortKey(), -1);
}

TEST_F(GTreeIteratorWalks, CollectingEntriesFillsOwningAndPlainContainersAlike) {
  struct Folders : GTreeEntryPredicate {
    bool test(GTreeEntry* entry) override { return entry->hasSubEntries(); }
  } folders;
  // An owning container releases its entries when it goes away at the end of each round.
  // collectEntries must therefore add references for it, or the tree would lose its own.
  for (uint16_t mode : {uint16_t{kCmNotOwned}, uint16_t{kCmOwned}, uint16_t{kCmShared}}) {
    SCOPED_TRACE(mode);
    CmLinkedList found;
    found.setOwnership(mode);
    EXPECT_TRUE(tree.collectEntries(folders, found));
    Names names;
    for (int32_t i = 0; i < found.count(); ++i) names.emplace_back(tree.getEntryName(static_cast<GTreeEntry*>(found.at(i))));
    EXPECT_EQ(names, (Names{"Root", "A", "A1", "B"}));
  }
  EXPECT_EQ(a->getRefCount(), 1) << "every container gave back what it held";
}
