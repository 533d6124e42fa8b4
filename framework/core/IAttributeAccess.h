// IAttributeAccess: the COM-style face of an attribute set for code that holds only an
// interface pointer. Values cross it as VariantValue records.
#pragma once

#include <cstdint>

#include "framework/core/CmVariant.h"
#include "platform/com/ComTypes.h"

// Results are S_OK (0) for success and S_FALSE (1) for failure, except the two count slots.
// Slot order is fixed: callers built against it index the table.
class IAttributeAccess : public IUnknown {
 public:
  // Integers, doubles and texts (copied) as values; a framework object behind an interface is
  // stored as itself (owned when the variant owns it, which then gives up that reference), a
  // foreign interface through an owned wrapper. An empty variant fails.
  virtual HRESULT setValue(const char* name, VariantValue* value) = 0;
  // To the name's integer, double, text, nested-set or object list.
  virtual HRESULT appendValue(const char* name, VariantValue* value) = 0;
  virtual HRESULT setBinary(const char* name, const void* data, int32_t size, bool copy) = 0;
  // Texts and objects are lent (no owned bit): valid while the entry is.
  virtual HRESULT getValue(const char* name, VariantValue* value) = 0;
  // The next list item; nested sets, object items and texts of object lists come owned. The end
  // of the list fails and rewinds it.
  virtual HRESULT nextValue(const char* name, VariantValue* value) = 0;
  virtual int32_t getListCount(const char* name) = 0;  // a count, not a result
  virtual HRESULT resetList(const char* name) = 0;
  virtual HRESULT resetAllLists() = 0;
  virtual HRESULT getBinary(const char* name, void* buffer, int32_t size) = 0;
  virtual int32_t getBinarySize(const char* name) = 0;  // a count, not a result

 protected:
  ~IAttributeAccess() = default;
};
