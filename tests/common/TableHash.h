// A fingerprint of a table of floats, for tests that pin tables built with libm or a
// generator: a change in any value's bits changes it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace testing_support {

// FNV-1a over the bytes.
inline uint64_t hashOf(const float* values, size_t count) {
  uint64_t h = 1469598103934665603ull;
  const auto* bytes = reinterpret_cast<const uint8_t*>(values);
  for (size_t i = 0; i < count * sizeof(float); ++i) {
    h ^= bytes[i];
    h *= 1099511628211ull;
  }
  return h;
}

}  // namespace testing_support
