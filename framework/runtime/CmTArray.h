// Plain-value containers: CmTArray, CmTSortedArray, CmValueList and
// CmValueDList behind the virtual collection CmTCollection, and the plain
// growable record vector CmTVector.
//
// Elements are trivially copyable records, copied by value and never
// destroyed or counted by the container. An element type may define
//   uintptr_t key() const;                 // sort key (else its first 32-bit word)
//   bool operator==(const T&) const;       // equality (else bytewise)
// A record whose first field is an address defines key() so that the whole
// address orders it on a 64-bit build. Reads that find no element answer the
// collection's all-zero default element. No container here is thread-safe.
#pragma once

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <new>
#include <span>
#include <type_traits>

#include "framework/core/CmWalk.h"

namespace cmt {

// Zero-filled block of `elements` records, or null when the count is not
// positive, the byte size does not fit 32 bits, or the heap is exhausted.
void* allocateZeroed(int64_t elements, size_t elementSize);
void freeBlock(void* block);

template <class T>
concept HasKey = requires(const T& value) {
  { value.key() } -> std::convertible_to<uintptr_t>;
};

template <class T>
concept HasEquality = requires(const T& a, const T& b) {
  { a == b } -> std::convertible_to<bool>;
};

template <class T>
uintptr_t keyOf(const T& value) {
  if constexpr (HasKey<T>) {
    return static_cast<uintptr_t>(value.key());
  } else {
    uint32_t word = 0;
    std::memcpy(&word, &value, std::min(sizeof(T), sizeof(word)));
    return word;
  }
}

template <class T>
bool equalValues(const T& a, const T& b) {
  if constexpr (HasEquality<T>) {
    return a == b;
  } else {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
  }
}

// A match for the searches: elements equal to the value.
template <class T>
auto equalTo(const T& value) {
  return [&value](const T& element) { return equalValues(element, value); };
}

template <class T>
T* allocateItems(int64_t count) {
  return static_cast<T*>(allocateZeroed(count, sizeof(T)));
}

}  // namespace cmt

// The iterator of the plain-value collections: the operations of CmIterator,
// over element addresses. When done, reads answer the default element.
template <class T>
class CmTIterator {
 public:
  virtual ~CmTIterator() = default;
  virtual bool done() const = 0;
  virtual const T* next() = 0;
  virtual const T* previous() = 0;
  virtual const T* current() const = 0;
  virtual void first() = 0;
  virtual void last() = 0;
};

template <class T>
class CmTCollection {
  static_assert(std::is_trivially_copyable_v<T>, "plain-value containers copy their elements bytewise");

 public:
  CmTCollection() { std::memset(static_cast<void*>(&zero), 0, sizeof(T)); }
  CmTCollection(const CmTCollection&) : CmTCollection() {}
  CmTCollection& operator=(const CmTCollection&) { return *this; }
  virtual ~CmTCollection() = default;

  // A new empty collection of the same kind (not a copy); the caller deletes it.
  virtual CmTCollection* newInstance() const = 0;
  virtual int32_t capacity() const { return sizeWord; }
  virtual int32_t count() const { return sizeWord; }
  virtual bool isEmpty() const { return count() == 0; }
  virtual bool add(const T& value) = 0;
  // Removes the first element equal to the iterator's current one, which is
  // not necessarily the element under the iterator.
  virtual bool removeCurrent(const CmTIterator<T>& iterator) {
    if (iterator.done()) return false;
    const T value = *iterator.current();
    return remove(value);
  }
  virtual bool remove(const T& value) = 0;
  virtual bool removeAt(int32_t index) = 0;
  virtual void removeAll() = 0;
  virtual const T* at(int32_t index) const {
    if (index < 0) return &zero;
    CmTIteratorHolder it(newIterator());
    for (int32_t i = 0; it.iterator && !it.iterator->done(); ++i) {
      const T* element = it.iterator->next();
      if (i == index) return element;
    }
    return &zero;
  }
  virtual const T* find(const T& value) const {
    CmTIteratorHolder it(newIterator());
    while (it.iterator && !it.iterator->done()) {
      const T* element = it.iterator->next();
      if (cmt::equalValues(*element, value)) return element;
    }
    return &zero;
  }
  virtual bool contains(const T& value) const { return find(value) != &zero; }
  virtual int32_t countOf(const T& value) const {
    int32_t matches = 0;
    CmTIteratorHolder it(newIterator());
    while (it.iterator && !it.iterator->done())
      if (cmt::equalValues(*it.iterator->next(), value)) ++matches;
    return matches;
  }
  // The caller deletes the iterator; null only when memory runs out.
  virtual CmTIterator<T>* newIterator() const = 0;

