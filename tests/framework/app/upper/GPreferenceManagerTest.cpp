/*
 * Checks how preferences registered in folders of a tree pass their values between the
 * application, the default store, configurations, commands and the editor. Link functions and
 * bound variables connect a preference with the application: direction 0 fills the value,
 * direction 1 writes it back. An open editor works on an edit value that goes over on apply, while
 * changes to the live value act at once. The manager, the store, the command manager and the
 * messenger are process-wide, so the fixture clears or replaces them around each test. Commands
 * are made while a preference is added, so they have to be enabled before that.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "framework/app/GAction.h"
#include "framework/app/GCommandManager.h"
#include "framework/app/upper/GPreference.h"
#include "framework/app/UTranslator.h"
#include "framework/app/upper/GPreferenceManager.h"
#include "framework/app/upper/ULanguagePreference.h"
#include "framework/core/CmLinkedList.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FMessenger.h"
#include "framework/editing/GTree.h"
#include "framework/persistence/FXmlArchive.h"
#include "framework/runtime/FMemoryStream.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/runtime/FNPath.h"
#include "framework/ui/views/controls/UValueBox.h"
#include "framework/ui/widgets/UPathSelector.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "framework/ui/windows/UPopupWindow.h"
#include "framework/ui/windows/desktop/UDesktop.h"
#include "tests/framework/ui/windows/NativeWindowFixture.h"

namespace {

// The group in the default store that most tests write to. The fixture removes it before and after
// each test, so no stored value survives into the next one.
constexpr const char* kGroup = "PreferenceTest";

// The application state the link functions carry values into and out of.
struct AppState {
  // These initial values double as the built-in state of a first start: the restart test expects
  // 200, "nobody" and 1.5 in the store after registration.
  int32_t dragDelay = 200;
  std::string userName = "nobody";
  float zoom = 1.5f;
  std::vector<std::pair<int32_t, int32_t>> calls;  // (tag, direction)
};
// Global because a link function is a plain function pointer and receives nothing but the value
// and the direction. SetUp resets it for each test.
AppState app;

// The tag given at registration selects the field. Each call is recorded before the tag is looked
// at, so an empty list proves that no link function ran.
void linkState(UValue* value, int32_t direction) {
  app.calls.emplace_back(value->getTag(), direction);
  switch (value->getTag()) {
    case 1:
      if (direction == 0)
        value->setValue(app.dragDelay);
      else
        app.dragDelay = value->getValue();
      break;
    case 2:
      if (direction == 0) {
        // The cast is unchecked, so tag 2 may be given to a string value only.
        static_cast<UStringValue*>(value)->setText(app.userName.c_str());
      } else {
        CmStr text;
        value->toString(text);
        app.userName = text.text();
      }
      break;
    case 3:
      if (direction == 0)
        value->setValueFloat(app.zoom, false);
      else
        app.zoom = value->getValueFloat();
      break;
    default:
      break;
  }
}

using Path = std::vector<const char*>;
// A null-terminated path.
Path path(std::initializer_list<const char*> names) {
  // The vector holds pointers, not copies, so the names have to outlive it; string literals do.
  // The null at the end is needed because the manager gets data() without a length.
  Path out(names);
  out.push_back(nullptr);
  return out;
}

class Preferences : public native_window_test::NativeWindowTest {
 protected:
  // The store group, the commands and the application state are cleared before the manager is
  // made, so that preferences added later meet nothing from an earlier test.
  void SetUp() override {
    NativeWindowTest::SetUp();
    previousMessenger = std::exchange(FMessenger::instance, &messenger);
    GCommandManager::instance().reset();
    FDefaultPool::instance()->removeDefaults(kGroup);
    app = AppState();
    manager = new GPreferenceManager;
    ASSERT_EQ(GPreferenceManager::instance(), manager);
  }
  // The manager goes first, while the store, the command manager and the replaced messenger are
  // still in place. A test that releases the manager itself puts a new one in its place, because
  // this release expects one.
  void TearDown() override {
    cmRelease(manager);
    EXPECT_EQ(GPreferenceManager::instance(), nullptr);
    FDefaultPool::instance()->removeDefaults(kGroup);
    GCommandManager::instance().reset();
    FMessenger::instance = previousMessenger;
    NativeWindowTest::TearDown();
  }

  // The result may be null when the group holds nothing yet, so the tests assert on it before the
  // first use.
  FDefaults* group() { return FDefaultPool::instance()->getDefaults(kGroup, 0, false); }
  // Returns the preference as added, or null when the manager refuses it. The tests do not delete
  // the pointer after it was added.
  GPreferenceValue* addSwitch(const char* name, const Path& folder, bool on = false) {
    auto* value = new UValue;
    value->setValue(on ? 1 : 0);
    auto* preference = new GPreferenceValue(GPreferenceValue::kSwitch, name, value);
    return manager->addPreference(preference, folder.data(), nullptr) ? preference : nullptr;
  }
  // The text of the message popup on show, and how long it stays; empty when none shows.
  std::pair<std::string, int32_t> shownMessage() {
    // The text is read from the name of the popup's first subview. A front window of another
    // class, or a popup without content, counts as no message.
    auto* popup = dynamic_cast<UPopupWindow*>(UDesktop::getDesktop()->getPopupPlane()->getFront());
    if (!popup || !popup->getFirstSubview()) return {"", 0};
    return {popup->getFirstSubview()->getName(), popup->getAutoCloseInterval()};
  }
  // Called before each step that looks at a message, so that one left from the step before is not
  // taken for a new one.
  void closeMessages() { UDesktop::getDesktop()->closeWindowsOfClass("UPopupWindow"); }

  FMessenger messenger;
  FMessenger* previousMessenger = nullptr;
  GPreferenceManager* manager = nullptr;
};

// Adding a preference creates the folders missing on its path; a lookup with false as its second
// argument creates nothing. Names are compared with their case.
TEST_F(Preferences, FoldersAreSharedByExactNameAndOnlyLookupsThatMayCreateMakeThem) {
  const Path controls = path({"Editing", "Controls"});
  const Path editing = path({"Editing"});
  const Path lower = path({"editing"});
  ASSERT_NE(addSwitch("Snap", controls), nullptr);
  ASSERT_NE(addSwitch("Follow", editing), nullptr);
  GTreeEntry* root = manager->getTree()->getRoot();
  // Both paths begin with "Editing", so the second addition reuses the folder made by the first
  // and the root keeps one child.
  ASSERT_EQ(root->countSubEntries(), 1);
  GTreeEntry* folder = root->getFirstSubEntry();
  EXPECT_EQ(manager->findFolder(editing.data(), false), folder);
  // "Controls" first, then the switch added to "Editing" itself.
  ASSERT_EQ(folder->countSubEntries(), 2);
  EXPECT_EQ(folder->getFirstSubEntry(), manager->findFolder(controls.data(), false));
  EXPECT_TRUE(folder->hasFlag(GPreferenceManager::kPageEntry));
  // A value preference is a row, not a node of its own.
  EXPECT_FALSE(folder->getLastSubEntry()->hasFlag(GPreferenceManager::kPageEntry));

  // The count checked next is still 1, which shows that the failed lookup left no folder behind.
  // The addition after it raises the count to 2.
  EXPECT_EQ(manager->findFolder(lower.data(), false), nullptr);
  EXPECT_EQ(root->countSubEntries(), 1);
  ASSERT_NE(addSwitch("Other", lower), nullptr);
  EXPECT_EQ(root->countSubEntries(), 2);
  EXPECT_NE(manager->findFolder(lower.data(), false), folder);
  // A null path stands for the root of the tree.
  EXPECT_EQ(manager->findFolder(nullptr, false), root);

  const Path snap = path({"Editing", "Controls", "Snap"});
  ASSERT_NE(manager->getPreference(snap.data()), nullptr);
  EXPECT_STREQ(manager->getPreference(snap.data())->getName().text(), "Snap");
  EXPECT_EQ(manager->getPreference(editing.data()), nullptr);  // a folder has no preference
  CmLinkedList found;
  EXPECT_TRUE(manager->collectPreferences(editing.data(), found));
  // Collecting stays on one level: "Follow" is found, while "Snap" inside "Controls" is not.
  EXPECT_EQ(found.count(), 1);  // the folder "Controls" carries no data
  CmLinkedList none;
  const Path missing = path({"Missing"});
  EXPECT_FALSE(manager->collectPreferences(missing.data(), none));
}

// A storage name without a group is enough for configurations, but the default store needs both a
// group and a key.
TEST_F(Preferences, StorageNamesJoinGroupAndKeyAndWithoutAGroupNeverReachTheStore) {
  GPreference plain("Plain");
  // Filled beforehand so that the check below can tell a name left alone from one that was
  // cleared.
  CmStr name("untouched");
  EXPECT_FALSE(plain.getStorageName(name));
  EXPECT_STREQ(name.text(), "untouched");
  plain.setStorage("GApplication", "Drag Delay");
  ASSERT_TRUE(plain.getStorageName(name));
  // Group and key are joined without a separator, "GApplication" and "Drag Delay" giving
  // "GApplicationDrag Delay".
  EXPECT_STREQ(name.text(), "GApplicationDrag Delay");

  // One preference in the store, one known to configurations only.
  auto* stored = new GPreferenceValue(GPreferenceValue::kNumber, "Delay", &linkState, 1, new UIntValue(0, 1000));
  auto* configOnly = new GPreferenceValue(GPreferenceValue::kNumber, "Secret", nullptr);
  const Path general = path({"General"});
  ASSERT_TRUE(manager->addPreference(stored, general.data(), nullptr));
  ASSERT_TRUE(manager->addPreference(configOnly, general.data(), nullptr));
  // setStorage gives a group and a key, setStorageName a name alone. That one difference keeps
  // "Secret" out of the store below.
  stored->setStorage(kGroup, "Delay");
  configOnly->setStorageName("Secret");
  configOnly->getValue()->setValue(7);
  manager->storeAll();
  ASSERT_NE(group(), nullptr);
  EXPECT_EQ(group()->getInt("Delay"), 200);
  EXPECT_EQ(group()->find("Secret"), nullptr);
  // Nor is it read from there.
  group()->setInt("Secret", 99);
  // The store now has 99 under the same key. The preference keeps its 7, because without a group
  // it does not look there.
  manager->loadAll();
  EXPECT_EQ(configOnly->getValue()->getValue(), 7);

  FAttributes configuration;
  ASSERT_TRUE(manager->storeAttributes(configuration));
  // In a configuration each preference has its own attributes under its storage name, which is why
  // the stored one appears under the joined name "PreferenceTestDelay".
  ASSERT_NE(configuration.getAttributes("Secret"), nullptr);
  EXPECT_EQ(configuration.getAttributes("Secret")->getInt64("Value"), 7);
  ASSERT_NE(configuration.getAttributes("PreferenceTestDelay"), nullptr);
  EXPECT_EQ(configuration.getAttributes("PreferenceTestDelay")->getInt64("Value"), 200);
}

// Commands work on the live value and confirm each change with a popup that closes by itself.
TEST_F(Preferences, CommandsToggleSwitchesAndAdvanceChoicesWithATransientMessage) {
  // Has to come before the additions, because a command is made while its preference is added.
  manager->setCommandsEnabled(true);
  const Path controls = path({"Editing", "Controls"});
  GPreferenceValue* snap = addSwitch("Snap", controls);
  const char* const modes[] = {"Off", "Slow", "Fast", nullptr};
  auto* list = new UStringListValue(modes);
  // Starts on the last item, index 2, so that the first advance has to wrap to 0.
  list->setValue(2);
  auto* mode = new GPreferenceValue(GPreferenceValue::kChoice, "Mode", list);
  ASSERT_TRUE(manager->addPreference(mode, controls.data(), nullptr));
  ASSERT_NE(snap, nullptr);
  // The name is made of the innermost folder and the preference's own name; the outer folder
  // "Editing" does not appear.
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
  // The rows run on the same two preferences, so each one starts from the state the row before it
  // left. Reordering them changes the expected values.
  const Step steps[] = {
      {"Controls - Snap", 1, 2, "Activated: Controls - Snap"},
      {"Controls - Snap", 0, 2, "Deactivated: Controls - Snap"},
      {"Controls - Mode", 0, 0, "Controls - Mode: Off"},  // the last item wraps to the first
      {"Controls - Mode", 0, 1, "Controls - Mode: Slow"},
  };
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
  // The view can be deleted at once: the edit value created with it stays until editorClosed, and
  // it is what marks the preference as being edited.
  delete snap->createView(URectCoords{0, 0, 100, 20});
  ASSERT_NE(snap->getEditValue(), nullptr);
  GCommandManager::instance().executeCommand("Preferences", "Controls - Snap");
  EXPECT_EQ(snap->getValue()->getValue(), 0);
  EXPECT_EQ(shownMessage().first, "");
  snap->editorClosed();
  EXPECT_EQ(snap->getEditValue(), nullptr);
}

// The messages are handed straight to the manager, without the command manager, to check its
// answer for each combination.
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
  // CanInterpret is answered with 1 for the manager's category whatever the name. Interpret with
  // an unknown name in that category answers 0 but still shows the action's description after
  // "Changed: ". Another category or another message has no effect.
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

// Enabling commands does not go back over preferences already in the tree, so "Early" stays
// without a name and without a command.
TEST_F(Preferences, WithCommandsOffNoCommandIsMadeNotEvenAfterSwitchingThemOn) {
  GPreferenceValue* early = addSwitch("Early", path({"Editing"}));
  ASSERT_NE(early, nullptr);
  EXPECT_TRUE(early->getCommandName().isEmpty());
  manager->setCommandsEnabled(true);
  EXPECT_TRUE(early->getCommandName().isEmpty());
  EXPECT_EQ(GCommandManager::instance().findCommand("Preferences", "Editing - Early"), nullptr);
  // Only switches and choice lists are offered as commands.
  auto* number = new GPreferenceValue(GPreferenceValue::kNumber, "Depth", nullptr);
  // The third argument is the group the preference reports through getGroup. It has nothing to do
  // with the storage group or the folder.
  ASSERT_TRUE(manager->addPreference(number, path({"Editing"}).data(), "z Controls"));
  EXPECT_TRUE(number->getCommandName().isEmpty());
  EXPECT_STREQ(number->getGroup().text(), "z Controls");
  // Switched off, the manager no longer hears commands.
  manager->setCommandsEnabled(false);
  // Looking in the handler list shows that the manager has withdrawn itself, rather than ignoring
  // the commands it still receives.
  const auto& handlers = GCommandManager::instance().handlers();
  EXPECT_EQ(std::find(handlers.begin(), handlers.end(), manager), handlers.end());
}

// Follows a value through its stages: application, live value, edit value, and back on apply.
TEST_F(Preferences, LinkFunctionsCarryValuesBothWaysAndTheEditorWorksOnACopy) {
  app.dragDelay = 350;
  // The constructor runs the link function with direction 0, so the application's 350 replaces the
  // initial value and also becomes the default.
  auto* delay = new GPreferenceValue(GPreferenceValue::kNumber, "Drag Delay", &linkState, 1, new UIntValue(0, 1000));
  ASSERT_TRUE(manager->addPreference(delay, path({"General"}).data(), nullptr));
  // Read from the application when made; the default is what it read.
  EXPECT_EQ(delay->getValue()->getValue(), 350);
  EXPECT_EQ(delay->getDefaultValue()->getValue(), 350);
  EXPECT_EQ(delay->getValue()->getTag(), 1);

  delete delay->createView(URectCoords{0, 0, 100, 20});
  UValue* edit = delay->getEditValue();
  ASSERT_NE(edit, nullptr);
  // Changes the edit value with notification. Even so, the application keeps 350 until apply.
  edit->setValueEx(500, true);
  EXPECT_EQ(app.dragDelay, 350);  // nothing before Apply
  delay->apply();
  EXPECT_EQ(app.dragDelay, 500);
  // Resetting acts on the edit value alone: it shows 350 again while the application still has
  // 500, until the next apply.
  delay->resetToDefault();
  EXPECT_EQ(edit->getValue(), 350);
  EXPECT_EQ(app.dragDelay, 500);
  delay->apply();
  EXPECT_EQ(app.dragDelay, 350);

  // A changed default goes into the live value without reaching the application.
  app.calls.clear();
  delay->getDefaultValue()->setValueEx(42, true);
  EXPECT_EQ(delay->getValue()->getValue(), 42);
  EXPECT_EQ(app.dragDelay, 350);
  EXPECT_TRUE(app.calls.empty());

  // An action button acts at once; opening the editor does not press it.
  int32_t presses = 0;
  // A lambda that captures something cannot become a plain function pointer, so the counter is
  // reached through a static pointer instead. It is cleared again at the end because presses is a
  // local variable.
  static int32_t* pressCount = nullptr;
  pressCount = &presses;
  // Counts a press when a nonzero value is written to the application. Reading, or writing 0, does
  // not count.
  auto press = [](UValue* value, int32_t direction) {
    if (direction == 1 && value->getValue() != 0) ++*pressCount;
  };
  auto* action = new GPreferenceValue(GPreferenceValue::kAction, "Send", +press, 9, nullptr);
  ASSERT_TRUE(manager->addPreference(action, path({"General"}).data(), nullptr));
  // The live value is left at 1 on purpose: if opening the editor wrote it to the application,
  // presses would rise here.
  action->getValue()->setValue(1);
  delete action->createView(URectCoords{0, 0, 100, 20});
  EXPECT_EQ(presses, 0);
  action->getValue()->setValue(0);
  action->getEditValue()->setValueEx(1, true);
  EXPECT_EQ(presses, 1);
  // For an action, neither apply nor reset may run the function again, or a single click would act
  // twice.
  action->apply();
  action->resetToDefault();
  EXPECT_EQ(presses, 1);
  pressCount = nullptr;
}

// Simulates two runs: register, change and save, write the store to a document, then start from
// built-in state and read everything back.
TEST_F(Preferences, StoredValuesComeBackAfterARestartThroughTheLinkFunctions) {
  bool tips = true;
  // The preferences hold references on the paths: they live on the heap.
  CmRef<FNPath> folder(new FNPath("/tmp/varnix-prefs", FPath::kFolder));
  // Both runs register through the same function, so kinds, names and storage keys agree, which is
  // what finding the values again depends on. A failed assertion in here leaves the lambda, not
  // the test.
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
  // The folder is stored as an object of its class and not as a plain string, so it is looked up
  // with the class name.
  ASSERT_NE(group()->getObject("Folder", "FNPath"), nullptr);

  // The application's variables are changed directly, past the preferences, so saving has to fetch
  // the current values through the link functions and the bound pointers.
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
  // With the group removed and the variables back at their initial values, what the checks at the
  // end find can come from the document alone.
  FDefaultPool::instance()->removeDefaults(kGroup);
  app = AppState();
  tips = true;
  CmRef<FNPath> fresh(new FNPath("/tmp/varnix-prefs", FPath::kFolder));
  // Writing leaves the stream at its end, so it has to be rewound before the document can be read.
  document->rewind();
  CmRef<FAttributes> saved(new FAttributes);
  FXmlArchive reader(document.get(), FXmlArchive::kReading);
  ASSERT_TRUE(reader.readDocument("Defaults", *saved));
  // The store is filled before the preferences register. Registration seeds the store with
  // built-in values, and the checks below show that it does not replace the ones loaded here.
  ASSERT_TRUE(FDefaultPool::instance()->loadAttributes(*saved));
  manager = new GPreferenceManager;
  registerAll(*manager, *fresh);
  // Carries the store's values through the preferences into the application. Without this step the
  // variables would not be expected to change.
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

// A configuration is a snapshot taken from the application, and restoring it respects an open
// editor.
TEST_F(Preferences, ConfigurationsHoldMarkedEntriesOnlyWhenAskedAndRestoreIntoTheEditor) {
  bool tips = false;
  auto* delay = new GPreferenceValue(GPreferenceValue::kNumber, "Drag Delay", &linkState, 1, new UIntValue(0, 1000));
  auto* show = new GPrefBoolValue("Show Tips", &tips);
  ASSERT_TRUE(manager->addPreference(delay, path({"General"}).data(), nullptr));
  ASSERT_TRUE(manager->addPreference(show, path({"Editing"}).data(), nullptr));
  delay->setStorageName("Drag Delay");
  show->setStorageName("Show Tips");

  app.dragDelay = 300;
  tips = true;
  FAttributes everything;
  ASSERT_TRUE(manager->storeAttributes(everything));
  EXPECT_EQ(everything.getAttributes("Drag Delay")->getInt64("Value"), 300);
  // The switch on a bool keeps its value under "State", the number under "Value"; a reader has to
  // know the kind of the preference.
  EXPECT_EQ(everything.getAttributes("Show Tips")->getInt64("State"), 1);

  manager->setStoreMarkedOnly(true);
  // The mark is set on the folder and covers the switch inside it. "General" has no mark, so the
  // delay is left out.
  manager->findFolder(path({"Editing"}).data(), false)->setFlag(GPreferenceManager::kStoreMark, true);
  FAttributes marked;
  ASSERT_TRUE(manager->storeAttributes(marked));
  EXPECT_EQ(marked.getAttributes("Drag Delay"), nullptr);
  ASSERT_NE(marked.getAttributes("Show Tips"), nullptr);

  // Restoring: into the edit value while the editor shows the preference, else into the
  // application; both are marked as shown so that Apply takes them over.
  app.dragDelay = 10;
  tips = false;
  // Opens the editor for the delay but not for the switch, so that one restore shows both ways.
  delete delay->createView(URectCoords{0, 0, 100, 20});
  ASSERT_TRUE(manager->loadAttributes(everything));
  // The delay's 300 waits in the edit value while the application still has 10. The switch has no
  // editor and reaches its variable at once.
  EXPECT_EQ(delay->getEditValue()->getValue(), 300);
  EXPECT_EQ(app.dragDelay, 10);
  EXPECT_TRUE(tips);
  EXPECT_TRUE(delay->isShownInEditor());
  EXPECT_TRUE(show->isShownInEditor());
  delay->apply();
  EXPECT_EQ(app.dragDelay, 300);
}

// The preference is bound to the address of the variable, so no link function is needed.
TEST_F(Preferences, ASwitchOnAnApplicationBoolFollowsItsValue) {
  bool on = true;
  auto* show = new GPrefBoolValue("Show Tips", &on);
  ASSERT_TRUE(manager->addPreference(show, path({"General"}).data(), nullptr));
  EXPECT_EQ(show->getValue()->getValue(), 1);
  EXPECT_EQ(show->getDefaultValue()->getValue(), 1);
  // A change of the live value with notification reaches the variable at once. The same change on
  // the edit value further down waits for apply.
  show->getValue()->setValueEx(0, true);
  EXPECT_FALSE(on);
  // The editor starts from the variable, wherever it was changed.
  on = true;
  delete show->createView(URectCoords{0, 0, 100, 20});
  EXPECT_EQ(show->getEditValue()->getValue(), 1);
  show->getEditValue()->setValueEx(0, true);
  EXPECT_TRUE(on);
  show->apply();
  EXPECT_FALSE(on);
  show->editorClosed();
}

// Controls do not know the manager; they reach it through the host interface, whose place the
// manager takes when it is made.
TEST_F(Preferences, ControlsOfferTheirChoiceListsToTheManagerAndHearItsChanges) {
  ASSERT_EQ(IListPreferenceHost::get(), manager);
  // Set to 1 before registering, so that the check on the list proves that the control's setting
  // was read and not a default of 0.
  UValueBox::setValueBoxMode(1);
  UValueBox::registerValueBoxPreference();
  // A path has one array element per level, so the slash in the last name is part of the name and
  // does not open a folder.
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

  list->setValueEx(2, true);
  EXPECT_EQ(UValueBox::getValueBoxMode(), 2);
  // Changes the store behind the manager's back. loadAll then has to bring the 0 into both the
  // list and the control.
  stored->setInt("Mouse Mode", 0);
  manager->loadAll();
  EXPECT_EQ(UValueBox::getValueBoxMode(), 0);
  EXPECT_EQ(list->getValue(), 0);
  // The fixture clears only its own group, so this test removes the control's group itself and
  // sets the mode back to 0 for the tests that follow.
  FDefaultPool::instance()->removeDefaults("UValueBox");
  UValueBox::setValueBoxMode(0);

  // The manager leaves the host's place with itself.
  cmRelease(manager);
  EXPECT_EQ(IListPreferenceHost::get(), nullptr);
  // Without a host there is nobody to take the preference, and the call reports that with false.
  EXPECT_FALSE(addLanguagePreference());
  // Takes the place of the released manager, so that TearDown has one to release.
  manager = new GPreferenceManager;
  EXPECT_EQ(IListPreferenceHost::get(), manager);
}

TEST_F(Preferences, TheLanguagePreferenceOffersTheDeclaredLanguagesAndShowsTheOneInUse) {
  ASSERT_TRUE(addLanguagePreference());
  const Path where = path({"General", "Language"});
  auto* language = dynamic_cast<GPreferenceValue*>(manager->getPreference(where.data()));
  ASSERT_NE(language, nullptr);
  EXPECT_EQ(language->getKind(), GPreferenceValue::kChoice);
  auto* list = dynamic_cast<UStringListValue*>(language->getValue());
  ASSERT_NE(list, nullptr);
  // The list offers the translator's names in the same order, so an item's index can serve
  // directly as the language index.
  const std::vector<const char*> offered = UTranslator::instance().offeredLanguages();
  ASSERT_EQ(list->countItems(), static_cast<int32_t>(offered.size()));
  for (int32_t i = 0; i < list->countItems(); ++i) EXPECT_STREQ(list->getItemText(i), offered[static_cast<size_t>(i)]);
  EXPECT_EQ(list->getTag(), kLanguagePreferenceTag);
  EXPECT_EQ(list->getValue(), UTranslator::instance().getLanguageIndex());
  // Another tag is not the language's: the callback leaves it alone.
  UIntValue other(0, 10);
  other.setValue(7);
  // Direction 0 would overwrite the value with the language index, so the 7 that remains shows
  // that the tag was checked first.
  linkLanguagePreference(&other, 0);
  EXPECT_EQ(other.getValue(), 7);
}

// The selector works on its own copy of the path. The preference's path object changes on apply or
// reset.
TEST_F(Preferences, APathPreferenceEditsACopyUntilApplyAndAConfigurationGoesIntoTheOpenSelector) {
  CmRef<FNPath> folder(new FNPath("/tmp/varnix-first", FPath::kFolder));
  auto* place = new GPathPreference("Folder", folder.get());
  ASSERT_TRUE(manager->addPreference(place, path({"General"}).data(), nullptr));
  place->setStorageName("Folder");
  FAttributes configuration;
  // Taken while the folder is still the first one, so restoring it later has a visible effect on
  // the selector.
  ASSERT_TRUE(manager->storeAttributes(configuration));

  // This view is kept, unlike those in the tests above, because the selector examined below is the
  // view itself.
  UView* view = place->createView(URectCoords{0, 0, 300, 24});
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(static_cast<UView*>(place->getSelector()), view);
  FNPath* shown = place->getSelector()->getPath();
  ASSERT_NE(shown, nullptr);
  EXPECT_NE(shown, folder.get());
  EXPECT_TRUE(shown->isEqual(folder.get()));
  shown->setPath("/tmp/varnix-second", FPath::kFolder);
  EXPECT_TRUE(folder->isEqual(place->getDefaultPath()));  // nothing before Apply
  place->apply();
  EXPECT_TRUE(folder->isEqual(shown));

  // The configuration holds the first folder; while the selector shows, it goes there.
  ASSERT_TRUE(manager->loadAttributes(configuration));
  EXPECT_TRUE(shown->isEqual(place->getDefaultPath()));
  EXPECT_FALSE(folder->isEqual(place->getDefaultPath()));
  EXPECT_TRUE(place->isShownInEditor());
  // Here a reset writes the default straight into the application's path, without an apply, unlike
  // the reset of a number's edit value.
  place->resetToDefault();
  EXPECT_TRUE(folder->isEqual(place->getDefaultPath()));
  // Makes the preference let go of the selector before the view is deleted, so that it holds no
  // pointer to a destroyed view.
  place->editorClosed();
  EXPECT_EQ(place->getSelector(), nullptr);
  delete view;
}

// A link needs both a name and an address to be shown; an empty one and a null one are treated
// alike.
TEST_F(Preferences, ALinkShowsAViewOnlyWithANameAndAnAddress) {
  struct Case {
    const char* name;
    const char* address;
    bool view;
  };
  const Case cases[] = {
      {"Usage Profiling Info", "https://example.org/usage", true},
      {"", "https://example.org/usage", false},
      {"Usage Profiling Info", "", false},
      {"Usage Profiling Info", nullptr, false},
  };
  for (const Case& c : cases) {
    GPrefLink link(c.name, c.address);
    UView* view = link.createView(URectCoords{0, 0, 200, 20});
    // The null address is replaced by a word in the message, because streaming a null character
    // pointer is not allowed.
    EXPECT_EQ(view != nullptr, c.view) << c.name << " " << (c.address ? c.address : "null");
    EXPECT_TRUE(link.isValue());
    // Two cases or more give no view; deleting a null pointer has no effect, so no check is
    // needed.
    delete view;
  }
}

}  // namespace
