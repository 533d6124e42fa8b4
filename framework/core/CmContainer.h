// CmContainer: the abstract base of the pointer containers, their iterator
// interface and the scoped holder that deletes iterators.
//
// Sections: ownership modes; CmIterator; CmAutoDelete; CmContainer (virtual
// operations, generic walks, helpers for the concrete kinds).
#pragma once

#include <cstdint>

#include "framework/core/CmObject.h"

class CmLinkedList;

// What a container does with an element's reference count. Insertion in mode 2
// adds a reference; removal in modes 1 and 2 releases one; copying a mode-1
// container adds clones instead of the elements.
enum CmOwnership : uint16_t {
  kCmNotOwned = 0,
  kCmOwned = 1,
  kCmShared = 2,
};

// A position inside one container. Plain heap object: no reference count, no
// class information. It does not hold a reference on its container and is not
// told when the container changes; the caller of newIterator deletes it.
class CmIterator {
 public:
  virtual ~CmIterator() = default;
  // The position lies outside the elements.
  virtual bool done() const = 0;
  // The element at the position (null when done), then one step on.
  virtual CmObject* next() = 0;
  // The element at the position (null when done), then one step back.
  virtual CmObject* previous() = 0;
  // The element at the position, null when done; does not move.
  virtual CmObject* current() const = 0;
  virtual void first() = 0;
  virtual void last() = 0;
};

// Scoped owner of one heap object with a virtual destructor (iterators, mostly).
template <class T>
class CmAutoDelete {
 public:
  explicit CmAutoDelete(T* owned = nullptr) : object(owned) {}
  CmAutoDelete(const CmAutoDelete&) = delete;
  CmAutoDelete& operator=(const CmAutoDelete&) = delete;
  ~CmAutoDelete() { delete object; }

  T* get() const { return object; }
  T* operator->() const { return object; }
  T& operator*() const { return *object; }
  explicit operator bool() const { return object != nullptr; }
  void reset(T* owned = nullptr) {
    if (owned == object) return;
    delete object;
    object = owned;
  }
  T* detach() {
    T* out = object;
    object = nullptr;
    return out;
  }

 private:
  T* object;
};

class CmContainer : public CmObject {
  CM_DECLARE_ABSTRACT_CLASS(CmContainer, CmObject)

 public:
  // The user data of the walk and selection functions. Wide enough to carry a
  // pointer to the caller's context on a 64-bit build.
  using UserData = intptr_t;
  using TestFunction = bool (*)(CmObject* element, UserData data);

  CmContainer() = default;
  // A copy starts empty in mode 0; each kind's copy constructor then calls copyFrom.
  CmContainer(const CmContainer& other) : CmObject(other) {}
  CmContainer& operator=(const CmContainer& other) {
    CmObject::assign(other);
    return *this;
  }
  ~CmContainer() override = default;

  // --- Virtual operations, in slot order -------------------------------------
  // The `count` field: element count for lists, capacity for arrays, bucket
  // count for hash tables.
  virtual int32_t size() const { return fCount; }
  // The number of elements.
  virtual int32_t count() const { return fCount; }
  virtual bool isEmpty() const { return fCount == 0; }
  // False for null and when storage cannot be had; nothing is added then.
  virtual bool add(CmObject* element) = 0;
  // Removes the iterator's current element; releases it per mode.
  virtual bool remove(CmIterator& iterator) = 0;
  // Removes the given element (identity unless the kind says otherwise).
  virtual bool remove(CmObject* element) = 0;
  virtual bool removeAt(int32_t index) = 0;
  virtual void removeAll() = 0;
  // Null for an index outside 0 to size() - 1 or past the last element.
  virtual CmObject* at(int32_t index) const;
  // Probe searches ask the probe's isEqual with the element as argument.
  virtual CmObject* findEqual(const CmObject* probe) const;
  virtual bool containsEqual(const CmObject* probe) const;
  // Identity.
  virtual bool contains(const CmObject* element) const;
  virtual int32_t countEqual(const CmObject* probe) const;
  // Zero-based index of the first match in iteration order; -1 for none.
  virtual int32_t indexOfEqual(const CmObject* probe) const;
  // A new iterator on the first element; the caller deletes it. Null only
  // when memory runs out.
  virtual CmIterator* newIterator() const = 0;
  // Takes other's mode, then adds each of its elements (clones in mode 1).
  // Elements already here stay.
  virtual void copyFrom(const CmContainer& other);

  // --- Persistence ------------------------------------------------------------
  // Mode, element count, then the elements through the binary object archive.
  // Loading adds in mode 0 and sets the stored mode afterwards, so each element
  // keeps the one reference that reading gave it: a container stored in mode 0
  // hands those references to whoever loads it.
  bool loadFromArchive(FBinaryArchive& archive) override;
  bool storeToArchive(FBinaryArchive& archive) const override;
  // "ownership" (only when not 0) and the object list "obj".
  bool storeAttributes(FAttributes& attributes) const override;
  bool loadAttributes(FAttributes& attributes) override;
  // The 16-bit mode alone on the archive's stream.
  bool writeOwnership(FBinaryArchive& archive) const;
  bool readOwnership(FBinaryArchive& archive);

