/*
 * Implements the nodes of the tree: an entry has a data object or a name, an uncounted parent
 * pointer and a list that owns its sub-entries. The parent pointers lead up to the tree, which
 * supplies the flags, the informer and the comparison. Additions go through linkSubEntry, which
 * chooses the place, and the public edits then mark visibleRows unknown up to the root. Reading
 * rebuilds the structure through takeStoredSubEntry, and finishRead then resets the state that
 * does not survive storing.
 */
#include "framework/editing/GTreeEntry.h"

#include <new>
#include <vector>

#include "framework/core/FAttributes.h"
#include "framework/core/FBinaryArchive.h"
#include "framework/core/FStream.h"
#include "framework/editing/GTree.h"
#include "framework/editing/GTreeInformer.h"

CM_CLASS_INFO_RECORD(GTreeEntry, CmIDLink, &::cm::createInstance<GTreeEntry>, GTreeEntry::kClassVersion)

GTreeEntry::GTreeEntry() = default;

GTreeEntry::GTreeEntry(GTree* tree, const char* entryName, CmObject* parentObject, CmObject* dataObject)
    : parent(parentObject), name(entryName) {
  // The flags must stand before the two calls at the end: attachData adds kHoldsData to them, and
  // registerDependent acts only when kDependent is set.
  if (tree) {
    if (tree->hasFlag(GTree::kSortedTree)) flags |= kSorted;
    if (tree->hasFlag(GTree::kObservesData)) flags |= kDependent;
    if (tree->hasFlag(GTree::kStoresLoaded)) flags |= kStoreLoaded;
  }
  attachData(tree, dataObject);
  registerDependent();
}

// The copy shares the list itself, with one more reference on it. The sub-entries' parent pointers
// therefore still lead to the original, not to the copy.
GTreeEntry::GTreeEntry(const GTreeEntry& other)
    : CmIDLink(other),
      data(other.data),
      subEntries(other.subEntries),
      parent(other.parent),
      name(other.name),
      flags(other.flags) {
  if (subEntries) subEntries->addRef();
  if (data && hasFlag(kHoldsData)) data->addRef();
  registerDependent();
}

GTreeEntry::~GTreeEntry() {
  if (data && hasFlag(kDependent)) data->removeDependent(this);
  if (data && hasFlag(kHoldsData)) data->release();
  data = nullptr;
  cmRelease(subEntries);
}

void GTreeEntry::attachData(GTree* tree, CmObject* dataObject) {
  data = dataObject;
  if (!data || !tree) return;
  // kSharesData is tested first and so wins when both bits are set. With neither bit, or without a
  // tree, the entry merely points at the object and someone else must keep it alive.
  if (tree->hasFlag(GTree::kSharesData)) {
    data->addRef();
    flags |= kHoldsData;
  } else if (tree->hasFlag(GTree::kOwnsData)) {
    flags |= kHoldsData;
  }
}

void GTreeEntry::registerDependent() {
  if (data && hasFlag(kDependent)) data->addDependent(this);
}

// --- Structure ------------------------------------------------------------------------------------

GTree* GTreeEntry::getTree() const {
  for (CmObject* up = parent; up;) {
    if (up->isKindOf("GTree")) return static_cast<GTree*>(up);
    if (!up->isKindOf("GTreeEntry")) return nullptr;
    up = static_cast<GTreeEntry*>(up)->parent;
  }
  return nullptr;
}

GTreeEntry* GTreeEntry::getParentEntry() const {
  return parent && parent->isKindOf("GTreeEntry") ? static_cast<GTreeEntry*>(parent) : nullptr;
}

const char* GTreeEntry::getOwnName() const { return data ? nullptr : name.text(); }

bool GTreeEntry::setName(const char* text) {
  if (data) return false;
  name.assign(text);
  return true;
}

// Counts below the entry, not the entry itself. With deep, two sub-entries of which one has three
// leaves of its own give 2 + 3 = 5.
int32_t GTreeEntry::countSubEntries(bool deep) const {
  if (!subEntries) return 0;
  int32_t count = subEntries->count();
  if (deep)
    for (GTreeEntry* sub = getFirstSubEntry(); sub; sub = sub->getNextSibling()) count += sub->countSubEntries(true);
  return count;
}

