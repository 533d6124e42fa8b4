// libFuzzer target: the ReWire device description reader over arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "rewire/bridge/ReWireDeviceDesc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > (1u << 20)) return 0;
  ReWireDeviceDesc desc;
  desc.initialize();
  if (desc.parse(reinterpret_cast<const char*>(data), static_cast<int32_t>(size))) {
    for (int32_t i = -1; i <= desc.channelCount; ++i) (void)desc.channel(i).stereo;
  }
  return 0;
}
