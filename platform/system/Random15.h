// The system's own 15-bit pseudo-random generator with the classic sequence.
#pragma once

#include <cstddef>
#include <cstdint>

// Linear congruential: state = state x 214013 + 2531011, result bits 16..30.
// Code that expects the C runtime's rand() range 0..32767 uses this, so its
// results are the same on every system and in tests.
class Random15 {
 public:
  static constexpr int32_t kMax = 32767;

  explicit Random15(uint32_t seedValue = 1) noexcept : state(seedValue) {}
  void seed(uint32_t seedValue) noexcept { state = seedValue; }
  int32_t next() noexcept {
    state = state * 214013u + 2531011u;
    return static_cast<int32_t>((state >> 16) & 0x7fffu);
  }

 private:
  uint32_t state;
};

// The process-wide generator for callers that share one sequence as rand()
// users do; not for tables that must not depend on call order.
int32_t random15();
void seedRandom15(uint32_t seedValue);

// The filler of stored records, which readers never interpret: 255, then the integer part of
// r x 255 / 32767 for successive values r of the process-wide generator.
void fillRecordFiller(uint8_t* bytes, size_t count);