int32_t GTreeEntry::getDepth() const {
  int32_t depth = 0;
  for (const GTreeEntry* up = getParentEntry(); up; up = up->getParentEntry()) ++depth;
  return depth;
}

GTreeEntry* GTreeEntry::getSubEntryAt(int32_t index) const {
  return subEntries ? static_cast<GTreeEntry*>(subEntries->at(index)) : nullptr;
}

GTreeEntry* GTreeEntry::getFirstSubEntry() const {
  return subEntries ? static_cast<GTreeEntry*>(subEntries->getFirst()) : nullptr;
}

GTreeEntry* GTreeEntry::getLastSubEntry() const {
  return subEntries ? static_cast<GTreeEntry*>(subEntries->getLast()) : nullptr;
}

int32_t GTreeEntry::countDataEntries(bool deep) const {
  int32_t count = 0;
  for (GTreeEntry* sub = getFirstSubEntry(); sub; sub = sub->getNextSibling()) {
    if (sub->data) ++count;
    if (deep && sub->hasSubEntries()) count += sub->countDataEntries(true);
  }
  return count;
}

// A folder is an entry that may have sub-entries, so one that has not been loaded yet counts too.
int32_t GTreeEntry::countFolders(bool deep) const {
  int32_t count = 0;
  for (GTreeEntry* sub = getFirstSubEntry(); sub; sub = sub->getNextSibling()) {
    if (sub->hasFlag(kMayHaveSubEntries)) ++count;
    if (deep && sub->hasSubEntries()) count += sub->countFolders(true);
  }
  return count;
}

// Compares with isEqual, so an equal but different data object is found as well; findSubEntry
// wants the very same object.
bool GTreeEntry::containsObject(const CmObject* object, bool deep) const {
  for (GTreeEntry* sub = getFirstSubEntry(); sub; sub = sub->getNextSibling()) {
    if (sub->data && sub->data->isEqual(object)) return true;
    if (deep && sub->containsObject(object, true)) return true;
  }
  return false;
}

bool GTreeEntry::containsEntry(const GTreeEntry* entry, bool deep) const {
  if (!entry) return false;
  if (!deep) return entry->getParentEntry() == this;
  for (const GTreeEntry* up = entry->getParentEntry(); up; up = up->getParentEntry())
    if (up == this) return true;
  return false;
}

GTreeEntry* GTreeEntry::findSubEntry(const CmObject* dataObject) const {
  for (GTreeEntry* sub = getFirstSubEntry(); sub; sub = sub->getNextSibling())
    if (sub->data == dataObject) return sub;
  return nullptr;
}

void GTreeEntry::invalidate() {
  for (GTreeEntry* up = this; up; up = up->getParentEntry()) up->visibleRows = kUnknownRows;
}

int32_t GTreeEntry::largestId() const {
  int32_t largest = id;
  for (GTreeEntry* sub = getFirstSubEntry(); sub; sub = sub->getNextSibling()) {
    const int32_t below = sub->largestId();
    if (below > largest) largest = below;
  }
  return largest;
}

// --- Editing --------------------------------------------------------------------------------------

bool GTreeEntry::ensureList() {
  if (subEntries) return true;
  subEntries = new (std::nothrow) CmIDLinkedList;
  if (!subEntries) return false;
  subEntries->setOwnership(kCmOwned);
  return true;
}

// A negative index means the sorted place or the end. An index from 0 to the count is used as
// given, even in a sorted list: with three sub-entries 3 is accepted and 4 refused. The parent
// pointer is left to the caller.
bool GTreeEntry::linkSubEntry(GTree* tree, GTreeEntry* entry, int32_t index) {
  if (!entry || !ensureList()) return false;
  bool linked = false;
  if (index >= 0) {
    linked = index <= subEntries->count() && subEntries->insertAt(index, entry);
  } else if (hasFlag(kSorted)) {
    if (entry->isLinked()) return false;
    entry->setFlag(kSorted, true);
    insertSorted(tree, entry);
    linked = entry->getList() == subEntries;
  } else {
    linked = subEntries->append(entry);
  }
  // ensureList may have made the list just for this entry, so a failed link drops it again if it
  // is empty.
  if (!linked && subEntries->count() == 0) cmRelease(subEntries);
  return linked;
}

