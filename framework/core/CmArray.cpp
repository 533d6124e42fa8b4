// Pointer arrays: CmArray and CmOrderedArray.
#include "framework/core/CmArray.h"

#include <cstdlib>
#include <cstring>

#include "framework/core/CmWalk.h"
#include "framework/core/FBinaryArchive.h"

// Keeps object pointers in one contiguous block, either in the caller's order or sorted by
// compare. Both kinds share the free slot functions below through CmSlotArray: an insertion makes
// room first, opens a gap, fills it and then retains the element, while a removal closes the gap
// before it releases. The inherited fCount holds the capacity and itemCount the used slots, which
// run from 0 without gaps. Releasing follows the inherited fOwnership mode, and since it may run
// an element's own code, the array is put in order beforehand.
CM_DEFINE_CLASS(CmArray, CmContainer)
CM_DEFINE_CLASS(CmOrderedArray, CmContainer)

namespace {

// The slot handling both kinds share; they differ only in where elements go.
CmObject** allocateSlots(int32_t capacity) {
  // A capacity of 0 gives null just as a failed allocation does, so an array without capacity has
  // no block. The empty parentheses below set each new slot to null.
  if (capacity <= 0 || capacity > CmArray::kMaxSlots) return nullptr;
  return new (std::nothrow) CmObject*[static_cast<size_t>(capacity)]();
}

void releasePerMode(CmObject* element, uint16_t mode) {
  // Owned and shared elements give up one reference here; in other modes the element is left
  // untouched.
  if (element && (mode == kCmOwned || mode == kCmShared)) element->decrementRefCount();
}

// Releases every element per mode in index order and clears the used slots.
void releaseAll(CmObject** slots, int32_t& itemCount, uint16_t mode) {
  // Forget the elements before releasing: a released element may look at
  // the array while it goes.
  const int32_t n = itemCount;
  itemCount = 0;
  for (int32_t i = 0; i < n; ++i) {
    CmObject* element = slots[i];
    slots[i] = nullptr;
    releasePerMode(element, mode);
  }
}

bool removeSlot(CmObject** slots, int32_t& itemCount, uint16_t mode, int32_t index) {
  if (index < 0 || index >= itemCount) return false;
  CmObject* element = slots[index];
  // Closes the gap: removing index 1 of 4 moves two pointers down. The vacated last slot is
  // cleared and the count lowered before the release, so an element that looks at the array while
  // it goes no longer finds itself at this place.
  std::memmove(slots + index, slots + index + 1, sizeof(CmObject*) * static_cast<size_t>(itemCount - index - 1));
  --itemCount;
  slots[itemCount] = nullptr;
  releasePerMode(element, mode);
  return true;
}

// Moves the pointers from index up by one. The block must already have a free slot behind the last
// element, so callers make room first; with index equal to itemCount nothing moves.
void openSlot(CmObject** slots, int32_t itemCount, int32_t index) {
  std::memmove(slots + index + 1, slots + index, sizeof(CmObject*) * static_cast<size_t>(itemCount - index));
}

bool resizeSlots(CmObject**& slots, int32_t& itemCount, int32_t& capacity, uint16_t mode, int32_t n) {
  if (n < 0) return false;
  if (n == 0) {
    releaseAll(slots, itemCount, mode);
    delete[] slots;
    slots = nullptr;
    capacity = 0;
    return true;
  }
  // The new block is obtained before anything is cut, so a failed allocation leaves the elements
  // and the capacity as they were.
  CmObject** fresh = allocateSlots(n);
  if (!fresh) return false;
  if (n < itemCount) {
    const int32_t old = itemCount;
    // The count drops before the cut elements are released, so at() no longer reaches them.
    // Shrinking 5 elements to 3 releases indexes 3 and 4, and the copy below carries over the
    // other three.
    itemCount = n;
    for (int32_t i = n; i < old; ++i) {
      CmObject* element = slots[i];
      slots[i] = nullptr;
      releasePerMode(element, mode);
    }
  }
  if (itemCount > 0) std::memcpy(fresh, slots, sizeof(CmObject*) * static_cast<size_t>(itemCount));
  delete[] slots;
  slots = fresh;
  capacity = n;
  return true;
}

// True when one more element fits, growing by growBy when full.
// Frees the old slot block and takes a fresh one of `capacity` slots; the size is 0 when
// none could be had.
void replaceSlots(CmObject**& slots, int32_t& size, int32_t capacity) {
  // Frees only the pointers, not what they refer to, so the elements must have been released
  // before this call.
  delete[] slots;
  slots = allocateSlots(capacity);
  size = slots ? capacity : 0;
}

bool makeRoomIn(CmObject**& slots, int32_t& itemCount, int32_t& capacity, uint16_t mode, int32_t growBy) {
  if (itemCount < capacity) return true;
  if (growBy <= 0) return false;
  // Added in 64 bits so that the sum cannot overflow before it is checked against the limit.
  // Capacity 5 with a step of 10 asks for 15.
  const int64_t wanted = static_cast<int64_t>(capacity) + growBy;
  if (wanted > CmArray::kMaxSlots) return false;
  return resizeSlots(slots, itemCount, capacity, mode, static_cast<int32_t>(wanted));
}

int compareSlots(const void* a, const void* b) {
  // qsort passes the addresses of two slots, hence the extra dereference to reach the objects.
  const CmObject* first = *static_cast<CmObject* const*>(a);
  const CmObject* second = *static_cast<CmObject* const*>(b);
  return first->compare(second);
}

}  // namespace

