// The counting stream.
#include "framework/core/FStreamCounter.h"

#include <cstdint>

#include "framework/core/FSeekMode.h"

// Measures output without storing it: write adds the byte count to a position and leaves the
// buffer unread, seek moves that position, and size follows the furthest point reached.
CM_DEFINE_CLASS(FStreamCounter, FStream)

namespace {
int64_t saturatingAdd(int64_t a, int64_t b) {
  int64_t sum = 0;
  // Addition overflows only when both operands share a sign, so the sign of b picks the limit.
  if (__builtin_add_overflow(a, b, &sum)) return b < 0 ? INT64_MIN : INT64_MAX;
  return sum;
}
}  // namespace

int64_t FStreamCounter::read(void* buffer, int64_t count) {
  (void)buffer;
  (void)count;
  return 0;
}

int64_t FStreamCounter::write(const void* buffer, int64_t count) {
  (void)buffer;
  if (count <= 0) return 0;
  position = saturatingAdd(position, count);
  if (position > size) size = position;
  return count;
}

int64_t FStreamCounter::seek(int64_t offset, int32_t mode) {
  // From the end counts back from the largest position written.
  const std::optional<int64_t> target =
      seekTarget(offset, mode, {.current = position, .end = size, .endBackwards = true});
  if (!target) return -1;
  position = *target < 0 ? 0 : *target;
  // Seeking past the end grows the size too: position 100 on an empty counter makes it 100.
  if (position > size) size = position;
  return position;
}
