// FWrittenObjects: what an archive pass has written so far, so that an object met again is
// written as a reference to its first copy.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "framework/core/CmObject.h"

// Keyed by address and serial together: a writer may free an object once it is written (a
// record made for the archive and dropped at once), and the next object made may take its
// address. Matching the address alone would write that new object as a reference to the gone
// one, and the file would read back with the new object's data missing.
template <class Number>
class FWrittenObjects {
 public:
  // The number noted for this very object, or null.
  const Number* find(const CmObject* object) const {
    const auto found = entries.find(object);
    return found != entries.end() && found->second.serial == object->getSerial() ? &found->second.number
                                                                                 : nullptr;
  }
  // Notes the object, replacing what a gone object at its address left.
  void add(const CmObject* object, Number number) { entries.insert_or_assign(object, Entry{object->getSerial(), number}); }
  void reserve(size_t count) { entries.reserve(count); }

 private:
  struct Entry {
    uint32_t serial;
    Number number;
  };
  std::unordered_map<const CmObject*, Entry> entries;
};
