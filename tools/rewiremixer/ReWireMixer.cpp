// ReWireMixer [DEVICE.so] [--register] [--info] [--rate R] [--frames N] [--seconds S]
//             [--wait-panel S] [--from-served] [--after-sound S] [--notes N,N...] [--direct]
//             [--out OUT.wav]
// Loads a ReWire device library by its absolute path (without one, the first registered device),
// and either reports its description, registers it, or opens it as a running mixer does: it holds
// the mixer lock, idles the device every 10 ms, waits for a panel and drives blocks on an audio
// thread, playing each note one second apart and writing the served channels 0 and 1 to a WAV.
// A panel that connects is not yet one that plays: with --from-served the notes and the length
// count from the first block it served; with --after-sound the run ends that many seconds after
// the first block that sounds (the length is then a cap), however long the panel took. SIGTERM or
// SIGINT ends the run as its length does: the recording is written and the panel told to quit.
#include <dlfcn.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/audiofile/AudioFile.h"
#include "engine/audiofile/WavFormat.h"
#include "platform/rewire/ReWireEngine.h"
#include "platform/rewire/ReWireRecords.h"

namespace rw = plat::rewire;

namespace {
// A block sounds when a sample of channel 0 or 1 is louder than -60 dB.
constexpr float kSoundLevel = 0.001f;

std::atomic<bool> stopAsked{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

void askStop(int) { stopAsked.store(true); }

struct Options {
  std::string device;
  bool registerDevice = false;
  bool info = false;
  int32_t rate = 44100;
  int32_t frames = 512;
  double seconds = 3.0;
  double waitPanel = 10.0;
  bool fromServed = false;
  double afterSound = -1.0;
  std::vector<int32_t> notes;
  bool direct = false;
  std::string out;
};

struct Device {
  void* library = nullptr;
  rw::RWDEFGetDeviceInfoProc getDeviceInfo = nullptr;
  rw::RWDEFOpenDeviceProc open = nullptr;
  rw::RWDEFCloseDeviceProc close = nullptr;
  rw::RWDEFIdleProc idle = nullptr;
  rw::RWDEFDriveAudioProc drive = nullptr;
  rw::RWDEFIsPanelAppLaunchedProc panelLaunched = nullptr;
  rw::RWDEFQuitPanelAppProc quitPanel = nullptr;
  rw::RWDEFGetEventInfoProc eventInfo = nullptr;
  rw::RWDEFGetEventBusInfoProc busInfo = nullptr;
  rw::DllRegisterServerProc registerServer = nullptr;
};

template <typename T>
bool find(void* library, const char* name, T& out) {
  out = reinterpret_cast<T>(dlsym(library, name));
  if (!out) std::fprintf(stderr, "ReWireMixer: the device has no %s\n", name);
  return out != nullptr;
}

bool load(const std::string& path, Device& d) {
  d.library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!d.library) {
    std::fprintf(stderr, "ReWireMixer: cannot load %s: %s\n", path.c_str(), dlerror());
    return false;
  }
  return find(d.library, "RWDEFGetDeviceInfo", d.getDeviceInfo) && find(d.library, "RWDEFOpenDevice", d.open) &&
         find(d.library, "RWDEFCloseDevice", d.close) && find(d.library, "RWDEFIdle", d.idle) &&
         find(d.library, "RWDEFDriveAudio", d.drive) && find(d.library, "RWDEFIsPanelAppLaunched", d.panelLaunched) &&
         find(d.library, "RWDEFQuitPanelApp", d.quitPanel) && find(d.library, "RWDEFGetEventInfo", d.eventInfo) &&
         find(d.library, "RWDEFGetEventBusInfo", d.busInfo) && find(d.library, "DllRegisterServer", d.registerServer);
}

bool parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    if (a == "--register") {
      o.registerDevice = true;
    } else if (a == "--info") {
      o.info = true;
    } else if (a == "--direct") {
      o.direct = true;
    } else if (a == "--from-served") {
      o.fromServed = true;
    } else if (a == "--after-sound" && hasValue) {
      o.afterSound = std::atof(argv[++i]);
    } else if (a == "--rate" && hasValue) {
      o.rate = std::atoi(argv[++i]);
    } else if (a == "--frames" && hasValue) {
      o.frames = std::atoi(argv[++i]);
    } else if (a == "--seconds" && hasValue) {
      o.seconds = std::atof(argv[++i]);
    } else if (a == "--wait-panel" && hasValue) {
      o.waitPanel = std::atof(argv[++i]);
    } else if (a == "--out" && hasValue) {
      o.out = argv[++i];
    } else if (a == "--notes" && hasValue) {
      for (const char* p = argv[++i]; *p;) {
        char* end = nullptr;
        const long note = std::strtol(p, &end, 10);
        if (end == p || note < 0 || note > 127) return false;
        o.notes.push_back(static_cast<int32_t>(note));
        p = *end == ',' ? end + 1 : end;
      }
    } else if (!a.empty() && a[0] != '-' && o.device.empty()) {
      o.device = a;
    } else {
      return false;
    }
  }
  return o.rate >= 8000 && o.frames >= 1 && o.frames <= 65536 && o.seconds >= 0;
}

