#include "browser/BrowserController.h"

#include <strings.h>

#include <cstring>
#include <string>
#include <vector>

#include "browser/ArchiveNodes.h"
#include "browser/ProgramFileNodes.h"
#include "browser/ZudeVivizoDB.h"
#include "framework/core/CmArray.h"
#include "framework/core/FMessage.h"
#include "framework/editing/GTree.h"
#include "framework/editing/GTreeEntry.h"
#include "framework/editing/GTreeView.h"
#include "framework/editing/GTreeViewer.h"
#include "framework/app/GCommandManager.h"
#include "framework/editing/GFolderViewer.h"
#include "framework/ui/views/tree/UViewElement.h"

namespace {

// The index's code of a type: the bit of its extension's place among the browsable extensions.
int64_t indexTypeBit(const FFileType& type) {
  const std::vector<std::string>& extensions = ZudeVivizoDB::browsableExtensions();
  const char* own = type.getDosExtension();
  for (size_t i = 0; i < extensions.size(); ++i)
    if (own && strcasecmp(extensions[i].c_str(), own) == 0) return int64_t{1} << i;
  return 0;
}

BrowserNode* nodeOf(CmObject* object) {
  return object && object->isKindOf("BrowserNode") ? static_cast<BrowserNode*>(object) : nullptr;
}

bool isFolderNode(BrowserNode& node) {
  FPath* path = node.getPath();
  return path && path->isFolder();
}

}  // namespace

// ---- BrowserNodeFilter -------------------------------------------------------------------------

BrowserNodeFilter::BrowserNodeFilter() { state.owner = this; }

void BrowserNodeFilter::setTypeVisible(const FFileType& type, bool on) {
  for (auto it = types.begin(); it != types.end(); ++it) {
    if (!sameFileType(*it, type)) continue;
    if (!on) types.erase(it);
    state.typeBits = 0;
    for (const FFileType& visible : types) state.typeBits |= indexTypeBit(visible);
    return;
  }
  if (!on) return;
  types.push_back(type);
  state.typeBits |= indexTypeBit(type);
}

void BrowserNodeFilter::clearTypes() {
  types.clear();
  state.typeBits = 0;
}

bool BrowserNodeFilter::isTypeVisible(const FFileType& type) const {
  for (const FFileType& visible : types)
    if (sameFileType(visible, type)) return true;
  return false;
}

bool BrowserNodeFilter::passes(BrowserNode& node) const {
  FPath* path = node.getPath();
  if (!path || path->isFolder()) return true;
  return isTypeVisible(fileTypeOfPath(*path));
}

void BrowserNodeFilter::announceChange() {
  if (suspended) return;
  state.version += 2;
  changed(kFilterChanged);
}

// ---- ImportNodeFilter --------------------------------------------------------------------------

void ImportNodeFilter::setFilterCategory(int16_t category, int16_t subCategory) {
  state.category = category;
  state.subCategory = subCategory;
}

void ImportNodeFilter::setFilterSubcategory(int16_t subCategory) { state.subCategory = subCategory; }

bool ImportNodeFilter::passes(BrowserNode& node) const {
  FPath* path = node.getPath();
  const bool isFile = path && !path->isFolder();
  if (!isFile && !node.isKindOf("VstPatchProgramNode")) return true;
  if (isFile) {
    const FFileType type = fileTypeOfPath(*path);
    if (!isTypeVisible(type)) return false;
    if (sameFileType(type, browser_types::effectBank())) return true;
  }
  if (state.category < 0) return true;
  void* face = nullptr;
  if (node.queryInterface(IProgramCategory::kInterfaceId, &face) == S_OK && face) {
    auto* categorized = static_cast<IProgramCategory*>(face);
    ProgramCategoryRef pair;
    const bool known = categorized->getCategory(pair);
    categorized->release();
    return known && pair.category == state.category && (state.subCategory < 0 || pair.subCategory == state.subCategory);
  }
  if (node.isKindOf("ArchiveRoot"))
    return static_cast<ArchiveRoot&>(node).hasCategory(ProgramCategoryRef{state.category, state.subCategory});
  return false;
}

// ---- BrowserInformer ---------------------------------------------------------------------------

namespace {
// The tree's flags: entries own their nodes, and sub-entries are kept in order.
constexpr uint32_t kBrowserTreeFlags = GTree::kOwnsData | GTree::kSortedTree;

GTree* newBrowserTree(BrowserNode* root) {
  if (root) root->addRef();  // the root entry takes it over
  return new GTree("Browser", root, kBrowserTreeFlags);
}
}  // namespace

BrowserInformer::BrowserInformer(BrowserController* controller)
    : GTreeInformer(CmRef<GTree>(newBrowserTree(controller ? controller->getRoot() : nullptr)).get(), 0),
      controller(controller) {}

const char* BrowserInformer::getObjectName(CmObject* object) {
  BrowserNode* node = nodeOf(object);
  return node ? node->getName().text() : "";
}

bool BrowserInformer::hasChildObjects(CmObject* object, GTreeEntry* parent) {
  (void)parent;
  BrowserNode* node = nodeOf(object);
  return node && node->isContainer();
}

