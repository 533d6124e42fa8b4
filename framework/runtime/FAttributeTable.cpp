/*
 * Looks up, inserts and removes named attributes in a vector kept in strcmp order. Searching and
 * inserting place a name through the same binary search, so an entry put anywhere else could no
 * longer be found. The table holds one reference to each entry and gives it up on removal.
 */
#include "framework/runtime/FAttributeTable.h"

#include <cstring>
#include <new>

// Needs a non-null name and an existing vector. With entries a, c, e and the name d, low and high
// go from 0, 3 to 2, 3 to 2, 2, and the answer 2 is where d belongs.
size_t FAttributeTable::lowerBound(const char* name) const {
  size_t low = 0, high = entries->size();
  while (low < high) {
    const size_t middle = (low + high) / 2;
    if (std::strcmp((*entries)[middle]->getName().text(), name) < 0)
      low = middle + 1;
    else
      high = middle;
  }
  return low;
}

FStringIDAttribute* FAttributeTable::find(const char* name) const {
  if (!name || !entries) return nullptr;
  const size_t at = lowerBound(name);
  if (at < entries->size() && std::strcmp((*entries)[at]->getName().text(), name) == 0) return (*entries)[at];
  return nullptr;
}

FStringIDAttribute* FAttributeTable::findOrAdd(const char* name) {
  if (!name) return nullptr;
  if (FStringIDAttribute* existing = find(name)) return existing;
  if (!entries) entries.reset(new (std::nothrow) std::vector<FStringIDAttribute*>);
  if (!entries) return nullptr;
  auto* entry = new (std::nothrow) FStringIDAttribute(name);
  if (!entry) return nullptr;
  entries->insert(entries->begin() + static_cast<std::ptrdiff_t>(lowerBound(name)), entry);
  return entry;
}

bool FAttributeTable::remove(const char* name) {
  FStringIDAttribute* entry = find(name);
  if (!entry) return false;
  entries->erase(entries->begin() + static_cast<std::ptrdiff_t>(lowerBound(name)));
  entry->release();
  return true;
}

void FAttributeTable::removeAll() {
  if (!entries) return;
  for (FStringIDAttribute* entry : *entries) entry->release();
  entries.reset();
}

FStringIDAttribute* FAttributeTable::at(int32_t index) const {
  if (index < 0 || index >= count()) return nullptr;
  return (*entries)[static_cast<size_t>(index)];
}
