// BufferPool: keeps the blocks of buffers that are no longer needed, so that the next user
// of a buffer of some size reuses one instead of allocating. Safe from several threads.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/FLock.h"
#include "framework/runtime/CmBuffer.h"

class BufferPool {
 public:
  BufferPool() = default;
  ~BufferPool();  // releases every pooled buffer
  BufferPool(const BufferPool&) = delete;
  BufferPool& operator=(const BufferPool&) = delete;

  // The process-wide pool.
  static BufferPool& instance();

  // First pooled buffer (in the order they were given back) with at least `size` bytes,
  // handed over with the pool's reference; else a new buffer of that size (null when memory
  // runs out).
  CmBuffer* get(int32_t size);
  // Takes over the caller's reference; an empty buffer is released instead.
  void put(CmBuffer* buffer);
  // Gives an empty target a pooled block of at least `size` bytes, or grows its own block.
  void provideStorage(CmBuffer& target, int32_t size);
  // Moves the target's block into the pool and leaves the target empty.
  void giveBack(CmBuffer& target);
  // Releases the most recently pooled buffers until at most `count` remain.
  void trim(int32_t count);

  int32_t count();
  // Capacities in pool order, for inspection.
  std::vector<int32_t> capacities();

 private:
  // Removes and answers the first pooled buffer of at least `size` bytes; caller holds the lock.
  CmBuffer* takeFirstFit(int32_t size);

  std::vector<CmBuffer*> pool;
  FLock lock{"FLock"};
};
