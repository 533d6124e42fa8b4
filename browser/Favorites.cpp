/*
 * Keeps one tree of bookmarked folders for the whole process and lets each FavoritesController
 * show it as a menu and as an editable tree view. The first controller reads the tree or fills it
 * with two folders; shutDown writes it back. Menu items carry entry ids as tags, so a choice leads
 * from the tag through the tree to a Favorite, whose path goes to the receiver as
 * "favoriteSelected". Changes made in the tree view reach the menu only when it is rebuilt after
 * the organizing dialog.
 */
#include "browser/Favorites.h"

#include <cstring>

#include "browser/BrowserController.h"
#include "browser/BrowserNode.h"
#include "editor/commands/EditorDialogs.h"
#include "framework/app/UMenu.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FMessage.h"
#include "framework/editing/GEditController.h"
#include "framework/editing/GTree.h"
#include "framework/editing/GTreeEntry.h"
#include "framework/editing/GTreeView.h"
#include "framework/editing/GTreeViewer.h"
#include "framework/persistence/FXmlArchive.h"
#include "framework/runtime/FPath.h"
#include "framework/ui/graphics/ISkinLookup.h"
#include "framework/ui/graphics/UBitmap.h"
#include "framework/ui/views/tree/UViewElement.h"
#include "framework/ui/views/values/UMenuValue.h"
#include "framework/ui/windows/UWindow.h"

// ---- Favorite ------------------------------------------------------------------------------------

CM_DEFINE_CLASS(Favorite, CmObject)

Favorite::Favorite(const FPath* source, const char* shownName) : path(clonePath(source)) {
  // A given name wins, even an empty one. Otherwise "/home/me/Loops" is shown as "Loops", while a
  // root shows its path text, or its leaf name if that text can't be had. With neither name nor
  // path the name stays empty.
  if (shownName) {
    name = shownName;
  } else if (path) {
    CmStr text;
    if (path->isRoot() && path->getPath(text))
      name = text;
    else
      name = path->getName().text();
  }
}

// The path is cloned, so each favorite releases a path of its own.
Favorite::Favorite(const Favorite& other) : CmObject(other), path(clonePath(other.path)), name(other.name) {}

Favorite::~Favorite() { cmRelease(path); }

// A favorite without a path stores just its name and still succeeds.
bool Favorite::storeAttributes(FAttributes& attributes) const {
  if (!attributes.setString("name", name.text())) return false;
  return !path || attributes.setObject("path", path, FAttributes::kBorrowed);
}

// Missing attributes leave the present values alone, and the result is true in either case. The
// object read is treated as a reference to own: it replaces the old path, or is released if it is
// no FPath.
bool Favorite::loadAttributes(FAttributes& attributes) {
  CmStr text;
  if (attributes.queryString("name", text)) name = text;
  CmObject* read = attributes.getObject("path", "FPath");
  if (read && read->isKindOf("FPath")) {
    cmRelease(path);
    path = static_cast<FPath*>(read);
  } else {
    cmRelease(read);
  }
  return true;
}

// ---- FavoritesInformer -----------------------------------------------------------------------------

namespace {
// Null for a null entry and for a folder, whose data is no Favorite. This test is how the code
// here tells favorites from folders.
Favorite* favoriteOf(const GTreeEntry* entry) { return entry ? dynamic_cast<Favorite*>(entry->getDataObject()) : nullptr; }
}  // namespace

FavoritesInformer::FavoritesInformer(GTree* tree) : GTreeInformer(tree, 0) {
  if (ISkinLookup* skin = ISkinLookup::get())
    if (UBitmap* folder = skin->findBitmap("icon.folder")) getStyle().setEntryIcon(folder);
}

const char* FavoritesInformer::getObjectName(CmObject* object) {
  if (auto* favorite = dynamic_cast<Favorite*>(object)) return favorite->getName().text();
  return GTreeInformer::getObjectName(object);
}

// Folders are left to the base. For a favorite without a skin or without the bitmap the answer is
// false, with a null icon.
bool FavoritesInformer::getEntryIcon(GTreeEntry* entry, bool open, CmObject*& icon) {
  icon = nullptr;
  if (!favoriteOf(entry)) return GTreeInformer::getEntryIcon(entry, open, icon);
  ISkinLookup* skin = ISkinLookup::get();
  UBitmap* bitmap = skin ? skin->findBitmap("icon.favorite") : nullptr;
  icon = bitmap;
  return icon != nullptr;
}

