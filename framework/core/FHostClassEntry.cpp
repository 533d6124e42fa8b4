// The id-creator list, the deferred registrations that fill it and the class adapters.
#include "framework/core/FHostClassEntry.h"

#include <cstring>
#include <vector>

#include "framework/core/CmLinkedList.h"

namespace {
// Made by the first registration and freed at unload, so a library that never builds its
// application object still gives its entries back.
struct HostClassLists {
  std::vector<FDeferredRegistration>* deferred = nullptr;
  bool deferredRan = false;
  CmLinkedList* creators = nullptr;
  CmLinkedList* adapters = nullptr;

  ~HostClassLists() {
    delete deferred;
    delete creators;
    delete adapters;
  }
};

HostClassLists& lists() {
  static HostClassLists instance;
  return instance;
}

bool appendOwned(CmLinkedList*& list, CmObject* entry) {
  if (!entry) return false;
  if (!list) list = new (std::nothrow) CmLinkedList;
  if (!list) {
    entry->release();
    return false;
  }
  if (list->isEmpty()) list->setOwnership(kCmOwned);
  if (!list->append(entry)) {
    entry->release();
    return false;
  }
  return true;
}
}  // namespace

bool FHostClassEntry::isEqual(const CmObject* other) const {
  if (other && other->isKindOf("FHostClassEntry")) return id == static_cast<const FHostClassEntry*>(other)->id;
  return CmObject::isEqual(other);
}

bool addDeferredRegistration(FDeferredRegistration registration) {
  HostClassLists& state = lists();
  if (!registration) return false;
  // A module loaded after start-up would otherwise never register: its ids are constant
  // records, so nothing stops it from registering at once.
  if (state.deferredRan) {
    registration();
    return true;
  }
  if (!state.deferred) state.deferred = new (std::nothrow) std::vector<FDeferredRegistration>;
  if (!state.deferred) return false;
  state.deferred->push_back(registration);
  return true;
}

void runDeferredRegistrations() {
  HostClassLists& state = lists();
  state.deferredRan = true;
  std::vector<FDeferredRegistration>* queued = state.deferred;
  state.deferred = nullptr;
  if (!queued) return;
  // By index: a registration may itself queue another, which then runs in this pass.
  for (size_t i = 0; i < queued->size(); ++i) (*queued)[i]();
  delete queued;
}

bool registerUidCreator(const GUID& id, FUidCreator creator) {
  return appendOwned(lists().creators, new (std::nothrow) FHostClassEntry(id, creator));
}

IUnknown* createInstanceForUid(const GUID& id) {
  CmLinkedList* creators = lists().creators;
  if (!creators) return nullptr;
  CmLinkedListIterator it(*creators);
  while (CmObject* element = it.next()) {
    auto* entry = static_cast<FHostClassEntry*>(element);
    if (entry->getId() == id) return entry->getCreator() ? entry->getCreator()() : nullptr;
  }
  return nullptr;
}

HRESULT createInstanceForUid(const GUID& id, void** object) {
  if (!object) return E_INVALIDARG;
  *object = createInstanceForUid(id);
  return *object ? S_OK : S_FALSE;
}

bool registerClassAdapter(const char* className, FAdapterCreator creator) {
  if (!className) return false;
  return appendOwned(lists().adapters, new (std::nothrow) FWrapperEntry(className, creator));
}

IUnknown* createAdapterForClass(CmObject* object) {
  CmLinkedList* adapters = lists().adapters;
  if (!object || !adapters || adapters->isEmpty()) return nullptr;
  for (const ClassInfo* info = object->getClassInfo(); info; info = info->getParent()) {
    CmLinkedListIterator it(*adapters);
    while (CmObject* element = it.next()) {
      auto* entry = static_cast<FWrapperEntry*>(element);
      if (std::strcmp(entry->getName(), info->getName()) == 0)
        return entry->getCreator() ? entry->getCreator()(object) : nullptr;
    }
  }
  return nullptr;
}
