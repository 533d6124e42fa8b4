// The standalone host as a program, on the headless window layer: start-up and shut-down in
// their order (recorded by an application whose outside steps note themselves), the start-up
// failures, slave mode, the quit question, the editor window and the menus and commands, with a
// plug-in of this test program's own whose answers each case sets.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "framework/app/GAction.h"
#include "framework/app/UMenu.h"
#include "framework/core/ClassInfo.h"
#include "framework/app/UMenuBar.h"
#include "framework/core/FMessage.h"
#include "framework/core/FMessenger.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/ui/graphics/UFont.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/graphics/UScreen.h"
#include "framework/ui/windows/controls/ULabel.h"
#include "framework/ui/widgets/UTextButton.h"
#include "framework/ui/windows/UModalDialog.h"
#include "framework/ui/windows/desktop/UDesktop.h"
#include "framework/desk/windows/dialogs/UAboutDialog.h"
#include "framework/desk/windows/layouts/UWindowLayout.h"
#include "framework/desk/windows/layouts/UWindowManager.h"
#include "framework/ui/windows/controller/UController.h"
#include "host/AsioHost.h"
#include "host/HostAudioEngine.h"
#include "host/HostMidiReceiver.h"
#include "host/PDirectMusicDevice.h"
#include "host/PMmeMidiDevice.h"
#include "host/PPortRegistry.h"
#include "host/PStudio.h"
#include "host/ReWireSlaveHost.h"
#include "host/VstPlugHost.h"
#include "host/app/PendrelApplication.h"
#include "host/app/PendrelQuitRequests.h"
#include "host/app/PPanelStripFactory.h"
#include "host/app/PendrelSetup.h"
#include "host/app/VstPlugEditorWind.h"
#include "platform/midi/MidiLoopback.h"
#include "platform/rewire/ReWireEngine.h"
#include "platform/system/Verbose.h"
#include "rewire/bridge/ReWireBridge.h"
#include "platform/ui/Headless.h"
#include "tests/framework/ui/windows/MessageStep.h"
#include "tests/platform/ui/DrawingFixture.h"
#include "tests/platform/ui/HeadlessFixture.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Window.h"
#include "tests/common/alerts/ScriptedAlerts.h"
#include "tests/common/TestFolders.h"
#include "tests/host/FakeAsioDriver.h"
#include "tests/host/FakeDirectMusic.h"

namespace {

// --- A plug-in whose answers each test sets ----------------------------------------------------
struct EditorPlug {
  bool hasRect = true;
  ERect rect{0, 0, 300, 400};
  intptr_t askHelp = 0, askAbout = 0, showAbout = 0;
  bool throwOnWheel = false;
  int opened = 0, closed = 0, idles = 0;
  intptr_t openedWith = -1;
  float wheelDistance = 0.0f;
  intptr_t keyAnswer = 1;  // 0: the editor leaves the key to the host
  int32_t keyIndex = -1;
  intptr_t keyValue = -1;
  float keyModifiers = -1.0f;
  // Runs once at the next editor idle: a loop of the plug-in's own (a dialog, a menu) there.
  std::function<void()> atEditIdle;
  bool inOwnLoop = false;
  int idlesInOwnLoop = 0;
  AEffect effect{};
};
EditorPlug* current = nullptr;
audioMasterCallback hostCallback = nullptr;

intptr_t editorDispatcher(AEffect*, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
  EditorPlug& p = *current;
  switch (opcode) {
    case effEditGetRect:
      *static_cast<ERect**>(ptr) = p.hasRect ? &p.rect : nullptr;
      return p.hasRect ? 1 : 0;
    case effEditOpen:
      ++p.opened;
      p.openedWith = reinterpret_cast<intptr_t>(ptr);
      return 1;
    case effEditClose:
      ++p.closed;
      return 0;
    case effEditIdle:
      ++p.idles;
      if (p.inOwnLoop) ++p.idlesInOwnLoop;
      if (auto loop = std::exchange(p.atEditIdle, nullptr)) {
        p.inOwnLoop = true;
        loop();
        p.inOwnLoop = false;
      }
      return 0;
    case effEditKeyDown:
      p.keyIndex = index;
      p.keyValue = value;
      p.keyModifiers = opt;
      return p.keyAnswer;
    case effGetProductString:
      std::strcpy(static_cast<char*>(ptr), "Fake Product");
      return 1;
    case effGetEffectName:
      std::strcpy(static_cast<char*>(ptr), "Fake");
      return 1;
    case effVendorSpecific:
      if (index != PendrelApplication::kVendorIndex) return 0;
      if (value == VstPlugEditorWind::kWheelValue) {
        if (p.throwOnWheel) throw std::runtime_error("wheel");
        p.wheelDistance = opt;
        return 1;
      }
      if (value == PendrelApplication::kAskHelp) return p.askHelp;
      if (value == PendrelApplication::kAskAbout) return p.askAbout;
      if (value == PendrelApplication::kShowAbout) return p.showAbout;
      return 0;
    default:
      return 0;
  }
}

float parameter = 0.5f;
void setFakeParameter(AEffect*, int32_t, float value) { parameter = value; }
float getFakeParameter(AEffect*, int32_t) { return parameter; }

void silentProcess(AEffect*, float**, float** outputs, int32_t frames) {
  for (int i = 0; i < 2; ++i) std::memset(outputs[i], 0, sizeof(float) * static_cast<size_t>(frames));
}

AEffect* editorEntry(audioMasterCallback master) {
  hostCallback = master;
  AEffect& e = current->effect;
  e = AEffect{};
  e.magic = kEffectMagic;
  e.dispatcher = editorDispatcher;
  e.processReplacing = silentProcess;
  e.numOutputs = 2;
  e.numPrograms = 1;
  e.numParams = 1;
  e.setParameter = setFakeParameter;
  e.getParameter = getFakeParameter;
  e.flags = effFlagsCanReplacing | effFlagsIsSynth | effFlagsHasEditor;
  return &e;
}

// --- The application with its outside steps noted ---------------------------------------------
class RecordingApplication : public PendrelApplication {
 public:
  RecordingApplication(const std::string& program, std::vector<std::string>& log, bool fakePlug = true)
      : PendrelApplication(program.c_str()), steps(log), fakePlug(fakePlug) {}
  // The shut-down runs here, while this object's steps still answer.
  ~RecordingApplication() override { shutDown(); }

  void started() override {
    steps.push_back("framework");
    PendrelApplication::started();
    if (whileRunning) whileRunning();
    if (quitAtOnce) requestQuit("the test");
  }
  void showAbout(bool atStartUp) override {
    if (atStartUp) steps.push_back("splash");
    PendrelApplication::showAbout(atStartUp);
  }
  void closeAboutDialog() override {
    if (getAboutDialog() && getPlugHost()) steps.push_back("hide splash");
    PendrelApplication::closeAboutDialog();
  }
  std::function<void()> whileRunning;
  std::function<void()> whileLoading;

  std::vector<std::string>& steps;
  bool slave = false;
  // The real connection to the ReWire engine instead of the noted steps alone.
  bool realSlave = false;
  // Whether the mixer's first block reached the (noted) slave.
  bool heard = false;
  bool fakePlug;
  bool engineStarts = true;
  bool quitAtOnce = true;
  bool realPreferences = false;
  std::vector<std::string> asked;
  std::string answer;
  std::vector<std::string> pages;

