/*
 * Drives the preference manager through a fixture that supplies the manager, an application state
 * and a link function. Preferences are added under folder paths, which build a tree; with commands
 * on, adding a switch or choice list also makes a command that changes its value and shows a
 * message. Values travel from the application to the defaults store or a configuration and back,
 * so those tests change one side, run the transfer and look at the other. The defaults pool,
 * command manager and list preference host are shared singletons, so the order of calls and
 * restoring state matter.
 */
#include "tests/framework/workbench/PreferenceTestSupport.h"

namespace {

using namespace pref_test;

TEST_F(Preferences, FoldersAreSharedByExactNameAndOnlyLookupsThatMayCreateMakeThem) {
  const Path controls = path({"Editing", "Controls"});
  const Path editing = path({"Editing"});
  const Path lower = path({"editing"});
  // A two-part path makes both missing folders in one call. The next line must reuse "Editing", so
  // the root still has one entry.
  ASSERT_NE(addSwitch("Snap", controls), nullptr);
  ASSERT_NE(addSwitch("Follow", editing), nullptr);
  GTreeEntry* root = manager->getTree()->getRoot();
  ASSERT_EQ(root->countSubEntries(), 1);
  GTreeEntry* folder = root->getFirstSubEntry();
  EXPECT_EQ(manager->findFolder(editing.data(), false), folder);
  // "Controls" first, then the switch added to "Editing" itself.
  ASSERT_EQ(folder->countSubEntries(), 2);
  EXPECT_EQ(folder->getFirstSubEntry(), manager->findFolder(controls.data(), false));
  EXPECT_TRUE(folder->hasFlag(GPreferenceManager::kPageEntry));
  // A value preference is a row, not a node of its own.
  EXPECT_FALSE(folder->getLastSubEntry()->hasFlag(GPreferenceManager::kPageEntry));

  // Names are compared with case. A lookup with false returns null and leaves the tree alone, so
  // the root count stays 1 until a preference is added under "editing".
  EXPECT_EQ(manager->findFolder(lower.data(), false), nullptr);
  EXPECT_EQ(root->countSubEntries(), 1);
  ASSERT_NE(addSwitch("Other", lower), nullptr);
  EXPECT_EQ(root->countSubEntries(), 2);
  EXPECT_NE(manager->findFolder(lower.data(), false), folder);
  // A null path stands for the root.
  EXPECT_EQ(manager->findFolder(nullptr, false), root);

  // The last part of a preference path is the preference's own name.
  const Path snap = path({"Editing", "Controls", "Snap"});
  ASSERT_NE(manager->getPreference(snap.data()), nullptr);
  EXPECT_STREQ(manager->getPreference(snap.data())->getName().text(), "Snap");
  EXPECT_EQ(manager->getPreference(editing.data()), nullptr);  // a folder has no preference
  CmLinkedList found;
  // Collecting stays on one level: "Follow" is delivered, but not "Snap", which sits a folder
  // deeper.
  EXPECT_TRUE(manager->collectPreferences(editing.data(), found));
  EXPECT_EQ(found.count(), 1);  // the folder "Controls" carries no data
  CmLinkedList none;
  const Path missing = path({"Missing"});
  EXPECT_FALSE(manager->collectPreferences(missing.data(), none));
}

TEST_F(Preferences, CommandsToggleSwitchesAndAdvanceChoicesWithATransientMessage) {
  // Has to come before the preferences are added, because the command is made during
  // addPreference.
  manager->setCommandsEnabled(true);
  const Path controls = path({"Editing", "Controls"});
  GPreferenceValue* snap = addSwitch("Snap", controls);
  const char* const modes[] = {"Off", "Slow", "Fast", nullptr};
  auto* list = new UStringListValue(modes);
  list->setValue(2);
  auto* mode = new GPreferenceValue(GPreferenceValue::kChoice, "Mode", list);
  ASSERT_TRUE(manager->addPreference(mode, controls.data(), nullptr));
  ASSERT_NE(snap, nullptr);
  // The name joins the innermost folder and the preference with " - "; the outer folder "Editing"
  // is left out.
  EXPECT_STREQ(snap->getCommandName().text(), "Controls - Snap");
  GCommand* command = GCommandManager::instance().findCommand("Preferences", "Controls - Snap");
  ASSERT_NE(command, nullptr);
  EXPECT_STREQ(command->title().text(), "Controls - Snap");

  struct Step {
    const char* command;
    int32_t snapAfter;
    int32_t modeAfter;
    const char* message;
  };
  const Step steps[] = {
      {"Controls - Snap", 1, 2, "Activated: Controls - Snap"},
      {"Controls - Snap", 0, 2, "Deactivated: Controls - Snap"},
      {"Controls - Mode", 0, 0, "Controls - Mode: Off"},  // the last item wraps to the first
      {"Controls - Mode", 0, 1, "Controls - Mode: Slow"},
  };
  // The steps build on one another: snap goes 0, 1, 0 while mode goes 2, 0, 1. Each row also
  // checks that the other preference did not move.
  for (const Step& step : steps) {
    SCOPED_TRACE(step.message);
    closeMessages();
    GCommandManager::instance().executeCommand("Preferences", step.command);
    EXPECT_EQ(snap->getValue()->getValue(), step.snapAfter);
    EXPECT_EQ(mode->getValue()->getValue(), step.modeAfter);
    EXPECT_EQ(shownMessage(), std::make_pair(std::string(step.message), GPreferenceManager::kMessageMilliseconds));
  }

  // While the editor shows the switch, the command changes nothing and shows nothing.
  closeMessages();
  // Creating the view makes the edit value, which outlives the deleted view, so the preference
  // still counts as open until editorClosed.
  delete snap->createView(URectCoords{0, 0, 100, 20});
  ASSERT_NE(snap->getEditValue(), nullptr);
  GCommandManager::instance().executeCommand("Preferences", "Controls - Snap");
  EXPECT_EQ(snap->getValue()->getValue(), 0);
  EXPECT_EQ(shownMessage().first, "");
  snap->editorClosed();
  EXPECT_EQ(snap->getEditValue(), nullptr);
}

TEST_F(Preferences, ActionsOfOtherCategoriesOrUnknownNamesAreNotHandled) {
  manager->setCommandsEnabled(true);
  addSwitch("Snap", path({"Editing"}));
  struct Case {
    const char* message;
    const char* category;
    const char* name;
    int32_t answer;
    const char* shown;
  };
  // CanInterpret is answered with 1 even for a name no preference has. Interpret with an unknown
  // name is answered with 0, yet still shows the action's description because the category
  // matches.
  const Case cases[] = {
      {"CanInterpret", "Preferences", "Anything", 1, ""},
      {"Interpret", "Preferences", "Nothing Like It", 0, "Changed: Described"},
      {"Interpret", "Edit", "Editing - Snap", 0, ""},
      {"MenuSelect", "Preferences", "Editing - Snap", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.message) + " " + c.name);
    closeMessages();
    GAction action(c.category, c.name);
    action.setDescription("Described");
    FMessage message(c.message);
    message.setObject("Action", &action, false);
    EXPECT_EQ(manager->handleMessage(message), c.answer);
    EXPECT_EQ(shownMessage().first, c.shown);
  }
}

