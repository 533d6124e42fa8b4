// The JACK driver against a real server: the format the server sets, the ports, the block switch
// moving the halves between the ports and the host from the server's process thread, the host
// running on it through its driver list, and (on a server of the test's own) a buffer-size
// change and the server going away becoming reset requests that end on the null driver.
// The shared server is the one tools/with-jackd starts; without it these tests fail.
#include <gtest/gtest.h>
#include <jack/jack.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/FMessage.h"
#include "host/AsioHost.h"
#include "host/HostAudioEngine.h"
#include "host/VstPlugHost.h"
#include "platform/audio/JackDriver.h"
#include "platform/audio/NullWavDriver.h"
#include "platform/midi/DirectMusic.h"
#include "platform/registry/Registry.h"
#include "platform/system/JackClients.h"
#include "platform/system/Sync.h"
#include "tests/common/AllocationTrap.h"
#include "tests/common/TestFolders.h"
#include "tests/host/FakeAsioDriver.h"
#include "tests/host/JackTestSupport.h"

#if defined(__SANITIZE_THREAD__)
// A client whose server went away, or did not answer, is never closed (JackClients.h), so the
// threads libjack made for it are never joined: by design, not the leak ThreadSanitizer reports
// at the exit.
extern "C" const char* __tsan_default_suppressions() { return "thread:libjack.so.0\n"; }
#endif

namespace {

namespace reg = plat::registry;

using jack_test::waitFor;

// A client of the test's own: "feed" plays a constant, each "tap" keeps the first and the last
// sample of the latest cycle and whether the whole cycle held one value.
class Peer {
 public:
  static constexpr int kTaps = 3;
  struct Tap {
    jack_port_t* port = nullptr;
    std::atomic<float> first{NAN};
    std::atomic<bool> flat{false};
    std::atomic<int64_t> cycles{0};
  };

