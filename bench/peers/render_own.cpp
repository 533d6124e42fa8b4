// The plug-in's side of the side-by-side run: loads VarnixPlayer.so through its VST 2.4 entry,
// opens it, loads a WAV as the program (or, with --program FILE, a program file of the
// instrument's own) and turns mains on (the start-up, timed on its own), then plays N notes on
// channel 1 (keys centred on 60, velocity 127, all at frame 0) through `seconds` of 512-frame
// blocks with the notes held. Prints one line of name/value pairs. A WAV loads the default zone
// with its voice group of 16: of more notes the rest are stolen at once, and the figure counts
// them as played (the workload's saw.fxp is the same zone with room for 128 voices).
#include <dlfcn.h>
#include <sys/resource.h>
#include <time.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/vst/VstTypes.h"

namespace {

intptr_t host(AEffect*, int32_t op, int32_t, intptr_t, void* ptr, float) {
  switch (op) {
    case audioMasterVersion: return 2400;
    case audioMasterGetSampleRate: return 44100;
    case audioMasterGetBlockSize: return 512;
    case audioMasterCanDo: return ptr && !std::strcmp(static_cast<const char*>(ptr), "receiveVstMidiEvent");
    default: return 0;
  }
}

double clock(clockid_t id) {
  timespec t;
  clock_gettime(id, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}
double cpu() { return clock(CLOCK_PROCESS_CPUTIME_ID); }
double wall() { return clock(CLOCK_MONOTONIC); }
long faults() {
  rusage ru;
  getrusage(RUSAGE_SELF, &ru);
  return ru.ru_minflt + ru.ru_majflt;
}
double rssMb() {
  rusage ru;
  getrusage(RUSAGE_SELF, &ru);
  return ru.ru_maxrss / 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
  // "--program FILE" in the sample's place names what is loaded the same way.
  const int shift = argc > 2 && !std::strcmp(argv[2], "--program") ? 1 : 0;
  if (argc < 5 + shift) {
    std::fprintf(stderr, "usage: %s VarnixPlayer.so (sample.wav | --program FILE.fxp) N seconds\n", argv[0]);
    return 1;
  }
  char* const loaded = argv[2 + shift];
  const int n = std::atoi(argv[3 + shift]);
  const double seconds = std::atof(argv[4 + shift]);
  if (!shift && n > 16)
    std::fprintf(stderr, "%s: a WAV's zone holds 16 voices; %d notes count %d stolen ones as played\n", argv[0], n,
                 n - 16);
  const long f0 = faults();
  const double c0 = cpu(), w0 = wall();
  void* lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    std::fprintf(stderr, "%s\n", dlerror());
    return 1;
  }
  auto entry = reinterpret_cast<AEffect* (*)(audioMasterCallback)>(dlsym(lib, "VSTPluginMain"));
  AEffect* e = entry ? entry(&host) : nullptr;
  if (!e) {
    std::fprintf(stderr, "no plug-in entry\n");
    return 1;
  }
  e->dispatcher(e, effOpen, 0, 0, nullptr, 0);
  e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, 44100.0f);
  e->dispatcher(e, effSetBlockSize, 0, 512, nullptr, 0);
  if (e->dispatcher(e, effVendorSpecific, vstFourCC('q', 'k', 'R', 'b'), vstFourCC('L', 'o', 'a', 'd'), loaded, 0) != 1) {
    std::fprintf(stderr, "program not loaded\n");
    return 1;
  }
  e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0);
  const double c1 = cpu(), w1 = wall();
  const long f1 = faults();
  const double startupRss = rssMb();

  std::vector<std::vector<float>> buffers(e->numOutputs, std::vector<float>(512));
  std::vector<float*> channels;
  for (auto& b : buffers) channels.push_back(b.data());
  std::vector<VstMidiEvent> midi(n);
  std::vector<char> storage(sizeof(VstEvents) + (n + 1) * sizeof(VstEvent*));
  auto* events = reinterpret_cast<VstEvents*>(storage.data());
  events->numEvents = n;
  VstEvent** slots = events->events;  // as many as the storage holds, past the declared two
  for (int i = 0; i < n; ++i) {
    VstMidiEvent& m = midi[i];
    std::memset(&m, 0, sizeof m);
    m.type = kVstMidiType;
    m.byteSize = sizeof m;
    m.midiData[0] = static_cast<char>(0x90);
    m.midiData[1] = static_cast<char>(60 - n / 2 + i);
    m.midiData[2] = 127;
    slots[i] = reinterpret_cast<VstEvent*>(&m);
  }
  const long blocks = std::lround(seconds * 44100.0 / 512.0);
  double energy = 0.0;
  long counted = 0;
  const double w2 = wall(), c2 = cpu();
  for (long b = 0; b < blocks; ++b) {
    if (b == 0 && n > 0) e->dispatcher(e, effProcessEvents, 0, 0, events, 0);
    e->processReplacing(e, nullptr, channels.data(), 512);
    if (b == blocks / 2) {
      for (float x : buffers[0]) energy += double(x) * x;
      counted += 512;
    }
  }
  const double c3 = cpu(), w3 = wall();
  e->dispatcher(e, effMainsChanged, 0, 0, nullptr, 0);
  e->dispatcher(e, effClose, 0, 0, nullptr, 0);
  dlclose(lib);
  std::printf(
      "N %d seconds %.1f startup_cpu %.4f startup_wall %.4f startup_faults %ld startup_rss_MB %.1f render_cpu %.4f "
      "render_wall %.4f rms %.4f maxrss_MB %.1f faults %ld voices_per_core %.0f\n",
      n, seconds, c1 - c0, w1 - w0, f1 - f0, startupRss, c3 - c2, w3 - w2, counted ? std::sqrt(energy / counted) : 0.0,
      rssMb(), faults() - f0, n > 0 ? n * (blocks * 512 / 44100.0) / (c3 - c2) : 0.0);
  return 0;
}
