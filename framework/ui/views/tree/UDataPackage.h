// UDataPackage: what a drag carries, as the views that take drops read it. The drop layer wraps
// the native data in one; views only count the items, take an item of a class and ask for an
// object converted to a class (a selection's item to a path, for example).
#pragma once

#include <cstdint>

#include "framework/core/CmObject.h"

class UDataPackage : public CmObject {
  CM_DECLARE_ABSTRACT_CLASS_NAME(UDataPackage, CmObject)

 public:
  virtual int32_t countItems() const = 0;
  // The item at the index when it is a kind of the class, else null; not retained.
  virtual CmObject* getItem(int32_t index, const char* className) const = 0;
  // The item itself when it is a kind of the class, else a conversion of it that the package
  // keeps, or null; not retained.
  virtual CmObject* getObject(int32_t index, const char* className) = 0;
};
