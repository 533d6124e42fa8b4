// The application preferences: which the flags register where, and the link function between
// each of them and its live setting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/app/GActionProcessor.h"
#include "framework/workbench/GApplicationPreferences.h"
#include "framework/workbench/GPreferenceEditor.h"
#include "framework/workbench/GEditPreferences.h"
#include "framework/workbench/GPreference.h"
#include "framework/workbench/GPreferenceManager.h"
#include "framework/workbench/ULanguagePreference.h"
#include "framework/editing/GEditController.h"
#include "framework/editing/GTree.h"
#include "framework/editing/GTreeEntry.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/runtime/FDefaults.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/windows/controls/UTextDisplay.h"
#include "framework/ui/windows/controls/UKnob.h"
#include "framework/ui/windows/controls/USlider.h"
#include "framework/ui/windows/controls/UToolTipCollection.h"
#include "tests/framework/workbench/DocumentTestSupport.h"
#include "tests/platform/ui/DrawingFixture.h"

namespace {

using namespace doc_test;

// Fixture for these tests. The settings the preferences control are process-wide, so SetUp notes
// their values and TearDown puts them back; otherwise a knob mode or drag delay changed in one
// test would still hold in the next.
class ApplicationPreferences : public Documents {
 protected:
  void SetUp() override {
    Documents::SetUp();
    // These values are noted before a test registers anything, because registering can already
    // change a live setting: the drag delay is 200 after it.
    depth = GActionProcessorBase::depthLimit;
    knobMode = UKnob::getKnobMode();
    sliderMode = USlider::getSliderMode();
    dragDelay = UController::getDragDelay();
    tipFlags = UToolTipCollection::instance().getFlags();
    // Registering seeds the settings group, so the group must start empty. A value left by an
    // earlier test would otherwise be found where the tests expect a seeded one.
    FDefaultPool::instance()->removeDefaults(GApplication::kSettingsGroup);
    manager = new GPreferenceManager;  // the application releases it
  }
  // The base class goes first because it ends the application, and the manager must be gone with
  // it. The live settings are put back last, after the application and its preferences can no
  // longer touch them.
  void TearDown() override {
    Documents::TearDown();
    EXPECT_EQ(GPreferenceManager::instance(), nullptr);
    FDefaultPool::instance()->removeDefaults(GApplication::kSettingsGroup);
    GActionProcessorBase::depthLimit = depth;
    UKnob::setKnobMode(knobMode);
    USlider::setSliderMode(sliderMode);
    UController::setDragDelay(dragDelay);
    UToolTipCollection::instance().setFlags(tipFlags);
  }
  // Takes the path by value because it appends the null pointer that ends the list for
  // getPreference(); the caller's path stays unchanged. The result is null both when there is no
  // such row and when the row is not a GPreferenceValue.
  GPreferenceValue* find(std::vector<const char*> path) {
    path.push_back(nullptr);
    return dynamic_cast<GPreferenceValue*>(manager->getPreference(path.data()));
  }
  // Gives the text a value displays, copied into a std::string so that comparisons go by content.
  static std::string text(const UValue& value) {
    CmStr out;
    value.toString(out);
    return out.text();
  }

