/*
 * Shows browser nodes as a tree with a folder list beside it, and keeps both in step with a type
 * filter, a name filter and commands. The controller makes its informer on first use, and the
 * informer builds the tree on the root set by then, so the root must come first. The tree asks the
 * informer for names, children, order and drops, and the informer puts these questions to the
 * nodes. Changes return through the controller's update: a filter change is sent to the listed
 * nodes and reloads the tree, while button values become commands or switch file types.
 */
#include "browser/BrowserController.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "browser/ArchiveNodes.h"
#include "browser/BrowserNodeInfoDialog.h"
#include "browser/ContentRootNodes.h"
#include "browser/ProgramFileNodes.h"
#include "browser/ZudeVivizoDB.h"
#include "framework/app/GAction.h"
#include "framework/app/GCommandManager.h"
#include "framework/app/UMenu.h"
#include "framework/core/CmArray.h"
#include "framework/core/FMessage.h"
#include "framework/core/FMessenger.h"
#include "framework/editing/GFolderViewer.h"
#include "framework/editing/GTree.h"
#include "framework/editing/GTreeEntry.h"
#include "framework/editing/GTreeView.h"
#include "framework/editing/GTreeViewer.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/ui/graphics/ISkinLookup.h"
#include "framework/ui/graphics/UFont.h"
#include "framework/ui/windows/controls/UContextMenu.h"
#include "framework/ui/windows/controls/UControl.h"
#include "framework/ui/views/tree/UViewElement.h"
#include "framework/ui/views/values/UValue.h"
#include "framework/ui/widgets/USeparatorView.h"
#include "framework/desk/windows/dialogs/UProgressDialog.h"
#include "framework/ui/windows/controller/UController.h"
#include "framework/ui/windows/controller/UWaitCursor.h"

namespace {

// The index's code of a type: the bit of its extension's place among the browsable extensions.
int64_t indexTypeBit(const FFileType& type) {
  // The match ignores case. The third extension, i = 2, gives 1 << 2 = 4; a type without an
  // extension, or with one not in the list, gives 0 and so adds no bit to a mask.
  const std::vector<std::string>& extensions = ZudeVivizoDB::browsableExtensions();
  const char* own = type.getDosExtension();
  for (size_t i = 0; i < extensions.size(); ++i)
    if (own && strcasecmp(extensions[i].c_str(), own) == 0) return int64_t{1} << i;
  return 0;
}

BrowserNode* nodeOf(CmObject* object) {
  return object && object->isKindOf("BrowserNode") ? static_cast<BrowserNode*>(object) : nullptr;
}

// A node without a path is no folder here, even when it has children. Deep expansion uses this to
// choose between the progress dialog and the wait cursor.
bool isFolderNode(BrowserNode& node) {
  FPath* path = node.getPath();
  return path && path->isFolder();
}

}  // namespace

// ---- BrowserNodeFilter -------------------------------------------------------------------------

BrowserNodeFilter::BrowserNodeFilter() { state.owner = this; }

