// UDrawDevice: the framework's abstract two-dimensional drawing surface with its drawing state
// (position, pen, brush, font, clip), and the path objects some of its operations take.
//
// Coordinates are the device's: signed 32-bit pixels, y growing downwards; rectangles exclude
// their right and bottom edges and are empty when left >= right or top >= bottom. Geometry is
// passed by reference and not kept. Texts are zero-terminated narrow strings; a null text
// draws and measures nothing. User-interface thread only.
#pragma once

#include <cstdint>

#include "framework/core/CmObject.h"
#include "framework/ui/graphics/UBrush.h"
#include "framework/ui/graphics/UFont.h"
#include "framework/ui/graphics/UPen.h"
#include "framework/ui/graphics/URect.h"
#include "framework/ui/graphics/UTransform2D.h"

class UBitmap;
class UDrawDevice;
class UPolygon;

// Anything that can emit a figure onto a device. A draw port overwrites the transform with its
// own before it forwards a path operation; on a device context the build opens and closes the
// context's path bracket itself.
class UPathObject {
 public:
  virtual void build(UDrawDevice& device) = 0;
  UTransform2D& getTransform() { return transform; }

 protected:
  ~UPathObject() = default;

 private:
  UTransform2D transform;
};

class UDrawDevice : public CmObject {
  CM_DECLARE_ABSTRACT_CLASS_NAME(UDrawDevice, CmObject)

 public:
  // drawTextInRect: the low four bits place horizontally, bits 4-7 vertically; other values
  // centre.
  enum TextAlignment : int32_t { kAlignLeft = 0x01, kAlignRight = 0x02, kAlignTop = 0x10, kAlignBottom = 0x20 };
  // The bitmap draw mode most callers and the framework's own drawing use.
  static constexpr int16_t kBitmapModeNormal = 4;

  UDrawDevice() = default;
  UDrawDevice(const UDrawDevice& other) = default;

  // --- The operations, in slot order ---------------------------------------------------------
  // Lines with the pen from the current position; the point becomes the current position.
  virtual void lineTo(const UPointCoords& point) = 0;
  virtual void moveTo(const UPointCoords& point) = 0;
  virtual void moveBy(const UPointCoords& delta) = 0;
  // Independent segments x1, y1, x2, y2 ...; count is the number of integers. A draw port maps
  // the caller's array in place.
  virtual void drawLineSegments(int32_t* coordinates, int32_t count) = 0;
  virtual void eraseRect(const URectCoords& rect) = 0;
  // One pixel inside the rectangle: its left and top edges, one pixel in from right and bottom.
  virtual void frameRect(const URectCoords& rect) = 0;
  virtual void fillRect(const URectCoords& rect) = 0;
  virtual void drawRoundRect(const URectCoords& rect, int32_t cornerDiameter) = 0;
  virtual void invertRect(const URectCoords& rect) = 0;
  virtual void frameEllipse(const URectCoords& rect) = 0;
  virtual void fillEllipse(const URectCoords& rect) = 0;
  virtual void framePolygon(const UPolygon& polygon) = 0;
  virtual void fillPolygon(const UPolygon& polygon) = 0;
  virtual void drawPolyline(const UPolygon& polygon) = 0;
  // A solid pen of width 1 and copy mode in the named colour.
  virtual void setPenColor(int32_t namedIndex) = 0;
  virtual void setPen(const UPen& pen) = 0;
  // Callers may change it in place.
  virtual UPen& getPen() = 0;
  // A plain brush (mode 0, pattern 1, no bitmap) in the named colour.
  virtual void setBrushColor(int32_t namedIndex) = 0;
  virtual void setBrush(const UBrush& brush) = 0;
  virtual UBrush& getBrush() = 0;
  virtual void setFont(const UFont& font) = 0;
  virtual UFont& getFont() = 0;
  // The point is the left end of the baseline.
  virtual void drawString(const char* text, const UPointCoords& point) = 0;
  // Placed by the alignment flags (see TextAlignment) and the margin; baseline origin:
  // left x = left + margin, right x = right - width - margin - 1, else centred without margin;
  // top y = top + ascent - descent, bottom y = bottom, else top + ascent + (height - descent -
  // ascent) / 2. The arithmetic is the skins' layout and stays as it is.
  virtual void drawTextInRect(const char* text, const URectCoords& rect, int32_t flags, int32_t margin);
  virtual void drawChar(char character, const UPointCoords& point);
  virtual int32_t getTextWidth(const char* text) = 0;
  // (0, 0, text width, font height).
  virtual void getTextExtent(const char* text, URectCoords& out) = 0;
  virtual FontMetrics& getFontMetrics(FontMetrics& out) = 0;
  // The source part of the bitmap (its pixels) into the destination (stretched when the sizes
  // differ); the mode goes to the bitmap unchanged. A null bitmap draws nothing.
  virtual void drawBitmap(UBitmap* bitmap, const URectCoords& source, const URectCoords& destination, int16_t mode) = 0;
  // The whole bitmap, unscaled, its top-left corner at the point.
  virtual void drawBitmapAt(UBitmap* bitmap, const UPointCoords& point, int16_t mode);
  // Moves the pixels inside the rectangle and has the uncovered part repainted.
  virtual void scrollRect(const URectCoords& rect, const UPointCoords& delta) = 0;
  // Over the existing pixels with constant opacity (0-255; 0 draws nothing); 32-bit bitmaps add
  // their own alpha. The mode is passed on.
  virtual void drawBitmapBlended(UBitmap* bitmap, const URectCoords& source, const URectCoords& destination,
                                 int32_t alpha, int32_t mode) = 0;
  virtual void strokePath(UPathObject* path, bool build) = 0;
  virtual void fillPath(UPathObject* path, bool build) = 0;
  virtual void reservedPathOperation(UPathObject* path) = 0;
  virtual void clipToPath(UPathObject* path) = 0;
  virtual void setClipRect(const URectCoords& rect) = 0;
  // The clip rectangle last set.
  virtual void getClipRect(URectCoords& out) = 0;
};
