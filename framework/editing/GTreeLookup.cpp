// The tree iterator and everything on GTree that walks the whole tree: expansion, loading,
// invalidation and sorting of every entry, and the searches by object, id, index and path.
#include <vector>

#include "framework/core/CmContainer.h"
#include "framework/core/CmStr.h"
#include "framework/editing/GTree.h"
#include "framework/editing/GTreeInformer.h"
#include "framework/editing/GTreeIterator.h"

// --- GTreeIterator --------------------------------------------------------------------------------

GTreeIterator::GTreeIterator(const GTree& walked, uint32_t walkOptions) : GTreeIterator(walked, nullptr, walkOptions) {}

// All walk state is set before first() runs, so a new iterator already stands on the first entry
// that passes the tests, or is done when there is none.
GTreeIterator::GTreeIterator(const GTree& walked, GTreeEntry* startEntry, uint32_t walkOptions)
    : tree(walked), start(startEntry), options(walkOptions) {
  first();
}

// Only decides whether an entry is answered. The walk still goes below an entry that fails
// kFoldersOnly or kDataOnly, because descendsInto does not look at those two options.
bool GTreeIterator::visits(const GTreeEntry* entry) const {
  if ((options & kFoldersOnly) && !entry->hasFlag(GTreeEntry::kMayHaveSubEntries)) return false;
  if ((options & kDataOnly) && !entry->getDataObject()) return false;
  if (options & kAccepted) {
    GTreeInformer* informer = tree.getInformer();
    if (informer && !informer->acceptEntry(const_cast<GTreeEntry*>(entry))) return false;
  }
  return true;
}

// With kAccepted a refused entry hides its whole branch; with kExpandedOnly a closed entry can be
// answered while its sub-entries are not. A start entry is never tested, since the walk begins
// with its sub-entries.
bool GTreeIterator::descendsInto(const GTreeEntry* entry) const {
  if (!(options & kRecursive) || !entry->hasSubEntries()) return false;
  if ((options & kExpandedOnly) && !entry->isExpanded()) return false;
  if (options & kAccepted) {
    GTreeInformer* informer = tree.getInformer();
    if (informer && !informer->acceptEntry(const_cast<GTreeEntry*>(entry))) return false;
  }
  return true;
}

GTreeEntry* GTreeIterator::stepForward(GTreeEntry* entry) {
  if (descendsInto(entry)) {
    ancestors.push_back(entry);
    return entry->getFirstSubEntry();
  }
  for (;;) {
    // The root of a whole-tree walk sits in no list and has no siblings.
    if (GTreeEntry* sibling = entry->getNextSibling()) return sibling;
    // An empty stack means the top level of the walk, so a walk below a start entry ends here
    // instead of going on to the start's own siblings.
    if (ancestors.empty()) return nullptr;
    entry = ancestors.back();
    ancestors.pop_back();
  }
}

// Mirrors the forward order: before an entry comes the deepest last descendant of its previous
// sibling, else its parent. In a recursive walk over R with A (a1, a2) and B, stepping back from B
// pushes A and gives a2; then follow a1, A and R.
GTreeEntry* GTreeIterator::stepBack(GTreeEntry* entry) {
  if (GTreeEntry* sibling = entry->getPreviousSibling()) {
    GTreeEntry* at = sibling;
    while (descendsInto(at)) {
      ancestors.push_back(at);
      at = at->getLastSubEntry();
    }
    return at;
  }
  if (ancestors.empty()) return nullptr;
  GTreeEntry* parent = ancestors.back();
  ancestors.pop_back();
  return parent;
}

GTreeEntry* GTreeIterator::firstRaw() {
  ancestors.clear();
  return start ? start->getFirstSubEntry() : tree.getRoot();
}

GTreeEntry* GTreeIterator::lastRaw() {
  ancestors.clear();
  GTreeEntry* at = start ? start->getLastSubEntry() : tree.getRoot();
  // Pushes each entry it passes, so that stepping back from the last entry can climb to the right
  // parents.
  while (at && descendsInto(at)) {
    ancestors.push_back(at);
    at = at->getLastSubEntry();
  }
  return at;
}

// Once current is null the walk stays ended: further calls answer null, and only first() or last()
// starts it again.
GTreeEntry* GTreeIterator::next() {
  GTreeEntry* answer = current;
  if (current) {
    do current = stepForward(current);
    while (current && !visits(current));
  }
  return answer;
}

