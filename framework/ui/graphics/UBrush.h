// UBrush: how an area is filled: a colour or a pattern bitmap, with a mode, a pattern number, an
// alpha value and an antialiasing flag that are stored, compared and saved with it.
#pragma once

#include <cstdint>

#include "framework/core/CmObject.h"
#include "framework/ui/graphics/UColor.h"

class UBitmap;

class UBrush : public CmObject {
 public:
  CM_DECLARE_CLASS(UBrush, CmObject)

  // Archives before version 2 end after the alpha value.
  static constexpr int32_t kArchiveVersion = 2;

  // White, mode 0, pattern 1, alpha 1, no bitmap, no antialiasing.
  UBrush();
  explicit UBrush(int32_t namedIndex);
  explicit UBrush(const UColor& color);
  // Black, tiling the bitmap (a reference is taken).
  explicit UBrush(UBitmap* patternBitmap);
  UBrush(const UBrush& other);
  UBrush& operator=(const UBrush& other) { return assign(other); }
  ~UBrush() override;

  // Callers read and change the colour in place.
  UColor& getColor() { return color; }
  const UColor& getColor() const { return color; }
  void setColor(const UColor& newColor) { color = newColor; }
  // No reference added.
  UBitmap* getPatternBitmap() const { return patternBitmap; }
  // Releases the old bitmap and takes a reference on the new one (null clears it).
  void setPatternBitmap(UBitmap* bitmap);

  int16_t getMode() const { return mode; }
  void setMode(int16_t value) { mode = value; }
  int16_t getPattern() const { return pattern; }
  void setPattern(int16_t value) { pattern = value; }
  float getAlpha() const { return alpha; }
  void setAlpha(float value) { alpha = value; }
  bool getAntialias() const { return antialias; }
  void setAntialias(bool value) { antialias = value; }

  UBrush& assign(const UBrush& other);
  // Colour, mode, pattern, alpha and antialiasing; the pattern bitmap is not compared.
  using CmObject::isEqual;
  bool isEqual(const UBrush& other) const;

  // Colour (its own form), mode, pattern, alpha, antialias; the bitmap is not stored.
  bool loadFromArchive(FBinaryArchive& archive) override;
  bool storeToArchive(FBinaryArchive& archive) const override;
  // "Color" (a nested set), "Mode", "Pattern", "Alpha", "Antialias"; absent keys keep their field.
  bool storeAttributes(FAttributes& attributes) const override;
  bool loadAttributes(FAttributes& attributes) override;

 private:
  int16_t mode = 0;
  int16_t pattern = 1;
  UColor color;
  UBitmap* patternBitmap = nullptr;
  float alpha = 1.0f;
  bool antialias = false;
};
