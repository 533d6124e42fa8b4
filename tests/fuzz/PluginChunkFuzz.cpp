// libFuzzer target: what a host hands to effSetChunk. The first byte chooses a bank or a program
// chunk, the rest is the chunk, packed or plain. Every restored state is written out again, so a
// value the reader let through that the writer cannot take shows as well.
#include <sanitizer/lsan_interface.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "plugin/AudioEffect.h"
#include "plugin/PluginEntry.h"

namespace {
intptr_t fuzzHost(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
  return opcode == audioMasterVersion ? 2400 : 0;
}

// One instrument for the whole run, as a host keeps one; made before the first input.
AEffect* effect = nullptr;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The streaming engine keeps its free buffers in a lock-free list of tagged pointers, which
  // the leak checker cannot follow; they live as long as the instrument, to the end of the run.
  __lsan_disable();
  effect = createEffectInstance(&fuzzHost)->getAeffect();
  effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f);
  effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0.0f);
  __lsan_enable();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool isPreset = (data[0] & 1) != 0;
  // The host's block is its own; the instrument reads it only during the call.
  std::vector<uint8_t> chunk(data + 1, data + size);
  effect->dispatcher(effect, effSetChunk, isPreset ? 1 : 0, static_cast<intptr_t>(chunk.size()),
                     chunk.empty() ? nullptr : chunk.data(), 0.0f);
  void* out = nullptr;
  effect->dispatcher(effect, effGetChunk, 0, 0, &out, 0.0f);
  float left[64] = {};
  float right[64] = {};
  std::vector<float*> outputs(static_cast<size_t>(effect->numOutputs), nullptr);
  if (outputs.size() >= 2) {
    outputs[0] = left;
    outputs[1] = right;
  }
  effect->processReplacing(effect, nullptr, outputs.data(), 64);
  return 0;
}