  Peer() {
    client = jack_client_open("VarnixPeer", JackNoStartServer, nullptr);
    if (!client) return;
    feed = jack_port_register(client, "feed", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    for (int i = 0; i < kTaps; ++i)
      taps[i].port = jack_port_register(client, ("tap_" + std::to_string(i + 1)).c_str(), JACK_DEFAULT_AUDIO_TYPE,
                                        JackPortIsInput, 0);
    jack_set_process_callback(client, process, this);
    jack_activate(client);
  }
  ~Peer() {
    if (client) jack_client_close(client);
  }
  explicit operator bool() const { return client != nullptr; }
  std::string port(const char* shortName) const { return std::string(jack_get_client_name(client)) + ":" + shortName; }
  bool connect(const std::string& from, const std::string& to) { return jack_connect(client, from.c_str(), to.c_str()) == 0; }
  // The value of tap `index` over a whole cycle, two cycles after this call (NaN: none).
  float settled(int index) {
    const int64_t from = taps[index].cycles.load();
    if (!waitFor([&] { return taps[index].cycles.load() >= from + 2; })) return NAN;
    return taps[index].flat.load() ? taps[index].first.load() : NAN;
  }
  // Whether tap `index` comes to hear `value` over a whole cycle. A cycle in which the server
  // found a client late (an xrun on a loaded machine) hands on silence, so one look is not enough.
  bool hears(int index, float value) { return waitFor([&] { return settled(index) == value; }); }

  jack_client_t* client = nullptr;
  jack_port_t* feed = nullptr;
  std::atomic<float> feedValue{0.5f};
  Tap taps[kTaps];

 private:
  static int process(jack_nframes_t frames, void* self) {
    auto* peer = static_cast<Peer*>(self);
    auto* out = static_cast<float*>(jack_port_get_buffer(peer->feed, frames));
    for (jack_nframes_t i = 0; i < frames; ++i) out[i] = peer->feedValue.load(std::memory_order_relaxed);
    for (Tap& tap : peer->taps) {
      const auto* in = static_cast<const float*>(jack_port_get_buffer(tap.port, frames));
      bool flat = true;
      for (jack_nframes_t i = 1; i < frames; ++i) flat = flat && in[i] == in[0];
      tap.first.store(in[0], std::memory_order_relaxed);
      tap.flat.store(flat, std::memory_order_relaxed);
      tap.cycles.fetch_add(1, std::memory_order_release);
    }
    return 0;
  }
};

// What the switch callback sees, shared with the test thread.
struct Switches {
  static inline float* in[2] = {};
  static inline float* outA[2] = {};
  static inline float* outB[2] = {};
  static inline int32_t frames = 0;
  static inline std::atomic<int32_t> lastIndex{-1};
  static inline std::atomic<int32_t> repeatedIndex{0};
  static inline std::atomic<int64_t> count{0};
  static void reset() {
    lastIndex = -1;
    repeatedIndex = 0;
    count = 0;
  }
  // out A = input / 2 + 0.125, out B = -0.25; the halves must alternate.
  static void bufferSwitch(int32_t index, int32_t direct) {
    if (!direct || lastIndex.exchange(index) == index) repeatedIndex.fetch_add(1);
    for (int32_t i = 0; i < frames; ++i) {
      outA[index][i] = in[index][i] * 0.5f + 0.125f;
      outB[index][i] = -0.25f;
    }
    count.fetch_add(1, std::memory_order_release);
  }
};
const plat::asio::ASIOCallbacks kSwitchCallbacks = {Switches::bufferSwitch, nullptr, nullptr, nullptr};

// Creates in_1, out_1 and out_3 on the driver and points the switch at them.
bool makeBuffers(plat::asio::JackDriver& driver, int32_t frames) {
  plat::asio::ASIOBufferInfo infos[3] = {{1, 0, {}}, {0, 0, {}}, {0, 2, {}}};
  if (driver.createBuffers(infos, 3, frames, &kSwitchCallbacks) != plat::asio::ASE_OK) return false;
  Switches::frames = frames;
  for (int h = 0; h < 2; ++h) {
    Switches::in[h] = static_cast<float*>(infos[0].buffers[h]);
    Switches::outA[h] = static_cast<float*>(infos[1].buffers[h]);
    Switches::outB[h] = static_cast<float*>(infos[2].buffers[h]);
  }
  Switches::reset();
  return true;
}

// A driver on the server, ready, with the server's buffer size; null when it is not.
std::unique_ptr<plat::asio::JackDriver> openOnServer(int32_t& frames) {
  auto driver = plat::asio::JackDriver::open("VarnixJackTest");
  if (!driver || !driver->init(nullptr) ||
      driver->getBufferSize(nullptr, nullptr, &frames, nullptr) != plat::asio::ASE_OK)
    return nullptr;
  return driver;
}

TEST(JackDriverTest, TakesItsFormatFromTheServerAndOffersItsPorts) {
  Peer peer;
  REQUIRE_JACK_SERVER(peer);
  auto driver = plat::asio::JackDriver::open("VarnixJackTest");
  ASSERT_NE(driver, nullptr);
  ASSERT_TRUE(driver->init(nullptr));
  EXPECT_EQ(driver->clientName().rfind("VarnixJackTest", 0), 0u) << driver->clientName();

  const auto serverFrames = static_cast<int32_t>(jack_get_buffer_size(peer.client));
  const auto serverRate = static_cast<double>(jack_get_sample_rate(peer.client));
  int32_t minimum = 0, maximum = 0, preferred = 0, granularity = -1;
  ASSERT_EQ(driver->getBufferSize(&minimum, &maximum, &preferred, &granularity), plat::asio::ASE_OK);
  EXPECT_EQ(minimum, serverFrames);
  EXPECT_EQ(maximum, serverFrames);
  EXPECT_EQ(preferred, serverFrames);
  EXPECT_EQ(granularity, 0);
  double rate = 0.0;
  ASSERT_EQ(driver->getSampleRate(&rate), plat::asio::ASE_OK);
  EXPECT_EQ(rate, serverRate);
  EXPECT_EQ(driver->canSampleRate(serverRate), plat::asio::ASE_OK);
  EXPECT_EQ(driver->setSampleRate(serverRate * 2), plat::asio::ASE_NoClock);
  int32_t inputLatency = 0, outputLatency = 0;
  driver->getLatencies(&inputLatency, &outputLatency);
  EXPECT_GE(outputLatency, serverFrames);

  int32_t inputs = 0, outputs = 0;
  driver->getChannels(&inputs, &outputs);
  EXPECT_EQ(inputs, 2);
  EXPECT_EQ(outputs, 16);
  struct Case {
    int32_t isInput, channel;
    const char* name;  // null: refused
  };
  for (const Case& c : {Case{1, 0, "in_1"}, Case{1, 1, "in_2"}, Case{1, 2, nullptr}, Case{0, 0, "out_1"},
                        Case{0, 15, "out_16"}, Case{0, 16, nullptr}, Case{0, -1, nullptr}}) {
    plat::asio::ASIOChannelInfo info{};
    info.channel = c.channel;
    info.isInput = c.isInput;
    if (!c.name) {
      EXPECT_EQ(driver->getChannelInfo(&info), plat::asio::ASE_InvalidParameter) << c.channel;
      continue;
    }
    ASSERT_EQ(driver->getChannelInfo(&info), plat::asio::ASE_OK) << c.name;
    EXPECT_STREQ(info.name, c.name);
    EXPECT_EQ(info.type, plat::asio::ASIOSTFloat32LSB);
  }

  // The server lists exactly the driver's ports under its client.
  const std::string pattern = "^" + driver->clientName() + ":";
  const char** listed = jack_get_ports(peer.client, pattern.c_str(), JACK_DEFAULT_AUDIO_TYPE, 0);
  ASSERT_NE(listed, nullptr);
  std::vector<std::string> names;
  for (int i = 0; listed[i]; ++i) names.push_back(std::string(listed[i]).substr(pattern.size() - 1));
  jack_free(listed);
  std::vector<std::string> expected = {"in_1", "in_2"};
  for (int i = 1; i <= 16; ++i) expected.push_back("out_" + std::to_string(i));
  std::sort(names.begin(), names.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names, expected);

  // Buffers only of the server's size, on channels that exist, each once.
  plat::asio::ASIOBufferInfo wrongSize[1] = {{0, 0, {}}};
  EXPECT_NE(driver->createBuffers(wrongSize, 1, serverFrames * 2, &kSwitchCallbacks), plat::asio::ASE_OK);
  plat::asio::ASIOBufferInfo twice[2] = {{0, 1, {}}, {0, 1, {}}};
  EXPECT_EQ(driver->createBuffers(twice, 2, serverFrames, &kSwitchCallbacks), plat::asio::ASE_InvalidParameter);
  plat::asio::ASIOBufferInfo missing[1] = {{0, 16, {}}};
  EXPECT_EQ(driver->createBuffers(missing, 1, serverFrames, &kSwitchCallbacks), plat::asio::ASE_InvalidParameter);
  EXPECT_EQ(driver->start(), plat::asio::ASE_InvalidMode);
}

TEST(JackDriverTest, BlockSwitchMovesTheHalvesBetweenThePortsAndTheHost) {
  Peer peer;
  REQUIRE_JACK_SERVER(peer);
  int32_t frames = 0;
  auto driver = openOnServer(frames);
  ASSERT_NE(driver, nullptr);
  ASSERT_TRUE(makeBuffers(*driver, frames));
  const int trapped = testing_support::allocationTrapHits();
  ASSERT_EQ(driver->start(), plat::asio::ASE_OK);

  const std::string client = driver->clientName() + ":";
  ASSERT_TRUE(peer.connect(peer.port("feed"), client + "in_1"));
  ASSERT_TRUE(peer.connect(client + "out_1", peer.port("tap_1")));
  ASSERT_TRUE(peer.connect(client + "out_2", peer.port("tap_2")));
  ASSERT_TRUE(peer.connect(client + "out_3", peer.port("tap_3")));
  struct Case {
    float feed, out1;
  };
  for (const Case& c : {Case{0.5f, 0.375f}, Case{-1.0f, -0.375f}}) {
    peer.feedValue = c.feed;
    // Our input reaches our output one cycle later at most; let it pass before reading.
    ASSERT_TRUE(peer.hears(0, c.out1)) << "feed " << c.feed << ": " << peer.settled(0);
    EXPECT_EQ(peer.settled(1), 0.0f) << "an output without a buffer plays silence";
    EXPECT_TRUE(peer.hears(2, -0.25f)) << peer.settled(2);
  }
  EXPECT_EQ(Switches::repeatedIndex.load(), 0) << "the halves alternate and every switch is direct";
  plat::asio::ASIOSamples position{}, stamp{};
  driver->getSamplePosition(&position, &stamp);
  EXPECT_GE(plat::asio::asDouble(position), static_cast<double>(frames) * 4);
  EXPECT_GT(plat::asio::asDouble(stamp), 0.0);

  // out_1 and out_2 sound on the first two physical playback ports.
  const char** playback =
      jack_get_ports(peer.client, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsPhysical | JackPortIsInput);
  ASSERT_NE(playback, nullptr);
  ASSERT_NE(playback[1], nullptr);
  for (int i = 0; i < 2; ++i) {
    jack_port_t* ours = jack_port_by_name(peer.client, (client + "out_" + std::to_string(i + 1)).c_str());
    EXPECT_TRUE(jack_port_connected_to(ours, playback[i])) << playback[i];
  }
  jack_free(playback);

  ASSERT_EQ(driver->stop(), plat::asio::ASE_OK);
  const int64_t stoppedAt = driver->countSwitches();
  const int64_t peerCycles = peer.taps[0].cycles.load();
  ASSERT_TRUE(waitFor([&] { return peer.taps[0].cycles.load() > peerCycles + 4; }));
  EXPECT_EQ(driver->countSwitches(), stoppedAt) << "no switch after stop";
  ASSERT_EQ(driver->start(), plat::asio::ASE_OK);
  EXPECT_TRUE(waitFor([&] { return driver->countSwitches() > stoppedAt + 2; })) << "a second start runs again";
  driver->stop();
  EXPECT_EQ(testing_support::allocationTrapHits(), trapped);
}

// The program's list holds the built-in drivers; the host makes the JACK one by its class id,
// its client carries the program's name, and what the engine writes reaches the port.
struct HostListener final : IAsioHostListener {
  void format(int32_t, double) override {}
  void driverChanged(bool failed) override { changes.push_back(failed); }
  void starting() override {}
  void stopped() override {}
  void processBlock() noexcept override {
    blocks.fetch_add(1, std::memory_order_release);
    if (float* out = host ? host->getOutputBuffer(0) : nullptr)
      for (int32_t i = 0; i < host->getBufferSize(); ++i) out[i] = 0.625f;
  }
  AsioHost* host = nullptr;
  std::atomic<int64_t> blocks{0};
  std::vector<bool> changes;
};

struct HostOnJack : ::testing::Test {
  void SetUp() override {
    host_test::clearDrivers();
    const std::string folder = testing_support::makeTempFolder("jackhost");
    const std::string program = folder + "/Pendrel";
    testing_support::writeFile(program, std::string("x"));
    AsioDriverRegistry::registerBuiltIns(program.c_str());
    // The null driver, should the test end on it, writes into the test's folder.
    const std::string wav = folder + "/null.wav";
    nullWav = wav;
    reg::HKEY key = nullptr;
    ASSERT_EQ(reg::createKey(reg::HKEY_LOCAL_MACHINE, "software\\asio\\Null WAV Driver", &key), reg::ERROR_SUCCESS);
    reg::setValue(key, "File", reg::REG_SZ, reinterpret_cast<const uint8_t*>(wav.c_str()),
                  static_cast<reg::DWORD>(wav.size() + 1));
    reg::closeKey(key);
  }
  void TearDown() override { host_test::clearDrivers(); }
  // A host running on the JACK driver of the list.
  std::unique_ptr<AsioHost> startOnJack() {
    auto host = std::make_unique<AsioHost>(&listener);
    listener.host = host.get();
    const int32_t index = host->getDriverIndex(plat::asio::JackDriver::kName);
    EXPECT_GE(index, 0);
    EXPECT_TRUE(host->selectDriver(index));
    EXPECT_TRUE(host->initialize());
    EXPECT_TRUE(host->start());
    return host;
  }
  std::string clientOf(AsioHost& host) {
    auto* jack = dynamic_cast<plat::asio::JackDriver*>(host.getDriver());
    return jack ? jack->clientName() : std::string();
  }
  HostListener listener;
  std::string nullWav;
};

TEST_F(HostOnJack, TheHostRunsOnTheJackDriverOfItsList) {
  Peer peer;
  REQUIRE_JACK_SERVER(peer);
  auto host = startOnJack();
  ASSERT_TRUE(host->isRunning());
  std::string name;
  ASSERT_TRUE(host->getDriverName(-1, name));
  EXPECT_EQ(name, "JACK");
  const std::string client = clientOf(*host);
  EXPECT_EQ(client.rfind("Pendrel", 0), 0u) << client;
  EXPECT_EQ(host->getBufferSize(), static_cast<int32_t>(jack_get_buffer_size(peer.client)));
  EXPECT_EQ(host->getSampleRate(), static_cast<double>(jack_get_sample_rate(peer.client)));
  ASSERT_TRUE(peer.connect(client + ":out_1", peer.port("tap_1")));
  EXPECT_TRUE(peer.hears(0, 0.625f)) << peer.settled(0);
  host->stop();
  host.reset();
}

// A jackd of the test's own, so that changing its buffer size and stopping it disturbs no other
// test; JACK_DEFAULT_SERVER points at it while it lives. A server that was killed leaves its
// entry in the machine's JACK registry, which holds few: a server started again under the same
// name (`reuse`) takes the entry back, and its stop (SIGTERM) frees it.
class PrivateServer {
 public:
  explicit PrivateServer(const std::string& reuse = {}) {
    static int serial = 0;
    name = reuse.empty() ? "varnix-test-" + std::to_string(getpid()) + "-" + std::to_string(++serial) : reuse;
    const char* previous = std::getenv("JACK_DEFAULT_SERVER");
    if (previous) saved = previous;
    hadSaved = previous != nullptr;
    setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
    setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
    pid = jack_test::spawnQuiet({"jackd", "--no-realtime", "-n", name, "-d", "dummy", "-r", "48000", "-p", "256"});
    if (pid > 0) {
      answers = waitFor(jack_test::serverAnswers);
    }
  }
  ~PrivateServer() {
    stop();
    if (hadSaved)
      setenv("JACK_DEFAULT_SERVER", saved.c_str(), 1);
    else
      unsetenv("JACK_DEFAULT_SERVER");
  }
  void stop(int signal = SIGTERM) {
    if (pid <= 0) return;
    kill(pid, signal);
    // A stopped server takes the signal only once it runs again.
    kill(pid, SIGCONT);
    int status = 0;
    waitpid(pid, &status, 0);
    pid = -1;
  }
  // Stopped, the server neither answers nor goes away: its clients' sockets stay open.
  void freeze() {
    if (pid > 0) kill(pid, SIGSTOP);
  }
  void thaw() {
    if (pid > 0) kill(pid, SIGCONT);
  }
  bool answers = false;
  std::string name;

