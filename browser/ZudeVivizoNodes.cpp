#include "browser/ZudeVivizoNodes.h"

#include <strings.h>

#include <cstring>
#include <new>

#include "browser/ArchiveInfo.h"
#include "browser/ArchiveNodes.h"
#include "browser/BrowserController.h"
#include "browser/ContentRootNodes.h"
#include "browser/ProgramFileNodes.h"
#include "browser/VstArchiveFileSystem.h"
#include "browser/ZudeVivizoController.h"
#include "browser/ZudeVivizoDB.h"
#include "editor/commands/ProgressDialogReporter.h"
#include "framework/app/GAction.h"
#include "framework/app/UMenu.h"
#include "framework/core/FMessage.h"
#include "framework/editing/GTree.h"
#include "framework/editing/GTreeInformer.h"
#include "framework/runtime/FNPath.h"
#include "framework/runtime/FUrl.h"

namespace {

constexpr const char* kArchivePrefix = "archive://";
constexpr const char* kContentGroupName = "VarnixPlayer Content";

bool isArchiveText(const std::string& text) { return text.compare(0, std::strlen(kArchivePrefix), kArchivePrefix) == 0; }

// The mount name and the inner text of an archive address ("" for its root).
void splitArchive(const std::string& text, std::string& mount, std::string& inner) {
  const std::string rest = text.substr(std::strlen(kArchivePrefix));
  const size_t slash = rest.find('/');
  mount = rest.substr(0, slash);
  inner = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
  while (!inner.empty() && inner.back() == '/') inner.pop_back();
}

std::string leafOf(std::string text) {
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  const size_t slash = text.rfind('/');
  return slash == std::string::npos || text == "/" ? text : text.substr(slash + 1);
}

// What the tree shows for a folder of the index.
std::string displayName(const std::string& text) {
  if (!isArchiveText(text)) return leafOf(text);
  std::string mount, inner;
  splitArchive(text, mount, inner);
  if (mount.empty()) return kContentGroupName;
  if (!inner.empty()) return leafOf(text);
  VstArchiveFileSystem* files = getArchiveFileSystem();
  CmRef<ArchiveInfo> info(files ? files->findInfo(mount.c_str()) : nullptr);
  return info && !info->friendlyName.isEmpty() ? info->friendlyName.text() : mount;
}

bool isArchiveNode(BrowserNode& node) {
  if (node.isKindOf("ZudeVivizoArchiveFolder") || node.isKindOf("ArchiveFolder")) return true;
  FPath* path = node.getPath();
  return path && path->isKindOf("FUrl");
}

// The index text a node lists from; empty for the branch's root.
bool indexTextOf(BrowserNode* node, std::string& out) {
  if (!node) return false;
  if (node->isKindOf("ArchiveRoot")) {
    const char* mount = static_cast<ArchiveRoot*>(node)->getMountName();
    if (!mount[0]) return false;
    out = std::string(kArchivePrefix) + mount + "/";
    return true;
  }
  FPath* path = node->getPath();
  CmStr text;
  if (!path || !path->getPath(text)) {
    out.clear();
    return true;
  }
  out = text.text();
  return true;
}

FPath* pathObjectOf(const std::string& text, bool folder) {
  if (isArchiveText(text)) return new (std::nothrow) FUrl(text.c_str());
  return new (std::nothrow) FNPath(text.c_str(), folder ? FPath::kFolder : FPath::kFile);
}

// Folders sort before files; within each, names without regard to case.
int32_t orderOf(bool folder, const char* name, bool otherFolder, const char* otherName) {
  if (folder != otherFolder) return folder ? -1 : 1;
  return strcasecmp(name, otherName);
}

// A path whose type a file node kind claims is a file; everything else the index holds is a
// folder (content archives are folders of the index).
bool isFileKindPath(const std::string& path) {
  CmRef<FPath> probe(pathObjectOf(path, false));
  if (!probe) return false;
  const FFileType type = fileTypeOfPath(*probe);
  if (sameFileType(type, browser_types::content())) return false;
  std::vector<FFileType> types;
  collectNodeFileTypes(types);
  for (const FFileType& known : types)
    if (sameFileType(known, type)) return true;
  return false;
}

// The browser controller the node's tree belongs to, kept by its root as "ImportController".
BrowserController* importControllerOf(BrowserNode& node) {
  BrowserNode* root = node.getRoot();
  if (!root || !root->isKindOf("RootNode")) return nullptr;
  return dynamic_cast<BrowserController*>(static_cast<RootNode*>(root)->getNamedObject("ImportController"));
}

constexpr const char* kRemovingText = "Removing folder from database ...";
constexpr int32_t kRemoveTag = 100;

}  // namespace