// Changes only the list and its bits. Nobody hears of it until announceChange is called, so
// several types can be switched before the views reload.
void BrowserNodeFilter::setTypeVisible(const FFileType& type, bool on) {
  for (auto it = types.begin(); it != types.end(); ++it) {
    if (!sameFileType(*it, type)) continue;
    if (!on) types.erase(it);
    // The bits are built again from the types that are left instead of clearing one: two types
    // with the same extension share a bit, and it must stay while either of them is visible.
    state.typeBits = 0;
    for (const FFileType& visible : types) state.typeBits |= indexTypeBit(visible);
    return;
  }
  // Hiding a type that is not in the list changes nothing.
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

// Folders and nodes without a path pass, since the filter is about file types only; hiding them
// would hide the files below them too.
bool BrowserNodeFilter::passes(BrowserNode& node) const {
  FPath* path = node.getPath();
  if (!path || path->isFolder()) return true;
  return isTypeVisible(fileTypeOfPath(*path));
}

void BrowserNodeFilter::announceChange() {
  // While suspended, the version stays where it is and nothing is kept for later, so whoever
  // suspends the filter must announce the change after lifting the suspension.
  if (suspended) return;
  // The version moves before the dependents are told, so what they read from the state while
  // reacting is already new.
  state.version += 2;
  changed(kFilterChanged);
}

// ---- ImportNodeFilter --------------------------------------------------------------------------

void ImportNodeFilter::setFilterCategory(int16_t category, int16_t subCategory) {
  // Stored without an announcement: the caller follows with announceChange when the views should
  // reload.
  state.category = category;
  state.subCategory = subCategory;
}

void ImportNodeFilter::setFilterSubcategory(int16_t subCategory) { state.subCategory = subCategory; }

bool ImportNodeFilter::passes(BrowserNode& node) const {
  FPath* path = node.getPath();
  const bool isFile = path && !path->isFolder();
  // Only files and single programs are tested. Folders, commands and other nodes without a file
  // pass.
  if (!isFile && !node.isKindOf("VstPatchProgramNode")) return true;
  if (isFile) {
    const FFileType type = fileTypeOfPath(*path);
    if (!isTypeVisible(type)) return false;
    // A bank of a visible type passes before the category is looked at, so choosing a category
    // does not hide banks.
    if (sameFileType(type, browser_types::effectBank())) return true;
  }
  if (state.category < 0) return true;
  void* face = nullptr;
  // The interface comes with a reference, which is released once the pair is read. With the filter
  // at category 3 and subcategory -1 the pairs (3, 0) and (3, 7) pass; with subcategory 2 only (3,
  // 2) does. A program whose category is not known fails.
  if (node.queryInterface(IProgramCategory::kInterfaceId, &face) == S_OK && face) {
    auto* categorized = static_cast<IProgramCategory*>(face);
    ProgramCategoryRef pair;
    const bool known = categorized->getCategory(pair);
    categorized->release();
    return known && pair.category == state.category && (state.subCategory < 0 || pair.subCategory == state.subCategory);
  }
  if (node.isKindOf("ArchiveRoot"))
    return static_cast<ArchiveRoot&>(node).hasCategory(ProgramCategoryRef{state.category, state.subCategory});
  // Once a category is chosen, a file that can tell nothing about categories is hidden.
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

// Whether the text holds the part, case ignored (Latin-1, as the names are shown).
bool containsIgnoringCase(const char* text, const char* part) {
  // An empty part matches even a null text, which is how an empty name filter lets all nodes
  // through.
  if (!part || !*part) return true;
  if (!text) return false;
  const size_t length = std::strlen(part);
  // The part is tried at each position: "AN" is found in "Piano" at offset 2. strncasecmp stops at
  // the end of the text, so a tail shorter than the part is not read beyond its end.
  for (const char* at = text; *at; ++at)
    if (strncasecmp(at, part, length) == 0) return true;
  return false;
}

// The scheme's tree colours, each only when the skin defines it.
void takeSchemeColours(GTreeStyle& style) {
  ISkinLookup* skin = ISkinLookup::get();
  if (!skin) return;
  UColor colour;
  if (skin->findColor("browserText", colour)) {
    // The text colour is part of the font, so the font is copied, coloured and set back. The
    // colours in the table below are plain fields of the style and are set through member
    // pointers.
    UFont font(style.getFont());
    font.setColor(colour);
    style.setFont(font);
  }
  struct Named {
    const char* name;
    UColor GTreeStyle::*field;
  };
  static constexpr Named kColours[] = {
      {"browserColumnline", &GTreeStyle::columnLineColor}, {"browserExpansionbox", &GTreeStyle::expanderColor},
      {"browserFocus", &GTreeStyle::focusColor},           {"browserSelectback", &GTreeStyle::selectionBackground},
      {"browserSelect", &GTreeStyle::selectionColor},      {"browserDrag", &GTreeStyle::dragColor},
      {"browserLine", &GTreeStyle::lineColor},             {"browserLinehigh", &GTreeStyle::lineHighlightColor},
  };
  for (const Named& named : kColours)
    if (skin->findColor(named.name, colour)) style.*named.field = colour;
}

// The nodes of the entries (or of objects that are nodes) in a list of their own.
void nodesOf(const CmContainer& items, ImportList& out) {
  // Takes both forms because drops and deletions come with tree entries or with bare objects. What
  // is not a node in the end is skipped, so the list can be shorter than the container.
  CmAutoDelete<CmIterator> it(items.newIterator());
  while (it && !it->done()) {
    CmObject* item = it->next();
    if (auto* entry = dynamic_cast<GTreeEntry*>(item)) item = entry->getDataObject();
    if (BrowserNode* node = nodeOf(item)) out.add(node);
  }
}

int32_t modifierKeys() { return UController::instance ? UController::instance->getModifierKeys() : 0; }
}  // namespace

// The controller's root is read once, here: a later setRoot does not reach a tree already built.
// The CmRef keeps the new tree only until the base constructor returns, so the base must hold a
// reference of its own by then.
BrowserInformer::BrowserInformer(BrowserController* controller)
    : GTreeInformer(CmRef<GTree>(newBrowserTree(controller ? controller->getRoot() : nullptr)).get(), 0),
      controller(controller) {
  takeSchemeColours(getStyle());
}

const char* BrowserInformer::getObjectName(CmObject* object) {
  BrowserNode* node = nodeOf(object);
  return node ? node->getName().text() : "";
}

bool BrowserInformer::getObjectIcon(CmObject* object, bool open, CmObject*& icon) {
  (void)open;
  BrowserNode* node = nodeOf(object);
  icon = node ? node->getIcon() : nullptr;
  // A container without an icon of its own is drawn with the viewer's folder.
  return icon != nullptr;
}

bool BrowserInformer::hasChildObjects(CmObject* object, GTreeEntry* parent) {
  (void)parent;
  BrowserNode* node = nodeOf(object);
  return node && node->isContainer();
}

// Answers -1 for an object that is not a node, 1 for a node with children and 0 for one without.
int32_t BrowserInformer::hasSubObjects(CmObject* object, bool foldersOnly) {
  (void)foldersOnly;
  BrowserNode* node = nodeOf(object);
  if (!node) return -1;
  return node->hasChildren() ? 1 : 0;
}

// Accepts whatever cannot be judged: an object that is no node, or any entry when there is no
// filter.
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
  // The array owns what populateChildren puts into it, so the children left out by the name filter
  // are released when it goes.
  children.setOwnership(kCmOwned);
  node->populateChildren(children);
  int32_t kept = 0;
  for (int32_t i = 0; i < children.count(); ++i) {
    auto* child = nodeOf(children.at(i));
    // Only nodes are tested by name; a child of another class is kept.
    if (child && !containsIgnoringCase(child->getName().text(), nameFilter.text())) continue;
    gtreeAddToContainer(list, children.at(i));
    ++kept;
  }
  // The state follows what was kept, not what the node holds: a container whose children were all
  // filtered out by name gets 0, the same as an empty one, and a node that is no container becomes
  // a leaf.
  if (kept == 0)
    node->setChildState(node->isContainer() ? 0 : BrowserNode::kLeaf);
  else
    node->setChildState(1);
  // Long listings keep the window alive; what that runs does not pump again inside.
  static bool pumping = false;
  GTreeView* shown = controller ? controller->getTreeView() : nullptr;
  // Messages are pumped only while the tree view is in a window and no modal loop runs. The flag
  // is static, so a listing started by any other informer during the pumping does not pump either.
  if (shown && shown->getWindow() && !pumping && UController::instance && !UController::instance->isModalLoop()) {
    pumping = true;
    UController::instance->processPendingMessages();
    pumping = false;
  }
  return true;
}

int32_t BrowserInformer::compareEntries(const GTreeEntry* a, const GTreeEntry* b) {
  BrowserNode* first = a ? nodeOf(a->getDataObject()) : nullptr;
  BrowserNode* second = b ? nodeOf(b->getDataObject()) : nullptr;
  // The nodes' own order applies only when both entries hold nodes; otherwise the framework's
  // comparison decides.
  if (!first || !second) return GTreeInformer::compareEntries(a, b);
  return first->compare(second);
}

bool BrowserInformer::canInsert(CmObject* object, CmObject* target) {
  BrowserNode* node = nodeOf(target);
  // Remembered even when the node refuses the drop, and cleared when the target is no node, so
  // dropOnLastTarget refers to the last place asked about.
  dropTarget = node;
  return node && node->canAcceptDrop(object);
}

