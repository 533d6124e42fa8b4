// The outside programs tests check against (sox, libsndfile's tools, xmllint, localedef, a C compiler).
#pragma once

#include <gtest/gtest.h>

namespace testing_support {

// Whether the program is on the PATH.
bool haveTool(const char* name);
// Whether the tests run in CI (the environment variable CI is set), where tools/bootstrap has
// installed every program the tests use, so a missing one is a fault of the set-up.
bool inCi();
// For a test that checks with the program only in passing: whether it is there; when it is
// not and the tests run in CI, the running test fails too.
bool useTool(const char* name);
// Switches LC_NUMERIC, as a user's environment would, to a locale with a decimal comma that
// localedef builds in a temporary folder; true once "%.1f" of 0.5 prints "0,5". The caller puts
// "C" back.
bool useCommaLocale();
// The Python 3 the test scripts run under: the system's own (tools/bootstrap installs it) when
// present, since a version manager's shim on the PATH can take a second or more to start.
const char* python3();

}  // namespace testing_support

// Ends a test that cannot run without an outside program or what it makes: skipped on a
// developer's machine, failed in CI.
#define VARNIX_REQUIRE(available, what)                                   \
  do {                                                                    \
    if (!(available)) {                                                   \
      if (::testing_support::inCi()) GTEST_FAIL() << what << " (in CI)"; \
      GTEST_SKIP() << what;                                               \
    }                                                                     \
  } while (0)

// A locale with a decimal comma in force (useCommaLocale), or the test ends as above.
#define VARNIX_REQUIRE_COMMA_LOCALE()                     \
  VARNIX_REQUIRE(::testing_support::useCommaLocale(), \
                 "localedef could not build a locale with a decimal comma (tools/bootstrap installs it)")

// The usual case: the program itself.
#define VARNIX_REQUIRE_TOOL(name) \
  VARNIX_REQUIRE(::testing_support::haveTool(name), name << " is not installed (tools/bootstrap installs it)")
