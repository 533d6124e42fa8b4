// The macro editor below the code-built key command editor: making, deleting and renaming
// macros, adding and removing their steps, and the commands no macro may hold.
#include "framework/workbench/GMacroCommandView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/workbench/GCommandEditor.h"
#include "framework/ui/widgets/UMatrixView.h"
#include "tests/framework/workbench/KeyEditorTestSupport.h"

namespace {

using key_editor_test::key;
using key_editor_test::KeyEditors;
using Names = std::vector<std::string>;

// Drives the macro view together with the key command editor it is attached to, both working on
// one command manager. The command selected in the editor is what addCommand() puts into the macro
// selected in the macro list, after the selected step or at the end. Tests either act through the
// view or build macros directly in the manager; in the second case the list's row count, selection
// and steps have to be brought up to date by hand. Results are read back from the manager as names
// and from the lists as rows.
class Macros : public KeyEditors {
 protected:
  void SetUp() override {
    KeyEditors::SetUp();
    manager().setMacrosEnabled(true);
    editor = new GCommandEditorView(URectCoords{0, 0, 500, 260}, manager());
    // Built on a reference to the editor, so the editor has to exist first; TearDown releases the
    // two in the opposite order.
    macros = new GMacroCommandView(URectCoords{0, 0, 500, 100}, *editor);
  }
  void TearDown() override {
    macros->release();
    editor->release();
    KeyEditors::TearDown();
  }
  Names macroNames() {
    Names out;
    // Without a "Macro" category the result is empty, which the tests treat the same as having no
    // macros.
    if (GCommandCategory* category = manager().findCategory("Macro"))
      for (GCommand* command : category->allCommands()) out.emplace_back(command->name().text());
    return out;
  }
  static Names steps(GMacroCommand& macro) {
    Names out;
    for (GCommand* step : macro.steps()) out.push_back(std::string(step->category().text()) + "/" + step->name().text());
    return out;
  }
  // A macro of that name with the steps, selected in the list.
  GMacroCommand* macroWith(const char* name, Names stepNames) {
    GMacroCommand* macro = manager().createMacro(name, name);
    for (const std::string& step : stepNames) {
      const size_t slash = step.find('/');
      // Cuts at the first slash: in "File/Save" it is at 4, giving "File" and "Save". The found
      // command is passed on unchecked, so steps must name registered commands.
      macro->appendStep(manager().findCommand(step.substr(0, slash).c_str(), step.substr(slash + 1).c_str()));
    }
    // The macro was made behind the view's back, so the list has to be told its new length.
    // Callers select the row themselves with selectMacro().
    macros->getMacroList()->setRowCount(macros->getMacroDef()->macroCount());
    return macro;
  }
  void selectMacro(int32_t row) {
    macros->getMacroList()->deselectAll();
    macros->getMacroList()->selectRow(row);
    // Makes the step list show the steps of the macro just selected, before a test touches its
    // rows.
    macros->getStepDef()->reload();
  }

