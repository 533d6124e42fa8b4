// UValue: range, text form and change notice.
// Stand-in until the views, values and controls subsystem is built.
#include "framework/ui/views/values/UValue.h"

#include <cstdlib>

CM_DEFINE_CLASS(UValue, CmObject)

void UValue::setValue(int32_t newValue) {
  if (newValue < minimum) newValue = minimum;
  if (newValue > maximum) newValue = maximum;
  if (newValue == value) return;
  value = newValue;
  announce();
}

void UValue::getText(CmStr& out) const { out.printf("%d", value); }

void UValue::setText(const char* text) {
  if (text != nullptr) setValue(static_cast<int32_t>(std::strtol(text, nullptr, 10)));
}

void UValue::announce() {
  if (notifies()) changed(1);
}
