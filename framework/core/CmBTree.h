// CmBTree: a container kept in ascending compare order in a B-tree of a
// chosen order; CmBTreeDictionary: the dictionary over it, iterated in key order.
#pragma once

#include "framework/core/CmAssociation.h"
#include "framework/core/CmBTreeCore.h"
#include "framework/core/CmContainer.h"

namespace cmb {
// The new element is asked against the stored key.
struct ObjectCompare {
  static int32_t compare(CmObject* const& x, CmObject* const& key) { return x->compare(key); }
};
}  // namespace cmb

using CmBTreeNode = CmBTreeNodeT<CmObject*>;
class CmBTree;

class CmBTreeIterator : public CmIterator {
 public:
  explicit CmBTreeIterator(const CmBTree& tree);
  bool done() const override { return position.node == nullptr; }
  CmObject* next() override;
  CmObject* previous() override;
  CmObject* current() const override { return position.node ? position.node->keys[position.index] : nullptr; }
  void first() override;
  void last() override;

 private:
  const CmBTree* tree;
  CmBTreePosition<CmObject*> position;
};

class CmBTree : public CmContainer {
  CM_DECLARE_CLASS(CmBTree, CmContainer)

 public:
  using Core = CmBTreeCore<CmObject*, cmb::ObjectCompare>;

  // Orders below 3 become 3.
  explicit CmBTree(int32_t order = 3);
  CmBTree(const CmBTree& other);
  explicit CmBTree(const CmContainer& other);
  CmBTree& operator=(const CmBTree& other) { return assign(other); }
  ~CmBTree() override;

  // removeAll, take the other tree's order (a B-tree's), then copyFrom.
  CmBTree& assign(const CmContainer& other);

  // Equal elements go after the ones already stored.
  bool add(CmObject* element) override;
  // The node holding exactly the iterator's current element.
  bool remove(CmIterator& iterator) override;
  // An element comparing 0 with the argument, not necessarily the argument.
  bool remove(CmObject* element) override;
  bool removeAt(int32_t index) override;
  void removeAll() override;
  CmObject* at(int32_t index) const override;
  CmObject* findEqual(const CmObject* probe) const override;
  bool containsEqual(const CmObject* probe) const override { return CmBTree::findEqual(probe) != nullptr; }
  int32_t countEqual(const CmObject* probe) const override;
  CmIterator* newIterator() const override;

  int32_t getOrder() const { return core.getOrder(); }
  int32_t height() const { return core.height(); }
  const CmBTreeNode* getRoot() const { return core.getRoot(); }

 protected:
  // Stored element comparing 0 with probe; the tree's own search.
  CmObject* findStored(const CmObject* probe) const;
  bool removeStored(CmObject* stored);

 private:
  friend class CmBTreeIterator;
  bool eraseAt(CmBTreePosition<CmObject*> at);
  void syncCount() { fCount = core.count(); }

  Core core;
};

class CmBTreeDictionary : public CmDictionaryProtocol<CmBTree> {
  CM_DECLARE_CLASS(CmBTreeDictionary, CmBTree)

 public:
  explicit CmBTreeDictionary(int32_t order = 3) : CmDictionaryProtocol<CmBTree>(order) {}
  CmBTreeDictionary(const CmBTreeDictionary& other) : CmDictionaryProtocol<CmBTree>(other.getOrder()) {
    copyFrom(other);
  }
  CmBTreeDictionary& operator=(const CmBTreeDictionary& other) {
    assign(other);
    return *this;
  }
  ~CmBTreeDictionary() override { clearDictionary(); }
};
