// Resolution of the per-user state folder.
#include "platform/system/StateFolder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace plat::sys {

namespace {
// A variable set to an empty text counts as unset, so the next choice is tried.
const char* nonEmptyEnv(const char* name) {
  const char* value = std::getenv(name);
  return (value && *value) ? value : nullptr;
}
}  // namespace

std::string stateFolder() {
  // This folder is used as it stands, with no "Quillmark" added, whereas "/data" in
  // XDG_CONFIG_HOME gives "/data/Quillmark".
  if (const char* home = nonEmptyEnv("VARNIX_HOME")) return home;
  if (const char* xdg = nonEmptyEnv("XDG_CONFIG_HOME")) return std::string(xdg) + "/Quillmark";
  const char* home = nonEmptyEnv("HOME");
  if (!home) {
    if (const passwd* pw = getpwuid(getuid())) home = pw->pw_dir;
  }
  return std::string(home ? home : "/tmp") + "/.config/Quillmark";
}

}  // namespace plat::sys