// Stepping back from the first entry also ends the walk, so a next() after it answers null and not
// the first entry.
GTreeEntry* GTreeIterator::previous() {
  GTreeEntry* answer = current;
  if (current) {
    do current = stepBack(current);
    while (current && !visits(current));
  }
  return answer;
}

void GTreeIterator::first() {
  current = firstRaw();
  while (current && !visits(current)) current = stepForward(current);
}

void GTreeIterator::last() {
  current = lastRaw();
  while (current && !visits(current)) current = stepBack(current);
}

// --- Whole-tree operations ------------------------------------------------------------------------

namespace {

// Calls the action on every entry of the walk before moving on, so what the action loads is
// walked too.
template <class Action>
void gtreeForEach(const GTree& tree, uint32_t options, Action action) {
  GTreeIterator it(tree, options);
  while (GTreeEntry* entry = it.getCurrent()) {
    action(entry);
    it.next();
  }
}

template <class Test>
GTreeEntry* gtreeFindFirst(const GTree& tree, uint32_t options, Test test) {
  // next() has already moved the iterator on when the test sees the entry, so a test must leave
  // the tree unchanged.
  for (GTreeIterator it(tree, options); GTreeEntry* entry = it.next();)
    if (test(entry)) return entry;
  return nullptr;
}

}  // namespace

bool GTree::expandAll(bool expand) {
  // Closing leaves the root as it is. The walk ignores the expanded state, so entries below an
  // already closed one are closed too.
  gtreeForEach(*this, GTreeIterator::kAllEntries, [&](GTreeEntry* entry) {
    if (expand || entry != root) setExpanded(entry, expand);
  });
  return true;
}

void GTree::loadAll() {
  gtreeForEach(*this, GTreeIterator::kAllEntries, [&](GTreeEntry* entry) { loadSubEntries(entry); });
}

void GTree::unloadAll() {
  // Releasing sub-entries is possible here because the iterator has not gone below the entry yet:
  // its stack holds only entries above. Row counts are reset for entries that were not loaded as
  // well.
  gtreeForEach(*this, GTreeIterator::kAllEntries, [&](GTreeEntry* entry) {
    if (entry->isLoaded()) {
      entry->setFlag(GTreeEntry::kLoaded, false);
      entry->releaseSubEntries();
      entry->setFlag(GTreeEntry::kExpanded, false);
    }
    entry->setVisibleRows(GTreeEntry::kUnknownRows);
  });
}

void GTree::invalidateAll() {
  gtreeForEach(*this, GTreeIterator::kDataEntries, [](GTreeEntry* entry) { entry->invalidate(); });
}

void GTree::sortAll() {
  if (!root) return;
  const int16_t key = root->getSortKey();
  // Each list is sorted before the walk steps into it, so the walk follows the new order;
  // reordering a list it is already inside could skip or repeat entries.
  gtreeForEach(*this, GTreeIterator::kAllEntries, [&](GTreeEntry* entry) {
    if (entry != root) entry->setSortKey(key);
    entry->sortSubEntries(this);
  });
}

// --- Lookup ---------------------------------------------------------------------------------------

GTreeEntry* GTree::findEntry(const CmObject* object) const {
  if (!object) return nullptr;
  // isEqual also finds an equal but different object, while findEntryForData wants the very same
  // one. kDataEntries leaves out entries without data, so getDataObject() is not null in the test.
  return gtreeFindFirst(*this, GTreeIterator::kDataEntries,
                        [&](GTreeEntry* entry) { return entry->getDataObject()->isEqual(object); });
}

GTreeEntry* GTree::findEntryForData(const CmObject* data) const {
  if (!data) return nullptr;
  return gtreeFindFirst(*this, GTreeIterator::kDataEntries,
                        [&](GTreeEntry* entry) { return entry->getDataObject() == data; });
}

GTreeEntry* GTree::findEntryById(int32_t id) const {
  return gtreeFindFirst(*this, GTreeIterator::kAllEntries, [&](GTreeEntry* entry) { return entry->getId() == id; });
}

GTreeEntry* GTree::findParentEntry(const CmObject* object) const {
  // Null means either that no entry shows an equal object or that the entry found has no parent.
  GTreeEntry* entry = findEntry(object);
  return entry ? entry->getParentEntry() : nullptr;
}

bool GTree::collectEntries(GTreeEntryPredicate& predicate, CmContainer& target) const {
  bool any = false;
  // Goes through the whole tree without stopping at a match; the answer is true only if the
  // container took at least one entry.
  for (GTreeIterator it(*this, GTreeIterator::kAllEntries); GTreeEntry* entry = it.next();)
    if (predicate.test(entry) && gtreeAddToContainer(target, entry)) any = true;
  return any;
}

