// The preset items of the zone's setups and the editor's creators for the store: the trigger and
// modulation items' element forms (defaults, positions, "idx" limits, envelopes written only when
// present), their numbers under a decimal-comma locale, and every item kind of the editor stored
// by the player, saved, and read back and applied by a player in a process of its own.
#include "editor/presets/VsZonePresets.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <string>
#include <vector>

#include "editor/controllers/CPresetController.h"
#include "editor/controllers/VsEffectParamController.h"
#include "editor/controllers/VsEffectsController.h"
#include "editor/controllers/VsOptionsEditorController.h"
#include "engine/effects/EffectRack.h"
#include "engine/effects/EffectSlot.h"
#include "engine/voice/VsMidiTargetList.h"
#include "engine/model/ProgramNode.h"
#include "framework/ui/views/values/UValue.h"
#include "engine/model/VsUserParamSet.h"
#include "engine/model/XFadeEnvelope.h"
#include "plugin/SamplerPlugin.h"
#include "plugin/MidiControllerMap.h"
#include "support/VstPath.h"
#include "support/VstPresetStore.h"
#include "support/VstSystemHelpers.h"
#include "tests/common/OutsideTools.h"
#include "tests/common/TestFolders.h"
#include "tests/editor/PlayerFixture.h"
#include "tests/support/PresetItemText.h"

