// CPaintContext: what one of the instrument's views draws and reads the mouse through, for one
// draw, one press (with the view's own tracking) or one wheel turn. It wraps a draw port of the
// view moved by minus the view's frame origin, so a view draws at its rectangle in its parent's
// coordinates and the pixels land at its own origin. COffscreenPaintContext draws into a bitmap
// of its own that it copies onto another context on request. User-interface thread only.
#pragma once

#include <cstdint>

#include "editor/views/CColorRGBA.h"
#include "framework/core/CmObject.h"
#include "framework/ui/graphics/URect.h"

class CFrame;
class UBitmap;
class UDrawDevice;
class UDrawPort;
class UView;

class CPaintContext : public CmObject {
 public:
  CM_CLASS_NAME_OPERATIONS(CPaintContext, CmObject)
  CmObject* clone() const override { return nullptr; }  // one per draw, never copied

  // The mouse state word of getMouseButtons.
  enum MouseState : int32_t {
    kLeftButton = 1,
    kMiddleButton = 2,
    kRightButton = 4,
    kShift = 8,
    kControl = 16,
    kAlt = 32,
    kMeta = 64,
  };
  // The pen styles of setPenStyle.
  enum PenStyle : int32_t { kPenSolid = 0, kPenDotted = 1 };
  // The font ids of the layer's table; kDefaultFont is every context's first.
  enum FontId : int32_t {
    kFontLarge = 0,
    kFont18 = 7,
    kFont14 = 8,
    kDefaultFont = 9,
    kFont11 = 10,
    kFont10 = 11,
    kFont9 = 12,
    kFontSymbol = 5,
  };
  // Font style bits.
  enum FontStyle : int32_t { kBold = 1, kItalic = 2, kUnderline = 4, kStrikeOut = 8 };

  // A port for the view, in the view's parent coordinates.
  explicit CPaintContext(UView* view);
  // Without a view and a port (the offscreen kind makes its own).
  CPaintContext();
  CPaintContext(const CPaintContext&) = delete;
  CPaintContext& operator=(const CPaintContext&) = delete;
  ~CPaintContext() override;

  UView* getView() const { return view; }
  // The port every operation draws through, in the view's local coordinates; null without one.
  UDrawDevice* getPort() const { return port; }
  // Where the view's local origin lies in the coordinates the context takes.
  const UPointCoords& getOrigin() const { return origin; }
  // The port when it draws on a device of its own, else the draw port's target; null without.
  UDrawDevice* getDevice() const;

  // --- Shapes (reversed corners are put in order first) ---
  void frameRect(const URectCoords& rect);
  void fillRect(const URectCoords& rect);
  void frameEllipse(const URectCoords& rect);
  void fillEllipse(const URectCoords& rect);
  void framePolygon(const UPointCoords* points, int32_t count);
  void fillPolygon(const UPointCoords* points, int32_t count);
  void moveTo(const UPointCoords& point);
  // From the current position, the end point not drawn.
  void lineTo(const UPointCoords& point);
  void plotPoint(const UPointCoords& point, const CColorRGBA& color);
  // The bitmap's source part stretched into the destination (mode 4 plain, as the framework's).
  void drawBitmap(UBitmap* bitmap, const URectCoords& source, const URectCoords& destination, int16_t mode = 4);
  // Always black: the views never read their own pixels back.
  CColorRGBA readPixel() const { return colorBlack; }

  // --- Pen, brush and text colours (read back opaque) ---
  void setPenColor(const CColorRGBA& color);
  void setBrushColor(const CColorRGBA& color);
  void setTextColor(const CColorRGBA& color);
  CColorRGBA getPenColor() const;
  CColorRGBA getBrushColor() const;
  CColorRGBA getTextColor() const;
  void setPenWidth(int32_t pixels);
  int32_t getPenWidth() const;
  // 1 dotted, anything else solid; reads 1 for any pen that is not solid.
  void setPenStyle(int32_t style);
  int32_t getPenStyle() const;
  // Stored in both pen and brush; read from the pen.
  void setMixMode(int32_t mode);
  int32_t getMixMode() const;

  // --- Fonts and text ---
  // A font of the table takes its face and, unless `size` is above 0, its height; another id
  // takes only a given size. The style bits replace the font's; its colour stays.
  void setFontById(int32_t id, int32_t size = 0, int32_t style = 0);
  bool setDefaultFont();
  int32_t getFontId() const { return fontId; }
  int32_t getTextWidth(const char* text) const;
  // Opaque text sits on the brush colour; the alignment is the framework's text-in-rectangle
  // code, passed through.
  void drawText(const char* text, const URectCoords& rect, bool opaque = false, int32_t alignment = 0);

  // --- Clip, mouse, time ---
  // The device's clip becomes what the port may draw on.
  void resetClip();
  // The mouse state word: buttons (swapped buttons honoured) and modifier keys.
  int32_t getMouseButtons() const;
  // In the view's parent coordinates; without a view on the screen.
  void getMousePosition(UPointCoords& out) const;
  bool waitForDoubleClick();
  bool waitForDragStart();
  // Milliseconds of the layer's tick count.
  static uint32_t getTicks();
  // Runs the messages that wait, so the window repaints while a view tracks the mouse.
  static void processEvents();

 protected:
  // The offscreen kind's port on its bitmap.
  void adoptPort(UDrawDevice* device);
  void releasePort();

  URectCoords toPort(const URectCoords& rect) const;
  UPointCoords toPort(const UPointCoords& point) const;

  UDrawDevice* port = nullptr;
  UView* view = nullptr;
  UPointCoords origin;
  int32_t fontId = kDefaultFont;

 private:
  UDrawPort* drawPort() const;
};

// The same conversion as CPaintContext::getMousePosition.
void getMousePosition(const CPaintContext& context, UPointCoords& out);

class COffscreenPaintContext : public CPaintContext {
 public:
  CM_CLASS_NAME_OPERATIONS(COffscreenPaintContext, CPaintContext)

  // A bitmap of that size filled with the background; the frame is not used.
  COffscreenPaintContext(CFrame* frame, int32_t width, int32_t height, const CColorRGBA& background);
  ~COffscreenPaintContext() override;

  UBitmap* getBitmap() const { return bitmap; }
  // The bitmap's part at the source offset onto the destination's rectangle, plainly; drawing
  // here goes on afterwards.
  void copyFrom(CPaintContext& destination, const URectCoords& destinationRect, const UPointCoords& sourceOffset);

 private:
  UBitmap* bitmap = nullptr;
};
