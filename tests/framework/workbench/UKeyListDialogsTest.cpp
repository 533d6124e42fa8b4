// The key list and the command search: the rows they collect, the search's matching, keys
// pressed in the list, the shared column layout and the chosen command.
#include "framework/workbench/UKeyListDialogs.h"

#include <string>
#include <vector>

#include "framework/app/GCommandManager.h"
#include "framework/core/FAttributes.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/runtime/FDefaults.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "framework/ui/widgets/UColumnList.h"
#include "tests/common/commands/CommandLayer.h"

namespace {

class KeyLists : public command_test::HeadlessCommandLayer {
 protected:
  void SetUp() override {
    HeadlessCommandLayer::SetUp();
    UKeyCode::loadTranslatedNames();
    manager().registerCommands(GCommandManager::kApplicationCommands, GCommandManager::kApplicationCommandCount);
    if (FDefaults* settings = FDefaultPool::instance()->getDefaults(UListKeyDialog::kSettingsGroup, 0, false))
      settings->remove(UListKeyDialog::kColumnsKey);
    // The dialogs take their margins and button sizes from the dialog scheme.
    previousDialogScheme = UScheme::getDialog();
    if (previousDialogScheme) previousDialogScheme->addRef();
    CmRef<UScheme> scheme(new UScheme);
    UScheme::setDialog(scheme.get());
  }
  void TearDown() override {
    UScheme::setDialog(previousDialogScheme);
    if (previousDialogScheme) previousDialogScheme->release();
    HeadlessCommandLayer::TearDown();
  }
  UScheme* previousDialogScheme = nullptr;
  static GCommandManager& manager() { return GCommandManager::instance(); }
  // "Category/Command=Key" with the key as the table shows it.
  static std::vector<std::string> texts(const GKeyRows& rows) {
    std::vector<std::string> out;
    for (const CmRef<GKeyCommand>& row : rows) {
      CmStr key;
      GKeyListDef::cellText(*row, GKeyListDef::kKeyColumn, key);
      out.push_back(std::string(row->category().text()) + "/" + row->name().text() + "=" + key.text());
    }
    return out;
  }
  static int32_t selectedRow(UMatrixView& table) {
    for (int32_t row = 0; row < table.getRowCount(); ++row)
      if (table.isRowSelected(row)) return row;
    return -1;
  }
};

TEST_F(KeyLists, TheListHoldsEveryKeyOfEveryCommandInRegistryOrder) {
  ASSERT_TRUE(manager().addKeyCommand("Edit", "Undo", UKeyCode(0, UKeyCode::kF1 + 7, 0)));
  manager().removeKeyCommandsOf("File", "Save");
  GKeyRows rows;
  UListKeyDialog::collectRows(manager(), rows);
  EXPECT_EQ(rows.size(), manager().keyTable().size());
  const std::vector<std::string> shown = texts(rows);
  std::vector<std::string> undo;
  for (const std::string& row : shown) {
    if (row.rfind("Edit/Undo=", 0) == 0) undo.push_back(row);
    EXPECT_NE(row.rfind("File/Save=", 0), 0u) << row;  // no keys, no row
  }
  EXPECT_EQ(undo, (std::vector<std::string>{"Edit/Undo=Ctrl+Z", "Edit/Undo=F8"}));
  EXPECT_EQ(shown.front().rfind("File/", 0), 0u);  // the first category first
}

TEST_F(KeyLists, TheSearchMatchesTitlesAndCategoriesWithoutCase) {
  GCommandCategory* edit = manager().findCategory("Edit");
  ASSERT_NE(edit, nullptr);
  struct Case {
    const char* text;
    std::vector<std::string> rows;  // empty with allOfEdit: every "Edit" command
    bool allOfEdit;
  } cases[] = {
      {"", {}, false},
      {"UNDO", {"Edit/Undo=Ctrl+Z"}, false},
      {"revert", {"File/Revert="}, false},  // a command without keys shows no key
      {"eDi", {}, true},                    // the category matches: all its commands
      {"nothing like it", {}, false},
  };
  for (const Case& c : cases) {
    GKeyRows rows;
    UCommandSearchDialog::search(manager(), c.text, rows);
    if (c.allOfEdit) {
      EXPECT_EQ(rows.size(), edit->allCommands().size()) << c.text;
      for (const CmRef<GKeyCommand>& row : rows) EXPECT_EQ(row->category(), "Edit") << c.text;
    } else {
      EXPECT_EQ(texts(rows), c.rows) << c.text;
    }
  }
  // Stars at both ends stay as they are: one more on each side would make a pattern that is
  // compared as a whole and finds nothing.
  GKeyRows starred;
  GKeyRows plain;
  UCommandSearchDialog::search(manager(), "*a*", starred);
  UCommandSearchDialog::search(manager(), "a", plain);
  EXPECT_FALSE(starred.empty());
  EXPECT_EQ(texts(starred), texts(plain));
}

TEST_F(KeyLists, AKeyPressedInTheListSelectsItsRowOrMovesTheSelection) {
  const UKeyCode down(0, UKeyCode::kDownArrow, 0);
  ASSERT_TRUE(manager().removeKeyCommand(down));
  GKeyRows rows;
  UListKeyDialog::collectRows(manager(), rows);
  CmRef<UListKeyDialog> dialog(new UListKeyDialog(URectCoords{0, 0, 490, 430}, 1, "List", &rows));
  UMatrixKeyView& table = *dialog->getTable();
  ASSERT_EQ(table.getRowCount(), static_cast<int32_t>(rows.size()));
  int32_t saveRow = -1;
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i]->name() == "Save") saveRow = static_cast<int32_t>(i);
  ASSERT_GE(saveRow, 1);
  // Keys reach the table's client, as they do with the focus in the list.
  UMatrixClient& client = *table.getMatrixClient();
  EXPECT_TRUE(client.keyDown(UKeyCode('S', 0, UKeyCode::kCtrl)));  // typed upper-case, stored lower
  EXPECT_EQ(selectedRow(table), saveRow);
  // No command has Down Arrow now: the list moves its selection one row on.
  client.keyDown(down);
  EXPECT_EQ(selectedRow(table), saveRow + 1);
}

