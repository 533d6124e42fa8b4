// SwappedTable: a table that one side replaces in whole while audio threads read it.
//
// Readers never wait and never allocate: a reader counts itself in, takes the current table
// and keeps it alive until it counts itself out. The writer publishes a complete new table
// with one atomic exchange and frees the old one once no reader is inside; only the writer
// waits, and only for the reads already under way.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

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
    while (readers.load(std::memory_order_seq_cst) != 0) std::this_thread::yield();
    delete old;
  }

 private:
  std::atomic<T*> table;
  mutable std::atomic<int32_t> readers{0};
};
