/*
 * Wires a folder tree, a list, an optional title bar and a splitter into one view, all inside the
 * constructor. Construction order follows the wiring: the list takes the tree, the title bar takes
 * the list's viewer, and the splitter takes both finished halves. From then on the title bar
 * follows the list by itself.
 */
#include "framework/editing/GExplorerView.h"

#include "framework/core/CmObject.h"
#include "framework/editing/GFolderViewer.h"
#include "framework/editing/GTreeView.h"
#include "framework/ui/widgets/UColumnList.h"
#include "framework/ui/widgets/USeparatorView.h"

GExplorerView::GExplorerView(const URectCoords& frame, GTreeInformer* informer, const char* title, bool withTitleBar,
                             int32_t leftWidth, int32_t barWidth)
    : UView(frame) {
  const int32_t width = frame.right - frame.left;
  const int32_t height = frame.bottom - frame.top;
  // A leftWidth of 120 in a 400 wide frame gives halves of 120 and 280; 0 gives 200 and 200. With
  // an odd width such as 401 both become 200, while the list side, whose frame runs from left to
  // width, starts out 201 wide; the setFrame calls at the end even that out.
  const int32_t left = leftWidth > 0 ? leftWidth : width / 2;
  const int32_t right = leftWidth > 0 ? width - left : width / 2;
  const bool titled = title != nullptr;

  // A folder tree without leaves, with a header of the title when there is one.
  treeView = new GTreeView(URectCoords{0, 0, left, height}, informer, titled ? 5 : 1, 19, barWidth);
  if (titled) {
    CmRef<UColumnList> columns(new UColumnList(3));
    columns->addColumn(50, title);
    treeView->setColumns(columns.get());
  }
  addSubview(treeView);

  auto* listSide = new UView(URectCoords{left, 0, width, height});
  if (withTitleBar) {
    folderView = new GFolderView(URectCoords{0, 20, right, height}, treeView, titled ? 27 : 19, barWidth);
    titleView = new GFolderTitleView(URectCoords{0, 0, right, 20}, folderView->getFolderViewer());
    titleView->setAttachment(kAttachLeft | kAttachTop | kAttachRight);
  } else {
    folderView = new GFolderView(URectCoords{0, 0, right, height}, treeView, titled ? 25 : 17, barWidth);
  }
  folderView->setAttachment(kAttachAll);
  listSide->addSubview(folderView);
  if (titleView) listSide->addSubview(titleView);
  addSubview(listSide);

  // The bar takes its two pixels from the halves where they meet; the list then fills its side.
  splitter = new USeparatorView(treeView, listSide, USeparatorView::kSimple, nullptr);
  addSubview(splitter);
  const URect& list = folderView->getFrame();
  folderView->setFrame(URectCoords{0, list.top, listSide->getFrame().width(), list.bottom}, false);
  if (titleView) {
    const URect& bar = titleView->getFrame();
    titleView->setFrame(URectCoords{bar.left, bar.top, listSide->getFrame().width() - 1, bar.bottom}, false);
  }
}
