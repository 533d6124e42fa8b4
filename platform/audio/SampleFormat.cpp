/*
 * Turns the host's float samples into the sample layout a driver asks for. sampleFormatOf looks
 * the type up in a table, and convertOutput follows the row it gave: it writes each sample least
 * significant byte first and then reverses the bytes for the MSB types.
 */
#include <algorithm>
#include <cstring>

#include "platform/audio/Asio.h"

namespace plat::asio {

namespace {
struct FormatRow {
  int32_t type;
  SampleFormat format;
};
// The aligned types shift by 32 less their bit count, as 12 for the 20-bit ones. MSB rows differ
// from their LSB partners in the swap flag and the kind.
constexpr FormatRow kFormats[] = {
    {ASIOSTInt16MSB, {16, 16, 0, true, 7}},     {ASIOSTInt24MSB, {24, 24, 0, true, 6}},
    {ASIOSTInt32MSB, {32, 32, 0, true, 5}},     {ASIOSTFloat32MSB, {32, 32, 0, true, 12}},
    {ASIOSTInt32MSB16, {32, 16, 16, true, 11}}, {ASIOSTInt32MSB18, {32, 24, 14, true, 10}},
    {ASIOSTInt32MSB20, {32, 24, 12, true, 9}},  {ASIOSTInt32MSB24, {32, 24, 8, true, 8}},
    {ASIOSTInt16LSB, {16, 16, 0, false, 4}},    {ASIOSTInt24LSB, {24, 24, 0, false, 3}},
    {ASIOSTInt32LSB, {32, 32, 0, false, 2}},    {ASIOSTFloat32LSB, {32, 32, 0, false, 20}},
    {ASIOSTInt32LSB16, {32, 16, 16, false, 19}}, {ASIOSTInt32LSB18, {32, 24, 14, false, 18}},
    {ASIOSTInt32LSB20, {32, 24, 12, false, 17}}, {ASIOSTInt32LSB24, {32, 24, 8, false, 16}},
};

bool isFloatKind(int32_t kind) { return kind == 12 || kind == 20; }
}  // namespace

bool sampleFormatOf(int32_t type, SampleFormat& out) {
  for (const FormatRow& row : kFormats) {
    if (row.type == type) {
      out = row.format;
      return true;
    }
  }
  // An unknown type leaves out untouched.
  return false;
}

void convertOutput(const SampleFormat& format, const float* source, void* destination, int32_t frames) {
  if (format.kind == 0 || !source || !destination || frames <= 0) return;
  auto* bytes = static_cast<uint8_t*>(destination);
  const int32_t width = format.containerBits / 8;
  if (isFloatKind(format.kind)) {
    // Floats are copied as they are, without the clamp the integer types get.
    std::memcpy(bytes, source, sizeof(float) * static_cast<size_t>(frames));
  } else {
    for (int32_t i = 0; i < frames; ++i) {
      const double clamped = std::clamp(static_cast<double>(source[i]), -1.0, 1.0);
      // Done in double because a float can't hold 2147483647 and would round up past the int32_t
      // range. 0.5 becomes 1073741823, or 0x3FFFFFFF.
      const auto value = static_cast<int32_t>(clamped * 2147483647.0);
      uint8_t* slot = bytes + static_cast<size_t>(i) * static_cast<size_t>(width);
      if (width == 4) {
        // The shift is on the signed value, so the sign fills the upper bits.
        const auto shifted = static_cast<uint32_t>(value >> format.shift);
        for (int32_t b = 0; b < 4; ++b) slot[b] = static_cast<uint8_t>(shifted >> (8 * b));
      } else {
        // The top bits in the container's width, least significant byte first.
        const auto bits = static_cast<uint32_t>(value);
        // For 16 bits the shifts are 16 and 24, so 0x3FFFFFFF is stored as FF 3F.
        for (int32_t b = 0; b < width; ++b) slot[b] = static_cast<uint8_t>(bits >> (8 * (4 - width + b)));
      }
    }
  }
  if (!format.byteSwap) return;
  for (int32_t i = 0; i < frames; ++i) std::reverse(bytes + i * width, bytes + (i + 1) * width);
}

}  // namespace plat::asio
