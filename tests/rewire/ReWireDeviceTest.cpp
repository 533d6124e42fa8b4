// The device and its panel in one process: the handshake, the block exchange and its guards.
#include "rewire/ReWireDevice.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "tests/common/AllocationTrap.h"
#include "tests/common/TestFolders.h"
#include "tests/rewire/ReWireTestPanel.h"

using namespace rewire_test;

namespace {
// The device takes its path as a plain function pointer, which can capture nothing, so the string
// lives out here. SetUp assigns it before it builds the device, and a pointer from libraryPath()
// holds only until the next assignment.
std::string gLibrary;
const char* libraryPath() { return gLibrary.c_str(); }

// One block as a mixer hands it over. The four buffers start at -1.0f, so a frame the device left
// alone differs from one it wrote, silence (0.0f) included.
struct MixerBlock {
  std::unique_ptr<rw::ReWireDriveIn> in = std::make_unique<rw::ReWireDriveIn>();
  rw::ReWireDriveOut out{};
  std::vector<rw::ReWireEvent> events;
  rw::ReWireEvent outEvents[8];
  std::vector<std::vector<float>> buffers = std::vector<std::vector<float>>(4, std::vector<float>(20000, -1.0f));

  // `requested` is a bit set with bit 0 for channel 0, so 0x3 asks for the first two channels.
  // Whatever is not set below stays zero or null from the memset. The raw pointers stored here
  // lead into `buffers`, so those vectors must not be resized afterwards.
  MixerBlock(int32_t frames, uint32_t requested) {
    std::memset(in.get(), 0, sizeof *in);
    in->requested[0] = requested;
    for (int32_t c = 0; c < 4; ++c) in->buffers[c] = buffers[size_t(c)].data();
    in->timing[1] = frames;
    in->timing[3] = 120000;
  }
  // Call it before each driveAudio, or the results of the block before are still there. It takes
  // the event pointer and count afresh because a push_back may have moved the vector. Calling it
  // inside the argument list works, as `*block.in` is passed on as the same object that is filled
  // here.
  rw::ReWireDriveOut& reset() {
    out = {};
    out.eventCapacity = 8;
    out.events = outEvents;
    in->eventCount = static_cast<int32_t>(events.size());
    in->events = events.data();
    return out;
  }
  int32_t countEvents(uint16_t type) const {
    int32_t n = 0;
    for (int32_t i = 0; i < out.eventCount; ++i) n += outEvents[i].type == type;
    return n;
  }
};

class ReWireDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string folder = testing_support::makeTempFolder("rewire");
    setenv("VARNIX_REWIRE_FOLDER", folder.c_str(), 1);
    // The process id keeps test processes that run side by side apart, and the counter does so for
    // the tests of one process, whose first name ends in "_1".
    static int run = 0;
    ipc = "VarnixTest" + std::to_string(getpid()) + "_" + std::to_string(++run);
    gLibrary = folder + "/Device.so";
    // No Device.so is written: its path only gives the folder and the stem that the description
    // shares.
    testing_support::writeFile(folder + "/Device.rwdef",
                               "<ReWireDeviceDescription><ReWireDeviceInfos>"
                               "<info name=\"deviceName\" value=\"Test Device\"/>"
                               "<info name=\"deviceSignature\" value=\"Test\"/>"
                               "<info name=\"deviceIPCName\" value=\"" + ipc + "\"/>"
                               "<info name=\"numMidiChannels\" value=\"8\"/></ReWireDeviceInfos>"
                               "<ReWireChannels numChannels=\"4\"><channel name=\"Left\" stereo=\"1\"/>"
                               "<channel name=\"Right\"/></ReWireChannels></ReWireDeviceDescription>");
    // The description is reached through the class, without a device object, so each test
    // initialises it again once its own file is in place.
    VarnixRewireDevice::description().initialize();
    device = std::make_unique<VarnixRewireDevice>(&libraryPath);
    device->initializeOnce();
    // These settings, 48000 and 2048, are the ones a panel is told at its handshake until
    // setAudioInfo changes them.
    rw::ReWireOpenInfo open{sizeof open, {sizeof(rw::ReWireAudioInfo), 48000, 2048}};
    ASSERT_EQ(device->open(open), 1);
  }
  // gtest runs this even when the assertion in SetUp failed; the device exists by then, so the
  // pointer is not null. The panel goes first, while the device is still open.
  void TearDown() override {
    panel.reset();
    device->close();
  }
  // Connects a panel and runs the handshake up to pRdy.
  void connectPanel() {
    // A failed ASSERT in this helper ends only the helper; the test that called it carries on.
    panel = std::make_unique<TestPanel>();
    ASSERT_TRUE(waitFor([&] { return panel->connect("Test", ipc); }, [&] { device->idle(); }));
    ASSERT_TRUE(waitFor([&] { return device->isPanelAppLaunched(); }));
    panel->start();
    panel->send(rw::kMsgRequestInfo);
    // The request and its answers need turns on both sides, so each round of the wait gives one to
    // the device and one to the panel.
    ASSERT_TRUE(waitFor([&] { return device->isConnected(); }, [&] {
      device->idle();
      panel->poll();
    }));
  }

  std::string ipc;
  std::unique_ptr<VarnixRewireDevice> device;
  std::unique_ptr<TestPanel> panel;
};
}  // namespace