GTreeEntry* GTreeEntry::addSubEntry(GTree* tree, const char* entryName, CmObject* dataObject, int32_t index) {
  if (!ensureList()) return nullptr;
  auto* entry = new (std::nothrow) GTreeEntry(tree, entryName, this, dataObject);
  if (!entry) return nullptr;
  if (tree) entry->id = tree->takeNextId();
  GTreeInformer* informer = tree ? tree->getInformer() : nullptr;
  if (informer && dataObject && !informer->hasChildObjects(dataObject, this))
    entry->setFlag(kMayHaveSubEntries, false);
  if (!linkSubEntry(tree, entry, index)) {
    entry->release();
    return nullptr;
  }
  if (tree) tree->setModified(true);
  invalidate();
  return entry;
}

bool GTreeEntry::insertSubEntry(GTree* tree, GTreeEntry* entry, int32_t index) {
  // Unlike addSubEntry, this neither sets the tree's modified bit nor gives the entry a new id. On
  // success the list takes over the caller's reference; on false the caller still has it.
  if (!entry || entry == this || entry->isLinked()) return false;
  // Bits stay as they are, also for an ordered insertion.
  const bool wasSorted = entry->hasFlag(kSorted);
  if (!linkSubEntry(tree, entry, index)) return false;
  entry->setFlag(kSorted, wasSorted);
  entry->parent = this;
  invalidate();
  return true;
}

bool GTreeEntry::removeSubEntry(GTreeEntry* entry) {
  if (!subEntries || !entry) return false;
  GTree* tree = getTree();
  if (entry->getList() != subEntries) {
    if (!tree || !tree->hasFlag(GTree::kObservesData)) return false;
  } else if (!subEntries->removeLink(entry)) {
    return false;
  }
  if (subEntries->count() == 0) cmRelease(subEntries);
  invalidate();
  return true;
}

void GTreeEntry::insertSorted(GTree* tree, GTreeEntry* entry) {
  if (!ensureList() || !entry) return;
  // Without an informer an unnamed data entry has no name to compare by, so it goes to the end.
  const bool plainAppend = (!tree || !tree->getInformer()) && entry->data && entry->name.isEmpty();
  auto* last = static_cast<GTreeEntry*>(subEntries->getLast());
  if (plainAppend || !last || !tree) {
    subEntries->append(entry);
    return;
  }
  // Trying the end first means that input arriving in order costs one comparison per entry.
  if (tree->compareEntries(last, entry) <= 0) {
    subEntries->append(entry);
    return;
  }
  auto* first = static_cast<GTreeEntry*>(subEntries->getFirst());
  if (tree->compareEntries(first, entry) >= 0) {
    subEntries->prepend(entry);
    return;
  }
  // Starts at the last but one, as the last compared greater. With names B, D, F in alphabetical
  // order, a second D goes before F and after B, meets the old D as equal and is put behind it.
  for (GTreeEntry* at = last->getPreviousSibling(); at; at = at->getPreviousSibling())
    if (tree->compareEntries(at, entry) <= 0) {
      subEntries->insertAfter(at, entry);
      return;
    }
  subEntries->prepend(entry);
}

void GTreeEntry::resort(GTree* tree, GTreeEntry* subEntry) {
  if (!hasFlag(kSorted) || !subEntries || !subEntry || subEntry->getList() != subEntries) return;
  // With ownership off, the unlink does not release the entry; the list's reference stays with it
  // until it is linked again.
  subEntries->setOwnership(kCmNotOwned);
  subEntries->removeLink(subEntry);
  insertSorted(tree, subEntry);
  subEntries->setOwnership(kCmOwned);
}

