// The plug-in wrapper registry: choosing a wrapper by category or by interface.
#include "framework/runtime/FPluginWrapper.h"

#include <new>

#include "framework/core/CmLinkedList.h"
#include "framework/runtime/CmUID.h"

namespace {
// Made at the first registration, so registering from a static initializer never meets an
// unconstructed list.
CmLinkedList& wrapperList() {
  // Keeps the process-wide list of plug-in wrappers and uses it to turn foreign objects into
  // framework objects. Registration appends a wrapper that carries either a name or an interface
  // id, together with a creator function. Components walk the list through countWrappers and
  // wrapperAt, while wrapInterface does its own search by interface id.
  struct OwnedList : CmLinkedList {
    OwnedList() { setOwnership(kCmOwned); }
  };
  static OwnedList list;
  return list;
}

void appendWrapper(const char* name, const FUID& id, FPluginWrapper::Creator creator) {
  auto* wrapper = new (std::nothrow) FPluginWrapper(name, id, creator);
  // The list takes over the reference only when append succeeds; otherwise the new wrapper is
  // released here.
  if (wrapper && !wrapperList().append(wrapper)) wrapper->release();
}
}  // namespace

FPluginWrapper::FPluginWrapper(const char* nameText, const FUID& id, Creator creatorFunction)
    : name(nameText ? nameText : ""), interfaceID(id), creator(creatorFunction) {}

bool FPluginWrapper::isAnsweredBy(IUnknown* foreign) const {
  // An id that is not valid ends the test before the foreign object is queried.
  if (!foreign || !interfaceID.isValid()) return false;
  void* probe = nullptr;
  if (foreign->queryInterface(interfaceID.guid(), &probe) != S_OK || !probe) return false;
  static_cast<IUnknown*>(probe)->release();
  return true;
}

void FPluginWrapper::registerPluginWrapper(const char* nameText, Creator creatorFunction) {
  appendWrapper(nameText, FUID(), creatorFunction);
}

void FPluginWrapper::registerPluginWrapper(const FUID& id, Creator creatorFunction) {
  appendWrapper("", id, creatorFunction);
}

bool FPluginWrapper::unregisterPluginWrapper(Creator creatorFunction) {
  bool removed = false;
  CmLinkedList& list = wrapperList();
  // Walking from the end keeps the remaining indexes right after a removal: with matches at 1 and
  // 2, removing 2 leaves 1 in place, whereas a forward walk would skip the second match.
  for (int32_t i = list.count() - 1; i >= 0; --i) {
    if (static_cast<FPluginWrapper*>(list.at(i))->creator != creatorFunction) continue;
    list.removeAt(i);
    removed = true;
  }
  return removed;
}

int32_t FPluginWrapper::countWrappers() { return wrapperList().count(); }

const FPluginWrapper* FPluginWrapper::wrapperAt(int32_t index) {
  return static_cast<const FPluginWrapper*>(wrapperList().at(index));
}

CmObject* FPluginWrapper::wrapInterface(IUnknown* foreign) {
  if (!foreign) return nullptr;
  // The first wrapper whose interface the object answers settles the outcome: its creator's result
  // is returned, even when null, and later wrappers are not tried.
  for (CmLinkedListIterator it(wrapperList()); CmObject* element = it.next();) {
    auto* wrapper = static_cast<FPluginWrapper*>(element);
    if (!wrapper->isAnsweredBy(foreign)) continue;
    CmRef<CmDelegatingUnknown> temporary(new (std::nothrow) CmDelegatingUnknown(foreign, nullptr));
    if (!temporary) return nullptr;
    return wrapper->creator ? wrapper->creator(temporary.get(), nullptr) : nullptr;
  }
  return nullptr;
}
