// libFuzzer target: what the ReWire bridge's two sides take from each other's process (the
// panel's control messages and header writes as the device sees them, the device's header and
// event records as the panel opens and reads them).
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/ReWirePeerDataFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rewire_peer_data::feed(data, size);
  return 0;
}
