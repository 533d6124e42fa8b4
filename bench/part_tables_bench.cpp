// Part tables: building a program's key-by-velocity table with its crossfades (user-interface
// thread), and a note's lookup through the reader (audio thread).
#include <benchmark/benchmark.h>

#include "engine/model/ProgramNode.h"
#include "engine/model/SampleManager.h"
#include "engine/model/SamplerPart.h"
#include "engine/model/Zone.h"

namespace {

// 2048 zones: 128 key zones of 16 velocity layers, every other key crossfading with its neighbour.
struct LayeredProgram {
  // `manager` is declared before `root`, so it already exists when its address is passed to the
  // root node.
  LayeredProgram() : root(new ProgramNode(&manager, nullptr, "ROOT")) {
    manager.setRoot(root);
    program = root->createChild();
    for (int key = 0; key < 128; key += 1) {
      for (int layer = 0; layer < 16; ++layer) {
        Zone* zone = manager.allocateZone(program);
        zone->startKey = key;
        // Each zone spans four keys, cut at 127, and each layer ten velocities on a pitch of
        // eight. Key 60 at velocity 64 therefore falls in the zones starting at 57 to 60 and in
        // layers 7 (56 to 65) and 8 (64 to 73): eight zones.
        zone->endKey = key + 3 > 127 ? 127 : key + 3;
        zone->startVelocity = layer * 8;
        zone->endVelocity = layer * 8 + 9 > 127 ? 127 : layer * 8 + 9;
        // Read before addZone, so it is the number of zones already in the program.
        zone->orderIndex = program->getZoneCount();
        if (key % 2 == 0) zone->setKeyXfade(0, 127);
        program->addZone(zone);
      }
    }
  }
  // The root is released while `manager` still exists, since members are destroyed after this
  // body.
  ~LayeredProgram() { root->release(); }

  SampleManager manager;
  ProgramNode* root;
  ProgramNode* program;
};

void BM_RebuildLayeredProgram(benchmark::State& state) {
  LayeredProgram layered;
  SamplerPart part(0, 0, &layered.manager);
  for (auto _ : state) {
    part.rebuild(layered.program);
    benchmark::DoNotOptimize(part.cell(60, 64));
  }
}
BENCHMARK(BM_RebuildLayeredProgram)->Unit(benchmark::kMillisecond);

void BM_NoteLookup(benchmark::State& state) {
  LayeredProgram layered;
  SamplerPart part(0, 0, &layered.manager);
  part.rebuild(layered.program);
  int key = 0;
  for (auto _ : state) {
    // The reader is made anew for each note, so its set-up and tear-down count in the lookup's
    // time.
    SamplerPart::Reader reader(part);
    float sum = 0.0f;
    for (const ZoneMapNode* node = reader.cell(key, 64); node != nullptr && node->zone != nullptr; node = node->next) {
      sum += node->gain;
    }
    benchmark::DoNotOptimize(sum);
    // Wraps from 127 to 0, so the average includes the lowest keys, which fewer zones cover.
    key = (key + 1) & 127;
  }
}
BENCHMARK(BM_NoteLookup);

}  // namespace

BENCHMARK_MAIN();
