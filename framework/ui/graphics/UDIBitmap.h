// UDIBitmap: the bitmap whose pixels the program addresses directly: a device-independent section
// of 1-32 bits per pixel with an optional colour table and, at 32 bits, premultiplied alpha. Rows
// are bottom-up in memory: image row y starts at pixels + stride × (height − 1 − y). Every image
// read from a file, a stream or a module resource becomes one (through the image handler registry). An import that
// fails leaves a bitmap without pixels, drawn as a missing image.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/ui/graphics/UBitmap.h"

class FPath;
class FStream;
class UAbstractPalette;
class UDibPalette;

class UDIBitmap : public UBitmap {
  CM_DECLARE_CLASS_NAME(UDIBitmap, UBitmap)

 public:
  // Size (1, 1), no pixels, no constant alpha.
  UDIBitmap();
  // Pixels of that depth (a palette is needed below 16 bits), zeroed; constant alpha 255.
  UDIBitmap(const UPointCoords& size, int32_t depth, const UAbstractPalette* palette);
  // Imported through the image handler registry; no constant alpha.
  UDIBitmap(FPath& path, int32_t depth);
  UDIBitmap(FStream& stream, int32_t depth);
  // Imported from the module's raw-data resource of that id (null: this module); constant alpha
  // 255.
  UDIBitmap(int32_t resourceId, uintptr_t module, int32_t depth);
  // The source's recorded size at 32 bits with its pixels; its constant alpha when it is a DIB.
  explicit UDIBitmap(UBitmap& source);
  UDIBitmap(const UDIBitmap& other);
  UDIBitmap& operator=(const UDIBitmap&) = delete;
  ~UDIBitmap() override;

  plat::ui::Hbitmap getHandle() override;
  URectCoords& getBounds(URectCoords& out) override;
  int32_t getWidth() override { return size.x; }
  int32_t getHeight() override { return size.y; }
  int32_t getDepth() override;
  void setTransparentColor(const UColor& color) override;
  void clearTransparentColor() override;
  bool hasTransparentColor() const override;
  bool createHandle() override;
  void fill(const UColor& color) override;
  UBitmap* createSubBitmap(const URectCoords& rect) override;
  bool draw(UPhysicalDrawDevice& device, const URectCoords& source, const URectCoords& destination,
            int16_t mode) override;
  bool scaleTo(const UPointCoords& newSize) override;

  // Builds the information block and the section; false without pixel memory (below 16 bits a
  // palette is required). Replaces pixels the bitmap had.
  bool allocatePixels(int32_t depth, const UAbstractPalette* palette);
  // Size and pixels in one step, as the image handlers fill a bitmap.
  bool initPixels(const UPointCoords& newSize, int32_t depth, const UAbstractPalette* palette);
  int32_t getStride() const;
  static int32_t strideFor(int32_t width, int32_t depth);
  uint8_t* getPixels() const { return pixels; }
  uint8_t* getRow(int32_t y) const;
  uint8_t* getTopRow() const { return getRow(0); }
  int32_t getPaletteColorCount() const;
  // A new palette of the colour table (0xRRGGBB), or null above 8 bits.
  UDibPalette* getPalette() const;
  // 0 clears a pixel, 255 keeps it, others scale the colour by alpha >> 8.
  void premultiply();
  void setAlphaAll(uint8_t alpha);
  int16_t getConstantAlpha() const { return alpha; }
  // -1 draws by the base blit; 0-255 always blends at that alpha.
  void setConstantAlpha(int16_t value) { alpha = value; }
  // A failed import: no pixels are ever made for this bitmap.
  void markMissing();
  bool isMissing() const { return missing; }

  // Nearest-neighbour rotation about the centres at depths 8, 24 and 32 (both the same depth);
  // destination pixels that map outside the source keep their value.
  static bool rotate(UDIBitmap& destination, const UDIBitmap& source, float angle);

 private:
  void releasePixels();
  // From the stream's current position, by the type its content shows.
  void import(FStream& stream, int32_t depth);

  int16_t alpha = -1;
  uint8_t* pixels = nullptr;
  std::vector<uint8_t> info;  // the header and its colour table
  bool missing = false;
};
