/*
 * Builds the key command editor: a view with lists of categories, commands and keys plus a key
 * field, and the modal dialog that frames it. A choice runs down from category to command to keys,
 * and the names kept in the list rows are what the registry, a GCommandManager, is asked with.
 * Edits go to the registry at once, while OK closes the dialog and then saves. Controls report
 * back through update(), where the choosing flag tells selections made by the code from those of
 * the user. The dialog adds a macro panel that is made on first use, and a search whose result
 * reaches the view as a "SelectCommand" message.
 */
#include "framework/workbench/GCommandEditor.h"

#include <algorithm>
#include <utility>
#include <cstdio>
#include <new>
#include <vector>

#include "framework/app/GCommand.h"
#include "framework/app/GCommandManager.h"
#include "framework/app/GKeyCommand.h"
#include "framework/workbench/GKeyCommandFile.h"
#include "framework/workbench/GMacroCommandView.h"
#include "framework/workbench/UKeyListDialogs.h"
#include "framework/workbench/UKeyCodeEdit.h"
#include "framework/core/CmString.h"
#include "framework/core/FMessage.h"
#include "framework/runtime/FAlertFromThread.h"
#include "framework/ui/graphics/IDrawTarget.h"
#include "framework/workbench/GKeyEditorSupport.h"
#include "framework/ui/graphics/UFont.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/windows/controls/ULabel.h"
#include "framework/ui/views/values/UValue.h"
#include "framework/ui/widgets/UFrame.h"
#include "framework/ui/widgets/USeparatorView.h"
#include "framework/ui/widgets/UStringList.h"

namespace {


// Runs the dialog modally, through the alert presenter when there is one.
void runDialog(UModalDialog& dialog) {
  if (IAlertPresenter* presenter = FAlertFromThread::getPresenter())
    presenter->runModal(&dialog);
  else
    dialog.runModal();
}

// The confirm caption is translated here, so callers pass it untranslated, but the message must
// arrive ready to show. Callers go ahead on a result of 1 and take anything else as a refusal.
int32_t ask(const char* message, const char* confirm) {
  return FAlertFromThread::show(FAlertFromThread::kQuestion, message, key_editor::text(confirm), key_editor::text("Cancel"), nullptr, nullptr);
}

// The counterpart of keyCommandText(): the keys list holds text alone, so removing a row's key
// from the registry means reading the key back from that text. Both pass true to the conversion
// and have to stay in step.
UKeyCode parseKey(const char* text) {
  UKeyCode key;
  key.fromString(text, true);
  return key;
}

// The frame is a placeholder that the caller replaces. A scheme may yield no view or one that is
// not a UControl; the latter is released here and the result is null, so callers test before use.
UControl* makeButton(UScheme& scheme, const char* title, CmObject* controller, int32_t tag) {
  UView* view = scheme.createControl(UScheme::kTextButton, URectCoords{0, 0, 10, 10}, 0, nullptr, title);
  auto* control = dynamic_cast<UControl*>(view);
  if (!control) {
    if (view) view->release();
    return nullptr;
  }
  control->setController(controller, tag);
  return control;
}

// Caption width plus 20 for the space around it: a caption 75 wide asks for 95.
int32_t buttonWidthFor(UScheme& scheme, const char* title) {
  return measureTextWidth(scheme.getFont(UScheme::kLabelFont), title) + 20;
}

}  // namespace

// Works on a copy, so the caller's key keeps its own character case while the text shows a
// capital. An empty result is how the callers recognise that there is no key to assign.
CmStr keyCommandText(const UKeyCode& key) {
  UKeyCode shown = key;
  shown.character = latin1Upper(shown.character);
  CmStr text;
  shown.toString(text, true);
  return text;
}

// --- GCommandEditorView ----------------------------------------------------------------------

