// GTree: the generic tree model, a tree of GTreeEntry nodes under one owned root entry. What the
// model cannot know about its data objects (names, children, permissions, order) it asks its
// informer (GTreeInformer), which may also load sub-entries on demand. Every structural change
// made through the tree sets the modified bit 0x100; writing, storing and reading clear it.
// Refusals answer false, null or -1 and leave the tree as it was. User-interface thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/CmObject.h"
#include "framework/editing/GTreeEntry.h"

class CmContainer;
class CmLinkedList;
class CmStr;
class GTreeInformer;

// The test of GTree::collectEntries.
class GTreeEntryPredicate {
 public:
  virtual ~GTreeEntryPredicate() = default;
  virtual bool test(GTreeEntry* entry) = 0;
};

class GTree : public CmObject {
  CM_DECLARE_CLASS(GTree, CmObject)

 public:
  enum Flag : uint32_t {
    kOwnsData = 0x1,        // entries take over the caller's reference on their data objects
    kSharesData = 0x2,      // entries add a reference of their own (wins over 0x1)
    kSortedTree = 0x4,      // new entries keep their sub-entries sorted
    kObservesData = 0x8,    // entries follow their data objects' notifications
    kStoresLoaded = 0x10,   // loaded sub-entries are stored with their entries
    kModified = 0x100,
  };
  static constexpr int32_t kClassVersion = 2;
  // Above this many sub-entries sorting switches from ordered insertion to a quicksort.
  static constexpr int32_t kInsertionSortLimit = 40;

  // Flags 0 and an unnamed root without data object (what reading starts from).
  GTree();
  GTree(const char* name, CmObject* data, uint32_t flags);
  // Shares the root and the informer, with a reference on each.
  GTree(const GTree& other);
  GTree& operator=(const GTree&) = delete;
  ~GTree() override;

  bool loadFromArchive(FBinaryArchive& archive) override;
  bool storeToArchive(FBinaryArchive& archive) const override;
  bool storeAttributes(FAttributes& attributes) const override;
  bool loadAttributes(FAttributes& attributes) override;

  uint32_t getFlags() const { return flags; }
  bool hasFlag(uint32_t bit) const { return (flags & bit) != 0; }
  bool isModified() const { return hasFlag(kModified); }
  void setModified(bool on) { flags = on ? (flags | kModified) : (flags & ~kModified); }
  int32_t getNextId() const { return nextId; }
  // The id a new entry gets (one more than the last handed out).
  int32_t takeNextId() { return ++nextId; }
  GTreeEntry* getRoot() const { return root; }
  GTreeInformer* getInformer() const { return informer; }

  // --- Construction and root ----------------------------------------------------------------
  GTreeEntry* setRootObject(CmObject* data);
  void removeAll();
  void takeEntries(GTree& other);
  void setInformer(GTreeInformer* link) { informer = link; }

  // --- Adding, removing, moving -----------------------------------------------------------------
  GTreeEntry* addEntry(GTreeEntry* parent, CmObject* data, const char* name, int32_t index);
  GTreeEntry* addNamedEntry(GTreeEntry* parent, const char* name, int32_t index);
  // Takes over the caller's reference on success.
  bool insertEntry(GTreeEntry* parent, GTreeEntry* entry, int32_t index);
  bool addObjects(GTreeEntry* parent, const CmContainer& objects);
  bool removeEntry(GTreeEntry* entry);
  bool removeEntries(const CmContainer& entries);
  bool removeEntryFor(const CmObject* object);
  bool removeEntryForData(const CmObject* data);
  bool moveEntry(GTreeEntry* entry, GTreeEntry* newParent);
  bool moveEntries(const CmContainer& entries, GTreeEntry* newParent);
  bool canDrop(GTreeEntry* target, CmObject* object) const;
  bool canMove(GTreeEntry* entry, GTreeEntry* newParent) const;
  bool canRemove(GTreeEntry* entry, int32_t flag) const;

  // --- Expansion and loading --------------------------------------------------------------------
  bool loadSubEntries(GTreeEntry* entry);
  virtual bool hasSubEntries(GTreeEntry* entry, bool foldersOnly);
  bool setExpanded(GTreeEntry* entry, bool expand);
  bool setMarked(GTreeEntry* entry, bool mark);
  bool reloadEntry(GTreeEntry* entry);

  // --- Names and order ----------------------------------------------------------------------
  // Null for a data entry that no informer names.
  const char* getEntryName(const GTreeEntry* entry) const;
  bool collectSelectedObjects(CmContainer& target) const;
  int32_t compareEntries(const GTreeEntry* a, const GTreeEntry* b) const;

  // --- Whole-tree walks and lookup (GTreeLookup.cpp) -----------------------------------------
  bool expandAll(bool expand);
  void loadAll();
  void unloadAll();
  void invalidateAll();
  void sortAll();
  GTreeEntry* findEntry(const CmObject* object) const;
  GTreeEntry* findEntryForData(const CmObject* data) const;
  GTreeEntry* findEntryById(int32_t id) const;
  GTreeEntry* findParentEntry(const CmObject* object) const;
  bool collectEntries(GTreeEntryPredicate& predicate, CmContainer& target) const;
  GTreeEntry* findEntryByPath(const char* path, char separator, GTreeEntry* start, bool doNotLoad);
  bool containsObject(const CmObject* object) const;
  int32_t countEntries(uint32_t options) const;
  GTreeEntry* getEntryAt(int32_t index, uint32_t options) const;
  CmObject* getObjectAt(int32_t index, uint32_t options) const;
  int32_t getEntryIndex(const GTreeEntry* entry, uint32_t options) const;
  int32_t getObjectIndex(const CmObject* data, uint32_t options) const;
  bool getEntryPath(const GTreeEntry* entry, CmStr& path, char separator, const GTreeEntry* stop) const;

 private:
  void adoptRoot(GTreeEntry* entry);
  void recomputeNextId();
  bool moveLinked(GTreeEntry* entry, GTreeEntry* newParent);
  // The entries of the container, all below one parent entry, and their data objects; false
  // for anything else, and for an entry the new parent (when given) lies in.
  bool gatherSiblings(const CmContainer& entries, const GTreeEntry* newParent, GTreeEntry*& parent,
                      std::vector<GTreeEntry*>& targets, CmLinkedList& dataObjects) const;
  bool informerMoves(const CmContainer& dataObjects, GTreeEntry* oldParent, GTreeEntry* newParent);

  uint32_t flags = 0;
  int32_t nextId = 0;
  GTreeEntry* root = nullptr;          // one reference
  GTreeInformer* informer = nullptr;   // a link the informer sets and clears
  bool informerCounted = false;        // a copy's shared informer, with a reference
};

// Adds an object to a container the tree's operations fill; a container that owns its elements
// releases them later, so it is given a reference of its own to take over.
bool gtreeAddToContainer(CmContainer& target, CmObject* object);

// A tree made under its own class name; it adds nothing to GTree.
class GContainerTree : public GTree {
  CM_DECLARE_CLASS(GContainerTree, GTree)

 public:
  GContainerTree() : GTree(nullptr, nullptr, 0) {}
  GContainerTree(const GContainerTree& other) = default;
};
