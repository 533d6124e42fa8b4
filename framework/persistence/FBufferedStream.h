// FBufferedStream: caches one aligned block of another stream, so that byte-by-byte readers and
// readers of files opened for sector-aligned access make only block-sized target calls.
#pragma once

#include <cstdint>

#include "framework/core/FStream.h"
#include "framework/runtime/CmBuffer.h"

class BufferPool;
class IProgressNotify;

class FBufferedStream : public FStream {
 public:
  CM_DECLARE_CLASS(FBufferedStream, FStream)

  FBufferedStream();
  // `writeBack` 0: a read cache, writes go straight to the target. 1: written bytes are kept in
  // the block and reach the target on flush, on a move to another block, before a direct read
  // and at destruction. With a pool the block is taken from it and given back at the end.
  FBufferedStream(FStream* target, int32_t blockSize, uint8_t writeBack = 0, BufferPool* pool = nullptr);
  FBufferedStream(const FBufferedStream& other);
  FBufferedStream& operator=(const FBufferedStream&) = delete;
  ~FBufferedStream() override;

  // Releases the previous target (writing back what it still owes), counts the new one and
  // takes over its position and byte order.
  void setStream(FStream* target);
  FStream* getStream() const { return target; }

  int64_t read(void* buffer, int64_t count) override;
  int64_t write(const void* buffer, int64_t count) override;
  // Mode 2 asks the target for its end. Negative positions are refused with -1.
  int64_t seek(int64_t position, int32_t mode) override;
  int64_t tell() override { return position; }
  void rewind() override { seek(0, 0); }
  // Writes the changed bytes of the block back to the target.
  void flush() override;
  void setProgress(IProgressNotify* notify) override { progress = notify; }

  // False once changed bytes could not be written back, or when the target reports itself invalid.
  bool isValid() override { return !failed && (!target || target->isValid()); }

  int32_t getBlockSize() const { return blockSize; }
  bool isDirty() const { return dirty; }

 private:
  bool hasBlock() const { return blockSize > 0 && block.getCapacity() >= blockSize; }
  bool usesBlockForRead(int64_t count) const;
  int64_t writeDirect(const void* buffer, int64_t count);
  int64_t readDirect(void* buffer, int64_t count);
  bool writeBackBlock();
  void emptyBlock();

  FStream* target = nullptr;  // counted
  CmBuffer block;
  int32_t blockSize = 0;
  int64_t blockIndex = 0;
  int64_t position = 0;
  uint8_t writeBack = 0;
  bool dirty = false;
  int32_t dirtyStart = 0;
  int32_t dirtyEnd = 0;
  bool failed = false;
  IProgressNotify* progress = nullptr;
  BufferPool* pool = nullptr;
};
