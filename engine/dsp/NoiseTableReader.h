// NoiseTableReader: reads a shared noise table back and forth, one value a call.
#pragma once

#include <cstdint>

class NoiseTableReader {
 public:
  NoiseTableReader();
  ~NoiseTableReader() = default;

  // The filtered table when true, the white table otherwise.
  void selectTable(bool filtered) noexcept;

  // From the table's end to its start, then from its start to its end, and so on.
  float next() noexcept {
    const float value = table[reversed ? 16383 - position : position];
    if (--position < 0) {
      position = 16383;
      reversed = !reversed;
    }
    return value;
  }

 private:
  const float* table;
  int32_t position = 16383;
  bool reversed = false;
};
