// MakeFolder: a folder and every missing folder above it.
#include "platform/system/MakeFolder.h"

#include <sys/stat.h>

#include <cerrno>

namespace plat::sys {

bool makeFolder(const std::string& path) {
  if (path.empty()) return false;
  for (size_t at = 1; at <= path.size(); ++at) {
    if (at != path.size() && path[at] != '/') continue;
    std::string part = path.substr(0, at);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat info{};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace plat::sys