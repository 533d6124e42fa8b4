// PNG files of surfaces through libpng's simplified writer.
#include "platform/ui/Png.h"

#include <png.h>

#include <cstring>
#include <vector>

namespace plat::ui {

// Packs the surface's 32-bit pixels into three bytes each, dropping the top byte, and has libpng
// write them to the path. A pixel 0x00FF8040 becomes FF, 80, 40. An empty surface returns false
// before any file is touched.
bool writePng(const Surface& surface, const std::string& path) {
  if (surface.isEmpty()) return false;
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(surface.width());
  image.height = static_cast<png_uint_32>(surface.height());
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> rgb(static_cast<size_t>(surface.width()) * static_cast<size_t>(surface.height()) * 3);
  size_t at = 0;
  for (int32_t y = 0; y < surface.height(); ++y) {
    const uint32_t* row = surface.row(y);
    for (int32_t x = 0; x < surface.width(); ++x) {
      rgb[at++] = static_cast<png_byte>(row[x] >> 16);
      rgb[at++] = static_cast<png_byte>(row[x] >> 8);
      rgb[at++] = static_cast<png_byte>(row[x]);
    }
  }
  // The row stride of 0 tells libpng that the rows are packed without padding, as the loop above
  // leaves them.
  const int written = png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr);
  png_image_free(&image);
  return written != 0;
}

}  // namespace plat::ui
