// The scroll views that hold the tree viewers: GTreeViewBase is a scroll view for one viewer with
// an optional column header; GTreeView holds a GTreeViewer, GFolderView the GFolderViewer that
// lists the folder a tree view's viewer has open. The skin's "tree" views take their options from
// style words (treeOptionsFromStyle). User-interface thread only.
#pragma once

#include <cstdint>

#include "framework/ui/views/tree/UScrollView.h"

class GEditController;
class GFolderViewer;
class GTreeEntry;
class GTreeInformer;
class GTreeViewer;
class GTreeViewerBase;
class UColumnList;
class UViewElement;

class GTreeViewBase : public UScrollView {
  CM_CLASS_NAME_OPERATIONS(GTreeViewBase, UScrollView)

 public:
  // The content view's place; a header is as high as the bar width.
  GTreeViewBase(const URectCoords& frame, int32_t scrollFlags, int32_t barWidth);

  // The content view, or null before there is one.
  GTreeViewerBase* getViewer() const;
  // With on: the viewer gets a column list when it has none and a column header shows it (only
  // where the scroll flags allow a header).
  void setHeader(bool on);
  // The header (when any) and the viewer show the list.
  void setColumns(UColumnList* list);
  // A point of this view; false when it lies outside the content.
  bool entryAtPoint(const UPointCoords& where, GTreeEntry*& entry, int32_t& index) const;

  bool sizeChanged(const URectCoords& oldBounds) override;

 protected:
  int32_t barWidth;
};

class GTreeView : public GTreeViewBase {
  CM_CLASS_NAME_OPERATIONS(GTreeView, GTreeViewBase)

 public:
  // The viewer's options (GTreeViewer); 4 gives the view a column header, 0x4000 (transparent)
  // redraws on every scroll.
  GTreeView(const URectCoords& frame, GTreeInformer* informer, uint32_t options, int32_t scrollFlags, int32_t barWidth);
  GTreeView(const GTreeView&) = delete;
  GTreeView& operator=(const GTreeView&) = delete;
  ~GTreeView() override;

  GTreeViewer* getTreeViewer() const;
  // A skin's "tree" view as a controller makes it: the element's rectangle, the options of its
  // style words, both scroll bars in a two-pixel frame, a 16-pixel header, and an edit controller
  // of its own whose one unit holds the viewer, so that the tree's edits have their own undo.
  static GTreeView* fromElement(const UViewElement& element, GTreeInformer* informer);
  // The view's own edit controller, or null.
  GEditController* getEditController() const { return editing; }

 private:
  GEditController* editing = nullptr;  // one reference
};

class GFolderView : public GTreeViewBase {
  CM_CLASS_NAME_OPERATIONS(GFolderView, GTreeViewBase)

 public:
  // Lists the folder that the tree viewer has open.
  GFolderView(const URectCoords& frame, GTreeViewer* treeViewer, int32_t scrollFlags, int32_t barWidth);
  GFolderView(const URectCoords& frame, GTreeView* treeView, int32_t scrollFlags, int32_t barWidth);

  GFolderViewer* getFolderViewer() const;
};

// The options a skin's "tree" view takes from the words of its "style" text (found anywhere in
// it): type-ahead and several selected rows always, "transparent", "hideLeaves", "hideRoot",
// "multiSelect" and "rubberSelect" on request.
uint32_t treeOptionsFromStyle(const char* style);
