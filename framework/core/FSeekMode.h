// FSeekMode: the three seek modes every stream takes, and the one place that decodes them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>

// A stream's `seek(offset, mode)` counts from the start, the current position or the end.
enum FSeekMode : int32_t {
  kSeekFromStart = 0,
  kSeekFromCurrent = 1,
  kSeekFromEnd = 2,
};

inline constexpr bool isSeekMode(int64_t mode) { return mode >= kSeekFromStart && mode <= kSeekFromEnd; }

// The positions a seek counts from. Most streams add a mode-2 offset to the end; a few count it
// back from the end towards the start (`endBackwards`).
struct FSeekFrame {
  int64_t start = 0;
  int64_t current = 0;
  int64_t end = 0;
  bool endBackwards = false;
};

// Where a seek lands, saturated at the 64-bit range so a hostile offset cannot overflow; nothing
// for a mode outside the three. Each stream applies its own limits to the answer.
inline std::optional<int64_t> seekTarget(int64_t offset, int32_t mode, const FSeekFrame& frame) {
  int64_t base = 0;
  switch (mode) {
    case kSeekFromStart: base = frame.start; break;
    case kSeekFromCurrent: base = frame.current; break;
    case kSeekFromEnd: base = frame.end; break;
    default: return std::nullopt;
  }
  int64_t target = 0;
  const bool back = mode == kSeekFromEnd && frame.endBackwards;
  const bool overflow =
      back ? __builtin_sub_overflow(base, offset, &target) : __builtin_add_overflow(base, offset, &target);
  if (overflow) return (offset < 0) != back ? INT64_MIN : INT64_MAX;
  return target;
}

// The system's `whence` for a mode; anything outside the three counts from the start.
inline constexpr int seekWhence(int32_t mode) {
  return mode == kSeekFromCurrent ? SEEK_CUR : mode == kSeekFromEnd ? SEEK_END : SEEK_SET;
}
