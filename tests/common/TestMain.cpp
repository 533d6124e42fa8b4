// GoogleTest entry: points per-user state at a fresh folder and arms the allocation trap before any test runs.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/common/AllocationTrap.h"
#include "tests/common/TestFolders.h"

int main(int argc, char** argv) {
  testing_support::armAllocationTrap();
  setenv("VARNIX_HOME", testing_support::stateHome().c_str(), 1);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
