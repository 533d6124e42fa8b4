// The key list and the command search of the code-built key command editor.
#include "framework/workbench/UKeyListDialogs.h"

#include <new>
#include <string>

#include "framework/app/GCommand.h"
#include "framework/app/GCommandManager.h"
#include "framework/app/UTranslator.h"
#include "framework/workbench/GKeyEditorSupport.h"
#include "framework/core/CmRegularExpression.h"
#include "framework/core/CmStr.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/runtime/FDefaults.h"
#include "framework/ui/graphics/UDrawDevice.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/windows/controls/UControl.h"
#include "framework/ui/windows/controls/UTextEdit.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "framework/ui/widgets/UColumnList.h"

namespace {
// Constant texts, translated on first use.
UTranslatableText kListTitle("List of key commands");
UTranslatableText kSearchTitle("Search Key Command");
UTranslatableText kKeysColumn("Keys");
UTranslatableText kCategoriesColumn("Categories");
UTranslatableText kCommandsColumn("Commands");

constexpr uint16_t kDefaultColumnFlags = 7;
constexpr int32_t kMinimumColumnWidth = 50;

// Null without a default pool, so both callers test the result before using it.
FDefaults* listSettings() {
  FDefaultPool* pool = FDefaultPool::instance();
  return pool ? pool->getDefaults(UListKeyDialog::kSettingsGroup, 0, true) : nullptr;
}

const char* translatedCategory(const GCommandCategory& category) {
  return UTranslator::instance().translate(category.name().text());
}

int32_t rowHeightOf(UScheme* scheme) { return scheme ? scheme->getMetric(UScheme::kListRowHeight) : 16; }

// The table's row height and vertical step are the scheme's row height.
void fitRows(UMatrixView& table, UScheme* scheme) {
  const int32_t height = rowHeightOf(scheme);
  // The horizontal step is handed back unchanged; the vertical one makes a scroll step worth one
  // row.
  table.setRowHeight(height);
  table.setScrollStep(table.getStepX(), height);
  table.setAttachment(UView::kAttachAll);
}

// The change may be reported by the default button or by the value behind it, so both are
// compared. A null sender, or a dialog without a default button, does not match.
bool isClose(UModalDialog& dialog, CmObject* changed) {
  UControl* ok = dialog.getDefaultButton();
  return ok && changed && (changed == ok || changed == ok->getValue());
}
}  // namespace

// --- Cells ---------------------------------------------------------------------------------------

GKeyListDef::GKeyListDef(const GKeyRows* rows) : rows(rows) {}

// Null without a list or for a row outside it. The range is tested against the list's present
// size, and drawCell and getRowText rely on this instead of checking the row themselves.
const GKeyCommand* GKeyListDef::rowAt(int32_t row) const {
  if (!rows || row < 0 || row >= static_cast<int32_t>(rows->size())) return nullptr;
  return (*rows)[static_cast<size_t>(row)].get();
}

void GKeyListDef::cellText(const GKeyCommand& row, int32_t column, CmStr& out) {
  // Emptied first, so that an unknown column gives no text instead of what the caller's string
  // held before.
  out = "";
  switch (column) {
    case kKeyColumn: row.keyCode().toString(out, true); break;
    case kCategoryColumn: out = row.category(); break;
    case kCommandColumn: out = row.name(); break;
    default: break;
  }
}

bool GKeyListDef::drawCell(UDrawDevice& device, const URectCoords& cell, int32_t column, int32_t row) {
  const GKeyCommand* entry = rowAt(row);
  if (!entry) return false;
  CmStr text;
  cellText(*entry, column, text);
  device.drawTextInRect(text.text(), cell, UDrawDevice::kAlignLeft, kTextInset);
  return true;
}

bool GKeyListDef::keyDown(const UKeyCode& key) {
  // The search dialog puts this definition into a plain UMatrixView; there the cast gives null and
  // the key counts as not handled.
  auto* keyView = dynamic_cast<UMatrixKeyView*>(getView());
  return keyView && keyView->selectRowOfKey(key);
}

const char* GKeyListDef::getRowText(int32_t row) {
  const GKeyCommand* entry = rowAt(row);
  return entry ? entry->name().text() : nullptr;
}

// --- The key table -------------------------------------------------------------------------------

UMatrixKeyView::UMatrixKeyView(const URectCoords& frame, const GKeyRows* rows, UColumnList* columns)
    : UMatrixView(frame, kStyle, new GKeyListDef(rows), columns), rows(rows) {
  // The row count is taken once, here. A list that grows later needs another setRowCount before
  // its new rows show; a null list gives an empty table.
  setRowCount(rows ? static_cast<int32_t>(rows->size()) : 0);
}

