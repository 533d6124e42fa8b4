// The key command editor a skin lays out, over a fixture skin with a "KeyCommands" template: the
// views it asks for, the search through the command tree, what a preset stores, the reset that
// takes default keys without asking, the menus after a change, and the macro tree; and the
// instrument's own skin, whose template the registry's editor is opened from.
#include "framework/workbench/GCommandEditController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "framework/app/GCommand.h"
#include "framework/workbench/UKeyCodeEdit.h"
#include "framework/core/FAttributes.h"
#include "framework/editing/GTree.h"
#include "framework/editing/GTreeEntry.h"
#include "framework/editing/GTreeView.h"
#include "framework/editing/GTreeViewer.h"
#include "framework/runtime/FNPath.h"
#include "framework/ui/skin/UIWizard.h"
#include "framework/ui/widgets/UStringList.h"
#include "framework/ui/windows/desktop/UDesktop.h"
#include "framework/ui/windows/UWindow.h"
#include "platform/ui/Window.h"
#include "framework/ui/windows/controls/UControl.h"
#include "tests/common/TestFolders.h"
#include "tests/framework/workbench/KeyEditorTestSupport.h"

namespace {

using key_editor_test::key;
using key_editor_test::KeyEditors;
using Names = std::vector<std::string>;

// Each test starts with the editor already open over a template written to a temporary skin file.
// The tests drive the controller through its values, found by tag, so no window or real button is
// involved; they then compare the registry, the lists and the menus with what they expect.
class SkinEditor : public KeyEditors {
 protected:
  void SetUp() override {
    KeyEditors::SetUp();
    // More titles with "copy" in them, in two categories, and one command the search finds by
    // its category.
    command("Edit", "Copy", {}, {});
    // Cut and Measure have no "copy" in their titles, so a search for that text has to step over
    // them.
    command("Edit", "Cut", {}, {});
    command("Edit", "Paste Copy", {}, {});
    command("Tools", "Copy All", {}, {});
    command("Tools", "Measure", {}, {});
    folder = testing_support::makeTempFolder("keyskin");
    testing_support::writeFile(folder + "/skin.xml", std::string(R"(<skin><templates>
      <template name="KeyCommands" size="0,0,500,300">
        <view name="commandTree" size="0,0,250,300"/>
        <view name="keyList" size="260,0,490,100"/>
        <view name="keyInput" size="260,110,490,130"/>)") + extraViews() + "</template></templates></skin>");
    FNPath path((folder + "/skin.xml").c_str(), FPath::kFile);
    ASSERT_TRUE(wizard.load(path)) << wizard.getErrorMessage().text();
    // The wizard is a member and goes with the fixture, so the one active before is kept here and
    // put back in TearDown.
    previousWizard = UIWizard::getActive();
    UIWizard::setActive(&wizard);
    open();
  }
  // The editor over the template, as the registry opens it.
  void open() {
    controller = new GCommandEditController(manager());
    // The template is built with the controller passed in, which is how the named views reach it:
    // getCommandTree() and the other getters answer from what this call made.
    view = wizard.createView(GCommandEditController::kTemplateName, controller, nullptr);
    ASSERT_NE(view, nullptr);
    // No window opens this view, so the message is sent by hand.
    FMessage opening("Before Open");
    controller->handleMessage(opening);
  }
  void close() {
    // Each member is cleared before its object is released, so TearDown finds null and does not
    // release it a second time. The view goes before the controller, as it does in TearDown.
    std::exchange(view, nullptr)->release();
    std::exchange(controller, nullptr)->release();
  }
  void TearDown() override {
    // A test may have closed the editor itself, and a fatal failure in SetUp ends it early while
    // gtest still runs TearDown, so neither pointer can be taken for granted.
    if (view) view->release();
    if (controller) controller->release();
    UIWizard::setActive(previousWizard);
    KeyEditors::TearDown();
  }
  // Called from SetUp and not from a constructor, so an override in a derived fixture takes effect
  // and its views land inside the same template element.
  virtual const char* extraViews() const { return ""; }
  // Gives the selection as "category/name", for example "Edit/Copy", or "none" when no command is
  // selected.
  std::string selected() {
    GCommand* command = controller->selectedCommand();
    return command ? std::string(command->category().text()) + "/" + command->name().text() : "none";
  }
  void searchFor(const char* text) { controller->getValues().setTextExByTag(GCommandEditController::kSearchText, text, true); }
  // The result of the lookup is used unchecked, so the tag must be one the controller keeps a
  // value for. It keeps values for the macro buttons even when the skin has no views for them.
  void press(int32_t tag) { controller->getValues().findValueByTag(tag)->setValueEx(1, true); }

  std::string folder;
  UIWizard wizard;
  UIWizard* previousWizard = nullptr;
  GCommandEditController* controller = nullptr;
  UView* view = nullptr;
};

TEST_F(SkinEditor, OnlyTheNamedViewsTheSkinAsksForAreMade) {
  EXPECT_NE(controller->getCommandTree(), nullptr);
  EXPECT_NE(controller->getKeyList(), nullptr);
  EXPECT_NE(controller->getKeyField(), nullptr);
  // The template names neither of these two, so the getters answer null and callers have to expect
  // that.
  EXPECT_EQ(controller->getMacroTree(), nullptr);
  EXPECT_EQ(controller->getAlternateSetList(), nullptr);
  // Values without views are harmless.
  press(GCommandEditController::kNewMacro);
  press(GCommandEditController::kAddToMacro);
  press(GCommandEditController::kDeleteMacro);
  // New Macro would have made this category, so its absence shows that the three presses did
  // nothing.
  EXPECT_EQ(manager().findCategory("Macro"), nullptr);
}

TEST_F(SkinEditor, SearchStepsThroughMatchingTitlesInTreeOrderIgnoringCaseAndWrapsOnce) {
  // Setting the text already selects the first match, before Search is pressed, and upper case
  // finds the title "Copy".
  searchFor("COPY");
  EXPECT_EQ(selected(), "Edit/Copy");
  // Each press goes on from the current selection. After Edit/Copy come Edit/Paste Copy and
  // Tools/Copy All; then the search wraps to Edit/Copy, and the fourth press carries on from
  // there.
  const Names expected = {"Edit/Paste Copy", "Tools/Copy All", "Edit/Copy", "Edit/Paste Copy"};
  for (const std::string& next : expected) {
    press(GCommandEditController::kSearch);
    EXPECT_EQ(selected(), next);
  }
  // A category's translated name finds its first command; "*a*" is used as it stands.
  searchFor("tool");
  EXPECT_EQ(selected(), "Tools/Copy All");
  // Without a match the selection stays where the last search left it instead of being cleared.
  searchFor("nothing like it");
  EXPECT_EQ(selected(), "Tools/Copy All");
  // The keys list follows the selection.
  ASSERT_TRUE(controller->selectCommand("File", "Save"));
  ASSERT_EQ(controller->getKeyList()->getCount(), 2);
  EXPECT_STREQ(controller->getKeyList()->getString(0), "Ctrl+S");
}

TEST_F(SkinEditor, APresetStoresEveryKeyWithoutTheStoreColumnAndOnlyTheMarkedOnesWithIt) {
  // Lists the whole key table as "name=key" in table order, so a comparison notices a lost entry,
  // a changed key and a changed order alike.
  auto table = [&] {
    Names out;
    for (GKeyCommand* entry : manager().keyTable())
      out.push_back(std::string(entry->name().text()) + "=" + key_editor_test::text(entry->keyCode()));
    return out;
  };
  const Names before = table();
  CmRef<FAttributes> all(new FAttributes);
  ASSERT_TRUE(controller->storeKeys(*all));
  // The table is emptied first, so an equal table afterwards can only have come from the loaded
  // attributes.
  manager().clearKeyCommands();
  ASSERT_TRUE(manager().loadAttributes(*all));
  EXPECT_EQ(table(), before);

  // With the store column showing, the marks decide what is stored. Nothing is marked yet, so
  // storeKeys returns false and makePreset gives null.
  press(GCommandEditController::kStorageFilter);
  ASSERT_TRUE(controller->getCommandInformer()->showsStoreColumn());
  CmRef<FAttributes> none(new FAttributes);
  EXPECT_FALSE(controller->storeKeys(*none));
  EXPECT_EQ(controller->makePreset(nullptr), nullptr) << "a preset of nothing marked gets no data";

  GTree* tree = controller->getCommandInformer()->getTree();
  GTreeEntry* save = tree->findEntryForData(manager().findCommand("File", "Save"));
  ASSERT_NE(save, nullptr);
  // Save becomes the one marked command, so Ctrl+S and F2 are all that the next storeKeys may
  // write.
  controller->getCommandInformer()->toggleStoreMark(save, false);
  CmRef<FAttributes> marked(new FAttributes);
  ASSERT_TRUE(controller->storeKeys(*marked));
  // Restored into an empty registry, the preset gives Save its two keys and nothing else, and
  // the keys list shows them.
  manager().clearKeyCommands();
  // Save is selected while it has no keys. The count of 2 below therefore shows that applyPreset
  // refreshes the list for a selection that was already there.
  ASSERT_TRUE(controller->selectCommand("File", "Save"));
  controller->applyPreset(nullptr, marked.get());
  EXPECT_EQ(keysOf("File", "Save"), (Names{"Ctrl+S", "F2"}));
  EXPECT_TRUE(keysOf("Edit", "Undo").empty());
  EXPECT_EQ(controller->getKeyList()->getCount(), 2);
  EXPECT_TRUE(controller->isModified());
}

TEST_F(SkinEditor, ResetCurrentTakesTheDefaultKeysFromOtherCommandsWithoutAsking) {
  // Ctrl+S moves from Save to Open, which leaves Save with F2 alone. The reset has to bring Ctrl+S
  // back, drop F2, which is no default, and leave Open with its own Ctrl+O.
  manager().removeKeyCommand(key("Ctrl+S"));
  manager().addKeyCommand("File", "Open", key("Ctrl+S"));
  ASSERT_TRUE(controller->selectCommand("File", "Save"));
  press(GCommandEditController::kResetCurrent);
  // The view of the code-built editor asks before a reset and again for each key it would take;
  // here no alert may appear at all.
  EXPECT_TRUE(alerts.shown.empty());
  EXPECT_EQ(keysOf("File", "Save"), (Names{"Ctrl+S"}));
  EXPECT_EQ(keysOf("File", "Open"), (Names{"Ctrl+O"}));
  EXPECT_TRUE(controller->isModified());
}

TEST_F(SkinEditor, AssigningAsksForAnotherCommandsKeyAndClosingWithChangesUpdatesTheMenus) {
  // The key is removed in the registry directly, so the menu item goes on showing the old one.
  // That makes it visible later exactly when the menus are brought up to date.
  manager().removeKeyCommandsOf("File", "Open");
  ASSERT_EQ(menuKeyOf("File", "Open"), "Ctrl+O");  // not told yet
  ASSERT_TRUE(controller->selectCommand("File", "Open"));
  ASSERT_TRUE(controller->getKeyField()->keyDown(key("Ctrl+Z")));
  CmStr owner;
  controller->getValues().getTextByTag(GCommandEditController::kAssignedCommand, owner);
  EXPECT_STREQ(owner.text(), "Edit - Undo");
  // Answer 2 declines the takeover, so Open stays without a key.
  alerts.script({2});
  press(GCommandEditController::kAssignKeyCommand);
  ASSERT_EQ(alerts.shown.size(), 1u);
  EXPECT_TRUE(keysOf("File", "Open").empty());
  // F9 belongs to no command, so it is assigned without a question. The menu item still shows
  // Ctrl+O, because an assignment here changes the registry only.
  ASSERT_TRUE(controller->getKeyField()->keyDown(key("F9")));
  press(GCommandEditController::kAssignKeyCommand);
  EXPECT_EQ(keysOf("File", "Open"), (Names{"F9"}));
  EXPECT_EQ(menuKeyOf("File", "Open"), "Ctrl+O");
  // Releasing the view and then the controller is what closes the editor, and the menus are
  // updated on the way out. Both pointers are cleared so that TearDown leaves them alone.
  view->release();
  view = nullptr;
  controller->release();
  controller = nullptr;
  EXPECT_EQ(menuKeyOf("File", "Open"), "F9");
}

class SkinMacroEditor : public SkinEditor {
 protected:
  void SetUp() override {
    // Macros have to be on before the base SetUp, because that is where the editor is opened. The
    // flag is set again afterwards so that it is on in the test body whatever the set-up did to
    // it.
    manager().setMacrosEnabled(true);
    SkinEditor::SetUp();
    manager().setMacrosEnabled(true);
  }
  const char* extraViews() const override {
    // The macro tree sits inside the controls that are shown and hidden together, and the view
    // titled "below" lies under them, so a test can see the layout move.
    return R"(<view name="showMacros" size="0,300,80,320"/>
      <view name="macroControls" size="0,320,500,420"><view name="macroView" size="0,0,500,100"/></view>
      <view title="below" size="0,430,500,450"/>)";
  }
  GTreeViewer& macros() { return *controller->getMacroTree()->getTreeViewer(); }
  // Names the entry that has the focus in the macro tree. No focus and an entry without a name
  // both give "none".
  std::string focused() {
    GTreeEntry* entry = macros().getFocusEntry();
    const char* name = entry ? controller->getMacroTree()->getTreeViewer()->getInformer()->getTree()->getEntryName(entry) : nullptr;
    return name ? name : "none";
  }
  Names stepsOf(const char* macro) {
    Names out;
    // The cast gives null both for an unknown name and for a command that is no macro. An empty
    // result therefore does not tell a macro without steps from one that does not exist.
    auto* found = dynamic_cast<GMacroCommand*>(manager().findCommand("Macro", macro));
    if (found)
      for (GCommand* step : found->steps()) out.emplace_back(step->name().text());
    return out;
  }
};

// Looks at direct subviews only and returns the first match. Views without a name are passed over
// before the comparison, since a std::string must not be made from null.
UView* named(UView& parent, const char* name) {
  for (UView* sub : parent.getSubviews())
    if (sub->getName() && std::string(sub->getName()) == name) return sub;
  return nullptr;
}

TEST_F(SkinMacroEditor, TheMacroControlsStartHiddenAndShowMacrosTogglesThem) {
  ASSERT_NE(named(*view, "Show Macros"), nullptr) << "the button's title";
  ASSERT_NE(controller->getMacroTree(), nullptr);
  // Hidden means taken out of the view hierarchy, not destroyed: getMacroTree() still answers
  // while the tree has no place under the view.
  EXPECT_FALSE(view->isAncestorOf(controller->getMacroTree()));
  UView* below = named(*view, "below");
  ASSERT_NE(below, nullptr);
  const int32_t hiddenTop = below->getFrame().top;
  press(GCommandEditController::kShowMacros);
  EXPECT_TRUE(controller->areMacrosShown());
  EXPECT_TRUE(view->isAncestorOf(controller->getMacroTree()));
  EXPECT_NE(named(*view, "Hide Macros"), nullptr);
  EXPECT_GT(below->getFrame().top, hiddenTop);
  press(GCommandEditController::kShowMacros);
  EXPECT_FALSE(view->isAncestorOf(controller->getMacroTree()));
  // The view has to come back to exactly the same position, so showing and hiding may not leave a
  // shift behind.
  EXPECT_EQ(below->getFrame().top, hiddenTop);
}

TEST_F(SkinMacroEditor, ClosingWithChangesRefillsTheMacroMenus) {
  GMacroCommand* macro = manager().createMacro("Twice", "Twice");
  ASSERT_NE(macro, nullptr);
  macro->appendStep(manager().findCommand("File", "Save"));
  UMenu* macroMenu = manager().createMacroMenu();
  ASSERT_NE(macroMenu, nullptr);
  // Empty unless the menu has exactly one item and that item carries a key, so a menu without the
  // macro and a macro without a key look the same here.
  auto shownKey = [&] {
    UKeyCode shown;
    return macroMenu->countItems() == 1 && macroMenu->itemAt(0)->getKeyCode(shown) ? key_editor_test::text(shown)
                                                                                    : std::string();
  };
  ASSERT_EQ(shownKey(), "");
  // The set-up opened the editor before the macro existed, so it is opened again over a registry
  // that already has "Twice".
  close();
  open();
  ASSERT_TRUE(controller->selectCommand("Macro", "Twice"));
  ASSERT_TRUE(controller->getKeyField()->keyDown(key("F8")));
  press(GCommandEditController::kAssignKeyCommand);
  EXPECT_EQ(keysOf("Macro", "Twice"), (Names{"F8"}));
  EXPECT_EQ(shownKey(), "");  // the menus wait for the editor to close
  close();
  EXPECT_EQ(shownKey(), "F8");
  // The registry is told to let go of the menu before the test gives up its own reference.
  manager().removeMacroMenu(macroMenu);
  macroMenu->release();
}

TEST_F(SkinMacroEditor, TheMacroTreeMakesAddsToAndDeletesMacrosAndSelectsANeighbour) {
  ASSERT_NE(controller->getMacroTree(), nullptr);
  EXPECT_TRUE(controller->testCondition("macroCommands"));
  press(GCommandEditController::kNewMacro);
  press(GCommandEditController::kNewMacro);
  ASSERT_NE(manager().findCategory("Macro"), nullptr);
  // The second press adds no further macro of the same name, so the count stays at 1 and the focus
  // on the existing one.
  EXPECT_EQ(manager().findCategory("Macro")->commandCount(), 1);
  EXPECT_EQ(focused(), "New Command");
  // A selected macro gets the command at its end; Undo is refused.
  ASSERT_TRUE(controller->selectCommand("File", "Save"));
  press(GCommandEditController::kAddToMacro);
  ASSERT_TRUE(controller->selectCommand("File", "Open"));
  press(GCommandEditController::kAddToMacro);
  ASSERT_TRUE(controller->selectCommand("Edit", "Undo"));
  press(GCommandEditController::kAddToMacro);
  EXPECT_EQ(alerts.shown, (std::vector<std::string>{"This command is not allowed to be used in a macro!"}));
  EXPECT_EQ(stepsOf("New Command"), (Names{"Save", "Open"}));
  // Deleting the first step selects its neighbour, deleting the macro its parent.
  GTree* tree = macros().getInformer()->getTree();
  // The tree is loaded in full first, so that the entries of the macro and its steps are there to
  // be found.
  tree->loadAll();
  GTreeEntry* macroEntry = tree->findEntryForData(manager().findCommand("Macro", "New Command"));
  ASSERT_NE(macroEntry, nullptr);
  ASSERT_NE(macroEntry->getFirstSubEntry(), nullptr);
  // Delete acts on the focused entry. On a step it removes that step from the macro; on the macro
  // itself, as further down, it removes the whole command.
  macros().setFocusEntry(macroEntry->getFirstSubEntry(), true, false);
  press(GCommandEditController::kDeleteMacro);
  EXPECT_EQ(stepsOf("New Command"), (Names{"Open"}));
  EXPECT_EQ(focused(), "File - Open");
  // The entry is looked up again instead of reusing the pointer from before the deletion, which
  // changed the tree.
  macroEntry = tree->findEntryForData(manager().findCommand("Macro", "New Command"));
  macros().setFocusEntry(macroEntry, true, false);
  // With a key on the macro the test can see that deleting it clears the key table too; Ctrl+M
  // must belong to nobody afterwards.
  manager().addKeyCommand("Macro", "New Command", key("Ctrl+M"));
  press(GCommandEditController::kDeleteMacro);
  EXPECT_EQ(manager().findCommand("Macro", "New Command"), nullptr);
  EXPECT_EQ(manager().findKeyCommand(key("Ctrl+M")), nullptr);
  EXPECT_EQ(focused(), "Macros");
}

// The dialog the registry runs, as the user would find it while it runs: its title, the kinds of
// its views and which of the controller's values its controls show. A timer of the frame window
// looks once the dialog's loop runs, then closes it.
struct SeenKeyDialog {
  static constexpr uintptr_t kTimer = 0x4B43;
  // The order matters: the names found are collected in this order, and the test builds its
  // expected list by walking the same array, so the two can be compared directly.
  static constexpr const char* kValueNames[] = {
      "ok",          "resetAll",         "showMacros",       "expandAll",         "collapseAll",
      "assignedCommand", "findCommandFromKey", "removeKeyCommand", "assignKeyCommand", "resetCurrent",
      "searchText",  "search",           "storageFilter",    "importKeyFile",     "storeAlternateSet",
      "deleteAlternateSet", "loadAlternateSet", "newMacro",  "deleteMacro",       "addToMacro"};

