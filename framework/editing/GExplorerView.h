// GExplorerView: a folder tree on the left and the list of its open folder on the right, with an
// optional title bar over the list and a splitter between the two halves. User-interface thread
// only.
#pragma once

#include <cstdint>

#include "framework/ui/views/tree/UView.h"

class GFolderTitleView;
class GFolderView;
class GTreeInformer;
class GTreeView;
class USeparatorView;

class GExplorerView : public UView {
  CM_CLASS_NAME_OPERATIONS(GExplorerView, UView)
  CmObject* clone() const override { return nullptr; }

 public:
  // leftWidth 0 or below halves the frame; a title text gives the tree a header of that title.
  GExplorerView(const URectCoords& frame, GTreeInformer* informer, const char* title, bool withTitleBar,
                int32_t leftWidth, int32_t barWidth);

  GTreeView* getTreeView() const { return treeView; }
  GFolderView* getFolderView() const { return folderView; }
  GFolderTitleView* getTitleView() const { return titleView; }
  USeparatorView* getSplitter() const { return splitter; }

 private:
  // All owned through the view tree.
  GTreeView* treeView = nullptr;
  GFolderView* folderView = nullptr;
  GFolderTitleView* titleView = nullptr;
  USeparatorView* splitter = nullptr;
};
