// PNG decoding and encoding through libpng: every colour type, bit depth and interlacing, no
// gamma correction (pixel values stay exact), 16-bit samples scaled to 8 bits with rounding.
#include <png.h>

#include <csetjmp>
#include <cstring>

#include "platform/ui/ImageCodec.h"

namespace plat::ui {

namespace {

// `at` never passes `size`; readFromMemory relies on that when it subtracts the two.
struct Reader {
  const uint8_t* data;
  size_t size;
  size_t at;
};

// libpng wants exactly `count` bytes or an error. Comparing with what is left avoids a sum that
// could overflow: with size 100 and at 96, a request for 8 exceeds the remaining 4 and jumps to
// decodePng's failure exit.
void readFromMemory(png_structp png, png_bytep out, png_size_t count) {
  auto* r = static_cast<Reader*>(png_get_io_ptr(png));
  if (count > r->size - r->at) png_error(png, "truncated");
  std::memcpy(out, r->data + r->at, count);
  r->at += count;
}

void writeToString(png_structp png, png_bytep data, png_size_t count) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), count);
}

void flushNothing(png_structp) {}

// libpng reports through these; errors end the decode by the jump libpng itself takes.
void quietWarning(png_structp, png_const_charp) {}

}  // namespace

bool decodePng(const uint8_t* data, size_t size, Image& out) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, quietWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  Reader reader{data, size, 0};
  // `rows` exists before setjmp so that an error jump from libpng does not bypass its destructor.
  std::vector<png_bytep> rows;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    out = Image{};
    return false;
  }
  png_set_read_fn(png, &reader, readFromMemory);
  // Set before png_read_info, so that an oversized header already fails there; the second limit
  // caps the memory a single chunk may claim at 8 MiB.
  png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
  png_set_chunk_malloc_max(png, 8u << 20);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  if (int64_t{width} * height > kMaxImagePixels) png_error(png, "too large");
  const int colourType = png_get_color_type(png, info);
  // Asked before png_read_update_info, which rewrites the info to describe the converted rows. The
  // tRNS test catches palette, grey and RGB files whose transparency is not part of the colour
  // type.
  const bool alpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS);
  // Together these bring each file to four bytes per pixel: palette and low-depth grey are
  // expanded, tRNS becomes alpha, 16 bits become 8, grey becomes RGB, opaque images get 0xFF as
  // the fourth byte, and red and blue swap. Opaque red is then stored as 00 00 FF FF, read as
  // 0xFFFF0000.
  png_set_expand(png);
  png_set_scale_16(png);
  png_set_gray_to_rgb(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_set_bgr(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  // The rows are written straight into `pixels`, so any other row size would run over the
  // neighbouring rows or the end of the vector.
  if (png_get_rowbytes(png, info) != size_t{width} * 4) png_error(png, "unexpected row layout");
  out.width = static_cast<int32_t>(width);
  out.height = static_cast<int32_t>(height);
  out.hasAlpha = alpha;
  out.pixels.assign(size_t{width} * height, 0);
  // These pointers lead into `out.pixels`, which must not be resized until png_read_image has
  // finished its passes over them.
  rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y) rows[y] = reinterpret_cast<png_bytep>(out.pixels.data() + size_t{y} * width);
  png_read_image(png, rows.data());
  // Reading up to the end chunk makes a file that is cut off after its pixel data fail as well.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  // Memory order B, G, R, A is the 0xAARRGGBB word on this little-endian machine.
  for (uint32_t& p : out.pixels) p = premultiplyPixel(p);
  return true;
}

// The bytes are appended to `out` as libpng produces them, and a failure empties it. `pixels` must
// hold width * height words.
bool encodePng(const Image& image, std::string& out) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, quietWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // An image without alpha is written as plain RGB, one byte less per pixel.
  const size_t channels = image.hasAlpha ? 4 : 3;
  std::vector<png_byte> line(size_t(image.width) * channels);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    out.clear();
    return false;
  }
  png_set_write_fn(png, &out, writeToString, flushNothing);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
               image.hasAlpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int32_t y = 0; y < image.height; ++y) {
    const uint32_t* row = image.pixels.data() + size_t(y) * size_t(image.width);
    size_t at = 0;
    for (int32_t x = 0; x < image.width; ++x) {
      // PNG stores colour not multiplied by alpha, so it is divided back out: half-transparent red
      // 0x80800000 becomes 0x80FF0000. Opaque pixels need no change.
      const uint32_t p = image.hasAlpha ? unpremultiplyPixel(row[x]) : row[x];
      line[at++] = static_cast<png_byte>(p >> 16);
      line[at++] = static_cast<png_byte>(p >> 8);
      line[at++] = static_cast<png_byte>(p);
      if (image.hasAlpha) line[at++] = static_cast<png_byte>(p >> 24);
    }
    png_write_row(png, line.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace plat::ui
