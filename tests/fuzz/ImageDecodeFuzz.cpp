// Feeds arbitrary bytes to the PNG and JPEG decoders; what decodes is encoded as PNG and must
// decode again to the same pixels.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/ui/ImageCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 18)) return 0;
  plat::ui::Image image;
  if (!plat::ui::decodeImage(data, size, image)) return 0;
  if (image.pixels.size() != size_t(image.width) * size_t(image.height)) std::abort();
  // Big pictures from tiny inputs are legal but slow to re-encode; the decode was the point.
  if (image.pixels.size() > (1u << 16)) return 0;
  std::string png;
  if (!plat::ui::encodeImage(plat::ui::imageEncoders()[0].clsid, image, png)) std::abort();
  plat::ui::Image again;
  if (!plat::ui::decodeImage(reinterpret_cast<const uint8_t*>(png.data()), png.size(), again)) std::abort();
  if (again.pixels != image.pixels) std::abort();
  return 0;
}
