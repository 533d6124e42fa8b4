// Intrusive lists: links that live in at most one list at a time.
#include "framework/core/CmIList.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Link with a value and a count of its live instances. Equality goes by value, so a separate probe
// object can stand for a link in a list, while `live` shows whether a list destroyed what it held.
class Item : public CmILink {
  CM_DECLARE_CLASS_NAME(Item, CmILink)

 public:
  explicit Item(int v = 0) : value(v) { ++live; }
  // Each copy will run the destructor too, so it has to count itself here. With an implicit copy
  // constructor `live` would end one too low for each copy.
  Item(const Item& other) : CmILink(other), value(other.value) { ++live; }
  ~Item() override { --live; }
  bool isEqual(const CmObject* other) const override {
    // The cast gives null for a null pointer and for an object of another class, and both then
    // count as unequal.
    auto* item = dynamic_cast<const Item*>(other);
    return item && item->value == value;
  }
  int value;
  static inline int live = 0;
};

class DItem : public CmIDLink {
  CM_DECLARE_CLASS_NAME(DItem, CmIDLink)

 public:
  explicit DItem(int v = 0) : value(v) { ++live; }
  DItem(const DItem& other) : CmIDLink(other), value(other.value) { ++live; }
  ~DItem() override { --live; }
  bool isEqual(const CmObject* other) const override {
    auto* item = dynamic_cast<const DItem*>(other);
    return item && item->value == value;
  }
  // The static_cast requires `other` to be a DItem; unlike isEqual, nothing checks it. Sorted
  // insertion depends on this order.
  int32_t compare(const CmObject* other) const override {
    int o = static_cast<const DItem*>(other)->value;
    return value < o ? -1 : (value > o ? 1 : 0);
  }
  int value;
  static inline int live = 0;
};

// Collects the values through the container's own iterator, so the tests see the order that
// callers see. An element that is neither Item nor DItem is left out, which shows up as a shorter
// vector.
std::vector<int> listValues(const CmContainer& c, bool backward = false) {
  std::vector<int> out;
  CmAutoDelete<CmIterator> it(c.newIterator());
  // A new iterator stands at the head, so a backward walk must first be moved to the tail.
  if (backward) it->last();
  while (!it->done()) {
    CmObject* e = backward ? it->previous() : it->next();
    if (auto* d = dynamic_cast<DItem*>(e)) out.push_back(d->value);
    if (auto* s = dynamic_cast<Item*>(e)) out.push_back(s->value);
  }
  return out;
}

// The neighbour links agree with the order from the head.
void expectSoundChain(const CmIDLinkedList& list) {
  // Trails one link behind the loop, so each back link can be compared with the link just visited.
  // The head must therefore have a null previous link.
  const CmIDLink* previous = nullptr;
  int32_t n = 0;
  for (const CmIDLink* link = list.getFirst(); link; link = link->getNext(), ++n) {
    EXPECT_EQ(link->getPrevious(), previous);
    EXPECT_EQ(link->getList(), &list);
    previous = link;
  }
  // After the loop `previous` holds the final link, or null for an empty list, so the check of the
  // tail works for both.
  EXPECT_EQ(previous, list.getLast());
  EXPECT_EQ(n, list.count());
}

class IListTest : public ::testing::Test {
 protected:
  // The counters are static and shared by the tests, so each test starts from zero. TearDown runs
  // after the locals of the test body are gone, so a count other than zero means a link leaked or
  // was destroyed twice.
  void SetUp() override { Item::live = DItem::live = 0; }
  void TearDown() override {
    EXPECT_EQ(Item::live, 0);
    EXPECT_EQ(DItem::live, 0);
  }
};

}  // namespace

TEST_F(IListTest, ALinkIsInOneListAtATime) {
  Item a(1);
  CmILinkedList first, second;
  EXPECT_TRUE(first.append(&a));
  // Refused even though the link is already in this very list; a second append would otherwise
  // break the chain it stands in.
  EXPECT_FALSE(first.append(&a));
  EXPECT_FALSE(second.prepend(&a));
  EXPECT_FALSE(second.add(&a));
  EXPECT_FALSE(second.removeLink(&a));
  EXPECT_EQ(first.count(), 1);
  EXPECT_TRUE(first.removeLink(&a));
  EXPECT_FALSE(a.isLinked());
  // Removal also clears the link's own pointer, which is what lets the other list accept it on the
  // next line.
  EXPECT_EQ(a.getNext(), nullptr);
  EXPECT_TRUE(second.append(&a));

  DItem d(1), e(2);
  CmIDLinkedList one, two;
  one.append(&d);
  one.append(&e);
  EXPECT_FALSE(two.append(&d));
  EXPECT_FALSE(two.removeLink(&e));  // belongs to the other list
  expectSoundChain(one);
  EXPECT_TRUE(one.removeLink(&d));
  EXPECT_EQ(d.getNext(), nullptr);
  EXPECT_EQ(d.getPrevious(), nullptr);
  EXPECT_TRUE(two.append(&d));
  one.removeAll();
  two.removeAll();
  second.removeAll();
  // A plain object is not a link.
  CmObject plain;
  // add takes any CmObject, so the list has to check at run time that it was given its kind of
  // link.
  EXPECT_FALSE(first.add(&plain));
  EXPECT_FALSE(one.add(&plain));
}

