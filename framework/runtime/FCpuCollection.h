// The machine's processors: how many, which ones the process may use, and
// which are extra hardware threads of a core already counted.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/CmObject.h"

class FCpu : public CmObject {
 public:
  CM_DECLARE_CLASS(FCpu, CmObject)

  FCpu() = default;
  FCpu(int32_t index, bool usable, bool physical) : index(index), usable(usable), physical(physical) {}

  virtual bool isPhysical() const { return physical; }
  virtual bool isUsable() const { return usable; }
  int32_t getIndex() const { return index; }

 private:
  int32_t index = 0;
  uint8_t usable = 0;
  uint8_t physical = 1;
};

// Every collection shares one process-wide list, filled by the first count().
class FCpuCollection : public CmObject {
 public:
  CM_DECLARE_CLASS(FCpuCollection, CmObject)

  FCpuCollection();

  virtual int32_t count();
  virtual FCpu* getCpu(int32_t index);

  // Fills the shared list from a given topology instead of the machine's;
  // for tests. An empty `usable` means the kernel's affinity mask.
  static void detectFrom(const std::string& sysfsCpuRoot, int32_t processorCount, const std::vector<int>& usable);
  static void forget();
};
