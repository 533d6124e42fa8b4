// Temporary folders for tests; every test run gets its own VARNIX_HOME.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

// A fresh, empty folder below the run's temporary root; removed at exit.
std::string makeTempFolder(const char* tag = "t");
// The run's VARNIX_HOME, set before any test starts.
const std::string& stateHome();

// Writes the bytes to the file, making its folders first.
void writeFile(const std::string& path, const std::string& bytes);
// The file's whole content; empty when it cannot be read.
std::string readFile(const std::string& path);
// The files below the folder, as paths relative to it, sorted.
std::vector<std::string> filesBelow(const std::string& folder);
// The NUL-terminated texts of a file, in order: the arguments tests/data/dialogs/helper-standin
// recorded (empty when it did not run).
std::vector<std::string> readArguments(const std::string& path);
// The same two for byte vectors.
void writeFile(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> readBytes(const std::string& path);

// Starts the program args[0] with the arguments after it and its standard output in the file;
// the child's process id, or -1 when it could not be started.
int spawnWithOutput(const std::vector<std::string>& args, const std::string& outputPath);

// Runs the running test once more in a process of its own (this program, filtered to the test)
// with the variables added to its environment, which tell it to play its other part; answers
// its exit status, or -1 when it could not be started.
int runTestInChild(const std::vector<std::pair<std::string, std::string>>& environment);

}  // namespace testing_support
