// The browser's controller and what it shows through: the node filters (which nodes a view shows),
// the informer that answers the tree views' questions by asking the nodes, and the controller
// that owns the tree model, makes the skin's "tree" and "folder" views over it, keeps the name
// filter and the file-type buttons and runs the "Browser" commands. The editor's content popup
// and the file browser are built on it. User-interface thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "browser/BrowserNode.h"
#include "framework/editing/GTreeInformer.h"
#include "framework/runtime/FFileType.h"
#include "framework/ui/views/values/FValueTable.h"

class BrowserController;
class GAction;
class GFolderView;
class GFolderViewer;
class GTree;
class GTreeEntry;
class GTreeView;
class GTreeViewer;
class GTreeViewerBase;
class UMenu;
class UProgressDialog;
class UViewElement;

// Which nodes a view shows: files of the visible types, and everything that is no file.
class BrowserNodeFilter : public CmObject {
 public:
  CM_CLASS_NAME_OPERATIONS(BrowserNodeFilter, CmObject)
  CmObject* clone() const override { return nullptr; }

  // The change code the filter's dependents hear.
  static constexpr int32_t kFilterChanged = 1;

  BrowserNodeFilter();
  BrowserNodeFilter(const BrowserNodeFilter&) = delete;
  BrowserNodeFilter& operator=(const BrowserNodeFilter&) = delete;

  // Adds the type (when missing) or removes it.
  void setTypeVisible(const FFileType& type, bool on);
  void clearTypes();
  bool isTypeVisible(const FFileType& type) const;
  // The test a node passes unless it has one of its own.
  virtual bool passes(BrowserNode& node) const;
  // Grows the version by 2 and tells the dependents; nothing while suspended.
  void announceChange();
  void setSuspended(bool on) { suspended = on; }
  int32_t getVersion() const { return state.version; }
  // What the nodes' own tests read: the visible types as the index's type bits, the category
  // pair and the version; its owner is this filter.
  const BrowserFilter& getState() const { return state; }

 protected:
  std::vector<FFileType> types;
  BrowserFilter state;
  bool suspended = false;
};

// The import's filter: only programs of a category (and sub-category) show, and banks, content
// files of that category and whatever is no file.
class ImportNodeFilter : public BrowserNodeFilter {
 public:
  CM_CLASS_NAME_OPERATIONS(ImportNodeFilter, BrowserNodeFilter)

  ImportNodeFilter() = default;
  // -1: any.
  void setFilterCategory(int16_t category, int16_t subCategory);
  void setFilterSubcategory(int16_t subCategory);
  bool passes(BrowserNode& node) const override;
};

// The tree model's informer: titles, children, order and visibility from the nodes.
class BrowserInformer : public GTreeInformer {
 public:
  CM_CLASS_NAME_OPERATIONS(BrowserInformer, GTreeInformer)
  CmObject* clone() const override { return nullptr; }

  // The progress title of an Alt-expansion.
  static constexpr const char* kExpandingTitle = "Expanding ...";

  // A new tree over the controller's root node; the tree colours the skin defines.
  explicit BrowserInformer(BrowserController* controller);

  const char* getObjectName(CmObject* object) override;
  bool getObjectIcon(CmObject* object, bool open, CmObject*& icon) override;
  bool hasChildObjects(CmObject* object, GTreeEntry* parent) override;
  int32_t hasSubObjects(CmObject* object, bool foldersOnly) override;
  bool acceptEntry(GTreeEntry* entry) override;
  // The node's children; with a name filter only those whose names hold its text (case ignored).
  bool getChildObjects(CmObject* object, CmContainer& list, int32_t& hint) override;
  int32_t compareEntries(const GTreeEntry* a, const GTreeEntry* b) override;
  // Drops go to the nodes: the target node is remembered and asked.
  bool canInsert(CmObject* object, CmObject* target) override;
  bool dropEntries(const CmContainer& entries, GTreeEntry* target) override;
  bool dropObjects(const CmContainer& objects, GTreeEntry* target) override;
  // The selected nodes delete themselves (deleteNodes); the removed ones leave the tree.
  int32_t deleteEntries(const CmContainer& entries) override;
  // Alt opens a collapsed entry with everything below it, or closes an open one's sub-entries.
  bool expandEntry(GTreeEntry* entry, CmObject* viewer) override;
  void viewerSelectionChanged(CmObject* viewer) override;

