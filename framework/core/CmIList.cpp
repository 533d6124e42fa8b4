// Intrusive singly and doubly linked lists.
#include "framework/core/CmIList.h"

#include <utility>

#include "framework/core/CmWalk.h"

// Chains objects into singly and doubly linked lists through link fields inside the objects
// themselves, so inserting allocates nothing. A single insertion passes canTake and ends in
// linkAfter or linkBefore, which set the owner, raise the count and retain the link. Single
// removals go through unlink, which clears the owner; removeFirst and removeLast hand the link
// back, the other removals then call releaseRemoved. The owner field is the shared key: it tells
// whether a link is free and which list may unlink it, so moving whole chains between lists must
// rewrite it in every moved link.
CM_DEFINE_CLASS(CmILink, CmObject)
CM_DEFINE_CLASS(CmIDLink, CmObject)
CM_DEFINE_CLASS(CmILinkedList, CmContainer)
CM_DEFINE_CLASS(CmIDLinkedList, CmContainer)

// --- Iterators -----------------------------------------------------------------

CmILinkedListIterator::CmILinkedListIterator(const CmILinkedList& owner) : list(&owner), link(owner.head) {}

// Returns the link it stands on and then steps, so the first call after construction gives the
// head. On A, B two calls give A and B and leave the iterator done; further calls give null.
CmObject* CmILinkedListIterator::next() {
  CmILink* at = link;
  if (at) link = at->next;
  return at;
}

CmObject* CmILinkedListIterator::previous() {
  CmILink* at = link;
  if (at) link = list->predecessor(at);
  return at;
}

void CmILinkedListIterator::first() { link = list->head; }
void CmILinkedListIterator::last() { link = list->tail; }

CmIDLinkedListIterator::CmIDLinkedListIterator(const CmIDLinkedList& owner) : list(&owner), link(owner.head) {}

CmObject* CmIDLinkedListIterator::next() {
  CmIDLink* at = link;
  if (at) link = at->next;
  return at;
}

// Follows the link's own back pointer, so unlike the forward list it needs no walk from the head.
CmObject* CmIDLinkedListIterator::previous() {
  CmIDLink* at = link;
  if (at) link = at->previous;
  return at;
}

void CmIDLinkedListIterator::first() { link = list->head; }
void CmIDLinkedListIterator::last() { link = list->tail; }

// --- CmILinkedList ---------------------------------------------------------------

CmILinkedList::CmILinkedList(const CmILinkedList& other) : CmContainer(other) { copyFrom(other); }
CmILinkedList::CmILinkedList(const CmContainer& other) { copyFrom(other); }
// Links may outlive the list; removeAll clears their owner, which would otherwise point at a
// destroyed list and block later insertions.
CmILinkedList::~CmILinkedList() { removeAll(); }

CmILinkedList& CmILinkedList::assign(const CmContainer& other) {
  // Assigning a list to itself would otherwise empty the source before it is copied.
  if (&other == this) return *this;
  removeAll();
  copyFrom(other);
  return *this;
}

// Callers check canTake first, because next and owner are overwritten here without a look at their
// old values.
void CmILinkedList::linkAfter(CmILink* before, CmILink* link) {
  if (before) {
    link->next = before->next;
    before->next = link;
  } else {
    link->next = head;
    head = link;
  }
  // Covers appending and the first link alike: in an empty list before and tail are both null.
  // When prepending to a filled list, tail is not null and stays as it is.
  if (tail == before) tail = link;
  link->owner = this;
  ++fCount;
  retainInserted(link);
}

// Null means that link is the head. The link must be in this list: for a foreign one the walk runs
// to the end and gives the tail, so removeLink and insertBeforeCurrent test the owner first.
CmILink* CmILinkedList::predecessor(const CmILink* link) const {
  CmILink* before = nullptr;
  for (CmILink* walk = head; walk && walk != link; walk = walk->next) before = walk;
  return before;
}