GCommandEditorView::GCommandEditorView(const URectCoords& frame, GCommandManager& registry)
    : UView(frame), manager(&registry) {
  // The order matters: layOut() positions the lists, labels and buttons and so needs them built,
  // and the lists are filled last. The keys list stays empty until a command is chosen.
  categoryList = new UStringListWithTranslation(URectCoords{0, 0, 100, 100}, key_editor::kListStyle, key_editor::text("Categories"));
  categoryList->setController(this, kCategories);
  addSubview(categoryList);
  commandList = new UStringListWithTranslation(URectCoords{0, 0, 100, 100}, key_editor::kListStyle, key_editor::text("Commands"));
  commandList->setController(this, kCommands);
  addSubview(commandList);
  group = new UFrame(URectCoords{0, 0, 100, 100}, UFrame::kGroupFrame, key_editor::text("Keyboard"));
  addSubview(group);
  keyList = new UStringList(URectCoords{0, 0, 100, 120}, key_editor::kListStyle, 0, key_editor::text("Keys"));
  keyList->setController(this, kKeys);
  group->addSubview(keyList);
  prompt = new ULabel(URectCoords{0, 126, 100, 146}, key_editor::text("Type new Key Command"), ULabel::kLeft, 0);
  group->addSubview(prompt);
  keyField = new UKeyCodeEdit(URectCoords{0, 146, 100, 166});
  keyField->addDependent(this);
  group->addSubview(keyField);
  ownerLabel = new ULabel(URectCoords{0, 166, 100, 186}, "", ULabel::kLeft, 0);
  group->addSubview(ownerLabel);
  UScheme& scheme = *UScheme::getDialog();
  // Must follow the order of the tags from kAssign to kShowList, because getButton() finds a
  // button at index tag - kAssign.
  const struct {
    int32_t tag;
    const char* title;
  } titles[kButtonCount] = {{kAssign, "Assign"}, {kRemove, "Remove"},   {kReset, "Reset"},
                            {kImport, "Import"}, {kExport, "Export"}, {kShowList, "Show List"}};
  for (int32_t i = 0; i < kButtonCount; ++i) {
    buttons[i] = makeButton(scheme, key_editor::text(titles[i].title), this, titles[i].tag);
    if (buttons[i]) group->addSubview(buttons[i]);
  }
  layOut();
  manager->addDependent(this);
  reloadCategories();
  reloadCommands();
}

// The view registered itself with the registry and the key field, and has to leave both so that
// neither notifies a destroyed view.
GCommandEditorView::~GCommandEditorView() {
  manager->removeDependent(this);
  if (keyField) keyField->removeDependent(this);
}

// Null for a tag outside kAssign to kShowList, and also for a button the scheme could not make.
UControl* GCommandEditorView::getButton(int32_t tag) const {
  return tag >= kAssign && tag <= kShowList ? buttons[tag - kAssign] : nullptr;
}