// --- Iterators -----------------------------------------------------------------

CmObject* CmArrayIteratorBase::next() {
  if (done()) return nullptr;
  // Returns the element at the current position and then steps, so the first call after first()
  // yields element 0.
  return array->at(index++);
}

CmObject* CmArrayIteratorBase::previous() {
  // Once the index has run past the end this returns null and does not step back; a backward walk
  // therefore starts with last().
  if (done()) return nullptr;
  return array->at(index--);
}

CmArrayIterator::CmArrayIterator(const CmArray& owner) : CmArrayIteratorBase(owner) {}
CmOrderedArrayIterator::CmOrderedArrayIterator(const CmOrderedArray& owner) : CmArrayIteratorBase(owner) {}

// --- CmSlotArray -----------------------------------------------------------------

CmSlotArray::CmSlotArray(int32_t capacity, int32_t growStep) : growBy(growStep) {
  replaceSlots(slots, fCount, capacity);
}

// The kinds release their elements in their own destructors, where an element that looks at the
// array while it goes still meets the whole array.
CmSlotArray::~CmSlotArray() { delete[] slots; }

void CmSlotArray::takeShapeOf(const CmSlotArray& other) {
  // Must precede replaceSlots, which would otherwise drop the pointers without releasing their
  // elements.
  removeAll();
  growBy = other.growBy;
  replaceSlots(slots, fCount, other.fCount);
}

bool CmSlotArray::makeRoom() { return makeRoomIn(slots, itemCount, fCount, fOwnership, growBy); }

bool CmSlotArray::removeAt(int32_t index) { return removeSlot(slots, itemCount, fOwnership, index); }

void CmSlotArray::removeAll() { releaseAll(slots, itemCount, fOwnership); }

CmObject* CmSlotArray::at(int32_t index) const {
  return index >= 0 && index < itemCount ? slots[index] : nullptr;
}

int32_t CmSlotArray::countEqual(const CmObject* probe) const {
  return cmCountEqual(cmSlots(slots, itemCount), probe);
}

bool CmSlotArray::resize(int32_t capacity) { return resizeSlots(slots, itemCount, fCount, fOwnership, capacity); }

// --- CmArray -------------------------------------------------------------------

CmArray::CmArray(int32_t capacity, int32_t growStep) : CmSlotArray(capacity, growStep) {}

CmArray::CmArray(const CmArray& other) : CmArray(other.fCount, other.growBy) { copyFrom(other); }

CmArray::CmArray(const CmContainer& other) : CmArray(other.count(), 0) { copyFrom(other); }

CmArray& CmArray::operator=(const CmArray& other) {
  // Without this test a self-assignment would release the elements in takeShapeOf and have nothing
  // left to copy.
  if (&other == this) return *this;
  takeShapeOf(other);
  copyFrom(other);
  return *this;
}

CmArray::~CmArray() { removeAll(); }

