// FBlockStreamReader: a read-only, read-ahead reader that takes its source in whole blocks.
#pragma once

#include <cstdint>

#include "framework/core/FStream.h"
#include "framework/runtime/CmBuffer.h"

class FBlockStreamReader : public FStream {
 public:
  CM_DECLARE_CLASS(FBlockStreamReader, FStream)

  FBlockStreamReader();
  // Counts the source and starts at its current position.
  FBlockStreamReader(FStream* source, int32_t blockSize);
  FBlockStreamReader(const FBlockStreamReader& other);
  FBlockStreamReader& operator=(const FBlockStreamReader&) = delete;
  ~FBlockStreamReader() override;

  int64_t read(void* buffer, int64_t count) override;
  // Read-only: answers 0.
  int64_t write(const void* buffer, int64_t count) override;
  // Moves inside the block when it can; mode 2 is refused with -1.
  int64_t seek(int64_t position, int32_t mode) override;
  int64_t tell() override { return position; }
  void rewind() override { seek(0, 0); }
  // Flushes the source and hands the unread read-ahead back to it.
  void flush() override;

  FStream* getSource() const { return source; }

 private:
  void dropBlock();

  FStream* source = nullptr;  // counted
  CmBuffer block;
  int32_t blockSize = 0;
  int64_t position = 0;
  int32_t blockOffset = 0;
  int32_t blockRemaining = 0;
};
