// IPersistentObject: how a foreign object made by a module reports its class and saves itself
// into, and loads itself from, an attribute set it reaches only through its interface.
#pragma once

#include <cstdint>

#include "framework/core/IAttributeAccess.h"
#include "framework/core/InterfaceIds.h"
#include "platform/com/ComTypes.h"

// Each operation answers 0 when done.
struct IPersistentObject : public IUnknown {
  static constexpr const GUID& kInterfaceId = IID_IPersistentObject;

  // Writes the 16 id bytes of the object's class.
  virtual HRESULT getClassID(uint8_t* cid) = 0;
  virtual HRESULT saveAttributes(IAttributeAccess* attributes) = 0;
  virtual HRESULT loadAttributes(IAttributeAccess* attributes) = 0;

 protected:
  ~IPersistentObject() = default;
};
