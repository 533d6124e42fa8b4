/*
 * Builds and runs the macro editing pane: two lists, a separator between them and four buttons.
 * The list definitions read the registry afresh for each row instead of keeping macros, so the
 * lists stay right as long as their row counts are updated after a change. A notification from the
 * macro list makes the step list's definition reload the steps. Button presses come back through
 * the view's update() by tag, and a finished in-place edit comes back through the macro list
 * definition's update() by kRenameTag. The view and the macro list definition also depend on the
 * registry and leave it in their destructors.
 */
#include "framework/workbench/GMacroCommandView.h"

#include <algorithm>
#include <utility>
#include <string>

#include "framework/app/GCommand.h"
#include "framework/app/GCommandManager.h"
#include "framework/workbench/GCommandEditor.h"
#include "framework/runtime/FAlertFromThread.h"
#include "framework/workbench/GKeyEditorSupport.h"
#include "framework/ui/graphics/UDrawDevice.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/windows/controls/UControl.h"
#include "framework/ui/windows/controls/UTextEdit.h"
#include "framework/ui/views/values/UValue.h"
#include "framework/ui/widgets/UColumnList.h"
#include "framework/ui/widgets/UMatrixView.h"
#include "framework/ui/widgets/USeparatorView.h"
#include "framework/ui/widgets/UStringList.h"

namespace {


// Both lists draw their rows here. The inset moves the left edge of a copy of the cell, and a null
// text, which the row lookups give for a row without a macro or step, is drawn as empty.
void drawRowText(UDrawDevice& device, const URectCoords& cell, const char* text) {
  URectCoords area = cell;
  area.left += key_editor::kTextInset;
  device.drawTextInRect(text ? text : "", area, UDrawDevice::kAlignLeft, 0);
}

// One place for style and row height, so that the two lists look alike side by side.
UMatrixView* makeList(const URectCoords& frame, UMatrixDef* def, const char* title) {
  auto* list = new UMatrixView(frame, key_editor::kListStyle, def, UStringList::makeTitleColumns(title));
  UStringList::applyListRowHeight(*list);
  return list;
}

}  // namespace

// The alert is shown on refusal only, so a caller can simply stop on false without a message of
// its own.
bool acceptMacroStep(const char* category, const char* name) {
  if (isMacroStep(category, name)) return true;
  FAlertFromThread::show(FAlertFromThread::kNotice, key_editor::text("This command is not allowed to be used in a macro!"), nullptr,
                         nullptr, nullptr, nullptr);
  return false;
}

// An unchanged name counts as success. That test has to come before the lookup, which would
// otherwise find the macro itself and refuse the name as taken.
bool renameMacro(GCommandManager& manager, GMacroCommand& macro, const char* name) {
  if (!name || !*name) return false;
  if (macro.name() == name) return true;
  if (manager.findCommand(GCommandManager::kMacroCategory, name)) return false;
  // The old name is copied because the rename changes the macro whose text this is, while the
  // registry still needs the old name to find it.
  const std::string old = macro.name().text();
  manager.renameCommand(GCommandManager::kMacroCategory, old.c_str(), name);
  manager.updateMacroMenus();
  return true;
}

// --- GMacroCommandListDef --------------------------------------------------------------------

GMacroCommandListDef::GMacroCommandListDef(GMacroCommandView& view, GCommandManager& registry)
    : owner(&view), manager(&registry) {
  category = manager->findCategory(GCommandManager::kMacroCategory);
  manager->addDependent(this);
}

// Without this the registry would go on notifying a deleted object.
GMacroCommandListDef::~GMacroCommandListDef() { manager->removeDependent(this); }

bool GMacroCommandListDef::lookUpCategory() {
  category = manager->findCategory(GCommandManager::kMacroCategory);
  return category != nullptr;
}

// Looks the category up on each call rather than using the stored pointer, so a category that
// appears later is found. No category counts as zero macros.
int32_t GMacroCommandListDef::macroCount() const {
  GCommandCategory* found = manager->findCategory(GCommandManager::kMacroCategory);
  return found ? found->commandCount() : 0;
}