namespace {

using preset_text::feedOne;
using preset_text::parse;
using preset_text::textOf;

// The store as the plug-in registers it, with the editor's creators.
struct PlayerStore {
  // Registering fills the store's categories and item creators, so loadText below can turn
  // elements into objects. Each PlayerStore has a store of its own and shares nothing with
  // VstPresetStore::shared(), which the round-trip test uses.
  PlayerStore() { SamplerPlugin::registerCategoriesOf(store); }
  bool load(const std::string& text) { return store.loadText(text.c_str(), static_cast<int32_t>(text.size())); }
  template <typename Item>
  Item* item(int32_t category, int32_t index) const {
    // Answers null both for an entry that does not exist and for an item of another class, since
    // dynamic_cast of a null pointer is null. A test that needs to tell the two apart asks the
    // store's entry directly.
    const VstPresetEntry* e = store.entryAt(category, index);
    return e != nullptr ? dynamic_cast<Item*>(e->item) : nullptr;
  }
  VstPresetStore store;
};

// Indices into the store's categories. The loading test ties 1 to the list named "Modulation" and
// 3 to "Zizoruzer", so these have to follow any renumbering in the store.
constexpr int32_t kModulation = 1;
constexpr int32_t kZizoruzer = 3;
constexpr int32_t kQuickControls = 6;
constexpr int32_t kQuickControlCurves = 7;

// ---- The setups every kind is stored with, and their comparison ----

VsZizoruzerPreset makeZizoruzer() {
  // Condition 1 is left at its defaults between two changed ones, so a reader that shifts
  // conditions by one position is noticed. The negative playIf checks that the sign survives the
  // text.
  VsZizoruzerPreset p;
  p.conditions[0] = {122, 36, 38};
  p.conditions[2] = {11, 64, 127};
  p.playIf[1] = 3;
  p.playIf[3] = -2;
  p.bools[1] = 1;
  p.logic = 2;
  return p;
}

VsModulationPreset makeModulation() {
  // The comparison after a round trip is exact, while the file keeps six decimals. The fractions
  // are therefore ones that six decimals hold fully, such as 0.125 written as 0.125000; a value
  // like 1/3 would come back changed.
  VsModulationPreset p;
  p.rows[0] = {4, 0.25f, 7, -0.5f, 21, 0.125f, 0.75f};
  p.rows[11] = {1, 1.5f, 0, 0.0f, 3, -1.0f, 2.0f};
  p.controllers[2] = 74;
  p.controllerCurves[3] = {0.5f, 0.25f, 2};
  p.rowCurves[7] = {2.0f, -0.125f, 5};
  // Passing true makes the envelope when it is not there yet. Indices 4 and 12 are the only ones
  // made, which is what the writing test counts on when it expects exactly two "XFade" elements.
  XFadeEnvelope* e = p.envelope(4, true);
  e->setPoint(1, 30, 50000, true);
  e->setPoint(2, 90, -1, true);
  e->curveIn = 0.25f;
  // Changes nothing but one curve value, so this envelope also shows that default points are
  // written and read back.
  p.envelope(12, true)->curveOut = -0.75f;
  return p;
}

void expectSame(const VsZizoruzerPreset& a, const VsZizoruzerPreset& b) {
  for (int32_t i = 0; i < VsZizoruzerPreset::kConditions; ++i) {
    EXPECT_EQ(a.conditions[i].cond, b.conditions[i].cond) << i;
    EXPECT_EQ(a.conditions[i].min, b.conditions[i].min) << i;
    EXPECT_EQ(a.conditions[i].max, b.conditions[i].max) << i;
  }
  for (int32_t i = 0; i < VsZizoruzerPreset::kPlayIfs; ++i) EXPECT_EQ(a.playIf[i], b.playIf[i]) << i;
  for (int32_t i = 0; i < VsZizoruzerPreset::kBools; ++i) EXPECT_EQ(a.bools[i], b.bools[i]) << i;
  EXPECT_EQ(a.logic, b.logic);
}

void expectSame(const XFadeEnvelope& a, const XFadeEnvelope& b) {
  // Goes over every point slot, not just the first pointCount, so slots beyond the count must
  // survive a copy or a round trip as well.
  for (int32_t k = 0; k < XFadeEnvelope::kMaxPoints; ++k) {
    EXPECT_EQ(a.x[k], b.x[k]) << k;
    EXPECT_EQ(a.y[k], b.y[k]) << k;
  }
  EXPECT_EQ(a.curveIn, b.curveIn);
  EXPECT_EQ(a.curveOut, b.curveOut);
  EXPECT_EQ(a.pointCount, b.pointCount);
}

void expectSame(const VsModulationPreset::Curve& a, const VsModulationPreset::Curve& b) {
  EXPECT_EQ(a.range, b.range);
  EXPECT_EQ(a.offset, b.offset);
  EXPECT_EQ(a.func, b.func);
}

void expectSame(const VsModulationPreset& a, const VsModulationPreset& b) {
  // The trace adds the row number to any failure message, which the seven plain comparisons would
  // otherwise lack.
  for (int32_t i = 0; i < VsModulationPreset::kRows; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(a.rows[i].src, b.rows[i].src);
    EXPECT_EQ(a.rows[i].srcVal, b.rows[i].srcVal);
    EXPECT_EQ(a.rows[i].mod, b.rows[i].mod);
    EXPECT_EQ(a.rows[i].modVal, b.rows[i].modVal);
    EXPECT_EQ(a.rows[i].dst, b.rows[i].dst);
    EXPECT_EQ(a.rows[i].rangeLo, b.rows[i].rangeLo);
    EXPECT_EQ(a.rows[i].rangeHi, b.rows[i].rangeHi);
  }
  for (int32_t i = 0; i < VsModulationPreset::kControllers; ++i) {
    EXPECT_EQ(a.controllers[i], b.controllers[i]) << i;
    expectSame(a.controllerCurves[i], b.controllerCurves[i]);
  }
  for (int32_t i = 0; i < VsModulationPreset::kRowCurves; ++i) expectSame(a.rowCurves[i], b.rowCurves[i]);
  for (int32_t i = 0; i < VsModulationPreset::kEnvelopes; ++i) {
    SCOPED_TRACE(i);
    // Both sides must have the envelope or both must lack it; the assertion stops here before a
    // null one is dereferenced. ASSERT leaves only this helper, so the calling test still runs on
    // after the failure.
    ASSERT_EQ(a.envelope(i) != nullptr, b.envelope(i) != nullptr);
    if (a.envelope(i) != nullptr) expectSame(*a.envelope(i), *b.envelope(i));
  }
}

// ---- VsZizoruzerPreset ----

TEST(VsZizoruzerPreset, WritesTheConditionsThenPlayIfBoolAndLogic) {
  // Pins the exact text of a default item: each condition spans the full 0 to 127, playif0 alone
  // starts at 1, and the three conditions are written even when untouched because the reader
  // places them by position.
  EXPECT_EQ(textOf(VsZizoruzerPreset()),
            "<Condition cond=\"0\" min=\"0\" max=\"127\"/>\n"
            "<Condition cond=\"0\" min=\"0\" max=\"127\"/>\n"
            "<Condition cond=\"0\" min=\"0\" max=\"127\"/>\n"
            "<PlayIf playif0=\"1\" playif1=\"0\" playif2=\"0\" playif3=\"0\"/>\n"
            "<Bool bool0=\"0\" bool1=\"0\" bool2=\"0\"/>\n"
            "<Logic value=\"0\"/>\n");
  // Starts from a default item, so a field that the writer leaves out or the reader skips shows up
  // as a difference from the filled one.
  VsZizoruzerPreset read;
  EXPECT_TRUE(preset_text::feed(read, parse(textOf(makeZizoruzer()))));
  expectSame(read, makeZizoruzer());
}

TEST(VsZizoruzerPreset, ConditionsGoByPositionAndAFourthChangesNothing) {
  VsZizoruzerPreset p;
  // The number passed to feedOne is the element's position among its siblings, and for a
  // "Condition" it picks the slot. The missing "max" leaves that field at its default of 127.
  EXPECT_TRUE(feedOne(p, 0, "Condition", {{"cond", "5"}, {"min", "10"}}));
  EXPECT_TRUE(feedOne(p, 1, "PlayIf", {{"playif0", "4"}, {"playif2", "6"}}));  // any position
  // Position 3 is past the three slots. The element is still answered with true, as a known one,
  // but its values are dropped; only an unknown name such as "Trigger" is answered with false.
  EXPECT_TRUE(feedOne(p, 3, "Condition", {{"cond", "9"}, {"min", "1"}, {"max", "2"}}));
  EXPECT_TRUE(feedOne(p, 7, "Logic", {{"value", "3"}}));
  EXPECT_FALSE(feedOne(p, 2, "Trigger", {{"cond", "9"}}));
  // Slot 0 took cond 5 and min 10 and kept max 127. Slots 1 and 2 stay at their defaults, so the
  // fourth condition was neither moved into the last slot nor wrapped round to the first.
  const VsZizoruzerPreset::Condition want[3] = {{5, 10, 127}, {0, 0, 127}, {0, 0, 127}};
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(p.conditions[i].cond, want[i].cond) << i;
    EXPECT_EQ(p.conditions[i].min, want[i].min) << i;
    EXPECT_EQ(p.conditions[i].max, want[i].max) << i;
  }
  EXPECT_EQ(p.playIf[0], 4);
  EXPECT_EQ(p.playIf[1], 0);  // absent: unchanged
  EXPECT_EQ(p.playIf[2], 6);
  EXPECT_EQ(p.logic, 3);
}

