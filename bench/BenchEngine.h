// One sampler engine playing one zone of a temporary WAV file: the set-up and tear-down the
// engine and render benchmarks share.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/model/ProgramNode.h"
#include "engine/model/SampleManager.h"
#include "engine/model/Zone.h"
#include "engine/model/ZoneRange.h"
#include "engine/voice/SamplerEngine.h"
#include "support/VstPath.h"
#include "tests/common/samples/SampleFiles.h"

namespace bench_engine {

// The temporary folder and its file outlive the engine that streams from it.
struct TemporaryWav {
  TemporaryWav(int32_t frames, int32_t channels) {
    if (mkdtemp(folder) != nullptr) file = sample_files::writeSample(std::string(folder) + "/s", sample_files::risingPattern(frames, channels));
  }
  ~TemporaryWav() {
    if (!file.empty()) std::remove(file.c_str());
    std::remove(folder);
  }
  char folder[32] = "/tmp/varnix-bench-XXXXXX";
  std::string file;
};

inline AEffect stereoPins() {
  AEffect pins{};
  pins.numOutputs = 2;
  return pins;
}

// Make it, set the zone up, open() and play(); the zone covers every key and velocity.
struct Rig {
  Rig(int32_t frames, int32_t channels, int32_t block) : wav(frames, channels) {
    engine.setSampleRateAndBlockSize(44100.0, block);
    root = new ProgramNode(&manager, nullptr, "ROOT");
    manager.setRoot(root);
    program = root->createChild();
    zone = manager.allocateZone(program);
    VstPath path(wav.file.c_str());
    zone->loadSampleFile(&path, ZoneRange(0, 127, 0, 127), false, false);
    zone->startKey = 0;
    zone->endKey = 127;
    zone->startVelocity = 0;
    zone->endVelocity = 127;
  }
  ~Rig() {
    engine.suspend();
    engine.stopAllVoices();
    engine.collectReleasedZones();
    engine.clearPartMaps(0);
    root->release();
  }
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;

  // Adds the zone and opens its sample; false (and the benchmark marked failed) when the
  // sample does not open.
  bool open(benchmark::State& state) {
    program->addZone(zone);
    if (!wav.file.empty() && zone->openSample(false)) return true;
    state.SkipWithError("the sample did not open");
    return false;
  }
  // Part 0 plays the program from the next block on.
  void play() {
    engine.bindPart(0, program, true);
    engine.resume();
  }

  TemporaryWav wav;
  SampleManager manager;
  AEffect pins = stereoPins();
  SamplerEngine engine{nullptr, &manager, &pins};
  ProgramNode* root = nullptr;
  ProgramNode* program = nullptr;
  Zone* zone = nullptr;
};

}  // namespace bench_engine
