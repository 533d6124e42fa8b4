// Per-run temporary root, removed when the test executable ends.
#include "tests/common/TestFolders.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace testing_support {

namespace {
// Kept alive until exit so the remover can still read it during static destruction.
const std::string& runRoot() {
  static const std::string* root = [] {
    auto* pattern = new std::string(std::filesystem::temp_directory_path().string() + "/varnix-test-XXXXXX");
    if (!mkdtemp(pattern->data())) std::abort();
    return pattern;
  }();
  return *root;
}

struct RootRemover {
  ~RootRemover() {
    std::error_code ignored;
    std::filesystem::remove_all(runRoot(), ignored);
  }
};
}  // namespace

std::string makeTempFolder(const char* tag) {
  static std::atomic<int> counter{0};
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
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  writeFile(path, std::string(bytes.begin(), bytes.end()));
}

std::vector<uint8_t> readBytes(const std::string& path) {
  const std::string bytes = readFile(path);
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

}  // namespace testing_support
