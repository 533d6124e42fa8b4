// Singly and doubly linked lists, stack and queue.
#include "framework/core/CmLinkedList.h"

#include "framework/core/CmWalk.h"

// Keeps objects in singly and doubly linked lists with a separate node per element, so one object
// can be in several lists, or more than once in the same list. An insertion allocates its node
// before it touches the chain, and linkAfter or linkBefore then joins it, counts it and retains
// the element. A removal unlinks and deletes the node; removeFirst and removeLast return the
// element unreleased, the others pass it to releaseRemoved. Iterators point straight at nodes, so
// removing through an iterator first moves it off the node about to be deleted.
CM_DEFINE_CLASS(CmLinkedList, CmContainer)
CM_DEFINE_CLASS(CmStack, CmLinkedList)
CM_DEFINE_CLASS(CmQueue, CmLinkedList)
CM_DEFINE_CLASS(CmDLinkedList, CmContainer)

// --- CmLinkedListIterator ----------------------------------------------------

CmLinkedListIterator::CmLinkedListIterator(const CmLinkedList& owner) : list(&owner), node(owner.head) {}

// Reads the element before stepping, so the call that returns the last element also leaves the
// iterator done.
CmObject* CmLinkedListIterator::next() {
  if (!node) return nullptr;
  CmObject* element = node->element;
  node = node->next;
  return element;
}

// Nodes have no back pointer, so each step back walks from the head to find the node before. Going
// backwards through 1000 elements takes 499500 such steps. At the head the walk ends at once,
// before stays null and the iterator is done.
CmObject* CmLinkedListIterator::previous() {
  if (!node) return nullptr;
  CmObject* element = node->element;
  CmLinkedListNode* before = nullptr;
  for (CmLinkedListNode* walk = list->head; walk && walk != node; walk = walk->next) before = walk;
  node = before;
  return element;
}

void CmLinkedListIterator::first() { node = list->head; }
void CmLinkedListIterator::last() { node = list->tail; }

// --- CmLinkedList ------------------------------------------------------------

CmLinkedList::CmLinkedList(const CmLinkedList& other) : CmContainer(other) { copyFrom(other); }
CmLinkedList::CmLinkedList(const CmContainer& other) { copyFrom(other); }
// During destruction this call resolves to this class's removeAll, also when the object is a
// CmStack or CmQueue.
CmLinkedList::~CmLinkedList() { removeAll(); }

CmLinkedList& CmLinkedList::assign(const CmContainer& other) {
  // Without this test, removeAll would empty the source of a self-assignment before the copy.
  if (&other == this) return *this;
  removeAll();
  copyFrom(other);
  return *this;
}

// Gives null when memory runs out. Callers test for that before they change the chain, so a failed
// insertion leaves the list as it was.
CmLinkedListNode* CmLinkedList::newNode(CmObject* element, CmLinkedListNode* next) {
  return new (std::nothrow) CmLinkedListNode{next, element};
}

// Links `node` after `before` (at the head when `before` is null) and takes the element in.
void CmLinkedList::linkAfter(CmLinkedListNode* before, CmLinkedListNode* node) {
  if (before) {
    node->next = before->next;
    before->next = node;
  } else {
    node->next = head;
    head = node;
  }
  // True when appending and also for the first node, where before and tail are both null.
  // Prepending to a filled list leaves tail alone.
  if (tail == before) tail = node;
  ++fCount;
  retainInserted(node->element);
}

// Compares addresses, not isEqual, and stops at the first node when the same object is stored more
// than once. before is written only on a match; null there means the match is the head.
CmLinkedListNode* CmLinkedList::nodeHolding(const CmObject* element, CmLinkedListNode** before) const {
  CmLinkedListNode* previousNode = nullptr;
  for (CmLinkedListNode* node = head; node; node = node->next) {
    if (node->element == element) {
      if (before) *before = previousNode;
      return node;
    }
    previousNode = node;
  }
  return nullptr;
}

// Only relinks and counts. The node keeps its fields, so callers can still read its element, and
// they must delete it themselves.
void CmLinkedList::unlinkNode(CmLinkedListNode* node, CmLinkedListNode* before) {
  if (before)
    before->next = node->next;
  else
    head = node->next;
  // With a single node before is null, so head and tail both become null.
  if (tail == node) tail = before;
  --fCount;
}

bool CmLinkedList::append(CmObject* element) {
  if (!element) return false;
  CmLinkedListNode* node = newNode(element, nullptr);
  if (!node) return false;
  // An empty list has a null tail, and linkAfter then places the node at the head.
  linkAfter(tail, node);
  return true;
}

