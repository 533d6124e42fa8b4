// One 1024-frame block through every effect type the factory makes, at its defaults and at its
// heaviest settings, and through an empty rack. The heaviest settings put every parameter at 1:
// full-length delays, the left-to-right modulation in its Vocoder mode (the whole band bank every
// frame), the Rotary at Fast, the Multiband at full drive; the non-linear reverb's Time also moves
// each block, which clears its lines.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/effects/EffectFactory.h"
#include "engine/effects/EffectRack.h"
#include "engine/effects/EffectSlot.h"
#include "engine/effects/InsertEffect.h"

namespace {

constexpr int kFrames = 1024;

struct Signal {
  std::vector<float> left, right;
  Signal() : left(kFrames), right(kFrames) {
    for (int i = 0; i < kFrames; ++i) {
      left[i] = 0.5f * std::sin(0.031f * static_cast<float>(i));
      right[i] = 0.5f * std::sin(0.017f * static_cast<float>(i));
    }
  }
};

void runEffect(benchmark::State& state, int typeId, bool worst) {
  std::unique_ptr<InsertEffect> effect(createInsertEffect(typeId, nullptr, nullptr));
  effect->setSampleRate(44100.0f);
  effect->setBeatLength(120.0f, 120.0f / (44100.0f * 60.0f));
  if (worst)
    for (int i = 0; i < InsertEffect::kParameterCount; ++i) effect->setParameter(i, 1.0f);
  Signal source;
  Signal io;
  int block = 0;
  for (auto _ : state) {
    io.left = source.left;
    io.right = source.right;
    // Time is index 2 of the non-linear reverb: moving it makes the next block clear its lines.
    if (worst && typeId == 5) effect->setParameter(2, (block++ & 1) ? 1.0f : 0.99f);
    effect->process({io.left.data(), io.right.data()}, kFrames, 0.0, nullptr);
    benchmark::DoNotOptimize(io.left.data());
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
}

void registerAll() {
  for (int id = 0; id <= kHighestEffectTypeId; ++id) {
    char name[100] = {};
    createInsertEffect(id, name, nullptr);
    if (name[0] == 0) continue;
    const std::string label(name);
    benchmark::RegisterBenchmark((label + "/defaults").c_str(), [id](benchmark::State& s) { runEffect(s, id, false); });
    benchmark::RegisterBenchmark((label + "/worst").c_str(), [id](benchmark::State& s) { runEffect(s, id, true); });
  }
}

void EmptyRack(benchmark::State& state) {
  EffectRack rack(4, 4);
  Signal io, sum;
  StereoBuffer target{sum.left.data(), sum.right.data()};
  for (auto _ : state) {
    rack.processChain({io.left.data(), io.right.data()}, &target, kFrames, 120.0, 0.0);
    benchmark::DoNotOptimize(sum.left.data());
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(EmptyRack);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  registerAll();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
