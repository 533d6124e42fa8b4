// The render kernel's cost per voice through the engine's block loop: the unfiltered mono and
// stereo members, the default zone's function (8, 64 and 128 voices, with the share of voice
// frames its side-by-side lanes took), the other functions the lanes take (the 12 dB filter's
// compact one, raw play, one level row, the ladder's compact one with rows; lanes off and on), a filtered stereo member with four rows and the
// heaviest group member, alone and side by side. "voices" is voice frames per second / 44100: how many such voices one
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
#include "engine/render/VoiceBatch.h"
#include "engine/render/VoiceLanes.h"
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

// Two loads timed block for block in one run: voices per core of each, and how many times
// the second's time per voice frame the first's is.
struct SideBySide {
  using Clock = std::chrono::steady_clock;
  template <class Render>
  void time(int32_t which, Render&& render) {
    const auto t0 = Clock::now();
    frames[which] += render();
    spent[which] += Clock::now() - t0;
  }
  double nsPerFrame(int32_t which) const {
    return frames[which] > 0
               ? double(std::chrono::duration_cast<std::chrono::nanoseconds>(spent[which]).count()) / double(frames[which])
               : 0.0;
  }
  void report(benchmark::State& state, const char* first, const char* second, const char* ratio) const {
    const double a = nsPerFrame(0), b = nsPerFrame(1);
    state.counters[first] = a > 0.0 ? 1e9 / (a * 44100.0) : 0.0;
    state.counters[second] = b > 0.0 ? 1e9 / (b * 44100.0) : 0.0;
    state.counters[ratio] = b > 0.0 ? a / b : 0.0;
  }
  Clock::duration spent[2]{};
  int64_t frames[2] = {};
};

// The kernel and the reference on equal loads, block for block; "ratio" is the reference's time
// per voice frame over the kernel's.
void BM_KernelToReference(benchmark::State& state) {
  const int32_t channels = int32_t(state.range(0)), block = int32_t(state.range(1));
  VoiceLoad kernel(channels, block, render::kernelRenderTable());
  VoiceLoad reference(channels, block, referenceTable());
  if (!kernel.start(state) || !reference.start(state)) return;
  SideBySide times;
  ScopedDenormalGuard denormals;
  for (auto _ : state) {
    kernel.topUp();
    reference.topUp();
    times.time(1, [&] { return kernel.render(); });
    times.time(0, [&] { return reference.render(); });
  }
  times.report(state, "reference_voices", "kernel_voices", "ratio");
}

// One rig of kVoices voices of its zone through the installed kernel: voices whose sample ran
// out are replaced, so the count stays level.
struct KernelLoad {
  KernelLoad(int32_t channels, int32_t block, int32_t voiceCount = kVoices)
      : rig(8 * 44100, channels, block), left(size_t(block)), right(size_t(block)), voices(voiceCount) {
    render::installKernel(rig.engine);
    rig.zone->rootKey = 60;
    rig.zone->keyVoiceLimit = voices;
  }
  void topUp() {
    SamplerEngine& engine = rig.engine;
    for (int32_t i = engine.getPlayingVoiceCount(); i < voices; ++i) engine.noteOn(0, 48 + i % 24, 100, 0);
  }
  int64_t render() {
    float* outputs[2] = {left.data(), right.data()};
    rig.engine.processReplacing(nullptr, outputs, int32_t(left.size()));
    benchmark::DoNotOptimize(left.data());
    return int64_t(rig.engine.getPlayingVoiceCount()) * int64_t(left.size());
  }
  // Plays a first block; false (the benchmark marked failed) when the voices did not pick
  // `expected`.
  bool start(benchmark::State& state, RenderFunction expected) {
    rig.play();
    topUp();
    render();
    render();
    sideBySideBefore = rig.engine.held.sideBySideFrames;
    const auto* voice = static_cast<const SamplerVoice*>(rig.engine.activeHead);
    if (voice && voice->renderer == expected) return true;
    state.SkipWithError("the voices did not pick the function measured");
    return false;
  }
  bench_engine::Rig rig;
  std::vector<float> left, right;
  int32_t voices;
  uint64_t sideBySideBefore = 0;
};

void measure(benchmark::State& state, KernelLoad& load) {
  int64_t voiceFrames = 0;
  ScopedDenormalGuard denormals;
  for (auto _ : state) {
    if (!load.rig.zone->sample) break;
    if (load.rig.engine.getPlayingVoiceCount() < load.voices) {
      state.PauseTiming();
      load.topUp();
      state.ResumeTiming();
    }
    voiceFrames += load.render();
  }
  state.counters["voices"] = benchmark::Counter(static_cast<double>(voiceFrames) / 44100.0, benchmark::Counter::kIsRate);
  // The share of the voice frames the side-by-side lanes rendered.
  const uint64_t lanes = load.rig.engine.held.sideBySideFrames - load.sideBySideBefore;
  state.counters["lane_share"] = voiceFrames > 0 ? double(lanes) / double(voiceFrames) : 0.0;
}