bool BrowserInformer::dropEntries(const CmContainer& entries, GTreeEntry* target) {
  BrowserNode* node = target ? nodeOf(target->getDataObject()) : nullptr;
  // False leaves a drop without a node under it to the viewer.
  if (!node) return false;
  ImportList selection;
  nodesOf(entries, selection);
  node->acceptDrop(&selection);
  // Whatever the node did with them, the viewer moves no entries itself.
  return true;
}

bool BrowserInformer::dropObjects(const CmContainer& objects, GTreeEntry* target) { return dropEntries(objects, target); }

bool BrowserInformer::dropOnLastTarget(CmObject* selection) { return dropTarget && dropTarget->acceptDrop(selection); }

int32_t BrowserInformer::deleteEntries(const CmContainer& entries) {
  ImportList selected;
  nodesOf(entries, selected);
  ImportList pending, removed, remaining;
  for (int32_t i = 0; i < selected.count(); ++i) pending.add(selected.at(i));
  // Each selected node in turn is offered what is still pending and sorts it into removed and
  // remaining; what remains is offered to the next. If A deletes A and B but leaves C, B is asked
  // about C alone, and then C itself is.
  for (int32_t i = 0; i < selected.count(); ++i) {
    static_cast<BrowserNode*>(selected.at(i))->deleteNodes(pending, removed, remaining);
    // Nothing is left to offer, so the other selected nodes need not be asked.
    if (remaining.count() == 0) break;
    pending.removeAll();
    for (int32_t j = 0; j < remaining.count(); ++j) pending.add(remaining.at(j));
    remaining.removeAll();
  }
  GTree* tree = getTree();
  if (tree && removed.count() > 0) {
    // The viewers let go of the entries (and of those below them) when the tree tells them:
    // until then they must exist.
    std::vector<CmRef<GTreeEntry>> held;
    // Removed nodes without an entry in the tree are skipped, and the root entry stays whatever
    // the nodes answered.
    for (int32_t i = 0; i < removed.count(); ++i)
      if (GTreeEntry* entry = tree->findEntryForData(removed.at(i)); entry && entry != tree->getRoot()) {
        held.push_back(CmRef<GTreeEntry>::share(entry));
        tree->removeEntry(entry);
      }
    // One notice for all the removals, sent while `held` still keeps the entries alive.
    tree->changed(1);
  }
  // Dealt with here: the viewer deletes nothing itself.
  return 2;
}

// Null clears the filter. The text takes effect when children are next listed, so entries already
// listed keep their rows until they are updated.
void BrowserInformer::setNameFilter(const char* text) { nameFilter = text ? text : ""; }

// False means cancelled and ends the whole walk; a branch that is merely skipped answers true. The
// caller must have checked that the entry and the tree exist.
bool BrowserInformer::expandBelow(GTreeEntry* entry, bool withProgress, const uint8_t& cancelled) {
  GTree* tree = getTree();
  BrowserNode* node = nodeOf(entry->getDataObject());
  // Under the progress dialog only folders are opened. Containers that are files stay closed, so
  // walking a drive does not open each of them.
  if (withProgress && (!node || !isFolderNode(*node))) return true;
  if (withProgress && expandProgress)
    if (auto* file = dynamic_cast<FileNode*>(node)) {
      CmStr text;
      if (file->getPathText(text)) expandProgress->setText(text.text());
    }
  // `cancelled` is a reference to the variable whose address the dialog was given, so it is read
  // again at each step and not kept in a copy.
  if (cancelled) return false;
  // Opened before the loop, because opening is what lists the sub-entries the loop then walks.
  tree->setExpanded(entry, true);
  for (GTreeEntry* sub = entry->getFirstSubEntry(); sub; sub = sub->getNextSibling()) {
    if (cancelled) return false;
    BrowserNode* child = nodeOf(sub->getDataObject());
    if (!child || !child->isContainer()) continue;
    if (!expandBelow(sub, withProgress, cancelled)) return false;
  }
  return !cancelled;
}

void BrowserInformer::expandDeep(GTreeEntry* entry) {
  BrowserNode* node = entry ? nodeOf(entry->getDataObject()) : nullptr;
  GTree* tree = getTree();
  if (!node || !tree) return;
  uint8_t cancelled = 0;
  // If a dialog is already up, as when this is reached again while an expansion runs, the wait
  // cursor branch is taken and no second dialog opens.
  if (isFolderNode(*node) && !expandProgress) {
    // The dialog holds the address of a local variable, so it must be closed and released before
    // this method returns.
    expandProgress = new UProgressDialog(kExpandingTitle, &cancelled, 0);
    expandProgress->open();
    expandBelow(entry, true, cancelled);
    expandProgress->close();
    cmRelease(expandProgress);
  } else {
    UWaitCursor waiting;
    expandBelow(entry, false, cancelled);
  }
  // Reached after a cancel as well: the entries opened until then stay open and have to be shown.
  entry->invalidate();
  tree->changed(1);
}

// True tells the viewer that the click is dealt with, false leaves it to the viewer. Without Alt a
// closed entry opens by one level. With Alt a closed entry opens all the way down, and an open one
// stays open while its direct sub-entries close.
bool BrowserInformer::expandEntry(GTreeEntry* entry, CmObject* viewer) {
  GTree* tree = getTree();
  if (!entry || !tree) return false;
  auto* treeViewer = dynamic_cast<GTreeViewerBase*>(viewer);
  // Compared as a whole and not as a bit, so Alt held together with another modifier counts as a
  // plain click.
  if (modifierKeys() != UKeyCode::kAlt) {
    // Closing is the viewer's own.
    if (entry->isExpanded()) return false;
    {
      UWaitCursor waiting;
      tree->setExpanded(entry, true);
    }
    tree->changed(1);
  } else if (!entry->isExpanded()) {
    expandDeep(entry);
  } else {
    for (GTreeEntry* sub = entry->getFirstSubEntry(); sub; sub = sub->getNextSibling()) tree->setExpanded(sub, false);
    entry->invalidate();
    tree->changed(1);
  }
  if (treeViewer) treeViewer->makeEntryVisible(entry, true);
  return true;
}