// ---- VsModulationPreset ----

TEST(VsModulationPreset, CurvesAndEnvelopesGoByTheirLimitedIdx) {
  VsModulationPreset p;
  // There are eight row curves, so idx 9 is limited to 7. In the same way 5 becomes 3 among the
  // four controller curves, and -2 becomes 0 for the envelope further down.
  feedOne(p, 0, "ROF", {{"idx", "9"}, {"range", "0.5"}, {"func", "3"}});
  feedOne(p, 1, "ControllerROF", {{"idx", "5"}, {"offset", "0.125"}});
  feedOne(p, 2, "ROF", {{"func", "8"}});  // no idx: curve 0
  feedOne(p, 3, "XFade", {{"idx", "-2"}, {"x1", "40"}, {"y1", "1000"}, {"x2", "80"}});
  // Attributes that were not given keep the curve's defaults, range 1.0, offset 0.5 and func 0.
  // Here range and func were read and 0.5 is the default offset.
  expectSame(p.rowCurves[7], {0.5f, 0.5f, 3});
  expectSame(p.controllerCurves[3], {1.0f, 0.125f, 0});
  expectSame(p.rowCurves[0], {1.0f, 0.5f, 8});
  ASSERT_NE(p.envelope(0), nullptr);
  EXPECT_EQ(p.envelope(0)->pointCount, 4);  // made with the envelope's four default points
  EXPECT_EQ(p.envelope(0)->x[1], 40);
  EXPECT_EQ(p.envelope(0)->y[1], 1000);
  EXPECT_EQ(p.envelope(0)->x[3], 127);
  // Without the second argument envelope() only looks one up. The null answers show that reading
  // one "XFade" made envelope 0 and no other, and that looking does not create.
  for (int32_t i = 1; i < VsModulationPreset::kEnvelopes; ++i) EXPECT_EQ(p.envelope(i), nullptr) << i;
  // A second "XFade" of the same index reads into the same envelope.
  feedOne(p, 4, "XFade", {{"idx", "0"}, {"curveOut", "-0.25"}});
  EXPECT_EQ(p.envelope(0)->x[1], 40);
  EXPECT_EQ(p.envelope(0)->curveOut, -0.25f);
  EXPECT_FALSE(feedOne(p, 5, "Envelope", {{"idx", "1"}}));
}