 protected:
  void restoreSettings() override {
    steps.push_back("settings");
    PendrelApplication::restoreSettings();
  }
  bool probeSlaveMode() override {
    steps.push_back("rewire probe");
    return realSlave ? PendrelApplication::probeSlaveMode() : slave;
  }
  void closeSlaveConnection(bool destroy) override {
    steps.push_back(destroy ? "rewire close+delete" : "rewire close");
    if (!realSlave) return;
    PendrelApplication::closeSlaveConnection(destroy);
    steps.push_back("slave hosts " + std::to_string(ReWireSlaveHost::countLive()));
  }
  void deleteSlaveConnection() override {
    steps.push_back("rewire delete");
    if (!realSlave) return;
    PendrelApplication::deleteSlaveConnection();
    steps.push_back("slave hosts " + std::to_string(ReWireSlaveHost::countLive()));
  }
  void attachSlave(VstPlug&, HostMidiReceiver* midi) override { steps.push_back(midi ? "attach hybrid" : "attach"); }
  bool isSlaveHeard() override { return heard; }
  std::unique_ptr<VstPlugHost> createPlugHost() override {
    steps.push_back("plug-in host");
    return PendrelApplication::createPlugHost();
  }
  VstPlug* loadPlugin(VstPlugHost& host) override {
    steps.push_back("load");
    if (whileLoading) whileLoading();
    return fakePlug ? host.loadEntry(&editorEntry, "Pendrel.so") : PendrelApplication::loadPlugin(host);
  }
  bool openEditorWindow(VstPlug& plugin) override {
    steps.push_back("editor");
    return PendrelApplication::openEditorWindow(plugin);
  }
  void startReceiver(HostMidiReceiver& midi) override {
    steps.push_back("receiver");
    PendrelApplication::startReceiver(midi);
  }
  std::unique_ptr<HostAudioEngine> startAudioEngine(VstPlug& plugin, VstTimeInfo& timeInfo,
                                                     HostMidiReceiver* midi) override {
    steps.push_back("engine");
    return engineStarts ? PendrelApplication::startAudioEngine(plugin, timeInfo, midi) : nullptr;
  }
  void openSetupDialog() override {
    steps.push_back("preferences");
    if (realPreferences) PendrelApplication::openSetupDialog();
  }
  void stopAudioEngine(HostAudioEngine& audio) override {
    steps.push_back("stop engine");
    PendrelApplication::stopAudioEngine(audio);
  }
  void closeReceiver(HostMidiReceiver& midi) override {
    steps.push_back("close receiver");
    PendrelApplication::closeReceiver(midi);
  }
  void clearStudio(PStudio& devices) override {
    steps.push_back("studio");
    PendrelApplication::clearStudio(devices);
  }
  void unloadPlugins(VstPlugHost& host, VstPlug* plugin) override {
    steps.push_back("unload");
    PendrelApplication::unloadPlugins(host, plugin);
  }
  void writeSettings() override {
    steps.push_back("write settings");
    PendrelApplication::writeSettings();
  }
  // The cases share one settings folder and plug-ins of one name: no state goes from one case to
  // the next (the program's own runs check the kept state).
  void restoreInstrumentState(VstPlugHost&, VstPlug&) override {}
  void storeInstrumentState(VstPlugHost&, VstPlug&) override {}
  void openWebPage(const char* address) override { pages.push_back(address); }
  bool askFile(bool save, bool bank, std::string& path) override {
    asked.push_back(std::string(save ? "save " : "load ") + (bank ? "bank" : "program"));
    if (answer.empty()) return false;
    path = answer;
    return true;
  }
};

std::vector<std::string> menuTitles(UMenu& menu) {
  std::vector<std::string> titles;
  for (int32_t i = 0; i < menu.countAll(); ++i) {
    UMenuItem* item = menu.getItem(i);
    titles.push_back(item->isSeparator() ? "-" : item->getTitle().text());
  }
  return titles;
}

class PendrelApplicationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("VARNIX_UI", "headless", 1);
    UController::setAllowSeveralInstances(true);
    current = &plug;
    folder = testing_support::makeTempFolder("pendrel");
    program = folder + "/Pendrel";
    testing_support::writeFile(program, std::string("x"));
    host_test::clearDrivers();
    AsioDriverRegistry::registerClass(host_test::kFakeClass, host_test::createFake);
    ASSERT_TRUE(AsioDriverRegistry::installDriver("Fake", host_test::kFakeClass, program.c_str()));
    if (FDefaultPool* pool = FDefaultPool::instance()) {
      pool->removeDefaults(PendrelApplication::kSettingsGroup);
      pool->setString(HostAudioEngine::kAudioGroup, HostAudioEngine::kDriverKey, "Fake");
    }
  }
  void TearDown() override {
    host_test::clearDrivers();
    current = nullptr;
    // The start-up hooks run once per process, so the terminator that frees the text measuring
    // device ran with the first application only: one a later application made on first use would
    // outlive its window layer and measure nothing in the next.
    UOffscreen::releaseMeasuringDevice();
  }
  static void markFirstStartPassed() { FDefaultPool::instance()->setInt(PendrelApplication::kSettingsGroup, PendrelApplication::kFirstStartKey, 1); }

  EditorPlug plug;
  std::string folder;
  std::string program;
};

// --- Start-up and shut-down ------------------------------------------------------------------------

TEST_F(PendrelApplicationTest, StartUpAndShutDownRunInTheirOrder) {
  ScriptedAlerts alerts;
  std::vector<std::string> steps;
  {
    RecordingApplication app(program, steps);
    ASSERT_TRUE(app.start());
    EXPECT_EQ(std::string(app.getName()), "Pendrel Standalone");
    EXPECT_FALSE(app.isSlaveMode());
    EXPECT_NE(app.getEngine(), nullptr);
    EXPECT_NE(app.getReceiver(), nullptr);
    EXPECT_EQ(plug.opened, 1);
    steps.push_back("running");
  }
  const std::vector<std::string> expected = {
      "splash", "framework", "settings", "rewire probe", "plug-in host", "load", "hide splash", "editor",
      "rewire close+delete", "receiver", "engine", "preferences", "running",
      // The settings are on disk before the first step that talks to a driver or a device, again
      // once the MIDI choice is stored, and last with everything.
      "write settings", "stop engine", "close receiver", "write settings", "studio", "unload", "write settings",
      "rewire delete"};
  EXPECT_EQ(steps, expected);
  EXPECT_TRUE(alerts.shown.empty());
  EXPECT_EQ(plug.closed, 1);
  // The first start is noted: the next one opens no Preferences.
  EXPECT_EQ(PendrelApplication::hostSetting(PendrelApplication::kFirstStartKey), 1);
  steps.clear();
  {
    RecordingApplication app(program, steps);
    ASSERT_TRUE(app.start());
  }
  EXPECT_EQ(std::count(steps.begin(), steps.end(), "preferences"), 0);
  EXPECT_EQ(std::count(steps.begin(), steps.end(), "engine"), 1);
}

