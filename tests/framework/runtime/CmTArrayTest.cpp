// Plain-value containers checked against std::vector as the model.
#include "framework/runtime/CmTArray.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

namespace {

// The key decides the place in a sorted array, while equality looks at key and tag. The tag
// therefore tells apart elements that share a key.
struct Entry {
  uint32_t key;
  int32_t tag;
  bool operator==(const Entry& other) const { return key == other.key && tag == other.tag; }
};

// A record keyed by an address, as the dependency tables are.
struct AddressEntry {
  const void* object;
  int32_t code;
  // The key comes from a method here and from a field in Entry; the sorted array is used with
  // both.
  uintptr_t key() const { return reinterpret_cast<uintptr_t>(object); }
  // The code takes no part in equality, so an entry can be looked up by its address alone.
  bool operator==(const AddressEntry& other) const { return object == other.object; }
};

// Recognises the zero element that stands for "nothing there". A null pointer counts as a failure,
// since callers are promised a readable element.
bool isZero(const Entry* e) { return e && e->key == 0 && e->tag == 0; }

// Collects the elements through the iterator, whose next() answers the current element and then
// steps on.
std::vector<Entry> forwardOf(const CmTCollection<Entry>& c) {
  std::vector<Entry> out;
  std::unique_ptr<CmTIterator<Entry>> it(c.newIterator());
  while (!it->done()) out.push_back(*it->next());
  return out;
}

// The same walk from the other end: last() sets the start and previous() answers before it steps
// back. For a doubly linked list this checks the backward links.
std::vector<Entry> backwardOf(const CmTCollection<Entry>& c) {
  std::vector<Entry> out;
  std::unique_ptr<CmTIterator<Entry>> it(c.newIterator());
  it->last();
  while (!it->done()) out.push_back(*it->previous());
  return out;
}

std::vector<uint32_t> keysOf(const CmTCollection<Entry>& c) {
  std::vector<uint32_t> keys;
  for (const Entry& e : forwardOf(c)) keys.push_back(e.key);
  return keys;
}

}  // namespace

TEST(CmTSortedArray, EqualKeysKeepTheirOrderOfAdding) {
  CmTSortedArray<Entry> array;
  const uint32_t keys[] = {5, 3, 5, 9, 5};
  for (int32_t i = 0; i < 5; ++i) ASSERT_TRUE(array.add({keys[i], i}));
  EXPECT_EQ(keysOf(array), (std::vector<uint32_t>{3, 5, 5, 5, 9}));
  // The tags number the adds, so the array holds tags 1, 0, 2, 4, 3: the three fives stand in the
  // order 0, 2, 4.
  EXPECT_EQ(array.at(1)->tag, 0);
  EXPECT_EQ(array.at(2)->tag, 2);
  EXPECT_EQ(array.at(3)->tag, 4);
  EXPECT_EQ(array.indexOf(5), 1);
  // indexOf answers the start of a run and insertPosition the slot behind it. The fives fill 1 to
  // 3, so a new one goes to 4, which is what keeps equal keys in order of adding.
  EXPECT_EQ(array.insertPosition(5), 4);
  EXPECT_EQ(array.insertPosition(0), 0);
  EXPECT_EQ(array.insertPosition(9), 5);
  EXPECT_EQ(array.indexOf(4), -1);
  // find goes by key alone and answers the first of the run.
  EXPECT_EQ(array.find({5, 77})->tag, 0);
  EXPECT_TRUE(array.contains({9, -1}));
}

