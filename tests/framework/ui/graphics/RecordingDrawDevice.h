// A draw device for tests: it records every drawing call as a line of text, keeps the drawing
// state as a device does, and measures text with fixed metrics (every character the same width).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/ui/graphics/UDrawDevice.h"

namespace graphics_test {

class RecordingDrawDevice : public UDrawDevice {
  CM_DECLARE_CLASS_NAME(RecordingDrawDevice, UDrawDevice)

 public:
  RecordingDrawDevice() = default;
  RecordingDrawDevice(const RecordingDrawDevice& other) = default;

  // What was drawn, in order, with the pen, brush or font colour it took (a colour name or
  // "#RRGGBB"), e.g. "fillRect 0 0 10 10 brush white" or "drawString 'abc' 65 14 black".
  std::vector<std::string> calls;
  // How often text was measured (width, extent or metrics).
  int32_t measurements = 0;
  // Text measures characterWidth per byte; the font has these metrics.
  int32_t characterWidth = 10;
  FontMetrics metrics{14, 11, 3, 1};

  UPointCoords position;
  UPen pen;
  UBrush brush;
  UFont font;
  URect clip{-30000, -30000, 30000, 30000};

  void clear() {
    calls.clear();
    measurements = 0;
  }

  void lineTo(const UPointCoords& point) override;
  void moveTo(const UPointCoords& point) override;
  void moveBy(const UPointCoords& delta) override;
  void drawLineSegments(int32_t* coordinates, int32_t count) override;
  void eraseRect(const URectCoords& rect) override;
  void frameRect(const URectCoords& rect) override;
  void fillRect(const URectCoords& rect) override;
  void drawRoundRect(const URectCoords& rect, int32_t cornerDiameter) override;
  void invertRect(const URectCoords& rect) override;
  void frameEllipse(const URectCoords& rect) override;
  void fillEllipse(const URectCoords& rect) override;
  void framePolygon(const UPolygon& polygon) override;
  void fillPolygon(const UPolygon& polygon) override;
  void drawPolyline(const UPolygon& polygon) override;
  void setPenColor(int32_t namedIndex) override;
  void setPen(const UPen& newPen) override { pen = newPen; }
  UPen& getPen() override { return pen; }
  void setBrushColor(int32_t namedIndex) override;
  void setBrush(const UBrush& newBrush) override { brush = newBrush; }
  UBrush& getBrush() override { return brush; }
  void setFont(const UFont& newFont) override { font = newFont; }
  UFont& getFont() override { return font; }
  void drawString(const char* text, const UPointCoords& point) override;
  int32_t getTextWidth(const char* text) override;
  void getTextExtent(const char* text, URectCoords& out) override;
  FontMetrics& getFontMetrics(FontMetrics& out) override;
  void drawBitmap(UBitmap* bitmap, const URectCoords& source, const URectCoords& destination, int16_t mode) override;
  void scrollRect(const URectCoords& rect, const UPointCoords& delta) override;
  void drawBitmapBlended(UBitmap* bitmap, const URectCoords& source, const URectCoords& destination, int32_t alpha,
                         int32_t mode) override;
  void strokePath(UPathObject* path, bool build) override;
  void fillPath(UPathObject* path, bool build) override;
  void reservedPathOperation(UPathObject*) override {}
  void clipToPath(UPathObject* path) override;
  void setClipRect(const URectCoords& rect) override;
  void getClipRect(URectCoords& out) override { out = clip; }

 private:
  void record(const std::string& call) { calls.push_back(call); }
  std::string penText() const;
  std::string brushText() const;
};

// "l t r b" and "x y".
std::string text(const URectCoords& r);
std::string text(const UPointCoords& p);

}  // namespace graphics_test
