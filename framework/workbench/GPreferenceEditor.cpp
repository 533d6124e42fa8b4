/*
 * Shows the preference tree in a modal dialog and turns the selected entry into a page of
 * controls. A focus change in the tree arrives in update, which calls showPage; a page is built
 * once per entry, kept in pageCache and shown again from there. The controls work on edit values,
 * and applyShown later carries these into the live settings for the preferences flagged as shown.
 * Buttons and the check box report to update as tagged values, which press sorts out. OK applies,
 * stores and closes; the destructor then tells the preferences that the editor is gone and saves
 * the focus index.
 */
#include "framework/workbench/GPreferenceEditor.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "framework/app/GAction.h"
#include "framework/app/UPresetListValue.h"
#include "framework/workbench/GPreference.h"
#include "framework/workbench/GPreferenceManager.h"
#include "framework/core/FMessage.h"
#include "framework/editing/GTree.h"
#include "framework/editing/GTreeEntry.h"
#include "framework/editing/GTreeIterator.h"
#include "framework/editing/GTreeView.h"
#include "framework/editing/GTreeViewer.h"
#include "framework/persistence/FPreset.h"
#include "framework/persistence/FPresetPool.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/runtime/FDefaults.h"
#include "framework/ui/graphics/ITranslator.h"
#include "framework/ui/graphics/UControllerFacade.h"
#include "framework/ui/graphics/UDrawPort.h"
#include "framework/ui/graphics/UFont.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/windows/controls/ULabel.h"
#include "framework/ui/windows/controls/USlider.h"
#include "framework/ui/windows/controls/UTextDisplay.h"
#include "framework/ui/windows/controls/UTextEdit.h"
#include "framework/ui/windows/controls/UValueBox.h"
#include "framework/ui/views/tree/UScrollView.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "framework/ui/widgets/UCheckBox.h"
#include "framework/ui/widgets/UColumnList.h"
#include "framework/ui/widgets/UColumnView.h"
#include "framework/ui/widgets/UFrame.h"
#include "framework/ui/widgets/UOptionMenu.h"
#include "framework/ui/widgets/UPasswordDisplay.h"
#include "framework/ui/windows/controller/UController.h"

namespace {

const char* tr(const char* key) { return ITranslator::get().translate(key); }

// Decides what the focus index counts. focusIndexOf and entryAtFocusIndex both rely on this rule
// through countedEntries, so changing it gives the indices already saved another meaning.
bool isCounted(const GTreeEntry* entry) {
  return entry->hasSubEntries() || entry->hasFlag(GPreferenceManager::kPageEntry);
}

// The list follows the iterator's order and leaves the root out. A position in it is what the
// settings keep, so an entry added to the tree shifts the numbers of those after it.
std::vector<GTreeEntry*> countedEntries(const GTree& tree) {
  std::vector<GTreeEntry*> out;
  GTreeIterator walk(tree, GTreeIterator::kAllEntries);
  while (GTreeEntry* entry = walk.next())
    if (entry != tree.getRoot() && isCounted(entry)) out.push_back(entry);
  return out;
}

// The shown name of an entry: a preference's own, else the folder's.
const char* nameOf(const GTree& tree, const GTreeEntry* entry) {
  const char* name = tree.getEntryName(entry);
  // pathTextOf builds std::string objects from this result, which must not be done from a null
  // pointer.
  return name ? name : "";
}

int32_t textWidth(UView& view, const char* text, int32_t fontIndex) {
  UDrawPort port(view);
  port.setFont(view.getScheme()->getFont(fontIndex));
  URectCoords extent{};
  port.getTextExtent(text, extent);
  return extent.width();
}

// The label column of a row: the given width, or wider when the name needs more (beside the
// field's frame on both sides), so that no name is cut.
int32_t labelColumn(UScheme& scheme, const char* name, int32_t width) {
  const int32_t border = scheme.getMetric(UScheme::kDataFieldBorder);
  // With a border of 2, a name 170 wide needs 170 + 4 + 4 = 178, so a given width of 160 becomes
  // 178, while a given width of 200 stays.
  return std::max(width, measureTextWidth(scheme.getFont(UScheme::kLabelFont), name) + 4 + 2 * border);
}

// The name in the first `label` pixels, the field in the rest of the row; the unit follows the
// value in the field.
template <class Field>
Field* labelled(Field* field, const URectCoords& row, int32_t label, const GPreferenceValue& preference) {
  // The display sized itself to its name and a standard field: it takes the row back.
  field->setFrame(row, false);
  // In a row 400 wide with a label of 160 the field gets 240. The floor of 20 keeps a field
  // visible when the label takes up the whole row.
  field->setFieldWidth(std::max(row.width() - label, 20));
  if (!preference.getUnit().isEmpty()) field->setUnit(preference.getUnit().text());
  return field;
}

// The bool only gives the lambda a reason to run during static initialization. The order of that
// between source files is not fixed, so the two setters must not depend on other dynamically
// initialized globals.
[[maybe_unused]] const bool editorInstalled = [] {
  GPreferenceValue::setViewBuilder(&GPreferenceEditor::buildRow);
  GPreferenceManager::setEditorHook(&GPreferenceEditor::runForPath);
  return true;
}();

}  // namespace

// --- GPreferenceInformer -----------------------------------------------------------------------------

