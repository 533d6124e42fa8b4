// The tree model: ids, insertion and its failures, order and sorting, lazy loading, refused
// edits, and both stored forms with their older record versions and damaged counts.
#include "framework/editing/GTree.h"

#include <algorithm>
#include <cstdio>

#include "framework/core/CmIList.h"
#include "framework/core/FStream.h"
#include "tests/framework/editing/TreeTestSupport.h"

using namespace tree_test;

namespace {

enum class StoredForm { Archive, Attributes };

// A tree read back from the given form into a fresh tree; null when reading failed.
CmRef<GTree> storedAndRead(const GTree& tree, StoredForm form) {
  // The CmRef built here takes over the reference that comes with the object just read. A failed
  // read is reported through the error check and passed on as null, so callers test the result
  // before using it.
  if (form == StoredForm::Archive) {
    int32_t error = 0;
    CmObject* read = unarchived(archived(tree), "GTree", &error);
    EXPECT_EQ(error, 0);
    return CmRef<GTree>(static_cast<GTree*>(read));
  }
  CmRef<FAttributes> set = throughXml(tree);
  CmRef<GTree> read(new GTree);
  if (!read->loadAttributes(*set)) return CmRef<GTree>();
  return read;
}

const char* formName(StoredForm form) { return form == StoredForm::Archive ? "archive" : "attributes"; }

}  // namespace

// The root has id 0 and does not use up a number, so the first three entries get 1 to 3. The
// counter has to survive storing: if it began again at 1 after reading, the new "d" would share
// its id with "a" instead of getting 4.
TEST(GTree, IdsCountFromOneAndGoOnAfterStoringAndReading) {
  for (StoredForm form : {StoredForm::Archive, StoredForm::Attributes}) {
    SCOPED_TRACE(formName(form));
    GTree tree("Root", nullptr, 0);
    std::vector<GTreeEntry*> made = addNamed(tree, tree.getRoot(), {"a", "b", "c"});
    EXPECT_EQ(tree.getRoot()->getId(), 0);
    EXPECT_EQ((std::vector<int32_t>{made[0]->getId(), made[1]->getId(), made[2]->getId()}),
              (std::vector<int32_t>{1, 2, 3}));
    EXPECT_TRUE(tree.isModified());
    CmRef<GTree> read = storedAndRead(tree, form);
    ASSERT_TRUE(read);
    EXPECT_FALSE(tree.isModified()) << "storing clears the modified bit";
    EXPECT_FALSE(read->isModified());
    EXPECT_EQ(namesBelow(*read, read->getRoot()), (Names{"a", "b", "c"}));
    // Parent links are set up again on reading. The root's parent is the tree object itself, while
    // an entry below it has another entry as its parent.
    EXPECT_EQ(read->getRoot()->getParent(), read.get());
    EXPECT_EQ(read->getRoot()->getFirstSubEntry()->getParent(), read->getRoot());
    EXPECT_EQ(read->addNamedEntry(read->getRoot(), "d", -1)->getId(), 4);
  }
}

// With one entry in the list the valid positions are 0 and 1, so 2 is refused. The id is handed
// out before the position is checked: "a" has 1, the failed entry takes 2 and "b" gets 3.
TEST(GTree, AddingPastTheEndFailsReleasesTheEntryAndUsesUpItsId) {
  GTree tree(nullptr, nullptr, GTree::kSharesData);
  addNamed(tree, tree.getRoot(), {"a"});
  // Adding "a" has set the modified bit. It is cleared here so that the later check speaks for the
  // failed call alone.
  tree.setModified(false);
  CmRef<CmString> data(new CmString("x"));
  EXPECT_EQ(tree.addEntry(tree.getRoot(), data.get(), nullptr, 2), nullptr);
  EXPECT_EQ(data->getRefCount(), 1) << "the failed entry gave back its reference on the data object";
  EXPECT_FALSE(tree.isModified());
  EXPECT_EQ(tree.getRoot()->countSubEntries(), 1);
  EXPECT_EQ(tree.addNamedEntry(tree.getRoot(), "b", 1)->getId(), 3);
  EXPECT_EQ(namesBelow(tree, tree.getRoot()), (Names{"a", "b"}));
}

