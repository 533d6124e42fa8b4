// GPreferenceEditor: the modal dialog in which the user browses the preference tree and edits it.
// The left side lists the folders and page preferences, the right side shows the page of the
// selected entry: one row per value preference of a folder, or the view a page preference builds
// itself. Edits go into the preferences' edit values and reach the application only on Apply or
// OK; OK also writes everything into the settings store. With configurations enabled a presets
// section stores, renames, deletes and applies named sets of preferences, and can limit what a
// set holds to the entries marked in the tree's "Store" column (GPreferenceInformer). Loading the
// library installs the editor as the manager's editor and the rows' view builder.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <map>

#include "framework/editing/GTreeInformer.h"
#include "framework/ui/windows/UModalDialog.h"

class GPreferenceManager;
class GPreferenceValue;
class GTree;
class GTreeEntry;
class GTreeViewBase;
class GTreeViewer;
class UFrame;
class UPresetListValue;
class UStringValue;
class UTextDisplay;
class UValue;

// The editor's informer on the preference tree: only folders and page preferences are rows, and
// the "Store" column (column 1) shows and toggles the marks for storing.
class GPreferenceInformer : public GTreeInformer {
 public:
  static constexpr int32_t kStoreColumn = 1;
  static constexpr int32_t kStoreColumnWidth = 35;
  static constexpr int32_t kMinimumTreeColumnWidth = 50;

  explicit GPreferenceInformer(GTree* tree);
  GPreferenceInformer(const GPreferenceInformer& other) = default;
  CmObject* clone() const override { return new GPreferenceInformer(*this); }

  bool acceptEntry(GTreeEntry* entry) override;
  bool drawCell(GTreeEntry* entry, UDrawPort& port, const URectCoords& cell, int32_t columnId, int32_t row) override;
  // Toggles the mark; every other row below the clicked one takes the new mark, or every row of
  // the tree while Shift, Alt or Ctrl is down.
  bool openCell(GTreeEntry* entry, const URectCoords& cell, int32_t column, CmObject* viewer, int32_t mode) override;
  // The two columns while the "Store" column shows; none otherwise.
  bool setupColumns(CmObject* object, UColumnList* columns, int32_t mode) override;

  void setStoreColumnShown(bool on, int32_t treeWidth) {
    storeColumn = on;
    nameColumnWidth = treeWidth;
  }
  bool isStoreColumnShown() const { return storeColumn; }
  // The click of the "Store" column with the modifier state given (what openCell reads from the
  // controller).
  void toggleMark(GTreeEntry* entry, bool everywhere);

 private:
  bool storeColumn = false;
  int32_t nameColumnWidth = 180;
};

class GPreferenceEditor : public UModalDialog {
  CM_CLASS_NAME_OPERATIONS(GPreferenceEditor, UModalDialog)
  CmObject* clone() const override { return nullptr; }  // a dialog runs once

 public:
  enum Tag : int32_t {
    kOk = 1,
    kCancel = -1,
    kApply = 1000,
    kDefaults = 1001,
    kStorePreset = 1002,
    kRenamePreset = 1003,
    kDeletePreset = 1004,
    kStoreMarkedOnly = 1005,
  };
  static constexpr int32_t kWidth = 550, kHeight = 350;
  static constexpr int32_t kMinimumWidth = 500, kMinimumHeight = 300, kMaximumExtent = 50000;
  static constexpr int32_t kTreeWidth = 180;
  static constexpr int32_t kTitleHeight = 25;
  static constexpr int32_t kPresetMenuWidth = 110;
  static constexpr const char* kSettingsGroup = "PreferenceEditor";
  static constexpr const char* kFocusKey = "FocusEntry";
  static constexpr const char* kPresetListName = "Configurations";

  // -1 selects the entry stored when the editor was last closed.
  GPreferenceEditor(GPreferenceManager& manager, int32_t focusIndex);
  GPreferenceEditor(const GPreferenceEditor&) = delete;
  ~GPreferenceEditor() override;

  // Opening restores the size a user gave the editor, which may be less than the shown page
  // needs: the editor grows again to fit it.
  bool open() override;
  void update(CmObject* changedObject, int32_t code) override;
  // The "File"/"Preferences" command closes the editor it opened.
  int32_t handleMessage(FMessage& message) override;

  // The manager's editor: opens on the folder or page whose path text (as the title shows it)
  // is given, runs modally and closes.
  static bool runForPath(GPreferenceManager& manager, const char* path);
  // The rows of value preferences, by kind.
  static UView* buildRow(GPreferenceValue& preference, const URectCoords& frame);

  // Folders and pages, depth first without the root: what focus indexes count.
  static int32_t focusIndexOf(const GTree& tree, const GTreeEntry* entry);
  static GTreeEntry* entryAtFocusIndex(const GTree& tree, int32_t index);
  // The names from below the root to the entry joined with "-".
  static bool pathTextOf(const GTree& tree, const GTreeEntry* entry, CmStr& out);

  GTreeViewer* getTreeViewer() const { return treeViewer; }
  GPreferenceInformer* getInformer() const { return informer; }
  GTreeEntry* getSelectedEntry() const;
  // Selects the entry and shows its page.
  void selectEntry(GTreeEntry* entry);
  UView* getCurrentPage() const { return currentPage; }
  UFrame* getPageArea() const { return pageArea; }
  const char* getTitleText() const;
  UPresetListValue* getConfigurations() const { return configurations; }
  // What the buttons do, by tag (OK and Cancel close).
  void press(int32_t tag);

 private:
  void build();
  void buildPresetSection(const URectCoords& frame);
  void showPage();
  // Grows the editor so that the title and the current page fit, unless the page follows the
  // page area's size.
  void fitPage();
  UView* buildPage(GTreeEntry* entry);
  void applyShown();
  void resetSelected();
  void showStoreColumn(bool on);
  // The tree and the dialog wider by `grow` pixels, the title and the page moved over.
  void widenTree(int32_t grow);
  void forEachPreference(void (*visit)(CmObject* data));

  GPreferenceManager* manager;
  GTree* tree;                          // the manager's
  GPreferenceInformer* informer = nullptr;  // one reference
  GTreeViewBase* treeScroller = nullptr;  // in the view tree
  GTreeViewer* treeViewer = nullptr;    // the scroller's content
  UFrame* pageArea = nullptr;
  UView* currentPage = nullptr;         // retained while shown
  UTextDisplay* titleDisplay = nullptr;
  UStringValue* titleValue = nullptr;   // owned
  UPresetListValue* configurations = nullptr;  // owned; null without configurations
  UValue* storeMarkedOnlyValue = nullptr;      // owned; the check box's
  std::map<GTreeEntry*, UView*> pageCache;     // one reference each
  bool closing = false;
};
