// The editor's table of parameter proxies on the real player: made on demand by id and by
// "param:" name, one per id, named after the parameter, and bound to the current part.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "editor/VarnixPlayerEditor.h"
#include "editor/VstSamplerParameter.h"
#include "editor/controllers/VsQuickControlValues.h"
#include "engine/model/ProgramNode.h"
#include "engine/model/VsUserParamSet.h"
#include "framework/core/FMessage.h"
#include "framework/runtime/FDependencies.h"
#include "platform/system/AudioBlockScope.h"
#include "plugin/AudioEffect.h"
#include "plugin/PluginEntry.h"
#include "plugin/SamplerInstrument.h"
#include "tests/common/TestFolders.h"
#include "tests/common/samples/SampleFiles.h"
#include "tests/plugin/FakeHost.h"

namespace {

// The change codes a value's dependents hear.
class Heard : public CmObject {
 public:
  void update(CmObject*, int32_t code) override { codes.push_back(code); }
  std::vector<int32_t> codes;
};

class VarnixPlayerEditorParametersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    effect = host.load(&pluginEntry);
    ASSERT_NE(effect, nullptr);
    host.start(effect);
    instrument = dynamic_cast<SamplerInstrument*>(static_cast<AudioEffect*>(effect->object));
    ASSERT_NE(instrument, nullptr);
    editor = dynamic_cast<VarnixPlayerEditor*>(instrument->getEditor());
    ASSERT_NE(editor, nullptr);
  }
  void TearDown() override {
    if (effect) host.close(effect);
  }
  // A generated tone over every key of part `part`'s program, which becomes current.
  void loadToneInto(int32_t part) {
    if (tone.empty()) tone = sample_files::writeSample(testing_support::makeTempFolder("params") + "/tone", sample_files::sine(4410));
    instrument->setCurrentPart(part);
    ASSERT_EQ(host.dispatch(effect, effVendorSpecific, vstFourCC('q', 'k', 'R', 'b'), vstFourCC('L', 'o', 'a', 'd'),
                            const_cast<char*>(tone.c_str())),
              1);
  }

  // The editor's idle as the window layer runs it: the values' deferred changes go out after it.
  void idleOnce() {
    FMessage idle("Idle");
    editor->handleMessage(idle);
    if (FDependencies::instance) FDependencies::instance->flushDeferredChanges();
  }

  FakeHost host;
  AEffect* effect = nullptr;
  SamplerInstrument* instrument = nullptr;
  VarnixPlayerEditor* editor = nullptr;
  std::string tone;
};

TEST_F(VarnixPlayerEditorParametersTest, ProxiesAreMadeOncePerIdUnderTheParametersName) {
  FValueTable& table = editor->getParameterValues();
  EXPECT_EQ(table.countValues(), 0);
  VstSamplerParameter* pan = editor->getParameterValue(129);
  ASSERT_NE(pan, nullptr);
  EXPECT_EQ(pan->getTag(), 129);
  EXPECT_EQ(pan->getMax(), 128);
  EXPECT_EQ(pan->getController(), editor->getObject());
  EXPECT_EQ(editor->getParameterValue(129), pan);
  EXPECT_STREQ(table.getNameOf(pan), "Pan");
  VstSamplerParameter* master = editor->getParameterValue(0);
  ASSERT_NE(master, nullptr);
  EXPECT_STREQ(table.getNameOf(master), "M. Volume");
  EXPECT_EQ(table.countValues(), 2);
  EXPECT_EQ(editor->getParameterValue(SamplerInstrument::kParameterCount), nullptr);
  EXPECT_EQ(editor->getParameterValue(-1), nullptr);
}

