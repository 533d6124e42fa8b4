/*
 * Runs the file browser page, in which one visible tree takes turns showing the entries of several
 * BrowseTree objects: the disc tree, the file trees and the auto-browse trees. Value changes come
 * in through update, messages through handleMessage, and most of them lead to switchTree,
 * goToPath, the preview or the filter. switchTree saves the place of the tree shown, moves its
 * entries out and the next tree's in, and restores that tree's place. A negative current means
 * that no tree has been shown yet, and while switching is set no place is recorded.
 */
#include "browser/FileBrowserController.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "browser/BatchProgramCommands.h"
#include "browser/ContentRootNodes.h"
#include "browser/Favorites.h"
#include "browser/FileSystemNodes.h"
#include "browser/SampleInfoPanel.h"
#include "browser/ZudeVivizoController.h"
#include "browser/ZudeVivizoNodes.h"
#include "browser/ZudeVivizoDB.h"
#include "editor/VarnixEditor.h"
#include "editor/controllers/VsCategoryMenu.h"
#include "framework/app/GAction.h"
#include "framework/app/GCommandManager.h"
#include "framework/app/UMenu.h"
#include "framework/core/FMessage.h"
#include "framework/core/FMessenger.h"
#include "framework/editing/GFolderViewer.h"
#include "framework/editing/GSelection.h"
#include "framework/editing/GTree.h"
#include "framework/editing/GTreeEntry.h"
#include "framework/editing/GTreeView.h"
#include "framework/editing/GTreeViewer.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/runtime/FNFileSystem.h"
#include "framework/runtime/FNPath.h"
#include "framework/ui/views/values/UMenuValue.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "browser/ProgramFileNodes.h"
#include "plugin/SamplerInstrument.h"

namespace {

constexpr const char* kRestoreFocusEntry = "restoreFocusEntry";
// The file browser's own commands of the "Browser" category (no keys).
constexpr const char* kAddToFavorites = "Add to Favorites";
constexpr const char* kImportCommand = "Import";
constexpr const char* kRepair = "Repair FXP Files";
constexpr const char* kConvert = "Convert XML Files to FXP Files";
constexpr const char* kConvertTitle = "Convert Varnix XML Files to FXP Files";

// Every controller calls this when it is built, so commands that are already known are skipped.
void registerFileBrowserCommands() {
  GCommandManager& commands = GCommandManager::instance();
  for (const char* name : {kAddToFavorites, kImportCommand, kRepair, kConvert})
    if (!commands.findCommand(BrowserController::kCategory, name))
      commands.registerCommand(BrowserController::kCategory, name, nullptr, name);
}
// On the volume's range of 0 to 1000 this plays at 0.8.
constexpr int32_t kDefaultVolume = 800;

// Null for a null entry and for one whose data is no BrowserNode; callers rely on both.
BrowserNode* nodeOfEntry(GTreeEntry* entry) {
  return entry ? dynamic_cast<BrowserNode*>(entry->getDataObject()) : nullptr;
}

// Only the presence of the interface counts, so the reference that the query hands out is released
// at once.
bool hasCategoryFace(BrowserNode& node) {
  void* face = nullptr;
  if (node.queryInterface(IProgramCategory::kInterfaceId, &face) != S_OK || !face) return false;
  static_cast<IProgramCategory*>(face)->release();
  return true;
}

// A file-system node that stands for a folder, by its path (a drive or folder, not a file).
bool isFolderFileNode(BrowserNode& node) {
  FPath* path = node.getPath();
  return node.isKindOf("FileNode") && path && path->isFolder();
}

// Compares native path texts without trailing slashes, so "/Volumes/A/" equals "/Volumes/A", while
// "/" alone keeps its slash. Upper and lower case differ. A missing node, a path that is no FNPath
// or one without a native text counts as different.
bool samePath(BrowserNode* node, const FPath& path) {
  FPath* own = node ? node->getPath() : nullptr;
  if (!own) return false;
  char a[FNPath::kMaxPath];
  char b[FNPath::kMaxPath];
  auto* x = dynamic_cast<FNPath*>(own);
  auto* y = dynamic_cast<const FNPath*>(&path);
  if (!x || !y || !x->getNativePath(a, sizeof a) || !y->getNativePath(b, sizeof b)) return false;
  std::string left = a, right = b;
  while (left.size() > 1 && left.back() == '/') left.pop_back();
  while (right.size() > 1 && right.back() == '/') right.pop_back();
  return left == right;
}

}  // namespace

