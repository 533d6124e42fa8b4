/*
 * Keeps a hierarchy of entries under one counted root and fills it on demand from an informer,
 * which answers for the data objects behind the entries. Edits that involve data objects on both
 * sides go to the informer first, and the entries are relinked only after it agrees; other edits
 * touch the entries alone. loadSubEntries fetches an entry's children once and marks it kLoaded, a
 * mark that must be cleared before they can be fetched again. The archive form omits a loaded
 * root, the attribute form does so unless kStoresLoaded is set, and both readers finish with
 * adoptRoot and then recomputeNextId.
 */
#include "framework/editing/GTree.h"

#include <new>
#include <vector>

#include "framework/core/CmContainer.h"
#include "framework/core/CmLinkedList.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FBinaryArchive.h"
#include "framework/core/FStream.h"
#include "framework/editing/GTreeInformer.h"
#include "framework/runtime/FDependencies.h"

CM_CLASS_INFO_RECORD(GTree, CmObject, &::cm::createInstance<GTree>, GTree::kClassVersion)
CM_DEFINE_CLASS(GContainerTree, GTree)

bool gtreeAddToContainer(CmContainer& target, CmObject* object) {
  if (!object) return false;
  const bool owning = target.getOwnership() == kCmOwned;
  // An owning container needs a reference of its own. It is taken before the add and given back if
  // the add is refused, so a failure leaves the count as it was.
  if (owning) object->addRef();
  if (target.add(object)) return true;
  if (owning) object->release();
  return false;
}

GTree::GTree() : GTree(nullptr, nullptr, 0) {}

// A failed allocation leaves root null, so the methods below test root before they use it.
GTree::GTree(const char* name, CmObject* data, uint32_t treeFlags) : flags(treeFlags) {
  root = new (std::nothrow) GTreeEntry(this, name, this, data);
}

// The copy shares the root entry itself, not a duplicate, so both trees see the same entries. The
// root's parent is not changed here.
GTree::GTree(const GTree& other)
    : CmObject(other),
      flags(other.flags),
      nextId(other.nextId),
      root(other.root),
      informer(other.informer),
      informerCounted(other.informer != nullptr) {
  if (root) root->addRef();
  if (informer) informer->addRef();
}

GTree::~GTree() {
  // Pending notifications go first, so that none is delivered to a tree that no longer exists.
  if (FDependencies* dependencies = FDependencies::instance) dependencies->removePendingFor(this);
  // The root may outlive this tree through other references, so its link back is cleared. The test
  // matters for a copy, whose shared root can still name the source tree as its parent.
  if (root && root->getParent() == this) root->setParent(nullptr);
  cmRelease(root);
  // A copy holds the informer it shares; the tree an informer registered with only links it
  // (the informer holds that tree, and clears the link when it goes).
  if (informerCounted) cmRelease(informer);
  informer = nullptr;
}

// Takes over the caller's reference without adding one. The old root is released first, so the
// entry must not be the current root; loadAttributes checks for that.
void GTree::adoptRoot(GTreeEntry* entry) {
  cmRelease(root);
  root = entry;
  if (root) root->setParent(this);
}

void GTree::recomputeNextId() { nextId = root ? root->largestId() : 0; }

// --- Construction and root ------------------------------------------------------------------------

GTreeEntry* GTree::setRootObject(CmObject* data) {
  // The id counter restarts before the new root is built. The returned entry is borrowed, since
  // the tree keeps the reference, and is null if the allocation failed.
  cmRelease(root);
  nextId = 0;
  root = new (std::nothrow) GTreeEntry(this, nullptr, this, data);
  setModified(true);
  return root;
}

void GTree::removeAll() {
  if (root) {
    // The root itself stays. With kLoaded cleared, a later loadSubEntries asks the informer again
    // instead of taking the empty entry as already fetched.
    root->setFlag(GTreeEntry::kLoaded, false);
    root->releaseSubEntries();
  }
  setModified(true);
}

// Moves the root across without touching its count: the other tree's pointer is nulled, so just
// one tree releases it. The id counter and flags come along, but the informer does not, so missing
// children are fetched through this tree's own informer.
void GTree::takeEntries(GTree& other) {
  if (&other == this) return;
  cmRelease(root);
  root = other.root;
  other.root = nullptr;
  nextId = other.nextId;
  flags = other.flags;
  if (root) {
    root->setParent(this);
    if (!root->hasSubEntries()) loadSubEntries(root);
    if (root->hasSubEntries()) root->setFlag(GTreeEntry::kExpanded, true);
  }
  deferChanged(1);
}

