// SharedValue: a value read and written by more than one of the audio, worker and
// user-interface threads, always with acquire loads and release stores.
#pragma once

#include <atomic>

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