bool UMatrixKeyView::selectRowOfKey(const UKeyCode& key) {
  if (!rows) return false;
  const int32_t value = GKeyCommand::valueOf(key);
  for (size_t i = 0; i < rows->size(); ++i) {
    if ((*rows)[i]->keyValue() != value) continue;
    const auto row = static_cast<int32_t>(i);
    // Reached only after a match, so a key that no row has leaves the selection alone. Without it,
    // rows selected earlier could stay selected beside the new one.
    deselectAll();
    selectRow(row);
    scrollCellVisible(0, row);
    return true;
  }
  return false;
}

// The search comes first: a key that some row carries selects that row even if the base table has
// its own use for it, and the rest go on to the base class.
bool UMatrixKeyView::keyDown(const UKeyCode& key) { return selectRowOfKey(key) || UMatrixView::keyDown(key); }

// --- The list dialog -----------------------------------------------------------------------------

UListKeyDialog::UListKeyDialog(const URectCoords& frame, uint32_t style, const char* title, const GKeyRows* rows)
    : UModalDialog(frame, style | kRememberedPlacement, title) {
  UScheme* scheme = getScheme();
  const int32_t m = scheme->getMetric(UScheme::kMargin);
  const int32_t h = scheme->getMetric(UScheme::kButtonHeight);
  const int32_t w = scheme->getMetric(UScheme::kButtonWidth);
  const int32_t width = getFrame().width();
  const int32_t height = getFrame().height();
  // Leaves a margin on all sides and a strip of h + m for the buttons below. With a margin of 10,
  // a button height of 20 and a frame 430 high, the table ends at 430 - 30 - 10 = 390.
  table = new UMatrixKeyView(URectCoords{m, m, width - m, height - (h + m) - m}, rows, storedColumns());
  fitRows(*table, scheme);
  addSubview(table);
  addHelpButton("keycommands");
  addButtons(0, -2);
  // Two button widths with a margin before, between and after them: a margin of 10 and a width of
  // 80 give 190.
  setSizeLimits(URectCoords{3 * m + 2 * w, 80, 5000, 5000});
}

UListKeyDialog::~UListKeyDialog() {
  FDefaults* settings = listSettings();
  // The settings get a copy, because the table's own column list was handed over to the table and
  // ends with it.
  if (table && settings && table->getColumnList())
    settings->setObject(kColumnsKey, new (std::nothrow) UColumnList(*table->getColumnList()));
}

// The type of the stored object is checked, so a missing entry or one of another class falls
// through to the default layout. Both paths return a new object, which the table made from it then
// takes over.
UColumnList* UListKeyDialog::storedColumns() {
  if (FDefaults* settings = listSettings())
    if (auto* stored = dynamic_cast<UColumnList*>(settings->getObject(kColumnsKey, "UColumnList")))
      return new UColumnList(*stored);
  auto* columns = new UColumnList(kDefaultColumnFlags);
  // The order must follow GKeyListDef::Column, since cellText picks the text by column index: 0
  // key, 1 category, 2 command.
  columns->addColumn(100, kKeysColumn.text(), kMinimumColumnWidth);
  columns->addColumn(100, kCategoriesColumn.text(), kMinimumColumnWidth);
  columns->addColumn(150, kCommandsColumn.text(), kMinimumColumnWidth);
  return columns;
}

void UListKeyDialog::collectRows(const GCommandManager& manager, GKeyRows& out) {
  for (int32_t c = 0; c < manager.countCategories(); ++c) {
    GCommandCategory* category = manager.categoryAt(c);
    if (!category) continue;
    for (GCommand* command : category->allCommands()) {
      std::vector<GKeyCommand*> keys;
      // The registry is asked by untranslated names, while the row made below shows the translated
      // category and the title.
      manager.findKeyCommands(category->name().text(), command->name().text(), keys);
      for (GKeyCommand* key : keys) {
        if (key->keyValue() == 0) continue;
        // A new object per key, held by the list's CmRef, so the registry's own key commands stay
        // untouched. A command with three usable keys gives three rows.
        out.emplace_back(new GKeyCommand(translatedCategory(*category), command->title().text(), key->keyCode()));
      }
    }
  }
}

void UListKeyDialog::show(const GCommandManager& manager) {
  GKeyRows rows;
  collectRows(manager, rows);
  auto* dialog = new UListKeyDialog(URectCoords{0, 0, kWidth, kHeight}, 1, kListTitle.text(), &rows);
  dialog->runModal();
  // Must come before the rows are cleared, because the table and its cell definition still point
  // at them. When the dialog goes with this reference, its destructor stores the column layout.
  dialog->release();
  rows.clear();
}

