// Making a folder together with every missing folder above it.
#pragma once

#include <string>

namespace plat::sys {

// Folders made here are private to the user (mode 0700): they hold the
// user's settings. True when `path` is a folder afterwards, whether it was
// made now or was there already; false for an empty path or when something
// other than a folder is in the way.
bool makeFolder(const std::string& path);

}  // namespace plat::sys