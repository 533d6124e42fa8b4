// The preset list value: texts, choosing and recalling, storing with its name checks and alerts,
// renaming, removing, following the target, attribute mode and the command hook.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "framework/app/UPresetListValue.h"
#include "framework/core/FMessage.h"
#include "framework/persistence/FPreset.h"
#include "framework/runtime/FDefaults.h"
#include "framework/runtime/FNPath.h"
#include "tests/common/alerts/ScriptedAlerts.h"
#include "tests/common/prompts/ScriptedTextPrompt.h"

namespace {
// Paths compare by their text and clone whole, so they serve as targets.
CmRef<FNPath> pathObject(const char* text) { return CmRef<FNPath>(new FNPath(text, FPath::kFile)); }

std::string textOf(const UPresetListValue& v) {
  CmStr text;
  v.toString(text);
  return text.text();
}

// Gives an empty text when the value has no target. The cast is unchecked, so this fits only
// values whose target is a path, not the FDefaults target of the attribute test.
std::string targetText(const UPresetListValue& v) {
  CmStr text;
  if (v.getTarget() != nullptr) static_cast<FNPath*>(v.getTarget())->getPath(text);
  return text.text();
}

// A list with the user presets "/a" and "/b", the fixed preset "Fixed" and the sub-list Pads.
struct ValueFixture : ::testing::Test {
  void SetUp() override {
    list = CmRef<FPresetList>(new FPresetList("Settings"));
    // An index of -1 appends, so the flat indices the tests start from are 0 for "A", 1 for "B", 2
    // for "Fixed" and 3 for "Warm", which follows the list's own presets. A preset added to the
    // own list moves "Warm" up by one.
    list->addPreset(pathObject("/a").get(), "A", true, -1);
    list->addPreset(pathObject("/b").get(), "B", true, -1);
    list->addPreset(pathObject("/fixed").get(), "Fixed", false, -1);
    list->addSubList("Pads")->addPreset(pathObject("/warm").get(), "Warm", true, -1);
    // A separate object with the same text as the one stored under "B", so a match has to come
    // from comparing contents, not pointers.
    target = pathObject("/b");
  }
  void TearDown() override {
    EXPECT_EQ(alerts.unused(), 0);
    EXPECT_EQ(prompts.unused(), 0);
  }
  CmRef<FPresetList> list;
  CmRef<FNPath> target;
  ScriptedAlerts alerts;
  ScriptedTextPrompt prompts;
};
}  // namespace

using PresetListValue = ValueFixture;

TEST_F(PresetListValue, SelectsTheMatchingPresetAndShowsTexts) {
  CmRef<UPresetListValue> value(new UPresetListValue(target.get(), list.get(), UPresetListValue::kObjectMode));
  EXPECT_EQ(value->getValue(), 1);  // the target equals "/b"
  EXPECT_EQ(value->getMax(), 3);
  EXPECT_EQ(textOf(*value), "B");
  value->setValue(3);
  EXPECT_EQ(textOf(*value), "Pads - Warm");
  EXPECT_EQ(targetText(*value), "/warm");
  value->setValue(-1);
  EXPECT_EQ(textOf(*value), "-");
  // Position 2 is before "Fixed", which moves to 3. The unnamed preset gets its text from its
  // index plus one, so index 2 reads "Preset 3".
  list->addPreset(pathObject("/e").get(), "", true, 2);
  value->setValue(2);
  EXPECT_EQ(textOf(*value), "Preset 3");
}

TEST_F(PresetListValue, ChoosingRecallsAndChoosingAgainRecallsAgain) {
  CmRef<UPresetListValue> value(new UPresetListValue(target.get(), list.get(), UPresetListValue::kObjectMode));
  value->setValue(0);
  EXPECT_EQ(targetText(*value), "/a");
  // The state is changed by hand; choosing the selected preset brings it back.
  static_cast<FNPath*>(value->getTarget())->setPath("/changed", FPath::kFile);
  // The value is already 0 here, so a setter that returned early on an equal number would leave
  // "/changed" in the target.
  value->setValue(0);
  EXPECT_EQ(targetText(*value), "/a");
  value->setValue(99);  // limited to the range
  EXPECT_EQ(value->getValue(), 3);
}

TEST_F(PresetListValue, FollowsTheTarget) {
  CmRef<UPresetListValue> value(new UPresetListValue(target.get(), list.get(), UPresetListValue::kObjectMode));
  target->setPath("/a", FPath::kFile);
  // Looks for a preset equal to the target as it is now: "/a" is found at 0, while "/nowhere"
  // below matches none and gives -1.
  value->update(target.get(), 1);
  EXPECT_EQ(value->getValue(), 0);
  target->setPath("/nowhere", FPath::kFile);
  value->update(target.get(), 1);
  EXPECT_EQ(value->getValue(), -1);
  EXPECT_EQ(textOf(*value), "-");
}

