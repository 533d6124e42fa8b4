// The instrument's parameter proxies on the real player through the fake host: each id's range,
// default and menu texts, reading and writing global and part parameters with the host's
// automation and edit brackets, and the order in which the instrument and the editor hear of a
// change.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "editor/VSTParameterProxy.h"
#include "editor/VstSamplerParameter.h"
#include "plugin/InstrumentEditorInterface.h"
#include "plugin/PluginEntry.h"
#include "plugin/SamplerPlayerPlugin.h"
#include "tests/common/TestFolders.h"
#include "tests/common/samples/SampleFiles.h"
#include "tests/plugin/FakeHost.h"

namespace {

// The player itself, with the two operations whose place in a change's order the tests read
// noted in the host's call record.
class OrderedPlayer final : public SamplerPlayerPlugin {
 public:
  explicit OrderedPlayer(FakeHost& host) : SamplerPlayerPlugin(&FakeHost::audioMaster, libraryIdentity()), host(host) {}
  // Written before the base runs, so the number counts the host calls made earlier and none that
  // the refresh itself may cause: "refresh@1" means one host call came first. The entry in
  // setParameter works the same way.
  void refreshProgramSelector() override {
    journal.push_back("refresh@" + std::to_string(host.calls.size()));
    SamplerPlayerPlugin::refreshProgramSelector();
  }
  void setParameter(int32_t index, float value) noexcept override {
    journal.push_back("set " + std::to_string(index) + "@" + std::to_string(host.calls.size()));
    SamplerPlayerPlugin::setParameter(index, value);
  }
  FakeHost& host;
  // The numbers are positions in host.calls, so a test that clears that record must clear the
  // journal with it, or old and new entries count from different starts.
  std::vector<std::string> journal;
};

// What the instrument tells its editor of part parameters, with the host's call count then.
class EditorSpy final : public InstrumentEditorInterface {
 public:
  explicit EditorSpy(FakeHost& host) : host(host) {}
  // Name and value go into two lists at the same position. The range edge test empties heard but
  // not values halfway, so from there on it reads values.back().
  void partParameterChanged(int32_t id, float value) override {
    heard.push_back("part " + std::to_string(id) + "@" + std::to_string(host.calls.size()));
    values.push_back(value);
  }
  FakeHost& host;
  std::vector<std::string> heard;
  std::vector<float> values;
};

class VstSamplerParameterTest : public ::testing::Test {
 protected:
  // The player's own editor interface is fetched before a test can attach a spy, so that TearDown
  // can put it back. A failed assertion here skips the test body, but TearDown still runs.
  void SetUp() override {
    player = new OrderedPlayer(host);
    effect = player->getAeffect();
    ownEditor = player->getEditorInterface();
    host.start(effect, 44100.0f, 256);
    const std::string folder = testing_support::makeTempFolder("proxy");
    tone = sample_files::writeSample(folder + "/tone", sample_files::sine(4410));
    ASSERT_FALSE(tone.empty());
  }
  void TearDown() override {
    // The spies are locals of the test bodies and are gone by now, so the player must point at its
    // own editor again before it is closed.
    player->attachEditorInterface(ownEditor);
    host.close(effect);
  }
  // The tone over every key of the current part's program, so that the part has a current zone.
  void loadToneInto(int32_t part) {
    // The load names no part, so the part must be made current first. The assertions leave just
    // this helper: after a failure the calling test still goes on.
    player->setCurrentPart(part);
    ASSERT_EQ(host.dispatch(effect, effVendorSpecific, vstFourCC('q', 'k', 'R', 'b'), vstFourCC('L', 'o', 'a', 'd'),
                            const_cast<char*>(tone.c_str())),
              1);
    ASSERT_NE(player->currentZone(), nullptr);
  }
  std::string nameOf(int32_t id) {
    char name[100] = {};
    player->getParameterName(id, name);
    return name;
  }