  // All zero; answered wherever there is no element. Callers only read it.
  const T* defaultElement() const { return &zero; }

 protected:
  struct CmTIteratorHolder {
    explicit CmTIteratorHolder(CmTIterator<T>* it) : iterator(it) {}
    ~CmTIteratorHolder() { delete iterator; }
    CmTIteratorHolder(const CmTIteratorHolder&) = delete;
    CmTIteratorHolder& operator=(const CmTIteratorHolder&) = delete;
    CmTIterator<T>* iterator;
  };

  T zero;
  // The element count of a list; the capacity of an array.
  int32_t sizeWord = 0;
};

// --- Arrays ------------------------------------------------------------------

template <class T>
class CmTArray;

template <class T>
class CmTArrayIterator : public CmTIterator<T> {
 public:
  explicit CmTArrayIterator(const CmTArray<T>& owner) : array(&owner) {}
  bool done() const override { return index < 0 || index >= array->count(); }
  const T* next() override {
    if (done()) return array->defaultElement();
    return array->at(index++);
  }
  const T* previous() override {
    if (done()) return array->defaultElement();
    return array->at(index--);
  }
  const T* current() const override { return array->at(index); }
  void first() override { index = 0; }
  void last() override { index = array->count() - 1; }

 private:
  const CmTArray<T>* array;
  int32_t index = 0;
};

template <class T>
class CmTArray : public CmTCollection<T> {
  using Base = CmTCollection<T>;

 public:
  static constexpr int32_t kDefaultGrowStep = 10;

  // Allocates `initialCapacity` zeroed elements; the capacity stays 0 when that fails.
  explicit CmTArray(int32_t initialCapacity = 0, int32_t growStep = kDefaultGrowStep) : growStep(growStep) {
    if (initialCapacity > 0) setCapacity(initialCapacity);
  }
  CmTArray(const CmTArray& other) : CmTArray(other.capacity(), other.growStep) { appendAllOf(other); }
  CmTArray& operator=(const CmTArray& other) {
    if (&other == this) return *this;
    removeAll();
    growStep = other.growStep;
    setCapacity(other.capacity());
    appendAllOf(other);
    return *this;
  }
  ~CmTArray() override { cmt::freeBlock(items); }

  CmTCollection<T>* newInstance() const override { return new (std::nothrow) CmTArray(); }
  int32_t count() const override { return itemCount; }

  bool add(const T& value) override {
    if (!makeRoom()) return false;
    items[itemCount++] = value;
    return true;
  }
  bool remove(const T& value) override { return removeAt(indexOfEqual(value)); }
  bool removeAt(int32_t index) override {
    if (index < 0 || index >= itemCount) return false;
    std::memmove(static_cast<void*>(items + index), items + index + 1, sizeof(T) * (itemCount - index - 1));
    --itemCount;
    std::memset(static_cast<void*>(items + itemCount), 0, sizeof(T));
    return true;
  }
  // Keeps the memory, so the next adds need no allocation.
  void removeAll() override { itemCount = 0; }
  const T* at(int32_t index) const override {
    return index >= 0 && index < itemCount ? items + index : this->defaultElement();
  }
  const T* find(const T& value) const override {
    int32_t index = indexOfEqual(value);
    return index >= 0 ? items + index : this->defaultElement();
  }
  bool contains(const T& value) const override { return indexOfEqual(value) >= 0; }
  int32_t countOf(const T& value) const override { return cmCountIf(elements(), cmt::equalTo(value)); }
  CmTIterator<T>* newIterator() const override { return new (std::nothrow) CmTArrayIterator<T>(*this); }

  int32_t getGrowStep() const { return growStep; }
  void setGrowStep(int32_t step) { growStep = step; }

