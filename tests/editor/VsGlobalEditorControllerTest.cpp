// The global program table on the real player: rows built from the two templates, the "%d" and
// "editor:" lookups, writing ranges, pans, solo and curves through to the engine, the page's
// Ctrl resets, the range display mode and the program menu's texts.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "editor/VarnixEditor.h"
#include "editor/controllers/VsChannelValues.h"
#include "editor/controllers/VsGlobalEditorController.h"
#include "editor/controllers/VsKeyValue.h"
#include "engine/model/ProgramNode.h"
#include "engine/model/SamplerPart.h"
#include "engine/voice/SamplerEngine.h"
#include "framework/app/UMenu.h"
#include "framework/core/FMessage.h"
#include "framework/ui/graphics/UControllerFacade.h"
#include "framework/ui/skin/UIDescription.h"
#include "framework/ui/skin/UIWizard.h"
#include "framework/ui/windows/controls/UControl.h"
#include "framework/ui/views/tree/UView.h"
#include "framework/ui/views/tree/UViewElement.h"
#include "tests/plugin/InstrumentFixture.h"

namespace {

// Answers the modifier keys a case holds down.
class HeldKeys : public UControllerFacade {
 public:
  // The initialisers run in declaration order, so bits holds its value before install makes this
  // object the one that answers. The facade that install hands back is kept for the destructor,
  // which limits the held keys to the enclosing block.
  explicit HeldKeys(int32_t bits) : bits(bits), previous(UControllerFacade::install(this)) {}
  ~HeldKeys() { UControllerFacade::install(previous); }
  // A copy would put the previous facade back a second time when destroyed, so copying is ruled
  // out.
  HeldKeys(const HeldKeys&) = delete;
  HeldKeys& operator=(const HeldKeys&) = delete;
  const char* getModuleFolder() override { return "/"; }
  // Both queries give the same bits, so a case sees the same keys whichever one the code under
  // test asks.
  int32_t getModifierKeys() override { return bits; }
  int32_t getCachedModifiers() override { return bits; }

 private:
  int32_t bits;
  UControllerFacade* previous;
};

// The player with its editor set up as at its first open, and the editor's "global" table.
struct Table {
  // Either pointer can stay null: the editor when the cast fails, the controller when the lookup
  // or its cast does. Each test therefore asserts controller before it calls a helper, as the
  // helpers dereference without checking.
  Table() {
    editor = dynamic_cast<VarnixEditor*>(player.instrument->getEditor());
    if (!editor) return;
    editor->initialize();
    controller = dynamic_cast<VsGlobalEditorController*>(editor->findNamedController("global", "VsGlobalEditorController"));
  }
  SamplerEngine& engine() { return *player.instrument->getEngine(); }
  UValue* value(const char* name) { return controller->findValue(name); }
  // The tags of one kind of row are consecutive and channel counts from 0, so channel 5 of
  // kMidiChannel is kMidiChannel + 5.
  UValue* row(int32_t firstTag, int32_t channel) { return controller->findValueByTag(firstTag + channel); }
  // The new state comes from the current one, so a second click on an ordinary switch undoes the
  // first.
  void click(UValue* switchValue) { switchValue->editValue(switchValue->isOn() ? 0 : 1); }

