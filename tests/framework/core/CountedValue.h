// A counted test element: compared, matched and hashed by its value, with a
// process-wide count of live instances so tests can see leaks and double frees.
#pragma once

#include <cstdint>

#include "framework/core/CmObject.h"

class CountedValue : public CmObject {
 public:
  explicit CountedValue(int32_t v = 0, int32_t tag = 0) : value(v), tag(tag) { ++live(); }
  CountedValue(const CountedValue& other) : CmObject(other), value(other.value), tag(other.tag) { ++live(); }
  ~CountedValue() override { --live(); }
  CmObject* clone() const override { return new CountedValue(*this); }

  bool isEqual(const CmObject* other) const override {
    auto* o = dynamic_cast<const CountedValue*>(other);
    return o && o->value == value;
  }
  int32_t compare(const CmObject* other) const override {
    auto* o = dynamic_cast<const CountedValue*>(other);
    if (!o) return -1;
    return value < o->value ? -1 : (value > o->value ? 1 : 0);
  }
  uint32_t hash(uint32_t buckets) const override { return static_cast<uint32_t>(value) % buckets; }

  static int& live() {
    static int instances = 0;
    return instances;
  }

  int32_t value;
  int32_t tag;
};