bool CmLinkedList::prepend(CmObject* element) {
  if (!element) return false;
  CmLinkedListNode* node = newNode(element, nullptr);
  if (!node) return false;
  linkAfter(nullptr, node);
  return true;
}

bool CmLinkedList::addSorted(CmObject* element) {
  if (!element) return false;
  if (!head) return add(element);
  // Trying the ends first means that elements arriving in ascending order are appended without a
  // walk. An element equal to the tail goes behind it.
  if (element->compare(tail->element) >= 0) return append(element);
  if (element->compare(head->element) <= 0) return prepend(element);
  // The element sorts strictly between head and tail here, so it cannot belong before the head.
  // For 4 into 2, 4, 4, 7 the loop steps over both 4s, stops because 7 is larger, and the new node
  // follows the second 4.
  CmLinkedListNode* before = head;
  while (before->next && element->compare(before->next->element) >= 0) before = before->next;
  CmLinkedListNode* node = newNode(element, nullptr);
  if (!node) return false;
  linkAfter(before, node);
  return true;
}

bool CmLinkedList::insertAt(int32_t index, CmObject* element) {
  // The index may equal the count, which appends; replaceAt refuses that value because no node
  // stands there.
  if (!element || index < 0 || index > fCount) return false;
  if (index == fCount) return append(element);
  if (index == 0) return prepend(element);
  CmLinkedListIterator it(*this);
  for (int32_t i = 0; i < index; ++i) it.next();
  return insertBeforeCurrent(it, element);
}

bool CmLinkedList::insertBefore(const CmObject* probe, CmObject* element) {
  if (!probe || !element) return false;
  CmLinkedListNode* before = nullptr;
  // before trails one node behind, since linkAfter needs the predecessor. A match at the head
  // leaves it null, which inserts at the head.
  for (CmLinkedListNode* node = head; node; before = node, node = node->next) {
    if (node->element->isEqual(probe)) {
      CmLinkedListNode* fresh = newNode(element, nullptr);
      if (!fresh) return false;
      linkAfter(before, fresh);
      return true;
    }
  }
  return false;
}

bool CmLinkedList::insertAfter(const CmObject* probe, CmObject* element) {
  if (!probe || !element) return false;
  for (CmLinkedListNode* node = head; node; node = node->next) {
    // The stored element is asked, not the probe, which makes a difference where isEqual is not
    // symmetric.
    if (node->element->isEqual(probe)) {
      CmLinkedListNode* fresh = newNode(element, nullptr);
      if (!fresh) return false;
      linkAfter(node, fresh);
      return true;
    }
  }
  return false;
}

bool CmLinkedList::insertBeforeCurrent(const CmIterator& iterator, CmObject* element) {
  CmObject* current = iterator.current();
  if (!element || !current || !head) return false;
  CmLinkedListNode* before = nullptr;
  // The place is looked up by the current element's address, so the iterator need not belong to
  // this list as long as its element is in it.
  if (!nodeHolding(current, &before)) return false;
  CmLinkedListNode* fresh = newNode(element, nullptr);
  if (!fresh) return false;
  linkAfter(before, fresh);
  return true;
}

bool CmLinkedList::insertAfterCurrent(const CmIterator& iterator, CmObject* element) {
  CmObject* current = iterator.current();
  if (!element || !current || !head) return false;
  CmLinkedListNode* node = nodeHolding(current, nullptr);
  if (!node) return false;
  CmLinkedListNode* fresh = newNode(element, nullptr);
  if (!fresh) return false;
  linkAfter(node, fresh);
  return true;
}

bool CmLinkedList::replaceAt(int32_t index, CmObject* element) {
  if (!element || index < 0 || index >= fCount) return false;
  CmLinkedListNode* node = head;
  // The range check above guarantees a node at each step, so no null test is needed in the loop.
  for (int32_t i = 0; i < index; ++i) node = node->next;
  CmObject* old = node->element;
  node->element = element;
  // Retain before release: if element and old are the same object, releasing first could destroy
  // it while the node still points at it.
  retainInserted(element);
  releaseRemoved(old);
  return true;
}

// The element leaves without releaseRemoved, so whatever hold the list had on it passes to the
// caller. Null means the list was empty.
CmObject* CmLinkedList::removeFirst() {
  if (!head) return nullptr;
  CmLinkedListNode* node = head;
  unlinkNode(node, nullptr);
  CmObject* element = node->element;
  delete node;
  return element;
}