// The new name goes into the Favorite object, not the entry, so that getObjectName and the menu
// both find it.
bool FavoritesInformer::renameEntry(GTreeEntry* entry, const char* newName) {
  Favorite* favorite = favoriteOf(entry);
  if (!favorite) return GTreeInformer::renameEntry(entry, newName);
  favorite->setName(newName);
  return true;
}

// Refuses a drop on nothing and a drop on a favorite, which keeps favorites leaves. What is being
// dragged plays no part.
bool FavoritesInformer::canInsert(CmObject* object, CmObject* target) {
  (void)object;
  return target && !target->isKindOf("Favorite");
}

// ---- The process-wide favorites ----------------------------------------------------------------------

namespace {
// One reference each, made together by makeFavorites and released together by shutDown. The tree
// pointer alone tells whether they exist.
struct Store {
  GTree* tree = nullptr;
  FavoritesInformer* informer = nullptr;
  UMenu* menu = nullptr;
};
Store& store() {
  static Store own;
  return own;
}

void makeFavorites() {
  Store& own = store();
  if (own.tree) return;
  own.tree = new GTree("Favorites", nullptr, GTree::kOwnsData);
  // A read can fail and still leave a root. Only a missing root is made here, as the two starting
  // folders need one to hang under.
  if (!restoreObjectFromXmlFile(favorites::kFileName, favorites::kRootName, *own.tree) || !own.tree->getRoot()) {
    if (!own.tree->getRoot()) own.tree->setRootObject(nullptr);
    for (const char* folder : {"Samples", "Instruments"}) own.tree->addNamedEntry(own.tree->getRoot(), folder, -1);
  }
  own.informer = new FavoritesInformer(own.tree);
  own.menu = new UMenu("Favorites");
}
}  // namespace

namespace favorites {
GTree* tree() { return store().tree; }
FavoritesInformer* informer() { return store().informer; }
UMenu* menu() { return store().menu; }

// The tree is written before anything is released, and nothing is written if no controller ever
// made it. The informer goes before the tree it was built on.
void shutDown() {
  Store& own = store();
  if (own.tree) storeObjectToXmlFile(kFileName, kRootName, *own.tree, false);
  cmRelease(own.informer);
  cmRelease(own.tree);
  cmRelease(own.menu);
}
}  // namespace favorites

// ---- FavoritesController ---------------------------------------------------------------------------

FavoritesController::FavoritesController(CmObject* receiver) : receiver(receiver) {
  // Has to run first: the menu value below is built around the shared menu, which is null until
  // the favorites exist.
  makeFavorites();
  UMenu* menu = favorites::menu();
  values.addValue(new UMenuValue(menu, true), this, kMenu, "favoritesMenu");
  values.addBoolValue(this, kDelete, "delete");
  values.addBoolValue(this, kCreateFolder, "createFolder");
  values.addBoolValue(this, kClose, "close");
  // Comes after the values, because it updates the range of the menu value and finds that by its
  // tag.
  buildFavoritesMenu();
}

// Leaves the dependents of the view and the viewer, which may outlive this controller and would
// otherwise still notify it.
FavoritesController::~FavoritesController() {
  forgetTreeView();
  cmRelease(editing);
}

// Both flag sets passed on hold type-ahead and multiple selection; the second adds transparency.
uint32_t FavoritesController::treeFlagsOfStyle(const char* style) {
  constexpr uint32_t kTreeFlags = GTreeViewerBase::kTypeAhead | GTreeViewerBase::kMultiSelect;
  return BrowserController::viewerFlagsOfStyle(style, kTreeFlags, kTreeFlags | GTreeViewerBase::kTransparent);
}

UView* FavoritesController::createView(CmObject* node, void* extra) {
  (void)extra;
  auto* element = dynamic_cast<UViewElement*>(node);
  if (!element || !element->getName() || std::strcmp(element->getName(), "tree") != 0) return nullptr;
  GTree* tree = favorites::tree();
  if (!tree) return nullptr;
  // A former view may still be alive. It is left before its pointer is overwritten, or this
  // controller could no longer unregister from it.
  forgetTreeView();
  GTreeView* view =
      BrowserController::newTreeView(*element, favorites::informer(), treeFlagsOfStyle(element->getAttribute("style")));
  treeView = view;
  treeViewer = view->getTreeViewer();
  // Both are observed so that update can drop the pointers when either one is destroyed.
  treeView->addDependent(this);
  if (treeViewer) treeViewer->addDependent(this);
  // The names are edited in place through an edit controller of the view's own.
  cmRelease(editing);
  editing = new GEditController;
  auto* unit = new GEditUnitController;
  editing->addUnit(unit);  // takes the reference
  if (treeViewer) unit->addView(treeViewer);
  tree->setExpanded(tree->getRoot(), true);
  return view;
}

