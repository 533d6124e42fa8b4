// FBlockPool: fixed-size blocks kept on a free list for reuse, so objects created at a steady
// rate on any thread reach the heap only while the list is empty.
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/core/FLock.h"

class FBlockPool {
 public:
  FBlockPool(int32_t maxFree, size_t blockSize);
  FBlockPool(const FBlockPool&) = delete;
  FBlockPool& operator=(const FBlockPool&) = delete;
  ~FBlockPool();

  // A free block, or a new heap block of the block size; null only when the heap refuses.
  void* allocate();
  // Back on the free list unless maxFree blocks are free already, then back to the heap.
  void free(void* block);

  size_t getBlockSize() const { return blockSize; }
  int32_t countFree() const;

 private:
  struct FreeBlock {
    FreeBlock* next;
  };

  mutable FLock lock;
  FreeBlock* freeList = nullptr;
  int32_t freeCount = 0;
  const int32_t maxFree;
  const size_t blockSize;
};