  // 0 frees the items. Otherwise a new zeroed block of n elements keeps the
  // first min(count, n); false, with nothing changed, when it cannot be had.
  bool setCapacity(int32_t n) {
    if (n < 0) return false;
    if (n == 0) {
      removeAll();
      cmt::freeBlock(items);
      items = nullptr;
      this->sizeWord = 0;
      return true;
    }
    T* fresh = cmt::allocateItems<T>(n);
    if (!fresh) return false;
    itemCount = std::min(itemCount, n);
    if (itemCount > 0) std::memcpy(static_cast<void*>(fresh), items, sizeof(T) * itemCount);
    cmt::freeBlock(items);
    items = fresh;
    this->sizeWord = n;
    return true;
  }

 protected:
  std::span<const T> elements() const { return {items, static_cast<size_t>(itemCount)}; }
  int32_t indexOfEqual(const T& value) const { return cmIndexIf(elements(), cmt::equalTo(value)); }
  // True when one more element fits, growing by the grow step when full.
  bool makeRoom() {
    if (itemCount < this->sizeWord) return true;
    if (growStep <= 0) return false;
    const int64_t wanted = static_cast<int64_t>(this->sizeWord) + growStep;
    if (wanted > INT32_MAX) return false;
    return setCapacity(static_cast<int32_t>(wanted));
  }
  // Passes every element of other to add, in other's order.
  void appendAllOf(const CmTArray& other) {
    for (int32_t i = 0; i < other.itemCount; ++i) add(other.items[i]);
  }

  int32_t growStep;
  int32_t itemCount = 0;
  T* items = nullptr;
};

// Kept in ascending unsigned key order; equal keys keep the order of adding.
template <class T>
class CmTSortedArray : public CmTArray<T> {
  using Array = CmTArray<T>;

 public:
  explicit CmTSortedArray(int32_t initialCapacity = 0, int32_t growStep = Array::kDefaultGrowStep)
      : Array(initialCapacity, growStep) {}
  // Re-adds through the sorted add, so the copy is sorted whatever the source.
  CmTSortedArray(const CmTSortedArray& other) : Array(other.capacity(), other.growStep) { this->appendAllOf(other); }
  CmTSortedArray& operator=(const CmTSortedArray& other) {
    Array::operator=(other);
    return *this;
  }

  CmTCollection<T>* newInstance() const override { return new (std::nothrow) CmTSortedArray(); }

  bool add(const T& value) override {
    if (!this->makeRoom()) return false;
    const int32_t position = insertPosition(cmt::keyOf(value));
    std::memmove(static_cast<void*>(this->items + position + 1), this->items + position,
                 sizeof(T) * (this->itemCount - position));
    this->items[position] = value;
    ++this->itemCount;
    return true;
  }
  // By key: the first element of the run with the value's key.
  const T* find(const T& value) const override {
    const int32_t index = indexOf(cmt::keyOf(value));
    return index >= 0 ? this->items + index : this->defaultElement();
  }
  bool contains(const T& value) const override { return indexOf(cmt::keyOf(value)) >= 0; }

  // Index of the first element whose key is greater: a new element goes after
  // all elements with the same key.
  int32_t insertPosition(uintptr_t key) const {
    const int32_t n = this->itemCount;
    if (n == 0 || key < keyAt(0)) return 0;
    if (key >= keyAt(n - 1)) return n;
    int32_t mid = searchNear(key);
    while (mid < n && keyAt(mid) <= key) ++mid;
    return mid;
  }
  // First index holding the key, -1 when none.
  int32_t indexOf(uintptr_t key) const {
    if (this->itemCount == 0) return -1;
    int32_t lo = 0;
    int32_t hi = this->itemCount - 1;
    while (lo <= hi) {
      const int32_t mid = lo + (hi - lo) / 2;
      const uintptr_t k = keyAt(mid);
      if (k == key) {
        int32_t first = mid;
        while (first > 0 && keyAt(first - 1) == key) --first;
        return first;
      }
      if (k < key)
        lo = mid + 1;
      else
        hi = mid - 1;
    }
    return -1;
  }

