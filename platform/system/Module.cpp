// Module: loading, symbol lookup and unloading through dlopen.
#include "platform/system/Module.h"

#include <dlfcn.h>

namespace plat::sys {
namespace {
thread_local std::string loadError;
}  // namespace

void* loadModule(const char* absolutePath) {
  loadError.clear();
  if (!absolutePath || absolutePath[0] != '/') {
    loadError = "not an absolute path";
    return nullptr;
  }
  void* module = dlopen(absolutePath, RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    const char* text = dlerror();
    loadError = text ? text : "the loader did not say why";
  }
  return module;
}
std::string lastLoadError() { return loadError; }
void* findSymbol(void* module, const char* name) { return module && name ? dlsym(module, name) : nullptr; }
void freeModule(void* module) {
  if (module) dlclose(module);
}
bool keepModuleResident(const void* addressInModule) {
  Dl_info info{};
  if (!addressInModule || !dladdr(addressInModule, &info) || !info.dli_fname || !info.dli_fname[0]) return false;
  // The handle is never closed: RTLD_NODELETE holds the module past every dlclose anyway.
  return dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
}
}  // namespace plat::sys