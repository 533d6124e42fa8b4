// The editor's own values on the real player: the value table's names and tags, the skin's
// conditions, the "param:" lookup after the editor's own names, the controllers it offers, the
// channel radio and the switches it keeps in the settings.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "editor/VarnixEditor.h"
#include "editor/controllers/VsEditorController.h"
#include "editor/controllers/VsQuickControlsEditor.h"
#include "engine/model/ProgramNode.h"
#include "engine/model/SampleManager.h"
#include "engine/model/Zone.h"
#include "engine/voice/SamplerEngine.h"
#include "framework/app/UMenu.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/ui/views/tree/UView.h"
#include "framework/ui/views/tree/UViewElement.h"
#include "editor/views/KeyboardView.h"
#include "plugin/EditorEventRing.h"
#include "framework/ui/views/values/UMenuValue.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "tests/plugin/InstrumentFixture.h"

namespace {

// Ties an initialized editor to the instrument that hands it out. The constructor cannot abort a
// test, because gtest's ASSERT macros return from the function they stand in, so a failed cast
// only leaves `editor` null. That is why each test here checks the pointer before using it.
struct PlayerEditor {
  PlayerEditor() {
    editor = dynamic_cast<VarnixEditor*>(player.instrument->getEditor());
    if (editor) editor->initialize();
  }
  instrument_fixture::Instrument player;
  // Borrowed from the instrument and not deleted here. It is declared after `player`, which is
  // therefore fully built when the constructor body asks it for the editor.
  VarnixEditor* editor = nullptr;
};

TEST(VarnixPlayerEditorValuesTest, ConditionsAndTheValueTable) {
  PlayerEditor fixture;
  VarnixEditor* editor = fixture.editor;
  ASSERT_NE(editor, nullptr);
  struct Condition {
    const char* name;
    bool answer;
  };
  // Names must match exactly: "ismacroeditor" differs from the first entry only in case and
  // answers false, as do the empty and the unknown name.
  const Condition conditions[] = {{"isMacroEditor", true},        {"isGlobalEditor", false}, {"isSoundEditor", false},
                                  {"isNoResize", false},          {"isVarnixPlayerRetail", true},
                                  {"RAMSaveOption", true},        {"ismacroeditor", false},  {"", false},
                                  {"somethingElse", false}};
  for (const Condition& c : conditions) EXPECT_EQ(editor->testCondition(c.name), c.answer) << c.name;

  struct Named {
    const char* name;
    int32_t tag;
  };
  // The numbered names run without gaps, so channel n has tag 206 + n for its activity and 223 + n
  // for its selection. Checking both ends, 207 and 222, then 224 and 239, pins the two runs of
  // sixteen.
  const Named named[] = {{"Learn", 203},           {"Learning", 204},         {"FxUsed", 205},
                         {"diskStatusReset", 206}, {"midiActivity1", 207},    {"midiActivity16", 222},
                         {"diskStatus", 223},      {"midiSelected1", 224},    {"midiSelected16", 239},
                         {"VoicesAllocated", 240}, {"PerformancePeak", 243},  {"KeyzoneLocked", 244},
                         {"currentProgramName", 245}, {"currentSampleName", 246}, {"programList", 247},
                         {"sampleList", 248},      {"sampleOutput", 249},     {"progCategory", 250},
                         {"progSubCategory", 251}, {"sustenutoPedal", 252},   {"softPedal", 253},
                         {"sustainPedal", 254},    {"about", 255},            {"showOptions", 500},
                         {"aboutContent", 501},    {"outputsEdit", 502}};
  for (const Named& n : named) {
    UValue* value = editor->findValue(n.name);
    // A missing name ends the test here, since the next line reads through the pointer.
    ASSERT_NE(value, nullptr) << n.name;
    EXPECT_EQ(value->getTag(), n.tag) << n.name;
  }
  EXPECT_EQ(editor->findValue("VoicesAllocated")->getMax(), 1024);
  EXPECT_EQ(editor->findValue("diskStatus")->getMax(), 4);
  // The channels stop at 16. The tag that would come next, 223, belongs to "diskStatus", and an
  // empty or null name finds nothing either.
  EXPECT_EQ(editor->findValue("midiActivity17"), nullptr);
  EXPECT_EQ(editor->findValue(""), nullptr);
  EXPECT_EQ(editor->findValue(nullptr), nullptr);

  // The sample's output menu leads with the effects and takes ids as its values.
  auto* output = dynamic_cast<UMenuValue*>(editor->findValue("sampleOutput"));
  ASSERT_NE(output, nullptr);
  auto* menu = dynamic_cast<UMenu*>(output->getMenu());
  ASSERT_NE(menu, nullptr);
  EXPECT_STREQ(menu->getItem(0)->getItemTitle(), "Ins.1 FX");
  // The tag is not the item's position: the first item sits at index 0 and carries -1.
  EXPECT_EQ(menu->getItem(0)->getTag(), -1);
}

TEST(VarnixPlayerEditorValuesTest, ParameterNamesAfterTheEditorsOwn) {
  PlayerEditor fixture;
  VarnixEditor* editor = fixture.editor;
  ASSERT_NE(editor, nullptr);
  // A value of the editor's own whose name begins with "param:" wins over the parameter.
  UValue* own = editor->getValues().addBoolValue(editor, 600, "param:Pan");
  EXPECT_EQ(editor->findValue("param:Pan"), own);
  // Still zero, so the lookup ended at the editor's own value and made no proxy for Pan on the
  // way.
  EXPECT_EQ(editor->getParameterValues().countValues(), 0);
  // Without one the parameter's proxy answers, made once.
  UValue* volume = editor->findValue("param:Volume");
  ASSERT_NE(volume, nullptr);
  EXPECT_EQ(editor->findValue("param:Volume"), volume);
  // Two lookups of Volume leave one proxy. Comparing pointers above shows that the second call
  // returned the first one's object and not an equal copy.
  EXPECT_EQ(editor->getParameterValues().countValues(), 1);
  // The three ways to miss: the prefix with an unknown parameter, the prefix with no name after
  // it, and a real parameter's name without the prefix.
  EXPECT_EQ(editor->findValue("param:No Such Parameter"), nullptr);
  EXPECT_EQ(editor->findValue("param:"), nullptr);
  EXPECT_EQ(editor->findValue("Volume"), nullptr);
}

TEST(VarnixPlayerEditorValuesTest, ControllersCustomViewsAndTheChannelRadio) {
  PlayerEditor fixture;
  VarnixEditor* editor = fixture.editor;
  ASSERT_NE(editor, nullptr);
  for (const char* name : {"global", "options", "keyzones", "insertFx", "sendFx", "programFx", "quickControls"})
    EXPECT_NE(editor->findController(name), nullptr) << name;
  // Controller names are case-sensitive as well, so "Global" does not find "global".
  EXPECT_EQ(editor->findController("Global"), nullptr);
  // This lookup takes the controller's name and its class name. The three effect pages differ by
  // name and share one class name.
  EXPECT_NE(editor->findNamedController("global", "VsGlobalEditorController"), nullptr);
  EXPECT_NE(editor->findNamedController("keyzones", "VsKeyZonesController"), nullptr);
  for (const char* name : {"insertFx", "sendFx", "programFx"})
    EXPECT_NE(editor->findNamedController(name, "VsEffectsController"), nullptr) << name;
  // The getter and the lookup by name must lead to the same object, not to two controllers of the
  // same class.
  EXPECT_EQ(editor->getQuickControls(), editor->findNamedController("quickControls", "VsQuickControlsEditor"));

  // The program tip has its display.
  FControllerInterface* tip = editor->findController("tipDisplay");
  ASSERT_NE(tip, nullptr);
  EXPECT_TRUE(dynamic_cast<UStringValue*>(tip->findValue("tipValue")));

  // The rectangle is given as left, top, right, bottom, so the checks below expect left 10 and
  // bottom 220.
  UViewElement frame(URectCoords{10, 20, 110, 220}, "editorFrame");
  UView* made = editor->createView(&frame, nullptr);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->getFrame().left, 10);
  EXPECT_EQ(made->getFrame().bottom, 220);
  EXPECT_EQ(editor->createView(&frame, nullptr), nullptr);  // made once while the window is open
  // The view was never added to a parent, so the test gives up the reference itself before it
  // resets the editor's views.
  made->release();
  editor->resetViews();
  UViewElement keyboard(URectCoords{0, 0, 100, 40}, "keyboard");
  UView* keys = editor->createView(&keyboard, nullptr);
  ASSERT_NE(keys, nullptr);
  EXPECT_TRUE(keys->isKindOf("KeyboardView"));
  EXPECT_EQ(editor->createView(&keyboard, nullptr), nullptr) << "a second keyboard gets no view";
  keys->release();
  editor->resetViews();

