// Float-to-integer conversion and the audio block's denormal guard.
#pragma once

#include <cstdint>
#include <pmmintrin.h>
#include <xmmintrin.h>

// The one floor conversion of the system. The rounding mode is never changed,
// so every conversion that must round toward minus infinity comes here.
// NaN and values whose floor lies outside int32 give INT32_MIN; callers that
// index tables map a negative result to entry 0. The range test comes first
// so the conversion below is always defined (the compiler may fold it).
inline int32_t floorToInt(float x) noexcept {
  if (!(x >= -2147483648.0f && x < 2147483648.0f)) return INT32_MIN;
  const int32_t t = static_cast<int32_t>(x);
  // The truncated value of a float is exact, so one step down is only needed below it.
  return static_cast<float>(t) > x ? static_cast<int32_t>(static_cast<uint32_t>(t) - 1u) : t;
}

inline int32_t floorToInt(double x) noexcept {
  if (!(x >= -2147483648.0 && x < 2147483648.0)) return INT32_MIN;
  const int32_t t = static_cast<int32_t>(x);
  return static_cast<double>(t) > x ? static_cast<int32_t>(static_cast<uint32_t>(t) - 1u) : t;
}

// Sets flush-to-zero and denormals-are-zero for the scope of an audio block and
// restores the caller's MXCSR afterwards, so a host's own setting survives.
class ScopedDenormalGuard {
 public:
  static constexpr uint32_t kFlushToZero = 0x8000;
  static constexpr uint32_t kDenormalsAreZero = 0x0040;

  ScopedDenormalGuard() noexcept : saved(_mm_getcsr()) { _mm_setcsr(saved | kFlushToZero | kDenormalsAreZero); }
  ~ScopedDenormalGuard() { _mm_setcsr(saved); }
  ScopedDenormalGuard(const ScopedDenormalGuard&) = delete;
  ScopedDenormalGuard& operator=(const ScopedDenormalGuard&) = delete;

 private:
  uint32_t saved;
};