 private:
  std::string saved;
  bool hadSaved = false;
  pid_t pid = -1;
};

TEST_F(HostOnJack, BufferSizeChangeAndAServerGoneBecomeResetsEndingWithoutADriverThatWritesAFile) {
  PrivateServer server;
  ASSERT_TRUE(server.answers) << "jackd did not start (tools/bootstrap installs jackd2)";
  auto host = startOnJack();
  ASSERT_TRUE(host->isRunning());
  EXPECT_EQ(host->getBufferSize(), 256);
  ASSERT_TRUE(waitFor([&] { return listener.blocks.load() > 4; }));

  {
    Peer peer;
    ASSERT_TRUE(peer);
    ASSERT_EQ(jack_set_buffer_size(peer.client, 512), 0);
    ASSERT_TRUE(waitFor([&] { return host->isResetPending(); })) << "a new buffer size asks for a reset";
  }
  host->resetIfPending();
  EXPECT_EQ(host->getBufferSize(), 512);
  ASSERT_TRUE(host->isRunning());
  const int64_t before = listener.blocks.load();
  ASSERT_TRUE(waitFor([&] { return listener.blocks.load() > before + 4; })) << "the made-again driver runs";

  server.stop();
  ASSERT_TRUE(waitFor([&] { return host->isResetPending(); })) << "a server gone asks for a reset";
  host->resetIfPending();
  // The null driver loads, but nobody chose it and it writes a file: it does not stand in.
  EXPECT_EQ(host->getCurrentDriver(), -1);
  EXPECT_FALSE(host->isRunning());
  EXPECT_EQ(listener.changes, (std::vector<bool>{false, true}));
  EXPECT_EQ(AsioDriverRegistry::lastOpenFailure(), plat::asio::JackDriver::kNoServerText);
  EXPECT_FALSE(std::filesystem::exists(nullWav)) << "no file from a driver nobody chose";

  // The server back: the chosen driver opens again.
  PrivateServer back;
  ASSERT_TRUE(back.answers);
  ASSERT_TRUE(host->selectDriver(host->getDriverIndex(plat::asio::JackDriver::kName)));
  ASSERT_TRUE(host->start());
  const int64_t again = listener.blocks.load();
  EXPECT_TRUE(waitFor([&] { return listener.blocks.load() > again + 4; }));
  host->stop();
}

#ifdef VARNIX_HAS_PLAYER
// The engine with the instrument on JACK: a server that goes away is told once (the driver and
// why), no driver nobody chose takes over, and the idle tick opens JACK again once a server is
// back.
TEST_F(HostOnJack, TheEngineTellsAServerGoneAndOpensJackAgainWhenOneIsBack) {
  PrivateServer server;
  ASSERT_TRUE(server.answers) << "jackd did not start (tools/bootstrap installs jackd2)";
  VstPlugHost plugHost;
  VstPlug* plug = plugHost.load(0);
  ASSERT_NE(plug, nullptr);
  VstTimeInfo time{};
  std::vector<std::pair<std::string, std::string>> told;
  {
    HostAudioEngine engine(*plug, time, nullptr);
    engine.setDriverLostHandler([&](const std::string& driver, const std::string& why) { told.emplace_back(driver, why); });
    ASSERT_TRUE(engine.startAudio());
    ASSERT_TRUE(engine.waitingFor().empty());
    ASSERT_TRUE(engine.getAsioHost()->isRunning());
    FMessage idle("Idle");
    server.stop(SIGKILL);
    ASSERT_TRUE(waitFor([&] {
      engine.handleMessage(idle);
      return !engine.waitingFor().empty();
    })) << "the engine waits for its driver";
    EXPECT_EQ(told, (std::vector<std::pair<std::string, std::string>>{{"JACK", plat::asio::JackDriver::kNoServerText}}));
    EXPECT_EQ(engine.getAsioHost()->getCurrentDriver(), -1);
    EXPECT_FALSE(std::filesystem::exists(nullWav));

    PrivateServer back(server.name);
    ASSERT_TRUE(back.answers);
    ASSERT_TRUE(waitFor([&] {
      engine.handleMessage(idle);
      return engine.waitingFor().empty() && engine.getAsioHost()->isRunning();
    })) << "JACK opens again";
    std::string name;
    ASSERT_TRUE(engine.getAsioHost()->getDriverName(-1, name));
    EXPECT_EQ(name, plat::asio::JackDriver::kName);
    EXPECT_EQ(told.size(), 1u);
    engine.stopAudio();
  }
  EXPECT_TRUE(plugHost.unload(plug));
}
#endif

// Our MIDI client, reading the peer's MIDI output, and our audio client, switching blocks, each
// with a port on the server and running.
struct RunningClients {
  Peer peer;
  std::unique_ptr<plat::dmus::IDirectMusic> music;
  std::unique_ptr<plat::dmus::IDirectMusicPort> port;
  std::unique_ptr<plat::asio::JackDriver> audio;

