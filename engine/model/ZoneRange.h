// ZoneRange: a key pair and a velocity pair passed between the editor, the importers,
// the program tree and zones.
#pragma once

#include <cstdint>

class Zone;

// How a series of zones walks the keyboard, one zone after another: every key, the white keys
// (E and B step by one) or the black keys (D# and A# step by three). The import's file loader,
// the keyboard's drag feedback and the program's mapping tools all lay series out with it.
enum class KeySeries : int32_t { kChromatic = 0, kWhiteKeys = 1, kBlackKeys = 2 };
// The key after `key` in the series (not clamped).
int32_t nextKeyInSeries(int32_t key, KeySeries series) noexcept;
// Velocity layers: `count` (1..128) equal layers over 0..127; layer j (1-based) ends one below
// velocityLayerBound(j, count), the last one at 127. 0 for a count outside 1..128.
int32_t velocityLayerBound(int32_t layer, int32_t count) noexcept;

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
  // moves to the next black key and answers the old octave (both keys on it, see KeySeries).
  int32_t transpose(int32_t amount, int32_t step) noexcept;
  void shiftVelocity(int32_t amount) noexcept;
  bool intersects(const ZoneRange& other) const noexcept;

  int32_t startKey = -1;
  int32_t endKey = -1;
  int32_t startVelocity = 0;
  int32_t endVelocity = 127;
};
