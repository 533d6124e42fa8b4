// One of the file browser's seven remembered browse trees: which roots it lists (drives, the
// content list, or nodes handed in from outside), its top-level entries while another tree is
// shown, and where the user was in it (the focus path, the folder view's focus and the scroll
// offsets), kept in the settings between runs. User-interface thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "browser/BrowserNode.h"

class GFolderViewer;
class GTree;
class GTreeEntry;
class GTreeViewer;

class BrowseTree : public CmObject {
 public:
  CM_CLASS_NAME_OPERATIONS(BrowseTree, CmObject)
  CmObject* clone() const override { return nullptr; }

  static constexpr int32_t kDiscTree = 0;
  static constexpr int32_t kFirstFileTree = 1;
  static constexpr int32_t kFirstAutoTree = 4;
  static constexpr int32_t kTreeCount = 7;
  // The components of the stored focus path.
  static constexpr char kPathSeparator = '\\';

  // The kind follows the index: 0 the disc tree, 1 to 3 file browser trees over the drives and
  // the content list, 4 to 6 auto-browse trees over the content list only.
  BrowseTree(int32_t index, const char* settingsName);
  ~BrowseTree() override;
  BrowseTree(const BrowseTree&) = delete;
  BrowseTree& operator=(const BrowseTree&) = delete;

  // The settings group's state; a missing group leaves the defaults.
  void load();
  void store() const;
  // The disc tree before new nodes are handed in: empty, showing neither drives nor content.
  void reset();
  // The node joins the roots (one reference of its own).
  void addRootNode(BrowserNode* node);

  // What the root node lists for this tree; the tree counts as listed from now on.
  void listRoots(BrowserNode* parent, CmArray& list);
  // The root entry's sub-entries leave the tree and are kept here, with their expansion.
  void takeEntries(GTree& tree, GTreeEntry* root);
  // The kept entries go back under the root entry.
  void putBackEntries(GTree& tree, GTreeEntry* root);
  // Kept entries, in their order (not counted).
  const std::vector<GTreeEntry*>& getStoredEntries() const { return storedEntries; }
  void addStoredEntry(GTreeEntry* entry);

  // Where the views are now.
  void capture(GTree& tree, GTreeViewer* treeViewer, GFolderViewer* folderViewer);
  // The views go back to the stored place; a path that no longer exists is not restored.
  void restore(GTree& tree, GTreeViewer* treeViewer, GFolderViewer* folderViewer);

  int32_t getIndex() const { return index; }
  const std::string& getTitle() const { return title; }
  void setTitle(const char* text) { title = text ? text : ""; }
  const std::string& getBrowsePath() const { return browsePath; }
  bool showsDrives() const { return drives; }
  bool isListed() const { return listed; }
  bool isSorted() const { return sorted; }
  void setSorted(bool on) { sorted = on; }
  bool isAutoBrowse() const { return index >= kFirstAutoTree; }

 private:
  void releaseEntries();
  void releaseRootNodes();

  std::vector<GTreeEntry*> storedEntries;  // one reference each
  std::vector<BrowserNode*> rootNodes;     // one reference each
  std::string browsePath;
  std::string folderEntry;
  int32_t treeScrollH = 0;
  int32_t treeScrollV = 0;
  int32_t folderScrollH = 0;
  int32_t folderScrollV = 0;
  bool drives = false;
  bool content = false;
  bool listed = false;
  bool sorted = true;
  std::string title;
  int32_t index = 0;
  std::string group;
};