void BrowserInformer::viewerSelectionChanged(CmObject* viewer) {
  if (auto* own = dynamic_cast<GTreeViewerBase*>(viewer); own && controller) controller->selectionChanged(own);
}

// ---- BrowserController -------------------------------------------------------------------------

namespace {
// The command items of the controller's category, with their keys.
struct BrowserCommand {
  const char* name;
  // Tested for zero when the commands are registered: zero registers the command without a key.
  uint8_t key;
};
// interpretCommand takes its known names from this table. A name added here needs a branch of its
// own there, since any name without one ends in the last branch, which expands the tree.
constexpr BrowserCommand kCommands[] = {
    {"Refresh", static_cast<uint8_t>(UKeyCode::kF1 + 4)},
    {"Up", UKeyCode::kBackspace},
    {"Expand all", UKeyCode::kNoKey},
    {"Collapse all", UKeyCode::kNoKey},
    {"Properties", UKeyCode::kNoKey},
};

void registerBrowserCommands() {
  GCommandManager& commands = GCommandManager::instance();
  for (const BrowserCommand& command : kCommands) {
    // Each controller's constructor comes through here, and the commands are shared, so those
    // already registered are left alone.
    if (commands.findCommand(BrowserController::kCategory, command.name)) continue;
    // A key of its own goes into the key table too, or typing it would never run the command; a
    // key another command took first stays that command's.
    if (command.key)
      commands.registerCommandWithKey(BrowserController::kCategory, command.name, UKeyCode(0, command.key, 0));
    else
      commands.registerCommand(BrowserController::kCategory, command.name, nullptr, command.name);
  }
}

// Looks for the word anywhere in the style, so a longer word containing it matches too. A null
// style has no words.
bool hasWord(const char* style, const char* word) { return style && std::strstr(style, word); }

GTreeViewerBase* viewerOf(CmObject* object) {
  // Callers may have the viewer itself or the scrolling view around it; both lead to the viewer.
  if (auto* viewer = dynamic_cast<GTreeViewerBase*>(object)) return viewer;
  auto* view = dynamic_cast<GTreeViewBase*>(object);
  return view ? view->getViewer() : nullptr;
}
}  // namespace

BrowserController::BrowserController(BrowserNodeFilter* nodeFilter, const char* settingsName)
    : filter(nodeFilter), settingsName(settingsName ? settingsName : "") {
  registerBrowserCommands();
  makeActive();
  GCommandManager::instance().addCommandHandler(this);
  // The two titles have no controller, so setting them does not come back as a change to handle
  // here. The values below name this controller, which update checks before it acts.
  values.addStringValue(nullptr, 0, "folderTitle");
  values.addStringValue(nullptr, 0, "treeTitle");
  values.addStringValue(this, kFilter, "filter");
  values.addBoolValue(this, kUp, "up");
  values.addBoolValue(this, kRefresh, "refresh");
  values.addBoolValue(this, kExpandAll, "expandAll");
  values.addBoolValue(this, kCollapseAll, "collapseAll");
  collectNodeFileTypes(fileTypes);
  // Each type's button carries the tag kFirstFileType plus the type's place in fileTypes, so that
  // list must keep its order from here on.
  for (size_t i = 0; i < fileTypes.size(); ++i)
    if (UValue* button = typeButtons.addBoolValue(this, kFirstFileType + static_cast<int32_t>(i), fileTypes[i].getDosExtension()))
      button->setValue(1);
  // Without a filter the buttons exist but switch nothing: isTypeVisible answers false and
  // setTypesVisible returns at once.
  if (!filter) return;
  filter->addRef();
  // Brings the filter into line with the buttons, which all start pressed. A caller that wants
  // fewer types must narrow the filter after the constructor has run.
  for (const FFileType& type : fileTypes) filter->setTypeVisible(type, true);
  filter->addDependent(this);
}

BrowserController::~BrowserController() {
  if (active == this) active = nullptr;
  // Takes back messages still queued for this object, such as the one posted by viewCreated, which
  // would otherwise reach a controller that is gone.
  if (FMessenger::instance) FMessenger::instance->cancel(static_cast<CmObject*>(this), static_cast<FMessage*>(nullptr));
  cmRelease(typeButtonsView);
  GCommandManager::instance().removeCommandHandler(this);
  forgetView(treeView);
  forgetView(folderViewer);
  // A view may hold the informer longer than this controller lives, so it is detached before the
  // reference is released. The informer's methods test their controller for this reason.
  if (informer) informer->detach();
  cmRelease(informer);
  // Nodes may outlive the controller (a picked node handed on, a node a listener still holds):
  // their root must not name a controller that is gone.
  if (auto* top = dynamic_cast<RootNode*>(root); top && top->getContentProvider() == static_cast<CmObject*>(this))
    top->setContentProvider(nullptr);
  cmRelease(root);
  if (filter) {
    // The filter may live on with other holders and must not notify a controller that no longer
    // exists.
    filter->removeDependent(this);
    filter->release();
  }
}

void BrowserController::setRoot(BrowserNode* node) {
  if (node == root) return;
  // The new root is referenced before the old one is released, because the old one may be all that
  // keeps the new one alive.
  if (node) node->addRef();
  cmRelease(root);
  root = node;
}

BrowserInformer* BrowserController::getInformer() {
  // The tree is built with the root set at this moment, so setRoot has to come before the first
  // call, which creating the tree view or typing a name filter can trigger.
  if (!informer) informer = new BrowserInformer(this);
  return informer;
}


FControllerInterface* BrowserController::findController(const char* name) {
  return name && std::strcmp(name, "fileTypes") == 0 ? &typeButtons : nullptr;
}

uint32_t BrowserController::viewerFlagsOfStyle(const char* style, uint32_t base, uint32_t transparentBase) {
  // "transparent" chooses the other base and adds no flag itself; the words below are then added
  // to whichever base was taken. "hideRoot multiSelect" gives the base with those two flags set.
  uint32_t flags = hasWord(style, "transparent") ? transparentBase : base;
  struct Word {
    const char* text;
    uint32_t flag;
  };
  // The viewer stores the leaves' bit inverted: the word sets it as the framework's style words do.
  static constexpr Word kWords[] = {{"hideLeaves", 0x1},
                                    {"hideRoot", GTreeViewerBase::kHideRoot},
                                    {"multiSelect", GTreeViewerBase::kMultiSelect},
                                    {"rubberSelect", GTreeViewerBase::kRubberSelect}};
  for (const Word& word : kWords)
    if (hasWord(style, word.text)) flags |= word.flag;
  return flags;
}

