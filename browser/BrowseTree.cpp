/*
 * Keeps the state of one browse tree while another is shown, and finds the user's place again
 * later. The root's entries are moved out of the GTree into this object and back, so they need not
 * be built anew. The place is a path of entry titles plus pixel offsets: capture reads it from the
 * views, store and load carry it through the settings, and restore walks the titles down from the
 * root. What the root lists depends on the index and on nodes handed in.
 */
#include "browser/BrowseTree.h"

#include <cstdio>
#include <new>

#include "browser/ArchiveNodes.h"
#include "browser/FileSystemNodes.h"
#include "browser/ZudeVivizoNodes.h"
#include "framework/editing/GFolderViewer.h"
#include "framework/editing/GTree.h"
#include "framework/editing/GTreeEntry.h"
#include "framework/editing/GTreeView.h"
#include "framework/editing/GTreeViewer.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/runtime/FNFileSystem.h"
#include "framework/runtime/FNPath.h"

namespace {

constexpr const char* kContentListName = "Content";
// The volume kinds the file browser lists as drives.
constexpr int32_t kDriveKinds = FNFileSystem::kFixed | FNFileSystem::kRemovable | FNFileSystem::kOptical |
                                FNFileSystem::kRam | FNFileSystem::kNetwork;

// With text the format takes a string and then a number, without it the number alone, so the two
// must match: "%s %d" with "Tree" and 2 gives "Tree 2".
std::string formatted(const char* format, const char* text, int32_t number) {
  char buffer[256];
  if (text)
    std::snprintf(buffer, sizeof buffer, format, text, number);
  else
    std::snprintf(buffer, sizeof buffer, format, number);
  return buffer;
}

int32_t readInt(const char* group, const char* name, int32_t fallback) {
  int32_t value = fallback;
  if (FDefaultPool* pool = FDefaultPool::instance()) pool->queryInt(group, name, value);
  return value;
}

std::string readText(const char* group, const char* name) {
  FDefaultPool* pool = FDefaultPool::instance();
  const char* text = pool ? pool->getString(group, name) : nullptr;
  return text ? text : "";
}

// The scroll view around a viewer, and the viewer's offset in it (positive).
UScrollView* scrollerOf(GTreeViewerBase* viewer) {
  for (UView* up = viewer ? viewer->getParent() : nullptr; up; up = up->getParent())
    if (auto* scroller = dynamic_cast<UScrollView*>(up)) return scroller;
  return nullptr;
}

void scrollTo(GTreeViewerBase* viewer, int32_t h, int32_t v) {
  UScrollView* scroller = scrollerOf(viewer);
  if (!scroller) return;
  // The stored values are pixels; the view scrolls by columns and lines.
  scroller->setHorizontalPosition(GTreeViewerBase::kIndent > 0 ? h / GTreeViewerBase::kIndent : 0);
  scroller->setVerticalPosition(GTreeViewerBase::kRowHeight > 0 ? v / GTreeViewerBase::kRowHeight : 0);
}

// Looks at direct sub-entries and takes the first exact match, case included; a null parent gives
// null.
GTreeEntry* subEntryTitled(GTree& tree, GTreeEntry* parent, const std::string& title) {
  for (GTreeEntry* sub = parent ? parent->getFirstSubEntry() : nullptr; sub; sub = sub->getNextSibling())
    if (title == tree.getEntryName(sub)) return sub;
  return nullptr;
}

}  // namespace

BrowseTree::BrowseTree(int32_t index, const char* settingsName)
    : index(index), group(formatted("%s %d", settingsName ? settingsName : "", index)) {
  // The higher limit is tested first, because an auto-browse index would pass the other test too.
  // Index 2 gives "File Browser 2" and index 5 gives "Auto Browse 2"; index 0 keeps both flags off
  // and the title empty.
  if (index >= kFirstAutoTree) {
    content = true;
    title = formatted("Auto Browse %d", nullptr, index - 3);
  } else if (index >= kFirstFileTree) {
    drives = true;
    content = true;
    title = formatted("File Browser %d", nullptr, index);
  }
}

BrowseTree::~BrowseTree() {
  releaseEntries();
  releaseRootNodes();
}

void BrowseTree::releaseEntries() {
  for (GTreeEntry* entry : storedEntries) cmRelease(entry);
  storedEntries.clear();
}

void BrowseTree::releaseRootNodes() {
  for (BrowserNode* node : rootNodes) cmRelease(node);
  rootNodes.clear();
}

void BrowseTree::load() {
  const char* g = group.c_str();
  browsePath = readText(g, "browsePath");
  folderEntry = readText(g, "folderEntry");
  treeScrollH = readInt(g, "treeScrollH", 0);
  treeScrollV = readInt(g, "treeScrollV", 0);
  folderScrollH = readInt(g, "folderScrollH", 0);
  folderScrollV = readInt(g, "folderScrollV", 0);
  sorted = readInt(g, "isSorted", 1) > 0;
}

void BrowseTree::store() const {
  FDefaultPool* pool = FDefaultPool::instance();
  if (!pool) return;
  const char* g = group.c_str();
  pool->setString(g, "browsePath", browsePath.c_str());
  pool->setString(g, "folderEntry", folderEntry.c_str());
  pool->setInt(g, "treeScrollH", treeScrollH);
  pool->setInt(g, "treeScrollV", treeScrollV);
  pool->setInt(g, "folderScrollH", folderScrollH);
  pool->setInt(g, "folderScrollV", folderScrollV);
  pool->setInt(g, "isSorted", sorted ? 1 : 0);
}

