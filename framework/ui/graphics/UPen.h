// UPen: how lines are drawn: raster mode, solid or dotted style, width and colour, with a scale
// and a flag that are kept and stored but not drawn with.
#pragma once

#include <cstdint>

#include "framework/core/CmObject.h"
#include "framework/ui/graphics/UColor.h"

class UPen : public CmObject {
 public:
  CM_DECLARE_CLASS(UPen, CmObject)

  // Raster modes; any other value copies.
  static constexpr int16_t kModeCopy = 0;
  static constexpr int16_t kModeMerge = 1;
  static constexpr int16_t kModeNotXor = 2;  // drawing twice removes the line
  // Styles; any value but 0 is dotted (every other pixel).
  static constexpr int16_t kStyleSolid = 0;
  static constexpr int16_t kStyleDotted = 1;

  // Copy mode, solid, width 1, black, scale 1, flag clear.
  UPen() = default;
  explicit UPen(int32_t namedIndex) : color(UColor::named(namedIndex)) {}
  explicit UPen(const UColor& color) : color(color) {}
  UPen(const UPen& other) = default;
  UPen& operator=(const UPen& other) { return assign(other); }

  UPen& assign(const UPen& other);

  int16_t getMode() const { return mode; }
  void setMode(int16_t value) { mode = value; }
  int16_t getStyle() const { return style; }
  void setStyle(int16_t value) { style = value; }
  int32_t getWidth() const { return width; }
  void setWidth(int32_t value) { width = value; }
  UColor& getColor() { return color; }
  const UColor& getColor() const { return color; }
  // Copies the colour, nothing else.
  void setColor(const UColor& newColor) { color = newColor; }
  float getScale() const { return scale; }
  void setScale(float value) { scale = value; }
  bool getFlag() const { return flag; }
  void setFlag(bool value) { flag = value; }

  // Colour (its own form), mode, style (16 bits each), width (32), scale (float), flag (16 bits;
  // any non-zero word reads as set).
  bool loadFromArchive(FBinaryArchive& archive) override;
  bool storeToArchive(FBinaryArchive& archive) const override;

 private:
  int16_t mode = kModeCopy;
  int16_t style = kStyleSolid;
  int32_t width = 1;
  UColor color;
  float scale = 1.0f;
  bool flag = false;
};
