// UFormatedValue: an integer shown in one of the audio-file and library property formats
// (sample rate, channels, bit depth, bit rate, byte size, date and time, duration in words).
#pragma once

#include <cstdint>

#include "framework/ui/views/values/UValueKinds.h"
#include "framework/ui/views/values/ValueFormat.h"

class CmTime;

class UFormatedValue : public UIntValue {
 public:
  CM_DECLARE_CLASS_NAME(UFormatedValue, UIntValue)

  // A date and time takes the whole 32-bit range whatever the range asked for.
  UFormatedValue(int32_t type, int32_t min, int32_t max);
  UFormatedValue(const UFormatedValue& other) = default;

  void toString(CmStr& text) const override;
  // A date and time reads a date, a time or both, from the current moment on; texts the time
  // parser refuses change nothing. Other formats read numbers as any integer value does.
  void editText(const char* text) override;

  // With the date-and-time format, the value's moment; false for the other formats.
  bool getTime(CmTime& time) const;
  int32_t getFormatType() const { return formatType; }

 private:
  int32_t formatType;
};
