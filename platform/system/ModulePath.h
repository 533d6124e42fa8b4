// The file of the loaded module (shared library or program) that holds an address.
#pragma once

#include <string>

namespace plat::sys {
// The module's absolute file path; empty when the address lies in no loaded module.
std::string moduleFilePath(const void* addressInModule);
// The running program's absolute file path, as it was when the process started; empty when the
// system does not tell.
const std::string& programFilePath();
}  // namespace plat::sys