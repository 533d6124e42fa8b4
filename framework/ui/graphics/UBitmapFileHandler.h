// UBitmapFileHandler: the framework's own reader and writer of BMP files. It reads uncompressed
// files with 12-, 40- and 64-byte information headers at 1, 4, 8, 16, 24 and 32 bits into a
// UDIBitmap, copying the rows as they stand, and writes uncompressed files with the 40-byte
// header (32-bit bitmaps as 24 bits). Every header value is checked against what the stream and
// the layer's limits allow before anything is allocated.
#pragma once

#include <cstdint>

#include "framework/core/CmStr.h"
#include "framework/ui/graphics/UGraphicFileHandler.h"

class UBitmapFileHandler : public UGraphicFileHandler {
  CM_DECLARE_CLASS_NAME(UBitmapFileHandler, UGraphicFileHandler)

 public:
  UBitmapFileHandler() = default;
  UBitmapFileHandler(const UBitmapFileHandler& other) = default;

  bool load(UDIBitmap& bitmap, FStream& stream, int32_t depth, int32_t flags, UGraphicMetaInfo* meta) override;
  bool canSave() const override { return true; }
  // False when a write comes short.
  bool save(UDIBitmap& bitmap, FStream& stream, UGraphicMetaInfo* meta) override;
  const char* getErrorText() const override { return errorText.text(); }

  // The file type "Bitmap File" (bmp, image/bitmap).
  static const FFileType& bitmapFileType();
  // Once per process: the type (its translated name) into the type table, the 'BM' sniffer, and
  // a handler in the registry.
  static void registerHandler();
  // The registry was emptied: the next registerHandler registers again.
  static void forgetRegistration();
  // Bytes per file row: (w + 7) / 8 at 1 bit, (w + 1) / 2 at 4, w × (depth / 8) otherwise, padded
  // to four; 0 for depths that give none.
  static int64_t rowSize(int64_t width, int32_t depth);

 private:
  CmCharString errorText;
};
