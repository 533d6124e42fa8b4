// B-tree: split and delete shapes, equal elements, ownership, and a random
// run against a naive sorted model.
#include "framework/core/CmBTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "tests/framework/core/CountedValue.h"

namespace {

// Tests the B-tree by its exact node layout, by the order of its elements and by who releases
// them. Small trees are printed as bracketed text and compared with the shape expected after
// splits, borrows and merges. Larger random runs are checked against a sorted vector instead,
// where only order, count and live objects matter. Elements are counted values, and removal is
// done with equal probes on the stack, which must never end up in the tree.
int32_t treeValueOf(const CmObject* o) { return static_cast<const CountedValue*>(o)->value; }

// "[2 4]([1][3][5])": keys of a node, then its children in brackets.
std::string shape(const CmBTreeNode* node) {
  // A missing child prints as "-", so a broken link appears in the compared text instead of
  // crashing the test.
  if (!node) return "-";
  std::string out = "[";
  for (int32_t i = 0; i < node->keyCount; ++i) out += (i ? " " : "") + std::to_string(treeValueOf(node->keys[i]));
  out += "]";
  // The first child decides whether a node is a leaf.
  if (node->children[0]) {
    out += "(";
    // A node with n keys has n + 1 children, hence the <= in the loop.
    for (int32_t i = 0; i <= node->keyCount; ++i) out += shape(node->children[i]);
    out += ")";
  }
  return out;
}

std::vector<int32_t> values(const CmContainer& c) {
  std::vector<int32_t> out;
  CmAutoDelete<CmIterator> it(c.newIterator());
  while (!it->done()) out.push_back(treeValueOf(it->next()));
  return out;
}

class CmBTreeShapes : public ::testing::Test {
 protected:
  CmBTreeShapes() { tree.setOwnership(kCmOwned); }
  ~CmBTreeShapes() override {
    // The tree is a member and outlives this body, so it must be emptied before the live count is
    // taken.
    tree.removeAll();
    EXPECT_EQ(CountedValue::live(), 0);
  }
  void insert(std::initializer_list<int32_t> vs) {
    // The tree takes over each new element. A failed assertion here ends only this helper, not the
    // calling test.
    for (int32_t v : vs) ASSERT_TRUE(tree.add(new CountedValue(v)));
  }
  void erase(int32_t v) {
    CountedValue probe(v);
    ASSERT_TRUE(tree.remove(&probe));
  }
  // Order 3 means at most two keys per node, so a handful of elements is enough to force splits
  // and merges.
  CmBTree tree{3};
};

TEST_F(CmBTreeShapes, InsertionSplitsAtTheMedian) {
  insert({1, 2, 3});
  // The third key overfills the leaf and the median, 2, moves up into a new root.
  EXPECT_EQ(shape(tree.getRoot()), "[2]([1][3])");
  // 4 joins 3 in the right leaf; 5 overfills it, and 4 moves up beside 2.
  insert({4, 5});
  EXPECT_EQ(shape(tree.getRoot()), "[2 4]([1][3][5])");
  EXPECT_EQ(tree.height(), 2);
}

// Each row starts from a tree, deletes one value and names the shape after.
TEST_F(CmBTreeShapes, DeletionBorrowsOrMergesRightSiblingFirst) {
  struct Row {
    std::vector<int32_t> build;
    int32_t erased;
    const char* after;
  };
  // In the first row the tree is [20 40]([10][30][50 60]). Erasing 30 empties the middle leaf, so
  // 40 comes down into it and 50 goes up from the right sibling. In the sixth row 30 replaces the
  // inner key 20, and the leaf it left merges with 40 and 50.
  const Row rows[] = {
      {{10, 20, 30, 40, 50, 60}, 30, "[20 50]([10][40][60])"},  // borrow from the right
      {{10, 20, 30, 40, 50}, 10, "[40]([20 30][50])"},          // merge with the right
      {{10, 20, 30, 40, 50, 15}, 30, "[20]([10 15][40 50])"},   // right preferred over a rich left
      {{10, 20, 30, 40, 50, 35}, 50, "[20 35]([10][30][40])"},  // last child borrows from the left
      {{10, 20, 30, 40, 50}, 50, "[20]([10][30 40])"},          // last child merges into the left
      {{10, 20, 30, 40, 50}, 20, "[30]([10][40 50])"},          // inner key: successor, then merge
      {{10, 20, 30}, 20, "[10 30]"},                            // the root collapses
  };
  for (const Row& row : rows) {
    // The rows share one tree, so each must start from an empty one.
    tree.removeAll();
    for (int32_t v : row.build) ASSERT_TRUE(tree.add(new CountedValue(v)));
    erase(row.erased);
    EXPECT_EQ(shape(tree.getRoot()), row.after) << "erasing " << row.erased;
    EXPECT_EQ(CountedValue::live(), static_cast<int>(row.build.size()) - 1);
  }
}

TEST_F(CmBTreeShapes, LastDeletionEmptiesTheTree) {
  insert({7});
  erase(7);
  // An empty tree has no root node at all, and an iterator over it is done from the start.
  EXPECT_EQ(tree.getRoot(), nullptr);
  EXPECT_EQ(tree.count(), 0);
  CmAutoDelete<CmIterator> it(tree.newIterator());
  EXPECT_TRUE(it->done());
  EXPECT_EQ(it->next(), nullptr);
}

TEST(CmBTree, SmallOrdersBecomeThree) {
  // Three is the smallest order; anything lower is raised to it.
  for (int32_t order : {0, 1, 2}) EXPECT_EQ(CmBTree(order).getOrder(), 3);
  EXPECT_EQ(CmBTree(5).getOrder(), 5);
  CmRef<CmObject> byName(ClassRegistry::createByName("CmBTree"));
  ASSERT_TRUE(byName);
  EXPECT_EQ(static_cast<CmBTree*>(byName.get())->getOrder(), 3);
  EXPECT_TRUE(byName->isKindOf("CmContainer"));
}

TEST(CmBTree, EqualElementsKeepInsertionOrder) {
  CmBTree tree;
  tree.setOwnership(kCmOwned);
  // Values alternate between 0 and 1, so tags 0 2 4 form the first run and 1 3 5 the second, each
  // in order of insertion.
  for (int32_t tag = 0; tag < 6; ++tag) tree.add(new CountedValue(tag % 2, tag));
  std::vector<int32_t> tags;
  CmAutoDelete<CmIterator> it(tree.newIterator());
  while (!it->done()) tags.push_back(static_cast<CountedValue*>(it->next())->tag);
  EXPECT_EQ(tags, (std::vector<int32_t>{0, 2, 4, 1, 3, 5}));
  CountedValue probe(1, 99);
  EXPECT_EQ(tree.countEqual(&probe), 3);
  EXPECT_TRUE(tree.remove(&probe));  // an equal stored one goes, not the probe
  EXPECT_EQ(tree.countEqual(&probe), 2);
  EXPECT_EQ(probe.getRefCount(), 1);
  // The tree is still in scope at the last check, so its elements have to go first.
  tree.removeAll();
  EXPECT_EQ(CountedValue::live(), 1);  // the probe only
}

TEST(CmBTree, SharedModeCountsAndCopiesCloneInOwnedMode) {
  CountedValue a(1), b(2);
  {
    CmBTree shared;
    shared.setOwnership(kCmShared);
    shared.add(&b);
    shared.add(&a);
    EXPECT_EQ(a.getRefCount(), 2);
    CmBTree copy(shared);
    // A shared copy holds the same objects: one reference from the test, one from each tree.
    EXPECT_EQ(a.getRefCount(), 3);
    EXPECT_EQ(values(copy), (std::vector<int32_t>{1, 2}));
  }
  EXPECT_EQ(a.getRefCount(), 1);
  CmBTree owned;
  owned.setOwnership(kCmOwned);
  owned.add(new CountedValue(5));
  CmBTree copy(owned);
  // In owned mode the copy needs clones, or both trees would release the same object.
  EXPECT_NE(copy.at(0), owned.at(0));
  EXPECT_EQ(treeValueOf(copy.at(0)), 5);
}

// Random adds and removals (object form, index, iterator) against a sorted
// vector of values, checking order, count and liveness after each step.
TEST(CmBTree, RandomOperationsMatchASortedModel) {
  for (int32_t order : {3, 4, 5, 7}) {
    std::mt19937 rng(static_cast<unsigned>(order) * 31u);
    {
      CmBTree tree(order);
      tree.setOwnership(kCmOwned);
      std::vector<int32_t> model;
      for (int step = 0; step < 1200; ++step) {
        // Only 50 different values over 1200 steps make duplicates frequent.
        const int32_t v = static_cast<int32_t>(rng() % 50);
        const unsigned op = rng() % 6;
        // Half of the draws add. An empty model forces an add too, because the branches below take
        // a remainder by its size.
        if (op < 3 || model.empty()) {
          ASSERT_TRUE(tree.add(new CountedValue(v)));
          model.insert(std::upper_bound(model.begin(), model.end(), v), v);
        } else if (op == 3) {
          // The probe lives only in this branch, so it is gone before the live objects are
          // counted.
          CountedValue probe(v);
          auto hit = std::lower_bound(model.begin(), model.end(), v);
          const bool present = hit != model.end() && *hit == v;
          ASSERT_EQ(tree.remove(&probe), present);
          if (present) model.erase(hit);
        } else if (op == 4) {
          const int32_t i = static_cast<int32_t>(rng() % model.size());
          ASSERT_TRUE(tree.removeAt(i));
          model.erase(model.begin() + i);
        } else {
          CmAutoDelete<CmIterator> it(tree.newIterator());
          it->last();
          const int32_t back = static_cast<int32_t>(rng() % model.size());
          // Stepping back from the last element reaches the one that end() - 1 - back names in the
          // model.
          for (int32_t k = 0; k < back; ++k) it->previous();
          ASSERT_TRUE(tree.remove(*it));
          model.erase(model.end() - 1 - back);
        }
        ASSERT_EQ(tree.count(), static_cast<int32_t>(model.size()));
        // Each step must leave exactly one live object per element, so a leak or an early release
        // shows at once.
        ASSERT_EQ(CountedValue::live(), static_cast<int>(model.size()));
      }
      ASSERT_EQ(values(tree), model);
      CountedValue probe(model[model.size() / 2]);
      EXPECT_EQ(tree.countEqual(&probe), std::count(model.begin(), model.end(), probe.value));
      EXPECT_EQ(treeValueOf(tree.findEqual(&probe)), probe.value);
      // Indexes just outside either end answer null.
      EXPECT_EQ(tree.at(-1), nullptr);
      EXPECT_EQ(tree.at(tree.count()), nullptr);
    }
    // The tree has left its scope, so its destructor must have released the remaining elements.
    EXPECT_EQ(CountedValue::live(), 0);
  }
}

}  // namespace