bool GTree::containsObject(const CmObject* object) const { return findEntry(object) != nullptr; }

int32_t GTree::countEntries(uint32_t options) const {
  int32_t count = 0;
  // Without kRecursive the walk does not go below the root, so options 0 count 1 for a tree with a
  // root and 0 without one.
  for (GTreeIterator it(*this, options); it.next();) ++count;
  return count;
}

GTreeEntry* GTree::getEntryAt(int32_t index, uint32_t options) const {
  if (index < 0) return nullptr;
  int32_t place = 0;
  // For index 2 the test sees places 0, 1 and 2 and stops at the third visited entry; an index
  // past the end gives null.
  return gtreeFindFirst(*this, options, [&](GTreeEntry*) { return place++ == index; });
}

CmObject* GTree::getObjectAt(int32_t index, uint32_t options) const {
  GTreeEntry* entry = getEntryAt(index, options);
  return entry ? entry->getDataObject() : nullptr;
}

int32_t GTree::getEntryIndex(const GTreeEntry* entry, uint32_t options) const {
  if (!entry) return -1;
  // Only visited entries are counted, so the index fits getEntryAt only with the same options.
  int32_t place = 0;
  for (GTreeIterator it(*this, options); GTreeEntry* at = it.next(); ++place)
    if (at == entry) return place;
  return -1;
}

int32_t GTree::getObjectIndex(const CmObject* data, uint32_t options) const {
  // Without this check null would match the first visited entry that has no data object.
  if (!data) return -1;
  int32_t place = 0;
  for (GTreeIterator it(*this, options); GTreeEntry* at = it.next(); ++place)
    if (at->getDataObject() == data) return place;
  return -1;
}

GTreeEntry* GTree::findEntryByPath(const char* path, char separator, GTreeEntry* start, bool doNotLoad) {
  if (!path || !*path) return nullptr;
  const CmStr whole(path);
  std::vector<CmStr> components;
  int32_t from = 0;
  const int32_t length = whole.length();
  // Running on to i == length closes the last component: "a/b" gives "a" at i = 1 and "b" at i =
  // 3. A leading, doubled or trailing separator gives an empty component.
  for (int32_t i = 0; i <= length; ++i)
    if (i == length || path[i] == separator) {
      components.emplace_back(path + from, i - from);
      from = i + 1;
    }
  size_t next = 0;
  GTreeEntry* at = start;
  if (!at) {
    // Without a start the path must name the root first, and the search goes on with component 1.
    // With a start the path is relative and leaves out the start's name.
    if (!root) return nullptr;
    const char* rootName = getEntryName(root);
    if (!rootName || components[0].compare(rootName, kCmCompareDefault) != 0) return nullptr;
    at = root;
    next = 1;
  }
  for (; next < components.size(); ++next) {
    // Loads only the entries along the path; with doNotLoad just the sub-entries already present
    // can match.
    if (!doNotLoad) loadSubEntries(at);
    GTreeEntry* match = nullptr;
    // The first sibling with the name is taken, and a later one of the same name is not tried if
    // the rest of the path fails.
    for (GTreeEntry* sub = at->getFirstSubEntry(); sub && !match; sub = sub->getNextSibling()) {
      const char* name = getEntryName(sub);
      if (name && components[next].compare(name, kCmCompareDefault) == 0) match = sub;
    }
    if (!match) return nullptr;
    at = match;
  }
  return at == start ? nullptr : at;
}

bool GTree::getEntryPath(const GTreeEntry* entry, CmStr& path, char separator, const GTreeEntry* stop) const {
  if (!entry) return false;
  std::vector<const GTreeEntry*> chain;
  // Collected upwards and joined in reverse: Root, Docs and a give "Root/Docs/a", or "Docs/a" with
  // Root as stop, the form findEntryByPath takes with Root as its start. An entry equal to stop
  // gives an empty path and true.
  for (const GTreeEntry* at = entry; at && at != stop; at = at->getParentEntry()) chain.push_back(at);
  CmStr joined;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const char* name = getEntryName(*it);
    if (!name) return false;
    if (it != chain.rbegin()) joined.append(&separator, 1);
    joined.append(name);
  }
  // Assigned only at the end, so the caller's path keeps its old text when a name is missing.
  path = joined;
  return true;
}
