// The installed category lookup.
#include "engine/model/ProgramCategoryLookup.h"

#include <atomic>

namespace {
// One shared function pointer, swapped atomically; the reader loads it once, so removing the
// lookup cannot make it null between the test and the call.
std::atomic<ProgramCategoryLookup> gLookup{nullptr};
}  // namespace

void setProgramCategoryLookup(ProgramCategoryLookup lookup) { gLookup.store(lookup, std::memory_order_release); }

bool lookupProgramCategory(const VstPath& path, int16_t& category, int16_t& subCategory) {
  const ProgramCategoryLookup lookup = gLookup.load(std::memory_order_acquire);
  return lookup && lookup(path, category, subCategory);
}