void GCommandEditorView::layOut() {
  UScheme& scheme = *UScheme::getDialog();
  const int32_t m = scheme.getMetric(UScheme::kMargin);
  const int32_t h = scheme.getMetric(UScheme::kButtonHeight);
  const int32_t line = scheme.getMetric(UScheme::kDataFieldHeight);
  const int32_t W = getFrame().width();
  const int32_t H = getFrame().height();
  // The categories give up 30 of their third to the keyboard group. With W = 620 and m = 10, a
  // third is 200: categories take 0 to 170, commands 180 to 380, and the group 390 to 620, which
  // is 230 wide.
  const int32_t third = (W - 2 * m) / 3;
  const int32_t categoriesWidth = third - 30;
  categoryList->setFrame(URectCoords{0, 0, categoriesWidth, H}, false);
  categoryList->setAttachment(kAttachLeft | kAttachTop | kAttachBottom);
  const int32_t commandsLeft = categoriesWidth + m;
  commandList->setFrame(URectCoords{commandsLeft, 0, commandsLeft + third, H}, false);
  commandList->setAttachment(kAttachAll);
  const int32_t groupLeft = commandsLeft + third + m;
  group->setFrame(URectCoords{groupLeft, 0, W, H}, false);
  group->setAttachment(kAttachTop | kAttachRight | kAttachBottom);
  const int32_t gw = group->getBounds().width();
  const int32_t gh = group->getBounds().height();
  // From the bottom: three rows of buttons, the owner label, the key field, its prompt; the
  // keys list takes what is left, at most 120 high.
  const int32_t buttonsTop = gh - 3 * (h + m);
  // Each position is derived from the one below it, so a change of height in one row moves those
  // above it.
  const int32_t ownerTop = buttonsTop - m - line;
  const int32_t fieldTop = ownerTop - 2 - line;
  const int32_t promptTop = fieldTop - 20;
  // The gap of 6 keeps the list off the prompt: a promptTop of 100 gives a height of 94, one of
  // 200 is cut to 120. In a very low group the list still keeps the height of one data field.
  keyList->setFrame(URectCoords{m, 0, gw - m, std::max(line, std::min(120, promptTop - 6))}, false);
  keyList->setAttachment(kAttachLeft | kAttachTop | kAttachRight | kAttachBottom);
  prompt->setFrame(URectCoords{m, promptTop, gw - m, fieldTop}, false);
  prompt->setAttachment(kAttachLeft | kAttachBottom | kAttachRight);
  keyField->setFrame(URectCoords{m, fieldTop, gw - m, fieldTop + line}, false);
  keyField->setAttachment(kAttachLeft | kAttachBottom | kAttachRight);
  ownerLabel->setFrame(URectCoords{m, ownerTop, gw - m, ownerTop + line}, false);
  ownerLabel->setAttachment(kAttachLeft | kAttachBottom | kAttachRight);
  // One width for all six once any caption needs more than the scheme's.
  int32_t w = scheme.getMetric(UScheme::kButtonWidth);
  // Runs before the buttons are placed, since w is shared by both columns. A missing button has no
  // say in the width.
  for (UControl* button : buttons)
    if (button) w = std::max(w, buttonWidthFor(scheme, button->getName()));
  for (int32_t column = 0; column < 2; ++column) {
    // Right column from the bottom: Reset, Remove, Assign; left: Export, Import, Show List.
    const int32_t order[2][3] = {{kReset, kRemove, kAssign}, {kExport, kImport, kShowList}};
    for (int32_t i = 0; i < 3; ++i) {
      UControl* button = getButton(order[column][i]);
      if (!button) continue;
      // Row 0 is the lowest. With gh = 300, m = 10 and h = 20 the bottoms are 290, 260 and 230, so
      // the top row starts at 210, which is the buttonsTop the labels above were measured from.
      const int32_t bottom = gh - m - i * (h + m);
      const int32_t left = column == 0 ? gw - m - w : m;
      button->setFrame(URectCoords{left, bottom - h, left + w, bottom}, false);
      button->setAttachment(kAttachBottom | (column == 0 ? kAttachRight : kAttachLeft));
    }
  }
  // The bar between the lists; the views are the parent's, which keeps them alive.
  auto* bar = new USeparatorView(categoryList, commandList, USeparatorView::kHorizontal, nullptr);
  // Limits for dragging the bar: with W = 620 and m = 10 the categories keep at least 100 and the
  // commands at least 85.
  bar->setMinTopLeft((W - 2 * m) / 6);
  bar->setMinBottomRight(categoriesWidth / 2);
  addSubview(bar);
}

// Passing false asks for the name kept with the row, which the registry knows; true would give the
// text on display, possibly translated. Null while no category is chosen.
const char* GCommandEditorView::categoryName() const {
  return categoryIndex >= 0 ? categoryList->getText(categoryIndex, false) : nullptr;
}

