// The host as a ReWire device's panel: the blocks it renders (served bits, events, time
// information, hybrid MIDI, blocks before the audio settings and beyond them), the handshake
// against a device end in this process, why a connection is refused, the quit and the close;
// then our mixer driving the built device in its own process against the host in this one
// playing the built instrument.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "framework/ui/windows/controller/UController.h"
#include "host/HostMidiReceiver.h"
#include "host/PMidiEvent.h"
#include "host/ReWireSlaveHost.h"
#include "host/VstPlugHost.h"
#include "platform/registry/Registry.h"
#include "platform/rewire/ReWireEngine.h"
#include "tests/common/TestFolders.h"
#include "tests/common/samples/SampleFiles.h"
#include "tests/host/HostTestSupport.h"
#include "tests/host/fakeplug/FakePlugLog.h"

namespace {

namespace rw = plat::rewire;
using rewire_bridge::ReWireBridgeServer;

// Polls `done` (running `step` between tries) until it holds or the time is up.
bool waitFor(const std::function<bool()>& done, const std::function<void()>& step = [] {}, int seconds = 60) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    step();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

std::string uniqueName(const char* tag) {
  static int counter = 0;
  return std::string(tag) + std::to_string(getpid()) + "x" + std::to_string(++counter);
}

std::string descriptionFor(const std::string& signature, const std::string& ipc) {
  return "<ReWireDeviceDescription><ReWireDeviceInfos><info name=\"deviceDLLName\" value=\"VarnixReWire\"/>"
         "<info name=\"deviceSignature\" value=\"" + signature + "\"/><info name=\"deviceIPCName\" value=\"" + ipc +
         "\"/></ReWireDeviceInfos></ReWireDeviceDescription>";
}

// Records the report texts the host itself ignores.
class ReportingSlave : public ReWireSlaveHost {
 public:
  using ReWireSlaveHost::ReWireSlaveHost;
  // The worker calls this object's functions until it ends, so it ends before this part of the
  // object goes.
  ~ReportingSlave() override {
    wakeToStop();
    stopWorker();
  }
  void report(const char* text) override { reports.push_back(text); }
  // The stop as it stands when the start that would wake the worker was taken by another.
  void raiseStopFlagOnly() { stopFlag.exchange(1); }
  std::vector<std::string> reports;
};

// The device's end in this process: the message channel and the bridge objects.
struct DeviceEnd {
  explicit DeviceEnd(const char* signature) : channel(signature) {}
  void poll() {
    channel.poll([&](const void* m, int32_t size) { codes.push_back(rewire_bridge::messageCode(m, size)); });
  }
  int32_t count(int32_t code) const { return int32_t(std::count(codes.begin(), codes.end(), code)); }
  // Runs `close` while this end polls as a mixer's idle loop would: the panel's last message
  // is read only before its channel goes.
  void pollDuring(const std::function<void()>& close) {
    std::atomic<bool> closing{true};
    std::thread poller([&] {
      while (closing.load()) {
        poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    });
    close();
    closing = false;
    poller.join();
  }
  void sendAudioInfo(int32_t maxFrames, float rate, int32_t size = 20) {
    uint8_t bytes[32] = {};
    rewire_bridge::ControlMessage m = rewire_bridge::makeMessage(rw::kMsgAudioInfo, 2);
    m.header.size = size;
    std::memcpy(bytes, &m.header, sizeof m.header);
    std::memcpy(bytes + 12, &maxFrames, 4);
    std::memcpy(bytes + 16, &rate, 4);
    channel.send(bytes, size);
  }
  rewire_bridge::ReWireMessageChannel channel;
  ReWireBridgeServer server;
  std::vector<int32_t> codes;
};

class ReWireSlaveHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string folder = testing_support::makeTempFolder("slave");
    setenv("VARNIX_REWIRE_FOLDER", folder.c_str(), 1);
    ipc = uniqueName("VarnixSlave");
  }
  void TearDown() override {
    slave.reset();
    if (plugHost) plugHost->unloadAll();
  }
  // The fake plug-in as the program's library, with the description beside the program.
  void makeProgram(const char* mode, const std::string& description) {
    const std::string folder = testing_support::makeTempFolder("program");
    testing_support::writeFile(folder + "/Pendrel.so", testing_support::readBytes(VARNIX_FAKE_PLUG));
    if (!description.empty()) testing_support::writeFile(folder + "/PendrelReWire.rwdef", description);
    setenv("VARNIX_FAKE_PLUG_MODE", mode, 1);
    program = folder + "/Pendrel";
    plugHost = std::make_unique<VstPlugHost>(program.c_str());
    plug = plugHost->load(0);
    slave.reset(new ReportingSlave(program.c_str()));
  }
  FakePlugLog& log() { return *reinterpret_cast<FakePlugLog*>(plug->dispatch(effVendorSpecific, kFakePlugLogIndex)); }
  // Without a connection: the plug-in attached and configured for maxFrames at 48 kHz.
  void configureAlone(const char* mode, int32_t maxFrames) {
    makeProgram(mode, "");
    ASSERT_NE(plug, nullptr);
    slave->attachPlugin(plug);
    uint8_t payload[8];
    const float rate = 48000.0f;
    std::memcpy(payload, &maxFrames, 4);
    std::memcpy(payload + 4, &rate, 4);
    slave->setAudioInfo(payload);
  }
  // Connects to a device end in this process and completes the handshake.
  void connect(const char* mode, DeviceEnd& device, int32_t maxFrames, int32_t channels = 4) {
    makeProgram(mode, descriptionFor("Slav", ipc));
    ASSERT_NE(plug, nullptr);
    ASSERT_TRUE(mixer.acquire());
    ASSERT_TRUE(device.server.create(ipc, channels, 2048, 2048));
    ASSERT_TRUE(device.channel.create());
    ASSERT_TRUE(slave->open());
    slave->attachPlugin(plug);
    ASSERT_TRUE(waitFor([&] { return device.count(rw::kMsgRequestInfo) == 1; }, [&] { device.poll(); }));
    device.sendAudioInfo(maxFrames, 48000.0f);
    ASSERT_TRUE(waitFor([&] { return device.count(rw::kMsgPanelReady) == 1; }, [&] {
      slave->idle();
      device.poll();
    }));
  }

