// The codec table, content sniffing and premultiplication.
#include "platform/ui/ImageCodec.h"

#include <algorithm>

namespace plat::ui {

namespace {

// Our own ids: a codec's class id and its format id.
constexpr GUID kPngCodec = {0x5a7e1001, 0x6c2b, 0x4f1e, {0x9b, 0x31, 0x56, 0x61, 0x72, 0x6e, 0x69, 0x78}};
constexpr GUID kPngFormat = {0x5a7e2001, 0x6c2b, 0x4f1e, {0x9b, 0x31, 0x56, 0x61, 0x72, 0x6e, 0x69, 0x78}};
constexpr GUID kJpegCodec = {0x5a7e1002, 0x6c2b, 0x4f1e, {0x9b, 0x31, 0x56, 0x61, 0x72, 0x6e, 0x69, 0x78}};
constexpr GUID kJpegFormat = {0x5a7e2002, 0x6c2b, 0x4f1e, {0x9b, 0x31, 0x56, 0x61, 0x72, 0x6e, 0x69, 0x78}};

std::vector<ImageCodecInfo> table(uint32_t role) {
  return {
      ImageCodecInfo{kPngCodec, kPngFormat, "Built-in PNG Codec", "PNG", "*.PNG", "image/png", role | IMAGE_CODEC_BUILTIN},
      ImageCodecInfo{kJpegCodec, kJpegFormat, "Built-in JPEG Codec", "JPEG", "*.JPG;*.JPEG;*.JPE;*.JFIF", "image/jpeg",
                     role | IMAGE_CODEC_BUILTIN},
  };
}

bool isPng(const uint8_t* d, size_t n) {
  static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (n < 8) return false;
  for (int i = 0; i < 8; ++i) {
    if (d[i] != signature[i]) return false;
  }
  return true;
}

bool isJpeg(const uint8_t* d, size_t n) { return n >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF; }

}  // namespace

const std::vector<ImageCodecInfo>& imageDecoders() {
  static const std::vector<ImageCodecInfo> decoders = table(IMAGE_CODEC_DECODER);
  return decoders;
}

const std::vector<ImageCodecInfo>& imageEncoders() {
  static const std::vector<ImageCodecInfo> encoders = table(IMAGE_CODEC_ENCODER);
  return encoders;
}

bool decodeImage(const uint8_t* data, size_t size, Image& out) {
  out = Image{};
  bool ok = false;
  if (data && isPng(data, size)) {
    ok = decodePng(data, size, out);
  } else if (data && isJpeg(data, size)) {
    ok = decodeJpeg(data, size, out);
  }
  if (!ok) out = Image{};
  return ok;
}

bool encodeImage(const GUID& encoder, const Image& image, std::string& out) {
  out.clear();
  if (image.width <= 0 || image.height <= 0 || image.pixels.size() != size_t(image.width) * size_t(image.height)) return false;
  if (isEqualGUID(encoder, kPngCodec)) return encodePng(image, out);
  if (isEqualGUID(encoder, kJpegCodec)) return encodeJpeg(image, 90, out);
  return false;
}

uint32_t premultiplyPixel(uint32_t p) {
  const uint32_t a = p >> 24;
  if (a == 255) return p;
  if (a == 0) return 0;
  uint32_t out = a << 24;
  for (int shift = 0; shift < 24; shift += 8) out |= (((p >> shift & 0xFF) * a + 127) / 255) << shift;
  return out;
}

uint32_t unpremultiplyPixel(uint32_t p) {
  const uint32_t a = p >> 24;
  if (a == 255) return p;
  if (a == 0) return 0;
  uint32_t out = a << 24;
  for (int shift = 0; shift < 24; shift += 8) {
    const uint32_t c = std::min<uint32_t>(((p >> shift & 0xFF) * 255 + a / 2) / a, 255);
    out |= c << shift;
  }
  return out;
}

}  // namespace plat::ui
