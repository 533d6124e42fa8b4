/*
 * Turns a style text into a bit mask by cutting it into words and OR-ing the bits of each table
 * entry that matches a whole word, case included.
 */
#include "framework/ui/widgets/UStyleWords.h"

#include <cstring>

uint32_t styleBitsOf(const UStyleWord* table, int32_t count, const char* text) {
  if (!table || !text) return 0;
  uint32_t bits = 0;
  const char* p = text;
  while (*p) {
    while (*p == ' ' || *p == ',' || *p == '|' || *p == '\t') ++p;
    const char* start = p;
    while (*p && *p != ' ' && *p != ',' && *p != '|' && *p != '\t') ++p;
    const size_t length = static_cast<size_t>(p - start);
    // Separators at the end of the text leave an empty word; the outer loop then stops at the
    // terminator.
    if (length == 0) continue;
    for (int32_t i = 0; i < count; ++i)
      if (std::strlen(table[i].word) == length && std::strncmp(table[i].word, start, length) == 0) bits |= table[i].bits;
  }
  return bits;
}