bool CmArray::append(CmObject* element) {
  if (!element || !makeRoom()) return false;
  slots[itemCount++] = element;
  retainInserted(element);
  return true;
}

bool CmArray::insertAt(int32_t index, CmObject* element) {
  if (!element || index < 0 || index > itemCount) return false;
  // Growing may replace the block, so it comes before the gap is opened; on failure the array is
  // unchanged.
  if (!makeRoom()) return false;
  openSlot(slots, itemCount, index);
  slots[index] = element;
  ++itemCount;
  retainInserted(element);
  return true;
}

bool CmArray::replaceAt(int32_t index, CmObject* element) {
  if (!element || index < 0 || index >= itemCount) return false;
  CmObject* old = slots[index];
  slots[index] = element;
  // The slot already holds the new element when the old one is released, so code run by that
  // release sees the finished replacement.
  retainInserted(element);
  releaseRemoved(old);
  return true;
}

// The iterator keeps its index while later elements move down. For an element stored once, the
// next one then stands under the iterator, and calling next() to advance would skip it.
bool CmArray::remove(CmIterator& iterator) { return remove(iterator.current()); }

bool CmArray::remove(CmObject* element) { return removeAt(indexOf(element)); }

// A miss gives index -1, which at() turns into null.
CmObject* CmArray::findEqual(const CmObject* probe) const { return at(indexOfEqualElement(probe)); }

CmIterator* CmArray::newIterator() const { return new (std::nothrow) CmArrayIterator(*this); }

int32_t CmArray::indexOf(const CmObject* element) const { return cmIndexOfElement(cmSlots(slots, itemCount), element); }

int32_t CmArray::indexOfEqualElement(const CmObject* probe) const {
  return cmIndexOfEqual(cmSlots(slots, itemCount), probe);
}

void CmArray::sort() {
  if (itemCount > 1) std::qsort(slots, static_cast<size_t>(itemCount), sizeof(CmObject*), compareSlots);
}

bool CmArray::swap(int32_t a, int32_t b) {
  if (a < 0 || a >= itemCount || b < 0 || b >= itemCount) return false;
  CmObject* held = slots[a];
  slots[a] = slots[b];
  slots[b] = held;
  return true;
}

bool CmArray::addSorted(CmObject* element) {
  if (!element) return false;
  if (itemCount == 0) return add(element);
  int32_t position = 0;
  // Testing the last element first makes adding in ascending order cheap. Adding 3 to 1, 3, 3, 5
  // starts at position 1, walks past both 3s and inserts at 3.
  if (element->compare(slots[itemCount - 1]) >= 0) {
    position = itemCount;
  } else if (element->compare(slots[0]) > 0) {
    position = 1;
    while (position < itemCount && element->compare(slots[position]) >= 0) ++position;
  }
  return insertAt(position, element);
}

// Archive form: the grow step ahead of the container part. The slots for the
// stored elements are made before reading them, so an array stored with a grow
// step of 0 still reads back, and the stored step never sizes an allocation.
bool CmArray::loadFromArchive(FBinaryArchive& archive) {
  FStream* stream = archive.getStream();
  int32_t step = 0;
  if (!stream || !stream->readInt32(step)) return false;
  // Reset before the header is read; the stored mode goes into a local and is handed to
  // loadElements.
  fOwnership = kCmNotOwned;
  uint16_t mode = kCmNotOwned;
  int32_t stored = 0;
  if (!readContainerHeader(archive, mode, stored)) return false;
  growBy = step;
  if (stored > 0) {
    // Elements already in the array stay and count towards the capacity. The stored count has to
    // pass both limits before it sizes a block.
    const int64_t wanted = static_cast<int64_t>(itemCount) + stored;
    if (!archive.canHold(stored, 4) || wanted > kMaxSlots) return false;
    if (wanted > fCount && !resize(static_cast<int32_t>(wanted))) return false;
  }
  return loadElements(archive, mode, stored);
}

bool CmArray::storeToArchive(FBinaryArchive& archive) const {
  FStream* stream = archive.getStream();
  // The step is written first because loadFromArchive reads it before the container header.
  return stream && stream->writeInt32(growBy) && CmContainer::storeToArchive(archive);
}

// --- CmOrderedArray --------------------------------------------------------------