GPreferenceInformer::GPreferenceInformer(GTree* tree) : GTreeInformer(tree, kNoRenaming | kReadOnly | kNoOpen) {}

bool GPreferenceInformer::acceptEntry(GTreeEntry* entry) {
  // Null is refused, and so is an entry without the page flag, even a folder that isCounted
  // accepts for its sub-entries.
  return entry && entry->hasFlag(GPreferenceManager::kPageEntry);
}

bool GPreferenceInformer::drawCell(GTreeEntry* entry, UDrawPort& port, const URectCoords& cell, int32_t columnId, int32_t row) {
  if (columnId != kStoreColumn) return GTreeInformer::drawCell(entry, port, cell, columnId, row);
  // An unmarked entry leaves the cell empty but still returns true, as a drawn tick does; the base
  // class is not asked to draw in this column.
  if (!entry || !entry->hasFlag(GPreferenceManager::kStoreMark)) return true;
  // A tick in a box 30 wide and 8 high at the cell's left, centred vertically.
  UPen pen(UColor::named(10));
  pen.setWidth(2);
  port.setPen(pen);
  // In a cell 20 high that starts at y 100 the top is 106: the stroke starts at 110, drops to 114
  // and rises to 106.
  const int32_t top = cell.top + (cell.height() - 8) / 2;
  const int32_t left = cell.left + 11;
  port.moveTo(UPointCoords{left, top + 4});
  port.lineTo(UPointCoords{left + 3, top + 8});
  port.lineTo(UPointCoords{left + 9, top});
  return true;
}

// Flips the mark of the entry and gives the other page entries its new state instead of flipping
// each of them. An unmarked folder with one marked page among its children therefore ends with all
// of them marked. The walk covers the entry's own branch, or the whole tree with `everywhere`.
void GPreferenceInformer::toggleMark(GTreeEntry* entry, bool everywhere) {
  if (!entry) return;
  const bool on = !entry->hasFlag(GPreferenceManager::kStoreMark);
  entry->setFlag(GPreferenceManager::kStoreMark, on);
  GTree* shown = getTree();
  if (!shown) return;
  GTreeIterator walk(*shown, everywhere ? shown->getRoot() : entry, GTreeIterator::kRecursive);
  // The entry itself already has its new state and is passed over; entries without the page flag
  // keep theirs.
  while (GTreeEntry* other = walk.next())
    if (other != entry && other->hasFlag(GPreferenceManager::kPageEntry)) other->setFlag(GPreferenceManager::kStoreMark, on);
}

bool GPreferenceInformer::openCell(GTreeEntry* entry, const URectCoords& cell, int32_t column, CmObject* viewer, int32_t mode) {
  // The store column counts only while it is switched on; anything else is left to the base class.
  if (column != kStoreColumn || !storeColumn) return GTreeInformer::openCell(entry, cell, column, viewer, mode);
  UControllerFacade* facade = UControllerFacade::get();
  const int32_t modifiers = facade ? facade->getModifierKeys() : 0;
  // Any of Shift, Alt or Ctrl extends the change to the whole tree. Without a controller facade no
  // modifier is seen, and only the entry's branch changes.
  toggleMark(entry, (modifiers & (UControllerFacade::kShift | UControllerFacade::kAlt | UControllerFacade::kCtrl)) != 0);
  // One click can change the marks of many rows, so the whole view is redrawn and not just the
  // cell.
  if (auto* view = dynamic_cast<UView*>(viewer)) view->invalidateAll();
  return true;
}

bool GPreferenceInformer::setupColumns(CmObject* object, UColumnList* columns, int32_t mode) {
  (void)object, (void)mode;
  // False means that no column was added. The informer must therefore be switched to the store
  // column before this is called, as showStoreColumn does.
  if (!storeColumn || !columns) return false;
  columns->addColumn(std::max(nameColumnWidth, kMinimumTreeColumnWidth), tr("Preferences"), kMinimumTreeColumnWidth);
  // This number is what drawCell, openCell and the viewer's mouseDown compare with to recognize
  // the column, whatever its position.
  columns->addColumn(kStoreColumnWidth, tr("Store"), kStoreColumnWidth)->setNumber(kStoreColumn);
  return true;
}

namespace {

// The editor's tree: a click in the "Store" column goes to the informer; every other click is
// the viewer's own.
class PreferenceTreeViewer final : public GTreeViewer {
 public:
  PreferenceTreeViewer(const URectCoords& frame, GTreeInformer* informer) : GTreeViewer(frame, informer, 0x1 | 0x2 | 0x8) {}

  bool mouseDown(const UPointCoords& where) override {
    TreeRow row;
    // A click above the top margin belongs to no row and gets -1.
    row.index = where.y >= getTopMargin() ? rowAt(where.y) : -1;
    URectCoords cell;
    // The order of the tests matters: locateRow completes the row from its index, and getRowRect
    // and openCell then work with the completed row. If one test fails, the click goes to the base
    // viewer.
    if (getColumns() && columnAtX(where.x) == GPreferenceInformer::kStoreColumn && locateRow(row) && getRowRect(row, cell))
      return informer->openCell(row.entry, cell, GPreferenceInformer::kStoreColumn, this, 0);
    return GTreeViewer::mouseDown(where);
  }
};

// The tree view of the editor's viewer; its column header shows only with the "Store" column.
class PreferenceTreeView final : public GTreeViewBase {
 public:
  // Used for the scroll bars and also as the height of the column header.
  static constexpr int32_t kBarWidth = 16;

