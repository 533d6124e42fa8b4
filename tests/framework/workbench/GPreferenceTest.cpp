/*
 * Tests preferences one at a time: storage names, live and default values, editing and copying.
 * While the editor shows a value preference it also has an edit value, made by createView; apply
 * carries that to the application, and resetToDefault changes the edit value alone. An action
 * button differs by acting as soon as its edit value reports a change. A path preference uses the
 * selector view itself as its working copy, so that view must stay alive while it is edited.
 */
#include "tests/framework/workbench/PreferenceTestSupport.h"

namespace {

using namespace pref_test;

TEST_F(Preferences, StorageNamesJoinGroupAndKeyAndWithoutAGroupNeverReachTheStore) {
  GPreference plain("Plain");
  CmStr name("untouched");
  EXPECT_FALSE(plain.getStorageName(name));
  EXPECT_STREQ(name.text(), "untouched");
  // Group and key are joined without a separator; further down the key "Delay" likewise becomes
  // "PreferenceTestDelay".
  plain.setStorage("GApplication", "Drag Delay");
  ASSERT_TRUE(plain.getStorageName(name));
  EXPECT_STREQ(name.text(), "GApplicationDrag Delay");

  // One preference in the store, one known to configurations only.
  auto* stored = new GPreferenceValue(GPreferenceValue::kNumber, "Delay", &linkState, 1, new UIntValue(0, 1000));
  // Given no value, the preference makes its own, and without a link function the 7 set below
  // lives only there.
  auto* configOnly = new GPreferenceValue(GPreferenceValue::kNumber, "Secret", nullptr);
  const Path general = path({"General"});
  ASSERT_TRUE(manager->addPreference(stored, general.data(), nullptr));
  ASSERT_TRUE(manager->addPreference(configOnly, general.data(), nullptr));
  stored->setStorage(kGroup, "Delay");
  configOnly->setStorageName("Secret");
  configOnly->getValue()->setValue(7);
  manager->storeAll();
  ASSERT_NE(group(), nullptr);
  EXPECT_EQ(group()->getInt("Delay"), 200);
  EXPECT_EQ(group()->find("Secret"), nullptr);
  // Nor is it read from there.
  group()->setInt("Secret", 99);
  manager->loadAll();
  EXPECT_EQ(configOnly->getValue()->getValue(), 7);

  FAttributes configuration;
  ASSERT_TRUE(manager->storeAttributes(configuration));
  ASSERT_NE(configuration.getAttributes("Secret"), nullptr);
  EXPECT_EQ(configuration.getAttributes("Secret")->getInt64("Value"), 7);
  ASSERT_NE(configuration.getAttributes("PreferenceTestDelay"), nullptr);
  EXPECT_EQ(configuration.getAttributes("PreferenceTestDelay")->getInt64("Value"), 200);
}

TEST_F(Preferences, LinkFunctionsCarryValuesBothWaysAndTheEditorWorksOnACopy) {
  app.dragDelay = 350;
  auto* delay = new GPreferenceValue(GPreferenceValue::kNumber, "Drag Delay", &linkState, 1, new UIntValue(0, 1000));
  ASSERT_TRUE(manager->addPreference(delay, path({"General"}).data(), nullptr));
  // Read from the application when made; the default is what it read.
  EXPECT_EQ(delay->getValue()->getValue(), 350);
  EXPECT_EQ(delay->getDefaultValue()->getValue(), 350);
  EXPECT_EQ(delay->getValue()->getTag(), 1);

  delete delay->createView(URectCoords{0, 0, 100, 20});
  UValue* edit = delay->getEditValue();
  ASSERT_NE(edit, nullptr);
  edit->setValueEx(500, true);
  EXPECT_EQ(app.dragDelay, 350);  // nothing before Apply
  delay->apply();
  EXPECT_EQ(app.dragDelay, 500);
  // Reset puts 350 into the edit value and stops there; the application keeps 500 until apply.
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
  // A lambda turned into a plain function pointer cannot capture, so it reaches the local counter
  // through this static pointer.
  static int32_t* pressCount = nullptr;
  pressCount = &presses;
  auto press = [](UValue* value, int32_t direction) {
    if (direction == 1 && value->getValue() != 0) ++*pressCount;
  };
  auto* action = new GPreferenceValue(GPreferenceValue::kAction, "Send", +press, 9, nullptr);
  ASSERT_TRUE(manager->addPreference(action, path({"General"}).data(), nullptr));
  // setValue does not report the change, so nothing is pressed. The 1 is there so that createView
  // would raise the count if it passed the live value on.
  action->getValue()->setValue(1);
  delete action->createView(URectCoords{0, 0, 100, 20});
  EXPECT_EQ(presses, 0);
  action->getValue()->setValue(0);
  // The reported change presses without apply; apply and reset afterwards must leave the count at
  // 1.
  action->getEditValue()->setValueEx(1, true);
  EXPECT_EQ(presses, 1);
  action->apply();
  action->resetToDefault();
  EXPECT_EQ(presses, 1);
  // The counter is local to this test, so the static pointer must not keep its address.
  pressCount = nullptr;
}

TEST_F(Preferences, ASwitchOnAnApplicationBoolFollowsItsValue) {
  bool on = true;
  auto* show = new GPrefBoolValue("Show Tips", &on);
  ASSERT_TRUE(manager->addPreference(show, path({"General"}).data(), nullptr));
  EXPECT_EQ(show->getValue()->getValue(), 1);
  EXPECT_EQ(show->getDefaultValue()->getValue(), 1);
  show->getValue()->setValueEx(0, true);
  EXPECT_FALSE(on);
  // The editor starts from the variable, wherever it was changed.
  on = true;
  delete show->createView(URectCoords{0, 0, 100, 20});
  EXPECT_EQ(show->getEditValue()->getValue(), 1);
  // The variable stays true here, because the change is made in the edit value and waits for
  // apply.
  show->getEditValue()->setValueEx(0, true);
  EXPECT_TRUE(on);
  show->apply();
  EXPECT_FALSE(on);
  show->editorClosed();
}

TEST_F(Preferences, APathPreferenceEditsACopyUntilApplyAndAConfigurationGoesIntoTheOpenSelector) {
  CmRef<FNPath> folder(new FNPath("/tmp/varnix-first", FPath::kFolder));
  auto* place = new GPathPreference("Folder", folder.get());
  ASSERT_TRUE(manager->addPreference(place, path({"General"}).data(), nullptr));
  place->setStorageName("Folder");
  FAttributes configuration;
  // Saves the first folder now, to be restored after the application has moved to the second.
  ASSERT_TRUE(manager->storeAttributes(configuration));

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
  // For a path, reset reaches the application at once, whereas a value preference waits for apply.
  place->resetToDefault();
  EXPECT_TRUE(folder->isEqual(place->getDefaultPath()));
  // Makes the preference let go of its selector before the view is deleted.
  place->editorClosed();
  EXPECT_EQ(place->getSelector(), nullptr);
  delete view;
}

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
    // Null and empty addresses count alike, and the link still answers true to isValue when it
    // makes no view.
    GPrefLink link(c.name, c.address);
    UView* view = link.createView(URectCoords{0, 0, 200, 20});
    EXPECT_EQ(view != nullptr, c.view) << c.name << " " << (c.address ? c.address : "null");
    EXPECT_TRUE(link.isValue());
    delete view;
  }
}

