// VsKeyValue: a key or velocity number 0..127 that the program table shows as a note name, or as
// a plain number in its numeric mode, and that reads typed note names in either mode.
#pragma once

#include <cstdint>

#include "framework/ui/views/values/UValueKinds.h"

class VsKeyValue : public UIntDefValue {
 public:
  CM_DECLARE_CLASS_NAME(VsKeyValue, UIntDefValue)

  // Sends "BeginEdit"/"EndEdit" to its controller, so a range typed in is one edit.
  explicit VsKeyValue(int32_t fallback = 0);
  VsKeyValue(const VsKeyValue& other) = default;

  void toString(CmStr& text) const override;
  // A text that is neither a note name nor a number reads as -1, which the range makes 0.
  void editText(const char* text) override;

  // 0 note names, anything else numbers; the controls shown are redrawn.
  void setDisplayMode(int32_t mode);
  int32_t getDisplayMode() const { return displayMode; }

 private:
  int32_t displayMode = 0;
};
