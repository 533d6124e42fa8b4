// LockFree: the hand-over building blocks between the audio thread and the threads beside it.
// Every one of them is lock-free on the reading side; the audio thread never waits or
// allocates through them.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>
#include <type_traits>

// SharedValue: a value read and written by more than one of the audio, worker and
// user-interface threads, always with acquire loads and release stores.

template <typename T>
class SharedValue {
 public:
  SharedValue(T initial = T()) noexcept : value(initial) {}
  SharedValue(const SharedValue&) = delete;
  SharedValue& operator=(const SharedValue&) = delete;

  T get() const noexcept { return value.load(std::memory_order_acquire); }
  void set(T v) noexcept { value.store(v, std::memory_order_release); }
  operator T() const noexcept { return get(); }
  SharedValue& operator=(T v) noexcept {
    set(v);
    return *this;
  }
  T exchange(T v) noexcept { return value.exchange(v, std::memory_order_acq_rel); }
  T add(T v) noexcept { return value.fetch_add(v, std::memory_order_acq_rel) + v; }

 private:
  std::atomic<T> value;
};

// SwappedTable: a table that one side replaces in whole while audio threads read it.
//
// Readers never wait and never allocate: a reader counts itself in, takes the current table
// and keeps it alive until it counts itself out. The writer publishes a complete new table
// with one atomic exchange and frees the old one once no reader is inside; only the writer
// waits, and only for the reads already under way.

template <typename T>
class SwappedTable {
 public:
  explicit SwappedTable(T* initial = nullptr) noexcept : table(initial) {}
  ~SwappedTable() { delete table.load(std::memory_order_acquire); }
  SwappedTable(const SwappedTable&) = delete;
  SwappedTable& operator=(const SwappedTable&) = delete;

  class Reader {
   public:
    explicit Reader(const SwappedTable& owner) noexcept : owner(owner) {
      owner.readers.fetch_add(1, std::memory_order_seq_cst);
      held = owner.table.load(std::memory_order_seq_cst);
    }
    ~Reader() { owner.readers.fetch_sub(1, std::memory_order_seq_cst); }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    // May be null when nothing was published. What a reader changes in the table must be
    // atomic members of it; everything else is the writer's, through a new table.
    T* get() const noexcept { return held; }
    T* operator->() const noexcept { return held; }

   private:
    const SwappedTable& owner;
    T* held;
  };

  // The writer's own view: valid until its next publish.
  T* current() const noexcept { return table.load(std::memory_order_acquire); }

  // Writer only. Takes ownership of the fresh table (which may be null).
  void publish(T* fresh) {
    T* old = table.exchange(fresh, std::memory_order_seq_cst);
    if (old == nullptr) return;
    // A reader that took the old table counted itself in before it loaded the pointer.
    while (readers.load(std::memory_order_seq_cst) != 0) std::this_thread::yield();
    delete old;
  }

 private:
  std::atomic<T*> table;
  mutable std::atomic<int32_t> readers{0};
};

// SpscRing: a fixed-size ring of plain records from one producer thread to one consumer thread.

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

// A value one thread writes and another reads whole, with no ordering beyond the word itself.
template <typename T>
class Relaxed {
 public:
  explicit Relaxed(T initial = T()) noexcept : value(initial) {}
  Relaxed(const Relaxed&) = delete;
  Relaxed& operator=(const Relaxed&) = delete;
  Relaxed& operator=(T v) noexcept {
    value.store(v, std::memory_order_relaxed);
    return *this;
  }
  operator T() const noexcept { return value.load(std::memory_order_relaxed); }

 private:
  std::atomic<T> value;
};