// --- Adding, removing, moving -------------------------------------------------------------------

GTreeEntry* GTree::addEntry(GTreeEntry* parent, CmObject* data, const char* name, int32_t index) {
  return parent ? parent->addSubEntry(this, name, data, index) : nullptr;
}

GTreeEntry* GTree::addNamedEntry(GTreeEntry* parent, const char* name, int32_t index) {
  return addEntry(parent, nullptr, name, index);
}

bool GTree::insertEntry(GTreeEntry* parent, GTreeEntry* entry, int32_t index) {
  if (!parent || !entry) return false;
  // The flag is only cleared here, never set: an entry whose data has no children, by the
  // informer's answer, stops being treated as one that may have some.
  if (entry->getDataObject() && informer && !informer->hasChildObjects(entry->getDataObject(), parent))
    entry->setFlag(GTreeEntry::kMayHaveSubEntries, false);
  return parent->insertSubEntry(this, entry, index);
}

// The informer inserts the whole set into the parent's data first; a refusal adds no entries. The
// parent must have a data object.
bool GTree::addObjects(GTreeEntry* parent, const CmContainer& objects) {
  if (!informer || !parent || !parent->getDataObject() || objects.count() == 0) return false;
  if (!informer->insertObjects(objects, parent)) return false;
  CmAutoDelete<CmIterator> it(objects.newIterator());
  if (!it) return false;
  while (!it->done())
    if (CmObject* object = it->next()) addEntry(parent, object, nullptr, -1);
  return true;
}

bool GTree::removeEntry(GTreeEntry* entry) {
  GTreeEntry* parent = entry ? entry->getParentEntry() : nullptr;
  if (!parent) return false;
  // The informer decides only when both the entry and its parent have data. If it refuses, the
  // entry stays linked; without it the tree marks itself modified instead.
  if (informer && entry->getDataObject() && parent->getDataObject()) {
    CmLinkedList list;
    list.append(entry->getDataObject());
    if (!informer->removeObjects(list, parent->getDataObject())) return false;
  } else {
    setModified(true);
  }
  return parent->removeSubEntry(entry);
}

// Accepts a selection only if each element is an entry, none is the root and all share one parent.
// With A and B under P and C under Q, A sets the parent to P, B passes and C makes the call fail.
// An empty selection fails too, as parent stays null. After a failure the output lists may be
// partly filled.
bool GTree::gatherSiblings(const CmContainer& entries, const GTreeEntry* newParent, GTreeEntry*& parent,
                           std::vector<GTreeEntry*>& targets, CmLinkedList& dataObjects) const {
  parent = nullptr;
  CmAutoDelete<CmIterator> it(entries.newIterator());
  if (!it) return false;
  while (!it->done()) {
    CmObject* element = it->next();
    if (!element || !element->isKindOf("GTreeEntry")) return false;
    auto* entry = static_cast<GTreeEntry*>(element);
    // An entry cannot move into itself or below itself, which would cut the branch off from the
    // root.
    if (newParent && (entry == newParent || entry->containsEntry(newParent, true))) return false;
    GTreeEntry* own = entry->getParentEntry();
    if (!own) return false;  // the root
    if (targets.empty()) parent = own;
    if (own != parent) return false;
    targets.push_back(entry);
    if (entry->getDataObject()) dataObjects.append(entry->getDataObject());
  }
  return parent != nullptr;
}

bool GTree::removeEntries(const CmContainer& entries) {
  GTreeEntry* parent = nullptr;
  CmLinkedList dataObjects;
  // The entries' own container may be the one being emptied: the removal walks these pointers.
  std::vector<GTreeEntry*> targets;
  if (!gatherSiblings(entries, nullptr, parent, targets, dataObjects)) return false;
  // The selection goes to the informer in one call, so a refusal leaves all the entries in place.
  // Entries without data are missing from dataObjects but are still in targets.
  if (informer && parent->getDataObject()) {
    if (!informer->removeObjects(dataObjects, parent->getDataObject())) return false;
  } else {
    setModified(true);
  }
  for (GTreeEntry* entry : targets) parent->removeSubEntry(entry);
  return true;
}

bool GTree::removeEntryFor(const CmObject* object) { return removeEntry(findEntry(object)); }

bool GTree::removeEntryForData(const CmObject* data) { return removeEntry(findEntryForData(data)); }

