// A JACK recorder of the tests' own: `PendrelJackRecorder PORT SECONDS FILE` registers
// PendrelRecorder:in before PORT exists, connects PORT to it the moment it appears, and records
// SECONDS of it from then on into FILE as 32-bit floats. Unlike jack_rec, which needs its port at
// its start, it misses nothing of what a program plays from its first cycle. On stdout:
// "connected MS" and "first-sound MS" (or "first-sound none"), on the monotonic clock in
// milliseconds, so that a caller can tell how long after its own start the sound began.
#include <jack/jack.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Recorder {
  jack_port_t* port = nullptr;
  std::vector<float> samples;  // made before the client runs: the process thread only writes
  std::atomic<size_t> recorded{0};
  std::atomic<bool> connected{false};
};

int process(jack_nframes_t frames, void* self) {
  auto& recorder = *static_cast<Recorder*>(self);
  if (!recorder.connected.load(std::memory_order_acquire)) return 0;
  const auto* in = static_cast<const float*>(jack_port_get_buffer(recorder.port, frames));
  size_t at = recorder.recorded.load(std::memory_order_relaxed);
  for (jack_nframes_t i = 0; i < frames && at < recorder.samples.size(); ++i) recorder.samples[at++] = in[i];
  recorder.recorded.store(at, std::memory_order_release);
  return 0;
}

double nowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s PORT SECONDS FILE\n", argv[0]);
    return 2;
  }
  jack_client_t* client = jack_client_open("PendrelRecorder", JackNoStartServer, nullptr);
  if (!client) {
    std::fprintf(stderr, "%s: no JACK server answers\n", argv[0]);
    return 1;
  }
  Recorder recorder;
  const double rate = jack_get_sample_rate(client);
  recorder.samples.assign(static_cast<size_t>(std::atof(argv[2]) * rate), 0.0f);
  recorder.port = jack_port_register(client, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
  if (!recorder.port) return 1;
  jack_set_process_callback(client, &process, &recorder);
  if (jack_activate(client) != 0) return 1;
  const std::string own = std::string(jack_get_client_name(client)) + ":in";
  // The port is looked for every millisecond in the server's shared graph. A program registers
  // its ports before it activates, and the server refuses connections to an inactive client's
  // ports: a connect request every millisecond meanwhile keeps a synchronous server's request
  // thread busy while the program's own activation waits on it. So the connection is asked for
  // once the port has one of its own (a program that plays connects its outputs when it
  // activates), or a quarter of a second after it appeared, and then every 50 ms.
  double connectedAt = 0.0;
  int sinceSeen = -1;
  for (int i = 0; i < 120000 && !recorder.connected.load(); ++i) {
    const jack_port_t* target = jack_port_by_name(client, argv[1]);
    if (target && sinceSeen < 0) sinceSeen = 0;
    const bool ask = target && (jack_port_connected(target) > 0 || (sinceSeen >= 250 && sinceSeen % 50 == 0));
    if (ask && jack_connect(client, argv[1], own.c_str()) == 0) {
      connectedAt = nowMs();
      recorder.connected.store(true, std::memory_order_release);
      break;
    }
    if (sinceSeen >= 0) ++sinceSeen;
    ::usleep(1000);
  }
  if (!recorder.connected.load()) {
    std::fprintf(stderr, "%s: %s never appeared\n", argv[0], argv[1]);
    jack_client_close(client);
    return 1;
  }
  while (recorder.recorded.load(std::memory_order_acquire) < recorder.samples.size()) ::usleep(10000);
  jack_deactivate(client);
  jack_client_close(client);
  std::printf("connected %.1f\n", connectedAt);
  size_t first = 0;
  while (first < recorder.samples.size() && std::fabs(recorder.samples[first]) < 0.005f) ++first;
  if (first < recorder.samples.size())
    std::printf("first-sound %.1f\n", connectedAt + static_cast<double>(first) * 1000.0 / rate);
  else
    std::printf("first-sound none\n");
  FILE* out = std::fopen(argv[3], "wb");
  if (!out) return 1;
  const size_t written = std::fwrite(recorder.samples.data(), sizeof(float), recorder.samples.size(), out);
  return std::fclose(out) == 0 && written == recorder.samples.size() ? 0 : 1;
}
