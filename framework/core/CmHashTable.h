// CmHashTable: elements spread over a fixed number of buckets by their hash,
// found by isEqual within one bucket; CmHashDictionary: the dictionary over it.
//
// The table never resizes itself; rehash changes the bucket count on request.
// Elements must not change their hash while inside.
#pragma once

#include "framework/core/CmAssociation.h"
#include "framework/core/CmContainer.h"

struct CmHashNode {
  CmHashNode* next;
  CmObject* element;
};

// One chain; new elements go at the tail. Releasing is the caller's choice
// because only the table knows its mode.
struct CmHashBucket {
  int32_t count;
  CmHashNode* head;
  CmHashNode* tail;

  bool append(CmObject* element);
  bool removeIdentical(const CmObject* element, bool release);
  void clear(bool release);
  CmObject* findEqual(const CmObject* probe) const;  // first x with x.isEqual(probe)
  bool containsEqual(const CmObject* probe) const { return findEqual(probe) != nullptr; }
  bool containsIdentical(const CmObject* element) const;
  void freeNodes();  // releases nothing
};

class CmHashTable;

class CmHashTableIterator : public CmIterator {
 public:
  explicit CmHashTableIterator(const CmHashTable& table);
  bool done() const override { return node == nullptr; }
  CmObject* next() override;
  CmObject* previous() override;
  CmObject* current() const override { return node ? node->element : nullptr; }
  void first() override;
  void last() override;

 private:
  const CmHashTable* table;
  int32_t bucket = 0;
  CmHashNode* node = nullptr;
};

class CmHashTable : public CmContainer {
  CM_DECLARE_CLASS(CmHashTable, CmContainer)

 public:
  static constexpr int32_t kDefaultBuckets = 10;

  // Bucket counts below 1 become 1.
  explicit CmHashTable(int32_t buckets = kDefaultBuckets);
  CmHashTable(const CmHashTable& other);
  // As many buckets as other has elements (at least 1).
  explicit CmHashTable(const CmContainer& other);
  CmHashTable& operator=(const CmHashTable& other);
  ~CmHashTable() override;

  // The bucket count.
  int32_t size() const override { return fCount; }
  int32_t count() const override { return itemCount; }
  bool isEmpty() const override { return itemCount == 0; }
  bool add(CmObject* element) override;
  // Unlinks the first node, from bucket 0 on, holding exactly the current element.
  bool remove(CmIterator& iterator) override;
  // The first equal element of the probe's bucket, not necessarily the probe.
  bool remove(CmObject* element) override;
  // Index bounded by the element count, so every element can be reached.
  bool removeAt(int32_t index) override;
  void removeAll() override;
  CmObject* at(int32_t index) const override;
  CmObject* findEqual(const CmObject* probe) const override;
  bool containsEqual(const CmObject* probe) const override { return CmHashTable::findEqual(probe) != nullptr; }
  bool contains(const CmObject* element) const override;
  int32_t countEqual(const CmObject* probe) const override;
  CmIterator* newIterator() const override;

  // Moves every element to newBuckets buckets (at least 1); references do not
  // change. False, with the table unchanged, when the buckets cannot be had.
  bool rehash(int32_t newBuckets);

 private:
  friend class CmHashTableIterator;
  uint32_t bucketOf(const CmObject* element) const {
    return element->hash(static_cast<uint32_t>(fCount)) % static_cast<uint32_t>(fCount);
  }
  bool allocateBuckets(int32_t n);
  void freeBuckets();
  bool removeNodeOf(CmObject* element);

  int32_t itemCount = 0;
  CmHashBucket* buckets = nullptr;
};

class CmHashDictionary : public CmDictionaryProtocol<CmHashTable> {
  CM_DECLARE_CLASS(CmHashDictionary, CmHashTable)

 public:
  explicit CmHashDictionary(int32_t buckets = kDefaultBuckets) : CmDictionaryProtocol<CmHashTable>(buckets) {}
  CmHashDictionary(const CmHashDictionary& other) : CmDictionaryProtocol<CmHashTable>(other.size()) {
    copyFrom(other);
  }
  CmHashDictionary& operator=(const CmHashDictionary& other);
  ~CmHashDictionary() override { clearDictionary(); }
};
