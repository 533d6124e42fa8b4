// Favorites: folders the user bookmarks in the file browser. One process-wide tree holds them
// (folder entries by name, favorite entries with a Favorite), shown through FavoritesInformer and
// offered as the favorites menu; the tree is read from the settings document "favorites" when it
// is first made and written back only at shut-down. FavoritesController serves the file browser
// with the menu, the organising dialog ("favoritesDialog") and its tree view. User-interface
// thread only.
#pragma once

#include <cstdint>

#include "framework/core/CmStr.h"
#include "framework/editing/GTreeInformer.h"
#include "framework/ui/views/values/FValueTable.h"

class FPath;
class GEditController;
class GTree;
class GTreeEntry;
class GTreeView;
class GTreeViewer;
class UMenu;
class UMenuItem;

// A bookmarked folder: its path and the name it is shown by.
class Favorite : public CmObject {
 public:
  CM_DECLARE_CLASS(Favorite, CmObject)

  // What reading starts from.
  Favorite() = default;
  // Keeps a copy of the path. Without a name a drive root is named by its path text, anything
  // else by its leaf name.
  explicit Favorite(const FPath* path, const char* name = nullptr);
  Favorite(const Favorite& other);
  Favorite& operator=(const Favorite&) = delete;
  ~Favorite() override;

  FPath* getPath() const { return path; }
  const CmStr& getName() const { return name; }
  void setName(const char* text) { name = text ? text : ""; }

  // "name" and "path".
  bool storeAttributes(FAttributes& attributes) const override;
  bool loadAttributes(FAttributes& attributes) override;

 private:
  FPath* path = nullptr;  // one reference
  CmStr name;
};

// The favorites tree's informer: favorites by their names and the skin's favorite icon, renamed in
// place, and drops only into folders.
class FavoritesInformer : public GTreeInformer {
 public:
  CM_CLASS_NAME_OPERATIONS(FavoritesInformer, GTreeInformer)
  CmObject* clone() const override { return nullptr; }

  explicit FavoritesInformer(GTree* tree);

  const char* getObjectName(CmObject* object) override;
  bool getEntryIcon(GTreeEntry* entry, bool open, CmObject*& icon) override;
  bool renameEntry(GTreeEntry* entry, const char* newName) override;
  bool canInsert(CmObject* object, CmObject* target) override;
};

namespace favorites {
// The settings document and its root element.
constexpr const char* kFileName = "favorites";
constexpr const char* kRootName = "favorites";
// The process-wide tree, informer and menu ("Favorites"); null until the first controller.
GTree* tree();
FavoritesInformer* informer();
UMenu* menu();
// Writes the tree to its document and lets the tree, the informer and the menu go; the next
// controller reads them again.
void shutDown();
}  // namespace favorites

class FavoritesController : public FController {
 public:
  CM_CLASS_NAME_OPERATIONS(FavoritesController, FController)

  enum Tag : int32_t {
    kMenu = 100,
    kDelete = 101,
    kCreateFolder = 102,
    kClose = 103,
    kAddToFavorites = 2147483547,
    kOrganize = 2147483548,
  };
  static constexpr const char* kDialogTemplate = "favoritesDialog";
  static constexpr const char* kEmptyItem = "<Empty>";
  static constexpr const char* kNewFolder = "New Folder";

  // Makes the process-wide favorites when there are none yet; the receiver (not counted: it owns
  // this controller) hears "favoriteSelected" and "addToFavorites".
  explicit FavoritesController(CmObject* receiver);
  ~FavoritesController() override;

  // "favoritesMenu", "delete", "createFolder", "close".
  UValue* findValue(const char* name) override { return values.findValue(name); }
  // "tree": the favorites in a tree view whose names are edited in place.
  UView* createView(CmObject* node, void* extra) override;
  void update(CmObject* changedObject, int32_t code) override;
  // A picked menu item ("MenuSelect" with "Tag") counts as the menu value's choice.
  int32_t handleMessage(FMessage& message) override;

  // The menu again: the two commands, a separator, then the folders as submenus and the
  // favorites as items.
  void buildFavoritesMenu();
  // A favorite for the path under the root, with its menu item (sent to the receiver).
  UMenuItem* addFavorite(CmObject* target, const FPath& path);
  // The choice of a menu tag, as the menu value's change.
  void choose(int32_t tag);
  // The favorite entry of the tag (an entry id), or null.
  GTreeEntry* favoriteOfTag(int32_t tag) const;
  GTreeView* getTreeView() const { return treeView; }
  GTreeViewer* getTreeViewer() const { return treeViewer; }

  // The viewer options of a "tree" element's style text.
  static uint32_t treeFlagsOfStyle(const char* style);

 private:
  void fillMenu(UMenu& menu, GTreeEntry* folder);
  void deleteSelected();
  void createFolder();
  void closeWindow();
  void runOrganizeDialog();
  void forgetTreeView();

  CmObject* receiver;
  FValueTable values;
  GEditController* editing = nullptr;  // one reference; the tree view's
  GTreeView* treeView = nullptr;        // the skin's; observed
  GTreeViewer* treeViewer = nullptr;
};
