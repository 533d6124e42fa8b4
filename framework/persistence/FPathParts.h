// FPathParts: the components of a path's text, for file systems that walk their own trees.
#pragma once

#include <string>
#include <vector>

// The non-empty components of `text` (may be null) in order; both separators count, so empty
// components from doubled, leading or trailing separators are dropped.
inline std::vector<std::string> pathPartsOf(const char* text) {
  std::vector<std::string> parts;
  std::string current;
  for (const char* p = text; p && *p; ++p) {
    if (*p == '/' || *p == '\\') {
      if (!current.empty()) parts.push_back(current);
      current.clear();
    } else {
      current.push_back(*p);
    }
  }
  if (!current.empty()) parts.push_back(current);
  return parts;
}
