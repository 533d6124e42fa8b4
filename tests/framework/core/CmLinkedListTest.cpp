// Singly and doubly linked lists, stack and queue, against std::vector.
#include "framework/core/CmLinkedList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "tests/framework/core/CountedObject.h"

using testing_support::Counted;

namespace {

// Returns pointers and not values, so two different objects with equal values are told apart when
// the order is checked.
std::vector<CmObject*> forwardOf(const CmContainer& c) {
  std::vector<CmObject*> out;
  CmAutoDelete<CmIterator> it(c.newIterator());
  while (!it->done()) out.push_back(it->next());
  return out;
}

std::vector<CmObject*> backwardOf(const CmContainer& c) {
  std::vector<CmObject*> out;
  CmAutoDelete<CmIterator> it(c.newIterator());
  it->last();
  while (!it->done()) out.push_back(it->previous());
  return out;
}

// Runs the same tests on both list kinds. The check in TearDown comes after the lists and objects
// of the test body are gone.
template <class List>
class ListKinds : public ::testing::Test {
 protected:
  void SetUp() override { Counted::live = 0; }
  void TearDown() override { EXPECT_EQ(Counted::live, 0); }
};
using Lists = ::testing::Types<CmLinkedList, CmDLinkedList>;
TYPED_TEST_SUITE(ListKinds, Lists);

// The two overloads choose by pointer type alone. Callers pass a null pointer of the list type,
// which is never read.
constexpr bool appendsAtCount(const CmLinkedList*) { return true; }
constexpr bool appendsAtCount(const CmDLinkedList*) { return false; }

}  // namespace

TYPED_TEST(ListKinds, OperationTableMatchesTheModel) {
  // The fixed seed gives the same sequence of operations on each run, so a failing step can be
  // repeated.
  std::mt19937 rng(21);
  std::vector<std::unique_ptr<Counted>> pool;
  // Ten objects share five values, for example pool[0] and pool[5] both hold 0. A search by
  // equality can thus find another pointer than the one asked for.
  for (int i = 0; i < 10; ++i) pool.push_back(std::make_unique<Counted>(i % 5));
  TypeParam list;
  // Each stored occurrence adds one reference, while the pool keeps its own, so no removal can
  // destroy a pooled object.
  list.setOwnership(kCmShared);
  std::vector<CmObject*> model;
  const bool atCountAppends = appendsAtCount(static_cast<TypeParam*>(nullptr));
  for (int step = 0; step < 3000; ++step) {
    Counted* e = pool[rng() % pool.size()].get();
    const int32_t n = static_cast<int32_t>(model.size());
    // Runs from -1 to n, so both ends just outside the valid range are tried. With n = 3 the
    // remainder is 0 to 4 and the index -1 to 3.
    const int32_t i = static_cast<int32_t>(rng() % (n + 2)) - 1;
    switch (rng() % 8) {
      case 0:
        ASSERT_TRUE(list.append(e));
        model.push_back(e);
        break;
      case 1:
        ASSERT_TRUE(list.prepend(e));
        model.insert(model.begin(), e);
        break;
      case 2: {
        // The singly linked list inserts before the first node holding the
        // pointer found at the index; keep the model on distinct pointers.
        const bool distinct = std::count(model.begin(), model.end(), i >= 0 && i < n ? model[i] : nullptr) <= 1;
        // The only difference between the kinds here is i == n, which appends in the singly linked
        // list and is refused by the other.
        const bool ok = i >= 0 && (i < n || (atCountAppends && i == n));
        // Nothing has been changed yet, so skipping the step keeps list and model in agreement.
        if (!distinct) break;
        ASSERT_EQ(list.insertAt(i, e), ok);
        if (ok) model.insert(model.begin() + i, e);
        break;
      }
      case 3: {
        // A pointer stored twice is skipped, because the two kinds would remove different nodes.
        // An index out of range must still be refused.
        if (i < 0 || i >= n || std::count(model.begin(), model.end(), model[i]) != 1) {
          if (i < 0 || i >= n) {
            ASSERT_FALSE(list.removeAt(i));
          }
          break;
        }
        ASSERT_TRUE(list.removeAt(i));
        model.erase(model.begin() + i);
        break;
      }
      case 4: {
        CmObject* first = list.removeFirst();
        ASSERT_EQ(first, model.empty() ? nullptr : model.front());
        if (first) {
          model.erase(model.begin());
          first->decrementRefCount();  // handed over with the list's reference
        }
        break;
      }
      case 5: {
        CmObject* last = list.removeLast();
        ASSERT_EQ(last, model.empty() ? nullptr : model.back());
        if (last) {
          model.pop_back();
          last->decrementRefCount();
        }
        break;
      }
      case 6:
        // Replacement goes by index in both kinds, so it needs no guard against duplicate
        // pointers, unlike insertion and removal.
        ASSERT_EQ(list.replaceAt(i, e), i >= 0 && i < n);
        if (i >= 0 && i < n) model[i] = e;
        break;
      // Reached for the remaining roll, 7. It changes nothing and compares the lookups, including
      // null for an index out of range.
      default: {
        auto it = std::find_if(model.begin(), model.end(), [&](CmObject* x) { return x->isEqual(e); });
        ASSERT_EQ(list.indexOfEqual(e), it == model.end() ? -1 : it - model.begin());
        ASSERT_EQ(list.at(i), i >= 0 && i < n ? model[i] : nullptr);
        break;
      }
    }
    ASSERT_EQ(list.count(), static_cast<int32_t>(model.size()));
    // Comparing the whole order after each step makes a failure appear at the operation that
    // caused it, not many steps later.
    ASSERT_EQ(forwardOf(list), model);
  }
  std::vector<CmObject*> reversed(model.rbegin(), model.rend());
  EXPECT_EQ(backwardOf(list), reversed);
  // One reference belongs to the pool and one to each occurrence in the list, so an object stored
  // three times has a count of 4.
  for (auto& e : pool) EXPECT_EQ(e->getRefCount(), 1 + std::count(model.begin(), model.end(), e.get()));
  list.removeAll();
  for (auto& e : pool) EXPECT_EQ(e->getRefCount(), 1);
}