TEST_F(Preferences, WithCommandsOffNoCommandIsMadeNotEvenAfterSwitchingThemOn) {
  // Added while commands are off, so it gets no command name; switching them on does not go back
  // over preferences already in the tree.
  GPreferenceValue* early = addSwitch("Early", path({"Editing"}));
  ASSERT_NE(early, nullptr);
  EXPECT_TRUE(early->getCommandName().isEmpty());
  manager->setCommandsEnabled(true);
  EXPECT_TRUE(early->getCommandName().isEmpty());
  EXPECT_EQ(GCommandManager::instance().findCommand("Preferences", "Editing - Early"), nullptr);
  // Only switches and choice lists are offered as commands.
  auto* number = new GPreferenceValue(GPreferenceValue::kNumber, "Depth", nullptr);
  ASSERT_TRUE(manager->addPreference(number, path({"Editing"}).data(), "z Controls"));
  EXPECT_TRUE(number->getCommandName().isEmpty());
  EXPECT_STREQ(number->getGroup().text(), "z Controls");
  // Switched off, the manager no longer hears commands.
  manager->setCommandsEnabled(false);
  const auto& handlers = GCommandManager::instance().handlers();
  EXPECT_EQ(std::find(handlers.begin(), handlers.end(), manager), handlers.end());
}

