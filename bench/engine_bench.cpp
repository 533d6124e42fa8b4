// What the engine's block loop costs around the render functions: event fan-out, note-on
// (zone table, triggers, allocation, stream handle), the voice walk and freeing, with a render
// function that only adds the stream's frames. "voices" is sounding voices x blocks per second
// / (44100 / 128): how many such voices one core carries in real time before any DSP.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/BenchEngine.h"
#include "engine/model/SampleManager.h"
#include "engine/model/Zone.h"
#include "engine/voice/SamplerEngine.h"

namespace {

constexpr int32_t kBlock = 128;

void addFrames(SamplerVoice& voice, float* const* buses, int32_t frames) noexcept {
  float* data = voice.sampleBuffer;
  if (!voice.readStream(data, voice.streamFrame, frames) || voice.streamAtEnd()) {
    voice.finish();
    return;
  }
  voice.streamFrame += frames;
  const int32_t stride = voice.channelCount;
  for (int32_t i = 0; i < frames; ++i) {
    if (buses[0]) buses[0][i] += data[i * stride];
    if (buses[1]) buses[1][i] += data[i * stride + stride - 1];
  }
  voice.level = 1.0;
}

void BM_EngineBlocks(benchmark::State& state) {
  const int32_t voices = static_cast<int32_t>(state.range(0));
  RenderTable table;
  for (auto& f : table.special) f = addFrames;
  for (auto& group : table.group)
    for (auto& f : group) f = addFrames;
  bench_engine::Rig rig(4 * 44100, 2, kBlock);
  SamplerEngine& engine = rig.engine;
  engine.setRenderTable(&table);
  rig.zone->keyVoiceLimit = 9;
  if (!rig.open(state)) return;
  rig.play();
  Zone* zone = rig.zone;
  std::vector<float> left(kBlock), right(kBlock);
  float* outputs[2] = {left.data(), right.data()};
  int64_t voiceBlocks = 0;
  for (auto _ : state) {
    if (!zone->sample) break;
    // Notes start each 16 blocks, as a busy passage would; the voices play on between.
    for (int32_t i = 0; i < voices; ++i) engine.noteOn(0, 36 + i % 60, 100, i % kBlock);
    for (int32_t block = 0; block < 16; ++block) {
      engine.processReplacing(nullptr, outputs, kBlock);
      voiceBlocks += engine.getPlayingVoiceCount();
      benchmark::DoNotOptimize(left.data());
    }
    engine.allNotesOff();
    engine.processReplacing(nullptr, outputs, kBlock);
  }
  state.counters["voices"] =
      benchmark::Counter(static_cast<double>(voiceBlocks) * kBlock / 44100.0, benchmark::Counter::kIsRate);
}

// The start-up share of a new block size (the host's first resume): the engine's buffers and
// every one of its voices taking their send buffers, at range(0) frames a block.
void BM_EngineBlockSize(benchmark::State& state) {
  const int32_t block = static_cast<int32_t>(state.range(0));
  SampleManager manager;
  AEffect pins = bench_engine::stereoPins();
  SamplerEngine engine(nullptr, &manager, &pins);
  int32_t next = block;
  for (auto _ : state) {
    engine.setSampleRateAndBlockSize(44100.0, next);
    // Alternating sizes, so every pass makes its buffers anew.
    next = next == block ? block + 1 : block;
    benchmark::ClobberMemory();
  }
}

}  // namespace

BENCHMARK(BM_EngineBlocks)->Arg(16)->Arg(128)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EngineBlockSize)->Arg(512)->Arg(2048)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
