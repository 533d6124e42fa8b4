// PNG files of surfaces, written with libpng.
#pragma once

#include <string>

#include "platform/ui/Surface.h"

namespace plat::ui {

// 8-bit RGB, exact pixel values (no gamma). False when the file cannot be written.
bool writePng(const Surface& surface, const std::string& path);

}  // namespace plat::ui
