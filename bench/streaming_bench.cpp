// How many simultaneous disk streams one streaming worker sustains at 44.1 kHz, what a voice's
// refill of a 128-frame unit from RAM costs, and whether a thousand voices streaming through the
// instrument in real time stay supplied.
//
// Voices read 128-frame blocks while the worker's fill keeps each one supplied
// between blocks on the same thread, from 16-bit stereo files on the local disk
// (freshly written, so mostly from the page cache). The "streams" counter is frames
// delivered per second / 44100: the number of real-time voices that one worker's
// filling (with the reads) keeps supplied.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchEngine.h"
#include "tests/common/samples/SampleFiles.h"
#include "engine/audiofile/IntFloatLanes.h"
#include "engine/render/RenderKernel.h"
#include "engine/stream/SampleStream.h"
#include "engine/stream/StreamingEngine.h"
#include "support/VstPath.h"

namespace {

constexpr int32_t kFrames = 10 * 44100;
constexpr int32_t kChannels = 2;

void BM_StreamsOneWorkerSustains(benchmark::State& state) {
  const int32_t voices = static_cast<int32_t>(state.range(0));
  char folder[] = "/tmp/varnix-streambench-XXXXXX";
  if (!mkdtemp(folder)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  // Stereo 16-bit voices keep four buffers in flight at the default read-ahead, more
  // than the three per voice the pool is sized for; the figure is about filling.
  auto* engine = new StreamingEngine(44100.0, nullptr, 1.0, 2 * voices, true);
  engine->stop();
  std::vector<SampleStream*> streams;
  for (int32_t i = 0; i < 4; ++i) {
    const std::string file =
        sample_files::writeSample(std::string(folder) + "/s" + std::to_string(i), sample_files::risingPattern(kFrames, kChannels));
    VstPath path(file.c_str());
    auto* stream = new SampleStream(engine, &path);
    stream->setPlayRange(0, kFrames, 0, false);
    streams.push_back(stream);
  }
  std::vector<float> out(128 * kChannels);
  int64_t delivered = 0;
  for (auto _ : state) {
    std::vector<SampleStreamHandle*> handles;
    std::vector<SampleStream*> owners;
    for (int32_t v = 0; v < voices; ++v) {
      SampleStream* s = streams[static_cast<size_t>(v) % streams.size()];
      if (SampleStreamHandle* h = s->open()) {
        handles.push_back(h);
        owners.push_back(s);
      }
    }
    for (int32_t at = 0; at + 128 < kFrames - 70; at += 128) {
      for (size_t v = 0; v < handles.size(); ++v) {
        StreamSlot* slot = handles[v]->slot;
        while (slot && slot->active && owners[v]->needsData(slot)) owners[v]->fill(slot);
        // Only frames really delivered count; a voice that ran dry adds nothing.
        if (owners[v]->read(handles[v], out.data(), at, 128) && !owners[v]->isAtEnd(handles[v])) delivered += 128;
        benchmark::DoNotOptimize(out.data());
      }
    }
    for (size_t v = 0; v < handles.size(); ++v) {
      StreamSlot* slot = handles[v]->slot;
      owners[v]->release(handles[v]);
      if (slot && slot->released) owners[v]->fill(slot);
    }
  }
  state.counters["frames"] = static_cast<double>(delivered);
  state.counters["streams"] = benchmark::Counter(static_cast<double>(delivered) / 44100.0, benchmark::Counter::kIsRate);
  for (SampleStream* s : streams) {
    std::remove(s->getPath()->textPointer());
    s->decrementRefCount();
  }
  engine->decrementRefCount();
  std::remove(folder);
}

// ---- A thousand streamed voices ----

constexpr int32_t kStreamBlock = 64;
constexpr double kStreamSeconds = 30.0;
// Each file outlasts the run, so no voice reaches its end or plays from a loop held in RAM.
constexpr int32_t kStreamFileFrames = 31 * 44100;
constexpr int32_t kFilesPerInstrument = 8;
constexpr int32_t kVoicesPerInstrument = 250;

double clockSeconds(clockid_t id) {
  timespec t{};
  clock_gettime(id, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Written, on the disk and, when asked, out of the page cache (its dirty pages written first,
// which the cache cannot drop).
bool writeStreamFile(const std::string& path, int32_t bits, int32_t channels, int32_t seed, bool evict) {
  std::vector<int32_t> samples(size_t(kStreamFileFrames) * size_t(channels));
  // A quiet sine a file of its own pitch, so the voices' sum stays in range.
  const double level = bits == 24 ? 800000.0 : 3000.0, step = 2.0 * 3.141592653589793 * (110.0 + 7.0 * seed) / 44100.0;
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = int32_t(level * std::sin(step * double(i / size_t(channels))));
  if (!sample_files::writePcmWav(path, channels, bits, samples)) return false;
  if (!evict) return true;
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  const bool done = ::fdatasync(fd) == 0 && ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0;
  ::close(fd);
  return done;
}

// One instrument's engine, its sample manager and worker, and a program of one zone per file,
// each zone over its own stretch of keys: a kind of file (bits, channels) per instrument.
struct StreamedInstrument {
  StreamedInstrument(const std::string& folder, int32_t bits, int32_t channels) {
    engine.setSampleRateAndBlockSize(44100.0, kStreamBlock);
    engine.setRenderTable(&render::kernelRenderTable());
    // Stereo and 24-bit voices keep more buffers in flight than the pool gives a voice by
    // default: the pool is sized for twice the voices, as far as the manager allows.
    manager.setStreamingVoices(2 * kVoicesPerInstrument);
    root = new ProgramNode(&manager, nullptr, "ROOT");
    manager.setRoot(root);
    program = root->createChild();
    for (int32_t f = 0; f < kFilesPerInstrument; ++f) {
      const std::string file = folder + "/b" + std::to_string(bits) + "c" + std::to_string(channels) + "f" + std::to_string(f) + ".wav";
      files.push_back(file);
      Zone* zone = manager.allocateZone(program);
      const int32_t low = f * 16, high = low + 15;
      VstPath path(file.c_str());
      if (!writeStreamFile(file, bits, channels, f, false) ||
          !zone->loadSampleFile(&path, ZoneRange(low, high, 0, 127), false, false)) {
        manager.freeZone(zone);
        continue;
      }
      zone->startKey = low;
      zone->endKey = high;
      zone->startVelocity = 0;
      zone->endVelocity = 127;
      zone->keyVoiceLimit = 4;
      // Every key at the file's own speed: a high key would otherwise run through its file in
      // moments and stream many times the frames of a real-time voice.
      zone->setNoTranspose(true);
      program->addZone(zone);
      if (zone->openSample(false)) ++opened;
    }
    // Two parts on the program, so no key holds two of the voices (a repeated key ends its note).
    engine.bindPart(0, program, true);
    engine.bindPart(1, program, true);
    engine.resume();
  }
  ~StreamedInstrument() {
    engine.suspend();
    engine.stopAllVoices();
    engine.collectReleasedZones();
    engine.clearPartMaps(0);
    engine.clearPartMaps(1);
    root->release();
    for (const std::string& file : files) std::remove(file.c_str());
  }
  StreamedInstrument(const StreamedInstrument&) = delete;
  StreamedInstrument& operator=(const StreamedInstrument&) = delete;

  // The voices whose stream slot saw a read past its fill: the sounding ones (allocated slots)
  // or all that played, a slot keeping its count until it is set up for another voice.
  int32_t voicesWithUnderruns(bool soundingOnly) const {
    const StreamingEngine* streaming = manager.getStreamingEngine();
    int32_t n = 0;
    for (int32_t i = 0; i < StreamingEngine::kSlotCount; ++i)
      if ((!soundingOnly || streaming->isSlotAllocated(i)) && streaming->slotAt(i)->underruns.load(std::memory_order_relaxed) > 0)
        ++n;
    return n;
  }

  SampleManager manager;
  AEffect pins = bench_engine::stereoPins();
  SamplerEngine engine{nullptr, &manager, &pins};
  ProgramNode* root = nullptr;
  ProgramNode* program = nullptr;
  std::vector<std::string> files;
  int32_t opened = 0;
};

}  // namespace

// 1000 voices in four instruments (16-bit mono, 16-bit stereo, 24-bit mono, 24-bit stereo, 250
// voices each over eight files of 31 s) played through the instruments' engines in 64-frame
// blocks, each on a playing thread of its own paced to real time for 30 s of audio, the four
// streaming workers at the priority a new thread gets. range(0) 1 drops the files from the page
// cache after the preloads are made, so every refill reads the disk. "underruns": reads past a
// stream's fill; "clean_voices": voices that never made one, of "voices" still sounding at the
// end (a voice whose read comes up short ends); "voices_underran": the voices that made one;
// "worker_us_per_voice_s": the workers' CPU (the process's less the playing threads') per
// streamed voice and second of audio; "late_blocks": blocks the playing threads finished after
// their real-time deadline (of 4 x 20 671); "playing_cpu_s": the playing threads' CPU.
void BM_ThousandStreamedVoices(benchmark::State& state) {
  const bool evict = state.range(0) != 0;
  char folder[] = "/tmp/varnix-thousandstreams-XXXXXX";
  if (!mkdtemp(folder)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  constexpr int32_t kKinds[4][2] = {{16, 1}, {16, 2}, {24, 1}, {24, 2}};
  std::vector<std::unique_ptr<StreamedInstrument>> instruments;
  for (const auto& kind : kKinds) instruments.push_back(std::make_unique<StreamedInstrument>(folder, kind[0], kind[1]));
  for (const auto& instrument : instruments) {
    if (instrument->opened != kFilesPerInstrument) {
      state.SkipWithError("a sample did not open");
      instruments.clear();
      std::remove(folder);
      return;
    }
  }
  // The preloads are made by the workers; a note started on one that is still being made would
  // end when it is replaced, as a host plays only once the program has loaded.
  for (const auto& instrument : instruments) {
    StreamingEngine* streaming = instrument->manager.getStreamingEngine();
    for (int32_t tries = 0; tries < 600 && !streaming->waitUntilFilled(100); ++tries) {
    }
  }
  if (evict) {
    for (const auto& instrument : instruments)
      for (const std::string& file : instrument->files) {
        const int fd = ::open(file.c_str(), O_RDONLY);
        if (fd >= 0) {
          ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
          ::close(fd);
        }
      }
  }
  const int64_t blocks = int64_t(kStreamSeconds * 44100.0 / kStreamBlock);
  const double period = double(kStreamBlock) / 44100.0;
  int64_t underruns = 0, late = 0, voiceBlocks = 0;
  int32_t clean = 0, sounding = 0, underran = 0;
  double workerCpu = 0.0, playCpu = 0.0;
  for (auto _ : state) {
    for (const auto& instrument : instruments) instrument->manager.getStreamingEngine()->takeUnderrun();
    int64_t underrunsBefore = 0;
    for (const auto& instrument : instruments) underrunsBefore += instrument->manager.getStreamingEngine()->getUnderrunCount();
    // Half the voices on each part's channel, one a key.
    for (const auto& instrument : instruments)
      for (int32_t v = 0; v < kVoicesPerInstrument; ++v)
        instrument->engine.noteOn(v % 2, v / 2, 100, 0);
    // Each instrument on a playing thread of its own, as a host runs instances side by side.
    struct Played {
      int64_t late = 0, voiceBlocks = 0;
      double cpu = 0.0;
    };
    std::vector<Played> played(instruments.size());
    const double process0 = clockSeconds(CLOCK_PROCESS_CPUTIME_ID);
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const double start = double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
    std::vector<std::thread> players;
    for (size_t k = 0; k < instruments.size(); ++k) {
      players.emplace_back([&, k] {
        SamplerEngine& engine = instruments[k]->engine;
        Played& mine = played[k];
        std::vector<float> left(kStreamBlock), right(kStreamBlock);
        float* outputs[2] = {left.data(), right.data()};
        const double cpu0 = clockSeconds(CLOCK_THREAD_CPUTIME_ID);
        for (int64_t b = 0; b < blocks; ++b) {
          engine.processReplacing(nullptr, outputs, kStreamBlock);
          mine.voiceBlocks += engine.getPlayingVoiceCount();
          benchmark::DoNotOptimize(left.data());
          const double due = start + double(b + 1) * period;
          if (clockSeconds(CLOCK_MONOTONIC) > due) ++mine.late;
          timespec deadline{};
          deadline.tv_sec = time_t(due);
          deadline.tv_nsec = long((due - double(deadline.tv_sec)) * 1e9);
          clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr);
        }
        mine.cpu = clockSeconds(CLOCK_THREAD_CPUTIME_ID) - cpu0;
      });
    }
    for (std::thread& player : players) player.join();
    double playingCpu = 0.0;
    for (const Played& p : played) {
      late += p.late;
      voiceBlocks += p.voiceBlocks;
      playingCpu += p.cpu;
    }
    playCpu += playingCpu;
    workerCpu += (clockSeconds(CLOCK_PROCESS_CPUTIME_ID) - process0) - playingCpu;
    for (const auto& instrument : instruments) {
      sounding += instrument->engine.getPlayingVoiceCount();
      clean += instrument->engine.getPlayingVoiceCount() - instrument->voicesWithUnderruns(true);
      underran += instrument->voicesWithUnderruns(false);
      underruns += instrument->manager.getStreamingEngine()->getUnderrunCount();
      instrument->engine.allNotesOff();
      instrument->engine.stopAllVoices();
    }
    underruns -= underrunsBefore;
  }
  const double voiceSeconds = double(voiceBlocks) * kStreamBlock / 44100.0;
  state.counters["voices"] = double(sounding) / double(state.iterations());
  state.counters["voices_underran"] = double(underran) / double(state.iterations());
  state.counters["clean_voices"] = double(clean) / double(state.iterations());
  state.counters["underruns"] = double(underruns);
  state.counters["late_blocks"] = double(late);
  state.counters["playing_cpu_s"] = playCpu;
  state.counters["worker_us_per_voice_s"] = voiceSeconds > 0.0 ? workerCpu * 1e6 / voiceSeconds : 0.0;
  state.counters["preload_frames"] =
      double(instruments[0]->program->zoneAt(0)->playingSample()->getPreloadFrames());
  instruments.clear();
  std::remove(folder);
}

// A voice's refills from a sample held in RAM (looped, so every unit lies in a held block):
// range(0) bits (16, 24), range(1) channels, range(2) the path: 0 the per-sample conversion
// and the block search, 1 the baseline block reads and the block search, 2 the block reads and
// the direct path as the processor allows. "units" is 128-frame refills per second.
void BM_RefillFromRam(benchmark::State& state) {
  const int32_t bits = int32_t(state.range(0)), channels = int32_t(state.range(1));
  constexpr int32_t kLength = 40000;
  char folder[] = "/tmp/varnix-refillbench-XXXXXX";
  if (!mkdtemp(folder)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  std::vector<int32_t> samples(size_t(kLength) * size_t(channels));
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = int32_t((i * 7919) % 60000) - 30000;
  const std::string file = std::string(folder) + "/r.wav";
  if (!sample_files::writePcmWav(file, channels, bits, samples)) {
    state.SkipWithError("cannot write the sample");
    return;
  }
  auto* engine = new StreamingEngine(44100.0, nullptr, 1.0, 16, true);
  engine->stop();
  VstPath path(file.c_str());
  auto* stream = new SampleStream(engine, &path);
  stream->setPlayRange(0, kLength, 0, false);
  const StreamLoopPoints loop{1000.0, 31000.0, 0, 1, 0.0};
  stream->setLoop(&loop, 0, 0);
  const int64_t route = state.range(2);
  constexpr intfloat_lanes::Lanes kPathLanes[] = {intfloat_lanes::Lanes::kScalar, intfloat_lanes::Lanes::kBaseline,
                                                  intfloat_lanes::Lanes::kAuto};
  intfloat_lanes::forceLanes(kPathLanes[route]);
  SampleStream::forceBlockPath(route < 2);
  SampleStreamHandle* handle = stream->open();
  std::vector<float> out(size_t(128) * size_t(channels));
  int64_t units = 0;
  int32_t at = 0;
  for (auto _ : state) {
    for (int32_t u = 0; u < 64 && handle; ++u, at += 128, ++units) stream->read(handle, out.data(), at, 128);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["units"] = benchmark::Counter(double(units), benchmark::Counter::kIsRate);
  state.counters["direct_share"] = units > 0 ? double(stream->getDirectUnits()) / double(units) : 0.0;
  if (handle) stream->release(handle);
  for (int32_t i = 0; i < StreamingEngine::kSlotCount; ++i)
    if (engine->slotAt(i)->released) stream->fill(engine->slotAt(i));
  intfloat_lanes::forceLanes(intfloat_lanes::Lanes::kAuto);
  SampleStream::forceBlockPath(false);
  stream->decrementRefCount();
  engine->decrementRefCount();
  std::remove(file.c_str());
  std::remove(folder);
}

BENCHMARK(BM_RefillFromRam)
    ->ArgNames({"bits", "channels", "path"})
    ->ArgsProduct({{16, 24}, {1, 2}, {0, 1, 2}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StreamsOneWorkerSustains)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ThousandStreamedVoices)->ArgName("evicted")->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->Iterations(1)
    ->UseRealTime();

BENCHMARK_MAIN();