TEST(VsModulationPreset, RowsGoByPositionSoAnEntryAtTwelveOrLaterIsIgnored) {
  VsModulationPreset p;
  EXPECT_TRUE(feedOne(p, 3, "Entry", {{"src", "4"}, {"srcVal", "0.25"}, {"rangeHi", "0.5"}}));
  EXPECT_TRUE(feedOne(p, 12, "Entry", {{"src", "9"}, {"dst", "9"}}));
  EXPECT_TRUE(feedOne(p, 30, "Entry", {{"src", "9"}}));
  // Unlike an "Entry", a "Controller" is accepted at any position, and its attributes c0 to c3
  // name the slots themselves.
  EXPECT_TRUE(feedOne(p, 14, "Controller", {{"c0", "7"}, {"c3", "11"}}));
  EXPECT_EQ(p.rows[3].src, 4);
  EXPECT_EQ(p.rows[3].srcVal, 0.25f);
  EXPECT_EQ(p.rows[3].rangeLo, 0.0f);
  EXPECT_EQ(p.rows[3].rangeHi, 0.5f);
  // Checks all rows, since an entry at 12 or 30 that was limited to the last row or wrapped round
  // to an earlier one would leave a 9 there.
  for (int32_t i = 0; i < VsModulationPreset::kRows; ++i) {
    EXPECT_EQ(p.rows[i].src, i == 3 ? 4 : 0) << i;
  }
  EXPECT_EQ(p.controllers[0], 7);
  EXPECT_EQ(p.controllers[3], 11);
}

TEST(VsModulationPreset, WritesRowsControllersCurvesAndOnlyTheEnvelopesThatExist) {
  const std::vector<preset_text::ParsedElement> plain = parse(textOf(VsModulationPreset()));
  // Twelve rows, one "Controller", four controller curves and eight row curves make 25 elements.
  // The indices below follow from that: 12 is the controller element, 13 to 16 are "ControllerROF"
  // and 17 to 24 are "ROF", so element 24 has idx 7.
  ASSERT_EQ(plain.size(), 12u + 1u + 4u + 8u);
  // rfind with a start position of 0 can match only at the very beginning, which makes this a test
  // for a prefix. The trailing "<Entry " shows that a second row follows directly.
  EXPECT_EQ(textOf(VsModulationPreset()).rfind("<Entry src=\"0\" srcVal=\"0.000000\" mod=\"0\" modVal=\"0.000000\" "
                                              "dst=\"0\" rangeLo=\"0.000000\" rangeHi=\"1.000000\"/>\n<Entry ",
                                              0),
            0u);
  EXPECT_EQ(plain[12].name, "Controller");
  EXPECT_EQ(plain[13].name, "ControllerROF");
  EXPECT_EQ(plain[13].get("idx"), "0");
  EXPECT_EQ(plain[13].get("range"), "1.000000");
  EXPECT_EQ(plain[13].get("offset"), "0.500000");
  EXPECT_EQ(plain[17].name, "ROF");
  EXPECT_EQ(plain[24].get("idx"), "7");
  for (const auto& e : plain) EXPECT_NE(e.name, "XFade");

  const std::vector<preset_text::ParsedElement> full = parse(textOf(makeModulation()));
  // The envelopes come after the 25 fixed elements, in rising index order, and each carries its
  // own idx because the gaps between them are not written.
  ASSERT_EQ(full.size(), 25u + 2u);
  EXPECT_EQ(full[25].name, "XFade");
  EXPECT_EQ(full[25].names.front(), "idx");
  EXPECT_EQ(full[25].get("idx"), "4");
  EXPECT_EQ(full[26].get("idx"), "12");
  VsModulationPreset read;
  EXPECT_TRUE(preset_text::feed(read, full));
  expectSame(read, makeModulation());
}

