// Ownership modes and the generic walks, run over every pointer container kind.
#include "framework/core/CmContainer.h"

#include <gtest/gtest.h>

#include <vector>

#include "framework/core/CmArray.h"
#include "framework/core/CmLinkedList.h"
#include "tests/framework/core/CountedObject.h"

using testing_support::Counted;

namespace {

// Collects the values in the container's own walk order. next() hands out the current element and
// moves on, so done() must be asked first; an empty container gives an empty vector. The iterator
// is a heap object that CmAutoDelete frees. Elements must be Counted, since the cast is unchecked.
std::vector<int> valuesOf(const CmContainer& c) {
  std::vector<int> out;
  CmAutoDelete<CmIterator> it(c.newIterator());
  while (!it->done()) out.push_back(static_cast<Counted*>(it->next())->value);
  return out;
}

template <class Kind>
class ContainerKinds : public ::testing::Test {
 protected:
  // Resets the shared counter, so that a leak in one test does not make the following ones fail
  // too.
  void SetUp() override { Counted::live = 0; }
  // Runs after the test body has ended, when its local containers and stack elements are already
  // destroyed, so the number of live objects must be back at zero.
  void TearDown() override { EXPECT_EQ(Counted::live, 0) << "an element leaked or was freed twice"; }
};

using Kinds = ::testing::Types<CmArray, CmOrderedArray, CmLinkedList, CmDLinkedList, CmStack, CmQueue>;
// Each TYPED_TEST below is built once per listed kind, with TypeParam as the container class.
// Checks must therefore hold for any walk order, or derive what they expect from the container.
TYPED_TEST_SUITE(ContainerKinds, Kinds);

}  // namespace

// In the default mode the container merely points at its elements. They live on the stack here, so
// a release by the container that dropped the count to zero would try to free memory that was not
// allocated.
TYPED_TEST(ContainerKinds, ModeNoneNeverTouchesCounts) {
  Counted a(1), b(2);
  {
    TypeParam c;
    ASSERT_TRUE(c.add(&a));
    ASSERT_TRUE(c.add(&b));
    EXPECT_FALSE(c.add(nullptr));
    EXPECT_EQ(a.getRefCount(), 1);
    EXPECT_TRUE(c.remove(&a));
    EXPECT_EQ(a.getRefCount(), 1);
    // Copying in this mode copies the pointers: the copy holds b itself and makes no clone.
    TypeParam copy(c);
    EXPECT_EQ(copy.count(), 1);
    EXPECT_EQ(copy.at(0), &b);
  }
  EXPECT_EQ(b.getRefCount(), 1);
}

TYPED_TEST(ContainerKinds, ModeOwnedReleasesAndCopiesClones) {
  {
    TypeParam c;
    c.setOwnership(kCmOwned);
    // An owning container takes over the one reference that new gives, so the count stays 1 and
    // the test must not release these objects.
    for (int v : {3, 1, 2}) ASSERT_TRUE(c.add(new Counted(v)));
    EXPECT_EQ(Counted::live, 3);
    CmObject* first = c.at(0);
    EXPECT_EQ(first->getRefCount(), 1);
    // Removal releases the element, and its last reference goes with it: three live objects become
    // two, and the pointer first must not be used again.
    ASSERT_TRUE(c.removeAt(0));
    EXPECT_EQ(Counted::live, 2);

    // Copying an owning container clones each element, so two more objects appear and every
    // position holds a different pointer but an equal value.
    TypeParam copy(c);
    EXPECT_EQ(copy.getOwnership(), kCmOwned);
    EXPECT_EQ(Counted::live, 4);
    EXPECT_EQ(valuesOf(copy), valuesOf(c));
    for (int i = 0; i < c.count(); ++i) EXPECT_NE(copy.at(i), c.at(i));

    CmLinkedList plain;
    plain.copyFrom(c);  // takes the mode: clones it then owns
    EXPECT_EQ(Counted::live, 6);
    // Adding from another container follows the target's mode as well: c gets clones of plain's
    // two elements. Live objects are now four in c, two in copy and two in plain.
    c.addAll(plain);
    EXPECT_EQ(Counted::live, 8);
    EXPECT_EQ(c.count(), 4);
  }
  EXPECT_EQ(Counted::live, 0);
}

