// GTreeIterator: the one walk over a GTree, depth first in list order, each entry before its
// sub-entries. Made on the stack; it holds no references, so the tree must not change during a
// walk except through loading that the walker does itself.
#pragma once

#include <cstdint>
#include <vector>

class GTree;
class GTreeEntry;

class GTreeIterator {
 public:
  enum Option : uint32_t {
    kFoldersOnly = 0x2,    // only entries that may have sub-entries
    kDataOnly = 0x4,       // only entries with a data object
    kRecursive = 0x8,
    kExpandedOnly = 0x10,  // descend only into expanded entries
    kAccepted = 0x20,      // only entries the informer accepts, and only into those
  };
  // Every entry (the tree's searches) and every entry with data (the data searches).
  static constexpr uint32_t kAllEntries = 0x9;
  static constexpr uint32_t kDataEntries = 0xC;

  // From the root, which is visited itself.
  GTreeIterator(const GTree& tree, uint32_t options);
  // Only the start entry's sub-entries and, when recursive, their descendants.
  GTreeIterator(const GTree& tree, GTreeEntry* start, uint32_t options);

  // Answers the current entry and advances; null at the end.
  GTreeEntry* next();
  // Answers the current entry and steps back.
  GTreeEntry* previous();
  void first();
  void last();
  bool isDone() const { return current == nullptr; }
  GTreeEntry* getCurrent() const { return current; }
  int32_t getDepth() const { return static_cast<int32_t>(ancestors.size()); }

 private:
  bool visits(const GTreeEntry* entry) const;
  bool descendsInto(const GTreeEntry* entry) const;
  // One raw step in walk order, ignoring the visiting tests.
  GTreeEntry* stepForward(GTreeEntry* entry);
  GTreeEntry* stepBack(GTreeEntry* entry);
  GTreeEntry* firstRaw();
  GTreeEntry* lastRaw();

  const GTree& tree;
  GTreeEntry* current = nullptr;
  GTreeEntry* start = nullptr;  // null: the walk starts at the root
  uint32_t options;
  std::vector<GTreeEntry*> ancestors;  // the entries descended through, outermost first
};
