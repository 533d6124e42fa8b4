// Per-user state folder resolution.
#include "platform/system/StateFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Sets a variable for one scope, or removes it when the value is null, and puts the earlier state
// back at the end. An empty saved means the variable did not exist before, which differs from an
// empty text.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name(name) {
    // The text is copied, as the pointer from getenv may no longer be valid after setenv.
    if (const char* old = std::getenv(name)) saved = old;
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~ScopedEnv() {
    if (saved) setenv(name, saved->c_str(), 1);
    else unsetenv(name);
  }

 private:
  const char* name;
  std::optional<std::string> saved;
};

TEST(StateFolder, PrefersVarnixHomeThenXdgThenHome) {
  {
    ScopedEnv v("VARNIX_HOME", "/tmp/vh");
    ScopedEnv x("XDG_CONFIG_HOME", "/tmp/xdg");
    EXPECT_EQ(plat::sys::stateFolder(), "/tmp/vh");
  }
  {
    // An empty VARNIX_HOME counts as not set, so the next choice answers.
    ScopedEnv v("VARNIX_HOME", "");
    ScopedEnv x("XDG_CONFIG_HOME", "/tmp/xdg");
    EXPECT_EQ(plat::sys::stateFolder(), "/tmp/xdg/Quillmark");
  }
  {
    ScopedEnv v("VARNIX_HOME", nullptr);
    ScopedEnv x("XDG_CONFIG_HOME", nullptr);
    ScopedEnv h("HOME", "/home/someone");
    EXPECT_EQ(plat::sys::stateFolder(), "/home/someone/.config/Quillmark");
  }
}

TEST(StateFolder, TestRunHasItsOwnHome) {
  const char* home = std::getenv("VARNIX_HOME");
  ASSERT_NE(home, nullptr);
  EXPECT_NE(std::string(home).find("varnix-test-"), std::string::npos);
}

}  // namespace
