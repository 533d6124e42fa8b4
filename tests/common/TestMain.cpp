// GoogleTest entry: points per-user state at a fresh folder before any test runs.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/common/TestFolders.h"

int main(int argc, char** argv) {
  setenv("VARNIX_HOME", testing_support::stateHome().c_str(), 1);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
