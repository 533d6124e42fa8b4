// Associations and the dictionary protocol, run on the list, hash and B-tree
// dictionaries in modes 0 and 1 with counted keys and values.
#include "framework/core/CmAssociation.h"

#include <gtest/gtest.h>

#include <vector>

#include "framework/core/CmBTree.h"
#include "framework/core/CmDictionary.h"
#include "framework/core/CmHashTable.h"
#include "tests/framework/core/CountedValue.h"

namespace {

// Tests key and value pairs on their own and then the protocol shared by the three dictionary
// kinds. The typed tests run the same steps on the list, hash and B-tree versions, once owning
// their contents and once not. Counted values show who releases what: reference counts tell
// whether an object was touched, and the live count tells whether it was destroyed. Probes on the
// stack are equal to stored keys without being the same objects.
CountedValue* val(int32_t v, int32_t tag = 0) { return new CountedValue(v, tag); }
// Null becomes -1, which no test value uses, so a missing value cannot pass for a real one.
int32_t valueOf(const CmObject* o) { return o ? static_cast<const CountedValue*>(o)->value : -1; }

TEST(CmAssociation, EqualityOrderAndHashAreTheKeys) {
  CountedValue k1(1), k1b(1), k2(2), v(9);
  CmAssociation a(&k1, &v), b(&k1b, nullptr), c(&k2, nullptr), nullKey(nullptr, &v);
  EXPECT_TRUE(a.isEqual(&b));
  EXPECT_FALSE(a.isEqual(&c));
  EXPECT_FALSE(a.isEqual(&k1));  // not an association
  // Without a key an association equals nothing, not even itself, yet it can still be ordered,
  // before those with a key.
  EXPECT_FALSE(nullKey.isEqual(&nullKey));
  EXPECT_LT(a.compare(&c), 0);
  EXPECT_GT(c.compare(&a), 0);
  EXPECT_EQ(a.compare(&b), 0);
  EXPECT_EQ(nullKey.compare(&a), -1);
  // The hash comes from the key with the given argument passed on, so associations with equal keys
  // agree.
  EXPECT_EQ(a.hash(7), k1.hash(7));
  // The previous value is handed back unreleased.
  EXPECT_EQ(a.setValue(&k2), &v);
  EXPECT_EQ(v.getRefCount(), 1);  // associations count nothing
  CmRef<CmObject> copy(a.clone());
  auto* clone = static_cast<CmAssociation*>(copy.get());
  EXPECT_NE(clone->getKey(), &k1);
  EXPECT_EQ(valueOf(clone->getKey()), 1);
  // Cloning made a new key and value, and the association does not release them, so the test has
  // to.
  clone->getKey()->release();
  clone->getValue()->release();
}

template <class D>
class Dictionaries : public ::testing::Test {
 protected:
  // Runs after the locals of the test body are gone, so it also covers what the dictionary's
  // destructor releases.
  ~Dictionaries() override { EXPECT_EQ(CountedValue::live(), 0); }
};
using DictionaryKinds = ::testing::Types<CmDictionary, CmHashDictionary, CmBTreeDictionary>;
TYPED_TEST_SUITE(Dictionaries, DictionaryKinds);

TYPED_TEST(Dictionaries, OwnedModeReleasesKeysValuesAndAssociations) {
  TypeParam d;
  d.setOwnership(kCmOwned);
  // In owned mode the dictionary takes over the creation references, so the new objects need no
  // release here.
  ASSERT_TRUE(d.add(val(1), val(10)));
  ASSERT_TRUE(d.add(val(2), nullptr));
  ASSERT_TRUE(d.add(val(3), val(30)));
  // A second key equal to a stored one is refused; the caller keeps both objects.
  CmRef<CountedValue> dupKey(val(1, 7)), dupValue(val(11));
  EXPECT_FALSE(d.add(dupKey.get(), dupValue.get()));
  EXPECT_EQ(dupKey->getRefCount(), 1);
  EXPECT_FALSE(d.add(static_cast<CmObject*>(dupKey.get())));  // not an association
  EXPECT_EQ(d.count(), 3);

  CountedValue probe1(1), probe2(2), probe4(4);
  EXPECT_EQ(valueOf(d.lookup(&probe1)), 10);
  EXPECT_EQ(d.lookup(&probe2), nullptr);
  EXPECT_EQ(d.lookup(&probe4), nullptr);
  // lookup() answers null both for a missing key and for a key stored with a null value;
  // containsEqual() tells the two apart.
  EXPECT_TRUE(d.containsEqual(&probe2));
  EXPECT_FALSE(d.containsEqual(&probe4));
  EXPECT_NE(d.findEqual(&probe1), &probe1);  // the stored key, not the probe
  // Tag 0 belongs to the first key; the refused duplicate carried 7.
  EXPECT_EQ(static_cast<CountedValue*>(d.findEqual(&probe1))->tag, 0);
  EXPECT_EQ(d.countEqual(&probe1), 1);

  EXPECT_TRUE(d.setValue(&probe2, val(20)));
  EXPECT_TRUE(d.setValue(&probe1, val(100)));  // the old value is released
  // Setting a value never adds a key. Null is passed because a refused new object would stay with
  // the caller.
  EXPECT_FALSE(d.setValue(&probe4, nullptr));
  EXPECT_EQ(valueOf(d.lookup(&probe1)), 100);

  {
    TypeParam copy(d);  // clones of associations, keys and values
    EXPECT_EQ(copy.getOwnership(), kCmOwned);
    EXPECT_NE(copy.findAssociation(&probe1), d.findAssociation(&probe1));
    EXPECT_NE(copy.findEqual(&probe1), d.findEqual(&probe1));
    EXPECT_TRUE(copy.remove(&probe1));
    EXPECT_FALSE(copy.containsEqual(&probe1));
    EXPECT_EQ(valueOf(d.lookup(&probe1)), 100);
  }
  CountedValue probe3(3);
  const int liveBefore = CountedValue::live();
  EXPECT_TRUE(d.remove(&probe3));
  // Key and value die with their association, hence a drop of two.
  EXPECT_EQ(CountedValue::live(), liveBefore - 2);
  EXPECT_FALSE(d.remove(&probe4));
  d.removeAll();
  EXPECT_EQ(d.getOwnership(), kCmOwned);
  EXPECT_TRUE(d.isEmpty());
  EXPECT_EQ(CountedValue::live(), 6);  // four probes and the refused pair
}

TYPED_TEST(Dictionaries, UnownedModeLeavesKeysAndValuesWithTheirOwners) {
  CountedValue k1(1), k2(2), v1(10), v2(20);
  {
    TypeParam d;
    ASSERT_TRUE(d.add(&k1, &v1));
    ASSERT_TRUE(d.add(&k2, &v2));
    CmAssociation* first = d.findAssociation(&k1);
    ASSERT_NE(first, nullptr);
    // The dictionary creates the association itself and holds its only reference.
    EXPECT_EQ(first->getRefCount(), 1);
    EXPECT_TRUE(d.remove(&k1));  // the association goes, key and value stay
    EXPECT_EQ(k1.getRefCount(), 1);
    EXPECT_EQ(v1.getRefCount(), 1);
    EXPECT_EQ(d.count(), 1);
    // The replaced value v2 is only forgotten, not released.
    EXPECT_TRUE(d.setValue(&k2, &v1));
    EXPECT_EQ(v2.getRefCount(), 1);
    // Removal by index or iterator takes the association only.
    ASSERT_TRUE(d.add(&k1, &v2));
    // A new iterator stands on the first association; after its removal one is left, at index 0.
    CmAutoDelete<CmIterator> it(d.newIterator());
    ASSERT_TRUE(d.remove(*it));
    EXPECT_TRUE(d.removeAt(0));
    EXPECT_TRUE(d.isEmpty());
    ASSERT_TRUE(d.add(&k2, &v2));
    EXPECT_EQ(v2.getRefCount(), 1);
    // Destruction releases the remaining association only.
  }
  EXPECT_EQ(k2.getRefCount(), 1);
  EXPECT_EQ(v1.getRefCount(), 1);
}

TEST(CmDictionary, KeyForValueAndListOrder) {
  CountedValue k1(1), k2(2), k3(3), v(5), w(6);
  CmDictionary d;
  d.add(&k3, &v);
  d.add(&k1, nullptr);
  d.add(&k2, &v);
  CountedValue equalToV(5);
  // Values are compared by equality and the first match in list order wins: k3 was added before
  // k2. The null value of k1 lies between them and must do no harm.
  EXPECT_EQ(d.keyForValue(&equalToV), &k3);
  EXPECT_EQ(d.keyForValue(&w), nullptr);
  EXPECT_EQ(static_cast<CmAssociation*>(d.at(1))->getKey(), &k1);  // insertion order
}

TEST(CmBTreeDictionary, IteratesInKeyOrder) {
  CmBTreeDictionary d;
  d.setOwnership(kCmOwned);
  // Keys go in unsorted, so an ascending result can only come from the tree's order.
  for (int32_t k : {5, 1, 4, 2, 3}) d.add(val(k), val(k * 10));
  std::vector<int32_t> keys;
  CmAutoDelete<CmIterator> it(d.newIterator());
  while (!it->done()) keys.push_back(valueOf(static_cast<CmAssociation*>(it->next())->getKey()));
  EXPECT_EQ(keys, (std::vector<int32_t>{1, 2, 3, 4, 5}));
}

}  // namespace
