// Module: shared modules loaded by absolute path only, never through the library search path.
#pragma once

#include <string>

namespace plat::sys {
// Null unless `absolutePath` starts with '/' and the module loads (RTLD_NOW | RTLD_LOCAL).
void* loadModule(const char* absolutePath);
// Why this thread's last loadModule failed, in the loader's words; empty after one that loaded.
std::string lastLoadError();
void* findSymbol(void* module, const char* name);
void freeModule(void* module);
// Keeps the loaded module that holds the address in memory until the process ends, whatever
// unloads it later: for code a foreign list still points at (a handler the host may call after
// its dlclose). False when the address lies in no module loaded by dlopen.
bool keepModuleResident(const void* addressInModule);
}  // namespace plat::sys