TEST(VsModulationPreset, AnItemElementWithoutChildrenKeepsEveryDefault) {
  PlayerStore s;
  // Covers an item element with only white space inside, a self-closing one, and one whose class
  // belongs to another category. That last entry is still kept under its name, but without an
  // item.
  ASSERT_TRUE(s.load("<Varnix_Presets>\n"
                     "\t<PresetList category=\"Modulation\">\n"
                     "\t\t<Preset name=\"Bare\">\n\t\t\t<VsModulationPreset>\n\t\t\t</VsModulationPreset>\n\t\t</Preset>\n"
                     "\t\t<Preset name=\"Other\"><VsZizoruzerPreset/></Preset>\n"
                     "\t</PresetList>\n"
                     "\t<PresetList category=\"Zizoruzer\">\n"
                     "\t\t<Preset name=\"Bare\"><VsZizoruzerPreset/></Preset>\n"
                     "\t</PresetList>\n"
                     "</Varnix_Presets>\n"));
  ASSERT_NE(s.item<VsModulationPreset>(kModulation, 0), nullptr);
  expectSame(*s.item<VsModulationPreset>(kModulation, 0), VsModulationPreset());
  // An item of another category's class is not made.
  EXPECT_EQ(s.store.entryAt(kModulation, 1)->item, nullptr);
  ASSERT_NE(s.item<VsZizoruzerPreset>(kZizoruzer, 0), nullptr);
  expectSame(*s.item<VsZizoruzerPreset>(kZizoruzer, 0), VsZizoruzerPreset());
}

// ---- Every kind through the player's store, a file and a process of its own ----

void fillQuickControls(VsUserParamSet& set) {
  // Defaults come first so that a set built here is fully determined; the child builds the same
  // set again to compare with.
  set.setDefaults();
  // The name and the patch hold characters that XML must escape inside an attribute. The parent
  // looks for the escaped form in the file, the child for the plain form after reading.
  set.setName(1, "A&B");
  set.setPatch(1, "Kit/\"Big\" <Drums>/");
  set.entry(3)->type = 2;
  XFadeEnvelope* curve = set.curve(3, true);
  curve->y[0] = 1000;
  curve->y[1] = 60000;
  curve->curveIn = -0.375f;
}

XFadeEnvelope makeCurve() {
  XFadeEnvelope curve;
  // Point 1 exists only after the two-point setup, so this has to come before setPoint moves its
  // level to 50000.
  curve.setTwoPoints();
  curve.setPoint(1, 127, 50000, true);
  curve.curveIn = 0.625f;
  return curve;
}

// Its presence marks the process as the child, and its value is the settings folder that the
// parent filled.
constexpr const char* kHomeVariable = "VARNIX_PRESETS_CHILD_HOME";

std::string presetFilePath() {
  // The folder object belongs to the caller, so its text is copied out before it is deleted. No
  // folder gives an empty path.
  VstPath* folder = userDataFolder(nullptr, VstPresetStore::kUserFolderName);
  if (folder == nullptr) return {};
  char text[VstPath::kBufferSize] = {};
  folder->getTextOrEmpty(text);
  delete folder;
  std::string path = text;
  // Adds the separator only where it is missing: "/a/b" becomes "/a/b/", while "/a/b/" stays as it
  // is.
  if (!path.empty() && path.back() != '/') path += '/';
  return path + VstPresetStore::kFileName;
}

// The effect stored as a preset: a reverb in the program effects' first slot, its parameters
// set through the parameter values the Effects pane shows.
constexpr const char* kStoredEffect = "Hall Reverb";
constexpr const char* kEffectPresetName = "Big Hall";
constexpr const char* kControllerPresetName = "Volume on two";

// Finds the type number by exact name, because the effect menu is set by number. An unknown name
// gives -1.
int32_t effectType(const char* name) {
  const EffectTypeList& types = EffectTypeList::shared();
  for (int32_t t = 0; t < types.count(); ++t)
    if (std::strcmp(types.nameAt(t), name) == 0) return t;
  return -1;
}

// The pattern must hold exactly one %d, so "fxMenu%d" with 2 gives "fxMenu2". Results of more than
// 31 characters would be cut. Callers use c_str() of the returned temporary only within the same
// full expression.
std::string slotValueName(const char* pattern, int32_t n) {
  char name[32];
  std::snprintf(name, sizeof name, pattern, static_cast<int>(n));
  return name;
}

VsEffectsController* programEffects(editor_fixture::Player& player) {
  if (player.editor == nullptr) return nullptr;
  player.editor->initialize();
  // The cast is unchecked and relies on the class name given in the lookup; change the two
  // together.
  return static_cast<VsEffectsController*>(player.editor->findNamedController("programFx", "VsEffectsController"));
}