// A quit from outside the loop (the command line's time, SIGTERM, the ReWire mixer's quit) that
// comes while a modal loop runs (a dialog or a question is open) ends that loop, and the program
// ends through its normal quit, the settings written, the quit named once on stderr. The modal
// loop ends itself after five seconds of ticks should the quit not end it. The loop is the
// host's own, or the plug-in's: one of its copy of the window layer, which serves nothing of the
// host's and gives the host its turn through audioMasterIdle while it waits, until the host
// answers that it quits.
namespace outside_quit {
constexpr uint32_t kOpenModal = plat::ui::WM_USER + 40;
// The mixer's quit as the slave connection's poll hands it on, in the host's queue.
constexpr uint32_t kMixerQuits = plat::ui::WM_USER + 41;
constexpr uintptr_t kTick = 7;
std::function<void()> whenModalRuns;
int ticks = 0;
bool endedByTheQuit = false;
bool instrumentsLoop = false;
plat::ui::Hwnd window;
void mixerQuits() { plat::ui::postMessage(window, kMixerQuits, 0, 0); }
// What the program says of the quit, but for the loops it ends for it.
std::vector<std::string> quitLines(const std::string& said) {
  std::vector<std::string> lines;
  for (size_t at = said.find("quit: "); at != std::string::npos; at = said.find("quit: ", at + 1)) {
    const std::string line = said.substr(at, said.find('\n', at) - at);
    if (line.find("it ends for the quit") == std::string::npos) lines.push_back(line);
  }
  return lines;
}
void runInstrumentsLoop() {
  // The quit is asked for once a tick of the host's own timer came while this loop ran.
  bool asked = false;
  for (int waits = 0; waits < 5000; ++waits) {
    if (!asked && ticks > 0) {
      asked = true;
      whenModalRuns();
    }
    if (hostCallback(&current->effect, audioMasterIdle, 0, 0, nullptr, 0.0f) == kVstIdleEndYourLoops) {
      endedByTheQuit = true;
      return;
    }
    ::usleep(1000);
  }
  // The host was never served: the quit comes now, so that the program ends.
  if (!asked) whenModalRuns();
}
intptr_t proc(plat::ui::Hwnd hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  UController* controller = UController::instance;
  if (msg == kMixerQuits) {
    const rewire_bridge::ControlMessage quit = rewire_bridge::makeMessage(plat::rewire::kMsgQuit);
    if (ReWireSlaveHost* connection = ReWireSlaveHost::obtain()) connection->onMessage(&quit, quit.header.size);
    return 0;
  }
  if (msg == kOpenModal && controller) {
    ticks = 0;
    plat::ui::setTimer(hwnd, kTick, 50);
    if (instrumentsLoop) {
      current->atEditIdle = [hwnd] {
        runInstrumentsLoop();
        plat::ui::killTimer(hwnd, kTick);
      };
      return 0;
    }
    whenModalRuns();
    controller->runModal();
    plat::ui::killTimer(hwnd, kTick);
    endedByTheQuit = ticks < 100;
    return 0;
  }
  if (msg == plat::ui::WM_TIMER && wParam == kTick && controller && ++ticks >= 100) controller->stopModal();
  return msg == plat::ui::WM_TIMER ? 0 : plat::ui::defWindowProc(hwnd, msg, wParam, lParam);
}
}  // namespace outside_quit

TEST_F(PendrelApplicationTest, AQuitFromOutsideEndsTheModalLoopThatRunsAndQuitsNormally) {
  markFirstStartPassed();
  std::unique_ptr<PendrelQuitOnSignal> signals;
  std::unique_ptr<PendrelQuitAfter> timed;
  const std::function<void()> quitAfter = [&] { timed = std::make_unique<PendrelQuitAfter>(0.05); };
  const std::function<void()> watchSignals = [&] { signals = std::make_unique<PendrelQuitOnSignal>(); };
  const std::function<void()> sigterm = [] { ::raise(SIGTERM); };
  const struct {
    const char* name;
    bool instrumentsLoop;
    std::function<void()> before;
    std::function<void()> whenModalRuns;
    const char* cause;
  } cases[] = {
      {"--quit-after", false, [] {}, quitAfter, "the time --quit-after gave has passed"},
      {"SIGTERM", false, watchSignals, sigterm, "signal TERM"},
      {"the mixer's quit", false, [] {}, outside_quit::mixerQuits, ReWireSlaveHost::kMixerQuitCause},
      {"--quit-after, the instrument's loop", true, [] {}, quitAfter, "the time --quit-after gave has passed"},
      {"SIGTERM, the instrument's loop", true, watchSignals, sigterm, "signal TERM"},
      {"the mixer's quit, the instrument's loop", true, [] {}, outside_quit::mixerQuits, ReWireSlaveHost::kMixerQuitCause},
  };
  plat::sys::setVerbose(true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    outside_quit::instrumentsLoop = c.instrumentsLoop;
    plug.idlesInOwnLoop = 0;
    ScriptedAlerts alerts;
    std::vector<std::string> steps;
    testing::internal::CaptureStderr();
    {
      RecordingApplication app(program, steps);
      app.quitAtOnce = false;
      app.whileRunning = [&] {
        plat::ui::WindowClass windowClass;
        windowClass.name = "OutsideQuitTest";
        windowClass.proc = &outside_quit::proc;
        plat::ui::registerClass(windowClass);
        outside_quit::window =
            plat::ui::createWindowEx(0, windowClass.name, "", plat::ui::WS_POPUP, 0, 0, 1, 1, plat::ui::Hwnd());
        outside_quit::whenModalRuns = c.whenModalRuns;
        outside_quit::endedByTheQuit = false;
        plat::ui::postMessage(outside_quit::window, outside_quit::kOpenModal, 0, 0);
      };
      // The program's loop runs against the wall clock, as Pendrel's does headless.
      plat::ui::headless::setWallClockPace(true);
      c.before();
      const bool started = app.start();
      plat::ui::headless::setWallClockPace(false);
      plat::ui::destroyWindow(outside_quit::window);
      timed.reset();
      signals.reset();
      EXPECT_TRUE(started);
      EXPECT_TRUE(outside_quit::endedByTheQuit) << "the modal loop ran on through the quit";
      // The plug-in's loop pumps its editor itself: the host does not call its idle meanwhile.
      EXPECT_EQ(plug.idlesInOwnLoop, 0);
    }
    ReWireSlaveHost::destroy();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(outside_quit::quitLines(said), std::vector<std::string>{std::string("quit: asked for: ") + c.cause}) << said;
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "write settings"), 3);
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "unload"), 1);
  }
  plat::sys::setVerbose(false);
}

// Without a mixer the real connection is made for the probe, closed and deleted before the
// engine starts; shut-down finds none and makes none to close again.
TEST_F(PendrelApplicationTest, TheSlaveConnectionIsGoneOnceClosedAndShutDownMakesNoneAgain) {
  ScriptedAlerts alerts;
  std::vector<std::string> steps;
  int32_t liveWhileRunning = -1;
  ASSERT_EQ(ReWireSlaveHost::countLive(), 0);
  {
    RecordingApplication app(program, steps);
    app.realSlave = true;
    app.whileRunning = [&] { liveWhileRunning = ReWireSlaveHost::countLive(); };
    ASSERT_TRUE(app.start());
    EXPECT_FALSE(app.isSlaveMode());
  }
  EXPECT_EQ(liveWhileRunning, 0);
  EXPECT_EQ(ReWireSlaveHost::existing(), nullptr);
  EXPECT_EQ(ReWireSlaveHost::countLive(), 0);
  const auto closed = std::find(steps.begin(), steps.end(), "rewire close+delete");
  ASSERT_NE(closed, steps.end());
  EXPECT_EQ(*(closed + 1), "slave hosts 0");
  EXPECT_EQ(std::count(steps.begin(), steps.end(), "rewire close+delete"), 1);
  ASSERT_GE(steps.size(), 2u);
  EXPECT_EQ(steps[steps.size() - 2], "rewire delete");
  EXPECT_EQ(steps.back(), "slave hosts 0");
  // The probe without a mixer registered the device library beside the program for the next one.
  plat::rewire::unregisterDevice("VarnixReWire");
}

// The studio runs with the MIDI receiver: the "Devices" commands reach it from the running host.
TEST_F(PendrelApplicationTest, TheDevicesStripOpensOnItsCommandWhileTheHostRuns) {
  markFirstStartPassed();
  ScriptedAlerts alerts;
  std::vector<std::string> steps;
  bool opened = false;
  {
    RecordingApplication app(program, steps);
    app.whileRunning = [&] {
      GAction show(PStudio::kDevicesCategory, PStudio::kShowPanelsCommand);
      EXPECT_EQ(show.perform(), 1);
      PStudio* studio = PStudio::instance();
      opened = studio && studio->getPanelStrip() && studio->getPanelStrip()->isKindOf("PPanelStrip");
    };
    ASSERT_TRUE(app.start());
  }
  EXPECT_TRUE(opened);
  EXPECT_TRUE(alerts.shown.empty());
}