TEST(CmTSortedArray, MatchesStableSortModel) {
  std::mt19937 rng(7);
  for (int round = 0; round < 20; ++round) {
    // Starting empty with a step of 3 makes the 60 adds reallocate many times, so moving the
    // elements is tested along with the order.
    CmTSortedArray<Entry> array(0, 3);
    std::vector<Entry> model;
    for (int32_t i = 0; i < 60; ++i) {
      // The product wraps at 32 bits: factor 8 gives 0 again, so the twelve factors yield eight
      // distinct keys with many duplicates. Keys from 0x80000000 up would sort first if they were
      // compared as signed.
      Entry e{static_cast<uint32_t>(rng() % 12) * 0x20000000u, i};  // keys above 2^31 too
      ASSERT_TRUE(array.add(e));
      model.push_back(e);
    }
    // A stable sort keeps equal keys in order of adding, which is the rule the array has to
    // follow.
    std::stable_sort(model.begin(), model.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
    ASSERT_EQ(forwardOf(array), model);
    for (uint32_t k = 0; k < 12; ++k) {
      const uint32_t key = k * 0x20000000u;
      // The first element with the key gives the expected indexOf, and the first with a greater
      // key gives the expected insertPosition. If no key is greater, that is the end.
      auto lower = std::find_if(model.begin(), model.end(), [&](const Entry& e) { return e.key == key; });
      auto upper = std::find_if(model.begin(), model.end(), [&](const Entry& e) { return e.key > key; });
      EXPECT_EQ(array.indexOf(key), lower == model.end() ? -1 : lower - model.begin());
      EXPECT_EQ(array.insertPosition(key), upper - model.begin());
    }
  }
}

TEST(CmTSortedArray, KeysByTheWholeAddress) {
  // Two addresses equal in their low 32 bits must not collide.
  const uintptr_t base = uintptr_t{1} << 32;
  if (sizeof(uintptr_t) < 8) GTEST_SKIP() << "32-bit build";
  CmTSortedArray<AddressEntry> array;
  // The higher address is added first on purpose. Cut to 32 bits both keys would be 16, the
  // entries would keep their order of adding, and code 1 would stand at index 0.
  ASSERT_TRUE(array.add({reinterpret_cast<const void*>(base + 16), 1}));
  ASSERT_TRUE(array.add({reinterpret_cast<const void*>(uintptr_t{16}), 2}));
  EXPECT_EQ(array.at(0)->code, 2);
  EXPECT_EQ(array.at(1)->code, 1);
  EXPECT_EQ(array.indexOf(base + 16), 1);
  // The code 0 in the probe does not matter, because the search goes by the address.
  EXPECT_EQ(array.find({reinterpret_cast<const void*>(base + 16), 0})->code, 1);
  EXPECT_EQ(array.indexOf(16), 0);
}

TEST(CmTArray, OutOfRangeReadsAnswerTheZeroElement) {
  CmTArray<Entry> array;
  EXPECT_TRUE(isZero(array.at(0)));
  array.add({4, 4});
  array.add({7, 7});
  EXPECT_TRUE(isZero(array.at(-1)));
  EXPECT_TRUE(isZero(array.at(2)));
  EXPECT_TRUE(isZero(array.find({8, 8})));
  // Compares pointers: an out-of-range read answers the array's one default element and not a new
  // zero value.
  EXPECT_EQ(array.at(2), array.defaultElement());

  CmTSortedArray<Entry> sorted;
  EXPECT_EQ(sorted.indexOf(1), -1);
  EXPECT_TRUE(isZero(sorted.find({1, 1})));

  CmValueList<Entry> list;
  EXPECT_TRUE(isZero(list.at(0)));
  // Removing from an empty list returns a zero element by value and must not push the count below
  // 0.
  Entry taken = list.removeFirst();
  EXPECT_TRUE(isZero(&taken));
  taken = list.removeLast();
  EXPECT_TRUE(isZero(&taken));
  EXPECT_EQ(list.count(), 0);

  std::unique_ptr<CmTIterator<Entry>> it(array.newIterator());
  // From the last element one step leads off the end. From there next, previous and current all
  // have to answer the zero element.
  it->last();
  it->next();
  EXPECT_TRUE(it->done());
  EXPECT_TRUE(isZero(it->next()));
  EXPECT_TRUE(isZero(it->previous()));
  EXPECT_TRUE(isZero(it->current()));
}

TEST(CmTArray, FixedCapacityAndKeptMemory) {
  // A grow step of 0 fixes the capacity at 2, so the third add fails and the first two elements
  // stay.
  CmTArray<Entry> fixed(2, 0);
  EXPECT_EQ(fixed.capacity(), 2);
  EXPECT_TRUE(fixed.add({1, 1}));
  EXPECT_TRUE(fixed.add({2, 2}));
  EXPECT_FALSE(fixed.add({3, 3}));
  EXPECT_EQ(fixed.count(), 2);
  EXPECT_EQ(keysOf(fixed), (std::vector<uint32_t>{1, 2}));

  CmTArray<Entry> growing(0, 4);
  for (uint32_t i = 1; i <= 5; ++i) growing.add({i, 0});
  // The first add makes room for 4 and the fifth for another 4.
  EXPECT_EQ(growing.capacity(), 8);
  growing.removeAll();
  EXPECT_EQ(growing.count(), 0);
  // removeAll drops the elements but keeps the memory for reuse; setCapacity(0) below is what
  // frees it.
  EXPECT_EQ(growing.capacity(), 8);

  // Shrinking keeps the first elements; 0 frees everything.
  for (uint32_t i = 1; i <= 5; ++i) growing.add({i, 0});
  EXPECT_TRUE(growing.setCapacity(3));
  EXPECT_EQ(keysOf(growing), (std::vector<uint32_t>{1, 2, 3}));
  EXPECT_TRUE(growing.setCapacity(0));
  EXPECT_EQ(growing.capacity(), 0);
  EXPECT_TRUE(growing.isEmpty());
  // A byte size beyond 32 bits is refused and nothing changes.
  growing.add({9, 9});
  // An Entry takes 8 bytes, so INT32_MAX of them need about 16 GB, far more than 32 bits can
  // count.
  EXPECT_FALSE(growing.setCapacity(INT32_MAX));
  EXPECT_EQ(keysOf(growing), (std::vector<uint32_t>{9}));
}

TEST(CmTCollection, NewInstanceIsEmptyAndCopiesKeepOrder) {
  CmTArray<Entry> array(0, 3);
  CmValueList<Entry> list;
  CmValueDList<Entry> dlist;
  CmTSortedArray<Entry> sorted;
  // Base pointers let one loop check the four kinds through the shared interface.
  CmTCollection<Entry>* all[] = {&array, &list, &dlist, &sorted};
  for (CmTCollection<Entry>* c : all) {
    c->add({3, 1});
    c->add({1, 2});
    // The source holds two elements here, so an empty result shows that newInstance copies the
    // kind and not the content. The caller owns the new collection.
    std::unique_ptr<CmTCollection<Entry>> fresh(c->newInstance());
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->count(), 0);
    EXPECT_TRUE(forwardOf(*fresh).empty());
  }
  CmTArray<Entry> arrayCopy(array);
  EXPECT_EQ(forwardOf(arrayCopy), forwardOf(array));
  // The copy takes over the grow step too, so it goes on growing as the source does.
  EXPECT_EQ(arrayCopy.getGrowStep(), 3);
  CmValueDList<Entry> dlistCopy(dlist);
  EXPECT_EQ(forwardOf(dlistCopy), forwardOf(dlist));
  // The backward walk shows that the copy has proper backward links of its own.
  EXPECT_EQ(backwardOf(dlistCopy), backwardOf(dlist));
  CmTSortedArray<Entry> sortedCopy(sorted);
  EXPECT_EQ(keysOf(sortedCopy), (std::vector<uint32_t>{1, 3}));
}