// A zone as a new one comes: filter on, vendor filter, no rows: the compact multi-mode function.
bool defaultZone(benchmark::State& state, KernelLoad& load) {
  if (!load.rig.open(state)) return false;
  load.rig.zone->computeRenderFlags();
  return load.start(state, render::kernelRenderTable().special[RenderTable::kCompactMultiMode]);
}

// The first `count` of twelve rows over sources, destinations and amounts that keep every stage
// busy (the last takes the step envelope, source 34).
void setRows(Zone* zone, int32_t count) {
  constexpr uint8_t rows[12][3] = {{1, 22, 1},  {17, 23, 6},  {2, 24, 5},   {3, 25, 4},  {12, 26, 2},  {22, 27, 3},
                                   {14, 28, 18}, {11, 29, 1}, {13, 30, 20}, {5, 31, 19}, {16, 32, 5}, {34, 33, 17}};
  for (int32_t j = 0; j < count; ++j) zone->setRow(j, rows[j][0], 0.0f, rows[j][1], 0.5f, rows[j][2]);
}

// Stereo through the 12 dB filter (mode 4) with its envelope and four rows.
bool svfFourRowsZone(benchmark::State& state, KernelLoad& load) {
  Zone* zone = load.rig.zone;
  zone->filterVendor = 0;
  zone->filterDb = 0.2f;
  zone->cutoff = 0.5f;
  zone->resonance = 0.4f;
  zone->dcfAmount = 0.8f;
  if (!load.rig.open(state)) return false;
  setRows(zone, 4);
  zone->computeRenderFlags();
  return load.start(state, render::kernelRenderTable().group[4][4]);
}

// Eight channels through the vendor filters, twelve rows, drive, noise, both LFOs, the step and
// filter envelopes, per-frame pitch, sends and four-point reading.
bool heaviestZone(benchmark::State& state, KernelLoad& load) {
  Zone* zone = load.rig.zone;
  zone->cutoff = 0.5f;
  zone->dcfAmount = 0.8f;
  zone->setFatness(0.5f, true);
  if (!load.rig.open(state)) return false;
  setRows(zone, 12);
  for (int32_t k = 0; k < 4; ++k) zone->setSendLevel(k, 0.25f);
  zone->computeRenderFlags();
  load.rig.engine.suspend();
  load.rig.engine.setResamplingQuality(2);
  load.rig.engine.resume();
  return load.start(state, render::kernelRenderTable().group[9][12]);
}

// range(2): voices, one to sixteen groups of eight side by side; range(3): 0 renders every
// voice by the kernel alone (the side-by-side lanes off), 1 as the processor allows, 2 by the
// AVX2 lanes where the processor would take wider ones.
void BM_DefaultZone(benchmark::State& state) {
  KernelLoad load(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)),
                  static_cast<int32_t>(state.range(2)));
  constexpr render::SideBySide kPaths[] = {render::SideBySide::kOff, render::SideBySide::kAuto,
                                           render::SideBySide::kAvx2};
  if (state.range(3) == 2 && !render::avx512Available()) {
    state.SkipWithError("the processor takes the AVX2 lanes already");
    return;
  }
  render::forceSideBySide(kPaths[state.range(3)]);
  if (defaultZone(state, load)) measure(state, load);
  render::forceSideBySide(render::SideBySide::kAuto);
}

// The other functions that go side by side, as a zone picks them: range(0) the function (0 the
// 12 dB filter's compact one, 1 raw play, 2 one level row, 3 the ladder's compact one with an
// envelope row on the cutoff and an LFO row on the pitch), range(1) channels, range(2) voices,
// range(3) lanes off (0) or as the processor allows (1); blocks of 128.
bool laneZone(benchmark::State& state, KernelLoad& load, int32_t function) {
  Zone* zone = load.rig.zone;
  int32_t special = RenderTable::kCompact12dB;
  if (function == 0) {
    zone->filterVendor = 0;
    zone->filterDb = 0.2f;
    zone->cutoff = 0.5f;
    zone->resonance = 0.4f;
  } else if (function == 1) {
    zone->zoneFlags |= Zone::kRawPlay;
    special = RenderTable::kRaw;
  } else if (function == 2) {
    zone->setDcfBypass(true);
    special = RenderTable::kOneRow;
  } else {
    // A musician's program: the 24 dB ladder swept by its envelope and a row of it, LFO 1 on
    // the pitch.
    zone->filterVendor = 0;
    zone->filterDb = 0.7f;
    zone->cutoff = 0.45f;
    zone->resonance = 0.3f;
    zone->dcfAmount = 0.85f;
    special = RenderTable::kCompactLadder;
  }
  if (!load.rig.open(state)) return false;
  // Velocity times a value slot on level A.
  if (function == 2) {
    zone->modValue[0] = 0.85f;
    zone->setRow(0, 3, 0.0f, 22, 0.0f, 3);
  } else if (function == 3) {
    zone->setRow(0, 12, 0.0f, 22, 0.8f, 1);
    zone->setRow(1, 1, 0.0f, 23, 0.55f, 5);
  }
  zone->computeRenderFlags();
  return load.start(state, render::kernelRenderTable().special[special]);
}

