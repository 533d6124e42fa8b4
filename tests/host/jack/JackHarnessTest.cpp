// The standalone host's start-up order on the JACK driver: the plug-in host loads the built
// instrument under the program's name, the engine starts on the driver chosen last ("JACK"),
// a note is struck again and again through the MIDI receiver, and jack_rec, recording out_1 and
// out_2 from the outside, must hear it at its pitch on both.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "framework/runtime/FDefaultPool.h"
#include "host/AsioHost.h"
#include "host/HostAudioEngine.h"
#include "host/HostMidiReceiver.h"
#include "host/PMidiEvent.h"
#include "host/PStudio.h"
#include "host/VstPlugHost.h"
#include "platform/audio/JackDriver.h"
#include "tests/common/TestFolders.h"
#include "tests/host/FakeAsioDriver.h"
#include "tests/host/PitchMeasure.h"
#include "tests/host/JackTestSupport.h"

#ifdef VARNIX_HAS_PLAYER
namespace {

// The event is built with a reference held here, which is given up after delivery, so the event
// must not be touched after the release.
void note(HostMidiReceiver& receiver, int status, int key, int velocity) {
  auto* event = new PMidiEvent(static_cast<uint8_t>(status), static_cast<uint8_t>(key), static_cast<uint8_t>(velocity));
  receiver.getInputPort()->receiveEvent(event);
  event->release();
}

// The channels of a 16-bit PCM WAV file as floats, with its rate; empty when it is none.
std::vector<std::vector<float>> readPcm16(const std::vector<uint8_t>& bytes, uint32_t& rate) {
  // Least significant byte first: 44 AC 00 00 gives 0xAC44, or 44100. The index is not checked
  // here, so callers make sure that the bytes exist.
  auto le = [&](size_t at, int width) {
    uint32_t value = 0;
    for (int i = 0; i < width; ++i) value |= static_cast<uint32_t>(bytes[at + static_cast<size_t>(i)]) << (8 * i);
    return value;
  };
  std::vector<std::vector<float>> channels;
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(&bytes[8], "WAVE", 4) != 0)
    return channels;
  uint32_t count = 0, bits = 0;
  // Chunks start after the 12-byte RIFF header, and each needs 8 bytes for its tag and size.
  for (size_t at = 12; at + 8 <= bytes.size();) {
    const uint32_t size = le(at + 4, 4);
    const size_t body = at + 8;
    // A chunk claiming more bytes than the file holds ends the walk, keeping what was read before
    // it.
    if (body + size > bytes.size()) break;
    // The bit depth is the last field read and ends at byte 16 of the body, hence the minimum
    // size.
    if (std::memcmp(&bytes[at], "fmt ", 4) == 0 && size >= 16) {
      count = le(body + 2, 2);
      rate = le(body + 4, 4);
      bits = le(body + 14, 2);
    } else if (std::memcmp(&bytes[at], "data", 4) == 0 && count > 0 && bits == 16) {
      channels.assign(count, {});
      // Only whole frames are taken: with two channels and 10 data bytes, frames 0 and 1 use 8 and
      // the last 2 are dropped.
      for (size_t frame = 0; (frame + 1) * count * 2 <= size; ++frame)
        for (uint32_t c = 0; c < count; ++c)
          channels[c].push_back(static_cast<int16_t>(le(body + (frame * count + c) * 2, 2)) / 32768.0f);
    }
    // Chunks are padded to an even length: a body at 20 with size 5 puts the next header at 26.
    at = body + size + (size & 1);
  }
  return channels;
}

// The pitch of the loudest window of a channel.
double loudestPitch(const std::vector<float>& samples, double rate) {
  const size_t window = 8192;
  size_t best = 0;
  double bestEnergy = -1.0;
  // Windows overlap by seven eighths, so a struck note is caught well wherever it falls. With
  // fewer than 8192 samples no window is tried and the energy stays at -1.
  for (size_t from = 0; from + window <= samples.size(); from += 1024) {
    double energy = 0.0;
    for (size_t i = from; i < from + window; ++i) energy += samples[i] * samples[i];
    if (energy > bestEnergy) {
      bestEnergy = energy;
      best = from;
    }
  }
  // Near silence, or no window at all, yields 0, which can't pass the pitch comparison.
  if (bestEnergy <= 1e-6) return 0.0;
  return host_test::pitchOf(std::vector<float>(samples.begin() + static_cast<std::ptrdiff_t>(best),
                                               samples.begin() + static_cast<std::ptrdiff_t>(best + window)),
                            rate);
}

