// The buffer pool: spare blocks kept for reuse and handed to the next user they fit.
#include "framework/runtime/BufferPool.h"

#include <new>

BufferPool::~BufferPool() {
  for (CmBuffer* buffer : pool) buffer->release();
  pool.clear();
}

BufferPool& BufferPool::instance() {
  static BufferPool shared;
  return shared;
}

// Takes the first block that fits, not the tightest: with blocks of 4096 and 100 bytes pooled in
// that order, a request for 50 gets the 4096.
CmBuffer* BufferPool::takeFirstFit(int32_t size) {
  for (auto it = pool.begin(); it != pool.end(); ++it) {
    if ((*it)->getCapacity() >= size) {
      CmBuffer* found = *it;
      pool.erase(it);
      return found;
    }
  }
  return nullptr;
}

CmBuffer* BufferPool::get(int32_t size) {
  if (size > 0) {
    // The lock covers the search only; a new buffer is allocated after it is released.
    FScopedLock hold(lock);
    if (CmBuffer* found = takeFirstFit(size)) return found;
  }
  auto* fresh = new (std::nothrow) CmBuffer(size);
  // The CmBuffer constructor cannot report a failed allocation, so the capacity shows whether the
  // block was obtained.
  if (fresh && size > 0 && fresh->getCapacity() < size) {
    fresh->release();
    return nullptr;
  }
  return fresh;
}

void BufferPool::put(CmBuffer* buffer) {
  if (!buffer) return;
  // A buffer without a block could never satisfy a request, since get and provideStorage search
  // only for sizes above 0.
  if (buffer->getCapacity() <= 0) {
    buffer->release();
    return;
  }
  FScopedLock hold(lock);
  pool.push_back(buffer);
}

void BufferPool::provideStorage(CmBuffer& target, int32_t size) {
  if (size <= 0) return;
  if (target.getCapacity() == 0) {
    CmBuffer* found = nullptr;
    {
      FScopedLock hold(lock);
      found = takeFirstFit(size);
    }
    if (found) {
      // take leaves the pooled buffer empty, so the release that follows does not touch the block
      // now owned by the target.
      target.take(*found);
      found->release();
      return;
    }
  }
  target.reserve(size);
}

void BufferPool::giveBack(CmBuffer& target) {
  if (target.getCapacity() <= 0) return;
  // The pool holds buffer objects, while the target stays with its caller, so the block needs a
  // holder of its own.
  auto* holder = new (std::nothrow) CmBuffer;
  if (!holder) return;  // the target keeps its block
  holder->take(target);
  FScopedLock hold(lock);
  pool.push_back(holder);
}

void BufferPool::trim(int32_t keep) {
  if (keep < 0) return;
  // Buffers are collected under the lock and released after it, which keeps the freeing of memory
  // out of the locked section.
  std::vector<CmBuffer*> dropped;
  {
    FScopedLock hold(lock);
    while (static_cast<int32_t>(pool.size()) > keep) {
      dropped.push_back(pool.back());
      pool.pop_back();
    }
  }
  for (CmBuffer* buffer : dropped) buffer->release();
}

int32_t BufferPool::count() {
  FScopedLock hold(lock);
  return static_cast<int32_t>(pool.size());
}

std::vector<int32_t> BufferPool::capacities() {
  FScopedLock hold(lock);
  std::vector<int32_t> out;
  for (CmBuffer* buffer : pool) out.push_back(buffer->getCapacity());
  return out;
}