// Chooses the reverb into slot `slot` (1-4) and, when `set`, moves each parameter to a value of
// its own; answers the parameters the effect then has.
std::vector<float> chooseReverb(VsEffectsController& programs, int32_t slot, bool set) {
  // The value names count slots from 1, but the controller and the rack count from 0: slot 2 is
  // "fxMenu2" and index 1. The effect is chosen first, because the controller and the slot read
  // next are to be those of the reverb.
  programs.findValue(slotValueName("fxMenu%d", slot).c_str())->editValue(effectType(kStoredEffect));
  VsEffectParamController* parameters = programs.getParamController(slot - 1);
  EffectSlot* effect = programs.getRack() != nullptr ? programs.getRack()->slot(slot - 1) : nullptr;
  // An empty result means failure; callers assert that the list is not empty before they use it.
  if (parameters == nullptr || effect == nullptr) return {};
  std::vector<float> shown;
  for (int32_t p = 0; p < effect->numParameters(); ++p) {
    // The product is taken before the remainder, so values run from 3000 up to at most 31999: 3000
    // for p 0, 7099 for p 1, and 6792 for p 8, where 32792 wraps to 3792. As 4099 and 29000 share
    // no factor, parameters do not get equal values, and a mix-up between two of them is noticed.
    if (set) parameters->findValue(slotValueName("paramValue%d", p + 1).c_str())->editValue(3000 + 4099 * p % 29000);
    // Reads the value back from the effect itself, so the list holds what the effect took and not
    // the number sent to the pane.
    shown.push_back(effect->getParameter(p));
  }
  return shown;
}

// The controller map the controller preset holds: two quick controls moved off the defaults.
void setStoredControllers(MidiControllerMap& map) {
  // Both processes call this, the parent on the shared map and the child on a local one, so
  // starting from the defaults makes the two results comparable.
  map.assignDefaults();
  map.assignController(VsMidiTargetList::kFirstQuickControl + 1, 7);
  map.assignController(VsMidiTargetList::kFirstQuickControl + 5, 74);
}