// before must be the direct predecessor, or null when link is the head; a wrong one would cut
// other links out of the chain. Nothing is released here, so the caller decides whether to hand
// the link back or release it.
void CmILinkedList::unlink(CmILink* link, CmILink* before) {
  if (before)
    before->next = link->next;
  else
    head = link->next;
  // Removing the only link comes with before null, so head and tail both end up null.
  if (tail == link) tail = before;
  link->next = nullptr;
  link->owner = nullptr;
  --fCount;
}

// Delivers the predecessor together with the match, which spares insertBefore a second walk. The
// out parameter is written only on a match, and null then means that the match is the head.
CmILink* CmILinkedList::firstEqual(const CmObject* probe, CmILink** before) const {
  if (!probe) return nullptr;
  CmILink* previousLink = nullptr;
  for (CmILink* link = head; link; previousLink = link, link = link->next) {
    if (link->isEqual(probe)) {
      if (before) *before = previousLink;
      return link;
    }
  }
  return nullptr;
}

// The cast gives null for an element that is not a CmILink, and append refuses null.
bool CmILinkedList::add(CmObject* element) { return append(dynamic_cast<CmILink*>(element)); }

bool CmILinkedList::append(CmILink* link) {
  if (!canTake(link)) return false;
  linkAfter(tail, link);
  return true;
}

bool CmILinkedList::prepend(CmILink* link) {
  if (!canTake(link)) return false;
  linkAfter(nullptr, link);
  return true;
}

bool CmILinkedList::insertAfter(const CmObject* probe, CmILink* link) {
  if (!canTake(link)) return false;
  CmILink* at = firstEqual(probe, nullptr);
  if (!at) return false;
  linkAfter(at, link);
  return true;
}

bool CmILinkedList::insertBefore(const CmObject* probe, CmILink* link) {
  if (!canTake(link)) return false;
  CmILink* before = nullptr;
  // The result has to be tested rather than before, which is null both when nothing matches and
  // when the head does.
  if (!firstEqual(probe, &before)) return false;
  linkAfter(before, link);
  return true;
}

bool CmILinkedList::insertAfterCurrent(const CmIterator& iterator, CmILink* link) {
  auto* at = dynamic_cast<CmILink*>(iterator.current());
  // The owner of the current link decides, not the type of the iterator: any iterator will do
  // whose current link is in this list.
  if (!canTake(link) || !at || at->owner != this) return false;
  linkAfter(at, link);
  return true;
}

bool CmILinkedList::insertBeforeCurrent(const CmIterator& iterator, CmILink* link) {
  auto* at = dynamic_cast<CmILink*>(iterator.current());
  if (!canTake(link) || !at || at->owner != this) return false;
  linkAfter(predecessor(at), link);
  return true;
}

bool CmILinkedList::insertAt(int32_t index, CmILink* link) {
  if (!canTake(link) || index < 0 || index >= fCount) return false;
  CmILink* before = nullptr;
  CmILink* at = head;
  // With index 2 in A, B, C the walk ends with before at B and at on C, so the link lands between
  // them. Index 0 leaves before null, which inserts at the head.
  for (int32_t i = 0; i < index; ++i) {
    before = at;
    at = at->next;
  }
  linkAfter(before, link);
  return true;
}

bool CmILinkedList::replaceAt(int32_t index, CmILink* link) {
  if (!canTake(link) || index < 0 || index >= fCount) return false;
  CmILink* before = nullptr;
  CmILink* old = head;
  for (int32_t i = 0; i < index; ++i) {
    before = old;
    old = old->next;
  }
  // If old was the tail, unlink moves tail back to before and linkAfter then moves it on to the
  // new link, so no extra case is needed.
  unlink(old, before);
  linkAfter(before, link);
  releaseRemoved(old);
  return true;
}

CmILink* CmILinkedList::removeFirst() {
  CmILink* link = head;
  if (link) unlink(link, nullptr);
  return link;
}