void GCommandEditorView::reloadCategories() {
  categoryList->removeAll();
  for (int32_t i = 0; i < manager->countCategories(); ++i) {
    GCommandCategory* category = manager->categoryAt(i);
    categoryList->addString(category->name().text(), true, category->name().text());
  }
  // A kept index can lie past the end after the registry shrank: index 5 with three categories
  // falls back to 0, and with none to -1.
  if (categoryIndex >= categoryList->getCount()) categoryIndex = categoryList->getCount() > 0 ? 0 : -1;
  // Selecting a row can come back through update() as if the user had clicked it. The flag makes
  // update() ignore that, so it must be set around each selection made by code.
  choosing = true;
  categoryList->setSelectedIndex(categoryIndex);
  choosing = false;
}

// Without a chosen category the list stays as it was; with one the registry does not know it ends
// up empty. The command index and the selected command are not touched here, so chooseCategory()
// and update() set them themselves.
void GCommandEditorView::reloadCommands() {
  const char* name = categoryName();
  if (!name) return;
  commandList->removeAll();
  if (GCommandCategory* category = manager->findCategory(name))
    for (GCommand* command : category->allCommands())
      if (command->isEnabled()) commandList->addString(command->title().text(), false, command->name().text());
}

void GCommandEditorView::clearKeyField() {
  keyField->setText("");
  ownerLabel->setTitle("");
}

// Turns the chosen row into selectedCommand, which the editing methods work on, and fills the list
// with that command's keys. With no category or command chosen it drops the selection, and the
// null selectedCommand then makes those methods return at once.
void GCommandEditorView::reloadKeys() {
  const char* category = categoryName();
  const char* name = commandIndex >= 0 ? commandList->getText(commandIndex, false) : nullptr;
  if (!category || !name) {
    keyList->removeAll();
    keyIndex = -1;
    selectedCommand = nullptr;
    return;
  }
  selectedCommand = manager->findCommand(category, name);
  keyList->removeAll();
  clearKeyField();
  std::vector<GKeyCommand*> found;
  manager->findKeyCommands(category, name, found);
  for (GKeyCommand* entry : found) keyList->addString(keyCommandText(entry->keyCode()).text());
}

// A negative row keeps the category chosen before but still reloads its commands. The first
// command is then chosen, or none in an empty category, and the keys are loaded last because they
// depend on both indexes.
void GCommandEditorView::chooseCategory(int32_t row) {
  if (row >= 0) categoryIndex = row;
  choosing = true;
  categoryList->setSelectedIndex(categoryIndex);
  reloadCommands();
  commandIndex = commandList->getCount() > 0 ? 0 : -1;
  commandList->setSelectedIndex(commandIndex);
  choosing = false;
  reloadKeys();
}

void GCommandEditorView::chooseCommand(int32_t row) {
  commandIndex = row;
  choosing = true;
  commandList->setSelectedIndex(row);
  choosing = false;
  reloadKeys();
}

// Copies the row into the key field, so the key can be assigned elsewhere or its owner shown. A
// row of -1 leaves the field alone.
void GCommandEditorView::chooseKey(int32_t row) {
  keyIndex = row;
  choosing = true;
  keyList->setSelectedIndex(row);
  choosing = false;
  if (row >= 0) keyField->setText(keyList->getString(row));
}

// Compares the displayed texts, not the registry's names, so callers pass the category as the list
// shows it. The first match wins in both lists. If no category matches, the title is looked for
// among the commands already listed.
void GCommandEditorView::selectCommandByText(const char* category, const char* title) {
  if (!category || !title) return;
  for (int32_t row = 0; row < categoryList->getCount(); ++row) {
    const char* shown = categoryList->getText(row, true);
    if (!shown || std::string_view(shown) != category) continue;
    chooseCategory(row);
    categoryList->scrollCellVisible(0, row);
    break;
  }
  // Has to follow chooseCategory(), which fills the list searched here.
  for (int32_t row = 0; row < commandList->getCount(); ++row) {
    const char* shown = commandList->getText(row, true);
    if (!shown || std::string_view(shown) != title) continue;
    chooseCommand(row);
    commandList->scrollCellVisible(0, row);
    break;
  }
}

// The menus show a command's first key; the editor keeps them to it after every change.
void GCommandEditorView::showFirstKeyOf(GCommand* command) {
  if (command) manager->setMenuShortcut(command, manager->mainKeyOf(command->category().text(), command->name().text()));
}