TEST_F(Preferences, StoredValuesComeBackAfterARestartThroughTheLinkFunctions) {
  bool tips = true;
  // The preferences hold references on the paths: they live on the heap.
  CmRef<FNPath> folder(new FNPath("/tmp/varnix-prefs", FPath::kFolder));
  // Both runs register through this lambda, so names, tags and storage keys match; a key that
  // differed would leave the saved value unfound.
  auto registerAll = [&](GPreferenceManager& into, FNPath& where) {
    const Path general = path({"General"});
    auto* delay = new GPreferenceValue(GPreferenceValue::kNumber, "Drag Delay", &linkState, 1, new UIntValue(0, 1000));
    auto* user = new GPreferenceValue(GPreferenceValue::kText, "User", &linkState, 2, new UStringValue);
    auto* zoom = new GPreferenceValue(GPreferenceValue::kNumber, "Zoom", &linkState, 3, new UFloatValue(0, 10));
    auto* show = new GPrefBoolValue("Show Tips", &tips);
    auto* place = new GPathPreference("Folder", &where);
    for (GPreference* preference : std::vector<GPreference*>{delay, user, zoom, show, place}) {
      ASSERT_TRUE(into.addPreference(preference, general.data(), nullptr));
      preference->setStorage(kGroup, preference->getName().text());
    }
  };
  registerAll(*manager, *folder);
  // Registration seeds the store with the built-in values.
  ASSERT_NE(group(), nullptr);
  EXPECT_EQ(group()->getInt("Drag Delay"), 200);
  EXPECT_STREQ(group()->getString("User"), "nobody");
  EXPECT_DOUBLE_EQ(group()->getFloat("Zoom"), 1.5);
  EXPECT_EQ(group()->getInt("Show Tips"), 1);
  ASSERT_NE(group()->getObject("Folder", "FNPath"), nullptr);

  // Nothing tells the preferences about these changes, so saveHook has to fetch the current values
  // itself through the link function and the pointers.
  app.dragDelay = 650;
  app.userName = "player";
  app.zoom = 2.25f;
  tips = false;
  folder->setPath("/tmp/varnix-other", FPath::kFolder);
  GPreferenceManager::saveHook();
  // The settings document as the store writes it and the next run reads it.
  CmRef<FMemoryStream> document(new FMemoryStream);
  {
    FAttributes stored;
    ASSERT_TRUE(FDefaultPool::instance()->storeAttributes(stored));
    FXmlArchive writer(document.get(), FXmlArchive::kWriting);
    ASSERT_TRUE(writer.writeDocument("Defaults", stored));
  }

  // The next run: built-in state, the store read back before the preferences are registered.
  cmRelease(manager);
  // Empties the group and puts the application back to its built-in state, so that the values
  // checked at the end must have come from the document.
  FDefaultPool::instance()->removeDefaults(kGroup);
  app = AppState();
  tips = true;
  CmRef<FNPath> fresh(new FNPath("/tmp/varnix-prefs", FPath::kFolder));
  // Writing left the stream position at the end.
  document->rewind();
  CmRef<FAttributes> saved(new FAttributes);
  FXmlArchive reader(document.get(), FXmlArchive::kReading);
  ASSERT_TRUE(reader.readDocument("Defaults", *saved));
  ASSERT_TRUE(FDefaultPool::instance()->loadAttributes(*saved));
  manager = new GPreferenceManager;
  // Registration now meets a filled store, and the stored values must win: seeding over them would
  // bring the drag delay back as 200 instead of 650.
  registerAll(*manager, *fresh);
  GPreferenceManager::loadHook();
  EXPECT_EQ(app.dragDelay, 650);
  EXPECT_EQ(app.userName, "player");
  EXPECT_FLOAT_EQ(app.zoom, 2.25f);
  EXPECT_FALSE(tips);
  EXPECT_TRUE(fresh->isEqual(folder.get()));
  const Path delayPath = path({"General", "Drag Delay"});
  auto* delay = dynamic_cast<GPreferenceValue*>(manager->getPreference(delayPath.data()));
  ASSERT_NE(delay, nullptr);
  EXPECT_EQ(delay->getValue()->getValue(), 650);
}

