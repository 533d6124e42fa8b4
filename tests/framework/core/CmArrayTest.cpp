// CmArray and CmOrderedArray: growth, insertion rules, sorting and the
// ordered binary search, with std::vector as the model.
#include "framework/core/CmArray.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "framework/core/CmLinkedList.h"
#include "tests/framework/core/CountedObject.h"

using testing_support::Counted;

namespace {

// Ordered by value like Counted, but equal only to itself: shows which of
// compare and isEqual a search asks.
class Ranked : public CmObject {
  CM_DECLARE_CLASS_NAME(Ranked, CmObject)

 public:
  explicit Ranked(int r = 0, int t = 0) : rank(r), tag(t) {}
  // The cast is unchecked, so only Ranked objects may be compared. The tag takes no part, which
  // lets tests tell elements of equal rank apart.
  int32_t compare(const CmObject* other) const override {
    int o = static_cast<const Ranked*>(other)->rank;
    return rank < o ? -1 : (rank > o ? 1 : 0);
  }
  int rank;
  int tag;
};

// Collects through the iterator, so comparisons with the result test iteration as well as content.
// The pointers carry no references and are valid only while the elements live.
std::vector<CmObject*> elementsOf(const CmContainer& c) {
  std::vector<CmObject*> out;
  CmAutoDelete<CmIterator> it(c.newIterator());
  while (!it->done()) out.push_back(it->next());
  return out;
}

// Only for containers that hold Ranked objects, because the cast is unchecked.
std::vector<int> tagsOf(const CmContainer& c) {
  std::vector<int> out;
  for (CmObject* e : elementsOf(c)) out.push_back(static_cast<Ranked*>(e)->tag);
  return out;
}

// The live count is reset before a test and checked after its locals are destroyed, so an object
// leaked or released once too often fails the test that caused it.
class ArrayTest : public ::testing::Test {
 protected:
  void SetUp() override { Counted::live = 0; }
  void TearDown() override { EXPECT_EQ(Counted::live, 0); }
};

}  // namespace

TEST_F(ArrayTest, FixedCapacityRefusesGrowth) {
  Counted a(1), b(2), c(3);
  // The arguments are the capacity and the growth step. With a step of 0 the third element is
  // refused, and size() reports slots, not elements.
  CmArray array(2, 0);
  EXPECT_EQ(array.size(), 2);
  ASSERT_TRUE(array.add(&a));
  ASSERT_TRUE(array.add(&b));
  EXPECT_FALSE(array.add(&c));
  EXPECT_FALSE(array.insertAt(0, &c));
  EXPECT_EQ(elementsOf(array), (std::vector<CmObject*>{&a, &b}));
  EXPECT_EQ(array.size(), 2);

  CmOrderedArray ordered(1, 0);
  EXPECT_TRUE(ordered.add(&a));
  EXPECT_FALSE(ordered.add(&b));
  // A full array that cannot grow has no place to offer, so the position is -1.
  EXPECT_EQ(ordered.insertPosition(&b), -1);
}

TEST_F(ArrayTest, BuiltFromAContainerHoldsExactlyItsElements) {
  Counted a(1), b(2), c(3);
  CmLinkedList list;
  list.add(&a);
  list.add(&b);
  CmArray array(list);
  // Building from a container allocates exactly its two elements and sets the step to 0, so a
  // later add fails.
  EXPECT_EQ(array.size(), 2);
  EXPECT_EQ(array.getGrowBy(), 0);
  EXPECT_EQ(array.count(), 2);
  EXPECT_FALSE(array.add(&c));
  CmOrderedArray ordered(list);
  EXPECT_EQ(ordered.size(), 2);
  EXPECT_FALSE(ordered.add(&c));
}