// Clears the way for giving a key to a command. True means the caller may add it: the key is free,
// its owner is no command the registry knows, or the user agreed to take it. False means the user
// refused and nothing was changed.
bool GCommandEditorView::takeOver(const UKeyCode& key, const char* keyText) {
  GKeyCommand* owner = manager->findKeyCommand(key);
  if (!owner) return true;
  GCommand* command = manager->findCommand(owner->category().text(), owner->name().text());
  if (!command) return true;
  const std::string message = key_editor::fillIn(
      key_editor::kTakeoverQuestion, {keyText, key_editor::text(owner->category().text()), key_editor::text(owner->name().text())});
  if (ask(message.c_str(), "Assign") != 1) return false;
  // The key goes before the menu is refreshed, so the former owner's menu item shows the first key
  // it has left.
  manager->removeKeyCommand(key);
  showFirstKeyOf(command);
  return true;
}

// A key the command already has is taken out and added again without a question, because
// takeOver() would find the command itself as the owner. Assigning A to a list of A, B therefore
// leaves the rows as B, A.
void GCommandEditorView::assignKey() {
  if (!selectedCommand) return;
  const UKeyCode key = keyField->getKeyCode();
  const CmStr text = keyCommandText(key);
  if (text.isEmpty()) return;
  bool own = false;
  for (int32_t row = 0; row < keyList->getCount(); ++row) {
    if (std::string_view(keyList->getString(row)) != text.text()) continue;
    manager->removeKeyCommand(key);
    keyList->removeAt(row);
    own = true;
    break;
  }
  // Nothing has been changed up to here for a foreign key, so a refusal leaves list and registry
  // as they were.
  if (!own && !takeOver(key, text.text())) return;
  keyList->addString(text.text());
  manager->addKeyCommand(selectedCommand->category().text(), selectedCommand->name().text(), key);
  showFirstKeyOf(selectedCommand);
  // The field still holds the key just assigned, so the label below it has to name the new owner.
  refreshOwner();
}

void GCommandEditorView::removeSelectedKey() {
  if (!selectedCommand || keyIndex < 0 || keyIndex >= keyList->getCount()) return;
  const std::string row = keyList->getString(keyIndex);
  const std::string message = key_editor::fillIn(key_editor::kRemoveQuestion, {row.c_str()});
  if (ask(message.c_str(), "Remove") != 1) return;
  // The row goes when the registry really removed the key, which keeps the list in line with it.
  if (manager->removeKeyCommand(parseKey(row.c_str()))) keyList->removeAt(keyIndex);
  showFirstKeyOf(selectedCommand);
  clearKeyField();
  // Another Remove without a new choice means the first row; if the list is empty by then, the
  // range check at the top returns.
  keyIndex = 0;
}

// Removes the keys listed for the command, then adds its defaults one by one. A default held by
// another command is asked about separately, and refusing it skips that key alone: of two defaults
// with the first refused, the second is still added.
void GCommandEditorView::resetCommandKeys() {
  if (!selectedCommand) return;
  const std::string message = key_editor::fillIn("Do you want to reset this key command\n\"%s->%s\" ?",
                                     {key_editor::text(selectedCommand->category().text()), key_editor::text(selectedCommand->name().text())});
  if (ask(message.c_str(), "Reset") != 1) return;
  for (int32_t row = 0; row < keyList->getCount(); ++row) manager->removeKeyCommand(parseKey(keyList->getString(row)));
  keyList->removeAll();
  keyField->setText("");
  keyIndex = -1;
  // Keeps the loop on the same command even if the member changes while a question is open.
  GCommand* command = selectedCommand;
  for (int32_t i = 0; i < command->defaultKeyCount(); ++i) {
    const UKeyCode key = command->defaultKeyAt(i);
    const CmStr text = keyCommandText(key);
    if (text.isEmpty() || !takeOver(key, text.text())) continue;
    keyList->addString(text.text());
    manager->addKeyCommand(command->category().text(), command->name().text(), key);
  }
  showFirstKeyOf(command);
}

