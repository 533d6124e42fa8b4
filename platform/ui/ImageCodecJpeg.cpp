// JPEG decoding and encoding through libjpeg-turbo: baseline and progressive, grey, colour and
// CMYK; errors and premature ends fail the decode instead of yielding grey filler.
#include <cstdio>  // jpeglib.h needs FILE

#include <jerror.h>
#include <jpeglib.h>

#include <csetjmp>
#include <cstdlib>

#include "platform/ui/ImageCodec.h"

namespace plat::ui {

namespace {

// `base` has to stay the first member: libjpeg keeps a pointer to it alone, and the callbacks cast
// `cinfo->err` back to the whole ErrorManager to reach `jump` and `truncated`.
struct ErrorManager {
  jpeg_error_mgr base;
  jmp_buf jump;
  bool truncated;
};

// libjpeg does not expect error_exit to return, so this jumps back to the setjmp of the running
// decodeJpeg or encodeJpeg. decodeJpeg also calls it for its own refusals, which gives every
// failure one exit. It may be called only once `jump` has been filled.
void failDecode(j_common_ptr cinfo) {
  auto* e = reinterpret_cast<ErrorManager*>(cinfo->err);
  std::longjmp(e->jump, 1);
}

// libjpeg gives warnings a negative level and trace messages zero or more. After a premature end
// it carries on with made-up data and merely warns, so the two codes for that are remembered here
// and decodeJpeg turns them into a failure.
void noteMessage(j_common_ptr cinfo, int level) {
  auto* e = reinterpret_cast<ErrorManager*>(cinfo->err);
  if (level < 0 && (cinfo->err->msg_code == JWRN_JPEG_EOF || cinfo->err->msg_code == JWRN_HIT_MARKER)) e->truncated = true;
}

void quietOutput(j_common_ptr) {}

// Hostile progressive files can ask for endless scans; a real image has a few dozen.
constexpr int kMaxScans = 1000;

struct Progress {
  jpeg_progress_mgr base;
  ErrorManager* errors;
};

// Called by libjpeg as work advances, including while jpeg_start_decompress reads in all scans of
// a progressive file. Scan 1000 still passes and scan 1001 jumps out to decodeJpeg's failure exit.
void checkProgress(j_common_ptr cinfo) {
  if (!cinfo->is_decompressor) return;
  auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (d->input_scan_number > kMaxScans) std::longjmp(reinterpret_cast<Progress*>(cinfo->progress)->errors->jump, 1);
}

}  // namespace

bool decodeJpeg(const uint8_t* data, size_t size, Image& out) {
  jpeg_decompress_struct cinfo;
  ErrorManager errors;
  // jpeg_std_error fills in the whole default table, so the overrides have to follow it.
  cinfo.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = failDecode;
  errors.base.emit_message = noteMessage;
  errors.base.output_message = quietOutput;
  errors.truncated = false;
  Progress progress;
  progress.base.progress_monitor = checkProgress;
  progress.errors = &errors;
  // Declared ahead of setjmp, because a longjmp must not skip the destructor of an object created
  // after it.
  std::vector<uint8_t> line;
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&cinfo);
    out = Image{};
    return false;
  }
  jpeg_create_decompress(&cinfo);
  // Set after jpeg_create_decompress, which zeroes the struct apart from the error manager and
  // client data.
  cinfo.progress = &progress.base;
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) failDecode(reinterpret_cast<j_common_ptr>(&cinfo));
  // The header alone gives the size, so the limits apply before any pixel memory is taken. For
  // example 16384 x 4096 is exactly 2^26 pixels and passes, while 16384 x 4097 is refused.
  if (cinfo.image_width > unsigned(kMaxImageSide) || cinfo.image_height > unsigned(kMaxImageSide) ||
      int64_t{cinfo.image_width} * cinfo.image_height > kMaxImagePixels) {
    failDecode(reinterpret_cast<j_common_ptr>(&cinfo));
  }
  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  // libjpeg turns YCCK into CMYK but neither of them into RGB, so both arrive as four components
  // and are reduced to RGB in the row loop.
  cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  jpeg_start_decompress(&cinfo);
  const uint32_t width = cinfo.output_width, height = cinfo.output_height;
  const int components = cinfo.output_components;
  out.width = static_cast<int32_t>(width);
  out.height = static_cast<int32_t>(height);
  out.hasAlpha = false;
  out.pixels.assign(size_t{width} * height, 0);
  line.resize(size_t{width} * static_cast<size_t>(components));
  while (cinfo.output_scanline < height) {
    JSAMPROW row = line.data();
    // Taken before the read, because jpeg_read_scanlines advances output_scanline.
    const uint32_t y = cinfo.output_scanline;
    if (jpeg_read_scanlines(&cinfo, &row, 1) != 1) failDecode(reinterpret_cast<j_common_ptr>(&cinfo));
    uint32_t* target = out.pixels.data() + size_t{y} * width;
    for (uint32_t x = 0; x < width; ++x) {
      const uint8_t* p = line.data() + size_t{x} * static_cast<size_t>(components);
      uint32_t r, g, b;
      if (cmyk) {
        // Inverted CMYK, as image programs store it.
        r = p[0] * uint32_t{p[3]} / 255;
        // In the inverted form 255 means no ink, so colour and black simply multiply: a component
        // of 200 with a black value of 128 gives 200 * 128 / 255 = 100.
        g = p[1] * uint32_t{p[3]} / 255;
        b = p[2] * uint32_t{p[3]} / 255;
      } else {
        r = p[0];
        g = p[1];
        b = p[2];
      }
      target[x] = 0xFF000000u | (r << 16) | (g << 8) | b;
    }
  }
  // Tested on both sides of the finish: the rows may already have run out of data, and
  // jpeg_finish_decompress itself reads on to the end marker and can raise the same warning.
  if (errors.truncated) failDecode(reinterpret_cast<j_common_ptr>(&cinfo));
  jpeg_finish_decompress(&cinfo);
  if (errors.truncated) failDecode(reinterpret_cast<j_common_ptr>(&cinfo));
  jpeg_destroy_decompress(&cinfo);
  return true;
}

