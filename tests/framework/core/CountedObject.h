// Test elements that count their live instances, so container tests can show
// that every reference is given back exactly once.
#pragma once

#include "framework/core/CmObject.h"

namespace testing_support {

// Equal and ordered by value; clones through the copy constructor.
class Counted : public CmObject {
  CM_DECLARE_CLASS_NAME(Counted, CmObject)

 public:
  explicit Counted(int v = 0) : value(v) { ++live; }
  Counted(const Counted& other) : CmObject(other), value(other.value) { ++live; }
  ~Counted() override { --live; }

  bool isEqual(const CmObject* other) const override {
    auto* counted = dynamic_cast<const Counted*>(other);
    return counted && counted->value == value;
  }
  int32_t compare(const CmObject* other) const override {
    auto* counted = dynamic_cast<const Counted*>(other);
    if (!counted) return CmObject::compare(other);
    return value < counted->value ? -1 : (value > counted->value ? 1 : 0);
  }
  bool isAbove(intptr_t limit) { return value > limit; }

  int value;
  static inline int live = 0;
};

}  // namespace testing_support
