// Stand-in until the draw ports subsystem is built.
// UDrawPort: a device that draws for one target in the target's own coordinates (local, or
// frame-relative for borders and backgrounds): it moves everything by the target's origin on its
// device, clips to what the target's ancestors leave visible and forwards to that device. The
// device's clip is restored when the port ends. A target without a device gives a port that
// draws nothing. User-interface thread only.
#pragma once

#include <cstdint>

#include "framework/ui/graphics/IDrawTarget.h"
#include "framework/ui/graphics/UDrawDevice.h"

class UDrawPort : public UDrawDevice {
 public:
  CM_CLASS_NAME_OPERATIONS(UDrawPort, UDrawDevice)
  CmObject* clone() const override { return nullptr; }  // a port lives on the stack of a drawing

  explicit UDrawPort(IDrawTarget& target, bool frameRelative = false);
  UDrawPort(const UDrawPort&) = delete;
  UDrawPort& operator=(const UDrawPort&) = delete;
  ~UDrawPort() override;

  bool isValid() const { return device != nullptr; }
  IDrawTarget& getTarget() const { return target; }
  // Where the port's (0, 0) lies on the device.
  const UPointCoords& getOrigin() const { return origin; }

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
  void setPen(const UPen& pen) override;
  UPen& getPen() override;
  void setBrushColor(int32_t namedIndex) override;
  void setBrush(const UBrush& brush) override;
  UBrush& getBrush() override;
  void setFont(const UFont& font) override;
  UFont& getFont() override;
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
  void reservedPathOperation(UPathObject* path) override;
  void clipToPath(UPathObject* path) override;
  // Within what the target leaves visible.
  void setClipRect(const URectCoords& rect) override;
  void getClipRect(URectCoords& out) override;

 private:
  URectCoords toDevice(const URectCoords& rect) const;
  UPointCoords toDevice(const UPointCoords& point) const;
  void prepare(UPathObject* path) const;
  template <class... Extra>
  void forwardRect(void (UDrawDevice::*operation)(const URectCoords&, Extra...), const URectCoords& rect,
                   Extra... extra) {
    if (device) (device->*operation)(toDevice(rect), extra...);
  }
  void forwardPolygon(void (UDrawDevice::*operation)(const UPolygon&), const UPolygon& polygon);
  void forwardPath(void (UDrawDevice::*operation)(UPathObject*), UPathObject* path);

  IDrawTarget& target;
  UDrawDevice* device = nullptr;
  UPointCoords origin;
  URectCoords visible;  // in device coordinates
  URectCoords savedClip;
  // Drawing state for a port without a device, so its getters still answer.
  UPen idlePen;
  UBrush idleBrush;
  UFont idleFont;
};