void UListKeyDialog::update(CmObject* changedObject, int32_t code) {
  if (isClose(*this, changedObject)) close();
  (void)code;
}

// --- The search dialog ---------------------------------------------------------------------------

UCommandSearchDialog::UCommandSearchDialog()
    : UModalDialog(URectCoords{0, 0, 300, 400}, kStyle, kSearchTitle.text()), searchText(new UStringValue) {
  UScheme* scheme = getScheme();
  const int32_t m = scheme->getMetric(UScheme::kMargin);
  const int32_t h = scheme->getMetric(UScheme::kButtonHeight);
  const int32_t width = getFrame().width();
  const int32_t height = getFrame().height();
  // Links the value to this dialog, so that a changed text arrives in update and starts a new
  // search.
  searchText->setObject(this, 0, false);
  addSubview(new UTextEdit(URectCoords{m, m, m + 200, m + 20}, 0, searchText, kSearchTitle.text()));
  // The definition points at the results member itself. A search refills that same vector, so
  // afterwards the table needs just a new row count and a redraw, not a new definition.
  table = new UMatrixView(URectCoords{m, 2 * m + 20, width - m, height - (h + m) - m}, UMatrixKeyView::kStyle,
                          new GKeyListDef(&results), UListKeyDialog::storedColumns());
  fitRows(*table, scheme);
  table->setRowCount(0);
  addSubview(table);
  addButtons(1, -2);
  addHelpButton("Search Key Commands");
  setSizeLimits(URectCoords{300, 100, 5000, 5000});
}

UCommandSearchDialog::~UCommandSearchDialog() {
  // Unlinked before the release, so that a value still held elsewhere cannot report to a dialog
  // that is gone.
  searchText->setObject(nullptr, 0, false);
  searchText->release();
}

void UCommandSearchDialog::search(const GCommandManager& manager, const char* text, GKeyRows& out) {
  // Comes before the test for empty text, so that clearing the search field also clears the rows
  // of the search before.
  out.clear();
  if (!text || !*text) return;
  const std::string pattern = key_editor::searchPattern(text);
  // The matcher's own flag: the process-wide comparison stays as other threads read it.
  const CmRegularExpression matcher(pattern.c_str(), false);
  for (int32_t c = 0; c < manager.countCategories(); ++c) {
    GCommandCategory* category = manager.categoryAt(c);
    if (!category) continue;
    const char* categoryText = translatedCategory(*category);
    // Tested once per category. If it matches, the category's commands are all listed, whatever
    // their titles.
    const bool categoryMatches = matcher.matches(categoryText);
    for (GCommand* command : category->allCommands()) {
      if (!categoryMatches && !matcher.matches(command->title().text())) continue;
      std::vector<GKeyCommand*> keys;
      manager.findKeyCommands(category->name().text(), command->name().text(), keys);
      // Unlike collectRows, this gives one row per command however many keys it has, and a command
      // without a key still gets a row, with an empty key code, so that it can be chosen.
      out.emplace_back(new GKeyCommand(categoryText, command->title().text(), keys.empty() ? UKeyCode() : keys[0]->keyCode()));
    }
  }
}

bool UCommandSearchDialog::getChosenCommand(CmStr& category, CmStr& title) const {
  for (int32_t row = 0; row < table->getRowCount(); ++row) {
    if (!table->isRowSelected(row)) continue;
    // update sets the row count right after each search, so table and results normally agree; the
    // test keeps a larger count from indexing past the end.
    if (row >= static_cast<int32_t>(results.size())) return false;
    // These are the texts on display, the translated category and the title, not the names by
    // which findKeyCommands looks commands up. Both strings are left as they were when the answer
    // is false.
    category = results[static_cast<size_t>(row)]->category();
    title = results[static_cast<size_t>(row)]->name();
    return true;
  }
  return false;
}

void UCommandSearchDialog::update(CmObject* changedObject, int32_t code) {
  (void)code;
  if (changedObject == searchText) {
    // Results first, then the count. In between, the table may count more rows than there are
    // results; rowAt answers null for those.
    search(GCommandManager::instance(), searchText->getString().text(), results);
    table->setRowCount(static_cast<int32_t>(results.size()));
    // Needed even when the count stays the same, as when five hits give way to five others.
    table->redrawRow(-1);
    return;
  }
  if (isClose(*this, changedObject)) close();
}