  // A drop on the node that the last can-drop question was about.
  bool dropOnLastTarget(CmObject* selection);
  // The name filter; empty shows every child.
  void setNameFilter(const char* text);
  const CmStr& getNameFilter() const { return nameFilter; }
  // Opens the entry and, with recursive, every entry below it that has a folder path; an
  // entry with a folder path shows "Expanding ..." with each path and can be cancelled.
  void expandDeep(GTreeEntry* entry);
  // The progress window of a running Alt-expansion (null otherwise), for what watches it.
  UProgressDialog* getExpandProgress() const { return expandProgress; }
  // The controller goes before the views that still ask: they get plain answers from now on.
  void detach() { controller = nullptr; }

 private:
  // Depth first; false once cancelled.
  bool expandBelow(GTreeEntry* entry, bool withProgress, const uint8_t& cancelled);

  BrowserController* controller;  // not counted: the controller owns the informer
  CmStr nameFilter;
  BrowserNode* dropTarget = nullptr;  // not counted; an entry's node while a drag is over it
  UProgressDialog* expandProgress = nullptr;
};

class BrowserController : public FController {
 public:
  CM_CLASS_NAME_OPERATIONS(BrowserController, FController)

  // The value tags.
  enum Tag : int32_t {
    kFilter = 10000,
    kUp = 10001,
    kRefresh = 10002,
    kExpandAll = 10003,
    kCollapseAll = 10004,
    kFirstFileType = 10005,
  };
  static constexpr const char* kCategory = "Browser";
  // The info dialog's title for a node without type text.
  static constexpr const char* kVirtualFolder = "Virtual Folder";

  // Registers the "Browser" commands, becomes the active controller, makes every registered
  // file type visible in the filter (one button each) and follows the filter's changes; holds a
  // reference on the filter.
  BrowserController(BrowserNodeFilter* filter, const char* settingsName);
  ~BrowserController() override;

  // Holds a reference on the node.
  void setRoot(BrowserNode* node);
  BrowserNode* getRoot() const { return root; }
  BrowserNodeFilter* getFilter() const { return filter; }
  const char* getSettingsName() const { return settingsName.text(); }
  // Made on first use.
  BrowserInformer* getInformer();
  GTreeView* getTreeView() const { return treeView; }
  GTreeViewer* getTreeViewer() const { return treeViewer; }
  GFolderView* getFolderView() const { return folderView; }
  GFolderViewer* getFolderViewer() const { return folderViewer; }

  // "folderTitle", "treeTitle", "filter", "up", "refresh", "expandAll", "collapseAll".
  UValue* findValue(const char* name) override { return values.findValue(name); }
  FValueTable& getValues() { return values; }
  // "fileTypes": the table of file-type buttons, one on/off value per registered type named by
  // its DOS extension.
  FControllerInterface* findController(const char* name) override;
  FValueTable& getFileTypeButtons() { return typeButtons; }
  // "tree": the tree view over the informer; "folder": the list of the tree's open folder.
  // Each is made once; the "style" words choose their options.
  UView* createView(CmObject* node, void* extra) override;
  // A separator gets its stored position; "filetypeButtons" is noted.
  UView* viewCreated(UView* view, CmObject* node) override;
  // Once the template that holds "filetypeButtons" is built, the types the skin has no button
  // for (for a grouped type: no button of the group) are shown.
  void viewReady(UView* view, CmObject* node) override;
  // Values, the filter's changes and the views closing or being resized.
  void update(CmObject* changedObject, int32_t code) override;
  // The commands ("Interpret", "CanInterpret") while this is the active controller, and the
  // views' context menus.
  int32_t handleMessage(FMessage& message) override;

  // The viewer options of a "tree" element's style text.
  static uint32_t treeFlagsOfStyle(const char* style);
  // The options of a tree's style words over the base options (another base with "transparent").
  static uint32_t viewerFlagsOfStyle(const char* style, uint32_t base, uint32_t transparentBase);
  // The scroll options of a "folder" element's style text.
  static int32_t folderFlagsOfStyle(const char* style);
  // The view a skin's "tree" element stands for, over the informer's tree: the element's frame,
  // both scroll bars in a two-pixel frame, 16-pixel bars.
  static GTreeView* newTreeView(const UViewElement& element, GTreeInformer* informer, uint32_t viewerFlags);

  // ---- Hooks the file browser extends -------------------------------------------------------
  // A node became the focus of the tree view or of the folder view (null: none).
  virtual void nodeSelected(BrowserNode* node, GTreeViewerBase* view, bool isFolderView) {
    (void)node;
    (void)view;
    (void)isFolderView;
  }
  // The tree view exists now and its viewer is initialised.
  virtual void treeViewCreated() {}
  // The node's own items, then (unless its extra items end the menu) "Properties" and, in the
  // tree view for a container, "Refresh".
  virtual void buildContextMenu(UMenu& menu, GTreeViewerBase* view, CmObject* selection, BrowserNode* node);
  // A command of this controller: with testOnly only whether it is one. True when handled.
  virtual bool interpretCommand(GAction& action, bool testOnly);