TEST_F(KeyLists, ColumnsWidenedInTheListAreTheSearchsColumnsAlsoAfterARestart) {
  GKeyRows rows;
  UCommandSearchDialog* fresh = new UCommandSearchDialog;
  EXPECT_EQ(fresh->getTable()->getColumnList()->findColumn(2)->getWidth(), 150);  // the default layout
  fresh->release();
  {
    CmRef<UListKeyDialog> dialog(new UListKeyDialog(URectCoords{0, 0, 490, 430}, 1, "List", &rows));
    ASSERT_TRUE(dialog->getTable()->getColumnList()->setColumnWidth(2, 240));
  }
  CmRef<UCommandSearchDialog> search(new UCommandSearchDialog);
  EXPECT_EQ(search->getTable()->getColumnList()->findColumn(2)->getWidth(), 240);
  // The settings group keeps the layout through its stored form.
  FDefaults* settings = FDefaultPool::instance()->getDefaults(UListKeyDialog::kSettingsGroup, 0, false);
  ASSERT_NE(settings, nullptr);
  FAttributes stored;
  ASSERT_TRUE(settings->storeAttributes(stored));
  FDefaults restarted(UListKeyDialog::kSettingsGroup);
  ASSERT_TRUE(restarted.loadAttributes(stored));
  auto* columns = dynamic_cast<UColumnList*>(restarted.getObject(UListKeyDialog::kColumnsKey, "UColumnList"));
  ASSERT_NE(columns, nullptr);
  EXPECT_EQ(columns->findColumn(2)->getWidth(), 240);
}

TEST_F(KeyLists, TheSearchDialogFollowsItsTextAndAnswersTheSelectedRow) {
  CmRef<UCommandSearchDialog> dialog(new UCommandSearchDialog);
  CmStr category;
  CmStr title;
  dialog->getSearchText()->changeText("undo");
  ASSERT_EQ(dialog->getTable()->getRowCount(), 1);
  EXPECT_FALSE(dialog->getChosenCommand(category, title));  // closed without a selection
  dialog->getTable()->selectRow(0);
  ASSERT_TRUE(dialog->getChosenCommand(category, title));
  EXPECT_EQ(category, "Edit");
  EXPECT_EQ(title, "Undo");
  dialog->getSearchText()->changeText("");
  EXPECT_EQ(dialog->getTable()->getRowCount(), 0);
  EXPECT_FALSE(dialog->getChosenCommand(category, title));
}

}  // namespace