bool GTree::moveLinked(GTreeEntry* entry, GTreeEntry* newParent) {
  GTreeEntry* oldParent = entry->getParentEntry();
  // Removal drops the old parent's reference, so this one keeps the entry alive in between. The
  // new parent then takes it over: a count of 1 goes to 2, back to 1, and stays 1 after the
  // insert.
  entry->addRef();
  if (!oldParent->removeSubEntry(entry)) {
    entry->release();
    return false;
  }
  if (newParent->insertSubEntry(this, entry, -1)) {
    setModified(true);
    return true;
  }
  // The old parent takes the entry back (and the kept reference with it).
  if (!oldParent->insertSubEntry(this, entry, -1)) entry->release();
  return false;
}

bool GTree::informerMoves(const CmContainer& dataObjects, GTreeEntry* oldParent, GTreeEntry* newParent) {
  // The new parent's children are fetched before the data moves. Fetched afterwards, they would
  // already include the moved objects, and moveLinked would add those a second time.
  if (newParent->hasFlag(GTreeEntry::kMayHaveSubEntries) && !newParent->isLoaded()) loadSubEntries(newParent);
  return informer->moveObjects(dataObjects, oldParent->getDataObject(), newParent->getDataObject());
}

bool GTree::moveEntry(GTreeEntry* entry, GTreeEntry* newParent) {
  GTreeEntry* oldParent = entry ? entry->getParentEntry() : nullptr;
  if (!oldParent || !newParent || newParent == entry || entry->containsEntry(newParent, true)) return false;
  // Without an informer, or with data missing on any of the three, only the links between entries
  // change.
  if (informer && entry->getDataObject() && oldParent->getDataObject() && newParent->getDataObject()) {
    CmLinkedList list;
    list.append(entry->getDataObject());
    if (!informerMoves(list, oldParent, newParent)) return false;
  }
  return moveLinked(entry, newParent);
}

bool GTree::moveEntries(const CmContainer& entries, GTreeEntry* newParent) {
  if (!newParent) return false;
  GTreeEntry* parent = nullptr;
  CmLinkedList dataObjects;
  std::vector<GTreeEntry*> targets;
  if (!gatherSiblings(entries, newParent, parent, targets, dataObjects)) return false;
  if (informer && parent->getDataObject() && newParent->getDataObject()) {
    if (!informerMoves(dataObjects, parent, newParent)) return false;
    // With kObservesData the entries are not relinked here once the informer has moved the data.
    if (hasFlag(kObservesData)) {
      setModified(true);
      return true;
    }
    if (parent->isLoaded() && newParent->isLoaded()) {
      // Each parent is refreshed unless it lies below the other, whose refresh then covers it.
      // With the new parent inside the old one, only the old one is updated.
      if (!parent->containsEntry(newParent, true)) informer->updateEntry(newParent, false, true);
      if (!newParent->containsEntry(parent, true)) informer->updateEntry(parent, false, true);
      return true;
    }
  }
  for (GTreeEntry* entry : targets) moveLinked(entry, newParent);
  setModified(true);
  return true;
}

bool GTree::canDrop(GTreeEntry* target, CmObject* object) const {
  if (!target || !target->hasFlag(GTreeEntry::kAcceptsEntries)) return false;
  if (!informer) return true;
  // A target without data is passed to the informer as the entry itself; canMove substitutes in
  // the same way.
  return informer->canInsert(object, target->getDataObject() ? target->getDataObject() : target);
}

bool GTree::canMove(GTreeEntry* entry, GTreeEntry* newParent) const {
  if (!entry || !entry->getParentEntry() || !newParent || newParent == entry->getParentEntry() || newParent == entry)
    return false;
  if (!entry->hasFlag(GTreeEntry::kMovable) || !newParent->hasFlag(GTreeEntry::kAcceptsEntries)) return false;
  if (informer) {
    if (informer->getFlags() & GTreeInformer::kReadOnly) return false;
    CmObject* moved = entry->getDataObject() ? entry->getDataObject() : entry;
    CmObject* into = newParent->getDataObject() ? newParent->getDataObject() : newParent;
    if (!informer->canInsert(moved, into)) return false;
  }
  return !entry->containsEntry(newParent, true);
}

// With an informer, the whole linked branch must agree: one entry below that refuses blocks the
// removal. The caller's flag applies to the top entry, while those below are asked with 1. Nothing
// is loaded for this check.
bool GTree::canRemove(GTreeEntry* entry, int32_t flag) const {
  if (!entry || !entry->getParentEntry() || !entry->hasFlag(GTreeEntry::kMovable)) return false;
  if (!informer) return true;
  if (entry->getDataObject() && !informer->canRemove(entry->getDataObject(), flag)) return false;
  for (GTreeEntry* sub = entry->getFirstSubEntry(); sub; sub = sub->getNextSibling())
    if (!canRemove(sub, 1)) return false;
  return true;
}

