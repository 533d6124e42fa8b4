// FObjectBehind: the framework object that stands behind an interface pointer.
#pragma once

#include "framework/core/CmObject.h"

// Framework objects answer a query for the null interface id with themselves; any other
// implementation of the interface gives null, as does a null pointer.
inline CmObject* objectBehind(IUnknown* object) {
  if (!object) return nullptr;
  void* behind = nullptr;
  if (object->queryInterface(GUID{}, &behind) != S_OK || !behind) return nullptr;
  auto* found = static_cast<CmObject*>(behind);
  return found->isKindOf("CmObject") ? found : nullptr;
}