TEST_F(VarnixPlayerEditorParametersTest, ParamNamesBindTheCurrentPartsParameterAndUnknownNamesNothing) {
  loadToneInto(5);
  ASSERT_EQ(instrument->getCurrentPart(), 5);
  struct Case {
    const char* name;
    int32_t id;  // -1: no value
  };
  const Case cases[] = {
      {"Pan", 129},          {"M. Volume", 0},  {"Volume", 128},  {"Release Mode", 360},
      {"Velocity High", 203}, {"Mod Value12 Hi (range)", 195},
      {"pan", -1},           {"Pan ", -1},       {"", -1},         {"No Such Parameter", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VstSamplerParameter* proxy = editor->findParameterValueByName(c.name);
    if (c.id < 0) {
      EXPECT_EQ(proxy, nullptr);
      continue;
    }
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(proxy->getTag(), c.id);
    EXPECT_EQ(editor->findParameterValueByName(c.name), proxy);  // found in the table next time
    EXPECT_EQ(editor->getParameterValue(c.id), proxy);
  }
  // The skin reaches the same proxies through "param:" names.
  EXPECT_EQ(editor->findValue("param:Pan"), editor->getParameterValue(129));
  EXPECT_EQ(editor->findValue("param:Velocity Low"), editor->getParameterValue(202));
  EXPECT_EQ(editor->findValue("param:No Such Parameter"), nullptr);
  EXPECT_EQ(editor->findValue("param:"), nullptr);
  // "Pan" stands for the current part: its value is part 5's, its change goes to part 5.
  VstSamplerParameter* pan = editor->findParameterValueByName("Pan");
  host.edits.clear();
  pan->setNormalized(0.25f);
  EXPECT_FLOAT_EQ(instrument->getParameter(128 + 237 * 5 + 1), 0.25f);
  ASSERT_EQ(host.edits.size(), 2u);
  EXPECT_EQ(host.edits[1].index, 128 + 237 * 5 + 1);
  EXPECT_EQ(pan->getValue(), 32);
}

// What the host hears of the roads into a zone parameter, call by call: a knob of the page under
// the proxy's own id and then the part's full index (a step of it inside one gesture), a knob of
// a global parameter once, a quick control on a zone parameter under the full index with the
// value its curve gave (a gesture of it bracketed under that index), and its own writes not at
// all.
TEST_F(VarnixPlayerEditorParametersTest, TheHostHearsTheKnobsTheQuickControlsAndNotItsOwnWrites) {
  const int32_t part = 2;
  loadToneInto(part);
  const int32_t full = 128 + 237 * part + 7;
  VstSamplerParameter* cutoff = editor->getParameterValue(135);
  VstSamplerParameter* master = editor->getParameterValue(0);
  ASSERT_NE(cutoff, nullptr);
  ASSERT_NE(master, nullptr);
  ProgramNode* top = instrument->getCurrentProgram()->getTopProgram();
  VsUserParam* control = top->getQuickControls(true)->entry(0);
  control->target = 7;
  CmRef<VsUserParamValue> quick(new VsUserParamValue(instrument, top, 0, 7));
  host.edits.clear();

  cutoff->setNormalized(0.4f);
  cutoff->increment();
  master->setNormalized(0.25f);
  quick->setNormalized(0.6f);
  quick->beginEdit();
  quick->setNormalized(0.7f);
  quick->endEdit();
  host.setParameter(effect, full, 0.8f);
  host.setParameter(effect, 0, 0.5f);

  const auto curved = static_cast<float>(applyCurve(control->curve, 0.6));
  const auto curvedInGesture = static_cast<float>(applyCurve(control->curve, 0.7));
  EXPECT_EQ(host.edits, (std::vector<FakeHost::Edit>{{audioMasterAutomate, 135, 0.4f},
                                                     {audioMasterAutomate, full, 0.4f},
                                                     {audioMasterBeginEdit, 135, 0.0f},
                                                     {audioMasterAutomate, 135, 0.41f},
                                                     {audioMasterAutomate, full, 0.41f},
                                                     {audioMasterEndEdit, 135, 0.0f},
                                                     {audioMasterAutomate, 0, 0.25f},
                                                     {audioMasterAutomate, full, curved},
                                                     {audioMasterBeginEdit, full, 0.0f},
                                                     {audioMasterAutomate, full, curvedInGesture},
                                                     {audioMasterEndEdit, full, 0.0f}}));
  EXPECT_FLOAT_EQ(instrument->getParameter(full), 0.8f);
  EXPECT_FLOAT_EQ(instrument->getParameter(0), 0.5f);
}

// A host that automates a parameter on its audio thread moves the page's knob of it at the
// editor's next idle, once, with nothing allocated on the way; a parameter of a part that is not
// current has no knob on the page.
TEST_F(VarnixPlayerEditorParametersTest, AHostsAutomationOnItsAudioThreadMovesTheKnobAtTheNextIdle) {
  const int32_t part = 3;
  loadToneInto(part);
  VstSamplerParameter* cutoff = editor->getParameterValue(135);
  VstSamplerParameter* master = editor->getParameterValue(0);
  ASSERT_NE(cutoff, nullptr);
  ASSERT_NE(master, nullptr);
  Heard cutoffHeard;
  Heard masterHeard;
  cutoff->addDependent(&cutoffHeard);
  master->addDependent(&masterHeard);
  idleOnce();
  cutoffHeard.codes.clear();
  masterHeard.codes.clear();

  std::thread audio([&] {
    plat::sys::AudioBlockScope block;
    host.setParameter(effect, 128 + 237 * part + 7, 0.3f);
    host.setParameter(effect, 128 + 237 * (part + 1) + 7, 0.9f);
    host.setParameter(effect, 0, 0.75f);
  });
  audio.join();
  EXPECT_TRUE(cutoffHeard.codes.empty());
  EXPECT_TRUE(masterHeard.codes.empty());

  idleOnce();
  EXPECT_EQ(cutoffHeard.codes, std::vector<int32_t>{1});
  EXPECT_EQ(masterHeard.codes, std::vector<int32_t>{1});
  EXPECT_EQ(cutoff->getValue(), 30);
  EXPECT_EQ(master->getValue(), 24576);
  idleOnce();
  EXPECT_EQ(cutoffHeard.codes, std::vector<int32_t>{1});
  cutoff->removeDependent(&cutoffHeard);
  master->removeDependent(&masterHeard);
}

// A MIDI controller on a quick control moves the zone parameter on the audio thread; the host
// is not told (the controller is the automation), and the page's knob of the parameter follows
// at the editor's next idle.
TEST_F(VarnixPlayerEditorParametersTest, AControllerOnAQuickControlMovesThePagesKnobButTellsNoHost) {
  const int32_t part = 1;
  loadToneInto(part);
  ProgramNode* top = instrument->getCurrentProgram()->getTopProgram();
  VsUserParam* control = top->getQuickControls(true)->entry(2);
  control->target = 8;  // Resonance
  VstSamplerParameter* resonance = editor->getParameterValue(136);
  ASSERT_NE(resonance, nullptr);
  Heard heard;
  resonance->addDependent(&heard);
  idleOnce();
  heard.codes.clear();
  host.edits.clear();

  std::thread audio([&] {
    plat::sys::AudioBlockScope block;
    instrument->setQuickControlFromController(part, 10002, 0.5f, 1);
  });
  audio.join();
  EXPECT_TRUE(host.edits.empty());
  EXPECT_TRUE(heard.codes.empty());
  idleOnce();
  EXPECT_EQ(heard.codes, std::vector<int32_t>{1});
  EXPECT_EQ(resonance->getValue(), static_cast<int32_t>(std::lround(applyCurve(control->curve, 0.5) * 100.0)));
  resonance->removeDependent(&heard);
}

}  // namespace
