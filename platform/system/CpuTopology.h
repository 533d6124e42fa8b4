// What the machine's processors are, read from the system without moving the
// process: the affinity mask says which ones we may use, the sibling lists
// say which ones are extra hardware threads of one core.
#pragma once

#include <string>
#include <vector>

namespace plat::sys {

struct CpuEntry {
  bool usable = false;    // in the process's affinity mask
  bool physical = true;   // the first hardware thread of its core
};

// `sysfsCpuRoot` is normally "/sys/devices/system/cpu"; tests point it at a
// fake tree. `usableSet` lists the processors the process may run on (empty:
// ask the kernel). Missing topology files count every processor as physical.
std::vector<CpuEntry> readCpuTopology(const std::string& sysfsCpuRoot, int processorCount,
                                      const std::vector<int>* usableSet = nullptr);

// Processors configured on the machine (never below 1).
int configuredProcessorCount();

// Parses a kernel CPU list such as "0-3,8,10-11".
std::vector<int> parseCpuList(const std::string& text);

}  // namespace plat::sys