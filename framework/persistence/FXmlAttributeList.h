// FXmlAttributeList: the name/value pairs of one start tag, in document order. The parser reuses
// one list (and its pairs) for every tag, so a handler must copy what it keeps before it parses on.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class FXmlAttributeList {
 public:
  struct Pair {
    std::string name;
    std::string value;
  };

  int32_t count() const { return used; }
  const char* getName(int32_t index) const;    // null outside 0..count-1
  const char* getValue(int32_t index) const;   // null outside 0..count-1
  // The value of the first pair whose name matches in the process-wide default case mode; null
  // when none does.
  const char* find(const char* name) const;

  // Keeps the pair objects for the next tag.
  void clear() { used = 0; }
  Pair& add();
  void add(const char* name, const char* value);

 private:
  std::vector<std::unique_ptr<Pair>> pairs;
  int32_t used = 0;
};
