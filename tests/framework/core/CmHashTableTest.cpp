// Hash table: buckets, equal elements, iteration both ways, rehash, removal
// by iterator and index, ownership, against a naive model.
#include "framework/core/CmHashTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "tests/framework/core/CountedValue.h"

namespace {

// Equal by value modulo 10 but hashed by the full value, so equal elements
// can sit in different buckets.
class Loose : public CountedValue {
 public:
  using CountedValue::CountedValue;
  // The cast gives null for a null pointer or another class, and the answer is then false.
  bool isEqual(const CmObject* other) const override {
    auto* o = dynamic_cast<const CountedValue*>(other);
    return o && o->value % 10 == value % 10;
  }
};

// Returns the tags in walk order. The backward walk starts from last() and its result is reversed,
// so both directions must give the same list.
std::vector<int32_t> hashTags(const CmContainer& c, bool backwards = false) {
  std::vector<int32_t> out;
  CmAutoDelete<CmIterator> it(c.newIterator());
  if (backwards) it->last();
  while (!it->done()) out.push_back(static_cast<CountedValue*>(backwards ? it->previous() : it->next())->tag);
  if (backwards) std::reverse(out.begin(), out.end());
  return out;
}

TEST(CmHashTable, EqualElementsStayAndTheFirstIsFoundAndRemoved) {
  CountedValue a(4, 1), b(4, 2), c(14, 3);  // 4 and 14 share bucket 4 of 10
  CmHashTable table(10);
  ASSERT_TRUE(table.add(&a) && table.add(&b) && table.add(&c));
  EXPECT_EQ(table.count(), 3);
  EXPECT_EQ(table.size(), 10);
  // Within a bucket the search goes in order of insertion, so probing with b returns a, which was
  // added earlier and is equal.
  EXPECT_EQ(table.findEqual(&b), &a);
  EXPECT_TRUE(table.contains(&b));
  EXPECT_TRUE(table.remove(&b));  // removes the first equal one: a
  // contains() compares pointers: a is gone although the equal b is still there.
  EXPECT_FALSE(table.contains(&a));
  EXPECT_TRUE(table.contains(&b));
  EXPECT_EQ(hashTags(table), (std::vector<int32_t>{2, 3}));
  CountedValue missing(5);
  EXPECT_FALSE(table.remove(&missing));
  EXPECT_EQ(table.findEqual(nullptr), nullptr);
  EXPECT_FALSE(table.add(nullptr));
}

// With 7 buckets the values 3, 13 and 23 land in 3, 6 and 2, yet all count as equal. countEqual
// therefore has to walk the whole table, while findEqual searches one bucket.
TEST(CmHashTable, CountEqualLooksInEveryBucket) {
  Loose a(3), b(13), c(23);
  CmHashTable table(7);
  table.add(&a);
  table.add(&b);
  table.add(&c);
  EXPECT_EQ(table.countEqual(&a), 3);
  EXPECT_EQ(table.findEqual(&a), &a);  // only the probe's own bucket is searched
}

TEST(CmHashTable, IterationSkipsEmptyBucketsBothWaysAndRehashKeepsEveryElement) {
  CmHashTable empty(4);
  CmAutoDelete<CmIterator> none(empty.newIterator());
  EXPECT_TRUE(none->done());
  // A size of 0 is raised to 1, since the hash is taken modulo the number of buckets.
  EXPECT_EQ(CmHashTable(0).size(), 1);

  CmHashTable table(10);
  table.setOwnership(kCmOwned);
  // Buckets 7, 3, 9, 3: iteration is bucket order, then insertion order.
  const int32_t vs[] = {7, 3, 9, 13};
  // The tag records the order of insertion. Bucket 3 gets tags 1 and 3, bucket 7 tag 0 and bucket
  // 9 tag 2, so the walk gives 1, 3, 0, 2.
  for (int32_t i = 0; i < 4; ++i) table.add(new CountedValue(vs[i], i));
  EXPECT_EQ(hashTags(table), (std::vector<int32_t>{1, 3, 0, 2}));
  EXPECT_EQ(hashTags(table, true), (std::vector<int32_t>{1, 3, 0, 2}));
  ASSERT_TRUE(table.rehash(4));  // buckets 3, 3, 1, 1, filled in the old walk order
  // Moved in the old walk order 1, 3, 0, 2: tags 3 and 2 go to bucket 1, tags 1 and 0 to bucket 3.
  // Rehashing thus changes the walk order and the meaning of an index.
  EXPECT_EQ(hashTags(table), (std::vector<int32_t>{3, 2, 1, 0}));
  // Indexes past the bucket count still reach elements.
  ASSERT_TRUE(table.rehash(2));
  EXPECT_EQ(table.size(), 2);
  EXPECT_EQ(table.count(), 4);
  ASSERT_NE(table.at(3), nullptr);
  // An index counts elements along the walk and not buckets. All four values are odd, so bucket 1
  // holds them all and index 3 is its last one, tag 0.
  EXPECT_EQ(static_cast<CountedValue*>(table.at(3))->tag, 0);
  EXPECT_EQ(table.at(4), nullptr);
  for (int32_t v : vs) {
    CountedValue probe(v);
    EXPECT_TRUE(table.containsEqual(&probe)) << v;
  }
  EXPECT_TRUE(table.removeAt(3));
  CmAutoDelete<CmIterator> it(table.newIterator());
  // Removes the element the iterator stands on, here the first one, and leaves two for the
  // removals by index.
  ASSERT_TRUE(table.remove(*it));
  EXPECT_TRUE(table.removeAt(0));
  EXPECT_TRUE(table.removeAt(0));
  EXPECT_TRUE(table.isEmpty());
  // The table owned its elements, so each of the three ways to remove has to free them.
  EXPECT_EQ(CountedValue::live(), 0);
}

TEST(CmHashTable, CopiesFollowTheModeAndClassNameGivesTenBuckets) {
  CmRef<CmObject> byName(ClassRegistry::createByName("CmHashTable"));
  ASSERT_TRUE(byName);
  EXPECT_EQ(static_cast<CmHashTable*>(byName.get())->size(), 10);
  CmHashTable owned(3);
  owned.setOwnership(kCmOwned);
  owned.add(new CountedValue(1));
  owned.add(new CountedValue(2));
  {
    // A table copy keeps the three buckets and, in owned mode, clones both elements.
    CmHashTable copy(owned);
    EXPECT_EQ(copy.size(), 3);
    EXPECT_EQ(CountedValue::live(), 4);
    // The cast picks the constructor for any container instead of the copy constructor; it cannot
    // take over a bucket count.
    CmHashTable fromAny(static_cast<const CmContainer&>(owned));
    EXPECT_EQ(fromAny.size(), 2);  // as many buckets as elements
  }
  EXPECT_EQ(CountedValue::live(), 2);
  CountedValue shared(8);
  {
    CmHashTable s;
    s.setOwnership(kCmShared);
    s.add(&shared);
    // The table's reference comes on top of the element's own and is given back by the table's
    // destructor, so the stack object is left with 1.
    EXPECT_EQ(shared.getRefCount(), 2);
  }
  EXPECT_EQ(shared.getRefCount(), 1);
}

TEST(CmHashTable, RandomOperationsMatchAMultisetModel) {
  std::mt19937 rng(7);
  {
    CmHashTable table(5);
    table.setOwnership(kCmOwned);
    std::vector<int32_t> model;
    for (int step = 0; step < 2000; ++step) {
      // Forty values in few buckets make duplicates and shared buckets frequent.
      const int32_t v = static_cast<int32_t>(rng() % 40);
      const unsigned op = rng() % 7;
      // An empty model forces an add, because the removal by index below takes a remainder by its
      // size, and that must not be zero.
      if (op < 3 || model.empty()) {
        ASSERT_TRUE(table.add(new CountedValue(v)));
        model.push_back(v);
      } else if (op < 5) {
        // Probes are counted as live objects too. This one ends with its branch, before the live
        // count is compared with the model.
        CountedValue probe(v);
        auto hit = std::find(model.begin(), model.end(), v);
        ASSERT_EQ(table.remove(&probe), hit != model.end());
        // Erases a single match, as the table removes one of several equal elements per call.
        if (hit != model.end()) model.erase(hit);
      } else if (op == 5) {
        const int32_t i = static_cast<int32_t>(rng() % model.size());
        // The value must be read before removeAt() frees the element. The model keeps another
        // order, so it finds its entry by value and not by index.
        const int32_t gone = static_cast<CountedValue*>(table.at(i))->value;
        ASSERT_TRUE(table.removeAt(i));
        model.erase(std::find(model.begin(), model.end(), gone));
      } else {
        // New sizes run from 0 to 19, so growing, shrinking and the raised size 0 all occur; no
        // element may be lost or freed.
        ASSERT_TRUE(table.rehash(static_cast<int32_t>(rng() % 20)));
      }
      ASSERT_EQ(table.count(), static_cast<int32_t>(model.size()));
      ASSERT_EQ(CountedValue::live(), static_cast<int>(model.size()));
    }
    for (int32_t v = 0; v < 40; ++v) {
      CountedValue probe(v);
      ASSERT_EQ(table.countEqual(&probe), std::count(model.begin(), model.end(), v));
    }
  }
  EXPECT_EQ(CountedValue::live(), 0);
}

}  // namespace
