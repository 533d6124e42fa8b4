// Contiguous pointer arrays: CmArray (growable, index-based insert, replace,
// sort, swap) and CmOrderedArray (ascending compare order, binary search).
//
// The inherited count field is the capacity: size() answers it, count() the
// number of elements. A full array grows by growBy slots; growBy 0 fixes the
// capacity.
#pragma once

#include "framework/core/CmContainer.h"

class CmArray;
class CmOrderedArray;

// Shared by both array iterators: a 32-bit index into the used slots.
class CmArrayIteratorBase : public CmIterator {
 public:
  bool done() const override { return index < 0 || index >= array->count(); }
  CmObject* next() override;
  CmObject* previous() override;
  CmObject* current() const override { return done() ? nullptr : array->at(index); }
  void first() override { index = 0; }
  void last() override { index = array->count() - 1; }

  int32_t position() const { return index; }

 protected:
  explicit CmArrayIteratorBase(const CmContainer& owner) : array(&owner) {}

 private:
  const CmContainer* array;
  int32_t index = 0;
};

class CmArrayIterator : public CmArrayIteratorBase {
 public:
  explicit CmArrayIterator(const CmArray& array);
};

class CmOrderedArrayIterator : public CmArrayIteratorBase {
 public:
  explicit CmOrderedArrayIterator(const CmOrderedArray& array);
};

// The slot storage both arrays share: capacity, growth, release per mode and removal by index.
// The kinds differ only in where an added element goes. Not a class of its own by name: the
// arrays stand directly under CmContainer in the class registry.
class CmSlotArray : public CmContainer {
 public:
  static constexpr int32_t kDefaultGrowBy = 10;
  // Larger slot requests fail like an exhausted heap.
  static constexpr int32_t kMaxSlots = (1 << 30) - 1;

  int32_t size() const override { return fCount; }
  int32_t count() const override { return itemCount; }
  bool isEmpty() const override { return itemCount == 0; }
  bool removeAt(int32_t index) override;
  void removeAll() override;
  CmObject* at(int32_t index) const override;
  int32_t countEqual(const CmObject* probe) const override;
  // Below count the cut elements are released per mode.
  bool resize(int32_t capacity);

  int32_t getGrowBy() const { return growBy; }

 protected:
  CmSlotArray(int32_t capacity, int32_t growBy);
  CmSlotArray(const CmSlotArray&) = delete;
  ~CmSlotArray() override;
  // The release of every element and a fresh block of other's capacity, for an assignment,
  // which then copies other's elements in through the kind's own add.
  void takeShapeOf(const CmSlotArray& other);
  // True when one more element fits, growing by growBy when full.
  bool makeRoom();

  int32_t growBy = 0;
  int32_t itemCount = 0;
  CmObject** slots = nullptr;
};

class CmArray : public CmSlotArray {
  CM_DECLARE_CLASS(CmArray, CmContainer)

 public:
  // Created by name: capacity 0, growBy 10.
  CmArray() : CmArray(0, kDefaultGrowBy) {}
  CmArray(int32_t capacity, int32_t growBy);
  CmArray(const CmArray& other);
  // Capacity = other.count(), growBy 0: it holds exactly other's elements.
  explicit CmArray(const CmContainer& other);
  CmArray& operator=(const CmArray& other);
  ~CmArray() override;

  bool add(CmObject* element) override { return append(element); }
  bool remove(CmIterator& iterator) override;
  bool remove(CmObject* element) override;
  // The element's isEqual is asked with the probe as argument.
  CmObject* findEqual(const CmObject* probe) const override;
  bool containsEqual(const CmObject* probe) const override { return indexOfEqualElement(probe) >= 0; }
  bool contains(const CmObject* element) const override { return indexOf(element) >= 0; }
  CmIterator* newIterator() const override;

  // Archives carry growBy ahead of the container part.
  bool loadFromArchive(FBinaryArchive& archive) override;
  bool storeToArchive(FBinaryArchive& archive) const override;

  bool append(CmObject* element);
  // 0 <= index <= count; index == count appends.
  bool insertAt(int32_t index, CmObject* element);
  bool replaceAt(int32_t index, CmObject* element);
  int32_t indexOf(const CmObject* element) const;
  // First index whose element isEqual the probe; -1 for none.
  int32_t indexOfEqualElement(const CmObject* probe) const;
  int32_t indexOfCurrent(const CmIterator& iterator) const { return indexOf(iterator.current()); }
  // Ascending by the elements' compare; equal elements in no fixed order.
  void sort();
  bool swap(int32_t a, int32_t b);
  // Keeps a sorted array sorted: equal to the last goes behind it, equal to
  // the first (and below the last) goes in front of it.
  bool addSorted(CmObject* element);
};

class CmOrderedArray : public CmSlotArray {
  CM_DECLARE_CLASS(CmOrderedArray, CmContainer)

 public:
  CmOrderedArray() : CmOrderedArray(0, kDefaultGrowBy) {}
  CmOrderedArray(int32_t capacity, int32_t growBy);
  CmOrderedArray(const CmOrderedArray& other);
  explicit CmOrderedArray(const CmContainer& other);
  CmOrderedArray& operator=(const CmOrderedArray& other);
  ~CmOrderedArray() override;

  // After every element that compares equal to it.
  bool add(CmObject* element) override;
  bool remove(CmIterator& iterator) override;
  // Finds the run of equal elements by binary search, then removes the very pointer.
  bool remove(CmObject* element) override;
  CmObject* findEqual(const CmObject* probe) const override;
  bool containsEqual(const CmObject* probe) const override { return indexOfEqualElement(probe) >= 0; }
  CmIterator* newIterator() const override;

  // One or two elements: first i whose element isEqual the probe. Three or
  // more: binary search by compare, the first of the run comparing 0.
  int32_t indexOfEqualElement(const CmObject* probe) const;
  // Where add would put the element; -1 for null or a full array.
  int32_t insertPosition(const CmObject* element) const;
  int32_t indexOfCurrent(const CmIterator& iterator) const;
};
