// The host's Preferences on a fake driver and the fake plug-in: the transport values and where
// they go, the driver switch and its failure, the MIDI input choice, the routing matrix's rows,
// colours and choices, and the panel built from the host's template.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "framework/runtime/FDefaultPool.h"
#include "framework/ui/views/tree/UViewElement.h"
#include "framework/app/UMenu.h"
#include "framework/ui/windows/controls/UValueBox.h"
#include "framework/ui/views/values/UValue.h"
#include "framework/ui/widgets/UMatrixView.h"
#include "host/AsioHost.h"
#include "host/HostAudioEngine.h"
#include "host/HostMidiReceiver.h"
#include "host/PMidiInterface.h"
#include "host/PMidiPort.h"
#include "host/PPortSetup.h"
#include "host/VstPlugHost.h"
#include "host/app/PendrelApplication.h"
#include "host/app/PendrelSetup.h"
#include "tests/common/TestFolders.h"
#include "tests/common/alerts/ScriptedAlerts.h"
#include "tests/host/FakeAsioDriver.h"

namespace {

using host_test::FakeDriver;
// The settings group that stored() reads and that setUp empties, so a value found in it during a
// test was put there by that test.
constexpr const char* kGroup = PendrelApplication::kSettingsGroup;
// SetUp installs a driver under this class but calls registerClass for kFakeClass alone. The
// driver is therefore listed by name, yet opening it fails, which the fallback test relies on.
constexpr const char* kBrokenClass = "{5A1E0000-0000-4000-8000-00000000DEAD}";  // no creator

// Gives each test a registry with two drivers, emptied settings and a copy of the fake plug-in.
// The engine is not started here: a test calls startEngine() first if it needs one, and
// makeSetup() after that, because the setup takes the engine and plug-in pointers as they are at
// that moment.
struct SetupFixture : ::testing::Test {
  void SetUp() override {
    host_test::clearDrivers();
    const std::string folder = testing_support::makeTempFolder("setup");
    const std::string server = folder + "/driver.so";
    testing_support::writeFile(server, std::string("x"));
    AsioDriverRegistry::registerClass(host_test::kFakeClass, host_test::createFake);
    ASSERT_TRUE(AsioDriverRegistry::installDriver("Fake", host_test::kFakeClass, server.c_str()));
    ASSERT_TRUE(AsioDriverRegistry::installDriver("Broken", kBrokenClass, server.c_str()));
    // Set before any engine opens the driver. The routing test counts on it: eight output labels,
    // and output 5 as a valid choice.
    FakeDriver::nextOutputs = 8;
    FDefaultPool& pool = *FDefaultPool::instance();
    pool.removeDefaults(kGroup);
    pool.removeDefaults(HostAudioEngine::kAudioGroup);
    pool.setString(HostAudioEngine::kAudioGroup, HostAudioEngine::kDriverKey, "Fake");
    // The stored routing for this driver goes too, so the matrix starts with row 0 on output 0 and
    // row 1 on output 1.
    pool.removeDefaults("VstPlugRouting\\Pendrel\\Fake");
    // The plug-in is copied beside the program path under the same base name, Pendrel.so next to
    // Pendrel. The plug host is given only that program path.
    testing_support::writeFile(folder + "/Pendrel.so", testing_support::readBytes(VARNIX_FAKE_PLUG));
    program = folder + "/Pendrel";
    // The current transport is static and outlives a test. Without this reset a tempo of 240 left
    // by one test would break the 120 and 4/4 another expects.
    PendrelSetup::current() = PendrelSetup::Transport{};
  }
  void TearDown() override {
    // Audio stops and the engine goes while the plug-in, its host and the receiver still exist,
    // since the engine was built on all three. Tests that never start an engine arrive here with a
    // null pointer.
    if (engine) engine->stopAudio();
    engine.reset();
    host_test::clearDrivers();
  }
  // The fake plug-in (stereo pairs at outputs 0 and 2) on a running engine.
  void startEngine(const char* mode = "stereo") {
    // Set before the load, so the mode is in place when the plug-in comes up. The last argument
    // replaces a value left by an earlier test.
    setenv("VARNIX_FAKE_PLUG_MODE", mode, 1);
    plugHost = std::make_unique<VstPlugHost>(program.c_str());
    plug = plugHost->load(0);
    ASSERT_NE(plug, nullptr);
    engine = std::make_unique<HostAudioEngine>(*plug, plugHost->getTimeInfo(), &receiver);
    ASSERT_TRUE(engine->startAudio());
  }
  // The caller holds the returned object and ends it with release(). That counts as closing the
  // window: it writes the current transport to the settings, edited or not.
  PendrelSetup* makeSetup() { return new PendrelSetup(engine.get(), &receiver, plug); }
  // Looks the index up by name, so no test depends on the order in which drivers are listed. It
  // needs a started engine.
  int32_t driverIndex(const char* name) { return engine->getAsioHost()->getDriverIndex(name); }
  static int32_t stored(const char* key) {
    // No test expects -1, so a key that leaves the variable untouched fails the comparison instead
    // of passing by chance.
    int32_t value = -1;
    FDefaultPool::instance()->queryInt(kGroup, key, value);
    return value;
  }