TEST_F(PresetListValue, StoresNewNamesAndAsksAgainOrOverwritesOnClashes) {
  CmRef<UPresetListValue> value(new UPresetListValue(target.get(), list.get(), UPresetListValue::kObjectMode));
  // A new name is appended and selected; the stored object is a copy.
  prompts.set({std::string("Mine")});
  ASSERT_TRUE(value->storePreset(nullptr));
  EXPECT_EQ(prompts.shown, (std::vector<std::string>{"B"}));  // the selected user preset's name
  EXPECT_EQ(value->getValue(), 3);
  EXPECT_EQ(list->getPresetName(3), std::string("Mine"));
  // With a shared pointer, the later setPath("/new") on the target would change this preset too.
  EXPECT_NE(list->getPresetObject(3), target.get());
  EXPECT_TRUE(list->getPresetObject(3)->isEqual(target.get()));

  // The name of a fixed preset: the read-only alert, "OK" asks again.
  prompts.set({std::string("Fixed"), std::string("Other")});
  // Answers are button numbers: 1 is "OK" or "Overwrite", 2 is "Cancel". After the 1 the prompt
  // returns and takes "Other", the second scripted name.
  alerts.script({1});
  ASSERT_TRUE(value->storePreset("Title"));
  ASSERT_EQ(alerts.shown.size(), 1u);
  EXPECT_EQ(alerts.shown[0], "There already is a preset named\n\"Fixed\"!\nIt is read only. You can not overwrite it!");
  EXPECT_EQ(list->getPresetName(4), std::string("Other"));
  // "Cancel" stores nothing.
  prompts.set({std::string("Fixed")});
  alerts.script({2});
  EXPECT_FALSE(value->storePreset(nullptr));
  // A, B, Fixed, Mine and Other: "Warm" is left out because countPresets() covers the list itself,
  // not its sub-lists.
  EXPECT_EQ(list->countPresets(), 5);

  // A user preset's name and "Overwrite": replaced in place and selected.
  target->setPath("/new", FPath::kFile);
  prompts.set({std::string("A")});
  alerts.script({1});
  ASSERT_TRUE(value->storePreset(nullptr));
  EXPECT_EQ(alerts.shown[0], "There already is a preset named\n\"A\"!\nDo you want to overwrite it?");
  EXPECT_EQ(list->countPresets(), 5);
  EXPECT_EQ(list->getPresetName(0), std::string("A"));
  EXPECT_TRUE(list->getPresetObject(0)->isEqual(target.get()));
  EXPECT_EQ(value->getValue(), 0);

  // An empty name asks again; a cancelled dialog stores nothing.
  prompts.set({std::string(""), std::nullopt});
  // TearDown() passes only if both answers were used, which shows that the empty name led to a
  // second prompt instead of ending the call.
  EXPECT_FALSE(value->storePreset(nullptr));
}

TEST_F(PresetListValue, StoresIntoTheSubListOfTheCurrentPreset) {
  CmRef<UPresetListValue> value(new UPresetListValue(target.get(), list.get(), UPresetListValue::kObjectMode));
  value->setValue(3);  // Pads - Warm
  prompts.set({std::string("Cold")});
  ASSERT_TRUE(value->storePreset(nullptr));
  EXPECT_EQ(list->findSubList("Pads")->countPresets(), 2);
  // Flat index 4 is the three own presets plus position 1 in "Pads", behind "Warm".
  EXPECT_EQ(value->getValue(), 4);
  EXPECT_EQ(textOf(*value), "Pads - Cold");
}

TEST_F(PresetListValue, RenamesWithoutOverwritingAndRemoves) {
  CmRef<UPresetListValue> value(new UPresetListValue(target.get(), list.get(), UPresetListValue::kObjectMode));
  value->setValue(-1);
  EXPECT_FALSE(value->removePreset());  // nothing selected
  value->setValue(1);
  // Renaming "B" to "A" clashes with the preset at 0. Unlike storing, renaming offers no
  // overwrite, so the 1 leads back to the prompt and "Bee" is taken.
  prompts.set({std::string("A"), std::string("Bee")});
  alerts.script({1});  // the read-only alert for any clash; "OK" asks again
  ASSERT_TRUE(value->renamePreset());
  EXPECT_EQ(list->getPresetName(1), std::string("Bee"));
  prompts.set({std::string("Bee")});  // unchanged: nothing to do
  EXPECT_TRUE(value->renamePreset());

  value->setValue(2);  // fixed
  EXPECT_FALSE(value->isPresetModifiable());
  EXPECT_FALSE(value->renamePreset());
  // True here means that a preset was selected, not that one was deleted, so the result is no
  // proof of a deletion.
  EXPECT_TRUE(value->removePreset());
  EXPECT_EQ(list->countPresets(), 3);  // the fixed preset stays, the selection goes
  EXPECT_EQ(value->getValue(), -1);
  EXPECT_FALSE(value->removePreset());
  value->setValue(0);
  EXPECT_TRUE(value->removePreset());
  EXPECT_EQ(list->countPresets(), 2);
}