CmObject* CmLinkedList::removeLast() {
  if (!tail) return nullptr;
  CmLinkedListNode* before = nullptr;
  // Stops with before on the node in front of the tail. With one node the loop does not run and
  // before stays null, which lets unlinkNode clear both ends.
  for (CmLinkedListNode* walk = head; walk != tail; walk = walk->next) before = walk;
  CmLinkedListNode* node = tail;
  unlinkNode(node, before);
  CmObject* element = node->element;
  delete node;
  return element;
}

bool CmLinkedList::removeObject(CmObject* element) {
  if (!element) return false;
  CmLinkedListNode* before = nullptr;
  CmLinkedListNode* node = nodeHolding(element, &before);
  if (!node) return false;
  unlinkNode(node, before);
  delete node;
  // Comes after the node is gone, so the chain and the count are already right if the release
  // destroys the element or runs other code.
  releaseRemoved(element);
  return true;
}

bool CmLinkedList::remove(CmIterator& iterator) {
  CmObject* element = iterator.current();
  if (!element) return false;
  // An iterator of this list standing on the node that goes must not keep
  // pointing at freed memory: move it on first.
  auto* own = dynamic_cast<CmLinkedListIterator*>(&iterator);
  // The iterator moves only when it stands on the very node removeObject will delete, which is the
  // first one holding this element. On a later node holding the same object it can stay.
  if (own && own->list == this && nodeHolding(element, nullptr) == own->node) own->node = own->node->next;
  return removeObject(element);
}

bool CmLinkedList::remove(CmObject* element) {
  if (!element || !head) return false;
  return removeObject(element);
}

bool CmLinkedList::removeAt(int32_t index) {
  CmObject* element = at(index);
  return element ? removeObject(element) : false;
}

void CmLinkedList::removeAll() {
  // Detach first: a released element may look at this list while it goes.
  CmLinkedListNode* node = head;
  head = tail = nullptr;
  fCount = 0;
  while (node) {
    // Fetched before the node is deleted, as the loop could not go on otherwise.
    CmLinkedListNode* following = node->next;
    releaseRemoved(node->element);
    delete node;
    node = following;
  }
}

CmObject* CmLinkedList::at(int32_t index) const {
  if (index < 0 || index >= fCount) return nullptr;
  CmLinkedListNode* node = head;
  for (int32_t i = 0; node && i < index; ++i) node = node->next;
  return node ? node->element : nullptr;
}

CmObject* CmLinkedList::findEqual(const CmObject* probe) const { return cmFirstEqual(CmChain(head), probe); }

// Asks for this very object by address, where findEqual accepts any element that isEqual the
// probe.
bool CmLinkedList::contains(const CmObject* element) const {
  return element && nodeHolding(element, nullptr) != nullptr;
}

int32_t CmLinkedList::countEqual(const CmObject* probe) const { return cmCountEqual(CmChain(head), probe); }

int32_t CmLinkedList::indexOfEqual(const CmObject* probe) const { return cmIndexOfEqual(CmChain(head), probe); }

int32_t CmLinkedList::indexOfCurrent(const CmIterator& iterator) const {
  return cmIndexOfElement(CmChain(head), iterator.current());
}

bool CmLinkedList::appendAll(const CmContainer& other) {
  CmAutoDelete<CmIterator> it(other.newIterator());
  if (!it) return true;
  if (&other == this) {
    // Appending while walking this list would never reach its end.
    int32_t n = fCount;
    // n was read before the first add, so the loop covers just the elements present at the start:
    // a list of two makes two calls, however long the list grows meanwhile.
    for (int32_t i = 0; i < n; ++i) add(it->next());
    return true;
  }
  while (!it->done()) add(it->next());
  return true;
}

// Gives null when memory runs out, which callers have to test. The caller owns the iterator, as
// appendAll does through CmAutoDelete.
CmIterator* CmLinkedList::newIterator() const { return new (std::nothrow) CmLinkedListIterator(*this); }

// --- CmDLinkedListIterator ---------------------------------------------------

CmDLinkedListIterator::CmDLinkedListIterator(const CmDLinkedList& owner) : list(&owner), node(owner.head) {}

CmObject* CmDLinkedListIterator::next() {
  if (!node) return nullptr;
  CmObject* element = node->element;
  node = node->next;
  return element;
}

// Uses the node's back pointer, so the cost does not depend on the position. Stepping back from
// the head ends the iteration.
CmObject* CmDLinkedListIterator::previous() {
  if (!node) return nullptr;
  CmObject* element = node->element;
  node = node->previous;
  return element;
}

void CmDLinkedListIterator::first() { node = list->head; }
void CmDLinkedListIterator::last() { node = list->tail; }

// --- CmDLinkedList -----------------------------------------------------------

