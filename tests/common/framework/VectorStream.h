// A seekable test stream over a byte vector, with an optional cap on the bytes it takes.
#pragma once

#include <cstring>
#include <vector>

#include "framework/core/FStream.h"

class VectorStream : public FStream {
 public:
  CM_DECLARE_CLASS_NAME(VectorStream, FStream)

  VectorStream() = default;
  explicit VectorStream(std::vector<uint8_t> content) : bytes(std::move(content)) {}

  int64_t read(void* buffer, int64_t count) override;
  int64_t write(const void* buffer, int64_t count) override;
  int64_t seek(int64_t offset, int32_t mode) override;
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
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (big ? 24 - 8 * i : 8 * i)));
    return *this;
  }
  ByteBuilder& i16(uint16_t v) {
    for (int i = 0; i < 2; ++i) out.push_back(static_cast<uint8_t>(v >> (big ? 8 - 8 * i : 8 * i)));
    return *this;
  }
  ByteBuilder& str(const char* s) {
    const auto n = static_cast<uint32_t>(std::strlen(s) + 1);
    i32(n);
    out.insert(out.end(), s, s + n);
    return *this;
  }
};
