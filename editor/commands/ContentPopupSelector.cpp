/*
 * Runs a popup tree from which the user picks one content node. build() makes the filter, root,
 * controller and window and opens it; track() then pumps messages until the window is finished. A
 * press travels from the window to the selector, which either stores the node and closes the
 * window, ending that loop, or passes the press to the tree. The selector keeps its own window
 * reference, so the window can still be asked whether it is finished after closing has dropped the
 * creation's reference.
 */
#include "editor/commands/ContentPopupSelector.h"

#include <utility>

#include "editor/EditorContent.h"
#include "framework/editing/GTree.h"
#include "framework/editing/GTreeEntry.h"
#include "framework/editing/GTreeInformer.h"
#include "framework/editing/GTreeView.h"
#include "framework/editing/GTreeViewer.h"
#include "framework/runtime/FDependencies.h"
#include "framework/ui/views/tree/ITemplateFactory.h"
#include "framework/ui/views/tree/UKeyCode.h"
#include "framework/ui/views/values/FValueTable.h"
#include "framework/ui/windows/UPopupWindow.h"
#include "framework/ui/windows/UWindowHold.h"
#include "framework/ui/windows/desktop/UDesktop.h"
#include "framework/ui/windows/controller/UController.h"

// The popup's window: its presses go to the selector first; Esc and a lost activation close it.
class ContentPopupSelector::Window : public UPopupWindow {
 public:
  Window(ContentPopupSelector& owner, const URectCoords& frame) : UPopupWindow(frame, 0, nullptr), owner(&owner) {
    setWantsFocus(true);
  }
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  // It answers to its selector: a copy would have none.
  CmObject* clone() const override { return nullptr; }

  bool mouseDown(const UPointCoords& where) override {
    if (owner && owner->press(where)) return true;
    return UPopupWindow::mouseDown(where);
  }
  bool keyDown(const UKeyCode& key) override {
    if (key.virtualKey == UKeyCode::kEsc) {
      close();
      return true;
    }
    return UPopupWindow::keyDown(key);
  }
  void deactivate() override { close(); }
  // Closing lets go of the creation's reference: once only.
  void close() override {
    // The flag is set before the base class closes, so a deactivate() that arrives during or after
    // closing finds it true and does nothing.
    if (std::exchange(finished, true)) return;
    UPopupWindow::close();
  }
  bool isFinished() const { return finished; }
  void forgetOwner() { owner = nullptr; }

 private:
  ContentPopupSelector* owner;
  bool finished = false;
};

namespace {

// One listener is shared by all selectors; it is created empty on first use and replaced by
// setBuiltListener().
ContentPopupSelector::BuiltListener& builtListener() {
  static ContentPopupSelector::BuiltListener listener;
  return listener;
}

// Depth first, starting with the view itself; the first tree found wins.
GTreeView* treeViewIn(UView* view) {
  if (!view) return nullptr;
  if (auto* tree = dynamic_cast<GTreeView*>(view)) return tree;
  for (UView* sub : view->getSubviews())
    if (GTreeView* found = treeViewIn(sub)) return found;
  return nullptr;
}

}  // namespace

ContentPopupSelector::ContentPopupSelector(EditorContent& content) : content(content) {}

void ContentPopupSelector::setBuiltListener(BuiltListener listener) { builtListener() = std::move(listener); }

// The window is told to forget its owner before anything else, since another holder's reference
// could keep it alive longer than the selector. The open flag is still set here only when track()
// did not get to clear it, and picked is null once track() has handed the node over.
ContentPopupSelector::~ContentPopupSelector() {
  if (window) {
    window->forgetOwner();
    window->close();
    window->release();
  }
  if (popupOpen) content.setContentPopupOpen(false);
  cmRelease(picked);
  cmRelease(controller);
  cmRelease(filter);
  cmRelease(root);
}

UWindow* ContentPopupSelector::getWindow() const { return window; }