uint32_t BrowserController::treeFlagsOfStyle(const char* style) {
  // Typing finds a row, a press anywhere on a row is on its name, and a drop lands on a row.
  constexpr uint32_t kTreeFlags =
      GTreeViewerBase::kTypeAhead | GTreeViewerBase::kWholeRowIsText | GTreeViewerBase::kDropOnRowOnly;
  return viewerFlagsOfStyle(style, kTreeFlags, kTreeFlags | GTreeViewerBase::kTransparent);
}

int32_t BrowserController::folderFlagsOfStyle(const char* style) {
  return hasWord(style, "transparent") ? UScrollView::kHorizontalBar | UScrollView::kVerticalBar |
                                             UScrollView::kContentCovers | UScrollView::kRedrawOnScroll
                                       : UScrollView::kHorizontalBar | UScrollView::kVerticalBar;
}

GTreeView* BrowserController::newTreeView(const UViewElement& element, GTreeInformer* informer, uint32_t viewerFlags) {
  return new GTreeView(element.getRect(), informer, viewerFlags,
                       UScrollView::kHorizontalBar | UScrollView::kVerticalBar | UScrollView::kTwoPixelFrame, 16);
}

UView* BrowserController::createView(CmObject* node, void* extra) {
  (void)extra;
  auto* element = dynamic_cast<UViewElement*>(node);
  const char* name = element ? element->getName() : nullptr;
  if (!name) return nullptr;
  const char* style = element->getAttribute("style");
  // The tree element has to come before the folder element in the skin, since the folder view is
  // built on the tree view; a folder met first gets no view. A second element of either name gets
  // none either.
  if (std::strcmp(name, "tree") == 0 && !treeView) {
    treeView = newTreeView(*element, getInformer(), treeFlagsOfStyle(style));
    // The view and this controller follow each other; the skin's builder holds the view.
    treeView->addDependent(this);
    treeViewer = treeView->getTreeViewer();
    if (GTreeViewer* viewer = treeViewer) {
      // The link goes both ways: the viewer's changes reach update, and this controller's changes
      // reach the viewer. forgetView undoes both directions.
      viewer->addDependent(this);
      addDependent(viewer);
      GTree* tree = informer->getTree();
      // The root opens at once, so the first level is listed as soon as the view is made.
      if (tree && tree->getRoot()) tree->setExpanded(tree->getRoot(), true);
    }
    treeViewCreated();
    return treeView;
  }
  if (std::strcmp(name, "folder") == 0 && !folderView && treeView) {
    const int32_t flags = folderFlagsOfStyle(style);
    folderView = new GFolderView(element->getRect(), treeView, flags, 16);
    folderViewer = folderView->getFolderViewer();
    if (GFolderViewer* viewer = folderViewer) {
      // folderFlagsOfStyle sets kContentCovers only for the transparent style, so the bit serves
      // here as the sign of that style.
      if (flags & UScrollView::kContentCovers) viewer->addTreeFlags(GTreeViewerBase::kTransparent);
      viewer->addTreeFlags(GTreeViewerBase::kDropOnRowOnly | GTreeViewerBase::kDropInShownFolder);
      viewer->addDependent(this);
    }
    return folderView;
  }
  return nullptr;
}

void BrowserController::forgetView(CmObject* view) {
  if (!view) return;
  // Called while the view goes: only the pointers kept here are used.
  if (treeView && (view == treeView || view == treeViewer)) {
    // The view and its viewer go together: the end of either one drops both pointers and the links
    // made in createView, so a second notice for the pair finds nothing to undo.
    treeView->removeDependent(this);
    if (treeViewer) {
      treeViewer->removeDependent(this);
      removeDependent(treeViewer);
    }
    treeView = nullptr;
    treeViewer = nullptr;
    return;
  }
  if (folderViewer && view == folderViewer) {
    // The folder view itself was never given this controller as a dependent, so only the viewer's
    // link is undone.
    folderViewer->removeDependent(this);
    folderView = nullptr;
    folderViewer = nullptr;
  }
}

UView* BrowserController::viewCreated(UView* view, CmObject* node) {
  if (!view) return view;
  if (auto* separator = dynamic_cast<USeparatorView*>(view)) {
    int32_t stored = 0;
    if (FDefaultPool* settings = FDefaultPool::instance();
        settings && !settingsName.isEmpty() && settings->getInt(settingsName.text(), "separatorPos", &stored)) {
      const URect& frame = separator->getFrame();
      const int32_t now = separator->isVerticalStyle() ? frame.top : frame.left;
      // moveBy wants a distance: with 200 stored and the separator now at 150 it moves by 50.
      // Vertical style measures the top edge, otherwise the left one, the same edge that
      // storeSeparatorPosition saves.
      if (stored != now) separator->moveBy(stored - now, false);
    }
  }
  // The skin's element names the view; a plain view takes its title, not its name.
  auto* element = dynamic_cast<UViewElement*>(node);
  const char* name = element ? element->getName() : view->getName();
  // Its buttons come after it: they are looked at once the template is complete, which this
  // controller hears when the template is its own, else from the message posted now.
  if (name && std::strcmp(name, "filetypeButtons") == 0 && !typeButtonsView) {
    typeButtonsView = view;
    // The reference keeps the view until checkTypeButtons has looked at it, since the posted
    // message may arrive after the view has left the window.
    view->addRef();
    if (FMessenger::instance) FMessenger::instance->post(static_cast<CmObject*>(this), new FMessage(kCheckTypeButtons), true);
  }
  return view;
}

void BrowserController::viewReady(UView* view, CmObject* node) {
  (void)node;
  UView* buttons = typeButtonsView;
  bool inside = false;
  // Climbs from the buttons' view through its parents. The check runs only when the completed view
  // is that view or holds it; other views becoming ready are ignored, as is each one when no
  // buttons are waiting.
  for (UView* at = buttons; at && !inside; at = at->getParent()) inside = at == view;
  if (!inside) return;
  checkTypeButtons();
}

