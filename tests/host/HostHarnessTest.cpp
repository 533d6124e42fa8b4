// The standalone host's start-up order without windows: the plug-in host loads the built
// instrument under the program's name, the MIDI receiver restores its port choice (studio
// start), the audio engine starts on the null driver freewheeling into a WAV file, notes are
// played, and everything shuts down in reverse. The notes must sound at their pitch.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "framework/runtime/FDefaultPool.h"
#include "host/AsioHost.h"
#include "host/HostAudioEngine.h"
#include "host/HostMidiReceiver.h"
#include "host/PMidiEvent.h"
#include "host/PStudio.h"
#include "host/VstPlugHost.h"
#include "platform/audio/NullWavDriver.h"
#include "platform/registry/Registry.h"
#include "tests/common/TestFolders.h"
#include "tests/host/FakeAsioDriver.h"
#include "tests/host/HostTestSupport.h"

#ifdef VARNIX_HAS_PLAYER
namespace {

namespace reg = platform::registry;

using host_test::pitchOf;

void note(HostMidiReceiver& receiver, int status, int key, int velocity) {
  auto* event = new PMidiEvent(static_cast<uint8_t>(status), static_cast<uint8_t>(key), static_cast<uint8_t>(velocity));
  receiver.getInputPort()->receiveEvent(event);
  event->release();
}

// The clock's frames, or with `file` those already in the file.
bool waitForFrames(asio::NullWavDriver& driver, int64_t frames, bool file = false) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while ((file ? driver.framesWritten() : driver.framesRendered()) < frames) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

TEST(HostHarnessTest, NullDriverFreewheelingRendersNotesAtTheirPitch) {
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

  VstPlug* plug = plugHost.load(0);
  ASSERT_NE(plug, nullptr);
  PStudio studio;
  HostMidiReceiver receiver;
  receiver.restorePortChoice(studio);
  FDefaultPool::instance()->setString(HostAudioEngine::kAudioGroup, HostAudioEngine::kDriverKey, "Null WAV Driver");
  auto engine = std::make_unique<HostAudioEngine>(*plug, plugHost.getTimeInfo(), &receiver);
  ASSERT_TRUE(engine->startAudio());
  auto* driver = dynamic_cast<asio::NullWavDriver*>(engine->getAsioHost()->getDriver());
  ASSERT_NE(driver, nullptr);

  const int keys[] = {48, 52, 55, 57};  // C3 E3 G3 A3
  const int64_t noteFrames = 44100 / 2;
  std::vector<int64_t> starts;
  for (int key : keys) {
    // The note starts with the block after the one in progress.
    starts.push_back(driver->framesRendered() + asio::NullWavDriver::kFrames);
    note(receiver, 0x90, key, 100);
    ASSERT_TRUE(waitForFrames(*driver, starts.back() + noteFrames));
    note(receiver, 0x80, key, 0);
  }
  ASSERT_TRUE(waitForFrames(*driver, driver->framesRendered() + 4096));
  ASSERT_TRUE(waitForFrames(*driver, driver->framesRendered() - 2048, true));
  engine->stopAudio();
  engine.reset();
  receiver.storePortChoiceAndClose(&studio);
  plugHost.unloadAll();

  const std::vector<uint8_t> bytes = testing_support::readBytes(wav);
  ASSERT_GT(bytes.size(), 44u);
  const int channels = bytes[22];
  ASSERT_GE(channels, 2);
  const size_t frames = (bytes.size() - 44) / (4 * static_cast<size_t>(channels));
  for (size_t n = 0; n < std::size(keys); ++n) {
    // A window well inside the note: after its attack, before the next block of the next note.
    const size_t from = static_cast<size_t>(starts[n]) + 8192;
    const size_t count = 8192;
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
