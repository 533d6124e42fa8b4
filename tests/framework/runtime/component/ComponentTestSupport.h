// Where the runtime tests find the loadable test modules, and a temporary "Components" folder
// to copy them into.
#pragma once

#include <filesystem>
#include <string>

#include "tests/common/TestFolders.h"

namespace component_test {

// The build passes the module paths; a build that does not falls back to the modules' folder
// beside the test program.
inline std::string builtModule(const char* fileName) {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  return (program.parent_path() / "component" / fileName).string();
}

inline std::string componentModulePath() {
#ifdef VARNIX_TEST_COMPONENT_PATH
  return VARNIX_TEST_COMPONENT_PATH;
#else
  return builtModule("varnix_test_component.so");
#endif
}

inline std::string plainModulePath() {
#ifdef VARNIX_TEST_PLAIN_MODULE_PATH
  return VARNIX_TEST_PLAIN_MODULE_PATH;
#else
  return builtModule("varnix_test_plain_module.so");
#endif
}

// Copies `source` to `folder/name`, making the folder; the copy's path.
inline std::string installModule(const std::string& source, const std::string& folder, const char* name) {
  std::filesystem::create_directories(folder);
  const std::string target = folder + "/" + name;
  std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing);
  return target;
}

}  // namespace component_test