void BrowserController::checkTypeButtons() {
  // The member is emptied first, so of viewReady and the posted message the one that comes second
  // finds nothing to do, and the reference is released once.
  UView* buttons = std::exchange(typeButtonsView, nullptr);
  if (!buttons) return;
  showTypesWithoutButtons(*buttons);
  buttons->release();
}

void BrowserController::showTypesWithoutButtons(UView& buttons) {
  // A type the skin has no button for could never be shown again: it shows.
  std::vector<const UValue*> shown;
  // Walks all levels below the view, since the buttons may sit inside nested groups, and collects
  // the value each control is bound to.
  std::function<void(UView*)> collect = [&](UView* at) {
    if (auto* control = dynamic_cast<UControl*>(at)) shown.push_back(control->getValue());
    for (UView* sub : at->getSubviews()) collect(sub);
  };
  collect(&buttons);
  const auto unbound = [&](int32_t type) {
    const UValue* button = typeButtons.findValueByTag(kFirstFileType + type);
    return std::find(shown.begin(), shown.end(), button) == shown.end();
  };
  std::vector<int32_t> hidden;
  for (int32_t type = 0; type < static_cast<int32_t>(fileTypes.size()); ++type) {
    const std::vector<int32_t>* group = groupOf(type);
    // One button switches its whole group, so a grouped type counts as having none only when no
    // member of the group has one.
    const bool none = group ? std::all_of(group->begin(), group->end(), unbound) : unbound(type);
    if (none && !isTypeVisible(type)) hidden.push_back(type);
  }
  // Passed on as one list, so the filter announces a single change; an empty list does nothing.
  setTypesVisible(hidden, true);
}

void BrowserController::storeSeparatorPosition() {
  GTreeViewer* viewer = getTreeViewer();
  if (!viewer || settingsName.isEmpty()) return;
  // Climbs to the base view of the window's content and searches down from there, because the
  // separator is not a parent of the tree but stands somewhere beside it.
  UView* base = viewer->getParent();
  while (base && !base->isKindOf("UBaseView")) base = base->getParent();
  if (!base) return;
  // Depth first, so with several separators the first one met in this order is the one saved.
  std::function<USeparatorView*(UView*)> find = [&](UView* at) -> USeparatorView* {
    for (UView* sub : at->getSubviews()) {
      if (auto* separator = dynamic_cast<USeparatorView*>(sub)) return separator;
      if (USeparatorView* below = find(sub)) return below;
    }
    return nullptr;
  };
  USeparatorView* separator = find(base);
  if (!separator) return;
  const URect& frame = separator->getFrame();
  if (FDefaultPool* settings = FDefaultPool::instance())
    settings->setInt(settingsName.text(), "separatorPos", separator->isVerticalStyle() ? frame.top : frame.left);
}

// ---- File types ----------------------------------------------------------------------------------

int32_t BrowserController::findFileType(const char* description) const {
  // The description must match exactly, case included. Null or an unknown text gives -1.
  for (size_t i = 0; i < fileTypes.size(); ++i)
    if (description && std::strcmp(fileTypes[i].getName(), description) == 0) return static_cast<int32_t>(i);
  return -1;
}

void BrowserController::addTypeGroup(const std::vector<const char*>& descriptions) {
  std::vector<int32_t> group;
  for (const char* description : descriptions)
    if (const int32_t type = findFileType(description); type >= 0) group.push_back(type);
  // Unknown descriptions have been dropped by now, and a group of one would behave like no group:
  // of three names with only one known, nothing is added.
  if (group.size() > 1) typeGroups.push_back(std::move(group));
}

// The pointer leads into typeGroups, so it holds only until another group is added. A type named
// in two groups belongs to the first.
const std::vector<int32_t>* BrowserController::groupOf(int32_t type) const {
  for (const std::vector<int32_t>& group : typeGroups)
    if (std::find(group.begin(), group.end(), type) != group.end()) return &group;
  return nullptr;
}

bool BrowserController::isTypeVisible(int32_t type) const {
  return filter && type >= 0 && type < static_cast<int32_t>(fileTypes.size()) && filter->isTypeVisible(fileTypes[type]);
}

void BrowserController::setTypesVisible(const std::vector<int32_t>& types, bool on) {
  if (!filter || types.empty()) return;
  // One change for the whole list: the views reload once.
  filter->setSuspended(true);
  for (int32_t type : types) {
    // Numbers that are no place in fileTypes are passed over, and the rest of the list still
    // counts.
    if (type < 0 || type >= static_cast<int32_t>(fileTypes.size())) continue;
    if (UValue* button = typeButtons.findValueByTag(kFirstFileType + type)) button->setValue(on ? 1 : 0);
    filter->setTypeVisible(fileTypes[type], on);
  }
  // Must come before the announcement, which does nothing while the filter is suspended.
  filter->setSuspended(false);
  filter->announceChange();
}

void BrowserController::setTypeVisible(int32_t type, bool on) {
  if (const std::vector<int32_t>* group = groupOf(type))
    setTypesVisible(*group, on);
  else
    setTypesVisible({type}, on);
}

// With Ctrl held, all types take the state the clicked button has just taken. The modifier is
// tested as a bit, so further keys held with it make no difference.
void BrowserController::typeButtonChanged(int32_t type, bool on) {
  if (modifierKeys() & UKeyCode::kCtrl) {
    std::vector<int32_t> all(fileTypes.size());
    for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int32_t>(i);
    setTypesVisible(all, on);
    return;
  }
  setTypeVisible(type, on);
}

// ---- Values, changes, commands -------------------------------------------------------------------

void BrowserController::nameFilterChanged(const char* text) {
  BrowserInformer* own = getInformer();
  own->setNameFilter(text);
  GTreeViewer* viewer = getTreeViewer();
  GTreeEntry* focus = viewer ? viewer->getFocusEntry() : nullptr;
  // Only the focused entry is listed again. The informer keeps the text, so other entries follow
  // when they are next listed, and a focused entry never listed needs no update now.
  if (focus && focus->isLoaded()) own->updateEntry(focus, true, true);
}

