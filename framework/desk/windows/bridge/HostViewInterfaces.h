// The interfaces through which code outside the framework draws a view of a framework window:
// the view's own faces (IHostView, IHostViewCoordinates, IHostViewScheme), the drawing interface
// handed to the hosted object for one pass (IHostDraw), polygons (IHostPolygon), and the hosted
// object's own IHostDrawnView. Colours cross as 0x00RRGGBB; points and rectangles as the
// framework's coordinate records. Slot order is the protocol.
#pragma once

#include <cstdint>

#include "framework/ui/graphics/URect.h"
#include "framework/desk/windows/bridge/PluginViewInterfaces.h"

inline constexpr GUID IID_IHostViewFace = guidFromWords(0xFE89F65F, 0xC2784099, 0xAD9C9424, 0xA61BC938);
inline constexpr GUID IID_IHostViewCoordinates = guidFromWords(0xD47F0778, 0x0AAA4C74, 0x897CA808, 0xAC43B590);
inline constexpr GUID IID_IHostViewScheme = guidFromWords(0xA142ACAC, 0xFCE644C3, 0x9771DD29, 0x5901F67F);
inline constexpr GUID IID_IHostDraw = guidFromWords(0x16F6C1B5, 0x6D8948E9, 0xAAF45D33, 0xB5EE82F2);
inline constexpr GUID IID_IHostPolygonFace = guidFromWords(0x5C208435, 0xB7864DC6, 0xBD23ED67, 0x324F04E1);

struct IHostViewScheme;

struct IHostView : public IUnknown {
  virtual HRESULT setHost(IUnknown* object) = 0;
  virtual HRESULT invalidate(const URectCoords* rect) = 0;  // null: the whole view
  virtual HRESULT redraw(const URectCoords* rect) = 0;      // null: the whole view
  virtual HRESULT getMouseButtons(int32_t* buttons) = 0;
  virtual HRESULT getMousePosition(int32_t* x, int32_t* y) = 0;
  // The view's scheme face, no reference added; also the answer.
  virtual IHostViewScheme* getSchemeInterface(IHostViewScheme** scheme) = 0;

 protected:
  ~IHostView() = default;
};

struct IHostViewCoordinates : public IUnknown {
  virtual HRESULT localToWindow(UPointCoords* point) = 0;
  virtual HRESULT localToScreen(UPointCoords* point) = 0;

 protected:
  ~IHostViewCoordinates() = default;
};

struct IHostViewScheme : public IUnknown {
  virtual HRESULT getNamedColor(const char* name, int32_t* color) = 0;
  virtual HRESULT getMetric(const char* name, int32_t* value) = 0;
  // The font object stays the scheme's.
  virtual HRESULT getFont(const char* name, IUnknown** font) = 0;

 protected:
  ~IHostViewScheme() = default;
};

struct IHostPolygon : public IUnknown {
  virtual HRESULT addPoint(const UPointCoords* point) = 0;
  virtual HRESULT clear() = 0;

 protected:
  ~IHostPolygon() = default;
};

// Objects (fonts, bitmaps, polygons) are the framework's, passed as their COM-style pointers.
struct IHostDraw : public IUnknown {
  virtual HRESULT setPen(int32_t color, int32_t width, float scale) = 0;
  virtual HRESULT setBrush(int32_t color, float alpha) = 0;
  virtual HRESULT setFont(const char* face, int32_t size, int32_t style, float scale) = 0;
  virtual HRESULT setFontObject(IUnknown* font) = 0;
  virtual HRESULT setFontColor(int32_t color) = 0;
  virtual HRESULT drawLine(const UPointCoords* from, const UPointCoords* to) = 0;
  // Modes: 0 frame, 1 fill, 2 fill and frame; another draws nothing and answers mode - 2.
  virtual HRESULT drawRect(const URectCoords* rect, int32_t mode) = 0;
  virtual HRESULT drawEllipse(const URectCoords* rect, int32_t mode) = 0;
  virtual HRESULT drawPolygon(IUnknown* polygon, int32_t mode) = 0;
  virtual HRESULT drawPolyline(IUnknown* polygon) = 0;
  virtual HRESULT drawText(const char* text, const URectCoords* rect, int32_t alignment, int32_t margin) = 0;
  // Also the answer.
  virtual int32_t getTextWidth(const char* text, int32_t* width) = 0;
  virtual HRESULT drawBitmap(IUnknown* bitmap, const URectCoords* source, const URectCoords* destination) = 0;
  virtual HRESULT drawBitmapAt(IUnknown* bitmap, const UPointCoords* point) = 0;
  virtual HRESULT setClipRect(const URectCoords* rect) = 0;
  virtual HRESULT getClipRect(URectCoords* rect) = 0;
  virtual HRESULT scrollRect(const URectCoords* rect, const UPointCoords* delta) = 0;
  virtual HRESULT drawBitmapBlended(IUnknown* bitmap, const URectCoords* source, const URectCoords* destination,
                                    int32_t alpha) = 0;

 protected:
  ~IHostDraw() = default;
};

// What the hosted object is used through; no id is asked for it.
struct IHostDrawnView : public IUnknown {
  virtual HRESULT draw(IHostDraw* draw, const URectCoords* update) = 0;
  virtual HRESULT onMouseDown(int32_t x, int32_t y, int32_t modifiers) = 0;

 protected:
  ~IHostDrawnView() = default;
};
