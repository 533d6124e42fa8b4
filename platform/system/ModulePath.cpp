// ModulePath: the loaded module that holds an address, by dladdr, made absolute by realpath.
#include "platform/system/ModulePath.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

namespace sys {

std::string moduleFilePath(const void* addressInModule) {
  Dl_info info{};
  if (!addressInModule || !dladdr(addressInModule, &info) || !info.dli_fname || !info.dli_fname[0]) return {};
  // A program started by a relative name reports that name; make it absolute.
  char resolved[PATH_MAX];
  if (realpath(info.dli_fname, resolved)) return resolved;
  return info.dli_fname;
}

}  // namespace sys
