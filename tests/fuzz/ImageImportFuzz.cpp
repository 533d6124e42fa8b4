// Feeds arbitrary bytes to the BMP reader (header only and whole) and to the image handler
// registry's import from a stream, content sniffing included. What loads must save as BMP and
// read back to the same size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "framework/runtime/FMemoryStream.h"
#include "framework/ui/graphics/UBitmapFileHandler.h"
#include "framework/ui/graphics/UDIBitmap.h"
#include "framework/ui/graphics/UGraphicFileHandler.h"
#include "platform/ui/Window.h"

namespace {
bool start() {
  if (!plat::ui::init(plat::ui::BackendKind::Headless)) std::abort();
  UBitmapFileHandler::registerHandler();
  GDIGraphicHandler::startUp();
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = start();
  (void)started;
  if (size > (1 << 18)) return 0;
  auto* bytes = const_cast<uint8_t*>(data);

  UBitmapFileHandler reader;
  {
    FMemoryStream stream(bytes, static_cast<int64_t>(size));
    UGraphicMetaInfo meta;
    CmRef<UDIBitmap> header(new UDIBitmap());
    if (reader.load(*header, stream, 24, UGraphicFileHandler::kHeaderOnly, &meta) && header->getPixels()) std::abort();
  }
  {
    FMemoryStream stream(bytes, static_cast<int64_t>(size));
    CmRef<UDIBitmap> whole(new UDIBitmap());
    if (reader.load(*whole, stream, 24, 0, nullptr)) {
      if (!whole->getPixels()) std::abort();
      FMemoryStream saved;
      if (!reader.save(*whole, saved, nullptr)) std::abort();
      saved.rewind();
      CmRef<UDIBitmap> again(new UDIBitmap());
      if (!reader.load(*again, saved, 24, 0, nullptr)) std::abort();
      if (again->getWidth() != whole->getWidth() || again->getHeight() != whole->getHeight()) std::abort();
    }
  }
  FMemoryStream stream(bytes, static_cast<int64_t>(size));
  CmRef<UDIBitmap> imported(new UDIBitmap(stream, 24));
  if (!imported->isMissing() && !imported->getPixels()) std::abort();
  return 0;
}