// Asks about no single key, unlike resetCommandKeys(), since the registry is emptied before the
// defaults go in. Commands that are disabled, and so not listed, get their defaults back too.
void GCommandEditorView::resetAllKeys(bool askFirst) {
  if (askFirst && ask(key_editor::text(key_editor::kResetAllQuestion), "Reset All") != 1) return;
  manager->clearKeyCommands();
  for (int32_t c = 0; c < manager->countCategories(); ++c) {
    for (GCommand* command : manager->categoryAt(c)->allCommands()) {
      for (int32_t i = 0; i < command->defaultKeyCount(); ++i) {
        const UKeyCode key = command->defaultKeyAt(i);
        if (!keyCommandText(key).isEmpty())
          manager->addKeyCommand(command->category().text(), command->name().text(), key);
      }
    }
  }
  // One pass over the menus after the last key, in place of a showFirstKeyOf() for each command.
  manager->updateMenuShortcuts();
  keyList->removeAll();
  // Needed besides reloadKeys(), which leaves the key field alone when no command is chosen.
  clearKeyField();
  reloadKeys();
}

// Names the command that holds the key in the field as "category - name", both translated. The
// label is emptied for a free key, and an empty field is not looked up at all.
void GCommandEditorView::refreshOwner() {
  const CmStr text = keyCommandText(keyField->getKeyCode());
  GKeyCommand* owner = text.isEmpty() ? nullptr : manager->findKeyCommand(keyField->getKeyCode());
  if (!owner) {
    ownerLabel->setTitle("");
    return;
  }
  std::string shown = std::string(key_editor::text(owner->category().text())) + " - ";
  shown += key_editor::text(owner->name().text());
  ownerLabel->setTitle(shown.c_str());
}

// Expects the displayed texts as "Category" and "Title". Returns 0 if either is absent or no
// CmString, and 1 otherwise, even when no row matched.
int32_t GCommandEditorView::handleMessage(FMessage& message) {
  if (!message.isMessage("SelectCommand")) return UView::handleMessage(message);
  auto* category = dynamic_cast<CmString*>(message.getObject("Category"));
  auto* title = dynamic_cast<CmString*>(message.getObject("Title"));
  if (!category || !title) return 0;
  selectCommandByText(category->text(), title->text());
  return 1;
}

// Sorts notifications by sender, from the registry down to single controls. A change of the
// registry drops the whole selection and goes back to the first category, because commands and
// keys held so far may no longer be valid.
void GCommandEditorView::update(CmObject* changedObject, int32_t code) {
  if (changedObject == manager) {
    categoryIndex = 0;
    commandIndex = -1;
    keyIndex = -1;
    selectedCommand = nullptr;
    reloadCategories();
    reloadCommands();
    // No command is selected now: the keys of the one that was would stay in the list.
    reloadKeys();
    return;
  }
  if (changedObject == keyField) {
    refreshOwner();
    return;
  }
  if (auto* category = dynamic_cast<GCommandCategory*>(changedObject)) {
    // Other categories are not on display and are read when chosen.
    const char* name = categoryName();
    if (name && category->name() == name) reloadCommands();
    return;
  }
  auto* value = dynamic_cast<UValue*>(changedObject);
  if (!value) return UView::update(changedObject, code);
  switch (value->getTag()) {
    case kCategories:
      // In the three list cases a selection made by the code is ignored: the method that made it
      // loads what depends on it.
      if (!choosing) chooseCategory(value->getValue());
      break;
    case kCommands:
      if (!choosing) chooseCommand(value->getValue());
      break;
    case kKeys:
      if (!choosing) chooseKey(value->getValue());
      break;
    case kAssign:
      assignKey();
      break;
    case kRemove:
      removeSelectedKey();
      break;
    case kReset:
      resetCommandKeys();
      break;
    case kImport:
      // Whatever was shown may be gone: the view starts again as after any change of the registry.
      if (GKeyCommandFile::importWithDialog(*manager, dynamic_cast<UWindow*>(getWindow()))) update(manager, 1);
      break;
    case kExport:
      GKeyCommandFile::exportWithDialog(*manager, dynamic_cast<UWindow*>(getWindow()));
      break;
    case kShowList:
      UListKeyDialog::show(*manager);
      break;
    default:
      break;
  }
}

