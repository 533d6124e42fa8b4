// The render kernel's cost per voice: the unfiltered mono and stereo members through the
// engine's block loop. "voices" is voice frames per second / 44100: how many such voices one
// core carries in real time at 44.1 kHz (1e9 / (ns per voice-frame x 44100)). The side-by-side
// case renders the same load through the kernel and through the scalar reference the tests
// compare it with, and reports how many times faster the kernel is.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "bench/BenchEngine.h"
#include "engine/model/Zone.h"
#include "engine/render/RenderKernel.h"
#include "engine/voice/SamplerEngine.h"
#include "platform/system/FloatMath.h"
#include "tests/engine/render/RenderReference.h"

namespace {

constexpr int32_t kVoices = 32;

const RenderTable& referenceTable() {
  static const RenderTable table = [] {
    RenderTable t;
    t.group[0][0] = render_reference::renderGroupPlain;
    t.group[3][0] = render_reference::renderGroupPlain;
    return t;
  }();
  return table;
}

// One engine keeping kVoices voices of the member's full work: both envelopes, both LFOs,
// noise, the step envelope, pitch modulation and the drive.
struct VoiceLoad {
  VoiceLoad(int32_t channels, int32_t frames, const RenderTable& table)
      : rig(8 * 44100, channels, frames), block(frames), left(size_t(frames)), right(size_t(frames)) {
    rig.engine.setRenderTable(&table);
    Zone* zone = rig.zone;
    zone->rootKey = 60;
    zone->keyVoiceLimit = kVoices;
    zone->renderFlags = 0x1 | 0x2 | 0x4 | 0x8 | 0x80;
    zone->dcfActive = 0;
    zone->filterEnvNeeded = 1;
    zone->setFatness(0.5f, true);
  }
  bool start(benchmark::State& state) {
    if (!rig.open(state)) return false;
    rig.zone->filterMode = rig.zone->sampleChannels == 1 ? 0 : 3;
    rig.play();
    return true;
  }
  bool full() const { return rig.engine.getPlayingVoiceCount() >= kVoices; }
  // Voices whose sample ran out are replaced, so the count stays level.
  void topUp() {
    SamplerEngine& engine = rig.engine;
    for (int32_t i = engine.getPlayingVoiceCount(); i < kVoices; ++i) engine.noteOn(0, 48 + i % 24, 100, 0);
  }
  // One block; the voice frames it rendered.
  int64_t render() {
    float* outputs[2] = {left.data(), right.data()};
    rig.engine.processReplacing(nullptr, outputs, block);
    benchmark::DoNotOptimize(left.data());
    return int64_t(rig.engine.getPlayingVoiceCount()) * block;
  }

  bench_engine::Rig rig;
  int32_t block;
  std::vector<float> left, right;
};

// range(0): channels; range(1): block frames.
void BM_RenderVoices(benchmark::State& state) {
  VoiceLoad load(int32_t(state.range(0)), int32_t(state.range(1)), render::kernelRenderTable());
  if (!load.start(state)) return;
  int64_t voiceFrames = 0;
  ScopedDenormalGuard denormals;
  for (auto _ : state) {
    if (!load.rig.zone->sample) break;
    if (!load.full()) {
      state.PauseTiming();
      load.topUp();
      state.ResumeTiming();
    }
    voiceFrames += load.render();
  }
  state.counters["voices"] = benchmark::Counter(double(voiceFrames) / 44100.0, benchmark::Counter::kIsRate);
}

// The kernel and the reference on equal loads, block for block; "ratio" is the reference's time
// per voice frame over the kernel's.
void BM_KernelToReference(benchmark::State& state) {
  const int32_t channels = int32_t(state.range(0)), block = int32_t(state.range(1));
  VoiceLoad kernel(channels, block, render::kernelRenderTable());
  VoiceLoad reference(channels, block, referenceTable());
  if (!kernel.start(state) || !reference.start(state)) return;
  using Clock = std::chrono::steady_clock;
  Clock::duration kernelTime{}, referenceTime{};
  int64_t kernelFrames = 0, referenceFrames = 0;
  ScopedDenormalGuard denormals;
  for (auto _ : state) {
    kernel.topUp();
    reference.topUp();
    const auto t0 = Clock::now();
    kernelFrames += kernel.render();
    const auto t1 = Clock::now();
    referenceFrames += reference.render();
    referenceTime += Clock::now() - t1;
    kernelTime += t1 - t0;
  }
  const auto nsPerFrame = [](Clock::duration t, int64_t frames) {
    return frames > 0 ? double(std::chrono::duration_cast<std::chrono::nanoseconds>(t).count()) / double(frames) : 0.0;
  };
  const double kernelNs = nsPerFrame(kernelTime, kernelFrames), referenceNs = nsPerFrame(referenceTime, referenceFrames);
  state.counters["kernel_voices"] = kernelNs > 0.0 ? 1e9 / (kernelNs * 44100.0) : 0.0;
  state.counters["reference_voices"] = referenceNs > 0.0 ? 1e9 / (referenceNs * 44100.0) : 0.0;
  state.counters["ratio"] = kernelNs > 0.0 ? referenceNs / kernelNs : 0.0;
}

}  // namespace

BENCHMARK(BM_RenderVoices)
    ->ArgNames({"channels", "block"})
    ->ArgsProduct({{1, 2}, {32, 128, 512}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KernelToReference)
    ->ArgNames({"channels", "block"})
    ->ArgsProduct({{1, 2}, {32, 128, 512}})
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