TEST_F(PresetListValue, APresetWithoutObjectIsReportedInvalid) {
  list->addPreset(nullptr, "Empty", true, -1);
  CmRef<UPresetListValue> value(new UPresetListValue(target.get(), list.get(), UPresetListValue::kObjectMode));
  // With no object to recall, choosing index 3 raises the alert and drops the selection to -1
  // instead of leaving it on that preset.
  value->setValue(3);  // flat: A, B, Fixed, Empty, then Pads
  EXPECT_EQ(alerts.shown, (std::vector<std::string>{"Preset is invalid!"}));
  EXPECT_EQ(value->getValue(), -1);
}

TEST_F(PresetListValue, AttributeModeStoresAndRestoresTheTargetsAttributes) {
  CmRef<FPresetList> settings(new FPresetList("Attributes"));
  CmRef<FDefaults> state(new FDefaults("State"));
  state->setInt("level", 3);
  CmRef<UPresetListValue> value(new UPresetListValue(state.get(), settings.get(), UPresetListValue::kAttributeMode));
  prompts.set({std::string("Three")});
  ASSERT_TRUE(value->storePreset(nullptr));
  ASSERT_TRUE(settings->getPresetObject(0)->isKindOf("FAttributes"));
  // The preset keeps the level of 3 from the moment of storing. The 9 reaches only the target, and
  // choosing index 0 writes 3 back into the same object.
  state->setInt("level", 9);
  value->setValue(0);
  EXPECT_EQ(state->getInt("level"), 3);
}

TEST_F(PresetListValue, HookCommandsStoreRemoveAndRename) {
  CmRef<UPresetListValue> value(new UPresetListValue(target.get(), list.get(), UPresetListValue::kObjectMode));
  UPresetControllerHook hook(value.get());
  EXPECT_EQ(hook.countCommands(), 3);
  EXPECT_STREQ(hook.commandTitle(0), "Store Preset");
  EXPECT_STREQ(hook.commandTitle(2), "Rename Preset");
  EXPECT_EQ(hook.commandTitle(3), nullptr);
  prompts.set({std::string("Hooked")});
  EXPECT_TRUE(hook.executeCommand(0));
  EXPECT_EQ(list->getPresetName(3), std::string("Hooked"));
  // Storing selected "Hooked" at index 3, so the remove command takes that one and the count goes
  // from 4 back to 3.
  EXPECT_TRUE(hook.executeCommand(1));
  EXPECT_EQ(list->countPresets(), 3);
  // An index without a command still returns true when the hook has a value, while a hook without
  // one returns false even for command 0.
  EXPECT_TRUE(hook.executeCommand(7));
  EXPECT_FALSE(UPresetControllerHook().executeCommand(0));
}

TEST_F(PresetListValue, TheTargetsOwnChangeReachesTheValue) {
  CmRef<UPresetListValue> value(new UPresetListValue(target.get(), list.get(), UPresetListValue::kObjectMode));
  ASSERT_EQ(value->getValue(), 1);
  target->setPath("/a", FPath::kFile);
  target->changed(1);  // through the pointer registry, which depends on every target
  EXPECT_EQ(value->getValue(), 0);
}

TEST_F(PresetListValue, ControllerOffersTheValueAndItsCommands) {
  auto* value = new UPresetListValue(target.get(), list.get(), UPresetListValue::kObjectMode);
  CmRef<UPresetListController> controller(new UPresetListController(value));
  EXPECT_EQ(controller->findObject("preset list"), value);
  // Names are matched with case, so the capitalised form finds nothing.
  EXPECT_EQ(controller->findObject("Preset List"), nullptr);
  EXPECT_EQ(controller->findObject("other"), nullptr);
  auto* store = static_cast<UValue*>(controller->findObject("store preset"));
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(controller->findObject("store preset"), store);  // made once
  prompts.set({std::string("By Command")});
  // Setting the command value to 1 runs the store at once. The new preset lands at 3 and is
  // selected, which makes it the one the remove command deletes below.
  store->setValue(1);
  EXPECT_EQ(list->getPresetName(3), std::string("By Command"));
  auto* remove = static_cast<UValue*>(controller->findObject("remove preset"));
  remove->setValue(1);
  EXPECT_EQ(list->countPresets(), 3);
  remove->setValue(0);  // back to 0 runs nothing
  EXPECT_EQ(list->countPresets(), 3);
}

TEST_F(PresetListValue, MenuSelectionsArriveAsMessages) {
  CmRef<UPresetListValue> value(new UPresetListValue(target.get(), list.get(), UPresetListValue::kObjectMode));
  CmRef<FMessage> select(new FMessage("MenuSelect"));
  // "Tag" carries the flat preset index, the same number buildPresetMenu() puts on its items, so 3
  // chooses "Warm".
  select->setInt("Tag", 3);
  EXPECT_EQ(value->handleMessage(*select), 1);
  EXPECT_EQ(value->getValue(), 3);
  CmRef<FMessage> other(new FMessage("ContextMenu"));
  other->setInt("Tag", 0);
  // Tag 0 would be a valid choice, but the message name decides: the value stays at 3, though the
  // result is 1 as before.
  EXPECT_EQ(value->handleMessage(*other), 1);
  EXPECT_EQ(value->getValue(), 3);
}
