// The preference editor over a small tree: which entry it opens on and remembers, how a page
// orders its rows, Defaults, Apply, Cancel and OK, action buttons, the "Store" column's marks and
// what a configuration then holds, and the look of a page.
#include <cstring>
#include <map>

#include "framework/app/UPresetListValue.h"
#include "framework/workbench/GPreferenceEditor.h"
#include "framework/editing/GTreeEntry.h"
#include "framework/editing/GTreeViewer.h"
#include "framework/runtime/FDefaults.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/widgets/UColumnList.h"
#include "framework/ui/widgets/UFrame.h"
#include "tests/framework/workbench/PreferenceTestSupport.h"
#include "tests/platform/ui/DrawingFixture.h"

namespace {

using namespace pref_test;
namespace ui = plat::ui;
namespace hl = plat::ui::headless;

// Opens the preference editor on headless windows over a small folder tree and follows a value
// through three places: the edit value on the page, the application's state in app, and the stored
// settings read through group(). Apply takes edits to the application, OK also stores them, and
// Cancel drops them. The editor's last folder is kept in a settings group of its own, which the
// fixture clears around each test. A second fixture adds configurations, with marks choosing what
// they hold. This counter records how often the action button took effect.
int32_t actionCalls = 0;
// Counts only a non-zero value passed with direction 1, so calls with another direction or a zero
// value do not look like a press.
void linkAction(UValue* value, int32_t direction) {
  if (direction == 1 && value->getValue() != 0) ++actionCalls;
}

// Focus indexes run through the folders from top to bottom, with subfolders after their parent:
// General is 0, Editing 1 and Controls 2. The order of the additions in SetUp therefore matters to
// the tests.
class Editor : public Preferences {
 protected:
  void SetUp() override {
    Preferences::SetUp();
    // A folder remembered by an earlier test would otherwise decide where open(-1) lands.
    FDefaultPool::instance()->removeDefaults(GPreferenceEditor::kSettingsGroup);
    // The dialog keeps its size as every window of its style does: each test starts afresh.
    FDefaultPool::instance()->removeDefaults("GPreferenceEditor");
    actionCalls = 0;
    // General: three rows; Editing: a row and the folder Controls with one; Paths: a page.
    addSwitch("Show Tips", path({"General"}), true);
    delay = new GPreferenceValue(GPreferenceValue::kNumber, "Drag Delay", &linkState, 1, new UIntValue(0, 1000));
    delay->setUnit("ms");
    ASSERT_TRUE(manager->addPreference(delay, path({"General"}).data(), nullptr));
    // The group and key under which an edit confirmed with OK is stored; the tests read it back
    // with group()->getInt().
    delay->setStorage(kGroup, "Drag Delay");
    user = new GPreferenceValue(GPreferenceValue::kText, "User Name", &linkState, 2, new UStringValue(""));
    ASSERT_TRUE(manager->addPreference(user, path({"General"}).data(), nullptr));
    user->setStorage(kGroup, "User Name");
    addSwitch("Snap", path({"Editing"}));
    addSwitch("Fine Knobs", path({"Editing", "Controls"}));
  }
  void TearDown() override {
    FDefaultPool::instance()->removeDefaults(GPreferenceEditor::kSettingsGroup);
    FDefaultPool::instance()->removeDefaults("GPreferenceEditor");
    Preferences::TearDown();
  }
  // The array made by path() lives only until this statement ends, which is long enough for the
  // lookup.
  GTreeEntry* folder(std::initializer_list<const char*> names) { return manager->findFolder(path(names).data(), false); }
  int32_t storedFocus() {
    FDefaults* defaults = FDefaultPool::instance()->getDefaults(GPreferenceEditor::kSettingsGroup, 0, false);
    // -100 means that no settings group exists, which can be confused neither with a folder index
    // nor with the -1 that open() takes.
    return defaults ? defaults->getInt(GPreferenceEditor::kFocusKey) : -100;
  }
  // The caller has to give the editor back, through close() or, once a button has closed it,
  // through release().
  GPreferenceEditor* open(int32_t focus) {
    auto* editor = new GPreferenceEditor(*manager, focus);
    editor->open();
    drain();
    return editor;
  }
  void close(GPreferenceEditor* editor) {
    editor->close();
    // Handles the events queued by closing while the editor still exists.
    drain();
    editor->release();
  }
  // The names of the page's rows from top to bottom.
  static std::vector<std::string> rowNames(UView& page) {
    // Sorts by the top edge, so the result follows what is seen on the page and not the order of
    // the subviews. Rows with an equal top stay in the order in which they were visited.
    std::multimap<int32_t, std::string> byTop;
    for (UView* row = page.getFirstSubview(); row; row = page.getNextSubview(row)) {
      const char* name = row->getName();
      // A row without a name of its own takes that of its first subview.
      if ((!name || !*name) && row->getFirstSubview()) name = row->getFirstSubview()->getName();
      byTop.emplace(row->getFrame().top, name ? name : "");
    }
    std::vector<std::string> out;
    for (const auto& [top, name] : byTop) out.push_back(name);
    return out;
  }
  ui::Point centreOf(UView& view) {
    // Takes the middle in the view's own coordinates, for example (40, 10) in a view of 80 by 20,
    // then converts it to the screen position a click needs.
    UPointCoords at{view.getFrame().width() / 2, view.getFrame().height() / 2};
    view.localToScreen(at);
    return ui::Point{at.x, at.y};
  }