// The temporary reference to the filter ends with the base's construction, after which the filter
// lives by the reference the base keeps. The steps below depend on their order: trees before the
// root that lists them, values before the stored settings that fill them, and the volume listener
// last.
FileBrowserController::FileBrowserController(SamplerInstrument* instrument, const char* settingsName)
    : BrowserController(CmRef<ImportNodeFilter>(new ImportNodeFilter).get(), settingsName), instrument(instrument) {
  registerFileBrowserCommands();
  sampleInfo = new SampleInfoPanel;
  for (int32_t i = 0; i < BrowseTree::kTreeCount; ++i) trees[i] = new BrowseTree(i, settingsName);
  favorites = new FavoritesController(this);

  importRoot = new RootImportNode(this);
  // The names are not counted references, so the destructor takes them out again in case someone
  // else still holds the root.
  importRoot->setNamedObject("ImportController", this);
  setRoot(importRoot);
  FValueTable& v = getValues();
  // The titles the page shows belong to this controller like every value of the page.
  for (const char* title : {"treeTitle", "folderTitle"})
    if (UValue* value = v.findValue(title)) value->setObject(this, 0, false);
  // The tags from kBrowseDisc to kBrowseFiles3 have to stay consecutive and in this order:
  // switchTree and update turn them into tree indexes by subtraction.
  v.addBoolValue(this, kBrowseDisc, "browseDisc");
  v.addBoolValue(this, kBrowseFiles1, "browseFiles1");
  v.addBoolValue(this, kBrowseFiles2, "browseFiles2");
  v.addBoolValue(this, kBrowseFiles3, "browseFiles3");
  v.addBoolValue(this, kZudeVivizo, "zudeVivizo");
  if (UValue* sorted = v.addBoolValue(this, kBrowseSorted, "browseSorted")) sorted->setValue(1);
  BrowserInformer* informer = getInformer();
  // Tree 1 is the one treeViewCreated shows first, so the root already points to it.
  importRoot->setBrowseTree(trees[1]);

  v.addBoolValue(this, kZudeVivizoScan, "zudeVivizoScan");
  v.addBoolValue(this, kPlay, "play");
  v.addBoolValue(this, kAutoPlay, "autoPlay");
  v.addBoolValue(this, kLoopPlay, "loopPlay");
  if (UValue* volume = v.addIntDefValue(0, 1000, kDefaultVolume, this, kVolume, "volume")) volume->setValue(kDefaultVolume);
  v.addIntDefValue(0, 1000, 0, this, kPosition, "position");
  v.addBoolValue(this, kImport, "import");
  // The category menus pick by tag: a category, or one of its sub-categories; -1 is all.
  categoryMenu = new UMenu;
  fillCategoryMenu(*categoryMenu, -1, 0, nullptr, false, true);
  if (UValue* category = v.addValue(new UMenuValue(categoryMenu, true), this, kProgCategory, "progCategory"))
    category->setValue(-1);
  subCategoryMenu = new UMenu;
  if (UValue* sub = v.addValue(new UMenuValue(subCategoryMenu, true), this, kProgSubCategory, "progSubCategory"))
    sub->setValue(-1);
  if (informer) importRoot->setNamedObject("GTree", informer->getTree());

  const char* group = getSettingsName();
  if (FDefaultPool* pool = FDefaultPool::instance()) {
    for (const char* name : {"autoPlay", "loopPlay", "volume"}) {
      // A stored number is clamped to the value's range: a volume of 1500 becomes 1000. Without a
      // stored number the default stays.
      int32_t stored = 0;
      if (pool->queryInt(group, name, stored))
        if (UValue* value = v.findValue(name)) value->setValue(value->clamp(stored));
    }
    int32_t drop = 0;
    const bool dropLast = pool->queryInt(kImportGroup, kDropLastLocations, drop) && drop != 0;
    // With the option to drop the last locations set, the trees start fresh. The disc tree is not
    // among those loaded, as its nodes come with a message.
    for (int32_t i = BrowseTree::kFirstFileTree; i < BrowseTree::kTreeCount && !dropLast; ++i) trees[i]->load();
    // The text lists the visible types as "(wav)(aif)". A type whose extension isn't in it is
    // hidden. The brackets keep "aif" from being found within "(aiff)". An empty or missing text
    // hides nothing.
    const char* stored = pool->getString(group, kFileTypesKey);
    const std::string visible = stored ? stored : "";
    if (!visible.empty()) {
      const auto& types = getFileTypes();
      std::vector<int32_t> hidden;
      for (size_t i = 0; i < types.size(); ++i)
        if (visible.find("(" + std::string(types[i].getDosExtension()) + ")") == std::string::npos)
          hidden.push_back(static_cast<int32_t>(i));
      setTypesVisible(hidden, false);
    }
  }
  // Follows the loading above, which may have changed the tree's sorting, and replaces the 1 set
  // earlier.
  if (UValue* sorted = v.findValue("browseSorted")) sorted->setValue(trees[1]->isSorted() ? 1 : 0);
  addTypeGroup({"AIFF File", "AIFC File"});
  addTypeGroup({"REX File", "REX2 File"});
  // Registered once everything is built, because volumeChanged reads the trees and the root.
  if (FNFileSystem* files = FNFileSystem::instance()) files->addVolumeListener(this);
}

// Outside callers are cut off first, then the settings are stored while the trees and views can
// still be asked, and only then are the parts released.
FileBrowserController::~FileBrowserController() {
  if (FNFileSystem* files = FNFileSystem::instance()) files->removeVolumeListener(this);
  // A focus message posted by treeViewCreated may still be waiting and must not reach a controller
  // that is gone.
  if (FMessenger* messenger = FMessenger::instance) messenger->cancel(static_cast<CmObject*>(this), static_cast<FMessage*>(nullptr));
  releasePreview();
  storeSettings();
  if (lastActivated == this) {
    lastActivated = nullptr;
    // Another browser may have set its own root since, so the shared pointer is cleared only if it
    // is still this one's.
    if (getLastFileBrowserRoot() == importRoot) setLastFileBrowserRoot(nullptr);
  }
  importRoot->setNamedObject("ImportController", nullptr);
  importRoot->setNamedObject("GTree", nullptr);
  importRoot->setBrowseTree(nullptr);
  cmRelease(favorites);
  cmRelease(sampleInfo);
  cmRelease(categoryMenu);
  cmRelease(subCategoryMenu);
  // The base's tree goes with the base; the trees' stored entries go first.
  for (BrowseTree*& tree : trees) cmRelease(tree);
  cmRelease(importRoot);
}