// --- Expansion and loading ----------------------------------------------------------------------

bool GTree::loadSubEntries(GTreeEntry* entry) {
  if (!informer || !entry || !entry->hasFlag(GTreeEntry::kMayHaveSubEntries) || !entry->getDataObject() ||
      entry->hasSubEntries())
    return false;
  // True means the children have been fetched, not that there are any. An entry that already has
  // sub-entries was turned away above with false.
  if (entry->isLoaded()) return true;
  CmLinkedList children;
  children.setOwnership(kCmOwned);
  int32_t hint = 0;
  if (!informer->getChildEntries(entry, children, hint) &&
      !informer->getChildObjects(entry->getDataObject(), children, hint))
    return false;
  // Set even when the list is empty, so a childless entry is not asked about again.
  entry->setFlag(GTreeEntry::kLoaded, true);
  bool sortChoice = hasFlag(kSortedTree);
  // The first hint bit reverses the tree's choice: with kSortedTree set the entry ends unsorted,
  // without it sorted.
  if (hint & 0x1) sortChoice = !sortChoice;
  if (children.count() > 0) {
    const bool inOrder = (hint & 0x2) != 0;
    // With the second hint bit, sorting stays off while the children are added, which keeps the
    // informer's order; the real choice is set after the loop.
    entry->setSorted(inOrder ? false : sortChoice);
    CmAutoDelete<CmIterator> it(children.newIterator());
    while (it && !it->done()) {
      CmObject* child = it->next();
      if (!child) continue;
      // The entry takes over the list's reference when the tree makes entries hold theirs.
      if (hasFlag(kOwnsData) && !hasFlag(kSharesData)) child->addRef();
      if (!entry->addSubEntry(this, nullptr, child, -1) && hasFlag(kOwnsData) && !hasFlag(kSharesData))
        child->release();
    }
    if (inOrder) entry->setSorted(sortChoice);
  } else {
    entry->setSorted(sortChoice);
  }
  return true;
}

bool GTree::hasSubEntries(GTreeEntry* entry, bool foldersOnly) {
  if (!entry) return false;
  if (!entry->hasSubEntries()) {
    if (informer && entry->getDataObject()) {
      const int32_t answer = informer->hasSubObjects(entry->getDataObject(), foldersOnly);
      // A negative answer means the informer cannot tell, and only then are the children loaded to
      // find out.
      if (answer >= 0) return answer != 0;
    }
    if (!loadSubEntries(entry)) return false;
  }
  if (!foldersOnly) return entry->hasSubEntries();
  for (GTreeEntry* sub = entry->getFirstSubEntry(); sub; sub = sub->getNextSibling())
    if (sub->hasFlag(GTreeEntry::kMayHaveSubEntries)) return true;
  return false;
}

bool GTree::setExpanded(GTreeEntry* entry, bool expand) {
  if (!entry) return false;
  // Expanding needs at least one child, loaded now if necessary; collapsing always succeeds.
  if (expand && !entry->hasSubEntries()) {
    loadSubEntries(entry);
    if (!entry->hasSubEntries()) return false;
  }
  if (entry->isExpanded() != expand) entry->invalidate();
  entry->setFlag(GTreeEntry::kExpanded, expand);
  return true;
}

bool GTree::setMarked(GTreeEntry* entry, bool mark) {
  if (!entry) return true;
  if (mark) loadSubEntries(entry);
  entry->setFlag(GTreeEntry::kMarked, mark);
  return true;
}

bool GTree::reloadEntry(GTreeEntry* entry) {
  if (!entry || !entry->hasFlag(GTreeEntry::kMayHaveSubEntries)) return true;
  // Both steps are needed before loading: loadSubEntries returns early for an entry marked loaded
  // and for one that still has sub-entries.
  entry->setFlag(GTreeEntry::kLoaded, false);
  entry->releaseSubEntries();
  if (!entry->isExpanded()) {
    loadSubEntries(entry);
    return true;
  }
  // The expanded flag comes back only if children were found, so an entry that lost them all ends
  // up collapsed.
  entry->setFlag(GTreeEntry::kExpanded, false);
  loadSubEntries(entry);
  if (entry->hasSubEntries()) {
    entry->setFlag(GTreeEntry::kExpanded, true);
    entry->invalidate();
  }
  if (entry->hasFlag(GTreeEntry::kSorted)) entry->sortSubEntries(this);
  return true;
}

// --- Names and order ----------------------------------------------------------------------------

