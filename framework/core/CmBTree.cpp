// CmBTree and CmBTreeDictionary over the shared B-tree core.
#include "framework/core/CmBTree.h"

// Keeps object pointers in compare order by leaving search, insertion and deletion to the core,
// and adds what the core omits: the container's element count and reference handling by ownership
// mode. Removals of one element first find a slot, then meet in eraseAt. An iterator holds a node
// and index in the live tree, so adding or removing can leave it on a shifted key or a freed node.
CM_DEFINE_CLASS(CmBTree, CmContainer)
CM_DEFINE_CLASS(CmBTreeDictionary, CmBTree)

// --- CmBTreeIterator ---------------------------------------------------------

CmBTreeIterator::CmBTreeIterator(const CmBTree& owner) : tree(&owner) { first(); }

// Once past either end, both steps return null and stay there; only first() or last() brings the
// iterator back.
CmObject* CmBTreeIterator::next() {
  CmObject* element = current();
  CmBTree::Core::stepForward(position);
  return element;
}

CmObject* CmBTreeIterator::previous() {
  CmObject* element = current();
  CmBTree::Core::stepBackward(position);
  return element;
}

void CmBTreeIterator::first() { position = tree->core.firstPosition(); }
void CmBTreeIterator::last() { position = tree->core.lastPosition(); }

// --- CmBTree -----------------------------------------------------------------

CmBTree::CmBTree(int32_t order) : core(order) {}
CmBTree::CmBTree(const CmBTree& other) : CmContainer(other), core(other.getOrder()) { copyFrom(other); }
CmBTree::CmBTree(const CmContainer& other) : core(3) { copyFrom(other); }
CmBTree::~CmBTree() { CmBTree::removeAll(); }

CmBTree& CmBTree::assign(const CmContainer& other) {
  if (&other == this) return *this;
  // Must empty the tree before setOrder, since each node's arrays are sized by the order in force
  // when it was allocated.
  removeAll();
  if (const auto* tree = dynamic_cast<const CmBTree*>(&other)) core.setOrder(tree->getOrder());
  copyFrom(other);
  return *this;
}

bool CmBTree::add(CmObject* element) {
  if (!element || !core.insert(element)) return false;
  syncCount();
  retainInserted(element);
  return true;
}

bool CmBTree::eraseAt(CmBTreePosition<CmObject*> at) {
  // A null node is how the searches report no match or an index out of range.
  if (!at.node) return false;
  CmObject* removed = core.erase(at);
  syncCount();
  releaseRemoved(removed);
  return true;
}

bool CmBTree::remove(CmIterator& iterator) {
  CmObject* element = iterator.current();
  if (!element) return false;
  // Searches by pointer, because a search by compare could take out a different, equal element.
  return eraseAt(core.findIdentical(element));
}

bool CmBTree::remove(CmObject* element) {
  if (!element) return false;
  return eraseAt(core.find(element));
}

bool CmBTree::removeStored(CmObject* stored) { return stored && eraseAt(core.findIdentical(stored)); }

bool CmBTree::removeAt(int32_t index) { return eraseAt(core.positionAt(index)); }

void CmBTree::removeAll() {
  if (fOwnership == kCmOwned || fOwnership == kCmShared)
    core.clear([](CmObject* const& element) { element->decrementRefCount(); });
  else
    core.clear(nullptr);
  syncCount();
}

CmObject* CmBTree::at(int32_t index) const {
  // Walks index steps from the smallest element, so an indexed loop over the tree costs quadratic
  // time.
  CmBTreePosition<CmObject*> p = core.positionAt(index);
  return p.node ? p.node->keys[p.index] : nullptr;
}

CmObject* CmBTree::findStored(const CmObject* probe) const {
  if (!probe) return nullptr;
  CmBTreePosition<CmObject*> p = core.find(const_cast<CmObject*>(probe));
  return p.node ? p.node->keys[p.index] : nullptr;
}

CmObject* CmBTree::findEqual(const CmObject* probe) const { return findStored(probe); }

int32_t CmBTree::countEqual(const CmObject* probe) const {
  if (!probe) return 0;
  int32_t matches = 0;
  CmObject* x = const_cast<CmObject*>(probe);
  // Equal elements are adjacent in order: for 2, 5, 5, 7 and probe 5, the walk starts at the first
  // 5 and stops at 7 with 2.
  for (CmBTreePosition<CmObject*> p = core.findFirst(x); p.node; Core::stepForward(p)) {
    if (x->compare(p.node->keys[p.index]) != 0) break;
    ++matches;
  }
  return matches;
}

CmIterator* CmBTree::newIterator() const { return new (std::nothrow) CmBTreeIterator(*this); }
