// Style-word tables: the words a skin element's "style" attribute may hold, each naming bits of
// a control's 32-bit style word. Each control kind keeps its own constant table; the skin view
// builder reads them.
#pragma once

#include <cstdint>

struct UStyleWord {
  const char* word;
  uint32_t bits;
};

// The bits of the words of a text (separated by spaces, commas or '|'), OR-ed; unknown words add
// nothing.
uint32_t styleBitsOf(const UStyleWord* table, int32_t count, const char* text);