  // Under ASSERT_NO_FATAL_FAILURE.
  void start(const char* midiName) {
    ASSERT_TRUE(peer);
    ASSERT_NE(jack_port_register(peer.client, "midi", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0), nullptr);
    plat::dmus::IDirectMusic* made = nullptr;
    ASSERT_EQ(plat::dmus::createDirectMusic(midiName, &made), S_OK);
    music.reset(made);
    ASSERT_EQ(music->Activate(true), S_OK);
    plat::dmus::DMUS_PORTCAPS caps{};
    for (uint32_t i = 0; !port && music->EnumPort(i, &caps) == S_OK; ++i) {
      plat::dmus::IDirectMusicPort* input = nullptr;
      if (caps.dwClass == plat::dmus::DMUS_PC_INPUTCLASS) {
        ASSERT_EQ(music->CreatePort(caps.guidPort, nullptr, &input), S_OK);
      }
      port.reset(input);
    }
    ASSERT_NE(port, nullptr) << "the peer's MIDI output is listed";
    ASSERT_EQ(port->Activate(true), S_OK);
    int32_t frames = 0;
    audio = openOnServer(frames);
    ASSERT_NE(audio, nullptr);
    ASSERT_TRUE(makeBuffers(*audio, frames));
    ASSERT_EQ(audio->start(), plat::asio::ASE_OK);
    ASSERT_TRUE(waitFor([&] { return audio->countSwitches() > 2; }));
  }
};

// The clients running until the server ends by the signal; both notice it, and then stop and
// close without a call into it.
void runClientsUntilTheServerGoes(PrivateServer& server, int signal) {
  RunningClients clients;
  ASSERT_NO_FATAL_FAILURE(clients.start("VarnixGone"));
  server.stop(signal);
  ASSERT_TRUE(waitFor([&] { return clients.music->isLost(); })) << "the MIDI client hears that its server went away";
  ASSERT_TRUE(waitFor([&] { return clients.audio->serverGone(); })) << "the audio client hears it as well";
  EXPECT_EQ(clients.music->Activate(false), S_OK);
  clients.port.reset();
  clients.music.reset();
  EXPECT_EQ(clients.audio->stop(), plat::asio::ASE_OK);
  clients.audio.reset();
}

// A server that ends, asked to or killed, while a MIDI client and an audio client of ours run
// with a port each: both notice, and then stop and close without a call that goes into the
// connection that is gone.
TEST(JackServerGoneTest, ClientsOfAServerThatWentAwayStopAndCloseCleanly) {
  for (const int signal : {SIGTERM, SIGKILL}) {
    SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGKILL");
    PrivateServer server;
    ASSERT_TRUE(server.answers) << "jackd did not start (tools/bootstrap installs jackd2)";
    runClientsUntilTheServerGoes(server, signal);
    if (signal == SIGKILL) {
      const PrivateServer reclaim(server.name);  // takes back the killed server's entry, frees it
      EXPECT_TRUE(reclaim.answers);
    }
  }
}

// The threads of the process.
int threadCount() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("Threads:", 0) == 0) return std::atoi(line.c_str() + 8);
  return -1;
}