TYPED_TEST(ContainerKinds, ModeSharedAddsAndGivesBackReferences) {
  // Both start with one reference that belongs to the test; the shared container adds its own on
  // top, giving 2.
  auto* a = new Counted(1);
  auto* b = new Counted(2);
  {
    TypeParam c;
    c.setOwnership(kCmShared);
    EXPECT_TRUE(c.isShared());
    c.add(a);
    c.add(b);
    EXPECT_EQ(a->getRefCount(), 2);
    {
      // A shared copy holds the same objects and takes one more reference on each, which its
      // destructor gives back.
      TypeParam copy(c);
      EXPECT_EQ(copy.at(0), c.at(0));
      EXPECT_EQ(a->getRefCount(), 3);
    }
    EXPECT_EQ(a->getRefCount(), 2);
    c.removeAll();
    EXPECT_EQ(a->getRefCount(), 1);
    EXPECT_TRUE(c.isEmpty());
    // Put back in after removeAll so that the container's destructor has a reference to return
    // too.
    c.add(a);
  }
  EXPECT_EQ(a->getRefCount(), 1);
  EXPECT_EQ(b->getRefCount(), 1);
  // Gives back the test's own references; until here both objects have to outlive the container.
  a->release();
  b->release();
}

TYPED_TEST(ContainerKinds, SearchesAndBounds) {
  Counted a(1), b(2), c2(2);
  TypeParam c;
  c.add(&a);
  c.add(&b);
  // Equal to b by value but a different object: the Equal searches find b through it, while
  // contains() compares pointers and says no.
  Counted probe(2);
  EXPECT_EQ(c.at(-1), nullptr);
  EXPECT_EQ(c.at(c.count()), nullptr);
  EXPECT_EQ(c.indexOfEqual(nullptr), -1);
  EXPECT_EQ(c.findEqual(nullptr), nullptr);
  EXPECT_FALSE(c.contains(nullptr));
  EXPECT_EQ(c.findEqual(&probe), &b);
  EXPECT_TRUE(c.containsEqual(&probe));
  EXPECT_FALSE(c.contains(&probe));
  EXPECT_TRUE(c.contains(&b));
  // Added only after the findEqual check, so that b was the single match there whatever the order
  // of the kind.
  c.add(&c2);
  EXPECT_EQ(c.countEqual(&probe), 2);
  Counted absent(9);
  EXPECT_EQ(c.indexOfEqual(&absent), -1);
  EXPECT_EQ(c.countEqual(&absent), 0);
}

TYPED_TEST(ContainerKinds, WalksAndSelections) {
  Counted e1(1), e2(2), e3(3), e4(4);
  TypeParam c;
  for (Counted* e : {&e1, &e2, &e3, &e4}) c.add(e);
  // The walk order depends on the kind, so the expectations below are worked out from this list
  // and not from the order of adding.
  const std::vector<int> order = valuesOf(c);

  std::vector<int> seen;
  // User data is an integer type wide enough for a pointer here, so the vector's address travels
  // through it and is cast back in the callback.
  c.forEach(
      [](CmObject* e, CmContainer::UserData data) {
        auto* out = reinterpret_cast<std::vector<int>*>(data);
        out->push_back(static_cast<Counted*>(e)->value);
        // Returning false ends the walk. After the second push the size is 2, so two elements are
        // visited and the rest are not.
        return out->size() < 2;  // stops after the second call
      },
      reinterpret_cast<CmContainer::UserData>(&seen));
  EXPECT_EQ(seen, std::vector<int>(order.begin(), order.begin() + 2));

  auto above = [](CmObject* e, CmContainer::UserData limit) { return static_cast<Counted*>(e)->value > limit; };
  CmObject* first = c.firstThat(above, 1);
  CmObject* last = c.lastThat(above, 1);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(last, nullptr);
  // Turns the first value above 1 into an index: for the order 1, 2, 3, 4 that is 1.
  EXPECT_EQ(first, c.at(static_cast<int32_t>(std::find_if(order.begin(), order.end(), [](int v) { return v > 1; }) - order.begin())));
  // The reverse search must be turned back into a forward index: for 1, 2, 3, 4 it stops at once
  // on 4, and 4 - 0 - 1 gives index 3.
  EXPECT_EQ(last, c.at(static_cast<int32_t>(order.rend() - std::find_if(order.rbegin(), order.rend(), [](int v) { return v > 1; }) - 1)));
  EXPECT_EQ(c.firstThat(above, 10), nullptr);
  EXPECT_EQ(c.firstThat(&Counted::isAbove, 1), first);
  EXPECT_EQ(c.lastThat(&Counted::isAbove, 1), last);

  // select() returns a new list that the caller must release. The list does not own its elements,
  // so releasing it leaves them alone, which matters because they are on the stack.
  CmLinkedList* picked = c.select(above, 2);
  ASSERT_NE(picked, nullptr);
  EXPECT_EQ(picked->getOwnership(), kCmNotOwned);
  EXPECT_EQ(picked->count(), 2);
  picked->release();
  picked = c.select(&Counted::isAbove, 3);
  EXPECT_EQ(picked->count(), 1);
  picked->release();

  Counted probe(3);
  CmLinkedList* equal = c.selectEqual(&probe);
  ASSERT_EQ(equal->count(), 1);
  EXPECT_EQ(equal->at(0), &e3);
  equal->release();

  CmLinkedList gone;
  gone.add(&e2);
  gone.add(&e4);
  // Takes out each element that the other container holds, leaving e1 and e3.
  c.removeAllOf(gone);
  EXPECT_EQ(c.count(), 2);
  EXPECT_FALSE(c.contains(&e2));
}

