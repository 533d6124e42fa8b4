// The two bitmap font layouts, their character sets and the glyph width entries of skins.
#include "framework/ui/graphics/UBitmapFont.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/ui/graphics/UBitmap.h"
#include "framework/ui/graphics/UDrawDevice.h"

namespace {

// Draws and measures text whose glyphs are cells of a single image, arranged in the order of a
// character set. The constructor turns the set into a table from byte to cell and gives each byte
// a starting width; skins can then change single widths. Drawing walks the text once in
// drawGlyphs, which asks a lambda from the layout's drawText where each glyph lies in the image
// and on the device. Aligned drawing measures the text first, then hands the computed starting
// point to drawText.
std::string standardSet() {
  std::string s;
  for (int c = 0x20; c <= 0x7E; ++c) s.push_back(static_cast<char>(c));
  return s;
}

const std::string& extendedSet() {
  static const std::string set = [] {
    static const uint8_t more[] = {
        0xC4, 0xC5, 0xC7, 0xC9, 0xD1, 0xD6, 0xDC, 0xE1, 0xE0, 0xE2, 0xE4, 0xE3, 0xE5, 0xE7, 0xE9, 0xE8, 0xEA, 0xEB,
        0xED, 0xEC, 0xEE, 0xEF, 0xF1, 0xF3, 0xF2, 0xF4, 0xF6, 0xF5, 0xFA, 0xF9, 0xFB, 0xFC, 0x3F, 0xB0, 0xA2, 0xA3,
        0xA7, 0xA5, 0xB6, 0xDF, 0xAE, 0xA9, 0x99, 0xB4, 0xA8, 0x96, 0xC6, 0xD8, 0xB0, 0xB1, 0x3F, 0x3F, 0xA5, 0xB5,
        0xB6, 0xB7, 0xB8, 0x3F, 0xBA, 0xAA, 0xBA, 0x3F, 0xE6, 0xF8, 0xBF, 0xA1, 0xAC, 0xC3, 0xC4, 0xC5, 0xC6, 0xAB,
        0xBB, 0xC9, 0xC0, 0xC3, 0xD5, 0xCE, 0x2D, 0xCF, 0x2D, 0x22, 0x27, 0xF7, 0x3F, 0xFF, 0xD9, 0xDA, 0xA4, 0x3F,
        0x3F, 0x3F, 0x3F, 0x3F, 0xB7, 0xE2, 0xE3, 0xE4, 0xC2, 0xCA, 0xC1, 0xCB, 0xC8, 0xCD, 0xCE, 0xCB, 0xCC, 0xD3,
        0xD4, 0x3F, 0xD2, 0xDA, 0xDB, 0xD9, 0xF5, 0xF6, 0xF7, 0xAF, 0xF9, 0xFA, 0xFB};
    std::string s = standardSet();
    // The length is passed because the array has no terminating zero.
    s.append(reinterpret_cast<const char*>(more), sizeof more);
    return s;
  }();
  return set;
}

int32_t setLength(const char* set) { return set ? static_cast<int32_t>(std::strlen(set)) : 0; }

// Rounds up, so a partly filled last row counts: 95 characters in 16 columns need 110 / 16 = 6
// rows. `columns` must not be 0, which the constructor ensures by raising it to at least 1.
int32_t rowsFor(const char* set, int32_t columns) { return (setLength(set) + columns - 1) / columns; }

// Edges count as touching, so a glyph that merely borders the clip rectangle is still drawn.
bool touches(const URectCoords& a, const URectCoords& b) {
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

}  // namespace

// Text that is none of the three names is itself the set, and the caller's own pointer comes back.
// The built-in sets are static, so their pointers stay valid.
const char* UBitmapFont::characterSet(const char* nameOrText) {
  static const std::string standard = standardSet();
  if (!nameOrText) return "";
  if (std::strcmp(nameOrText, "standard") == 0) return standard.c_str();
  if (std::strcmp(nameOrText, "extended") == 0) return extendedSet().c_str();
  if (std::strcmp(nameOrText, "capitals") == 0) return "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  return nameOrText;
}

// `along` is the image's extent in the writing direction, `across` the other one. An image of 160
// by 96 with 95 characters in 16 columns has cells 10 wide and 16 high.
UBitmapFont::UBitmapFont(UBitmap& image, const char* set, int32_t columnCount, int32_t givenWidth, int32_t along,
                         int32_t across)
    : bitmap(&image), columns(static_cast<int16_t>(std::max(columnCount, 1))) {
  // Every font, copies included, holds its own reference, which the destructor gives back.
  bitmap->addRef();
  // -1 marks bytes the set lacks; drawGlyphs tests for it.
  std::fill(std::begin(glyphIndex), std::end(glyphIndex), int16_t{-1});
  const int32_t length = setLength(set);
  // The last occurrence of a byte wins.
  for (int32_t i = 0; i < length; ++i) glyphIndex[static_cast<uint8_t>(set[i])] = static_cast<int16_t>(i);
  const int32_t rows = rowsFor(set, columns);
  cellWidth = along / columns;
  cellHeight = rows > 0 ? across / rows : 0;
  std::fill(std::begin(glyphWidth), std::end(glyphWidth), static_cast<int16_t>(givenWidth > 0 ? givenWidth : cellWidth));
}

UBitmapFont::UBitmapFont(const UBitmapFont& other)
    : CmObject(other), cellWidth(other.cellWidth), cellHeight(other.cellHeight), bitmap(other.bitmap),
      columns(other.columns) {
  bitmap->addRef();
  std::copy(std::begin(other.glyphIndex), std::end(other.glyphIndex), glyphIndex);
  std::copy(std::begin(other.glyphWidth), std::end(other.glyphWidth), glyphWidth);
}

UBitmapFont::~UBitmapFont() { bitmap->release(); }

int32_t UBitmapFont::measureText(const char* text) const {
  int32_t sum = 0;
  // The cast keeps bytes above 0x7F from becoming negative indexes where char is signed.
  for (const char* p = text; p && *p; ++p) sum += glyphWidth[static_cast<uint8_t>(*p)];
  return sum;
}

// Reads entries such as "A=7,B=0.5;". Each one, the last included, takes effect only when its ','
// or ';' is reached.
void UBitmapFont::applyCharWidths(const char* text) {
  if (!text) return;
  for (const char* p = text; *p;) {
    // Taken before any separator is looked for, so ',' and '=' can be given widths too, as in
    // ",=4;".
    const uint8_t byte = static_cast<uint8_t>(*p++);
    while (*p && *p != '=') ++p;
    if (!*p) return;
    ++p;
    std::string number;
    while (*p && *p != ',' && *p != ';') {
      if ((*p >= '0' && *p <= '9') || *p == '.') number.push_back(*p);
      ++p;
    }
    if (!*p) return;
    ++p;
    const float value = std::strtof(number.c_str(), nullptr);
    // The point decides: "0.5" and "1.0" are ratios, "1" is one pixel, and "7.5" is above 1 and
    // becomes 7 pixels.
    if (number.find('.') != std::string::npos && value <= 1.0f)
      setGlyphWidthRatio(byte, value);
    else
      setGlyphWidth(byte, static_cast<int32_t>(value));
  }
}

// `at` is the pen position along the writing direction, and `direction` is 1 or -1. `place` gets
// the cell index, the glyph width and the pen, and returns the source and destination rectangles.
template <class Place>
void UBitmapFont::drawGlyphs(const char* text, UDrawDevice& device, int16_t mode, int32_t at, int32_t direction,
                             Place place) {
  URectCoords clip;
  device.getClipRect(clip);
  for (const char* c = text; c && *c; ++c) {
    const uint8_t byte = static_cast<uint8_t>(*c);
    const int32_t p = glyphIndex[byte];
    if (p < 0) {
      // A byte outside the set leaves a blank of one cell.
      at += direction * cellWidth;
      continue;
    }
    const int32_t w = glyphWidth[byte];
    const Glyph glyph = place(p, w, at);
    if (touches(glyph.destination, clip)) device.drawBitmap(bitmap, glyph.source, glyph.destination, mode);
    // The pen moves on even when the glyph was outside the clip and not drawn, so later glyphs
    // keep their places.
    at += direction * w;
  }
}

// --- Left to right -----------------------------------------------------------------------------------

UBitmapFontLR::UBitmapFontLR(UBitmap& image, const char* set, int32_t columnCount, int32_t givenWidth)
    : UBitmapFont(image, set, columnCount, givenWidth, image.getWidth(), image.getHeight()) {}

void UBitmapFontLR::drawText(const char* text, UDrawDevice& device, const UPointCoords& point, int16_t mode) {
  drawGlyphs(text, device, mode, point.x, 1, [&](int32_t p, int32_t w, int32_t x) {
    // With 16 columns of 10 by 16 cells, index 17 is column 1 of row 1, at (10, 16). Only the
    // first `w` pixels of the cell are used.
    const int32_t sx = cellWidth * (p % columns), sy = cellHeight * (p / columns);
    return Glyph{{sx, sy, sx + w, sy + cellHeight}, {x, point.y, x + w, point.y + cellHeight}};
  });
}

void UBitmapFontLR::drawAligned(const char* text, UDrawDevice& device, const URectCoords& rect, int32_t alignment,
                                int32_t margin, int16_t mode) {
  const int32_t e = measureText(text);
  // The low four bits place the text along the line (1 left, 2 right, else centred), the next four
  // across it (0x10 top, 0x20 bottom, else centred). The margin counts only for left and right.
  // Text 130 wide centred in 100 starts at -15 and overhangs both sides equally.
  const int32_t along = alignment & 0x0F, across = alignment & 0xF0;
  const int32_t x = along == 1   ? rect.left + margin
                    : along == 2 ? rect.right - e - margin
                                 : rect.left + (rect.width() - e) / 2;
  const int32_t y = across == 0x10   ? rect.top
                    : across == 0x20 ? rect.bottom - cellHeight
                                     : rect.top + (rect.height() - cellHeight) / 2;
  drawText(text, device, UPointCoords{x, y}, mode);
}

// --- Bottom to top -----------------------------------------------------------------------------------

UBitmapFontBT::UBitmapFontBT(UBitmap& image, const char* set, int32_t columnCount, int32_t givenWidth)
    : UBitmapFont(image, set, columnCount, givenWidth, image.getHeight(), image.getWidth()) {}

void UBitmapFontBT::drawText(const char* text, UDrawDevice& device, const UPointCoords& point, int16_t mode) {
  drawGlyphs(text, device, mode, point.y, -1, [&](int32_t p, int32_t w, int32_t y) {
    // The image is turned as well: columns count from the bottom up and rows run left to right.
    // With 16 columns of 10 by 16 cells, index 17 has its left edge at 16 and its bottom edge at
    // 150. The pen is the glyph's bottom edge, hence the subtraction of `w`.
    const int32_t sx = cellHeight * (p / columns), sBottom = (columns - p % columns) * cellWidth;
    return Glyph{{sx, sBottom - w, sx + cellHeight, sBottom}, {point.x, y - w, point.x + cellHeight, y}};
  });
}

void UBitmapFontBT::drawAligned(const char* text, UDrawDevice& device, const URectCoords& rect, int32_t alignment,
                                int32_t margin, int16_t mode) {
  const int32_t e = measureText(text);
  const int32_t along = alignment & 0x0F, across = alignment & 0xF0;
  // Text starts at the bottom, so 1 aligns there and 2 aligns its end to the top: with top 0,
  // length 30 and margin 5 it starts at 35 and ends at 5.
  const int32_t y = along == 1   ? rect.bottom - margin
                    : along == 2 ? rect.top + e + margin
                                 : rect.bottom - (rect.height() - e) / 2;
  const int32_t x = across == 0x10   ? rect.left
                    : across == 0x20 ? rect.right - cellHeight
                                     : rect.left + (rect.right - cellHeight - rect.left) / 2;
  drawText(text, device, UPointCoords{x, y}, mode);
}

// The set is needed only during construction, as the font keeps tables instead of the text. Any
// direction but kBottomToTop gives the left-to-right layout.
UBitmapFont* createBitmapFont(UBitmap& bitmap, const char* set, int32_t columns, int32_t givenWidth,
                              int32_t direction) {
  const char* chars = UBitmapFont::characterSet(set);
  if (direction == UBitmapFont::kBottomToTop) return new UBitmapFontBT(bitmap, chars, columns, givenWidth);
  return new UBitmapFontLR(bitmap, chars, columns, givenWidth);
}