// A failure after the controller was made leaves it set, so a second call fails too; the
// destructor releases what was created.
bool ContentPopupSelector::build(const UPointCoords& screenPoint, const Key* filterKey, const Key* preferred) {
  if (controller) return false;  // once per selector
  if (FDependencies::instance) FDependencies::instance->flushDeferredChanges();
  filter = content.createContentFilter();
  root = content.createContentRoot();
  controller = content.createContentController(root, filter);
  auto* face = dynamic_cast<FControllerInterface*>(controller);
  if (filterKey && filter) content.setContentFilterKey(filter, filterKey->category, filterKey->subCategory);
  ITemplateFactory* factory = ITemplateFactory::get();
  UView* view = face && factory ? factory->createTemplateView(kTemplate, face, nullptr) : nullptr;
  if (!view) return false;
  treeView = treeViewIn(view);
  if (!treeView || !treeView->getTreeViewer()) {
    // No window has taken the view over yet, so it is released here, and treeView, which may point
    // into it, is cleared with it.
    view->release();
    treeView = nullptr;
    return false;
  }
  // The right edge is worked out from the left one so that an odd width survives the halving: 201
  // at x 500 gives 400 to 601.
  const int32_t width = view->getFrame().width();
  const int32_t height = view->getFrame().height();
  // Below the point, centred on it, and kept on the monitor that holds the point (a button near
  // the screen's edge would hide half the list).
  URectCoords place{screenPoint.x - width / 2, screenPoint.y, screenPoint.x - width / 2 + width, screenPoint.y + height};
  if (UDesktop* desktop = UDesktop::getDesktop()) desktop->moveRectOntoMonitor(screenPoint, place, kMonitorMargin);
  view->setFrame(URectCoords{0, 0, width, height}, false);
  window = new Window(*this, URectCoords{0, 0, width, height});
  window->addRef();  // ours, beside the creation's that the close lets go
  window->setPosition(UPointCoords{place.left, place.top});
  window->addSubview(view);  // takes it over
  content.setContentPopupOpen(true);
  popupOpen = true;
  GTreeViewer* viewer = treeView->getTreeViewer();
  if (GTree* tree = viewer->getTree()) tree->setExpanded(tree->getRoot(), true);
  preselect(preferred);
  viewer->updateContentSize(false, true);
  window->open();
  // The listener may already click an entry. The window is then finished before track() starts,
  // whose loop ends at its first test and still returns the pick.
  if (builtListener()) builtListener()(*this);
  return true;
}

void ContentPopupSelector::preselect(const Key* preferred) {
  GTreeViewer* viewer = treeView ? treeView->getTreeViewer() : nullptr;
  GTree* tree = viewer ? viewer->getTree() : nullptr;
  GTreeInformer* informer = viewer ? viewer->getInformer() : nullptr;
  if (!tree || !tree->getRoot()) return;
  // Category 3 with sub-category 2 becomes 3 * 65536 + 2 = 196610, the form compared with
  // getNodeCategory() below. The 64-bit factor keeps a large category from overflowing.
  const int64_t wanted = preferred ? int64_t{preferred->category} * 65536 + preferred->subCategory : -1;
  GTreeEntry* first = nullptr;
  GTreeEntry* match = nullptr;
  // Only the root's direct entries are considered. Those the informer rejects or whose code is
  // negative are passed over, and the first one left is the fallback when nothing matches.
  for (GTreeEntry* entry = tree->getRoot()->getFirstSubEntry(); entry && !match; entry = entry->getNextSibling()) {
    if (informer && !informer->acceptEntry(entry)) continue;
    const int64_t code = content.getNodeCategory(entry->getDataObject());
    if (code < 0) continue;
    if (!first) first = entry;
    if (preferred && code == wanted) match = entry;
  }
  if (GTreeEntry* chosen = match ? match : first) viewer->setFocusEntry(chosen, false, true);
}

