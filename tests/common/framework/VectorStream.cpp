// The byte-vector test stream's reads, writes and seeks.
#include "tests/common/framework/VectorStream.h"

#include <algorithm>
#include <optional>

#include "framework/core/FSeekMode.h"

// Moves bytes between the caller's buffer and the vector at one shared position, which each
// successful read, write or seek updates. A read at or past the end gives 0 but is still counted
// in reads.
int64_t VectorStream::read(void* buffer, int64_t count) {
  ++reads;
  if (count <= 0 || position >= static_cast<int64_t>(bytes.size())) return 0;
  const int64_t n = std::min<int64_t>(count, static_cast<int64_t>(bytes.size()) - position);
  std::memcpy(buffer, bytes.data() + position, static_cast<size_t>(n));
  position += n;
  return n;
}

int64_t VectorStream::write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  // Can go negative when position is already past the limit, hence the second check.
  if (limit >= 0) count = std::min<int64_t>(count, limit - position);
  if (count <= 0) return 0;
  // Grows only when needed; bytes skipped by an earlier seek become zeros.
  if (position + count > static_cast<int64_t>(bytes.size())) bytes.resize(static_cast<size_t>(position + count));
  std::memcpy(bytes.data() + position, buffer, static_cast<size_t>(count));
  position += count;
  return count;
}

int64_t VectorStream::seek(int64_t offset, int32_t mode) {
  const std::optional<int64_t> target =
      seekTarget(offset, mode, {.current = position, .end = static_cast<int64_t>(bytes.size())});
  // On failure position stays where it was.
  if (!target || *target < 0) return -1;
  return position = *target;
}
