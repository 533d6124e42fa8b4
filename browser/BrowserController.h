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
class GTreeView;
class GTreeViewer;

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

 private:
  void sendToNodes(GTreeEntry* entry, FMessage& message);

  FValueTable values;
  BrowserNodeFilter* filter = nullptr;  // one reference
  BrowserNode* root = nullptr;          // one reference
  BrowserInformer* informer = nullptr;  // one reference
  GTreeView* treeView = nullptr;        // one reference
  CmStr settingsName;
};