void printInfo(Device& d) {
  auto info = std::make_unique<rw::ReWireDeviceInfo>();
  std::memset(info.get(), 0, sizeof *info);
  info->structSize = sizeof *info;
  d.getDeviceInfo(info.get());
  std::printf("device \"%.31s\" version %d info %d\n", info->name, info->version, info->infoValue);
  const int32_t count = std::min(info->channelCount, rw::kMaxChannels);
  std::printf("channels %d\n", count);
  for (int32_t i = 0; i < count; ++i) {
    std::printf("channel %d \"%.31s\"%s%s\n", i, info->channelNames[i], rw::testBit(info->onByDefault, i) ? " on" : "",
                i % 2 == 0 && rw::testBit(info->stereoPairs, i / 2) ? " pair" : "");
  }
  rw::ReWireEventInfo events{sizeof(rw::ReWireEventInfo), 0};
  d.eventInfo(&events);
  for (uint16_t b = 0; b < 32; ++b) {
    if (!(events.busBits >> b & 1u)) continue;
    rw::ReWireEventBusInfo bus{};
    bus.structSize = sizeof bus;
    if (d.busInfo(b, &bus)) std::printf("bus %u \"%.31s\" channels 0x%x\n", b, bus.name, bus.channelBits);
  }
}

bool writeWav(const std::string& path, const std::vector<float>& interleaved, int32_t rate) {
  VstPath filePath(path.c_str());
  AudioFile file(&filePath);
  file.setFormat(new WavFormat(&file));
  file.setChannels(2);
  file.setBits(32);
  file.setFrameSize(8);
  file.setSampleEncoding(AudioFile::kFloat);
  file.setSampleRate(static_cast<float>(rate));
  if (!file.create()) return false;
  const int64_t frames = static_cast<int64_t>(interleaved.size() / 2);
  std::vector<float> copy(interleaved);
  const bool whole = frames == 0 || file.writeFrames(frames, copy.data()) == frames;
  return file.close() && whole;
}