HRESULT FileBrowserController::queryInterface(const GUID& iid, void** object) {
  if (object && answerFace(isEqualGUID(iid, IImportController::kInterfaceId), static_cast<IImportController*>(this),
                           object, *this))
    return S_OK;
  return BrowserController::queryInterface(iid, object);
}

void FileBrowserController::storeSettings() {
  FDefaultPool* pool = FDefaultPool::instance();
  if (!pool) return;
  const char* group = getSettingsName();
  for (const char* name : {"autoPlay", "loopPlay", "volume"})
    if (UValue* value = findValue(name)) pool->setInt(group, name, value->getValue());
  // The place is taken from the live tree only outside a switch, when the entries there really
  // belong to the current tree.
  if (!switching && current >= 0 && getInformer() && getInformer()->getTree())
    trees[current]->capture(*getInformer()->getTree(), getTreeViewer(), getFolderViewer());
  // Starts at the first file tree, like the loading in the constructor.
  for (int32_t i = BrowseTree::kFirstFileTree; i < BrowseTree::kTreeCount; ++i) trees[i]->store();
  // Builds the bracketed list that the constructor searches, such as "(wav)(aif)".
  std::string types;
  for (size_t i = 0; i < getFileTypes().size(); ++i)
    if (isTypeVisible(static_cast<int32_t>(i))) types += "(" + std::string(getFileTypes()[i].getDosExtension()) + ")";
  pool->setString(group, kFileTypesKey, types.c_str());
}

FControllerInterface* FileBrowserController::findController(const char* name) {
  if (name && std::strcmp(name, "sampleInfo") == 0) return sampleInfo;
  if (name && std::strcmp(name, "favorites") == 0) return favorites;
  return BrowserController::findController(name);
}

// findValue is not const, hence the cast. A missing value reads as 0, the same as a switch that is
// off.
int32_t FileBrowserController::stateOf(const char* name) const {
  UValue* value = const_cast<FileBrowserController*>(this)->findValue(name);
  return value ? value->getValue() : 0;
}

// previewNode is set whenever preview is, so its name can be read without a test. A preview that
// gives no information clears the panel just as no preview does.
void FileBrowserController::refreshSampleInfo() {
  browser::SampleInfo info;
  if (preview && preview->getSampleInfo(info))
    sampleInfo->show(&info, previewNode->getName().text());
  else
    sampleInfo->show(nullptr, nullptr);
}

// Stops what is playing even if there is nothing new to play, so a call without a preview just
// silences the instrument.
void FileBrowserController::startPreview() {
  if (instrument) instrument->stopPreview();
  if (!preview) return;
  // Maps a value to 0 to 1 within its range: 800 of 0 to 1000 gives 0.8. A missing value or an
  // empty range gives 0, which also avoids a division by zero.
  auto fraction = [this](const char* name) {
    UValue* value = findValue(name);
    if (!value || value->getMax() <= value->getMin()) return 0.0f;
    return static_cast<float>(value->getValue() - value->getMin()) / static_cast<float>(value->getMax() - value->getMin());
  };
  preview->play(instrument, fraction("position"), fraction("volume"), stateOf("loopPlay") != 0);
}

// The preview lets go of the instrument before its own reference is dropped, and the node it came
// from is released last. Does nothing when there is no preview, so it can be called at any time.
void FileBrowserController::releasePreview() {
  if (preview) preview->releasePreview(instrument);
  if (preview) preview->release();
  preview = nullptr;
  cmRelease(previewNode);
}

