// ModulePath: the loaded module that holds an address, by dladdr, made absolute.
#include "platform/system/ModulePath.h"

#include <dlfcn.h>
#include <limits.h>
#include <link.h>
#include <stdlib.h>
#include <unistd.h>

namespace plat::sys {

namespace {

std::string readProgramLink() {
  char buffer[PATH_MAX] = {};
  const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  return length > 0 ? std::string(buffer, static_cast<size_t>(length)) : std::string();
}

// Taken while the process starts, before anything can change its working folder: the loader
// names the program by the text it was started with, which only means something from there.
const std::string& startedProgram() {
  static const std::string path = readProgramLink();
  return path;
}
[[maybe_unused]] const std::string& takenAtStart = startedProgram();

}  // namespace

const std::string& programFilePath() { return startedProgram(); }

std::string moduleFilePath(const void* addressInModule) {
  Dl_info info{};
  link_map* map = nullptr;
  if (!addressInModule ||
      !dladdr1(addressInModule, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) || !info.dli_fname)
    return {};
  // The program itself has no name in its link map; the loader reports the text it was started
  // with, relative to a folder the process may have left since.
  if (map && map->l_name && !map->l_name[0] && !programFilePath().empty()) return programFilePath();
  if (!info.dli_fname[0]) return {};
  char resolved[PATH_MAX];
  if (realpath(info.dli_fname, resolved)) return resolved;
  return info.dli_fname;
}

}  // namespace plat::sys