  // --- Generic walks (each uses and deletes a fresh iterator) -----------------
  // Adds every element of other in its order; clones in mode 1. Always true.
  bool addAll(const CmContainer& other);
  // Calls remove(element) for every element of other. Always true.
  bool removeAllOf(const CmContainer& other);
  // Calls fn in order and stops after the first call that answers false.
  void forEach(TestFunction fn, UserData data) const;
  CmObject* firstThat(TestFunction fn, UserData data) const;
  // Walks from the last element backwards.
  CmObject* lastThat(TestFunction fn, UserData data) const;
  // New mode-0 lists; the caller releases them. Null when memory runs out.
  CmLinkedList* selectEqual(const CmObject* probe) const;
  CmLinkedList* select(TestFunction fn, UserData data) const;

  // Member-function forms: fn is called on each element of class E. Elements
  // of another class are passed over (they neither match nor stop forEach).
  template <class E>
  void forEach(bool (E::*fn)(UserData), UserData data) const;
  template <class E>
  CmObject* firstThat(bool (E::*fn)(UserData), UserData data) const;
  template <class E>
  CmObject* lastThat(bool (E::*fn)(UserData), UserData data) const;
  template <class E>
  CmLinkedList* select(bool (E::*fn)(UserData), UserData data) const;

  bool isShared() const { return fOwnership == kCmShared; }
  uint16_t getOwnership() const { return fOwnership; }
  // Set by the owner after construction; no constructor takes the mode.
  void setOwnership(uint16_t mode) { fOwnership = mode; }

 protected:
  // --- Helpers for the concrete kinds ----------------------------------------
  // Call on an element that has just been stored: adds a reference in mode 2.
  void retainInserted(CmObject* element) const {
    if (element && fOwnership == kCmShared) element->incrementRefCount();
  }
  // Call on an element that has just been taken out for good: releases it in
  // modes 1 and 2. Never call it for an element handed back to the caller.
  void releaseRemoved(CmObject* element) const {
    if (element && (fOwnership == kCmOwned || fOwnership == kCmShared)) element->decrementRefCount();
  }
  // What a copy adds for `element`: its clone in mode 1 (null when cloning
  // fails), else the element itself.
  CmObject* elementForCopy(CmObject* element) const {
    if (!element) return nullptr;
    return fOwnership == kCmOwned ? element->clone() : element;
  }
  // Adds one element of a copied container; a clone that cannot be added is
  // released so nothing leaks.
  bool addCopyOf(CmObject* element);
  // The element part of the archive form: reads `stored` shareable objects and
  // adds each in mode 0, then sets `mode`. False at the first object that
  // cannot be read or added (that one is released), and at once when the
  // stream cannot hold that many objects.
  bool loadElements(FBinaryArchive& archive, uint16_t mode, int32_t stored);
  // Whether a container may take an element that the archive already gave to someone else (a
  // back-reference). An association is never shared: an owning dictionary releases the key and
  // value it holds, which would leave every other holder of it pointing at freed objects.
  virtual bool acceptsSharedElement(const CmObject* element) const { return !element->isKindOf("CmAssociation"); }
  // The mode and count ahead of the elements; false when they cannot be read
  // or the mode is not one of the three.
  static bool readContainerHeader(FBinaryArchive& archive, uint16_t& mode, int32_t& stored);

  int32_t fCount = 0;
  uint16_t fOwnership = kCmNotOwned;

 private:
  template <class E>
  static bool callMember(CmObject* element, bool (E::*fn)(UserData), UserData data, bool& called) {
    E* typed = dynamic_cast<E*>(element);
    called = typed != nullptr;
    return typed ? (typed->*fn)(data) : false;
  }
  // Out of line so that this header need not include CmLinkedList.h.
  static CmLinkedList* newSelection();
  static bool appendSelected(CmLinkedList* list, CmObject* element);
};

// --- Template members --------------------------------------------------------

template <class E>
void CmContainer::forEach(bool (E::*fn)(UserData), UserData data) const {
  CmAutoDelete<CmIterator> it(newIterator());
  if (!it) return;
  while (!it->done()) {
    bool called = false;
    bool goOn = callMember(it->next(), fn, data, called);
    if (called && !goOn) return;
  }
}

template <class E>
CmObject* CmContainer::firstThat(bool (E::*fn)(UserData), UserData data) const {
  CmAutoDelete<CmIterator> it(newIterator());
  if (!it) return nullptr;
  while (!it->done()) {
    CmObject* element = it->next();
    bool called = false;
    if (callMember(element, fn, data, called)) return element;
  }
  return nullptr;
}

template <class E>
CmObject* CmContainer::lastThat(bool (E::*fn)(UserData), UserData data) const {
  CmAutoDelete<CmIterator> it(newIterator());
  if (!it) return nullptr;
  it->last();
  while (!it->done()) {
    CmObject* element = it->previous();
    bool called = false;
    if (callMember(element, fn, data, called)) return element;
  }
  return nullptr;
}

template <class E>
CmLinkedList* CmContainer::select(bool (E::*fn)(UserData), UserData data) const {
  CmLinkedList* list = newSelection();
  if (!list) return nullptr;
  CmAutoDelete<CmIterator> it(newIterator());
  if (!it) return list;
  while (!it->done()) {
    CmObject* element = it->next();
    bool called = false;
    if (callMember(element, fn, data, called)) appendSelected(list, element);
  }
  return list;
}
