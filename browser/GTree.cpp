/*
 * Keeps a tree of data objects in which each entry owns its child entries and holds a reference to
 * its data. Deleting an entry deletes everything below it. The tree lists an entry again by asking
 * its lister, replacing all children and carrying over the expanded mark, so pointers to the old
 * children are dead after updateEntry.
 */
#include "browser/GTree.h"

#include <algorithm>
#include <atomic>

namespace {
std::atomic<int32_t> nextId{1};
}

GTreeEntry::GTreeEntry(CmObject* data, GTreeEntry* parent) : data(data), parent(parent), id(nextId++) {
  if (data) data->addRef();
}

GTreeEntry::~GTreeEntry() {
  removeAll();
  cmRelease(data);
}

GTreeEntry* GTreeEntry::childAt(int32_t index) const {
  return index >= 0 && index < countChildren() ? children[static_cast<size_t>(index)] : nullptr;
}

int32_t GTreeEntry::indexOf(const GTreeEntry* child) const {
  const auto at = std::find(children.begin(), children.end(), child);
  return at == children.end() ? -1 : static_cast<int32_t>(at - children.begin());
}

GTreeEntry* GTreeEntry::find(const CmObject* object) {
  if (data == object) return this;
  for (GTreeEntry* child : children)
    if (GTreeEntry* found = child->find(object)) return found;
  return nullptr;
}

GTreeEntry* GTreeEntry::insert(CmObject* object, int32_t index) {
  auto* entry = new GTreeEntry(object, this);
  // An index of -1 becomes 0, and one past the end appends.
  const auto at = std::clamp<int32_t>(index, 0, countChildren());
  children.insert(children.begin() + at, entry);
  return entry;
}

GTreeEntry* GTreeEntry::add(CmObject* object, bool sorted) {
  int32_t at = countChildren();
  if (sorted && object) {
    // The search passes entries that compare equal, so a new one lands after them; an entry
    // without data stops it.
    at = 0;
    while (at < countChildren() && childAt(at)->data && childAt(at)->data->compare(object) <= 0) ++at;
    setFlag(kSorted, true);
  }
  return insert(object, at);
}

bool GTreeEntry::remove(GTreeEntry* child) {
  const int32_t at = indexOf(child);
  if (at < 0) return false;
  children.erase(children.begin() + at);
  delete child;
  return true;
}

void GTreeEntry::removeAll() {
  for (GTreeEntry* child : children) delete child;
  children.clear();
}

GTree::GTree(CmObject* rootData, Lister lister) : root(rootData, nullptr), lister(std::move(lister)) {}

void GTree::setExpanded(GTreeEntry& entry, bool expanded) { entry.setFlag(GTreeEntry::kExpanded, expanded); }

void GTree::updateEntry(GTreeEntry& entry) {
  std::vector<CmObject*> listed;
  if (lister) lister(entry.getData(), listed);
  // These pointers are borrowed from the old children, so the comparison must finish before
  // removeAll releases the data.
  std::vector<CmObject*> expanded;
  for (int32_t i = 0; i < entry.countChildren(); ++i)
    if (entry.childAt(i)->isExpanded()) expanded.push_back(entry.childAt(i)->getData());
  std::vector<bool> keep;
  for (CmObject* object : listed) {
    bool wasExpanded = false;
    for (CmObject* old : expanded) wasExpanded = wasExpanded || (old && old->isEqual(object));
    keep.push_back(wasExpanded);
  }
  entry.removeAll();
  for (size_t i = 0; i < listed.size(); ++i) {
    GTreeEntry* child = entry.add(listed[i], false);
    child->setFlag(GTreeEntry::kExpanded, keep[i]);
    // The new entry took its own reference; the one from the lister is given up here.
    listed[i]->release();
  }
  entry.setFlag(GTreeEntry::kReload, false);
  updateViews();
}