 private:
  uintptr_t keyAt(int32_t index) const { return cmt::keyOf(this->items[index]); }
  // Binary search that stops on an equal key or where the key would sit;
  // the caller walks forward from the answer.
  int32_t searchNear(uintptr_t key) const {
    int32_t lo = 0;
    int32_t hi = this->itemCount - 1;
    int32_t mid = hi / 2;
    while (hi >= lo) {
      const uintptr_t k = keyAt(mid);
      if (k == key) break;
      if (k < key)
        lo = mid + 1;
      else
        hi = mid - 1;
      mid = lo + (hi - lo) / 2;
    }
    // On a miss `mid` ends on the first greater key, never past it, so
    // walking forward from here finds the upper bound.
    return std::max(0, std::min(mid, this->itemCount - 1));
  }
};

// --- Lists -------------------------------------------------------------------

namespace cmt {

template <class T, bool Doubly>
struct ValueNode;

template <class T>
struct ValueNode<T, false> {
  ValueNode* next;
  T value;
};

template <class T>
struct ValueNode<T, true> {
  ValueNode* next;
  T value;
  ValueNode* previous;
};

template <class T, bool Doubly>
class ValueListIterator;

// The two list kinds share one body; the doubly linked one keeps previous
// links so that removing the tail and stepping back need no walk.
template <class T, bool Doubly>
class ValueListBody : public CmTCollection<T> {
 public:
  using Node = ValueNode<T, Doubly>;

  ValueListBody() = default;
  ValueListBody(const ValueListBody& other) : CmTCollection<T>(other) { appendAllOf(other); }
  ValueListBody& operator=(const ValueListBody& other) {
    if (&other == this) return *this;
    removeAll();
    appendAllOf(other);
    return *this;
  }
  ~ValueListBody() override { removeAll(); }

  int32_t capacity() const override { return this->sizeWord; }

  bool add(const T& value) override {
    Node* node = newNode(value);
    if (!node) return false;
    if constexpr (Doubly) node->previous = tail;
    if (tail)
      tail->next = node;
    else
      head = node;
    tail = node;
    ++this->sizeWord;
    return true;
  }
  bool insertFirst(const T& value) {
    Node* node = newNode(value);
    if (!node) return false;
    node->next = head;
    if constexpr (Doubly) {
      if (head) head->previous = node;
    }
    head = node;
    if (!tail) tail = node;
    ++this->sizeWord;
    return true;
  }
  // A copy of the default element when the list is empty.
  T removeFirst() {
    if (!head) return this->zero;
    Node* node = head;
    head = node->next;
    if (!head) tail = nullptr;
    if constexpr (Doubly) {
      if (head) head->previous = nullptr;
    }
    return takeValue(node);
  }
  T removeLast() {
    if (!tail) return this->zero;
    if (head == tail) return removeFirst();
    Node* node = tail;
    tail = predecessor(node);
    tail->next = nullptr;
    return takeValue(node);
  }
  bool remove(const T& value) override { return removeAt(indexOfEqual(value)); }
  bool removeAt(int32_t index) override {
    if (index < 0 || index >= this->sizeWord) return false;
    if (index == 0) {
      removeFirst();
      return true;
    }
    if (index == this->sizeWord - 1) {
      removeLast();
      return true;
    }
    Node* before = head;
    for (int32_t i = 1; i < index; ++i) before = before->next;
    Node* node = before->next;
    before->next = node->next;
    if constexpr (Doubly) node->next->previous = before;
    takeValue(node);
    return true;
  }
  void removeAll() override {
    Node* node = head;
    head = tail = nullptr;
    this->sizeWord = 0;
    while (node) {
      Node* following = node->next;
      delete node;
      node = following;
    }
  }
  const T* at(int32_t index) const override {
    if (index < 0 || index >= this->sizeWord) return this->defaultElement();
    Node* node = head;
    for (int32_t i = 0; i < index; ++i) node = node->next;
    return &node->value;
  }
  const T* find(const T& value) const override {
    for (Node* node : CmChain(head))
      if (equalValues(node->value, value)) return &node->value;
    return this->defaultElement();
  }
  int32_t countOf(const T& value) const override { return cmCountIf(CmChain(head), holding(value)); }
  CmTIterator<T>* newIterator() const override { return new (std::nothrow) ValueListIterator<T, Doubly>(*this); }

 protected:
  friend class ValueListIterator<T, Doubly>;

