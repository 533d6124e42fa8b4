// Bookkeeping of which placeholder holds which while a document is read, so rings only observe.
#include "framework/core/FPlaceholderLinks.h"

#include <unordered_set>

bool FPlaceholderLinks::observesOnly(std::optional<int64_t> owner, int64_t target) {
  if (!owner) return false;
  if (reaches(target, *owner)) return true;
  holds[*owner].push_back(target);
  return false;
}

bool FPlaceholderLinks::reaches(int64_t from, int64_t to) const {
  std::vector<int64_t> stack{from};
  std::unordered_set<int64_t> seen;
  while (!stack.empty()) {
    const int64_t id = stack.back();
    stack.pop_back();
    if (id == to) return true;
    if (!seen.insert(id).second) continue;
    auto held = holds.find(id);
    if (held != holds.end()) stack.insert(stack.end(), held->second.begin(), held->second.end());
  }
  return false;
}