void BrowserController::sendToNodes(GTreeEntry* entry, FMessage& message) {
  if (!entry) return;
  // A parent hears the message before its children. Only nodes that already have entries are
  // reached, so nothing new gets listed.
  if (CmObject* data = entry->getDataObject()) data->handleMessage(message);
  for (GTreeEntry* sub = entry->getFirstSubEntry(); sub; sub = sub->getNextSibling()) sendToNodes(sub, message);
}

void BrowserController::update(CmObject* changedObject, int32_t code) {
  if (filter && changedObject == filter) {
    // Without an informer no tree has been built, so there is nothing to bring up to date.
    GTree* tree = informer ? informer->getTree() : nullptr;
    if (!tree) return;
    FMessage message("nodeFilterChanged");
    // The nodes hear of the change before their entries are updated, because the update asks them
    // through acceptEntry whether they pass.
    sendToNodes(tree->getRoot(), message);
    tree->invalidateAll();
    informer->updateEntry(tree->getRoot(), true, false);
    tree->changed(1);
    return;
  }
  // The object is on its way out, so it is recognised by comparing pointers alone, before the cast
  // further down.
  if (code == UView::kDestroyed && changedObject &&
      (changedObject == treeView || changedObject == treeViewer || changedObject == folderViewer)) {
    forgetView(changedObject);
    return;
  }
  if (code == UView::kSizeChanged && changedObject && (changedObject == treeView || changedObject == treeViewer)) {
    storeSeparatorPosition();
    return;
  }
  auto* value = dynamic_cast<UValue*>(changedObject);
  // Values that name another controller, and objects that are no values, go to the base class.
  if (!value || value->getController() != this) {
    FController::update(changedObject, code);
    return;
  }
  const int32_t tag = value->getTag();
  if (tag == kFilter) {
    CmStr text;
    value->toString(text);
    nameFilterChanged(text.text());
    return;
  }
  // Indexed by the tag's distance from kUp, so the order here must be that of the tags: kUp itself
  // gives 0 and so "Up".
  static constexpr const char* kButtonCommands[] = {"Up", "Refresh", "Expand all", "Collapse all"};
  if (tag >= kUp && tag <= kCollapseAll) {
    // A button reports both its press and its return to 0; only the press runs the command.
    if (value->getValue() != 0) runCommand(kCategory, kButtonCommands[tag - kUp]);
    return;
  }
  // The tag kFirstFileType + 2 stands for the type at place 2 of fileTypes.
  if (tag >= kFirstFileType && tag < kFirstFileType + static_cast<int32_t>(fileTypes.size()))
    typeButtonChanged(tag - kFirstFileType, value->getValue() != 0);
}

BrowserNode* BrowserController::focusNodeOf(GTreeViewerBase* viewer) {
  GTreeEntry* focus = viewer ? viewer->getFocusEntry() : nullptr;
  return focus ? nodeOf(focus->getDataObject()) : nullptr;
}

bool BrowserController::interpretCommand(GAction& action, bool testOnly) {
  const CmStr& category = action.category();
  if (category == "Edit") {
    // Only while one of this browser's views has the keyboard focus: a Delete meant for another
    // view must never delete the browser's files.
    UView* target = focusedView();
    if (!target || !UController::instance || !UController::instance->getApplication()) return false;
    // The action goes on to the focused view under the name that fits: asking whether it can be
    // done must not do it.
    FMessage message(testOnly ? "CanInterpret" : "Interpret");
    message.setObject("Action", &action, false);
    return target->handleMessage(message) > 0;
  }
  if (category != kCategory) return false;
  const CmStr& name = action.name();
  const bool known = std::any_of(std::begin(kCommands), std::end(kCommands),
                                 [&](const BrowserCommand& command) { return name == command.name; });
  // A test ends here, before anything is changed. An unknown name is refused, so that another
  // handler can take it.
  if (!known || testOnly) return known;
  GTreeViewer* viewer = getTreeViewer();
  GTree* tree = getTree();
  if (name == "Up") {
    GTreeEntry* focus = viewer ? viewer->getFocusEntry() : nullptr;
    GTreeEntry* up = focus ? focus->getParentEntry() : nullptr;
    // At the root there is no parent and nothing moves, yet the command counts as handled.
    if (up) viewer->setFocusEntry(up, false, true);
  } else if (name == "Refresh") {
    UWaitCursor waiting;
    GTreeEntry* focus = viewer ? viewer->getFocusEntry() : nullptr;
    BrowserNode* node = focus ? nodeOf(focus->getDataObject()) : nullptr;
    // A node can refuse the refresh. A focused entry without a node passes null on, and
    // refreshNode then falls back to the focused entry.
    if (focus && !(node && node->vetoRefresh())) refreshNode(node);
  } else if (name == "Properties") {
    BrowserNode* node = focusNodeOf(viewer);
    // The tree's focused node comes first; the folder list is asked only when the tree has none.
    if (!node) node = focusNodeOf(getFolderViewer());
    showInfo(node);
  } else if (tree && name == "Collapse all") {
    if (viewer)
      viewer->expandAll(false);
    else
      tree->expandAll(false);
  } else if (tree) {
    // What is listed opens; nothing is listed for it, or a drive would be walked whole.
    std::function<void(GTreeEntry*)> open = [&](GTreeEntry* entry) {
      // The test comes before the opening, because opening an entry would list it. Entries without
      // listed sub-entries are left as they are.
      if (!entry->hasSubEntries()) return;
      tree->setExpanded(entry, true);
      for (GTreeEntry* sub = entry->getFirstSubEntry(); sub; sub = sub->getNextSibling()) open(sub);
    };
    open(tree->getRoot());
    tree->invalidateAll();
    tree->changed(1);
  }
  return true;
}

int32_t BrowserController::handleMessage(FMessage& message) {
  if (message.isMessage("Interpret") || message.isMessage("CanInterpret")) {
    auto* action = dynamic_cast<GAction*>(message.getObject("Action"));
    // Each controller is registered as a command handler, so all of them are offered a command.
    // Only the one last made active takes it, which keeps a command from running in several
    // browsers.
    if (!action || active != this) return 0;
    return interpretCommand(*action, message.isMessage("CanInterpret")) ? 1 : 0;
  }
  if (message.isMessage("ContextMenu")) return contextMenu(message);
  if (message.isMessage(kCheckTypeButtons)) {
    checkTypeButtons();
    return 1;
  }
  return FController::handleMessage(message);
}

