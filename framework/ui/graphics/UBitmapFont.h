// Bitmap fonts: each byte of a text maps to a glyph cell of a grid painted into one bitmap, and
// the glyphs are blitted one after another. Left-to-right fonts keep upright glyphs in lines of
// cells; bottom-to-top fonts keep glyphs turned a quarter turn in columns of pixels, positions
// running upward. No kerning, no baseline. User-interface thread only.
#pragma once

#include <cstdint>

#include "framework/core/CmObject.h"
#include "framework/ui/graphics/URect.h"

class UBitmap;
class UDrawDevice;

class UBitmapFont : public CmObject {
  CM_DECLARE_ABSTRACT_CLASS_NAME(UBitmapFont, CmObject)

 public:
  // The direction flags that make a bottom-to-top font; any other value is left to right.
  static constexpr int32_t kBottomToTop = 8;

  // Alignment: low four bits 1 start, 2 end, else centred along the writing direction; 0x10
  // near side, 0x20 far side, else centred across it.
  virtual void drawAligned(const char* text, UDrawDevice& device, const URectCoords& rect, int32_t alignment,
                           int32_t margin, int16_t mode) = 0;
  virtual void drawText(const char* text, UDrawDevice& device, const UPointCoords& point, int16_t mode) = 0;

  void setGlyphWidth(uint8_t byte, int32_t pixels) { glyphWidth[byte] = static_cast<int16_t>(pixels); }
  void setGlyphWidthRatio(uint8_t byte, float ratio) {
    glyphWidth[byte] = static_cast<int16_t>(static_cast<float>(cellWidth) * ratio);
  }
  // Entries "c=number" ended by "," or ";"; a number with "." that is at most 1 is a ratio of the
  // cell width, else pixels. An entry that is not ended sets nothing.
  void applyCharWidths(const char* text);
  // Bytes without a glyph count with their width too.
  int32_t measureText(const char* text) const;

  int32_t getCellWidth() const { return cellWidth; }
  int32_t getCellHeight() const { return cellHeight; }
  int32_t getColumns() const { return columns; }
  int16_t getGlyphIndex(uint8_t byte) const { return glyphIndex[byte]; }
  int16_t getGlyphWidth(uint8_t byte) const { return glyphWidth[byte]; }
  UBitmap& getBitmap() const { return *bitmap; }

  // "standard", "extended" and "capitals" name the built-in sets; any other text is the set.
  static const char* characterSet(const char* nameOrText);

 protected:
  // `along` and `across` are the bitmap's extents along and across the grid lines. Columns
  // below 1 count as 1.
  UBitmapFont(UBitmap& bitmap, const char* set, int32_t columns, int32_t givenWidth, int32_t along, int32_t across);
  UBitmapFont(const UBitmapFont& other);
  ~UBitmapFont() override;

  struct Glyph {
    URectCoords source, destination;
  };
  // The glyphs one after another from `at` along the writing direction (+1 or -1); `place`
  // gives a glyph's cell part and destination from its position, width and place. Bytes
  // without a glyph advance by the cell width; glyphs outside the clip are not drawn.
  template <class Place>
  void drawGlyphs(const char* text, UDrawDevice& device, int16_t mode, int32_t at, int32_t direction, Place place);

  int32_t cellWidth = 0;
  int32_t cellHeight = 0;
  UBitmap* bitmap;
  int16_t columns;
  int16_t glyphIndex[256];
  int16_t glyphWidth[256];
};

class UBitmapFontLR : public UBitmapFont {
  CM_DECLARE_CLASS_NAME(UBitmapFontLR, UBitmapFont)

 public:
  UBitmapFontLR(UBitmap& bitmap, const char* set, int32_t columns, int32_t givenWidth);
  UBitmapFontLR(const UBitmapFontLR& other) = default;

  // The point is the text's top-left corner.
  void drawText(const char* text, UDrawDevice& device, const UPointCoords& point, int16_t mode) override;
  void drawAligned(const char* text, UDrawDevice& device, const URectCoords& rect, int32_t alignment, int32_t margin,
                   int16_t mode) override;
};

class UBitmapFontBT : public UBitmapFont {
  CM_DECLARE_CLASS_NAME(UBitmapFontBT, UBitmapFont)

 public:
  UBitmapFontBT(UBitmap& bitmap, const char* set, int32_t columns, int32_t givenWidth);
  UBitmapFontBT(const UBitmapFontBT& other) = default;

  // The point is the text's bottom-left corner; the text runs upward.
  void drawText(const char* text, UDrawDevice& device, const UPointCoords& point, int16_t mode) override;
  void drawAligned(const char* text, UDrawDevice& device, const URectCoords& rect, int32_t alignment, int32_t margin,
                   int16_t mode) override;
};

// A new font (one reference for the caller): direction flags exactly kBottomToTop make the
// bottom-to-top layout.
UBitmapFont* createBitmapFont(UBitmap& bitmap, const char* set, int32_t columns, int32_t givenWidth,
                              int32_t direction);