const char* GTree::getEntryName(const GTreeEntry* entry) const {
  if (!entry) return nullptr;
  // An entry with data is named by the informer alone; its stored name is not consulted, and
  // without an informer the result is null.
  if (entry->getDataObject()) return informer ? informer->getObjectName(entry->getDataObject()) : nullptr;
  return entry->getStoredName().text();
}

bool GTree::collectSelectedObjects(CmContainer& target) const {
  return informer && informer->collectSelectedObjects(target, false, nullptr);
}

int32_t GTree::compareEntries(const GTreeEntry* a, const GTreeEntry* b) const {
  const GTreeEntry* parent = a->getParentEntry();
  const bool descending = parent && parent->getSortKey() < 0;
  if (a->getDataObject() && b->getDataObject() && informer) {
    const int32_t order = informer->compareEntries(a, b);
    return descending ? -order : order;
  }
  const bool folderA = a->mayHaveSubEntries();
  // These group rules ignore the descending key: a folder against a plain entry gives 1 in either
  // direction, so it ranks after it. Only the informer's order and the name order are negated.
  if (folderA != b->mayHaveSubEntries()) return folderA ? 1 : -1;
  const bool movableA = a->hasFlag(GTreeEntry::kMovable);
  if (movableA != b->hasFlag(GTreeEntry::kMovable)) return movableA ? 1 : -1;
  const char* nameB = getEntryName(b);
  // A named entry compares its own text; only another's name is copied into a text value.
  const int32_t order = a->getDataObject() ? CmStr(getEntryName(a)).compare(nameB, kCmCompareDefault)
                                           : a->getStoredName().compare(nameB, kCmCompareDefault);
  return descending ? -order : order;
}

// --- Stored forms ---------------------------------------------------------------------------------

bool GTree::storeToArchive(FBinaryArchive& archive) const {
  FStream* s = archive.getStream();
  if (!s) return false;
  // A loaded root got its children from the informer, so null is written in its place.
  const bool rootLoaded = root && root->isLoaded();
  if (!archive.writeObject(rootLoaded ? nullptr : root)) return false;
  if (!s->writeUInt32(flags & ~kModified)) return false;
  // Written out: nothing is left unsaved.
  const_cast<GTree*>(this)->setModified(false);
  return archive.getError() == 0;
}

bool GTree::loadFromArchive(FBinaryArchive& archive) {
  GTreeEntry::ReadMark reading(this);
  FStream* s = archive.getStream();
  if (!s) return false;
  CmObject* read = archive.readObject("GTreeEntry");
  if (read && archive.lastReadWasReference()) {
    // A root met before already belongs to another tree.
    read->release();
    archive.setError(FBinaryArchive::kErrorFormat);
    return false;
  }
  if (archive.getError() != 0) {
    cmRelease(read);
    return false;
  }
  uint32_t readFlags = flags;
  // Version 0 archives hold no flags; the tree then keeps its present ones, apart from kModified.
  if (archive.getVersion() > 0 && !s->readUInt32(readFlags)) {
    cmRelease(read);
    return false;
  }
  // Root and flags are first assigned from here on, so the early returns above leave both as they
  // were.
  flags = readFlags & ~kModified;
  // A root written as null had its sub-entries from the informer: a fresh root stands in, so
  // the tree is never without one.
  auto* entry = static_cast<GTreeEntry*>(read);
  if (!entry) entry = new (std::nothrow) GTreeEntry(this, nullptr, this, nullptr);
  adoptRoot(entry);
  recomputeNextId();
  return archive.getError() == 0;
}

bool GTree::storeAttributes(FAttributes& attributes) const {
  if (root && (!root->isLoaded() || hasFlag(kStoresLoaded)) &&
      !attributes.setObject("Root", root, FAttributes::kBorrowed))
    return false;
  if (!attributes.setInt64("Flags", flags & ~kModified)) return false;
  const_cast<GTree*>(this)->setModified(false);
  return true;
}

bool GTree::loadAttributes(FAttributes& attributes) {
  GTreeEntry::ReadMark reading(this);
  CmObject* read = attributes.getObject("Root", "GTreeEntry");
  if (!read) return false;
  auto* entry = static_cast<GTreeEntry*>(read);
  // An entry linked elsewhere, or already this tree's root, is refused: adoptRoot would release
  // the current root before taking it.
  if (entry->isLinked() || entry == root) {
    read->release();
    return false;
  }
  adoptRoot(entry);
  uint32_t readFlags = 0;
  // Missing flags are no error; the tree keeps those it has.
  if (attributes.queryUInt32("Flags", readFlags)) flags = readFlags;
  flags &= ~kModified;
  recomputeNextId();
  return true;
}
