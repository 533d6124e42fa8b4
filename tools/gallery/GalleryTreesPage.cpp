// The "trees" page: a tree viewer over a small sound library (hidden root, dotted lines, expander
// boxes, folder icons, two columns with a separator, a selected row with the focus frame and a
// drop-target row), and beside it an explorer view with its title bar whose list shows the open
// folder of its own folder tree. Shown with a controller, the tree expands, collapses and selects
// with the mouse and the keys.
#include <cstdint>
#include <cstring>
#include <string>

#include "framework/editing/GExplorerView.h"
#include "framework/editing/GFolderViewer.h"
#include "framework/editing/GTree.h"
#include "framework/editing/GTreeEntry.h"
#include "framework/editing/GTreeInformer.h"
#include "framework/editing/GTreeView.h"
#include "framework/ui/graphics/UControllerFacade.h"
#include "framework/ui/graphics/UDrawPort.h"
#include "framework/ui/widgets/UColumnList.h"
#include "framework/ui/windows/UWindow.h"
#include "tools/gallery/GalleryPages.h"

namespace gallery {
namespace {

constexpr int32_t kTreesWidth = 640, kTreesHeight = 300;

// Names the entries by their own names; a second column gives the sizes of the samples.
class LibraryInformer final : public GTreeInformer {
 public:
  LibraryInformer(GTree* tree, bool withColumns) : GTreeInformer(tree, 0), withColumns(withColumns) {
    GTreeStyle& style = getStyle();
    style.selectionBackground = UColor(0x3A64B4u);
    style.selectionColor = UColor(0xFFFFFFu);
    style.focusColor = UColor(0xD02828u);
    style.dragColor = UColor(0xF0C850u);
    style.color5 = UColor(0xF2D16Bu);
  }
  bool setupColumns(CmObject*, UColumnList* list, int32_t) override {
    if (!withColumns || list->getColumnCount() > 0) return false;
    list->addColumn(190, "Name", 60);
    list->addColumn(70, "Size")->setNumber(1);
    return true;
  }
  bool drawCell(GTreeEntry* entry, UDrawPort& port, const URectCoords& cell, int32_t column, int32_t) override {
    if (column != 1 || entry->mayHaveSubEntries()) return false;
    const char* name = getTree()->getEntryName(entry);
    const std::string size = std::to_string(static_cast<int32_t>(std::strlen(name ? name : "")) * 7 % 40 + 2) + " MB";
    port.setFont(getStyle().getFont());
    port.drawTextInRect(size.c_str(), cell, 0x01, 4);
    return true;
  }

 private:
  bool withColumns;
};

// Where no controller runs (a page rendered straight into a window of the layer), this one says
// which view has the keyboard focus, so the focus frame is drawn as a controller would have it.
class PageFocus final : public UControllerFacade {
 public:
  const char* getModuleFolder() override { return "/"; }
  UView* getFocusView() override { return focus; }
  void setFocusView(UView* view) override { focus = view; }
  void clearFocusView() override { focus = nullptr; }
  void viewRemoved(UView* view) override {
    if (view == focus) focus = nullptr;
  }

 private:
  UView* focus = nullptr;  // compared only
};

void focusWithoutController(UView& view) {
  static PageFocus pageFocus;
  if (!UControllerFacade::get()) UControllerFacade::install(&pageFocus);
  if (UControllerFacade::get() == &pageFocus) pageFocus.setFocusView(&view);
}

GTreeEntry* folder(GTree& tree, GTreeEntry* parent, const char* name) { return tree.addNamedEntry(parent, name, -1); }

GTreeEntry* sample(GTree& tree, GTreeEntry* parent, const char* name) {
  GTreeEntry* entry = tree.addNamedEntry(parent, name, -1);
  entry->setFlag(GTreeEntry::kMayHaveSubEntries, false);
  return entry;
}

void buildTreesPage(UView& page) {
  page.addSubview(new Backdrop(URectCoords{0, 0, kTreesWidth, kTreesHeight}, 0xD4D8DC, 0xD4D8DC));

  // The library: folders with samples, one of them two levels deep.
  CmRef<GTree> library(new GTree("Library", nullptr, 0));
  GTreeEntry* root = library->getRoot();
  GTreeEntry* keys = folder(*library, root, "Keys");
  sample(*library, keys, "Grand Piano");
  sample(*library, keys, "Upright");
  GTreeEntry* strings = folder(*library, root, "Strings");
  GTreeEntry* violins = folder(*library, strings, "Violins");
  sample(*library, violins, "Solo Violin");
  GTreeEntry* section = sample(*library, violins, "Section");
  sample(*library, strings, "Cello");
  GTreeEntry* drums = folder(*library, root, "Drums");
  sample(*library, drums, "Kit");
  folder(*library, root, "Choirs");
  sample(*library, root, "Click");
  CmRef<LibraryInformer> informer(new LibraryInformer(library.get(), true));
  // Hidden root, a header, column separators, several rows, type-ahead.
  auto* view = new GTreeView(URectCoords{10, 10, 300, 290}, informer.get(), 0x2 | 0x4 | 0x40 | 0x10 | 0x800, 19, 18);
  page.addSubview(view);
  GTreeViewer* viewer = view->getTreeViewer();
  library->setExpanded(keys, true);
  viewer->setFocusEntry(section, false, false);
  informer->setDropTarget(drums);
  viewer->updateContentSize(false, true);
  if (auto* window = dynamic_cast<UWindow*>(page.getWindow())) window->setFocusView(viewer);
  focusWithoutController(*viewer);

  // The explorer: a folder tree and the list of its open folder under a title bar.
  CmRef<GTree> samples(new GTree("Samples", nullptr, 0));
  GTreeEntry* top = samples->getRoot();
  GTreeEntry* loops = folder(*samples, top, "Loops");
  folder(*samples, loops, "Breaks");
  GTreeEntry* pads = folder(*samples, top, "Pads");
  folder(*samples, pads, "Warm");
  sample(*samples, pads, "Glass Pad");
  sample(*samples, pads, "Strings Pad");
  sample(*samples, pads, "Choir Pad");
  folder(*samples, top, "Voices");
  CmRef<LibraryInformer> explorerInformer(new LibraryInformer(samples.get(), false));
  auto* explorer = new GExplorerView(URectCoords{320, 10, 630, 290}, explorerInformer.get(), nullptr, true, 130, 18);
  page.addSubview(explorer);
  explorer->getTreeView()->getTreeViewer()->setFocusEntry(pads, false, false);
  GFolderViewer* list = explorer->getFolderView()->getFolderViewer();
  list->selectRowAt(2, true);
}

}  // namespace

const Page& treesPage() {
  static const Page page{"trees", kTreesWidth, kTreesHeight, [](UDrawDevice&) {}, &buildTreesPage, true};
  return page;
}

}  // namespace gallery