  PreferenceTreeView(const URectCoords& frame, GTreeInformer* informer)
      : GTreeViewBase(frame, kHorizontalBar | kVerticalBar | kTwoPixelFrame | kHeader | kHeaderFollows, kBarWidth) {
    setContentView(new PreferenceTreeViewer(URectCoords{0, 0, frame.width(), frame.height()}, informer));
    // The style asks for a header, but there are no columns yet, so it starts without any height
    // until showColumns is given a list.
    setHeaderHeight(0);
  }

  // The viewer shows the list (null: none) and the header its columns.
  void showColumns(UColumnList* list) {
    GTreeViewerBase* viewer = getViewer();
    if (!viewer) return;
    // The viewer and the header view below work on the same list, so the rows and the headings
    // share their columns.
    viewer->setColumns(list);
    if (list) {
      setHeaderHeight(kBarWidth);
      setHeaderView(new UColumnView(URectCoords{0, 0, getWidth(), kBarWidth}, list, viewer));
    } else {
      setHeaderView(nullptr);
      setHeaderHeight(0);
    }
  }
};

}  // namespace

// --- GPreferenceEditor: rows -------------------------------------------------------------------------

UView* GPreferenceEditor::buildRow(GPreferenceValue& preference, const URectCoords& frame) {
  // Chooses the control by kind and binds it to the edit value, not to the live one. Null comes
  // back without an edit value or for an unknown kind. The height of the given frame is not
  // binding: each kind sets its own, and buildPage reads it from the finished view.
  UValue* edit = preference.getEditValue();
  if (!edit) return nullptr;
  UScheme* scheme = UScheme::getDialog();
  const int32_t label = GPreferenceValue::getLabelWidth();
  const int32_t rowHeight = scheme->getMetric(UScheme::kDataFieldHeight);
  const char* name = preference.getName().text();
  const URectCoords row{frame.left, frame.top, frame.right, frame.top + rowHeight};
  // Framed, with the name on the left.
  constexpr int32_t kFieldStyle = UTextDisplay::kFramed | UTextDisplay::kFieldOnRight;
  switch (preference.getKind()) {
    case GPreferenceValue::kSwitch:
      return new UCheckBox(URectCoords{frame.left, frame.top, frame.right, frame.top + scheme->getMetric(UScheme::kCheckboxHeight)},
                           edit, name);
    case GPreferenceValue::kText:
      // Text, choice and password rows use twice the set label width. With a setting of 80 the
      // field starts at 160, or further right for a long name.
      return labelled(new UTextEdit(row, kFieldStyle, edit, name), row, labelColumn(*scheme, name, 2 * label), preference);
    case GPreferenceValue::kChoice:
      return labelled(new UOptionMenu(row, 0x10001 | UTextDisplay::kFieldOnRight, edit, name, nullptr), row,
                      labelColumn(*scheme, name, 2 * label), preference);
    case GPreferenceValue::kNumber: {
      constexpr int32_t kNumberField = 60;
      const int32_t column = labelColumn(*scheme, name, label);
      // The control ends right after its field: with a label column of 80 it is 140 wide, which
      // leaves labelled a field of 60. A narrower row cuts it at the row's right edge.
      const URectCoords number{row.left, row.top, std::min(row.right, row.left + column + kNumberField), row.bottom};
      return labelled(new UValueBox(number, kFieldStyle, edit, name, kNumberField), number, column, preference);
    }
    case GPreferenceValue::kRange: {
      auto* holder = new UView(row);
      const int32_t h = row.height();
      // With a label width of 80 this is 20 + 160 - 46 = 134. The slider then runs from 20 to 134,
      // "max" from 137 to 157, and the name starts at 167. Positions are relative to the holder,
      // hence the zero origin.
      const int32_t sliderRight = 20 + 2 * label - 46;
      holder->addSubview(new ULabel(URectCoords{0, 0, 20, h}, tr("min"), ULabel::kLeft, 0));
      holder->addSubview(new USlider(URectCoords{20, 0, sliderRight, h}, 0x408, edit));
      holder->addSubview(new ULabel(URectCoords{sliderRight + 3, 0, sliderRight + 23, h}, tr("max"), ULabel::kLeft, 0));
      // The name is left out when the row ends before the place where it would start.
      if (sliderRight + 33 < row.width())
        holder->addSubview(new ULabel(URectCoords{sliderRight + 33, 0, row.width(), h}, name, ULabel::kLeft, 0));
      return holder;
    }
    case GPreferenceValue::kTextBlock: {
      const int32_t m = scheme->getMetric(UScheme::kMargin);
      // With a label width of 80, a margin of 8 and rows 20 high the box is 176 by 72. The slider
      // lies at 8 to 28 and the display at 36 to 56, both on the same edit value.
      auto* box = new UFrame(URectCoords{row.left, row.top, row.left + 2 * label + 2 * m, row.top + 2 * rowHeight + 4 * m}, 3, name);
      box->addSubview(new USlider(URectCoords{m, m, m + 2 * label, m + rowHeight}, 0, edit));
      box->addSubview(new UTextDisplay(URectCoords{m, 2 * m + rowHeight, m + 2 * label, 2 * m + 2 * rowHeight}, 514, edit, nullptr));
      return box;
    }
    case GPreferenceValue::kAction: {
      // The scheme's size, wider when the title needs it.
      const int32_t width = std::max(scheme->getMetric(UScheme::kButtonWidth), measureTextWidth(scheme->getFont(0), name) + 20);
      const URectCoords button{row.left, row.top, std::min(row.right, row.left + width),
                               row.top + scheme->getMetric(UScheme::kButtonHeight)};
      UView* made = scheme->createControl(UScheme::kTextButton, button, 0, edit, name);
      // The scheme may return no control; the null is then passed on, and buildPage leaves the row
      // out.
      if (made) made->setAttachment(kAttachLeft);
      return made;
    }
    case GPreferenceValue::kPassword:
      return labelled(new UPasswordDisplay(row, kFieldStyle, edit, name), row, labelColumn(*scheme, name, 2 * label), preference);
    default:
      return nullptr;
  }
}