int32_t BrowserInformer::hasSubObjects(CmObject* object, bool foldersOnly) {
  (void)foldersOnly;
  BrowserNode* node = nodeOf(object);
  if (!node) return -1;
  return node->hasChildren() ? 1 : 0;
}

bool BrowserInformer::acceptEntry(GTreeEntry* entry) {
  BrowserNode* node = entry ? nodeOf(entry->getDataObject()) : nullptr;
  BrowserNodeFilter* filter = controller ? controller->getFilter() : nullptr;
  return !node || !filter || node->passesFilter(filter->getState());
}

bool BrowserInformer::getChildObjects(CmObject* object, CmContainer& list, int32_t& hint) {
  (void)hint;
  BrowserNode* node = nodeOf(object);
  if (!node) return false;
  CmArray children;
  children.setOwnership(kCmOwned);
  node->populateChildren(children);
  for (int32_t i = 0; i < children.count(); ++i) gtreeAddToContainer(list, children.at(i));
  if (children.count() == 0)
    node->setChildState(node->isContainer() ? 0 : BrowserNode::kLeaf);
  else
    node->setChildState(1);
  return true;
}

int32_t BrowserInformer::compareEntries(const GTreeEntry* a, const GTreeEntry* b) {
  BrowserNode* first = a ? nodeOf(a->getDataObject()) : nullptr;
  BrowserNode* second = b ? nodeOf(b->getDataObject()) : nullptr;
  if (!first || !second) return GTreeInformer::compareEntries(a, b);
  const bool firstFolder = isFolderNode(*first);
  if (firstFolder != isFolderNode(*second)) return firstFolder ? -1 : 1;
  return strcasecmp(first->getName().text(), second->getName().text());
}

// ---- BrowserController -------------------------------------------------------------------------

BrowserController::BrowserController(BrowserNodeFilter* nodeFilter, const char* settingsName)
    : filter(nodeFilter), settingsName(settingsName ? settingsName : "") {
  makeActive();
  if (!filter) return;
  filter->addRef();
  std::vector<FFileType> registered;
  collectNodeFileTypes(registered);
  for (const FFileType& type : registered) filter->setTypeVisible(type, true);
  filter->addDependent(this);
}

BrowserController::~BrowserController() {
  if (active == this) active = nullptr;
  cmRelease(folderView);
  cmRelease(treeView);
  cmRelease(informer);
  cmRelease(root);
  if (filter) {
    filter->removeDependent(this);
    filter->release();
  }
}

void BrowserController::setRoot(BrowserNode* node) {
  if (node == root) return;
  if (node) node->addRef();
  cmRelease(root);
  root = node;
}

BrowserInformer* BrowserController::getInformer() {
  if (!informer) informer = new BrowserInformer(this);
  return informer;
}

GTreeViewer* BrowserController::getTreeViewer() const { return treeView ? treeView->getTreeViewer() : nullptr; }

uint32_t BrowserController::treeFlagsOfStyle(const char* style) {
  const bool transparent = style && std::strstr(style, "transparent");
  uint32_t flags = transparent ? 92160 : 75776;
  struct Word {
    const char* text;
    uint32_t flag;
  };
  static constexpr Word kWords[] = {{"hideLeaves", 0x1}, {"hideRoot", 0x2}, {"multiSelect", 0x10}, {"rubberSelect", 0x200}};
  for (const Word& word : kWords)
    if (style && std::strstr(style, word.text)) flags |= word.flag;
  return flags;
}

UView* BrowserController::createView(CmObject* node, void* extra) {
  (void)extra;
  auto* element = dynamic_cast<UViewElement*>(node);
  if (!element || !element->getName() || std::strcmp(element->getName(), "tree") != 0 || treeView) return nullptr;
  treeView = new GTreeView(element->getRect(), getInformer(), treeFlagsOfStyle(element->getAttribute("style")),
                           UScrollView::kHorizontalBar | UScrollView::kVerticalBar | UScrollView::kTwoPixelFrame, 16);
  treeView->addRef();  // the skin's builder takes the first
  return treeView;
}

void BrowserController::sendToNodes(GTreeEntry* entry, FMessage& message) {
  if (!entry) return;
  if (CmObject* data = entry->getDataObject()) data->handleMessage(message);
  for (GTreeEntry* sub = entry->getFirstSubEntry(); sub; sub = sub->getNextSibling()) sendToNodes(sub, message);
}

void BrowserController::update(CmObject* changedObject, int32_t code) {
  if (changedObject != filter || !filter) {
    FController::update(changedObject, code);
    return;
  }
  GTree* tree = informer ? informer->getTree() : nullptr;
  if (!tree) return;
  FMessage message("nodeFilterChanged");
  sendToNodes(tree->getRoot(), message);
  tree->invalidateAll();
  informer->updateEntry(tree->getRoot(), true, false);
}

// ---- Node operations ---------------------------------------------------------------------------

GTree* BrowserController::getTree() const { return informer ? informer->getTree() : nullptr; }

