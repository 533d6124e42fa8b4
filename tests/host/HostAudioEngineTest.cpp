// The host's audio engine: default routing of stereo pairs, stored routes clamped to the
// driver, one routing table per driver, zeroed buffers for the accumulating call, the time
// information, and blocks that allocate nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "framework/core/FMessage.h"
#include "framework/runtime/FDefaultPool.h"
#include "host/AsioHost.h"
#include "host/HostAudioEngine.h"
#include "host/HostMidiReceiver.h"
#include "host/PMidiEvent.h"
#include "host/VstPlugHost.h"
#include "platform/registry/Registry.h"
#include "tests/common/AllocationTrap.h"
#include "tests/common/TestFolders.h"
#include "tests/host/FakeAsioDriver.h"
#include "tests/host/fakeplug/FakePlugLog.h"
#include "tests/platform/midi/SysexSplits.h"

namespace {

namespace reg = plat::registry;
using host_test::FakeDriver;

struct EngineFixture : ::testing::Test {
  void SetUp() override {
    host_test::clearDrivers();
    const std::string folder = testing_support::makeTempFolder("engine");
    server = folder + "/driver.so";
    testing_support::writeFile(server, std::string("x"));
    AsioDriverRegistry::registerClass(host_test::kFakeClass, host_test::createFake);
    ASSERT_TRUE(AsioDriverRegistry::installDriver("Fake", host_test::kFakeClass, server.c_str()));
    FakeDriver::nextType = plat::asio::ASIOSTFloat32LSB;
    FakeDriver::nextRate = 44100.0;
    FakeDriver::nextOutputs = 8;
    // Each test starts without what an earlier engine stored.
    for (const char* group : {HostAudioEngine::kAudioGroup, "VstPlugRouting\\Pendrel\\Fake", "VstPlugRouting\\Pendrel\\Other"})
      FDefaultPool::instance()->removeDefaults(group);
    testing_support::writeFile(folder + "/Pendrel.so", testing_support::readBytes(VARNIX_FAKE_PLUG));
    program = folder + "/Pendrel";
  }
  void TearDown() override { host_test::clearDrivers(); }

  VstPlug* load(const char* mode) {
    setenv("VARNIX_FAKE_PLUG_MODE", mode, 1);
    plugHost = std::make_unique<VstPlugHost>(program.c_str());
    return plugHost->load(0);
  }
  float sampleOf(int channel) {
    const auto& memory = FakeDriver::last->memory[static_cast<size_t>(channel) * 2];
    float value = 0.0f;
    std::memcpy(&value, memory.data(), 4);
    return value;
  }

