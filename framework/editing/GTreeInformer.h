// GTreeInformer: what a GTree asks about its data objects (names, icons, children, permissions,
// order, data-level insert, remove and move) and what answers the tree's viewers. Every question
// has a neutral default; applications derive their own informers. It also keeps the attached
// viewers, the drawing style they share and the drop target of a drag, and it is the one place
// through which a changed entry is redrawn in every view. GTreeObjectsInformer asks a list of
// delegate informers in turn. User-interface thread only.
#pragma once

#include <cstdint>

#include "framework/core/CmLinkedList.h"
#include "framework/core/CmObject.h"
#include "framework/ui/graphics/UColor.h"

class CmContainer;
class CmStr;
class GTree;
class GTreeEntry;
class UBrush;
class UColumnList;
class UDrawPort;
class UFont;
class UScheme;
struct URectCoords;

// Colours, icons, brush and font the viewers of one informer draw with.
class GTreeStyle {
 public:
  GTreeStyle() { reset(); }
  GTreeStyle(const GTreeStyle& other);
  GTreeStyle& operator=(const GTreeStyle&) = delete;
  ~GTreeStyle();

  // The defaults, taken from the scheme.
  void reset();

  UColor focusColor;
  UColor selectionBackground;
  UColor expanderColor;
  UColor dragColor;
  UColor color5;
  UColor lineColor;
  UColor lineHighlightColor;
  UColor columnLineColor;
  UColor selectionColor;

  void setBrush(const UBrush& brush);
  void setBrushColor(int32_t namedColor);
  void setFont(const UFont& font);
  void setEntryIcon(CmObject* icon) { entryIcon = icon; }
  CmObject* getEntryIcon() const { return entryIcon; }
  // The own brush and font, else the scheme's brush 28 and font 9.
  UBrush& getBrush() const;
  UFont& getFont() const;
  UScheme* getScheme() const { return scheme; }

 private:
  void dropDrawingObjects();

  CmObject* entryIcon = nullptr;      // not counted
  CmObject* openEntryIcon = nullptr;  // not counted
  UBrush* brush = nullptr;            // owned
  UFont* font = nullptr;              // owned
  UScheme* scheme = nullptr;
};

class GTreeInformer : public CmObject {
  CM_DECLARE_CLASS_NAME(GTreeInformer, CmObject)

 public:
  enum Flag : uint32_t {
    kNoRenaming = 0x1,
    kReadOnly = 0x2,
    kNoOpen = 0x4,
    kCopyPaste = 0x8,
    kMixedLevels = 0x10,
  };
  // The codes the views' update gets from updateEntry.
  static constexpr int32_t kUpdateReload = 512;
  static constexpr int32_t kUpdateStructure = 256;

  // Takes a reference on the tree and becomes its informer when it has none yet.
  GTreeInformer(GTree* tree, uint32_t flags);
  // Shares the tree (one more reference); a copy does not register with the tree.
  GTreeInformer(const GTreeInformer& other);
  GTreeInformer& operator=(const GTreeInformer&) = delete;
  ~GTreeInformer() override;

  // --- Questions, in this order, with their defaults --------------------------------------------
  virtual const char* getObjectName(CmObject* object);
  virtual bool renameEntry(GTreeEntry* entry, const char* newName);
  virtual bool getObjectIcon(CmObject* object, bool open, CmObject*& icon);
  virtual bool getEntryIcon(GTreeEntry* entry, bool open, CmObject*& icon);
  virtual bool drawCell(GTreeEntry* entry, UDrawPort& port, const URectCoords& cell, int32_t columnId,
                        int32_t row);
  virtual bool setupColumns(CmObject* object, UColumnList* columns, int32_t mode);
  virtual bool openCell(GTreeEntry* entry, const URectCoords& cell, int32_t column, CmObject* viewer, int32_t mode);
  virtual bool commitCell(GTreeEntry* entry, int32_t column, CmObject* value, const URectCoords& cell);
  virtual bool hasChildObjects(CmObject* object, GTreeEntry* parent);
  virtual bool acceptEntry(GTreeEntry* entry);
  // The list takes the children (each with one reference of its own); the hint may carry bit 0x1
  // (invert the tree's sort choice) and 0x2 (the children come in order).
  virtual bool getChildObjects(CmObject* object, CmContainer& list, int32_t& hint);
  virtual bool getChildEntries(GTreeEntry* entry, CmContainer& list, int32_t& hint);
  // -1 unknown, 0 none, 1 some.
  virtual int32_t hasSubObjects(CmObject* object, bool foldersOnly);
  virtual bool insertObjects(const CmContainer& objects, GTreeEntry* parent);
  virtual bool removeObjects(const CmContainer& objects, CmObject* parent);
  virtual bool moveObjects(const CmContainer& objects, CmObject* oldParent, CmObject* newParent);
  // 0 the viewer deletes with tree commands, 1 deleted here (the viewer moves its selection
  // on), anything else: dealt with completely.
  virtual int32_t deleteEntries(const CmContainer& entries);
  virtual bool dropEntries(const CmContainer& entries, GTreeEntry* target);
  virtual bool copyObjects(const CmContainer& from, CmContainer& to);
  virtual bool canInsert(CmObject* object, CmObject* target);
  virtual bool canRemove(CmObject* object, int32_t flag);
  virtual bool canRename(CmObject* object);
  virtual int32_t getCurrentColumn();
  virtual bool isEntryLocked(GTreeEntry* entry);
  // Entries that may have sub-entries first, then display names without regard to case.
  virtual int32_t compareEntries(const GTreeEntry* a, const GTreeEntry* b);
  virtual void saveSelection(CmObject* selection, CmContainer& saved);
  virtual int32_t getEntryKey(GTreeEntry* entry);
  virtual GTreeEntry* findEntryByKey(GTreeEntry* parent, int32_t key);
  virtual void restoreSelection(GTreeEntry* folder, CmObject* selection, const CmContainer& saved);
  virtual void hover(GTreeEntry* entry, int32_t row, int32_t column);
  virtual CmObject* getSelectionObject(CmObject* object);
  virtual GTree* getTree() const { return tree; }
  virtual void viewerSelectionChanged(CmObject* viewer);
  // The user opens or closes the entry in the viewer (its expander or the arrow keys): true
  // when the informer did it itself, false leaves it to the viewer.
  virtual bool expandEntry(GTreeEntry* entry, CmObject* viewer);
  // Objects of another view dropped on the target entry: true when the informer took them
  // itself, false lets the viewer insert copies of them.
  virtual bool dropObjects(const CmContainer& objects, GTreeEntry* target);

