// The effects controllers on the real player: choosing effects into the three racks (the routing
// of the zones to the program effects and the inserts, the instrument's effect flags, what is heard), the shared
// effect menu, the racks' conditions, selection and parameter views, the parameter controllers'
// values and presets, rebinding on a program change and the clear commands' reset.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "editor/VarnixEditor.h"
#include "editor/controllers/CPresetController.h"
#include "editor/controllers/VsEffectMenuCatalogue.h"
#include "editor/controllers/VsEffectParamController.h"
#include "editor/controllers/VsEffectsController.h"
#include "engine/effects/EffectRack.h"
#include "engine/effects/EffectSlot.h"
#include "engine/effects/VsEffectPreset.h"
#include "engine/model/ProgramNode.h"
#include "engine/model/SampleManager.h"
#include "engine/model/Zone.h"
#include "framework/app/UMenu.h"
#include "framework/core/FMessage.h"
#include "framework/core/FMessenger.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/ui/windows/controls/UControl.h"
#include "framework/ui/views/tree/ITemplateFactory.h"
#include "framework/ui/views/tree/UScrollView.h"
#include "framework/ui/views/tree/UView.h"
#include "framework/ui/views/tree/UViewElement.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "framework/ui/views/values/UValueProxy.h"
#include "framework/ui/widgets/UMultiPane.h"
#include "plugin/InstrumentEditorInterface.h"
#include "support/VstPresetStore.h"
#include "tests/plugin/InstrumentFixture.h"

namespace {

constexpr const char* kRouteSetting = "Route automatically to Prog-FX";

std::string numbered(const char* pattern, int32_t a, int32_t b = 0) {
  char name[40];
  std::snprintf(name, sizeof name, pattern, static_cast<int>(a), static_cast<int>(b));
  return name;
}

int32_t typeIndex(const char* name) {
  const EffectTypeList& types = EffectTypeList::shared();
  for (int32_t t = 0; t < types.count(); ++t)
    if (std::strcmp(types.nameAt(t), name) == 0) return t;
  return -1;
}

// The first registered type with that many parameters, or -1.
int32_t typeWithParameters(int32_t count) {
  const EffectTypeList& types = EffectTypeList::shared();
  for (int32_t t = 0; t < types.count(); ++t) {
    EffectSlot* slot = types.createAt(t);
    const int32_t n = slot ? slot->numParameters() : -1;
    if (slot) slot->release();
    if (n == count) return t;
  }
  return -1;
}

// Every zone of a program and of its sub-programs.
void collectZones(ProgramNode* node, std::vector<Zone*>& zones) {
  for (int32_t i = 0; i < node->getZoneCount(); ++i) zones.push_back(node->zoneAt(i));
  for (int32_t i = 0; i < node->getChildCount(); ++i) collectZones(node->childAt(i), zones);
}

// A sub-program with one zone, so that routing reaches below the top program.
void addZoneInAFolder(ProgramNode* top) {
  ProgramNode* folder = top->createChild();
  folder->addZone(top->getSampleManager()->allocateZone(folder));
}

// The editor's change codes as they come.
class CodeRecorder : public CmObject {
 public:
  void update(CmObject* sender, int32_t code) override {
    (void)sender;
    codes.push_back(code);
  }
  int32_t count(int32_t code) const { return static_cast<int32_t>(std::count(codes.begin(), codes.end(), code)); }
  std::vector<int32_t> codes;
};

// Stands in the editor's list as "quickControls" and counts "effectsChanged".
class QuickControlsEar : public FController {
 public:
  UValue* findValue(const char*) override { return nullptr; }
  int32_t handleMessage(FMessage& message) override {
    if (message.isMessage("effectsChanged")) ++heard;
    return 1;
  }
  int32_t heard = 0;
};

// Makes a plain view of a given height for every template, remembering what it was asked.
class TemplateRecorder : public ITemplateFactory {
 public:
  TemplateRecorder() : previous(ITemplateFactory::install(this)) {}
  ~TemplateRecorder() { ITemplateFactory::install(previous); }
  TemplateRecorder(const TemplateRecorder&) = delete;
  TemplateRecorder& operator=(const TemplateRecorder&) = delete;
  UView* createTemplateView(const char* name, FControllerInterface* controller, UTemplateNodeData*) override {
    names.push_back(name);
    controllers.push_back(controller);
    return new UView(URectCoords{0, 0, 200, height}, name);
  }
  int32_t height = 120;
  std::vector<std::string> names;
  std::vector<FControllerInterface*> controllers;

 private:
  ITemplateFactory* previous;
};

// The player with its editor set up as at its first open, and its three effects controllers.
struct EffectsPage {
  EffectsPage() {
    editor = dynamic_cast<VarnixEditor*>(player.instrument->getEditor());
    if (!editor) return;
    editor->initialize();
    inserts = find("insertFx");
    programs = find("programFx");
    sends = find("sendFx");
    editor->addDependent(&codes);
  }
  ~EffectsPage() {
    if (editor) editor->removeDependent(&codes);
    FDefaultPool::instance()->setInt("General", kRouteSetting, 1);
  }
  bool ready() const { return inserts && programs && sends; }
  VsEffectsController* find(const char* name) {
    return static_cast<VsEffectsController*>(editor->findNamedController(name, "VsEffectsController"));
  }
  static UValue* value(VsEffectsController* rack, const char* pattern, int32_t slot) {
    return rack->findValue(numbered(pattern, slot).c_str());
  }
  // Slots count from 1, as the skin's names do.
  static void choose(VsEffectsController* rack, int32_t slot, int32_t id) { value(rack, "fxMenu%d", slot)->editValue(id); }
  ProgramNode* top() const { return player.instrument->getCurrentProgram()->getTopProgram(); }

