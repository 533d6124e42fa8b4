// The preset list controller over the player's controller-map presets: what a new controller
// shows, a name typed into a real text edit stored by Return and not by leaving the field, the
// add button with no name, removing, a load that fails, and a copy of the controller.
#include "editor/controllers/CPresetController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/controllers/MidiControllerMatrix.h"
#include "engine/voice/VsMidiTargetList.h"
#include "framework/ui/windows/controls/UTextEdit.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "tests/editor/ControllerWindowFixture.h"

namespace {

using controller_window::ControllerWindowTest;
using controller_window::kMidiControllerCategory;
namespace hl = plat::ui::headless;
namespace ui = plat::ui;

struct Told {
  int32_t kind;
  std::string name;
  int32_t context;
  bool operator==(const Told&) const = default;
};

// The options page's part: it loads and stores the plug-in's controller map.
class MapPresets : public IVstPresetListener {
 public:
  bool presetEvent(int32_t kind, VstPresetEntry* entry, int32_t context) override {
    events.push_back({kind, entry->name, context});
    return midiControllerPresetAction(kind, entry, MidiControllerMap::shared(), nullptr);
  }
  std::vector<Told> events;
};

std::string textOf(UValue* value) {
  CmStr text;
  if (value) value->toString(text);
  return text.text();
}

std::vector<std::string> namesOf(UValue* value) {
  std::vector<std::string> names;
  auto* list = dynamic_cast<UStringListValue*>(value);
  for (int32_t i = 0; list && i < list->countItems(); ++i) names.emplace_back(list->getItemText(i));
  return names;
}

class CPresetControllerTest : public ControllerWindowTest {
 protected:
  void SetUp() override {
    ControllerWindowTest::SetUp();
    if (HasFatalFailure()) return;
    // Two maps as presets: quick control 1 on controller 1 or on controller 2.
    addMapPreset("Alpha", 1);
    addMapPreset("Beta", 2);
    presets = new CPresetController(&store(), kMidiControllerCategory, &target, 7);
  }
  void TearDown() override {
    if (presets) presets->release();
    ControllerWindowTest::TearDown();
  }
  void addMapPreset(const char* name, int32_t controller) {
    auto* item = new VsMidiControllerPreset();
    item->targets[controller] = VsMidiTargetList::kFirstQuickControl;
    store().addEntry(kMidiControllerCategory, name, item);
  }
  UValue* value(const char* name) const { return presets->findValue(name); }
  int32_t selected() const { return value("presetList")->getValue(); }
  // The button as a pushed switch: on, then off.
  void press(const char* name) const {
    value(name)->editValue(1);
    value(name)->editValue(0);
  }
  int32_t quickControl1() const { return map().findController(VsMidiTargetList::kFirstQuickControl); }

  MapPresets target;
  CPresetController* presets = nullptr;
};

TEST_F(CPresetControllerTest, ANewControllerShowsADashAndTheNamesWithNothingSelected) {
  EXPECT_STREQ(presets->getClassName(), "CPresetController");
  EXPECT_TRUE(presets->isKindOf("CPresetController"));
  EXPECT_TRUE(presets->isKindOf("CmObject"));
  const struct {
    const char* name;
    int32_t tag;
  } values[] = {{"presetList", 0}, {"presetName", 1}, {"addPreset", 2}, {"removePreset", 3}};
  for (const auto& v : values) {
    ASSERT_NE(value(v.name), nullptr) << v.name;
    EXPECT_EQ(value(v.name)->getTag(), v.tag) << v.name;
    EXPECT_EQ(value(v.name)->getController(), presets) << v.name;
  }
  EXPECT_EQ(textOf(value("presetName")), "-");
  EXPECT_EQ(namesOf(value("presetList")), (std::vector<std::string>{"Alpha", "Beta"}));
  EXPECT_EQ(selected(), -1);
  EXPECT_TRUE(target.events.empty());

  // The form over a source of the caller's, which the controller then owns.
  auto* over = new CPresetController(new VstPresetStoreList(&store(), kMidiControllerCategory), &target, 3);
  EXPECT_EQ(namesOf(over->findValue("presetList")), (std::vector<std::string>{"Alpha", "Beta"}));
  EXPECT_EQ(over->findValue("presetList")->getValue(), -1);
  over->release();
}

TEST_F(CPresetControllerTest, ATypedNameStoresOnReturnAndNotWhenTheFieldLosesFocus) {
  auto* field = new UTextEdit(URectCoords{10, 10, 210, 30}, 0, value("presetName"), "presetName");
  window->addSubview(field);
  CmRef<UValue> other(new UStringValue("elsewhere"));
  auto* elsewhere = new UTextEdit(URectCoords{10, 60, 210, 80}, 0, other.get(), "other");
  window->addSubview(elsewhere);
  map().assignController(VsMidiTargetList::kFirstQuickControl, 9);

  hl::click(screenPoint(*field, 100, 10));
  hl::typeText("Strings");
  hl::click(screenPoint(*elsewhere, 100, 10));
  drain();
  // Leaving the field committed the text, which stores nothing.
  EXPECT_EQ(textOf(value("presetName")), "Strings");
  EXPECT_EQ(store().entryCount(kMidiControllerCategory), 2);
  EXPECT_TRUE(target.events.empty());
  EXPECT_EQ(selected(), -1);

  hl::click(screenPoint(*field, 100, 10));
  hl::typeText("Pad");
  hl::key(ui::VK_RETURN);
  drain();
  // The field opens with its text selected: the typing replaces it.
  EXPECT_EQ(textOf(value("presetName")), "Pad");
  ASSERT_EQ(store().entryCount(kMidiControllerCategory), 3);
  EXPECT_STREQ(store().entryAt(kMidiControllerCategory, 2)->name, "Pad");
  EXPECT_EQ(target.events, (std::vector<Told>{{IVstPresetListener::kStore, "Pad", 7}}));
  EXPECT_EQ(namesOf(value("presetList")), (std::vector<std::string>{"Alpha", "Beta", "Pad"}));
  EXPECT_EQ(selected(), 2);
  // The stored entry holds the map as it was.
  auto* stored = dynamic_cast<VsMidiControllerPreset*>(store().entryAt(kMidiControllerCategory, 2)->item);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->targets[9], VsMidiTargetList::kFirstQuickControl);