// Null when the category is missing or the command at the row is not a GMacroCommand. The callers
// test for this null before they edit, rename or draw.
GMacroCommand* GMacroCommandListDef::macroAt(int32_t row) const {
  GCommandCategory* found = manager->findCategory(GCommandManager::kMacroCategory);
  return found ? dynamic_cast<GMacroCommand*>(found->commandAt(row)) : nullptr;
}

// Rows show the title, and the in-place edit starts from it, while renameMacro() compares and
// looks up by name.
const char* GMacroCommandListDef::getRowText(int32_t row) {
  GMacroCommand* macro = macroAt(row);
  return macro ? macro->title().text() : nullptr;
}

bool GMacroCommandListDef::drawCell(UDrawDevice& device, const URectCoords& cell, int32_t column, int32_t row) {
  (void)column;
  drawRowText(device, cell, getRowText(row));
  return true;
}

// A mouse click starts the edit only as a double click; a keyboard call starts it at once. False
// means that no edit was started.
bool GMacroCommandListDef::clickCell(const URectCoords& cell, int32_t column, int32_t row, bool byKeyboard) {
  (void)column;
  if (!byKeyboard && !(UController::instance && UController::instance->isDoubleClick())) return false;
  if (!macroAt(row) || !getView()) return false;
  // The row is remembered because the edit ends later in update(), which receives the edited value
  // but no row.
  renaming = row;
  getView()->editCellText(cell, getRowText(row), this, kRenameTag);
  return true;
}

// Has no cell handed to it as clickCell() has, so the list must supply the rectangle. Without a
// view, a macro or a rectangle nothing starts and the remembered row stays as it was.
void GMacroCommandListDef::startRename(int32_t row) {
  UMatrixView* list = getView();
  URect cell;
  if (!list || !macroAt(row) || !list->getCellRect(0, row, cell)) return;
  renaming = row;
  list->editCellText(cell, getRowText(row), this, kRenameTag);
}

bool GMacroCommandListDef::rename(int32_t row, const char* name) {
  GMacroCommand* macro = macroAt(row);
  return macro && renameMacro(*manager, *macro, name);
}

// Serves two senders: the registry, after whose changes the rows are counted again, and the value
// of an in-place edit, known by its tag. Others go to the base class.
void GMacroCommandListDef::update(CmObject* changedObject, int32_t code) {
  if (changedObject == manager) {
    lookUpCategory();
    if (UMatrixView* list = getView()) list->setRowCount(macroCount());
    return;
  }
  auto* value = dynamic_cast<UValue*>(changedObject);
  if (!value || value->getTag() != kRenameTag) return UMatrixDef::update(changedObject, code);
  CmStr text;
  value->toString(text);
  // Takes the row and clears it in one step, so the edit is already over when the rename starts to
  // change the registry.
  const int32_t row = std::exchange(renaming, -1);
  rename(row, text.text());
  // Redrawn even when the name was refused, so that the cell shows the registry's title and not
  // the typed text.
  if (UMatrixView* list = getView()) list->redrawRow(row);
  owner->update(this, 1);
}

// --- GMacroStepListDef -----------------------------------------------------------------------

GMacroStepListDef::GMacroStepListDef(GMacroCommandListDef& macroDef, UMatrixView& list)
    : macros(&macroDef), macroList(&list) {
  // The reference keeps the macro list alive until the destructor has removed the dependency,
  // whichever of the two lists goes first.
  macroList->addRef();
  macroList->addDependent(this);
}

GMacroStepListDef::~GMacroStepListDef() {
  // Must come before release(), which may give up the last reference to the list.
  macroList->removeDependent(this);
  macroList->release();
}

// Worked out from the first selected row at each call, so there is no second record of the
// selection to keep in step.
GMacroCommand* GMacroStepListDef::selectedMacro() const { return macros->macroAt(macroList->getFirstSelectedRow()); }

void GMacroStepListDef::reload() {
  UMatrixView* list = getView();
  if (!list) return;
  GMacroCommand* macro = selectedMacro();
  const int32_t count = macro ? static_cast<int32_t>(macro->steps().size()) : 0;
  // Two macros can have equally many steps. The row count then stays the same while the texts
  // differ, so the rows are redrawn explicitly; going from 3 steps to 5 takes the other branch.
  if (count == list->getRowCount())
    list->redrawRow(-1);
  else
    list->setRowCount(count);
  // The old selection belonged to the earlier rows. An empty macro ends with nothing selected, and
  // addCommand() then inserts at the end.
  list->deselectAll();
  if (count > 0) list->selectRow(0);
}

