// The rack against the audio thread: slots swapped, switched, preset and re-rated while blocks run
// and apply the parameters and switches that controllers ask for.
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "engine/effects/EffectRack.h"
#include "engine/effects/VsEffectPreset.h"
#include "platform/system/AudioBlockScope.h"
#include "tests/common/AllocationTrap.h"
#include "tests/engine/effects/EffectFixtures.h"

using namespace effects_test;

// Runs an audio thread that processes blocks while the main thread swaps, switches, presets and
// re-rates the same rack. The audio side also posts parameter and switch requests and applies them
// before processing. Atomics carry the stop signal, the block count and the finite-output result
// between the threads. At the end the output must have stayed finite and the allocation trap count
// unchanged.
TEST(ConcurrentEffectRack, AudioThreadRunsWhileTheEditorChangesEverything) {
  EffectTypeList& types = registeredTypes();
  EffectRack rack(4, 4);
  rack.setSampleRate(44100.0f, 256);
  for (int i = 0; i < 4; ++i) {
    rack.setSlot(i, types.createAt(i % types.count()));
    rack.setSlotActive(i, true);
  }
  const int trapBefore = testing_support::allocationTrapHits();
  std::atomic<bool> stop{false};
  std::atomic<bool> finite{true};
  std::atomic<int> blocks{0};
  std::thread audio([&] {
    std::vector<float> left(256), right(256), sumL(256), sumR(256);
    int n = 0;
    // The second condition guarantees 50 blocks even if the main thread finishes its rounds first.
    while (!stop.load(std::memory_order_relaxed) || n < 50) {
      plat::sys::AudioBlockScope block;
      for (int i = 0; i < 256; ++i) {
        left[i] = std::sin(0.05f * static_cast<float>(n * 256 + i));
        right[i] = -left[i];
      }
      // A controller's requests, as the instrument applies them before the block.
      rack.requestParameter(n % 4, n % 12, static_cast<float>(n % 9) / 8.0f);
      // Every fifth block asks for a switch: block 0 turns slot 0 on, block 5 turns slot 1 off,
      // block 10 turns slot 2 on.
      if (n % 5 == 0) rack.requestActive((n / 5) % 4, n % 2 == 0);
      rack.applyRequests();
      StereoBuffer sum{sumL.data(), sumR.data()};
      StereoBuffer io{left.data(), right.data()};
      if (n % 2 == 0)
        rack.processChain(io, &sum, 256, 90.0 + n % 7, 0.0);
      else
        rack.processSlot(n % 4, io, &sum, 256, 120.0, 0.0);
      if (!std::isfinite(left[255]) || !std::isfinite(right[0])) finite = false;
      ++n;
      blocks.store(n, std::memory_order_relaxed);
    }
  });
  VsEffectPreset preset;
  for (int round = 0; round < 300; ++round) {
    const int index = round % 4;
    // The round's parity fixes both slot and action, so swaps hit slots 0 and 2 while presets hit
    // 1 and 3.
    switch (round % 6) {
      case 0: rack.setSlot(index, types.createAt(round % types.count())); break;
      case 1: rack.setSlotActive(index, true); break;
      case 2: rack.setSlotActive(index, false); break;
      case 3:
        if (EffectSlot* slot = rack.slot(index)) {
          slot->capturePreset(preset);
          for (int v = 0; v < preset.valueCount; ++v) preset.values[v] = static_cast<float>((round + v) % 11) / 10.0f;
          slot->applyPreset(preset);
        }
        break;
      case 4:
        if (EffectSlot* slot = rack.slot(index))
          for (int p = 0; p < slot->numParameters(); ++p) slot->setParameter(p, static_cast<float>(round % 5) / 4.0f);
        break;
      case 5: rack.setSampleRate(round % 12 == 5 ? 48000.0f : 44100.0f, 256); break;
    }
    rack.updateHasEffect();
  }
  stop = true;
  // Joining comes before the results are read and the slots removed, so no block is still using
  // the rack.
  audio.join();
  EXPECT_GE(blocks.load(), 50);
  EXPECT_TRUE(finite.load());
  EXPECT_EQ(testing_support::allocationTrapHits(), trapBefore);
  rack.removeAll();
}
