// Stand-in until the skin subsystem is built.
#include "framework/ui/views/tree/UViewClassRegistry.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {
// The table is a function-local static, built on first use, so a registration made from another
// source file's static initializer finds it constructed whatever order those initializers run in.
std::vector<std::pair<std::string, UViewClassRegistry::Creator>>& classes() {
  static std::vector<std::pair<std::string, UViewClassRegistry::Creator>> table;
  return table;
}
}  // namespace

bool UViewClassRegistry::registerClass(const char* name, Creator creator) {
  if (!name || !*name || !creator) return false;
  // Replacing in place keeps names unique: registering one name twice leaves count() at 1, and
  // find() answers the later creator.
  for (auto& entry : classes()) {
    if (entry.first == name) {
      entry.second = creator;
      return true;
    }
  }
  classes().emplace_back(name, creator);
  return true;
}

UViewClassRegistry::Creator UViewClassRegistry::find(const char* name) {
  if (!name) return nullptr;
  for (const auto& entry : classes())
    if (entry.first == name) return entry.second;
  return nullptr;
}

int32_t UViewClassRegistry::count() { return static_cast<int32_t>(classes().size()); }

void UViewClassRegistry::clear() { classes().clear(); }
