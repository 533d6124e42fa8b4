// The quick controls on the real player and editor: assigning targets from the shared menu, the
// three kinds of values behind the knobs (a zone parameter with host automation, a program-effect
// value through the curve or unchanged as a switch, a zone MIDI controller polled on the idle
// tick), the response curve both ways, rebinding on a program change, the bypass, the presets;
// the edit dialog's sub-program menu, mode, curve and curve presets, and the dialog as drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "editor/VarnixPlayerEditor.h"
#include "editor/controllers/CPresetController.h"
#include "editor/controllers/ParamEditController.h"
#include "editor/controllers/VsEffectsController.h"
#include "editor/controllers/VsQuickControlValues.h"
#include "editor/controllers/VsQuickControlsEditor.h"
#include "editor/views/XFadeEditorView.h"
#include "engine/effects/EffectRack.h"
#include "engine/effects/EffectSlot.h"
#include "engine/model/ProgramNode.h"
#include "engine/model/VsUserParamSet.h"
#include "engine/model/XFadeEnvelope.h"
#include "engine/model/Zone.h"
#include "framework/app/UMenu.h"
#include "framework/core/FMessage.h"
#include "framework/runtime/FDependencies.h"
#include "framework/ui/views/tree/UView.h"
#include "framework/ui/views/values/UValueProxy.h"
#include "framework/ui/windows/UWindow.h"
#include "plugin/InstrumentEditorInterface.h"
#include "plugin/MidiControllerMap.h"
#include "support/VstPresetStore.h"
#include "tests/editor/DialogFixture.h"
#include "tests/editor/PlayerFixture.h"
#include "tests/platform/ui/DrawingFixture.h"

namespace quick_controls_test {
namespace {

using dialog_fixture::OpeningPresenter;

// Fills the single %d of the pattern with n. snprintf cuts anything past 39 characters, so a
// longer name would be looked up in shortened form.
std::string numbered(const char* pattern, int32_t n) {
  char name[40];
  std::snprintf(name, sizeof name, pattern, static_cast<int>(n));
  return name;
}

// Searches the shared list by exact name, because an effect's type is its position there. An
// unknown name gives -1, which a caller has to catch before or after selecting the effect.
int32_t effectType(const char* name) {
  const EffectTypeList& types = EffectTypeList::shared();
  for (int32_t t = 0; t < types.count(); ++t)
    if (std::strcmp(types.nameAt(t), name) == 0) return t;
  return -1;
}

// The change codes a value's dependents hear.
class Heard : public CmObject {
 public:
  // Appends codes in the order they arrive and ignores the sender, so one listener should be
  // attached to one value. Clearing codes starts a new phase of listening.
  void update(CmObject*, int32_t code) override { codes.push_back(code); }
  std::vector<int32_t> codes;
};

// The player with its editor set up as at its first open, the generated tone in the current
// program, and its quick controls.
struct QuickPage {
  // Runs in the order the page depends on: the sample is loaded first so that a current zone
  // exists, then the editor is initialized, and the controls are bound last. A step that fails
  // leaves its member null or false instead of stopping the test, which is why each test asserts
  // ready() before touching anything else.
  QuickPage() {
    editor = player.editor;
    if (!editor) return;
    const std::string path = std::string(VARNIX_RESOURCE_FOLDER) + "/varnix-tone.wav";
    // The vendor call answers 1 when the sample was loaded. The cast is there because the
    // dispatcher takes a plain char pointer, for a path that is const here.
    loaded = player.host.dispatch(player.effect, effVendorSpecific, vstFourCC('q', 'k', 'R', 'b'), vstFourCC('L', 'o', 'a', 'd'),
                                  const_cast<char*>(path.c_str())) == 1;
    editor->initialize();
    quick = editor->getQuickControls();
    programFx = static_cast<VsEffectsController*>(editor->findNamedController("programFx", "VsEffectsController"));
    if (quick) quick->rebindAll();
  }
  bool ready() const { return loaded && quick && programFx; }

  // Controls count from 1, as the skin's names do.
  UValue* value(const char* pattern, int32_t c) { return quick->findValue(numbered(pattern, c).c_str()); }
  // Takes the same way as a pick in the menu: the select value holds the target's id itself, so
  // choose(2, 355) writes 355 to select2.
  void choose(int32_t c, int32_t target) { value("select%d", c)->editValue(target); }
  std::string text(const char* pattern, int32_t c) {
    CmStr shown;
    value(pattern, c)->toString(shown);
    return shown.text();
  }
  // Looked up anew on each call, since the current program follows the current part. A pointer
  // kept across a part change would still name the old program.
  ProgramNode* top() const { return player.instrument->getCurrentProgram()->getTopProgram(); }
  // Turns the page's count from 1 into the set's index from 0: entry(4) is element 3. Curves in
  // the same set are indexed from 0 as well.
  VsUserParam& entry(int32_t c) { return *top()->getQuickControls(true)->entry(c - 1); }
  Zone* zone() const { return player.instrument->currentZone(); }
  // The host's automation reports of a full parameter index.
  int32_t automated(int32_t index) const {
    // Each comparison adds 0 or 1. The list covers the player's whole recorded history, so a test
    // takes the count before its action and compares afterwards.
    int32_t n = 0;
    for (const FakeHost::Call& call : player.host.calls) n += call.opcode == audioMasterAutomate && call.index == index;
    return n;
  }
  // Hands the value an idle tick directly, so a test decides when polling happens and needs no
  // running timer.
  void idle(UValue* value) {
    FMessage message("Idle");
    value->handleMessage(message);
  }