GTreeEntry* BrowserController::findEntry(const BrowserNode* node) const {
  GTree* tree = getTree();
  return tree && node ? tree->findEntryForData(node) : nullptr;
}

void BrowserController::insertNode(BrowserNode* parent, BrowserNode* node, bool sorted) {
  GTree* tree = getTree();
  GTreeEntry* parentEntry = findEntry(parent);
  if (!tree || !node || !parentEntry || !parentEntry->isLoaded()) return;
  node->setParent(parent);
  node->addRef();  // the entry takes it over, and releases it when it cannot be linked
  // Listed entries keep their sub-entries sorted: -1 finds the node's place among them.
  GTreeEntry* added = parentEntry->addSubEntry(tree, nullptr, node, sorted ? -1 : parentEntry->countSubEntries());
  if (added) tree->changed(1);
}

bool BrowserController::removeNode(BrowserNode* node, bool deleteFirst) {
  GTree* tree = getTree();
  GTreeEntry* entry = findEntry(node);
  if (!tree || !entry || entry == tree->getRoot()) return false;
  node->addRef();
  CmRef<BrowserNode> keep(node);  // the entry's removal may release the last other reference
  if (deleteFirst) {
    ImportList pending, removed, remaining;
    pending.add(node);
    node->deleteNodes(pending, removed, remaining);
    if (removed.indexOf(node) < 0) return false;
  }
  GTreeEntry* parentEntry = entry->getParentEntry();
  if (GTreeViewer* viewer = getTreeViewer(); viewer && viewer->getFocusEntry() == entry)
    viewer->setFocusEntry(parentEntry, false, false);
  // The viewers drop the entry from their selections when the tree tells them; it must still
  // exist then.
  entry->addRef();
  CmRef<GTreeEntry> held(entry);
  if (!tree->removeEntry(entry)) return false;
  parentEntry->invalidate();
  tree->changed(1);
  return true;
}

namespace {
// The expanded entries below an entry, each as the names from there down to it, parents first.
void collectExpanded(const GTree& tree, const GTreeEntry* entry, std::vector<std::string>& names,
                     std::vector<std::vector<std::string>>& out) {
  for (GTreeEntry* sub = entry->getFirstSubEntry(); sub; sub = sub->getNextSibling()) {
    if (!sub->isExpanded()) continue;
    const char* name = tree.getEntryName(sub);
    names.emplace_back(name ? name : "");
    out.push_back(names);
    collectExpanded(tree, sub, names, out);
    names.pop_back();
  }
}

GTreeEntry* subEntryNamed(const GTree& tree, const GTreeEntry* entry, const std::string& name) {
  for (GTreeEntry* sub = entry->getFirstSubEntry(); sub; sub = sub->getNextSibling()) {
    const char* own = tree.getEntryName(sub);
    if (own && name == own) return sub;
  }
  return nullptr;
}
}  // namespace

void BrowserController::reloadKeepingExpansion(GTreeEntry* entry) {
  GTree* tree = getTree();
  if (!tree || !entry) return;
  std::vector<std::string> names;
  std::vector<std::vector<std::string>> expanded;
  collectExpanded(*tree, entry, names, expanded);
  informer->updateEntry(entry, true, true);
  for (const std::vector<std::string>& path : expanded) {
    GTreeEntry* at = entry;
    for (const std::string& name : path)
      if (at) at = subEntryNamed(*tree, at, name);
    if (at) tree->setExpanded(at, true);
  }
  if (!expanded.empty()) {
    entry->invalidate();
    tree->changed(1);
  }
}

void BrowserController::refreshNode(BrowserNode* node) {
  GTreeEntry* entry = findEntry(node);
  if (!entry)
    if (GTreeViewer* viewer = getTreeViewer()) entry = viewer->getFocusEntry();
  if (!entry) return;
  // An entry never listed lists itself when it is first shown.
  if (!entry->isLoaded()) {
    informer->updateEntry(entry, true, false);
    return;
  }
  reloadKeepingExpansion(entry);
}

bool BrowserController::selectNode(BrowserNode* node) {
  GTreeViewer* viewer = getTreeViewer();
  GTreeEntry* entry = findEntry(node);
  if (!viewer || !entry) return false;
  if (!viewer->setFocusEntry(entry, false, true)) return false;
  viewer->makeEntryVisible(entry, false);
  return true;
}

bool BrowserController::isListed(BrowserNode* node) const {
  GTreeEntry* entry = findEntry(node);
  return entry && entry->isLoaded();
}

void BrowserController::updateTree(bool invalidate) {
  GTree* tree = getTree();
  if (!tree) return;
  if (invalidate) tree->invalidateAll();
  tree->changed(1);
}

GTreeViewerBase* BrowserController::focusedView() const {
  if (GTreeViewer* viewer = getTreeViewer(); viewer && viewer->isFocused()) return viewer;
  if (GFolderViewer* viewer = folderView ? folderView->getFolderViewer() : nullptr; viewer && viewer->isFocused())
    return viewer;
  return nullptr;
}

int32_t BrowserController::runCommand(const char* category, const char* name) {
  makeActive();
  return GCommandManager::instance().executeCommand(category, name);
}
