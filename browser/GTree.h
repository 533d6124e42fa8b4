// Stand-in until the editing framework subsystem is built.
// GTree and GTreeEntry: a tree model over browser nodes, as far as the auto-browse branch needs
// it: entries with their data, id and flags, children found by data or inserted sorted or at an
// index, removal, expansion, and a reload mark with the update that lists an entry again.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "framework/core/CmObject.h"

class GTreeEntry {
 public:
  enum Flags : uint32_t { kExpanded = 1, kReload = 2, kSorted = 4 };

  GTreeEntry(CmObject* data, GTreeEntry* parent);  // retains the data
  ~GTreeEntry();
  GTreeEntry(const GTreeEntry&) = delete;
  GTreeEntry& operator=(const GTreeEntry&) = delete;

  CmObject* getData() const { return data; }
  GTreeEntry* getParent() const { return parent; }
  int32_t getId() const { return id; }
  uint32_t getFlags() const { return flags; }
  void setFlag(uint32_t flag, bool on) { flags = on ? (flags | flag) : (flags & ~flag); }
  bool isExpanded() const { return (flags & kExpanded) != 0; }
  int32_t countChildren() const { return static_cast<int32_t>(children.size()); }
  GTreeEntry* childAt(int32_t index) const;
  int32_t indexOf(const GTreeEntry* child) const;

  // The entry of the data at or below this one.
  GTreeEntry* find(const CmObject* object);
  // Takes the data's new entry at `index` (clamped); the entry is owned by this one.
  GTreeEntry* insert(CmObject* object, int32_t index);
  // Sorted by the data's compare, or last.
  GTreeEntry* add(CmObject* object, bool sorted);
  bool remove(GTreeEntry* child);
  void removeAll();

 private:
  CmObject* data = nullptr;
  GTreeEntry* parent = nullptr;
  int32_t id = 0;
  uint32_t flags = 0;
  std::vector<GTreeEntry*> children;
};

class GTree {
 public:
  // Lists the data objects below a data object (new references, taken by the tree).
  using Lister = std::function<void(CmObject* data, std::vector<CmObject*>& out)>;

  explicit GTree(CmObject* rootData, Lister lister = nullptr);
  GTree(const GTree&) = delete;
  GTree& operator=(const GTree&) = delete;

  GTreeEntry& getRoot() { return root; }
  GTreeEntry* findEntry(const CmObject* data) { return root.find(data); }
  void setExpanded(GTreeEntry& entry, bool expanded);
  void markForReload(GTreeEntry& entry) { entry.setFlag(GTreeEntry::kReload, true); }
  // Lists the entry's children again through the lister, keeping the expansion of the ones
  // whose data compares equal.
  void updateEntry(GTreeEntry& entry);
  // How many times the views were asked to update.
  int32_t viewUpdates() const { return updates; }
  void updateViews() { ++updates; }

 private:
  GTreeEntry root;
  Lister lister;
  int32_t updates = 0;
};