// Takes a walk over the whole list to find the new tail, whereas removeFirst needs none.
CmILink* CmILinkedList::removeLast() {
  CmILink* link = tail;
  if (link) unlink(link, predecessor(link));
  return link;
}

bool CmILinkedList::removeLink(CmILink* link) {
  if (!link || link->owner != this) return false;
  unlink(link, predecessor(link));
  // Release comes last because it may destroy the link, whose next field unlink still has to read.
  releaseRemoved(link);
  return true;
}

bool CmILinkedList::remove(CmIterator& iterator) {
  auto* link = dynamic_cast<CmILink*>(iterator.current());
  if (!link || link->owner != this) return false;
  // Keep an iterator standing on the link usable: it moves on to the next.
  auto* own = dynamic_cast<CmILinkedListIterator*>(&iterator);
  if (own) own->next();
  return removeLink(link);
}

bool CmILinkedList::remove(CmObject* element) {
  auto* link = dynamic_cast<CmILink*>(element);
  return link && containsEqual(link) && removeLink(link);
}

// An index out of range makes at return null, which removeLink refuses. The cast fits because the
// chain holds nothing but CmILink objects.
bool CmILinkedList::removeAt(int32_t index) { return removeLink(static_cast<CmILink*>(at(index))); }

// Resets the list's own fields first, so code run by a release finds an empty list and not a
// half-dismantled chain.
void CmILinkedList::removeAll() {
  CmILink* link = head;
  head = tail = nullptr;
  fCount = 0;
  while (link) {
    // Read before the release, which may destroy the link. Next and owner are cleared beforehand
    // too, so a link that survives can go into another list.
    CmILink* following = link->next;
    link->next = nullptr;
    link->owner = nullptr;
    releaseRemoved(link);
    link = following;
  }
}

CmObject* CmILinkedList::at(int32_t index) const {
  if (index < 0 || index >= fCount) return nullptr;
  CmILink* link = head;
  for (int32_t i = 0; link && i < index; ++i) link = link->next;
  return link;
}

CmObject* CmILinkedList::findEqual(const CmObject* probe) const { return firstEqual(probe, nullptr); }

int32_t CmILinkedList::countEqual(const CmObject* probe) const { return cmCountEqual(CmChain(head), probe); }

int32_t CmILinkedList::indexOfEqual(const CmObject* probe) const { return cmIndexOfEqual(CmChain(head), probe); }

int32_t CmILinkedList::indexOfCurrent(const CmIterator& iterator) const {
  return cmIndexOfElement(CmChain(head), iterator.current());
}

CmIterator* CmILinkedList::newIterator() const { return new (std::nothrow) CmILinkedListIterator(*this); }

// --- CmIDLinkedList --------------------------------------------------------------

CmIDLinkedList::CmIDLinkedList(const CmIDLinkedList& other) : CmContainer(other) { copyFrom(other); }
CmIDLinkedList::CmIDLinkedList(const CmContainer& other) { copyFrom(other); }
CmIDLinkedList::~CmIDLinkedList() { removeAll(); }

CmIDLinkedList& CmIDLinkedList::assign(const CmContainer& other) {
  if (&other == this) return *this;
  removeAll();
  copyFrom(other);
  return *this;
}

// A null at stands for the end and also covers the empty list. In both branches a missing left
// neighbour means that link becomes the head.
void CmIDLinkedList::linkBefore(CmIDLink* at, CmIDLink* link) {
  if (!at) {
    link->previous = tail;
    link->next = nullptr;
    if (tail)
      tail->next = link;
    else
      head = link;
    tail = link;
  } else {
    link->next = at;
    link->previous = at->previous;
    if (at->previous)
      at->previous->next = link;
    else
      head = link;
    at->previous = link;
  }
  link->owner = this;
  ++fCount;
  retainInserted(link);
}

// Needs no predecessor from the caller, since the link knows both neighbours. Where one is
// missing, head or tail moves instead.
void CmIDLinkedList::unlink(CmIDLink* link) {
  if (link->previous)
    link->previous->next = link->next;
  else
    head = link->next;
  if (link->next)
    link->next->previous = link->previous;
  else
    tail = link->previous;
  link->next = link->previous = nullptr;
  link->owner = nullptr;
  --fCount;
}