// Shows the tree of the index. With relist its roots are listed again even if it has kept entries;
// with force the whole exchange also runs for the tree already shown, as a change of sorting
// needs. For the current tree without force, only relist has an effect, and that path keeps the
// entries' owner unchanged. An index out of range is ignored.
void FileBrowserController::switchTree(int32_t index, bool relist, bool force) {
  BrowserInformer* informer = getInformer();
  GTree* tree = informer ? informer->getTree() : nullptr;
  if (!tree || index < 0 || index >= BrowseTree::kTreeCount) return;
  GTreeEntry* rootEntry = tree->getRoot();
  BrowseTree& next = *trees[index];
  // The focus moves through the root while the entries change hands: no place of the old tree.
  switching = true;
  // Clears the flag on every way out of the method, the early returns included.
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{switching};
  if (index != current || force) {
    if (UValue* sorted = findValue("browseSorted")) sorted->setValue(next.isSorted() ? 1 : 0);
    if (GTreeViewer* viewer = getTreeViewer())
      next.isSorted() ? viewer->addTreeFlags(4) : void(0);
    if (rootEntry) {
      // Before the first switch the entries under the root belong to no BrowseTree, so they are
      // removed instead of being handed back to one.
      if (current >= 0) {
        // The focus leaves the entries that leave the tree.
        trees[current]->capture(*tree, getTreeViewer(), getFolderViewer());
        // Capturing came first, since this wipes the focus and the selection that it records.
        for (GTreeViewerBase* viewer : {static_cast<GTreeViewerBase*>(getTreeViewer()),
                                        static_cast<GTreeViewerBase*>(getFolderViewer())})
          if (viewer) {
            viewer->setFocusEntry(nullptr, false, false);
            if (GSelection* selection = viewer->getSelection()) selection->removeAll();
          }
        // The root entry is the one entry that stays throughout the exchange, so the focus can
        // wait there.
        if (GTreeViewer* viewer = getTreeViewer()) viewer->setFocusEntry(rootEntry, false, false);
        trees[current]->takeEntries(*tree, rootEntry);
      } else {
        while (GTreeEntry* sub = rootEntry->getFirstSubEntry()) tree->removeEntry(sub);
      }
      // The root lists its children from this tree, so it has to be set before anything is
      // reloaded.
      importRoot->setBrowseTree(&next);
      // Has to be read before the next line moves the stored entries into the tree.
      const bool hadEntries = !next.getStoredEntries().empty();
      next.putBackEntries(*tree, rootEntry);
      // Kept entries stand for the listing; a tree never shown lists its roots now.
      if (hadEntries) rootEntry->setFlag(GTreeEntry::kLoaded, true);
      else if (!relist) tree->reloadEntry(rootEntry);
      current = index;
      getValues().setTextByName("treeTitle", next.getTitle().c_str());
      // A tree without kept entries skipped the listing above when relist is set, so it is listed
      // once, not twice.
      if (relist) tree->reloadEntry(rootEntry);
      // switching is still set, so the focus changes made here are not captured as a new place.
      next.restore(*tree, getTreeViewer(), getFolderViewer());
      tree->setExpanded(rootEntry, true);
      updateTree(true);
    }
    current = index;
    // An auto-browse tree lights the button of its file tree: index 5 gives button 2, the same as
    // index 2. Index 0 is the disc button.
    const int32_t button = index >= BrowseTree::kFirstAutoTree ? index - 3 : index;
    for (int32_t tag = kBrowseDisc; tag <= kBrowseFiles3; ++tag)
      if (UValue* value = getValues().findValueByTag(tag)) value->setValue(tag - kBrowseDisc == button ? 1 : 0);
    return;
  }
  if (!relist) return;
  if (UValue* sorted = findValue("browseSorted")) sorted->setValue(next.isSorted() ? 1 : 0);
  // The reload replaces the entries below the root, so the focus moves up to the root first.
  if (GTreeViewer* viewer = getTreeViewer()) viewer->setFocusEntry(rootEntry, false, false);
  tree->reloadEntry(rootEntry);
  tree->setExpanded(rootEntry, true);
  updateTree(true);
}

void FileBrowserController::restoreFocus() {
  GTree* tree = getInformer() ? getInformer()->getTree() : nullptr;
  if (tree && current >= 0) trees[current]->restore(*tree, getTreeViewer(), getFolderViewer());
}

void FileBrowserController::treeViewCreated() {
  // Only the first view picks a tree; a view made later shows the one already current.
  if (current < 0) switchTree(1, false, false);
  // The focus is restored by a posted message, handled by restoreFocus after this call.
  if (FMessenger* messenger = FMessenger::instance) messenger->post(static_cast<CmObject*>(this), new FMessage(kRestoreFocusEntry), true);
}

// Finds the entry by climbing to a known one and walking back down. For "/a/b/c" with "/a" among
// the roots, the calls for "/a/b" and "/a" nest, the last one matches a root, and then b and c are
// looked up by leaf name. With create, missing entries are added at each level on the way down.
// Null if no root matches or a step fails.
GTreeEntry* FileBrowserController::entryForPath(const FPath& path, bool create) {
  GTree* tree = getInformer() ? getInformer()->getTree() : nullptr;
  auto* native = dynamic_cast<const FNPath*>(&path);
  if (!tree || !native) return nullptr;
  // The sub-entries of an entry may not be listed yet, so they are loaded before they are
  // searched, here and below.
  tree->loadSubEntries(tree->getRoot());
  for (GTreeEntry* sub = tree->getRoot()->getFirstSubEntry(); sub; sub = sub->getNextSibling())
    if (samePath(nodeOfEntry(sub), path)) return sub;
  char text[FNPath::kMaxPath];
  if (!native->getNativePath(text, sizeof text)) return nullptr;
  std::string own = text;
  while (own.size() > 1 && own.back() == '/') own.pop_back();
  const size_t slash = own.rfind('/');
  // Ends the recursion: "/" has no parent, and if it was no root the path can't be reached.
  if (slash == std::string::npos || own == "/") return nullptr;
  // For "/Users" the slash is at 0, so the parent is "/" itself and not an empty text; the leaf is
  // "Users".
  const std::string parentText = slash == 0 ? "/" : own.substr(0, slash);
  const std::string leaf = own.substr(slash + 1);
  FNPath parentPath(parentText.c_str(), FPath::kFolder);
  GTreeEntry* parent = entryForPath(parentPath, create);
  if (!parent) return nullptr;
  tree->loadSubEntries(parent);
  for (GTreeEntry* sub = parent->getFirstSubEntry(); sub; sub = sub->getNextSibling()) {
    BrowserNode* node = nodeOfEntry(sub);
    FPath* at = node ? node->getPath() : nullptr;
    if (at && leaf == at->getName().text()) return sub;
  }
  if (!create) return nullptr;
  BrowserNode* parentNode = nodeOfEntry(parent);
  // The path's kind decides the node: a folder gets a FolderNode, a file whatever
  // createNodeForPath makes of it, which may be nothing.
  FNPath childPath(own.c_str(), path.isFolder() ? FPath::kFolder : FPath::kFile);
  BrowserNode* node = path.isFolder() ? new (std::nothrow) FolderNode(parentNode, &childPath)
                                      : createNodeForPath(parentNode, childPath);
  if (!node) return nullptr;
  // The entry takes the node over.
  return tree->addEntry(parent, node, nullptr, -1);
}

