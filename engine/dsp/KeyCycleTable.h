// KeyCycleTable: four transposition cycles of a program, chosen by switch keys.
#pragma once

#include <cstdint>

class VstFileStream;

class KeyCycleTable {
 public:
  static constexpr int32_t kCycles = 4;
  static constexpr int32_t kPairs = 128;

  KeyCycleTable();
  virtual ~KeyCycleTable() = default;

  virtual bool writeBinary(VstFileStream& stream) const;
  // False, with the stream back where it was and the table disabled, for an unknown record.
  virtual bool readBinary(VstFileStream& stream);

  void setDefaults();
  bool selectCycle(int32_t key) noexcept;
  int32_t mapKey(int32_t key) noexcept;
  int32_t releaseKey(int32_t key) noexcept;

  void setTranspose(int32_t cycle, int8_t value);
  void setSwitchKey(int32_t cycle, int8_t value);
  void setFirstPosition(int32_t cycle, int8_t value);
  void setLastPosition(int32_t cycle, int8_t value);
  void refresh();

  bool isEnabled() const noexcept { return enabled; }
  void setEnabled(bool on) { enabled = on; }
  int8_t getSelected() const noexcept { return selected; }
  int8_t getPosition() const noexcept { return position; }
  int8_t getDirection() const noexcept { return direction; }
  int32_t getPairCount() const noexcept { return pairCount; }
  int8_t getTranspose(int32_t c) const noexcept { return transpose[c & 3]; }
  int8_t getSwitchKey(int32_t c) const noexcept { return switchKey[c & 3]; }

 private:
  // Positions index the transpose table; values from a record are kept within it.
  void follow(int32_t cycle) noexcept;

  int8_t transpose[kCycles];
  int8_t switchKey[kCycles];
  int8_t firstPosition[kCycles];
  int8_t lastPosition[kCycles];
  struct Pair {
    int8_t key;
    int8_t mapped;
  } pairs[kPairs];
  int32_t pairCount = 0;
  bool enabled = false;
  int8_t selected = 0;
  int8_t position = 0;
  int8_t direction = 0;
};