// Archive roots and command nodes pick even when they have sub-entries; any other browser node
// picks only when it has none.
bool ContentPopupSelector::picks(GTreeEntry* entry) const {
  GTreeViewer* viewer = treeView ? treeView->getTreeViewer() : nullptr;
  GTree* tree = viewer ? viewer->getTree() : nullptr;
  CmObject* node = entry ? entry->getDataObject() : nullptr;
  if (!tree || !node || !node->isKindOf("BrowserNode")) return false;
  return node->isKindOf("ArchiveRoot") || node->isKindOf("CommandNode") || !tree->hasSubEntries(entry, false);
}

// True for any press that hits an entry, picked or not, which keeps the window from handling it a
// second time; false lets the window's base class take it.
bool ContentPopupSelector::press(const UPointCoords& inWindow) {
  GTreeViewer* viewer = treeView ? treeView->getTreeViewer() : nullptr;
  if (!viewer || !window) return false;
  UPointCoords local = inWindow;
  treeView->windowToLocal(local);
  GTreeEntry* entry = nullptr;
  int32_t index = -1;
  if (!treeView->entryAtPoint(local, entry, index) || !entry) return false;
  if (picks(entry)) {
    viewer->setFocusEntry(entry, false, false);
    cmRelease(picked);
    // The reference keeps the node alive once the tree is gone; track() passes it on to its
    // caller.
    picked = entry->getDataObject();
    picked->addRef();
    window->close();
    return true;
  }
  // The tree takes the click (its expander box opens and closes); a click elsewhere on a closed
  // category opens it too.
  const bool wasExpanded = entry->isExpanded();
  // The call names the base class because Window::mouseDown() would come straight back to press()
  // and recurse without end.
  window->UPopupWindow::mouseDown(inWindow);
  // Toggling only an entry that was closed and still is avoids undoing what the tree just did: one
  // its expander box opened stays open, one it closed stays closed.
  if (!wasExpanded && !entry->isExpanded() && viewer->getTree()) {
    viewer->setFocusEntry(entry, false, false);
    viewer->toggleExpansion();
    viewer->updateContentSize(false, true);
  }
  return true;
}

// Wait cursor and mouse tracking suspension are lifted for the loop and put back afterwards. The
// loop also ends when the hold is no longer alive or processMessage() returns false, and a window
// still unfinished is then closed.
CmObject* ContentPopupSelector::track() {
  UController* c = UController::instance;
  if (!window || !c) return nullptr;
  const bool waiting = c->isWaitCursor();
  if (waiting) c->setWaitCursor(false);
  {
    UWindowHold hold(window);
    c->setFocusView(window);
    const bool wasSuspended = c->suspendMouseTracking(false);
    while (!window->isFinished() && hold.alive() && c->processMessage()) {
    }
    if (wasSuspended) c->suspendMouseTracking(true);
    if (!window->isFinished()) window->close();
  }
  if (waiting) c->setWaitCursor(true);
  content.setContentPopupOpen(false);
  popupOpen = false;
  if (!picked) return nullptr;
  c->processPendingMessages();
  // Ownership moves to the caller; the member becomes null, so the destructor does not release the
  // node as well.
  return std::exchange(picked, nullptr);
}

bool ContentPopupSelector::entryPoint(GTreeEntry* entry, UPointCoords& screen) const {
  GTreeViewer* viewer = treeView ? treeView->getTreeViewer() : nullptr;
  if (!viewer || !entry) return false;
  TreeRow row;
  row.entry = entry;
  if (!viewer->locateRow(row)) return false;
  // The point lies 8 pixels right of the icon and half a row down, in the viewer's coordinates
  // until localToScreen() converts it.
  screen = UPointCoords{viewer->entryLeft(row.depth) + viewer->iconWidthOf(entry) + 8,
                        viewer->rowTop(row.index) + GTreeViewerBase::kRowHeight / 2};
  viewer->localToScreen(screen);
  return true;
}