ZudeVivizoNode::ZudeVivizoNode(BrowserNode* parent, const FPath* path) : FolderNode(parent, path) {}

int32_t ZudeVivizoNode::compare(const CmObject* other) const {
  if (!other || !other->isKindOf("BrowserNode")) return FolderNode::compare(other);
  auto* self = const_cast<ZudeVivizoNode*>(this);
  auto* node = const_cast<BrowserNode*>(static_cast<const BrowserNode*>(other));
  const bool archive = isArchiveNode(*self);
  const bool otherArchive = isArchiveNode(*node);
  if (self->isContainer() == node->isContainer() && archive != otherArchive) return archive ? 1 : -1;
  return orderOf(self->isContainer(), name.text(), node->isContainer(), node->getName().text());
}

int32_t ZudeVivizoNode::handleMessage(FMessage& message) {
  // "Remove Zudevivizo folder" runs the edit command "Delete", which comes with the browser's
  // commands; the filter's change is taken here and answered when the view asks.
  if (message.isMessage("MenuSelect") && message.getInt("Tag") == kRemoveTag) {
    // Straight to the browser's own views: through the command system the editor would take the
    // Delete for its own selection of programs and zones.
    if (BrowserController* controller = importControllerOf(*this)) {
      GAction remove("Edit", "Delete");
      controller->interpretCommand(remove, false);
    }
    return 1;
  }
  if (message.isMessage("nodeFilterChanged")) return 1;
  return FolderNode::handleMessage(message);
}

void ZudeVivizoNode::populateChildren(CmArray& list) { listIndexChildren(this, list); }

void ZudeVivizoNode::buildContextMenu(UMenu& menu) { menu.addItem("Remove Zudevivizo folder", kRemoveTag, this); }

void ZudeVivizoNode::deleteNodes(ImportList& pending, ImportList& removed, ImportList& remaining) {
  ZudeVivizoDB* index = getZudeVivizoDB();
  if (!index || !importControllerOf(*this)) return;
  ProgressDialogReporter progress(kRemovingText, nullptr, 0, false);
  progress.setText(kRemovingText);
  index->beginTransaction();
  std::vector<BrowserNode*> gone;
  for (int32_t i = 0; i < pending.count(); ++i) {
    auto* node = static_cast<BrowserNode*>(pending.at(i));
    std::string text;
    if (!node->isKindOf("ZudeVivizoNode") || !indexTextOf(node, text) || text.empty()) {
      remaining.add(node);
      continue;
    }
    index->removePath(text.c_str());
    gone.push_back(node);
  }
  index->commitTransaction();
  // Parents that listed only what went go with it, up to the scanned top.
  for (BrowserNode* node : gone) {
    BrowserNode* top = node;
    for (BrowserNode* up = top->getParent(); up && up->isKindOf("ZudeVivizoNode"); up = up->getParent()) {
      std::string text;
      if (!indexTextOf(up, text) || text.empty() || !index->listChildren(text.c_str()).empty()) break;
      top = up;
    }
    if (removed.indexOf(top) < 0) removed.add(top);
  }
}

bool ZudeVivizoNode::vetoRefresh() {
  BrowserController* controller = importControllerOf(*this);
  ZudeVivizoDB* index = getZudeVivizoDB();
  std::string text;
  if (!controller || !index || !indexTextOf(this, text) || text.empty()) return true;
  CmRef<ZudeVivizoController> scan(new (std::nothrow) ZudeVivizoController(*index));
  if (!scan) return true;
  scan->addFolder(text);
  scan->run();
  // The scan replaced the folder's rows: the entry lists them once it has ended.
  controller->refreshNode(this);
  controller->updateTree(true);
  return true;
}

bool ZudeVivizoNode::passesFilter(const BrowserFilter& filter) {
  if (filterVersion == filter.version) return true;
  if (filter.version < filterVersion) return false;
  ZudeVivizoDB* index = getZudeVivizoDB();
  std::string text;
  const bool matches = index && indexTextOf(this, text) &&
                       index->folderMatchesFilter({filter.typeBits, filter.category, filter.subCategory}, text.c_str());
  // A failed answer is remembered as the version plus one, which no real version equals.
  filterVersion = matches ? filter.version : filter.version + 1;
  return matches;
}

