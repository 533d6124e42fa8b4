// Text in and out of the formatted integer values.
#include "framework/ui/views/values/UFormatedValue.h"

#include "framework/core/CmDate.h"

// Keeps an integer and shows it through the formatter chosen by the type; in the date-and-time
// format the same 32 bits hold unsigned seconds, so typed text goes through CmTime instead of the
// number parser.
UFormatedValue::UFormatedValue(int32_t type, int32_t min, int32_t max)
    : UIntValue(type == valueformat::kFormatDateTime ? INT32_MIN : min,
                type == valueformat::kFormatDateTime ? INT32_MAX : max),
      formatType(type) {}

void UFormatedValue::toString(CmStr& text) const { valueformat::formatValueToString(text, value, formatType); }

void UFormatedValue::editText(const char* text) {
  if (formatType != valueformat::kFormatDateTime) {
    UIntValue::editText(text);
    return;
  }
  // A stored -1 reads as second 4294967295, and parsing starts from the present value's moment.
  CmTime time(static_cast<uint32_t>(value));
  if (text && time.parse(text)) editValue(static_cast<int32_t>(time.getSeconds()));
}

bool UFormatedValue::getTime(CmTime& time) const {
  if (formatType != valueformat::kFormatDateTime) return false;
  time.setSeconds(static_cast<uint32_t>(value));
  return true;
}
