// GoogleTest entry: points per-user state and run-time files at a fresh folder and arms the allocation trap before any test runs.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/common/AllocationTrap.h"
#include "tests/common/TestFolders.h"

int main(int argc, char** argv) {
  testing_support::armAllocationTrap();
  setenv("VARNIX_HOME", testing_support::stateHome().c_str(), 1);
  // Per-user run-time files (the first start's socket) stay inside the run, so parallel test
  // processes never meet one another as a second start.
  setenv("XDG_RUNTIME_DIR", testing_support::stateHome().c_str(), 1);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
