// Queues of pointer-sized values for handing work between threads: a locked deque, a
// single-producer single-consumer ring, and a ring that hands its values to a callback.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>

#include "framework/core/FLock.h"

using CmRingValue = uintptr_t;

// Every operation holds the lock for its whole duration; its owner may take the same
// (recursive) lock around larger steps.
class CmLockedValueDeque {
 public:
  bool pushBack(CmRingValue value);
  bool pushFront(CmRingValue value);
  // 0 when empty.
  CmRingValue popFront();
  CmRingValue popBack();
  bool isEmpty();
  int32_t count();
  // Removes the first entry equal to the value; false when there is none.
  bool remove(CmRingValue value);
  FLock& getLock() { return lock; }

  // Visits entries head first under the lock; stops when the visitor answers false.
  template <class Visitor>
  void forEach(Visitor visitor) {
    FScopedLock hold(lock);
    for (CmRingValue value : values)
      if (!visitor(value)) break;
  }

 private:
  std::deque<CmRingValue> values;
  FLock lock{"FLock"};
};

// Holds at most capacity - 1 values. One producer thread pushes and one consumer thread
// pops, without a lock: each index is moved by one side only, published with release and
// read with acquire, so a popped slot is always the value that was pushed into it.
class CmValueRing {
 public:
  explicit CmValueRing(int32_t capacity);
  virtual ~CmValueRing();
  CmValueRing(const CmValueRing&) = delete;
  CmValueRing& operator=(const CmValueRing&) = delete;

  // Discards the values held. False when the buffer is lent or cannot be allocated.
  bool setCapacity(int32_t capacity);
  bool push(CmRingValue value);
  bool pop(CmRingValue& destination);
  int32_t popMany(CmRingValue* destination, int32_t maximum);
  // The slot of the oldest value; test for emptiness first.
  const CmRingValue* front() const;
  // The oldest value without taking it; false when empty.
  bool peek(CmRingValue& destination) const;
  bool isEmpty() const;

  int32_t getCapacity() const { return capacity; }
  int32_t getWriteIndex() const { return writeIndex.load(std::memory_order_acquire); }
  int32_t getReadIndex() const { return readIndex.load(std::memory_order_acquire); }

 private:
  int32_t successor(int32_t index) const { return index + 1 >= capacity ? 0 : index + 1; }

  std::atomic<CmRingValue>* buffer = nullptr;
  int32_t capacity = 0;
  std::atomic<int32_t> writeIndex{0};
  std::atomic<int32_t> readIndex{0};
  bool ownsBuffer = true;
};

class CmValueRingDispatcher {
 public:
  using Callback = void (*)(CmRingValue value);

  CmValueRingDispatcher(int32_t capacity, Callback callback) : ring(capacity), callback(callback) {}
  virtual ~CmValueRingDispatcher() { drain(); }

  // Hands every value to the callback until the ring is empty or a 0 (consumed) ends it.
  void drain();
  CmRingValue popOne();
  CmRingValue frontValue() const;
  CmValueRing& getRing() { return ring; }

 private:
  CmValueRing ring;
  Callback callback;
};