namespace {

// Hoare-partition quicksort over the comparison of one tree; not stable.
void gtreeQuicksort(GTreeEntry** items, int32_t low, int32_t high, const GTree& tree) {
  while (low < high) {
    GTreeEntry* pivot = items[low + (high - low) / 2];
    int32_t i = low;
    int32_t j = high;
    while (i <= j) {
      while (tree.compareEntries(items[i], pivot) < 0) ++i;
      while (tree.compareEntries(items[j], pivot) > 0) --j;
      // Swapping also when i equals j moves both indexes past each other and ends the loop. For 3,
      // 1, 2 the pivot is 1: the swap gives 1, 3, 2 with i = 1 and j = 0, and the next round sorts
      // 3, 2.
      if (i <= j) {
        GTreeEntry* swapped = items[i];
        items[i] = items[j];
        items[j] = swapped;
        ++i;
        --j;
      }
    }
    // Recurse into the smaller side so the depth stays logarithmic.
    if (j - low < high - i) {
      gtreeQuicksort(items, low, j, tree);
      low = i;
    } else {
      gtreeQuicksort(items, i, high, tree);
      high = j;
    }
  }
}

}  // namespace

void GTreeEntry::sortSubEntries(GTree* tree) {
  if (!hasFlag(kSorted) || !tree || countSubEntries() < 2) return;
  const int32_t count = subEntries->count();
  auto* items = new (std::nothrow) GTreeEntry*[static_cast<size_t>(count)];
  if (!items) return;
  int32_t n = 0;
  for (GTreeEntry* sub = getFirstSubEntry(); sub; sub = sub->getNextSibling()) items[n++] = sub;
  // Otherwise removeAll would release the entries that the array still points at.
  subEntries->setOwnership(kCmNotOwned);
  subEntries->removeAll();
  // Up to 40 sub-entries are inserted one by one, which is cheap when they are nearly in order;
  // from 41 on the quicksort avoids a cost that can grow with the square of the count.
  if (count > GTree::kInsertionSortLimit) {
    gtreeQuicksort(items, 0, count - 1, *tree);
    for (int32_t i = 0; i < count; ++i) subEntries->append(items[i]);
  } else {
    for (int32_t i = 0; i < count; ++i) insertSorted(tree, items[i]);
  }
  delete[] items;
  subEntries->setOwnership(kCmOwned);
  invalidate();
}

void GTreeEntry::reverseOrder() {
  if (!hasFlag(kSorted)) return;
  sortKey = static_cast<int16_t>(-sortKey);
  if (!subEntries) return;
  subEntries->setOwnership(kCmNotOwned);
  CmIDLinkedList old;
  // The links move to a second list and return from its front to the front of this one: A, B, C
  // comes back as A, then B, A, then C, B, A.
  old.appendAll(*subEntries);
  while (CmIDLink* link = old.removeFirst()) subEntries->prepend(link);
  subEntries->setOwnership(kCmOwned);
  invalidate();
}

void GTreeEntry::releaseSubEntries() {
  cmRelease(subEntries);
  invalidate();
}

// --- Equality and following the data object -------------------------------------------------------

bool GTreeEntry::isEqual(const CmObject* other) const {
  if (other == this) return true;
  if (!other) return false;
  if (!other->isKindOf("GTreeEntry")) return data && data->isEqual(other);
  const auto* entry = static_cast<const GTreeEntry*>(other);
  if (!data || !entry->data) return false;
  // An entry without sub-entries skips the count, so a folder not yet loaded can equal a loaded
  // one with the same data.
  if (hasSubEntries() && countSubEntries() != entry->countSubEntries()) return false;
  return data->isEqual(entry->data);
}

void GTreeEntry::update(CmObject* sender, int32_t code) {
  if (!sender || sender != data) return;
  GTree* tree = getTree();
  GTreeInformer* informer = tree ? tree->getInformer() : nullptr;
  if (!informer || !tree->hasFlag(GTree::kObservesData)) return;
  // Code 2 takes the entry out of its parent and has the parent updated; other codes update the
  // entry where it is. An entry without a parent entry ignores code 2.
  if (code == 2) {
    GTreeEntry* parentEntry = getParentEntry();
    if (!parentEntry) return;
    // The list's reference goes with the unlink; keep this entry alive until the call ends.
    CmRef<GTreeEntry> keep = CmRef<GTreeEntry>::share(this);
    parentEntry->removeSubEntry(this);
    informer->updateEntry(parentEntry, true, true);
    return;
  }
  informer->updateEntry(this, true, true);
}

// --- Stored forms ---------------------------------------------------------------------------------

bool GTreeEntry::storesSubEntries() const {
  // Loaded sub-entries are left out unless kStoreLoaded is set, because the informer can supply
  // them again. Those in a folder without kLoaded have no such source and are written.
  return (hasFlag(kStoreLoaded) || !hasFlag(kLoaded)) && countSubEntries() > 0;
}

