// libFuzzer target: the effect rack's record reader with every effect type registered, then a
// block through whatever it built and a write and read of the rack again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/effects/EffectRack.h"
#include "engine/effects/EffectSlot.h"
#include "support/VstMemoryStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = [] {
    EffectTypeList::shared().registerTypes();
    return true;
  }();
  (void)registered;
  std::vector<uint8_t> bytes(data, data + size);
  VstMemoryStream stream(bytes.data(), static_cast<int64_t>(bytes.size()));
  stream.setDataSize(static_cast<int64_t>(bytes.size()));
  stream.setByteOrder(1);
  EffectRack rack(4, 4);
  rack.read(stream);
  if (stream.tell() < 0 || stream.tell() > static_cast<int64_t>(size)) __builtin_trap();
  float left[64] = {1.0f}, right[64] = {-1.0f};
  StereoBuffer io{left, right};
  rack.processChain(io, nullptr, 64, 120.0, 0.0);
  for (int i = 0; i < 4; ++i) rack.processSlot(i, io, nullptr, 64, 0.0, 0.0);
  VstMemoryStream copy;
  copy.setByteOrder(1);
  rack.write(copy);
  copy.rewind();
  EffectRack again(4, 0);
  if (!again.read(copy)) __builtin_trap();
  return 0;
}