TEST(CmTCollection, RemoveCurrentRemovesTheFirstEqualElement) {
  CmValueList<Entry> list;
  list.add({1, 0});
  list.add({2, 0});
  list.add({1, 0});
  std::unique_ptr<CmTIterator<Entry>> it(list.newIterator());
  it->last();
  ASSERT_TRUE(list.removeCurrent(*it));  // the iterator stands on the third, the first goes
  // Removal goes by value and not by the iterator's place. The first and third elements are equal,
  // so the first goes and 2, 1 remain.
  EXPECT_EQ(keysOf(list), (std::vector<uint32_t>{2, 1}));
  // Two elements are left, so two steps from the first put the iterator past the end, where there
  // is nothing to remove.
  it->first();
  it->next();
  it->next();
  EXPECT_FALSE(list.removeCurrent(*it));
}

// One table of operations run against each kind and against std::vector.
template <class Collection>
void runModelTable(bool canInsertFirst) {
  // The fixed seed makes a failing step come back on the next run.
  std::mt19937 rng(11);
  Collection c;
  std::vector<Entry> model;
  for (int step = 0; step < 2000; ++step) {
    // Cases 0 and 1 both add, so adding is twice as likely as the other operations and the
    // collection can grow between removals.
    const int op = static_cast<int>(rng() % 7);
    // Eight keys and three tags give 24 distinct values, so duplicates are common and remove has
    // to pick the first match as std::find does.
    const Entry e{static_cast<uint32_t>(rng() % 8), static_cast<int32_t>(rng() % 3)};
    // Runs from -1 to the size, so an index just outside either end turns up among the valid ones.
    const int32_t index = static_cast<int32_t>(rng() % (model.size() + 2)) - 1;
    switch (op) {
      case 0:
      case 1:
        ASSERT_TRUE(c.add(e));
        model.push_back(e);
        break;
      case 2: {
        const bool expected = index >= 0 && index < static_cast<int32_t>(model.size());
        // An index out of range must be refused without a change.
        ASSERT_EQ(c.removeAt(index), expected);
        if (expected) model.erase(model.begin() + index);
        break;
      }
      case 3: {
        auto found = std::find(model.begin(), model.end(), e);
        ASSERT_EQ(c.remove(e), found != model.end());
        if (found != model.end()) model.erase(found);
        break;
      }
      case 4: {
        const bool inRange = index >= 0 && index < static_cast<int32_t>(model.size());
        const Entry* got = c.at(index);
        if (inRange)
          ASSERT_EQ(*got, model[index]);
        else
          ASSERT_TRUE(isZero(got));
        ASSERT_EQ(c.countOf(e), std::count(model.begin(), model.end(), e));
        ASSERT_EQ(c.contains(e), std::find(model.begin(), model.end(), e) != model.end());
        break;
      }
      case 5:
        // The check at compile time lets the same table run for a collection without these two
        // methods; for such a kind this operation does nothing. The flag then decides at run time
        // whether insertFirst is tried.
        if constexpr (requires(Collection& x) { x.insertFirst(e); x.removeLast(); }) {
          if (canInsertFirst && (rng() & 1)) {
            ASSERT_TRUE(c.insertFirst(e));
            model.insert(model.begin(), e);
          } else {
            // On an empty collection this answers the zero element, and the model must not be
            // popped.
            const Entry last = c.removeLast();
            if (model.empty()) {
              ASSERT_TRUE(isZero(&last));
            } else {
              ASSERT_EQ(last, model.back());
              model.pop_back();
            }
          }
        }
        break;
      default:
        // Clearing comes up in about one step of 350, some six times in 2000, so the collection
        // has time to fill in between.
        if (rng() % 50 == 0) {
          c.removeAll();
          model.clear();
        }
        break;
    }
    // Comparing the counts after each step ties a lost or doubled element to the operation that
    // caused it.
    ASSERT_EQ(c.count(), static_cast<int32_t>(model.size()));
  }
  c.removeAll();
  for (int i = 0; i < 20; ++i) {
    c.add({static_cast<uint32_t>(i), i});
    model.push_back({static_cast<uint32_t>(i), i});
  }
  // The model was not cleared with the collection, so what stands before the last 20 elements is
  // cut off here.
  model.erase(model.begin(), model.end() - 20);
  EXPECT_EQ(forwardOf(c), model);
  std::vector<Entry> reversed(model.rbegin(), model.rend());
  EXPECT_EQ(backwardOf(c), reversed);
}

