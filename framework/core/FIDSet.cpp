// The id sets.
#include "framework/core/FIDSet.h"

// Maps bit n of a growing bit set to the id first + n, so allocating sets the lowest clear bit and
// releasing clears it again.
FIDSet::FIDSet(int32_t first, int32_t growth) : CmBitSet(growth > 0 ? growth : 1), firstId(first), step(growth > 0 ? growth : 1) {}

int32_t FIDSet::allocateID() {
  int32_t index = findFirstClear();
  if (index < 0 || index >= getBitCount()) {
    // With 256 bits from 100 all taken, index 256 opens the growth and becomes id 356.
    index = getBitCount();
    setBitCount(index + step);
    if (getBitCount() <= index) return -1;  // no memory for the growth
  }
  setBit(index);
  return firstId + index;
}

void FIDSet::releaseID(int32_t id) {
  const int32_t index = id - firstId;
  if (index >= 0 && index < getBitCount()) clearBit(index);
}

FIDSet& FIDSet::menuIds() {
  static FIDSet ids(100, 256);
  return ids;
}

FIDSet& FIDSet::receiverIds() {
  static FIDSet ids(1000, 128);
  return ids;
}
