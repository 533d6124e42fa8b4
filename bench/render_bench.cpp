// The render kernel's cost per voice through the engine's block loop: the unfiltered mono and
// stereo members, the default zone's function, a filtered stereo member with four rows and the
// heaviest group member. "voices" is voice frames per second / 44100: how many such voices one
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

// The playing loop shared by the cases: voices whose sample ran out are replaced, so the count
// stays level. False when the voice start did not pick `expected`.
bool measure(benchmark::State& state, bench_engine::Rig& rig, int32_t block, RenderFunction expected) {
  SamplerEngine& engine = rig.engine;
  rig.play();
  std::vector<float> left(static_cast<size_t>(block)), right(static_cast<size_t>(block));
  float* outputs[2] = {left.data(), right.data()};
  int64_t voiceFrames = 0;
  ScopedDenormalGuard denormals;
  bool checked = false;
  for (auto _ : state) {
    if (!rig.zone->sample) break;
    if (engine.getPlayingVoiceCount() < kVoices) {
      state.PauseTiming();
      for (int32_t i = engine.getPlayingVoiceCount(); i < kVoices; ++i) engine.noteOn(0, 48 + i % 24, 100, 0);
      state.ResumeTiming();
    }
    engine.processReplacing(nullptr, outputs, block);
    if (!checked) {
      checked = true;
      const auto* voice = static_cast<const SamplerVoice*>(engine.activeHead);
      if (!voice || voice->renderer != expected) {
        state.SkipWithError("the voices did not pick the function measured");
        return false;
      }
    }
    voiceFrames += static_cast<int64_t>(engine.getPlayingVoiceCount()) * block;
    benchmark::DoNotOptimize(left.data());
  }
  state.counters["voices"] = benchmark::Counter(static_cast<double>(voiceFrames) / 44100.0, benchmark::Counter::kIsRate);
  return true;
}

// The kernel installed and room for every voice of the load on the rig's one key range.
void prepare(bench_engine::Rig& rig) {
  render::installKernel(rig.engine);
  rig.zone->rootKey = 60;
  rig.zone->keyVoiceLimit = kVoices;
}

// A zone as a new one comes: filter on, vendor filter, no rows: the compact multi-mode function.
void BM_DefaultZone(benchmark::State& state) {
  const int32_t channels = static_cast<int32_t>(state.range(0));
  const int32_t block = static_cast<int32_t>(state.range(1));
  bench_engine::Rig rig(8 * 44100, channels, block);
  prepare(rig);
  if (!rig.open(state)) return;
  rig.zone->computeRenderFlags();
  measure(state, rig, block, render::kernelRenderTable().special[RenderTable::kCompactMultiMode]);
}

// Rows over LFO 1, noise, LFO 2 and velocity onto the cutoff, a mod value, the pitch and the
// pan, the first `count` of them with their amounts at 0.5.
void setRows(Zone* zone, int32_t count) {
  constexpr uint8_t rows[12][3] = {{1, 22, 1},  {17, 23, 6},  {2, 24, 5},   {3, 25, 4},  {12, 26, 2},  {22, 27, 3},
                                   {14, 28, 18}, {11, 29, 1}, {13, 30, 20}, {5, 31, 19}, {16, 32, 5}, {7, 33, 17}};
  for (int32_t j = 0; j < count; ++j) zone->setRow(j, rows[j][0], 0.0f, rows[j][1], 0.5f, rows[j][2]);
}

// A stereo sample through the 12 dB state-variable filter with four rows: noise and LFO 2
// keep it from the compact functions, so it plays the group member of mode 4 with four rows.
void BM_StereoSvfFourRows(benchmark::State& state) {
  const int32_t block = static_cast<int32_t>(state.range(0));
  bench_engine::Rig rig(8 * 44100, 2, block);
  prepare(rig);
  Zone* zone = rig.zone;
  zone->filterVendor = 0;
  zone->filterDb = 0.2f;
  zone->cutoff = 0.5f;
  zone->resonance = 0.4f;
  zone->dcfAmount = 0.8f;
  if (!rig.open(state)) return;
  setRows(zone, 4);
  zone->computeRenderFlags();
  measure(state, rig, block, render::kernelRenderTable().group[4][4]);
}

// Four channels through the vendor filters, twelve rows, drive, noise, both LFOs, the filter
// envelope, per-frame pitch, sends and four-point reading.
void BM_HeaviestMember(benchmark::State& state) {
  const int32_t block = static_cast<int32_t>(state.range(0));
  bench_engine::Rig rig(8 * 44100, 4, block);
  prepare(rig);
  Zone* zone = rig.zone;
  zone->cutoff = 0.5f;
  zone->dcfAmount = 0.8f;
  zone->setFatness(0.5f, true);
  if (!rig.open(state)) return;
  setRows(zone, 12);
  for (int32_t k = 0; k < 4; ++k) zone->setSendLevel(k, 0.25f);
  zone->computeRenderFlags();
  rig.engine.suspend();
  rig.engine.setResamplingQuality(2);
  rig.engine.resume();
  measure(state, rig, block, render::kernelRenderTable().group[9][12]);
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

BENCHMARK(BM_DefaultZone)
    ->ArgNames({"channels", "block"})
    ->ArgsProduct({{1, 2}, {32, 128, 512}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StereoSvfFourRows)->ArgName("block")->Arg(32)->Arg(128)->Arg(512)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HeaviestMember)->ArgName("block")->Arg(32)->Arg(128)->Arg(512)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