// A list of the MIDI ports that opens while the program runs (the Preferences' MIDI input) looks
// for new ones at once: a stored input that came after the start is listed and connected then,
// not at the next periodic look. A JACK source, and an ALSA sequencer port (the sequencer tells
// of none: only such a look finds it).
TEST_F(PendrelApplicationTest, AMidiPortListOpeningFindsAndConnectsTheStoredInputThatCame) {
  static host_test::FakeDirectMusic* music = nullptr;
  const struct {
    const char* name;
    HostMidiReceiver::DriverCreator drivers;
    const char* stored;
    std::function<void()> comes;
  } cases[] = {
      {"JACK",
       [](PStudio& studio) {
         music = new host_test::FakeDirectMusic;
         auto* device = new PDirectMusicDevice(music);
         if (!studio.addDevice(device, 0)) device->release();
       },
       "I|JACK MIDI|seq:out", [] { music->addPort("seq:out", true, false); }},
      {"ALSA",
       [](PStudio& studio) {
         auto* device = new PMmeMidiDevice;
         if (!studio.addDevice(device, 0)) device->release();
       },
       "I|ALSA MIDI|Keys", [] { plat::mme::loopback::addPort("Keys", plat::mme::loopback::Direction::kInput); }},
  };
  // The sequencer's own ports are left out: the list is the test's virtual ports alone.
  plat::mme::loopback::useSequencer(false);
  plat::mme::loopback::removeAll();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HostMidiReceiver::setDriverCreator(c.drivers);
    markFirstStartPassed();
    FDefaultPool::instance()->setString(HostMidiReceiver::kSettingsGroup, HostMidiReceiver::kSettingsKey, c.stored);
    ScriptedAlerts alerts;
    std::vector<std::string> steps;
    int32_t before = -1, after = -1;
    {
      RecordingApplication app(program, steps);
      app.whileRunning = [&] {
        PMidiInput* input = app.getReceiver() ? app.getReceiver()->getInputPort() : nullptr;
        ASSERT_NE(input, nullptr);
        before = input->countConnections();
        c.comes();
        PPortRegistry::instance()->findNewPorts();
        after = input->countConnections();
      };
      ASSERT_TRUE(app.start());
    }
    HostMidiReceiver::setDriverCreator(nullptr);
    plat::mme::loopback::removeAll();
    EXPECT_EQ(before, 0);
    EXPECT_EQ(after, 1);
    EXPECT_TRUE(alerts.shown.empty());
  }
  plat::mme::loopback::useSequencer(true);
}

TEST_F(PendrelApplicationTest, StartUpFailuresAlertAndEndTheProgram) {
  struct Case {
    const char* name;
    bool fakePlug;
    bool hasRect;
    bool engineStarts;
    const char* alert;
    const char* lastStep;
  };
  const Case cases[] = {
      {"no library", false, true, true, "Plugin \"Pendrel.so\" not found!", "hide splash"},
      {"no editor rectangle", true, false, true, "Failed to open Plugin Editor!", "editor"},
      {"no driver starts", true, true, false, "Audio Engine could not be started !", "engine"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    plug.hasRect = c.hasRect;
    ScriptedAlerts alerts;
    std::vector<std::string> steps;
    {
      RecordingApplication app(program, steps, c.fakePlug);
      app.engineStarts = c.engineStarts;
      ASSERT_TRUE(app.start());
      steps.push_back("ended");
    }
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0], c.alert);
    const auto ended = std::find(steps.begin(), steps.end(), "ended");
    ASSERT_NE(ended, steps.begin());
    EXPECT_EQ(*(ended - 1), c.lastStep);
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "preferences"), 0);
  }
  // Nothing was opened that stays open.
  EXPECT_EQ(plug.opened, plug.closed);
}

TEST_F(PendrelApplicationTest, AProgramOfAnotherNameLooksForItsOwnLibrary) {
  const std::string synth = folder + "/Synth";
  testing_support::writeFile(synth, std::string("x"));
  ScriptedAlerts alerts;
  std::vector<std::string> steps;
  {
    RecordingApplication app(synth, steps, false);
    EXPECT_EQ(std::string(app.getName()), "Synth Standalone");
    ASSERT_TRUE(app.start());
    ASSERT_NE(app.getPlugHost(), nullptr);
    EXPECT_EQ(app.getPlugHost()->getExpectedModuleName(), "Synth.so");
  }
  ASSERT_EQ(alerts.shown.size(), 1u);
  EXPECT_EQ(alerts.shown[0], "Plugin \"Synth.so\" not found!");
  EXPECT_EQ(PendrelApplication::applicationNameFor("/opt/x/Pendrel.bin"), "Pendrel Standalone");
}

TEST_F(PendrelApplicationTest, SlaveModeOpensMidiInputOnlyWhenHybridAndNeverADriver) {
  for (const int32_t hybrid : {0, 1}) {
    SCOPED_TRACE(hybrid);
    FDefaultPool::instance()->setInt(PendrelApplication::kSettingsGroup, PendrelApplication::kHybridKey, hybrid);
    std::vector<std::string> steps;
    ScriptedAlerts alerts;
    {
      RecordingApplication app(program, steps);
      app.slave = true;
      ASSERT_TRUE(app.start());
      EXPECT_TRUE(app.isSlaveMode());
      EXPECT_EQ(app.getEngine(), nullptr);
      EXPECT_EQ(app.getReceiver() != nullptr, hybrid != 0);
      auto* window = static_cast<UWindow*>(app.getPlug()->getEditorWindow());
      ASSERT_NE(window, nullptr);
      EXPECT_EQ(std::string(window->getName()),
                std::string("Fake Product") + (hybrid ? " (Hybrid ReWire Slave Mode)" : " (ReWire Slave Mode)"));
      // No Help items in slave mode.
      UMenu* help = app.getMenuBar()->findMenu("Help");
      ASSERT_NE(help, nullptr);
      EXPECT_EQ(help->countAll(), 0);
      // The first close only minimizes: the mixer still uses the host.
      EXPECT_FALSE(window->canClose());
      EXPECT_TRUE(window->isMinimized());
      EXPECT_TRUE(window->canClose());
    }
    std::vector<std::string> expected = {"splash", "framework", "settings", "rewire probe", "plug-in host", "load",
                                         "hide splash", "editor"};
    if (hybrid) expected.push_back("receiver");
    expected.push_back(hybrid ? "attach hybrid" : "attach");
    expected.insert(expected.end(), {"write settings", "rewire close"});
    if (hybrid) expected.push_back("close receiver");
    expected.insert(expected.end(), {"write settings", "studio", "unload", "write settings", "rewire delete"});
    EXPECT_EQ(steps, expected);
    EXPECT_TRUE(alerts.shown.empty());
  }
}