  std::string ipc, program;
  rw::MixerLock mixer;
  std::unique_ptr<VstPlugHost> plugHost;
  VstPlug* plug = nullptr;
  std::unique_ptr<ReportingSlave, void (*)(ReportingSlave*)> slave{nullptr, [](ReportingSlave* s) { s->release(); }};
};

struct Block {
  rw::ReWireBridgeHeader header{};
  std::vector<rw::ReWireBridgeEvent> events;
  std::vector<std::vector<float>> slots;
  float* channels[rw::kMaxChannels] = {};
  Block(int32_t channelCount, int32_t frames) : slots(size_t(channelCount), std::vector<float>(size_t(frames), 9.0f)) {
    header.frames = frames;
    header.tempo = 120000;
    header.numerator = header.denominator = 4;
    for (int32_t c = 0; c < channelCount; ++c) {
      channels[c] = slots[size_t(c)].data();
      rw::setBit(header.requested, c);
    }
  }
  void addEvent(uint32_t offset, uint16_t channel, uint16_t status, uint16_t data1, uint16_t data2) {
    rw::ReWireBridgeEvent e{};
    e.frameOffset = offset;
    e.words[1] = channel;
    e.words[2] = status;
    e.words[3] = data1;
    e.words[4] = data2;
    events.push_back(e);
  }
  void run(ReWireSlaveHost& slave) {
    slave.processBlock(header, channels, events.data(), header.frames, int32_t(events.size()));
  }
};

TEST_F(ReWireSlaveHostTest, ABlockBeforeTheFirstAudioInfoRendersNothing) {
  makeProgram("", "");
  ASSERT_NE(plug, nullptr);
  slave->attachPlugin(plug);
  Block block(2, 64);
  block.addEvent(0, 0, 0x90, 60, 100);
  block.run(*slave);
  EXPECT_FALSE(slave->isReady());
  // The application starts the run's MIDI file once the counter moves.
  EXPECT_EQ(slave->getSampleCounter(), 0.0);
  EXPECT_EQ(log().processCalls, 0);
  EXPECT_EQ(log().eventCalls, 0);
  EXPECT_EQ(block.header.served[0], 0u);
}

