/*
 * Recycles equal-sized blocks through a last-in, first-out list whose links are stored inside the
 * free blocks themselves. The lock covers only the list and its count; malloc and free run outside
 * it.
 */
#include "framework/runtime/FBlockPool.h"

#include <cstdlib>

// The size is raised to that of FreeBlock where needed, so that each freed block can hold the
// link.
FBlockPool::FBlockPool(int32_t maxFree, size_t blockSize)
    : maxFree(maxFree), blockSize(blockSize < sizeof(FreeBlock) ? sizeof(FreeBlock) : blockSize) {}

FBlockPool::~FBlockPool() {
  // Takes no lock, so no other thread may still be using the pool.
  while (freeList) {
    FreeBlock* next = freeList->next;
    std::free(freeList);
    freeList = next;
  }
}

void* FBlockPool::allocate() {
  {
    FScopedLock held(lock);
    if (freeList) {
      FreeBlock* block = freeList;
      freeList = block->next;
      --freeCount;
      return block;
    }
  }
  return std::malloc(blockSize);
}

void FBlockPool::free(void* block) {
  if (!block) return;
  {
    FScopedLock held(lock);
    if (freeCount < maxFree) {
      auto* entry = static_cast<FreeBlock*>(block);
      entry->next = freeList;
      freeList = entry;
      ++freeCount;
      return;
    }
  }
  std::free(block);
}

int32_t FBlockPool::countFree() const {
  FScopedLock held(lock);
  return freeCount;
}
