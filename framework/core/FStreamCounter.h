// FStreamCounter: a stream that keeps nothing and counts how many bytes a writer would produce.
#pragma once

#include <cstdint>

#include "framework/core/FStream.h"

// Writes only advance the position; the size is the largest position reached. Reads deliver nothing.
class FStreamCounter : public FStream {
 public:
  CM_DECLARE_CLASS(FStreamCounter, FStream)

  FStreamCounter() = default;
  FStreamCounter(const FStreamCounter& other) = default;

  int64_t read(void* buffer, int64_t count) override;
  int64_t write(const void* buffer, int64_t count) override;
  // Mode 2 counts back from the end (size - offset); positions below 0 become 0.
  int64_t seek(int64_t offset, int32_t mode) override;
  int64_t tell() override { return position; }
  void rewind() override { size = position = 0; }

  int64_t getSize() const { return size; }

 private:
  int64_t size = 0;
  int64_t position = 0;
};