  // ---- File types ---------------------------------------------------------------------------
  // The registry's types in registry order; a type is its index there.
  const std::vector<FFileType>& getFileTypes() const { return fileTypes; }
  // The index of the type with that description, -1 when none.
  int32_t findFileType(const char* description) const;
  // Types one button switches together, by description; unknown ones are left out.
  void addTypeGroup(const std::vector<const char*>& descriptions);
  // The type (with its whole group) shows or hides: its button and the filter follow.
  void setTypeVisible(int32_t type, bool on);
  void setTypesVisible(const std::vector<int32_t>& types, bool on);
  bool isTypeVisible(int32_t type) const;

  // ---- Node operations: the file operations and batch commands keep the tree in step with
  // what they did. Each does nothing without the tree model, the tree view or the entry it needs.
  // An entry for the node under the parent's entry (in the entries' order when sorted, else
  // last); the node's parent becomes that node and the tree holds a reference of its own. A
  // parent whose entry was never listed gets nothing: its first listing brings the node, and
  // an entry put there now would stand in for that listing.
  void insertNode(BrowserNode* parent, BrowserNode* node, bool sorted);
  // Takes the node's entry out of the tree, the focus moving to its parent entry first; with
  // deleteFirst only when the node's deleteNodes reports it removed. True when it was taken out.
  bool removeNode(BrowserNode* node, bool deleteFirst);
  // Lists the entry's sub-entries again, keeping the expanded ones expanded; null (or a node
  // without an entry) refreshes the tree view's focus entry.
  void refreshNode(BrowserNode* node);
  // The node's entry becomes the tree view's focus entry, scrolled into view.
  bool selectNode(BrowserNode* node);
  // The node's entry exists and its sub-entries have been listed.
  bool isListed(BrowserNode* node) const;
  // With invalidate every entry's remembered row count is reset; the views follow the tree.
  void updateTree(bool invalidate);
  // The viewer with the keyboard focus: the tree's, else the folder view's; null when neither.
  GTreeViewerBase* focusedView() const;
  // Becomes the active controller and runs the command through the command system.
  int32_t runCommand(const char* category, const char* name);
  // The node's entry in the tree model, or null.
  GTreeEntry* findEntry(const BrowserNode* node) const;
  // The node of the viewer's focus entry, or null.
  static BrowserNode* focusNodeOf(GTreeViewerBase* viewer);

  // The controller that last started, built its context menu or ran a command: the only one
  // that interprets the "Browser" commands.
  static BrowserController* getActive() { return active; }
  void makeActive() { active = this; }

  // The name filter's text took effect: the tree view's open folder lists its children again.
  void nameFilterChanged(const char* text);
  // The selection of one of the views changed (the informer tells).
  void selectionChanged(GTreeViewerBase* viewer);
  // The properties of the node in the modal "BrowserNodeInfoDialog"; false without a node.
  bool showInfo(BrowserNode* node);

 private:
  void sendToNodes(GTreeEntry* entry, FMessage& message);
  GTree* getTree() const;
  // Lists the entry's sub-entries again; the expanded entries below it, found again by their
  // names, are expanded again.
  void reloadKeepingExpansion(GTreeEntry* entry);
  // A file-type button's click, with the modifiers held.
  void typeButtonChanged(int32_t type, bool on);
  // The group the type belongs to, or null.
  const std::vector<int32_t>* groupOf(int32_t type) const;
  void forgetView(CmObject* view);
  void showTypesWithoutButtons(UView& buttons);
  void checkTypeButtons();
  static constexpr const char* kCheckTypeButtons = "checkTypeButtons";
  void storeSeparatorPosition();
  int32_t contextMenu(FMessage& message);

  static inline BrowserController* active = nullptr;

  FValueTable values;
  FValueTable typeButtons;
  std::vector<FFileType> fileTypes;
  std::vector<std::vector<int32_t>> typeGroups;
  BrowserNodeFilter* filter = nullptr;  // one reference
  BrowserNode* root = nullptr;          // one reference
  BrowserInformer* informer = nullptr;  // one reference
  // The views are the skin's; they and their viewers are observed and forgotten when they go.
  GTreeView* treeView = nullptr;
  GTreeViewer* treeViewer = nullptr;
  GFolderView* folderView = nullptr;
  GFolderViewer* folderViewer = nullptr;
  UView* typeButtonsView = nullptr;  // one reference, until its buttons were looked at
  CmStr settingsName;
};