// The scroll offsets stay, but with an empty browse path restore leaves before it uses them.
void BrowseTree::reset() {
  releaseEntries();
  releaseRootNodes();
  browsePath.clear();
  folderEntry.clear();
  drives = false;
  content = false;
  listed = false;
}

void BrowseTree::addRootNode(BrowserNode* node) {
  if (!node) return;
  node->addRef();
  rootNodes.push_back(node);
}

void BrowseTree::listRoots(BrowserNode* parent, CmArray& list) {
  listed = true;
  // Drives are looked up afresh at each listing, and only while no nodes were handed in; otherwise
  // those nodes stand in for them.
  if (drives && rootNodes.empty()) {
    CmArray volumes;
    volumes.setOwnership(kCmOwned);
    FNFileSystem* files = FNFileSystem::instance();
    if (files) files->listVolumes(volumes, kDriveKinds);
    for (int32_t i = 0; i < volumes.count(); ++i)
      if (auto* path = dynamic_cast<FPath*>(volumes.at(i)))
        if (auto* node = new (std::nothrow) DriveNode(parent, path)) list.add(node);
  } else {
    for (BrowserNode* node : rootNodes) {
      // The list gets a reference of its own, so the tree can hand out the same nodes at the next
      // listing.
      node->addRef();
      node->setParent(parent);
      list.add(node);
    }
  }
  // An auto-browse tree shows what the index knows: the drives and folders a scan walked.
  if (isAutoBrowse()) listIndexChildren(parent, list);
  // The group name makes the list node keep its settings per tree; the name the user sees is set
  // afterwards.
  if (content)
    if (auto* node = new (std::nothrow) ArchiveListNode(parent, group.c_str())) {
      node->setName(kContentListName);
      list.add(node);
    }
}

void BrowseTree::takeEntries(GTree& tree, GTreeEntry* root) {
  (void)tree;
  releaseEntries();
  if (!root) return;
  while (GTreeEntry* sub = root->getFirstSubEntry()) {
    // The reference is taken before the removal, which could otherwise drop the last one. An entry
    // that cannot be removed would stay first and keep the loop running forever, hence the break.
    sub->addRef();
    if (!root->removeSubEntry(sub)) {
      sub->release();
      break;
    }
    storedEntries.push_back(sub);
  }
}

void BrowseTree::putBackEntries(GTree& tree, GTreeEntry* root) {
  if (!root) return;
  for (GTreeEntry* entry : storedEntries) {
    // The entry list takes over the reference kept here.
    if (!root->insertSubEntry(&tree, entry, -1)) entry->release();
  }
  // Cleared without releasing: each reference has gone to the root or was given back in the loop.
  storedEntries.clear();
}

void BrowseTree::addStoredEntry(GTreeEntry* entry) {
  if (!entry) return;
  entry->addRef();
  storedEntries.push_back(entry);
}

void BrowseTree::capture(GTree& tree, GTreeViewer* treeViewer, GFolderViewer* folderViewer) {
  if (treeViewer && treeViewer->getFocusEntry()) {
    std::string path;
    // Built from the focus upwards, each title put in front: Bass, then Sounds\Bass, then
    // C:\Sounds\Bass. The root's own title is left out, since restore starts below it.
    for (GTreeEntry* at = treeViewer->getFocusEntry(); at && at != tree.getRoot(); at = at->getParentEntry())
      path = std::string(tree.getEntryName(at)) + (path.empty() ? "" : std::string(1, kPathSeparator) + path);
    browsePath = path;
    // A scrolled view has a negative origin, so a left of -40 is stored as 40.
    treeScrollH = -treeViewer->getFrame().left;
    treeScrollV = -treeViewer->getFrame().top;
  }
  if (folderViewer) {
    GTreeEntry* focus = folderViewer->getFocusEntry();
    folderEntry = focus ? tree.getEntryName(focus) : "";
    folderScrollH = -folderViewer->getFrame().left;
    folderScrollV = -folderViewer->getFrame().top;
  }
}

void BrowseTree::restore(GTree& tree, GTreeViewer* treeViewer, GFolderViewer* folderViewer) {
  if (!treeViewer || browsePath.empty()) return;
  GTreeEntry* at = tree.getRoot();
  size_t start = 0;
  // The limit includes the size itself, so a path ending in a separator gives one last empty
  // title; substr accepts that position.
  while (at && start <= browsePath.size()) {
    const size_t end = browsePath.find(kPathSeparator, start);
    const std::string title = browsePath.substr(start, end == std::string::npos ? std::string::npos : end - start);
    tree.loadSubEntries(at);
    at = subEntryTitled(tree, at, title);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  if (!at) return;
  // Opens the entries above the focus, not the focused one itself.
  for (GTreeEntry* up = at->getParentEntry(); up; up = up->getParentEntry()) tree.setExpanded(up, true);
  treeViewer->setFocusEntry(at, false, false);
  scrollTo(treeViewer, treeScrollH, treeScrollV);
  if (!folderViewer || folderEntry.empty()) return;
  tree.loadSubEntries(at);
  if (GTreeEntry* inFolder = subEntryTitled(tree, at, folderEntry)) {
    folderViewer->setFocusEntry(inFolder, false, false);
    scrollTo(folderViewer, folderScrollH, folderScrollV);
  }
}
