// FXmlObject: the base of the placeholders that stand in an attribute set for an object known
// only by its document id (FXmlReference) or by its stored class and attributes (FXmlInstance).
#pragma once

#include <cstdint>

#include "framework/core/CmObject.h"
#include "framework/core/IXmlObject.h"

// Identity is the id: two placeholders with one id are equal whichever kind they are.
class FXmlObject : public CmObject, public IXmlObject {
 public:
  CM_DECLARE_ABSTRACT_CLASS_NAME(FXmlObject, CmObject)

  explicit FXmlObject(int64_t id = 0) : id(id) {}
  FXmlObject(const FXmlObject& other) : CmObject(other), IXmlObject(), id(other.id) {}
  ~FXmlObject() override = default;

  int64_t getId() const override { return id; }

  bool isEqual(const CmObject* other) const override;
  // By the low 32 bits of the ids.
  int32_t compare(const CmObject* other) const override;
  uint32_t hash(uint32_t buckets) const override;

  // The placeholder behind an object, or null.
  static FXmlObject* cast(const CmObject* object);

 private:
  int64_t id;
};
