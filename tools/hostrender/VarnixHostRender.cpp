// Renders notes from a VST 2.4 instrument library through the standalone host's own road, as
// the program will once it exists: the library is copied beside a stand-in program file under
// the program's name, VstPlugHost loads it and answers its host calls, the host MIDI receiver
// hands it C3, E3, G3 and A3 (half a second each) at the start of audio blocks, and the audio
// engine renders them on the null driver, freewheeling, into a float WAV file (--out). Prints
// what the plug-in says of itself and each note's peak and RMS in the left output; exits 1 when
// the library cannot be loaded, the engine does not start or every note is silent.
// The state (settings, driver list) lives in a fresh folder of its own, never the user's.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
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

namespace {

namespace fs = std::filesystem;
namespace reg = plat::registry;

constexpr const char* kProgram = "VarnixHostRender";
constexpr int kKeys[] = {48, 52, 55, 57};  // C3 E3 G3 A3
constexpr int64_t kNoteFrames = 22050;

void note(HostMidiReceiver& receiver, int status, int key, int velocity) {
  auto* event = new PMidiEvent(static_cast<uint8_t>(status), static_cast<uint8_t>(key), static_cast<uint8_t>(velocity));
  receiver.getInputPort()->receiveEvent(event);
  event->release();
}

bool waitForFrames(plat::asio::NullWavDriver& driver, int64_t frames, bool file) {
  for (int spins = 0; (file ? driver.framesWritten() : driver.framesRendered()) < frames; ++spins) {
    if (spins > 60000) return false;  // about a minute
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

void setDriverValue(const char* name, uint32_t type, const void* data, uint32_t size) {
  reg::HKEY key = nullptr;
  if (reg::createKey(reg::HKEY_LOCAL_MACHINE, "software\\asio\\Null WAV Driver", &key) != reg::ERROR_SUCCESS) return;
  reg::setValue(key, name, type, static_cast<const uint8_t*>(data), size);
  reg::closeKey(key);
}

std::string plugText(VstPlug& plug, int32_t opcode) {
  char text[256] = {};
  plug.dispatch(opcode, 0, 0, text);
  text[sizeof(text) - 1] = 0;
  return text;
}

int render(const std::string& library, const std::string& out, const fs::path& folder) {
  const fs::path program = folder / kProgram;
  std::error_code error;
  fs::copy_file(library, folder / (std::string(kProgram) + ".so"), error);
  if (error) {
    std::fprintf(stderr, "cannot copy %s: %s\n", library.c_str(), error.message().c_str());
    return 1;
  }
  std::ofstream(program.string()) << "stand-in program file\n";

  VstPlugHost plugHost(program.c_str());
  VstPlug* plug = plugHost.countFound() == 1 ? plugHost.load(0) : nullptr;
  if (!plug) {
    std::fprintf(stderr, "%s: no VST 2.4 instrument could be loaded from it\n", library.c_str());
    return 1;
  }
  AEffect* effect = plug->getEffect();
  std::printf("plug-in: \"%s\" by \"%s\" (\"%s\"), id %08x, version %d\n", plugText(*plug, effGetEffectName).c_str(),
              plugText(*plug, effGetVendorString).c_str(), plugText(*plug, effGetProductString).c_str(),
              static_cast<unsigned>(effect->uniqueID), effect->version);
  std::printf("  %d inputs, %d outputs, %d parameters, %d programs, synth %s, replacing %s, receives MIDI %s\n",
              effect->numInputs, effect->numOutputs, effect->numParams, effect->numPrograms,
              (effect->flags & effFlagsIsSynth) ? "yes" : "no", plug->replaces() ? "yes" : "no",
              plug->receivesMidi() ? "yes" : "no");

  AsioDriverRegistry::registerBuiltIns(program.c_str());
  setDriverValue("File", reg::REG_SZ, out.c_str(), static_cast<uint32_t>(out.size() + 1));
  const uint32_t one = 1;
  setDriverValue("Freewheel", reg::REG_DWORD, &one, sizeof(one));

  PStudio studio;
  HostMidiReceiver receiver;
  receiver.restorePortChoice(studio);
  FDefaultPool::instance()->setString(HostAudioEngine::kAudioGroup, HostAudioEngine::kDriverKey, plat::asio::NullWavDriver::kName);
  auto engine = std::make_unique<HostAudioEngine>(*plug, plugHost.getTimeInfo(), &receiver);
  auto* driver = engine->startAudio() ? dynamic_cast<plat::asio::NullWavDriver*>(engine->getAsioHost()->getDriver()) : nullptr;
  if (!driver) {
    std::fprintf(stderr, "the audio engine did not start on the null driver\n");
    return 1;
  }
  std::vector<int64_t> starts;
  bool timedOut = false;
  for (int key : kKeys) {
    // The note starts with the block after the one in progress.
    starts.push_back(driver->framesRendered() + plat::asio::NullWavDriver::kFrames);
    note(receiver, 0x90, key, 100);
    timedOut = timedOut || !waitForFrames(*driver, starts.back() + kNoteFrames, false);
    note(receiver, 0x80, key, 0);
  }
  timedOut = timedOut || !waitForFrames(*driver, driver->framesRendered() + 4096, false) ||
             !waitForFrames(*driver, driver->framesRendered() - 2048, true);
  engine->stopAudio();
  engine.reset();
  receiver.storePortChoiceAndClose(&studio);
  plugHost.unloadAll();
  if (timedOut) {
    std::fprintf(stderr, "the null driver stopped rendering\n");
    return 1;
  }

  std::ifstream wav(out, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(wav)), std::istreambuf_iterator<char>());
  const size_t channels = bytes.size() > 44 ? static_cast<uint8_t>(bytes[22]) : 0;
  const size_t frames = channels ? (bytes.size() - 44) / (4 * channels) : 0;
  std::printf("wrote %s: %zu frames of %zu channels at 44100 Hz\n", out.c_str(), frames, channels);
  bool sounded = false;
  for (size_t n = 0; n < std::size(kKeys); ++n) {
    double peak = 0.0, sum = 0.0;
    size_t count = 0;
    for (int64_t f = starts[n]; f < starts[n] + kNoteFrames && static_cast<size_t>(f) < frames; ++f, ++count) {
      float value = 0.0f;
      std::memcpy(&value, &bytes[44 + static_cast<size_t>(f) * channels * 4], 4);
      peak = std::max(peak, static_cast<double>(std::fabs(value)));
      sum += static_cast<double>(value) * value;
    }
    const double rms = count ? std::sqrt(sum / static_cast<double>(count)) : 0.0;
    sounded = sounded || peak > 1e-4;
    std::printf("  key %d (%.2f Hz) from frame %lld: peak %.4f, RMS %.4f\n", kKeys[n],
                440.0 * std::pow(2.0, (kKeys[n] - 69) / 12.0), static_cast<long long>(starts[n]), peak, rms);
  }
  if (!sounded) std::fprintf(stderr, "every note is silent\n");
  return sounded ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string library, out = "host-render.wav";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--out" && i + 1 < argc) {
      out = argv[++i];
    } else if (library.empty() && arg.rfind("--", 0) != 0) {
      library = arg;
    } else {
      library.clear();
      break;
    }
  }
  if (library.empty()) {
    std::fprintf(stderr, "usage: %s <VST 2.4 instrument .so> [--out FILE.wav]\n", argv[0]);
    return 2;
  }
  out = fs::absolute(out).string();
  char pattern[] = "/tmp/varnix-hostrender.XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const fs::path folder = pattern;
  setenv("VARNIX_HOME", (folder / "home").c_str(), 1);
  const int status = render(fs::absolute(library).string(), out, folder);
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  return status;
}
