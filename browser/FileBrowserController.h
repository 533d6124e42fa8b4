// The editor's file browser: a browser controller over the seven browse trees (the disc tree,
// three file browser trees over the drives and the content list, three auto-browse trees), the
// sample preview with its info panel, the category filters, favorites, the import command and
// the settings it keeps between runs. Made when the editor's Browser page is built and gone with
// it. User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "browser/BrowseTree.h"
#include "browser/BrowserController.h"
#include "browser/ImportItems.h"

class FavoritesController;
class RootImportNode;
class SampleInfoPanel;
class SamplerInstrument;
class UMenu;
class VarnixEditor;
struct ISamplePreview;

class FileBrowserController : public BrowserController, public IImportController {
 public:
  // Answers the base's class name: what asks for a browser controller finds this one.
  CM_CLASS_NAME_OPERATIONS(BrowserController, FController)

  enum FileBrowserTag : int32_t {
    kPlay = 100,
    kAutoPlay = 101,
    kLoopPlay = 102,
    kVolume = 103,
    kPosition = 104,
    kImport = 105,
    kBrowseDisc = 110,
    kBrowseFiles1 = 111,
    kBrowseFiles2 = 112,
    kBrowseFiles3 = 113,
    kZudeVivizo = 114,
    kZudeVivizoScan = 115,
    kProgCategory = 116,
    kProgSubCategory = 117,
    kBrowseSorted = 118,
  };
  // The import settings group and its keys.
  static constexpr const char* kImportGroup = "import";
  static constexpr const char* kDropLastLocations = "dropLastLocations";
  static constexpr const char* kFileTypesKey = "fileTypes";
  // The context menu's sub-menu of categories; its items' tags are category × 65536 +
  // sub-category.
  static constexpr const char* kAssignToCategory = "Assign to Category";

  FileBrowserController(SamplerInstrument* instrument, const char* settingsName);
  ~FileBrowserController() override;

  HRESULT queryInterface(const GUID& iid, void** object) override;
  uint32_t addRef() override { return CmObject::addRef(); }
  uint32_t release() override { return CmObject::release(); }
  SamplerInstrument* getImportInstrument() override { return instrument; }
  void refreshSampleInfo() override;

  // "sampleInfo" and "favorites" besides the base's.
  FControllerInterface* findController(const char* name) override;
  void update(CmObject* changedObject, int32_t code) override;
  int32_t handleMessage(FMessage& message) override;
  void nodeSelected(BrowserNode* node, GTreeViewerBase* view, bool isFolderView) override;
  void treeViewCreated() override;
  void buildContextMenu(UMenu& menu, GTreeViewerBase* view, CmObject* selection, BrowserNode* node) override;
  bool interpretCommand(GAction& action, bool testOnly) override;

  // Shows tree `index` (0 to 6); with relist its roots are listed again; force switches even to
  // the current tree.
  void switchTree(int32_t index, bool relist, bool force);
  // The folder or file at the path becomes the tree view's focus (trees 1 to 3 make the entries
  // that are missing).
  bool goToPath(const FPath& path);
  // The current tree's stored focus and scroll offsets.
  void restoreFocus();
  // The Import command over the focused view's selection.
  bool importSelection();
  // The auto-browse scan dialog; the node filter's changes wait until it has ended and then
  // reach the views once.
  bool runScan();
  // The focused view's selection gets the category of the tag (category × 65536 + sub-category);
  // false without a selection.
  bool assignSelection(int32_t tag);

  int32_t getCurrentTree() const { return current; }
  BrowseTree& getBrowseTree(int32_t index) { return *trees[index]; }
  RootImportNode* getImportRoot() const { return importRoot; }
  SampleInfoPanel& getSampleInfo() { return *sampleInfo; }
  FavoritesController& getFavorites() { return *favorites; }
  BrowserNode* getPreviewNode() const { return previewNode; }

  // The import settings: read at start-up, written at shut-down (which also ends the favorites).
  static void initializeImportSettings();
  static void terminateImportSettings();

 private:
  void startPreview();
  void releasePreview();
  void storeSettings();
  void volumeChanged(const FPath* rootPath, bool mounted);
  // The entry's children are listed again; the views' focus and selection leave them first.
  void relistKeepingNoEntry(GTreeEntry* entry);
  // A folder the scan has walked, placed in the current auto-browse tree and listed anew.
  void showScannedFolder(const std::string& folder);
  void openDiscNodes(FMessage& message);
  int32_t stateOf(const char* name) const;
  GTreeEntry* entryForPath(const FPath& path, bool create);
  VarnixEditor* getEditor() const;
  // The sub-category menu holds "All" and the category's sub-categories (nothing for all
  // categories); the value is set to all.
  void fillSubCategories(int32_t category);
  void showTip(BrowserNode& node);

  static inline FileBrowserController* lastActivated = nullptr;

  SamplerInstrument* instrument;
  SampleInfoPanel* sampleInfo = nullptr;       // one reference
  FavoritesController* favorites = nullptr;    // one reference
  RootImportNode* importRoot = nullptr;        // one reference (the base holds another)
  BrowserNode* previewNode = nullptr;          // one reference
  UMenu* categoryMenu = nullptr;               // one reference
  UMenu* subCategoryMenu = nullptr;            // one reference
  ISamplePreview* preview = nullptr;           // the preview node's face
  bool playStarted = false;
  bool switching = false;
  BrowseTree* trees[BrowseTree::kTreeCount] = {};  // one reference each
  int32_t current = -1;
};
