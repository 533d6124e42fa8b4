// FStringIDAttribute and FIntIDAttribute: attribute values with a name or a numeric id, the
// entries of attribute tables.
#pragma once

#include <cstdint>

#include "framework/core/CmStr.h"
#include "framework/core/FAttributeValue.h"

// Equal and ordered by name, case-sensitive: the order of the sorted attribute tables.
class FStringIDAttribute : public FAttributeValue {
 public:
  CM_DECLARE_CLASS(FStringIDAttribute, FAttributeValue)

  FStringIDAttribute() = default;
  explicit FStringIDAttribute(const char* name, uint16_t markers = 0) : FAttributeValue(markers), name(name) {}
  FStringIDAttribute(const FStringIDAttribute& other) = default;
  FStringIDAttribute& operator=(const FStringIDAttribute& other) = default;

  bool isEqual(const CmObject* other) const override;
  int32_t compare(const CmObject* other) const override;
  // The name first, then the value.
  bool storeToArchive(FBinaryArchive& archive) const override;
  bool loadFromArchive(FBinaryArchive& archive) override;

  const CmCharString& getName() const { return name; }
  void setName(const char* text) { name = text; }

 private:
  CmCharString name;
};

// Equal and ordered by id, unsigned.
class FIntIDAttribute : public FAttributeValue {
 public:
  CM_DECLARE_CLASS(FIntIDAttribute, FAttributeValue)

  FIntIDAttribute() = default;
  explicit FIntIDAttribute(uint32_t id, uint16_t markers = 0) : FAttributeValue(markers), id(id) {}
  FIntIDAttribute(const FIntIDAttribute& other) = default;
  FIntIDAttribute& operator=(const FIntIDAttribute& other) = default;

  bool isEqual(const CmObject* other) const override;
  int32_t compare(const CmObject* other) const override;
  bool storeToArchive(FBinaryArchive& archive) const override;
  bool loadFromArchive(FBinaryArchive& archive) override;

  uint32_t getId() const { return id; }

 private:
  uint32_t id = 0;
};
