// CmContainer: generic search, copy, walk and selection on top of the iterator.
#include "framework/core/CmContainer.h"

#include <iterator>

#include "framework/core/CmLinkedList.h"
#include "framework/core/CmWalk.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FBinaryArchive.h"

CM_DEFINE_ABSTRACT_CLASS(CmContainer, CmObject)

namespace {

// A container's elements in iteration order, through a fresh iterator the range deletes; empty
// when no iterator can be had.
class Elements {
 public:
  explicit Elements(const CmContainer& container) : walk(container.newIterator()) {}

  class iterator {
   public:
    explicit iterator(CmIterator* walk) : walk(walk) { step(); }
    CmObject* operator*() const { return element; }
    iterator& operator++() {
      step();
      return *this;
    }
    bool operator!=(std::default_sentinel_t) const { return !atEnd; }

   private:
    void step() {
      atEnd = !walk || walk->done();
      element = atEnd ? nullptr : walk->next();
    }
    CmIterator* walk;
    CmObject* element = nullptr;
    bool atEnd = false;
  };
  iterator begin() const { return iterator(walk.get()); }
  std::default_sentinel_t end() const { return {}; }

 private:
  CmAutoDelete<CmIterator> walk;
};

}  // namespace

// The generic searches ask the probe's isEqual with each element (the kinds' own ask the element).

CmObject* CmContainer::at(int32_t index) const {
  if (index < 0 || index >= size()) return nullptr;
  int32_t i = 0;
  for (CmObject* element : Elements(*this))
    if (i++ == index) return element;
  return nullptr;
}

CmObject* CmContainer::findEqual(const CmObject* probe) const {
  if (!probe) return nullptr;
  for (CmObject* element : Elements(*this))
    if (probe->isEqual(element)) return element;
  return nullptr;
}

bool CmContainer::containsEqual(const CmObject* probe) const { return findEqual(probe) != nullptr; }

bool CmContainer::contains(const CmObject* element) const { return cmIndexOfElement(Elements(*this), element) >= 0; }

int32_t CmContainer::countEqual(const CmObject* probe) const {
  if (!probe) return 0;
  return cmCountIf(Elements(*this), [probe](CmObject* element) { return probe->isEqual(element); });
}

int32_t CmContainer::indexOfEqual(const CmObject* probe) const {
  if (!probe) return -1;
  return cmIndexIf(Elements(*this), [probe](CmObject* element) { return probe->isEqual(element); });
}

bool CmContainer::addCopyOf(CmObject* element) {
  CmObject* copy = elementForCopy(element);
  if (!copy) return false;
  if (add(copy)) return true;
  // A clone nobody took would leak; the original stays with its owner.
  if (copy != element) copy->decrementRefCount();
  return false;
}

void CmContainer::copyFrom(const CmContainer& other) {
  if (&other == this) return;
  fOwnership = other.fOwnership;
  for (CmObject* element : Elements(other)) addCopyOf(element);
}

bool CmContainer::addAll(const CmContainer& other) {
  if (&other == this) {
    // Adding to the container being walked would never end: walk a snapshot.
    CmLinkedList snapshot;
    for (CmObject* element : Elements(other)) snapshot.append(element);
    for (CmObject* element : Elements(snapshot)) addCopyOf(element);
    return true;
  }
  for (CmObject* element : Elements(other)) addCopyOf(element);
  return true;
}

bool CmContainer::removeAllOf(const CmContainer& other) {
  if (&other == this) {
    removeAll();
    return true;
  }
  for (CmObject* element : Elements(other)) remove(element);
  return true;
}

void CmContainer::forEach(TestFunction fn, UserData data) const {
  if (!fn) return;
  for (CmObject* element : Elements(*this))
    if (!fn(element, data)) return;
}

CmObject* CmContainer::firstThat(TestFunction fn, UserData data) const {
  if (!fn) return nullptr;
  for (CmObject* element : Elements(*this))
    if (fn(element, data)) return element;
  return nullptr;
}

CmObject* CmContainer::lastThat(TestFunction fn, UserData data) const {
  if (!fn) return nullptr;
  CmAutoDelete<CmIterator> it(newIterator());
  if (!it) return nullptr;
  it->last();
  while (!it->done()) {
    CmObject* element = it->previous();
    if (fn(element, data)) return element;
  }
  return nullptr;
}

CmLinkedList* CmContainer::newSelection() { return new (std::nothrow) CmLinkedList; }

