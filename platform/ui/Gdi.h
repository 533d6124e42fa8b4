// The drawing calls, in the shape of the GDI calls the drawing code makes: pens, brushes, fonts,
// bitmaps and DIB sections, regions and palettes; memory, window and display contexts with their
// state; lines, shapes, fills, paths, block transfers, blending, scrolling and text.
//
// Thread: the window layer's thread only (as every call of Window.h but postMessage); each call
// fails (null, 0, false) elsewhere or before `init`. Coordinates are the context's: client
// coordinates for window contexts, bitmap coordinates for memory contexts, the screen for the
// display context.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/ui/GdiConstants.h"
#include "platform/ui/ImageCodec.h"
#include "platform/ui/WinConstants.h"

namespace plat::ui {

// ---- Objects ---------------------------------------------------------------------------
// Pens narrower than 2 are cosmetic (PS_DOT sets every other pixel); wider ones are geometric with
// round ends unless extCreatePen asks for PS_ENDCAP_FLAT or PS_ENDCAP_SQUARE.
Hpen createPen(uint32_t style, int32_t width, ColorRef color);
Hpen extCreatePen(uint32_t style, int32_t width, const LogBrush& brush);
Hbrush createSolidBrush(ColorRef color);
Hbrush createBrushIndirect(const LogBrush& brush);
Hbrush createPatternBrush(Hbitmap bitmap);  // keeps a copy of the bitmap's pixels
Hfont createFontIndirect(const LogFont& font);
// Monochrome at 1 bit; `bits` rows are word-aligned, top-down.
Hbitmap createBitmap(int32_t width, int32_t height, uint32_t planes, uint32_t bitsPerPixel, const void* bits);
// The format of the bitmap selected in a memory context (monochrome for a new one), else 32 bits
// reporting depth 24.
Hbitmap createCompatibleBitmap(Hdc hdc, int32_t width, int32_t height);
// 1, 4, 8, 16 (5-5-5), 24 or 32 bits; a positive height is bottom-up. `bits` gets the pixel memory.
Hbitmap createDIBSection(Hdc hdc, const BitmapInfo* info, uint32_t usage, void** bits);
Hrgn createRectRgn(int32_t left, int32_t top, int32_t right, int32_t bottom);
Hrgn createRectRgnIndirect(const Rect& r);
Hrgn createEllipticRgn(int32_t left, int32_t top, int32_t right, int32_t bottom);
Hrgn createRoundRectRgn(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t w, int32_t h);
Hrgn createPolygonRgn(const Point* points, int32_t count, int32_t fillMode);

struct LogPalette {
  uint16_t palVersion = 0x300;
  uint16_t palNumEntries = 0;
  PaletteEntry palPalEntry[1];
};
Hpalette createPalette(const LogPalette* palette);
uint32_t getPaletteEntries(Hpalette palette, uint32_t start, uint32_t count, PaletteEntry* out);
uint32_t setPaletteEntries(Hpalette palette, uint32_t start, uint32_t count, const PaletteEntry* entries);
uint32_t getNearestPaletteIndex(Hpalette palette, ColorRef color);
// The display's own palette on a palette device: the 20 fixed system colours at 0-9 and
// 246-255, black between. 0 entries on a true-colour display or for another context.
uint32_t getSystemPaletteEntries(Hdc hdc, uint32_t start, uint32_t count, PaletteEntry* out);

Hpen getStockPen(int32_t index);        // WHITE_PEN, BLACK_PEN, NULL_PEN
Hbrush getStockBrush(int32_t index);    // WHITE_BRUSH ... NULL_BRUSH
Hfont getStockFont(int32_t index);      // SYSTEM_FONT, DEFAULT_GUI_FONT, ANSI_VAR_FONT ...
Hpalette getStockPalette();             // DEFAULT_PALETTE

// An object still selected somewhere is freed when it is deselected; stock objects stay.
bool deleteObject(Hpen h);
bool deleteObject(Hbrush h);
bool deleteObject(Hfont h);
bool deleteObject(Hbitmap h);
bool deleteObject(Hrgn h);
bool deleteObject(Hpalette h);
bool getObject(Hbitmap h, Bitmap& out);
bool getObject(Hfont h, LogFont& out);
bool getObject(Hbrush h, LogBrush& out);
// The bitmap's colour table (below 16 bits), 0x00RRGGBB.
uint32_t getDIBColorTable(Hdc memoryDc, uint32_t start, uint32_t count, RgbQuad* out);
uint32_t setDIBColorTable(Hdc memoryDc, uint32_t start, uint32_t count, const RgbQuad* colours);

// ---- Contexts ----------------------------------------------------------------------------
// A memory context holds a 1 × 1 monochrome bitmap until one is selected.
Hdc createCompatibleDC(Hdc hdc);
// The display: drawing reaches every visible window of ours where it shows, by z-order.
Hdc createDisplayDC();
bool deleteDC(Hdc hdc);
Hpen selectObject(Hdc hdc, Hpen pen);
Hbrush selectObject(Hdc hdc, Hbrush brush);
Hfont selectObject(Hdc hdc, Hfont font);
Hbitmap selectObject(Hdc hdc, Hbitmap bitmap);  // memory contexts only
int32_t selectObject(Hdc hdc, Hrgn region);     // as selectClipRgn
Hpalette selectPalette(Hdc hdc, Hpalette palette, bool forceBackground);
uint32_t realizePalette(Hdc hdc);  // colours mapped into a palette device: none on true colour
Hpen getCurrentPen(Hdc hdc);
Hbrush getCurrentBrush(Hdc hdc);
Hfont getCurrentFont(Hdc hdc);
Hbitmap getCurrentBitmap(Hdc hdc);
int32_t getDeviceCaps(Hdc hdc, int32_t index);
// Contexts map one logical unit to one pixel (MM_TEXT); other modes are refused.
int32_t setMapMode(Hdc hdc, int32_t mode);
int32_t getMapMode(Hdc hdc);
bool dpToLP(Hdc hdc, Point* points, int32_t count);
bool lpToDP(Hdc hdc, Point* points, int32_t count);
int32_t saveDC(Hdc hdc);                    // the new depth, 0 on failure
bool restoreDC(Hdc hdc, int32_t saved);     // a depth, or -1 for the last one

ColorRef setTextColor(Hdc hdc, ColorRef color);
ColorRef getTextColor(Hdc hdc);
ColorRef setBkColor(Hdc hdc, ColorRef color);
ColorRef getBkColor(Hdc hdc);
int32_t setBkMode(Hdc hdc, int32_t mode);
int32_t getBkMode(Hdc hdc);
int32_t setROP2(Hdc hdc, int32_t mode);
int32_t getROP2(Hdc hdc);
uint32_t setTextAlign(Hdc hdc, uint32_t align);
uint32_t getTextAlign(Hdc hdc);
int32_t setPolyFillMode(Hdc hdc, int32_t mode);
int32_t setStretchBltMode(Hdc hdc, int32_t mode);
int32_t getStretchBltMode(Hdc hdc);
int32_t setArcDirection(Hdc hdc, int32_t direction);
bool setBrushOrgEx(Hdc hdc, int32_t x, int32_t y, Point* previous);

// ---- Clipping (regions are copied in; the context keeps its own) ------------------------------
int32_t selectClipRgn(Hdc hdc, Hrgn region);  // null removes the clip region
int32_t extSelectClipRgn(Hdc hdc, Hrgn region, int32_t mode);
int32_t intersectClipRect(Hdc hdc, int32_t left, int32_t top, int32_t right, int32_t bottom);
int32_t excludeClipRect(Hdc hdc, int32_t left, int32_t top, int32_t right, int32_t bottom);
int32_t getClipBox(Hdc hdc, Rect& out);
int32_t getClipRgn(Hdc hdc, Hrgn into);  // 1 with a clip region (copied into `into`), 0 without

// ---- Regions ------------------------------------------------------------------------------
int32_t combineRgn(Hrgn destination, Hrgn a, Hrgn b, int32_t mode);  // the result's complexity
int32_t offsetRgn(Hrgn region, int32_t dx, int32_t dy);
bool setRectRgn(Hrgn region, int32_t left, int32_t top, int32_t right, int32_t bottom);
bool equalRgn(Hrgn a, Hrgn b);
bool ptInRegion(Hrgn region, int32_t x, int32_t y);
bool rectInRegion(Hrgn region, const Rect& r);
int32_t getRgnBox(Hrgn region, Rect& out);
std::vector<Rect> regionRects(Hrgn region);  // top to bottom, left to right
bool fillRgn(Hdc hdc, Hrgn region, Hbrush brush);
bool invertRgn(Hdc hdc, Hrgn region);
bool invalidateRgn(Hwnd hwnd, Hrgn region, bool erase);
// The bitmap's rectangle without exactly the pixels whose colour is `color`; null for no bitmap.
Hrgn createRegionWithoutColor(Hbitmap bitmap, ColorRef color);

// ---- Window shapes and transparency ---------------------------------------------------------
// The window takes the region (window coordinates) and frees the handle; null removes the shape.
// Outside its shape a window neither shows nor takes the mouse.
bool setWindowRgn(Hwnd hwnd, Hrgn region, bool redraw);
int32_t getWindowRgn(Hwnd hwnd, Hrgn into);  // the complexity, ERROR_REGION without a shape
// WS_EX_LAYERED windows: a colour that shows what lies below, and a constant opacity.
bool setLayeredWindowAttributes(Hwnd hwnd, ColorRef key, uint8_t alpha, uint32_t flags);
bool getLayeredWindowAttributes(Hwnd hwnd, ColorRef* key, uint8_t* alpha, uint32_t* flags);
bool layeredAvailable();  // whether the display shows opacity (a compositor runs)

// ---- Lines and shapes ----------------------------------------------------------------------
// Lines set their first pixel and leave out their last; shapes are outlined with the pen and
// filled with the brush; polygons fill by the context's fill mode (alternate by default).
bool moveToEx(Hdc hdc, int32_t x, int32_t y, Point* previous);
bool lineTo(Hdc hdc, int32_t x, int32_t y);
bool polyline(Hdc hdc, const Point* points, int32_t count);
bool polyPolyline(Hdc hdc, const Point* points, const uint32_t* counts, uint32_t lines);
bool polyBezier(Hdc hdc, const Point* points, uint32_t count);
bool polyBezierTo(Hdc hdc, const Point* points, uint32_t count);
bool polygon(Hdc hdc, const Point* points, int32_t count);
bool polyPolygon(Hdc hdc, const Point* points, const int32_t* counts, int32_t polygons);
bool rectangle(Hdc hdc, int32_t left, int32_t top, int32_t right, int32_t bottom);
bool roundRect(Hdc hdc, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t w, int32_t h);
bool ellipse(Hdc hdc, int32_t left, int32_t top, int32_t right, int32_t bottom);
bool arc(Hdc hdc, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t xStart, int32_t yStart,
         int32_t xEnd, int32_t yEnd);
bool fillRect(Hdc hdc, const Rect& rect, Hbrush brush);
// A two-pixel 3-D edge inside the rectangle in the system's 3-D colours; the rectangle shrinks by
// the edge's width on the sides drawn.
bool drawEdge(Hdc hdc, Rect& rect, uint32_t edge, uint32_t sides);
bool frameRect(Hdc hdc, const Rect& rect, Hbrush brush);
bool invertRect(Hdc hdc, const Rect& rect);
bool patBlt(Hdc hdc, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t rop);
ColorRef setPixel(Hdc hdc, int32_t x, int32_t y, ColorRef color);
ColorRef getPixel(Hdc hdc, int32_t x, int32_t y);  // CLR_INVALID outside the clip

// ---- Paths ----------------------------------------------------------------------------------
bool beginPath(Hdc hdc);
bool endPath(Hdc hdc);
bool abortPath(Hdc hdc);
bool closeFigure(Hdc hdc);
bool strokePath(Hdc hdc);
bool fillPath(Hdc hdc);
bool strokeAndFillPath(Hdc hdc);
Hrgn pathToRegion(Hdc hdc);
bool selectClipPath(Hdc hdc, int32_t mode);

// ---- Block transfers -----------------------------------------------------------------------------
// Source rectangles are clipped to the source surface: destination pixels whose source lies
// outside stay as they were. To monochrome, the source's background colour gives 1; from
// monochrome, 0 gives the destination's text colour and 1 its background colour.
bool bitBlt(Hdc dst, int32_t x, int32_t y, int32_t width, int32_t height, Hdc src, int32_t sx, int32_t sy, uint32_t rop);
// Nearest pixel (exact for whole-number scales), or pixman's separable filter in HALFTONE mode.
bool stretchBlt(Hdc dst, int32_t x, int32_t y, int32_t width, int32_t height, Hdc src, int32_t sx, int32_t sy,
                int32_t sw, int32_t sh, uint32_t rop);
bool transparentBlt(Hdc dst, int32_t x, int32_t y, int32_t width, int32_t height, Hdc src, int32_t sx, int32_t sy,
                    int32_t sw, int32_t sh, ColorRef key);
// Premultiplied sources; per-pixel alpha from 32-bit bitmaps with AC_SRC_ALPHA.
bool alphaBlend(Hdc dst, int32_t x, int32_t y, int32_t width, int32_t height, Hdc src, int32_t sx, int32_t sy,
                int32_t sw, int32_t sh, BlendFunction blend);
// Whether alphaBlend and transparentBlt are there (a switch of the headless back end turns them off).
bool alphaBlendAvailable();
bool transparentBltAvailable();
// Moves the pixels of `scroll` ∩ `clip` by (dx, dy); the part left uncovered goes to `update`
// and `updateRect` (either may be null).
bool scrollDC(Hdc hdc, int32_t dx, int32_t dy, const Rect* scroll, const Rect* clip, Hrgn update, Rect* updateRect);
// An image at its natural size, blended over the context (source over).
bool drawImage(Hdc hdc, const Image& image, int32_t x, int32_t y);
// A bitmap's pixels as an image for encoding. The alpha of a 32-bit DIB section is taken only when
// asked (`withAlpha`), as its pixels are premultiplied; drawing calls leave alpha 0, so by default
// every pixel is opaque.
bool imageFromBitmap(Hbitmap bitmap, Image& out, bool withAlpha);

// ---- Text ------------------------------------------------------------------------------------------
// Narrow text is UTF-8 (bytes that are not become Windows-1252); no kerning.
bool textOut(Hdc hdc, int32_t x, int32_t y, std::string_view text);
bool extTextOut(Hdc hdc, int32_t x, int32_t y, uint32_t options, const Rect* rect, std::string_view text);
bool getTextExtentPoint32(Hdc hdc, std::string_view text, Size& out);
bool getTextMetrics(Hdc hdc, TextMetric& out);
std::string getTextFace(Hdc hdc);
// Each face once; the callback answers 0 to stop. Answers the last callback result.
using FontFamilyProc = std::function<int32_t(const LogFont&, const TextMetric&, uint32_t type)>;
int32_t enumFontFamilies(Hdc hdc, const FontFamilyProc& proc);
// Fonts for this process only (FR_PRIVATE); answers the number of fonts added.
int32_t addFontResourceEx(const std::string& path, uint32_t flags);
bool removeFontResourceEx(const std::string& path, uint32_t flags);

}  // namespace plat::ui