  // Declared first and so destroyed last. The raw pointers below refer to objects reached through
  // the player's editor and own nothing.
  editor_fixture::Player player;
  VarnixPlayerEditor* editor = nullptr;
  VsQuickControlsEditor* quick = nullptr;
  VsEffectsController* programFx = nullptr;
  bool loaded = false;
};

// ---- Targets and names -----------------------------------------------------------------------------

TEST(VsQuickControlsEditor, TheDefaultsBindZoneValuesAndNotAssignedClearsTheControl) {
  QuickPage page;
  ASSERT_TRUE(page.ready());
  // The program's default set: control 1 on "Cutoff".
  EXPECT_EQ(page.text("target%d", 1), "Cutoff");
  EXPECT_EQ(page.value("select%d", 1)->getValue(), 7);
  auto* cutoff = dynamic_cast<VsUserParamValue*>(page.quick->getControlValue(0));
  ASSERT_NE(cutoff, nullptr);
  EXPECT_TRUE(cutoff->isEnabled());
  // The knob's own value is an alias that stays the same object while its target is swapped. Views
  // can therefore hold on to param1 across every rebinding checked here.
  auto* alias = dynamic_cast<UAliasValue*>(page.value("param%d", 1));
  ASSERT_NE(alias, nullptr);
  EXPECT_EQ(alias->getTarget(), cutoff);

  {
    // A copy binds values of its own to the same set.
    CmRef<CmObject> copied(page.quick->clone());
    auto* copy = dynamic_cast<VsQuickControlsEditor*>(copied.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->findValue("select1")->getValue(), 7);
    // Same class but another object: the copy must not share the value that the first editor binds
    // and unbinds.
    EXPECT_NE(copy->getControlValue(0), cutoff);
    EXPECT_STREQ(copy->getControlValue(0)->getClassName(), "VsUserParamValue");
  }

  page.choose(1, VsQuickControlsEditor::kNotAssignedItem);
  // An entry without a target holds -1. The name is emptied with it, unlike an emptied name on an
  // assigned control, which falls back to the target's name.
  EXPECT_EQ(page.entry(1).target, -1);
  EXPECT_STREQ(page.entry(1).name, "");
  EXPECT_EQ(page.text("target%d", 1), "");
  EXPECT_EQ(page.quick->getControlValue(0), nullptr);
  EXPECT_EQ(alias->getTarget(), nullptr) << "the knob is unbound";
  EXPECT_FALSE(page.value("edit%d", 1)->isEnabled());
  EXPECT_FALSE(page.value("target%d", 1)->isEnabled());
}

TEST(VsQuickControlsEditor, EachTargetRangeGetsItsKindOfValueAndItsName) {
  QuickPage page;
  ASSERT_TRUE(page.ready());
  // All rows go through control 2 without clearing it in between, so each one also checks the
  // change from the previous kind of value to the next, for example from a controller to a zone
  // parameter and then to an effect proxy.
  const struct {
    int32_t target;
    const char* name;
    const char* kind;
  } cases[] = {
      {414, "Midi Contr. 2", "VsModControllerValue"},
      {1, "Pan", "VsUserParamValue"},
      {355, "1:FX Param1", "VsCurveParamProxy"},
      {405, "FX SendLevel2", "VsCurveParamProxy"},
      {409, "2:FX Active", "VsCurveParamProxy"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    page.choose(2, c.target);
    EXPECT_EQ(page.entry(2).target, c.target);
    EXPECT_EQ(page.text("target%d", 2), c.name);
    EXPECT_STREQ(page.entry(2).name, c.name);
    ASSERT_NE(page.quick->getControlValue(1), nullptr);
    EXPECT_STREQ(page.quick->getControlValue(1)->getClassName(), c.kind);
  }
  // A name of the user's stays; an emptied one takes the target's again.
  page.value("target%d", 2)->editText("Wobble");
  EXPECT_STREQ(page.entry(2).name, "Wobble");
  page.value("target%d", 2)->editText("");
  EXPECT_STREQ(page.entry(2).name, "2:FX Active");
  EXPECT_EQ(page.text("target%d", 2), "2:FX Active");
}

TEST(VsQuickControlsEditor, TheSharedMenuComesFromTheParameterStructureAndNamesTheEffectsBeforeItOpens) {
  QuickPage page;
  ASSERT_TRUE(page.ready());
  UMenu* menu = VsQuickControlsEditor::sharedTargetMenu();
  ASSERT_NE(menu, nullptr);
  ASSERT_GT(menu->countItems(), 3);
  EXPECT_STREQ(menu->getItem(0)->getItemTitle(), "Not assigned");
  EXPECT_EQ(menu->getItem(0)->getTag(), VsQuickControlsEditor::kNotAssignedItem);
  EXPECT_TRUE(menu->getItem(1)->isSeparator());
  for (int32_t id : {0, 7, 236, 355, 402, 407, 411, 413, 416}) EXPECT_NE(menu->findItem(id), nullptr) << id;
  // An id in the gap between the effect parameters, tried up to 402, and the send levels, which
  // start at 404. It must not be offered.
  EXPECT_EQ(menu->findItem(403), nullptr);
  // Having a parent item shows that the cutoff sits inside a sub-menu and not on the top level.
  EXPECT_NE(menu->findItem(7)->getItemParent(), nullptr);
  // One menu for every instrument's editor; the last one lets it go.
  const int32_t users = VsQuickControlsEditor::targetMenuUsers();
  {
    QuickPage second;
    ASSERT_TRUE(second.ready());
    EXPECT_EQ(VsQuickControlsEditor::sharedTargetMenu(), menu);
    EXPECT_EQ(VsQuickControlsEditor::targetMenuUsers(), users + 1);
  }
  EXPECT_EQ(VsQuickControlsEditor::targetMenuUsers(), users);

  // A chorus in the program effects' first slot names its parameters in the menu once a target
  // menu is about to open.
  const int32_t chorus = effectType("Chorus");
  ASSERT_GE(chorus, 0);
  page.programFx->findValue("fxMenu1")->editValue(chorus);
  auto* select = dynamic_cast<UMenuValue*>(page.value("select%d", 3));
  ASSERT_NE(select, nullptr);
  // Stands for the moment before the menu opens. The titles belong to the shared menu, so they are
  // refreshed from this page's effects here and not when the effect is chosen.
  select->updateRange();
  const std::string first = menu->findItem(355)->getItemTitle();
  // With a start position of 0, rfind can match at the very beginning only, so this is a prefix
  // test. The parameter's own name follows the dash and is left open.
  EXPECT_EQ(first.rfind("1:Chorus-", 0), 0u) << first;
  EXPECT_EQ(std::string(menu->findItem(408)->getItemTitle()), "1:Chorus Active");
}

// What a level of the target menu holds: sub-menu titles, item titles and each id's count.
struct TargetMenuWalk {
  // Goes down depth first. The headings are local to one call, so a title may occur again under
  // another parent but not twice on the same level, while the ids and titles gather over the whole
  // tree.
  void walk(UMenu& menu, const std::string& path) {
    std::vector<std::string> headings;
    for (int32_t i = 0; i < menu.countItems(); ++i) {
      UMenuItem* item = menu.getItem(i);
      if (!item || item->isSeparator()) continue;
      const std::string title = item->getItemTitle();
      if (UMenu* sub = item->getSubMenu()) {
        if (std::find(headings.begin(), headings.end(), title) != headings.end()) repeated.push_back(path + title);
        headings.push_back(title);
        // Counts direct entries, so a sub-menu with none is reported along with a sub-menu of one.
        if (sub->countItems() < 2) lonely.push_back(path + title);
        walk(*sub, path + title + "/");
        continue;
      }
      titles.push_back(title);
      // Reached by plain items only, since a sub-menu's branch has already continued. An id seen
      // for the first time starts at 0 and becomes 1.
      ++ids[item->getTag()];
    }
  }
  std::vector<std::string> repeated;
  std::vector<std::string> lonely;
  std::vector<std::string> titles;
  std::map<int32_t, int32_t> ids;
};

TEST(VsQuickControlsEditor, TheTargetMenuHasEachHeadingOnceAndEveryNamedZoneParameterOnce) {
  QuickPage page;
  ASSERT_TRUE(page.ready());
  UMenu* menu = VsQuickControlsEditor::sharedTargetMenu();
  ASSERT_NE(menu, nullptr);
  TargetMenuWalk seen;
  seen.walk(*menu, "");
  // The streamed text is evaluated only when the check fails, so front() is not called on an empty
  // vector.
  EXPECT_TRUE(seen.repeated.empty()) << "repeated heading " << seen.repeated.front();
  EXPECT_TRUE(seen.lonely.empty()) << "a sub-menu of one: " << seen.lonely.front();
  EXPECT_EQ(std::count(seen.titles.begin(), seen.titles.end(), "not Used"), 0);
  for (int32_t id = 0; id < Zone::kParameterCount; ++id) {
    char name[Zone::kParameterTextSize] = {};
    Zone::getParameterName(id, name);
    // A parameter counts as named unless its name is empty or the placeholder text. Named ones
    // must occur once and the rest not at all; looking up an absent id in the map yields 0.
    const bool named = name[0] != '\0' && std::strcmp(name, "not Used") != 0;
    EXPECT_EQ(seen.ids[id], named ? 1 : 0) << id << " " << name;
  }
}

// ---- The values behind the knobs ---------------------------------------------------------------

TEST(VsQuickControlsEditor, TypingFiftyIntoAFullRangeZoneKnobSetsHalfAndTheHostSeesTheAutomation) {
  QuickPage page;
  ASSERT_TRUE(page.ready());
  // A zone parameter without a parser of its own, whose proxy has the full range of steps and
  // whose zone value takes any fraction.
  int32_t target = -1;
  // Takes the first parameter that passes all the probes, so the test does not depend on a fixed
  // id. If none passes, target stays -1 and the assertion below stops the test.
  for (int32_t t = 0; t < Zone::kHostParameterCount && target < 0; ++t) {
    float parsed = 0.0f;
    VstSamplerParameter proxy(page.player.instrument, t + 128);
    // Skips parameters with a coarser proxy, where 0.5 could be rounded, and those whose own
    // parser accepts "50", because they would read it in their own unit and not as percent.
    if (proxy.getMax() != 32768 || Zone::parseParameterText(t, "50", &parsed)) continue;
    // Probes with 0.3 and then puts the old value back. A zone field that rounds to steps reads
    // back something else and is passed over.
    const float kept = page.zone()->getParameter(t);
    page.zone()->setParameter(t, 0.3f);
    if (std::fabs(page.zone()->getParameter(t) - 0.3f) < 1e-5f) target = t;
    page.zone()->setParameter(t, kept);
  }
  ASSERT_GE(target, 0);
  page.choose(1, target);
  // Host indices reserve the first 128 and then give each part a block of 237. Target 7 is index
  // 135 on part 0 and 372 on part 1.
  const int32_t index = 128 + 237 * page.player.instrument->getCurrentPart() + target;
  const int32_t before = page.automated(index);
  page.value("param%d", 1)->editText("50");
  EXPECT_NEAR(page.zone()->getParameter(target), 0.5f, 1e-4f) << "target " << target;
  EXPECT_NEAR(page.value("param%d", 1)->getNormalized(), 0.5f, 1e-4f);
  // Asks for more reports than before, not for exactly one, since one edit may report more than
  // once.
  EXPECT_GT(page.automated(index), before);

  // Turned as a knob: the gesture is the host's, on the current part's parameter.
  const int32_t begins = page.player.host.countOf(audioMasterBeginEdit);
  UValue* knob = page.value("param%d", 1);
  // The begin and end calls bracket the change, so the host sees one gesture. The end must carry
  // the same full index as the automation.
  knob->beginEdit();
  knob->setNormalizedEx(0.25f, true);
  knob->endEdit();
  EXPECT_EQ(page.player.host.countOf(audioMasterBeginEdit), begins + 1);
  ASSERT_NE(page.player.host.lastOf(audioMasterEndEdit), nullptr);
  EXPECT_EQ(page.player.host.lastOf(audioMasterEndEdit)->index, index);
  EXPECT_NEAR(page.zone()->getParameter(target), 0.25f, 1e-4f);
}

TEST(VsQuickControlsEditor, AZoneControlIsEnabledWithAZoneAndStrictlyOnlyWhereTheZonesFlagsLetItAct) {
  QuickPage page;
  ASSERT_TRUE(page.ready());
  UValue* cutoff = page.quick->getControlValue(0);  // target 7
  UValue* attack = page.quick->getControlValue(3);  // target 154
  ASSERT_TRUE(cutoff && attack);
  const uint32_t flags = page.zone()->zoneFlags;
  // Without strict enabling the flags are ignored, as the first row shows with both kinds set.
  // With it, 0x4 or 0x40 switches the cutoff off and leaves the attack on, and 0x80 does the
  // reverse.
  const struct {
    uint32_t options;
    uint32_t zoneFlags;
    bool cutoff;
    bool attack;
  } cases[] = {
      {0, 0x4 | 0x80, true, true},
      {VsQuickControlsEditor::kStrictEnabling, 0, true, true},
      {VsQuickControlsEditor::kStrictEnabling, 0x4, false, true},
      {VsQuickControlsEditor::kStrictEnabling, 0x40, false, true},
      {VsQuickControlsEditor::kStrictEnabling, 0x80, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zoneFlags);
    // Replaces just the three bits under test and keeps the zone's other flags. Flags of 0x45 with
    // a row of 0x80 become 0x01 and then 0x81.
    page.zone()->zoneFlags = (flags & ~0xC4u) | c.zoneFlags;
    page.quick->setOptions(c.options);
    // Sent after both the flags and the options are set, so the enabling is worked out from the
    // new pair. The two value pointers are kept through the loop, which relies on this notice not
    // rebinding the controls.
    page.editor->instrumentChanged(InstrumentEditorInterface::kCurrentZoneChanged);
    EXPECT_EQ(cutoff->isEnabled(), c.cutoff);
    EXPECT_EQ(attack->isEnabled(), c.attack);
  }
  // Flags and options go back first, so that the disabled state checked below can come from the
  // empty sub-program alone.
  page.zone()->zoneFlags = flags;
  page.quick->setOptions(0);
  // A sub-program without zones leaves its controls nothing to move.
  ProgramNode* empty = page.top()->createChild();
  ASSERT_NE(empty, nullptr);
  // The node is written straight into the entry, past the page's own values, so the enabling has
  // to be updated by hand. Null afterwards means the whole program again.
  page.entry(1).patchNode = empty;
  page.quick->updateEnabling();
  EXPECT_FALSE(cutoff->isEnabled());
  page.entry(1).patchNode = nullptr;
}

TEST(VsQuickControlsEditor, AProgramEffectKnobGoesThroughTheCurveAndASwitchPassesItsValueUnchanged) {
  QuickPage page;
  ASSERT_TRUE(page.ready());
  const int32_t chorus = effectType("Chorus");
  ASSERT_GE(chorus, 0);
  page.programFx->findValue("fxMenu1")->editValue(chorus);
  page.choose(4, 355);
  // Curve 3 belongs to control 4, as curves count from 0.
  XFadeEnvelope* curve = page.top()->getQuickControls(true)->curve(3, true);
  ASSERT_NE(curve, nullptr);
  curve->curveIn = 0.5f;  // t^3
  UValue* effect = page.programFx->findValue("fxSlot1Param1");
  ASSERT_NE(effect, nullptr);
  // The knob at 0.6 reaches the effect as 0.6 cubed, which is 0.216. As a switch the same 0.6
  // arrives unchanged although the bent curve is still in place.
  const struct {
    int32_t type;  // 0 knob, 1 switch
    float expected;
  } cases[] = {{0, 0.6f * 0.6f * 0.6f}, {1, 0.6f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    page.value("paramType%d", 4)->editValue(c.type);
    // The low byte stores the menu's value plus one, so knob is 1 and switch is 2. The mask drops
    // the mode kept in the higher byte.
    EXPECT_EQ(page.entry(4).type & 0xFF, c.type == 1 ? 2 : 1);
    page.value("param%d", 4)->setNormalizedEx(0.6f, true);
    EXPECT_NEAR(effect->getNormalized(), c.expected, 2e-3f);
    EXPECT_NEAR(page.value("param%d", 4)->getNormalized(), 0.6f, 2e-3f);
  }
  // The effect's value moved elsewhere: the knob follows through the curve.
  page.value("paramType%d", 4)->editValue(0);
  effect->setNormalizedEx(0.125f, true);
  EXPECT_NEAR(page.value("param%d", 4)->getNormalized(), 0.5f, 2e-3f);
}

// A MIDI controller on a program-effect control moves the target in the rack at the next block;
// the knob and the program effects' value show it from the following idle tick.
TEST(VsQuickControlsEditor, AControllerMovesAProgramEffectTargetAndTheKnobFollowsAtTheIdleTick) {
  QuickPage page;
  ASSERT_TRUE(page.ready());
  // The map is shared by the whole process, so the defaults are assigned here and not assumed from
  // whatever ran earlier.
  MidiControllerMap::shared().assignDefaults();  // controller 16 drives quick control 1
  page.programFx->findValue("fxMenu1")->editValue(effectType("Chorus"));
  EffectSlot* chorus = page.top()->getEffectRack(false, true)->slot(0);
  ASSERT_NE(chorus, nullptr);
  ASSERT_TRUE(chorus->isActive());
  const auto cubed = [](double t) { return t * t * t; };
  // Controller 64 is 0.504 on the knob and 0.128 once cubed. Controller 96 gives 0.432 in the
  // rack, the page rounds that to 0.43, and the knob shows the cube root of the rounded figure,
  // 0.755 in place of 0.756. The rows leave their results in the rack, where the checks after the
  // loop read them.
  const struct {
    int32_t target;
    const char* effectValue;
    uint8_t controller;
    double knob;    // the controller's value, as the curve inverted gives it back
    double effect;  // the program effects' value, normalised
  } cases[] = {
      {355 + 1, "fxSlot1Param2", 64, 64.0 / 127.0, cubed(64.0 / 127.0)},
      // The page's send level is whole percent.
      {404, "sendLevel1", 96, std::cbrt(0.43), 0.43},
      {408, "fxActive1", 0, 0.0, 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    // All rows use control 1 because that is the one controller 16 drives.
    page.choose(1, c.target);
    page.top()->getQuickControls(true)->curve(0, true)->curveIn = 0.5f;  // t^3
    auto* knob = dynamic_cast<VsCurveParamProxy*>(page.quick->getControlValue(0));
    ASSERT_NE(knob, nullptr);
    UValue* effect = page.programFx->findValue(c.effectValue);
    const float before = page.value("param%d", 1)->getNormalized();
    // 0xB0 is a control change on the first MIDI channel, followed by the controller number and
    // its value. It takes effect when the block is processed.
    page.player.host.sendMidi(page.player.effect, {{0, 0xB0, 16, c.controller}});
    page.player.host.processBlock(page.player.effect, 256);
    EXPECT_FLOAT_EQ(page.value("param%d", 1)->getNormalized(), before) << "nothing is read before the tick";
    // The tick goes to the bound proxy, which does the polling, and not to the alias the knob
    // reads.
    page.idle(knob);
    EXPECT_NEAR(page.value("param%d", 1)->getNormalized(), c.knob, 5e-3);
    EXPECT_NEAR(effect->getNormalized(), c.effect, 5e-3);
  }
  // The last row sent 0 to the slot's active target, which turned the chorus off, yet the
  // parameter set by the first row is still there.
  EXPECT_FALSE(chorus->isActive());
  EXPECT_NEAR(chorus->getParameter(1), cubed(64.0 / 127.0), 2e-3);
  // The rack keeps the unrounded level, 0.432, unlike the page's whole percent.
  EXPECT_NEAR(page.top()->getEffectRack(false, true)->sendLevelAt(0), cubed(96.0 / 127.0), 2e-3);
}

TEST(VsQuickControlsEditor, AMidiControllerControlFollowsTheControllerAtTheIdleTickThroughTheCurve) {
  QuickPage page;
  ASSERT_TRUE(page.ready());
  page.choose(5, 414);  // the zone's second controller, number 10 unless the zone says otherwise
  auto* midi = dynamic_cast<VsModControllerValue*>(page.quick->getControlValue(4));
  ASSERT_NE(midi, nullptr);
  // Read from the zone, so the message reaches the right controller even when the zone does not
  // use the usual number.
  const int32_t number = page.zone()->controller[1];
  page.player.host.sendMidi(page.player.effect, {{0, 0xB0, static_cast<uint8_t>(number), 127}});
  page.player.host.processBlock(page.player.effect, 256);
  // Minus one means that no controller value has been read yet; 0 could not say so, as it is a
  // valid controller value.
  EXPECT_EQ(midi->lastSeen(), -1) << "nothing is read before the tick";
  page.idle(midi);
  EXPECT_EQ(midi->lastSeen(), 127);
  EXPECT_EQ(page.text("param%d", 5), "127");
  EXPECT_FLOAT_EQ(midi->getValueFloat(), VsModControllerValue::kMaximum);

  // Through a bent curve the knob shows where the controller's value lies on it.
  page.top()->getQuickControls(true)->curve(4, true)->curveIn = -0.25f;  // 1 - (1 - t)^2
  page.player.host.sendMidi(page.player.effect, {{0, 0xB0, static_cast<uint8_t>(number), 32}});
  page.player.host.processBlock(page.player.effect, 256);
  page.idle(midi);
  const double t = 32.0 / 127.0;
  // The inverse of 1 - (1 - t)^2. Controller 32 is 0.252, which lies at 0.135 on the knob.
  EXPECT_NEAR(midi->getNormalized(), 1.0 - std::sqrt(1.0 - t), 1e-3);

  // Turned, the knob moves the controller itself at the next block, through the curve; the tick
  // reads back where the knob stands.
  page.value("param%d", 5)->setNormalizedEx(0.5f, true);
  page.player.host.processBlock(page.player.effect, 256);
  page.idle(midi);
  EXPECT_EQ(midi->lastSeen(), static_cast<int32_t>(std::lround(0.75 * 127.0)));
  // Asks the engine itself, so the value shown is known to come from the controller's state and
  // not from a copy kept by the knob.
  EXPECT_EQ(page.player.instrument->getEngine()->getControllerValue(0, number), midi->lastSeen());
  EXPECT_NEAR(midi->getNormalized(), 0.5, 0.02);
  // Typed: a controller value.
  page.value("param%d", 5)->editText("127");
  page.player.host.processBlock(page.player.effect, 256);
  page.idle(midi);
  EXPECT_EQ(midi->lastSeen(), 127);
}

TEST(VsQuickControlsEditor, InvertingTheAppliedCurveGivesTheKnobPositionsBack) {
  // A bend of 0.5 is the cube, so position 0.5 becomes 0.125 and has to come back as 0.5. The bend
  // of 0 covers the straight line and the negative one the opposite bow.
  for (float bend : {-0.5f, 0.0f, 0.5f}) {
    XFadeEnvelope curve;
    curve.setTwoPoints();
    curve.curveIn = bend;
    for (double position : {0.25, 0.5, 0.75}) {
      const double value = applyCurve(&curve, position);
      EXPECT_NEAR(invertCurve(&curve, value), position, 1e-3) << bend << " at " << position;
    }
  }
  XFadeEnvelope raised;
  raised.setTwoPoints();
  raised.y[0] = 16384;  // a floor: values below it are the knob's start
  EXPECT_DOUBLE_EQ(invertCurve(&raised, 0.1), 0.0);
  // Without a curve the value passes through as it is, and inverting limits it to the range, so
  // 1.7 becomes 1.
  EXPECT_DOUBLE_EQ(applyCurve(nullptr, 0.3), 0.3);
  EXPECT_DOUBLE_EQ(invertCurve(nullptr, 1.7), 1.0);
}

// ---- The page's buttons, the program change and the presets ------------------------------------------

TEST(VsQuickControlsEditor, TheBypassPassesTheProgramEffectsByAndTheDefaultsComeBack) {
  QuickPage page;
  ASSERT_TRUE(page.ready());
  UValue* bypass = page.quick->findValue("bypassFX");
  EXPECT_FALSE(bypass->isEnabled()) << "no program effect yet";
  page.programFx->findValue("fxMenu1")->editValue(effectType("Chorus"));
  EffectRack* rack = page.top()->getEffectRack(false, true);
  ASSERT_NE(rack, nullptr);
  EXPECT_TRUE(bypass->isEnabled()) << "the program effects told the quick controls";
  EXPECT_TRUE(rack->hasActiveEffect());
  bypass->editValue(1);
  // The bypass is a state of the rack and leaves the slots alone. Lifting it brings the effect
  // back without switching any slot on again.
  EXPECT_TRUE(rack->isBypassed());
  EXPECT_FALSE(rack->hasActiveEffect());
  EXPECT_EQ(page.programFx->findValue("fxActive1")->getValue(), 1) << "the slot itself stays on";
  bypass->editValue(0);
  EXPECT_TRUE(rack->hasActiveEffect());

  // Moves control 1 off its default first, so that the button below has something to restore.
  page.choose(1, 414);
  page.quick->findValue("setDefault")->editValue(1);
  EXPECT_EQ(page.entry(1).target, 7);
  EXPECT_EQ(page.text("target%d", 1), "Cutoff");
  EXPECT_STREQ(page.quick->getControlValue(0)->getClassName(), "VsUserParamValue");
}

TEST(VsQuickControlsEditor, AProgramChangeRebindsEveryControlAndDeselectsThePresets) {
  QuickPage page;
  ASSERT_TRUE(page.ready());
  VstPresetStore& store = VstPresetStore::shared();
  // The store is shared and may already hold presets. A new one is appended, so the count taken
  // here is also its index, used below to select, load and remove it.
  const int32_t before = store.entryCount(VsQuickControlsEditor::kPresetCategory);
  page.choose(1, 414);
  FControllerInterface* presets = page.quick->findController("presets");
  ASSERT_NE(presets, nullptr);
  // The name has to be in place before the add button is pressed, because the preset is stored
  // under it.
  presets->findValue("presetName")->editText("Controllers");
  presets->findValue("addPreset")->editValue(1);
  ASSERT_EQ(store.entryCount(VsQuickControlsEditor::kPresetCategory), before + 1);
  EXPECT_EQ(page.quick->getPresets()->currentIndex(), before);

  // Back to the defaults, then the stored set loaded: control 1 on the controller again.
  page.quick->findValue("setDefault")->editValue(1);
  EXPECT_EQ(page.entry(1).target, 7);
  presets->findValue("presetList")->editValue(before);
  EXPECT_EQ(page.entry(1).target, 414);
  EXPECT_EQ(page.text("target%d", 1), "Midi Contr. 2");

  // Part 2 plays another program, with the default set: every control follows it.
  // The old values held, so that a value bound anew cannot take a released one's address.
  CmRef<UValue> old[VsQuickControlsEditor::kControls];
  for (int32_t c = 0; c < VsQuickControlsEditor::kControls; ++c)
    old[c] = CmRef<UValue>::share(page.quick->getControlValue(c));
  // Kept to prove that part 2 really plays another program; with the same one the checks below
  // would say nothing about following it.
  ProgramNode* first = page.top();
  page.player.instrument->setCurrentPart(1);
  ASSERT_NE(page.top(), first);
  // Changing the part on the instrument is followed by the notice to the editor, and it is this
  // notice that the rebinding and the cleared preset selection, index -1, are checked against.
  page.editor->instrumentChanged(InstrumentEditorInterface::kPartProgramChanged);
  EXPECT_EQ(page.quick->getPresets()->currentIndex(), -1);
  EXPECT_EQ(page.text("target%d", 1), "Cutoff");
  for (int32_t c = 0; c < VsQuickControlsEditor::kControls; ++c) {
    EXPECT_NE(page.quick->getControlValue(c), old[c].get()) << c;
    EXPECT_NE(page.quick->getControlValue(c), nullptr) << c;
  }
  // Leaves the shared store as it was found.
  store.removeEntry(VsQuickControlsEditor::kPresetCategory, before);
}

// ---- The edit dialog -------------------------------------------------------------------------------

TEST(VsQuickControlsEditor, EditRunsTheDialogOnTheControlAndTheKnobRedrawsAfterwards) {
  QuickPage page;
  ASSERT_TRUE(page.ready());
  ASSERT_EQ(page.player.open(), 1);
  UValue* knob = page.value("param%d", 2);
  Heard heard;
  knob->addDependent(&heard);
  bool shown = false;
  plat::ui::Surface drawn;
  {
    // The callback runs while the dialog is up, inside the edit button's editValue below. The
    // presenter is scoped to the block so that it serves this one dialog.
    OpeningPresenter presenter([&](UWindow& window) {
      XFadeEditorView* view = nullptr;
      std::vector<UView*> open{&window};
      // Searches the window's view tree with a stack of its own and stops at the first curve view.
      // The cast gives null for other kinds of view, which keeps the loop going.
      while (!open.empty() && !view) {
        UView* at = open.back();
        open.pop_back();
        view = dynamic_cast<XFadeEditorView*>(at);
        for (UView* child : at->getSubviews()) open.push_back(child);
      }
      // An assertion in here leaves the callback only, not the test. shown is set after it, so the
      // outer check still notices that the view was not found.
      ASSERT_NE(view, nullptr);
      shown = true;
      EXPECT_STREQ(window.getName(), "Quick Control 2: Resonance");
      // The view works on the set's own curve, so what is changed in the dialog is changed in the
      // program. Index 1 is control 2.
      EXPECT_EQ(view->getEnvelope(), page.top()->getQuickControls(false)->curve(1, false));
      EXPECT_EQ(view->getFlags(), XFadeEditorView::kFixedEnds);
      // A bent response curve, as the golden shows it.
      view->getEnvelope()->curveIn = 0.5f;
      view->getEnvelope()->y[0] = 8192;
      // The envelope was changed behind the view's back, so the view is marked for redrawing
      // before the capture.
      view->markDirty(true);
      drawn = dialog_fixture::capture(window);
      // Forgets what the knob's dependents heard up to now, so that a code found later must have
      // come after this point.
      heard.codes.clear();
    });
    page.value("edit%d", 2)->editValue(1);
  }
  EXPECT_TRUE(shown);
  // The button falls back to 0 once the dialog is done, so the next press is a change again.
  EXPECT_EQ(page.value("edit%d", 2)->getValue(), 0);
  // Delivers changes that were queued instead of sent at once; the knob's redraw may be among
  // them. The guard covers running without a dependency handler.
  if (FDependencies::instance) FDependencies::instance->flushDeferredChanges();
  EXPECT_NE(std::find(heard.codes.begin(), heard.codes.end(), 1), heard.codes.end()) << "the knob redraws";
  // The listener lives on the stack and must be detached before it goes out of scope, or the knob
  // would keep a dangling dependent.
  knob->removeDependent(&heard);
  ASSERT_FALSE(drawn.isEmpty());
  EXPECT_TRUE(ui_test::matchesGolden(drawn, "editor/quick-param-edit-dialog", 0, 0.0));
  page.player.close();
}

TEST(ParamEditController, TheSubProgramMenuNumbersEachAllByItsPathsPosition) {
  QuickPage page;
  ASSERT_TRUE(page.ready());
  ProgramNode* top = page.top();
  ProgramNode* strings = top->createChild();
  ProgramNode* brass = top->createChild();
  ASSERT_TRUE(strings && brass);
  strings->setName("Strings");
  brass->setName("Brass");
  // Created after Brass but below Strings. The paths run depth first, so Solo still comes before
  // Brass in the list.
  ProgramNode* solo = strings->createChild();
  ASSERT_NE(solo, nullptr);
  solo->setName("Solo");
  char topName[ProgramNode::kNameSize] = {};
  top->getName(topName);
  const std::string root = std::string(topName) + "/";

  CmRef<ParamEditController> dialog(new ParamEditController(page.editor, top->getQuickControls(true), 0, top));
  // A path's position plus 1000 is the tag of its entry: Solo is at position 2 and gets 1002. The
  // first path is empty and stands for the whole program, though the others all begin with the top
  // program's name.
  EXPECT_EQ(dialog->getPaths(), (std::vector<std::string>{"", root + "Strings/", root + "Strings/Solo/", root + "Brass/"}));
  UMenu* menu = dialog->getPatchMenu();
  EXPECT_STREQ(menu->getItem(0)->getItemTitle(), "All");
  EXPECT_EQ(menu->getItem(0)->getTag(), 1000);
  EXPECT_TRUE(menu->getItem(1)->isSeparator());
  // Items 0 and 1 are "All" and the separator, so the sub-programs start at 2. Each sub-menu with
  // children repeats this layout, which is how Solo is reached through item 2 of Strings.
  UMenu* stringsMenu = menu->getItem(2)->getSubMenu();
  ASSERT_NE(stringsMenu, nullptr);
  EXPECT_STREQ(stringsMenu->getItemTitle(), "Strings");
  EXPECT_EQ(stringsMenu->getItem(0)->getTag(), 1001);
  EXPECT_EQ(stringsMenu->getItem(2)->getSubMenu()->getItem(0)->getTag(), 1002);
  EXPECT_EQ(menu->getItem(3)->getSubMenu()->getItem(0)->getTag(), 1003);

  UValue* patchSelect = dialog->findValue("patchSelect");
  EXPECT_EQ(patchSelect->getValue(), 1000);
  CmStr url;
  dialog->findValue("patchUrl")->toString(url);
  // For the whole program the display falls back to the top program's name, without the slash that
  // ends a real path.
  EXPECT_EQ(std::string(url.text()), topName);
  // Choosing a tag writes both the path text and the node it leads to; the two must agree, and
  // "All" clears them together.
  patchSelect->editValue(1002);
  EXPECT_EQ(std::string(page.entry(1).patch), root + "Strings/Solo/");
  EXPECT_EQ(page.entry(1).patchNode, solo);
  dialog->findValue("patchUrl")->toString(url);
  EXPECT_EQ(std::string(url.text()), root + "Strings/Solo/");
  patchSelect->editValue(1000);
  EXPECT_STREQ(page.entry(1).patch, "");
  EXPECT_EQ(page.entry(1).patchNode, nullptr);
}

TEST(ParamEditController, ModeTypeAndCurvePresetsWriteTheControlsEntry) {
  QuickPage page;
  ASSERT_TRUE(page.ready());
  VsUserParamSet* set = page.top()->getQuickControls(true);
  CmRef<ParamEditController> dialog(new ParamEditController(page.editor, set, 0, page.top()));
  // The dialog is handed the page's own type value and returns that same object by name, so a type
  // chosen in the dialog is at once the page's.
  dialog->setParamType(page.value("paramType%d", 1));
  UValue* mode = dialog->findValue("paramMode");
  ASSERT_NE(mode, nullptr);
  EXPECT_TRUE(mode->isEnabled()) << "a zone target";
  EXPECT_EQ(mode->getValue(), 0);
  mode->editValue(1);
  // The mode sits above the low byte and is stored plus one, like the type: menu value 1 becomes
  // 2. With the switch chosen below, the entry reads 0x202, neither half disturbing the other.
  EXPECT_EQ(page.entry(1).type >> 8, 2) << "relative";
  EXPECT_EQ(dialog->findValue("paramType"), page.value("paramType%d", 1));
  dialog->findValue("paramType")->editValue(1);
  EXPECT_EQ(page.entry(1).type, (2 << 8) | 2);

  VstPresetStore& store = VstPresetStore::shared();
  const int32_t before = store.entryCount(ParamEditController::kPresetCategory);
  dialog->getCurve()->curveIn = -0.3f;
  FControllerInterface* presets = dialog->findController("presets");
  presets->findValue("presetName")->editText("Soft start");
  presets->findValue("addPreset")->editValue(1);
  ASSERT_EQ(store.entryCount(ParamEditController::kPresetCategory), before + 1);
  // Moves the curve away from the stored bend, so that loading the preset has a visible effect.
  // The result is read through the set, which shows that the dialog edits the control's curve in
  // place.
  dialog->getCurve()->curveIn = 0.4f;
  presets->findValue("presetList")->editValue(before);
  EXPECT_FLOAT_EQ(set->curve(0, false)->curveIn, -0.3f);
  store.removeEntry(ParamEditController::kPresetCategory, before);

  // Not a zone target: no mode.
  page.choose(1, 414);
  // A new dialog is built after the target changed, so it starts from the controller target.
  CmRef<ParamEditController> other(new ParamEditController(page.editor, set, 0, page.top()));
  EXPECT_FALSE(other->findValue("paramMode")->isEnabled());
}

}  // namespace
}  // namespace quick_controls_test