TEST_F(Preferences, ACopyAnswersForItsOwnValues) {
  bool on = false;
  GPrefBoolValue show("Show Tips", &on);
  CmRef<GPrefBoolValue> copy(static_cast<GPrefBoolValue*>(show.clone()));
  ASSERT_TRUE(copy);
  EXPECT_NE(copy->getValue(), show.getValue());
  // If the copied values still named the original as controller, a change made in the copy would
  // be reported to the wrong preference.
  EXPECT_EQ(copy->getValue()->getController(), copy.get());
  EXPECT_EQ(copy->getDefaultValue()->getController(), copy.get());
  copy->getValue()->setValueEx(1, true);
  EXPECT_TRUE(on);

  GPreferenceValue delay(GPreferenceValue::kNumber, "Drag Delay", &linkState, 1, new UIntValue(0, 1000));
  CmRef<GPreferenceValue> other(static_cast<GPreferenceValue*>(delay.clone()));
  ASSERT_TRUE(other);
  EXPECT_EQ(other->getValue()->getController(), other.get());
  // The 777 passes through the link function to the application, while the original's live value
  // stays at 200 because nothing reloads it.
  other->getValue()->setValueEx(777, true);
  EXPECT_EQ(app.dragDelay, 777);
  EXPECT_EQ(delay.getValue()->getValue(), 200);
  // A value given without a link function keeps the controller it came with.
  CmObject listener;
  auto* given = new UIntValue(0, 10);
  given->setObject(&listener, 5, false);
  GPreferenceValue plain(GPreferenceValue::kNumber, "Plain", given);
  EXPECT_EQ(plain.getValue()->getController(), &listener);
}

}  // namespace