  window->removeSubview(field);
  window->removeSubview(elsewhere);
  field->release();
  elsewhere->release();
}

TEST_F(CPresetControllerTest, AddPresetStoresTheTypedNameButNothingUnderTheDash) {
  press("addPreset");
  EXPECT_EQ(store().entryCount(kMidiControllerCategory), 2);
  EXPECT_TRUE(target.events.empty());
  EXPECT_EQ(textOf(value("presetName")), "-");

  // A name set without Return stores nothing by itself; the button stores it.
  value("presetName")->editText("Keys");
  EXPECT_EQ(store().entryCount(kMidiControllerCategory), 2);
  press("addPreset");
  ASSERT_EQ(store().entryCount(kMidiControllerCategory), 3);
  EXPECT_STREQ(store().entryAt(kMidiControllerCategory, 2)->name, "Keys");
  EXPECT_EQ(target.events, (std::vector<Told>{{IVstPresetListener::kStore, "Keys", 7}}));
  EXPECT_EQ(selected(), 2);
}

TEST_F(CPresetControllerTest, AfterRemovingAPresetNothingIsSelectedAndTheNameIsADash) {
  value("presetList")->editValue(1);
  EXPECT_EQ(selected(), 1);
  EXPECT_EQ(textOf(value("presetName")), "Beta");
  EXPECT_EQ(quickControl1(), 2);

  press("removePreset");
  EXPECT_EQ(store().entryCount(kMidiControllerCategory), 1);
  EXPECT_EQ(namesOf(value("presetList")), (std::vector<std::string>{"Alpha"}));
  EXPECT_EQ(selected(), -1);
  EXPECT_EQ(textOf(value("presetName")), "-");
  EXPECT_EQ(target.events.back(), (Told{IVstPresetListener::kDelete, "Beta", 7}));
  // With nothing selected the button removes nothing.
  press("removePreset");
  EXPECT_EQ(store().entryCount(kMidiControllerCategory), 1);

  // The page's own deselection shows in the list too.
  presets->showEntry(0);
  EXPECT_EQ(selected(), 0);
  presets->showEntry(-1);
  EXPECT_EQ(selected(), -1);
  EXPECT_EQ(textOf(value("presetName")), "-");
}

TEST_F(CPresetControllerTest, AnEntryWhoseLoadFailsLeavesTheListOnThePreviousSelection) {
  // An entry read from a file whose map element was of another kind holds no map.
  store().addEntry(kMidiControllerCategory, "Broken", nullptr);
  presets->refresh();
  value("presetList")->editValue(0);
  ASSERT_EQ(selected(), 0);
  ASSERT_EQ(quickControl1(), 1);

  value("presetList")->editValue(2);
  EXPECT_EQ(selected(), 0);
  EXPECT_EQ(textOf(value("presetName")), "Alpha");
  EXPECT_EQ(quickControl1(), 1);
  EXPECT_EQ(target.events.back(), (Told{IVstPresetListener::kLoad, "Broken", 7}));
}

TEST_F(CPresetControllerTest, ACopyHasValuesOfItsOwnOnTheSameEntriesAndSelection) {
  value("presetList")->editValue(1);
  CmRef<CmObject> copy(presets->clone());
  auto* twin = dynamic_cast<CPresetController*>(copy.get());
  ASSERT_NE(twin, nullptr);
  EXPECT_EQ(twin->currentIndex(), 1);
  EXPECT_EQ(twin->getCookie(), 7);
  EXPECT_NE(twin->getList(), presets->getList());
  EXPECT_EQ(twin->getList()->category(), kMidiControllerCategory);
  UValue* name = twin->findValue("presetName");
  ASSERT_NE(name, nullptr);
  EXPECT_NE(name, value("presetName"));
  EXPECT_EQ(name->getController(), twin);
  EXPECT_EQ(textOf(name), "Beta");
  // Its button works on its own list and target.
  twin->findValue("removePreset")->editValue(1);
  EXPECT_EQ(store().entryCount(kMidiControllerCategory), 1);
  EXPECT_EQ(textOf(name), "-");
  EXPECT_EQ(textOf(value("presetName")), "Beta");
}

}  // namespace