TEST_F(Preferences, ConfigurationsHoldMarkedEntriesOnlyWhenAskedAndRestoreIntoTheEditor) {
  bool tips = false;
  auto* delay = new GPreferenceValue(GPreferenceValue::kNumber, "Drag Delay", &linkState, 1, new UIntValue(0, 1000));
  auto* show = new GPrefBoolValue("Show Tips", &tips);
  ASSERT_TRUE(manager->addPreference(delay, path({"General"}).data(), nullptr));
  ASSERT_TRUE(manager->addPreference(show, path({"Editing"}).data(), nullptr));
  // A storage name without a group is enough for a configuration, where it becomes the key of the
  // entry.
  delay->setStorageName("Drag Delay");
  show->setStorageName("Show Tips");

  // Changed after the preferences were made, so storing has to read the application again to
  // arrive at 300 and 1.
  app.dragDelay = 300;
  tips = true;
  FAttributes everything;
  ASSERT_TRUE(manager->storeAttributes(everything));
  EXPECT_EQ(everything.getAttributes("Drag Delay")->getInt64("Value"), 300);
  EXPECT_EQ(everything.getAttributes("Show Tips")->getInt64("State"), 1);

  manager->setStoreMarkedOnly(true);
  // The mark sits on the folder "Editing" and covers the preference below it, while "Drag Delay"
  // in the unmarked "General" drops out.
  manager->findFolder(path({"Editing"}).data(), false)->setFlag(GPreferenceManager::kStoreMark, true);
  FAttributes marked;
  ASSERT_TRUE(manager->storeAttributes(marked));
  EXPECT_EQ(marked.getAttributes("Drag Delay"), nullptr);
  ASSERT_NE(marked.getAttributes("Show Tips"), nullptr);

  // Restoring: into the edit value while the editor shows the preference, else into the
  // application; both are marked as shown so that Apply takes them over.
  app.dragDelay = 10;
  tips = false;
  // Opens the delay alone, so the load below takes both routes: edit value for the delay, variable
  // for the switch.
  delete delay->createView(URectCoords{0, 0, 100, 20});
  // Marked-only storing is still on, yet the unmarked delay is restored too: the marks limit what
  // is written, not what is read.
  ASSERT_TRUE(manager->loadAttributes(everything));
  EXPECT_EQ(delay->getEditValue()->getValue(), 300);
  EXPECT_EQ(app.dragDelay, 10);
  EXPECT_TRUE(tips);
  EXPECT_TRUE(delay->isShownInEditor());
  EXPECT_TRUE(show->isShownInEditor());
  delay->apply();
  EXPECT_EQ(app.dragDelay, 300);
}

TEST_F(Preferences, ControlsOfferTheirChoiceListsToTheManagerAndHearItsChanges) {
  ASSERT_EQ(IListPreferenceHost::get(), manager);
  // Set before registering, so the list can be seen to pick up the control's 1.
  UValueBox::setValueBoxMode(1);
  UValueBox::registerValueBoxPreference();
  const Path where = path({"Editing", "Controls", "Value Box/Time Control Mode"});
  auto* mode = dynamic_cast<GPreferenceValue*>(manager->getPreference(where.data()));
  ASSERT_NE(mode, nullptr);
  EXPECT_EQ(mode->getKind(), GPreferenceValue::kChoice);
  auto* list = dynamic_cast<UStringListValue*>(mode->getValue());
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->countItems(), 3);
  EXPECT_EQ(list->getValue(), 1);  // read from the control's setting when made
  FDefaults* stored = FDefaultPool::instance()->getDefaults("UValueBox", 0, false);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->getInt("Mouse Mode"), 1);

  // Passing true reports the change, which carries the 2 from the list to the control without a
  // further call.
  list->setValueEx(2, true);
  EXPECT_EQ(UValueBox::getValueBoxMode(), 2);
  // The other direction: the store alone is changed, and loadAll brings the 0 to both control and
  // list.
  stored->setInt("Mouse Mode", 0);
  manager->loadAll();
  EXPECT_EQ(UValueBox::getValueBoxMode(), 0);
  EXPECT_EQ(list->getValue(), 0);
  // The mode and its stored defaults do not go away with the manager, so both are put back for
  // later tests.
  FDefaultPool::instance()->removeDefaults("UValueBox");
  UValueBox::setValueBoxMode(0);

  // The manager leaves the host's place with itself.
  cmRelease(manager);
  EXPECT_EQ(IListPreferenceHost::get(), nullptr);
  EXPECT_FALSE(addLanguagePreference());
  // Construction takes the empty host's place again and gives the fixture back a manager.
  manager = new GPreferenceManager;
  EXPECT_EQ(IListPreferenceHost::get(), manager);
}

}  // namespace