// Needs `pixels` to hold width * height words. Alpha is dropped, and on success `out` is replaced
// as a whole.
bool encodeJpeg(const Image& image, int quality, std::string& out) {
  jpeg_compress_struct cinfo;
  ErrorManager errors;
  cinfo.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = failDecode;
  errors.base.output_message = quietOutput;
  errors.truncated = false;
  // Starting from null and zero makes jpeg_mem_dest allocate and grow the buffer itself; it then
  // belongs to this function, which releases it with free.
  unsigned char* buffer = nullptr;
  unsigned long length = 0;
  std::vector<uint8_t> line(size_t(image.width) * 3);
  if (setjmp(errors.jump)) {
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    out.clear();
    return false;
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, &buffer, &length);
  cinfo.image_width = static_cast<JDIMENSION>(image.width);
  cinfo.image_height = static_cast<JDIMENSION>(image.height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  // The defaults depend on in_color_space and include a quality of their own, so the colour space
  // comes before this call and jpeg_set_quality after it.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    // Premultiplied colour is the image over black, which is what a format without alpha shows.
    const uint32_t* row = image.pixels.data() + size_t{cinfo.next_scanline} * size_t(image.width);
    for (int32_t x = 0; x < image.width; ++x) {
      line[size_t(x) * 3] = static_cast<uint8_t>(row[x] >> 16);
      line[size_t(x) * 3 + 1] = static_cast<uint8_t>(row[x] >> 8);
      line[size_t(x) * 3 + 2] = static_cast<uint8_t>(row[x]);
    }
    JSAMPROW r = line.data();
    jpeg_write_scanlines(&cinfo, &r, 1);
  }
  jpeg_finish_compress(&cinfo);
  // `buffer` and `length` are final only after jpeg_finish_compress has flushed the last bytes.
  out.assign(reinterpret_cast<const char*>(buffer), length);
  jpeg_destroy_compress(&cinfo);
  std::free(buffer);
  return true;
}

}  // namespace plat::ui