bool CmContainer::appendSelected(CmLinkedList* list, CmObject* element) { return list->append(element); }

CmLinkedList* CmContainer::selectEqual(const CmObject* probe) const {
  CmLinkedList* list = newSelection();
  if (!list || !probe) return list;
  for (CmObject* element : Elements(*this))
    if (element && element->isEqual(probe)) list->append(element);
  return list;
}

CmLinkedList* CmContainer::select(TestFunction fn, UserData data) const {
  CmLinkedList* list = newSelection();
  if (!list || !fn) return list;
  for (CmObject* element : Elements(*this))
    if (fn(element, data)) list->append(element);
  return list;
}

// --- Archive form ------------------------------------------------------------------

bool CmContainer::readContainerHeader(FBinaryArchive& archive, uint16_t& mode, int32_t& stored) {
  FStream* stream = archive.getStream();
  if (!stream || !stream->readUInt16(mode) || !stream->readInt32(stored)) return false;
  // Any other mode would keep the elements' references for ever.
  return mode <= kCmShared;
}

bool CmContainer::loadElements(FBinaryArchive& archive, uint16_t mode, int32_t stored) {
  fOwnership = kCmNotOwned;
  // Every stored object takes at least its 4-byte tag.
  bool loaded = stored < 1 || archive.canHold(stored, 4);
  for (int32_t i = 0; loaded && i < stored; ++i) {
    CmObject* element = archive.readObject("CmObject", true);
    // A back-reference to the container itself would make a cycle that never dies.
    loaded = element && element != this && (!archive.lastReadWasReference() || acceptsSharedElement(element)) &&
             add(element);
    if (!loaded && element) element->release();
  }
  if (!loaded && mode == kCmNotOwned) {
    // A non-owning container hands the references it read to its loader; a failed load has no
    // loader to take them, so they are given back as an owner would.
    fOwnership = kCmOwned;
    removeAll();
  }
  fOwnership = mode;
  return loaded;
}

bool CmContainer::loadFromArchive(FBinaryArchive& archive) {
  fOwnership = kCmNotOwned;
  uint16_t mode = kCmNotOwned;
  int32_t stored = 0;
  if (!readContainerHeader(archive, mode, stored)) return false;
  return loadElements(archive, mode, stored);
}

bool CmContainer::storeToArchive(FBinaryArchive& archive) const {
  FStream* stream = archive.getStream();
  if (!stream || !stream->writeUInt16(fOwnership) || !stream->writeInt32(count())) return false;
  CmAutoDelete<CmIterator> it(newIterator());
  if (!it) return count() == 0;
  while (!it->done())
    if (!archive.writeObject(it->next())) return false;
  return true;
}

bool CmContainer::writeOwnership(FBinaryArchive& archive) const {
  FStream* stream = archive.getStream();
  return stream && stream->writeUInt16(fOwnership);
}

bool CmContainer::readOwnership(FBinaryArchive& archive) {
  FStream* stream = archive.getStream();
  uint16_t mode = kCmNotOwned;
  if (!stream || !stream->readUInt16(mode) || mode > kCmShared) return false;
  fOwnership = mode;
  return true;
}

bool CmContainer::storeAttributes(FAttributes& attributes) const {
  if (fOwnership != kCmNotOwned && !attributes.setInt64("ownership", fOwnership)) return false;
  CmAutoDelete<CmIterator> it(newIterator());
  if (!it) return false;
  while (!it->done()) {
    CmObject* element = it->next();
    if (!element) continue;
    // The list holds its own reference, so the set may outlive this container.
    element->addRef();
    if (!attributes.appendObjectToList("obj", element, true)) {
      element->release();
      return false;
    }
  }
  return true;
}

bool CmContainer::loadAttributes(FAttributes& attributes) {
  fOwnership = kCmNotOwned;
  uint16_t mode = kCmNotOwned;
  if (!attributes.queryUInt16("ownership", mode)) mode = kCmNotOwned;
  attributes.resetList("obj");
  // Counted rather than read to the first null: a placeholder whose object cannot be made is
  // passed over instead of ending the list.
  const int32_t stored = attributes.getListCount("obj");
  for (int32_t i = 0; i < stored; ++i) {
    CmObject* element = attributes.nextObjectFromList("obj");
    if (element && !add(element)) element->release();
  }
  attributes.resetList("obj");
  // Each element keeps the reference the list gave it; the mode read decides who releases it.
  fOwnership = mode <= kCmShared ? mode : static_cast<uint16_t>(kCmNotOwned);
  return true;
}