// libjack keeps one "the server runs" flag for the whole process: once one client lost its
// server, the next open in the process closes and deletes every client there is, also one on
// another server that runs on and was told nothing (its shutdown callback never comes). That
// client is never called again, nor closed. (It is left inactive: libjack's clean-up of an active
// client whose server runs on, without realtime threads, faults in libjack's own threads.)
TEST(JackServerGoneTest, AClientLibjackDroppedWhenAnotherLostItsServerIsNeverCalledAgain) {
  PrivateServer running;
  ASSERT_TRUE(running.answers) << "jackd did not start (tools/bootstrap installs jackd2)";
  plat::dmus::IDirectMusic* music = nullptr;
  ASSERT_EQ(plat::dmus::createDirectMusic("VarnixStays", &music), S_OK);
  std::unique_ptr<plat::dmus::IDirectMusic> owned(music);
  {
    PrivateServer ending;
    ASSERT_TRUE(ending.answers);
    const int threadsBefore = threadCount();
    int32_t frames = 0;
    auto audio = openOnServer(frames);
    ASSERT_NE(audio, nullptr);
    ending.stop(SIGTERM);
    ASSERT_TRUE(waitFor([&] { return audio->serverGone(); })) << "the audio client hears its server went";
    // libjack's clean-up would delete the client under its own thread that is still telling of
    // the loss: the retry comes once that thread has ended, as the engine's does ticks later.
    ASSERT_TRUE(waitFor([&] { return threadCount() <= threadsBefore; }));
    EXPECT_FALSE(music->isLost()) << "the MIDI client's server runs on";
    // The engine's retry of its driver: no server answers it, and libjack drops every client.
    EXPECT_EQ(plat::asio::JackDriver::open("VarnixRetry"), nullptr);
    EXPECT_TRUE(audio->serverGone());
  }
  EXPECT_TRUE(music->isLost()) << "libjack deleted the MIDI client with the others";
  plat::dmus::DMUS_PORTCAPS caps{};
  caps.dwSize = sizeof caps;
  EXPECT_EQ(music->EnumPort(0, &caps), E_FAIL);
  EXPECT_EQ(music->Activate(true), E_FAIL);
  owned.reset();
}

