// Value B-tree keyed by name: shapes, byte order, duplicates, default element,
// and a random run against a naive sorted model.
#include "framework/core/CmValueBTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <random>
#include <string>
#include <vector>

namespace {

struct Rec {
  const char* name;
  // Not part of the key; it tells apart records that share a name.
  int tag;
};
using Tree = CmTBTree<const Rec*>;

std::vector<std::string> walk(const Tree& tree) {
  std::vector<std::string> names;
  CmTBTreeIterator<const Rec*>* it = tree.newIterator();
  while (!it->done()) names.emplace_back((*it->next())->name);
  // newIterator() hands its object to the caller, who has to delete it.
  delete it;
  return names;
}

TEST(CmTBTree, ThreeKeysSplitIntoRootAndTwoLeaves) {
  Rec b{"b", 0}, a{"a", 0}, c{"c", 0};
  // With order 3 a node cannot keep three keys, so the third add splits it and the middle key "b"
  // moves up into the root.
  Tree tree(3);
  ASSERT_TRUE(tree.add(&b) && tree.add(&a) && tree.add(&c));
  const auto* root = tree.getRoot();
  ASSERT_EQ(root->keyCount, 1);
  EXPECT_STREQ(root->keys[0]->name, "b");
  ASSERT_EQ(root->children[0]->keyCount, 1);
  EXPECT_STREQ(root->children[0]->keys[0]->name, "a");
  ASSERT_EQ(root->children[1]->keyCount, 1);
  EXPECT_STREQ(root->children[1]->keys[0]->name, "c");
  EXPECT_EQ(walk(tree), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(CmTBTree, CaseIsPartOfTheKeyAndUppercaseSortsFirst) {
  Rec lower{"a", 0}, upper{"B", 0}, high{"\xC3\xA9", 0};
  Tree tree;
  tree.add(&lower);
  tree.add(&high);
  tree.add(&upper);
  // Bytes are compared as unsigned values: 'B' is 66, 'a' is 97 and 0xC3 is 195. Signed bytes
  // would put the accented name first.
  EXPECT_EQ(walk(tree), (std::vector<std::string>{"B", "a", "\xC3\xA9"}));
  Rec probe{"A", 0};
  EXPECT_FALSE(tree.contains(&probe));
}

TEST(CmTBTree, DuplicatesAreKeptAndRemovedOneAtATime) {
  Rec first{"same", 1}, second{"same", 2};
  Tree tree;
  tree.add(&first);
  tree.add(&second);
  EXPECT_EQ(tree.countOf(&first), 2);
  // The lookup goes by name, so searching with the second record finds the first one added.
  EXPECT_EQ(*tree.findFirst(&second), &first);
  EXPECT_TRUE(tree.remove(&first));
  EXPECT_EQ(tree.countOf(&first), 1);
  // remove() takes any record with an equal name, while removeIdentical() needs the very same
  // pointer, so the one that is left is looked up first.
  EXPECT_TRUE(tree.removeIdentical(*tree.find(&first)));
  EXPECT_TRUE(tree.isEmpty());
}

TEST(CmTBTree, MissesAnswerTheDefaultElement) {
  Tree tree;
  Rec x{"x", 0};
  EXPECT_EQ(tree.find(&x), tree.defaultElement());
  // A miss returns the address of the default element instead of a null pointer, so the result can
  // be dereferenced and yields null here.
  EXPECT_EQ(*tree.find(&x), nullptr);
  tree.add(&x);
  EXPECT_EQ(tree.at(-1), tree.defaultElement());
  EXPECT_EQ(tree.at(1), tree.defaultElement());
  EXPECT_EQ(*tree.at(0), &x);
  EXPECT_FALSE(tree.removeAt(1));
  EXPECT_EQ(Tree(0).getOrder(), 3);
  CmTBTreeIterator<const Rec*>* it = tree.newIterator();
  it->next();
  EXPECT_TRUE(it->done());
  EXPECT_EQ(it->current(), tree.defaultElement());
  delete it;
}

// Random adds and removals against a stable sorted vector, for several orders.
TEST(CmTBTree, RandomOperationsMatchASortedModel) {
  // push_back() on a deque leaves existing elements where they are. A vector could move them, and
  // the tree and model would hold dangling pointers.
  std::deque<Rec> pool;
  std::vector<std::string> names;
  // 7 and 40 have no common factor, so each of the 40 names appears once, in mixed order. The list
  // must not change afterwards, because the records point into its strings.
  for (int i = 0; i < 40; ++i) names.push_back("k" + std::to_string(i * 7 % 40));
  for (int order : {3, 4, 5}) {
    std::mt19937 rng(static_cast<unsigned>(order));
    Tree tree(order);
    std::vector<const Rec*> model;
    for (int step = 0; step < 1500; ++step) {
      const std::string& name = names[rng() % names.size()];
      // Two of three steps add, so the tree grows, and with only 40 names duplicates become
      // common.
      if (rng() % 3 != 0) {
        pool.push_back(Rec{name.c_str(), step});
        const Rec* r = &pool.back();
        ASSERT_TRUE(tree.add(r));
        // upper_bound() places a new record after those with the same name, the order the tree has
        // to keep for duplicates.
        auto at = std::upper_bound(model.begin(), model.end(), r, [](const Rec* a, const Rec* b) {
          return std::strcmp(a->name, b->name) < 0;
        });
        model.insert(at, r);
      } else if (!model.empty()) {
        const Rec* victim = model[rng() % model.size()];
        // Removes by pointer, since removing by name could take another duplicate than the model
        // does.
        ASSERT_TRUE(tree.removeIdentical(victim));
        model.erase(std::find(model.begin(), model.end(), victim));
      }
      ASSERT_EQ(tree.count(), static_cast<int32_t>(model.size()));
    }
    for (size_t i = 0; i < model.size(); ++i) ASSERT_EQ(*tree.at(static_cast<int32_t>(i)), model[i]);
    // Backwards walk agrees too.
    CmTBTreeIterator<const Rec*>* it = tree.newIterator();
    it->last();
    for (size_t i = model.size(); i-- > 0;) ASSERT_EQ(*it->previous(), model[i]);
    EXPECT_TRUE(it->done());
    delete it;
    while (!model.empty()) {
      // Taking the first element each time empties the tree from one side, through its merges down
      // to a null root.
      ASSERT_TRUE(tree.removeAt(0));
      model.erase(model.begin());
    }
    EXPECT_EQ(tree.getRoot(), nullptr);
  }
}

}  // namespace