  std::string program;
  std::unique_ptr<VstPlugHost> plugHost;
  VstPlug* plug = nullptr;
  HostMidiReceiver receiver;
  std::unique_ptr<HostAudioEngine> engine;
};

// --- Transport -------------------------------------------------------------------------------------

TEST_F(SetupFixture, StoredTransportShowsAndClosingWritesItEvenUnchanged) {
  startEngine();
  FDefaultPool& pool = *FDefaultPool::instance();
  // Stored before the setup is made, because the values are filled from the settings when it is
  // constructed.
  pool.setInt(kGroup, "Tempo", 140);
  pool.setInt(kGroup, "SigNumerator", 3);
  pool.setInt(kGroup, "SigDenominator", 8);
  PendrelSetup* setup = makeSetup();
  FValueTable& values = setup->getValues();
  EXPECT_EQ(values.getIntByName("tempo"), 140);
  EXPECT_EQ(values.getIntByName("sigNumerator"), 3);
  EXPECT_EQ(values.getIntByName("sigDenominator"), 8);
  // Opening shows the stored values; the current ones stay as they are until edited.
  EXPECT_EQ(PendrelSetup::current().tempo, 120);
  setup->release();
  // Emptied again so that the numbers checked below can only come from the second close.
  pool.removeDefaults(kGroup);
  makeSetup()->release();  // nothing edited: the current transport is written
  EXPECT_EQ(stored("Tempo"), 120);
  EXPECT_EQ(stored("SigNumerator"), 4);
  EXPECT_EQ(stored("SigDenominator"), 4);
}

TEST_F(SetupFixture, EditedTempoAndSignatureReachTheTransportAtOnce) {
  startEngine();
  PendrelSetup* setup = makeSetup();
  FValueTable& values = setup->getValues();
  // An edit goes through the setup straight into the current transport, with no close needed. The
  // running engine picks it up from there.
  values.findValue("tempo")->editValue(141);
  values.findValue("sigNumerator")->editValue(7);
  values.findValue("sigDenominator")->editValue(8);
  EXPECT_EQ(PendrelSetup::current().tempo, 141);
  // The audio thread takes the record at its next block.
  FakeDriver::last->callbacks->bufferSwitch(0, 1);
  // This is the same time record the engine was constructed with, so the new values in it show
  // that the block carried them over.
  const VstTimeInfo& time = plugHost->getTimeInfo();
  EXPECT_EQ(time.tempo, 141.0);
  EXPECT_EQ(time.timeSigNumerator, 7);
  EXPECT_EQ(time.timeSigDenominator, 8);
  EXPECT_EQ(time.sampleRate, engine->getAsioHost()->getSampleRate());
  // Out of range edits stop at the limits.
  values.findValue("tempo")->editValue(500);
  EXPECT_EQ(PendrelSetup::current().tempo, 240);
  setup->release();
  // What is stored is the limited value: 500 was entered, 240 became current, and 240 is written.
  EXPECT_EQ(stored("Tempo"), 240);
}

// The window's tempo box: each arrow press moves the tempo by one beat per minute.
TEST_F(SetupFixture, TheTempoArrowsStepByOneBeatPerMinute) {
  startEngine();
  PendrelSetup* setup = makeSetup();
  UValue* tempo = setup->getValues().findValue("tempo");
  ASSERT_NE(tempo, nullptr);
  // Starts from a known tempo, so one step up gives 121 and three steps down from there give 118.
  tempo->editValue(120);
  CmRef<UValueBox> box(new UValueBox(URectCoords{0, 0, 49, 25}, 0, tempo, ""));
  box->stepBy(1);
  EXPECT_EQ(PendrelSetup::current().tempo, 121);
  box->stepBy(-3);
  EXPECT_EQ(PendrelSetup::current().tempo, 118);
  // Assigning an empty reference lets go of the box before the setup whose value it shows.
  box = CmRef<UValueBox>();
  setup->release();
}

TEST_F(SetupFixture, HybridModeIsStoredAtEachChange) {
  startEngine();
  PendrelSetup* setup = makeSetup();
  setup->getValues().findValue("hybridMode")->editValue(1);
  // Read before release(), so the stored 1 comes from the edit itself and not from closing, unlike
  // the transport values.
  EXPECT_EQ(stored(PendrelApplication::kHybridKey), 1);
  setup->release();
}

// --- The driver ------------------------------------------------------------------------------------

TEST_F(SetupFixture, DriverListShowsTheOpenDriverAndAFailureFallsBack) {
  startEngine();
  // Has to exist before the failing edit: it collects the alert texts in shown, where the test
  // counts them.
  ScriptedAlerts alerts;
  PendrelSetup* setup = makeSetup();
  UValue* drivers = setup->getValues().findValue("asioDevice");
  ASSERT_NE(drivers, nullptr);
  // Two drivers are installed, so the choices run from 0 to 1.
  EXPECT_EQ(drivers->getMax(), 1);
  EXPECT_EQ(drivers->getValue(), driverIndex("Fake"));
  // The edit tries to open the broken driver. On failure one alert appears, the earlier driver is
  // opened again and the value returns to it, so list and audio still agree.
  drivers->editValue(driverIndex("Broken"));
  ASSERT_EQ(alerts.shown.size(), 1u);
  EXPECT_EQ(alerts.shown[0], "Failed to open ASIO Device \"Broken\"!");
  EXPECT_EQ(drivers->getValue(), driverIndex("Fake"));
  EXPECT_EQ(engine->getAsioHost()->getCurrentDriver(), driverIndex("Fake"));
  EXPECT_TRUE(engine->getAsioHost()->isRunning());
  // Choosing the open driver again opens it without a word.
  drivers->editValue(driverIndex("Fake"));
  EXPECT_EQ(alerts.shown.size(), 1u);
  EXPECT_TRUE(engine->getAsioHost()->isRunning());
  setup->release();
}

TEST_F(SetupFixture, WithoutAnEngineTheAudioValuesAreOffAndDoNothing) {
  // All three pointers may be null. The values still exist and can be found by name, but those
  // that need an engine are disabled.
  PendrelSetup* setup = new PendrelSetup(nullptr, nullptr, nullptr);
  FValueTable& values = setup->getValues();
  EXPECT_FALSE(setup->testCondition("asioMode"));
  for (const char* name : {"asioDevice", "asioControlPanel", "tempo", "sigNumerator", "sigDenominator", "midiReset",
                           "midiInput"}) {
    SCOPED_TRACE(name);
    ASSERT_NE(values.findValue(name), nullptr);
    EXPECT_FALSE(values.findValue(name)->isEnabled());
  }
  EXPECT_TRUE(values.findValue("close")->isEnabled());
  EXPECT_TRUE(values.findValue("hybridMode")->isEnabled());
  // Editing a disabled value still has to be harmless, because editValue can be called directly.
  values.findValue("asioControlPanel")->editValue(1);  // no driver: nothing happens
  values.findValue("midiReset")->editValue(1);
  EXPECT_EQ(values.findValue("nothing"), nullptr);
  setup->release();
}

TEST_F(SetupFixture, ConditionAndControlPanelWithAnEngine) {
  startEngine();
  PendrelSetup* setup = makeSetup();
  EXPECT_TRUE(setup->testCondition("asioMode"));
  // The template has one variant for each of these two conditions, so with an engine present only
  // the first may hold. An unknown condition is false as well.
  EXPECT_FALSE(setup->testCondition("NOT asioMode"));
  EXPECT_FALSE(setup->testCondition("other"));
  EXPECT_TRUE(setup->getValues().findValue("asioControlPanel")->isEnabled());
  setup->getValues().findValue("asioControlPanel")->editValue(1);
  EXPECT_TRUE(engine->getAsioHost()->isRunning());
  setup->release();
}

// --- MIDI ------------------------------------------------------------------------------------------

TEST_F(SetupFixture, MidiInputConnectsTheChosenPortAndNotConnectedNone) {
  startEngine();
  PMidiInterface device("Setup MIDI", nullptr);
  auto* keys = new PMidiInSocket(&device, "Keys");
  device.addOutputPort(keys, true);
  // Connected before the setup is made, so the value has an existing connection to show when it
  // opens.
  ASSERT_TRUE(receiver.connectTo(keys));
  PendrelSetup* setup = makeSetup();
  UValue* input = setup->getValues().findValue("midiInput");
  ASSERT_NE(input, nullptr);
  ASSERT_TRUE(input->isKindOf("PPortValue"));
  EXPECT_TRUE(input->isEnabled());
  // The value holds the port's number, not its place in a list; 0 is kept for no connection.
  EXPECT_EQ(input->getValue(), keys->getPortNumber());
  input->editValue(0);  // "Not Connected"
  EXPECT_EQ(receiver.getInputPort()->countConnections(), 0);
  input->editValue(keys->getPortNumber());
  ASSERT_EQ(receiver.getInputPort()->countConnections(), 1);
  EXPECT_EQ(receiver.getInputPort()->getConnection(0), keys);
  // The device is local to this test while the receiver belongs to the fixture, so the connection
  // is undone while the port still exists.
  receiver.getInputPort()->disconnectAll();
  setup->release();
}

// --- The routing matrix ----------------------------------------------------------------------------

TEST(PRoutingMatrixDefTest, LabelsAndColoursFollowTheOutputGroups) {
  struct Case {
    const char* name;
    int32_t outputs;
    int32_t groupSize;  // 0: groups report no channels
    std::vector<std::string> speakers;
    std::vector<std::string> labels;
    std::vector<int32_t> colours;
  };
  // In the last row three outputs meet groups of two. The first group gives L and R; the second
  // starts at output 2 and gives only L, since its R would be output 3, past the end.
  const Case cases[] = {
      {"mono", 16, 0, {}, std::vector<std::string>(16, "M"), std::vector<int32_t>(16, 1)},
      {"stereo", 2, 2, {"L", "R"}, {"L", "R"}, {4, 2}},
      {"5.1", 6, 6, {"L", "R", "C", "Lfe", "Ls", "Rs"}, {"L", "R", "C", "Lfe", "Ls", "Rs"}, {4, 2, 19, 13, 4, 2}},
      {"a group past the end", 3, 2, {"L", "R"}, {"L", "R", "L"}, {4, 2, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The callbacks ignore the output they are asked about, so all groups in a case are alike.
    // With size 0 the speaker list is empty and must not be asked for; each output becomes "M".
    const auto labels = PRoutingMatrixDef::channelLabels(
        c.outputs, [&](int32_t) { return c.groupSize; },
        [&](int32_t, int32_t channel) { return c.speakers[static_cast<size_t>(channel)]; });
    EXPECT_EQ(labels, c.labels);
    std::vector<int32_t> colours;
    for (const std::string& label : labels) colours.push_back(PRoutingMatrixDef::colorFor(label.c_str()));
    EXPECT_EQ(colours, c.colours);
  }
  EXPECT_EQ(PRoutingMatrixDef::colorFor("S"), 1);  // no rule: white
  EXPECT_EQ(PRoutingMatrixDef::colorFor(""), 1);
}

TEST_F(SetupFixture, RoutingMatrixIsMadeOnceWithTheDriversOutputs) {
  startEngine();
  PendrelSetup* setup = makeSetup();
  auto* node = new UViewElement(URectCoords{0, 0, 300, 100}, "routingMatrix");
  UView* first = setup->createView(node, nullptr);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(setup->createView(node, nullptr), nullptr);  // a second request
  EXPECT_EQ(setup->getRoutingMatrix(), first);
  auto* other = new UViewElement(URectCoords{0, 0, 10, 10}, "other");
  EXPECT_EQ(setup->createView(other, nullptr), nullptr);
  auto* matrix = static_cast<UMatrixView*>(first);
  // The fake plug-in has stereo pairs at outputs 0 and 2, which makes four rows, one for each
  // channel.
  EXPECT_EQ(matrix->getRowCount(), 4);
  PRoutingMatrixDef* def = setup->getRoutingDef();
  ASSERT_NE(def, nullptr);
  EXPECT_EQ(def->getChannelLabels(), (std::vector<std::string>{"L", "R", "L", "R"}));
  ASSERT_EQ(def->getAsioLabels().size(), 8u);
  // The number in front counts from 1, while the fake driver's own channel names count from 0.
  EXPECT_EQ(def->getAsioLabels()[0], "01: Fake 0");
  EXPECT_EQ(def->getAsioLabels()[7], "08: Fake 7");
  EXPECT_EQ(def->cellText(PRoutingMatrixDef::kAsioOutput, 1), "02: Fake 1");
  EXPECT_EQ(def->cellText(PRoutingMatrixDef::kAsioOutput, 9), "");  // outside the table
  // Clicks outside the output column are handled and open nothing.
  EXPECT_TRUE(def->clickCell(URectCoords{0, 0, 100, 16}, PRoutingMatrixDef::kOutputName, 0, false));
  EXPECT_TRUE(def->clickCell(URectCoords{100, 0, 115, 16}, PRoutingMatrixDef::kLabel, 0, false));
  EXPECT_EQ(engine->getRouting().getPort(0), 0);
  // The routed output or a cancelled menu changes nothing; another output is routed.
  EXPECT_FALSE(def->chooseOutput(0, 0));
  EXPECT_FALSE(def->chooseOutput(0, -1));
  EXPECT_EQ(engine->getRouting().getPort(0), 0);
  EXPECT_TRUE(def->chooseOutput(0, 5));
  EXPECT_EQ(engine->getRouting().getPort(0), 5);
  // Routing also makes the output active in the driver, not just in the table.
  EXPECT_TRUE(engine->getAsioHost()->isOutputActive(5));
  EXPECT_EQ(def->cellText(PRoutingMatrixDef::kAsioOutput, 0), "06: Fake 5");
  // The view goes before the setup that made it and that owns the routing values it shows.
  first->release();
  node->release();
  other->release();
  setup->release();
}

TEST(PRoutingMatrixDefTest, AsioLabelsAreNumberedFromOne) {
  EXPECT_EQ(PRoutingMatrixDef::asioLabel(0, "Out L"), "01: Out L");
  // The index is raised by one and padded to two digits, so 0 gives "01" and 11 gives "12". An
  // empty name keeps the separator.
  EXPECT_EQ(PRoutingMatrixDef::asioLabel(11, ""), "12: ");
  // The row's popup shows the labels as they are: no letter of a channel name marked as a
  // mnemonic, the routed one checked.
  IMenu* face = PRoutingMatrixDef::outputsMenu({"01: Out 1", "02: Out 2", "03: Lfe"}, 1);
  ASSERT_NE(face, nullptr);
  auto* menu = static_cast<UMenu*>(face);
  // Called here on purpose: only after mnemonics have been handed out does a label without an
  // ampersand prove that these items are left out.
  menu->assignMnemonics();
  ASSERT_EQ(menu->countItems(), 3);
  for (int32_t i = 0; i < menu->countItems(); ++i) {
    auto* item = static_cast<UMenuItem*>(menu->getMenuItem(i));
    EXPECT_EQ(std::string(menu->buildLabel(*item).text()).find('&'), std::string::npos) << menu->buildLabel(*item).text();
    EXPECT_EQ((item->getItemState() & IMenuItem::kStateChecked) != 0, i == 1) << i;
  }
  face->release();
}

// --- The template ----------------------------------------------------------------------------------

TEST(PendrelSetupDialogTest, TheTemplateReadsWithQuotesAndHoldsItsElements) {
  const std::string text = PendrelSetupDialog::templateText();
  // The expected parts carry their attributes in double quotes, so no single quote may remain
  // anywhere in the text.
  EXPECT_EQ(text.find('\''), std::string::npos);
  // The parts are compared as exact text, including spacing and attribute order. The two variant
  // conditions must match the strings testCondition() answers to, and the view name the one
  // createView() looks for.
  for (const char* part : {"<template name=\"PendrelSetup\">", "<variant condition=\"asioMode\">",
                           "<variant condition=\"NOT asioMode\">", "<view name=\"routingMatrix\" size=\"0,0,300,100\"",
                           "<color name=\"valuebarhandle\" value=\"#303030\"/>",
                           "title=\"Enable Hybrid Rewire Mode (it requires restart!)\"",
                           "<align size=\"0,0,300,30\" style=\"right bottom\" attach=\"right bottom left\">"})
    EXPECT_NE(text.find(part), std::string::npos) << part;
}

}  // namespace
