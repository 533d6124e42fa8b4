// UPhysicalDrawDevice: every operation of UDrawDevice on a device context of the drawing layer.
// It keeps the drawing state (position, pen, brush, font, clip) as framework objects and turns it
// into platform objects only when a drawing call needs them and they differ from what the context
// has selected, so long runs of calls with one pen, brush and font create nothing. The kinds
// (UScreen, UOffscreen) say where the context comes from.
//
// Also here: the process-wide binding of the optional blending calls ("AlphaBlend",
// "TransparentBlt") and the software compositing used without them. User-interface thread only.
#pragma once

#include <cstdint>
#include <string>

#include "framework/ui/graphics/UDrawDevice.h"
#include "platform/ui/GdiConstants.h"

class IDrawTarget;
class UDIBitmap;

class UPhysicalDrawDevice : public UDrawDevice {
  CM_DECLARE_ABSTRACT_CLASS_NAME(UPhysicalDrawDevice, UDrawDevice)

 public:
  static constexpr int32_t kNoClip = 30000;
  // What is selected in the context; -1 (and empty, none) forces the next apply to set it.
  struct GdiStateCache {
    uint32_t backgroundColor = 0xFFFFFFFFu;
    uint32_t brushColor = 0xFFFFFFFFu;
    uint32_t penColor = 0xFFFFFFFFu;
    int32_t penWidth = -1;
    int16_t penStyle = -1;
    int16_t rasterOperation = -1;
    int32_t backgroundMode = -1;
    int16_t fontFamilyCode = -1;
    std::string faceName;
    int32_t fontSize = -1;
    int16_t fontStyle = -1;
    int16_t textAlignment = -1;
    uint32_t textColor = 0xFFFFFFFFu;
    plat::ui::Hbitmap patternBitmap;
    bool paletteSelected = false;
    URectCoords appliedClip{-299999, -299999, 299999, 299999};
  };

  ~UPhysicalDrawDevice() override;

  // --- UDrawDevice -----------------------------------------------------------------------------
  void lineTo(const UPointCoords& point) override;
  void moveTo(const UPointCoords& point) override { position = point; }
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
  // Stored with right >= left and bottom >= top; the context changes at the next applyClip.
  void setClipRect(const URectCoords& rect) override;
  void getClipRect(URectCoords& out) override { out = clip; }

  // --- Its own operations ----------------------------------------------------------------------
  // True when the applied clip is not empty, so that drawing can have an effect.
  virtual bool applyFont();
  virtual bool applyBrush();
  virtual bool applyPen();
  virtual bool applyEraseBrush();
  virtual bool applyBitmapMode(int16_t mode);
  virtual bool applyClip();
  // Default pen, brush and clip; the cache forgets what it knew. The context is not touched.
  virtual void resetState();
  virtual plat::ui::Hdc getHDC() const { return context; }
  virtual UPhysicalDrawDevice* getPhysicalDevice() { return this; }
  // Called by a draw port when it starts using the device and when it ends.
  virtual void beginDrawing() {}
  virtual void endDrawing() {}
  // Straight lines and frames are cut to this range.
  virtual int32_t minCoordinate() const;
  virtual int32_t maxCoordinate() const;

  // Selects back what the context had before and deletes what the device created.
  void releaseGdiObjects();
  // After the context was reset by someone else (a window's paint), the next apply reselects
  // the clip.
  void markClipStale() { cache.appliedClip = URectCoords{kNoClip, kNoClip, -kNoClip, -kNoClip}; }
  const GdiStateCache& getCache() const { return cache; }
  IDrawTarget* getOwner() const { return owner; }
  const UPointCoords& getPosition() const { return position; }

  // --- Process-wide ----------------------------------------------------------------------------
  // Radio buttons draw their ellipses' outlines with the current pen while this is on.
  static bool ellipseOutlineFromPen;
  // Binds (or unbinds) the optional blending calls; read by the start-up hooks and the bitmaps.
  static void bindBlendingFunctions();
  static void unbindBlendingFunctions();
  static bool hasAlphaBlend();
  static bool hasTransparentBlt();
  // The software blend of `bitmap`'s source part onto the device's destination rectangle at the
  // constant alpha (0-255); false for an empty destination.
  static bool drawBlendedSoftware(UPhysicalDrawDevice& device, UBitmap& bitmap, const URectCoords& source,
                                  const URectCoords& destination, int32_t alpha);
  static void releaseScratchBitmaps();

 protected:
  UPhysicalDrawDevice() = default;
  // A kind's clone copies the drawing state, not the created objects or what the cache knew.
  UPhysicalDrawDevice(const UPhysicalDrawDevice& other);

  plat::ui::Hdc context;
  IDrawTarget* owner = nullptr;

 private:
  template <class Handle>
  void selectCreated(Handle made, Handle& created, Handle& initial);
  void realizePalette();
  void setBackgroundMode(bool opaque);
  void lineDotted(UPointCoords from, UPointCoords to, uint32_t color);
  void lineSolid(UPointCoords from, UPointCoords to);
  void tilePattern(UBitmap& pattern, const URectCoords& rect);

  UPointCoords position;
  URectCoords clip{-kNoClip, -kNoClip, kNoClip, kNoClip};
  UBrush brush;
  UPen pen;
  UFont font;
  GdiStateCache cache;
  plat::ui::Hbrush initialBrush;
  plat::ui::Hpen initialPen;
  plat::ui::Hfont initialFont;
  plat::ui::Hbrush createdBrush;
  plat::ui::Hpen createdPen;
  plat::ui::Hfont createdFont;
};
