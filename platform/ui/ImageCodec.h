// The image codec table (the decoders and encoders the image file handlers are built from), decoding
// images from memory by their content and encoding them by codec id.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/com/ComTypes.h"

namespace plat::ui {

// Pixels top-down as 0xAARRGGBB words (blue in the low byte), colour premultiplied by alpha.
struct Image {
  int32_t width = 0;
  int32_t height = 0;
  bool hasAlpha = false;  // some pixel is not opaque, or the file carries alpha
  std::vector<uint32_t> pixels;
};

enum : uint32_t { IMAGE_CODEC_DECODER = 0x1, IMAGE_CODEC_ENCODER = 0x2, IMAGE_CODEC_BUILTIN = 0x10000 };

struct ImageCodecInfo {
  GUID clsid;
  GUID formatId;
  std::string codecName;
  std::string formatDescription;
  std::string filenameExtension;  // "*.JPG;*.JPEG;*.JPE;*.JFIF"
  std::string mimeType;
  uint32_t flags = 0;
};

// In table order; fixed for the process.
const std::vector<ImageCodecInfo>& imageDecoders();
const std::vector<ImageCodecInfo>& imageEncoders();

// Any format of the table, recognised by its content. A malformed, truncated or oversized image
// fails (false) and leaves `out` empty.
bool decodeImage(const uint8_t* data, size_t size, Image& out);
// By an encoder's id; false for an unknown id or an empty image. Alpha is kept where the format
// has it (the colour is divided back out of the premultiplied pixels).
bool encodeImage(const GUID& encoder, const Image& image, std::string& out);

// Premultiplying with rounding, and its inverse.
uint32_t premultiplyPixel(uint32_t argb);
uint32_t unpremultiplyPixel(uint32_t argb);

// The codecs themselves (ImageCodecPng.cpp, ImageCodecJpeg.cpp).
bool decodePng(const uint8_t* data, size_t size, Image& out);
bool encodePng(const Image& image, std::string& out);
bool decodeJpeg(const uint8_t* data, size_t size, Image& out);
bool encodeJpeg(const Image& image, int quality, std::string& out);

// Images wider or higher than this, or with more pixels than kMaxImagePixels, are refused.
constexpr int32_t kMaxImageSide = 16384;
constexpr int64_t kMaxImagePixels = int64_t{1} << 26;

}  // namespace plat::ui