TEST(CmContainer, ClassNamesAndRegistry) {
  CmLinkedList list;
  EXPECT_STREQ(list.getClassName(), "CmLinkedList");
  EXPECT_TRUE(list.isKindOf("CmContainer"));
  EXPECT_TRUE(list.isKindOf("CmObject"));
  // isClass() accepts the exact class alone, while isKindOf() also accepts the bases.
  EXPECT_FALSE(list.isClass("CmContainer"));
  CmQueue queue;
  EXPECT_TRUE(queue.isKindOf("CmLinkedList"));
  for (const char* name : {"CmArray", "CmOrderedArray", "CmLinkedList", "CmDLinkedList", "CmStack", "CmQueue"}) {
    CmObject* made = ClassRegistry::createByName(name);
    ASSERT_NE(made, nullptr) << name;
    EXPECT_STREQ(made->getClassName(), name);
    EXPECT_TRUE(made->isKindOf("CmContainer"));
    made->release();
  }
  // The name is valid for isKindOf(), yet the registry cannot create an object from it and answers
  // null.
  EXPECT_EQ(ClassRegistry::createByName("CmContainer"), nullptr);
  auto* byName = static_cast<CmArray*>(ClassRegistry::createByName("CmArray"));
  EXPECT_EQ(byName->size(), 0);
  EXPECT_EQ(byName->getGrowBy(), 10);
  byName->release();
}

// The source grows while it is being read. The walk has to stop at the elements present at the
// start, or each added one would bring another and the loop would never end. Two become four, then
// eight.
TEST(CmContainer, AddAllOfItselfEnds) {
  Counted a(1), b(2);
  CmLinkedList list;
  list.add(&a);
  list.add(&b);
  EXPECT_TRUE(list.addAll(list));
  EXPECT_EQ(valuesOf(list), (std::vector<int>{1, 2, 1, 2}));
  EXPECT_TRUE(list.appendAll(list));
  EXPECT_EQ(list.count(), 8);
}

TEST(CmContainer, CloneOfAContainerCopiesItsElements) {
  // A plain TEST has no fixture to reset the counter, so it is done by hand.
  Counted::live = 0;
  {
    CmArray array(2, 5);
    array.setOwnership(kCmOwned);
    array.add(new Counted(7));
    CmObject* copy = array.clone();
    ASSERT_NE(copy, nullptr);
    auto* cloned = static_cast<CmArray*>(copy);
    EXPECT_EQ(cloned->getGrowBy(), 5);
    // size() counts slots and not elements: one element was added to an array made with two, and
    // the clone keeps both the slots and the growth step.
    EXPECT_EQ(cloned->size(), 2);
    EXPECT_EQ(Counted::live, 2);
    copy->release();
  }
  EXPECT_EQ(Counted::live, 0);
}