// A hybrid slave's file for the run starts once the mixer hears the slave, not at the attach:
// the handshake and the mixer's start take their time (seconds on a busy machine), and notes
// played before piled up in the receiver and sounded together in the first block.
TEST_F(PendrelApplicationTest, AHybridSlavesRunPortIsConnectedOnceTheMixerHearsIt) {
  markFirstStartPassed();
  FDefaultPool::instance()->setInt(PendrelApplication::kSettingsGroup, PendrelApplication::kHybridKey, 1);
  plat::mme::loopback::useSequencer(false);
  plat::mme::loopback::removeAll();
  ASSERT_TRUE(plat::mme::loopback::addPort("Phrase", plat::mme::loopback::Direction::kInput));
  HostMidiReceiver::setDriverCreator([](PStudio& studio) {
    auto* device = new PMmeMidiDevice;
    if (!studio.addDevice(device, 0)) device->release();
  });
  ScriptedAlerts alerts;
  std::vector<std::string> steps;
  int32_t atAttach = -1, lookedBeforeHeard = -1, lookedOnceHeard = -1;
  {
    RecordingApplication app(program, steps);
    app.slave = true;
    app.setRunPort("Phrase");
    app.whileRunning = [&] {
      PMidiInput* input = app.getReceiver() ? app.getReceiver()->getInputPort() : nullptr;
      ASSERT_NE(input, nullptr);
      atAttach = input->countConnections();
      // The port watch's look, before and after the first block reached the slave.
      PPortRegistry::instance()->findNewPorts();
      lookedBeforeHeard = input->countConnections();
      app.heard = true;
      PPortRegistry::instance()->findNewPorts();
      lookedOnceHeard = input->countConnections();
    };
    ASSERT_TRUE(app.start());
    EXPECT_TRUE(app.isSlaveMode());
  }
  HostMidiReceiver::setDriverCreator(nullptr);
  plat::mme::loopback::removeAll();
  plat::mme::loopback::useSequencer(true);
  EXPECT_EQ(atAttach, 0);
  EXPECT_EQ(lookedBeforeHeard, 0);
  EXPECT_EQ(lookedOnceHeard, 1);
  EXPECT_TRUE(alerts.shown.empty());
}

TEST_F(PendrelApplicationTest, QuitAsksOnceAndNotAgainAfterQuit) {
  markFirstStartPassed();
  std::vector<std::string> steps;
  RecordingApplication app(program, steps);
  ScriptedAlerts alerts({2, 1});
  std::vector<bool> answers;
  app.whileRunning = [&] {
    for (int i = 0; i < 3; ++i) answers.push_back(app.canQuit());  // Cancel, Quit, not asked again
  };
  ASSERT_TRUE(app.start());
  EXPECT_EQ(answers, (std::vector<bool>{false, true, true}));
  ASSERT_EQ(alerts.shown.size(), 2u);
  EXPECT_EQ(alerts.shown[0], "Do you want to quit Pendrel Standalone?");
  // A loop whose end was asked for (here by the test) does not ask.
  EXPECT_TRUE(app.canQuit());
  EXPECT_EQ(alerts.shown.size(), 2u);
}

// --- The editor window ------------------------------------------------------------------------------

TEST_F(PendrelApplicationTest, EditorWindowFrameTitleAndSecondOpen) {
  markFirstStartPassed();
  std::vector<std::string> steps;
  RecordingApplication app(program, steps);
  ASSERT_TRUE(app.start());
  VstPlug* loaded = app.getPlug();
  auto* window = static_cast<VstPlugEditorWind*>(loaded->getEditorWindow());
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(std::string(window->getName()), "Fake Product");
  const int32_t index = loaded->getLoadedIndex();
  plat::ui::Rect frame;
  ASSERT_TRUE(plat::ui::getWindowRect(window->getHandle(), frame));
  EXPECT_EQ(frame.left, 20 + 20 * index);
  EXPECT_EQ(frame.top, 50 + 20 * index);
  EXPECT_EQ(frame.width(), 400);
  EXPECT_EQ(frame.height(), 300 + plat::ui::kMenuBarHeight);
  plat::ui::Rect client;
  ASSERT_TRUE(plat::ui::getClientRect(window->getHandle(), client));
  EXPECT_EQ(client.height(), 300);  // the editor keeps its full size under the bar
  // The child of its class, its id handed to the plug-in.
  const plat::ui::Hwnd child = loaded->getEditorChild();
  EXPECT_EQ(plat::ui::getClassName(child), VstPlugEditorWind::kChildClass);
  EXPECT_EQ(plat::ui::getParent(child), window->getHandle());
  EXPECT_EQ(plug.openedWith, static_cast<intptr_t>(plat::ui::componentWindowId(child)));
  // A second open brings the window to the front and opens nothing.
  EXPECT_TRUE(VstPlugEditorWind::openEditor(*loaded));
  EXPECT_EQ(plug.opened, 1);
  EXPECT_EQ(loaded->getEditorWindow(), window);
}

TEST_F(PendrelApplicationTest, EditorWindowPassesWheelKeysAndIdleAndSurvivesAThrowingPlugIn) {
  markFirstStartPassed();
  std::vector<std::string> steps;
  RecordingApplication app(program, steps);
  ASSERT_TRUE(app.start());
  auto* window = static_cast<VstPlugEditorWind*>(app.getPlug()->getEditorWindow());
  ASSERT_NE(window, nullptr);
  FMessage wheel("Wheel");
  wheel.setInt("Distance", -3);
  EXPECT_EQ(window->handleMessage(wheel), 1);
  EXPECT_EQ(plug.wheelDistance, -3.0f);
  plug.throwOnWheel = true;
  EXPECT_NO_THROW(window->handleMessage(wheel));
  struct KeyCase {
    uint8_t modifiers;
    float vst;
  };
  for (const KeyCase& k : {KeyCase{UKeyCode::kShift, 1}, KeyCase{UKeyCode::kAlt, 2}, KeyCase{UKeyCode::kMeta, 4},
                           KeyCase{UKeyCode::kCtrl, 8}, KeyCase{UKeyCode::kShift | UKeyCode::kCtrl, 9}}) {
    EXPECT_TRUE(window->keyDown(UKeyCode('a', 'a' + UKeyCode::kCharacterKeyOffset, k.modifiers)));
    EXPECT_EQ(plug.keyIndex, 'a');
    EXPECT_EQ(plug.keyValue, 'a' + UKeyCode::kCharacterKeyOffset);
    EXPECT_EQ(plug.keyModifiers, k.vst);
  }
  const int idles = plug.idles;
  window->idle(0);
  EXPECT_EQ(plug.idles, idles + 1);
}

TEST_F(PendrelApplicationTest, ClosingTheEditorAsksAndEndsTheProgram) {
  markFirstStartPassed();
  std::vector<std::string> steps;
  RecordingApplication app(program, steps);
  ASSERT_TRUE(app.start());
  auto* window = static_cast<VstPlugEditorWind*>(app.getPlug()->getEditorWindow());
  ScriptedAlerts alerts({2});
  EXPECT_FALSE(window->requestClose());
  ASSERT_EQ(alerts.shown.size(), 1u);
  EXPECT_EQ(alerts.shown[0], "Do you want to quit Fake Product?");
  EXPECT_EQ(app.getPlug()->getEditorWindow(), window);
  alerts.script({1});
  EXPECT_TRUE(window->requestClose());
  EXPECT_EQ(app.getPlug()->getEditorWindow(), nullptr);
  EXPECT_EQ(plug.closed, 1);
  EXPECT_TRUE(UController::instance->isQuitting());
  // The program's quit asks nothing more: its window is gone.
  EXPECT_TRUE(app.canQuit());
  EXPECT_EQ(alerts.shown.size(), 1u);
}

// --- Menus and commands -----------------------------------------------------------------------------