TEST_F(ArrayTest, GrowsByItsStep) {
  CmArray array(0, 3);
  std::vector<std::unique_ptr<Counted>> held;
  // Capacity rises only when the slots are used up: the 4th add takes it from 3 to 6 and the 7th
  // from 6 to 9.
  const int32_t expectedSize[] = {3, 3, 3, 6, 6, 6, 9};
  for (int i = 0; i < 7; ++i) {
    held.push_back(std::make_unique<Counted>(i));
    ASSERT_TRUE(array.add(held.back().get()));
    EXPECT_EQ(array.size(), expectedSize[i]);
  }
  EXPECT_EQ(array.count(), 7);
  array.removeAll();
  // Removing the elements keeps the slots.
  EXPECT_EQ(array.size(), 9);
}

TEST_F(ArrayTest, InsertAtEndAppendsAndBeyondFails) {
  Counted a(1), b(2), c(3);
  CmArray array(0, 4);
  array.add(&a);
  EXPECT_TRUE(array.insertAt(1, &b));
  // With two elements the valid positions are 0 to 2; position 3 would leave a gap.
  EXPECT_FALSE(array.insertAt(3, &c));
  EXPECT_FALSE(array.insertAt(-1, &c));
  EXPECT_TRUE(array.insertAt(0, &c));
  EXPECT_EQ(elementsOf(array), (std::vector<CmObject*>{&c, &a, &b}));
  // Insertion accepts the index just past the end, but replacing and swapping need an existing
  // element, so index 3 of three elements fails.
  EXPECT_FALSE(array.replaceAt(3, &a));
  EXPECT_FALSE(array.swap(0, 3));
  EXPECT_TRUE(array.swap(0, 2));
  EXPECT_EQ(elementsOf(array), (std::vector<CmObject*>{&b, &a, &c}));
}

TEST_F(ArrayTest, ResizeBelowCountReleasesPerMode) {
  for (uint16_t mode : {kCmNotOwned, kCmOwned, kCmShared}) {
    std::vector<Counted*> made;
    for (int i = 0; i < 4; ++i) made.push_back(new Counted(i));
    {
      CmArray array(0, 10);
      array.setOwnership(mode);
      // What happens to the creation reference depends on the mode: owned hands it to the array,
      // shared adds a second one, and unowned leaves it with the test.
      for (Counted* e : made) array.add(e);
      ASSERT_TRUE(array.resize(2));
      EXPECT_EQ(array.count(), 2);
      EXPECT_EQ(array.size(), 2);
      // Shrinking to 2 drops the last two elements. Only the owned mode destroys them, leaving 2
      // of 4 alive.
      EXPECT_EQ(Counted::live, mode == kCmOwned ? 2 : 4);
      if (mode == kCmShared) {
        EXPECT_EQ(made[3]->getRefCount(), 1);
      }
      // A size above the limit is refused before anything is touched, so the count stays at 2.
      EXPECT_FALSE(array.resize(CmArray::kMaxSlots + 1));
      EXPECT_EQ(array.count(), 2);
      ASSERT_TRUE(array.resize(0));
      EXPECT_EQ(array.size(), 0);
      EXPECT_EQ(array.count(), 0);
    }
    // In owned mode the array has already destroyed the objects, and releasing them here would be
    // a second release.
    if (mode != kCmOwned) {
      for (Counted* e : made) e->release();
    }
    EXPECT_EQ(Counted::live, 0) << "mode " << mode;
  }
}

TEST_F(ArrayTest, AddSortedPlacesEqualElements) {
  // The tags name the elements in the expected order. The array grows as 1, then 0 1, then 2 0 1,
  // then 2 0 1 3, and rank 3 finally goes between the ranks 1 and 5.
  Ranked low(1, 0), high(5, 1), equalLow(1, 2), equalHigh(5, 3), middle(3, 4);
  CmArray array(0, 10);
  array.addSorted(&high);
  array.addSorted(&low);
  array.addSorted(&equalLow);   // equal to the first: in front of it
  array.addSorted(&equalHigh);  // equal to the last: behind it
  array.addSorted(&middle);
  EXPECT_EQ(tagsOf(array), (std::vector<int>{2, 0, 4, 1, 3}));
  EXPECT_FALSE(array.addSorted(nullptr));
}

