// The pooled attribute pairs of a start tag.
#include "framework/persistence/FXmlAttributeList.h"

#include <cstring>

#include "framework/core/CmStr.h"

namespace {
// Keeps the pairs of one start tag in slots that outlive the tag. The first used slots are live,
// and the rest wait with their strings for a later tag. Adding takes the next slot and makes a new
// one only when all are live, while lookups stop at used.
constexpr size_t kPoolStep = 10;

// Attribute names follow the process-wide case mode; without a copy of either text.
bool namesMatch(const char* a, const char* b) {
  if (CmStr::isDefaultCaseSensitive()) return std::strcmp(a, b) == 0;
  for (; *a && *b; ++a, ++b)
    if (toLowerChar(*a) != toLowerChar(*b)) return false;
  return *a == *b;
}
}  // namespace

const char* FXmlAttributeList::getName(int32_t index) const {
  return index >= 0 && index < used ? pairs[static_cast<size_t>(index)]->name.c_str() : nullptr;
}

const char* FXmlAttributeList::getValue(int32_t index) const {
  return index >= 0 && index < used ? pairs[static_cast<size_t>(index)]->value.c_str() : nullptr;
}

const char* FXmlAttributeList::find(const char* name) const {
  if (!name) return nullptr;
  for (int32_t i = 0; i < used; ++i) {
    const Pair& pair = *pairs[static_cast<size_t>(i)];
    if (namesMatch(pair.name.c_str(), name)) return pair.value.c_str();
  }
  return nullptr;
}

FXmlAttributeList::Pair& FXmlAttributeList::add() {
  if (static_cast<size_t>(used) == pairs.size()) {
    pairs.reserve(pairs.size() + kPoolStep);
    // Each pair has its own allocation, so a Pair reference from add() stays valid when the vector
    // grows.
    pairs.push_back(std::make_unique<Pair>());
  }
  Pair& pair = *pairs[static_cast<size_t>(used++)];
  // A reused slot still holds the text of an earlier tag.
  pair.name.clear();
  pair.value.clear();
  return pair;
}

void FXmlAttributeList::add(const char* name, const char* value) {
  Pair& pair = add();
  pair.name = name ? name : "";
  pair.value = value ? value : "";
}