TEST_F(PendrelApplicationTest, FileMenuItemsTagsAndKeys) {
  markFirstStartPassed();
  std::vector<std::string> steps;
  RecordingApplication app(program, steps);
  ASSERT_TRUE(app.start());
  UMenu* file = app.getFileMenu();
  ASSERT_NE(file, nullptr);
  const std::vector<std::string> titles = {"Preferences...", "-", "Save Program", "Load Program", "Save Bank",
                                           "Load Bank", "-", "Reset MIDI", "-", "Quit"};
  EXPECT_EQ(menuTitles(*file), titles);
  struct Item {
    int32_t index;
    int32_t tag;
    const char* key;  // empty: none
  };
  const Item items[] = {{0, 1001, "Ctrl+F1"}, {2, 1002, "Ctrl+S"}, {3, 1003, "Ctrl+O"}, {4, 1004, ""},
                        {5, 1005, ""},        {7, 1007, "Ctrl+R"}, {9, 7, "Ctrl+Q"}};
  for (const Item& item : items) {
    UMenuItem* entry = file->getItem(item.index);
    EXPECT_EQ(entry->getTag(), item.tag) << item.index;
    UKeyCode key;
    if (*item.key) {
      ASSERT_TRUE(entry->getKeyCode(key)) << item.index;
      UKeyCode expected;
      expected.fromString(item.key, false);
      EXPECT_TRUE(key.equals(expected)) << item.key;
    } else {
      EXPECT_FALSE(entry->getKeyCode(key)) << item.index;
    }
  }
  EXPECT_EQ(std::string(file->getItem(0)->getName().text()), "preferences item");
  EXPECT_EQ(std::string(file->getItem(9)->getName().text()), "quit item");
}

// The File menu's keys run their commands from the editor, the function key of Preferences as
// well; under a modal question none of them runs: the question is answered first.
TEST_F(PendrelApplicationTest, MenuKeysRunTheirCommandsButNotUnderAModalQuestion) {
  markFirstStartPassed();
  std::vector<std::string> steps;
  RecordingApplication app(program, steps);
  plug.keyAnswer = 0;
  const UKeyCode preferences(0, UKeyCode::kF1, UKeyCode::kCtrl);
  const UKeyCode load('O', 'O' + UKeyCode::kCharacterKeyOffset, UKeyCode::kCtrl);
  auto commandsRun = [&] {
    std::vector<std::string> run(app.asked);
    run.insert(run.end(), static_cast<size_t>(std::count(steps.begin(), steps.end(), "preferences")), "preferences");
    return run;
  };
  std::vector<std::string> byKeys, underQuestion;
  bool questionUp = false;
  app.whileRunning = [&] {
    UController& controller = *UController::instance;
    controller.dispatchKeyDown(preferences);
    controller.dispatchKeyDown(load);
    byKeys = commandsRun();
    auto* question = new UModalDialog(URectCoords{100, 100, 300, 200}, 0, "Quit?");
    MessageStep typeAndAnswer([&] {
      questionUp = controller.isModalLoop();
      controller.dispatchKeyDown(load);
      controller.dispatchKeyDown(preferences);
      underQuestion = commandsRun();
      question->close();
    });
    FMessenger::instance->post(static_cast<CmObject*>(&typeAndAnswer), new FMessage("type"), false);
    question->runModal();
    question->release();
  };
  ASSERT_TRUE(app.start());
  EXPECT_EQ(byKeys, (std::vector<std::string>{"load program", "preferences"}));
  EXPECT_TRUE(questionUp);
  EXPECT_EQ(underQuestion, byKeys);
}

TEST_F(PendrelApplicationTest, HelpItemsFollowThePlugInsAnswers) {
  markFirstStartPassed();
  struct Case {
    intptr_t answers;
    std::vector<std::string> titles;
  };
  const Case cases[] = {
      {0, {"Quillmark Home Page", "Users Forum", "Product Updates"}},
      {1, {"Help...", "-", "Quillmark Home Page", "Users Forum", "Product Updates", "-", "About Pendrel"}},
  };
  for (const Case& c : cases) {
    plug.askHelp = plug.askAbout = c.answers;
    std::vector<std::string> steps;
    RecordingApplication app(program, steps);
    ASSERT_TRUE(app.start());
    UMenu* help = app.getMenuBar()->findMenu("Help");
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(menuTitles(*help), c.titles);
    // As the menus show them when they open: every item of File and Help can be chosen.
    for (const char* name : {"Help", "File"}) {
      UMenu* menu = std::string(name) == "Help" ? help : app.getFileMenu();
      ASSERT_NE(menu, nullptr) << name;
      menu->updateStates();
      for (int32_t i = 0; i < menu->countItems(); ++i) {
        auto* item = static_cast<UMenuItem*>(menu->getMenuItem(i));
        if (std::string(item->getTitle().text()) != "~-~") {
          EXPECT_TRUE(item->isEnabled()) << item->getTitle().text();
        }
      }
    }
    // A web page whose address is not set says so, naming the setting.
    ScriptedAlerts alerts;
    FMessage select("MenuSelect");
    select.setInt("Tag", PendrelApplication::kTagForum);
    app.handleMessage(select);
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0], "No web address is set for this item (setting Pendrel/Users Forum).");
  }
}

TEST_F(PendrelApplicationTest, AboutAndWebPagesAndFileCommands) {
  markFirstStartPassed();
  FDefaultPool::instance()->setString(PendrelApplication::kSettingsGroup, PendrelApplication::kHomePageKey,
                                      "https://example.org/home");
  std::vector<std::string> steps;
  RecordingApplication app(program, steps);
  ASSERT_TRUE(app.start());
  auto select = [&](int32_t tag) {
    FMessage message("MenuSelect");
    message.setInt("Tag", tag);
    return app.handleMessage(message);
  };
  {
    // An About the plug-in does not show goes on to the framework, which shows the host's splash.
    ScriptedAlerts alerts;
    plug.showAbout = 0;
    select(PendrelApplication::kTagAbout);
    ASSERT_NE(app.getAboutBox(), nullptr);
    EXPECT_TRUE(app.getAboutBox()->isVisible());
    app.getAboutBox()->close();
    UWindow* first = app.getAboutBox();
    plug.showAbout = 1;
    EXPECT_EQ(select(PendrelApplication::kTagAbout), 1);
    EXPECT_EQ(app.getAboutBox(), first);
    EXPECT_TRUE(alerts.shown.empty());
  }
  // An empty page setting opens nothing, and says which setting is empty.
  {
    ScriptedAlerts alerts;
    select(PendrelApplication::kTagHomePage);
    select(PendrelApplication::kTagForum);
    EXPECT_EQ(alerts.shown, std::vector<std::string>{"No web address is set for this item (setting Pendrel/Users Forum)."});
  }
  EXPECT_EQ(app.pages, std::vector<std::string>{"https://example.org/home"});
  // Cancelled file dialogs do nothing; a chosen path is written and read back.
  select(PendrelApplication::kTagSaveProgram);
  EXPECT_EQ(app.asked, std::vector<std::string>{"save program"});
  app.answer = folder + "/one.fxp";
  select(PendrelApplication::kTagSaveProgram);
  const std::vector<uint8_t> bytes = testing_support::readBytes(app.answer);
  ASSERT_GE(bytes.size(), 8u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "CcnK");
  select(PendrelApplication::kTagLoadProgram);
  app.answer = folder + "/one.fxb";
  select(PendrelApplication::kTagSaveBank);
  EXPECT_EQ(testing_support::readBytes(app.answer).size() > 8, true);
  select(PendrelApplication::kTagLoadBank);
  const std::vector<std::string> asked = {"save program", "save program", "load program", "save bank", "load bank"};
  EXPECT_EQ(app.asked, asked);
  // Preferences goes through the one opening, from the menu as from the command.
  const auto before = std::count(steps.begin(), steps.end(), "preferences");
  select(PendrelApplication::kTagPreferences);
  EXPECT_EQ(std::count(steps.begin(), steps.end(), "preferences"), before + 1);
}

