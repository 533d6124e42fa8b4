// Module: loading, symbol lookup and unloading through dlopen.
#include "platform/system/Module.h"

#include <dlfcn.h>

namespace sys {
void* loadModule(const char* absolutePath) {
  if (!absolutePath || absolutePath[0] != '/') return nullptr;
  return dlopen(absolutePath, RTLD_NOW | RTLD_LOCAL);
}
void* findSymbol(void* module, const char* name) { return module && name ? dlsym(module, name) : nullptr; }
void freeModule(void* module) {
  if (module) dlclose(module);
}
}  // namespace sys