TEST(CmTCollection, ArrayFollowsTheModel) { runModelTable<CmTArray<Entry>>(false); }
TEST(CmTCollection, ValueListFollowsTheModel) { runModelTable<CmValueList<Entry>>(true); }
TEST(CmTCollection, ValueDListFollowsTheModel) { runModelTable<CmValueDList<Entry>>(true); }

TEST(CmValueList, FirstAndLastKeepLinksSound) {
  CmValueDList<Entry> list;
  list.add({2, 0});
  list.insertFirst({1, 0});
  list.add({3, 0});
  EXPECT_EQ(list.removeFirst().key, 1u);
  EXPECT_EQ(list.removeLast().key, 3u);
  // A single element is left and is both first and last, so the backward walk has to find it from
  // the end.
  EXPECT_EQ(backwardOf(list), (std::vector<Entry>{{2, 0}}));
  EXPECT_EQ(list.removeLast().key, 2u);
  EXPECT_TRUE(list.isEmpty());
  // Inserting into a list that was emptied has to set both ends again; a stale last link would
  // make the two walks differ.
  list.insertFirst({5, 0});
  EXPECT_EQ(forwardOf(list), backwardOf(list));
}

TEST(CmTVector, GrowsToReachAnIndex) {
  const int32_t source[] = {4, 5, 6};
  CmTVector<int32_t> vector(3, source);
  EXPECT_EQ(vector.size(), 3);
  EXPECT_EQ(*vector.at(2), 6);
  // A negative index answers the first element.
  EXPECT_EQ(vector.at(-5), vector.at(0));
  *vector.at(6) = 9;
  // Reaching index 6 grew the vector from 3 to 7 elements, and the old values came along.
  EXPECT_EQ(vector.size(), 7);
  EXPECT_EQ(*vector.at(1), 5);
  EXPECT_EQ(*vector.at(6), 9);
  EXPECT_TRUE(vector.resize(2));
  EXPECT_EQ(vector.size(), 2);
  EXPECT_EQ(*vector.at(1), 5);
  CmTVector<int32_t> copy(vector);
  EXPECT_EQ(copy.size(), 2);
  EXPECT_EQ(*copy.at(0), 4);
  EXPECT_TRUE(vector.resize(0));
  // Resizing to 0 gives the block up, so there is no data pointer left.
  EXPECT_EQ(vector.data(), nullptr);
  // Null source or zero count leaves the vector as it is.
  vector.assign(nullptr, 3);
  EXPECT_EQ(vector.size(), 0);
  // An index whose byte size does not fit 32 bits cannot be reached, but the
  // caller still gets a usable, zeroed record.
  int32_t* far = vector.at(INT32_MAX - 1);
  // Reaching this index would take 2147483647 elements of 4 bytes, about 8.6 GB, which exceeds a
  // 32-bit byte size. The vector has to stay empty all the same.
  ASSERT_NE(far, nullptr);
  EXPECT_EQ(*far, 0);
  EXPECT_EQ(vector.size(), 0);
}

TEST(CmTSortedArray, PlainIntegersKeyByTheirValue) {
  CmTSortedArray<uint16_t> codes;
  // Plain integers have no key member, so the value itself is the key. 65535 must come last; read
  // as a signed 16-bit number it would be -1 and come first.
  for (uint16_t code : {40, 7, 65535, 7, 300}) codes.add(code);
  std::vector<uint16_t> seen;
  for (int32_t i = 0; i < codes.count(); ++i) seen.push_back(*codes.at(i));
  EXPECT_EQ(seen, (std::vector<uint16_t>{7, 7, 40, 300, 65535}));
  EXPECT_EQ(codes.indexOf(300), 3);
  EXPECT_EQ(*codes.at(9), 0);
  CmValueList<int64_t> list;
  list.add(-5);
  // The value needs more than 32 bits, so a list that cut its elements short would fail here.
  list.insertFirst(int64_t{1} << 40);
  EXPECT_EQ(*list.at(0), int64_t{1} << 40);
  EXPECT_TRUE(list.contains(-5));
  EXPECT_EQ(list.countOf(3), 0);
}