int run(Device& d, const Options& o) {
  rw::MixerLock lock;
  if (!lock.acquire()) {
    std::fprintf(stderr, "ReWireMixer: %s\n", lock.getProblem().c_str());
    return 1;
  }
  auto info = std::make_unique<rw::ReWireDeviceInfo>();
  std::memset(info.get(), 0, sizeof *info);
  d.getDeviceInfo(info.get());
  rw::ReWireOpenInfo openInfo{sizeof(rw::ReWireOpenInfo), {sizeof(rw::ReWireAudioInfo), o.rate, o.frames}};
  const int32_t opened = d.open(&openInfo);
  if (opened != 1) {
    std::fprintf(stderr, "ReWireMixer: the device did not open (%d)\n", opened);
    return 1;
  }
  struct sigaction stop{};
  stop.sa_handler = askStop;
  sigemptyset(&stop.sa_mask);
  sigaction(SIGTERM, &stop, nullptr);
  sigaction(SIGINT, &stop, nullptr);
  // The device's non-audio calls all come from this one thread, as a mixer's idle loop makes them.
  std::atomic<bool> running{true};
  std::atomic<bool> launched{false};
  std::thread idler([&] {
    while (running.load()) {
      d.idle();
      launched = d.panelLaunched() != 0;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  const auto waitUntil = std::chrono::steady_clock::now() + std::chrono::duration<double>(o.waitPanel);
  while (!launched.load() && !stopAsked.load() && std::chrono::steady_clock::now() < waitUntil) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const bool panel = launched.load();
  std::printf("panel %s\n", panel ? "connected" : "absent");
  // Read while the mixer runs, by whoever waits for the panel.
  std::fflush(stdout);

  const int32_t channelCount = std::min(info->channelCount, rw::kMaxChannels);
  std::vector<std::vector<float>> buffers(static_cast<size_t>(channelCount), std::vector<float>(size_t(o.frames)));
  // The blocks recorded; with --from-served the blocks before the panel's first served one are
  // driven but left out (at most --wait-panel seconds of them: a panel that never serves ends
  // the run), and the notes and the song position count from the block after it.
  const int64_t totalBlocks = static_cast<int64_t>(o.seconds * o.rate / o.frames);
  const int64_t waitBlocks = static_cast<int64_t>(o.waitPanel * o.rate / o.frames);
  const int64_t afterSoundBlocks = o.afterSound < 0 ? -1 : static_cast<int64_t>(o.afterSound * o.rate / o.frames);
  std::vector<float> recorded;
  recorded.reserve(size_t(totalBlocks) * size_t(o.frames) * 2);
  int64_t recordedBlocks = 0;
  int64_t servedBlocks = 0;
  int32_t changedEvents = 0;
  std::thread audio([&] {
    auto in = std::make_unique<rw::ReWireDriveIn>();
    std::vector<rw::ReWireEvent> events;
    rw::ReWireEvent outEvents[64];
    const auto start = std::chrono::steady_clock::now();
    const int64_t second = o.rate;
    bool playing = !o.fromServed;
    int64_t soundAt = -1;  // the recorded block where the sound began
    for (int64_t driven = 0; recordedBlocks < totalBlocks && !stopAsked.load(); ++driven) {
      if (!playing && driven >= waitBlocks) break;
      if (soundAt >= 0 && afterSoundBlocks >= 0 && recordedBlocks >= soundAt + afterSoundBlocks) break;
      std::memset(in.get(), 0, sizeof *in);
      in->structSize = sizeof *in;
      for (int32_t c = 0; c < channelCount; ++c) {
        if (rw::testBit(info->onByDefault, c)) {
          rw::setBit(in->requested, c);
          in->buffers[c] = buffers[size_t(c)].data();
          std::fill(buffers[size_t(c)].begin(), buffers[size_t(c)].end(), 0.0f);
        }
      }
      const int64_t from = recordedBlocks * o.frames;
      events.clear();
      for (size_t n = 0; playing && n < o.notes.size(); ++n) {
        const int64_t on = int64_t(n) * second;
        const int64_t off = on + second / 2;
        for (const auto& [at, velocity] : {std::pair{on, 100}, std::pair{off, 0}}) {
          if (at < from || at >= from + o.frames) continue;
          rw::ReWireEvent e{};
          e.type = rw::kEventMidi;
          e.frameOffset = static_cast<uint32_t>(at - from);
          e.words[2] = velocity ? 0x90 : 0x80;
          e.words[3] = static_cast<uint16_t>(o.notes[n]);
          e.words[4] = static_cast<uint16_t>(velocity);
          events.push_back(e);
        }
      }
      in->eventCount = static_cast<int32_t>(events.size());
      in->events = events.data();
      // Song position in 1/15360 quarter notes at 120 beats per minute, transport running, 4/4.
      in->timing[0] = static_cast<int32_t>(from * 15360 * 2 / o.rate);
      in->timing[1] = o.frames;
      in->timing[2] = 1;
      in->timing[3] = 120000;
      in->timing[4] = 4;
      in->timing[5] = 4;
      rw::ReWireDriveOut out{};
      out.structSize = sizeof out;
      out.eventCapacity = 64;
      out.events = outEvents;
      d.drive(in.get(), &out);
      for (int32_t e = 0; e < out.eventCount; ++e) changedEvents += outEvents[e].type == rw::kEventDeviceChanged;
      const bool served = rw::testBit(out.served, 0) || rw::testBit(out.served, 1);
      if (!playing) {
        playing = served;
      } else {
        servedBlocks += served;
        bool sounds = false;
        for (int32_t f = 0; f < o.frames; ++f) {
          const float left = channelCount > 0 ? buffers[0][size_t(f)] : 0.0f;
          const float right = channelCount > 1 ? buffers[1][size_t(f)] : 0.0f;
          recorded.push_back(left);
          recorded.push_back(right);
          sounds |= std::abs(left) > kSoundLevel || std::abs(right) > kSoundLevel;
        }
        if (sounds && soundAt < 0) soundAt = recordedBlocks;
        ++recordedBlocks;
      }
      if (!o.direct) std::this_thread::sleep_until(start + std::chrono::duration<double>(double((driven + 1) * o.frames) / o.rate));
    }
  });
  audio.join();
  float peak = 0.0f;
  for (const float s : recorded) peak = std::max(peak, std::abs(s));
  std::printf("blocks %lld served %lld changed %d peak %.4f\n", static_cast<long long>(recordedBlocks),
              static_cast<long long>(servedBlocks), changedEvents, peak);
  if (!o.out.empty() && !writeWav(o.out, recorded, o.rate)) {
    std::fprintf(stderr, "ReWireMixer: cannot write %s\n", o.out.c_str());
  }
  running = false;
  idler.join();
  d.quitPanel();
  // Lets the panel read the request before the channel goes.
  for (int i = 0; i < 20; ++i) {
    d.idle();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  d.close();
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!parse(argc, argv, o)) {
    std::fprintf(stderr,
                 "usage: ReWireMixer [DEVICE.so] [--register] [--info] [--rate R] [--frames N] [--seconds S] "
                 "[--wait-panel S] [--from-served] [--after-sound S] [--notes N,N...] [--direct] [--out OUT.wav]\n");
    return 2;
  }
  std::string path = o.device.empty() ? rw::firstRegisteredDevicePath() : o.device;
  if (path.empty()) {
    std::fprintf(stderr, "ReWireMixer: no device given and none registered\n");
    return 1;
  }
  char absolute[PATH_MAX];
  if (!realpath(path.c_str(), absolute)) {
    std::fprintf(stderr, "ReWireMixer: no device at %s\n", path.c_str());
    return 1;
  }
  Device d;
  if (!load(absolute, d)) return 1;
  if (o.registerDevice) {
    const int32_t result = d.registerServer();
    std::printf("register %s\n", result == 0 ? "ok" : "failed");
    if (result != 0) return 1;
  }
  if (o.info) printInfo(d);
  if (o.registerDevice || o.info) return 0;
  return run(d, o);
}