TYPED_TEST(ListKinds, TakingOutHandsTheReferenceOver) {
  TypeParam list;
  list.setOwnership(kCmOwned);
  list.add(new Counted(1));
  list.add(new Counted(2));
  list.add(new Counted(3));
  CmObject* first = list.removeFirst();
  CmObject* last = list.removeLast();
  // Taking elements out destroys nothing, even in owned mode. The caller now holds those
  // references and releases them below; the list's destructor deals with the one that is left.
  EXPECT_EQ(Counted::live, 3);
  EXPECT_EQ(static_cast<Counted*>(first)->value, 1);
  EXPECT_EQ(static_cast<Counted*>(last)->value, 3);
  first->release();
  last->release();
  EXPECT_EQ(list.count(), 1);
  EXPECT_EQ(list.getFirst(), list.getLast());
}

// The singly linked list removes by pointer, so the earlier of two nodes
// holding it goes; the doubly linked one unlinks the node at the index.
TYPED_TEST(ListKinds, DuplicatePointerRemoval) {
  Counted a(1), b(2);
  TypeParam list;
  list.add(&a);
  list.add(&b);
  list.add(&a);
  // Starting from a, b, a: the singly linked list looks up the pointer at index 2 and removes its
  // first node, leaving b, a. The doubly linked list removes the tail itself, leaving a, b.
  ASSERT_TRUE(list.removeAt(2));
  const bool byPointer = appendsAtCount(static_cast<TypeParam*>(nullptr));
  EXPECT_EQ(forwardOf(list), byPointer ? (std::vector<CmObject*>{&b, &a}) : (std::vector<CmObject*>{&a, &b}));
  list.add(&a);
  // Both kinds: the iterator form removes the first node holding the pointer.
  CmAutoDelete<CmIterator> it(list.newIterator());
  // The lists now read b, a, a and a, b, a. The iterator is on the tail, yet the first node
  // holding `a` is removed, so both end as b, a.
  it->last();
  EXPECT_EQ(it->current(), &a);
  ASSERT_TRUE(list.remove(*it));
  EXPECT_EQ(forwardOf(list).front(), &b);
  EXPECT_EQ(list.count(), 2);
  // An iterator standing on the node that goes is moved off it first.
  it->first();
  ASSERT_TRUE(list.remove(*it));
  // The iterator stood on `b`, the head. After the removal it stands on `a`, which has become the
  // new head.
  EXPECT_EQ(it->current(), list.getFirst());
}

TYPED_TEST(ListKinds, InsertionsByProbeAndIterator) {
  Counted a(1), b(2), c(3), d(4), x(9);
  TypeParam list;
  list.add(&a);
  list.add(&c);
  Counted probeA(1), probeC(3), probeNone(7);
  // Probes are matched by value and are not in the list themselves; the position found belongs to
  // the equal element.
  EXPECT_TRUE(list.insertAfter(&probeA, &b));
  EXPECT_TRUE(list.insertAfter(&probeC, &d));  // after the tail: becomes the tail
  EXPECT_EQ(list.getLast(), &d);
  // Without a match, or with a null probe, there is no position, so nothing is inserted.
  EXPECT_FALSE(list.insertBefore(&probeNone, &x));
  EXPECT_FALSE(list.insertBefore(nullptr, &x));
  EXPECT_TRUE(list.insertBefore(&probeA, &x));
  EXPECT_EQ(forwardOf(list), (std::vector<CmObject*>{&x, &a, &b, &c, &d}));
  CmAutoDelete<CmIterator> it(list.newIterator());
  it->last();
  EXPECT_EQ(list.indexOfCurrent(*it), 4);
  Counted e(5), f(6);
  // The iterator stays on `d` through this call, so the next insertion still goes in front of `d`
  // and not of `e`: c, f, d, e.
  EXPECT_TRUE(list.insertAfterCurrent(*it, &e));
  EXPECT_TRUE(list.insertBeforeCurrent(*it, &f));
  EXPECT_EQ(forwardOf(list), (std::vector<CmObject*>{&x, &a, &b, &c, &f, &d, &e}));
  EXPECT_EQ(backwardOf(list), (std::vector<CmObject*>{&e, &d, &f, &c, &b, &a, &x}));
}