// The child's part: a player opened on the parent's settings folder finds every preset, and
// each applies to the player's program as it was stored.
void readBackInTheChild(const char* home) {
  // Has to be set before the player is made, so that the player opens on the parent's folder and
  // not on this process's own.
  setenv("VARNIX_HOME", home, 1);
  // The file is read with a decimal comma in force as well, so parsing must take "0.250000" with
  // its point whatever the locale says.
  ASSERT_TRUE(testing_support::useCommaLocale());
  editor_fixture::Player player;
  ASSERT_NE(player.instrument, nullptr);
  VstPresetStore& store = VstPresetStore::shared();
  // A missing name gives null instead of an entry lookup with a negative index, and the casts
  // below pass that null on to the assertions.
  const auto itemOf = [&](int32_t category, const char* name) -> VstPresetItem* {
    const int32_t index = store.findEntry(category, name);
    return index >= 0 ? store.entryAt(category, index)->item : nullptr;
  };
  auto* modulation = dynamic_cast<VsModulationPreset*>(itemOf(kModulation, "Deep"));
  auto* trigger = dynamic_cast<VsZizoruzerPreset*>(itemOf(kZizoruzer, "Key switch"));
  auto* controls = dynamic_cast<VsUserParamSet*>(itemOf(kQuickControls, "Drums"));
  auto* curve = dynamic_cast<XFadeEnvelope*>(itemOf(kQuickControlCurves, "Soft"));
  ASSERT_NE(modulation, nullptr);
  ASSERT_NE(trigger, nullptr);
  ASSERT_NE(controls, nullptr);
  ASSERT_NE(curve, nullptr);
  expectSame(*modulation, makeModulation());
  expectSame(*trigger, makeZizoruzer());

  // Applied as the quick controls apply them: the set into the program's, the curve into a control's.
  ProgramNode* program = player.instrument->getCurrentProgram();
  ASSERT_NE(program, nullptr);
  VsUserParamSet* set = program->getQuickControls(true);
  set->assignFrom(*controls);
  VsUserParamSet want;
  fillQuickControls(want);
  for (int32_t i = 0; i < VsUserParamSet::kCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(set->entry(i)->target, want.entry(i)->target);
    EXPECT_EQ(set->entry(i)->type, want.entry(i)->type);
    EXPECT_STREQ(set->entry(i)->name, want.entry(i)->name);
    EXPECT_STREQ(set->entry(i)->patch, want.entry(i)->patch);
    // The curve is optional for each control, so its presence is compared before either side is
    // dereferenced.
    ASSERT_EQ(set->entry(i)->curve != nullptr, want.entry(i)->curve != nullptr);
    if (want.entry(i)->curve != nullptr) expectSame(*set->entry(i)->curve, *want.entry(i)->curve);
  }
  set->curve(0, true)->copyFrom(*curve);
  expectSame(*set->entry(0)->curve, makeCurve());
  // Compares a mapped value as well as the fields, so the applied curve must also evaluate like
  // the original.
  EXPECT_DOUBLE_EQ(set->entry(0)->curve->map(0.5), makeCurve().map(0.5));

  // The effect preset loads from the effect's preset list into a fresh reverb: its parameters
  // are those of a reverb set as the parent set it.
  VsEffectsController* programs = programEffects(player);
  ASSERT_NE(programs, nullptr);
  // Slot 2 serves as the reference: the same formula sets it as the parent set its reverb. Slot 1
  // stays as it comes and receives the preset.
  const std::vector<float> storedParameters = chooseReverb(*programs, 2, true);
  const std::vector<float> fresh = chooseReverb(*programs, 1, false);
  ASSERT_FALSE(storedParameters.empty());
  // If the two were equal, the comparison after loading would pass even when the load did nothing.
  ASSERT_NE(fresh, storedParameters) << "a reverb as it comes differs from the stored one";
  // The index counts within this effect's own preset list, which is also what the "presetList"
  // value takes. Editing that value is what loads the preset.
  const int32_t index = VsEffectPresetSource(kStoredEffect).find(kEffectPresetName);
  ASSERT_GE(index, 0);
  VsEffectParamController* parameters = programs->getParamController(0);
  ASSERT_NE(parameters, nullptr);
  parameters->getPresetList()->findValue("presetList")->editValue(index);
  EffectSlot* effect = programs->getRack()->slot(0);
  for (int32_t p = 0; p < static_cast<int32_t>(storedParameters.size()); ++p) {
    // The file holds six decimals of each parameter.
    EXPECT_NEAR(effect->getParameter(p), storedParameters[static_cast<size_t>(p)], 1e-6) << p;
    EXPECT_NEAR(parameters->findValue(slotValueName("paramValue%d", p + 1).c_str())->getNormalized(), storedParameters[static_cast<size_t>(p)], 1e-4)
        << "the pane shows the loaded value " << p;
  }

  // The controller preset loads into the plug-in's map from the MIDI pane's preset list.
  MidiControllerMap& map = MidiControllerMap::shared();
  // Puts the shared map on its defaults first, so that the moved controllers found below can only
  // have come from the loaded preset.
  map.assignDefaults();
  auto* options = player.editor->findNamedController("options", "VsOptionsEditorController");
  ASSERT_NE(options, nullptr);
  FControllerInterface* controllerPresets = options->findController("presets");
  ASSERT_NE(controllerPresets, nullptr);
  const int32_t mapIndex = store.findEntry(VsOptionsEditorController::kMidiControllerCategory, kControllerPresetName);
  ASSERT_GE(mapIndex, 0);
  controllerPresets->findValue("presetList")->editValue(mapIndex);
  // The expected map is a local object; filling the shared one here would overwrite the very
  // result under test.
  MidiControllerMap stored;
  setStoredControllers(stored);
  // All eight quick controls are compared, the two that were moved and the six that must keep
  // their defaults.
  for (int32_t target = VsMidiTargetList::kFirstQuickControl; target < VsMidiTargetList::kFirstQuickControl + 8; ++target)
    EXPECT_EQ(map.findController(target), stored.findController(target)) << target;
  map.assignDefaults();
  std::setlocale(LC_NUMERIC, "C");
}