bool FileBrowserController::goToPath(const FPath& path) {
  GTreeViewer* viewer = getTreeViewer();
  GTree* tree = getInformer() ? getInformer()->getTree() : nullptr;
  if (!viewer || !tree) return false;
  // The disc tree and the state before the first tree have no file paths to go to, so tree 1 is
  // shown instead.
  if (current < BrowseTree::kFirstFileTree || current >= BrowseTree::kTreeCount) switchTree(1, false, false);
  // Uses current as it is after a possible switch. Entries are created only in file trees; an
  // auto-browse tree shows what the index knows, so there a path that isn't listed fails.
  GTreeEntry* entry = entryForPath(path, current < BrowseTree::kFirstAutoTree);
  if (!entry) return false;
  // All folders above must be open, or the entry has no row to focus or scroll to.
  for (GTreeEntry* up = entry->getParentEntry(); up; up = up->getParentEntry()) tree->setExpanded(up, true);
  tree->setExpanded(entry, true);
  viewer->setFocusEntry(entry, false, true);
  // The rows the expansion opened reach the view's extent only with the tree's change notice: the
  // extent is brought up to date first, or the row could not be scrolled to.
  if (viewer->getScrollView()) viewer->updateContentSize(false, true);
  if (const int32_t row = viewer->rowOfEntry(entry); row >= 0 && viewer->isAttached()) viewer->makeRowVisible(row);
  return true;
}

// Called at each change of focus in either view. It records the place, shows the tip and, for the
// folder view alone, changes the preview to the node selected.
void FileBrowserController::nodeSelected(BrowserNode* node, GTreeViewerBase* view, bool isFolderView) {
  // The views tell their end only from inside their destructors, too late to be asked: the
  // place is kept at every change of focus instead.
  if (!switching && current >= 0 && getInformer() && getInformer()->getTree())
    trees[current]->capture(*getInformer()->getTree(), getTreeViewer(), getFolderViewer());
  if (node && view && (view == getTreeViewer() || view == getFolderViewer())) showTip(*node);
  if (!getInformer() || !isFolderView) return;
  ISamplePreview* face = nullptr;
  if (node) {
    void* found = nullptr;
    // A successful query hands over a reference, which each path below either releases or keeps as
    // preview.
    if (node->queryInterface(ISamplePreview::kInterfaceId, &found) == S_OK) face = static_cast<ISamplePreview*>(found);
  }
  // The node is the one already previewed: the extra reference is dropped and a running sound goes
  // on.
  if (face && node == previewNode) {
    face->release();
    return;
  }
  if (!face && !preview) {
    sampleInfo->show(nullptr, nullptr);
    return;
  }
  // The old preview ends before the new one is stored, as both use the same two fields.
  releasePreview();
  if (face) {
    preview = face;
    previewNode = node;
    // The preview came from this node, so the node is held as long as the preview is;
    // releasePreview lets both go.
    previewNode->addRef();
    refreshSampleInfo();
    if (stateOf("autoPlay") != 0) startPreview();
  } else {
    sampleInfo->show(nullptr, nullptr);
  }
}

// Null without an instrument, and also when the instrument has no editor or one of another class,
// so callers must test it.
VarnixEditor* FileBrowserController::getEditor() const {
  return instrument ? dynamic_cast<VarnixEditor*>(instrument->getEditorInterface()) : nullptr;
}

// A node without a description leaves the former tip in place.
void FileBrowserController::showTip(BrowserNode& node) {
  CmStr description;
  node.getDescription(description);
  VarnixEditor* editor = getEditor();
  FControllerInterface* display = editor && !description.isEmpty() ? editor->findController("tipDisplay") : nullptr;
  if (auto* tip = dynamic_cast<UStringValue*>(display ? display->findValue("tipValue") : nullptr))
    tip->setText(description.text());
}

// A category below 0 stands for all, for which there are no sub-categories to offer, so the menu
// is emptied.
void FileBrowserController::fillSubCategories(int32_t category) {
  auto* sub = dynamic_cast<UMenuValue*>(findValue("progSubCategory"));
  if (!sub || !subCategoryMenu) return;
  if (category >= 0)
    fillCategoryMenu(*subCategoryMenu, category, 0, nullptr, false, true);
  else
    subCategoryMenu->removeAllItems();
  // The range follows the new items before the value is set back to -1.
  sub->updateRange();
  // Not told to this controller: the category's change narrows the filter once.
  sub->setValue(-1);
}

// Walks the folders into the index and returns whether the scan ran to its end. What was found is
// shown even if it didn't.
bool FileBrowserController::runScan() {
  ZudeVivizoDB* index = getZudeVivizoDB();
  BrowserNodeFilter* filter = getFilter();
  if (!index || !filter) return false;
  CmRef<ZudeVivizoController> scan(new (std::nothrow) ZudeVivizoController(*index));
  if (!scan) return false;
  // An auto-browse tree shows each folder as soon as the scan has walked it.
  scan->setFolderHandler([this](const std::string& folder) { showScannedFolder(folder); });
  // The scan's changes would reload the views at every folder: they catch up once at its end.
  filter->setSuspended(true);
  const bool finished = scan->run();
  // Announcements have to be let through again before announceChange below, or the views would
  // miss this one too.
  filter->setSuspended(false);
  // What an auto-browse tree lists comes from the index the scan filled.
  GTree* tree = getInformer() ? getInformer()->getTree() : nullptr;
  if (current >= BrowseTree::kFirstAutoTree && tree) relistKeepingNoEntry(tree->getRoot());
  filter->announceChange();
  return finished;
}