CmIDLink* CmIDLinkedList::linkAt(int32_t index) const {
  if (index < 0 || index >= fCount) return nullptr;
  CmIDLink* link = head;
  for (int32_t i = 0; link && i < index; ++i) link = link->next;
  return link;
}

CmIDLink* CmIDLinkedList::firstEqual(const CmObject* probe) const {
  if (!probe) return nullptr;
  for (CmIDLink* link = head; link; link = link->next)
    if (link->isEqual(probe)) return link;
  return nullptr;
}

// Runs until next is null, so it must be called while the chain holds just the links that change
// lists. It makes the otherwise constant-time moves linear in the number of moved links.
void CmIDLinkedList::adopt(CmIDLink* chain, const CmContainer* list) {
  for (CmIDLink* link = chain; link; link = link->next) link->owner = list;
}

bool CmIDLinkedList::add(CmObject* element) { return append(dynamic_cast<CmIDLink*>(element)); }

bool CmIDLinkedList::append(CmIDLink* link) {
  if (!canTake(link)) return false;
  linkBefore(nullptr, link);
  return true;
}

bool CmIDLinkedList::prepend(CmIDLink* link) {
  if (!canTake(link)) return false;
  // In an empty list head is null and linkBefore appends, which comes to the same.
  linkBefore(head, link);
  return true;
}

bool CmIDLinkedList::insertAfter(CmIDLink* at, CmIDLink* link) {
  if (!canTake(link) || !holds(at)) return false;
  // When at is the tail its next is null, and linkBefore appends.
  linkBefore(at->next, link);
  return true;
}

bool CmIDLinkedList::insertBefore(CmIDLink* at, CmIDLink* link) {
  if (!canTake(link) || !holds(at)) return false;
  linkBefore(at, link);
  return true;
}

bool CmIDLinkedList::insertAfterCurrent(const CmIterator& iterator, CmIDLink* link) {
  return insertAfter(dynamic_cast<CmIDLink*>(iterator.current()), link);
}

bool CmIDLinkedList::insertBeforeCurrent(const CmIterator& iterator, CmIDLink* link) {
  return insertBefore(dynamic_cast<CmIDLink*>(iterator.current()), link);
}

bool CmIDLinkedList::insertAt(int32_t index, CmIDLink* link) {
  if (!canTake(link) || index < 0 || index > fCount) return false;
  // The range check above cannot be left to linkAt: it answers a bad index with null, which
  // linkBefore would take as a request to append.
  linkBefore(index == fCount ? nullptr : linkAt(index), link);
  return true;
}

bool CmIDLinkedList::addSorted(CmIDLink* link) {
  if (!canTake(link)) return false;
  if (!head || link->compare(tail) >= 0) return append(link);
  if (link->compare(head) <= 0) return prepend(link);
  // Reached only when link sorts strictly between head and tail. It goes behind its equals: 3 into
  // 1, 3, 5 passes 1 and 3 and lands before 5. A link equal to the head was already prepended.
  CmIDLink* at = head;
  while (at && link->compare(at) >= 0) at = at->next;
  linkBefore(at, link);
  return true;
}

bool CmIDLinkedList::replaceAt(int32_t index, CmIDLink* link) {
  CmIDLink* old = linkAt(index);
  if (!canTake(link) || !old) return false;
  // Saved first because unlink clears old's next. Null here means old was the tail, and the
  // replacement is appended.
  CmIDLink* following = old->next;
  unlink(old);
  linkBefore(following, link);
  releaseRemoved(old);
  return true;
}

CmIDLink* CmIDLinkedList::removeFirst() {
  CmIDLink* link = head;
  if (link) unlink(link);
  return link;
}

CmIDLink* CmIDLinkedList::removeLast() {
  CmIDLink* link = tail;
  if (link) unlink(link);
  return link;
}