TEST_F(ReWireDeviceTest, HandshakeConnectsAndRaisesOneChangeEvent) {
  rw::ReWireEventBusInfo bus{};
  ASSERT_TRUE(device->eventBusInfo(0, bus));
  EXPECT_EQ(bus.channelBits, 0u);
  EXPECT_STREQ(bus.name, "Test Device");
  EXPECT_EQ(device->quitPanelApp(), 1);
  connectPanel();
  EXPECT_EQ(panel->maxFrames, 2048);
  EXPECT_EQ(panel->audioInfos, 1);
  // rInf while connected sends no second AInf.
  panel->send(rw::kMsgRequestInfo);
  MixerBlock block(256, 0x3);
  device->driveAudio(*block.in, block.reset());
  // The event marks a change, not a state: the first block after the connection carries it and the
  // next one has none.
  EXPECT_EQ(block.countEvents(rw::kEventDeviceChanged), 1);
  // One turn for each side, so that a second AInf would have arrived before the count is checked.
  device->idle();
  panel->poll();
  EXPECT_EQ(panel->audioInfos, 1);
  device->driveAudio(*block.in, block.reset());
  EXPECT_EQ(block.countEvents(rw::kEventDeviceChanged), 0);
  ASSERT_TRUE(device->eventBusInfo(0, bus));
  // The description gives 8 MIDI channels, hence the low eight bits: (1 << 8) - 1 = 0xFF. Before
  // the connection the same field was 0.
  EXPECT_EQ(bus.channelBits, 0xFFu);
  EXPECT_FALSE(device->eventBusInfo(1, bus));
  // The same audio settings again send nothing; others disconnect until the panel answers.
  device->setAudioInfo({sizeof(rw::ReWireAudioInfo), 48000, 2048});
  EXPECT_TRUE(device->isConnected());
  device->setAudioInfo({sizeof(rw::ReWireAudioInfo), 44100, 512});
  EXPECT_FALSE(device->isConnected());
  ASSERT_TRUE(waitFor([&] { return device->isConnected(); }, [&] {
    device->idle();
    panel->poll();
  }));
  EXPECT_EQ(panel->maxFrames, 512);
  EXPECT_EQ(device->quitPanelApp(), 1);
  ASSERT_TRUE(waitFor([&] { return panel->quits == 1; }, [&] { panel->poll(); }));
}

// The mixer's blocks run as audio blocks in which the device allocates, frees and locks nothing.
TEST_F(ReWireDeviceTest, BlocksCarryFramesEventsAndServedChannels) {
  connectPanel();
  // Taken after the handshake, whose allocations do not matter here; the count must be the same
  // after the blocks.
  const int trapped = testing_support::allocationTrapHits();
  // Channel 2 is requested but not rendered; channel 1 is served into a null buffer.
  panel->renders = 0x3;
  // 20000 frames exceed both limits under test: the 2048 the panel was told and the 16384 a bridge
  // channel holds.
  MixerBlock block(20000, 0x7);
  block.in->buffers[1] = nullptr;
  // The first 100 events are not MIDI and are dropped. Of the 1400 left, the bridge takes 1024, so
  // the shared offsets run from 100 to 1123.
  for (int32_t i = 0; i < 1500; ++i) {
    rw::ReWireEvent e{};
    e.type = i < 100 ? 11 : rw::kEventMidi;
    e.frameOffset = static_cast<uint32_t>(i);
    e.words[2] = 0x90;
    block.events.push_back(e);
  }
  device->driveAudio(*block.in, block.reset());
  EXPECT_EQ(panel->lastFrames.load(), -1) << "a block over the panel's maximum is not rendered";
  EXPECT_EQ(block.out.served[0], 0u);
  // With the panel's maximum raised to 20000 the block is no longer turned away, but cut to the
  // 16384 frames of the bridge.
  device->setAudioInfo({sizeof(rw::ReWireAudioInfo), 44100, 20000});
  ASSERT_TRUE(waitFor([&] { return device->isConnected(); }, [&] {
    device->idle();
    panel->poll();
  }));
  device->driveAudio(*block.in, block.reset());
  EXPECT_EQ(device->bridge().header()->frames, 16384);
  EXPECT_EQ(panel->lastFrames.load(), 16384);
  EXPECT_EQ(panel->lastEvents.load(), 1024);
  const rw::ReWireBridgeEvent* shared = panel->client.events();
  EXPECT_EQ(shared[0].frameOffset, 100u);
  EXPECT_EQ(shared[1023].frameOffset, 1123u);
  // Channel 1 counts as served although its buffer is null: the device skips the copy, not the
  // report.
  EXPECT_EQ(block.out.served[0], 0x3u);
  EXPECT_FLOAT_EQ(block.buffers[0][16383], float(panel->blocks.load()));
  EXPECT_FLOAT_EQ(block.buffers[0][16384], -1.0f);
  EXPECT_FLOAT_EQ(block.buffers[2][0], -1.0f);
  EXPECT_EQ(testing_support::allocationTrapHits(), trapped);
}

