// What the key command editors, the macro editor and the edit history share: their texts go
// through the translator, their lists are one style.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "framework/ui/graphics/ITranslator.h"

namespace key_editor {

inline const char* text(const char* key) { return ITranslator::get().translate(key); }

// Single selection of whole rows, a vertical bar, a two-pixel frame.
inline constexpr uint32_t kListStyle = 786450;
// The gap before a row's text.
inline constexpr int32_t kTextInset = 3;

// The translated pattern with its "%s" places filled in order, at most `limit` characters.
inline std::string fillIn(const char* pattern, std::initializer_list<const char*> parts, size_t limit = 255) {
  std::string out;
  auto next = parts.begin();
  for (const char* p = text(pattern); *p; ++p) {
    if (p[0] == '%' && p[1] == 's') {
      if (next != parts.end()) out += *next ? *next : "", ++next;
      ++p;
      continue;
    }
    out += *p;
  }
  if (out.size() > limit) out.resize(limit);
  return out;
}

// What the searches match: the typed text with "*" put before and after it where it has none.
inline std::string searchPattern(const char* typed) {
  std::string pattern = typed ? typed : "";
  if (pattern.empty()) return pattern;
  if (pattern.front() != '*') pattern.insert(0, "*");
  if (pattern.back() != '*') pattern.push_back('*');
  return pattern;
}

inline constexpr const char* kTakeoverQuestion =
    "\"%s\" is already used as key command by \"%s->%s\".\nDo you want to reassign this existing key command?";
inline constexpr const char* kRemoveQuestion = "Do you want to remove this key command\n\"%s\" ?";
inline constexpr const char* kResetAllQuestion = "Do you want to reset all key commands?";

}  // namespace key_editor