// --- GPreferenceEditor: the tree's entries -----------------------------------------------------------

int32_t GPreferenceEditor::focusIndexOf(const GTree& tree, const GTreeEntry* entry) {
  const std::vector<GTreeEntry*> counted = countedEntries(tree);
  const auto at = std::find(counted.begin(), counted.end(), entry);
  // -1 stands for an entry that is not counted, which includes the root and null.
  return at == counted.end() ? -1 : static_cast<int32_t>(at - counted.begin());
}

GTreeEntry* GPreferenceEditor::entryAtFocusIndex(const GTree& tree, int32_t index) {
  const std::vector<GTreeEntry*> counted = countedEntries(tree);
  if (counted.empty()) return nullptr;
  // An index out of range, such as one saved when the tree had more entries, falls back to the
  // first counted entry. Null is returned when nothing is counted.
  return index >= 0 && index < static_cast<int32_t>(counted.size()) ? counted[index] : counted.front();
}

bool GPreferenceEditor::pathTextOf(const GTree& tree, const GTreeEntry* entry, CmStr& out) {
  // The root has no path text; `out` is left as it was.
  if (!entry || entry == tree.getRoot()) return false;
  std::string text;
  // Walks from the entry up to the root and puts each name in front: "Reverb" in the folder
  // "Audio" gives "Audio-Reverb". This is also the form runForPath compares with.
  for (const GTreeEntry* at = entry; at && at != tree.getRoot(); at = at->getParentEntry())
    text = text.empty() ? nameOf(tree, at) : std::string(nameOf(tree, at)) + "-" + text;
  out = text.c_str();
  return true;
}

bool GPreferenceEditor::runForPath(GPreferenceManager& manager, const char* path) {
  GTree* tree = manager.getTree();
  if (!tree) return false;
  // -1 makes the constructor use the saved focus. It stays when the path is null, empty or matches
  // no entry, so an unknown path still opens the editor.
  int32_t index = -1;
  if (path && *path) {
    for (GTreeEntry* entry : countedEntries(*tree)) {
      CmStr text;
      if (pathTextOf(*tree, entry, text) && std::strcmp(text.text(), path) == 0) {
        index = focusIndexOf(*tree, entry);
        break;
      }
    }
  }
  auto* editor = new (std::nothrow) GPreferenceEditor(manager, index);
  if (!editor) return false;
  // Returns once the dialog has closed; the release then gives up the reference from new. The true
  // below says that the editor ran, not that the user chose OK.
  editor->runModal();
  editor->release();
  return true;
}

// --- GPreferenceEditor: construction -----------------------------------------------------------------

GPreferenceEditor::GPreferenceEditor(GPreferenceManager& owner, int32_t focusIndex)
    : UModalDialog(URectCoords{0, 0, kWidth, kHeight}, 0x430F3, tr("Preferences")), manager(&owner), tree(owner.getTree()) {
  // Must precede the selection, since selectEntry does nothing without the tree viewer that is
  // made here.
  build();
  if (!tree) return;
  if (focusIndex == -1) {
    FDefaults* defaults = FDefaultPool::instance() ? FDefaultPool::instance()->getDefaults(kSettingsGroup, 0, false) : nullptr;
    // Without a settings pool or group the index is 0, the first counted entry.
    focusIndex = defaults ? defaults->getInt(kFocusKey) : 0;
  }
  selectEntry(entryAtFocusIndex(*tree, focusIndex));
}