// --- GCommandEditor --------------------------------------------------------------------------

GCommandEditor::GCommandEditor(GCommandManager& registry)
    : UModalDialog(URectCoords{0, 0, kWidth, kHeight}, kStyle, key_editor::text("Key Commands")), manager(&registry) {
  UScheme& scheme = *getScheme();
  const int32_t m = scheme.getMetric(UScheme::kMargin);
  const int32_t h = scheme.getMetric(UScheme::kButtonHeight);
  const int32_t rowTop = kHeight - m - h;
  editorFrame = new UFrame(URectCoords{0, 0, kWidth, rowTop - m}, UFrame::kDialogFrame);
  editorFrame->setAttachment(kAttachAll);
  addSubview(editorFrame);
  const URect inside = editorFrame->getBounds();
  view = new GCommandEditorView(URectCoords{m, m, inside.width() - m, inside.height() - m}, registry);
  view->setAttachment(kAttachAll);
  editorFrame->addSubview(view);
  const struct {
    int32_t tag;
    const char* title;
  } row[] = {{kOk, "OK"}, {kResetAll, "Reset All"}, {kShowMacros, "Show Macros"}, {kSearch, "Search"}};
  // The row is filled from the right, so OK stands outermost. With a margin of 10 and buttons 80
  // wide, each further button ends 90 to the left of the one before; a button that could not be
  // made takes no room.
  int32_t right = kWidth - m;
  for (const auto& entry : row) {
    UControl* button = makeButton(scheme, key_editor::text(entry.title), this, entry.tag);
    if (!button) continue;
    const int32_t w = std::max(scheme.getMetric(UScheme::kButtonWidth), buttonWidthFor(scheme, button->getName()));
    button->setFrame(URectCoords{right - w, rowTop, right, rowTop + h}, false);
    button->setAttachment(kAttachRight | kAttachBottom);
    addSubview(button);
    if (entry.tag == kOk) setDefaultButton(button);
    if (entry.tag == kShowMacros) macroButton = button;
    right -= w + m;
  }
  addHelpButton("keycommands");
  // Left and top are the smallest width and height, so the window can grow from its first size but
  // not shrink below it. setMacrosShown() later moves the smallest height.
  setSizeLimits(URectCoords{kWidth, kHeight, 10000, 10000});
  // Starts at the command chosen when an editor was last closed. The category is translated
  // because the view compares displayed texts; titles are listed as they are and go in unchanged.
  GCommand& last = GCommandManager::lastCommand();
  if (!last.category().isEmpty()) view->selectCommandByText(key_editor::text(last.category().text()), last.title().text());
}

GCommandEditor::~GCommandEditor() {
  // Ours; while shown the dialog holds one of its own.
  if (macroFrame) macroFrame->release();
}

// The dialog must outlive the modal loop, so its reference is given back after runDialog()
// returns.
void GCommandEditor::run(GCommandManager& manager) {
  auto* dialog = new (std::nothrow) GCommandEditor(manager);
  if (!dialog) return;
  runDialog(*dialog);
  dialog->release();
}