void GTreeEntry::adoptSubEntry(GTreeEntry* entry) { entry->parent = this; }

bool GTreeEntry::takeStoredSubEntry(GTreeEntry* entry) {
  // One still being read, or one this entry already lies in, would close a ring.
  if (!entry || entry == this || entry->isLinked() || isBeingRead(entry) || entry->containsEntry(this, true) ||
      !ensureList() || !subEntries->append(entry))
    return false;
  // From here on the list holds the caller's reference; after a false answer the caller must
  // release the entry itself.
  adoptSubEntry(entry);
  return true;
}

void GTreeEntry::finishRead() {
  // Without kStoreLoaded an entry read with kLoaded and kExpanded comes back closed and ready to
  // load again, while a folder filled by hand stays expanded. That is why kLoaded is tested before
  // it is cleared.
  if (!hasFlag(kStoreLoaded)) {
    if (hasFlag(kLoaded)) setFlag(kExpanded, false);
    setFlag(kLoaded, false);
  }
  setFlag(kMarked, false);
  visibleRows = kUnknownRows;
}

// loadFromArchive reads in this same order: data object, flags, count, sub-entries, name, id.
// Sub-entries that are not stored still leave a count of 0, so the reader finds one in either
// case.
bool GTreeEntry::storeToArchive(FBinaryArchive& archive) const {
  FStream* s = archive.getStream();
  if (!s || !archive.writeObject(data)) return false;
  if (!s->writeUInt16(flags)) return false;
  if (storesSubEntries()) {
    if (!s->writeInt32(subEntries->count())) return false;
    for (GTreeEntry* sub = getFirstSubEntry(); sub; sub = sub->getNextSibling())
      if (!archive.writeObject(sub)) return false;
  } else if (!s->writeInt32(0)) {
    return false;
  }
  CmCharString stored(name);
  return stored.writeToArchive(archive) && s->writeInt32(id) && archive.getError() == 0;
}

namespace {
// The entries and trees being read on this thread, outermost first.
thread_local std::vector<const CmObject*> gtreeObjectsBeingRead;
}  // namespace

// The mark lasts for one read call and goes on whichever return ends it, so nested reads stack up
// with the innermost last.
GTreeEntry::ReadMark::ReadMark(const CmObject* object) { gtreeObjectsBeingRead.push_back(object); }

GTreeEntry::ReadMark::~ReadMark() { gtreeObjectsBeingRead.pop_back(); }

bool GTreeEntry::isBeingRead(const CmObject* object) {
  for (const CmObject* reading : gtreeObjectsBeingRead)
    if (reading == object) return true;
  return false;
}