  // The radio follows the current part's MIDI channel.
  fixture.player.instrument->getEngine()->setPartChannel(3, 11);
  fixture.player.instrument->setCurrentPart(3);
  // The radio is refreshed from the current part, so the channel and the current part have to be
  // set before this call.
  editor->selectChannelValues();
  for (int32_t n = 1; n <= 16; ++n) {
    const std::string name = "midiSelected" + std::to_string(n);
    // Channels are stored from 0 and named from 1: channel 11 lights "midiSelected12", and the
    // other fifteen must read 0.
    EXPECT_EQ(editor->findValue(name.c_str())->getValue(), n == 12 ? 1 : 0) << name;
  }
}

TEST(VarnixPlayerEditorValuesTest, SwitchesKeptInTheSettings) {
  PlayerEditor fixture;
  VarnixEditor* editor = fixture.editor;
  ASSERT_NE(editor, nullptr);
  FDefaultPool* pool = FDefaultPool::instance();
  ASSERT_NE(pool, nullptr);
  editor->setShowSampleRange(false);
  EXPECT_FALSE(editor->getShowSampleRange());
  // Starts at a value the switch never stores, so the 0 checked below can only have come from the
  // pool.
  int32_t stored = -1;
  EXPECT_TRUE(pool->queryInt("General", "Show Samples Range on Keyboard", stored));
  EXPECT_EQ(stored, 0);
  // This switch is checked through its getter in both directions, while the sample range above is
  // also looked up in the pool.
  editor->setPatternFill(false);
  EXPECT_FALSE(editor->getPatternFill());
  editor->setPatternFill(true);
  EXPECT_TRUE(editor->getPatternFill());
}

}  // namespace

