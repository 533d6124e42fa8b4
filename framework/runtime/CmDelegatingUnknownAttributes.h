// The attribute and archive forms of a foreign object held by a CmDelegatingUnknown: its class
// id, and what the object saves of itself through the persistence interface. Loading makes a
// new foreign object of that class through the process-wide component registry.
#pragma once

#include "platform/com/ComTypes.h"

class FAttributes;
class FBinaryArchive;

// `object` is the wrapper's interface (one reference owned by the wrapper); the load operations
// release it once a class id was read and put the new object, or null, in its place.
struct CmDelegatingUnknownForms {
  // "GUID" (FUID text form) and the nested set "ObjData". False when the object has no
  // persistence interface or refuses.
  static bool storeAttributes(IUnknown* object, FAttributes& list);
  static bool loadAttributes(IUnknown*& object, FAttributes& list);
  // The class id as 32 digits in memory order, then the object's attribute set.
  static bool storeToArchive(IUnknown* object, FBinaryArchive& archive);
  static bool loadFromArchive(IUnknown*& object, FBinaryArchive& archive);
};
