// CmHashTable, its buckets and iterator, and CmHashDictionary.
#include "framework/core/CmHashTable.h"

#include "framework/core/CmWalk.h"

// Keeps object pointers in an array of singly linked chains, where an element's hash chooses the
// chain. Insertion and equality lookup go straight to that chain, while iteration and positions
// run through the buckets in array order. Freeing nodes or moving elements to other buckets leaves
// reference counts alone, so removeAll has to run before freeBuckets. Elements that compare equal
// must hash alike, or a lookup searches the wrong chain.
CM_DEFINE_CLASS(CmHashTable, CmContainer)
CM_DEFINE_CLASS(CmHashDictionary, CmHashTable)

// --- CmHashBucket ------------------------------------------------------------

bool CmHashBucket::append(CmObject* element) {
  auto* node = new (std::nothrow) CmHashNode{nullptr, element};
  if (!node) return false;
  if (tail)
    tail->next = node;
  else
    head = node;
  tail = node;
  ++count;
  return true;
}

bool CmHashBucket::removeIdentical(const CmObject* element, bool release) {
  CmHashNode* before = nullptr;
  for (CmHashNode* node = head; node; before = node, node = node->next) {
    if (node->element != element) continue;
    (before ? before->next : head) = node->next;
    // When the removed node was the only one, tail becomes null, which append reads as an empty
    // chain.
    if (tail == node) tail = before;
    --count;
    if (release && node->element) node->element->decrementRefCount();
    delete node;
    return true;
  }
  return false;
}

void CmHashBucket::clear(bool release) {
  while (head) {
    CmHashNode* node = head;
    head = node->next;
    if (release && node->element) node->element->decrementRefCount();
    delete node;
  }
  tail = nullptr;
  count = 0;
}

CmObject* CmHashBucket::findEqual(const CmObject* probe) const { return cmFirstEqual(CmChain(head), probe); }

bool CmHashBucket::containsIdentical(const CmObject* element) const {
  return cmIndexOfElement(CmChain(head), element) >= 0;
}

// Leaves reference counts untouched, for chains whose elements were already released or are still
// held by another chain.
void CmHashBucket::freeNodes() { clear(false); }

// --- CmHashTableIterator -----------------------------------------------------

CmHashTableIterator::CmHashTableIterator(const CmHashTable& owner) : table(&owner) { first(); }

void CmHashTableIterator::first() {
  node = nullptr;
  for (bucket = 0; bucket < table->fCount; ++bucket)
    if (table->buckets[bucket].count != 0) {
      node = table->buckets[bucket].head;
      return;
    }
}

void CmHashTableIterator::last() {
  node = nullptr;
  for (bucket = table->fCount - 1; bucket >= 0; --bucket)
    if (table->buckets[bucket].count != 0) {
      node = table->buckets[bucket].tail;
      return;
    }
}

// Moves on before answering, passing over empty buckets. With chains [A, B], [], [C] three calls
// give A, B and C; bucket then equals fCount and node is null, so a fourth gives null.
CmObject* CmHashTableIterator::next() {
  if (!node) return nullptr;
  CmObject* element = node->element;
  node = node->next;
  while (!node && ++bucket < table->fCount) node = table->buckets[bucket].head;
  return element;
}

// Nodes have no back link, so a step back inside a bucket walks its chain again from the head.
// Once either direction has run off the end, only first or last gives a position again.
CmObject* CmHashTableIterator::previous() {
  if (!node) return nullptr;
  CmObject* element = node->element;
  const CmHashBucket& own = table->buckets[bucket];
  if (node != own.head) {
    CmHashNode* before = own.head;
    while (before->next != node) before = before->next;
    node = before;
    return element;
  }
  node = nullptr;
  while (!node && --bucket >= 0) node = table->buckets[bucket].tail;
  return element;
}

// --- CmHashTable -------------------------------------------------------------

CmHashTable::CmHashTable(int32_t n) { allocateBuckets(n < 1 ? 1 : n); }

CmHashTable::CmHashTable(const CmHashTable& other) : CmContainer(other) {
  allocateBuckets(other.fCount);
  copyFrom(other);
}

CmHashTable::CmHashTable(const CmContainer& other) {
  const int32_t n = other.count();
  // An empty source still gets one bucket, because add refuses a table with none.
  allocateBuckets(n < 1 ? 1 : n);
  copyFrom(other);
}

CmHashTable& CmHashTable::operator=(const CmHashTable& other) {
  if (&other == this) return *this;
  removeAll();
  freeBuckets();
  allocateBuckets(other.fCount);
  copyFrom(other);
  return *this;
}

CmHashTable::~CmHashTable() {
  CmHashTable::removeAll();
  freeBuckets();
}