TEST_F(ReWireDeviceTest, APanelThatRewritesTheHeaderCannotWidenTheCopy) {
  connectPanel();
  // The panel changes the header in shared memory: a 100-frame block now claims 16384 frames and
  // 32 served channels. The copy must still end at frame 99, leaving frame 100 at -1.0f.
  panel->tamper = [](rw::ReWireBridgeHeader& h) {
    h.frames = 16384;
    h.served[0] = 0xFFFFFFFFu;
  };
  MixerBlock block(100, 0x1);
  device->driveAudio(*block.in, block.reset());
  EXPECT_FLOAT_EQ(block.buffers[0][99], 1.0f);
  EXPECT_FLOAT_EQ(block.buffers[0][100], -1.0f);
  // Only the device's four channels are reported.
  EXPECT_EQ(block.out.served[0], 0xFu);
}

TEST_F(ReWireDeviceTest, DirectModeReturnsThePreviousBlock) {
  connectPanel();
  // A message without payload carries no mode to read, so it must leave the device as it was.
  const rewire_bridge::ControlMessage shortMode = rewire_bridge::makeMessage(rw::kMsgDriveMode);
  device->onMessage(&shortMode, shortMode.header.size);
  EXPECT_FALSE(device->isDirect());
  rewire_bridge::ControlMessage mode = rewire_bridge::makeMessage(rw::kMsgDriveMode, 1);
  mode.payload[0] = 1;
  device->onMessage(&mode, mode.header.size);
  ASSERT_TRUE(device->isDirect());
  MixerBlock block(64, 0x1);
  device->driveAudio(*block.in, block.reset());
  EXPECT_FLOAT_EQ(block.buffers[0][0], 0.0f) << "nothing was rendered before the first block";
  // In direct mode driveAudio does not wait for the panel. Without this wait the second call could
  // come before block 1 is rendered and find nothing new.
  ASSERT_TRUE(waitFor([&] { return panel->blocks.load() == 1; }));
  device->driveAudio(*block.in, block.reset());
  // The second call delivers the value of block 1, so the output runs one block late.
  EXPECT_FLOAT_EQ(block.buffers[0][0], 1.0f);
}

TEST_F(ReWireDeviceTest, APanelThatDoesNotAnswerIsDisconnectedUntilItsNextReady) {
  connectPanel();
  panel->silent = true;
  MixerBlock block(64, 0x1);
  device->driveAudio(*block.in, block.reset());
  EXPECT_FALSE(device->isConnected());
  // The buffer is left as the mixer gave it, not filled with silence.
  EXPECT_FLOAT_EQ(block.buffers[0][0], -1.0f);
  panel->silent = false;
  // The ready message alone restores the connection; the panel need not connect or ask for the
  // audio settings again.
  panel->send(rw::kMsgPanelReady);
  ASSERT_TRUE(waitFor([&] { return device->isConnected(); }, [&] { device->idle(); }));
}

TEST_F(ReWireDeviceTest, ALostChannelIsMadeAgainASecondLater) {
  connectPanel();
  panel->stop();
  panel->channel.disconnect();
  ASSERT_TRUE(waitFor([&] { return !device->isConnected(); }, [&] { device->idle(); }));
  MixerBlock block(64, 0x1);
  device->driveAudio(*block.in, block.reset());
  EXPECT_EQ(block.countEvents(rw::kEventDeviceChanged), 1);
  // The clock starts after the loss was noticed, so the wait seen from here can fall a little
  // short of a second; 900 ms allows for that.
  const auto lost = std::chrono::steady_clock::now();
  TestPanel again;
  ASSERT_TRUE(waitFor([&] { return again.channel.connect("Test"); }, [&] { device->idle(); }));
  EXPECT_GE(std::chrono::steady_clock::now() - lost, std::chrono::milliseconds(900));
}

