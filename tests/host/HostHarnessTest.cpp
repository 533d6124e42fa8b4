// The standalone host's start-up order without windows: the plug-in host loads the built
// instrument under the program's name, the MIDI receiver restores its port choice (the MIDI
// drivers, the studio's start), the audio engine starts on the null driver freewheeling into a
// WAV file, a MIDI-file input of the ALSA MIDI device plays the notes, and everything shuts
// down in reverse. The notes must sound at their pitch.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <condition_variable>
#include <mutex>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "framework/runtime/FDefaultPool.h"
#include "host/AsioHost.h"
#include "host/HostAudioEngine.h"
#include "host/HostMidiReceiver.h"
#include "host/PDirectMusicDevice.h"
#include "host/PMidiEvent.h"
#include "host/PMmeMidiDevice.h"
#include "host/PStudio.h"
#include "host/VstPlugHost.h"
#include "platform/audio/NullWavDriver.h"
#include "platform/midi/MidiLoopback.h"
#include "platform/registry/Registry.h"
#include "tests/common/TestFolders.h"
#include "tests/host/FakeAsioDriver.h"
#include "tests/host/HostTestSupport.h"

#ifdef VARNIX_HAS_PLAYER
namespace {

namespace reg = plat::registry;

using host_test::pitchOf;

// Notes the port delivers, with the frames the driver had rendered when each arrived.
struct FrameMarks final : IMidiEventSink {
  explicit FrameMarks(plat::asio::NullWavDriver*& driver) : driver(driver) {}
  void receiveMidiEvent(uint32_t, PEvent* event) override {
    auto* midi = static_cast<PMidiEvent*>(event);
    std::lock_guard<std::mutex> held(mutex);
    if (midi->getStatus() == 0x90 && midi->getData2() > 0) starts.push_back(driver ? driver->framesRendered() : 0);
    if (midi->getStatus() == 0x80 || (midi->getStatus() == 0x90 && midi->getData2() == 0)) {
      ++ends;
      offs.push_back(driver ? driver->framesRendered() : 0);
    }
    arrived.notify_all();
  }
  bool waitForEnds(size_t count) {
    std::unique_lock<std::mutex> held(mutex);
    return arrived.wait_for(held, std::chrono::seconds(30), [&] { return ends >= count; });
  }
  plat::asio::NullWavDriver*& driver;
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<int64_t> starts;
  std::vector<int64_t> offs;
  size_t ends = 0;
};

// The clock's frames, or with `file` those already in the file.
bool waitForFrames(plat::asio::NullWavDriver& driver, int64_t frames, bool file = false) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while ((file ? driver.framesWritten() : driver.framesRendered()) < frames) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

TEST(HostHarnessTest, NullDriverFreewheelingRendersMidiFileNotesAtTheirPitch) {
  host_test::clearDrivers();
  const std::string folder = testing_support::makeTempFolder("harness");
  const std::string wav = folder + "/render.wav";
  VstPlugHost plugHost;  // host_tests.so beside the test program: the built instrument
  ASSERT_EQ(plugHost.countFound(), 1);
  // The built-in drivers name the program's file as their server.
  const std::string program = testing_support::makeTempFolder("server") + "/Pendrel";
  testing_support::writeFile(program, std::string("x"));
  AsioDriverRegistry::registerBuiltIns(program.c_str());
  {
    reg::HKEY key = nullptr;
    ASSERT_EQ(reg::createKey(reg::HKEY_LOCAL_MACHINE, "software\\asio\\Null WAV Driver", &key), reg::ERROR_SUCCESS);
    reg::setValue(key, "File", reg::REG_SZ, reinterpret_cast<const uint8_t*>(wav.c_str()),
                  static_cast<reg::DWORD>(wav.size() + 1));
    const uint32_t one = 1;
    reg::setValue(key, "Freewheel", reg::REG_DWORD, reinterpret_cast<const uint8_t*>(&one), 4);
    reg::closeKey(key);
  }

  const std::vector<int> keys = {48, 52, 55, 57};  // C3 E3 G3 A3
  const std::string phrase = folder + "/phrase.mid";
  host_test::writeMidiPhrase(phrase, keys, 38, 192, 173);  // one a second from 0.2 s, held 0.9 s
  plat::mme::loopback::useSequencer(false);
  ASSERT_TRUE(plat::mme::loopback::addMidiFileInput("Phrase", phrase.c_str()));

  VstPlug* plug = plugHost.load(0);
  ASSERT_NE(plug, nullptr);
  PStudio studio;
  HostMidiReceiver receiver;
  HostMidiReceiver::setDriverCreator(&PDirectMusicDevice::createDrivers);
  receiver.restorePortChoice(studio);  // the drivers, the studio's start
  HostMidiReceiver::setDriverCreator(nullptr);
  FDefaultPool::instance()->setString(HostAudioEngine::kAudioGroup, HostAudioEngine::kDriverKey, "Null WAV Driver");
  auto engine = std::make_unique<HostAudioEngine>(*plug, plugHost.getTimeInfo(), &receiver);
  ASSERT_TRUE(engine->startAudio());
  plat::asio::NullWavDriver* driver = dynamic_cast<plat::asio::NullWavDriver*>(engine->getAsioHost()->getDriver());
  ASSERT_NE(driver, nullptr);

  // The file plays from the moment its port opens, which the receiver's connection does.
  PDevice* alsa = studio.findDeviceByDeviceName(PMmeMidiDevice::kName);
  ASSERT_NE(alsa, nullptr);
  PPort* input = alsa->findOutputPortByName("Phrase");
  ASSERT_NE(input, nullptr);
  FrameMarks marks(driver);
  PMidiInput marker(nullptr, "marks", "test", &marks, 0);
  ASSERT_TRUE(input->connect(&marker));
  ASSERT_TRUE(receiver.connectTo(input));
  ASSERT_TRUE(marks.waitForEnds(keys.size()));
  ASSERT_TRUE(waitForFrames(*driver, driver->framesRendered() + 4096));
  ASSERT_TRUE(waitForFrames(*driver, driver->framesRendered() - 2048, true));
  engine->stopAudio();
  engine.reset();
  input->disconnect(&marker);
  receiver.storePortChoiceAndClose(&studio);
  plugHost.unloadAll();
  plat::mme::loopback::removeAll();
  plat::mme::loopback::useSequencer(true);
  ASSERT_EQ(marks.starts.size(), keys.size());
  // A note sounds from the block after the one in progress when it arrived.
  std::vector<int64_t> starts;
  for (int64_t frame : marks.starts) starts.push_back(frame + plat::asio::NullWavDriver::kFrames);
  starts.push_back(INT64_MAX);

  const std::vector<uint8_t> bytes = testing_support::readBytes(wav);
  ASSERT_GT(bytes.size(), 44u);
  const int channels = bytes[22];
  ASSERT_GE(channels, 2);
  const size_t frames = (bytes.size() - 44) / (4 * static_cast<size_t>(channels));
  for (size_t n = 0; n < keys.size(); ++n) {
    // A window in the middle of the note, between its attack and its release. The driver
    // freewheels while the file plays in real time, so how many frames a note lasts depends on
    // how fast this machine renders just then.
    ASSERT_LT(n, marks.offs.size());
    const int64_t end = std::min(marks.offs[n] + plat::asio::NullWavDriver::kFrames, starts[n + 1]);
    const int64_t span = end - starts[n];
    const size_t count = static_cast<size_t>(std::min<int64_t>(8192, span / 2));
    ASSERT_GE(count, 2048u) << "key " << keys[n] << " lasted " << span << " frames";
    const size_t from = static_cast<size_t>(starts[n] + (span - static_cast<int64_t>(count)) / 2);
    ASSERT_LT(from + count, frames);
    std::vector<float> left(count);
    for (size_t i = 0; i < count; ++i)
      std::memcpy(&left[i], &bytes[44 + ((from + i) * static_cast<size_t>(channels)) * 4], 4);
    const double expected = 440.0 * std::pow(2.0, (keys[n] - 69) / 12.0);
    const double got = host_test::pitchOf(left, 44100.0);
    EXPECT_NEAR(got / expected, 1.0, 0.02) << "key " << keys[n] << ": " << got << " Hz";
  }
  host_test::clearDrivers();
}

}  // namespace
#endif