  Node* newNode(const T& value) {
    Node* node = new (std::nothrow) Node;
    if (!node) return nullptr;
    std::memset(static_cast<void*>(node), 0, sizeof(Node));
    node->value = value;
    return node;
  }
  T takeValue(Node* node) {
    T value = node->value;
    delete node;
    --this->sizeWord;
    return value;
  }
  Node* predecessor(const Node* node) const {
    if constexpr (Doubly) {
      return node->previous;
    } else {
      if (node == head) return nullptr;
      Node* walk = head;
      while (walk && walk->next != node) walk = walk->next;
      return walk;
    }
  }
  static auto holding(const T& value) {
    return [&value](const Node* node) { return equalValues(node->value, value); };
  }
  int32_t indexOfEqual(const T& value) const { return cmIndexIf(CmChain(head), holding(value)); }
  void appendAllOf(const ValueListBody& other) {
    for (Node* node = other.head; node; node = node->next) add(node->value);
  }

  Node* head = nullptr;
  Node* tail = nullptr;
};

template <class T, bool Doubly>
class ValueListIterator : public CmTIterator<T> {
 public:
  using List = ValueListBody<T, Doubly>;
  explicit ValueListIterator(const List& owner) : list(&owner), node(owner.head) {}
  bool done() const override { return node == nullptr; }
  const T* next() override {
    if (!node) return list->defaultElement();
    const T* value = &node->value;
    node = node->next;
    return value;
  }
  const T* previous() override {
    if (!node) return list->defaultElement();
    const T* value = &node->value;
    node = list->predecessor(node);
    return value;
  }
  const T* current() const override { return node ? &node->value : list->defaultElement(); }
  void first() override { node = list->head; }
  void last() override { node = list->tail; }

 private:
  const List* list;
  typename List::Node* node;
};

}  // namespace cmt

template <class T>
using CmValueListIterator = cmt::ValueListIterator<T, false>;
template <class T>
using CmValueDListIterator = cmt::ValueListIterator<T, true>;

template <class T>
class CmValueList : public cmt::ValueListBody<T, false> {
 public:
  CmValueList() = default;
  CmTCollection<T>* newInstance() const override { return new (std::nothrow) CmValueList(); }
};

template <class T>
class CmValueDList : public cmt::ValueListBody<T, true> {
 public:
  CmValueDList() = default;
  CmTCollection<T>* newInstance() const override { return new (std::nothrow) CmValueDList(); }
};

// --- CmTVector ---------------------------------------------------------------

// Fixed-size records copied bytewise, without virtual operations. `at`
// grows the vector to reach the index.
template <class T>
class CmTVector {
  static_assert(std::is_trivially_copyable_v<T>, "CmTVector copies its elements bytewise");

 public:
  CmTVector() = default;
  CmTVector(int32_t count, const T* source) { assign(source, count); }
  CmTVector(const CmTVector& other) { assign(other.items, other.count); }
  CmTVector& operator=(const CmTVector& other) {
    if (&other != this) {
      if (other.count == 0) resize(0);
      else assign(other.items, other.count);
    }
    return *this;
  }
  ~CmTVector() { cmt::freeBlock(items); }

  int32_t size() const { return count; }
  const T* data() const { return items; }

  // Elements past the kept ones are zero. False, with nothing changed, when
  // the block cannot be had.
  bool resize(int32_t n) {
    if (n < 0) return false;
    if (n == 0) {
      cmt::freeBlock(items);
      items = nullptr;
      count = 0;
      return true;
    }
    T* fresh = cmt::allocateItems<T>(n);
    if (!fresh) return false;
    const int32_t kept = std::min(count, n);
    if (kept > 0) std::memcpy(static_cast<void*>(fresh), items, sizeof(T) * kept);
    cmt::freeBlock(items);
    items = fresh;
    count = n;
    return true;
  }
  void assign(const T* source, int32_t n) {
    if (source && n > 0 && resize(n)) std::memcpy(static_cast<void*>(items), source, sizeof(T) * n);
  }
  // A negative index is taken as 0; an index past the end grows the vector.
  // When it cannot grow, a zeroed scratch record is answered so that callers
  // always get a usable element; what they write there is not kept.
  T* at(int32_t index) {
    if (index < 0) index = 0;
    if (index >= count && (index == INT32_MAX || !resize(index + 1))) {
      std::memset(static_cast<void*>(&scratch), 0, sizeof(T));
      return &scratch;
    }
    return items + index;
  }

 private:
  int32_t count = 0;
  T* items = nullptr;
  T scratch{};
};
