// The browser's controller and what it shows through: the node filters (which nodes a view shows),
// the informer that answers the tree views' questions by asking the nodes, and the controller
// that owns the tree model and makes the skin's "tree" view over it. The editor's content popup
// is built on them; the full browser's folder view, file-type buttons and commands come with it.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "browser/BrowserNode.h"
#include "framework/editing/GTreeInformer.h"
#include "framework/runtime/FFileType.h"
#include "framework/ui/views/values/FValueTable.h"

class BrowserController;
class GFolderView;
class GTree;
class GTreeEntry;
class GTreeView;
class GTreeViewer;
class GTreeViewerBase;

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

  // A new tree over the controller's root node.
  explicit BrowserInformer(BrowserController* controller);

  const char* getObjectName(CmObject* object) override;
  bool hasChildObjects(CmObject* object, GTreeEntry* parent) override;
  int32_t hasSubObjects(CmObject* object, bool foldersOnly) override;
  bool acceptEntry(GTreeEntry* entry) override;
  bool getChildObjects(CmObject* object, CmContainer& list, int32_t& hint) override;
  int32_t compareEntries(const GTreeEntry* a, const GTreeEntry* b) override;

 private:
  BrowserController* controller;  // not counted: the controller owns the informer
};

class BrowserController : public FController {
 public:
  CM_CLASS_NAME_OPERATIONS(BrowserController, FController)

  // Holds a reference on the filter and follows its changes; every type is made visible in it.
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
  GTreeViewer* getTreeViewer() const;

  UValue* findValue(const char* name) override { return values.findValue(name); }
  // "tree": the tree view over the informer, once; its "style" words choose the viewer's options.
  UView* createView(CmObject* node, void* extra) override;
  // The filter's change: every node hears "nodeFilterChanged" and the views show what passes now.
  void update(CmObject* changedObject, int32_t code) override;

  // The viewer options of a "tree" element's style text.
  static uint32_t treeFlagsOfStyle(const char* style);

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

  // The controller that last started, built its context menu or ran a command: the only one
  // that interprets the "Browser" commands.
  static BrowserController* getActive() { return active; }
  void makeActive() { active = this; }

 private:
  void sendToNodes(GTreeEntry* entry, FMessage& message);
  GTree* getTree() const;
  // Lists the entry's sub-entries again; the expanded entries below it, found again by their
  // names, are expanded again.
  void reloadKeepingExpansion(GTreeEntry* entry);

  static inline BrowserController* active = nullptr;

  FValueTable values;
  BrowserNodeFilter* filter = nullptr;  // one reference
  BrowserNode* root = nullptr;          // one reference
  BrowserInformer* informer = nullptr;  // one reference
  GTreeView* treeView = nullptr;        // one reference
  GFolderView* folderView = nullptr;    // one reference
  CmStr settingsName;
};