bool CmHashTable::allocateBuckets(int32_t n) {
  buckets = new (std::nothrow) CmHashBucket[n]();
  // Without memory the table still has nowhere to put elements: it stays
  // empty with no buckets and every insertion answers false.
  fCount = buckets ? n : 0;
  return buckets != nullptr;
}

void CmHashTable::freeBuckets() {
  for (int32_t i = 0; i < fCount; ++i) buckets[i].freeNodes();
  delete[] buckets;
  buckets = nullptr;
  fCount = 0;
}

bool CmHashTable::add(CmObject* element) {
  if (!element || fCount < 1) return false;
  // Appending comes first: if the node cannot be allocated, neither itemCount nor the element's
  // reference count has changed.
  if (!buckets[bucketOf(element)].append(element)) return false;
  ++itemCount;
  retainInserted(element);
  return true;
}

// Searches every bucket by pointer instead of computing the hash, so an element is found even if
// its hash changed after insertion. An object stored twice loses one node per call.
bool CmHashTable::removeNodeOf(CmObject* element) {
  const bool release = fOwnership == kCmOwned || fOwnership == kCmShared;
  for (int32_t i = 0; i < fCount; ++i)
    if (buckets[i].removeIdentical(element, release)) {
      --itemCount;
      return true;
    }
  return false;
}

bool CmHashTable::remove(CmIterator& iterator) {
  CmObject* element = iterator.current();
  return element && removeNodeOf(element);
}

bool CmHashTable::remove(CmObject* element) {
  if (!element || fCount < 1) return false;
  CmHashBucket& bucket = buckets[bucketOf(element)];
  // Equality picks the element, so the object removed and released may be a different one from the
  // argument.
  CmObject* found = bucket.findEqual(element);
  if (!found) return false;
  bucket.removeIdentical(found, fOwnership == kCmOwned || fOwnership == kCmShared);
  --itemCount;
  return true;
}

bool CmHashTable::removeAt(int32_t index) {
  CmObject* element = at(index);
  return element && removeNodeOf(element);
}

void CmHashTable::removeAll() {
  const bool release = fOwnership == kCmOwned || fOwnership == kCmShared;
  for (int32_t i = 0; i < fCount; ++i) buckets[i].clear(release);
  itemCount = 0;
}

// Positions follow the iterator's bucket order, not insertion order, and each call walks from the
// first element.
CmObject* CmHashTable::at(int32_t index) const {
  if (index < 0 || index >= itemCount) return nullptr;
  CmHashTableIterator it(*this);
  for (int32_t i = 0; !it.done(); ++i) {
    CmObject* element = it.next();
    if (i == index) return element;
  }
  return nullptr;
}

CmObject* CmHashTable::findEqual(const CmObject* probe) const {
  if (!probe || fCount < 1) return nullptr;
  return buckets[bucketOf(probe)].findEqual(probe);
}

bool CmHashTable::contains(const CmObject* element) const {
  if (!element || fCount < 1) return false;
  return buckets[bucketOf(element)].containsIdentical(element);
}

int32_t CmHashTable::countEqual(const CmObject* probe) const {
  int32_t matches = 0;
  for (int32_t i = 0; i < fCount; ++i) matches += cmCountEqual(CmChain(buckets[i].head), probe);
  return matches;
}

CmIterator* CmHashTable::newIterator() const { return new (std::nothrow) CmHashTableIterator(*this); }

// Fills a new array before touching the old one, so a failed allocation answers false with the
// table unchanged. Elements are hashed anew for m buckets: a CmDate of Julian day 2415386 goes to
// bucket 2 of 8. On success the old nodes are deleted, so an iterator must be restarted.
bool CmHashTable::rehash(int32_t m) {
  if (m < 1) m = 1;
  auto* fresh = new (std::nothrow) CmHashBucket[m]();
  if (!fresh) return false;
  int32_t moved = 0;
  for (int32_t i = 0; i < fCount; ++i)
    for (CmHashNode* node = buckets[i].head; node; node = node->next) {
      CmObject* element = node->element;
      if (!fresh[element->hash(static_cast<uint32_t>(m)) % static_cast<uint32_t>(m)].append(element)) {
        for (int32_t k = 0; k < m; ++k) fresh[k].freeNodes();
        delete[] fresh;
        return false;
      }
      ++moved;
    }
  // Old and new chains both hold the elements here; dropping the old nodes without releasing keeps
  // the reference counts right.
  freeBuckets();
  buckets = fresh;
  fCount = m;
  itemCount = moved;
  return true;
}

// --- CmHashDictionary --------------------------------------------------------

CmHashDictionary& CmHashDictionary::operator=(const CmHashDictionary& other) {
  // Has to precede removeAll, which would otherwise empty the source as well.
  if (&other == this) return *this;
  removeAll();
  CmHashTable::operator=(other);
  return *this;
}