// Skips null pointers, so it can run again at any time: before a new view, on destruction and from
// the destructor.
void FavoritesController::forgetTreeView() {
  if (treeView) treeView->removeDependent(this);
  if (treeViewer) treeViewer->removeDependent(this);
  treeView = nullptr;
  treeViewer = nullptr;
}

// Folders become submenus at once, with their own contents filled in by recursion, while favorites
// are set aside and added last. Entries Drums (folder), Loops (favorite), Bass (folder) give
// Drums, Bass, a separator, Loops. A folder without entries gets one disabled item.
void FavoritesController::fillMenu(UMenu& menu, GTreeEntry* folder) {
  GTree* tree = favorites::tree();
  std::vector<GTreeEntry*> aside;
  bool folders = false;
  for (GTreeEntry* entry = folder ? folder->getFirstSubEntry() : nullptr; entry; entry = entry->getNextSibling()) {
    if (favoriteOf(entry)) {
      aside.push_back(entry);
      continue;
    }
    const char* name = tree->getEntryName(entry);
    UMenu* sub = menu.addSubMenu(name ? name : "");
    if (!sub) continue;
    folders = true;
    if (entry->hasSubEntries())
      fillMenu(*sub, entry);
    else if (UMenuItem* empty = sub->addItem(kEmptyItem, 0, nullptr))
      empty->setEnabled(false);
  }
  // The separator stands only between the two groups, so a level with just folders or just
  // favorites has none.
  if (!aside.empty() && folders) menu.addSeparator();
  // The entry id serves as the tag that favoriteOfTag looks up again.
  for (GTreeEntry* entry : aside) menu.addItem(favoriteOf(entry)->getName().text(), entry->getId(), this);
}

void FavoritesController::buildFavoritesMenu() {
  UMenu* menu = favorites::menu();
  GTree* tree = favorites::tree();
  if (!menu || !tree) return;
  menu->removeAllItems();
  menu->addItem("Add to Favorites", kAddToFavorites, this);
  menu->addItem("Organize Favorites ...", kOrganize, this);
  menu->addSeparator();
  fillMenu(*menu, tree->getRoot());
  // The value took its range from the former items, so it is told after the menu has been
  // refilled.
  if (auto* value = dynamic_cast<UMenuValue*>(values.findValueByTag(kMenu))) value->updateRange();
}

// Adds the entry at the end of the root and the item at the end of the menu, without rebuilding
// the menu. Null means that the favorites don't exist or the tree refused the entry.
UMenuItem* FavoritesController::addFavorite(CmObject* target, const FPath& path) {
  GTree* tree = favorites::tree();
  UMenu* menu = favorites::menu();
  if (!tree || !menu) return nullptr;
  auto* favorite = new Favorite(&path);
  GTreeEntry* entry = tree->addEntry(tree->getRoot(), favorite, nullptr, -1);  // takes the reference
  if (!entry) return nullptr;
  // Marks the favorite as a leaf before the views are told of it.
  entry->setFlag(GTreeEntry::kMayHaveSubEntries, false);
  tree->changed(1);
  return menu->addItem(favorite->getName().text(), entry->getId(), target);
}

// Null for an unknown id and also for the id of a folder, so a choice can't lead to a folder.
GTreeEntry* FavoritesController::favoriteOfTag(int32_t tag) const {
  GTree* tree = favorites::tree();
  GTreeEntry* entry = tree ? tree->findEntryById(tag) : nullptr;
  return favoriteOf(entry) ? entry : nullptr;
}

// The two command tags are compared before the tag is taken for an entry id. A tag that names no
// favorite is ignored, as is any favorite while there is no receiver.
void FavoritesController::choose(int32_t tag) {
  if (tag == kAddToFavorites) {
    FMessage message("addToFavorites");
    if (receiver) receiver->handleMessage(message);
    return;
  }
  if (tag == kOrganize) {
    runOrganizeDialog();
    return;
  }
  Favorite* favorite = favoriteOf(favoriteOfTag(tag));
  if (!favorite || !receiver) return;
  FMessage message("favoriteSelected");
  message.setObject("path", favorite->getPath(), false);
  receiver->handleMessage(message);
}

