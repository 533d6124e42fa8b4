// UDrawPort: the device one view draws through for one piece of drawing, usually on the stack.
// Every operation is moved (and scaled) from the view's coordinates onto the target device: the
// view's own offscreen, its window's screen or a device the caller gives. The port clips to what
// the view's ancestors leave visible and restores the device's clip when it ends; a port on an
// offscreen that holds the shared bitmap copies its pixels to the parent's device at the end. A
// view without a device gives a port that draws nothing. User-interface thread only.
#pragma once

#include <cstdint>

#include "framework/ui/graphics/IDrawTarget.h"
#include "framework/ui/graphics/UDrawDevice.h"
#include "framework/ui/graphics/UTransform2D.h"

class UOffscreen;
class UPhysicalDrawDevice;

class UDrawPort : public UDrawDevice {
 public:
  CM_CLASS_NAME_OPERATIONS(UDrawPort, UDrawDevice)
  CmObject* clone() const override { return new UDrawPort(*this); }

  // The usual way to draw: on the view's device at its window offset, in local coordinates, or
  // frame-relative ones for borders and backgrounds.
  explicit UDrawPort(IDrawTarget& view, bool frameRelative = false);
  // On a fresh offscreen for the view (the port takes over the caller's reference). Without the
  // shared bitmap it draws on the view's device, clipped to the offscreen's area. `copyClip`
  // (window coordinates, not kept past the port) limits the final copy; mode 2 not-xors it.
  UDrawPort(IDrawTarget& view, UOffscreen* offscreen, const URectCoords* copyClip, int16_t copyMode);
  // On the whole display, in the view's bounds coordinates (feedback over every window).
  static UDrawPort* constructOnDisplay(IDrawTarget& view);
  // Takes its own reference on the device.
  UDrawPort(const UDrawPort& other);
  UDrawPort& operator=(const UDrawPort&) = delete;
  ~UDrawPort() override;

  bool isValid() const { return device != nullptr; }
  IDrawTarget& getView() const { return view; }
  UDrawDevice* getDevice() const { return device; }
  bool drawsToOffscreen() const { return toOffscreen; }
  // Where the port's (0, 0) lies on the device.
  UPointCoords getOrigin() const { return UPointCoords{transform.getOffsetX(), transform.getOffsetY()}; }

  // --- The port's own operations ---------------------------------------------------------------
  // Once: the view's content coordinates (the bounds' origin at the view's top-left).
  void attach();
  void detach();
  UTransform2D& getTransform() { return transform; }
  void scaleBy(const UPointCoords& factors);
  void getScale(UPointCoords& out) const;
  bool applyFont();
  bool applyBrush();

  // --- UDrawDevice -----------------------------------------------------------------------------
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
  // The size is multiplied by the vertical scale when that is not 1.
  void setFont(const UFont& font) override;
  UFont& getFont() override;
  void drawString(const char* text, const UPointCoords& point) override;
  void drawTextInRect(const char* text, const URectCoords& rect, int32_t flags, int32_t margin) override;
  void drawChar(char character, const UPointCoords& point) override;
  int32_t getTextWidth(const char* text) override;
  void getTextExtent(const char* text, URectCoords& out) override;
  FontMetrics& getFontMetrics(FontMetrics& out) override;
  void drawBitmap(UBitmap* bitmap, const URectCoords& source, const URectCoords& destination, int16_t mode) override;
  void drawBitmapAt(UBitmap* bitmap, const UPointCoords& point, int16_t mode) override;
  void scrollRect(const URectCoords& rect, const UPointCoords& delta) override;
  void drawBitmapBlended(UBitmap* bitmap, const URectCoords& source, const URectCoords& destination, int32_t alpha,
                         int32_t mode) override;
  void strokePath(UPathObject* path, bool build) override;
  void fillPath(UPathObject* path, bool build) override;
  void reservedPathOperation(UPathObject* path) override;
  void clipToPath(UPathObject* path) override;
  // Cut to the visible part first.
  void setClipRect(const URectCoords& rect) override;
  void getClipRect(URectCoords& out) override;

 private:
  // On a device the caller made, in the view's bounds coordinates.
  UDrawPort(IDrawTarget& view, UDrawDevice* adopted);
  URectCoords toDevice(const URectCoords& rect) const;
  UPointCoords toDevice(const UPointCoords& point) const;
  UPhysicalDrawDevice* physical() const;
  // visibleRect := `shown` cut to the saved clip moved back into port coordinates; then set.
  void clipToVisible(const URectCoords& shown);
  void forwardPolygon(void (UDrawDevice::*operation)(const UPolygon&), const UPolygon& polygon);
  void finishOffscreen();

  IDrawTarget& view;
  bool attached = false;
  bool toOffscreen = false;
  URectCoords savedClip;
  URectCoords visibleRect;
  UTransform2D transform;
  UDrawDevice* device = nullptr;
  bool hasCopyClip = false;
  URectCoords copyClip;
  int16_t copyMode = 0;
  // Drawing state for a port without a device, so its getters still answer.
  UPen idlePen;
  UBrush idleBrush;
  UFont idleFont;
};
