// The auto-browse branch: folder nodes listed from the browser index instead of the disk,
// answering the view filter from the index, and their place in the browser's tree.
#pragma once

#include <cstdint>
#include <string>

#include "browser/BrowserNode.h"

class GTree;
class GTreeEntry;
class ZudeVivizoDB;

class ZudeVivizoNode : public FolderNode {
 public:
  BROWSER_NODE_CLASS(ZudeVivizoNode, FolderNode)

  ZudeVivizoNode(BrowserNode* parent, const FPath* path);

  int32_t compare(const CmObject* other) const override;
  int32_t handleMessage(FMessage& message) override;
  bool isContainer() override { return true; }
  void populateChildren(CmArray& list) override;
  void buildContextMenu(UMenu& menu) override;
  bool passesFilter(const BrowserFilter& filter) override;
  // Removing from the index and re-scanning need the browser controller the tree's root keeps
  // ("ImportController"): without it nothing happens. The pending auto-browse folders leave the
  // index; each takes along its parents that have nothing else left.
  void deleteNodes(ImportList& pending, ImportList& removed, ImportList& remaining) override;
  // "Refresh" scans the folder again and lists what the index then holds.
  bool vetoRefresh() override;

  int32_t answeredVersion() const { return filterVersion; }

 protected:
  int32_t filterVersion = -1;
};

class ZudeVivizoArchiveFolder : public ZudeVivizoNode {
 public:
  BROWSER_NODE_CLASS(ZudeVivizoArchiveFolder, ZudeVivizoNode)

  using ZudeVivizoNode::ZudeVivizoNode;
  void buildContextMenu(UMenu& menu) override { (void)menu; }
  void deleteNodes(ImportList& pending, ImportList& removed, ImportList& remaining) override {
    (void)pending, (void)removed, (void)remaining;
  }
  bool vetoRefresh() override { return false; }
};

// The index rows below the node (the drive roots for a node without a path) as nodes.
void listIndexChildren(BrowserNode* node, CmArray& list);
// A row as a node: registry nodes for files, auto-browse folders for folders.
BrowserNode* makeIndexNode(const std::string& path, bool folder, int64_t categ, BrowserNode* parent);
// The tree entry of an indexed folder or file, made (and its parent expanded) when asked.
GTreeEntry* placeInTree(GTree& tree, const std::string& path, bool create);
// Lists the tree root's children from the index, expands the root and updates the views.
void refreshZudeVivizoRoot(GTree& tree);