void GCommandEditor::setMacrosShown(bool show) {
  if (show == macrosShown) return;
  UScheme& scheme = *getScheme();
  const int32_t m = scheme.getMetric(UScheme::kMargin);
  const URect editor = editorFrame->getFrame();
  // The panel is made on first showing and kept for later ones. The height of 100 is provisional:
  // the frame is then fitted to the view's own height, so a view 200 high with a margin of 10 gets
  // a frame of 220. The view is attached after that, so the fitting does not stretch it.
  if (show && !macroFrame) {
    macroFrame = new UFrame(URectCoords{editor.left, editor.bottom + m, editor.right, editor.bottom + m + 100},
                            UFrame::kDialogFrame);
    macroView = new GMacroCommandView(URectCoords{m, m, editor.width() - m, m + 100}, *view);
    macroFrame->setFrame(URectCoords{editor.left, editor.bottom + m, editor.right,
                                     editor.bottom + m + macroView->getFrame().height() + 2 * m},
                         false);
    macroView->setAttachment(kAttachAll);
    macroFrame->addSubview(macroView);
  }
  const int32_t grow = macroFrame->getFrame().height() + m;
  // The editor keeps its height while the window changes for the macros.
  editorFrame->setAttachment(kAttachLeft | kAttachTop | kAttachRight);
  URectCoords limits;
  getSizeLimits(limits);
  UPointCoords size;
  getSize(size);
  if (show) {
    const int32_t height = macroFrame->getFrame().height();
    // The window may have been resized while the panel was hidden, so it is placed anew below the
    // editor.
    macroFrame->setFrame(URectCoords{editor.left, editor.bottom + m, editor.right, editor.bottom + m + height}, false);
    macroFrame->setAttachment(kAttachLeft | kAttachRight | kAttachBottom);
    addSubview(macroFrame);
    // Pairs with the release() on hiding: one reference belongs to the dialog while the panel is
    // shown, the other keeps the panel alive in between.
    macroFrame->addRef();
    // The smallest height and the present height change by the same amount: a panel of 220 with a
    // margin of 10 adds 230 to both, and hiding takes 230 off again.
    limits.top += grow;
    size.y += grow;
  } else {
    removeSubview(macroFrame);
    macroFrame->release();  // the dialog's reference; ours stays
    limits.top -= grow;
    size.y -= grow;
  }
  macrosShown = show;
  // Limits come before the size: when hiding, the new height can lie below the old minimum.
  setSizeLimits(limits);
  setSize(size);
  editorFrame->setAttachment(kAttachAll);
  if (macroButton) macroButton->setName(key_editor::text(show ? "Hide Macros" : "Show Macros"));
}

void GCommandEditor::press(int32_t tag) {
  switch (tag) {
    // The edits are already in the registry, so saving it is all that is left to do once the
    // dialog is closed.
    case kOk:
      close();
      GCommandManager::saveKeyCommandsOf(*manager);
      break;
    case kResetAll:
      view->resetAllKeys(true);
      break;
    case kShowMacros:
      setMacrosShown(!macrosShown);
      break;
    case kSearch: {
      CmStr category;
      CmStr title;
      CmRef<UCommandSearchDialog> search(new (std::nothrow) UCommandSearchDialog);
      if (!search) break;
      runDialog(*search);
      // Leaving the search without a choice keeps the selection as it was.
      if (!search->getChosenCommand(category, title)) break;
      FMessage message("SelectCommand");
      message.setObject("Category", new CmString(category.text()), true);
      message.setObject("Title", new CmString(title.text()), true);
      view->handleMessage(message);
      break;
    }
    default:
      break;
  }
}

void GCommandEditor::update(CmObject* changedObject, int32_t code) {
  auto* value = dynamic_cast<UValue*>(changedObject);
  if (!value) return UModalDialog::update(changedObject, code);
  switch (value->getTag()) {
    case kOk:
    case kResetAll:
    case kShowMacros:
    case kSearch:
      press(value->getTag());
      break;
    default:
      UModalDialog::update(changedObject, code);
  }
}

// The steps before the base call run while the dialog is not yet marked closed. The selected
// command is copied by value for the next editor to start from, and hiding the macros first gives
// the window back its height without them.
void GCommandEditor::close() {
  if (!closed) {
    if (GCommand* command = view->getSelectedCommand()) GCommandManager::lastCommand() = *command;
    setMacrosShown(false);
  }
  UModalDialog::close();
}