TEST(EditorPresetItems, EveryKindRoundTripsThroughTheSavedFileIntoAFreshProcess) {
  // The same test runs in both processes. The child returns here, before it makes a folder or
  // starts a process, so it does not start another child in turn.
  if (const char* home = std::getenv(kHomeVariable)) {
    readBackInTheChild(home);
    return;
  }
  // A settings folder of the test's own, so no other test's player reads these presets.
  const std::string saved = std::getenv("VARNIX_HOME") != nullptr ? std::getenv("VARNIX_HOME") : "";
  const std::string home = testing_support::makeTempFolder("presets-home");
  // The old value was copied into a string above, because setenv may invalidate the pointer that
  // getenv gave. The new folder must be in force before the first player is made.
  setenv("VARNIX_HOME", home.c_str(), 1);
  {
    // The inner scope ends this player before the file is read below, since it is the closing that
    // writes the file.
    editor_fixture::Player player;
    ASSERT_NE(player.instrument, nullptr);
    VstPresetStore& store = VstPresetStore::shared();
    // The shared store must start empty in every category used here; an entry left by another
    // player could otherwise satisfy the lookups by name.
    for (int32_t category : {kModulation, kZizoruzer, kQuickControls, kQuickControlCurves, EffectTypeList::kPresetRow,
                             VsOptionsEditorController::kMidiControllerCategory})
      ASSERT_EQ(store.entryCount(category), 0) << category;
    auto* controls = new VsUserParamSet();
    fillQuickControls(*controls);
    ASSERT_NE(store.addEntry(kModulation, "Deep", new VsModulationPreset(makeModulation())), nullptr);
    ASSERT_NE(store.addEntry(kZizoruzer, "Key switch", new VsZizoruzerPreset(makeZizoruzer())), nullptr);
    ASSERT_NE(store.addEntry(kQuickControls, "Drums", controls), nullptr);
    ASSERT_NE(store.addEntry(kQuickControlCurves, "Soft", new XFadeEnvelope(makeCurve())), nullptr);
    // The effect and the controller map are stored as a user stores them: a name typed into the
    // pane's preset list, then "Store".
    VsEffectsController* programs = programEffects(player);
    ASSERT_NE(programs, nullptr);
    // Moves the parameters away from their defaults before storing, in slot 1, whose controller at
    // index 0 owns the preset list used next.
    ASSERT_FALSE(chooseReverb(*programs, 1, true).empty());
    CPresetController* effectPresets = programs->getParamController(0)->getPresetList();
    effectPresets->findValue("presetName")->editText(kEffectPresetName);
    effectPresets->findValue("addPreset")->editValue(1);
    ASSERT_GE(VsEffectPresetSource(kStoredEffect).find(kEffectPresetName), 0);
    auto* options = player.editor->findNamedController("options", "VsOptionsEditorController");
    ASSERT_NE(options, nullptr);
    FControllerInterface* controllerPresets = options->findController("presets");
    ASSERT_NE(controllerPresets, nullptr);
    // The preset takes its content from the shared map, so the map is filled before "addPreset" is
    // triggered.
    setStoredControllers(MidiControllerMap::shared());
    controllerPresets->findValue("presetName")->editText(kControllerPresetName);
    controllerPresets->findValue("addPreset")->editValue(1);
    ASSERT_GE(store.findEntry(VsOptionsEditorController::kMidiControllerCategory, kControllerPresetName), 0);
    // Resetting after the store leaves the defaults to later tests in this process. It also means
    // the preset must hold its own copy of the assignments for the child to find them.
    MidiControllerMap::shared().assignDefaults();
    // The last player's close saves the file, here with a decimal comma in force.
    ASSERT_TRUE(testing_support::useCommaLocale());
  }
  // Comes after the closing brace on purpose: the player's destructor has to save while the comma
  // locale still holds.
  std::setlocale(LC_NUMERIC, "C");
  const std::string file = testing_support::readFile(presetFilePath());
  for (const char* category : {"Modulation", "Zizoruzer", "Effects", "MidiController", "QuickControls", "QuickControlCurves"})
    EXPECT_NE(file.find(std::string("<PresetList category=\"") + category + "\">"), std::string::npos) << category;
  EXPECT_NE(file.find("name=\"A&amp;B\""), std::string::npos);
  EXPECT_NE(file.find("patch=\"Kit/&quot;Big&quot; &lt;Drums&gt;/\""), std::string::npos);
  // This is the srcVal of row 0 from makeModulation, 0.25 written with six decimals and a point.
  // The next check makes sure that the comma form appears nowhere in the file.
  EXPECT_NE(file.find("srcVal=\"0.250000\""), std::string::npos);
  EXPECT_EQ(file.find("0,250000"), std::string::npos);
  // The child needs the saved file, so it runs after the player has closed. An exit code of 0
  // means that every check in the other process passed.
  EXPECT_EQ(testing_support::runTestInChild({{kHomeVariable, home}}), 0);
  setenv("VARNIX_HOME", saved.c_str(), 1);
}

}  // namespace