  // --- Views and updates ----------------------------------------------------------------------
  // Attached viewers, in attach order (not counted).
  bool addView(CmObject* view);
  bool removeView(CmObject* view);
  CmObject* getView(int32_t index) const;
  int32_t countViews() const { return views.count(); }
  // An entry or a data object shown by one; see the tree's documentation of the codes.
  void updateEntry(CmObject* entryOrData, bool structureChanged, bool reload);
  // The selected objects of every attached viewer (or only of `onlyView`) not yet in the target:
  // the data objects of the selected entries; with raw elements the selected elements that are
  // not tree entries. Views that are no viewers have no selection. True when the target grew.
  bool collectSelectedObjects(CmContainer& target, bool rawElements, CmObject* onlyView);
  // The nearest data object of that class above the object's entry.
  CmObject* findAncestorObject(const CmObject* object, const char* className);

  GTreeEntry* getDropTarget() const { return dropTarget; }
  void setDropTarget(GTreeEntry* entry) { dropTarget = entry; }
  uint32_t getFlags() const { return flags; }
  void setFlags(uint32_t value) { flags = value; }
  GTreeStyle& getStyle() { return style; }

 private:
  GTree* tree = nullptr;           // one reference
  GTreeEntry* dropTarget = nullptr;  // not counted
  uint32_t flags = 0;
  CmLinkedList views;              // not owned
  GTreeStyle style;
};

class GTreeObjectsInformer : public GTreeInformer {
  CM_DECLARE_CLASS_NAME(GTreeObjectsInformer, GTreeInformer)

 public:
  GTreeObjectsInformer(GTree* tree, uint32_t flags);
  GTreeObjectsInformer(const GTreeObjectsInformer& other) = default;

  const char* getObjectName(CmObject* object) override;
  bool renameEntry(GTreeEntry* entry, const char* newName) override;
  bool getObjectIcon(CmObject* object, bool open, CmObject*& icon) override;
  bool getEntryIcon(GTreeEntry* entry, bool open, CmObject*& icon) override;
  bool drawCell(GTreeEntry* entry, UDrawPort& port, const URectCoords& cell, int32_t columnId, int32_t row) override;
  bool setupColumns(CmObject* object, UColumnList* columns, int32_t mode) override;
  bool openCell(GTreeEntry* entry, const URectCoords& cell, int32_t column, CmObject* viewer, int32_t mode) override;
  bool commitCell(GTreeEntry* entry, int32_t column, CmObject* value, const URectCoords& cell) override;
  bool hasChildObjects(CmObject* object, GTreeEntry* parent) override;
  bool acceptEntry(GTreeEntry* entry) override;
  bool getChildObjects(CmObject* object, CmContainer& list, int32_t& hint) override;
  int32_t hasSubObjects(CmObject* object, bool foldersOnly) override;
  bool canRename(CmObject* object) override;

  // Takes over the caller's reference; null is ignored.
  void addDelegate(GTreeInformer* delegate);

 private:
  // Calls the operation on each delegate in order until one answers true.
  template <class Ask>
  bool firstTrue(Ask ask);
  CmLinkedList delegates;  // owned
};