// Called for each folder while the scan runs. A file or disc tree doesn't list the index, so
// nothing is done for those.
void FileBrowserController::showScannedFolder(const std::string& folder) {
  GTree* tree = getInformer() ? getInformer()->getTree() : nullptr;
  if (!tree || current < BrowseTree::kFirstAutoTree) return;
  if (GTreeEntry* entry = placeInTree(*tree, folder, true)) {
    relistKeepingNoEntry(entry);
    updateTree(true);
  }
}

// Sets the category of the selected programs from one tag that holds both numbers, the category in
// the upper 16 bits: 131075 is 2 * 65536 + 3, so category 2, sub-category 3. Negative tags, an
// empty selection and a missing editor give false.
bool FileBrowserController::assignSelection(int32_t tag) {
  GTreeViewerBase* viewer = focusedView();
  GTreeSelection* selection = viewer ? viewer->getTreeSelection() : nullptr;
  VarnixEditor* editor = getEditor();
  if (!selection || selection->count() == 0 || !editor || tag < 0) return false;
  BatchProgramCommands batch(this, *editor);
  batch.assignCategory(selection, ProgramCategoryRef{static_cast<int16_t>(tag / 65536), static_cast<int16_t>(tag % 65536)});
  return true;
}

void FileBrowserController::update(CmObject* changedObject, int32_t code) {
  auto* value = dynamic_cast<UValue*>(changedObject);
  // Takes only this controller's own tags, which must all lie between kPlay and kBrowseSorted.
  // Everything else, such as the base's values, goes to the base.
  if (!value || value->getController() != this || value->getTag() < kPlay || value->getTag() > kBrowseSorted) {
    BrowserController::update(changedObject, code);
    return;
  }
  const int32_t on = value->getValue();
  switch (value->getTag()) {
    case kPlay:
      if (on) {
        playStarted = true;
        startPreview();
      } else {
        // Letting go of the play button stops only a sound that the button started, and not while
        // automatic play is on.
        if (stateOf("autoPlay") == 0 && playStarted && instrument) instrument->stopPreview();
        playStarted = false;
      }
      return;
    case kAutoPlay:
      // The position goes back to 0 before the start, as startPreview reads it.
      if (UValue* position = findValue("position")) position->setValue(0);
      if (on)
        startPreview();
      else if (instrument)
        instrument->stopPreview();
      return;
    case kLoopPlay:
      if (UValue* position = findValue("position")) position->setValue(0);
      if (instrument) instrument->stopPreview();
      return;
    case kImport:
      if (on) importSelection();
      return;
    case kBrowseDisc:
      if (current != BrowseTree::kDiscTree) switchTree(BrowseTree::kDiscTree, false, false);
      return;
    case kBrowseFiles1:
    case kBrowseFiles2:
    case kBrowseFiles3:
      if (on) {
        // With auto-browse on, "browseFiles2" means tree 2 + 3 = 5. Such a tree is listed again
        // each time, as the index may have changed since it was last shown.
        const bool autoBrowse = stateOf("zudeVivizo") != 0;
        switchTree(value->getTag() - kBrowseDisc + (autoBrowse ? 3 : 0), autoBrowse, false);
      }
      return;
    case kZudeVivizo: {
      // Switches between a file tree and its auto-browse partner: 2 becomes 5 when turned on, 5
      // becomes 2 when turned off. The disc tree, and no tree at all, count as tree 1.
      int32_t n = current > 6 ? 6 : current;
      if (n >= BrowseTree::kFirstAutoTree) n -= 3;
      if (n <= 0) n = 1;
      switchTree(n + (on ? 3 : 0), on != 0, false);
      return;
    }
    case kZudeVivizoScan:
      if (on) runScan();
      return;
    case kProgCategory: {
      fillSubCategories(on);
      // A new category starts with sub-category -1 in the filter, matching what the sub-category
      // menu was just set to.
      if (auto* import = dynamic_cast<ImportNodeFilter*>(getFilter())) {
        import->setFilterCategory(static_cast<int16_t>(on), -1);
        import->announceChange();
      }
      return;
    }
    case kProgSubCategory:
      if (auto* import = dynamic_cast<ImportNodeFilter*>(getFilter())) {
        import->setFilterSubcategory(static_cast<int16_t>(on));
        import->announceChange();
      }
      return;
    case kBrowseSorted:
      if (current >= 0) {
        // The flag is set first, then the current tree is exchanged with itself, with both relist
        // and force, so that its entries are listed in the new order.
        trees[current]->setSorted(on > 0);
        switchTree(current, true, true);
      }
      return;
    default:
      return;
  }
}

// Imports what is selected in the focused view with default options. False means that nothing was
// started: no selection, no instrument or nothing in the selection that can be imported.
bool FileBrowserController::importSelection() {
  GTreeViewerBase* viewer = focusedView();
  GSelection* selection = viewer ? viewer->getSelection() : nullptr;
  if (!selection || selection->count() == 0 || !instrument) return false;
  CmRef<ImportItems> items(importItemsFromSelection(*selection));
  if (!items || items->count() == 0) return false;
  ImportOptions options;
  return items->startImport(options);
}