TEST_F(IListTest, TakingOutDoesNotReleaseButRemovingDoes) {
  CmILinkedList single;
  // In owned mode the list takes over the single reference that `new` created, so nothing is
  // released here after append.
  single.setOwnership(kCmOwned);
  for (int v : {1, 2, 3}) single.append(new Item(v));
  CmILink* first = single.removeFirst();
  CmILink* last = single.removeLast();
  // Both links taken out are still alive, and their references now belong to the test, which has
  // to release them.
  EXPECT_EQ(Item::live, 3);
  EXPECT_FALSE(first->isLinked());
  EXPECT_EQ(last->getNext(), nullptr);
  first->release();
  last->release();
  // Only the link with value 2 is left, at index 0. removeAt releases it, so `live` falls from 1
  // to 0.
  EXPECT_TRUE(single.removeAt(0));
  EXPECT_EQ(Item::live, 0);

  CmIDLinkedList doubly;
  doubly.setOwnership(kCmShared);
  DItem* shared = new DItem(4);
  doubly.append(shared);
  // Shared mode adds a reference of its own: 1 from `new` plus 1 from the list. removeLast passes
  // that one on, so the count stays 2 until the test releases it.
  EXPECT_EQ(shared->getRefCount(), 2);
  EXPECT_EQ(doubly.removeLast(), shared);
  EXPECT_EQ(shared->getRefCount(), 2);
  shared->release();
  doubly.append(shared);
  EXPECT_EQ(shared->getRefCount(), 2);
  shared->release();
  // The test has given up its last reference, so this removal destroys the object; TearDown
  // confirms it.
  doubly.removeAll();
}

