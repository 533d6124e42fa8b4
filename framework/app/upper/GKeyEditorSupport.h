// What the key command editors, the macro editor and the edit history share: their texts go
// through the translator, their lists are one style.
#pragma once

#include <cstdint>

#include "framework/ui/graphics/ITranslator.h"

namespace key_editor {

inline const char* text(const char* key) { return ITranslator::get().translate(key); }

// Single selection of whole rows, a vertical bar, a two-pixel frame.
inline constexpr uint32_t kListStyle = 786450;
// The gap before a row's text.
inline constexpr int32_t kTextInset = 3;

}  // namespace key_editor