  GPreferenceValue* delay = nullptr;
  GPreferenceValue* user = nullptr;
};

TEST_F(Editor, WithoutAStoredEntryItOpensOnTheFirstFolderAndClosingRemembersTheSelectedOne) {
  GPreferenceEditor* editor = open(-1);
  EXPECT_EQ(editor->getSelectedEntry(), folder({"General"}));
  EXPECT_STREQ(editor->getTitleText(), "General");
  ASSERT_NE(editor->getCurrentPage(), nullptr);
  EXPECT_EQ(rowNames(*editor->getCurrentPage()), (std::vector<std::string>{"Show Tips", "Drag Delay", "User Name"}));
  // Selecting alone is enough: closing afterwards stores this folder's index.
  editor->selectEntry(folder({"Editing", "Controls"}));
  EXPECT_STREQ(editor->getTitleText(), "Editing-Controls");
  close(editor);
  EXPECT_EQ(storedFocus(), 2);  // General, Editing, Controls
  // The next -1 opens there; an index that no longer exists opens on the first folder.
  editor = open(-1);
  EXPECT_EQ(editor->getSelectedEntry(), folder({"Editing", "Controls"}));
  close(editor);
  editor = open(17);
  EXPECT_EQ(editor->getSelectedEntry(), folder({"General"}));
  close(editor);
}

TEST_F(Editor, APageShowsUngroupedRowsThenEachGroupInRegistrationOrder) {
  struct Row {
    const char* name;
    const char* group;
  };
  // B has no group and D an empty one, and both count as ungrouped, so they come first. Then
  // follows autoSave with C and F, then z Controls with A and E, although A was registered before
  // all others.
  for (const Row& row : {Row{"A", "z Controls"}, Row{"B", nullptr}, Row{"C", "autoSave"}, Row{"D", ""}, Row{"E", "z Controls"},
                         Row{"F", "autoSave"}}) {
    auto* preference = new GPreferenceValue(GPreferenceValue::kSwitch, row.name, nullptr);
    ASSERT_TRUE(manager->addPreference(preference, path({"Grouped"}).data(), row.group));
  }
  GPreferenceEditor* editor = open(-1);
  editor->selectEntry(folder({"Grouped"}));
  ASSERT_NE(editor->getCurrentPage(), nullptr);
  EXPECT_EQ(rowNames(*editor->getCurrentPage()), (std::vector<std::string>{"B", "D", "C", "F", "A", "E"}));
  close(editor);
}

TEST_F(Editor, EditsReachTheApplicationOnApplyOrOkButNeverOnCancelOrDefaults) {
  // The default is 200 (what the application held when the preference was made); the
  // application now holds 350 and the editor is given 500.
  struct Case {
    const char* what;
    std::vector<int32_t> presses;
    int32_t delay;  // what the application then holds
    int32_t stored;
  };
  // Traced for the edited 500: Cancel leaves 350 in both places, even after Defaults. Apply
  // changes the application to 500, or to 200 after Defaults, but leaves the stored 350. OK writes
  // 500 to both.
  for (const Case& c : {Case{"cancel", {GPreferenceEditor::kCancel}, 350, 350},
                        Case{"defaults, cancel", {GPreferenceEditor::kDefaults, GPreferenceEditor::kCancel}, 350, 350},
                        Case{"apply, cancel", {GPreferenceEditor::kApply, GPreferenceEditor::kCancel}, 500, 350},
                        Case{"defaults, apply", {GPreferenceEditor::kDefaults, GPreferenceEditor::kApply, GPreferenceEditor::kCancel}, 200, 350},
                        Case{"ok", {GPreferenceEditor::kOk}, 500, 500}}) {
    SCOPED_TRACE(c.what);
    // Earlier cases changed both places, so application and settings are put back to 350 before
    // the editor opens.
    app.dragDelay = 350;
    group()->setInt("Drag Delay", 350);
    GPreferenceEditor* editor = open(0);
    ASSERT_NE(delay->getEditValue(), nullptr);
    EXPECT_EQ(delay->getEditValue()->getValue(), 350);  // the page shows the application's state
    delay->getEditValue()->setValueEx(500, true);
    // Changing the edit value alone must not reach the application.
    EXPECT_EQ(app.dragDelay, 350);
    // Each list ends with Cancel or OK, which closes the editor, so it is released below without
    // close().
    for (int32_t tag : c.presses) editor->press(tag);
    EXPECT_EQ(app.dragDelay, c.delay);
    EXPECT_EQ(group()->getInt("Drag Delay"), c.stored);
    editor->release();
    drain();
    // Closing drops every edit value.
    EXPECT_EQ(delay->getEditValue(), nullptr);
  }
}

TEST_F(Editor, AnActionButtonActsAtOnceBeforeApply) {
  // Has no value object and no storage; linkAction is what makes a press visible to the test.
  auto* action = new GPreferenceValue(GPreferenceValue::kAction, "Send Now", &linkAction, 7, nullptr);
  ASSERT_TRUE(manager->addPreference(action, path({"General"}).data(), nullptr));
  GPreferenceEditor* editor = open(0);
  ASSERT_NE(action->getEditValue(), nullptr);
  EXPECT_EQ(actionCalls, 0);  // showing the button does not act
  UControl* button = nullptr;
  // The rows are direct subviews of the page, and the action's row is itself the control to click.
  for (UView* row = editor->getCurrentPage()->getFirstSubview(); row; row = editor->getCurrentPage()->getNextSubview(row))
    if (std::strcmp(row->getName(), "Send Now") == 0) button = dynamic_cast<UControl*>(row);
  ASSERT_NE(button, nullptr);
  // Uses a real mouse click and not the value, so the whole way from the button to linkAction is
  // covered.
  hl::click(centreOf(*button));
  drain();
  EXPECT_EQ(actionCalls, 1);
  editor->press(GPreferenceEditor::kCancel);
  editor->release();
  // Cancel neither runs the action a second time nor takes it back.
  EXPECT_EQ(actionCalls, 1);
}

TEST_F(Editor, TheTreeWidensForNamesThatNeedMoreRoomAndTheDialogWithIt) {
  struct Case {
    const char* folder;  // null: only the fixture's folders
    bool wider;
  };
  // Filled by the first case and compared by the second, so the order of the cases matters.
  int32_t pageWidth = 0;
  for (const Case& c : {Case{nullptr, false}, Case{"A folder whose name needs more room than the tree has", true}}) {
    SCOPED_TRACE(c.wider);
    // The long name also sits below two other folders.
    if (c.folder) addSwitch("Deep", path({"Editing", "Controls", c.folder}));
    GPreferenceEditor* editor = open(0);
    GTreeViewer* viewer = editor->getTreeViewer();
    URectCoords content;
    ASSERT_TRUE(viewer->getContentRect(content));
    // The viewer's parent limits what can be seen, so the content has to fit into its width.
    const int32_t shown = viewer->getParent()->getWidth();
    EXPECT_LE(content.width(), shown);
    // Measured against the standard width: nothing is gained with the short names, something with
    // the long one.
    const int32_t grown = editor->getFrame().width() - GPreferenceEditor::kWidth;
    EXPECT_EQ(grown > 0, c.wider);
    // The page keeps its width: the dialog grew by what the tree did.
    if (!c.wider) pageWidth = editor->getPageArea()->getFrame().width();
    EXPECT_EQ(editor->getPageArea()->getFrame().width(), pageWidth);
    close(editor);
  }
}

TEST_F(Editor, RunEditorOpensOnTheFolderItsPathTextNames) {
  struct Case {
    const char* path;
    int32_t opened;  // focus index the editor was closed on
  };
  // "Nowhere" matches no folder and the empty text names none, so both open on the remembered
  // index 2.
  for (const Case& c : {Case{"Editing-Controls", 2}, Case{"Editing", 1}, Case{"Nowhere", 2}, Case{"", 2}}) {
    SCOPED_TRACE(c.path);
    // Queued beforehand, because the editor has to be closed for runEditor() to return.
    hl::key(ui::VK_ESCAPE);
    EXPECT_TRUE(manager->runEditor(c.path));
    EXPECT_EQ(storedFocus(), c.opened);
    // Sets the remembered index back from 1 to 2, so the next case can tell the remembered folder
    // from the first one.
    if (c.opened == 1) FDefaultPool::instance()->getDefaults(GPreferenceEditor::kSettingsGroup)->setInt(GPreferenceEditor::kFocusKey, 2);
  }
}

TEST_F(Editor, TheFilePreferencesCommandClosesTheEditor) {
  GPreferenceEditor* editor = open(0);
  auto* action = new GAction("File", "Preferences");
  // The command reaches the open editor as a message carrying the action. The result 1 and the
  // hidden window show that the editor took it as a request to close.
  FMessage interpret("Interpret");
  interpret.setObject("Action", action, 1);
  EXPECT_EQ(editor->handleMessage(interpret), 1);
  drain();
  EXPECT_FALSE(editor->isVisible());
  editor->release();
}

// Turns configurations on and gives the three switches storage names, which are the keys looked up
// in the stored attributes. The paths here end with the preference's own name, unlike those given
// to folder().
class EditorPresets : public Editor {
 protected:
  void SetUp() override {
    Editor::SetUp();
    manager->setConfigurationsEnabled(true);
    manager->getPreference(path({"Editing", "Snap"}).data())->setStorageName("Snap");
    manager->getPreference(path({"Editing", "Controls", "Fine Knobs"}).data())->setStorageName("Fine Knobs");
    manager->getPreference(path({"General", "Show Tips"}).data())->setStorageName("Show Tips");
  }
  // Clicks the "Store" column of the entry's row, with Shift held when asked.
  void clickMark(GPreferenceEditor& editor, GTreeEntry* entry, bool shift) {
    GTreeViewer* viewer = editor.getTreeViewer();
    TreeRow row;
    // The row is looked up by its entry. The height to click then comes from the row's rectangle
    // and the horizontal position from the column's range.
    row.entry = entry;
    ASSERT_TRUE(viewer->locateRow(row));
    URectCoords rect;
    ASSERT_TRUE(viewer->getRowRect(row, rect));
    int32_t left = 0, right = 0;
    ASSERT_TRUE(viewer->getColumns()->getColumnRangeByNumber(GPreferenceInformer::kStoreColumn, left, right));
    UPointCoords at{(left + right) / 2, (rect.top + rect.bottom) / 2};
    viewer->localToScreen(at);
    if (shift) hl::keyDown(ui::VK_SHIFT);
    hl::click(ui::Point{at.x, at.y});
    // The click must be handled while Shift is still down, so the events are drained before the
    // key goes up.
    drain();
    if (shift) hl::keyUp(ui::VK_SHIFT);
    drain();
  }
  static bool marked(GTreeEntry* entry) { return entry->hasFlag(GPreferenceManager::kStoreMark); }
};

TEST_F(EditorPresets, ShiftClickingAMarkSetsEveryFolderAndAConfigurationThenHoldsOnlyMarkedEntries) {
  GPreferenceEditor* editor = open(0);
  ASSERT_NE(editor->getConfigurations(), nullptr);
  // The width without the column, compared once the column is shown and again after it is hidden.
  const int32_t narrow = editor->getFrame().width();
  UControl* storeMarked = UModalDialog::findControlByTag(editor, GPreferenceEditor::kStoreMarkedOnly);
  ASSERT_NE(storeMarked, nullptr);
  // Works through the dialog's own control, so this also checks that it switches the manager's
  // mode and shows the column.
  storeMarked->getValue()->setValueEx(1, true);
  drain();
  EXPECT_TRUE(manager->isStoreMarkedOnly());
  ASSERT_NE(editor->getTreeViewer()->getColumns(), nullptr);
  EXPECT_EQ(editor->getFrame().width(), narrow + GPreferenceInformer::kStoreColumnWidth);

  // A plain click marks the entry and what lies below it.
  clickMark(*editor, folder({"Editing"}), false);
  EXPECT_TRUE(marked(folder({"Editing"})));
  EXPECT_TRUE(marked(folder({"Editing", "Controls"})));
  EXPECT_FALSE(marked(folder({"General"})));
  FAttributes some;
  // Snap lies in Editing and Fine Knobs in Controls, both marked; Show Tips and Drag Delay belong
  // to the unmarked General and are left out.
  ASSERT_TRUE(manager->storeAttributes(some));
  EXPECT_NE(some.getAttributes("Snap"), nullptr);
  EXPECT_NE(some.getAttributes("Fine Knobs"), nullptr);
  EXPECT_EQ(some.getAttributes("Show Tips"), nullptr);
  EXPECT_EQ(some.getAttributes("PreferenceTestDrag Delay"), nullptr);

  // Shift: every folder takes the clicked one's new mark.
  clickMark(*editor, folder({"Editing", "Controls"}), true);
  for (auto names : {std::initializer_list<const char*>{"General"}, {"Editing"}, {"Editing", "Controls"}})
    EXPECT_FALSE(marked(folder(names)));
  clickMark(*editor, folder({"General"}), true);
  for (auto names : {std::initializer_list<const char*>{"General"}, {"Editing"}, {"Editing", "Controls"}})
    EXPECT_TRUE(marked(folder(names)));

  // Hiding the column ends the mode: a configuration holds everything again.
  storeMarked->getValue()->setValueEx(0, true);
  drain();
  EXPECT_FALSE(manager->isStoreMarkedOnly());
  EXPECT_EQ(editor->getTreeViewer()->getColumns(), nullptr);
  EXPECT_EQ(editor->getFrame().width(), narrow);
  close(editor);
}

// Names every stored preset "Set".
class FixedName final : public IPresetNameSource {
 public:
  // Returning true says that a name was supplied, so storing a preset can go on without asking
  // anyone.
  bool presetName(CmStr& name) override {
    name = "Set";
    return true;
  }
};

TEST_F(EditorPresets, AStoredConfigurationComesBackIntoTheEditValuesAndApplyTakesItOver) {
  GPreferenceEditor* editor = open(0);
  UPresetListValue* configurations = editor->getConfigurations();
  ASSERT_NE(configurations, nullptr);
  // The editor is given only a pointer to this object, which therefore has to outlive the presses
  // below.
  FixedName name;
  configurations->setNameSource(&name);
  delay->getEditValue()->setValueEx(500, true);
  editor->press(GPreferenceEditor::kStorePreset);
  // Storing also selects the new preset; its index is zero or more, while -1 stands for no
  // selection.
  ASSERT_GE(configurations->getValue(), 0);
  const int32_t stored = configurations->getValue();
  // Moves the edit value away from the stored 500, so the restored value cannot be mistaken for
  // one that was never changed.
  delay->getEditValue()->setValueEx(300, true);
  // Drops the selection first, so that choosing the stored index again is a real change.
  configurations->setValue(-1);
  configurations->setValue(stored);
  EXPECT_EQ(delay->getEditValue()->getValue(), 500);
  EXPECT_EQ(app.dragDelay, 200);  // still only in the editor
  editor->press(GPreferenceEditor::kApply);
  EXPECT_EQ(app.dragDelay, 500);
  // Takes the preset made by this test away again before closing.
  editor->press(GPreferenceEditor::kDeletePreset);
  close(editor);
}

TEST_F(EditorPresets, GoldenLooksOfTheStoreColumnAndThePresetsSection) {
  UScheme::loadProcessDefaults();
  GPreferenceEditor* editor = open(0);
  UModalDialog::findControlByTag(editor, GPreferenceEditor::kStoreMarkedOnly)->getValue()->setValueEx(1, true);
  drain();
  // Marks Editing and Controls but not General, so the picture shows both states of the column.
  clickMark(*editor, folder({"Editing"}), false);
  EXPECT_TRUE(ui_test::matchesGolden(hl::capture(editor->getHandle()), "preferences/store_column", 0, 0.0));
  close(editor);
}

TEST_F(Editor, GoldenLooksOfTheGeneralPage) {
  UScheme::loadProcessDefaults();
  // Adds a choice in a group of its own and a password field, so the picture covers these kinds
  // beside the fixture's switch, number with unit and text.
  auto* choice = new UStringListValue;
  for (const char* item : {"Knob", "Circular", "Linear"}) choice->addItem(item);
  ASSERT_TRUE(manager->addPreference(new GPreferenceValue(GPreferenceValue::kChoice, "Knob Mode", choice), path({"General"}).data(),
                                     "z Controls"));
  auto* password = new GPreferenceValue(GPreferenceValue::kPassword, "Password", nullptr);
  ASSERT_TRUE(manager->addPreference(password, path({"General"}).data(), nullptr));
  GPreferenceEditor* editor = open(0);
  EXPECT_TRUE(ui_test::matchesGolden(hl::capture(editor->getHandle()), "preferences/general", 0, 0.0));
  close(editor);
}

}  // namespace