void GPreferenceEditor::build() {
  UScheme* scheme = getScheme();
  const int32_t m = scheme->getMetric(UScheme::kMargin);
  const int32_t bh = scheme->getMetric(UScheme::kButtonHeight);
  const int32_t bw = scheme->getMetric(UScheme::kButtonWidth);
  // The presets section sits between the main frame and the buttons; the dialog grows by it.
  const bool presets = manager->areConfigurationsEnabled();
  const int32_t fieldHeight = scheme->getMetric(UScheme::kDataFieldHeight);
  // With a button height of 24, a field height of 20, a check box of 16 and a margin of 8 this
  // gives 24 + 16 + 24 = 64: two lines and three margins.
  const int32_t sectionHeight = presets ? std::max(bh, fieldHeight) + scheme->getMetric(UScheme::kCheckboxHeight) + 3 * m : 0;
  if (presets) {
    // Must come before getSize below, because the layout is computed from the enlarged client
    // area. mainBottom takes the same amount off again, so the main frame is as high with the
    // section as without it.
    URectCoords frame = getFrame();
    frame.bottom += sectionHeight + m;
    setFrame(frame, false);
  }
  UPointCoords client;
  getSize(client);
  const int32_t mainBottom = client.y - 2 * m - bh - (presets ? sectionHeight + m : 0);
  auto* main = new UFrame(URectCoords{m, m, client.x - m, mainBottom}, 2);
  main->setAttachment(kAttachAll);
  addSubview(main);
  const URectCoords inner{m, m, main->getFrame().width() - m, main->getFrame().height() - m};

  if (tree) {
    informer = new GPreferenceInformer(tree);
    treeScroller = new PreferenceTreeView(URectCoords{inner.left, inner.top, inner.left + kTreeWidth, inner.bottom}, informer);
    // The cast holds because PreferenceTreeView puts a PreferenceTreeViewer in as its content.
    treeViewer = static_cast<GTreeViewer*>(treeScroller->getViewer());
    treeScroller->setAttachment(kAttachLeft | kAttachTop | kAttachBottom);
    main->addSubview(treeScroller);
    treeViewer->updateContentSize(true, true);
    // From here on focus changes reach update. The destructor has to take this registration back.
    treeViewer->addDependent(this);
  }

  const int32_t right = inner.left + kTreeWidth + m;
  titleValue = new UStringValue("");
  titleDisplay = new UTextDisplay(URectCoords{right, inner.top, inner.right, inner.top + kTitleHeight}, 2, titleValue, nullptr);
  titleDisplay->setAttachment(kAttachLeft | kAttachTop | kAttachRight);
  main->addSubview(titleDisplay);
  pageArea = new UFrame(URectCoords{right, inner.top + kTitleHeight + m, inner.right, inner.bottom}, 3);
  pageArea->setAttachment(kAttachAll);
  main->addSubview(pageArea);

  if (presets) buildPresetSection(URectCoords{m, mainBottom + m, client.x - m, mainBottom + m + sectionHeight});

  // Apply and Defaults left of OK and Cancel.
  getSize(client);
  // Starts in the third place from the right and leaves two for addButtons. With a client width of
  // 600, buttons of 80 and a margin of 8, Defaults spans 336 to 416, and Apply, 88 further left,
  // 248 to 328.
  URectCoords button{client.x - 3 * (bw + m), client.y - m - bh, client.x - 2 * (bw + m) - m, client.y - m};
  for (const auto& [tag, title] : {std::pair<int32_t, const char*>{kDefaults, "Defaults"}, {kApply, "Apply"}}) {
    UView* made = scheme->createControl(UScheme::kTextButton, button, 0, nullptr, tr(title));
    if (auto* control = dynamic_cast<UControl*>(made)) {
      control->setAttachment(kAttachRight | kAttachBottom);
      control->setController(this, tag);
      addSubview(control);
    } else if (made) {
      // Only a control can be given the dialog and a tag. Another kind of view is not added
      // anywhere, so it is released here.
      made->release();
    }
    button = URectCoords{button.left - bw - m, button.top, button.right - bw - m, button.bottom};
  }
  addButtons(kOk, kCancel);
  addHelpButton("preferences");
  setSizeLimits(URectCoords{kMinimumWidth, kMinimumHeight, kMaximumExtent, kMaximumExtent});
  // The flag lives in the preference and outlasts the dialog. Flags left from an earlier run must
  // go before the first page is shown, or applyShown would apply preferences that have no view in
  // this dialog.
  forEachPreference([](CmObject* data) {
    if (auto* preference = dynamic_cast<GPreference*>(data)) preference->setShownInEditor(false);
  });
  // The tree's column widens when its names need more room than it has.
  URectCoords content;
  // Comes last because widenTree also moves the title and the page area, which must exist by then.
  // Names needing 260 in a parent 220 wide widen the tree by 40.
  if (treeViewer && treeViewer->getParent() && treeViewer->getContentRect(content)) {
    const int32_t more = content.width() - treeViewer->getParent()->getWidth();
    if (more > 0) {
      widenTree(more);
      treeViewer->updateContentSize(true, true);
    }
  }
}

