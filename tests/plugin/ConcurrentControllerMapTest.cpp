// The process-wide controller map read by audio threads while an editor replaces it.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "engine/voice/VsMidiTargetList.h"
#include "plugin/MidiControllerMap.h"

namespace {

// Counts what the map sets, as one instance's targets would.
struct CountingTargets : VsMidiTargetList {
  bool setTargetValue(int32_t, int32_t target, float) override {
    if (target != 3 && target != 10004) wrong.fetch_add(1, std::memory_order_relaxed);
    return true;
  }
  int32_t findTarget(const char*) override { return -1; }
  const char* targetName(int32_t) override { return ""; }
  std::atomic<int32_t> wrong{0};
};

TEST(ConcurrentControllerMap, ReadersSeeOneWholeMapOrTheOtherWhileAnEditorSwapsThem) {
  MidiControllerMap map;
  VsMidiControllerPreset allThree;
  VsMidiControllerPreset allQuick;
  for (int32_t c = 0; c < 128; ++c) {
    allThree.targets[c] = 3;
    allQuick.targets[c] = 10004;
  }
  map.copyFromPreset(allThree);
  std::atomic<bool> stop{false};
  std::atomic<int32_t> torn{0};
  std::atomic<int32_t> applied{0};
  CountingTargets targets;
  // Two instances' audio threads, each with its own busy flag.
  std::vector<std::thread> audio;
  for (int32_t instance = 0; instance < 2; ++instance) {
    audio.emplace_back([&] {
      std::atomic<bool> busy{false};
      int32_t controller = 0;
      while (!stop.load(std::memory_order_relaxed)) {
        if (map.applyControllerMap(busy, 0, controller, 0.5f, targets) >= 0) applied.fetch_add(1);
        controller = (controller + 1) % 128;
      }
    });
  }
  // A reader of the whole table: never half of one map and half of the other.
  std::thread snapshotter([&] {
    VsMidiControllerPreset seen;
    while (!stop.load(std::memory_order_relaxed)) {
      map.copyToPreset(seen);
      for (int32_t c = 1; c < 128; ++c)
        if (seen.targets[c] != seen.targets[0]) {
          torn.fetch_add(1);
          break;
        }
    }
  });
  for (int32_t round = 0; round < 400; ++round) map.copyFromPreset(round % 2 ? allThree : allQuick);
  while (applied.load() < 2000) std::this_thread::yield();
  stop = true;
  for (std::thread& t : audio) t.join();
  snapshotter.join();
  EXPECT_EQ(torn.load(), 0);
  EXPECT_EQ(targets.wrong.load(), 0);
}

}  // namespace
