// ZoneRange: a key pair and a velocity pair passed between the editor, the importers,
// the program tree and zones.
#pragma once

#include <cstdint>

class Zone;

class ZoneRange {
 public:
  // No keys yet, all velocities.
  ZoneRange() = default;
  ZoneRange(int32_t startKey, int32_t endKey, int32_t startVelocity, int32_t endVelocity)
      : startKey(startKey), endKey(endKey), startVelocity(startVelocity), endVelocity(endVelocity) {}
  explicit ZoneRange(const Zone& zone);

  bool isDefault() const noexcept { return startKey == -1 && endKey == -1 && startVelocity == 0 && endVelocity == 127; }
  void setKey(int32_t key) noexcept { startKey = endKey = key; }
  // Step 0 moves both keys by amount (clamped to 0..127) and answers the unclamped low key.
  // Step 1 moves to the next white key after the low key and answers it; any other step
  // moves to the next black key and answers the old octave. The keyboard views lay series
  // of ranges out with it.
  int32_t transpose(int32_t amount, int32_t step) noexcept;
  void shiftVelocity(int32_t amount) noexcept;
  bool intersects(const ZoneRange& other) const noexcept;

  int32_t startKey = -1;
  int32_t endKey = -1;
  int32_t startVelocity = 0;
  int32_t endVelocity = 127;
};