  // The timer function gets no pointer to an object, so it finds the waiting one here. It is null
  // outside a run, and look() then does nothing further.
  static SeenKeyDialog* current;
  static void look(plat::ui::Hwnd frame, uint32_t, uintptr_t id, uint32_t) {
    // Stopping the timer first makes this a single look, even if handling the dialog takes longer
    // than the interval.
    plat::ui::killTimer(frame, id);
    UWindow* window = UDesktop::getDesktop()->findWindowByName("Key Commands");
    if (!current || !window) return;
    current->see(*window);
    // Closing the window ends the dialog's loop, which lets the waiting editKeyCommands call
    // return.
    window->close();
  }
  void see(UWindow& window) {
    ++runs;
    title = window.getName() ? window.getName() : "";
    editor = dynamic_cast<GCommandEditController*>(window.getController());
    // The walk has to come first, because it fills the set of values that the names are checked
    // against.
    walk(window);
    if (editor)
      for (const char* name : kValueNames)
        if (UValue* value = editor->findValue(name); value && shown.count(value)) boundNames.emplace_back(name);
  }
  void walk(const UView& view) {
    for (UView* sub : view.getSubviews()) {
      // Kinds are tested by class name through isKindOf, so views of derived classes count as
      // well. The same test on "UControl" is what permits the static_cast below.
      treeViews += sub->isKindOf("GTreeView") ? 1 : 0;
      keyFields += sub->isKindOf("UKeyCodeEdit") ? 1 : 0;
      stringLists += sub->isKindOf("UStringList") ? 1 : 0;
      if (sub->isKindOf("UControl"))
        if (UValue* value = static_cast<UControl*>(sub)->getValue()) shown.insert(value);
      walk(*sub);
    }
  }