  GPreferenceManager* manager = nullptr;
  int32_t depth = -1;
  int16_t knobMode = 0;
  int32_t sliderMode = 0;
  uint32_t dragDelay = 0;
  uint32_t tipFlags = 0;
};

TEST_F(ApplicationPreferences, TheFlagsRegisterTheirRowsWhereAndHowTheyAreStored) {
  registerApplicationPreferences(app_prefs::kAll);
  // One expected row. A null storage means that the row has no storage name at all, while a name
  // with inStore false means that it has a name but an empty storage group.
  struct Case {
    std::vector<const char*> path;
    int32_t kind;
    const char* storage;  // group and key joined
    bool inStore;         // a settings-store entry, not a configuration's name only
    const char* group;
    const char* unit;
  };
  // A storage name is group and key without a separator: "GApplication" and "Knob Mode" give
  // "GApplicationKnob Mode". The " - " in the autosave and start-up names is therefore part of the
  // name itself.
  const Case cases[] = {
      {{"Editing", "Controls", "Knob Mode"}, GPreferenceValue::kChoice, "GApplicationKnob Mode", true, "z Controls", ""},
      {{"Editing", "Controls", "Slider Mode"}, GPreferenceValue::kChoice, "GApplicationSlider Mode", true, "z Controls", ""},
      {{"General", "Show Tips"}, GPreferenceValue::kSwitch, "GApplicationShow Tips", true, "", ""},
      {{"Editing", "Drag Delay"}, GPreferenceValue::kNumber, "GApplicationDrag Delay", true, "", "ms"},
      {{"General", "Maximum Undo"}, GPreferenceValue::kNumber, "GApplicationMaximum Undo", true, "", ""},
      {{"General", "Auto Save"}, GPreferenceValue::kSwitch, "GApplication - AutosaveOnOff", false, "autoSave", ""},
      {{"General", "Auto Save Interval"}, GPreferenceValue::kNumber, "GApplication - AutosaveInterval", false, "autoSave", "min"},
      {{"General", "Maximum Backup Files"}, GPreferenceValue::kNumber, "GApplication - AutosaveVersions", false, "autoSave", ""},
      {{"General", "On Startup"}, GPreferenceValue::kChoice, "GApplication - StartupAction", false, "", ""},
      {{"General", "Usage Profile"}, GPreferenceValue::kSwitch, "GApplicationUsage Profile", true, "", ""},
      {{"General", "Send Usage Profile to Quillmark"}, GPreferenceValue::kAction, nullptr, false, "", ""},
  };
  for (const Case& c : cases) {
    // The last path element is the row's title and names the row in a failure. This stays valid
    // because find() adds its null pointer to a copy.
    SCOPED_TRACE(c.path.back());
    GPreferenceValue* preference = find(c.path);
    ASSERT_NE(preference, nullptr);
    EXPECT_EQ(preference->getKind(), c.kind);
    CmStr storage;
    // The answer itself is checked too: it is false only for the action row, which has nothing to
    // store.
    EXPECT_EQ(preference->getStorageName(storage), c.storage != nullptr);
    if (c.storage) {
      EXPECT_STREQ(storage.text(), c.storage);
    }
    EXPECT_EQ(!preference->getStorageGroup().isEmpty(), c.inStore);
    EXPECT_STREQ(preference->getGroup().text(), c.group);
    EXPECT_STREQ(preference->getUnit().text(), c.unit);
  }
  // Registering seeded the store with what holds now: the drag delay set to 200 first, unlimited
  // undo stored as the maximum.
  FDefaults* group = FDefaultPool::instance()->getDefaults(GApplication::kSettingsGroup, 0, false);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->getInt("Drag Delay"), 200);
  EXPECT_EQ(group->getInt("Maximum Undo"), 100000);
  EXPECT_EQ(UController::getDragDelay(), 200u);
  // Without an address there is no "Usage Profiling Info" row.
  const char* const general[] = {"General", "Usage Profiling Info", nullptr};
  // The manager is asked directly, because find() would also give null for a row that exists but
  // is not a GPreferenceValue.
  EXPECT_EQ(manager->getPreference(general), nullptr);
}

TEST_F(ApplicationPreferences, OnlyTheSelectedRowsComeAndTheInfoLinkNeedsItsAddress) {
  // The address has to be in the store before registering, since the link row is added only when
  // it is found there. SetUp removed the group, so it is made anew here.
  FDefaultPool::instance()->getDefaults(GApplication::kSettingsGroup, 0, true)->setString(app_prefs::kInfoAddressKey,
                                                                                         "https://example.org/usage");
  // Two flags give four rows: the undo flag adds one, and the usage flag adds the switch, the send
  // action and the link.
  registerApplicationPreferences(app_prefs::kMaximumUndo | app_prefs::kUsageProfile);
  GTreeEntry* root = manager->getTree()->getRoot();
  ASSERT_EQ(root->countSubEntries(), 1);  // "General" alone
  std::vector<std::string> names;
  // Walks the rows under "General" as siblings. The comparison below therefore checks their order
  // as well as their names.
  for (GTreeEntry* entry = root->getFirstSubEntry()->getFirstSubEntry(); entry; entry = entry->getNextSibling())
    names.push_back(static_cast<GPreference*>(entry->getDataObject())->getName().text());
  EXPECT_EQ(names, (std::vector<std::string>{"Maximum Undo", "Usage Profile", "Send Usage Profile to Quillmark",
                                             "Usage Profiling Info"}));
  const char* const info[] = {"General", "Usage Profiling Info", nullptr};
  auto* link = dynamic_cast<GPrefLink*>(manager->getPreference(info));
  ASSERT_NE(link, nullptr);
  EXPECT_STREQ(link->getAddress(), "https://example.org/usage");
}