TEST_F(ReWireSlaveHostTest, DeviceEventsReachThePlugInInOneCallAsMidi) {
  configureAlone("", 512);
  struct Case {
    const char* name;
    int32_t records;
    uint32_t offset;
    uint16_t channel, status, data1, data2;
    int32_t calls, count, delta;
    uint8_t bytes[3];
  };
  const Case cases[] = {
      {"1500 records", 1500, 3, 2, 0x90, 60, 100, 1, 1024, 3, {0x92, 60, 100}},
      {"offset at the block's end", 1, 256, 0, 0x80, 61, 0, 1, 1, 255, {0x80, 61, 0}},
      {"offset beyond it", 1, 9999, 0, 0x90, 62, 1, 1, 1, 255, {0x90, 62, 1}},
      {"channel and data words keep their low bits", 1, 0, 0x1F, 0x1B0, 0x107, 0x17F, 1, 1, 0, {0xBF, 7, 0x7F}},
      {"no records", 0, 0, 0, 0, 0, 0, 0, 0, 0, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    const int32_t callsBefore = log().eventCalls;
    Block block(2, 256);
    for (int32_t i = 0; i < c.records; ++i) block.addEvent(c.offset, c.channel, c.status, c.data1, c.data2);
    block.run(*slave);
    EXPECT_EQ(log().eventCalls - callsBefore, c.calls) << c.name;
    if (c.calls == 0) continue;
    EXPECT_EQ(log().lastEventCount, c.count) << c.name;
    const VstMidiEvent& last = log().events[c.count - 1];
    EXPECT_EQ(last.type, kVstMidiType) << c.name;
    EXPECT_EQ(last.deltaFrames, c.delta) << c.name;
    for (int b = 0; b < 3; ++b) EXPECT_EQ(uint8_t(last.midiData[b]), c.bytes[b]) << c.name << " byte " << b;
  }
}

TEST_F(ReWireSlaveHostTest, TimeInformationFollowsTheHeaderAndTheSampleCounter) {
  configureAlone("", 512);
  Block block(2, 256);
  block.header.songPosition = 30720;
  block.header.playing = 1;
  block.header.numerator = 3;
  block.header.denominator = 8;
  block.run(*slave);
  block.header.playing = 0;
  block.header.tempo = 0xFFFFFFFFu;  // read unsigned
  block.run(*slave);
  const VstTimeInfo& time = plugHost->getTimeInfo();
  EXPECT_DOUBLE_EQ(time.sampleRate, 48000.0);
  EXPECT_DOUBLE_EQ(time.tempo, 4294967.295);
  EXPECT_DOUBLE_EQ(time.ppqPos, 2.0);
  EXPECT_DOUBLE_EQ(time.samplePos, 256.0);
  EXPECT_EQ(time.timeSigNumerator, 3);
  EXPECT_EQ(time.timeSigDenominator, 8);
  EXPECT_EQ(time.flags & kVstTransportPlaying, 0);
  EXPECT_DOUBLE_EQ(slave->getSampleCounter(), 512.0);

  Block first(2, 256);
  first.header.songPosition = 30720;
  first.header.playing = 1;
  uint8_t payload[8] = {};
  const int32_t frames = 512;
  std::memcpy(payload, &frames, 4);
  slave->setAudioInfo(payload);  // new settings start the count again
  first.run(*slave);
  EXPECT_DOUBLE_EQ(plugHost->getTimeInfo().tempo, 120.0);
  EXPECT_DOUBLE_EQ(plugHost->getTimeInfo().samplePos, 0.0);
  EXPECT_NE(plugHost->getTimeInfo().flags & kVstTransportPlaying, 0);
}

void queueNote(HostMidiReceiver& receiver, int status, int key, int velocity) {
  auto* event = new PMidiEvent(uint8_t(status), uint8_t(key), uint8_t(velocity));
  receiver.getInputPort()->receiveEvent(event);
  event->release();
}

TEST_F(ReWireSlaveHostTest, HybridModeJoinsTheReceiversEventsToTheDevicesInOneCall) {
  HostMidiReceiver receiver;
  configureAlone("", 512);
  slave->setMidiReceiver(&receiver);
  {
    SCOPED_TRACE("queued input, no device events");
    queueNote(receiver, 0x91, 64, 90);
    Block block(2, 256);
    block.run(*slave);
    EXPECT_EQ(log().eventCalls, 1);
    ASSERT_EQ(log().lastEventCount, 1);
    EXPECT_EQ(uint8_t(log().events[0].midiData[0]), 0x91);
    EXPECT_EQ(receiver.countQueued(), 0);
  }
  {
    SCOPED_TRACE("device events first, then the queue");
    queueNote(receiver, 0x81, 64, 0);
    Block block(2, 256);
    block.addEvent(7, 0, 0x90, 60, 100);
    block.addEvent(9, 0, 0x80, 60, 0);
    block.run(*slave);
    EXPECT_EQ(log().eventCalls, 2);
    ASSERT_EQ(log().lastEventCount, 3);
    EXPECT_EQ(uint8_t(log().events[0].midiData[1]), 60);
    EXPECT_EQ(log().events[1].deltaFrames, 9);
    EXPECT_EQ(uint8_t(log().events[2].midiData[0]), 0x81);
  }
  {
    SCOPED_TRACE("a full block of device events leaves the queue for the next block");
    queueNote(receiver, 0x92, 65, 80);
    Block full(2, 256);
    for (int i = 0; i < 1024; ++i) full.addEvent(0, 0, 0xB0, 1, uint16_t(i & 0x7F));
    full.run(*slave);
    EXPECT_EQ(log().lastEventCount, 1024);
    EXPECT_EQ(receiver.countQueued(), 1);
    Block next(2, 256);
    next.addEvent(0, 0, 0xB0, 1, 5);
    next.run(*slave);
    ASSERT_EQ(log().lastEventCount, 2);
    // The device's records still land in the block's own storage after the joined block.
    EXPECT_EQ(uint8_t(log().events[0].midiData[0]), 0xB0);
    EXPECT_EQ(uint8_t(log().events[1].midiData[0]), 0x92);
  }
}

TEST_F(ReWireSlaveHostTest, ABlockAfterThePlugInIsDetachedRendersNothing) {
  configureAlone("", 256);
  slave->attachPlugin(nullptr);
  Block block(2, 128);
  block.addEvent(0, 0, 0x90, 60, 100);
  block.run(*slave);
  EXPECT_EQ(log().processCalls, 0);
  EXPECT_EQ(log().eventCalls, 0);
  EXPECT_EQ(block.header.served[0], 0u);
}

TEST_F(ReWireSlaveHostTest, ABlockLongerThanTheMaximumRendersTheMaximumAndSilencesTheRest) {
  configureAlone("", 128);
  Block block(2, 200);
  block.run(*slave);
  EXPECT_EQ(log().lastFrames, 128);
  EXPECT_EQ(log().blockSize, 128);
  EXPECT_FLOAT_EQ(log().sampleRate, 48000.0f);
  for (int c = 0; c < 2; ++c) {
    EXPECT_EQ(block.slots[size_t(c)][127], 9.0f) << "rendered into the plug-in's own slot, untouched here";
    for (int f = 128; f < 200; ++f) ASSERT_EQ(block.slots[size_t(c)][size_t(f)], 0.0f) << c << ":" << f;
  }
  EXPECT_EQ(block.header.served[0], 0x3u);
}

TEST_F(ReWireSlaveHostTest, HandshakeAnswersOnlyAnAudioInfoOfTwentyBytes) {
  DeviceEnd device("Slav");
  makeProgram("", descriptionFor("Slav", ipc));
  ASSERT_NE(plug, nullptr);
  ASSERT_TRUE(mixer.acquire());
  ASSERT_TRUE(device.server.create(ipc, 4, 2048, 2048));
  ASSERT_TRUE(device.channel.create());
  ASSERT_TRUE(slave->open());
  slave->attachPlugin(plug);
  EXPECT_TRUE(slave->hasWorker());
  ASSERT_TRUE(waitFor([&] { return device.count(rw::kMsgRequestInfo) == 1; }, [&] { device.poll(); }));

  device.sendAudioInfo(256, 48000.0f, 24);
  device.sendAudioInfo(256, 48000.0f, 16);
  for (int i = 0; i < 20; ++i) {
    slave->idle();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  {
    SCOPED_TRACE("a block before the panel is configured is answered, not rendered");
    auto in = std::make_unique<rw::ReWireDriveIn>();
    in->structSize = sizeof *in;
    rw::setBit(in->requested, 0);
    in->timing[1] = 64;
    device.server.writeBlock(*in);
    EXPECT_TRUE(device.server.signalAndWait(3000));
    EXPECT_EQ(device.server.header()->served[0], 0u);
    EXPECT_FALSE(slave->isReady());
    EXPECT_EQ(device.count(rw::kMsgPanelReady), 0);
  }
  // The next well-formed message shows the two before it were read and dropped.
  device.sendAudioInfo(512, 44100.0f, 20);
  ASSERT_TRUE(waitFor([&] { return device.count(rw::kMsgPanelReady) == 1; }, [&] {
    slave->idle();
    device.poll();
  }));
  EXPECT_TRUE(slave->isReady());
  EXPECT_EQ(slave->getMaxFrames(), 512);
  EXPECT_EQ(log().blockSize, 512);
  EXPECT_FLOAT_EQ(log().sampleRate, 44100.0f);
  EXPECT_EQ(device.count(rw::kMsgPanelReady), 1);
  slave->close();
  EXPECT_EQ(log().processCalls, 0);
}

TEST_F(ReWireSlaveHostTest, AMixerBlockIsServedOnlyForThePlugInsOutputs) {
  DeviceEnd device("Slav");
  connect("twoout", device, 512);
  float buffers[4][300];
  for (auto& b : buffers) std::fill(std::begin(b), std::end(b), 5.0f);
  auto in = std::make_unique<rw::ReWireDriveIn>();
  in->structSize = sizeof *in;
  for (int c = 0; c < 4; ++c) {
    rw::setBit(in->requested, c);
    in->buffers[c] = buffers[c];
  }
  in->timing[1] = 300;
  in->timing[3] = 120000;
  device.server.writeBlock(*in);
  ASSERT_TRUE(device.server.signalAndWait(3000));
  rw::ReWireDriveOut out{};
  out.structSize = sizeof out;
  device.server.copyServedChannels(*in, out);
  EXPECT_EQ(out.served[0], 0x3u);
  EXPECT_EQ(device.server.header()->served[0], 0x3u);
  // The fake writes 0.1 per output number into output 0 and 1; 2 and 3 stay as the mixer left them.
  EXPECT_FLOAT_EQ(buffers[0][299], 0.1f);
  EXPECT_FLOAT_EQ(buffers[1][0], 0.2f);
  EXPECT_FLOAT_EQ(buffers[2][0], 5.0f);
  EXPECT_FLOAT_EQ(buffers[3][299], 5.0f);
  EXPECT_EQ(log().lastFrames, 300);
}

TEST_F(ReWireSlaveHostTest, QuitFromTheDeviceEndsTheMessageLoop) {
  UController controller(UController::kPluginMode);
  DeviceEnd device("Slav");
  connect("", device, 256);
  EXPECT_FALSE(controller.isQuitting());
  const rewire_bridge::ControlMessage quit = rewire_bridge::makeMessage(rw::kMsgQuit);
  device.channel.send(&quit, quit.header.size);
  EXPECT_TRUE(waitFor([&] { return controller.isQuitting(); }, [&] { slave->idle(); }));
}

// The mixer ended without a quit (it was killed, or closed the device): the panel hears no
// more blocks and no quit, so it ends its worker and the program itself.
TEST_F(ReWireSlaveHostTest, AMixerGoneWithoutAQuitEndsTheWorkerAndTheMessageLoop) {
  UController controller(UController::kPluginMode);
  DeviceEnd device("Slav");
  connect("", device, 256);
  ASSERT_TRUE(slave->hasWorker());
  device.channel.destroy();
  device.server.close();
  EXPECT_TRUE(waitFor([&] { return controller.isQuitting(); }, [&] { slave->idle(); }));
  EXPECT_FALSE(slave->hasWorker());
  EXPECT_FALSE(slave->isConnected());
}

// The program that installs its quit request hears the mixer's quit and a mixer gone from the
// connection, with their cause and once (a mixer that quits and then goes asks once); the
// controller's loop is then the program's to end.
struct MixerEnd {
  const char* name;
  bool quitFirst;  // the device sends its quit before it goes
  const char* cause;
};

void PrintTo(const MixerEnd& end, std::ostream* out) { *out << end.name; }

class ReWireSlaveHostQuitTest : public ReWireSlaveHostTest, public testing::WithParamInterface<MixerEnd> {};

TEST_P(ReWireSlaveHostQuitTest, TheMixersEndReachesTheProgramsQuitRequestOnceWithItsCause) {
  UController controller(UController::kPluginMode);
  DeviceEnd device("Slav");
  connect("", device, 256);
  std::vector<std::string> asked;
  ReWireSlaveHost::setQuitHandler(
      [](void* context, const char* cause) { static_cast<std::vector<std::string>*>(context)->push_back(cause); },
      &asked);
  if (GetParam().quitFirst) {
    const rewire_bridge::ControlMessage quit = rewire_bridge::makeMessage(rw::kMsgQuit);
    device.channel.send(&quit, quit.header.size);
    EXPECT_TRUE(waitFor([&] { return !asked.empty(); }, [&] { slave->idle(); }));
  }
  device.channel.destroy();
  device.server.close();
  const bool lost = waitFor([&] { return !slave->isConnected(); }, [&] { slave->idle(); });
  ReWireSlaveHost::clearQuitHandler(&asked);
  ASSERT_TRUE(lost);
  EXPECT_EQ(asked, std::vector<std::string>{GetParam().cause});
  EXPECT_FALSE(controller.isQuitting());
  EXPECT_FALSE(slave->hasWorker());
}

INSTANTIATE_TEST_SUITE_P(
    Mixer, ReWireSlaveHostQuitTest,
    testing::Values(MixerEnd{"QuitsThenGoes", true, ReWireSlaveHost::kMixerQuitCause},
                    MixerEnd{"GoesWithoutAQuit", false, ReWireSlaveHost::kMixerGoneCause}),
    [](const testing::TestParamInfo<MixerEnd>& info) { return std::string(info.param.name); });

// The start event is the device's: it resets it when it finds its panel gone, and a process
// that opened the same objects waits on it too. A worker asked to stop ends without it.
TEST_F(ReWireSlaveHostTest, TheBlockLoopEndsOnItsStopFlagWithoutAStart) {
  DeviceEnd device("Slav");
  makeProgram("", descriptionFor("Slav", ipc));
  ASSERT_TRUE(mixer.acquire());
  ASSERT_TRUE(device.server.create(ipc, 2, 2048, 2048));
  ASSERT_TRUE(device.channel.create());
  ASSERT_TRUE(slave->open());
  std::atomic<bool> ended{false};
  std::thread loop([&] {
    slave->runBlockLoop();
    ended = true;
  });
  // One block served (the minute only ends a hung run): the loop waits for the next.
  ASSERT_TRUE(device.server.signalAndWait(60000));
  slave->raiseStopFlagOnly();
  EXPECT_TRUE(waitFor([&] { return ended.load(); }, [] {}, 10));
  device.server.signal();
  loop.join();
}

TEST_F(ReWireSlaveHostTest, OpenFailsForEachMissingPieceAndTheNormalModeCloseStillWaits) {
  struct Case {
    const char* name;
    bool mixerRuns, description, deviceChannel, bridge;
    const char* report;
    int32_t kills;  // pKil goes only where the channel was reached
  };
  const Case cases[] = {
      {"no mixer", false, true, true, true, ReWirePanel::kNoMixerText, 0},
      {"no description", true, false, true, true, nullptr, 0},
      {"device unreachable", true, true, false, true, ReWirePanel::kNoDeviceText, 0},
      {"no bridge objects", true, true, true, false, nullptr, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ipc = uniqueName("VarnixOpen");
    DeviceEnd device("Slav");
    rw::MixerLock lock;
    if (c.mixerRuns) {
      ASSERT_TRUE(lock.acquire());
    }
    if (c.deviceChannel) {
      ASSERT_TRUE(device.channel.create());
    }
    if (c.bridge) {
      ASSERT_TRUE(device.server.create(ipc, 2, 64, 16));
    }
    makeProgram("", c.description ? descriptionFor("Slav", ipc) : "");
    EXPECT_FALSE(slave->open());
    EXPECT_EQ(slave->reports.size(), c.report ? 1u : 0u);
    if (c.report && !slave->reports.empty()) {
      EXPECT_EQ(slave->reports[0], c.report);
    }
    device.pollDuring([&] { slave->close(); });
    EXPECT_FALSE(slave->isConnected());
    EXPECT_EQ(device.count(rw::kMsgPanelKilled), c.kills);
    slave.reset();
    plugHost.reset();
  }
  // Without a mixer the device library beside the program was registered for the next one.
  EXPECT_NE(rw::firstRegisteredDevicePath().find("/VarnixReWire.so"), std::string::npos);
  plat::rewire::unregisterDevice("VarnixReWire");
}

TEST_F(ReWireSlaveHostTest, CloseTellsTheDeviceAndEndsTheWorker) {
  DeviceEnd device("Slav");
  connect("", device, 256);
  ASSERT_TRUE(slave->hasWorker());
  device.pollDuring([&] { slave->close(); });
  EXPECT_FALSE(slave->hasWorker());
  EXPECT_FALSE(slave->isConnected());
  EXPECT_EQ(device.count(rw::kMsgPanelKilled), 1);
}

// The three threads of hybrid slave mode at once: the device's audio thread hands blocks
// across, a MIDI driver thread queues notes, and the user-interface thread polls messages.
using ConcurrentReWireSlaveHost = ReWireSlaveHostTest;

TEST_F(ConcurrentReWireSlaveHost, BlocksAndDriverInputAndPollingRunTogether) {
  HostMidiReceiver receiver;
  DeviceEnd device("Slav");
  makeProgram("", descriptionFor("Slav", ipc));
  ASSERT_NE(plug, nullptr);
  slave->setMidiReceiver(&receiver);
  ASSERT_TRUE(mixer.acquire());
  ASSERT_TRUE(device.server.create(ipc, 4, 2048, 2048));
  ASSERT_TRUE(device.channel.create());
  ASSERT_TRUE(slave->open());
  slave->attachPlugin(plug);
  ASSERT_TRUE(waitFor([&] { return device.count(rw::kMsgRequestInfo) == 1; }, [&] { device.poll(); }));
  device.sendAudioInfo(256, 48000.0f);
  ASSERT_TRUE(waitFor([&] { return device.count(rw::kMsgPanelReady) == 1; }, [&] {
    slave->idle();
    device.poll();
  }));

  constexpr int kBlocks = 300;
  constexpr int kNotes = 200;
  std::atomic<bool> done{false};
  int served = 0;
  std::thread audio([&] {
    auto in = std::make_unique<rw::ReWireDriveIn>();
    in->structSize = sizeof *in;
    rw::setBit(in->requested, 0);
    in->timing[1] = 256;
    in->timing[3] = 120000;
    for (int b = 0; b < kBlocks; ++b) {
      in->timing[0] = b * 256;
      device.server.writeBlock(*in);
      if (device.server.signalAndWait(3000) && rw::testBit(device.server.header()->served, 0)) ++served;
    }
    done = true;
  });
  std::thread driver([&] {
    for (int n = 0; n < kNotes; ++n) queueNote(receiver, 0x90 | (n & 15), 60, 0);
  });
  while (!done.load()) {
    slave->idle();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  audio.join();
  driver.join();
  // The close ends the worker, so what it wrote is read after it.
  device.pollDuring([&] { slave->close(); });
  EXPECT_EQ(device.count(rw::kMsgPanelKilled), 1);
  EXPECT_EQ(served, kBlocks);
  EXPECT_EQ(log().processCalls, kBlocks);
  EXPECT_DOUBLE_EQ(slave->getSampleCounter(), kBlocks * 256.0);
  // Notes still queued when the blocks ended wait for the next one; none are lost or doubled.
  EXPECT_EQ(receiver.countDropped(), 0);
  EXPECT_EQ(log().totalEvents + receiver.countQueued(), kNotes);
}

#if defined(VARNIX_HAS_PLAYER) && defined(VARNIX_REWIRE_LIBRARY)
// Our mixer with the built device in its own process; this process is the host in slave mode
// with the built instrument (host_tests.so beside the test program). Notes come from the mixer,
// or in hybrid mode from the host's MIDI input; the mixer's WAV must hold them at their pitch.
struct RoadResult {
  bool connected = false;
  int exitStatus = -1;
  std::string report;
  sample_files::Float32 recorded;
  std::vector<std::pair<int, int64_t>> starts;  // key, first frame
};

// Where in a note its pitch is read, in frames from its start.
constexpr int64_t kRoadWindowAt = 4096;
constexpr int64_t kRoadWindowEnd = kRoadWindowAt + 8192;

RoadResult runTheRoad(const std::vector<int>& mixerNotes, const std::vector<int>& inputNotes) {
  RoadResult result;
  const std::string folder = testing_support::makeTempFolder("road");
  setenv("VARNIX_REWIRE_FOLDER", folder.c_str(), 1);
  const std::string ipc = uniqueName("VarnixRoad");
  // The built description with this run's own object names, for both sides.
  const std::filesystem::path built = std::filesystem::path(VARNIX_REWIRE_LIBRARY).parent_path();
  std::string description = testing_support::readFile((built / "PendrelReWire.rwdef").string());
  const auto replace = [&](const std::string& from, const std::string& to) {
    const size_t at = description.find(from);
    if (at != std::string::npos) description.replace(at, from.size(), to);
  };
  replace("value=\"VarnixReWireIPC\"", "value=\"" + ipc + "\"");
  replace("value=\"Varn\"", "value=\"Road\"");
  const std::string deviceFolder = testing_support::makeTempFolder("device");
  const std::string library = deviceFolder + "/VarnixReWire.so";
  std::filesystem::copy_file(VARNIX_REWIRE_LIBRARY, library);
  testing_support::writeFile(deviceFolder + "/VarnixReWire.rwdef", description);
  const std::string programFolder = testing_support::makeTempFolder("pendrel");
  testing_support::writeFile(programFolder + "/PendrelReWire.rwdef", description);

  const std::string wav = folder + "/mixer.wav";
  const std::string out = folder + "/mixer.txt";
  std::string notes;
  for (int n : mixerNotes) notes += (notes.empty() ? "" : ",") + std::to_string(n);
  // The mixer's notes and its recording start with the first block the panel served (the panel
  // reaches the channel before it has answered the audio settings, and on a busy machine that
  // takes its time); the recording ends when this side has played what is checked and stops the
  // mixer. The length and the waits are caps that only end a hung run.
  std::vector<std::string> args = {REWIRE_MIXER, library, "--from-served", "--seconds", "45", "--frames", "512",
                                   "--wait-panel", "20", "--out", wav};
  if (!notes.empty()) args.insert(args.end(), {"--notes", notes});
  const pid_t child = testing_support::spawnWithOutput(args, out);
  if (child < 0) return result;

  VstPlugHost plugHost;
  VstPlug* plug = plugHost.load(0);
  HostMidiReceiver receiver;
  auto* slave = new ReWireSlaveHost((programFolder + "/Pendrel").c_str());
  if (!inputNotes.empty()) slave->setMidiReceiver(&receiver);
  result.connected = plug && waitFor([&] { return slave->open(); });
  int status = 0;
  bool exited = false;
  if (result.connected) {
    slave->attachPlugin(plug);
    for (size_t n = 0; n < mixerNotes.size(); ++n) result.starts.push_back({mixerNotes[n], int64_t(n) * 44100});
    // Input notes start a second apart after the mixer's, timed by the frames rendered so far
    // (one block more than the mixer recorded: its first served block is not in the file).
    size_t next = 0;
    bool sounding = false;
    bool stopped = false;
    int64_t noteAt = 0;
    const auto step = [&] {
      slave->idle();
      const int64_t now = int64_t(slave->getSampleCounter());
      int64_t needed = 0;
      for (const auto& start : result.starts) needed = std::max(needed, start.second + kRoadWindowEnd + 512);
      if (!stopped && next == inputNotes.size() && !sounding && now >= needed) {
        // Everything checked is in the mixer's recording: it ends, writes it and quits.
        ::kill(child, SIGTERM);
        stopped = true;
      }
      const int64_t due = int64_t(mixerNotes.size() + next) * 44100 + 4410;
      if (next < inputNotes.size() && !sounding && slave->isReady() && now >= due) {
        queueNote(receiver, 0x90, inputNotes[next], 100);
        noteAt = now;
        // The note sounds from the block in progress or the next one: in the mixer's file (which
        // left out its first served block) one or two blocks before `now`, so the reading's window
        // lies well inside the note either way.
        result.starts.push_back({inputNotes[next], now});
        sounding = true;
      } else if (sounding && now >= noteAt + 22050) {
        queueNote(receiver, 0x80, inputNotes[next], 0);
        sounding = false;
        ++next;
      }
      exited = waitpid(child, &status, WNOHANG) == child;
    };
    waitFor([&] { return exited; }, step, 60);
    slave->close();
  }
  if (!exited) {
    if (!result.connected) kill(child, SIGTERM);
    waitpid(child, &status, 0);
  }
  slave->release();
  plugHost.unloadAll();
  result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.report = testing_support::readFile(out);
  sample_files::readFloatWav(wav, result.recorded);
  return result;
}

void expectNotesAtTheirPitch(const RoadResult& road) {
  ASSERT_TRUE(road.connected);
  ASSERT_EQ(road.exitStatus, 0) << road.report;
  EXPECT_NE(road.report.find("panel connected"), std::string::npos) << road.report;
  ASSERT_EQ(road.recorded.channels, 2) << road.report;
  const size_t frames = road.recorded.samples.size() / 2;
  for (const auto& [key, start] : road.starts) {
    // A window inside the note, after its attack.
    const size_t from = size_t(start) + kRoadWindowAt;
    const size_t count = kRoadWindowEnd - kRoadWindowAt;
    ASSERT_LT(from + count, frames) << "key " << key;
    std::vector<float> left(count);
    float peak = 0.0f;
    for (size_t i = 0; i < count; ++i) {
      left[i] = road.recorded.samples[(from + i) * 2];
      peak = std::max(peak, std::abs(left[i]));
    }
    EXPECT_GT(peak, 0.01f) << "key " << key << " is silent";
    const double expected = 440.0 * std::pow(2.0, (key - 69) / 12.0);
    const double got = host_test::pitchOf(left, 44100.0);
    EXPECT_NEAR(got / expected, 1.0, 0.02) << "key " << key << ": " << got << " Hz";
  }
}

TEST(ReWireSlaveRoad, TheMixersNotesSoundAtTheirPitchInItsRecording) {
  expectNotesAtTheirPitch(runTheRoad({48, 55}, {}));
}

TEST(ReWireSlaveRoad, InHybridModeTheHostsMidiInputSoundsInTheMixersRecordingToo) {
  expectNotesAtTheirPitch(runTheRoad({48}, {57}));
}
#endif

}  // namespace
