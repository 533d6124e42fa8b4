// FAttributeTable and FIDAttributeTable: value members that keep named or numbered attribute
// values sorted by key (names case-sensitive in byte order, empty first; ids unsigned).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/core/FStringIDAttribute.h"

// The shared body: one pointer, the entry vector made on first use, so an unused table costs
// one pointer. Lookups of a table without entries answer "missing". One thread at a time.
template <class Entry, class Key>
class FKeyedAttributeTable {
 public:
  // Ownership codes of setObject and setInterface; anything else stores a borrowed pointer.
  static constexpr int32_t kOwned = 1;
  static constexpr int32_t kShared = 2;

  FKeyedAttributeTable() = default;
  // Copies every entry without the not-copied bit (0x080).
  FKeyedAttributeTable(const FKeyedAttributeTable& other) { assignFrom(other); }
  FKeyedAttributeTable& operator=(const FKeyedAttributeTable& other) {
    if (this != &other) {
      removeAll();
      assignFrom(other);
    }
    return *this;
  }
  ~FKeyedAttributeTable() { removeAll(); }

  Entry* find(Key key) const {
    const int32_t at = indexOf(key);
    return at < 0 ? nullptr : (*entries)[static_cast<size_t>(at)];
  }
  int32_t indexOf(Key key) const;
  bool has(Key key) const { return indexOf(key) >= 0; }
  // The entry for the key, made (empty, with the option bits) when missing; null without memory.
  Entry* findOrAdd(Key key, uint16_t options = 0);
  bool remove(Key key);
  void removeAll();

  int32_t count() const { return entries ? static_cast<int32_t>(entries->size()) : 0; }
  Entry* at(int32_t index) const {
    return index < 0 || index >= count() ? nullptr : (*entries)[static_cast<size_t>(index)];
  }

  bool setInt64(Key key, int64_t value, uint16_t options = 0);
  bool setDouble(Key key, double value, uint16_t options = 0);
  // borrow true keeps the caller's pointer, which must outlive the entry.
  bool setString(Key key, const char* text, bool borrow = false, uint16_t options = 0);
  // A null object removes an existing entry.
  bool setObject(Key key, CmObject* object, int32_t ownership, uint16_t options = 0);
  bool setInterface(Key key, IUnknown* object, int32_t ownership, uint16_t options = 0);

  // The conversions of FAttributeValue; 0, null or false when the key is missing.
  int64_t getInt64(Key key) const {
    const Entry* entry = find(key);
    return entry ? entry->getInt64() : 0;
  }
  double getDouble(Key key) const {
    const Entry* entry = find(key);
    return entry ? entry->getFloat() : 0.0;
  }
  const char* getString(Key key) const {
    const Entry* entry = find(key);
    return entry ? entry->getString() : nullptr;
  }
  CmObject* getObject(Key key) const {
    const Entry* entry = find(key);
    return entry ? entry->getObject() : nullptr;
  }
  IUnknown* getInterface(Key key) const {
    const Entry* entry = find(key);
    return entry ? entry->getInterface() : nullptr;
  }

 private:
  void assignFrom(const FKeyedAttributeTable& other);
  // Index of the first entry not ordered before the key.
  size_t lowerBound(Key key) const;

  std::unique_ptr<std::vector<Entry*>> entries;
};

class FAttributeTable : public FKeyedAttributeTable<FStringIDAttribute, const char*> {};

class FIDAttributeTable : public FKeyedAttributeTable<FIntIDAttribute, uint32_t> {};

extern template class FKeyedAttributeTable<FStringIDAttribute, const char*>;
extern template class FKeyedAttributeTable<FIntIDAttribute, uint32_t>;