  GCommandEditorView* editor = nullptr;
  GMacroCommandView* macros = nullptr;
};

TEST_F(Macros, NewMacroTwiceMakesOneUntilItHasAStep) {
  macros->newMacro();
  // The first macro has no step yet, so this second call must not make another.
  macros->newMacro();
  EXPECT_EQ(macroNames(), (Names{"New Command"}));
  EXPECT_EQ(macros->getMacroList()->getRowCount(), 1);
  EXPECT_EQ(macros->getMacroList()->getFirstSelectedRow(), 0);
  // The new macro is being renamed in place.
  EXPECT_NE(macros->getMacroList()->getEditControl(), nullptr);
  // addCommand() takes its command from the editor's selection, so the selection comes first.
  editor->selectCommandByText("File", "Save");
  macros->addCommand();
  ASSERT_EQ(macros->getSelectedMacro()->steps().size(), 1u);
  // Renamed, so that the next one does not find its name taken.
  ASSERT_TRUE(macros->getMacroDef()->rename(0, "Saver"));
  macros->newMacro();
  EXPECT_EQ(macroNames(), (Names{"Saver", "New Command"}));
}

TEST_F(Macros, UndoAndRedoAreRefusedInAMacro) {
  GMacroCommand* macro = macroWith("M", {});
  selectMacro(0);
  for (const char* name : {"Undo", "Redo"}) {
    SCOPED_TRACE(name);
    // Clears the record, so the alert expected below is this command's own and not the one shown
    // for Undo.
    alerts.script({});
    editor->selectCommandByText("Edit", name);
    macros->addCommand();
    EXPECT_EQ(alerts.shown, (std::vector<std::string>{"This command is not allowed to be used in a macro!"}));
    EXPECT_TRUE(macro->steps().empty());
  }
}

TEST_F(Macros, AddCommandAppendsWithoutAStepSelectedAndInsertsAfterTheSelectedStep) {
  struct Case {
    int32_t selectedStep;
    Names expected;
  };
  // The command added: one of no macro yet.
  manager().registerCommand("Edit", "Undo All", nullptr, "Undo All");
  // The command was registered after the editor was built, so its list must be reloaded before the
  // command can be selected.
  editor->reloadCommands();
  // Starting from Save and Open, -1 means no selected step and puts the new one last, at index 2;
  // selecting step 0 puts it at index 1, between the two.
  const Case cases[] = {{-1, {"File/Save", "File/Open", "Edit/Undo All"}}, {0, {"File/Save", "Edit/Undo All", "File/Open"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selectedStep);
    // Takes away the macro of the case before, so that "M" can be made again with just its two
    // steps.
    if (GCommand* old = manager().findCommand("Macro", "M")) manager().removeCommand("Macro", old->name().text());
    macros->getMacroList()->setRowCount(0);
    alerts.script({});
    GMacroCommand* macro = macroWith("M", {"File/Save", "File/Open"});
    selectMacro(0);
    macros->getStepList()->deselectAll();
    if (c.selectedStep >= 0) macros->getStepList()->selectRow(c.selectedStep);
    editor->selectCommandByText("Edit", "Undo All");
    macros->addCommand();
    EXPECT_EQ(steps(*macro), c.expected);
    const int32_t inserted = c.selectedStep >= 0 ? c.selectedStep + 1 : 2;
    EXPECT_EQ(macros->getStepList()->getFirstSelectedRow(), inserted);
    EXPECT_EQ(macros->getStepList()->getRowCount(), 3);
    // Remove Command takes the selected step out again.
    macros->removeCommand();
    // The step just added is the selected one, so removing it brings back the original two in
    // their order.
    EXPECT_EQ(steps(*macro), (Names{"File/Save", "File/Open"}));
  }
}

TEST_F(Macros, DeletingAMacroDeletesItsKeyCommands) {
  macroWith("Twice", {"File/Save"});
  manager().addKeyCommand("Macro", "Twice", key("Ctrl+T"));
  selectMacro(0);
  macros->deleteMacro();
  EXPECT_TRUE(macroNames().empty());
  // Looking up by key shows that the assignment went along with its macro.
  EXPECT_EQ(manager().findKeyCommand(key("Ctrl+T")), nullptr);
  EXPECT_EQ(macros->getMacroList()->getRowCount(), 0);
}

TEST_F(Macros, ARenameCarriesTheKeysAndATakenNameIsRefused) {
  macroWith("First", {"File/Save"});
  macroWith("Second", {"File/Open"});
  manager().addKeyCommand("Macro", "First", key("Ctrl+1"));
  GMacroCommandListDef& def = *macros->getMacroDef();
  // Works on row 0, "First", and has to change the command's name, its title and the key entry
  // that refers to it by name.
  ASSERT_TRUE(def.rename(0, "Saving"));
  EXPECT_EQ(macroNames(), (Names{"Saving", "Second"}));
  EXPECT_STREQ(manager().findCommand("Macro", "Saving")->title().text(), "Saving");
  GKeyCommand* moved = manager().findKeyCommand(key("Ctrl+1"));
  ASSERT_NE(moved, nullptr);
  EXPECT_STREQ(moved->name().text(), "Saving");
  // Two macros of one name would leave one unreachable: the rename is refused, the title stays.
  EXPECT_FALSE(def.rename(1, "Saving"));
  EXPECT_EQ(macroNames(), (Names{"Saving", "Second"}));
  EXPECT_STREQ(def.getRowText(1), "Second");
  // An empty name is refused too, just like a taken one.
  EXPECT_FALSE(def.rename(1, ""));
}

}  // namespace
