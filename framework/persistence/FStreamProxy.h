// FStreamProxy: a window of another stream (a start offset and an optional length) with a
// position of its own, so that a member inside a larger file can be handed out as a stream.
#pragma once

#include <cstdint>

#include "framework/core/FStream.h"

class FStreamProxy : public FStream {
 public:
  CM_DECLARE_CLASS(FStreamProxy, FStream)

  FStreamProxy() = default;
  // The target is not counted: whoever builds the proxy keeps it alive. A length of 0 or less
  // leaves the window open to the target's end. `openMode` is kept for the builders (1 read,
  // 3 read and write).
  FStreamProxy(FStream* target, int64_t start, int64_t length, int32_t openMode);
  FStreamProxy(const FStreamProxy& other);
  ~FStreamProxy() override = default;

  // -1 without a target. A bounded window never reads or writes beyond its end.
  int64_t read(void* buffer, int64_t count) override;
  int64_t write(const void* buffer, int64_t count) override;
  // Offsets are kept inside the window: below the start gives the start, beyond a bounded
  // window's end gives the end.
  int64_t seek(int64_t position, int32_t mode) override;
  int64_t tell() override { return target ? current - start : -1; }
  void rewind() override { current = start; }
  void flush() override;

  FStream* getTarget() const { return target; }
  int64_t getStart() const { return start; }
  int64_t getLength() const { return length; }

 protected:
  FStream* target = nullptr;
  int64_t start = 0;
  int64_t current = 0;
  int64_t length = 0;
  int32_t openMode = 0;
};