namespace {

// A zone of the program whose first trigger row takes `key` from the controller (122 key
// switches, 121 their reset keys).
void addTriggerZone(SamplerInstrument& instrument, ProgramNode* program, uint8_t controller, int32_t key) {
  Zone* zone = instrument.getSampleManager()->allocateZone(program);
  // The assertion returns from this helper only. It is allowed here because the function returns
  // void.
  ASSERT_NE(zone, nullptr);
  zone->trigCont[0] = controller;
  zone->trigCond[0] = 5;
  // Trigger bounds are kept as fractions of 127, so key 50 becomes 50 / 127, about 0.394. Equal
  // low and high bounds narrow the row to that single key.
  zone->trigLo[0] = zone->trigHi[0] = static_cast<float>(key) / 127.0f;
  program->addZone(zone);
}

TEST(VarnixPlayerEditorValuesTest, KeyMarksOfTheCurrentProgram) {
  PlayerEditor fixture;
  VarnixEditor* editor = fixture.editor;
  ASSERT_NE(editor, nullptr);
  SamplerInstrument& instrument = *fixture.player.instrument;
  ProgramNode* program = instrument.getCurrentProgram();
  ASSERT_NE(program, nullptr);
  // The keys are added out of order on purpose, so the numbering checked below cannot simply
  // follow the order in which the zones were added.
  for (int32_t key : {50, 40, 45}) addTriggerZone(instrument, program, 122, key);
  for (int32_t key : {90, 80}) addTriggerZone(instrument, program, 121, key);
  // The program's change marks the keys.
  instrument.setPartProgram(instrument.getCurrentPart(), instrument.getPartProgram(instrument.getCurrentPart()), true, false);
  std::vector<std::pair<int32_t, int32_t>> marks;
  // Walks the keys upwards and keeps the marked ones, so the expected list has to be in key order
  // and an extra mark on another key would fail the test.
  for (int32_t key = 0; key < 128; ++key)
    if (editor->getKeyMark(key) != 0) marks.emplace_back(key, editor->getKeyMark(key));
  // Key switches count up from 1 in key order: 50, 40, 45 give 40 the mark 1, 45 the mark 2 and 50
  // the mark 3. Reset keys count down from -1 in the same way, so 80 gets -1 and 90 gets -2.
  EXPECT_EQ(marks, (std::vector<std::pair<int32_t, int32_t>>{{40, 1}, {45, 2}, {50, 3}, {80, -1}, {90, -2}}));
}

TEST(VarnixPlayerEditorValuesTest, TheKeyboardShowsTheProgramsMarksZonesAndTheHeldKeys) {
  PlayerEditor fixture;
  VarnixEditor* editor = fixture.editor;
  ASSERT_NE(editor, nullptr);
  SamplerInstrument& instrument = *fixture.player.instrument;
  ProgramNode* program = instrument.getCurrentProgram();
  ASSERT_NE(program, nullptr);
  addTriggerZone(instrument, program, 122, 30);
  addTriggerZone(instrument, program, 121, 31);
  const auto part = static_cast<int16_t>(instrument.getCurrentPart());
  // Wraps around, so part 15 is followed by part 0 and the result stays within the sixteen parts.
  const auto otherPart = static_cast<int16_t>((part + 1) % 16);
  // A key held before the window opens stays held on the new keyboard.
  editor->applyInstrumentEvent(EditorEvent{EditorEvent::kNote, 1, part, 70, 100, 0.0f});

  UViewElement element(URectCoords{0, 0, 600, 60}, "keyboard");
  auto* keyboard = dynamic_cast<KeyboardView*>(editor->createView(&element, nullptr));
  ASSERT_NE(keyboard, nullptr);
  EXPECT_FALSE(keyboard->getGroupByCount()) << "every used key gets a line of its own";
  // Each key is the first of its kind, hence 1 for the key switch and -1 for the reset key.
  EXPECT_EQ(keyboard->getKeyMark(30), 1);
  EXPECT_EQ(keyboard->getKeyMark(31), -1);
  EXPECT_EQ(keyboard->getPressedCount(70), 1);
  // The zone counts per key, as the program has them (its trigger zones span every key).
  int32_t expected = 0;
  Zone* found[64];
  // Writes the zones into `found`, at most 64 of them, and their number into `expected`. The array
  // itself is not read here.
  program->findZonesAtKey(64, expected, found, 64, true);
  // Without at least one zone the later checks would compare zero with zero and prove nothing.
  EXPECT_GT(expected, 0);
  EXPECT_EQ(keyboard->getKeyCount(64), expected);

  // The ring's notes of the current channel press and release keys; other channels do not.
  editor->applyInstrumentEvent(EditorEvent{EditorEvent::kNote, 1, part, 60, 100, 0.0f});
  editor->applyInstrumentEvent(EditorEvent{EditorEvent::kNote, 1, otherPart, 62, 100, 0.0f});
  EXPECT_EQ(keyboard->getPressedCount(60), 1);
  EXPECT_EQ(keyboard->getPressedCount(62), 0);
  // The second field tells press from release: 1 above put the key down, 0 here lets it go.
  editor->applyInstrumentEvent(EditorEvent{EditorEvent::kNote, 0, part, 60, 0, 0.0f});
  EXPECT_EQ(keyboard->getPressedCount(60), 0);
  // Key 70 has been held since before the keyboard was made and got no release, so its count shows
  // that this notice clears the keys.
  editor->instrumentChanged(InstrumentEditorInterface::kClearPressedKeys);
  EXPECT_EQ(keyboard->getPressedCount(70), 0);

  // Without the sample range the counts go.
  editor->setShowSampleRange(false);
  EXPECT_EQ(keyboard->getKeyCount(64), 0);
  editor->setShowSampleRange(true);
  // The same view gets its counts back when the switch returns, without being made again.
  EXPECT_EQ(keyboard->getKeyCount(64), expected);
  keyboard->release();
  editor->resetViews();
}

}  // namespace