// A server that stops answering (stopped: it neither answers nor goes away, so no shutdown
// comes) under a MIDI client and an audio client of ours, both running with a port: their stop
// and close end anyway, the clients let go; once the server runs again, what libjack's threads
// of those clients call back reaches their records and finds no owner.
TEST(JackServerGoneTest, ClientsOfAServerThatStopsAnsweringAreLetGoAndWhatTheyAreCalledBackLaterFindsNoOwner) {
  PrivateServer server;
  ASSERT_TRUE(server.answers) << "jackd did not start (tools/bootstrap installs jackd2)";
  RunningClients clients;
  ASSERT_NO_FATAL_FAILURE(clients.start("VarnixFrozen"));

  server.freeze();
  // Stopped and closed in the order a quit takes, on a thread of the test's own: were it to hang,
  // the cap ends the case, and the server running again lets the thread end.
  plat::sys::Event closed(true);
  bool midiLetGoWithTheAudio = false;
  std::thread quit([&] {
    clients.audio->stop();
    midiLetGoWithTheAudio = clients.music->isLost();
    clients.audio.reset();
    clients.port.reset();
    clients.music->Activate(false);
    clients.music.reset();
    closed.set();
  });
  const bool ended = closed.wait(60000);
  const int64_t ignored = plat::sys::JackClient::ignoredCallbacks();
  server.thaw();
  quit.join();
  ASSERT_TRUE(ended) << "the clients' stop and close waited for a server that did not answer";
  EXPECT_TRUE(midiLetGoWithTheAudio) << "a server that does not answer one client of ours answers none";
  // Running again, the server cycles the MIDI client, which nobody deactivated, and tells every
  // client of a port registered: each comes to a record whose owner is gone.
  ASSERT_NE(jack_port_register(clients.peer.client, "late", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0), nullptr);
  EXPECT_TRUE(waitFor([&] { return plat::sys::JackClient::ignoredCallbacks() > ignored; }))
      << "no callback of a let-go client came";
}