CmOrderedArray::CmOrderedArray(int32_t capacity, int32_t growStep) : CmSlotArray(capacity, growStep) {}

CmOrderedArray::CmOrderedArray(const CmOrderedArray& other) : CmOrderedArray(other.fCount, other.growBy) {
  copyFrom(other);
}

CmOrderedArray::CmOrderedArray(const CmContainer& other) : CmOrderedArray(other.count(), 0) { copyFrom(other); }

CmOrderedArray& CmOrderedArray::operator=(const CmOrderedArray& other) {
  if (&other == this) return *this;
  takeShapeOf(other);
  copyFrom(other);
  return *this;
}

CmOrderedArray::~CmOrderedArray() { removeAll(); }

int32_t CmOrderedArray::insertPosition(const CmObject* element) const {
  // A full array has no position to offer, which is why add calls makeRoom before asking.
  if (!element || itemCount == fCount) return -1;
  if (itemCount == 0 || element->compare(slots[0]) < 0) return 0;
  if (element->compare(slots[itemCount - 1]) >= 0) return itemCount;
  int32_t lo = 0;
  int32_t hi = itemCount - 1;
  int32_t mid = hi / 2;
  // Adding 5 to 2, 4, 7, 9 tries 4, then 7, and ends with mid at 1. As 5 is not below 4 and 7 is
  // greater, the result is 2.
  while (hi >= lo) {
    const int32_t c = slots[mid]->compare(element);
    if (c == 0) break;
    if (c < 0)
      lo = mid + 1;
    else
      hi = mid - 1;
    mid = (lo + hi) / 2;
  }
  if (element->compare(slots[mid]) < 0) return mid;
  // The last element is greater than the new one (checked above), so this
  // walk stops inside the array.
  while (mid + 1 < itemCount && element->compare(slots[mid + 1]) >= 0) ++mid;
  return mid + 1;
}

bool CmOrderedArray::add(CmObject* element) {
  if (!element || !makeRoom()) return false;
  const int32_t position = insertPosition(element);
  if (position < 0) return false;
  openSlot(slots, itemCount, position);
  slots[position] = element;
  ++itemCount;
  retainInserted(element);
  return true;
}

int32_t CmOrderedArray::indexOfEqualElement(const CmObject* probe) const {
  if (itemCount == 0 || !probe) return -1;
  // Up to two elements are matched by isEqual, more by compare, so an element class needs the two
  // to agree or the answer changes with the count.
  if (itemCount <= 2) return cmIndexOfEqual(cmSlots(slots, itemCount), probe);
  int32_t lo = 0;
  int32_t hi = itemCount - 1;
  int32_t mid = hi / 2;
  while (hi >= lo) {
    const int32_t c = slots[mid]->compare(probe);
    // The search may land anywhere in a run of equals, so it steps back to the first: in 2, 4, 4,
    // 4, 7 a probe of 4 hits index 2 and returns 1.
    if (c == 0) {
      while (mid > 0 && slots[mid - 1]->compare(probe) == 0) --mid;
      return mid;
    }
    if (c < 0)
      lo = mid + 1;
    else
      hi = mid - 1;
    mid = (lo + hi) / 2;
  }
  return -1;
}

bool CmOrderedArray::remove(CmObject* element) {
  if (!element || itemCount == 0) return false;
  const int32_t first = indexOfEqualElement(element);
  if (first < 0) return false;
  // Equal elements can be different objects, so the scan from the first equal one compares
  // pointers and removes nothing when this very object is absent.
  for (int32_t i = first; i < itemCount; ++i)
    if (slots[i] == element) return removeAt(i);
  return false;
}

bool CmOrderedArray::remove(CmIterator& iterator) {
  return removeAt(cmIndexOfElement(cmSlots(slots, itemCount), iterator.current()));
}

CmObject* CmOrderedArray::findEqual(const CmObject* probe) const { return at(indexOfEqualElement(probe)); }

CmIterator* CmOrderedArray::newIterator() const { return new (std::nothrow) CmOrderedArrayIterator(*this); }

int32_t CmOrderedArray::indexOfCurrent(const CmIterator& iterator) const {
  return cmIndexOfElement(cmSlots(slots, itemCount), iterator.current());
}
