// The allocation trap of every test executable: operator new and delete, malloc and free (under a
// sanitizer) and pthread_mutex_lock inside an audio block fail the test.
#pragma once

namespace testing_support {

// Resolves the allocators the trap forwards to; main calls it first, so a broken set-up fails loudly.
void armAllocationTrap();

// The number of allocations, releases and locks the trap has caught in this process.
int allocationTrapHits();

// Whether the sanitizer's allocator reports malloc and free to the trap (it does in every
// sanitizer build).
bool allocationTrapSeesMalloc();

// Lets a test double record what it was told from inside an audio block (its log is test
// bookkeeping, not audio work). Product code cannot reach this; it lives in the tests only.
class AllocationsAllowed {
 public:
  AllocationsAllowed();
  ~AllocationsAllowed();
  AllocationsAllowed(const AllocationsAllowed&) = delete;
  AllocationsAllowed& operator=(const AllocationsAllowed&) = delete;
};

}  // namespace testing_support