TEST_F(IListTest, InsertAtBoundsDiffer) {
  Item a(1), b(2), c(3);
  CmILinkedList single;
  // The singly linked list inserts only in front of an existing link, so an index equal to the
  // count is refused: 0 when empty, 1 with one link.
  EXPECT_FALSE(single.insertAt(0, &a));
  single.append(&a);
  EXPECT_FALSE(single.insertAt(1, &b));
  EXPECT_TRUE(single.insertAt(0, &b));
  EXPECT_EQ(listValues(single), (std::vector<int>{2, 1}));
  Item probe(1);
  // The probe is not in the list. It is matched by value to `a`, so `c` lands behind `a` and
  // becomes the tail: 2, 1, 3.
  EXPECT_TRUE(single.insertAfter(&probe, &c));
  EXPECT_EQ(single.getLast(), &c);
  EXPECT_EQ(listValues(single, true), (std::vector<int>{3, 1, 2}));
  single.removeAll();

  DItem d(1), e(2), f(3), g(4);
  CmIDLinkedList doubly;
  EXPECT_TRUE(doubly.insertAt(0, &d));
  // Here an index equal to the count appends. With 1 and 3 stored, index 1 then puts 2 between
  // them; with three links, index 4 is refused and 3 is accepted.
  EXPECT_TRUE(doubly.insertAt(1, &f));
  EXPECT_TRUE(doubly.insertAt(1, &e));
  EXPECT_FALSE(doubly.insertAt(4, &g));
  EXPECT_TRUE(doubly.insertAt(3, &g));
  EXPECT_EQ(listValues(doubly), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(listValues(doubly, true), (std::vector<int>{4, 3, 2, 1}));
  expectSoundChain(doubly);
  doubly.removeAll();
}

TEST_F(IListTest, ReplaceAndSortedInsertKeepTheChainSound) {
  CmIDLinkedList list;
  list.setOwnership(kCmOwned);
  for (int v : {5, 1, 9, 5, 3, 1, 7}) ASSERT_TRUE(list.addSorted(new DItem(v)));
  EXPECT_EQ(listValues(list), (std::vector<int>{1, 1, 3, 5, 5, 7, 9}));
  expectSoundChain(list);
  // Positions 0, 6 and 3 cover head, tail and middle, where different neighbour pointers have to
  // be mended.
  ASSERT_TRUE(list.replaceAt(0, new DItem(0)));
  ASSERT_TRUE(list.replaceAt(6, new DItem(10)));
  ASSERT_TRUE(list.replaceAt(3, new DItem(4)));
  DItem outside(-1);
  // Index 7 equals the count and is refused. The link lives on the stack, so the owning list must
  // not take it.
  EXPECT_FALSE(list.replaceAt(7, &outside));
  EXPECT_EQ(listValues(list), (std::vector<int>{0, 1, 3, 4, 5, 7, 10}));
  expectSoundChain(list);
  // Seven links in the list plus `outside` make 8; the three replaced links must have been
  // released.
  EXPECT_EQ(DItem::live, 8);
}

TEST_F(IListTest, ChainMovesBetweenLists) {
  DItem a(1), b(2), c(3), d(4);
  CmIDLinkedList left, right;
  right.setOwnership(kCmShared);
  left.append(&a);
  left.append(&b);
  right.append(&c);
  right.append(&d);
  EXPECT_FALSE(left.takeAll(left));
  // The links themselves move and the other list ends up empty but keeps its ownership mode. The
  // chain check also confirms that each moved link now names `left` as its list.
  EXPECT_TRUE(left.appendAll(right));
  EXPECT_EQ(listValues(left), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(right.count(), 0);
  EXPECT_EQ(right.getOwnership(), kCmShared);
  expectSoundChain(left);
  EXPECT_TRUE(left.appendAll(right));  // empty other: nothing happens
  EXPECT_EQ(left.count(), 4);

  CmIDLinkedList other;
  other.setOwnership(kCmNotOwned);
  ASSERT_TRUE(other.takeAll(left));
  EXPECT_EQ(left.count(), 0);
  EXPECT_EQ(left.getFirst(), nullptr);
  expectSoundChain(other);
  EXPECT_TRUE(left.removeLink(&a) == false);
  EXPECT_TRUE(other.removeLink(&a));
  ASSERT_TRUE(left.append(&a));
  // The moved chain goes in front in its own order, so 2, 3, 4 before 1 and not reversed.
  ASSERT_TRUE(left.prependAll(other));
  EXPECT_EQ(listValues(left), (std::vector<int>{2, 3, 4, 1}));
  expectSoundChain(left);

  right.setOwnership(kCmOwned);
  left.setOwnership(kCmNotOwned);
  // The ownership mode travels with the links: `left` ends up empty and owning, while the four
  // stack links go to `right`.
  ASSERT_TRUE(left.swapContents(right));
  EXPECT_EQ(left.getOwnership(), kCmOwned);
  EXPECT_EQ(right.count(), 4);
  expectSoundChain(right);
  EXPECT_FALSE(right.swapContents(right));
  // c and d were added to `right` while it shared them: give those back.
  c.decrementRefCount();
  d.decrementRefCount();
  right.removeAll();
}

TEST_F(IListTest, ContainerSearchesAskTheLinks) {
  Item a(1), b(2);
  CmILinkedList list;
  list.append(&a);
  list.append(&b);
  Item probe(2);
  // Returns the stored link, not the probe that was compared with it.
  EXPECT_EQ(list.findEqual(&probe), &b);
  EXPECT_EQ(list.indexOfEqual(&probe), 1);
  EXPECT_EQ(list.countEqual(&probe), 1);
  EXPECT_FALSE(list.remove(&probe));  // an equal link is there, but not this one
  CmContainer& asContainer = list;
  EXPECT_TRUE(asContainer.remove(&b));
  EXPECT_EQ(list.count(), 1);
  CmAutoDelete<CmIterator> it(list.newIterator());
  // The iterator stands on `a`, the only link left. After the removal it has no element to stand
  // on and reports done.
  EXPECT_TRUE(list.remove(*it));
  EXPECT_TRUE(it->done());
  EXPECT_TRUE(list.isEmpty());
}

TEST_F(IListTest, CopiesCloneOwnedLinksAndRefuseLinkedOnes) {
  {
    CmIDLinkedList owned;
    owned.setOwnership(kCmOwned);
    owned.append(new DItem(1));
    owned.append(new DItem(2));
    // Copying an owning list clones its links, giving 2 + 2 = 4 live objects with separate
    // addresses.
    CmIDLinkedList copy(owned);
    EXPECT_EQ(listValues(copy), (std::vector<int>{1, 2}));
    EXPECT_NE(copy.getFirst(), owned.getFirst());
    expectSoundChain(copy);
    EXPECT_EQ(DItem::live, 4);

    DItem loose(5);
    CmIDLinkedList plain;
    plain.append(&loose);
    CmIDLinkedList plainCopy(plain);
    EXPECT_EQ(plainCopy.count(), 0);  // the link is still in `plain`
    plain.removeAll();
  }
  // Checked outside the block, after both owning lists have been destroyed along with their links.
  EXPECT_EQ(DItem::live, 0);
}

TEST_F(IListTest, ClassNames) {
  for (const char* name : {"CmILink", "CmIDLink", "CmILinkedList", "CmIDLinkedList"}) {
    CmObject* made = ClassRegistry::createByName(name);
    ASSERT_NE(made, nullptr) << name;
    EXPECT_STREQ(made->getClassName(), name);
    made->release();
  }
  CmILinkedList list;
  EXPECT_TRUE(list.isKindOf("CmContainer"));
}
