// The outside programs tests check against: looked up once each, and CI's stricter rule.
#include "tests/common/OutsideTools.h"

#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <string>

#include "tests/common/TestFolders.h"

namespace testing_support {

// Looks up outside programs through the shell, remembering each answer for the rest of the
// process, and builds a decimal-comma locale on request. useTool adds a test failure to a missing
// program only when inCi holds.
bool haveTool(const char* name) {
  static std::mutex lock;
  static std::map<std::string, bool> found;
  // Held while the shell runs too, so threads asking for the same program look it up once.
  const std::lock_guard<std::mutex> hold(lock);
  const auto known = found.find(name);
  if (known != found.end()) return known->second;
  const std::string command = std::string("command -v '") + name + "' >/dev/null 2>&1";
  return found[name] = std::system(command.c_str()) == 0;
}

bool inCi() {
  const char* value = std::getenv("CI");
  // A CI variable set to empty text counts as not set.
  return value != nullptr && value[0] != 0;
}

bool useTool(const char* name) {
  if (haveTool(name)) return true;
  if (inCi()) ADD_FAILURE() << name << " is not installed (tools/bootstrap installs it; CI must have it)";
  return false;
}

bool useCommaLocale() {
  const std::string dir = makeTempFolder("locale");
  {
    // The inner block closes the stream, so the source is written out before localedef reads it.
    std::ofstream source(dir + "/comma.src");
    source << "LC_NUMERIC\ndecimal_point \",\"\nthousands_sep \".\"\ngrouping 3\nEND LC_NUMERIC\n";
  }
  // localedef warns (and exits non-zero) about the categories a one-category source leaves out.
  const std::string command = "localedef -c -f UTF-8 -i '" + dir + "/comma.src' '" + dir + "/comma' >/dev/null 2>&1";
  // Only a command that could not be started ends here; whether the locale is usable is decided by
  // setlocale below.
  if (std::system(command.c_str()) == -1) return false;
  setenv("LOCPATH", dir.c_str(), 1);
  const bool switched = std::setlocale(LC_NUMERIC, "comma") != nullptr;
  unsetenv("LOCPATH");
  if (!switched) return false;
  char check[8];
  std::snprintf(check, sizeof check, "%.1f", 0.5);
  if (std::strcmp(check, "0,5") == 0) return true;
  std::setlocale(LC_NUMERIC, "C");
  return false;
}

const char* python3() {
  static const char* const program = ::access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
  return program;
}

}  // namespace testing_support