CmDLinkedList::CmDLinkedList(const CmDLinkedList& other) : CmContainer(other) { copyFrom(other); }
CmDLinkedList::CmDLinkedList(const CmContainer& other) { copyFrom(other); }
CmDLinkedList::~CmDLinkedList() { removeAll(); }

CmDLinkedList& CmDLinkedList::assign(const CmContainer& other) {
  if (&other == this) return *this;
  removeAll();
  copyFrom(other);
  return *this;
}

CmDLinkedListNode* CmDLinkedList::newNode(CmObject* element) {
  return new (std::nothrow) CmDLinkedListNode{nullptr, element, nullptr};
}

// A null at appends, also into an empty list. Otherwise, to put X before B in A, B, X first takes
// B as next and A as previous, then A's next turns to X. B's previous changes last, because it is
// what leads to A.
void CmDLinkedList::linkBefore(CmDLinkedListNode* at, CmDLinkedListNode* node) {
  if (!at) {
    node->previous = tail;
    node->next = nullptr;
    if (tail)
      tail->next = node;
    else
      head = node;
    tail = node;
  } else {
    node->next = at;
    node->previous = at->previous;
    if (at->previous)
      at->previous->next = node;
    else
      head = node;
    at->previous = node;
  }
  ++fCount;
  retainInserted(node->element);
}

// Takes any node of this list without a search; a missing neighbour on one side means that head or
// tail moves instead. The node itself is left for the caller to delete.
void CmDLinkedList::unlink(CmDLinkedListNode* node) {
  if (node->previous)
    node->previous->next = node->next;
  else
    head = node->next;
  if (node->next)
    node->next->previous = node->previous;
  else
    tail = node->previous;
  // From here on the node no longer leads to its neighbours, so whoever needs them must read them
  // before calling.
  node->next = node->previous = nullptr;
  --fCount;
}

// Null for an index outside the list. insertAt, replaceAt, removeAt and at have no range check of
// their own and rely on this.
CmDLinkedListNode* CmDLinkedList::nodeAt(int32_t index) const {
  if (index < 0 || index >= fCount) return nullptr;
  CmDLinkedListNode* node = head;
  for (int32_t i = 0; node && i < index; ++i) node = node->next;
  return node;
}

// Identity search by address. The null test covers a finished iterator, whose current element
// remove passes in here.
CmDLinkedListNode* CmDLinkedList::nodeHolding(const CmObject* element) const {
  if (!element) return nullptr;
  for (CmDLinkedListNode* node = head; node; node = node->next)
    if (node->element == element) return node;
  return nullptr;
}

CmDLinkedListNode* CmDLinkedList::nodeEqual(const CmObject* probe) const {
  if (!probe) return nullptr;
  for (CmDLinkedListNode* node = head; node; node = node->next)
    if (node->element->isEqual(probe)) return node;
  return nullptr;
}

// Accepts only an iterator of this class that walks this list, and then gives its exact node
// without a search. Any other iterator, or one that is done, gives null, and the insertion is
// refused.
CmDLinkedListNode* CmDLinkedList::nodeOf(const CmIterator& iterator) const {
  auto* own = dynamic_cast<const CmDLinkedListIterator*>(&iterator);
  return own && own->list == this ? own->node : nullptr;
}

// Common end of the three remove methods. A null node means the search before it found nothing and
// is simply reported as false.
bool CmDLinkedList::removeNode(CmDLinkedListNode* node, CmIterator* iterator) {
  if (!node) return false;
  if (iterator) {
    auto* own = dynamic_cast<CmDLinkedListIterator*>(iterator);
    // Has to happen before unlink, which clears node->next, and before the node is deleted under
    // the iterator.
    if (own && own->list == this && own->node == node) own->node = node->next;
  }
  unlink(node);
  CmObject* element = node->element;
  delete node;
  // Released last, when the list no longer refers to the element in any way.
  releaseRemoved(element);
  return true;
}

bool CmDLinkedList::append(CmObject* element) {
  if (!element) return false;
  CmDLinkedListNode* node = newNode(element);
  if (!node) return false;
  linkBefore(nullptr, node);
  return true;
}

bool CmDLinkedList::prepend(CmObject* element) {
  if (!element) return false;
  CmDLinkedListNode* node = newNode(element);
  if (!node) return false;
  linkBefore(head, node);
  return true;
}

bool CmDLinkedList::insertBefore(const CmObject* probe, CmObject* element) {
  if (!element) return false;
  // A null probe finds nothing in nodeEqual, so it ends in the refusal below without a test of its
  // own.
  CmDLinkedListNode* at = nodeEqual(probe);
  if (!at) return false;
  CmDLinkedListNode* node = newNode(element);
  if (!node) return false;
  linkBefore(at, node);
  return true;
}

