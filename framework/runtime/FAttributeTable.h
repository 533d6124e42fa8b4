// FAttributeTable: named attribute values kept sorted by name (case-sensitive), the storage
// behind attribute sets and the attribute-list accessor.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/core/FStringIDAttribute.h"

class FAttributeTable {
 public:
  FAttributeTable() = default;
  FAttributeTable(const FAttributeTable&) = delete;
  FAttributeTable& operator=(const FAttributeTable&) = delete;
  ~FAttributeTable() { removeAll(); }

  FStringIDAttribute* find(const char* name) const;
  // The entry for the name, made (empty) when missing; null for a null name or without memory.
  FStringIDAttribute* findOrAdd(const char* name);
  bool remove(const char* name);
  void removeAll();

  int32_t count() const { return entries ? static_cast<int32_t>(entries->size()) : 0; }
  FStringIDAttribute* at(int32_t index) const;

 private:
  // Index of the first entry not ordered before `name`.
  size_t lowerBound(const char* name) const;

  // Made on the first entry, so an unused table costs one pointer.
  std::unique_ptr<std::vector<FStringIDAttribute*>> entries;
};
