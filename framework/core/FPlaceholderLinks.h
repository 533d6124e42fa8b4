// Which placeholder instance holds which while one document is read. Documents may point back
// at an enclosing object, or two objects at each other; a reference that would close such a
// ring must only observe its target, or reference counting would never free the ring.
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

class FPlaceholderLinks {
 public:
  // Brackets the reading of one instance's attributes.
  void enter(int64_t id) { owners.push_back(id); }
  void leave() { owners.pop_back(); }
  // The innermost instance being read; none outside every instance. Any id, 0 included, may name
  // an instance, so "none" cannot be an id.
  std::optional<int64_t> currentOwner() const {
    return owners.empty() ? std::nullopt : std::optional<int64_t>(owners.back());
  }
  // An instance completed inside the current one is held by it.
  void holdNested(int64_t id) {
    if (!owners.empty()) holds[owners.back()].push_back(id);
  }
  // How a reference read inside `owner` links to `target`: true when it must only observe it.
  // A strong link is recorded so later references see it.
  bool observesOnly(std::optional<int64_t> owner, int64_t target);

 private:
  bool reaches(int64_t from, int64_t to) const;

  std::vector<int64_t> owners;  // innermost last
  // Instance id to the ids its attributes hold, as instances and as strong references.
  std::unordered_map<int64_t, std::vector<int64_t>> holds;
};