// The range check covers rows asked for while the list still has the count of a longer macro. The
// text is built in a member, so the returned pointer holds only until the next call.
const char* GMacroStepListDef::getRowText(int32_t row) {
  GMacroCommand* macro = selectedMacro();
  if (!macro || row < 0 || row >= static_cast<int32_t>(macro->steps().size())) return nullptr;
  GCommand* step = macro->steps()[static_cast<size_t>(row)];
  rowText = std::string(key_editor::text(step->category().text())) + " - " + key_editor::text(step->name().text());
  return rowText.c_str();
}

bool GMacroStepListDef::drawCell(UDrawDevice& device, const URectCoords& cell, int32_t column, int32_t row) {
  (void)column;
  drawRowText(device, cell, getRowText(row));
  return true;
}

void GMacroStepListDef::update(CmObject* changedObject, int32_t code) {
  if (changedObject == macroList) {
    reload();
    return;
  }
  UMatrixDef::update(changedObject, code);
}

// --- GMacroCommandView -----------------------------------------------------------------------

GMacroCommandView::GMacroCommandView(const URectCoords& frame, GCommandEditorView& editorView)
    : UView(frame), editor(&editorView), manager(&editorView.getManager()) {
  UScheme& scheme = *UScheme::getDialog();
  const int32_t m = scheme.getMetric(UScheme::kMargin);
  const int32_t h = scheme.getMetric(UScheme::kButtonHeight);
  const int32_t W = frame.right - frame.left;
  // With W = 640, m = 10 and h = 20, d is 620 and e is 206: the macros span 0 to 176, the steps
  // 186 to 392 and the buttons 402 to 630. H is 110, just four buttons and three gaps, and
  // replaces the height of the given frame.
  const int32_t d = W - 2 * m;
  const int32_t e = d / 3;
  const int32_t H = 3 * m + 4 * h;
  setFrame(URectCoords{frame.left, frame.top, frame.right, frame.top + H}, false);
  macroDef = new GMacroCommandListDef(*this, *manager);
  macroList = makeList(URectCoords{0, 0, e - 30, H}, macroDef, key_editor::text("Macros"));
  macroList->setAttachment(kAttachLeft | kAttachTop | kAttachBottom);
  addSubview(macroList);
  macroList->setRowCount(macroDef->macroCount());
  // Needs the macro definition and the finished macro list, so the step list has to be built
  // second.
  stepDef = new GMacroStepListDef(*macroDef, *macroList);
  stepList = makeList(URectCoords{e - 30 + m, 0, e - 30 + m + e, H}, stepDef, key_editor::text("Commands"));
  stepList->setAttachment(kAttachAll);
  addSubview(stepList);
  auto* bar = new USeparatorView(macroList, stepList, USeparatorView::kHorizontal, nullptr);
  // For the 640 example the two minimums are 103 and 88.
  bar->setMinTopLeft(d / 6);
  bar->setMinBottomRight((e - 30) / 2);
  addSubview(bar);
  const struct {
    int32_t tag;
    const char* title;
  } titles[] = {{kNewMacro, "New Macro"}, {kDeleteMacro, "Delete Macro"}, {kAddCommand, "Add Command"},
                {kRemoveCommand, "Remove Command"}};
  const int32_t left = e - 30 + m + e + m;
  // The index ties three orders together: the titles, the tags counting up from kNewMacro, and the
  // button array that getButton() reads. A new button has to fit into all three.
  for (int32_t i = 0; i < 4; ++i) {
    const int32_t top = i * (h + m);
    UView* made = scheme.createControl(UScheme::kTextButton, URectCoords{left, top, W - m, top + h}, 0, nullptr,
                                       key_editor::text(titles[i].title));
    auto* button = dynamic_cast<UControl*>(made);
    // Something that is no UControl cannot take a controller and tag, so it is released and its
    // slot stays null.
    if (!button) {
      if (made) made->release();
      continue;
    }
    button->setController(this, titles[i].tag);
    button->setAttachment(kAttachTop | kAttachRight);
    addSubview(button);
    buttons[i] = button;
  }
  manager->addDependent(this);
}