void FileBrowserController::buildContextMenu(UMenu& menu, GTreeViewerBase* view, CmObject* selection,
                                              BrowserNode* node) {
  BrowserController::buildContextMenu(menu, view, selection, node);
  // The selection decides the additions: a native folder brings the favorites, convert and
  // category items, a program file the category items, and repair joins them if a native file was
  // met.
  bool folderItems = false;
  bool programItems = false;
  bool repair = false;
  for (BrowserNode* each : file_operations::selectedNodes(selection)) {
    FPath* path = each->getPath();
    const bool native = file_operations::isNativePath(path);
    if (isFolderFileNode(*each)) {
      if (native) folderItems = programItems = true;
      // The first folder settles the matter, so nodes selected after it are not looked at.
      break;
    }
    if (native) repair = true;
    if (hasCategoryFace(*each)) programItems = true;
  }
  if (!folderItems && !programItems) return;
  menu.addSeparator();
  if (folderItems) {
    menu.addCommand(kCategory, kAddToFavorites);
    menu.addCommand(kCategory, kConvert, kConvertTitle);
  }
  if (!programItems) return;
  if (repair) menu.addCommand(kCategory, kRepair);
  // A pick from this submenu comes back as "MenuSelect" and goes to assignSelection.
  if (UMenu* categories = menu.addSubMenu(kAssignToCategory)) fillCategoryMenu(*categories, -1, 0, this, true, false);
}

// With testOnly the question is just whether the command is available, so nothing may be changed
// on that path. True means that the command is dealt with here.
bool FileBrowserController::interpretCommand(GAction& action, bool testOnly) {
  if (action.category() != kCategory) return BrowserController::interpretCommand(action, testOnly);
  const CmStr& name = action.name();
  if (name == kImportCommand) {
    if (!testOnly) importSelection();
    return true;
  }
  if (!(name == kAddToFavorites) && !(name == kRepair) && !(name == kConvert))
    return BrowserController::interpretCommand(action, testOnly);
  // These act on the selection of the focused view; without one the base answers.
  GTreeViewerBase* viewer = focusedView();
  GTreeSelection* selection = viewer ? viewer->getTreeSelection() : nullptr;
  if (!selection || selection->count() == 0) return BrowserController::interpretCommand(action, testOnly);
  if (testOnly) return true;
  if (name == kAddToFavorites) {
    // Files and nodes without a native path are passed over silently, so a mixed selection adds
    // only its folders.
    for (BrowserNode* node : file_operations::selectedNodes(selection))
      if (isFolderFileNode(*node) && file_operations::isNativePath(node->getPath()))
        favorites->addFavorite(this, *node->getPath());
    return true;
  }
  VarnixEditor* editor = getEditor();
  if (!editor) return true;
  BatchProgramCommands batch(this, *editor);
  if (name == kRepair)
    batch.repairProgramFiles(selection);
  else
    batch.convertXmlToProgramFiles(selection);
  return true;
}

// Replaces the contents of the disc tree with the nodes of the message and shows it. The old
// entries go first, then the nodes behind them, then the new nodes are listed by switchTree.
void FileBrowserController::openDiscNodes(FMessage& message) {
  BrowseTree& disc = *trees[BrowseTree::kDiscTree];
  GTree* tree = getInformer() ? getInformer()->getTree() : nullptr;
  if (current == BrowseTree::kDiscTree && tree && tree->getRoot()) {
    // The shown entries belong to the old disc nodes.
    if (GTreeViewer* viewer = getTreeViewer()) viewer->setFocusEntry(tree->getRoot(), false, false);
    while (GTreeEntry* sub = tree->getRoot()->getFirstSubEntry()) tree->removeEntry(sub);
  }
  disc.reset();
  if (auto* nodes = dynamic_cast<CmContainer*>(message.getObject("nodes"))) {
    CmIterator* it = nodes->newIterator();
    while (it && !it->done()) {
      if (auto* node = dynamic_cast<BrowserNode*>(it->next())) {
        // The nodes come from elsewhere and need this browser's root as their parent to reach its
        // named objects and provider.
        node->setParent(importRoot);
        disc.addRootNode(node);
      }
    }
    delete it;
  }
  const char* title = message.getString("treeTitle");
  disc.setTitle(title);
  // If the disc tree is already shown, force is needed to run the full exchange with the new
  // nodes.
  switchTree(BrowseTree::kDiscTree, true, current == BrowseTree::kDiscTree);
  getValues().setTextByName("treeTitle", disc.getTitle().c_str());
  GTreeEntry* first = tree && tree->getRoot() ? tree->getRoot()->getFirstSubEntry() : nullptr;
  if (!first) return;
  // A single node is opened at once; with several the user sees the list of them first.
  if (!first->getNextSibling()) tree->setExpanded(first, true);
  if (GTreeViewer* viewer = getTreeViewer()) viewer->setFocusEntry(first, false, true);
  updateTree(false);
}

// Lists the entry's children again while the entry itself stays. A viewer whose focus is at or
// below it loses its selection; the tree view then focuses the entry, the folder view nothing.
void FileBrowserController::relistKeepingNoEntry(GTreeEntry* entry) {
  // Nothing may keep an entry that the new listing replaces.
  for (GTreeViewerBase* viewer : {static_cast<GTreeViewerBase*>(getTreeViewer()),
                                  static_cast<GTreeViewerBase*>(getFolderViewer())})
    if (viewer && viewer->getFocusEntry() && entry->containsEntry(viewer->getFocusEntry(), true)) {
      if (GSelection* selection = viewer->getSelection()) selection->removeAll();
      viewer->setFocusEntry(viewer == getTreeViewer() ? entry : nullptr, false, false);
    }
  refreshNode(nodeOfEntry(entry));
}

