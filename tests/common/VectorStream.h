// A seekable test stream over a byte vector, with an optional cap on the bytes it takes.
#pragma once

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "framework/core/FSeekMode.h"
#include "framework/core/FStream.h"

// Serves reads, writes and seeks from one byte vector through a single shared position, and builds
// expected bytes to compare with it. Reads stop at the vector's end, while writes overwrite in
// place and grow it. The fields are public, so a test can set the limit or inspect the bytes
// directly.
class VectorStream : public FStream {
 public:
  CM_DECLARE_CLASS_NAME(VectorStream, FStream)

  VectorStream() = default;
  explicit VectorStream(std::vector<uint8_t> content) : bytes(std::move(content)) {}

  int64_t read(void* buffer, int64_t count) override {
    // Counts calls, including those that return 0 at the end.
    ++reads;
    if (count <= 0 || position >= static_cast<int64_t>(bytes.size())) return 0;
    const int64_t n = std::min<int64_t>(count, static_cast<int64_t>(bytes.size()) - position);
    std::memcpy(buffer, bytes.data() + position, static_cast<size_t>(n));
    position += n;
    return n;
  }
  int64_t write(const void* buffer, int64_t count) override {
    if (count <= 0) return 0;
    // Past the limit the difference is negative, which the next check turns into 0. With limit 10
    // and position 8, a write of 5 takes 2 bytes and the one after it takes none.
    if (limit >= 0) count = std::min<int64_t>(count, limit - position);
    if (count <= 0) return 0;
    // A seek may have left position beyond the end; resize fills that gap with zeros.
    if (position + count > static_cast<int64_t>(bytes.size())) bytes.resize(static_cast<size_t>(position + count));
    std::memcpy(bytes.data() + position, buffer, static_cast<size_t>(count));
    position += count;
    return count;
  }
  int64_t seek(int64_t offset, int32_t mode) override {
    const std::optional<int64_t> target =
        seekTarget(offset, mode, {.current = position, .end = static_cast<int64_t>(bytes.size())});
    // A refused seek leaves position unchanged, but a target past the end is accepted.
    if (!target || *target < 0) return -1;
    return position = *target;
  }
  int64_t tell() override { return position; }
  void rewind() override { position = 0; }

  std::vector<uint8_t> bytes;
  int64_t position = 0;
  int64_t limit = -1;  // writes stop at this position when >= 0
  int reads = 0;
};

// Builds expected byte sequences in either byte order.
struct ByteBuilder {
  explicit ByteBuilder(bool bigEndian = false) : big(bigEndian) {}
  bool big;
  std::vector<uint8_t> out;
  ByteBuilder& raw(std::initializer_list<uint8_t> b) {
    out.insert(out.end(), b);
    return *this;
  }
  ByteBuilder& i32(uint32_t v) {
    // 0x01020304 goes out as 01 02 03 04 when big is set, else as 04 03 02 01.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (big ? 24 - 8 * i : 8 * i)));
    return *this;
  }
  ByteBuilder& i16(uint16_t v) {
    for (int i = 0; i < 2; ++i) out.push_back(static_cast<uint8_t>(v >> (big ? 8 - 8 * i : 8 * i)));
    return *this;
  }
  ByteBuilder& str(const char* s) {
    // The length includes the terminator, which is written too: "ab" gives 3, then a, b and 0.
    const auto n = static_cast<uint32_t>(std::strlen(s) + 1);
    i32(n);
    out.insert(out.end(), s, s + n);
    return *this;
  }
};