GMacroCommandView::~GMacroCommandView() { manager->removeDependent(this); }

UControl* GMacroCommandView::getButton(int32_t tag) const {
  // The tag's distance from the first one is the index: 5002 gives buttons[2]. Tags outside the
  // range give null.
  return tag >= kNewMacro && tag <= kRemoveCommand ? buttons[tag - kNewMacro] : nullptr;
}

GMacroCommand* GMacroCommandView::getSelectedMacro() const { return stepDef->selectedMacro(); }

void GMacroCommandView::newMacro() {
  // A macro without steps waits for its first one before another is made.
  if (GCommandCategory* macros = manager->findCategory(GCommandManager::kMacroCategory))
    for (GCommand* command : macros->allCommands())
      if (auto* macro = dynamic_cast<GMacroCommand*>(command); macro && macro->steps().empty()) return;
  if (!manager->createMacro(kNewMacroName, kNewMacroName)) return;
  macroDef->lookUpCategory();
  const int32_t count = macroDef->macroCount();
  macroList->setRowCount(count);
  macroList->deselectAll();
  // The new macro is taken to be the category's last command: with 4 macros, row 3 is selected and
  // scrolled into view. The rename comes last because it needs the rectangle of that cell.
  macroList->selectRow(count - 1);
  macroList->scrollCellVisible(0, count - 1);
  stepDef->reload();
  macroDef->startRename(count - 1);
}

void GMacroCommandView::deleteMacro() {
  GMacroCommand* macro = macroDef->macroAt(macroList->getFirstSelectedRow());
  if (!macro) return;
  // Copied because the macro, and its text with it, may be gone once the registry removes it.
  const std::string name = macro->name().text();
  manager->removeCommand(GCommandManager::kMacroCategory, name.c_str());
  macroList->setRowCount(macroDef->macroCount());
  // Another macro may now stand in the same row, so the steps are reloaded without waiting for a
  // change of selection.
  stepDef->reload();
}

void GMacroCommandView::addCommand() {
  GCommand* command = editor->getSelectedCommand();
  if (!command) return;
  if (!acceptMacroStep(command->category().text(), command->name().text())) return;
  GMacroCommand* macro = getSelectedMacro();
  // A macro cannot become a step of itself.
  if (!macro || macro == command) return;
  const int32_t count = static_cast<int32_t>(macro->steps().size());
  const int32_t selected = stepList->getFirstSelectedRow();
  // Inserts after the selected step: with 3 steps and row 0 selected the place is 1, with no
  // selection it is 3, the end. The new step is selected afterwards, so commands added one after
  // another keep their order.
  const int32_t at = selected >= 0 && selected < count ? selected + 1 : count;
  if (!macro->insertStep(command, at)) return;
  stepList->setRowCount(count + 1);
  stepList->deselectAll();
  stepList->selectRow(at);
}

void GMacroCommandView::removeCommand() {
  GMacroCommand* macro = getSelectedMacro();
  const int32_t selected = stepList->getFirstSelectedRow();
  if (!macro || macro->steps().empty() || selected < 0) return;
  // The list loses a row only after the macro has really lost the step.
  if (!macro->removeStepAt(selected)) return;
  stepList->setRowCount(static_cast<int32_t>(macro->steps().size()));
}

// The buttons arrive here as values carrying the tags given in the constructor. A value with
// another tag is ignored; senders that are neither value nor registry go to UView.
void GMacroCommandView::update(CmObject* changedObject, int32_t code) {
  if (changedObject == manager) {
    macroList->setRowCount(macroDef->macroCount());
    return;
  }
  auto* value = dynamic_cast<UValue*>(changedObject);
  if (!value) return UView::update(changedObject, code);
  switch (value->getTag()) {
    case kNewMacro:
      newMacro();
      break;
    case kDeleteMacro:
      deleteMacro();
      break;
    case kAddCommand:
      addCommand();
      break;
    case kRemoveCommand:
      removeCommand();
      break;
    default:
      break;
  }
}