#ifdef VARNIX_HAS_PLAYER
// The File menu's program and bank commands with the built instrument as the program's library:
// the instrument asks for the chunk's file while it writes and reads; the files come back.
TEST_F(PendrelApplicationTest, TheFileMenuSavesAndLoadsProgramsAndBanksOfTheBuiltInstrument) {
  markFirstStartPassed();
  const std::string beside = std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
  std::filesystem::copy_file(beside + "/host_app_tests.so", folder + "/Pendrel.so");
  std::filesystem::copy_file(beside + "/varnixdef.fxb", folder + "/varnixdef.fxb");
  std::filesystem::copy(beside + "/varnixdef", folder + "/varnixdef", std::filesystem::copy_options::recursive);
  ScriptedAlerts alerts;
  std::vector<std::string> steps;
  RecordingApplication app(program, steps, false);
  app.quitAtOnce = false;
  app.whileRunning = [&] {
    ASSERT_NE(app.getPlug(), nullptr);
    auto select = [&](int32_t tag, const std::string& path) {
      app.answer = path;
      FMessage message("MenuSelect");
      message.setInt("Tag", tag);
      app.handleMessage(message);
    };
    select(PendrelApplication::kTagSaveProgram, folder + "/one.fxp");
    select(PendrelApplication::kTagSaveBank, folder + "/all.fxb");
    select(PendrelApplication::kTagLoadBank, folder + "/all.fxb");
    select(PendrelApplication::kTagLoadProgram, folder + "/one.fxp");
    app.requestQuit("the test");
  };
  ASSERT_TRUE(app.start());
  EXPECT_EQ(app.asked, (std::vector<std::string>{"save program", "save bank", "load bank", "load program"}));
  for (const char* file : {"/one.fxp", "/all.fxb"}) {
    const std::vector<uint8_t> bytes = testing_support::readBytes(folder + file);
    ASSERT_GT(bytes.size(), 60u) << file;
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "CcnK") << file;
  }
  EXPECT_TRUE(alerts.shown.empty()) << alerts.shown.front();
}
#endif

// The splash shows the program's own picture (not the framework's box of 300 x 200) from the
// start until the instrument has loaded; the About the instrument leaves to the host shows it
// again with the instrument's name in its bottom band. Its picture is checked against its
// reference (VARNIX_UPDATE_GOLDEN=1 rewrites it: look at it).
TEST_F(PendrelApplicationTest, SplashShowsItsPictureWhileTheInstrumentLoadsAndItsNameInTheAboutBox) {
  markFirstStartPassed();
  ScriptedAlerts alerts;
  std::vector<std::string> steps;
  RecordingApplication app(program, steps);
  bool seen = false;
  app.whileLoading = [&] {
    auto* splash = dynamic_cast<UAboutDialog*>(app.getAboutDialog());
    ASSERT_NE(splash, nullptr);
    seen = true;
    EXPECT_TRUE(splash->isVisible());
    EXPECT_STREQ(splash->getName(), "Pendrel Standalone");
    UPointCoords size;
    splash->getSize(size);
    EXPECT_EQ(size.x, 360);
    EXPECT_EQ(size.y, 200);
    EXPECT_EQ(splash->findDescendant([](UView* view, void*) { return dynamic_cast<ULabel*>(view) != nullptr; }, nullptr),
              nullptr);
  };
  ASSERT_TRUE(app.start());
  EXPECT_TRUE(seen);
  EXPECT_EQ(app.getAboutDialog(), nullptr);

  plug.showAbout = 0;
  FMessage about("MenuSelect");
  about.setInt("Tag", PendrelApplication::kTagAbout);
  app.handleMessage(about);
  auto* box = dynamic_cast<UAboutDialog*>(app.getAboutBox());
  ASSERT_NE(box, nullptr);
  auto* name = dynamic_cast<ULabel*>(
      box->findDescendant([](UView* view, void*) { return dynamic_cast<ULabel*>(view) != nullptr; }, nullptr));
  ASSERT_NE(name, nullptr);
  EXPECT_STREQ(name->getName(), "Pendrel");  // the instrument's module, without its extension
  const URectCoords frame = name->getFrame();
  EXPECT_GE(frame.top, 200 - PendrelApplication::kSplashTextHeight);
  EXPECT_LE(frame.bottom, 200);
  EXPECT_NEAR((frame.left + frame.right) / 2, 180, 1);  // centred
  EXPECT_STREQ(name->getFont().getFaceName(), "Times New Roman");
  EXPECT_EQ(name->getFont().getSize(), 12);
  EXPECT_EQ(name->getFont().getStyle(), 1);
  ui_test::drainQueue([] { UController::instance->processMessage(); });
  EXPECT_TRUE(ui_test::matchesGolden(plat::ui::headless::capture(box->getHandle()), "pendrel/about-box", 24, 0.02));
  EXPECT_TRUE(alerts.shown.empty());
}

// --- The Preferences panel -------------------------------------------------------------------------

// The first start opens the panel over the host's template; Preferences again brings the same one
// forward; once closed, the next opens a new one. Its picture is checked against its reference
// (VARNIX_UPDATE_GOLDEN=1 rewrites it: look at it).
TEST_F(PendrelApplicationTest, FirstStartOpensOnePreferencesPanel) {
  ScriptedAlerts alerts;
  std::vector<std::string> steps;
  RecordingApplication app(program, steps);
  app.realPreferences = true;
  app.whileRunning = [&] {
    auto* dialog = dynamic_cast<PendrelSetupDialog*>(app.getSetupDialog());
    ASSERT_NE(dialog, nullptr);
    EXPECT_STREQ(dialog->getName(), "Preferences");
    EXPECT_TRUE(dialog->isKindOf("UPanel"));
    // The template's controls, bound to the controller's values.
    auto* setup = dynamic_cast<PendrelSetup*>(dialog->getController());
    ASSERT_NE(setup, nullptr);
    EXPECT_NE(setup->getRoutingMatrix(), nullptr);
    // Resizing: never below the fitted size, at most 50 wider and 150 taller.
    UPointCoords size{};
    dialog->getSize(size);
    URectCoords limits{};
    dialog->getSizeLimits(limits);
    EXPECT_EQ(limits.left, size.x);
    EXPECT_EQ(limits.top, size.y);
    EXPECT_EQ(limits.right, size.x + 50);
    EXPECT_EQ(limits.bottom, size.y + 150);
    EXPECT_GT(size.x, 200);
    EXPECT_GT(size.y, 150);
    // What the window manager stops a user's resize at.
    plat::ui::Rect outer, client;
    plat::ui::getWindowRect(dialog->getHandle(), outer);
    plat::ui::getClientRect(dialog->getHandle(), client);
    const int32_t dx = outer.width() - client.width(), dy = outer.height() - client.height();
    plat::ui::MinMaxInfo track{};
    plat::ui::sendMessage(dialog->getHandle(), plat::ui::WM_GETMINMAXINFO, 0, reinterpret_cast<intptr_t>(&track));
    EXPECT_EQ(track.ptMinTrackSize.x, size.x + dx);
    EXPECT_EQ(track.ptMinTrackSize.y, size.y + dy);
    EXPECT_EQ(track.ptMaxTrackSize.x, size.x + 50 + dx);
    EXPECT_EQ(track.ptMaxTrackSize.y, size.y + 150 + dy);
    // The start-up loaded the system's fonts, so the panel's texts have a face to draw with, and
    // the control panel's button is wide enough for its title in the label font.
    for (UScheme* scheme : {UScheme::getDefault(), UScheme::getDialog()}) {
      ASSERT_NE(scheme, nullptr);
      EXPECT_TRUE(scheme->getFont(UScheme::kLabelFont).hasFace());
      EXPECT_TRUE(scheme->getFont(UScheme::kDataFont).hasFace());
    }
    auto* panelButton = dynamic_cast<UTextButton*>(dialog->findDescendant(
        [](UView* view, void*) {
          auto* button = dynamic_cast<UTextButton*>(view);
          return button && button->getTitle() && std::strcmp(button->getTitle(), "ASIO Control Panel") == 0;
        },
        nullptr));
    ASSERT_NE(panelButton, nullptr);
    EXPECT_GT(panelButton->getFrame().width(), measureTextWidth(panelButton->getScheme()->getFont(UScheme::kLabelFont),
                                                                "ASIO Control Panel"));
    // Its paints first.
    ui_test::drainQueue([] { UController::instance->processMessage(); });
    const plat::ui::Surface drawn = plat::ui::headless::capture(dialog->getHandle());
    EXPECT_TRUE(ui_test::matchesGolden(drawn, "pendrel/preferences", 0, 0.0));
    // The program's own sizes (and the stored one at the next open) stop there too.
    struct SizeCase {
      UPointCoords asked, got;
    };
    const SizeCase sizes[] = {
        {{size.x + 200, size.y + 400}, {size.x + 50, size.y + 150}},
        {{size.x + 20, size.y + 30}, {size.x + 20, size.y + 30}},
        {{size.x - 100, 10}, {size.x, size.y}},
    };
    for (const SizeCase& c : sizes) {
      dialog->setSize(c.asked);
      UPointCoords now{};
      dialog->getSize(now);
      EXPECT_EQ(now.x, c.got.x) << c.asked.x;
      EXPECT_EQ(now.y, c.got.y) << c.asked.y;
    }
    FMessage preferences("MenuSelect");
    preferences.setInt("Tag", PendrelApplication::kTagPreferences);
    app.handleMessage(preferences);
    EXPECT_EQ(app.getSetupDialog(), dialog);
    dialog->close();
    EXPECT_EQ(app.getSetupDialog(), nullptr);
    app.handleMessage(preferences);
    EXPECT_NE(app.getSetupDialog(), nullptr);
    // Left open: the shut-down closes it before the engine goes, and its transport is kept.
    auto* again = dynamic_cast<PendrelSetup*>(static_cast<UWindow*>(app.getSetupDialog())->getController());
    ASSERT_NE(again, nullptr);
    again->getValues().findValue("tempo")->editValue(97);
  };
  ASSERT_TRUE(app.start());
  app.shutDown();
  EXPECT_EQ(app.getSetupDialog(), nullptr);
  EXPECT_EQ(std::count(steps.begin(), steps.end(), "preferences"), 3);
  EXPECT_TRUE(alerts.shown.empty());
  EXPECT_EQ(PendrelApplication::hostSetting("Tempo"), 97);
}