int32_t BrowserController::contextMenu(FMessage& message) {
  CmObject* base = message.getObject("BaseView");
  GTreeViewerBase* viewer = viewerOf(base);
  // A menu opened over a view that is not one of this controller's two is left to others; 0 says
  // so.
  if (!viewer || (viewer != getTreeViewer() && viewer != getFolderViewer())) return 0;
  auto* context = dynamic_cast<UContextMenu*>(message.getObject("ContextMenu"));
  auto* menu = context ? dynamic_cast<UMenu*>(context->getMenu()) : nullptr;
  if (!menu) return 0;
  // Made active before the menu is filled, so that the item picked from it comes back to this
  // browser.
  makeActive();
  BrowserNode* node = nullptr;
  // The first selected entry speaks for the whole selection when the items are chosen.
  if (GTreeSelection* selection = viewer->getTreeSelection(); selection && selection->count() > 0)
    if (auto* entry = dynamic_cast<GTreeEntry*>(selection->at(0))) node = nodeOf(entry->getDataObject());
  buildContextMenu(*menu, viewer, viewer->getTreeSelection(), node);
  return 2;
}

void BrowserController::buildContextMenu(UMenu& menu, GTreeViewerBase* view, CmObject* selection, BrowserNode* node) {
  (void)selection;
  if (node) {
    node->buildContextMenu(menu);
    // Extra items that end the menu leave out the controller's own.
    if (node->buildExtraMenu(menu)) return;
  }
  if (menu.countItems() > 0) menu.addSeparator();
  menu.addCommand(kCategory, "Properties");
  // Offered only in the tree and for containers, since the command works on the entry focused in
  // the tree, not on a row of the folder list.
  if (view && view == getTreeViewer() && node && node->isContainer()) menu.addCommand(kCategory, "Refresh");
}

void BrowserController::selectionChanged(GTreeViewerBase* viewer) {
  const bool isFolderView = viewer && viewer == getFolderViewer();
  if (!viewer || (!isFolderView && viewer != getTreeViewer())) return;
  GTreeSelection* selection = viewer->getTreeSelection();
  // An emptied selection is no news. This also ends the call that clearing the folder list below
  // may bring back here.
  if (!selection || selection->count() == 0) return;
  BrowserNode* node = focusNodeOf(viewer);
  if (!node) return;
  // Only a container chosen in the tree fills the folder list, so only then does the title change:
  // the type "Folder" and the name "Drums" give "Folder: Drums", and without a type the name
  // stands alone.
  if (!isFolderView && node->isContainer()) {
    const char* type = node->getTypeName();
    CmStr title;
    if (type && *type)
      title.printf("%s: %s", type, node->getName().text());
    else
      title = node->getName();
    values.setTextByName("folderTitle", title.text());
    if (GFolderViewer* list = getFolderViewer()) list->selectAll(false);
  }
  nodeSelected(node, viewer, isFolderView);
}

bool BrowserController::showInfo(BrowserNode* node) {
  if (!node) return false;
  BrowserNodeInfoDialog dialog(node);
  dialog.run();
  return true;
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
  // A parent that was never listed gets no entry now, as it will ask its node for all children
  // when it is listed. Adding one early would leave a partial list.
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
  // A node without an entry cannot be removed, and the root entry may not be.
  if (!tree || !entry || entry == tree->getRoot()) return false;
  node->addRef();
  CmRef<BrowserNode> keep(node);  // the entry's removal may release the last other reference
  if (deleteFirst) {
    ImportList pending, removed, remaining;
    pending.add(node);
    node->deleteNodes(pending, removed, remaining);
    // The node was not deleted, so its entry stays in the tree as well.
    if (removed.indexOf(node) < 0) return false;
  }
  // Read before the removal unlinks the entry, and used after it. It exists, because the root was
  // ruled out above.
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
    // A closed entry ends its branch: entries that were open below it are not recorded and come
    // back closed.
    if (!sub->isExpanded()) continue;
    const char* name = tree.getEntryName(sub);
    names.emplace_back(name ? name : "");
    // `names` works as a stack of the path down to here. With A open and B open inside it, the
    // list receives [A] and then [A, B], and each name is taken off again after its branch.
    out.push_back(names);
    collectExpanded(tree, sub, names, out);
    names.pop_back();
  }
}

// Case counts, and of several sub-entries with the same name the first is taken.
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
  // Recorded as names before the reload, because the update may replace the entries themselves
  // while the names can be looked up again afterwards.
  collectExpanded(*tree, entry, names, expanded);
  informer->updateEntry(entry, true, true);
  // Parents come first in the list, and this order is needed: B can be found under A only after A
  // has been opened and listed again.
  for (const std::vector<std::string>& path : expanded) {
    GTreeEntry* at = entry;
    for (const std::string& name : path)
      if (at) at = subEntryNamed(*tree, at, name);
    // A path with a name that no longer exists ends in null and is skipped without touching the
    // others.
    if (at) tree->setExpanded(at, true);
  }
  if (!expanded.empty()) {
    entry->invalidate();
    tree->changed(1);
  }
}

void BrowserController::refreshNode(BrowserNode* node) {
  GTreeEntry* entry = findEntry(node);
  // A node that is null or has no entry means the focused entry, as with the Refresh command on an
  // entry without a node.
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
  // The focus moves first and can be refused; the entry is scrolled into view only after that. A
  // node that has no entry yet is not searched for on disk, it simply answers false.
  if (!viewer->setFocusEntry(entry, false, true)) return false;
  viewer->makeEntryVisible(entry, false);
  return true;
}

// True when the node's own children have been listed, which is more than the node having an entry
// in the tree.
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
  // The tree is asked before the folder list. When neither has the keyboard focus the answer is
  // null, and interpretCommand then refuses the "Edit" commands.
  if (GTreeViewer* viewer = getTreeViewer(); viewer && viewer->isFocused()) return viewer;
  if (GFolderViewer* viewer = folderViewer; viewer && viewer->isFocused())
    return viewer;
  return nullptr;
}

int32_t BrowserController::runCommand(const char* category, const char* name) {
  // Must come first: the command manager hands the command back through handleMessage, which
  // answers only for the active controller.
  makeActive();
  return GCommandManager::instance().executeCommand(category, name);
}
