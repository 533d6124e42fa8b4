// CmTBTree: the ordered plain-value collection, a B-tree of pointers to
// records whose first member is their key text (the class registry's table).
//
// Keys compare as the C library's strcmp does: bytewise, unsigned, no case
// folding. The tree frees only its nodes, never the records. Reads that find
// nothing answer the default element, a slot holding a null record pointer.
// Lives in the core because the class registry stands on it.
#pragma once

#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

#include "framework/core/CmBTreeCore.h"

namespace cmt {
// The key text a record starts with.
template <class Record>
const char* recordKey(const Record* record) {
  static_assert(std::is_standard_layout_v<Record>, "the key must be the record's first member");
  const char* key = nullptr;
  std::memcpy(&key, record, sizeof(key));
  return key;
}

template <class T>
struct RecordKeyCompare {
  static int32_t compare(const T& x, const T& key) { return std::strcmp(recordKey(x), recordKey(key)); }
};
}  // namespace cmt

template <class T>
class CmTBTree;

template <class T>
class CmTBTreeIterator {
 public:
  explicit CmTBTreeIterator(const CmTBTree<T>& owner) : tree(&owner) { first(); }
  virtual ~CmTBTreeIterator() = default;
  virtual bool done() const { return position.node == nullptr; }
  // Current slot, then one step on; the default element when done.
  virtual const T* next() {
    const T* slot = current();
    CmTBTree<T>::Core::stepForward(position);
    return slot;
  }
  virtual const T* previous() {
    const T* slot = current();
    CmTBTree<T>::Core::stepBackward(position);
    return slot;
  }
  virtual const T* current() const {
    return position.node ? &position.node->keys[position.index] : tree->defaultElement();
  }
  virtual void first() { position = tree->core.firstPosition(); }
  virtual void last() { position = tree->core.lastPosition(); }

 private:
  friend class CmTBTree<T>;
  const CmTBTree<T>* tree;
  CmBTreePosition<T> position;
};

template <class T>
class CmTBTree {
  static_assert(std::is_pointer_v<T>, "elements are pointers to keyed records");

 public:
  using Core = CmBTreeCore<T, cmt::RecordKeyCompare<T>>;

  explicit CmTBTree(int32_t order = 3) : core(order) {}
  CmTBTree(const CmTBTree&) = delete;
  CmTBTree& operator=(const CmTBTree&) = delete;
  virtual ~CmTBTree() = default;

  // A new empty tree of order 3; the caller deletes it.
  virtual CmTBTree* newInstance() const { return new (std::nothrow) CmTBTree(); }
  virtual int32_t capacity() const { return core.count(); }
  virtual int32_t count() const { return core.count(); }
  virtual bool isEmpty() const { return core.count() == 0; }
  // After the equal keys already present. False when a node cannot be had.
  virtual bool add(const T& value) { return value && cmt::recordKey(value) && core.insert(value); }
  // Removes one element equal to the iterator's current one.
  virtual bool removeCurrent(const CmTBTreeIterator<T>& iterator) {
    if (iterator.done()) return false;
    return remove(*iterator.current());
  }
  virtual bool remove(const T& value) {
    if (!value) return false;
    CmBTreePosition<T> at = core.find(value);
    if (!at.node) return false;
    core.erase(at);
    return true;
  }
  virtual bool removeAt(int32_t index) {
    CmBTreePosition<T> at = core.positionAt(index);
    if (!at.node) return false;
    core.erase(at);
    return true;
  }
  virtual void removeAll() { core.clear(nullptr); }
  virtual const T* at(int32_t index) const {
    CmBTreePosition<T> p = core.positionAt(index);
    return p.node ? &p.node->keys[p.index] : &zero;
  }
  // The first equal element along the search path, else the default element.
  virtual const T* find(const T& value) const { return slotOf(value ? core.find(value) : CmBTreePosition<T>{}); }
  virtual bool contains(const T& value) const { return find(value) != &zero; }
  virtual int32_t countOf(const T& value) const {
    if (!value) return 0;
    int32_t matches = 0;
    for (CmBTreePosition<T> p = core.findFirst(value); p.node; Core::stepForward(p)) {
      if (cmt::RecordKeyCompare<T>::compare(value, p.node->keys[p.index]) != 0) break;
      ++matches;
    }
    return matches;
  }
  virtual CmTBTreeIterator<T>* newIterator() const { return new (std::nothrow) CmTBTreeIterator<T>(*this); }

  // Of equal keys, the one added first (the registry's lookup).
  const T* findFirst(const T& value) const {
    return slotOf(value ? core.findFirst(value) : CmBTreePosition<T>{});
  }
  // Removes exactly this pointer, not merely an element with an equal key.
  bool removeIdentical(const T& value) {
    if (!value) return false;
    CmBTreePosition<T> at = core.findIdentical(value);
    if (!at.node) return false;
    core.erase(at);
    return true;
  }

  const T* defaultElement() const { return &zero; }
  int32_t getOrder() const { return core.getOrder(); }
  int32_t height() const { return core.height(); }
  const CmBTreeNodeT<T>* getRoot() const { return core.getRoot(); }

 private:
  friend class CmTBTreeIterator<T>;
  const T* slotOf(CmBTreePosition<T> p) const { return p.node ? &p.node->keys[p.index] : &zero; }

  T zero = nullptr;
  Core core;
};