  std::string server;
  std::string program;
  std::unique_ptr<VstPlugHost> plugHost;
};

// A driver that answers only while `away` is false, saying why it does not.
struct AwayDriver {
  static constexpr const char* kClass = "{5A1E0000-0000-4000-8000-0000000A3A70}";
  static inline bool away = true;
  static plat::asio::IAsioDriver* create() {
    if (!away) return host_test::createFake();
    AsioDriverRegistry::reportOpenFailure("It is away.");
    return nullptr;
  }
};

// A chosen driver that does not open now is waited for: the engine starts, says once which
// driver and why, and opens it at an idle tick once it answers. A driver that opens only when
// chosen (as one that writes a file) does not take its place; the user choosing it meanwhile
// ends the wait.
TEST_F(EngineFixture, AChosenDriverThatDoesNotOpenIsWaitedForAndOpenedWhenItAnswers) {
  AsioDriverRegistry::registerClass(AwayDriver::kClass, &AwayDriver::create);
  ASSERT_TRUE(AsioDriverRegistry::installDriver("Away", AwayDriver::kClass, server.c_str()));
  AsioDriverRegistry::registerClass(host_test::kFakeClass, host_test::createFake, false);
  for (const bool chosenMeanwhile : {false, true}) {
    SCOPED_TRACE(chosenMeanwhile ? "Fake chosen meanwhile" : "waited for");
    AwayDriver::away = true;
    FDefaultPool::instance()->setString(HostAudioEngine::kAudioGroup, HostAudioEngine::kDriverKey, "Away");
    VstPlug* plug = load("stereo");
    ASSERT_NE(plug, nullptr);
    std::vector<std::string> told;
    {
      HostAudioEngine engine(*plug, plugHost->getTimeInfo(), nullptr);
      engine.setDriverLostHandler([&](const std::string& driver, const std::string& why) { told.push_back(driver + ": " + why); });
      ASSERT_TRUE(engine.startAudio());
      EXPECT_EQ(engine.waitingFor(), "Away");
      EXPECT_EQ(engine.getAsioHost()->getCurrentDriver(), -1) << "nothing stands in";
      EXPECT_EQ(told, std::vector<std::string>{"Away: It is away."});
      FMessage idle("Idle");
      for (int32_t i = 0; i < 2 * HostAudioEngine::kRetryTicks; ++i) engine.handleMessage(idle);
      EXPECT_EQ(engine.waitingFor(), "Away");
      if (chosenMeanwhile) {
        ASSERT_TRUE(engine.getAsioHost()->selectDriver(engine.getAsioHost()->getDriverIndex("Fake")));
      }
      AwayDriver::away = false;
      for (int32_t i = 0; i < HostAudioEngine::kRetryTicks; ++i) engine.handleMessage(idle);
      EXPECT_EQ(engine.waitingFor(), "");
      std::string name;
      ASSERT_TRUE(engine.getAsioHost()->getDriverName(-1, name));
      EXPECT_EQ(name, chosenMeanwhile ? "Fake" : "Away");
      EXPECT_EQ(told.size(), 1u);
      engine.stopAudio();
    }
    EXPECT_STREQ(FDefaultPool::instance()->getString(HostAudioEngine::kAudioGroup, HostAudioEngine::kDriverKey),
                 chosenMeanwhile ? "Fake" : "Away");
    plugHost.reset();
  }
}

TEST_F(EngineFixture, StereoPairsMixIntoTheFirstTwoChannels) {
  VstPlug* plug = load("stereo");
  ASSERT_NE(plug, nullptr);
  HostMidiReceiver receiver;
  auto engine = std::make_unique<HostAudioEngine>(*plug, plugHost->getTimeInfo(), &receiver);
  EXPECT_EQ(engine->getRouting().getDefault(1), 1);
  EXPECT_EQ(engine->getRouting().getDefault(3), 1);
  ASSERT_TRUE(engine->startAudio());
  EXPECT_FALSE(plug->isSuspended());
  const int hits = testing_support::allocationTrapHits();
  FakeDriver::last->callbacks->bufferSwitch(0, 1);
  EXPECT_EQ(testing_support::allocationTrapHits(), hits);  // nothing allocated in the block
  EXPECT_FLOAT_EQ(sampleOf(0), 0.1f + 0.3f);
  EXPECT_FLOAT_EQ(sampleOf(1), 0.2f + 0.4f);
  engine->stopAudio();
  EXPECT_TRUE(plug->isSuspended());
  engine.reset();
  EXPECT_STREQ(FDefaultPool::instance()->getString(HostAudioEngine::kAudioGroup, HostAudioEngine::kDriverKey), "Fake");
  int32_t stored = -1;
  EXPECT_TRUE(FDefaultPool::instance()->queryInt("VstPlugRouting\\Pendrel\\Fake", "Port3", stored));
  EXPECT_EQ(stored, 1);
}

TEST_F(EngineFixture, StoredRoutesAreClampedPerDriver) {
  VstPlug* plug = load("stereo");
  ASSERT_NE(plug, nullptr);
  FDefaultPool& pool = *FDefaultPool::instance();
  pool.setInt("VstPlugRouting\\Pendrel\\Fake", "Port0", 5);
  pool.setInt("VstPlugRouting\\Pendrel\\Other", "Port0", 3);
  FakeDriver::nextOutputs = 2;
  HostAudioEngine engine(*plug, plugHost->getTimeInfo(), nullptr);
  ASSERT_TRUE(engine.startAudio());
  EXPECT_EQ(engine.getRouting().getPort(0), 0);  // channel 5 does not exist on two outputs
  engine.getRouting().load("Other");
  EXPECT_EQ(engine.getRouting().getPort(0), 3);
  engine.stopAudio();
}

TEST_F(EngineFixture, RoutingOneOutputToChannelThreeActivatesTwoAndThree) {
  VstPlug* plug = load("");
  ASSERT_NE(plug, nullptr);
  HostAudioEngine engine(*plug, plugHost->getTimeInfo(), nullptr);
  ASSERT_TRUE(engine.startAudio());
  for (int32_t i = 0; i < engine.getRouting().countOutputs(); ++i) engine.getRouting().setPort(i, 3);
  engine.applyRouting();
  AsioHost& host = *engine.getAsioHost();
  EXPECT_TRUE(host.isOutputActive(2));
  EXPECT_TRUE(host.isOutputActive(3));
  EXPECT_FALSE(host.isOutputActive(0));
  EXPECT_EQ(FakeDriver::last->requested, (std::vector<int32_t>{2, 3}));
  engine.stopAudio();
}

TEST_F(EngineFixture, AccumulatingPlugInGetsZeroedBuffersAndTimeInfoFollowsTheBlocks) {
  VstPlug* plug = load("noreplace");
  ASSERT_NE(plug, nullptr);
  HostAudioEngine engine(*plug, plugHost->getTimeInfo(), nullptr);
  const VstTimeInfo& time = plugHost->getTimeInfo();
  EXPECT_EQ(time.sampleRate, 48000.0);
  ASSERT_TRUE(engine.startAudio());
  EXPECT_EQ(time.sampleRate, 44100.0);  // the driver's rate
  for (int i = 0; i < 3; ++i) FakeDriver::last->callbacks->bufferSwitch(i & 1, 1);
  EXPECT_FLOAT_EQ(sampleOf(0), 0.1f + 0.3f);  // the same after three blocks: nothing left over

  engine.updatePosition(44100.0, 5.0, -1.0, true);
  EXPECT_DOUBLE_EQ(time.ppqPos, 2.0);
  EXPECT_DOUBLE_EQ(time.barStartPos, 0.0);
  EXPECT_EQ(time.flags, 0x2E00 | 0x100 | 2);
  engine.setRateTempoAndSignature(1000.0, 5.0, 3, 4);  // rate and tempo too low to take
  FakeDriver::last->callbacks->bufferSwitch(0, 1);
  EXPECT_EQ(time.tempo, 120.0);
  EXPECT_EQ(time.timeSigNumerator, 3);
  engine.updatePosition(44100.0 * 2, -1.0, -1.0, false);
  EXPECT_DOUBLE_EQ(time.barStartPos, 3.0);
  EXPECT_EQ(time.flags, 0x2E00);
  engine.stopAudio();
}

// A system-exclusive message that came in whole reaches the plug-in whole, byte for byte, as a
// system-exclusive event in the block's events beside the notes, with nothing allocated in the
// block; one that is not whole (no F7) does not reach it at all.
TEST_F(EngineFixture, AWholeSystemExclusiveMessageReachesThePlugInByteForByte) {
  VstPlug* plug = load("");
  ASSERT_NE(plug, nullptr);
  HostMidiReceiver receiver;
  HostAudioEngine engine(*plug, plugHost->getTimeInfo(), &receiver);
  ASSERT_TRUE(engine.startAudio());
  auto& log = *reinterpret_cast<FakePlugLog*>(plug->dispatch(effVendorSpecific, kFakePlugLogIndex));
  auto send = [&](PMidiEvent* event) {
    event->setStart(-1.0);
    receiver.getInputPort()->receiveEvent(event);
    event->release();
  };
  auto sysex = [](const sysex_splits::Bytes& bytes) {
    auto* event = new PSysexEvent;
    event->append(bytes.data(), static_cast<int32_t>(bytes.size()));
    return event;
  };
  for (const size_t size : {size_t{1024}, size_t{6}}) {
    SCOPED_TRACE(size);
    const sysex_splits::Bytes message = sysex_splits::message(size);
    send(new PMidiEvent(0x90, static_cast<uint8_t>(60 + (size & 7)), 100));
    send(sysex(message));
    send(sysex(sysex_splits::slice(message, 0, size - 1)));
    const int hits = testing_support::allocationTrapHits();
    FakeDriver::last->callbacks->bufferSwitch(0, 1);
    EXPECT_EQ(testing_support::allocationTrapHits(), hits);
    ASSERT_EQ(log.lastEventCount, 2);
    EXPECT_EQ(log.events[0].type, kVstMidiType);
    EXPECT_EQ(static_cast<uint8_t>(log.events[0].midiData[0]), 0x90);
    EXPECT_EQ(log.events[1].type, kVstSysExType);
    EXPECT_EQ(sysex_splits::Bytes(log.lastSysex, log.lastSysex + log.lastSysexSize), message);
  }
  EXPECT_EQ(log.sysexEvents, 2);
  EXPECT_EQ(receiver.countDropped(), 2);
  engine.stopAudio();
}

}  // namespace
