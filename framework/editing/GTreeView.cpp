/*
 * Builds the scroll views around the tree and folder viewers and connects them with their column
 * headers. Each concrete view creates its viewer as the content view in its constructor, and the
 * shared base finds it again by casting the content view, so a header can only be added after
 * that. Header and viewer work on one column list. For skin elements, fromElement turns style
 * words into options, makes the view and gives it an edit controller of its own.
 */
#include "framework/editing/GTreeView.h"

#include <cstring>

#include "framework/editing/GEditController.h"
#include "framework/editing/GFolderViewer.h"
#include "framework/editing/GTreeViewer.h"
#include "framework/ui/views/tree/UViewElement.h"
#include "framework/ui/widgets/UColumnList.h"
#include "framework/ui/widgets/UColumnView.h"

// --- GTreeViewBase ---------------------------------------------------------------------------------

GTreeViewBase::GTreeViewBase(const URectCoords& frame, int32_t scrollFlags, int32_t width)
    : UScrollView(frame, scrollFlags | kContentCovers, nullptr, width), barWidth(width) {}

GTreeViewerBase* GTreeViewBase::getViewer() const { return dynamic_cast<GTreeViewerBase*>(getContentView()); }

void GTreeViewBase::setHeader(bool on) {
  GTreeViewerBase* viewer = getViewer();
  // Passing false changes nothing, so a header once set stays.
  if (!on || !viewer || !(getScrollFlags() & kHeader)) return;
  if (!viewer->getColumns()) {
    CmRef<UColumnList> list(new UColumnList(3));
    viewer->setColumns(list.get());
  }
  addScrollFlags(kHeaderFollows);
  // The list is read back from the viewer, so the header shows the same columns whether they were
  // there before or have just been made.
  setHeaderView(new UColumnView(URectCoords{0, 0, getWidth(), barWidth}, viewer->getColumns(), viewer));
}

void GTreeViewBase::setColumns(UColumnList* list) {
  // A header view of another kind fails the cast and is left alone.
  if (auto* header = dynamic_cast<UColumnView*>(getHeaderView())) header->setColumnList(list);
  if (GTreeViewerBase* viewer = getViewer()) viewer->setColumns(list);
}

bool GTreeViewBase::entryAtPoint(const UPointCoords& where, GTreeEntry*& entry, int32_t& index) const {
  // Set before any test, so a point outside the content leaves null and -1.
  entry = nullptr;
  index = -1;
  GTreeViewerBase* viewer = getViewer();
  if (!viewer || !isPointInContent(where)) return false;
  UPointCoords p = where;
  // The order matters: the first call goes from this view to the client, the second from the
  // client to the viewer.
  getClient()->parentToLocal(p);
  viewer->parentToLocal(p);
  return viewer->entryAtPoint(p, entry, index);
}

bool GTreeViewBase::sizeChanged(const URectCoords& oldBounds) {
  const bool result = UScrollView::sizeChanged(oldBounds);
  // Comes after the base class has handled the new size. The second argument reports a changed
  // height only: going from 200 to 300 high passes true, a change of width alone false.
  if (GTreeViewerBase* viewer = getViewer(); viewer && isAttached())
    viewer->updateContentSize(false, oldBounds.bottom - oldBounds.top != getHeight());
  return result;
}

// --- GTreeView -------------------------------------------------------------------------------------

namespace {

// Runs before the base class is constructed, so that kHeader is already among the scroll flags
// when setHeader tests for it.
int32_t treeScrollFlags(uint32_t options, int32_t scrollFlags) {
  if (options & 0x4) scrollFlags |= UScrollView::kHeader;
  if (options & GTreeViewerBase::kTransparent) scrollFlags |= UScrollView::kRedrawOnScroll;
  return scrollFlags;
}

}  // namespace

GTreeView::GTreeView(const URectCoords& frame, GTreeInformer* informer, uint32_t options, int32_t scrollFlags,
                     int32_t width)
    : GTreeViewBase(frame, treeScrollFlags(options, scrollFlags), width) {
  // The viewer's rectangle starts at its own origin: a frame of 10, 20, 210, 320 gives 0, 0, 200,
  // 300. It must be in place before setHeader, which gives up without a viewer.
  setContentView(new GTreeViewer(URectCoords{0, 0, frame.right - frame.left, frame.bottom - frame.top}, informer, options));
  if (options & 0x4) setHeader(true);
}

// The controller is null unless fromElement made the view.
GTreeView::~GTreeView() { cmRelease(editing); }

GTreeViewer* GTreeView::getTreeViewer() const { return dynamic_cast<GTreeViewer*>(getContentView()); }

GTreeView* GTreeView::fromElement(const UViewElement& element, GTreeInformer* informer) {
  auto* view = new GTreeView(element.getRect(), informer, treeOptionsFromStyle(element.getAttribute("style")),
                             kHorizontalBar | kVerticalBar | kTwoPixelFrame, 16);
  if (GTreeViewer* viewer = view->getTreeViewer()) {
    // The view keeps the new controller's first reference and gives it back in the destructor.
    view->editing = new GEditController;
    auto* unit = new GEditUnitController;
    view->editing->addUnit(unit);  // takes the reference
    unit->addView(viewer);
  }
  return view;
}

// --- GFolderView -----------------------------------------------------------------------------------

GFolderView::GFolderView(const URectCoords& frame, GTreeViewer* treeViewer, int32_t scrollFlags, int32_t width)
    : GTreeViewBase(frame, scrollFlags, width) {
  setContentView(new GFolderViewer(URectCoords{0, 0, frame.right - frame.left, frame.bottom - frame.top}, treeViewer));
  // Goes by the scroll flag, where GTreeView goes by option 4.
  setHeader((scrollFlags & kHeader) != 0);
}

GFolderView::GFolderView(const URectCoords& frame, GTreeView* treeView, int32_t scrollFlags, int32_t width)
    : GFolderView(frame, treeView ? treeView->getTreeViewer() : nullptr, scrollFlags, width) {}

GFolderViewer* GFolderView::getFolderViewer() const { return dynamic_cast<GFolderViewer*>(getContentView()); }

// --- Style words -----------------------------------------------------------------------------------

uint32_t treeOptionsFromStyle(const char* style) {
  struct Word {
    const char* text;
    uint32_t option;
  };
  static constexpr Word kWords[] = {{"transparent", GTreeViewerBase::kTransparent},
                                    {"hideLeaves", 0x1},
                                    {"hideRoot", GTreeViewerBase::kHideRoot},
                                    {"multiSelect", GTreeViewerBase::kMultiSelect},
                                    {"rubberSelect", GTreeViewerBase::kRubberSelect}};
  uint32_t options = GTreeViewerBase::kTypeAhead | GTreeViewerBase::kMultiSelect;
  if (!style) return options;
  // Words may stand in any order and with any separators, and they can only add options:
  // "hideRoot,hideLeaves" gives the starting options plus kHideRoot and 0x1. The search is
  // case-sensitive.
  for (const Word& word : kWords)
    if (std::strstr(style, word.text)) options |= word.option;
  return options;
}