TEST_F(ArrayTest, SortMatchesTheModel) {
  std::mt19937 rng(5);
  // The vector is filled before the array takes addresses from it, since growing it would move the
  // elements.
  std::vector<Ranked> items;
  for (int i = 0; i < 200; ++i) items.emplace_back(static_cast<int>(rng() % 50), i);
  CmArray array(0, 7);
  for (Ranked& r : items) array.add(&r);
  array.sort();
  // Only ranks are compared, so the test does not demand a particular order among equal elements.
  std::vector<int> ranks;
  for (CmObject* e : elementsOf(array)) ranks.push_back(static_cast<Ranked*>(e)->rank);
  std::vector<int> model;
  for (Ranked& r : items) model.push_back(r.rank);
  std::sort(model.begin(), model.end());
  EXPECT_EQ(ranks, model);
}

TEST_F(ArrayTest, OperationTableMatchesTheModel) {
  std::mt19937 rng(3);
  std::vector<std::unique_ptr<Counted>> pool;
  // Twelve objects share six values, so each object has an equal twin. This separates operations
  // that go by pointer from those that go by equality.
  for (int i = 0; i < 12; ++i) pool.push_back(std::make_unique<Counted>(i % 6));
  CmArray array(0, 5);
  array.setOwnership(kCmShared);
  std::vector<CmObject*> model;
  for (int step = 0; step < 3000; ++step) {
    Counted* e = pool[rng() % pool.size()].get();
    const int32_t n = static_cast<int32_t>(model.size());
    // The index runs from -1 to n, so both invalid ends and the append position come up.
    const int32_t i = static_cast<int32_t>(rng() % (n + 2)) - 1;
    switch (rng() % 6) {
      case 0:
        ASSERT_TRUE(array.add(e));
        model.push_back(e);
        break;
      case 1:
        ASSERT_EQ(array.insertAt(i, e), i >= 0 && i <= n);
        if (i >= 0 && i <= n) model.insert(model.begin() + i, e);
        break;
      case 2:
        ASSERT_EQ(array.removeAt(i), i >= 0 && i < n);
        if (i >= 0 && i < n) model.erase(model.begin() + i);
        break;
      case 3:
        ASSERT_EQ(array.replaceAt(i, e), i >= 0 && i < n);
        if (i >= 0 && i < n) model[i] = e;
        break;
      case 4: {
        auto it = std::find(model.begin(), model.end(), e);
        // Removal goes by pointer and takes the first occurrence; an equal twin earlier in the
        // array must stay.
        ASSERT_EQ(array.remove(e), it != model.end());
        if (it != model.end()) model.erase(it);
        break;
      }
      default: {
        auto it = std::find_if(model.begin(), model.end(), [&](CmObject* x) { return x->isEqual(e); });
        // This search goes by isEqual, so it may answer the index of the twin.
        ASSERT_EQ(array.indexOfEqualElement(e), it == model.end() ? -1 : it - model.begin());
        ASSERT_EQ(array.at(i), i >= 0 && i < n ? model[i] : nullptr);
        break;
      }
    }
    // Comparing after every step makes the test stop at the operation that first went wrong.
    ASSERT_EQ(elementsOf(array), model);
  }
  // Shared mode: each slot holds one reference on top of the pool's.
  for (auto& e : pool)
    EXPECT_EQ(e->getRefCount(), 1 + std::count(model.begin(), model.end(), e.get()));
  // The array must give back exactly one reference per slot, leaving the pool's own.
  array.removeAll();
  for (auto& e : pool) EXPECT_EQ(e->getRefCount(), 1);
}

