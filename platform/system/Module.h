// Module: shared modules loaded by absolute path only, never through the library search path.
#pragma once

namespace sys {
// Null unless `absolutePath` starts with '/' and the module loads (RTLD_NOW | RTLD_LOCAL).
void* loadModule(const char* absolutePath);
void* findSymbol(void* module, const char* name);
void freeModule(void* module);
}  // namespace sys