  int32_t runs = 0;
  std::string title;
  // The dialog is gone once the registry's call returns, so afterwards the test only compares this
  // with null and does not follow it.
  GCommandEditController* editor = nullptr;
  int32_t treeViews = 0, keyFields = 0, stringLists = 0;
  std::set<UValue*> shown;
  Names boundNames;
};
SeenKeyDialog* SeenKeyDialog::current = nullptr;

TEST_F(KeyEditors, TheInstrumentsSkinLaysOutTheEditorTheRegistryOpens) {
  UIWizard skin;
  FNPath path(VARNIX_INSTRUMENT_SKIN, FPath::kFile);
  ASSERT_TRUE(skin.load(path)) << skin.getErrorMessage().text();
  UIWizard* previous = UIWizard::getActive();
  UIWizard::setActive(&skin);
  // These 16 of the 20 names are expected whether or not macros are enabled. With macros on,
  // showMacros makes 17; newMacro, deleteMacro and addToMacro stay out because their controls
  // start hidden.
  const Names always = {"ok",         "resetAll",         "expandAll",          "collapseAll",
                        "assignedCommand", "findCommandFromKey", "removeKeyCommand", "assignKeyCommand",
                        "resetCurrent", "searchText",     "search",             "storageFilter",
                        "importKeyFile", "storeAlternateSet", "deleteAlternateSet", "loadAlternateSet"};
  struct Case {
    bool macros;
    Names extra;  // the macro controls themselves start hidden
  };
  for (const Case& c : {Case{false, {}}, Case{true, {"showMacros"}}}) {
    SCOPED_TRACE(c.macros ? "macros" : "no macros");
    manager().setMacrosEnabled(c.macros);
    SeenKeyDialog seen;
    SeenKeyDialog::current = &seen;
    // The timer must be running before the next call, which does not return until the dialog has
    // closed.
    plat::ui::setTimer(controller->getFrameWindow(), SeenKeyDialog::kTimer, 10, &SeenKeyDialog::look);
    EXPECT_EQ(manager().editKeyCommands(0), 0);
    // Covers the case that the timer never fired, so it cannot go off later with the pointer
    // already cleared.
    plat::ui::killTimer(controller->getFrameWindow(), SeenKeyDialog::kTimer);
    SeenKeyDialog::current = nullptr;
    ASSERT_EQ(seen.runs, 1);
    EXPECT_EQ(seen.title, "Key Commands");
    ASSERT_NE(seen.editor, nullptr) << "the editor built in code ran, not the skin's";
    // One tree in both cases: with macros enabled the macro tree is still outside the window's
    // hierarchy, so the walk does not meet it.
    EXPECT_EQ(seen.treeViews, 1);
    EXPECT_EQ(seen.keyFields, 1);
    EXPECT_EQ(seen.stringLists, 2);
    Names expected;
    for (const char* name : SeenKeyDialog::kValueNames)
      if (std::find(always.begin(), always.end(), name) != always.end() ||
          std::find(c.extra.begin(), c.extra.end(), name) != c.extra.end())
        expected.emplace_back(name);
    EXPECT_EQ(seen.boundNames, expected);
  }
  manager().setMacrosEnabled(false);
  UIWizard::setActive(previous);
}

}  // namespace
