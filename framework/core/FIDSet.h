// FIDSet: hands out small integer ids from a first id upward, lowest free first, and takes them
// back for reuse. Two process-wide sets exist: menu item serial ids and message receiver ids.
#pragma once

#include <cstdint>

#include "framework/core/CmBitSet.h"

class FIDSet : public CmBitSet {
 public:
  CM_DECLARE_CLASS_NAME(FIDSet, CmBitSet)

  FIDSet() : FIDSet(0, 32) {}
  // Starts with `step` clear bits; a full set grows by `step` bits.
  FIDSet(int32_t firstId, int32_t step);
  FIDSet(const FIDSet& other) = default;

  int32_t allocateID();
  void releaseID(int32_t id);
  int32_t getFirstId() const { return firstId; }
  int32_t getStep() const { return step; }

  // The menu items' serial ids (from 100, by 256) and the receivers' ids (from 1000, by 128).
  // Neither is guarded: the receivers' set is used under its own lock.
  static FIDSet& menuIds();
  static FIDSet& receiverIds();

 private:
  int32_t firstId;
  int32_t step;
};
