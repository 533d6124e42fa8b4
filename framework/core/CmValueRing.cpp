// The locked deque, the single-producer single-consumer ring and the dispatching ring.
#include "framework/core/CmValueRing.h"

#include <new>

// Passes integer values between threads in two ways. The deque takes its lock in each operation,
// so several threads may use either end; the ring uses two atomic indices instead, where push
// moves the write index and pop the read index. Equal indices mean an empty ring. The dispatcher
// sits on top of a ring and feeds popped values to its callback.
bool CmLockedValueDeque::pushBack(CmRingValue value) {
  FScopedLock hold(lock);
  values.push_back(value);
  return true;
}

bool CmLockedValueDeque::pushFront(CmRingValue value) {
  FScopedLock hold(lock);
  values.push_front(value);
  return true;
}

// A stored 0 and an empty deque look the same to the caller.
CmRingValue CmLockedValueDeque::popFront() {
  FScopedLock hold(lock);
  if (values.empty()) return 0;
  const CmRingValue value = values.front();
  values.pop_front();
  return value;
}

CmRingValue CmLockedValueDeque::popBack() {
  FScopedLock hold(lock);
  if (values.empty()) return 0;
  const CmRingValue value = values.back();
  values.pop_back();
  return value;
}

bool CmLockedValueDeque::isEmpty() {
  FScopedLock hold(lock);
  return values.empty();
}

int32_t CmLockedValueDeque::count() {
  FScopedLock hold(lock);
  return static_cast<int32_t>(values.size());
}

bool CmLockedValueDeque::remove(CmRingValue value) {
  FScopedLock hold(lock);
  for (auto it = values.begin(); it != values.end(); ++it) {
    if (*it == value) {
      values.erase(it);
      return true;
    }
  }
  return false;
}

CmValueRing::CmValueRing(int32_t n) { setCapacity(n); }

CmValueRing::~CmValueRing() {
  if (ownsBuffer) delete[] buffer;
}

// The writes to buffer and capacity are not synchronised, so neither side may be using the ring
// during this call. The old values are gone even when n is negative or memory runs out; capacity
// then stays 0, and push and pop answer false.
bool CmValueRing::setCapacity(int32_t n) {
  if (!ownsBuffer) return false;
  delete[] buffer;
  buffer = nullptr;
  capacity = 0;
  writeIndex.store(0, std::memory_order_relaxed);
  readIndex.store(0, std::memory_order_relaxed);
  if (n <= 0) return n == 0;
  buffer = new (std::nothrow) std::atomic<CmRingValue>[static_cast<size_t>(n)];
  if (!buffer) return false;
  for (int32_t i = 0; i < n; ++i) buffer[i].store(0, std::memory_order_relaxed);
  capacity = n;
  return true;
}

bool CmValueRing::push(CmRingValue value) {
  if (capacity == 0) return false;
  const int32_t write = writeIndex.load(std::memory_order_relaxed);
  const int32_t next = successor(write);
  // One slot stays free to tell full from empty: with capacity 4, write 3 and read 0, next is 0,
  // so the push fails with 3 values held.
  if (next == readIndex.load(std::memory_order_acquire)) return false;
  buffer[write].store(value, std::memory_order_relaxed);
  // Published after the slot is written, so that a consumer seeing the new index also sees the
  // value.
  writeIndex.store(next, std::memory_order_release);
  return true;
}

bool CmValueRing::pop(CmRingValue& destination) {
  if (capacity == 0) return false;
  const int32_t read = readIndex.load(std::memory_order_relaxed);
  if (read == writeIndex.load(std::memory_order_acquire)) return false;
  destination = buffer[read].load(std::memory_order_relaxed);
  // Frees the slot only after its value has been copied; any earlier, the producer could overwrite
  // it.
  readIndex.store(successor(read), std::memory_order_release);
  return true;
}

int32_t CmValueRing::popMany(CmRingValue* destination, int32_t maximum) {
  int32_t taken = 0;
  while (taken < maximum && pop(destination[taken])) ++taken;
  return taken;
}

const CmRingValue* CmValueRing::front() const {
  if (capacity == 0) return nullptr;
  // An atomic of a plain integer has its layout; the consumer alone reads this slot.
  return reinterpret_cast<const CmRingValue*>(&buffer[readIndex.load(std::memory_order_acquire)]);
}

bool CmValueRing::peek(CmRingValue& destination) const {
  if (capacity == 0) return false;
  const int32_t read = readIndex.load(std::memory_order_relaxed);
  if (read == writeIndex.load(std::memory_order_acquire)) return false;
  destination = buffer[read].load(std::memory_order_relaxed);
  return true;
}

bool CmValueRing::isEmpty() const {
  return readIndex.load(std::memory_order_acquire) == writeIndex.load(std::memory_order_acquire);
}

void CmValueRingDispatcher::drain() {
  CmRingValue value = 0;
  while (ring.pop(value)) {
    // Values behind the 0 stay in the ring for a later call.
    if (value == 0) return;
    if (callback) callback(value);
  }
}

CmRingValue CmValueRingDispatcher::popOne() {
  CmRingValue value = 0;
  return ring.pop(value) ? value : 0;
}

CmRingValue CmValueRingDispatcher::frontValue() const {
  CmRingValue value = 0;
  return ring.peek(value) ? value : 0;
}