TEST(CmLinkedList, InsertAtBoundsDiffer) {
  Counted a(1), b(2), c(3);
  CmLinkedList single;
  EXPECT_TRUE(single.insertAt(0, &a));
  EXPECT_TRUE(single.insertAt(1, &b));
  EXPECT_FALSE(single.insertAt(3, &c));
  EXPECT_EQ(forwardOf(single), (std::vector<CmObject*>{&a, &b}));
  CmDLinkedList doubly;
  // The doubly linked list needs an existing node at the index, so 0 is refused when it is empty
  // and 1 when it holds one element.
  EXPECT_FALSE(doubly.insertAt(0, &a));
  doubly.add(&a);
  EXPECT_FALSE(doubly.insertAt(1, &b));
  EXPECT_TRUE(doubly.insertAt(0, &b));
  EXPECT_EQ(forwardOf(doubly), (std::vector<CmObject*>{&b, &a}));
}

TEST(CmLinkedList, AddSortedPlacesEqualElements) {
  Counted head(2), tail(8), sameHead(2), sameTail(8), middle(5);
  CmLinkedList list;
  list.addSorted(&head);
  list.addSorted(&tail);
  // An element equal to the head goes in front of it, and one equal to the tail goes behind it, so
  // equal elements do not simply keep their order of arrival.
  list.addSorted(&sameHead);
  list.addSorted(&sameTail);
  list.addSorted(&middle);
  EXPECT_EQ(forwardOf(list), (std::vector<CmObject*>{&sameHead, &head, &middle, &tail, &sameTail}));
}

TEST(CmLinkedList, PreviousFromTheHeadEndsTheWalk) {
  Counted a(1), b(2);
  CmLinkedList list;
  list.add(&a);
  list.add(&b);
  CmAutoDelete<CmIterator> it(list.newIterator());
  // The element at the head is still returned; only then does the iterator run off the list and
  // report done with a null current element.
  EXPECT_EQ(it->previous(), &a);
  EXPECT_TRUE(it->done());
  EXPECT_EQ(it->current(), nullptr);
}

TEST(CmStackQueue, OrderAndEmptyPeeks) {
  Counted a(1), b(2), c(3);
  CmStack stack;
  CmQueue queue;
  EXPECT_EQ(stack.top(), nullptr);
  EXPECT_EQ(queue.peek(), nullptr);
  EXPECT_EQ(stack.pop(), nullptr);
  EXPECT_EQ(queue.dequeue(), nullptr);
  for (Counted* e : {&a, &b, &c}) {
    stack.push(e);
    queue.enqueue(e);
  }
  EXPECT_EQ(stack.top(), &c);
  EXPECT_EQ(queue.peek(), &a);
  // Takes the oldest element from the end opposite to pop, so the two pops after it return `c` and
  // `b`.
  EXPECT_EQ(stack.removeBottom(), &a);
  EXPECT_EQ(stack.pop(), &c);
  EXPECT_EQ(stack.pop(), &b);
  EXPECT_EQ(queue.dequeue(), &a);
  EXPECT_EQ(queue.dequeue(), &b);
  EXPECT_EQ(queue.dequeue(), &c);
  EXPECT_TRUE(stack.isEmpty());
  EXPECT_TRUE(queue.isEmpty());
}

TEST(CmStackQueue, PopDoesNotReleaseInOwnedMode) {
  Counted::live = 0;
  CmStack stack;
  stack.setOwnership(kCmOwned);
  stack.push(new Counted(1));
  CmObject* taken = stack.pop();
  // The list's reference passes to the caller, so the object lives until the release below.
  EXPECT_EQ(Counted::live, 1);
  taken->release();
  EXPECT_EQ(Counted::live, 0);
}

TEST(CmDLinkedList, InsertAtIteratorNeedsItsOwnPosition) {
  Counted a(1), b(2), c(3);
  CmDLinkedList list, other;
  list.add(&a);
  other.add(&c);
  CmAutoDelete<CmIterator> it(list.newIterator());
  CmAutoDelete<CmIterator> foreign(other.newIterator());
  EXPECT_FALSE(list.insertAfterCurrent(*foreign, &b));  // an iterator of another list
  // Stepping past the single element leaves the iterator without a position, so the insertion is
  // refused. Calling first() gives it one again.
  it->next();
  EXPECT_TRUE(it->done());
  EXPECT_FALSE(list.insertBeforeCurrent(*it, &b));
  it->first();
  EXPECT_TRUE(list.insertBeforeCurrent(*it, &b));
  EXPECT_EQ(forwardOf(list), (std::vector<CmObject*>{&b, &a}));
}