BrowserNode* makeIndexNode(const std::string& path, bool folder, int64_t categ, BrowserNode* parent) {
  CmRef<FPath> object(pathObjectOf(path, folder));
  if (!object) return nullptr;
  if (!folder) {
    BrowserNode* node = createNodeForPathUnfiltered(parent, *object);
    if (node && node->isKindOf("VstProgramNode") && categ >= 0)
      static_cast<VstProgramNode*>(node)->setCachedCategory(
          {static_cast<int16_t>(categ >> 16), static_cast<int16_t>(categ & 0xFFFF)});
    return node;
  }
  ZudeVivizoNode* node = isArchiveText(path) ? new (std::nothrow) ZudeVivizoArchiveFolder(parent, object.get())
                                             : new (std::nothrow) ZudeVivizoNode(parent, object.get());
  if (node) node->setName(displayName(path).c_str());
  return node;
}

void listIndexChildren(BrowserNode* node, CmArray& list) {
  ZudeVivizoDB* index = getZudeVivizoDB();
  std::string folder;
  if (!index || !indexTextOf(node, folder)) return;
  std::vector<ZudeVivizoRow> rows;
  if (folder.empty()) {
    rows = index->listTopFolders();
  } else if (index->rowIdOf(folder.c_str()) != 0) {
    rows = index->listChildren(folder.c_str());
  }
  for (const ZudeVivizoRow& row : rows)
    if (BrowserNode* child = makeIndexNode(row.path, row.folder, row.categ, node)) list.add(child);
}

GTreeEntry* placeInTree(GTree& tree, const std::string& path, bool create) {
  GTreeEntry* parentEntry = nullptr;
  const bool archive = isArchiveText(path);
  if (archive) {
    std::string mount, inner;
    splitArchive(path, mount, inner);
    if (mount.empty()) {
      parentEntry = tree.getRoot();
    } else if (inner.empty()) {
      parentEntry = placeInTree(tree, kArchivePrefix, create);
    } else {
      parentEntry = placeInTree(tree, ZudeVivizoDB::parentOf(path), create);
    }
  } else if (path == "/") {
    parentEntry = tree.getRoot();
  } else {
    parentEntry = placeInTree(tree, ZudeVivizoDB::parentOf(path), create);
  }
  if (!parentEntry) return nullptr;
  // A parent never listed lists itself from the index first, which may already hold the entry.
  if (create && !parentEntry->isLoaded()) tree.setExpanded(parentEntry, true);
  const bool folder = path.back() == '/' || !isFileKindPath(path);
  const std::string name = displayName(path);
  int32_t at = 0;
  for (GTreeEntry* child = parentEntry->getFirstSubEntry(); child; child = child->getNextSibling(), ++at) {
    CmObject* data = child->getDataObject();
    auto* node = data && data->isKindOf("BrowserNode") ? static_cast<BrowserNode*>(data) : nullptr;
    if (!node) continue;
    const int32_t order = orderOf(node->isContainer(), node->getName().text(), folder, name.c_str());
    if (order > 0) break;
    if (order == 0 && isArchiveNode(*node) == archive) {
      if (create) tree.setExpanded(child, true);
      return child;
    }
  }
  if (!create) return nullptr;
  CmObject* parentData = parentEntry->getDataObject();
  auto* parentNode = parentData && parentData->isKindOf("BrowserNode") ? static_cast<BrowserNode*>(parentData) : nullptr;
  CmRef<BrowserNode> node(makeIndexNode(path, folder, -1, parentNode));
  if (!node) return nullptr;
  GTreeEntry* entry = tree.addEntry(parentEntry, node.get(), nullptr, at);
  // A tree that takes its data objects over keeps this reference; one that shares adds its own.
  if (entry && tree.hasFlag(GTree::kOwnsData) && !tree.hasFlag(GTree::kSharesData)) node.detach();
  tree.setExpanded(parentEntry, true);
  return entry;
}

void refreshZudeVivizoRoot(GTree& tree) {
  GTreeEntry* root = tree.getRoot();
  if (!root) return;
  CmObject* data = root->getDataObject();
  auto* node = data && data->isKindOf("BrowserNode") ? static_cast<BrowserNode*>(data) : nullptr;
  CmArray list;
  list.setOwnership(kCmOwned);
  listIndexChildren(node, list);
  tree.removeAll();
  // The entries hold references of their own (the tree shares its data objects).
  for (int32_t i = 0; i < list.count(); ++i) tree.addEntry(root, list.at(i), nullptr, -1);
  list.removeAll();
  tree.setExpanded(root, true);
  if (GTreeInformer* informer = tree.getInformer()) informer->updateEntry(root, true, false);
}
