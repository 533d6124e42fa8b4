// The outside programs tests check against: looked up once each, and CI's stricter rule.
#include "tests/common/OutsideTools.h"

#include <unistd.h>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

namespace testing_support {

bool haveTool(const char* name) {
  static std::mutex lock;
  static std::map<std::string, bool> found;
  const std::lock_guard<std::mutex> hold(lock);
  const auto known = found.find(name);
  if (known != found.end()) return known->second;
  const std::string command = std::string("command -v '") + name + "' >/dev/null 2>&1";
  return found[name] = std::system(command.c_str()) == 0;
}

bool inCi() {
  const char* value = std::getenv("CI");
  return value != nullptr && value[0] != 0;
}

bool useTool(const char* name) {
  if (haveTool(name)) return true;
  if (inCi()) ADD_FAILURE() << name << " is not installed (tools/bootstrap installs it; CI must have it)";
  return false;
}

const char* python3() {
  static const char* const program = ::access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
  return program;
}

}  // namespace testing_support
