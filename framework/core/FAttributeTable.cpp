// Sorted named and numbered attribute tables: lookup, insertion and their stored form.
#include "framework/core/FAttributeTable.h"

#include <cstring>
#include <new>

namespace {
// Byte order from strcmp, so "B" sorts before "a"; lowerBound() and the stored order both rest on
// this one comparison.
int32_t compareKey(const FStringIDAttribute* entry, const char* name) {
  return std::strcmp(entry->getName().text(), name);
}
// Two comparisons instead of a subtraction, because the ids are unsigned: 0 minus 4294967295 wraps
// to 1 and would sort the smaller id last.
int32_t compareKey(const FIntIDAttribute* entry, uint32_t id) {
  return entry->getId() < id ? -1 : entry->getId() > id ? 1 : 0;
}
// A null name has no place in the order and strcmp cannot read it, so callers test the key before
// lowerBound().
bool validKey(const char* name) { return name != nullptr; }
bool validKey(uint32_t) { return true; }
FStringIDAttribute* newEntry(const char* name, uint16_t options) {
  return new (std::nothrow) FStringIDAttribute(name, options);
}
FIntIDAttribute* newEntry(uint32_t id, uint16_t options) { return new (std::nothrow) FIntIDAttribute(id, options); }

uint16_t objectBits(int32_t ownership) {
  return ownership == 1 ? FAttributeValue::kOwned : ownership == 2 ? FAttributeValue::kShared : 0;
}
}  // namespace

template <class Entry, class Key>
size_t FKeyedAttributeTable<Entry, Key>::lowerBound(Key key) const {
  // Halves the range [low, high) until it is empty; the vector must exist. With ids 10, 20, 30 and
  // key 25, middle 1 moves low to 2, middle 2 moves high to 2, and 2 is returned.
  size_t low = 0, high = entries->size();
  while (low < high) {
    const size_t middle = (low + high) / 2;
    if (compareKey((*entries)[middle], key) < 0)
      low = middle + 1;
    else
      high = middle;
  }
  return low;
}

template <class Entry, class Key>
int32_t FKeyedAttributeTable<Entry, Key>::indexOf(Key key) const {
  if (!validKey(key) || !entries) return -1;
  const size_t at = lowerBound(key);
  // lowerBound() also answers for a missing key, with the place where it would go, which may be
  // one past the end. So both the bound and the equality are tested.
  if (at < entries->size() && compareKey((*entries)[at], key) == 0) return static_cast<int32_t>(at);
  return -1;
}

template <class Entry, class Key>
Entry* FKeyedAttributeTable<Entry, Key>::findOrAdd(Key key, uint16_t options) {
  if (!validKey(key)) return nullptr;
  // An existing entry is returned as it stands; the options count only when an entry is made.
  if (Entry* existing = find(key)) return existing;
  if (!entries) entries.reset(new (std::nothrow) std::vector<Entry*>);
  if (!entries) return nullptr;
  Entry* entry = newEntry(key, options);
  if (!entry) return nullptr;
  // find() has just failed, so inserting at this place keeps the keys sorted and unique.
  entries->insert(entries->begin() + static_cast<std::ptrdiff_t>(lowerBound(key)), entry);
  return entry;
}

template <class Entry, class Key>
bool FKeyedAttributeTable<Entry, Key>::remove(Key key) {
  const int32_t at = indexOf(key);
  if (at < 0) return false;
  Entry* entry = (*entries)[static_cast<size_t>(at)];
  entries->erase(entries->begin() + at);
  entry->release();
  return true;
}

template <class Entry, class Key>
void FKeyedAttributeTable<Entry, Key>::removeAll() {
  if (!entries) return;
  for (Entry* entry : *entries) entry->release();
  entries.reset();
}

template <class Entry, class Key>
void FKeyedAttributeTable<Entry, Key>::assignFrom(const FKeyedAttributeTable& other) {
  for (int32_t i = 0; i < other.count(); ++i) {
    const Entry* source = other.at(i);
    if (source->getFlags() & FAttributeValue::kMarker2) continue;
    // Made inside the loop, so a source with nothing to copy leaves this table without a vector.
    // The table must be empty on entry, as push_back() does not look for the right place.
    if (!entries) entries.reset(new (std::nothrow) std::vector<Entry*>);
    if (!entries) return;
    auto* copy = new (std::nothrow) Entry(*source);
    if (copy) entries->push_back(copy);  // the source is sorted, so the copy stays sorted
  }
}

template <class Entry, class Key>
bool FKeyedAttributeTable<Entry, Key>::setInt64(Key key, int64_t value, uint16_t options) {
  Entry* entry = findOrAdd(key, options);
  if (!entry) return false;
  entry->setInt64(value);
  return true;
}

template <class Entry, class Key>
bool FKeyedAttributeTable<Entry, Key>::setDouble(Key key, double value, uint16_t options) {
  Entry* entry = findOrAdd(key, options);
  if (!entry) return false;
  entry->setDouble(value);
  return true;
}

template <class Entry, class Key>
bool FKeyedAttributeTable<Entry, Key>::setString(Key key, const char* text, bool borrow, uint16_t options) {
  Entry* entry = findOrAdd(key, options);
  if (!entry) return false;
  entry->setString(text, borrow);
  return true;
}

template <class Entry, class Key>
bool FKeyedAttributeTable<Entry, Key>::setObject(Key key, CmObject* object, int32_t ownership, uint16_t options) {
  if (!object) {
    remove(key);
    return true;
  }
  Entry* entry = findOrAdd(key, options);
  if (!entry) return false;
  entry->setObject(object, objectBits(ownership));
  return true;
}

template <class Entry, class Key>
bool FKeyedAttributeTable<Entry, Key>::setInterface(Key key, IUnknown* object, int32_t ownership,
                                                     uint16_t options) {
  if (!object) {
    remove(key);
    return true;
  }
  Entry* entry = findOrAdd(key, options);
  if (!entry) return false;
  const bool counted = ownership == 1 || ownership == 2;
  // Compared before the call below, after which the entry holds the object in either case.
  const bool held = entry->getInterface() == object;
  // With code 1 and a count of 1, the entry's reference makes it 2 and the release below brings it
  // back to 1.
  entry->setInterface(object, counted ? FAttributeValue::kShared : 0);
  // Owned: the entry takes over the caller's reference instead of keeping one more.
  if (ownership == 1 && !held) object->release();
  return true;
}

// The member bodies live here and the header declares these two instantiations extern, so another
// entry and key pair needs its own line.
template class FKeyedAttributeTable<FStringIDAttribute, const char*>;
template class FKeyedAttributeTable<FIntIDAttribute, uint32_t>;
