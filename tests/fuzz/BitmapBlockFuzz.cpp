// libFuzzer target: bitmap blocks read from bytes; a block that reads is written raw and
// compressed and must read back with the same pixels.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "framework/runtime/FMemoryStream.h"
#include "framework/ui/graphics/UDIBitmap.h"
#include "framework/ui/skin/UICompiledSkin.h"
#include "platform/ui/Window.h"

namespace {
// Aborts on failure because the fuzzer counts an abort as a crash, where a plain return would go
// unnoticed.
bool start() {
  if (!plat::ui::init(plat::ui::BackendKind::Headless)) std::abort();
  return true;
}

void mustReadBack(UDIBitmap& bitmap, float level) {
  CmRef<FMemoryStream> out(new FMemoryStream());
  if (!writeBitmapBlock(*out, bitmap, level)) std::abort();
  out->rewind();
  CmRef<UDIBitmap> again(readBitmapBlock(*out));
  // Sizes are compared first, since memcmp reads stride times height bytes from both bitmaps.
  if (!again || again->getWidth() != bitmap.getWidth() || again->getHeight() != bitmap.getHeight() ||
      std::memcmp(again->getPixels(), bitmap.getPixels(), size_t(bitmap.getStride()) * bitmap.getHeight()) != 0)
    std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A function-local static, so the platform layer starts once per process and not for each input.
  static const bool started = start();
  (void)started;
  if (size > (1u << 20)) return 0;
  CmRef<FMemoryStream> in(new FMemoryStream(const_cast<uint8_t*>(data), static_cast<int64_t>(size)));
  CmRef<UDIBitmap> bitmap(readBitmapBlock(*in));
  if (!bitmap) return 0;
  // A successful read must not leave the position beyond the input: 100 bytes allow at most 100.
  if (in->tell() > static_cast<int64_t>(size)) std::abort();
  mustReadBack(*bitmap, 0.0f);
  // Level 0 above writes raw pixels, this one compressed.
  mustReadBack(*bitmap, 0.5f);
  return 0;
}