void GPreferenceEditor::buildPresetSection(const URectCoords& frame) {
  UScheme* scheme = getScheme();
  const int32_t m = scheme->getMetric(UScheme::kMargin);
  const int32_t bh = scheme->getMetric(UScheme::kButtonHeight);
  const int32_t bw = scheme->getMetric(UScheme::kButtonWidth);
  const int32_t fieldHeight = scheme->getMetric(UScheme::kDataFieldHeight);
  auto* section = new UFrame(frame, 2);
  section->setAttachment(kAttachLeft | kAttachRight | kAttachBottom);
  addSubview(section);

  FPresetList* list = FPresetPool::instance().getPresetList(kPresetListName, 2, nullptr);
  configurations = new UPresetListValue(manager, list, UPresetListValue::kAttributeMode);
  // Gives up this method's hold on the list once the value has been handed it; the pool may have
  // returned none.
  if (list) list->releaseList();

  int32_t x = m;
  const char* heading = tr("Preference Presets");
  const int32_t headingWidth = textWidth(*this, heading, UScheme::kLabelFont) + m;
  section->addSubview(new ULabel(URectCoords{x, m, x + headingWidth, m + std::max(bh, fieldHeight)}, heading, ULabel::kLeft, 0));
  x += headingWidth + m;
  section->addSubview(new UOptionMenu(URectCoords{x, m, x + kPresetMenuWidth, m + fieldHeight}, 0x10003, configurations, nullptr, nullptr));
  x += kPresetMenuWidth + m;
  for (const auto& [tag, title] : {std::pair<int32_t, const char*>{kStorePreset, "Store"}, {kRenamePreset, "Rename"}, {kDeletePreset, "Delete"}}) {
    UView* made = scheme->createControl(UScheme::kTextButton, URectCoords{x, m, x + bw, m + bh}, 0, nullptr, tr(title));
    if (auto* control = dynamic_cast<UControl*>(made)) {
      control->setAttachment(kAttachLeft | kAttachBottom);
      control->setController(this, tag);
      section->addSubview(control);
    } else if (made) {
      made->release();
    }
    // Advances even if no control was made, so the buttons after it keep their places.
    x += bw + m;
  }
  // The check box on a line of its own: the row above fills the dialog's width.
  storeMarkedOnlyValue = new UValue;
  // Ties the check box to the dialog: a change reaches update with this tag, and press then shows
  // or hides the store column.
  storeMarkedOnlyValue->setObject(this, kStoreMarkedOnly, false);
  const int32_t boxTop = 2 * m + std::max(bh, fieldHeight);
  section->addSubview(new UCheckBox(URectCoords{m, boxTop, frame.width() - m, boxTop + scheme->getMetric(UScheme::kCheckboxHeight)},
                                    storeMarkedOnlyValue, tr("Store marked preferences only")));
}

GPreferenceEditor::~GPreferenceEditor() {
  // Set first, because taking the views apart may still send notifications; update and showPage
  // return at once from now on.
  closing = true;
  // Reaches the preferences whether or not they were shown, since the flag is not asked here.
  forEachPreference([](CmObject* data) {
    if (auto* preference = dynamic_cast<GPreference*>(data)) preference->editorClosed();
  });
  if (currentPage) {
    if (currentPage->getParent()) currentPage->getParent()->removeSubview(currentPage);
    // Drops the reference that showPage took. The one held by the cache is released in the loop
    // below.
    currentPage->release();
    currentPage = nullptr;
  }
  for (auto& [entry, page] : pageCache) page->release();
  pageCache.clear();
  if (tree) {
    FDefaults* defaults = FDefaultPool::instance() ? FDefaultPool::instance()->getDefaults(kSettingsGroup, 0, true) : nullptr;
    const int32_t index = focusIndexOf(*tree, getSelectedEntry());
    // With nothing selected the index is -1. It is stored as 0, since -1 already means "use the
    // saved focus" to the constructor.
    if (defaults) defaults->setInt(kFocusKey, index < 0 ? 0 : index);
  }
  if (treeViewer) treeViewer->removeDependent(this);
  // The manager and its tree outlast the dialog, so the restriction must not stay on for later
  // stores.
  manager->setStoreMarkedOnly(false);
  if (informer) informer->setStoreColumnShown(false, kTreeWidth);
  if (storeMarkedOnlyValue) {
    // The value is counted and may live on in a view; cutting the link keeps it from reporting to
    // a destroyed dialog.
    storeMarkedOnlyValue->setObject(nullptr, kStoreMarkedOnly, false);
    storeMarkedOnlyValue->release();
  }
  cmRelease(configurations);
  cmRelease(titleValue);
  cmRelease(informer);
}

void GPreferenceEditor::forEachPreference(void (*visit)(CmObject* data)) {
  if (!tree) return;
  // An entry's data need not be a preference, so the visitors cast it and check the result. They
  // are plain function pointers and cannot capture anything.
  GTreeIterator walk(*tree, GTreeIterator::kDataEntries);
  while (GTreeEntry* entry = walk.next()) visit(entry->getDataObject());
}

// --- GPreferenceEditor: pages ------------------------------------------------------------------------

GTreeEntry* GPreferenceEditor::getSelectedEntry() const { return treeViewer ? treeViewer->getFocusEntry() : nullptr; }

const char* GPreferenceEditor::getTitleText() const { return titleValue ? titleValue->getString().text() : ""; }

void GPreferenceEditor::selectEntry(GTreeEntry* entry) {
  if (!treeViewer) return;
  if (entry) treeViewer->setFocusEntry(entry, false, true);  // tells update, which shows the page
  // Covers the cases in which no notification brought up a page: there is no entry to focus, or
  // the focus call left the dialog without a page.
  if (!entry || currentPage == nullptr) showPage();
}