void FavoritesController::deleteSelected() {
  GTree* tree = favorites::tree();
  GTreeSelection* selection = treeViewer ? treeViewer->getTreeSelection() : nullptr;
  if (!tree || !selection) return;
  // The entries are collected first, since removing them changes the selection being walked. The
  // root is left out and so can't be deleted.
  std::vector<GTreeEntry*> gone;
  for (int32_t i = 0; i < selection->count(); ++i)
    if (auto* entry = dynamic_cast<GTreeEntry*>(selection->at(i)); entry && entry != tree->getRoot()) gone.push_back(entry);
  // An entry inside another one that goes goes with it.
  std::vector<CmRef<GTreeEntry>> held;
  // With the folder Drums and a favorite inside it both selected, only Drums is removed and the
  // favorite goes along with it. Removed entries are still read by later rounds of this loop,
  // which is another reason to hold them.
  for (GTreeEntry* entry : gone) {
    bool inside = false;
    for (GTreeEntry* other : gone)
      if (other != entry && other->containsEntry(entry, true)) inside = true;
    if (inside) continue;
    entry->addRef();
    held.emplace_back(entry);  // the viewers let go of it when the tree tells them
    tree->removeEntry(entry);
  }
  // Announced while the removed entries are still held; they are let go when the method returns.
  tree->changed(1);
}

void FavoritesController::createFolder() {
  GTree* tree = favorites::tree();
  if (!tree) return;
  // The new folder goes into the focused folder, or beside a focused favorite, as the climb ends
  // at the folder around it. Without a viewer or a focus it goes under the root.
  GTreeEntry* folder = treeViewer ? treeViewer->getFocusEntry() : nullptr;
  while (folder && favoriteOf(folder)) folder = folder->getParentEntry();
  if (!folder) folder = tree->getRoot();
  GTreeEntry* made = tree->addNamedEntry(folder, kNewFolder, -1);
  if (!made) return;
  // The parent is opened and the change announced before the focus and the rename, which need the
  // new row to be there.
  tree->setExpanded(folder, true);
  tree->changed(1);
  if (!treeViewer) return;
  treeViewer->setFocusEntry(made, false, true);
  treeViewer->startRename(made);
}

// Does nothing without a tree view or when its window is no UWindow.
void FavoritesController::closeWindow() {
  UView* window = treeView ? treeView->getWindow() : nullptr;
  if (auto* own = dynamic_cast<UWindow*>(window)) UWindow::postClose(own);
}

namespace {
// The organizer's window: a movable, resizable frame with its caption and system menu, whose place
// is kept. 0x2 is a bit of the style word no window reads; it stays so the word is what it was.
constexpr uint32_t kOrganizerStyle = UWindow::kResizable | 0x2 | UWindow::kMaximizable | UWindow::kMinimizable |
                                     UWindow::kCaptionSysMenu | UWindow::kOpacityStored | UWindow::kCaption |
                                     UWindow::kDialogFrame | UWindow::kLocationStored;
// Stops the build if a change to one of the flags would alter the style word.
static_assert(kOrganizerStyle == 8447);
}  // namespace

void FavoritesController::runOrganizeDialog() {
  runSkinDialog(kDialogTemplate, "Organize Favorites", this, kOrganizerStyle);
  // Renaming, deleting and making folders leave the menu alone, so it catches up here when the
  // dialog call returns.
  buildFavoritesMenu();
}

void FavoritesController::update(CmObject* changedObject, int32_t code) {
  // Only pointers are compared here, because an object that is being destroyed can no longer be
  // cast to its own class. It must therefore come before the cast below.
  if (code == UView::kDestroyed && changedObject && (changedObject == treeView || changedObject == treeViewer)) {
    forgetTreeView();
    return;
  }
  auto* value = dynamic_cast<UValue*>(changedObject);
  if (!value || value->getController() != this) {
    FController::update(changedObject, code);
    return;
  }
  switch (value->getTag()) {
    case kMenu:
      choose(value->getValue());
      break;
    // The three buttons act on a value other than 0, so their return to 0 does nothing.
    case kDelete:
      if (value->getValue()) deleteSelected();
      break;
    case kCreateFolder:
      if (value->getValue()) createFolder();
      break;
    case kClose:
      if (value->getValue()) closeWindow();
      break;
    default:
      break;
  }
}

// Takes a picked item to choose, the same way a change of the menu value goes.
int32_t FavoritesController::handleMessage(FMessage& message) {
  if (message.isMessage("MenuSelect") && message.hasAttribute("Tag")) {
    choose(message.getInt("Tag"));
    return 1;
  }
  return FController::handleMessage(message);
}