// Brings all trees that show drives up to date when a volume comes or goes: first the stored
// entries of the file trees not shown, then the live tree. A drive already listed is kept in
// either case and listed anew; an unknown one is added only when mounted.
void FileBrowserController::volumeChanged(const FPath* rootPath, bool mounted) {
  GTree* tree = getInformer() ? getInformer()->getTree() : nullptr;
  if (!rootPath || !tree) return;
  for (int32_t i = BrowseTree::kFirstFileTree; i < BrowseTree::kFirstAutoTree; ++i) {
    BrowseTree& other = *trees[i];
    // The current tree is handled further down, and a tree never listed will find the drives when
    // it is first shown.
    if (i == current || !other.showsDrives() || !other.isListed()) continue;
    GTreeEntry* found = nullptr;
    for (GTreeEntry* entry : other.getStoredEntries())
      if (samePath(nodeOfEntry(entry), *rootPath)) found = entry;
    if (found) {
      // Listed anew when opened.
      while (GTreeEntry* sub = found->getFirstSubEntry()) found->removeSubEntry(sub);
      // With both flags cleared and the node marked unlisted, opening the drive reads it again
      // rather than showing it as empty.
      found->setFlag(GTreeEntry::kLoaded, false);
      found->setFlag(GTreeEntry::kExpanded, false);
      if (auto* node = nodeOfEntry(found)) node->setChildState(BrowserNode::kUnlisted);
    } else if (mounted) {
      if (auto* node = new (std::nothrow) DriveNode(importRoot, rootPath)) {
        // The entry takes the node over; the stored list holds the entry.
        if (auto* entry = new (std::nothrow) GTreeEntry(tree, nullptr, nullptr, node)) {
          other.addStoredEntry(entry);
          entry->release();
        } else {
          node->release();
        }
      }
    }
  }
  if (current < 0) return;
  GTreeEntry* rootEntry = tree->getRoot();
  // The drive is in the shown tree already: it is listed again in place, and nothing is added.
  for (GTreeEntry* sub = rootEntry ? rootEntry->getFirstSubEntry() : nullptr; sub; sub = sub->getNextSibling())
    if (samePath(nodeOfEntry(sub), *rootPath)) {
      relistKeepingNoEntry(sub);
      updateTree(true);
      return;
    }
  if (mounted && trees[current]->showsDrives())
    if (auto* node = new (std::nothrow) DriveNode(importRoot, rootPath)) {
      tree->addEntry(rootEntry, node, nullptr, -1);  // which takes the node over
      updateTree(true);
    }
}

// Returns 1 for messages used up here. "On Activate" is noted and still passed on, as the base may
// act on it too.
int32_t FileBrowserController::handleMessage(FMessage& message) {
  if (message.isMessage("On Activate")) {
    lastActivated = this;
    setLastFileBrowserRoot(importRoot);
    return BrowserController::handleMessage(message);
  }
  if (message.isMessage("favoriteSelected")) {
    // Anything but a path is ignored, and a path that can't be found leaves the view as it was;
    // the message counts as handled all the same.
    if (auto* path = dynamic_cast<FPath*>(message.getObject("path"))) goToPath(*path);
    return 1;
  }
  if (message.isMessage("addToFavorites")) {
    GTreeViewerBase* viewer = focusedView();
    GTreeSelection* selection = viewer ? viewer->getTreeSelection() : nullptr;
    // Takes any container with a native path, where the command of the same purpose asks for a
    // file-system folder.
    for (BrowserNode* node : file_operations::selectedNodes(selection))
      if (node->isContainer() && file_operations::isNativePath(node->getPath()))
        favorites->addFavorite(this, *node->getPath());
    return 1;
  }
  if (message.isMessage("openDiscNodes")) {
    openDiscNodes(message);
    return 1;
  }
  if (message.isMessage("MenuSelect") && message.hasAttribute("Tag")) {
    assignSelection(static_cast<int32_t>(message.getInt("Tag")));
    return 1;
  }
  if (message.isMessage(kRestoreFocusEntry)) {
    restoreFocus();
    return 1;
  }
  if (message.isMessage("VolMount") || message.isMessage("VolUnmount")) {
    auto* root = dynamic_cast<FPath*>(message.getObject("kRootPath"));
    // The message name gives the direction: true for a mount, false for an unmount.
    if (root) volumeChanged(root, message.isMessage("VolMount"));
    return 1;
  }
  return BrowserController::handleMessage(message);
}

// Fills in only what is missing from the import settings, so what the user has stored is kept: a
// volume of 800 and two empty folder paths.
void FileBrowserController::initializeImportSettings() {
  FDefaultPool* pool = FDefaultPool::instance();
  if (!pool) return;
  int32_t volume = kDefaultVolume;
  if (!pool->queryInt(kImportGroup, "volume", volume)) pool->setInt(kImportGroup, "volume", kDefaultVolume);
  for (const char* name : {"targetFolder", "sourcePath"})
    if (!pool->getObject(kImportGroup, name, "FNPath", 0))
      pool->setObject(kImportGroup, name, new FNPath("", FPath::kFolder), 0);  // the pool takes it over
}

// Ends the favorites shared by all file browsers, so it belongs after the last of them is gone; a
// controller made later reads them again.
void FileBrowserController::terminateImportSettings() { favorites::shutDown(); }