TEST(GTree, SortedFoldersOrderByNameAndKeyWithFoldersLast) {
  struct Case {
    // Keys 0 and 1 both sort names upwards and -1 sorts them downwards. The key turns the names
    // only, while folders stay behind the other entries: with key 1, the plain b and d come before
    // the folders a and c.
    int16_t key;
    std::vector<std::pair<const char*, bool>> added;  // name, may have sub-entries
    Names expected;
  } cases[] = {
      {0, {{"b", false}, {"a", false}, {"c", false}}, {"a", "b", "c"}},
      {-1, {{"b", false}, {"a", false}, {"c", false}}, {"c", "b", "a"}},
      {0, {{"b", false}, {"a", true}, {"c", false}}, {"b", "c", "a"}},
      {-1, {{"b", false}, {"a", true}, {"c", false}}, {"c", "b", "a"}},
      {1, {{"a", true}, {"b", false}, {"c", true}, {"d", false}}, {"b", "d", "a", "c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "key " << c.key << ", first " << c.added[0].first);
    GTree tree(nullptr, nullptr, GTree::kSortedTree);
    ASSERT_TRUE(tree.getRoot()->hasFlag(GTreeEntry::kSorted));
    tree.getRoot()->setSortKey(c.key);
    for (const auto& [name, folder] : c.added) {
      // The entry is built by hand because the folder flag takes part in the order. It has to be
      // set before insertEntry looks for the place, which addNamedEntry would not allow.
      auto* entry = new GTreeEntry(&tree, name, nullptr, nullptr);
      entry->setFlag(GTreeEntry::kMayHaveSubEntries, folder);
      ASSERT_TRUE(tree.insertEntry(tree.getRoot(), entry, -1));
      EXPECT_EQ(entry->getParent(), tree.getRoot());
    }
    EXPECT_EQ(namesBelow(tree, tree.getRoot()), c.expected);
  }
}

TEST(GTree, QuicksortAndOrderedInsertionGiveTheSameOrderOfDistinctNames) {
  // The two counts lie on either side of the limit at which sorting changes its method, so both
  // methods have to pass the same expectation.
  for (int32_t count : {GTree::kInsertionSortLimit, GTree::kInsertionSortLimit + 1}) {
    for (int16_t key : {int16_t{1}, int16_t{-1}}) {
      SCOPED_TRACE(testing::Message() << count << " entries, key " << key);
      GTree tree(nullptr, nullptr, 0);
      Names names;
      for (int32_t i = 0; i < count; ++i) {
        char name[16];
        // Multiplying by 17 scatters the names without repeating one, provided count is no
        // multiple of 17; with 20 entries the numbers would run 0, 17, 14, 11 and so on. Check
        // this when the limit changes. Three digits keep text order equal to number order up to
        // 1000 entries.
        std::snprintf(name, sizeof name, "n%03d", (i * 17) % count);
        names.emplace_back(name);
      }
      addNamed(tree, tree.getRoot(), names);
      // The tree has no sort flag, so the entries still stand in the order they were added. Flag
      // and key must both be set before the call that sorts.
      tree.getRoot()->setSorted(true);
      tree.getRoot()->setSortKey(key);
      tree.getRoot()->sortSubEntries(&tree);
      Names expected = names;
      std::sort(expected.begin(), expected.end());
      if (key < 0) std::reverse(expected.begin(), expected.end());
      EXPECT_EQ(namesBelow(tree, tree.getRoot()), expected);
      // Sorting rearranges the list but must leave it the owner of its entries, or they would no
      // longer be released with it. The row count reads as unknown afterwards and has to be worked
      // out anew.
      EXPECT_EQ(tree.getRoot()->getSubEntries()->getOwnership(), kCmOwned);
      EXPECT_EQ(tree.getRoot()->getVisibleRows(), GTreeEntry::kUnknownRows);
    }
  }
}

TEST(GTree, ReversingAndResortingKeepTheListWhole) {
  GTree tree(nullptr, nullptr, GTree::kSortedTree);
  // addNamed returns the entries in the order of the names given, not in their sorted places, so
  // made[0] is "b" wherever the list puts it.
  std::vector<GTreeEntry*> made = addNamed(tree, tree.getRoot(), {"b", "d", "a", "c"});
  EXPECT_EQ(namesBelow(tree, tree.getRoot()), (Names{"a", "b", "c", "d"}));
  tree.getRoot()->reverseOrder();
  EXPECT_EQ(tree.getRoot()->getSortKey(), 0);
  EXPECT_EQ(namesBelow(tree, tree.getRoot()), (Names{"d", "c", "b", "a"}));
  // resort moves the one entry it is given and leaves the others alone. The reversed d, c, a stay
  // unsorted, and "e", greater than each of them, ends up behind the last.
  tree.getRoot()->setSortKey(1);
  made[0]->setName("e");  // "b" becomes "e"
  tree.getRoot()->resort(&tree, made[0]);
  EXPECT_EQ(namesBelow(tree, tree.getRoot()), (Names{"d", "c", "a", "e"}));
  EXPECT_EQ(tree.getRoot()->countSubEntries(), 4);
}

TEST(GTree, AnInformerWithoutChildrenMarksTheEntryLoadedOnce) {
  GTree tree("Root", nullptr, GTree::kSharesData);
  CmRef<TextInformer> informer(new TextInformer(&tree));
  // The informer first claims that X has children and then delivers none. The entry must count as
  // loaded all the same, or each later call would ask again; childQueries stays at 1 through two
  // loads, a test for sub-entries and an attempt to expand.
  informer->answerEmpty = true;
  informer->children["X"] = {};
  CmRef<CmString> folder(new CmString("X"));
  GTreeEntry* entry = tree.addEntry(tree.getRoot(), folder.get(), nullptr, -1);
  ASSERT_NE(entry, nullptr);
  EXPECT_TRUE(entry->hasFlag(GTreeEntry::kMayHaveSubEntries)) << "the informer says X has children";
  EXPECT_TRUE(tree.loadSubEntries(entry));
  EXPECT_TRUE(entry->isLoaded());
  EXPECT_TRUE(tree.loadSubEntries(entry));
  EXPECT_FALSE(tree.hasSubEntries(entry, false));
  // An entry with nothing below it cannot be expanded, even though it was added as a folder.
  EXPECT_FALSE(tree.setExpanded(entry, true));
  EXPECT_EQ(informer->childQueries, 1);
}

TEST(GTree, LoadingAddsOneEntryPerChildInTheInformersOrderWhenItSaysSo) {
  struct Case {
    uint32_t treeFlags;
    // With hint 0 the tree's own sorting applies. Hint 2 keeps the informer's order and the sorted
    // flag as well. Hint 1 gives the opposite of the tree's setting: a sorted tree takes c, a, b
    // as they come and drops the flag, an unsorted one sorts them to a, b, c and sets it.
    int32_t hint;
    Names expected;
    bool sortedAfter;
  } cases[] = {
      {GTree::kSharesData | GTree::kSortedTree, 0, {"a", "b", "c"}, true},
      {GTree::kSharesData | GTree::kSortedTree, 2, {"c", "a", "b"}, true},
      {GTree::kSharesData | GTree::kSortedTree, 1, {"c", "a", "b"}, false},
      {GTree::kSharesData, 1, {"a", "b", "c"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "flags " << c.treeFlags << " hint " << c.hint);
    GTree tree(nullptr, nullptr, c.treeFlags);
    CmRef<TextInformer> informer(new TextInformer(&tree));
    informer->children["X"] = {"c", "a", "b"};
    informer->givenHint = c.hint;
    CmRef<CmString> folder(new CmString("X"));
    GTreeEntry* entry = tree.addEntry(tree.getRoot(), folder.get(), nullptr, -1);
    ASSERT_TRUE(tree.setExpanded(entry, true));
    EXPECT_EQ(namesBelow(tree, entry), c.expected);
    EXPECT_EQ(entry->hasFlag(GTreeEntry::kSorted), c.sortedAfter);
    // The informer has no children listed for "a", "b" or "c", so the loaded entries are not
    // marked as possible folders.
    EXPECT_FALSE(entry->getFirstSubEntry()->hasFlag(GTreeEntry::kMayHaveSubEntries));
  }
}

TEST(GTree, RefusedRemovalsChangeNothing) {
  GTree tree("Root", nullptr, 0);
  std::vector<GTreeEntry*> top = addNamed(tree, tree.getRoot(), {"a", "b"});
  std::vector<GTreeEntry*> below = addNamed(tree, top[0], {"a1"});
  tree.setModified(false);
  EXPECT_FALSE(tree.removeEntry(tree.getRoot()));
  // The entries have different parents, which is enough to refuse the whole list. top[1] stands
  // first in both refused lists, so a removal that checked entries one at a time would already
  // have taken it.
  CmLinkedList twoParents;
  twoParents.append(top[1]);
  twoParents.append(below[0]);
  EXPECT_FALSE(tree.removeEntries(twoParents));
  CmLinkedList withRoot;
  withRoot.append(top[1]);
  withRoot.append(tree.getRoot());
  EXPECT_FALSE(tree.removeEntries(withRoot));
  EXPECT_FALSE(tree.isModified());
  // Passing true counts through all levels: a, b and a1.
  EXPECT_EQ(tree.getRoot()->countSubEntries(true), 3);

  CmLinkedList siblings;
  siblings.append(top[0]);
  siblings.append(top[1]);
  EXPECT_TRUE(tree.removeEntries(siblings));
  EXPECT_TRUE(tree.isModified());
  EXPECT_EQ(tree.getRoot()->getSubEntries(), nullptr) << "the emptied list is released";
}

TEST(GTree, AnInformerRefusingRemovalKeepsTheEntry) {
  GTree tree(nullptr, nullptr, GTree::kSharesData);
  CmRef<TextInformer> informer(new TextInformer(&tree));
  CmRef<CmString> folder(new CmString("X"));
  CmRef<CmString> item(new CmString("y"));
  GTreeEntry* parent = tree.addEntry(tree.getRoot(), folder.get(), nullptr, -1);
  GTreeEntry* entry = tree.addEntry(parent, item.get(), nullptr, -1);
  // Each of the three removal calls asks the informer once, whether it starts from the entry or
  // from its data object, which gives three queries in all. The refused ones leave the entry in
  // its place.
  informer->allowRemove = false;
  EXPECT_FALSE(tree.removeEntry(entry));
  EXPECT_FALSE(tree.removeEntryForData(item.get()));
  EXPECT_EQ(parent->getFirstSubEntry(), entry);
  informer->allowRemove = true;
  EXPECT_TRUE(tree.removeEntryFor(item.get()));
  EXPECT_EQ(parent->countSubEntries(), 0);
  EXPECT_EQ(informer->removeQueries, 3);
}

// Moving a folder below its own sub-entry would cut the branch off from the root and close it into
// a ring. The check has to climb all ancestors of the target, so it is tried one and two levels
// down, through the question and through both ways of moving.
TEST(GTree, MovingBelowOwnSubEntryIsRefused) {
  GTree tree("Root", nullptr, 0);
  std::vector<GTreeEntry*> top = addNamed(tree, tree.getRoot(), {"a", "b"});
  GTreeEntry* child = addNamed(tree, top[0], {"a1"})[0];
  GTreeEntry* grandchild = addNamed(tree, child, {"a2"})[0];
  for (GTreeEntry* target : {child, grandchild}) {
    EXPECT_FALSE(tree.canMove(top[0], target));
    CmLinkedList moved;
    moved.append(top[0]);
    EXPECT_FALSE(tree.moveEntries(moved, target));
    EXPECT_FALSE(tree.moveEntry(top[0], target));
  }
  EXPECT_FALSE(tree.canMove(tree.getRoot(), top[1])) << "the root does not move";
  EXPECT_FALSE(tree.canMove(top[0], tree.getRoot())) << "already there";
  EXPECT_EQ(top[0]->getParentEntry(), tree.getRoot());
  EXPECT_TRUE(tree.canMove(child, top[1]));
  // The entry takes its branch along. namesBelow lists direct sub-entries only, so a2 does not
  // show up. The old parent's list is released once it is empty.
  EXPECT_TRUE(tree.moveEntry(child, top[1]));
  EXPECT_EQ(child->getParentEntry(), top[1]);
  EXPECT_EQ(top[0]->getSubEntries(), nullptr);
  EXPECT_EQ(namesBelow(tree, top[1]), (Names{"a1"}));
}

TEST(GTree, LoadedSubEntriesAreStoredOnlyWithFlag0x10) {
  for (StoredForm form : {StoredForm::Archive, StoredForm::Attributes}) {
    for (uint32_t storeLoaded : {0u, uint32_t{GTree::kStoresLoaded}}) {
      SCOPED_TRACE(testing::Message() << formName(form) << ", flags " << storeLoaded);
      GTree tree("Root", nullptr, GTree::kSharesData | storeLoaded);
      CmRef<TextInformer> informer(new TextInformer(&tree));
      informer->children["X"] = {"a", "b"};
      CmRef<CmString> folder(new CmString("X"));
      GTreeEntry* entry = tree.addEntry(tree.getRoot(), folder.get(), nullptr, -1);
      // Expanding asks the informer for "a" and "b", so these two entries are loaded ones, unlike
      // X, which was added by hand.
      ASSERT_TRUE(tree.setExpanded(entry, true));
      ASSERT_TRUE(entry->isLoaded());

      CmRef<GTree> read = storedAndRead(tree, form);
      ASSERT_TRUE(read);
      // The tree that was read gets an informer of its own, whose query count starts at 0. That
      // count shows whether the sub-entries came from storage or had to be asked for.
      CmRef<TextInformer> readInformer(new TextInformer(read.get()));
      readInformer->children = informer->children;
      GTreeEntry* readEntry = read->getRoot()->getFirstSubEntry();
      ASSERT_NE(readEntry, nullptr);
      EXPECT_EQ(read->getEntryName(readEntry), std::string("X"));
      if (storeLoaded) {
        EXPECT_EQ(namesBelow(*read, readEntry), (Names{"a", "b"}));
        EXPECT_TRUE(readEntry->isLoaded());
        EXPECT_TRUE(readEntry->isExpanded());
        EXPECT_EQ(readInformer->childQueries, 0);
      } else {
        // Without the flag the entry must come back unloaded and collapsed along with the missing
        // sub-entries. If it still counted as loaded, expanding it would not ask the informer and
        // the folder would stay empty.
        EXPECT_EQ(readEntry->countSubEntries(), 0);
        EXPECT_FALSE(readEntry->isLoaded());
        EXPECT_FALSE(readEntry->isExpanded());
        EXPECT_TRUE(read->setExpanded(readEntry, true));
        EXPECT_EQ(namesBelow(*read, readEntry), (Names{"a", "b"}));
        EXPECT_EQ(readInformer->childQueries, 1);
      }
    }
  }
}

TEST(GTree, ARootWrittenAsNullReadsAsAnEmptyRoot) {
  GTree tree(nullptr, nullptr, GTree::kSharesData | GTree::kSortedTree);
  CmRef<CmString> top(new CmString("X"));
  tree.setRootObject(top.get());
  CmRef<TextInformer> informer(new TextInformer(&tree));
  informer->children["X"] = {"a"};
  ASSERT_TRUE(tree.setExpanded(tree.getRoot(), true));
  int32_t error = 0;
  // The missing root is no error: the reader sets up an empty one whose parent is the new tree, so
  // that entries can be added at once. The tree's flags are kept.
  CmRef<GTree> read(static_cast<GTree*>(unarchived(archived(tree), "GTree", &error)));
  ASSERT_TRUE(read);
  EXPECT_EQ(error, 0);
  ASSERT_NE(read->getRoot(), nullptr);
  EXPECT_EQ(read->getRoot()->getDataObject(), nullptr);
  EXPECT_EQ(read->getRoot()->countSubEntries(), 0);
  EXPECT_EQ(read->getRoot()->getParent(), read.get());
  EXPECT_EQ(read->getFlags(), GTree::kSharesData | GTree::kSortedTree);
  EXPECT_NE(read->addNamedEntry(read->getRoot(), "n", -1), nullptr);

  // Attributes skip such a root, and attributes without a root leave a tree as it is.
  CmRef<FAttributes> set = throughXml(tree);
  CmRef<GTree> target(new GTree("Kept", nullptr, 0));
  addNamed(*target, target->getRoot(), {"k"});
  // The failed load must leave the target's name, entries and modified bit alone. The bit was set
  // when "k" was added.
  EXPECT_FALSE(target->loadAttributes(*set));
  EXPECT_EQ(target->getEntryName(target->getRoot()), std::string("Kept"));
  EXPECT_EQ(namesBelow(*target, target->getRoot()), (Names{"k"}));
  EXPECT_TRUE(target->isModified());
}

namespace {

// Writes an entry record under the class name "GTreeEntry" with an older class version: the
// layouts of versions 1 and 2, or a count the data cannot hold.
class OldEntryRecord : public CmObject {
 public:
  CM_DECLARE_CLASS_NAME(OldEntryRecord, CmObject)
  OldEntryRecord(int32_t version, int32_t count, std::vector<std::string> children)
      : record("GTreeEntry", &CmIDLink::classInfo, nullptr, 0, static_cast<uint16_t>(version)),
        count(count), children(std::move(children)) {}
  // Each object reports its own class record, so the archive writes the name "GTreeEntry" with the
  // chosen version and the reader builds a real GTreeEntry from it. The record is a member and has
  // to live until the writing is done.
  const ClassInfo* getClassInfo() const override { return &record; }

  // The order must match what the reader expects: a null object, the flags, the sub-entries, the
  // name and, from version 3 on, the id. Version 1 holds the sub-entries as one list object, later
  // versions as a count followed by the entries.
  bool storeToArchive(FBinaryArchive& archive) const override {
    FStream* s = archive.getStream();
    archive.writeObject(nullptr);
    s->writeUInt16(GTreeEntry::kNewEntryFlags);
    if (record.version == 1) {
      CmIDLinkedList list;
      list.setOwnership(kCmOwned);
      for (const std::string& child : children) list.append(new GTreeEntry(nullptr, child.c_str(), nullptr, nullptr));
      archive.writeObject(&list);
    } else {
      // The count is written as given, whatever number of children follows, which is how the
      // damaged records come about. Version 0 takes this branch too.
      s->writeInt32(count);
      for (const std::string& child : children) {
        CmRef<GTreeEntry> entry(new GTreeEntry(nullptr, child.c_str(), nullptr, nullptr));
        // A number unlike the default 0 shows that the sub-entries' ids are read back. The version
        // 1 branch sets none, so 0 is expected there.
        entry->setId(7);
        archive.writeObject(entry.get());
      }
    }
    CmCharString("old").writeToArchive(archive);
    if (record.version >= 3) s->writeInt32(5);
    return true;
  }

  ClassInfo record;
  int32_t count;
  std::vector<std::string> children;
};

}  // namespace

TEST(GTree, OlderEntryRecordsReadAndVersion0AndDamagedCountsFail) {
  struct Case {
    // Versions 1 and 2 carry no id for the entry itself, so it reads as 0, while version 3 brings
    // the 5 written at the end of the record. Failing are version 0, a count far beyond the two
    // entries present and a negative count.
    int32_t version;
    int32_t count;
    bool reads;
    int32_t rootId;
  } cases[] = {
      {1, 2, true, 0}, {2, 2, true, 0}, {3, 2, true, 5}, {0, 2, false, 0}, {3, 0x7FFFFFFF, false, 0}, {2, -1, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "version " << c.version << " count " << c.count);
    OldEntryRecord record(c.version, c.count, {"x", "y"});
    int32_t error = 0;
    CmRef<GTreeEntry> read(static_cast<GTreeEntry*>(unarchived(archived(record), "GTreeEntry", &error)));
    if (!c.reads) {
      EXPECT_FALSE(read);
      EXPECT_NE(error, 0);
      continue;
    }
    ASSERT_TRUE(read);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(read->getOwnName(), std::string("old"));
    EXPECT_EQ(read->getId(), c.rootId);
    ASSERT_EQ(read->countSubEntries(), 2);
    EXPECT_EQ(read->getFirstSubEntry()->getOwnName(), std::string("x"));
    EXPECT_EQ(read->getFirstSubEntry()->getParent(), read.get());
    EXPECT_EQ(read->getFirstSubEntry()->getId(), c.version == 1 ? 0 : 7);
  }
}

// Two entries with equal data objects are equal, and an entry can be compared with a bare data
// object too. Entries that have only a name equal nothing but themselves, even when the names
// match.
TEST(GTree, EntriesCompareByTheirDataObjects) {
  GTree tree(nullptr, nullptr, GTree::kSharesData);
  CmRef<CmString> first(new CmString("same"));
  CmRef<CmString> second(new CmString("same"));
  GTreeEntry* a = tree.addEntry(tree.getRoot(), first.get(), nullptr, -1);
  GTreeEntry* b = tree.addEntry(tree.getRoot(), second.get(), nullptr, -1);
  GTreeEntry* named = tree.addNamedEntry(tree.getRoot(), "same", -1);
  GTreeEntry* named2 = tree.addNamedEntry(tree.getRoot(), "same", -1);
  EXPECT_TRUE(a->isEqual(b));
  EXPECT_TRUE(a->isEqual(second.get()));
  EXPECT_FALSE(named->isEqual(named2));
  EXPECT_TRUE(named->isEqual(named));
  EXPECT_FALSE(a->isEqual(named));
  // A clone shares the data object and holds a reference of its own on it, but does not take over
  // the id. It belongs to no tree yet, so its id is 0.
  CmRef<GTreeEntry> copy(static_cast<GTreeEntry*>(a->clone()));
  EXPECT_EQ(copy->getId(), 0);
  EXPECT_EQ(copy->getDataObject(), first.get());
  EXPECT_EQ(first->getRefCount(), 3) << "the caller, the entry and its copy";
}

TEST(GTree, EntriesFollowTheirDataObjectsWithFlag0x8) {
  GTree tree("Root", nullptr, GTree::kSharesData | GTree::kObservesData);
  CmRef<TextInformer> informer(new TextInformer(&tree));
  informer->children["X"] = {"a", "b", "c"};
  CmRef<CmString> folder(new CmString("X"));
  GTreeEntry* entry = tree.addEntry(tree.getRoot(), folder.get(), nullptr, -1);
  ASSERT_TRUE(entry->hasFlag(GTreeEntry::kDependent));
  ASSERT_TRUE(tree.setExpanded(entry, true));
  // The sender lives through its own notice; its entry holds the only other reference.
  CmRef<CmObject> b = CmRef<CmObject>::share(entry->getSubEntryAt(1)->getDataObject());
  ASSERT_TRUE(b);

  // A data object going away takes its entry along; the parent reloads what the informer has.
  informer->children["X"] = {"a", "c"};
  b->changed(2);
  EXPECT_EQ(namesBelow(tree, entry), (Names{"a", "c"}));
  EXPECT_EQ(informer->childQueries, 2);
  // Any other change reloads the entry of the object.
  informer->children["X"] = {"a", "c", "d"};
  folder->changed(1);
  EXPECT_EQ(namesBelow(tree, entry), (Names{"a", "c", "d"}));
  EXPECT_TRUE(entry->isExpanded());

  // Without the flag the tree does not listen.
  GTree deaf("Root", nullptr, GTree::kSharesData);
  CmRef<TextInformer> deafInformer(new TextInformer(&deaf));
  deafInformer->children["X"] = {"a"};
  // The same folder object now has an entry in both trees. The notice below still reaches the
  // observing tree, while this one stays at the single query made by expanding.
  GTreeEntry* quiet = deaf.addEntry(deaf.getRoot(), folder.get(), nullptr, -1);
  ASSERT_TRUE(deaf.setExpanded(quiet, true));
  folder->changed(1);
  EXPECT_EQ(deafInformer->childQueries, 1);
}

TEST(GTree, ACopySharesRootAndInformerWithReferencesOfItsOwn) {
  CmRef<GTree> tree(new GTree("Root", nullptr, GTree::kOwnsData | GTree::kSortedTree));
  CmRef<GTreeInformer> informer(new GTreeInformer(tree.get(), 0));
  addNamed(*tree, tree->getRoot(), {"a"});
  {
    CmRef<GTree> copy(static_cast<GTree*>(tree->clone()));
    EXPECT_EQ(copy->getRoot(), tree->getRoot());
    EXPECT_EQ(copy->getInformer(), informer.get());
    EXPECT_EQ(copy->getFlags(), tree->getFlags());
    // The copy starts counting ids from 1 again, although the shared root already holds an entry
    // with id 1.
    EXPECT_EQ(copy->getNextId(), 1);
    // The two references belong to this test and to the copy; the original tree holds none on its
    // informer. The root's two belong to the two trees.
    EXPECT_EQ(informer->getRefCount(), 2);
    EXPECT_EQ(tree->getRoot()->getRefCount(), 2);
  }
  EXPECT_EQ(informer->getRefCount(), 1);
  EXPECT_EQ(tree->getRoot()->getRefCount(), 1);
  // The root was shared, yet its parent is still the original tree after the copy has gone.
  EXPECT_EQ(tree->getRoot()->getParent(), tree.get());
  CmRef<GContainerTree> container(static_cast<GContainerTree*>(ClassRegistry::createByName("GContainerTree")));
  ASSERT_TRUE(container);
  EXPECT_EQ(container->getFlags(), 0u);
  EXPECT_EQ(container->getRoot()->getDataObject(), nullptr);
}

TEST(GTree, PermissionsComeFromTheEntriesFlagsAndTheInformer) {
  GTree tree("Root", nullptr, GTree::kSharesData);
  CmRef<TextInformer> informer(new TextInformer(&tree));
  CmRef<CmString> folderText(new CmString("X"));
  CmRef<CmString> lockedText(new CmString("locked"));
  CmRef<CmString> plainText(new CmString("plain"));
  GTreeEntry* folder = tree.addEntry(tree.getRoot(), folderText.get(), nullptr, -1);
  GTreeEntry* other = tree.addNamedEntry(tree.getRoot(), "other", -1);
  GTreeEntry* plain = tree.addEntry(folder, plainText.get(), nullptr, -1);

  // A drop needs the consent of both the target's kAcceptsEntries flag and the informer, so either
  // can refuse it alone.
  EXPECT_TRUE(tree.canDrop(folder, plainText.get()));
  EXPECT_FALSE(tree.canDrop(folder, lockedText.get())) << "the informer refuses it";
  folder->setFlag(GTreeEntry::kAcceptsEntries, false);
  EXPECT_FALSE(tree.canDrop(folder, plainText.get()));
  EXPECT_FALSE(tree.canMove(plain, folder));
  folder->setFlag(GTreeEntry::kAcceptsEntries, true);

  EXPECT_TRUE(tree.canRemove(folder, 0));
  EXPECT_FALSE(tree.canRemove(tree.getRoot(), 0));
  GTreeEntry* locked = tree.addEntry(folder, lockedText.get(), nullptr, -1);
  // The permission is checked down the branch: "locked" inside the folder is enough to hold the
  // folder, although it could be removed a moment earlier.
  EXPECT_FALSE(tree.canRemove(folder, 0)) << "a sub-entry the informer keeps holds its folder";
  EXPECT_FALSE(tree.canMove(locked, other)) << "the informer refuses it anywhere";
  // kMovable governs removal as well as moving, so clearing it blocks both.
  plain->setFlag(GTreeEntry::kMovable, false);
  EXPECT_FALSE(tree.canRemove(plain, 0));
  EXPECT_FALSE(tree.canMove(plain, other));
  plain->setFlag(GTreeEntry::kMovable, true);
  EXPECT_TRUE(tree.canMove(plain, other));
  // A read-only informer refuses moves even when the flags of entry and target would allow them.
  informer->setFlags(GTreeInformer::kReadOnly);
  EXPECT_FALSE(tree.canMove(plain, other));

  CmLinkedList objects;
  objects.append(new CmString("n1"));
  objects.append(new CmString("n2"));
  // Set after the appends, this makes the list take over the references from new. The list goes
  // away before the tree does, so the entries made from it need references of their own, which
  // kSharesData gives them.
  objects.setOwnership(kCmOwned);
  informer->allowInsert = false;
  EXPECT_FALSE(tree.addObjects(folder, objects));
  EXPECT_FALSE(tree.addObjects(other, objects)) << "a named parent has no data object to insert into";
  informer->allowInsert = true;
  EXPECT_TRUE(tree.addObjects(folder, objects));
  // Objects added together go behind the existing sub-entries in their list order.
  EXPECT_EQ(namesBelow(tree, folder), (Names{"plain", "locked", "n1", "n2"}));
}

TEST(GTree, TakingAnotherTreesEntriesLoadsAndExpandsTheRoot) {
  GTree source(nullptr, nullptr, GTree::kSharesData);
  CmRef<CmString> top(new CmString("X"));
  source.setRootObject(top.get());
  GTree target("Old", nullptr, 0);
  CmRef<TextInformer> informer(new TextInformer(&target));
  informer->children["X"] = {"a", "b"};
  // The informer must be attached and filled beforehand, because taking the entries already loads
  // the root through the target's informer. The target also takes over the source's flags, apart
  // from the modified bit, and the source is left without a root.
  target.takeEntries(source);
  EXPECT_EQ(source.getRoot(), nullptr);
  ASSERT_NE(target.getRoot(), nullptr);
  EXPECT_EQ(target.getRoot()->getParent(), &target);
  EXPECT_EQ(target.getFlags() & ~GTree::kModified, uint32_t{GTree::kSharesData});
  EXPECT_EQ(namesBelow(target, target.getRoot()), (Names{"a", "b"}));
  EXPECT_TRUE(target.getRoot()->isExpanded());

  // Reloading an expanded folder asks again and stays open; marking loads as well.
  informer->children["X"] = {"c"};
  // Reloading drops the old sub-entries even though the folder is open, asks the informer again
  // and leaves the folder expanded.
  EXPECT_TRUE(target.reloadEntry(target.getRoot()));
  EXPECT_EQ(namesBelow(target, target.getRoot()), (Names{"c"}));
  EXPECT_TRUE(target.getRoot()->isExpanded());
  // Emptying the tree keeps the root and its data object but leaves it unloaded. Marking it
  // therefore goes back to the informer and brings "c" in again.
  target.removeAll();
  EXPECT_EQ(target.getRoot()->countSubEntries(), 0);
  EXPECT_TRUE(target.setMarked(target.getRoot(), true));
  EXPECT_TRUE(target.getRoot()->hasFlag(GTreeEntry::kMarked));
  EXPECT_EQ(namesBelow(target, target.getRoot()), (Names{"c"}));
}
