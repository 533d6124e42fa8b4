// UColor: the framework's colour value (RGB, palette-relative RGB or a palette index, channels in
// 8.8 fixed point), the process-wide table of 33 named colours, the skins' text form and the
// HSV and HLS conversions.
#pragma once

#include <cstdint>

#include "framework/core/CmObject.h"
#include "framework/core/CmStr.h"

class UPalette;

class UColor : public CmObject {
 public:
  CM_DECLARE_CLASS(UColor, CmObject)

  // Kinds; 0 or more is a palette index.
  static constexpr int16_t kRgb = -1;
  static constexpr int16_t kPaletteRgb = -2;

  // Colour reference flags (the packed form of the drawing layer: red in the low byte).
  static constexpr uint32_t kPaletteIndexFlag = 0x01000000;
  static constexpr uint32_t kPaletteRgbFlag = 0x02000000;

  static constexpr int32_t kNamedColorCount = 33;
  // Indexes of the named colours other code refers to.
  enum Named : int32_t {
    kBlack = 0, kWhite = 1, kGray5 = 2, kGray10 = 3, kGray20 = 4, kGray30 = 5, kGray40 = 6, kGray50 = 7,
    kGray60 = 8, kGray70 = 9, kGray80 = 10, kGray90 = 11, kRed = 12, kLightRed = 13, kDarkRed = 14,
    kGreen = 15, kLightGreen = 16, kDarkGreen = 17, kBlue = 18, kLightBlue = 19, kDarkBlue = 20,
    kMagenta = 21, kLightMagenta = 22, kDarkMagenta = 23, kYellow = 24, kLightYellow = 25,
    kDarkYellow = 26, kOrange = 27, kLightOrange = 28, kDarkOrange = 29, kGold = 30, kBlack50 = 31,
    kBlack70 = 32,
  };

  // Named colour 0 (black).
  UColor();
  // Raw 8.8 channels; RGB kind.
  UColor(uint16_t red, uint16_t green, uint16_t blue);
  // Packed 0xRRGGBB; RGB kind.
  explicit UColor(uint32_t packedRgb);
  // The colour the loaded skin defines under the name, else the named colour at the fallback
  // index. The name is looked up, never parsed.
  UColor(const char* name, int32_t fallbackIndex);
  // first + (second - first) × t per channel, truncated; RGB kind.
  UColor(const UColor& first, const UColor& second, float t);
  UColor(const UColor& other) = default;
  UColor& operator=(const UColor& other) = default;

  // A named colour (the table entry through fromColorRef).
  static UColor named(int32_t index);

  int16_t getIndex() const { return index; }
  uint16_t getRed() const { return red; }
  uint16_t getGreen() const { return green; }
  uint16_t getBlue() const { return blue; }

  void setRaw(uint16_t newRed, uint16_t newGreen, uint16_t newBlue);
  void setRgb(uint32_t packedRgb);
  void setNamed(int32_t namedIndex);
  void fromColorRef(uint32_t colorRef);
  uint32_t toColorRef() const;
  // 0xRRGGBB from the high bytes, whatever the kind.
  uint32_t toRgb() const;

  // A value comparison; the identity test of CmObject stays as it is.
  using CmObject::isEqual;
  bool isEqual(const UColor& other) const;
  bool isNotEqual(const UColor& other) const { return !isEqual(other); }

  // RGB kind only: each 8-bit value v becomes 255 - v.
  void invert();

  // All components 0-255. The setters write the channels and keep the kind.
  void setHsv(int32_t h, int32_t s, int32_t v);
  void getHsv(int32_t& h, int32_t& s, int32_t& v) const;
  void setHls(int32_t h, int32_t l, int32_t s);
  void getHls(int32_t& h, int32_t& l, int32_t& s) const;
  // Black can be lifted: a factor above 1 on lightness 0 gives (factor - 1) × 255.
  void scaleLightness(float factor);

  // "#RRGGBB" (either case) or a named colour's internal name (case-sensitive). False, out
  // untouched, otherwise.
  static bool parse(const char* text, UColor& out);
  // The internal name of the first named colour equal to the colour, else "#RRGGBB".
  static void format(const UColor& color, CmStr& text);
  // The translated display name for 0-32, else "Unknown Color".
  static const char* namedColorName(int32_t index);
  // The internal name for 0-32, else null.
  static const char* namedColorKey(int32_t index);

  // On a display of at most 256 colours: every named colour becomes the palette index of the
  // nearest colour in use in the screen palette. `restoreNamedColors` brings the RGB table back.
  static void remapNamedColors(const UPalette& screenPalette);
  static void restoreNamedColors();
  static uint32_t namedColorRef(int32_t index);

  // Channels red, blue, green (16 bits each); the index is not stored, so reading gives RGB.
  bool loadFromArchive(FBinaryArchive& archive) override;
  bool storeToArchive(FBinaryArchive& archive) const override;
  // "Red", "Green", "Blue" as 8.8 channels; absent ones keep their value.
  bool storeAttributes(FAttributes& attributes) const override;
  bool loadAttributes(FAttributes& attributes) override;

 private:
  int16_t index = kRgb;
  uint16_t red = 0;
  uint16_t green = 0;
  uint16_t blue = 0;
};