UView* GPreferenceEditor::buildPage(GTreeEntry* entry) {
  const int32_t m = getScheme()->getMetric(UScheme::kMargin);
  const URectCoords area = pageArea->getSizeRect();
  // An entry that carries a preference is a page of its own; its sub-entries are not collected as
  // rows.
  if (GPreference* page = dynamic_cast<GPreference*>(entry->getDataObject())) {
    UView* view = page->createView(area);
    if (view) page->setShownInEditor(true);
    return view;
  }
  if (!entry->hasSubEntries()) return nullptr;
  // Rows by group text; a row goes before the first collected row whose group sorts after its
  // own, so rows of one group keep the order in which they were registered.
  std::vector<GPreference*> rows;
  for (GTreeEntry* child = entry->getFirstSubEntry(); child; child = child->getNextSibling()) {
    auto* preference = dynamic_cast<GPreference*>(child->getDataObject());
    // Only direct children become rows. A preference that is a page of its own is left out here.
    if (!preference || !preference->isValue()) continue;
    // Registered in the groups "B", "A", "B", the rows end up as "A", first "B", second "B".
    // Preferences without a group come first, as the empty text sorts lowest.
    const auto after = std::find_if(rows.begin(), rows.end(), [preference](GPreference* collected) {
      return std::strcmp(collected->getGroup().text(), preference->getGroup().text()) > 0;
    });
    rows.insert(after, preference);
  }
  const int32_t rowHeight = getScheme()->getMetric(UScheme::kDataFieldHeight);
  URectCoords row{m, m, area.width() - m, m + rowHeight};
  auto* holder = new UView(URectCoords{0, 0, area.width(), area.height()});
  int32_t made = 0, right = 0;
  for (GPreference* preference : rows) {
    UView* view = preference->createView(row);
    if (!view) continue;
    // Set only once there is a view, because applyShown goes by this flag.
    preference->setShownInEditor(true);
    holder->addSubview(view);
    ++made;
    right = std::max(right, view->getFrame().right);
    const int32_t height = view->getFrame().height();
    // The next row starts below the real height of this one: a view 72 high at 8 with a margin of
    // 8 puts it at 88. A preference without a view leaves no gap.
    row = URectCoords{row.left, row.top + height + m, row.right, row.top + height + m + rowHeight};
  }
  if (made == 0) {
    holder->release();
    return nullptr;
  }
  // Shrinks the holder to what the rows use. row.top already includes the margin below the last
  // row, and fitPage compares this frame with the page area.
  holder->setFrame(URectCoords{0, 0, right + m, row.top}, false);
  return holder;
}

void GPreferenceEditor::showPage() {
  if (!pageArea || closing) return;
  if (currentPage) {
    pageArea->removeSubview(currentPage);
    // The page itself stays alive through the reference in pageCache, along with its edits.
    currentPage->release();
    currentPage = nullptr;
  }
  GTreeEntry* entry = getSelectedEntry();
  // No page is built without a selection. If the search finds an entry other than the root,
  // focusing it leads back here through update.
  if (!entry) {
    titleValue->setText("");
    if (tree)
      for (GTreeIterator walk(*tree, GTreeIterator::kAllEntries); GTreeEntry* first = walk.next();)
        if (first->getDataObject() || first->hasSubEntries()) {
          if (first != tree->getRoot()) treeViewer->setFocusEntry(first, false, true);
          break;
        }
    return;
  }
  CmStr title;
  pathTextOf(*tree, entry, title);
  titleValue->setText(title.text());
  const int32_t m = getScheme()->getMetric(UScheme::kMargin);
  auto cached = pageCache.find(entry);
  if (cached == pageCache.end()) {
    UView* page = buildPage(entry);
    // The placeholder is cached like a real page, so an entry without a view is not built again on
    // the next visit.
    if (!page) page = new ULabel(URectCoords{m, m, pageArea->getSizeRect().width() - m, m + 20}, tr("Select an entry..."), 0x11, 0);
    cached = pageCache.emplace(entry, page).first;
  }
  UView* page = cached->second;
  // One reference for currentPage besides the cache's own; the release at the top of this method
  // or in the destructor matches it.
  page->addRef();
  currentPage = page;
  // Runs before the page is added, so the dialog already has its new size when the page goes in.
  fitPage();
  pageArea->addSubview(page);
  pageArea->invalidateAll();
}

void GPreferenceEditor::fitPage() {
  if (!pageArea || !titleDisplay) return;
  const int32_t m = getScheme()->getMetric(UScheme::kMargin);
  // A title 300 wide with a margin of 8 in a display of 280 needs 316 - 280 = 36 more. A negative
  // result means that it fits and is cut to 0 below.
  const int32_t titleNeeds = textWidth(*titleDisplay, getTitleText(), 6) + 2 * m - titleDisplay->getFrame().width();
  int32_t wider = std::max(titleNeeds, 0);
  int32_t higher = 0;
  const URectCoords area = pageArea->getSizeRect();
  // A page attached on all sides follows the area, so it takes the area's size and asks for no
  // extra room.
  if (currentPage && currentPage->getAttachment() == kAttachAll) {
    currentPage->setFrame(URectCoords{0, 0, area.width(), area.height()}, false);
  } else if (currentPage) {
    wider = std::max(wider, currentPage->getFrame().right - area.width());
    higher = currentPage->getFrame().bottom - area.height();
  }
  if (wider <= 0 && higher <= 0) return;
  URectCoords frame = getFrame();
  frame.right += wider;
  // A page lower than the area gives a negative value. The dialog does not shrink for it, even
  // when it has to become wider.
  frame.bottom += std::max(higher, 0);
  setFrame(frame, true);
}

bool GPreferenceEditor::open() {
  const bool opened = UModalDialog::open();
  // The first page was fitted in the constructor, before the dialog was open, so the fit is
  // repeated with the sizes it has now.
  fitPage();
  return opened;
}

// --- GPreferenceEditor: buttons ----------------------------------------------------------------------

