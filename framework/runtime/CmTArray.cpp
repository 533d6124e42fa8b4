// Storage helpers shared by every instantiation of the plain-value containers.
#include "framework/runtime/CmTArray.h"

#include <cstdlib>
#include <cstring>

namespace cmt {

void* allocateZeroed(int64_t elements, size_t elementSize) {
  if (elements <= 0 || elementSize == 0) return nullptr;
  // Item blocks are addressed with 32-bit byte sizes; a larger request fails
  // like an exhausted heap instead of wrapping round.
  const uint64_t bytes = static_cast<uint64_t>(elements) * elementSize;
  if (bytes / elementSize != static_cast<uint64_t>(elements) || bytes > UINT32_MAX) return nullptr;
  return std::calloc(static_cast<size_t>(elements), elementSize);
}

void freeBlock(void* block) { std::free(block); }

}  // namespace cmt
