// How many simultaneous disk streams one streaming worker sustains at 44.1 kHz, and what a
// voice's refill of a 128-frame unit from RAM costs.
//
// Voices read 128-frame blocks while the worker's fill keeps each one supplied
// between blocks on the same thread, from 16-bit stereo files on the local disk
// (freshly written, so mostly from the page cache). The "streams" counter is frames
// delivered per second / 44100: the number of real-time voices that one worker's
// filling (with the reads) keeps supplied.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/common/samples/SampleFiles.h"
#include "engine/audiofile/IntFloatLanes.h"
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

}  // namespace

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

BENCHMARK_MAIN();