bool CmIDLinkedList::removeLink(CmIDLink* link) {
  if (!holds(link)) return false;
  unlink(link);
  releaseRemoved(link);
  return true;
}

bool CmIDLinkedList::remove(CmIterator& iterator) {
  auto* link = dynamic_cast<CmIDLink*>(iterator.current());
  if (!holds(link)) return false;
  auto* own = dynamic_cast<CmIDLinkedListIterator*>(&iterator);
  // Moves the iterator off the link while its next is still set; removeLink clears it.
  if (own) own->next();
  return removeLink(link);
}

bool CmIDLinkedList::remove(CmObject* element) {
  auto* link = dynamic_cast<CmIDLink*>(element);
  return link && containsEqual(link) && removeLink(link);
}

bool CmIDLinkedList::removeAt(int32_t index) { return removeLink(linkAt(index)); }

void CmIDLinkedList::removeAll() {
  CmIDLink* link = head;
  head = tail = nullptr;
  fCount = 0;
  while (link) {
    CmIDLink* following = link->next;
    link->next = link->previous = nullptr;
    link->owner = nullptr;
    releaseRemoved(link);
    link = following;
  }
}

CmObject* CmIDLinkedList::at(int32_t index) const { return linkAt(index); }

CmObject* CmIDLinkedList::findEqual(const CmObject* probe) const { return firstEqual(probe); }

int32_t CmIDLinkedList::countEqual(const CmObject* probe) const { return cmCountEqual(CmChain(head), probe); }

int32_t CmIDLinkedList::indexOfEqual(const CmObject* probe) const { return cmIndexOfEqual(CmChain(head), probe); }

int32_t CmIDLinkedList::indexOfCurrent(const CmIterator& iterator) const {
  return cmIndexOfElement(CmChain(head), iterator.current());
}

CmIterator* CmIDLinkedList::newIterator() const { return new (std::nothrow) CmIDLinkedListIterator(*this); }

bool CmIDLinkedList::takeAll(CmIDLinkedList& other) {
  if (&other == this) return false;
  // Releases the old links under this list's own mode, before other's mode replaces it.
  removeAll();
  fOwnership = other.fOwnership;
  head = other.head;
  tail = other.tail;
  fCount = other.fCount;
  other.head = other.tail = nullptr;
  other.fCount = 0;
  // Without the new owner, holds would refuse these links here while other could still unlink
  // them.
  adopt(head, this);
  return true;
}

bool CmIDLinkedList::swapContents(CmIDLinkedList& other) {
  if (&other == this) return false;
  std::swap(head, other.head);
  std::swap(tail, other.tail);
  std::swap(fCount, other.fCount);
  std::swap(fOwnership, other.fOwnership);
  // Each chain now hangs on the opposite list, so the owners of both must be rewritten.
  adopt(head, this);
  adopt(other.head, &other);
  return true;
}

bool CmIDLinkedList::appendAll(CmIDLinkedList& other) {
  if (&other == this) return false;
  // With no tail to join onto, the whole content is taken over, including other's mode; the splice
  // below keeps this list's mode.
  if (!head) return takeAll(other);
  if (!other.head) return true;
  adopt(other.head, this);
  tail->next = other.head;
  other.head->previous = tail;
  tail = other.tail;
  fCount += other.fCount;
  // If other kept its head, its destructor would release links that now belong to this list.
  other.head = other.tail = nullptr;
  other.fCount = 0;
  return true;
}

bool CmIDLinkedList::prependAll(CmIDLinkedList& other) {
  if (&other == this) return false;
  if (!head) return takeAll(other);
  if (!other.head) return true;
  // Must come before the chains are joined: afterwards the walk would run on through all of this
  // list's links as well.
  adopt(other.head, this);
  other.tail->next = head;
  head->previous = other.tail;
  head = other.head;
  fCount += other.fCount;
  other.head = other.tail = nullptr;
  other.fCount = 0;
  return true;
}