  FakeHost host;
  OrderedPlayer* player = nullptr;
  AEffect* effect = nullptr;
  InstrumentEditorInterface* ownEditor = nullptr;
  std::string tone;
};

// Counts from 0 to the maximum inclusive, so it suits proxies whose minimum is 0: a maximum of 9
// gives ten texts.
std::vector<std::string> textsOf(VSTParameterProxy& proxy) {
  std::vector<std::string> texts;
  for (int32_t i = 0; i <= proxy.getMax(); ++i) {
    CmStr text;
    proxy.textForValue(i, text);
    texts.emplace_back(text.text());
  }
  return texts;
}

TEST_F(VstSamplerParameterTest, EachIdHasItsNameRangeDefaultSteppingAndMenu) {
  // The order is the value: the default of 4 in the table below is "SawPulse", and for the release
  // modes 2 is "NoteOn Env. at Sustain".
  const std::vector<std::string> waveforms{"Sine",    "Triangle",    "Pulse",   "Sawtooth", "SawPulse",
                                           "Pulse15", "Pulse30", "SineComplex", "Log Pos", "Log Neg"};
  const std::vector<std::string> releaseModes{"No Mode",          "NoteOff Env. at current Pos.",
                                              "NoteOn Env. at Sustain", "NoteOff Velocity",
                                              "Current Amplitude", "Decay"};
  struct Case {
    int32_t first;
    int32_t last;
    const char* name;  // with "%d" for 1.. over the ids
    int32_t maximum;
    int32_t fallback;
    bool stepped;
    const std::vector<std::string>* menu;
  };
  const Case cases[] = {
      {0, 0, "M. Volume", 32768, 16384, false, nullptr},
      {1, 1, "M. Tune", 32768, 16384, false, nullptr},  // not in the table: the base's range
      {2, 2, "Volume Sensitivity", 32768, 0, false, nullptr},
      {128, 128, "Volume", 32768, 16384, true, nullptr},
      {129, 129, "Pan", 128, 64, false, nullptr},
      {130, 130, "DCA Amount", 100, 100, false, nullptr},
      {131, 131, "Velocity Amount", 100, 50, false, nullptr},
      {132, 132, "Spread", 100, 0, false, nullptr},
      {135, 135, "Cutoff", 100, 100, false, nullptr},
      {136, 136, "Resonance", 100, 0, false, nullptr},
      {137, 137, "DCF Amount", 200, 100, true, nullptr},
      {138, 138, "DCF Velocity", 100, 50, false, nullptr},
      {142, 142, "Fatness", 100, 0, false, nullptr},
      {143, 143, "Octave", 10, 5, false, nullptr},
      {144, 144, "Tune Coarse", 22, 11, false, nullptr},
      {145, 145, "Tune Fine", 200, 100, true, nullptr},
      {146, 146, "Glide", 300, 0, true, nullptr},
      {147, 147, "Root Key", 127, 36, false, nullptr},
      {148, 148, "Voice Group", 16, 1, false, nullptr},
      {149, 149, "Voices", 127, 15, false, nullptr},
      {152, 152, "Lfo1 Frequency", 3000, 750, false, nullptr},
      {153, 153, "Lfo1 Delay", 600, 300, false, nullptr},
      {155, 155, "Lfo1 Waveform", 9, 4, false, &waveforms},
      {156, 156, "Lfo2 Frequency", 1000, 250, false, nullptr},
      {157, 157, "Lfo2 Delay", 600, 300, false, nullptr},
      {159, 159, "Lfo2 Waveform", 9, 4, false, &waveforms},
      {160, 171, "Mod Value%d", 20000, 10000, false, nullptr},
      {172, 183, "Mod Value%d Lo (offset)", 100, 0, false, nullptr},
      {184, 195, "Mod Value%d Hi (range)", 100, 100, false, nullptr},
      {202, 202, "Velocity Low", 127, 0, false, nullptr},
      {203, 203, "Velocity High", 127, 127, false, nullptr},
      {204, 204, "Note Low", 127, 36, false, nullptr},
      {205, 205, "Note High", 127, 36, false, nullptr},
      {356, 356, "Key Off Decay", 1000, 0, false, nullptr},
      {359, 359, "Release Amount", 100, 100, false, nullptr},
      {360, 360, "Release Mode", 5, 2, false, &releaseModes},
  };
  for (const Case& c : cases) {
    for (int32_t id = c.first; id <= c.last; ++id) {
      SCOPED_TRACE(id);
      char name[100] = {};
      // Id 163 in the row from 160 gives 163 - 160 + 1 = 4, so "Mod Value4". A name without "%d"
      // ignores the extra argument.
      std::snprintf(name, sizeof name, c.name, id - c.first + 1);
      EXPECT_EQ(nameOf(id), name);
      CmRef<VstSamplerParameter> proxy(new VstSamplerParameter(player, id));
      EXPECT_EQ(proxy->getTag(), id);
      EXPECT_EQ(proxy->getMin(), 0);
      EXPECT_EQ(proxy->getMax(), c.maximum);
      // No row expects -1, so a getDefault that returns true without writing is noticed.
      int32_t fallback = -1;
      EXPECT_TRUE(proxy->getDefault(fallback));
      EXPECT_EQ(fallback, c.fallback);
      EXPECT_EQ(proxy->isStepped(), c.stepped);
      EXPECT_EQ(proxy->countNames(), c.menu ? static_cast<int32_t>(c.menu->size()) : 0);
      if (c.menu) {
        EXPECT_EQ(textsOf(*proxy), *c.menu);
      }
      EXPECT_TRUE(proxy->isKindOf("VstSamplerParameter"));
      EXPECT_TRUE(proxy->isKindOf("VSTParameterProxy"));
      EXPECT_TRUE(proxy->isKindOf("UValue"));
    }
  }
}

// Part 3 is used and not part 0, so a proxy tied to the first part would fail. Id 129 is part
// parameter 129 - 128 = 1, and with a range of 128 the value 64 stands for 0.5 and 32 for 0.25.
TEST_F(VstSamplerParameterTest, PanAtOneHalfReadsSixtyFourOfTheCurrentPartsZone) {
  loadToneInto(3);
  CmRef<VstSamplerParameter> pan(new VstSamplerParameter(player, 129));
  pan->setNormalized(0.5f);
  EXPECT_EQ(pan->getValue(), 64);
  EXPECT_FLOAT_EQ(player->getCurrentZoneParameter(1), 0.5f);
  pan->setValue(32);
  EXPECT_FLOAT_EQ(player->getCurrentZoneParameter(1), 0.25f);
  EXPECT_FLOAT_EQ(pan->getNormalized(), 0.25f);
}

TEST_F(VstSamplerParameterTest, ARangeEdgeIsAutomatedRefreshedAppliedToTheCurrentPartThenTold) {
  const int32_t part = 2;
  loadToneInto(part);
  EditorSpy spy(host);
  player->attachEditorInterface(&spy);
  CmRef<VstSamplerParameter> high(new VstSamplerParameter(player, 203));
  // Loading and attaching may have left calls behind. The three records are emptied together so
  // that the numbers below start at 0 with this one change.
  host.calls.clear();
  host.edits.clear();
  player->journal.clear();
  const float x = 100.0f / 127.0f;
  high->setNormalized(x);

  // The parts' parameters start at index 128 with 237 for each part, and Velocity High is number
  // 203 - 128 = 75 of its part. For part 2 that is 128 + 474 + 75 = 677.
  const int32_t full = 128 + 237 * part + 75;
  ASSERT_EQ(host.edits, (std::vector<FakeHost::Edit>{{audioMasterAutomate, 203, x}, {audioMasterAutomate, full, x}}));
  // The host's call record: automation under 203 is call 0, the part's own index call 1.
  EXPECT_EQ(player->journal, std::vector<std::string>{"refresh@1"});
  // The editor hears the short id 203, not 677, and hears it after both automations. The journal
  // above holds no "set" entry, so this change does not pass through setParameter.
  EXPECT_EQ(spy.heard, std::vector<std::string>{"part 203@2"});
  EXPECT_FLOAT_EQ(spy.values.at(0), x);
  EXPECT_FLOAT_EQ(player->getCurrentZoneParameter(75), x);
  EXPECT_EQ(high->getValue(), 100);

  // Typed text takes the same road: refreshed first, the editor told last.
  host.calls.clear();
  player->journal.clear();
  spy.heard.clear();
  high->editText("90");
  ASSERT_FALSE(player->journal.empty());
  EXPECT_EQ(player->journal.front(), "refresh@0");
  ASSERT_EQ(spy.heard.size(), 1u);
  EXPECT_EQ(high->getValue(), 90);
  EXPECT_FLOAT_EQ(spy.values.back(), 90.0f / 127.0f);
}

TEST_F(VstSamplerParameterTest, GlobalIdsAreAutomatedThenSetAndHigherIdsOnlyAutomated) {
  loadToneInto(0);
  EditorSpy spy(host);
  player->attachEditorInterface(&spy);
  CmRef<VstSamplerParameter> master(new VstSamplerParameter(player, 0));
  host.calls.clear();
  host.edits.clear();
  player->journal.clear();
  // The host is told first, then the value is set: "set 0@1" has one host call before it. A gain
  // of 0.5 for 0.25 is twice the normalized value, and 0.25 of 32768 is 8192.
  master->setNormalized(0.25f);
  EXPECT_EQ(host.edits, (std::vector<FakeHost::Edit>{{audioMasterAutomate, 0, 0.25f}}));
  EXPECT_EQ(player->journal, std::vector<std::string>{"set 0@1"});
  EXPECT_DOUBLE_EQ(player->getMasterGain(), 0.5);
  EXPECT_EQ(master->getValue(), 8192);

  // 365 stands for part parameter 237, which no part has: only the host hears of it.
  const float before = player->getCurrentZoneParameter(237);
  CmRef<VstSamplerParameter> beyond(new VstSamplerParameter(player, 365));
  host.edits.clear();
  player->journal.clear();
  beyond->setNormalized(before > 0.5f ? 0.1f : 0.9f);
  EXPECT_EQ(host.edits, (std::vector<FakeHost::Edit>{{audioMasterAutomate, 365, before > 0.5f ? 0.1f : 0.9f}}));
  EXPECT_TRUE(player->journal.empty());
  EXPECT_FLOAT_EQ(player->getCurrentZoneParameter(237), before);
  // The last part parameter (364 = k 236) still reaches the part.
  CmRef<VstSamplerParameter> last(new VstSamplerParameter(player, 364));
  host.edits.clear();
  last->setNormalized(0.75f);
  // In part 0 the full index 128 + 237 * 0 + 236 is 364 again, so the proxy's automation and the
  // part's carry the same number.
  EXPECT_EQ(host.edits, (std::vector<FakeHost::Edit>{{audioMasterAutomate, 364, 0.75f}, {audioMasterAutomate, 364, 0.75f}}));
  // One notice for the whole test: neither the global id nor 365 has reached the editor.
  EXPECT_EQ(spy.heard.size(), 1u);
}

TEST_F(VstSamplerParameterTest, EachStepIsOneGestureOf327AndAHundredAndOneCrossTheRange) {
  CmRef<VstSamplerParameter> master(new VstSamplerParameter(player, 0));
  master->setValue(0);
  host.edits.clear();
  master->increment();
  // A hundredth of 32768 is 327.68, cut to 327. Divided by a power of two it is exact as a float,
  // so the edits can be compared for equality.
  const float step = 327.0f / 32768.0f;
  EXPECT_EQ(host.edits, (std::vector<FakeHost::Edit>{{audioMasterBeginEdit, 0, 0.0f},
                                                     {audioMasterAutomate, 0, step},
                                                     {audioMasterEndEdit, 0, 0.0f}}));
  EXPECT_EQ(master->getValue(), 327);
  // 100 steps reach 32700, 68 short of the top, and the 101st is clamped to 32768 instead of
  // giving 33027. Going down, 32768 - 32700 leaves 68 and the next step stops at 0.
  for (int32_t press = 2; press <= 100; ++press) master->increment();
  EXPECT_EQ(master->getValue(), 32700);
  master->increment();
  EXPECT_EQ(master->getValue(), 32768);
  host.edits.clear();
  master->increment();  // at the top: the bracket, nothing inside it
  EXPECT_EQ(host.edits, (std::vector<FakeHost::Edit>{{audioMasterBeginEdit, 0, 0.0f}, {audioMasterEndEdit, 0, 0.0f}}));
  for (int32_t press = 1; press <= 100; ++press) master->decrement();
  EXPECT_EQ(master->getValue(), 68);
  master->decrement();
  EXPECT_EQ(master->getValue(), 0);

  // A range of its own steps by one.
  loadToneInto(0);
  CmRef<VstSamplerParameter> octave(new VstSamplerParameter(player, 143));
  octave->setValue(5);
  host.edits.clear();
  octave->increment();
  EXPECT_EQ(octave->getValue(), 6);
  ASSERT_EQ(host.edits.size(), 4u);  // the proxy's and the part's automation inside one bracket
  EXPECT_EQ(host.edits.front().opcode, audioMasterBeginEdit);
  EXPECT_EQ(host.edits.back().opcode, audioMasterEndEdit);
}

TEST_F(VstSamplerParameterTest, ShowsThePlayersTextAndParsesThroughIt) {
  CmRef<VstSamplerParameter> master(new VstSamplerParameter(player, 0));
  master->setNormalized(0.5f);
  CmStr text;
  master->toString(text);
  EXPECT_STREQ(text.text(), "0.0dB");
  // -6 dB is a factor of 10^(-6/20) = 10^-0.3, about 0.501. The gain is twice the normalized
  // value, so the proxy's cached value is half of that, about 0.251.
  master->editText("-6");
  EXPECT_NEAR(master->getCachedValue(), 0.5 * std::pow(10.0, -0.3), 1e-6);
  EXPECT_NEAR(player->getMasterGain(), std::pow(10.0, -0.3), 1e-6);
}

}  // namespace