void BM_LaneFunctions(benchmark::State& state) {
  KernelLoad load(static_cast<int32_t>(state.range(1)), 128, static_cast<int32_t>(state.range(2)));
  render::forceSideBySide(state.range(3) ? render::SideBySide::kAuto : render::SideBySide::kOff);
  if (laneZone(state, load, static_cast<int32_t>(state.range(0)))) measure(state, load);
  render::forceSideBySide(render::SideBySide::kAuto);
}

// The steady lane loop alone, as the default zone's held voices call it: sixteen lanes (sixteen
// mono voices or eight stereo ones) of the vendor filter's low-pass over 512 frames from a saw in
// their windows, each voice into the same two buses; range(0) the loop (0 the baseline, 1 AVX2,
// 2 AVX-512), range(1) channels. The refill only moves the position back, so only the loop is
// timed. "voices" as above.
void BM_SteadyLaneLoop(benchmark::State& state) {
  using render::LaneCall;
  using Loop = void (*)(LaneCall&) noexcept;
  constexpr Loop kLoops[] = {&render::runLanesSse2, &render::runLanesAvx2, &render::runLanesAvx512};
  const int32_t loop = static_cast<int32_t>(state.range(0));
  const int32_t channels = static_cast<int32_t>(state.range(1));
  if ((loop == 1 && !render::avx2Available()) || (loop == 2 && !render::avx512Available())) {
    state.SkipWithError("the processor lacks this loop's instructions");
    return;
  }
  constexpr int32_t kFrames = 512, kWindow = 136;
  const int32_t voices = LaneCall::kMaxLanes / channels;
  std::vector<float> windows(size_t(voices * kWindow * channels)), envelope(kFrames, 0.8f);
  for (size_t i = 0; i < windows.size(); ++i) windows[i] = float(int32_t(i / size_t(channels)) % 168) / 84.0f - 1.0f;
  std::vector<float> left(kFrames), right(kFrames);
  LaneCall call;
  call.count = LaneCall::kMaxLanes;
  call.frames = kFrames;
  call.channels = channels;
  call.refill = [](void*, int32_t) noexcept {};
  for (int32_t j = 0; j < call.count; ++j) {
    render::LaneVoice& l = call.lane[j];
    const int32_t v = j / channels;
    l.window = windows.data() + size_t(v * kWindow * channels + j % channels);
    l.position = 0.25f * float(v);
    l.step = 0.9f + 0.05f * float(v);
    l.antiDenormal = 1e-18f;
    l.coefficient[0] = 0.02f;
    l.coefficient[1] = 1.3f;
    l.coefficient[2] = 0.2f;
    l.envelope = envelope.data();
    l.gain[0] = 0.4f;
    l.gain[1] = 0.3f;
    l.bus[0] = left.data();
    l.bus[1] = right.data();
  }
  int64_t frames = 0;
  for (auto _ : state) {
    kLoops[loop](call);
    benchmark::DoNotOptimize(left.data());
    frames += int64_t(voices) * kFrames;
  }
  state.counters["voices"] = benchmark::Counter(double(frames) / 44100.0, benchmark::Counter::kIsRate);
}

void BM_StereoSvfFourRows(benchmark::State& state) {
  KernelLoad load(2, static_cast<int32_t>(state.range(0)));
  if (svfFourRowsZone(state, load)) measure(state, load);
}

void BM_HeaviestMember(benchmark::State& state) {
  KernelLoad load(8, static_cast<int32_t>(state.range(0)));
  if (heaviestZone(state, load)) measure(state, load);
}

// The heaviest member and the default zone's function in one run, block for block; "ratio" is
// how many times a heaviest voice costs a default one.
void BM_HeaviestBesideDefault(benchmark::State& state) {
  const int32_t block = static_cast<int32_t>(state.range(0));
  KernelLoad heaviest(8, block), plain(1, block);
  if (!heaviestZone(state, heaviest) || !defaultZone(state, plain)) return;
  SideBySide times;
  ScopedDenormalGuard denormals;
  for (auto _ : state) {
    if (!heaviest.rig.zone->sample || !plain.rig.zone->sample) break;
    heaviest.topUp();
    plain.topUp();
    times.time(0, [&] { return heaviest.render(); });
    times.time(1, [&] { return plain.render(); });
  }
  times.report(state, "heaviest_voices", "default_voices", "ratio");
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
    ->ArgNames({"channels", "block", "voices", "lanes"})
    ->ArgsProduct({{1, 2}, {32, 128, 512}, {8, 64, 128}, {0, 1, 2}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LaneFunctions)
    ->ArgNames({"function", "channels", "voices", "lanes"})
    ->ArgsProduct({{0, 1, 2, 3}, {1, 2}, {64}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SteadyLaneLoop)
    ->ArgNames({"loop", "channels"})
    ->ArgsProduct({{0, 1, 2}, {1, 2}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StereoSvfFourRows)->ArgName("block")->Arg(32)->Arg(128)->Arg(512)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HeaviestMember)->ArgName("block")->Arg(32)->Arg(128)->Arg(512)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HeaviestBesideDefault)->ArgName("block")->Arg(32)->Arg(128)->Arg(512)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