TEST(JackHarnessTest, TheEngineOnJackPlaysTheBuiltInstrumentToAnOutsideRecorder) {
  REQUIRE_JACK_SERVER(jack_test::serverAnswers());
  host_test::clearDrivers();
  const std::string folder = testing_support::makeTempFolder("jackharness");
  const std::string program = folder + "/Pendrel";
  testing_support::writeFile(program, std::string("x"));
  AsioDriverRegistry::registerBuiltIns(program.c_str());
  VstPlugHost plugHost;  // host_jack_tests.so beside the test program: the built instrument
  ASSERT_EQ(plugHost.countFound(), 1);
  VstPlug* plug = plugHost.load(0);
  ASSERT_NE(plug, nullptr);
  PStudio studio;
  HostMidiReceiver receiver;
  receiver.restorePortChoice(studio);
  // The choice has to be stored before the engine starts, since the engine is handed no driver
  // name.
  FDefaultPool::instance()->setString(HostAudioEngine::kAudioGroup, HostAudioEngine::kDriverKey, plat::asio::JackDriver::kName);
  auto engine = std::make_unique<HostAudioEngine>(*plug, plugHost.getTimeInfo(), &receiver);
  ASSERT_TRUE(engine->startAudio());
  auto* driver = dynamic_cast<plat::asio::JackDriver*>(engine->getAsioHost()->getDriver());
  ASSERT_NE(driver, nullptr) << "the engine runs on the JACK driver";
  const double rate = engine->getAsioHost()->getSampleRate();
  const int32_t frames = engine->getAsioHost()->getBufferSize();

  const std::string wav = folder + "/recorded.wav";
  const std::string client = driver->clientName();
  const pid_t recorder =
      jack_test::spawnQuiet({"jack_rec", "-f", wav, "-d", "2", client + ":out_1", client + ":out_2"});
  ASSERT_GT(recorder, 0) << "jack_rec (jackd2's example clients) could not be started";
  // A3 struck every 0.4 s of the driver's time, for as long as the recorder runs.
  const int key = 57;
  // Time is counted in buffer switches: at 48000 Hz and 1024 frames, 19200 / 1024 is cut to 18.
  const auto noteSwitches = static_cast<int64_t>(0.4 * rate / frames);
  int status = -1;
  const bool ended = jack_test::waitFor(
      [&] {
        // Counted before the note-on, so the key stays down for at least the full number of
        // switches.
        const int64_t from = driver->countSwitches();
        note(receiver, 0x90, key, 100);
        const bool held = jack_test::waitFor([&] { return driver->countSwitches() >= from + noteSwitches; });
        // Sent before the result is looked at, so every strike gets its note-off even when the
        // wait fails.
        note(receiver, 0x80, key, 0);
        // WNOHANG returns at once while the recorder still runs; when it has ended, this same call
        // reaps it and fills in the status.
        return !held || waitpid(recorder, &status, WNOHANG) == recorder;
      },
      30);
  // On a timeout the recorder is killed and then reaped with a blocking wait, so no child process
  // is left behind.
  if (!ended) {
    kill(recorder, SIGKILL);
    waitpid(recorder, &status, 0);
  }
  // The engine was built on the plug and the receiver, so it goes before either is closed or
  // unloaded. The driver pointer is not used from here on.
  engine->stopAudio();
  engine.reset();
  receiver.storePortChoiceAndClose(&studio);
  plugHost.unloadAll();
  host_test::clearDrivers();
  // Checked only after the teardown, because a failed ASSERT returns from the test at once and
  // would skip it.
  ASSERT_TRUE(ended) << "jack_rec did not end";
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "jack_rec failed";

  uint32_t recordedRate = 0;
  const auto channels = readPcm16(testing_support::readBytes(wav), recordedRate);
  ASSERT_EQ(channels.size(), 2u);
  EXPECT_EQ(recordedRate, static_cast<uint32_t>(rate));
  // Equal temperament from key 69 at 440 Hz: key 57 is 12 semitones lower, so 220 Hz.
  const double expected = 440.0 * std::pow(2.0, (key - 69) / 12.0);
  for (size_t c = 0; c < channels.size(); ++c) {
    const double got = loudestPitch(channels[c], rate);
    // Two percent allows about 215.6 to 224.4 Hz, while a neighbouring semitone is some 6 percent
    // away and fails.
    EXPECT_NEAR(got / expected, 1.0, 0.02) << "out_" << c + 1 << ": " << got << " Hz";
  }
}

}  // namespace
#endif