  instrument_fixture::Instrument player;
  // Both pointers are borrowed from the player, and Table never releases them.
  VarnixEditor* editor = nullptr;
  VsGlobalEditorController* controller = nullptr;
};

// Every control below the view, with the name of the value it shows ("-" when unbound).
void collectBindings(UView& view, VsGlobalEditorController& controller, std::vector<std::string>& out) {
  // The walk is depth first in child order, and a control is recorded before its own children, so
  // the list can be compared entry by entry. The view passed in is not recorded itself.
  for (UView* child : view.getSubviews()) {
    if (auto* control = dynamic_cast<UControl*>(child)) {
      UValue* shown = control->getValue();
      // What gets stored is the tag as decimal text. The -1 never reaches the list, because an
      // unbound control adds "-" instead.
      int32_t tag = shown ? shown->getTag() : -1;
      out.push_back(shown ? std::to_string(tag) : "-");
    }
    collectBindings(*child, controller, out);
  }
}

// A skin of the two row templates, set as the wizard's description for the test's life.
struct RowSkin {
  RowSkin() {
    UIWizard& wizard = UIWizard::instance();
    previous = wizard.currentDescription();
    // This extra reference keeps the earlier description valid until the destructor sets it back,
    // whatever happens to the wizard's own reference meanwhile.
    if (previous) previous->addRef();
    // The full row is 300 wide and the macro row 150, so two macro rows side by side fill 300. The
    // "%d" is there for the row number, while the "editor:" name has none and is the same in each
    // row.
    description = wizard.parseText(R"(<skin><templates>
      <template name="global:programRow" size="0,0,300,20"><text name="PatchName%d" size="0,0,100,20"/>
        <text name="editor:VoicesAllocated" size="100,0,140,20"/></template>
      <template name="global:macroProgramRow" size="0,0,150,20"><text name="MidiChannel%d" size="0,0,40,20"/></template>
    </templates></skin>)");
    wizard.setDescription(description);
  }
  // The earlier description is set back before either reference is dropped, so the wizard is not
  // left with the test's skin. It also runs when an ASSERT leaves the test early.
  ~RowSkin() {
    UIWizard::instance().setDescription(previous);
    if (previous) previous->release();
    if (description) description->release();
  }
  UIDescription* previous = nullptr;
  UIDescription* description = nullptr;
};

TEST(VsGlobalEditorControllerTest, RowsFromTheTemplatesAndLookups) {
  Table table;
  ASSERT_NE(table.controller, nullptr);
  RowSkin skin;
  ASSERT_NE(skin.description, nullptr);

  // The element's name chooses the list to build: "programsView" gives sixteen full rows and
  // "macroProgramsView" eight paired ones. Another name, such as "keyboard", gives null.
  UViewElement full(URectCoords{0, 0, 300, 400}, "programsView");
  UView* rows = table.controller->createView(&full, nullptr);
  ASSERT_NE(rows, nullptr);
  EXPECT_EQ(rows->countSubviews(), 16);
  std::vector<std::string> bound;
  collectBindings(*rows, *table.controller, bound);
  std::vector<std::string> expected;
  // Each row's own name and the editor's voice count.
  for (int32_t n = 0; n < 16; ++n) {
    // Tags count from 0, so row n must show kPatchName + n followed by the voice count, which
    // makes 32 entries in all.
    expected.push_back(std::to_string(VsGlobalEditorController::kPatchName + n));
    expected.push_back(std::to_string(VarnixEditor::kTagVoicesAllocated));
  }
  EXPECT_EQ(bound, expected);
  // The caller owns the view that createView returns and has to release it.
  rows->release();

  UViewElement macro(URectCoords{0, 0, 300, 200}, "macroProgramsView");
  UView* pairs = table.controller->createView(&macro, nullptr);
  ASSERT_NE(pairs, nullptr);
  ASSERT_EQ(pairs->countSubviews(), 8);
  int32_t r = 0;
  for (UView* row : pairs->getSubviews()) {
    // The size is asserted because the lines below index both halves.
    std::vector<UView*> halves = row->getSubviews();
    ASSERT_EQ(halves.size(), 2u);
    // Channel r + 1 on the left, r + 9 beside it on the right.
    EXPECT_EQ(halves[1]->getFrame().left, halves[0]->getFrame().right);
    std::vector<std::string> channels;
    collectBindings(*row, *table.controller, channels);
    // The first row, r = 0, must show tags kMidiChannel + 0 and + 8, and the last, r = 7, + 7 and
    // + 15.
    EXPECT_EQ(channels, (std::vector<std::string>{std::to_string(VsGlobalEditorController::kMidiChannel + r),
                                                  std::to_string(VsGlobalEditorController::kMidiChannel + r + 8)}));
    EXPECT_GE(row->getFrame().width(), 300);
    ++r;
  }
  pairs->release();

  UViewElement other(URectCoords{0, 0, 10, 10}, "keyboard");
  EXPECT_EQ(table.controller->createView(&other, nullptr), nullptr);
  // The row index must be back at 0 once building is over.
  EXPECT_EQ(table.controller->getRowIndex(), 0);
  // Outside row building "%d" is looked up as it stands.
  EXPECT_EQ(table.value("PatchName%d"), nullptr);
  // Names carry the finished number and are case sensitive: "PatchName3" is found and "patchname3"
  // is not.
  EXPECT_NE(table.value("PatchName3"), nullptr);
  EXPECT_EQ(table.value("patchname3"), nullptr);
  EXPECT_EQ(table.value(""), nullptr);
  // The prefixed name must give the editor's own value object, not a copy of it.
  EXPECT_EQ(table.value("editor:VoicesAllocated"), table.editor->findValue("VoicesAllocated"));
}

TEST(VsGlobalEditorControllerTest, RangesPanSoloAndCurvesReachTheEngine) {
  Table table;
  ASSERT_NE(table.controller, nullptr);
  SamplerEngine& engine = table.engine();
  using G = VsGlobalEditorController;

  // A low key typed above the high snaps to the high one.
  table.row(G::kChannelHiRange, 2)->asIValue()->setText("C3");
  // C3 is note 60, so G3 is 67 and lies above the high key just set. The low key has to stop at
  // 60, in the part and in the value alike. The high key is set first because 67 would be in range
  // under the default of 127.
  table.row(G::kChannelLoRange, 2)->asIValue()->setText("G3");
  EXPECT_EQ(engine.getPart(2)->getKeyLow(), 60);
  EXPECT_EQ(engine.getPart(2)->getKeyHigh(), 60);
  EXPECT_EQ(table.row(G::kChannelLoRange, 2)->getValue(), 60);

  // In velocity mode the same values write the velocity range, shown as numbers.
  table.click(table.value("rangeMode"));
  // All 32 range values are checked, since the switch must change the text of each row and not
  // just of one that was edited.
  for (int32_t n = 0; n < 16; ++n) {
    for (int32_t first : {G::kChannelLoRange, G::kChannelHiRange}) {
      CmStr text;
      table.row(first, n)->toString(text);
      EXPECT_EQ(std::string(text.text()), std::to_string(table.row(first, n)->getValue()));
    }
  }
  table.row(G::kChannelHiRange, 4)->asIValue()->setText("90");
  EXPECT_EQ(engine.getPart(4)->getVelocityHigh(), 90);
  // The key range of the part must be untouched by the 90 written in velocity mode.
  EXPECT_EQ(engine.getPart(4)->getKeyHigh(), 127);
  table.click(table.value("rangeMode"));
  CmStr note;
  // Back in key mode the low value of channel 2 reads as a note again, and its 60 has survived the
  // round trip.
  table.row(G::kChannelLoRange, 2)->toString(note);
  EXPECT_STREQ(note.text(), "C  3");

  // resetPan acts with Ctrl only.
  for (int32_t n = 0; n < 16; ++n) table.row(G::kChannelPan, n)->setNormalizedEx(0.1f, true);
  // Without Ctrl this click must leave the pans at 0.1, which the next line samples on part 5.
  table.click(table.value("resetPan"));
  EXPECT_NEAR(table.player.instrument->getPartPan(5), 0.1f, 1e-6);
  {
    // The inner block ends the hold on Ctrl before the solo clicks, which would otherwise act
    // differently.
    HeldKeys ctrl(UControllerFacade::kCtrl);
    table.click(table.value("resetPan"));
  }
  for (int32_t n = 0; n < 16; ++n) EXPECT_NEAR(table.player.instrument->getPartPan(n), 0.5f, 1e-6) << n;

  // Solo: plain toggles, Alt exclusive, Ctrl solos every part not soloed.
  table.click(table.row(G::kPatchSolo, 1));
  EXPECT_TRUE(engine.isSolo(1));
  table.click(table.row(G::kPatchSolo, 3));
  EXPECT_TRUE(engine.isSolo(3));
  {
    HeldKeys alt(UControllerFacade::kAlt);
    table.click(table.row(G::kPatchSolo, 6));
  }
  for (int32_t n = 0; n < 16; ++n) EXPECT_EQ(engine.isSolo(n), n == 6) << n;
  // Only row 6 was clicked, so the switches of rows 1 and 3 must have been turned off along with
  // the engine's solos.
  for (int32_t n = 0; n < 16; ++n) EXPECT_EQ(table.row(G::kPatchSolo, n)->isOn(), n == 6) << n;
  // A plain click on the only soloed row clears it, so the Ctrl case below starts with nothing
  // soloed.
  table.click(table.row(G::kPatchSolo, 6));
  for (int32_t n = 0; n < 16; ++n) EXPECT_FALSE(engine.isSolo(n)) << n;
  // With Ctrl every part but the clicked one ends soloed.
  {
    HeldKeys ctrl(UControllerFacade::kCtrl);
    table.click(table.row(G::kPatchSolo, 9));
  }
  for (int32_t n = 0; n < 16; ++n) EXPECT_EQ(engine.isSolo(n), n != 9) << n;
  EXPECT_TRUE(engine.getPart(9)->isMuted());

  // Velocity curves.
  table.row(G::kVeloCurve, 0)->editValue(1);
  table.row(G::kVeloCurve, 1)->editValue(2);
  // The edited curves are pending until this call, so the tables are read only after it.
  engine.applyPendingCurves();
  // At index 32 the first curve raises the entry to 64, while the second lowers it to 8.
  EXPECT_EQ(engine.velocityCurves[0][32], 64);
  EXPECT_EQ(engine.velocityCurves[1][32], 8);

  // Volume: gain through the value into the channel, and typed in decibels.
  table.row(G::kChannelVolume, 7)->asIValue()->setText("-6");
  // Decibels become gain as 10^(dB / 20), so -6 gives 10^-0.3, about 0.501.
  EXPECT_NEAR(table.player.instrument->getPartVolume(7), std::pow(10.0, -0.3), 1e-4);
}

TEST(VsGlobalEditorControllerTest, FollowsTheCurrentChannelAndShowsTheProgramTip) {
  Table table;
  ASSERT_NE(table.controller, nullptr);
  using G = VsGlobalEditorController;
  ASSERT_TRUE(table.player.loadTone());
  table.player.instrument->setCurrentPart(4);
  for (int32_t n = 0; n < 16; ++n) EXPECT_EQ(table.row(G::kPatchSelect, n)->isOn(), n == 4) << n;
  // A selected row stays selected when clicked again.
  table.click(table.row(G::kPatchSelect, 4));
  // The row was on, so the click sent 0, and the row must refuse to switch off.
  EXPECT_TRUE(table.row(G::kPatchSelect, 4)->isOn());
  // Clicking another row makes its channel current.
  table.click(table.row(G::kPatchSelect, 2));
  EXPECT_EQ(table.player.instrument->getCurrentPart(), 2);
  EXPECT_FALSE(table.row(G::kPatchSelect, 4)->isOn());

  table.player.instrument->setCurrentPart(0);
  table.controller->refreshProgramTip();
  CmStr tip;
  table.editor->findController("tipDisplay")->findValue("tipValue")->toString(tip);
  // Finding the text at position 0 makes this a test of how the tip starts. The rest of the tip is
  // left open.
  EXPECT_EQ(std::string(tip.text()).rfind("Contains 1 Samples\n", 0), 0u) << tip.text();
}

TEST(VsGlobalEditorControllerTest, RowValuesAndPageResetsWriteThrough) {
  Table table;
  ASSERT_NE(table.controller, nullptr);
  using G = VsGlobalEditorController;
  SamplerInstrument& instrument = *table.player.instrument;
  SamplerEngine& engine = table.engine();

  table.row(G::kMidiChannel, 5)->editValue(9);
  // The value counts MIDI channels from 1 and the part from 0, so 9 is stored as 8. Transpose and
  // output below pass through without an offset.
  EXPECT_EQ(engine.getPart(5)->getChannel(), 8);
  table.row(G::kChannelTranspose, 5)->editValue(-12);
  EXPECT_EQ(engine.getPart(5)->getTranspose(), -12);
  table.row(G::kOutput, 5)->editValue(4);
  EXPECT_EQ(instrument.getPartOutputBus(5), 4);
  table.row(G::kPatchMenu, 5)->editValue(20);
  EXPECT_EQ(instrument.getPartProgram(5), 20);

  // Program volume mode shows and writes the program's own volume.
  ProgramNode* program = instrument.programAt(20);
  // Part 5 was given program 20 just above, so this is the node its volume row addresses in
  // program mode.
  ASSERT_NE(program, nullptr);
  program->volume = 0.5f;
  // The volume is set on the node directly, so the row can show 0.5 only if the change of mode
  // makes it read the program.
  table.click(table.value("volumeMode"));
  EXPECT_NEAR(static_cast<VsChannelVolumeValue*>(table.row(G::kChannelVolume, 5))->getGain(), 0.5, 1e-6);
  table.row(G::kChannelVolume, 5)->asIValue()->setText("0");
  // Typed text is in decibels here too, and 0 dB is a gain of 1.
  EXPECT_FLOAT_EQ(program->volume, 1.0f);
  EXPECT_FLOAT_EQ(instrument.getPartVolume(5), 1.0f);
  table.click(table.value("volumeMode"));

  // Ctrl on the range switch resets every range and leaves the switch as it was.
  table.row(G::kChannelHiRange, 5)->editValue(70);
  {
    // Part 5 comes in with program 20, channel 8, transpose -12 and high key 70, so each of the
    // four resets has something to undo.
    HeldKeys ctrl(UControllerFacade::kCtrl);
    table.click(table.value("rangeMode"));
    table.click(table.value("resetProgram"));
    table.click(table.value("resetMidiChannel"));
    table.click(table.value("resetTranspose"));
  }
  EXPECT_FALSE(table.value("rangeMode")->isOn());
  EXPECT_EQ(engine.getPart(5)->getKeyHigh(), 127);
  for (int32_t n = 0; n < 16; ++n) {
    // Reset programs and channels follow the part number and are not all zero: part 5 gets program
    // 5 and channel 5.
    EXPECT_EQ(instrument.getPartProgram(n), n) << n;
    EXPECT_EQ(engine.getPart(n)->getChannel(), n) << n;
    EXPECT_EQ(engine.getPart(n)->getTranspose(), 0) << n;
  }
}

TEST(VsGlobalEditorControllerTest, ThePlayersRowsAndCopies) {
  Table table;
  ASSERT_NE(table.controller, nullptr);
  for (const char* name : {"LoadPatch1", "LoadPatch16", "progCategory1", "progSubCategory16"})
    EXPECT_NE(table.value(name), nullptr) << name;
  EXPECT_EQ(table.value("LoadPatch1")->getTag(), VsPlayerGlobalController::kLoadPatch);
  // Names count from 1 and tags from 0, so number 16 is the first tag plus 15.
  EXPECT_EQ(table.value("progSubCategory16")->getTag(), VsPlayerGlobalController::kProgSubCategory + 15);
  EXPECT_STREQ(table.controller->getClassName(), "VsGlobalEditorController");

  FMessage withoutControl("Switch Mouse Down");
  // The tag is a valid one, so the -1 below can only come from the absent "Control" object.
  withoutControl.setInt("Tag", VsPlayerGlobalController::kLoadPatch);
  EXPECT_EQ(table.controller->handleMessage(withoutControl), -1);
  // The control is declared before the message that refers to it, so it is destroyed after it.
  UView control(URectCoords{0, 0, 10, 10}, "");
  FMessage outside("Switch Mouse Down");
  outside.setInt("Tag", 5);
  outside.setObject("Control", &control, false);
  // With a control present, a tag outside the load rows gives 1, whereas a message of another name
  // gives 0.
  EXPECT_EQ(table.controller->handleMessage(outside), 1);
  FMessage other("Other");
  EXPECT_EQ(table.controller->handleMessage(other), 0);

  // A copy is a plain table with the same values, sharing the program menu.
  CmObject* copy = table.controller->clone();
  auto* plain = dynamic_cast<VsGlobalEditorController*>(copy);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(dynamic_cast<VsPlayerGlobalController*>(copy), nullptr);
  EXPECT_EQ(plain->getProgramMenu(), table.controller->getProgramMenu());
  // Each table needs its own value objects, since a value points back to a single controller. The
  // copy's values must name the copy.
  EXPECT_NE(plain->findValue("PatchName1"), table.value("PatchName1"));
  EXPECT_EQ(plain->findValue("PatchName1")->getController(), plain);
  copy->release();
}

TEST(VsGlobalEditorControllerTest, ProgramMenuTexts) {
  Table table;
  ASSERT_NE(table.controller, nullptr);
  SamplerInstrument& instrument = *table.player.instrument;
  instrument.setIndexedProgramName(6, "Seven");
  instrument.setIndexedProgramName(99, "Hundred");
  // The menu is rebuilt after the renaming so that its items are made from the new names.
  table.controller->rebuildProgramMenu();
  UMenu* menu = table.controller->getProgramMenu();
  ASSERT_EQ(menu->countAll(), 128);

  for (int32_t i = 0; i < 128; ++i) {
    ProgramNode* program = instrument.programAt(i);
    const std::string title = menu->getItem(i)->getItemTitle();
    if (!program) {
      EXPECT_EQ(title, "?") << i;
      continue;
    }
    char expected[80];
    // Numbers are padded to two digits up to 99 and to three from 100, so index 6 gives "07." and
    // index 99 gives "100.".
    std::snprintf(expected, sizeof expected, i + 1 >= 100 ? "%.3d. %s" : "%.2d. %s", i + 1, program->nameText());
    EXPECT_EQ(title, expected) << i;
  }
  // These fixed texts check the format independently of the snprintf call in the loop.
  EXPECT_STREQ(menu->getItem(6)->getItemTitle(), "07. Seven");
  EXPECT_STREQ(menu->getItem(99)->getItemTitle(), "100. Hundred");

  // A slot without a program reads "?" (here: a table without an instrument).
  auto* bare = new VsGlobalEditorController(nullptr);
  // The constructor alone must fill all 128 entries, as no rebuild is called on this table.
  ASSERT_EQ(bare->getProgramMenu()->countAll(), 128);
  EXPECT_STREQ(bare->getProgramMenu()->getItem(0)->getItemTitle(), "?");
  EXPECT_STREQ(bare->getProgramMenu()->getItem(127)->getItemTitle(), "?");
  bare->release();
}

}  // namespace
