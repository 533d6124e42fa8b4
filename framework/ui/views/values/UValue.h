// UValue: the observable value that controls show and change, with a range, a tag, flags and a
// text form; a change reaches its dependents as message 1.
// Stand-in until the views, values and controls subsystem is built.
#pragma once

#include <cstdint>

#include "framework/core/CmObject.h"
#include "framework/core/CmStr.h"

class UValue : public CmObject {
 public:
  CM_DECLARE_CLASS(UValue, CmObject)
  enum Flags : uint32_t { kNoNotify = 0x800 };

  UValue() = default;
  UValue(int32_t minimum, int32_t maximum) : value(minimum), minimum(minimum), maximum(maximum) {}
  UValue(const UValue& other) = default;

  // Clamps to the range; dependents hear of it only when the value changed.
  virtual void setValue(int32_t newValue);
  virtual int32_t getValue() const { return value; }
  virtual int32_t getMinimum() const { return minimum; }
  virtual int32_t getMaximum() const { return maximum; }
  void setRange(int32_t low, int32_t high) {
    minimum = low;
    maximum = high;
  }
  // The text form; decimal here.
  virtual void getText(CmStr& out) const;
  virtual void setText(const char* text);

  int32_t getTag() const { return tag; }
  void setTag(int32_t value) { tag = value; }
  uint32_t getFlags() const { return flags; }
  void setFlags(uint32_t value) { flags = value; }
  bool notifies() const { return (flags & kNoNotify) == 0; }

 protected:
  // Message 1 to the dependents unless notification is suppressed.
  void announce();

  int32_t value = 0;
  int32_t minimum = 0;
  int32_t maximum = 0;
  int32_t tag = 0;
  uint32_t flags = 0;
};
