#include "framework/ui/skin/UIClassRegistry.h"

#include <new>

namespace {
// The list releases its entries when it is destroyed at shut-down. A function-local static so
// that registrations made by other libraries' initializers find it constructed.
template <class Entry>
CmILinkedList& entriesOf() {
  static CmILinkedList entries;
  return entries;
}

template <class Entry>
void appendEntry(const char* name, UIClassCreator creator) {
  CmILinkedList& entries = entriesOf<Entry>();
  entries.setOwnership(kCmOwned);
  auto* entry = new (std::nothrow) Entry(name, creator);
  if (entry && !entries.append(entry)) entry->release();
}

// Walks in registration order so that the first entry of a name answers.
template <class Entry>
const Entry* firstEntry(const char* name) {
  if (!name) return nullptr;
  for (CmILink* link = entriesOf<Entry>().getFirst(); link; link = link->getNext()) {
    const auto* entry = static_cast<const Entry*>(link);
    if (entry->name.compare(name) == 0) return entry;
  }
  return nullptr;
}
}  // namespace

UViewClass::UViewClass(const char* className, UIClassCreator classCreator) : name(className), creator(classCreator) {}

void UViewClass::registerClass(const char* name, UIClassCreator creator) { appendEntry<UViewClass>(name, creator); }

bool UViewClass::isRegistered(const char* name) { return firstEntry<UViewClass>(name) != nullptr; }

UIClassCreator UViewClass::find(const char* name) {
  const UViewClass* entry = firstEntry<UViewClass>(name);
  return entry ? entry->creator : nullptr;
}

UControlClass::UControlClass(const char* className, UIClassCreator classCreator)
    : name(className), creator(classCreator) {}

void UControlClass::registerClass(const char* name, UIClassCreator creator) {
  appendEntry<UControlClass>(name, creator);
}

bool UControlClass::isRegistered(const char* name) { return firstEntry<UControlClass>(name) != nullptr; }

UIClassCreator UControlClass::find(const char* name) {
  const UControlClass* entry = firstEntry<UControlClass>(name);
  return entry ? entry->creator : nullptr;
}
