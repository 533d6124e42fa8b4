// The code-built key command editor: the key field's capture, the editing operations with their
// questions against the registry and the menus, the category choice, OK's settings file, the
// last-command record, the owner label, and the editor's look.
#include "framework/workbench/GCommandEditor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/workbench/UKeyCodeEdit.h"
#include "framework/ui/windows/controls/ULabel.h"
#include "framework/ui/widgets/UStringList.h"
#include "tests/common/TestFolders.h"
#include "tests/framework/workbench/KeyEditorTestSupport.h"
#include "tests/platform/ui/DrawingFixture.h"

namespace {

using key_editor_test::key;
using key_editor_test::KeyEditors;
using key_editor_test::text;
namespace hl = plat::ui::headless;

// Counts the changes the field tells its dependents.
class ChangeCounter final : public CmObject {
 public:
  CM_CLASS_NAME_OPERATIONS(ChangeCounter, CmObject)
  CmObject* clone() const override { return nullptr; }
  void update(CmObject* sender, int32_t code) override {
    (void)sender;
    // Only code 1 is counted; notifications with another code are ignored.
    if (code == 1) ++changes;
  }
  int32_t changes = 0;
};

TEST_F(KeyEditors, KeyFieldPassesNavigationKeysOnAndCapturesTheRestUpperCased) {
  struct Case {
    UKeyCode pressed;
    bool captured;
    const char* shown;
  };
  // Tab passes with and without Shift, while the page keys and F1 pass only without modifiers, and
  // a modifier key alone is not captured. Any other modifier turns the same key into something to
  // capture, such as Ctrl+Tab or Shift+PgDown.
  const Case cases[] = {
      {UKeyCode(0, UKeyCode::kTab, 0), false, ""},
      {UKeyCode(0, UKeyCode::kTab, UKeyCode::kShift), false, ""},
      {UKeyCode(0, UKeyCode::kPageUp, 0), false, ""},
      {UKeyCode(0, UKeyCode::kPageDown, 0), false, ""},
      {UKeyCode(0, UKeyCode::kF1, 0), false, ""},
      {UKeyCode(0, UKeyCode::kCtrlKey, UKeyCode::kCtrl), false, ""},
      {UKeyCode(0, UKeyCode::kShiftKey, UKeyCode::kShift), false, ""},
      {UKeyCode(0, UKeyCode::kF1, UKeyCode::kCtrl), true, "Ctrl+F1"},
      {UKeyCode(0, UKeyCode::kPageDown, UKeyCode::kShift), true, "Shift+PgDown"},
      {UKeyCode(0, UKeyCode::kTab, UKeyCode::kCtrl), true, "Ctrl+Tab"},
      {UKeyCode('q', 0, UKeyCode::kCtrl), true, "Ctrl+Q"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(text(c.pressed));
    // A new field for each row, so that text captured in an earlier row cannot hide a key that was
    // wrongly let through.
    CmRef<UKeyCodeEdit> field(new UKeyCodeEdit(URectCoords{0, 0, 120, 20}));
    ChangeCounter counter;
    field->addDependent(&counter);
    EXPECT_EQ(field->keyDown(c.pressed), c.captured);
    CmStr shown;
    field->getText(shown);
    EXPECT_STREQ(shown.text(), c.shown);
    // A capture tells the dependents once; a key that is passed on must not tell them at all.
    EXPECT_EQ(counter.changes, c.captured ? 1 : 0);
    if (c.captured) {
      EXPECT_EQ(field->getKeyCode().character, latin1Upper(c.pressed.character));
    }
    // The counter lives on the stack of this loop pass, so it is taken off the field before it
    // goes out of scope.
    field->removeDependent(&counter);
  }
}

// A document window that keeps the virtual keys the views left to it.
class KeyWindow final : public UWindow {
 public:
  using UWindow::UWindow;
  // Takes every key that arrives, so whatever is in the list is a key that no view captured.
  bool keyDown(const UKeyCode& key) override {
    left.push_back(key);
    return true;
  }
  std::vector<UKeyCode> left;
};

// A second focus target beside the field.
class FocusTaker final : public UView {
 public:
  using UView::UView;
  // Declines every key, so Tab pressed while this view has the focus is left to move the focus on.
  bool keyDown(const UKeyCode&) override { return false; }
};

// Unlike the test above, which calls keyDown directly, this one sends keys through the headless
// keyboard, so focus changes and the window's share of the keys are covered as well.
TEST_F(KeyEditors, KeyFieldOnTheInputTimelineLetsNavigationKeysThroughAndCapturesTheRest) {
  const URectCoords screen{100, 100, 400, 200};
  CmRef<KeyWindow> window(new KeyWindow(screen));
  const auto hwnd = plat::ui::createWindowEx(0, "QuillmarkDocWindowClass", "", plat::ui::WS_POPUP | plat::ui::WS_VISIBLE,
                                             screen.left, screen.top, screen.width(), screen.height(), plat::ui::Hwnd());
  window->setHandle(hwnd);
  // The window is registered with the controller, which the checks below ask for the focus view.
  controller->addDocWindow(window.get());
  auto* field = new UKeyCodeEdit(URectCoords{10, 10, 200, 30});
  window->addSubview(field);
  auto* other = new FocusTaker(URectCoords{10, 40, 200, 60});
  other->setWantsFocus(true);
  window->addSubview(other);
  UFont font = field->getTextFont();
  // Text and background get two clearly different colours, so that each check can tell the
  // inverted state from the normal one.
  font.setColor(UColor(0x102030u));
  field->setFont(font);
  field->setBackground(UBrush(UColor(0xF0E0D0u)));
  plat::ui::setActiveWindow(hwnd);
  plat::ui::setFocus(hwnd);
  auto shown = [&] {
    CmStr out;
    field->getText(out);
    return std::string(out.text());
  };
  auto textColour = [&] { return field->getTextFont().getColor().toRgb(); };
  // Keys pressed with the modifiers held, as the keyboard sends them.
  auto press = [&](uint32_t vk, std::vector<uint32_t> held = {}) {
    // The list is emptied for each press, so a check sees only the keys of that press.
    window->left.clear();
    // Modifiers go down in the given order and come up in reverse, as fingers would do it. The key
    // itself is struck while all of them are held.
    for (uint32_t modifier : held) hl::keyDown(modifier);
    // The page keys of the main block are extended keys on a PC keyboard; without that mark the
    // same codes stand for the numeric keypad.
    hl::key(vk, vk == plat::ui::VK_PRIOR || vk == plat::ui::VK_NEXT ? hl::KeySide::Extended : hl::KeySide::Standard);
    for (auto it = held.rbegin(); it != held.rend(); ++it) hl::keyUp(*it);
    // Input is only queued until the messages are handled, so the queue is emptied before anything
    // is checked.
    drain();
  };

  // Tab from nowhere focuses the field, which then shows inverted colours.
  press(plat::ui::VK_TAB);
  ASSERT_EQ(controller->getFocusView(), field);
  EXPECT_EQ(textColour(), 0xF0E0D0u);
  EXPECT_EQ(field->getBackgroundBrush().getColor().toRgb(), 0x102030u);
  // Tab moves on and Shift+Tab comes back: nothing is captured, the colours follow the focus.
  press(plat::ui::VK_TAB);
  EXPECT_EQ(controller->getFocusView(), other);
  EXPECT_EQ(textColour(), 0x102030u);
  press(plat::ui::VK_TAB, {plat::ui::VK_SHIFT});
  EXPECT_EQ(controller->getFocusView(), field);
  EXPECT_EQ(textColour(), 0xF0E0D0u);
  EXPECT_EQ(shown(), "");
  // The page keys and F1 reach the window; the field stays empty.
  for (uint32_t vk : {plat::ui::VK_PRIOR, plat::ui::VK_NEXT, plat::ui::VK_F1}) {
    SCOPED_TRACE(vk);
    press(vk);
    EXPECT_EQ(shown(), "");
    EXPECT_EQ(field->getKeyCode().virtualKey, 0);
    // The key must have reached the window, and with no modifiers attached. For the captured keys
    // below the opposite holds.
    ASSERT_FALSE(window->left.empty());
    EXPECT_EQ(window->left.back().modifiers, 0);
  }
  // With modifiers they are keys like any other, captured and kept from the window, which sees
  // only the modifier keys themselves go by.
  struct Case {
    uint32_t vk;
    std::vector<uint32_t> held;
    const char* text;
  };
  const Case captured[] = {
      {plat::ui::VK_F1, {plat::ui::VK_CONTROL}, "Ctrl+F1"},
      {plat::ui::VK_NEXT, {plat::ui::VK_SHIFT}, "Shift+PgDown"},
      {'A', {plat::ui::VK_CONTROL}, "Ctrl+A"},
  };
  for (const Case& c : captured) {
    SCOPED_TRACE(c.text);
    press(c.vk, c.held);
    EXPECT_EQ(shown(), c.text);
    EXPECT_EQ(text(field->getKeyCode()), c.text);
    // One entry per held modifier and no more: for Ctrl+F1 the window sees the Ctrl key and not
    // F1.
    EXPECT_EQ(window->left.size(), c.held.size());
    for (const UKeyCode& left : window->left)
      EXPECT_TRUE(left.virtualKey == UKeyCode::kCtrlKey || left.virtualKey == UKeyCode::kShiftKey) << text(left);
    EXPECT_EQ(controller->getFocusView(), field);
  }
  // The last row pressed Ctrl+A, so the field still holds that key here.
  EXPECT_EQ(field->getKeyCode().character, 'A');  // upper-cased
  // The window leaves the controller first, then its views are removed, and the native window is
  // destroyed last, so neither is left working with a handle that no longer exists.
  controller->removeWindow(window.get());
  window->removeAllSubviews();
  plat::ui::destroyWindow(hwnd);
}

TEST_F(KeyEditors, KeyFieldInvertsItsColoursWhileFocused) {
  CmRef<UModalDialog> dialog(new UModalDialog(URectCoords{0, 0, 200, 100}, 0));
  auto* field = new UKeyCodeEdit(URectCoords{10, 10, 130, 30});
  dialog->addSubview(field);
  UFont font = field->getTextFont();
  font.setColor(UColor(0x102030u));
  field->setFont(font);
  field->setBackground(UBrush(UColor(0xF0E0D0u)));
  // The starting colours are read back from the field, and the check that they differ matters:
  // with equal colours a swap could not be seen.
  const uint32_t text0 = field->getTextFont().getColor().toRgb();
  const uint32_t back0 = field->getBackgroundBrush().getColor().toRgb();
  ASSERT_NE(text0, back0);
  // The focus calls are made directly, so the dialog is never opened. Gaining focus swaps text and
  // background, and losing it must bring back both original colours.
  field->focusGained();
  EXPECT_EQ(field->getTextFont().getColor().toRgb(), back0);
  EXPECT_EQ(field->getBackgroundBrush().getColor().toRgb(), text0);
  field->focusLost();
  EXPECT_EQ(field->getTextFont().getColor().toRgb(), text0);
  EXPECT_EQ(field->getBackgroundBrush().getColor().toRgb(), back0);
}

// The editor view on the command of that category and name.
GCommandEditorView* openAt(GCommandEditorView& view, const char* category, const char* title) {
  view.selectCommandByText(category, title);
  return &view;
}

// Finds the first row with exactly this shown text, or gives -1 when there is none.
int32_t rowOf(UStringList& list, const char* shown) {
  for (int32_t row = 0; row < list.getCount(); ++row)
    if (std::string(list.getString(row)) == shown) return row;
  return -1;
}

// The rows in shown order, so comparing them with the registry's keys also checks the order.
std::vector<std::string> rows(UStringList& list) {
  std::vector<std::string> out;
  for (int32_t row = 0; row < list.getCount(); ++row) out.emplace_back(list.getString(row));
  return out;
}

TEST_F(KeyEditors, EditingOperationsAskWhereAnotherCommandLosesAKeyAndKeepTheMenusOnTheFirstKey) {
  using Keys = std::vector<std::string>;
  struct Case {
    const char* name;
    const char* category;
    const char* command;
    // What the user does: capture a key and press Assign, pick a key row and Remove, Reset.
    enum Op { kAssign, kRemove, kReset, kResetAll } op;
    const char* keyText;  // captured, or the row to remove
    // Answers are used in the order the questions come: 1 agrees and 2 declines. A row with no
    // answers expects no question.
    std::vector<int32_t> answers;
    std::vector<std::string> questions;
    // Expected keys in registry order. The order counts, because the menu shows a command's first
    // key.
    Keys save, undo, redo;
    const char* saveMenu;
    const char* undoMenu;
    const char* redoMenu;
  };
  const std::string takeover =
      "\"%s\" is already used as key command by \"%s->%s\".\nDo you want to reassign this existing key command?";
  auto asked = [&](const char* k, const char* category, const char* name) {
    // Each pass replaces the first "%s" still left, so the key, the category and the name fill the
    // three places from left to right. For Ctrl+Z of Undo the text names "Ctrl+Z" and then
    // "Edit->Undo".
    std::string out = takeover;
    for (const char* part : {k, category, name}) out.replace(out.find("%s"), 2, part);
    return out;
  };
  // The fixture starts with Ctrl+S and F2 on Save, Ctrl+Z and Alt+Backspace on Undo, and Ctrl+Y on
  // Redo. The defaults differ on purpose-relevant points: Save has only Ctrl+S, Undo only Ctrl+Z,
  // and Redo has Ctrl+Shift+Z besides Ctrl+Y. A reset can therefore both remove and add keys.
  const Case cases[] = {
      {"a key the command has moves to the end without a question", "File", "Save", Case::kAssign, "Ctrl+S", {}, {},
       {"F2", "Ctrl+S"}, {"Ctrl+Z", "Alt+Backspace"}, {"Ctrl+Y"}, "F2", "Ctrl+Z", "Ctrl+Y"},
      {"another command's key asks; Cancel leaves both", "File", "Save", Case::kAssign, "Ctrl+Z", {2},
       {asked("Ctrl+Z", "Edit", "Undo")}, {"Ctrl+S", "F2"}, {"Ctrl+Z", "Alt+Backspace"}, {"Ctrl+Y"}, "Ctrl+S", "Ctrl+Z",
       "Ctrl+Y"},
      {"Assign moves it and the owner's menu falls back to its first remaining key", "File", "Save", Case::kAssign,
       "Ctrl+Z", {1}, {asked("Ctrl+Z", "Edit", "Undo")}, {"Ctrl+S", "F2", "Ctrl+Z"}, {"Alt+Backspace"}, {"Ctrl+Y"},
       "Ctrl+S", "Alt+Backspace", "Ctrl+Y"},
      {"a new key nobody has is added without a question", "Edit", "Redo", Case::kAssign, "Ctrl+Shift+Z", {}, {},
       {"Ctrl+S", "F2"}, {"Ctrl+Z", "Alt+Backspace"}, {"Ctrl+Y", "Ctrl+Shift+Z"}, "Ctrl+S", "Ctrl+Z", "Ctrl+Y"},
      {"removing the only key leaves the menu without a shortcut", "Edit", "Redo", Case::kRemove, "Ctrl+Y", {1},
       {"Do you want to remove this key command\n\"Ctrl+Y\" ?"}, {"Ctrl+S", "F2"}, {"Ctrl+Z", "Alt+Backspace"}, {},
       "Ctrl+S", "Ctrl+Z", ""},
      {"Cancel on the removal question keeps the key", "Edit", "Redo", Case::kRemove, "Ctrl+Y", {2},
       {"Do you want to remove this key command\n\"Ctrl+Y\" ?"}, {"Ctrl+S", "F2"}, {"Ctrl+Z", "Alt+Backspace"},
       {"Ctrl+Y"}, "Ctrl+S", "Ctrl+Z", "Ctrl+Y"},
      {"Reset takes the command back to its defaults", "File", "Save", Case::kReset, nullptr, {1},
       {"Do you want to reset this key command\n\"File->Save\" ?"}, {"Ctrl+S"}, {"Ctrl+Z", "Alt+Backspace"},
       {"Ctrl+Y"}, "Ctrl+S", "Ctrl+Z", "Ctrl+Y"},
      {"Reset asks once per default key another command owns and skips a declined one", "File", "Open", Case::kReset,
       nullptr, {1, 2}, {"Do you want to reset this key command\n\"File->Open\" ?", asked("Ctrl+O", "Edit", "Redo")},
       {"Ctrl+S", "F2"}, {"Ctrl+Z", "Alt+Backspace"}, {"Ctrl+Y", "Ctrl+O"}, "Ctrl+S", "Ctrl+Z", "Ctrl+Y"},
      {"Reset All restores every default", "Edit", "Undo", Case::kResetAll, nullptr, {1},
       {"Do you want to reset all key commands?"}, {"Ctrl+S"}, {"Ctrl+Z"}, {"Ctrl+Y", "Ctrl+Shift+Z"}, "Ctrl+S",
       "Ctrl+Z", "Ctrl+Y"},
      {"Reset All declined changes nothing", "Edit", "Undo", Case::kResetAll, nullptr, {2},
       {"Do you want to reset all key commands?"}, {"Ctrl+S", "F2"}, {"Ctrl+Z", "Alt+Backspace"}, {"Ctrl+Y"},
       "Ctrl+S", "Ctrl+Z", "Ctrl+Y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts from the fixture's registry.
    if (&c != cases) {
      TearDown();
      SetUp();
    }
    // This row is recognised by words in its name, so rewording the name would drop the set-up it
    // needs.
    if (std::string(c.name).find("skips a declined") != std::string::npos) {
      // Open's default is Redo's now.
      manager().removeKeyCommandsOf("File", "Open");
      manager().addKeyCommand("Edit", "Redo", key("Ctrl+O"));
    }
    // The menus are brought in line with the registry first, so a difference seen later comes from
    // the editor's operation.
    manager().updateMenuShortcuts();
    CmRef<GCommandEditorView> view(new GCommandEditorView(URectCoords{0, 0, 500, 260}, manager()));
    openAt(*view, c.category, c.command);
    ASSERT_NE(view->getSelectedCommand(), nullptr);
    ASSERT_TRUE(view->getSelectedCommand()->matches(c.category, c.command));
    // The answers must be in place before the operation, because the questions are asked and
    // answered while it runs.
    alerts.script(c.answers);
    switch (c.op) {
      case Case::kAssign: {
        const UKeyCode pressed = key(c.keyText);
        ASSERT_TRUE(view->getKeyField()->keyDown(pressed));
        view->assignKey();
        break;
      }
      case Case::kRemove:
        // Remove works on the chosen key row, which is looked up by its text, so the table need
        // not know row numbers.
        view->chooseKey(rowOf(*view->getKeyList(), c.keyText));
        view->removeSelectedKey();
        break;
      case Case::kReset:
        view->resetCommandKeys();
        break;
      case Case::kResetAll:
        view->resetAllKeys(true);
        break;
    }
    // The complete list is compared, so an extra question, a missing one or a different order
    // fails the row.
    EXPECT_EQ(alerts.shown, c.questions);
    EXPECT_EQ(keysOf("File", "Save"), c.save);
    EXPECT_EQ(keysOf("Edit", "Undo"), c.undo);
    EXPECT_EQ(keysOf("Edit", "Redo"), c.redo);
    // When Save takes Ctrl+Z from Undo, for instance, Undo's menu item has to change to
    // Alt+Backspace although Undo was not the command being edited.
    EXPECT_EQ(menuKeyOf("File", "Save"), c.saveMenu);
    EXPECT_EQ(menuKeyOf("Edit", "Undo"), c.undoMenu);
    EXPECT_EQ(menuKeyOf("Edit", "Redo"), c.redoMenu);
    // The keys list shows what the registry holds for the selected command.
    EXPECT_EQ(rows(*view->getKeyList()), keysOf(c.category, c.command));
  }
}

TEST_F(KeyEditors, ButtonsWithoutTheirSelectionDoNothing) {
  CmRef<GCommandEditorView> view(new GCommandEditorView(URectCoords{0, 0, 500, 260}, manager()));
  // Row -1 takes away any selection the view may have started with.
  view->chooseCommand(-1);
  ASSERT_EQ(view->getSelectedCommand(), nullptr);
  ASSERT_TRUE(view->getKeyField()->keyDown(key("F9")));
  view->assignKey();
  view->removeSelectedKey();
  view->resetCommandKeys();
  EXPECT_TRUE(alerts.shown.empty());
  // The key was captured, but with no command to give it to it must not appear in the registry.
  EXPECT_EQ(manager().findKeyCommand(key("F9")), nullptr);
  // A command but nothing captured: nothing is assigned.
  openAt(*view, "File", "Save");
  // The first view still holds the captured F9, so a second one is needed to press Assign with an
  // empty key field.
  CmRef<GCommandEditorView> fresh(new GCommandEditorView(URectCoords{0, 0, 500, 260}, manager()));
  openAt(*fresh, "File", "Save");
  fresh->assignKey();
  EXPECT_EQ(keysOf("File", "Save"), (std::vector<std::string>{"Ctrl+S", "F2"}));
}

TEST_F(KeyEditors, ChoosingACategorySelectsItsFirstCommandAndShowsItsKeys) {
  CmRef<GCommandEditorView> view(new GCommandEditorView(URectCoords{0, 0, 500, 260}, manager()));
  UStringListWithTranslation& categories = *view->getCategoryList();
  ASSERT_EQ(categories.getCount(), 2);
  for (int32_t row = 0; row < categories.getCount(); ++row) {
    SCOPED_TRACE(categories.getString(row));
    // As a click on the row tells it.
    categories.getSelectionValue().setValueEx(row, true);
    ASSERT_NE(view->getSelectedCommand(), nullptr);
    const std::string first = view->getCommandList()->getText(0, false);
    EXPECT_EQ(view->getSelectedCommand()->name().text(), first);
    EXPECT_EQ(view->getSelectedCommand()->category().text(), std::string(categories.getText(row, false)));
    // The expected keys come from the registry for whichever command is selected, so the check
    // fits both categories.
    EXPECT_EQ(rows(*view->getKeyList()),
              keysOf(view->getSelectedCommand()->category().text(), view->getSelectedCommand()->name().text()));
  }
  // Sorted by the shown title: "Redo" before "Undo".
  categories.getSelectionValue().setValueEx(rowOf(categories, "Edit"), true);
  EXPECT_STREQ(view->getSelectedCommand()->name().text(), "Redo");
}

TEST_F(KeyEditors, TheOwnerLabelNamesTheCommandOfTheCapturedKey) {
  CmRef<GCommandEditorView> view(new GCommandEditorView(URectCoords{0, 0, 500, 260}, manager()));
  openAt(*view, "File", "Save");
  struct Case {
    const char* pressed;
    const char* owner;
  };
  // All three keys go through the same view, so the middle row also shows that the label is
  // emptied again after it named Undo. F2 belongs to the selected command itself and is still
  // named.
  for (const Case& c : {Case{"Ctrl+Z", "Edit - Undo"}, Case{"Ctrl+Shift+F1", ""}, Case{"F2", "File - Save"}}) {
    SCOPED_TRACE(c.pressed);
    ASSERT_TRUE(view->getKeyField()->keyDown(key(c.pressed)));
    EXPECT_STREQ(view->getOwnerLabel()->getName(), c.owner);
  }
}

TEST_F(KeyEditors, TheDialogOpensAtTheLastCommandStoresTheSelectionOnClosingAndOkWritesTheFile) {
  // The record is shared by all editors, and the dialog reads it while it is being built, so it
  // has to be set before the next lines.
  GCommandManager::lastCommand() = *manager().findCommand("Edit", "Redo");
  const std::string file = testing_support::stateHome() + "/Key Commands.xml";
  // A file left by an earlier run could already contain F7, so it is removed and whatever is read
  // later was written by this OK.
  std::remove(file.c_str());
  CmRef<GCommandEditor> dialog(new GCommandEditor(manager()));
  GCommandEditorView& view = *dialog->getEditorView();
  ASSERT_NE(view.getSelectedCommand(), nullptr);
  EXPECT_TRUE(view.getSelectedCommand()->matches("Edit", "Redo"));
  EXPECT_EQ(rows(*view.getKeyList()), (std::vector<std::string>{"Ctrl+Y"}));
  openAt(view, "File", "Save");
  ASSERT_TRUE(view.getKeyField()->keyDown(key("F7")));
  view.assignKey();
  // OK does two things checked below: it records the selected command as the last one, now Save
  // and no longer Redo, and it writes the key table to the settings file.
  dialog->press(GCommandEditor::kOk);
  EXPECT_TRUE(GCommandManager::lastCommand().matches("File", "Save"));
  const std::string written = testing_support::readFile(file);
  EXPECT_NE(written.find("KeyCommands"), std::string::npos);
  EXPECT_NE(written.find("F7"), std::string::npos) << written;
}

TEST_F(KeyEditors, ImportStartsTheViewAgainOverTheImportedTable) {
  CmRef<GCommandEditorView> view(new GCommandEditorView(URectCoords{0, 0, 500, 260}, manager()));
  openAt(*view, "File", "Save");
  ASSERT_EQ(rows(*view->getKeyList()), (std::vector<std::string>{"Ctrl+S", "F2"}));
  struct Case {
    const char* file;
    bool imported;
  };
  // The refused file comes first, while Save is still selected, so it can be seen to change
  // nothing. The accepted file then clears the selection.
  for (const Case& c : {Case{"version12.key", false}, Case{"version10.key", true}}) {
    SCOPED_TRACE(c.file);
    // Neither row expects a question that needs a particular answer. The counts below also rely on
    // this to drop the alerts of the row before.
    alerts.script({});
    // The file dialog's answer is queued before the button is pressed, because the dialog is
    // answered during the call.
    hl::answerFileDialog({true, {std::string(VARNIX_TEST_DATA) + "/keycommands/" + c.file}, -1, {}});
    ASSERT_NE(view->getButton(GCommandEditorView::kImport), nullptr);
    // The view is told of the button's value directly, which is how a press would reach it.
    view->update(view->getButton(GCommandEditorView::kImport)->getValue(), 0);
    EXPECT_EQ(alerts.shown.size(), c.imported ? 0u : 1u);
    // A refused file leaves the view as it was; an imported one starts it again, with nothing
    // selected and no keys of the command that was.
    EXPECT_EQ(view->getSelectedCommand() != nullptr, !c.imported);
    EXPECT_EQ(rows(*view->getKeyList()), c.imported ? std::vector<std::string>{} : keysOf("File", "Save"));
  }
  // The imported table has only F2 for Save, so Ctrl+S is gone and the import replaced the keys
  // instead of adding to them.
  EXPECT_EQ(keysOf("File", "Save"), (std::vector<std::string>{"F2"}));
  // Both queued answers must have been taken, which shows that the refused file also went through
  // the file dialog.
  EXPECT_TRUE(hl::checkAnswersUsed());
}

TEST_F(KeyEditors, ShowMacrosGrowsTheWindowByTheMacroFrameAndHideGivesItBack) {
  // Macros are enabled before the dialog is built, so that it is made with its macro button.
  manager().setMacrosEnabled(true);
  CmRef<GCommandEditor> dialog(new GCommandEditor(manager()));
  UPointCoords before;
  dialog->getSize(before);
  dialog->press(GCommandEditor::kShowMacros);
  ASSERT_TRUE(dialog->areMacrosShown());
  ASSERT_NE(dialog->getMacroView(), nullptr);
  UPointCoords shown;
  dialog->getSize(shown);
  EXPECT_GT(shown.y, before.y);
  // Only the height may change; the macro frame is added without making the window wider.
  EXPECT_EQ(shown.x, before.x);
  EXPECT_STREQ(dialog->getMacroButton()->getName(), "Hide Macros");
  dialog->press(GCommandEditor::kShowMacros);
  UPointCoords hidden;
  dialog->getSize(hidden);
  // The height has to return to exactly the first value, so repeated showing and hiding cannot
  // make the window creep.
  EXPECT_EQ(hidden.y, before.y);
  EXPECT_STREQ(dialog->getMacroButton()->getName(), "Show Macros");
}

TEST_F(KeyEditors, GoldenLookOfTheCodeBuiltEditor) {
  // Fixes the command the dialog opens at, so the picture does not depend on what an earlier test
  // left in the shared record.
  GCommandManager::lastCommand() = *manager().findCommand("File", "Save");
  CmRef<GCommandEditor> dialog(new GCommandEditor(manager()));
  // Capturing a key that belongs to Undo puts text into both the key field and the owner label, so
  // the picture covers them filled.
  ASSERT_TRUE(dialog->getEditorView()->getKeyField()->keyDown(key("Ctrl+Z")));
  ASSERT_TRUE(dialog->open());
  drain();
  // Once the messages from opening are handled, everything is drawn again in one go, so the
  // picture does not depend on how the first paints were divided.
  dialog->invalidateAll();
  drain();
  EXPECT_TRUE(ui_test::matchesGolden(hl::capture(dialog->getHandle()), "app/key_command_editor", 0, 0.0));
  // The dialog is closed only after the picture is taken, and the messages this causes are handled
  // before the test ends.
  dialog->close();
  drain();
}

}  // namespace