bool CmDLinkedList::insertAfter(const CmObject* probe, CmObject* element) {
  if (!element) return false;
  CmDLinkedListNode* at = nodeEqual(probe);
  if (!at) return false;
  CmDLinkedListNode* node = newNode(element);
  if (!node) return false;
  // When the match is the tail, at->next is null and linkBefore appends.
  linkBefore(at->next, node);
  return true;
}

bool CmDLinkedList::insertBeforeCurrent(const CmIterator& iterator, CmObject* element) {
  CmDLinkedListNode* at = nodeOf(iterator);
  if (!element || !at) return false;
  CmDLinkedListNode* node = newNode(element);
  if (!node) return false;
  linkBefore(at, node);
  return true;
}

bool CmDLinkedList::insertAfterCurrent(const CmIterator& iterator, CmObject* element) {
  CmDLinkedListNode* at = nodeOf(iterator);
  if (!element || !at) return false;
  CmDLinkedListNode* node = newNode(element);
  if (!node) return false;
  linkBefore(at->next, node);
  return true;
}

bool CmDLinkedList::insertAt(int32_t index, CmObject* element) {
  // nodeAt answers null when index equals the count, so this method does not insert at the end,
  // and an empty list refuses every index; append serves there.
  CmDLinkedListNode* at = nodeAt(index);
  if (!element || !at) return false;
  CmDLinkedListNode* node = newNode(element);
  if (!node) return false;
  linkBefore(at, node);
  return true;
}

bool CmDLinkedList::replaceAt(int32_t index, CmObject* element) {
  CmDLinkedListNode* node = nodeAt(index);
  if (!element || !node) return false;
  CmObject* old = node->element;
  node->element = element;
  // The new element is retained before the old one is released, which keeps an object alive that
  // replaces itself.
  retainInserted(element);
  releaseRemoved(old);
  return true;
}

CmObject* CmDLinkedList::removeFirst() {
  CmDLinkedListNode* node = head;
  if (!node) return nullptr;
  unlink(node);
  CmObject* element = node->element;
  delete node;
  return element;
}

// The tail's back pointer gives the new tail, so no walk is needed as in CmLinkedList.
CmObject* CmDLinkedList::removeLast() {
  CmDLinkedListNode* node = tail;
  if (!node) return nullptr;
  unlink(node);
  CmObject* element = node->element;
  delete node;
  return element;
}

bool CmDLinkedList::remove(CmIterator& iterator) {
  // The node is searched by the current element, so an iterator over another container works too
  // if its element is also here. Passing the iterator on lets removeNode move it when it stands on
  // the node.
  return removeNode(nodeHolding(iterator.current()), &iterator);
}

// Matches the object itself; an element that is merely equal stays in the list.
bool CmDLinkedList::remove(CmObject* element) { return removeNode(nodeHolding(element), nullptr); }

bool CmDLinkedList::removeAt(int32_t index) { return removeNode(nodeAt(index), nullptr); }

void CmDLinkedList::removeAll() {
  CmDLinkedListNode* node = head;
  // The chain is detached before the first release, so an element that looks at the list while it
  // goes finds it empty.
  head = tail = nullptr;
  fCount = 0;
  while (node) {
    CmDLinkedListNode* following = node->next;
    releaseRemoved(node->element);
    delete node;
    node = following;
  }
}

CmObject* CmDLinkedList::at(int32_t index) const {
  CmDLinkedListNode* node = nodeAt(index);
  return node ? node->element : nullptr;
}

CmObject* CmDLinkedList::findEqual(const CmObject* probe) const {
  CmDLinkedListNode* node = nodeEqual(probe);
  // Null stands for no match, and this is unambiguous because null elements are refused on
  // insertion.
  return node ? node->element : nullptr;
}

bool CmDLinkedList::contains(const CmObject* element) const { return nodeHolding(element) != nullptr; }

int32_t CmDLinkedList::countEqual(const CmObject* probe) const { return cmCountEqual(CmChain(head), probe); }

int32_t CmDLinkedList::indexOfEqual(const CmObject* probe) const { return cmIndexOfEqual(CmChain(head), probe); }

int32_t CmDLinkedList::indexOfCurrent(const CmIterator& iterator) const {
  return cmIndexOfElement(CmChain(head), iterator.current());
}

CmIterator* CmDLinkedList::newIterator() const { return new (std::nothrow) CmDLinkedListIterator(*this); }