TEST_F(ApplicationPreferences, TheMaximumUndoShowsUnlimitedAtItsMaximumAndForTextWithoutDigits) {
  registerApplicationPreferences(app_prefs::kMaximumUndo);
  GPreferenceValue* undo = find({"General", "Maximum Undo"});
  ASSERT_NE(undo, nullptr);
  UValue* value = undo->getValue();
  EXPECT_EQ(text(*value), "oo");  // the start: unlimited
  struct Case {
    const char* typed;
    const char* shown;
    int32_t depth;
  };
  // Limits and unlimited texts alternate so that a text that was ignored shows up: "many" follows
  // 250, so an unchanged value would still read "250" and not "oo". The final "7" shows that a
  // limit can be set again after unlimited.
  const Case cases[] = {
      {"5", "5", 5}, {"100000", "oo", -1}, {"250", "250", 250}, {"many", "oo", -1}, {"", "oo", -1}, {"7", "7", 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // Editing the text reaches the live depth at once, without a separate store or apply step.
    value->editText(c.typed);
    EXPECT_EQ(text(*value), c.shown);
    EXPECT_EQ(GActionProcessorBase::depthLimit, c.depth);
  }
  // The depth set elsewhere reads back, unlimited as the maximum.
  for (int32_t depthNow : {42, -1}) {
    GActionProcessorBase::depthLimit = depthNow;
    // With 0 the link function reads the live setting into the value; with 1 it writes the value
    // to the setting. Here a depth of 42 reads as 42, and -1 reads as 100000.
    linkApplicationPreference(value, 0);
    EXPECT_EQ(value->getValue(), depthNow == -1 ? 100000 : depthNow);
  }
}

TEST_F(ApplicationPreferences, TheIntervalIsMinutesInThePreferenceAndMillisecondsInTheApplication) {
  registerApplicationPreferences(app_prefs::kAutoSave | app_prefs::kBackupFiles);
  GPreferenceValue* interval = find({"General", "Auto Save Interval"});
  GPreferenceValue* autoSave = find({"General", "Auto Save"});
  GPreferenceValue* backups = find({"General", "Maximum Backup Files"});
  ASSERT_NE(interval, nullptr);
  ASSERT_NE(autoSave, nullptr);
  ASSERT_NE(backups, nullptr);
  EXPECT_EQ(text(*interval->getValue()), "10.0");  // 600000 ms at the start
  // One minute is 60000 ms, so 2.5 minutes must arrive in the application as 150000.
  interval->getValue()->setValueFloat(2.5f, true);
  linkApplicationPreference(interval->getValue(), 1);
  EXPECT_EQ(app->getAutoSaveInterval(), 150000);
  // With false the change stays in the value: it says 1.0 while the application still holds 150000
  // ms. Reading back then has to give 150000 / 60000 = 2.5; had the change been passed on, it
  // would give 1.0.
  interval->getValue()->setValueFloat(1.0f, false);
  linkApplicationPreference(interval->getValue(), 0);
  EXPECT_FLOAT_EQ(interval->getValue()->getValueFloat(), 2.5f);
  EXPECT_EQ(text(*interval->getValue()), "2.5");

  autoSave->getValue()->setValueEx(1, true);
  EXPECT_TRUE(app->isAutoSave());
  backups->getValue()->setValueEx(4, true);
  EXPECT_EQ(app->getMaxBackupFiles(), 4);
}

TEST_F(ApplicationPreferences, ModeOnesStartupListBeginsWithOpenLastProjectAndItsIndexIsTheAction) {
  registerApplicationPreferences(app_prefs::kStartupAction);
  GPreferenceValue* startup = find({"General", "On Startup"});
  ASSERT_NE(startup, nullptr);
  auto* list = dynamic_cast<UStringListValue*>(startup->getValue());
  ASSERT_NE(list, nullptr);
  std::vector<std::string> items;
  // The maximum is itself a valid index, hence <=. Stepping with false collects the titles without
  // changing the application's start-up action on the way.
  for (int32_t i = list->getMin(); i <= list->getMax(); ++i) {
    list->setValueEx(i, false);
    items.push_back(text(*list));
  }
  EXPECT_EQ(items, (std::vector<std::string>{"Open Last Project", "Open 'Default' Template", "Show Open Dialog",
                                             "Show Template Dialog", "Show Open Options Dialog"}));
  // Index 2 is "Show Open Dialog" in this list, and it reaches the application as action 2,
  // without an offset.
  list->setValueEx(2, true);
  EXPECT_EQ(app->getStartupAction(), 2);
}

TEST_F(ApplicationPreferences, TheSwitchesAndModesReachTheirLiveSettings) {
  registerApplicationPreferences(app_prefs::kAll);
  find({"Editing", "Controls", "Knob Mode"})->getValue()->setValueEx(2, true);
  EXPECT_EQ(UKnob::getKnobMode(), 2);
  // The application is told of the new mode as well. The single entry shows that registering the
  // rows did not announce a mode of its own.
  EXPECT_EQ(app->knobModes, (std::vector<int32_t>{2}));
  find({"Editing", "Controls", "Slider Mode"})->getValue()->setValueEx(3, true);
  EXPECT_EQ(USlider::getSliderMode(), 3);
  find({"Editing", "Drag Delay"})->getValue()->setValueEx(350, true);
  EXPECT_EQ(UController::getDragDelay(), 350u);
  // Off comes first and then on, so at least one step is a real change whatever the flag was
  // before. Only the kShowTips bit is looked at.
  for (int32_t on : {0, 1}) {
    find({"General", "Show Tips"})->getValue()->setValueEx(on, true);
    EXPECT_EQ((UToolTipCollection::instance().getFlags() & UToolTipCollection::kShowTips) != 0, on == 1);
  }
  find({"General", "Usage Profile"})->getValue()->setValueEx(1, true);
  EXPECT_TRUE(app->isUsageProfiling());
}

TEST_F(ApplicationPreferences, SendingTheUsageProfileActsAtOnceFromTheEditorsButton) {
  registerApplicationPreferences(app_prefs::kUsageProfile);
  GPreferenceValue* send = find({"General", "Send Usage Profile to Quillmark"});
  ASSERT_NE(send, nullptr);
  // The editor's row makes its edit value; pressing it sends without Apply.
  UView* view = send->createView(URectCoords{0, 0, 200, 20});
  if (view) view->release();
  ASSERT_NE(send->getEditValue(), nullptr);
  send->getEditValue()->setValueEx(1, true);
  EXPECT_EQ(app->sends, 1);
  EXPECT_EQ(send->getValue()->getValue(), 0);  // set back: the next press sends again
  // Letting go and pressing again: the count rises from 1 to 2, so setting 0 sends nothing.
  send->getEditValue()->setValueEx(0, true);
  send->getEditValue()->setValueEx(1, true);
  EXPECT_EQ(app->sends, 2);
  send->editorClosed();
  // Reading it never sends.
  linkApplicationPreference(send->getValue(), 0);
  EXPECT_EQ(app->sends, 2);
}

TEST_F(ApplicationPreferences, ThePopupToolboxSwitchSetsTheEditingFlagAndIsStoredUnderGEditor) {
  FDefaultPool::instance()->removeDefaults("GEditor");
  // The fixture does not save this flag, so the test sets it at the start and clears it again at
  // the end.
  GEditController::popupToolbox = false;
  ASSERT_TRUE(registerPopupToolboxPreference());
  GPreferenceValue* popup = find({"Editing", "Tools", "Popup Toolbox on right Click"});
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->getKind(), GPreferenceValue::kSwitch);
  CmStr storage;
  ASSERT_TRUE(popup->getStorageName(storage));
  EXPECT_EQ(storage, "GEditorPopup Toolbox");
  popup->getValue()->setValueEx(1, true);
  EXPECT_TRUE(GEditController::popupToolbox);
  popup->store();
  FDefaults* stored = FDefaultPool::instance()->getDefaults("GEditor", 0, false);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->getInt("Popup Toolbox"), 1);
  // Only the live flag goes off here. The store still holds the 1 written by store(), so load()
  // must bring back the value and switch the flag on again.
  popup->getValue()->setValueEx(0, true);
  EXPECT_FALSE(GEditController::popupToolbox);
  popup->load();
  EXPECT_TRUE(GEditController::popupToolbox);
  GEditController::popupToolbox = false;
  FDefaultPool::instance()->removeDefaults("GEditor");
}

