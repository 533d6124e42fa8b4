// SpscRing: a fixed-size ring of plain records from one producer thread to one consumer thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <type_traits>

// Neither side blocks or allocates: push fails when the ring is full, pop when it is empty.
// Capacity is a power of two; one entry stays unused so full and empty differ.
template <typename T, int32_t Capacity>
class SpscRing {
  static_assert((Capacity & (Capacity - 1)) == 0, "capacity is a power of two");
  static_assert(std::is_trivially_copyable_v<T>, "entries are plain records");

 public:
  bool push(const T& value) noexcept {
    const uint32_t w = write.load(std::memory_order_relaxed);
    const uint32_t next = (w + 1) & (Capacity - 1);
    if (next == read.load(std::memory_order_acquire)) return false;
    entries[w] = value;
    write.store(next, std::memory_order_release);
    return true;
  }

  bool pop(T& value) noexcept {
    const uint32_t r = read.load(std::memory_order_relaxed);
    if (r == write.load(std::memory_order_acquire)) return false;
    value = entries[r];
    read.store((r + 1) & (Capacity - 1), std::memory_order_release);
    return true;
  }

  bool empty() const noexcept { return read.load(std::memory_order_acquire) == write.load(std::memory_order_acquire); }

 private:
  T entries[Capacity] = {};
  alignas(64) std::atomic<uint32_t> write{0};
  alignas(64) std::atomic<uint32_t> read{0};
};
