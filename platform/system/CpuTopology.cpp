// CpuTopology: the processor count, the affinity mask and the sibling lists read from the system.
#include "platform/system/CpuTopology.h"

#include <sched.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace plat::sys {

// Entries keep the order of the text, and duplicates stay: "0-3,8" gives 0, 1, 2, 3, 8.
std::vector<int> parseCpuList(const std::string& text) {
  std::vector<int> out;
  size_t i = 0;
  while (i < text.size()) {
    size_t end = text.find(',', i);
    if (end == std::string::npos) end = text.size();
    std::string part = text.substr(i, end - i);
    // Set before any `continue`, so a skipped part still advances; after the last part it passes
    // the end and stops the loop.
    i = end + 1;
    while (!part.empty() && (part.back() == '\n' || part.back() == ' ')) part.pop_back();
    if (part.empty()) continue;
    char* rest = nullptr;
    long first = std::strtol(part.c_str(), &rest, 10);
    // A lone number is a range of one; in "10-11" `rest` stops at the dash and 11 is read after
    // it.
    long last = first;
    if (rest && *rest == '-') last = std::strtol(rest + 1, nullptr, 10);
    // A corrupt range must not make us list millions of processors.
    if (first < 0 || last < first || last - first > 4096) continue;
    for (long n = first; n <= last; ++n) out.push_back(static_cast<int>(n));
  }
  return out;
}

int configuredProcessorCount() {
  // sysconf gives -1 on failure, which becomes 1.
  long n = sysconf(_SC_NPROCESSORS_CONF);
  return n > 0 ? static_cast<int>(n) : 1;
}

std::vector<CpuEntry> readCpuTopology(const std::string& root, int count, const std::vector<int>* usableSet) {
  // The index is the processor number; a count of zero or less gives an empty list.
  std::vector<CpuEntry> cpus(count > 0 ? static_cast<size_t>(count) : 0);
  if (usableSet) {
    for (int n : *usableSet)
      if (n >= 0 && n < count) cpus[static_cast<size_t>(n)].usable = true;
  } else {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0) {
      for (int n = 0; n < count && n < CPU_SETSIZE; ++n) cpus[static_cast<size_t>(n)].usable = CPU_ISSET(n, &set);
    } else {
      // Without a mask, none is ruled out.
      for (auto& c : cpus) c.usable = true;
    }
  }
  for (int n = 0; n < count; ++n) {
    std::ifstream in(root + "/cpu" + std::to_string(n) + "/topology/thread_siblings_list");
    std::string line;
    if (!in || !std::getline(in, line)) continue;
    std::vector<int> siblings = parseCpuList(line);
    // With siblings "0,4", processor 0 stays physical and 4 does not.
    if (!siblings.empty() && siblings.front() != n) cpus[static_cast<size_t>(n)].physical = false;
  }
  return cpus;
}

}  // namespace plat::sys