// A client let go while it plays, which nobody could stop (the other client's stop was the call
// that found the server not answering): once the server runs again it cycles the client, whose
// output must then be silence, not the last block played again and again.
TEST(JackServerGoneTest, AnAudioClientLetGoWhileItPlaysIsSilentWhenTheServerRunsAgain) {
  PrivateServer server;
  ASSERT_TRUE(server.answers) << "jackd did not start (tools/bootstrap installs jackd2)";
  RunningClients clients;
  ASSERT_NO_FATAL_FAILURE(clients.start("VarnixFrozenPlaying"));
  const std::string out3 = clients.audio->clientName() + ":out_3";
  ASSERT_TRUE(clients.peer.connect(out3, clients.peer.port("tap_1")));
  ASSERT_TRUE(clients.peer.hears(0, -0.25f)) << clients.peer.settled(0);

  server.freeze();
  plat::sys::Event closed(true);
  std::thread quit([&] {
    clients.port.reset();
    clients.music->Activate(false);
    clients.music.reset();
    // Let go with the MIDI client: neither stopped nor closed, so the server keeps cycling it.
    clients.audio.reset();
    closed.set();
  });
  const bool ended = closed.wait(60000);
  server.thaw();
  quit.join();
  ASSERT_TRUE(ended) << "the clients' stop and close waited for a server that did not answer";
  EXPECT_TRUE(clients.peer.hears(0, 0.0f)) << "a let-go client plays its last block again: " << clients.peer.settled(0);
}

