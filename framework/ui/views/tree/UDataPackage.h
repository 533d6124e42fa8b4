// UDataPackage: a list of objects that travel together (a drag, the clipboard). Whoever takes
// an object out asks for it by class name; an object of another class is turned into that class
// by the conversion the editing layer installs (its converter registry). The package holds a
// reference on every object in it.
#pragma once

#include <cstdint>

#include "framework/core/CmArray.h"
#include "framework/core/CmObject.h"

class UDataPackage : public CmObject {
  CM_DECLARE_CLASS_NAME(UDataPackage, CmObject)

 public:
  // The conversion a package asks for objects of another class: whether one exists, and a new
  // object (the caller releases it) or null. Without one installed nothing converts.
  struct Conversion {
    bool (*canConvert)(CmObject* object, const char* className) = nullptr;
    CmObject* (*convert)(CmObject* object, const char* className) = nullptr;
  };
  // Answers the conversion it replaces.
  static Conversion installConversion(Conversion conversion);

  UDataPackage();
  UDataPackage(const UDataPackage& other);
  ~UDataPackage() override;

  virtual void removeAll();
  // Adds a reference; false for null or when the array cannot grow.
  virtual bool add(CmObject* object);
  virtual int32_t count() const;
  // The object at the index when the class name is null or the object is of that kind, else
  // null; not retained.
  virtual CmObject* at(int32_t index, const char* className = nullptr) const;

  // The object at the index with a reference added when it is of the kind, else a new
  // conversion of it, else null. The caller releases the result.
  CmObject* getObject(int32_t index, const char* className);
  bool canGetObject(int32_t index, const char* className);
  // Replaces every path by the object the conversion to "CmObject" loads from it, when it loads.
  void resolvePaths();

 protected:
  CmArray objects{0, CmArray::kDefaultGrowBy};
};
