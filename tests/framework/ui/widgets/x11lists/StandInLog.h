// The arguments the stand-in program (tests/data/dialogs/helper-standin) wrote to its log, one
// NUL-terminated word each; a word still being written is left out.
#pragma once

#include <string>
#include <vector>

#include "tests/common/TestFolders.h"

namespace x11_script {

inline std::vector<std::string> standInArguments(const std::string& log) {
  const std::string all = testing_support::readFile(log);
  std::vector<std::string> out;
  size_t from = 0;
  for (size_t nul; (nul = all.find('\0', from)) != std::string::npos; from = nul + 1) out.push_back(all.substr(from, nul - from));
  return out;
}

}  // namespace x11_script