void GPreferenceEditor::applyShown() {
  // The flag stays set when the user moves to another entry, so edits on pages visited earlier are
  // applied too, not only those on the current page.
  forEachPreference([](CmObject* data) {
    if (auto* preference = dynamic_cast<GPreference*>(data); preference && preference->isShownInEditor()) preference->apply();
  });
}

void GPreferenceEditor::resetSelected() {
  GTreeEntry* entry = getSelectedEntry();
  if (!entry) return;
  // For a page entry its own preference is reset, for a folder the values among its direct
  // children. This changes what the editor shows; the live settings follow with Apply or OK.
  if (auto* page = dynamic_cast<GPreference*>(entry->getDataObject())) {
    page->resetToDefault();
    return;
  }
  for (GTreeEntry* child = entry->getFirstSubEntry(); child; child = child->getNextSibling())
    if (auto* preference = dynamic_cast<GPreference*>(child->getDataObject()); preference && preference->isValue())
      preference->resetToDefault();
}

void GPreferenceEditor::showStoreColumn(bool on) {
  // Returning when the state already matches keeps a repeated call from widening or narrowing the
  // dialog twice.
  if (!informer || !treeViewer || informer->isStoreColumnShown() == on) return;
  const int32_t grow = on ? GPreferenceInformer::kStoreColumnWidth : -GPreferenceInformer::kStoreColumnWidth;
  // Must come before setupColumns, which adds nothing while the column is off. The tree's present
  // width is passed on for the name column.
  informer->setStoreColumnShown(on, treeScroller ? treeScroller->getFrame().width() : kTreeWidth);
  auto* view = static_cast<PreferenceTreeView*>(treeScroller);
  if (on) {
    auto* list = new UColumnList(0);
    informer->setupColumns(nullptr, list, 0);
    view->showColumns(list);
    // The list has been handed to the viewer and the header by now; only the reference from new is
    // given up.
    list->release();
  } else {
    view->showColumns(nullptr);
  }
  // Negative when the column goes away, so the dialog shrinks by what it had gained.
  widenTree(grow);
  treeViewer->updateContentSize(true, true);
  treeViewer->invalidateAll();
  manager->setStoreMarkedOnly(on);
}

void GPreferenceEditor::widenTree(int32_t grow) {
  // With a growth of 40 the dialog's right edge moves by 40, and the title and page area follow
  // through their right attachment. Moving their left edges by 40 as well gives them back their
  // former width and makes room for the wider tree.
  URectCoords frame = getFrame();
  frame.right += grow;
  setFrame(frame, true);
  if (!treeScroller) return;
  // The page moves over by the tree's change; both keep their other edges.
  URectCoords tf = treeScroller->getFrame();
  tf.right += grow;
  treeScroller->setFrame(tf, true);
  for (UView* moved : {static_cast<UView*>(titleDisplay), static_cast<UView*>(pageArea)}) {
    URectCoords f = moved->getFrame();
    f.left += grow;
    moved->setFrame(f, true);
  }
}

void GPreferenceEditor::press(int32_t tag) {
  switch (tag) {
    case kOk: {
      applyShown();
      UController* controller = UController::instance;
      if (controller) controller->setWaitCursor(true);
      // Runs before close, while the restriction to marked preferences still holds; the destructor
      // lifts it. The pool is saved afterwards so that it contains what was just stored.
      manager->storeAll();
      if (FDefaultPool* pool = FDefaultPool::instance()) pool->save(false);
      if (controller) controller->setWaitCursor(false);
      close();
      break;
    }
    case kCancel:
      // Nothing is undone here: edits not yet applied go with the dialog, while those an earlier
      // Apply carried over stay.
      close();
      break;
    case kApply:
      applyShown();
      break;
    case kDefaults:
      resetSelected();
      break;
    case kStorePreset:
      if (configurations) configurations->storePreset(tr("Store Preset"));
      break;
    case kRenamePreset:
      if (configurations) configurations->renamePreset();
      break;
    case kDeletePreset:
      if (configurations) configurations->removePreset();
      break;
    case kStoreMarkedOnly:
      showStoreColumn(storeMarkedOnlyValue && storeMarkedOnlyValue->getValue() != 0);
      break;
    default:
      break;
  }
}

void GPreferenceEditor::update(CmObject* changedObject, int32_t code) {
  if (closing) return;
  if (changedObject && changedObject == treeViewer) {
    // Code 1 is the viewer's notice that the focus has changed; its other codes are dropped
    // without reaching the base class.
    if (code == 1) showPage();
    return;
  }
  auto* value = dynamic_cast<UValue*>(changedObject);
  if (!value) {
    UModalDialog::update(changedObject, code);
    return;
  }
  // The sender is identified by its tag alone, so the tags of the buttons and of the check box
  // must differ from one another.
  press(value->getTag());
}

int32_t GPreferenceEditor::handleMessage(FMessage& message) {
  if (message.isMessage("Interpret")) {
    auto* action = dynamic_cast<GAction*>(message.getObject("Action"));
    // The command that opens the preferences closes them when it arrives while the dialog is open.
    // Like Cancel, this applies nothing; returning 1 here keeps the message from the base class.
    if (action && std::strcmp(action->category().text(), "File") == 0 && std::strcmp(action->name().text(), "Preferences") == 0) {
      close();
      return 1;
    }
  }
  return UModalDialog::handleMessage(message);
}
