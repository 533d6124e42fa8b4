// The file of the loaded module (shared library or program) that holds an address.
#pragma once

#include <string>

namespace sys {
// The module's absolute file path; empty when the address lies in no loaded module.
std::string moduleFilePath(const void* addressInModule);
}  // namespace sys