// Opens and activations wait a short time in this case; the limit as it was after it.
struct ShortStartLimit {
  explicit ShortStartLimit(int32_t milliseconds) { plat::sys::JackClient::setStartMilliseconds(milliseconds); }
  ~ShortStartLimit() { plat::sys::JackClient::setStartMilliseconds(plat::sys::JackClient::kStartMilliseconds); }
};

bool serverHasClient(jack_client_t* peer, const char* name) {
  char* uuid = jack_get_uuid_for_client_name(peer, name);
  if (uuid) jack_free(uuid);
  return uuid != nullptr;
}

// A server that stops answering under an activation and an open: both are given up at the limit,
// the client being activated let go; opens after it fail at once while the given-up one has not
// returned. Running again, the server answers the open given up, whose client then goes, and a
// new driver opens and plays.
TEST(JackServerGoneTest, AnActivationOrAnOpenTheServerDoesNotAnswerIsGivenUpAndOpensWorkOnceItAnswers) {
  PrivateServer server;
  ASSERT_TRUE(server.answers) << "jackd did not start (tools/bootstrap installs jackd2)";
  Peer peer;
  ASSERT_TRUE(peer);
  const ShortStartLimit limit(500);
  int32_t frames = 0;
  auto early = openOnServer(frames);
  ASSERT_NE(early, nullptr);
  ASSERT_TRUE(makeBuffers(*early, frames));

  server.freeze();
  const plat::asio::ASIOError started = early->start();
  const bool earlyLetGo = early->serverGone();
  std::string why;
  const bool frozenOpened = plat::asio::JackDriver::open("VarnixFrozenOpen", &why) != nullptr;
  const bool givenUp = plat::sys::JackClient::openGivenUp();
  std::string whyAgain;
  const bool openedAgain = plat::asio::JackDriver::open("VarnixFrozenAgain", &whyAgain) != nullptr;
  early.reset();
  server.thaw();

  EXPECT_EQ(started, plat::asio::ASE_HWMalfunction) << "an activation the server did not answer is no start";
  EXPECT_TRUE(earlyLetGo) << "the client whose activation was given up is let go";
  EXPECT_FALSE(frozenOpened);
  EXPECT_EQ(why, plat::asio::JackDriver::kNotAnsweringText);
  EXPECT_TRUE(givenUp);
  EXPECT_FALSE(openedAgain) << "an open while the one given up has not returned";
  EXPECT_EQ(whyAgain, plat::asio::JackDriver::kNotAnsweringText);
  EXPECT_TRUE(waitFor([] { return !plat::sys::JackClient::openGivenUp(); })) << "the open given up did not return";
  EXPECT_FALSE(serverHasClient(peer.client, "VarnixFrozenOpen")) << "the client of the open given up stays on the server";
  auto later = openOnServer(frames);
  ASSERT_NE(later, nullptr);
  ASSERT_TRUE(makeBuffers(*later, frames));
  ASSERT_EQ(later->start(), plat::asio::ASE_OK);
  EXPECT_TRUE(waitFor([&] { return later->countSwitches() > 2; }));
  EXPECT_EQ(later->stop(), plat::asio::ASE_OK);
}

// Starts and stops while the server's thread switches blocks, with the host's thread reading the
// position: the buffers change hands only across start and stop.
TEST(ConcurrentJackDriverTest, StartStopAndBuffersMadeAgainWhileTheServerRuns) {
  Peer peer;
  REQUIRE_JACK_SERVER(peer);
  int32_t frames = 0;
  auto driver = openOnServer(frames);
  ASSERT_NE(driver, nullptr);
  for (int round = 0; round < 8; ++round) {
    ASSERT_TRUE(makeBuffers(*driver, frames));
    ASSERT_EQ(driver->start(), plat::asio::ASE_OK);
    const int64_t from = driver->countSwitches();
    plat::asio::ASIOSamples position{};
    ASSERT_TRUE(waitFor([&] {
      driver->getSamplePosition(&position, nullptr);
      return driver->countSwitches() > from + 1;
    }));
    ASSERT_EQ(driver->stop(), plat::asio::ASE_OK);
    EXPECT_EQ(Switches::repeatedIndex.load(), 0);
    // Reading what the last cycle wrote is safe once stop has returned.
    EXPECT_EQ(Switches::outB[0][0] + Switches::outB[1][0], -0.5f);
    ASSERT_EQ(driver->disposeBuffers(), plat::asio::ASE_OK);
  }
}

}  // namespace
