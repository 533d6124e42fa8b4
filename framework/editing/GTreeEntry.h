// GTreeEntry: one node of a GTree. It stands for a data object (any CmObject) or carries a plain
// name of its own, and sits directly in its parent's sub-entry list through its own links. The
// sub-entries are made on first insertion and may be loaded on demand from the tree's informer.
// User-interface thread only.
#pragma once

#include <cstdint>

#include "framework/core/CmIList.h"
#include "framework/core/CmStr.h"

class GTree;

class GTreeEntry : public CmIDLink {
  CM_DECLARE_CLASS(GTreeEntry, CmIDLink)

 public:
  enum Flag : uint16_t {
    kHoldsData = 0x1,          // holds a reference on the data object
    kSorted = 0x2,             // sub-entries kept sorted
    kMarked = 0x8,             // transient focus mark of a viewer
    kExpanded = 0x10,
    kMovable = 0x20,           // the user may move or remove it
    kAcceptsEntries = 0x40,    // objects may be dropped or moved into it
    kLoaded = 0x100,           // sub-entries came from the informer
    kMayHaveSubEntries = 0x200,
    kDependent = 0x400,        // a dependent of its data object
    kStoreLoaded = 0x800,      // loaded sub-entries are stored too
    kResorted = 0x1000,        // transient: an update moved it
    kReloading = 0x2000,       // transient: an update reloads it
  };
  static constexpr uint16_t kNewEntryFlags = kMovable | kAcceptsEntries | kMayHaveSubEntries;
  static constexpr int16_t kUnknownRows = -1;
  // The record's version as written; 1 stored the sub-entries as one list object.
  static constexpr int32_t kClassVersion = 3;

  // Unattached: no tree, parent, data or name (what reading starts from).
  GTreeEntry();
  // The tree's flags decide the new entry's flags and whether it holds its data object.
  GTreeEntry(GTree* tree, const char* name, CmObject* parent, CmObject* data);
  // Shares the data object and the sub-entry list; id 0, rows unknown, sort key 0.
  GTreeEntry(const GTreeEntry& other);
  GTreeEntry& operator=(const GTreeEntry&) = delete;
  ~GTreeEntry() override;

  bool isEqual(const CmObject* other) const override;
  void update(CmObject* sender, int32_t code) override;
  bool loadFromArchive(FBinaryArchive& archive) override;
  bool storeToArchive(FBinaryArchive& archive) const override;
  bool storeAttributes(FAttributes& attributes) const override;
  bool loadAttributes(FAttributes& attributes) override;

  // --- Fields -----------------------------------------------------------------------------------
  int32_t getId() const { return id; }
  void setId(int32_t value) { id = value; }
  CmObject* getDataObject() const { return data; }
  CmIDLinkedList* getSubEntries() const { return subEntries; }
  // The parent entry or, for the root, the tree.
  CmObject* getParent() const { return parent; }
  void setParent(CmObject* value) { parent = value; }
  uint16_t getFlags() const { return flags; }
  bool hasFlag(uint16_t bit) const { return (flags & bit) != 0; }
  void setFlag(uint16_t bit, bool on) { flags = static_cast<uint16_t>(on ? (flags | bit) : (flags & ~bit)); }
  int16_t getVisibleRows() const { return visibleRows; }
  void setVisibleRows(int16_t rows) { visibleRows = rows; }
  int16_t getSortKey() const { return sortKey; }
  void setSortKey(int16_t key) { sortKey = key; }
  // The column the key sorts by: |key| - 1.
  int32_t getSortColumn() const { return (sortKey < 0 ? -sortKey : sortKey) - 1; }
  void setSorted(bool on) { setFlag(kSorted, on); }
  bool isExpanded() const { return hasFlag(kExpanded); }
  bool isLoaded() const { return hasFlag(kLoaded); }

  // --- Structure --------------------------------------------------------------------------------
  GTree* getTree() const;
  GTreeEntry* getParentEntry() const;
  // Null while there is a data object; else the name (empty when none).
  const char* getOwnName() const;
  bool setName(const char* text);
  const CmStr& getStoredName() const { return name; }
  int32_t countSubEntries(bool deep = false) const;
  bool hasSubEntries() const { return countSubEntries() > 0; }
  bool mayHaveSubEntries() const { return hasSubEntries() || hasFlag(kMayHaveSubEntries); }
  int32_t getDepth() const;
  GTreeEntry* getSubEntryAt(int32_t index) const;
  GTreeEntry* getFirstSubEntry() const;
  GTreeEntry* getLastSubEntry() const;
  GTreeEntry* getNextSibling() const { return static_cast<GTreeEntry*>(getNext()); }
  GTreeEntry* getPreviousSibling() const { return static_cast<GTreeEntry*>(getPrevious()); }
  int32_t countDataEntries(bool deep) const;
  int32_t countFolders(bool deep) const;
  bool containsObject(const CmObject* object, bool deep) const;
  bool containsEntry(const GTreeEntry* entry, bool deep) const;
  // The direct sub-entry with that very data object.
  GTreeEntry* findSubEntry(const CmObject* dataObject) const;

  // --- Editing (the tree's operations call these) ----------------------------------------------
  // Index >= 0 inserts there (past the count fails); a negative index inserts in order when this
  // entry keeps its sub-entries sorted, else appends.
  GTreeEntry* addSubEntry(GTree* tree, const char* entryName, CmObject* dataObject, int32_t index);
  // Takes over the caller's reference on success.
  bool insertSubEntry(GTree* tree, GTreeEntry* entry, int32_t index);
  // Releases the list's reference on the entry.
  bool removeSubEntry(GTreeEntry* entry);
  void insertSorted(GTree* tree, GTreeEntry* entry);
  void resort(GTree* tree, GTreeEntry* subEntry);
  void sortSubEntries(GTree* tree);
  void reverseOrder();
  // Drops every sub-entry and the list.
  void releaseSubEntries();
  // Sets the visible-row count to unknown here and on every ancestor entry.
  void invalidate();
  // The largest id here or below.
  int32_t largestId() const;

  // Marks an entry or tree as being read on this thread while it lives. Stored forms can refer
  // back to an object read earlier; one still being read lies above the reader, and taking it
  // as a sub-entry or data object would make a ring.
  class ReadMark {
   public:
    explicit ReadMark(const CmObject* object);
    ~ReadMark();
    ReadMark(const ReadMark&) = delete;
    ReadMark& operator=(const ReadMark&) = delete;
  };
  static bool isBeingRead(const CmObject* object);

 private:
  bool ensureList();
  bool linkSubEntry(GTree* tree, GTreeEntry* entry, int32_t index);
  void attachData(GTree* tree, CmObject* dataObject);
  void registerDependent();
  void adoptSubEntry(GTreeEntry* entry);
  // Makes this entry the parent of a sub-entry read from storage; false when it cannot be kept.
  bool takeStoredSubEntry(GTreeEntry* entry);
  bool storesSubEntries() const;
  void finishRead();

  int32_t id = 0;
  CmObject* data = nullptr;
  CmIDLinkedList* subEntries = nullptr;  // one reference
  CmObject* parent = nullptr;
  CmStr name;
  int16_t visibleRows = kUnknownRows;
  uint16_t flags = kNewEntryFlags;
  int16_t sortKey = 0;
};
