// Per-run temporary root, removed when the test executable ends.
#include "tests/common/TestFolders.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

// Gives the process one temporary root, made on first use, and puts the test folders and the home
// folder below it. The remover is a static of stateHome, so the root is deleted at exit only in a
// process that has called stateHome. The remaining functions read and write whole files and start
// child processes, which inherit this environment.
extern char** environ;

namespace testing_support {

namespace {
// Kept alive until exit so the remover can still read it during static destruction.
const std::string& runRoot() {
  static const std::string* root = [] {
    auto* pattern = new std::string(std::filesystem::temp_directory_path().string() + "/varnix-test-XXXXXX");
    // mkdtemp replaces the six X characters in place, so the string then holds the real folder
    // name.
    if (!mkdtemp(pattern->data())) std::abort();
    return pattern;
  }();
  return *root;
}

struct RootRemover {
  ~RootRemover() {
    std::error_code ignored;
    // The error_code form keeps a failed removal from throwing out of a destructor during exit.
    std::filesystem::remove_all(runRoot(), ignored);
  }
};
}  // namespace

std::string makeTempFolder(const char* tag) {
  static std::atomic<int> counter{0};
  // One counter serves all tags, so tags a and then b give a-0 and b-1, and threads never share a
  // name.
  std::string path = runRoot() + "/" + tag + "-" + std::to_string(counter.fetch_add(1));
  std::filesystem::create_directories(path);
  return path;
}

const std::string& stateHome() {
  static RootRemover remover;
  static std::string home = [] {
    std::string path = runRoot() + "/home";
    std::filesystem::create_directories(path);
    return path;
  }();
  return home;
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::error_code ignored;
  // A bare file name has an empty parent path; the error that gives is ignored and the file is
  // still written.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> filesBelow(const std::string& folder) {
  std::vector<std::string> found;
  std::error_code error;
  // A folder that cannot be opened sets error and yields an empty list instead of throwing.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error))
    if (entry.is_regular_file()) found.push_back(std::filesystem::relative(entry.path(), folder).string());
  // Directory iteration has no fixed order, so sorting makes the result comparable.
  std::sort(found.begin(), found.end());
  return found;
}

std::vector<std::string> readArguments(const std::string& path) {
  const std::string all = readFile(path);
  std::vector<std::string> out;
  size_t from = 0;
  // Each NUL ends one text: a, NUL, NUL, b, NUL gives a, an empty text and b. Bytes after the last
  // NUL are dropped.
  for (size_t nul; (nul = all.find('\0', from)) != std::string::npos; from = nul + 1) out.push_back(all.substr(from, nul - from));
  return out;
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  writeFile(path, std::string(bytes.begin(), bytes.end()));
}

std::vector<uint8_t> readBytes(const std::string& path) {
  const std::string bytes = readFile(path);
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

int spawnWithOutput(const std::vector<std::string>& args, const std::string& outputPath) {
  if (args.empty()) return -1;
  // argv needs writable char pointers, and these copies must live until posix_spawn returns.
  std::vector<std::string> copies = args;
  std::vector<char*> argv;
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Opened in the child only, as descriptor 1; the parent's own output stays where it was, and an
  // existing file is emptied.
  posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t child = 0;
  // posix_spawn does not search the PATH, so args[0] must be a path to the program. The child is
  // not waited for here; that is left to the caller.
  const int failed = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return failed ? -1 : static_cast<int>(child);
}

int runTestInChild(const std::vector<std::pair<std::string, std::string>>& environment) {
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  if (!test) return -1;
  // The child receives environ as it stands at the spawn, so the variables go in before it and
  // come out right after, ahead of the wait.
  for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
  const std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
  std::string self = "/proc/self/exe";
  std::string argument = filter;
  char* argv[] = {self.data(), argument.data(), nullptr};
  pid_t child = 0;
  const int failed = posix_spawn(&child, argv[0], nullptr, nullptr, argv, environ);
  for (const auto& entry : environment) unsetenv(entry.first.c_str());
  if (failed) return -1;
  int status = 0;
  if (waitpid(child, &status, 0) != child) return -1;
  // A child ended by a signal has no exit status and also gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace testing_support