  instrument_fixture::Instrument player;
  VarnixEditor* editor = nullptr;
  VsEffectsController* inserts = nullptr;
  VsEffectsController* programs = nullptr;
  VsEffectsController* sends = nullptr;
  CodeRecorder codes;
};

TEST(VsEffectsControllerTest, AnEffectInTheFirstProgramSlotRoutesEveryZone) {
  EffectsPage page;
  ASSERT_TRUE(page.ready());
  ASSERT_TRUE(page.player.loadTone());
  ProgramNode* top = page.top();
  ASSERT_GT(top->getZoneCount(), 0);
  addZoneInAFolder(top);
  const int32_t reverb = typeIndex("Hall Reverb");
  ASSERT_GE(reverb, 0);

  const struct {
    int32_t slot;
    int32_t choice;
    int32_t setting;
    bool routes;
  } cases[] = {
      {1, reverb, 1, true},
      {2, reverb, 1, false},
      {1, reverb, 0, false},
      {2, VsEffectMenuCatalogue::kNoEffect, 1, false},
      {1, VsEffectMenuCatalogue::kNoEffect, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "slot " << c.slot << " choice " << c.choice << " setting " << c.setting);
    FDefaultPool::instance()->setInt("General", kRouteSetting, c.setting);
    std::vector<Zone*> zones;
    collectZones(top, zones);
    ASSERT_EQ(zones.size(), static_cast<size_t>(top->getZoneCount() + 1));
    for (Zone* zone : zones) zone->setParameter(5, 1.0f);
    page.codes.codes.clear();
    EffectsPage::choose(page.programs, c.slot, c.choice);
    EffectRack* rack = top->getEffectRack(false, true);
    ASSERT_EQ(page.programs->getRack(), rack);
    EXPECT_EQ(rack->slot(c.slot - 1) == nullptr, c.choice == VsEffectMenuCatalogue::kNoEffect);
    for (Zone* zone : zones) {
      EXPECT_EQ(zone->getParameter(5) == 0.0f, c.routes);
      EXPECT_EQ(zone->output < 0, c.routes);
    }
    EXPECT_EQ(page.codes.count(InstrumentEditorInterface::kCurrentZoneChanged), c.routes ? 1 : 0);
  }
}

TEST(VsEffectsControllerTest, AnInsertEffectTakesTheZonesNoInsertHasYet) {
  EffectsPage page;
  ASSERT_TRUE(page.ready());
  ASSERT_TRUE(page.player.loadTone());
  ProgramNode* top = page.top();
  addZoneInAFolder(top);
  std::vector<Zone*> zones;
  collectZones(top, zones);
  ASSERT_GE(zones.size(), 2u);
  const int32_t reverb = typeIndex("Hall Reverb");
  ASSERT_GE(reverb, 0);

  // Outputs: 0 the first stereo pair, -3 the second insert, -10 the program effects.
  const struct {
    int32_t setting;
    int32_t slot;
    int32_t before;
    int32_t after;
  } cases[] = {
      {1, 1, 0, -1}, {1, 3, -10, -5}, {1, 1, -3, -3}, {0, 1, 0, 0}, {1, 1, 2, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "setting " << c.setting << " slot " << c.slot << " from " << c.before);
    FDefaultPool::instance()->setInt("General", kRouteSetting, c.setting);
    for (Zone* zone : zones) zone->output = c.before;
    page.codes.codes.clear();
    EffectsPage::choose(page.inserts, c.slot, reverb);
    for (Zone* zone : zones) EXPECT_EQ(zone->output, c.after);
    EXPECT_EQ(page.codes.count(InstrumentEditorInterface::kCurrentZoneChanged), c.before != c.after ? 1 : 0);
    EffectsPage::choose(page.inserts, c.slot, VsEffectMenuCatalogue::kNoEffect);
  }
}

TEST(VsEffectsControllerTest, ChoosingSwitchesTheSlotOnAndTheInstrumentsEffects) {
  EffectsPage page;
  ASSERT_TRUE(page.ready());
  const int32_t chorus = typeIndex("Chorus");
  ASSERT_GE(chorus, 0);
  SamplerInstrument* instrument = page.player.instrument;

  EffectsPage::choose(page.sends, 3, chorus);
  EffectRack* master = instrument->getMasterRack();
  EXPECT_EQ(page.sends->getRack(), master);
  ASSERT_NE(master->slot(2), nullptr);
  EXPECT_STREQ(master->slot(2)->typeName(), "Chorus");
  EXPECT_TRUE(master->slot(2)->isActive());
  EXPECT_TRUE(master->hasActiveEffect());
  EXPECT_TRUE(instrument->globalEffectsOn());
  CmStr name;
  EffectsPage::value(page.sends, "fxName%d", 3)->toString(name);
  EXPECT_STREQ(name.text(), "Chorus");
  EXPECT_EQ(EffectsPage::value(page.sends, "fxActive%d", 3)->getValue(), 1);
  EXPECT_EQ(EffectsPage::value(page.sends, "fxSelect%d", 3)->getValue(), 1);

  // Switched off on the page, the rack and the instrument follow.
  EffectsPage::value(page.sends, "fxActive%d", 3)->editValue(0);
  EXPECT_FALSE(master->slot(2)->isActive());
  EXPECT_FALSE(master->hasActiveEffect());
  EXPECT_FALSE(instrument->globalEffectsOn());
  EffectsPage::value(page.sends, "fxActive%d", 3)->editValue(1);
  EXPECT_TRUE(instrument->globalEffectsOn());
  EffectsPage::choose(page.sends, 3, VsEffectMenuCatalogue::kNoEffect);
  EXPECT_EQ(master->slot(2), nullptr);
  EXPECT_FALSE(instrument->globalEffectsOn());
  EffectsPage::value(page.sends, "fxName%d", 3)->toString(name);
  EXPECT_STREQ(name.text(), "No Effect");
  EXPECT_EQ(EffectsPage::value(page.sends, "fxActive%d", 3)->getValue(), 0);

  // An insert effect switches the engine's insert processing on; a type that does not exist
  // changes nothing.
  EffectsPage::choose(page.inserts, 1, chorus);
  EXPECT_EQ(page.inserts->getRack(), page.top()->getSendRack(false));
  EXPECT_TRUE(instrument->insertEffectsOn());
  EffectsPage::choose(page.inserts, 2, 0x7fff);
  EXPECT_EQ(page.inserts->getRack()->slot(1), nullptr);

  // Outputs and send levels reach the racks; a level is a percentage of the rack's gain.
  EffectsPage::value(page.sends, "fxOutput%d", 2)->editValue(4);
  EXPECT_EQ(master->outputBusAt(1), 4);
  EffectsPage::value(page.programs, "sendLevel%d", 2)->editValue(50);
  EffectRack* programRack = page.programs->getRack();
  EXPECT_FLOAT_EQ(programRack->sendLevelAt(1), 0.5f);
  EXPECT_TRUE(programRack->hasSends());
  EffectsPage::value(page.programs, "sendLevel%d", 2)->editValue(0);
  EXPECT_FALSE(programRack->hasSends());
}

// Two players with the tone; the second has an effect in the first slot of one of its racks.
struct DryAndWet {
  bool ready(VsEffectsController* EffectsPage::*rack, const char* effect) {
    if (!dry.ready() || !wet.ready() || !dry.player.loadTone() || !wet.player.loadTone()) return false;
    const int32_t type = typeIndex(effect);
    if (type < 0) return false;
    EffectsPage::choose(wet.*rack, 1, type);
    return (wet.*rack)->getRack()->slot(0) != nullptr;
  }
  EffectsPage dry;
  EffectsPage wet;
};

TEST(VsEffectsControllerTest, TheProgramEffectIsHeard) {
  // Both play the same note; the second has a distortion in its program effects.
  DryAndWet players;
  ASSERT_TRUE(players.ready(&EffectsPage::programs, "Distortion"));
  EffectsPage& dry = players.dry;
  EffectsPage& wet = players.wet;
  for (EffectsPage* page : {&dry, &wet}) {
    page->player.host.sendMidi(page->player.effect, {{0, 0x90, 60, 110}});
    page->player.render(40);
  }
  ASSERT_EQ(dry.player.left.size(), wet.player.left.size());
  EXPECT_GT(dry.player.peak(), 0.01f);
  EXPECT_GT(wet.player.peak(), 0.01f);
  double difference = 0.0;
  for (size_t i = 0; i < dry.player.left.size(); ++i) difference += std::fabs(dry.player.left[i] - wet.player.left[i]);
  EXPECT_GT(difference / static_cast<double>(dry.player.left.size()), 1e-3);
}

TEST(VsEffectsControllerTest, AReverbInTheFirstInsertSlotRingsOnAfterTheNote) {
  // Both play and release the same note; the second has a reverb in its first insert slot.
  DryAndWet players;
  ASSERT_TRUE(players.ready(&EffectsPage::inserts, "Hall Reverb"));
  EffectsPage& dry = players.dry;
  EffectsPage& wet = players.wet;
  constexpr int32_t kFrames = 256;
  size_t released = 0;
  for (EffectsPage* page : {&dry, &wet}) {
    page->player.host.sendMidi(page->player.effect, {{0, 0x90, 60, 110}});
    page->player.render(20, kFrames);
    page->player.host.sendMidi(page->player.effect, {{0, 0x80, 60, 0}});
    released = page->player.left.size();
    page->player.render(60, kFrames);
  }
  // From 100 ms after the release on, the dry note has faded; the reverb's tail has not.
  auto tail = [released](const std::vector<float>& samples) {
    double energy = 0.0;
    for (size_t i = released + 4410; i < samples.size(); ++i) energy += double(samples[i]) * samples[i];
    return energy;
  };
  EXPECT_GT(dry.player.peak(), 0.01f);
  EXPECT_GT(tail(wet.player.left), 10.0 * tail(dry.player.left) + 1e-6)
      << "dry tail " << tail(dry.player.left) << ", wet tail " << tail(wet.player.left);
}

TEST(VsEffectsControllerTest, TheSharedEffectMenu) {
  EffectsPage page;
  ASSERT_TRUE(page.ready());
  VsEffectMenuCatalogue* catalogue = VsEffectMenuCatalogue::current();
  ASSERT_NE(catalogue, nullptr);
  const int32_t users = catalogue->users();
  EXPECT_GE(users, 3);
  {
    // A second player's three racks count on the same catalogue.
    EffectsPage second;
    ASSERT_TRUE(second.ready());
    EXPECT_EQ(VsEffectMenuCatalogue::current(), catalogue);
    EXPECT_EQ(catalogue->users(), users + 3);
  }
  EXPECT_EQ(catalogue->users(), users);

  UMenu* menu = catalogue->getEffectMenu();
  ASSERT_GE(menu->countItems(), 3);
  EXPECT_STREQ(menu->getItem(0)->getTitle().text(), "No Effect");
  EXPECT_EQ(menu->getItem(0)->getTag(), VsEffectMenuCatalogue::kNoEffect);
  EXPECT_TRUE(menu->getItem(1)->isSeparator());
  // One sub-menu per type in the registry's order, a separator wherever the group changes.
  const EffectTypeList& types = EffectTypeList::shared();
  int32_t item = 2;
  int32_t separators = 0;
  for (int32_t t = 0; t < types.count(); ++t) {
    SCOPED_TRACE(types.nameAt(t));
    if (t > 0 && types.categoryAt(t) != types.categoryAt(t - 1)) {
      ASSERT_LT(item, menu->countItems());
      EXPECT_TRUE(menu->getItem(item++)->isSeparator());
      ++separators;
    }
    ASSERT_LT(item, menu->countItems());
    UMenu* sub = menu->getItem(item++)->getSubMenu();
    ASSERT_NE(sub, nullptr);
    EXPECT_STREQ(sub->getTitle().text(), types.nameAt(t));
    ASSERT_EQ(sub->countItems(), 1);
    EXPECT_STREQ(sub->getItem(0)->getTitle().text(), "(Default)");
    EXPECT_EQ(sub->getItem(0)->getTag(), t);
  }
  EXPECT_EQ(item, menu->countItems());
  // The reverbs, the delays, the modulations, the rotary speaker, the filters, the dynamics and
  // the distortions.
  EXPECT_EQ(separators, 6);

  // A type with stored presets lists them, each id the preset's number over the type.
  const int32_t delay = typeIndex("Stereo Delay");
  ASSERT_GT(delay, 0);
  VstPresetStore* store = types.presetStore();
  ASSERT_NE(store, nullptr);
  const int32_t before = store->entryCount(EffectTypeList::kPresetRow);
  for (const char* name : {"Short", "Long"}) store->addEntry(EffectTypeList::kPresetRow, name, new VsEffectPreset("Stereo Delay", 0));
  catalogue->rebuildEffectMenu();
  UMenu* delays = nullptr;
  for (int32_t i = 0; i < menu->countItems() && !delays; ++i)
    if (UMenu* sub = menu->getItem(i)->getSubMenu(); sub && sub->getTitle() == "Stereo Delay") delays = sub;
  ASSERT_NE(delays, nullptr);
  ASSERT_EQ(delays->countItems(), 2);
  EXPECT_STREQ(delays->getItem(0)->getTitle().text(), "Short");
  EXPECT_EQ(delays->getItem(0)->getTag(), delay);
  EXPECT_STREQ(delays->getItem(1)->getTitle().text(), "Long");
  EXPECT_EQ(delays->getItem(1)->getTag(), (1 << 16) | delay);
  while (store->entryCount(EffectTypeList::kPresetRow) > before)
    store->removeEntry(EffectTypeList::kPresetRow, store->entryCount(EffectTypeList::kPresetRow) - 1);
  catalogue->rebuildEffectMenu();
}

TEST(VsEffectsControllerTest, ConditionsOfTheRacks) {
  EffectsPage page;
  ASSERT_TRUE(page.ready());
  const struct {
    VsEffectsController* rack;
    bool output1;
    bool output2;
    const char* own;
  } cases[] = {
      {page.programs, true, false, "isProgramFx"},
      {page.sends, true, true, "isSendFx"},
      {page.inserts, false, false, "isInsertFx"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.own);
    EXPECT_EQ(c.rack->testCondition("hasOutput1"), c.output1);
    EXPECT_EQ(c.rack->testCondition("hasOutput2"), c.output2);
    for (const char* kind : {"isProgramFx", "isSendFx", "isInsertFx"})
      EXPECT_EQ(c.rack->testCondition(kind), std::strcmp(kind, c.own) == 0) << kind;
    // The rest are the editor's, and so are the sub-controllers.
    EXPECT_EQ(c.rack->testCondition("isMacroEditor"), page.editor->testCondition("isMacroEditor"));
    EXPECT_EQ(c.rack->findController("keyzones"), page.editor->findController("keyzones"));
  }
  // Only the racks with outputs have their values.
  EXPECT_NE(page.sends->findValue("fxOutput4"), nullptr);
  EXPECT_NE(page.programs->findValue("fxOutput1"), nullptr);
  EXPECT_EQ(page.programs->findValue("fxOutput2"), nullptr);
  EXPECT_NE(page.programs->findValue("sendLevel4"), nullptr);
  EXPECT_EQ(page.inserts->findValue("fxOutput1"), nullptr);
  EXPECT_EQ(page.sends->findValue("sendLevel1"), nullptr);
}

TEST(VsEffectsControllerTest, TheSelectedSlotStaysSelected) {
  EffectsPage page;
  ASSERT_TRUE(page.ready());
  const int32_t chorus = typeIndex("Chorus");
  const int32_t flanger = typeIndex("Flanger");
  EffectsPage::choose(page.programs, 1, chorus);
  EffectsPage::choose(page.programs, 2, flanger);
  // The last choice is the selected slot.
  EXPECT_EQ(page.programs->getShownSlot(), 1);
  UValue* first = EffectsPage::value(page.programs, "fxSelect%d", 1);
  UValue* second = EffectsPage::value(page.programs, "fxSelect%d", 2);
  EXPECT_EQ(first->getValue(), 0);
  EXPECT_EQ(second->getValue(), 1);
  second->editValue(0);
  EXPECT_EQ(second->getValue(), 1);
  EXPECT_EQ(page.programs->getShownSlot(), 1);
  first->editValue(1);
  EXPECT_EQ(page.programs->getShownSlot(), 0);
  EXPECT_EQ(second->getValue(), 0);
  // Selecting an empty slot shows nothing; the first effect keeps the mark.
  EffectsPage::value(page.programs, "fxSelect%d", 4)->editValue(1);
  EXPECT_EQ(page.programs->getShownSlot(), -1);
  EXPECT_EQ(first->getValue(), 1);
  EXPECT_EQ(EffectsPage::value(page.programs, "fxSelect%d", 4)->getValue(), 0);
  // Switching a slot on shows it.
  EffectsPage::value(page.programs, "fxActive%d", 2)->editValue(0);
  EffectsPage::value(page.programs, "fxActive%d", 2)->editValue(1);
  EXPECT_EQ(page.programs->getShownSlot(), 1);
}

TEST(VsEffectsControllerTest, TheParameterViewShowsTheSelectedSlot) {
  EffectsPage page;
  ASSERT_TRUE(page.ready());
  TemplateRecorder templates;
  EffectsPage::choose(page.programs, 2, typeIndex("Chorus"));
  CmRef<UViewElement> element(new UViewElement(URectCoords{0, 0, 300, 200}, "paramView"));
  UView* view = page.programs->createView(element.get(), nullptr);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(page.programs->getParamView(), view);
  EXPECT_EQ(page.programs->createView(element.get(), nullptr), nullptr);  // one a window
  ASSERT_EQ(view->countSubviews(), 1);
  ASSERT_EQ(templates.names.size(), 1u);
  EXPECT_EQ(templates.names[0], "effectParameterView");
  EXPECT_EQ(templates.controllers[0], page.programs->getParamController(1));

  // Another effect chosen elsewhere is shown in its place; the same effect is not built again.
  EffectsPage::choose(page.programs, 1, typeIndex("Flanger"));
  ASSERT_EQ(view->countSubviews(), 1);
  EXPECT_EQ(templates.controllers.back(), page.programs->getParamController(0));
  const size_t built = templates.names.size();
  EffectsPage::value(page.programs, "fxSelect%d", 1)->editValue(1);
  EXPECT_EQ(templates.names.size(), built);
  // "No Effect" on the shown slot empties the view.
  EffectsPage::choose(page.programs, 1, VsEffectMenuCatalogue::kNoEffect);
  EXPECT_EQ(view->countSubviews(), 0);

  // The view goes with its window; the next window gets a new one.
  view->release();
  EXPECT_EQ(page.programs->getParamView(), nullptr);
  UView* again = page.programs->createView(element.get(), nullptr);
  ASSERT_NE(again, nullptr);
  again->release();
}

TEST(VsEffectsControllerTest, ACodeOf1001RebindsToTheNewProgram) {
  EffectsPage page;
  ASSERT_TRUE(page.ready());
  SamplerInstrument* instrument = page.player.instrument;
  const int32_t chorus = typeIndex("Chorus");
  EffectsPage::choose(page.programs, 1, chorus);
  EffectsPage::value(page.programs, "sendLevel%d", 3)->editValue(40);
  ProgramNode* first = page.top();
  EffectRack* firstRack = page.programs->getRack();
  EffectRack* master = page.sends->getRack();

  ASSERT_NE(instrument->getPartProgram(1), instrument->getPartProgram(0));
  instrument->setCurrentPart(1);
  ProgramNode* second = page.top();
  ASSERT_NE(second, first);
  EXPECT_EQ(page.programs->getRack(), second->getEffectRack(false, true));
  EXPECT_EQ(page.inserts->getRack(), second->getSendRack(false));
  EXPECT_EQ(page.sends->getRack(), master);
  CmStr name;
  EffectsPage::value(page.programs, "fxName%d", 1)->toString(name);
  EXPECT_STREQ(name.text(), "No Effect");
  EXPECT_EQ(page.programs->getParamController(0), nullptr);
  EXPECT_EQ(EffectsPage::value(page.programs, "sendLevel%d", 3)->getValue(), 0);

  instrument->setCurrentPart(0);
  EXPECT_EQ(page.programs->getRack(), firstRack);
  EffectsPage::value(page.programs, "fxName%d", 1)->toString(name);
  EXPECT_STREQ(name.text(), "Chorus");
  ASSERT_NE(page.programs->getParamController(0), nullptr);
  EXPECT_EQ(page.programs->getParamController(0)->getSlot(), firstRack->slot(0));
  EXPECT_EQ(page.programs->getShownSlot(), 0);
  EXPECT_EQ(EffectsPage::value(page.programs, "sendLevel%d", 3)->getValue(), 40);
}

TEST(VsEffectsControllerTest, TheProgramEffectsTellTheQuickControls) {
  EffectsPage page;
  ASSERT_TRUE(page.ready());
  FControllerList& list = page.editor->getControllers();
  FControllerInterface* original = page.editor->findController("quickControls");
  ASSERT_NE(original, nullptr);
  original->retain();
  list.removeController(original);
  auto* ear = new QuickControlsEar;
  list.addController("quickControls", ear);

  const int32_t chorus = typeIndex("Chorus");
  EffectsPage::choose(page.inserts, 1, chorus);
  EffectsPage::choose(page.sends, 1, chorus);
  EXPECT_EQ(ear->heard, 0);
  EffectsPage::choose(page.programs, 1, chorus);
  EXPECT_GT(ear->heard, 0);
  const int32_t after = ear->heard;
  EffectsPage::value(page.programs, "fxActive%d", 1)->editValue(0);
  EXPECT_GT(ear->heard, after);

  list.removeController(ear);
  ear->release();
  list.addController("quickControls", original);
  original->release();
}

TEST(VsEffectsControllerTest, ClearingResetsTheRacks) {
  EffectsPage page;
  ASSERT_TRUE(page.ready());
  const int32_t chorus = typeIndex("Chorus");
  for (VsEffectsController* rack : {page.inserts, page.programs, page.sends}) EffectsPage::choose(rack, 2, chorus);
  EffectsPage::value(page.programs, "sendLevel%d", 1)->editValue(70);
  EffectsPage::value(page.programs, "fxOutput%d", 1)->editValue(2);
  EffectsPage::value(page.sends, "fxOutput%d", 3)->editValue(2);
  EffectRack* inserts = page.inserts->getRack();
  EffectRack* programs = page.programs->getRack();
  EffectRack* master = page.sends->getRack();

  // The current program's racks are emptied; the instrument's send rack stays.
  page.editor->clearCurrentProgram();
  EXPECT_EQ(inserts->filledCount(), 0);
  EXPECT_EQ(programs->filledCount(), 0);
  EXPECT_FLOAT_EQ(programs->sendLevelAt(0), 0.0f);
  EXPECT_EQ(programs->outputBusAt(0), EffectRack::kNoBus);
  EXPECT_EQ(master->filledCount(), 1);
  EXPECT_EQ(master->outputBusAt(2), 2);

  page.editor->clearAllPrograms();
  EXPECT_EQ(master->filledCount(), 0);
  EXPECT_EQ(master->outputBusAt(2), EffectRack::kNoBus);
  CmStr name;
  EffectsPage::value(page.sends, "fxName%d", 2)->toString(name);
  EXPECT_STREQ(name.text(), "No Effect");
}

// ---- The parameter controllers -----------------------------------------------------------------

TEST(VsEffectParamControllerTest, ParametersAliasesAndTheirTexts) {
  EffectsPage page;
  ASSERT_TRUE(page.ready());
  const int32_t three = typeWithParameters(3);
  ASSERT_GE(three, 0) << "no effect type with three parameters";
  EffectsPage::choose(page.programs, 1, three);
  VsEffectParamController* parameters = page.programs->getParamController(0);
  ASSERT_NE(parameters, nullptr);
  EffectSlot* slot = parameters->getSlot();
  ASSERT_EQ(slot, page.programs->getRack()->slot(0));

  EXPECT_TRUE(parameters->testCondition("hasParam1"));
  EXPECT_TRUE(parameters->testCondition("hasParam3"));
  EXPECT_FALSE(parameters->testCondition("hasParam4"));
  EXPECT_FALSE(parameters->testCondition("hasParam"));
  EXPECT_FALSE(parameters->testCondition("other"));
  for (int32_t p = 1; p <= 3; ++p) {
    EXPECT_NE(parameters->findValue(numbered("paramValue%d", p).c_str()), nullptr) << p;
    auto* label = dynamic_cast<UStringValue*>(parameters->findValue(numbered("paramName%d", p).c_str()));
    ASSERT_NE(label, nullptr) << p;
    char expected[InsertEffect::kTextSize] = {};
    slot->getParamName(p - 1, expected);
    EXPECT_STREQ(label->getString().text(), expected) << p;
  }
  EXPECT_EQ(parameters->findValue("paramValue4"), nullptr);
  for (int32_t p = 1; p <= VsEffectsController::kParamsPerSlot; ++p) {
    auto* alias = dynamic_cast<UAliasValue*>(page.programs->findValue(numbered("fxSlot%dParam%d", 1, p).c_str()));
    ASSERT_NE(alias, nullptr) << p;
    EXPECT_EQ(alias->getTarget(), p <= 3 ? parameters->findValue(numbered("paramValue%d", p).c_str()) : nullptr) << p;
  }
  // The other slots' aliases have nothing behind them.
  EXPECT_EQ(dynamic_cast<UAliasValue*>(page.programs->findValue("fxSlot2Param1"))->getTarget(), nullptr);

  // Turned through its alias, the parameter moves the effect; the value stands for it x 32767.
  UValue* alias = page.programs->findValue("fxSlot1Param2");
  alias->setNormalizedEx(0.25f, true);
  EXPECT_NEAR(slot->getParameter(1), 0.25f, 1e-4);
  UValue* value = parameters->findValue("paramValue2");
  EXPECT_NEAR(value->getValueFloat(), 0.25f * 32767.0f, 0.5f);
  // Its text is the effect's; a typed number is a percentage.
  CmStr text;
  value->toString(text);
  char display[InsertEffect::kTextSize] = {};
  slot->getParamDisplay(1, display);
  EXPECT_STREQ(text.text(), display);
  value->editText("50");
  EXPECT_NEAR(slot->getParameter(1), 0.5f, 1e-4);
  value->editText("250");
  EXPECT_NEAR(slot->getParameter(1), 1.0f, 1e-4);
  value->editText("no number");
  EXPECT_NEAR(slot->getParameter(1), 1.0f, 1e-4);

  // A parameter changed behind the page (a preset, a quick control) shows after the slot says so.
  slot->setParameter(0, 0.75f);
  VsEffectPreset state;
  slot->capturePreset(state);
  slot->applyPreset(state);
  EXPECT_NEAR(parameters->findValue("paramValue1")->getNormalized(), 0.75f, 1e-4);
}

TEST(VsEffectParamControllerTest, AStoredPresetRebuildsTheMenusAfterThePost) {
  EffectsPage page;
  ASSERT_TRUE(page.ready());
  const int32_t type = typeIndex("Ensemble");
  ASSERT_GE(type, 0);
  EffectsPage::choose(page.programs, 1, type);
  VsEffectParamController* parameters = page.programs->getParamController(0);
  ASSERT_NE(parameters, nullptr);
  FControllerInterface* presets = parameters->findController("presets");
  ASSERT_EQ(presets, parameters->getPresetList());
  EffectSlot* slot = parameters->getSlot();
  slot->setParameter(0, 0.2f);
  slot->setParameter(1, 0.9f);

  auto* name = dynamic_cast<UStringValue*>(presets->findValue("presetName"));
  ASSERT_NE(name, nullptr);
  EXPECT_STREQ(name->getString().text(), "-");
  name->setText("Wide");
  presets->findValue("addPreset")->editValue(1);
  presets->findValue("addPreset")->setValue(0);
  ASSERT_EQ(EffectPresetIterator("Ensemble").count(), 1);
  // The store is told at once; the menus wait for the posted message.
  ASSERT_NE(FMessenger::instance, nullptr);
  EXPECT_TRUE(FMessenger::instance->hasPending(static_cast<CmObject*>(page.programs)));
  VsEffectMenuCatalogue* catalogue = VsEffectMenuCatalogue::current();
  UMenu* presetMenu = catalogue->presetMenu("Ensemble");
  EXPECT_STREQ(presetMenu->getItem(0)->getTitle().text(), "(Default)");
  FMessenger::instance->dispatchPending();
  ASSERT_EQ(presetMenu->countItems(), 1);
  EXPECT_STREQ(presetMenu->getItem(0)->getTitle().text(), "Wide");
  UMenuItem* inEffectMenu = catalogue->getEffectMenu()->findItem(type);
  ASSERT_NE(inEffectMenu, nullptr);
  EXPECT_STREQ(inEffectMenu->getTitle().text(), "Wide");

  // The slot's preset menu loads it back into the slot and its values.
  slot->setParameter(0, 0.6f);
  UValue* presetValue = EffectsPage::value(page.programs, "fxPreset%d", 1);
  presetValue->editValue(0);
  EXPECT_NEAR(slot->getParameter(0), 0.2f, 1e-4);
  EXPECT_NEAR(parameters->findValue("paramValue1")->getNormalized(), 0.2f, 1e-4);
  // So does choosing it from the effect menu into another slot.
  EffectsPage::choose(page.programs, 3, type);
  EXPECT_NEAR(page.programs->getRack()->slot(2)->getParameter(1), 0.9f, 1e-4);

  // Removing it posts again; afterwards the menus are back to the default.
  parameters = page.programs->getParamController(0);
  presets = parameters->findController("presets");
  presets->findValue("presetList")->editValue(0);
  presets->findValue("removePreset")->editValue(1);
  EXPECT_EQ(EffectPresetIterator("Ensemble").count(), 0);
  EXPECT_TRUE(FMessenger::instance->hasPending(static_cast<CmObject*>(page.programs)));
  FMessenger::instance->dispatchPending();
  EXPECT_STREQ(presetMenu->getItem(0)->getTitle().text(), "(Default)");
}

TEST(VsEffectParamControllerTest, TheContainerScrollsWhenTaller) {
  EffectsPage page;
  ASSERT_TRUE(page.ready());
  EffectsPage::choose(page.programs, 1, typeIndex("Chorus"));
  VsEffectParamController* parameters = page.programs->getParamController(0);
  ASSERT_NE(parameters, nullptr);
  TemplateRecorder templates;
  const struct {
    int32_t height;
    bool scrolls;
  } cases[] = {{300, true}, {100, false}};
  for (const auto& c : cases) {
    templates.height = c.height;
    CmRef<UViewElement> element(new UViewElement(URectCoords{10, 10, 210, 210}, "paramContainer"));
    UView* view = parameters->createView(element.get(), nullptr);
    ASSERT_NE(view, nullptr) << c.height;
    EXPECT_EQ(templates.names.back(), "effectParameterViewInner");
    EXPECT_EQ(templates.controllers.back(), parameters);
    EXPECT_EQ(dynamic_cast<UScrollView*>(view) != nullptr, c.scrolls) << c.height;
    EXPECT_EQ(view->getFrame().height(), 200) << c.height;
    view->release();
  }
  CmRef<UViewElement> other(new UViewElement(URectCoords{0, 0, 10, 10}, "paramView"));
  EXPECT_EQ(parameters->createView(other.get(), nullptr), nullptr);
}

// ---- The options dialog's Effects pane as the skin builds it ------------------------------------

// Every control below a view, the panes a multi-pane does not show included.
void collectControls(UView& view, std::vector<UControl*>& out) {
  std::vector<UView*> children = view.getSubviews();
  if (auto* panes = dynamic_cast<UMultiPane*>(&view)) {
    children.clear();
    for (int32_t i = 0; i < panes->getPaneCount(); ++i) children.push_back(panes->getPane(i));
  }
  for (UView* child : children) {
    if (auto* control = dynamic_cast<UControl*>(child)) out.push_back(control);
    collectControls(*child, out);
  }
}

// The control of the tree that shows the value, or null.
UControl* controlOf(UView& tree, const UValue* value) {
  std::vector<UControl*> controls;
  collectControls(tree, controls);
  for (UControl* control : controls) {
    const UValue* shown = control->getValue();
    // An alias on the page shows its target.
    if (shown == value) return control;
    if (const auto* alias = dynamic_cast<const UValueProxy*>(shown); alias && alias->getTarget() == value) return control;
  }
  return nullptr;
}

// What the user does: a reverb chosen in the program effects' first slot through the pane's
// effect menu shows its parameters with their names and the effect's own texts, only as many as
// it has; a value typed there moves the effect's parameter, and its preset list stores.
TEST(VsEffectsControllerPane, AReverbChosenInTheProgramEffectsShowsItsParametersForEditing) {
  EffectsPage page;
  ASSERT_TRUE(page.ready());
  ITemplateFactory* factory = ITemplateFactory::get();
  ASSERT_NE(factory, nullptr);
  CmRef<UView> dialog(factory->createTemplateView("PlayerOptionsDialog", page.editor, nullptr));
  ASSERT_NE(dialog.get(), nullptr);
  // Each rack's slots have their controls; only the program effects have send levels, and the
  // outputs are where the racks have them.
  for (VsEffectsController* rack : {page.inserts, page.programs, page.sends}) {
    SCOPED_TRACE(rack->getKind());
    for (int32_t s = 1; s <= VsEffectsController::kSlots; ++s) {
      for (const char* pattern : {"fxSelect%d", "fxActive%d", "fxName%d", "fxMenu%d", "fxPreset%d"})
        EXPECT_NE(controlOf(*dialog, EffectsPage::value(rack, pattern, s)), nullptr) << pattern << s;
      UValue* output = EffectsPage::value(rack, "fxOutput%d", s);
      EXPECT_EQ(output != nullptr && controlOf(*dialog, output) != nullptr, rack->testCondition(numbered("hasOutput%d", s).c_str()));
      UValue* send = EffectsPage::value(rack, "sendLevel%d", s);
      EXPECT_EQ(send != nullptr && controlOf(*dialog, send) != nullptr, rack == page.programs);
    }
    ASSERT_NE(rack->getParamView(), nullptr);
    EXPECT_EQ(rack->getParamView()->countSubviews(), 0) << "an empty rack shows no parameters";
  }

  const int32_t reverb = typeIndex("Hall Reverb");
  ASSERT_GE(reverb, 0);
  UControl* menu = controlOf(*dialog, EffectsPage::value(page.programs, "fxMenu%d", 1));
  ASSERT_NE(menu, nullptr);
  menu->getValue()->editValue(reverb);
  EffectSlot* slot = page.top()->getEffectRack(false, true)->slot(0);
  ASSERT_NE(slot, nullptr);
  EXPECT_STREQ(slot->typeName(), "Hall Reverb");
  VsEffectParamController* parameters = page.programs->getParamController(0);
  ASSERT_NE(parameters, nullptr);
  UView* shown = page.programs->getParamView();
  ASSERT_EQ(shown->countSubviews(), 1);
  const int32_t count = slot->numParameters();
  ASSERT_GT(count, 0);
  ASSERT_LE(count, VsEffectsController::kParamsPerSlot);
  for (int32_t p = 1; p <= VsEffectsController::kParamsPerSlot; ++p) {
    SCOPED_TRACE(p);
    UValue* value = parameters->findValue(numbered("paramValue%d", p).c_str());
    UValue* name = parameters->findValue(numbered("paramName%d", p).c_str());
    EXPECT_EQ(value != nullptr && controlOf(*shown, value) != nullptr, p <= count);
    EXPECT_EQ(name != nullptr && controlOf(*shown, name) != nullptr, p <= count);
  }
  // The first parameter typed as a percentage of its range reaches the effect.
  UControl* first = controlOf(*shown, parameters->findValue("paramValue1"));
  ASSERT_NE(first, nullptr);
  const float before = slot->getParameter(0);
  const int32_t target = before < 0.5f ? 24575 : 8191;
  first->getValue()->editValue(target);
  EXPECT_NEAR(slot->getParameter(0), target / 32767.0f, 1e-4f);
  // The parameters' preset list is the one the pane shows.
  EXPECT_NE(controlOf(*shown, parameters->getPresetList()->findValue("presetList")), nullptr);
  EXPECT_NE(controlOf(*shown, parameters->getPresetList()->findValue("addPreset")), nullptr);
  // "No Effect" empties the parameter view again.
  menu->getValue()->editValue(VsEffectMenuCatalogue::kNoEffect);
  EXPECT_EQ(page.programs->getParamView()->countSubviews(), 0);
}

}  // namespace
