// The text fields of the controls page: framed and LED text displays with labels and units, and a
// text edit, in a block 260 × 110 pixels from (left, top) of the parent.
#pragma once

#include <cstdint>

class UView;

namespace gallery {

inline constexpr int32_t kTextFieldsWidth = 260;
inline constexpr int32_t kTextFieldsHeight = 110;

void addTextFields(UView& parent, int32_t left, int32_t top);

}  // namespace gallery
