// Temporary folders for tests; every test run gets its own VARNIX_HOME.
#pragma once

#include <string>

namespace testing_support {

// A fresh, empty folder below the run's temporary root; removed at exit.
std::string makeTempFolder(const char* tag = "t");
// The run's VARNIX_HOME, set before any test starts.
const std::string& stateHome();

}  // namespace testing_support