bool GTreeEntry::loadFromArchive(FBinaryArchive& archive) {
  ReadMark reading(this);
  const int32_t version = archive.getVersion();
  FStream* s = archive.getStream();
  if (version < 1 || !s) {
    archive.setError(FBinaryArchive::kErrorFormat);
    return false;
  }
  // A read entry holds the reference reading gives it.
  CmObject* read = archive.readObject(nullptr);
  // A back-reference to an entry or tree still being read is one this entry lies in: holding it
  // would make a ring.
  if (read && isBeingRead(read)) archive.setError(FBinaryArchive::kErrorFormat);
  if (archive.getError() != 0) {
    cmRelease(read);
    return false;
  }
  if (data && hasFlag(kHoldsData)) data->release();
  data = read;
  uint16_t readFlags = 0;
  if (!s->readUInt16(readFlags)) return false;
  // The stored kHoldsData bit is overruled: the object just read came with a reference to give
  // back, and without an object there is nothing to hold.
  flags = static_cast<uint16_t>(readFlags | kHoldsData);
  if (!data) flags = static_cast<uint16_t>(flags & ~kHoldsData);
  registerDependent();
  // Must be worked out before finishRead, which may clear kLoaded.
  const bool keepSubEntries = !hasFlag(kLoaded) || hasFlag(kStoreLoaded);
  // Version 1 kept the sub-entries in one list object; later versions have a count and then the
  // entries one by one, so a back-reference can be noticed for each.
  if (version == 1) {
    CmObject* listObject = archive.readObject("CmIDLinkedList");
    if (archive.getError() != 0) {
      cmRelease(listObject);
      return false;
    }
    // A list that came as a back-reference was already read in another place, so it is not emptied
    // here.
    if (listObject && !archive.lastReadWasReference()) {
      auto* list = static_cast<CmIDLinkedList*>(listObject);
      const bool sharedMode = list->getOwnership() == kCmShared;
      while (CmIDLink* link = list->removeFirst()) {
        // In the shared mode the list added a reference of its own on top of reading's.
        if (sharedMode) link->release();
        // The list hides which elements were back-references: one to an entry still being read
        // lies above this one and would close a cycle.
        if (isBeingRead(link) || !keepSubEntries || !link->isKindOf("GTreeEntry") ||
            !takeStoredSubEntry(static_cast<GTreeEntry*>(link)))
          link->release();
      }
    }
    cmRelease(listObject);
  } else {
    int32_t count = 0;
    if (!s->readInt32(count)) return false;
    // Every stored sub-entry takes at least its object tag.
    if (count < 0 || !archive.canHold(count, 4)) {
      archive.setError(FBinaryArchive::kErrorFormat);
      return false;
    }
    for (int32_t i = 0; i < count; ++i) {
      CmObject* sub = archive.readObject("GTreeEntry");
      const bool shared = archive.lastReadWasReference();
      if (archive.getError() != 0) {
        cmRelease(sub);
        return false;
      }
      if (!sub) continue;
      // Unwanted sub-entries are still read in full, because the stream has to stand at the name
      // after the loop. A back-reference is an entry already read elsewhere and is not linked a
      // second time.
      if (shared || !keepSubEntries || !takeStoredSubEntry(static_cast<GTreeEntry*>(sub))) sub->release();
    }
  }
  CmCharString storedName;
  if (!storedName.readFromArchive(archive)) return false;
  name = storedName;
  // Older versions have no id in the stream, so the entry keeps the one it has.
  if (version >= 3 && !s->readInt32(id)) return false;
  finishRead();
  return archive.getError() == 0;
}

bool GTreeEntry::storeAttributes(FAttributes& attributes) const {
  if (data && !attributes.setObject("DataObject", data, FAttributes::kBorrowed)) return false;
  if (!attributes.setInt64("Flags", flags)) return false;
  if (!name.isEmpty() && !attributes.setCmString("Name", name)) return false;
  if (storesSubEntries())
    for (GTreeEntry* sub = getFirstSubEntry(); sub; sub = sub->getNextSibling())
      if (!attributes.appendObjectToList("SubEntries", sub, false)) return false;
  return attributes.setInt64("ID", id);
}

bool GTreeEntry::loadAttributes(FAttributes& attributes) {
  ReadMark reading(this);
  CmObject* read = attributes.getObject("DataObject");
  // The archive form fails in this case; here the object is dropped and reading goes on, which
  // leaves the entry without data.
  if (read && isBeingRead(read)) cmRelease(read);
  if (data && hasFlag(kHoldsData)) data->release();
  data = read;
  uint16_t readFlags = 0;
  attributes.queryUInt16("Flags", readFlags);
  flags = readFlags;
  // The entry keeps the reference reading gave it.
  setFlag(kHoldsData, data != nullptr);
  CmStr storedName;
  if (attributes.queryString("Name", storedName)) name = storedName;
  registerDependent();
  attributes.resetList("SubEntries");
  const int32_t stored = attributes.getListCount("SubEntries");
  for (int32_t i = 0; i < stored; ++i) {
    CmObject* sub = attributes.nextObjectFromList("SubEntries", "GTreeEntry");
    // kLoaded is not tested here, since storeAttributes has already left out the sub-entries that
    // are not to be kept.
    if (sub && !takeStoredSubEntry(static_cast<GTreeEntry*>(sub))) sub->release();
  }
  attributes.resetList("SubEntries");
  // As from the archive: a folder stored without its loaded sub-entries must load them again,
  // which it would never do while it still claimed to be loaded.
  finishRead();
  // A separate variable, so that an absent id leaves the present one unchanged.
  int32_t readId = 0;
  if (attributes.queryInt32("ID", readId)) id = readId;
  return true;
}