// Every row of the application's General page lies inside the page, labels and titles whole,
// and the page lies inside the area that shows it, also when the editor's stored size is
// smaller than the page needs.
TEST_F(ApplicationPreferences, TheEditorsGeneralPageShowsEveryRowWhole) {
  UScheme::loadProcessDefaults();
  // Without stored editor settings the first pass opens at the editor's own choice of size.
  FDefaultPool::instance()->removeDefaults(GPreferenceEditor::kSettingsGroup);
  FDefaultPool::instance()->removeDefaults("GPreferenceEditor");
  registerApplicationPreferences(app_prefs::kAll);
  ASSERT_TRUE(addLanguagePreference());  // as the start-up hook adds it: a page higher than the area
  const char* const general[] = {"General", nullptr};
  GTreeEntry* folder = manager->findFolder(general, false);
  ASSERT_NE(folder, nullptr);
  // The first pass opens without a stored size and leaves a small one behind; the second has to
  // grow from that size and still show each row whole.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    // The editor takes an index into the tree as its starting focus, so the folder is converted to
    // one to make it open on the General page.
    auto* editor = new GPreferenceEditor(*manager, GPreferenceEditor::focusIndexOf(*manager->getTree(), folder));
    editor->open();
    drain();
    UView* page = editor->getCurrentPage();
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->getParent(), nullptr);
    EXPECT_LE(page->getFrame().right, page->getParent()->getFrame().width());
    EXPECT_LE(page->getFrame().bottom, page->getParent()->getFrame().height());
    int32_t rows = 0;
    // The row count is raised in the loop header, so rows skipped by the continue below are
    // counted too.
    for (UView* row = page->getFirstSubview(); row; row = page->getNextSubview(row), ++rows) {
      SCOPED_TRACE(row->getName());
      EXPECT_GE(row->getFrame().left, 0);
      EXPECT_LE(row->getFrame().right, page->getFrame().width());
      auto* display = dynamic_cast<UTextDisplay*>(row);
      // Rows that are not text displays, or have no name, have no label to measure; their frames
      // were already checked above.
      if (!display || !row->getName() || !*row->getName()) continue;
      // The name stands left of the field, right-aligned: all of it inside the row.
      EXPECT_GE(display->getBounds().left - display->labelWidth() - 4, 0);
    }
    // The info link is absent because no address is stored, and the rows under "Editing" belong to
    // other pages.
    EXPECT_EQ(rows, 9);  // eight of the application's and the language
    if (run == 1) {
      EXPECT_TRUE(ui_test::matchesGolden(hl::capture(editor->getHandle()), "preferences/application_general", 0, 0.0));
    }
    // The next editor is made at the size this one had before it grew: what a user may store.
    editor->setFrame(URectCoords{0, 0, GPreferenceEditor::kWidth, GPreferenceEditor::kHeight}, true);
    drain();
    editor->close();
    drain();
    // The reference from new is held until here, since the editor is still used for resizing and
    // closing.
    editor->release();
  }
  // The small size stored by the passes must not reach an editor opened in a later test.
  FDefaultPool::instance()->removeDefaults(GPreferenceEditor::kSettingsGroup);
  FDefaultPool::instance()->removeDefaults("GPreferenceEditor");
}

}  // namespace