TEST_F(ArrayTest, OrderedAddGoesAfterEqualElements) {
  std::mt19937 rng(9);
  std::vector<std::unique_ptr<Ranked>> items;
  CmOrderedArray ordered(0, 4);
  std::vector<Ranked*> model;
  for (int i = 0; i < 300; ++i) {
    // 300 elements over 20 ranks give long runs of equal elements, and the tag records the order
    // of insertion.
    items.push_back(std::make_unique<Ranked>(static_cast<int>(rng() % 20), i));
    Ranked* r = items.back().get();
    ASSERT_TRUE(ordered.add(r));
    // Upper bound: after every element that compares equal.
    auto at = std::upper_bound(model.begin(), model.end(), r, [](Ranked* a, Ranked* b) { return a->rank < b->rank; });
    model.insert(at, r);
  }
  std::vector<CmObject*> expected(model.begin(), model.end());
  ASSERT_EQ(elementsOf(ordered), expected);
  // The binary search answers the first of each run.
  for (int rank = 0; rank < 21; ++rank) {
    // Stored ranks are 0 to 19, so the last probe, 20, must be reported as missing.
    Ranked probe(rank, -1);
    auto first = std::find_if(model.begin(), model.end(), [&](Ranked* r) { return r->rank == rank; });
    EXPECT_EQ(ordered.indexOfEqualElement(&probe), first == model.end() ? -1 : first - model.begin());
  }
  // Removing by pointer takes exactly that element out of its run.
  Ranked* victim = model[model.size() / 2];
  // The search finds a run of equal ranks, and the pointer then picks the element within it.
  ASSERT_TRUE(ordered.remove(victim));
  EXPECT_FALSE(ordered.contains(victim));
  EXPECT_EQ(ordered.count(), 299);
}

TEST_F(ArrayTest, OrderedFindByIdentityBelowThreeElements) {
  Ranked a(1), b(2), c(3);
  Ranked probe(2);  // compares equal to b, but is not equal to it
  CmOrderedArray ordered(0, 10);
  ordered.add(&a);
  ordered.add(&b);
  // With two elements the search asks isEqual, so the probe of equal rank is not found.
  EXPECT_EQ(ordered.findEqual(&probe), nullptr);
  EXPECT_EQ(ordered.findEqual(&b), &b);
  // The third element switches the search to compare, and the same probe now finds b.
  ordered.add(&c);
  EXPECT_EQ(ordered.findEqual(&probe), &b);
  EXPECT_FALSE(ordered.remove(&probe));  // the run is found, but not the pointer
  EXPECT_TRUE(ordered.remove(&b));
}

TEST_F(ArrayTest, IteratorSteppedBeforeTheFirstIsDone) {
  Counted a(1), b(2);
  CmArray array(0, 10);
  array.add(&a);
  array.add(&b);
  CmAutoDelete<CmIterator> it(array.newIterator());
  // previous() answers the current element and then steps back, here to before the first.
  EXPECT_EQ(it->previous(), &a);
  EXPECT_TRUE(it->done());
  // From there neither direction finds its way back in; only an explicit reposition such as last()
  // does.
  EXPECT_EQ(it->next(), nullptr);
  EXPECT_EQ(it->previous(), nullptr);
  EXPECT_EQ(it->current(), nullptr);
  it->last();
  EXPECT_EQ(it->current(), &b);
  EXPECT_EQ(array.indexOfCurrent(*it), 1);
  EXPECT_TRUE(array.remove(*it));
  EXPECT_EQ(array.count(), 1);
}

TEST_F(ArrayTest, AssignmentTakesStepCapacityAndMode) {
  CmArray source(4, 6);
  source.setOwnership(kCmOwned);
  source.add(new Counted(1));
  source.add(new Counted(2));
  CmArray target(1, 0);
  target.setOwnership(kCmOwned);
  target.add(new Counted(9));
  // The old element is released and the two owned ones are cloned: two in the source plus two here
  // make 4 alive.
  target = source;
  EXPECT_EQ(target.getGrowBy(), 6);
  EXPECT_EQ(target.size(), 4);
  EXPECT_EQ(target.count(), 2);
  EXPECT_EQ(Counted::live, 4);
  // Releasing the old elements first would leave nothing to copy from.
  target = std::as_const(target);  // self-assignment, through a second name
  EXPECT_EQ(target.count(), 2);
}