// --- The studio's panel strip in window layouts -----------------------------------------------------

// The window manager finds the studio's "Devices" strip through the program's factory, has the
// studio make it when none is open, and makes it again when a layout that held it is restored.
TEST_F(PendrelApplicationTest, ThePanelStripFactoryFindsOrMakesTheStudiosStripAlsoForALayout) {
  markFirstStartPassed();
  ScriptedAlerts alerts;
  std::vector<std::string> steps;
  RecordingApplication app(program, steps);
  bool ran = false;
  app.whileRunning = [&] {
    ran = true;
    UWindowManager& manager = UWindowManager::instance();
    UWindowFactory* factory = PPanelStripFactory::install();
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(manager.findFactoryById("PPanelStrip"), factory);
    EXPECT_EQ(PPanelStripFactory::install(), factory);  // one only
    UWindow* strip = factory->createWindow(0);
    ASSERT_NE(strip, nullptr);
    EXPECT_TRUE(strip->isClass("PPanelStrip"));
    EXPECT_TRUE(strip->isVisible());
    EXPECT_EQ(factory->createWindow(0), strip);  // the open one, not a second
    EXPECT_EQ(manager.findFactoryForWindow(*strip), factory);
    CmRef<UWindowLayout> layout(manager.captureNewLayout(0));
    ASSERT_TRUE(layout);
    strip->close();
    ASSERT_EQ(UDesktop::getDesktop()->findWindowOfClass("PPanelStrip"), nullptr);
    EXPECT_TRUE(manager.applyLayout(0, layout.get()));
    UWindow* again = UDesktop::getDesktop()->findWindowOfClass("PPanelStrip");
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->isVisible());
    EXPECT_NE(app.getPlug()->getEditorWindow(), nullptr);  // the layout leaves the editor be
  };
  ASSERT_TRUE(app.start());
  EXPECT_TRUE(ran);
  EXPECT_TRUE(alerts.shown.empty());
}

// --- The class registry ----------------------------------------------------------------------------

// The host's classes as stored documents and presets name them: each under its registered parent,
// with a creator where objects are made by name. Those made here come back of their own class.
TEST(PendrelClassRegistryTest, HostClassesAreRegisteredUnderTheirParentsWithTheirCreators) {
  struct Row {
    const char* name;
    const char* parent;
    bool creator;
    bool make;  // windows, views and driver devices are left to their own tests
  };
  const Row rows[] = {
      {"PendrelApplication", "CmObject", true, false},      {"PDevice", "PDeviceNode", true, true},
      {"ParameterTagState", "CmObject", true, true},        {"PDeviceTree", "FTree", true, true},
      {"PDeviceNode", "FNode", false, false},               {"PEvent", "CmIDLink", true, true},
      {"PEventQueueLocked", "CmIDLinkedList", true, true},  {"PPresetChoiceValue", "UValue", true, true},
      {"PPort", "CmObject", true, true},                    {"PPortDescriptor", "CmObject", true, true},
      {"PInput", "PPort", true, true},                      {"POutput", "PPort", true, true},
      {"PMultiInput", "PInput", true, true},                {"PMultiOutput", "POutput", true, true},
      {"PPresetBank", "FNode", false, false},               {"PHostPresets", "PPresetBank", true, true},
      {"FAttribPreset", "FAttributes", true, true},         {"PStudioSetup", "CmObject", true, true},
      {"PDirectMusicDevice", "PMidiInterface", true, false}, {"PMmeMidiDevice", "PMidiInterface", true, false},
      {"PDirectMusicInSocket", "PMidiInSocket", true, true}, {"PMmeMidiInSocket", "PMidiInSocket", true, true},
      {"PDirectMusicOutSocket", "PMidiOutSocket", true, true}, {"PMmeMidiOutSocket", "PMidiOutSocket", true, true},
      {"PMergedMidiInput", "PDevice", true, false},         {"PMidiDevice", "PDevice", true, true},
      {"PMidiInterface", "PDevice", true, true},            {"PMidiSetupView", "CmObject", true, false},
      {"PSysexChunk", "CmObject", true, true},              {"PMidiEvent", "PEvent", true, true},
      {"PMidiStringBase", "PMidiEvent", false, false},      {"PMidiString", "PMidiStringBase", true, true},
      {"PSysexEvent", "PMidiEvent", true, true},            {"PCrescendo", "PMidiEvent", true, true},
      {"PSmfEvent", "PEvent", true, true},                  {"PMidiInSocket", "PMidiOutput", true, true},
      {"PMidiOutSocket", "PMidiInput", true, true},         {"PMidiParameterNode", "PDeviceNode", false, false},
      {"PMidiPortNode", "PMidiParameterNode", true, true},  {"PMidiChannelNode", "PMidiParameterNode", true, true},
      {"PMidiOutput", "PMultiOutput", true, true},          {"PMidiInput", "PMultiInput", true, true},
      {"VstPlugEditorWind", "CmObject", true, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const ClassInfo* info = ClassRegistry::find(row.name);
    ASSERT_NE(info, nullptr);
    ASSERT_NE(info->getParent(), nullptr);
    EXPECT_STREQ(info->getParent()->getName(), row.parent);
    EXPECT_EQ(info->creator != nullptr, row.creator);
    if (!row.make) continue;
    CmObject* made = info->create();
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->isClass(row.name));
    EXPECT_EQ(made->getClassInfo(), info);
    made->release();
  }
}

}  // namespace
