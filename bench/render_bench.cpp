// The render kernel's cost per voice: the unfiltered mono and stereo members through the
// engine's block loop. "voices" is voice frames per second / 44100: how many such voices one
// core carries in real time at 44.1 kHz (1e9 / (ns per voice-frame x 44100)).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/BenchEngine.h"
#include "engine/model/Zone.h"
#include "engine/render/RenderKernel.h"
#include "engine/voice/SamplerEngine.h"
#include "platform/system/FloatMath.h"

namespace {

constexpr int32_t kVoices = 32;

// range(0): channels; range(1): block frames.
void BM_RenderVoices(benchmark::State& state) {
  const int32_t channels = static_cast<int32_t>(state.range(0));
  const int32_t block = static_cast<int32_t>(state.range(1));
  bench_engine::Rig rig(8 * 44100, channels, block);
  SamplerEngine& engine = rig.engine;
  Zone* zone = rig.zone;
  render::installKernel(engine);
  zone->rootKey = 60;
  zone->keyVoiceLimit = kVoices;
  // Envelopes, both LFOs, noise, pitch modulation and the drive: the member's full work.
  zone->renderFlags = 0x1 | 0x2 | 0x4 | 0x8;
  zone->dcfActive = 0;
  zone->filterEnvNeeded = 1;
  zone->setFatness(0.5f, true);
  if (!rig.open(state)) return;
  zone->filterMode = channels == 1 ? 0 : 3;
  rig.play();
  std::vector<float> left(static_cast<size_t>(block)), right(static_cast<size_t>(block));
  float* outputs[2] = {left.data(), right.data()};
  int64_t voiceFrames = 0;
  ScopedDenormalGuard denormals;
  for (auto _ : state) {
    if (!zone->sample) break;
    // Voices whose sample ran out are replaced, so the count stays level.
    if (engine.getPlayingVoiceCount() < kVoices) {
      state.PauseTiming();
      for (int32_t i = engine.getPlayingVoiceCount(); i < kVoices; ++i) engine.noteOn(0, 48 + i % 24, 100, 0);
      state.ResumeTiming();
    }
    engine.processReplacing(nullptr, outputs, block);
    voiceFrames += static_cast<int64_t>(engine.getPlayingVoiceCount()) * block;
    benchmark::DoNotOptimize(left.data());
  }
  state.counters["voices"] = benchmark::Counter(static_cast<double>(voiceFrames) / 44100.0, benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_RenderVoices)
    ->ArgNames({"channels", "block"})
    ->ArgsProduct({{1, 2}, {32, 128, 512}})
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