// One set of bridge objects serves one panel: a second one is refused at its connect, so it
// never waits for blocks that the first one takes, until the first is gone.
TEST_F(ReWireDeviceTest, ASecondPanelIsRefusedWhileTheFirstIsConnected) {
  connectPanel();
  TestPanel second;
  device->idle();
  EXPECT_FALSE(second.channel.connect("Test"));
  // The device gets a turn after the refused attempt, which must not cost the first panel its
  // connection.
  device->idle();
  EXPECT_TRUE(device->isConnected());
  MixerBlock block(64, 0x1);
  device->driveAudio(*block.in, block.reset());
  EXPECT_TRUE(rw::testBit(block.out.served, 0));
  EXPECT_EQ(panel->blocks.load(), 1);
  panel->stop();
  panel->channel.disconnect();
  ASSERT_TRUE(waitFor([&] { return !device->isConnected(); }, [&] { device->idle(); }));
  ASSERT_TRUE(waitFor([&] { return second.channel.connect("Test"); }, [&] { device->idle(); }));
  ASSERT_TRUE(waitFor([&] { return device->isPanelAppLaunched(); }, [&] { device->idle(); }));
}

TEST(ReWireBridge, ThePanelRefusesHeadersThatDoNotFitTheirSections) {
  setenv("VARNIX_REWIRE_FOLDER", testing_support::makeTempFolder("rewire").c_str(), 1);
  const std::string ipc = "VarnixHeader" + std::to_string(getpid());
  struct Case {
    const char* label;
    void (*edit)(rw::ReWireBridgeHeader&);
  };
  const Case cases[] = {
      {"300 channels", [](rw::ReWireBridgeHeader& h) { h.channelCount = 300; }},
      {"frames beyond the section", [](rw::ReWireBridgeHeader& h) { h.framesPerChannel *= 2; }},
      {"another header size", [](rw::ReWireBridgeHeader& h) { h.headerSize = 64; }},
      {"events beyond the section", [](rw::ReWireBridgeHeader& h) { h.eventCapacity += 1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Made inside the loop, so that the server is gone before the next case creates one under the
    // same name.
    rewire_bridge::ReWireBridgeServer server;
    ASSERT_TRUE(server.create(ipc, 2, 0, 0));
    c.edit(*server.header());
    rewire_bridge::ReWireBridgeClient client;
    EXPECT_FALSE(client.open(ipc));
  }
  rewire_bridge::ReWireBridgeServer server;
  // Zeros select the defaults: 2 channels of 16384 four-byte samples, 131072 bytes in all, and
  // 1024 events of 16 bytes.
  ASSERT_TRUE(server.create(ipc, 0, 0, 0));
  EXPECT_EQ(server.header()->headerSize, 128u);
  EXPECT_EQ(server.header()->audioBytes, 2u * 16384u * 4u);
  EXPECT_EQ(server.header()->eventBytes, 1024u * 16u);
  // The bytes as the other process sees them: little-endian 128, 131072 and 16384.
  const uint8_t expected[12] = {0x80, 0, 0, 0, 0x00, 0x00, 0x02, 0, 0x00, 0x40, 0, 0};
  EXPECT_EQ(std::memcmp(server.header(), expected, sizeof expected), 0);
  rewire_bridge::ReWireBridgeClient client;
  ASSERT_TRUE(client.open(ipc));
  // Channels lie one after another, not interleaved, so channel 1 starts 16384 floats after
  // channel 0.
  EXPECT_EQ(client.channel(1) - client.channel(0), 16384);
  EXPECT_EQ(client.channel(2), nullptr);
  EXPECT_FALSE(rw::isValidIpcName(std::string(189, 'a')));
  EXPECT_FALSE(rw::isValidIpcName("a/b"));
}

TEST(ReWireMessages, OnlyWellFormedMessagesHaveACode) {
  rewire_bridge::ControlMessage m = rewire_bridge::makeMessage(rw::kMsgPanelReady);
  // A message without payload is 12 bytes long. The code is given only if the bytes read match the
  // size field and the magic is right; otherwise it is 0.
  EXPECT_EQ(rewire_bridge::messageCode(&m, 12), rw::kMsgPanelReady);
  EXPECT_EQ(rewire_bridge::messageCode(&m, 16), 0) << "size field differs from the bytes read";
  EXPECT_EQ(rewire_bridge::messageCode(&m, 8), 0);
  m.header.magic = 0;
  EXPECT_EQ(rewire_bridge::messageCode(&m, 12), 0);
  // Compared as bytes in memory, so the check covers the byte order as well as the value.
  const uint8_t bytes[4] = {0x67, 0x73, 0x4D, 0x52};
  EXPECT_EQ(std::memcmp(&rw::kMessageMagic, bytes, 4), 0);
}
