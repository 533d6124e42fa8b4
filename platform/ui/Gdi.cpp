// GDI objects and contexts: creation, selection, deletion, context state, clipping, regions,
// palettes, and the targets a context draws into.
#include "platform/ui/Gdi.h"

#include <algorithm>
#include <cstring>

#include "platform/ui/WindowCore.h"

namespace plat::ui {

// ---- GdiState ------------------------------------------------------------------------------

GdiState::GdiState(std::vector<std::string> fontFolders) : folders(std::move(fontFolders)) {
  // The order is the stock index order, white at 0 down to black at 4 and the null brush at 5,
  // because stockBrush uses the index directly. The final true marks an object as stock, which
  // remove() leaves in place.
  const ColorRef greys[5] = {rgb(255, 255, 255), rgb(192, 192, 192), rgb(128, 128, 128), rgb(64, 64, 64), rgb(0, 0, 0)};
  for (ColorRef c : greys) brushes.push_back(add<BrushObject, Hbrush>(BrushObject{BS_SOLID, c, nullptr}, true));
  brushes.push_back(add<BrushObject, Hbrush>(BrushObject{BS_NULL, 0, nullptr}, true));
  // White, black, null: stockPen subtracts WHITE_PEN from the index to reach these, so the order
  // must hold.
  pens.push_back(add<PenObject, Hpen>(PenObject{PS_SOLID, 1, rgb(255, 255, 255)}, true));
  pens.push_back(add<PenObject, Hpen>(PenObject{PS_SOLID, 1, rgb(0, 0, 0)}, true));
  pens.push_back(add<PenObject, Hpen>(PenObject{PS_NULL, 1, 0}, true));
  auto font = [&](const char* face, int32_t height, int32_t weight, uint8_t pitch) {
    LogFont lf;
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfPitchAndFamily = pitch;
    std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return add<FontObject, Hfont>(FontObject{lf}, true);
  };
  // Indexes 10-17 of the stock table.
  stockFonts = {font("Courier New", 12, FW_NORMAL, FIXED_PITCH | FF_MODERN),  // OEM_FIXED_FONT
                font("Courier New", 12, FW_NORMAL, FIXED_PITCH | FF_MODERN),  // ANSI_FIXED_FONT
                font("MS Sans Serif", 13, FW_NORMAL, VARIABLE_PITCH | FF_SWISS),
                font("System", 16, FW_BOLD, VARIABLE_PITCH | FF_SWISS),
                font("System", 16, FW_BOLD, VARIABLE_PITCH | FF_SWISS),
                Hfont(),
                font("Courier New", 16, FW_NORMAL, FIXED_PITCH | FF_MODERN),
                font("MS Shell Dlg", -11, FW_NORMAL, VARIABLE_PITCH | FF_SWISS)};
  // The 20 static colours of a palette device.
  const uint8_t statics[20][3] = {{0, 0, 0}, {128, 0, 0}, {0, 128, 0}, {128, 128, 0}, {0, 0, 128}, {128, 0, 128},
                                  {0, 128, 128}, {192, 192, 192}, {192, 220, 192}, {166, 202, 240}, {255, 251, 240},
                                  {160, 160, 164}, {128, 128, 128}, {255, 0, 0}, {0, 255, 0}, {255, 255, 0},
                                  {0, 0, 255}, {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
  PaletteObject palette;
  for (const auto& c : statics) palette.entries.push_back(PaletteEntry{c[0], c[1], c[2], 0});
  defaultPalette = add<PaletteObject, Hpalette>(std::move(palette), true);
  // A one-pixel monochrome bitmap that createCompatibleDC selects into a new memory context, so
  // the context has a bitmap from the start.
  defaultBitmap = add<BitmapObject, Hbitmap>(BitmapObject{Surface::make(1, 1, 1, false, {}, 1, true), false}, true);
}

GdiState::~GdiState() = default;

// Deletes at once only when nothing has the object selected. A selected object is marked instead,
// and deselected() removes it when the last selection goes. Stock objects report success and stay,
// so callers may delete them without harm to other users.
bool GdiState::remove(uint64_t raw) {
  GdiObject* o = record(raw);
  if (!o) return false;
  if (o->stock) return true;
  if (o->selections > 0) {
    o->deletePending = true;
    return true;
  }
  return objects.remove(Hgdi::fromRaw(raw));
}

// Counts one holder of the object. Live context states and the copies made by saveDC both count,
// and each call must be matched by one deselected().
void GdiState::selected(uint64_t raw) {
  if (GdiObject* o = record(raw)) ++o->selections;
}

void GdiState::deselected(uint64_t raw) {
  GdiObject* o = record(raw);
  if (!o) return;
  if (o->selections > 0) --o->selections;
  // The delayed half of remove(): the handle works until the last holder lets go, then the object
  // is destroyed here.
  if (o->selections == 0 && o->deletePending) objects.remove(Hgdi::fromRaw(raw));
}

Hpen GdiState::stockPen(int32_t index) {
  return index >= WHITE_PEN && index <= NULL_PEN ? pens[size_t(index - WHITE_PEN)] : Hpen();
}

Hbrush GdiState::stockBrush(int32_t index) {
  return index >= WHITE_BRUSH && index <= NULL_BRUSH ? brushes[size_t(index)] : Hbrush();
}

Hfont GdiState::stockFont(int32_t index) {
  // Position 5 of the table holds an empty handle, because stock index 15 is the palette and not a
  // font. The gap keeps the later ones aligned: index 17 lands on position 7.
  return index >= OEM_FIXED_FONT && index <= DEFAULT_GUI_FONT ? stockFonts[size_t(index - OEM_FIXED_FONT)] : Hfont();
}

gfx::FontSystem& GdiState::fonts() {
  // Created on the first request for a font, so a program that draws no text does not pay for
  // loading them.
  if (!fontSystem) fontSystem = gfx::FontSystem::create(folders);
  return *fontSystem;
}

GdiState& WindowCore::gdi() {
  // The GDI state is built on first use. Code that must not create it, such as
  // releaseWindowContext, tests gdiState itself instead of calling this.
  if (!gdiState) gdiState = std::make_unique<GdiState>(back->fontFolders());
  return *gdiState;
}

// ---- helpers --------------------------------------------------------------------------------

namespace {

GdiState* state() {
  WindowCore* core = ownerCore();
  return core ? &core->gdi() : nullptr;
}

template <typename T, typename H>
T* object(H h) {
  GdiState* s = state();
  return s ? s->find<T>(h) : nullptr;
}

DeviceContext* context(Hdc hdc, WindowCore** coreOut = nullptr) {
  WindowCore* core = ownerCore();
  // The core is handed out even when the context is not found. Callers test the context first: if
  // it exists, the core does too.
  if (coreOut) *coreOut = core;
  return core ? core->contexts.find(hdc) : nullptr;
}

// Selects the starting objects and counts them. The bitmap is not set here, since only memory
// contexts have one; createCompatibleDC adds it.
void initState(GdiState& g, DcState& s) {
  s.pen = g.stockPen(BLACK_PEN);
  s.brush = g.stockBrush(WHITE_BRUSH);
  s.font = g.stockFont(SYSTEM_FONT);
  s.palette = g.stockPalette();
  g.selected(s.pen.raw());
  g.selected(s.brush.raw());
  g.selected(s.font.raw());
  g.selected(s.palette.raw());
}

void releaseState(GdiState& g, DcState& s) {
  // Drops the counts but leaves the handles in the state, so the caller must discard or overwrite
  // the state afterwards. Releasing it twice would take away counts that belong to others.
  for (uint64_t raw : {s.pen.raw(), s.brush.raw(), s.font.raw(), s.bitmap.raw(), s.palette.raw()}) {
    if (raw) g.deselected(raw);
  }
}

void retainState(GdiState& g, const DcState& s) {
  for (uint64_t raw : {s.pen.raw(), s.brush.raw(), s.font.raw(), s.bitmap.raw(), s.palette.raw()}) {
    if (raw) g.selected(raw);
  }
}

template <typename H>
H swapSelection(Hdc hdc, H next, H DcState::*slot) {
  // Checks that the new handle exists but not that it has the right kind; the selectObject
  // overloads do that before they call.
  WindowCore* core = nullptr;
  DeviceContext* dc = context(hdc, &core);
  if (!dc || !core->gdi().record(next.raw())) return H();
  GdiState& g = core->gdi();
  const H previous = dc->state.*slot;
  // The new object is counted before the old one is released. If both are the same object with a
  // delete pending, its count goes 1, 2, 1; the other way round it would reach 0 and the object
  // would be destroyed while being selected.
  g.selected(next.raw());
  dc->state.*slot = next;
  if (previous) g.deselected(previous.raw());
  return previous;
}

// Without a clip region the answer is a simple region, the same value that extSelectClipRgn
// returns when it removes one.
int32_t clipResult(const DeviceContext& dc) { return dc.state.hasClip ? dc.state.clip.complexity() : SIMPLEREGION; }

// The context's own area in its coordinates: the window's paint area, the bitmap, the screen.
Region areaOf(WindowCore& core, DeviceContext& dc) {
  switch (dc.kind) {
    case DcKind::Memory: {
      const BitmapObject* b = core.gdi().find<BitmapObject>(dc.state.bitmap);
      return b ? Region(Rect{0, 0, b->surface.width(), b->surface.height()}) : Region();
    }
    case DcKind::Window: {
      const WindowRecord* w = core.find(dc.window);
      if (!w) return Region();
      // dc.clip is the part the window core allows this context to paint. It is cut again by the
      // window's present size, or its client area, which may have changed since the context was
      // handed out.
      Region r = dc.clip;
      r.intersect(dc.wholeWindow ? w->windowArea() : w->clientRect());
      return r;
    }
    case DcKind::Display: {
      Region r;
      // The screen is the union of the monitors, so gaps between monitors of different sizes are
      // not part of the area.
      for (const MonitorInfo& m : core.back->monitors()) r.add(m.rcMonitor);
      return r;
    }
  }
  return Region();
}

}  // namespace

Region effectiveClip(WindowCore& core, DeviceContext& dc) {
  Region r = areaOf(core, dc);
  if (dc.state.hasClip) r.intersect(dc.state.clip);
  return r;
}

namespace {

// A window's pixels on the screen: its rectangle cut by its shape.
Region screenShape(WindowCore& core, const WindowRecord& w) {
  const Rect r = core.screenRect(w);
  Region out(r);
  if (w.shape) {
    // The shape is kept relative to the window's corner. A copy is moved to screen coordinates so
    // that the record's own shape stays where it is.
    Region shape = *w.shape;
    shape.offset(r.left, r.top);
    out.intersect(shape);
  }
  return out;
}

// The display context: each visible window's own visible part, front windows first.
void displayTargets(WindowCore& core, Hwnd h, const Region& available, const Region& clip, std::vector<gfx::Target>& out) {
  WindowRecord* w = core.find(h);
  // An invisible window ends the walk here, which hides its children as well.
  if (!w || !(w->style & WS_VISIBLE)) return;
  Region mine = available;
  mine.intersect(screenShape(core, *w));
  if (mine.isEmpty()) return;
  Region own = mine;
  // Children lie in front of their parent. Each takes its share of what is left and is then cut
  // out, so a sibling further back, and finally the parent, draws only where nothing covers it.
  for (Hwnd c : w->children) {
    displayTargets(core, c, own, clip, out);
    if (const WindowRecord* child = core.find(c); child && (child->style & WS_VISIBLE)) own.subtract(screenShape(core, *child));
  }
  own.intersect(clip);
  if (own.isEmpty()) return;
  const Point origin = core.clientOrigin(*w);
  gfx::Target t;
  t.surface = &w->surface();
  // Turns screen coordinates into the window's surface coordinates. With the client origin at
  // (100, 50), the screen pixel (110, 60) becomes (10, 10). The clip must be moved by the same
  // amount.
  t.offset = Point{-origin.x, -origin.y};
  own.offset(-origin.x, -origin.y);
  // Keeps the clip inside the pixels that exist, in case the surface is smaller than the visible
  // part.
  own.intersect(Rect{0, 0, t.surface->width(), t.surface->height()});
  t.clip = own.rects();
  if (!t.clip.empty()) out.push_back(std::move(t));
}

}  // namespace

// The list of surfaces a drawing call has to paint, with a clip for each. Memory and window
// contexts give at most one; the display context can give one for every visible window. An empty
// list means there is nothing to draw.
std::vector<gfx::Target> targetsOf(WindowCore& core, DeviceContext& dc) {
  std::vector<gfx::Target> out;
  const Region clip = effectiveClip(core, dc);
  if (clip.isEmpty()) return out;
  if (dc.kind == DcKind::Display) {
    Region available = clip;
    for (Hwnd top : core.topLevels) {
      displayTargets(core, top, available, clip, out);
      // Once a top-level window is handled, its whole shape is taken from what remains, children
      // included, so windows behind it do not paint through.
      if (const WindowRecord* w = core.find(top); w && (w->style & WS_VISIBLE)) available.subtract(screenShape(core, *w));
    }
    return out;
  }
  Surface* s = sourceSurfaceOf(core, dc);
  if (!s || s->isEmpty()) return out;
  Region onSurface = clip;
  // No offset is needed on this path: the context's coordinates are already those of its surface.
  onSurface.intersect(Rect{0, 0, s->width(), s->height()});
  gfx::Target t;
  t.surface = s;
  t.clip = onSurface.rects();
  if (!t.clip.empty()) out.push_back(std::move(t));
  return out;
}

Surface* sourceSurfaceOf(WindowCore& core, DeviceContext& dc) {
  if (dc.kind == DcKind::Memory) {
    BitmapObject* b = core.gdi().find<BitmapObject>(dc.state.bitmap);
    return b ? &b->surface : nullptr;
  }
  if (dc.kind == DcKind::Window) {
    WindowRecord* w = core.find(dc.window);
    if (w && dc.wholeWindow) return w->hasClientInset() ? &w->frameSurface : nullptr;
    return w ? &w->surface() : nullptr;
  }
  // A display context has no single surface, so a caller that wants to read from one gets null
  // here.
  return nullptr;
}

uint32_t rgbOf(WindowCore& core, const DeviceContext& dc, ColorRef c) {
  // A top byte of 1 marks a palette index in the low 16 bits: 0x01000005 means entry 5 of the
  // palette selected in this context. An index past the end gives black.
  if ((c >> 24) == 0x01) {
    const PaletteObject* p = core.gdi().find<PaletteObject>(dc.state.palette);
    const uint32_t index = c & 0xFFFFu;
    if (p && index < p->entries.size()) {
      const PaletteEntry& e = p->entries[index];
      return (uint32_t{e.peRed} << 16) | (uint32_t{e.peGreen} << 8) | e.peBlue;
    }
    return 0;
  }
  // The mask drops the top byte, so a colour with another marker there is treated as the plain
  // colour in its low 24 bits.
  return Surface::pixelOf(c & 0xFFFFFFu);
}

bool brushPaint(WindowCore& core, const DeviceContext& dc, Hbrush brush, gfx::Paint& out) {
  const BrushObject* b = core.gdi().find<BrushObject>(brush);
  // False tells the caller to paint nothing; a null brush and an unknown handle are handled alike.
  if (!b || b->style == BS_NULL) return false;
  out = gfx::Paint{};
  out.rop2 = dc.state.rop2;
  out.rgb = rgbOf(core, dc, b->color);
  if (b->style == BS_PATTERN && b->pattern) {
    // A bare pointer into the brush object: the paint must not be used after the brush is gone.
    out.pattern = b->pattern.get();
    out.origin = dc.state.brushOrigin;
    // For monochrome patterns GDI paints 0 bits in the text colour and 1 bits in the background
    // colour. Both are read now, so later colour changes in the context do not affect this paint.
    out.monoZero = rgbOf(core, dc, dc.state.textColor);
    out.monoOne = rgbOf(core, dc, dc.state.bkColor);
  }
  return true;
}

// ---- creating objects ---------------------------------------------------------------------------

Hpen createPen(uint32_t style, int32_t width, ColorRef color) {
  GdiState* g = state();
  if (!g || (style & PS_STYLE_MASK) > PS_INSIDEFRAME) return Hpen();
  // A wide pen from createPen is geometric with round ends.
  const uint32_t type = width > 1 ? PS_GEOMETRIC : PS_COSMETIC;
  // A width of 0 or less is stored as 1, and such a pen is cosmetic. A width of 3 gives a
  // geometric pen three units wide.
  return g->add<PenObject, Hpen>(PenObject{(style & PS_STYLE_MASK) | type | PS_ENDCAP_ROUND, std::max(width, 1), color});
}

Hpen extCreatePen(uint32_t style, int32_t width, const LogBrush& brush) {
  GdiState* g = state();
  if (!g) return Hpen();
  // Cosmetic pens are one pixel wide by definition, so any other width is refused and not
  // corrected.
  if ((style & PS_TYPE_MASK) == PS_COSMETIC && width != 1) return Hpen();
  return g->add<PenObject, Hpen>(PenObject{style, std::max(width, 1), brush.lbStyle == BS_NULL ? 0 : brush.lbColor});
}

Hbrush createSolidBrush(ColorRef color) {
  GdiState* g = state();
  return g ? g->add<BrushObject, Hbrush>(BrushObject{BS_SOLID, color, nullptr}) : Hbrush();
}

Hbrush createBrushIndirect(const LogBrush& brush) {
  // For a pattern brush the lbHatch field carries a bitmap handle, not a hatch style.
  if (brush.lbStyle == BS_PATTERN) return createPatternBrush(Hbitmap::fromRaw(brush.lbHatch));
  GdiState* g = state();
  if (!g) return Hbrush();
  // Hatched brushes paint their colour: no caller relies on the hatch lines.
  const uint32_t style = brush.lbStyle == BS_NULL ? BS_NULL : BS_SOLID;
  return g->add<BrushObject, Hbrush>(BrushObject{style, brush.lbColor, nullptr});
}

Hbrush createPatternBrush(Hbitmap bitmap) {
  GdiState* g = state();
  const BitmapObject* b = g ? g->find<BitmapObject>(bitmap) : nullptr;
  if (!b || b->surface.isEmpty()) return Hbrush();
  // The brush holds a surface of its own made from the bitmap's, so the caller can delete the
  // bitmap right after this call.
  return g->add<BrushObject, Hbrush>(BrushObject{BS_PATTERN, 0, std::make_shared<const Surface>(b->surface)});
}

Hfont createFontIndirect(const LogFont& font) {
  GdiState* g = state();
  if (!g) return Hfont();
  LogFont copy = font;
  // Forces an end to the face name, since a caller may have filled the whole array without a
  // terminator.
  copy.lfFaceName[LF_FACESIZE - 1] = 0;
  return g->add<FontObject, Hfont>(FontObject{copy});
}

namespace {
// Bitmaps above this many pixels are refused rather than exhausting memory.
constexpr int64_t kMaxBitmapPixels = int64_t{1} << 27;
// The product is formed in 64 bits, because two 32-bit sides could overflow. 16384 by 8192 is
// exactly 2^27 and passes; one row more is refused.
bool sizeAllowed(int32_t width, int64_t height) { return width > 0 && height > 0 && int64_t{width} * height <= kMaxBitmapPixels; }
}  // namespace

Hbitmap createBitmap(int32_t width, int32_t height, uint32_t planes, uint32_t bitsPerPixel, const void* bits) {
  GdiState* g = state();
  if (!g || !sizeAllowed(width, height) || planes != 1) return Hbitmap();
  // Rounds the depth up to the next supported one: 12 becomes 16, and anything above 24 becomes
  // 32.
  const int32_t bpp = bitsPerPixel <= 1 ? 1 : bitsPerPixel <= 4 ? 4 : bitsPerPixel <= 8 ? 8 : bitsPerPixel <= 16 ? 16 : bitsPerPixel <= 24 ? 24 : 32;
  Surface s = Surface::make(width, height, bpp, false, {}, bpp, bpp == 1);
  if (bits) {
    // Rows of the caller's bits are padded to 16-bit words: 17 monochrome pixels take (17 + 15) /
    // 16 * 2 = 4 bytes. The surface may pad differently, so rows are copied one by one with the
    // smaller length. The caller must supply rowBytes times height bytes.
    const size_t rowBytes = size_t((int64_t{width} * bpp + 15) / 16 * 2);
    const size_t copyBytes = std::min<size_t>(rowBytes, size_t(s.pitchBytes()));
    for (int32_t y = 0; y < height; ++y) std::memcpy(s.rowBytes(y), static_cast<const uint8_t*>(bits) + rowBytes * size_t(y), copyBytes);
  }
  return g->add<BitmapObject, Hbitmap>(BitmapObject{std::move(s), false});
}

Hbitmap createCompatibleBitmap(Hdc hdc, int32_t width, int32_t height) {
  WindowCore* core = nullptr;
  DeviceContext* dc = context(hdc, &core);
  if (!dc) return Hbitmap();
  GdiState& g = core->gdi();
  // An empty size is not an error: it yields a one-pixel monochrome bitmap, so the caller still
  // gets a usable handle.
  if (width <= 0 || height <= 0) return createBitmap(1, 1, 1, 1, nullptr);
  if (!sizeAllowed(width, height)) return Hbitmap();
  if (dc->kind == DcKind::Memory) {
    const BitmapObject* selected = g.find<BitmapObject>(dc->state.bitmap);
    // A new memory context still holds the one-pixel monochrome stock bitmap, so a bitmap made
    // compatible with it is monochrome too. Callers that want colour must pass a window or display
    // context, or select a colour bitmap first.
    if (selected && selected->surface.isMono()) return createBitmap(width, height, 1, 1, nullptr);
    if (selected && !selected->surface.isEmpty()) {
      const Surface& f = selected->surface;
      return g.add<BitmapObject, Hbitmap>(
          BitmapObject{Surface::make(width, height, f.bitsPerPixel(), false, f.colourTable(), f.depth()), false});
    }
  }
  return g.add<BitmapObject, Hbitmap>(BitmapObject{Surface(width, height), false});
}

Hbitmap createDIBSection(Hdc hdc, const BitmapInfo* info, uint32_t usage, void** bits) {
  // Cleared before any check, so every failure leaves the caller with a null pointer and not an
  // old one.
  if (bits) *bits = nullptr;
  WindowCore* core = ownerCore();
  if (!core || !info) return Hbitmap();
  const BitmapInfoHeader& h = info->bmiHeader;
  const int32_t bpp = h.biBitCount;
  if (h.biWidth <= 0 || h.biHeight == 0 || h.biPlanes != 1) return Hbitmap();
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return Hbitmap();
  if (h.biCompression == BI_BITFIELDS) {
    // Only the masks of the plain layouts (5-5-5 and 8-8-8).
    uint32_t masks[3];
    // With BI_BITFIELDS the three channel masks lie where the colour table would otherwise begin.
    std::memcpy(masks, info->bmiColors, sizeof masks);
    const bool plain = (bpp == 16 && masks[0] == 0x7C00 && masks[1] == 0x03E0 && masks[2] == 0x001F) ||
                       (bpp == 32 && masks[0] == 0xFF0000 && masks[1] == 0x00FF00 && masks[2] == 0x0000FF);
    if (!plain) return Hbitmap();
  } else if (h.biCompression != BI_RGB) {
    return Hbitmap();
  }
  // Widened before the sign is changed, because the most negative 32-bit height has no positive
  // 32-bit counterpart.
  const int64_t absHeight = h.biHeight < 0 ? -int64_t{h.biHeight} : h.biHeight;
  if (!sizeAllowed(h.biWidth, absHeight)) return Hbitmap();
  std::vector<uint32_t> table;
  if (bpp < 16) {
    // A count of 0 means a full table. A larger count than the depth can address is cut: 300 at 4
    // bits becomes 16, which also limits how far bmiColors is read.
    const uint32_t count = h.biClrUsed ? std::min<uint32_t>(h.biClrUsed, 1u << bpp) : (1u << bpp);
    const DeviceContext* dc = core->contexts.find(hdc);
    const PaletteObject* palette = dc ? core->gdi().find<PaletteObject>(dc->state.palette) : nullptr;
    for (uint32_t i = 0; i < count; ++i) {
      if (usage == DIB_PAL_COLORS) {
        uint16_t index;
        // In this mode the table holds 16-bit indexes into the palette selected in the given
        // context, not colours. Without a context, or with an index past the palette's end, a
        // default entry is used.
        std::memcpy(&index, reinterpret_cast<const uint8_t*>(info->bmiColors) + i * 2, 2);
        const PaletteEntry e = palette && index < palette->entries.size() ? palette->entries[index] : PaletteEntry{};
        table.push_back((uint32_t{e.peRed} << 16) | (uint32_t{e.peGreen} << 8) | e.peBlue);
      } else {
        const RgbQuad& q = info->bmiColors[i];
        table.push_back((uint32_t{q.rgbRed} << 16) | (uint32_t{q.rgbGreen} << 8) | q.rgbBlue);
      }
    }
  }
  // A positive height means that the rows are stored bottom-up, a negative one top-down; the
  // surface is told which, so row 0 is the top one for the code above it.
  Surface s = Surface::make(h.biWidth, static_cast<int32_t>(absHeight), bpp, h.biHeight > 0, std::move(table), bpp);
  const Hbitmap out = core->gdi().add<BitmapObject, Hbitmap>(BitmapObject{std::move(s), true});
  // The surface was moved into the store, so the pixel pointer is asked of the stored object. It
  // must not be used after the bitmap is deleted.
  if (bits) *bits = core->gdi().find<BitmapObject>(out)->surface.bits();
  return out;
}

namespace {
Hrgn addRegion(Region r) {
  GdiState* g = state();
  return g ? g->add<RegionObject, Hrgn>(RegionObject{std::move(r)}) : Hrgn();
}
Region shapeRegion(const Rect& box, const gfx::InsideTest& inside) {
  gfx::Coverage c;
  shapeCoverage(box, inside, 0, nullptr, &c);
  return c.toRegion();
}
// Accepts corners in any order: (10, 10, 0, 0) becomes (0, 0, 10, 10).
Rect ordered(int32_t l, int32_t t, int32_t r, int32_t b) { return Rect{std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)}; }
}  // namespace

Hrgn createRectRgn(int32_t left, int32_t top, int32_t right, int32_t bottom) { return addRegion(Region(ordered(left, top, right, bottom))); }
Hrgn createRegionWithoutColor(Hbitmap bitmap, ColorRef color) {
  GdiState* g = state();
  const BitmapObject* b = g ? g->find<BitmapObject>(bitmap) : nullptr;
  if (!b) return Hrgn();
  // Runs of kept pixels per row: a mask of thousands of pixels makes hundreds of rectangles, not
  // thousands of one-pixel cuts.
  const Surface& s = b->surface;
  // Both sides of the comparison are reduced to 24 bits, so whatever a 32-bit pixel has in its top
  // byte does not matter.
  const uint32_t key = Surface::pixelOf(color) & 0xFFFFFFu;
  std::vector<Rect> runs;
  std::vector<uint8_t> keyed(static_cast<size_t>(std::max(s.width(), 0)));
  for (int32_t y = 0; y < s.height(); ++y) {
    // Rows of 32-bit pixels are read directly; other depths go through rgbAt, which is slower but
    // knows the format.
    if (s.bitsPerPixel() == 32) {
      const uint32_t* row = s.row(y);
      for (int32_t x = 0; x < s.width(); ++x) keyed[static_cast<size_t>(x)] = (row[x] & 0xFFFFFFu) == key;
    } else {
      for (int32_t x = 0; x < s.width(); ++x) keyed[static_cast<size_t>(x)] = (s.rgbAt(x, y) & 0xFFFFFFu) == key;
    }
    int32_t x = 0;
    // Skips key pixels, then measures kept ones. In a row of five where pixels 0 and 3 have the
    // key colour, the runs are 1 to 3 and 4 to 5, right ends excluded.
    while (x < s.width()) {
      while (x < s.width() && keyed[static_cast<size_t>(x)]) ++x;
      const int32_t start = x;
      while (x < s.width() && !keyed[static_cast<size_t>(x)]) ++x;
      // Equal values mean that the row ended in key pixels, so there is no run to add.
      if (x > start) runs.push_back(Rect{start, y, x, y + 1});
    }
  }
  return addRegion(Region::fromRows(runs));
}

Hrgn createRectRgnIndirect(const Rect& r) { return createRectRgn(r.left, r.top, r.right, r.bottom); }
Hrgn createEllipticRgn(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  const Rect box = ordered(left, top, right, bottom);
  return addRegion(shapeRegion(box, gfx::ellipseShape(box)));
}
Hrgn createRoundRectRgn(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t w, int32_t h) {
  const Rect box = ordered(left, top, right, bottom);
  return addRegion(shapeRegion(box, gfx::roundRectShape(box, w, h)));
}
Hrgn createPolygonRgn(const Point* points, int32_t count, int32_t fillMode) {
  // Too few points give a valid handle to an empty region, not a null handle, so the caller still
  // has a region to delete.
  if (!points || count < 3) return addRegion(Region());
  std::vector<gfx::PointF> poly;
  for (int32_t i = 0; i < count; ++i) poly.push_back(gfx::PointF{double(points[i].x), double(points[i].y)});
  gfx::Coverage c;
  gfx::fillPolygons({poly}, fillMode == WINDING, c);
  return addRegion(c.toRegion());
}

Hpalette createPalette(const LogPalette* palette) {
  GdiState* g = state();
  // 0x300 is the version number that LogPalette requires. The entries follow the header in memory,
  // and palNumEntries of them must be there.
  if (!g || !palette || palette->palVersion != 0x300 || palette->palNumEntries == 0) return Hpalette();
  PaletteObject p;
  p.entries.assign(palette->palPalEntry, palette->palPalEntry + palette->palNumEntries);
  return g->add<PaletteObject, Hpalette>(std::move(p));
}

uint32_t getPaletteEntries(Hpalette palette, uint32_t start, uint32_t count, PaletteEntry* out) {
  const PaletteObject* p = object<PaletteObject>(palette);
  if (!p) return 0;
  // Without an output array the call reports the number of entries, which lets a caller size its
  // buffer first.
  if (!out) return static_cast<uint32_t>(p->entries.size());
  uint32_t n = 0;
  for (; n < count && start + n < p->entries.size(); ++n) out[n] = p->entries[start + n];
  return n;
}

uint32_t setPaletteEntries(Hpalette palette, uint32_t start, uint32_t count, const PaletteEntry* entries) {
  PaletteObject* p = object<PaletteObject>(palette);
  GdiState* g = state();
  // The stock palette is shared by every context that has not chosen another, so it cannot be
  // changed. The record lookup is valid here because p has already been found.
  if (!p || !entries || g->record(palette.raw())->stock) return 0;
  uint32_t n = 0;
  for (; n < count && start + n < p->entries.size(); ++n) p->entries[start + n] = entries[n];
  return n;
}

uint32_t getNearestPaletteIndex(Hpalette palette, ColorRef color) {
  const PaletteObject* p = object<PaletteObject>(palette);
  if (!p || p->entries.empty()) return CLR_INVALID;
  uint32_t best = 0;
  int bestDistance = 1 << 30;
  for (uint32_t i = 0; i < p->entries.size(); ++i) {
    const PaletteEntry& e = p->entries[i];
    // Distance is the sum of the three channel differences, at most 765. For (250, 0, 0) the entry
    // (255, 0, 0) scores 5 and (128, 0, 0) scores 122. On a tie the lower index stays.
    const int d = std::abs(int(e.peRed) - getRValue(color)) + std::abs(int(e.peGreen) - getGValue(color)) +
                  std::abs(int(e.peBlue) - getBValue(color));
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return best;
}

Hpen getStockPen(int32_t index) {
  GdiState* g = state();
  return g ? g->stockPen(index) : Hpen();
}
Hbrush getStockBrush(int32_t index) {
  GdiState* g = state();
  return g ? g->stockBrush(index) : Hbrush();
}
Hfont getStockFont(int32_t index) {
  GdiState* g = state();
  return g ? g->stockFont(index) : Hfont();
}
Hpalette getStockPalette() {
  GdiState* g = state();
  return g ? g->stockPalette() : Hpalette();
}

namespace {
template <typename T, typename H>
bool deleteTyped(H h) {
  GdiState* g = state();
  // The typed lookup comes first, so a stale handle fails. True does not mean the object is gone:
  // remove() also reports success for stock objects and for selected ones whose deletion waits.
  return g && g->find<T>(h) && g->remove(h.raw());
}
}  // namespace

bool deleteObject(Hpen h) { return deleteTyped<PenObject>(h); }
bool deleteObject(Hbrush h) { return deleteTyped<BrushObject>(h); }
bool deleteObject(Hfont h) { return deleteTyped<FontObject>(h); }
bool deleteObject(Hbitmap h) { return deleteTyped<BitmapObject>(h); }
bool deleteObject(Hrgn h) { return deleteTyped<RegionObject>(h); }
bool deleteObject(Hpalette h) { return deleteTyped<PaletteObject>(h); }

bool getObject(Hbitmap h, Bitmap& out) {
  BitmapObject* b = object<BitmapObject>(h);
  if (!b) return false;
  out = Bitmap{};
  out.bmWidth = b->surface.width();
  out.bmHeight = b->surface.height();
  out.bmWidthBytes = b->surface.pitchBytes();
  out.bmPlanes = 1;
  out.bmBitsPixel = static_cast<uint16_t>(b->surface.depth());
  // Only a DIB section exposes its pixels; for other bitmaps the pointer is null, and callers use
  // that to tell them apart.
  out.bmBits = b->dibSection ? b->surface.bits() : nullptr;
  return true;
}

bool imageFromBitmap(Hbitmap h, Image& out, bool withAlpha) {
  out = Image{};
  const BitmapObject* b = object<BitmapObject>(h);
  if (!b || b->surface.isEmpty()) return false;
  const Surface& s = b->surface;
  // The top byte counts as alpha only in a 32-bit DIB section, and only if the caller asks for it.
  // In the other cases the image is made fully opaque.
  const bool alpha = withAlpha && b->dibSection && s.bitsPerPixel() == 32;
  out.width = s.width();
  out.height = s.height();
  out.hasAlpha = alpha;
  out.pixels.resize(size_t(s.width()) * size_t(s.height()));
  for (int32_t y = 0; y < s.height(); ++y) {
    for (int32_t x = 0; x < s.width(); ++x) {
      const uint32_t v = s.value(x, y);
      // Premultiplied colour above its alpha is clamped, so that encoding never wraps.
      uint32_t p = alpha ? v : (0xFF000000u | s.decode(v));
      if (alpha) {
        const uint32_t a = p >> 24;
        uint32_t c = a << 24;
        // Example: 0x80FF4020 has alpha 0x80, so red 0xFF is lowered to 0x80 while 0x40 and 0x20
        // stay, giving 0x80804020.
        for (int shift = 0; shift < 24; shift += 8) c |= std::min(p >> shift & 0xFF, a) << shift;
        p = c;
      }
      out.pixels[size_t(y) * size_t(s.width()) + size_t(x)] = p;
    }
  }
  return true;
}

bool getObject(Hfont h, LogFont& out) {
  const FontObject* f = object<FontObject>(h);
  if (!f) return false;
  out = f->font;
  return true;
}

bool getObject(Hbrush h, LogBrush& out) {
  const BrushObject* b = object<BrushObject>(h);
  if (!b) return false;
  out = LogBrush{b->style, b->color, 0};
  return true;
}

namespace {
Surface* selectedBitmap(Hdc hdc) {
  WindowCore* core = nullptr;
  DeviceContext* dc = context(hdc, &core);
  // Colour tables are reached through the context that holds the bitmap, so window and display
  // contexts give null, and both table calls then return 0.
  if (!dc || dc->kind != DcKind::Memory) return nullptr;
  BitmapObject* b = core->gdi().find<BitmapObject>(dc->state.bitmap);
  return b ? &b->surface : nullptr;
}
}  // namespace

uint32_t getDIBColorTable(Hdc memoryDc, uint32_t start, uint32_t count, RgbQuad* out) {
  const Surface* s = selectedBitmap(memoryDc);
  if (!s || !out) return 0;
  uint32_t n = 0;
  for (; n < count && start + n < s->colourTable().size(); ++n) {
    const uint32_t c = s->colourTable()[start + n];
    // The table keeps colours as 0x00RRGGBB, so the low byte is blue, which is also the first
    // field of RgbQuad.
    out[n] = RgbQuad{static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c >> 16), 0};
  }
  return n;
}

uint32_t setDIBColorTable(Hdc memoryDc, uint32_t start, uint32_t count, const RgbQuad* colours) {
  Surface* s = selectedBitmap(memoryDc);
  // From 16 bits up the pixels carry their colour themselves, so there is no table to set.
  if (!s || !colours || s->bitsPerPixel() >= 16) return 0;
  std::vector<uint32_t> table = s->colourTable();
  uint32_t n = 0;
  // Entries can be replaced but not added: the loop stops at the table's present size, and the
  // return value tells how many were taken.
  for (; n < count && start + n < table.size(); ++n) {
    table[start + n] = (uint32_t{colours[n].rgbRed} << 16) | (uint32_t{colours[n].rgbGreen} << 8) | colours[n].rgbBlue;
  }
  s->setColourTable(table);
  return n;
}

// ---- contexts ---------------------------------------------------------------------------------

Hdc createCompatibleDC(Hdc hdc) {
  WindowCore* core = ownerCore();
  // A null handle is allowed and stands for the screen, but a handle that names no context is an
  // error.
  if (!core || (hdc && !core->contexts.find(hdc))) return Hdc();
  GdiState& g = core->gdi();
  const Hdc out = core->contexts.add();
  DeviceContext& dc = *core->contexts.find(out);
  dc.kind = DcKind::Memory;
  initState(g, dc.state);
  dc.state.bitmap = g.stockBitmap();
  // Counted like the other selections, because releaseState gives back one count for every handle
  // in the state, the bitmap included.
  g.selected(dc.state.bitmap.raw());
  return out;
}

Hdc createDisplayDC() {
  WindowCore* core = ownerCore();
  if (!core) return Hdc();
  const Hdc out = core->contexts.add();
  DeviceContext& dc = *core->contexts.find(out);
  dc.kind = DcKind::Display;
  initState(core->gdi(), dc.state);
  return out;
}

bool deleteDC(Hdc hdc) {
  WindowCore* core = nullptr;
  DeviceContext* dc = context(hdc, &core);
  // Window contexts belong to the window core and give up their objects through
  // releaseWindowContext, so they are refused here.
  if (!dc || dc->kind == DcKind::Window) return false;
  GdiState& g = core->gdi();
  releaseState(g, dc->state);
  // Each saved level holds its own counts. Skipping them would leave objects selected for good,
  // and a pending delete on them would not complete.
  for (DcState& s : dc->saved) releaseState(g, s);
  core->contexts.remove(hdc);
  return true;
}

// Window contexts come from the window core without GDI state; they get it at first use.
void prepareWindowContext(WindowCore& core, DeviceContext& dc) {
  // A set pen is the sign that the state is ready, since initState sets it with the rest. This
  // makes the call cheap to repeat and keeps the counts from being taken twice.
  if (dc.state.pen) return;
  initState(core.gdi(), dc.state);
}

void releaseWindowContext(WindowCore& core, DeviceContext& dc) {
  // A context that was never drawn with has no pen and no counts to give back.
  if (!dc.state.pen || !core.gdiState) return;
  releaseState(*core.gdiState, dc.state);
  for (DcState& s : dc.saved) releaseState(*core.gdiState, s);
}

namespace {
// The lookup that drawing and state calls go through. It prepares a window context on the way, so
// the callers find real objects in the state and not empty handles.
DeviceContext* drawingContext(Hdc hdc, WindowCore** coreOut = nullptr) {
  WindowCore* core = nullptr;
  DeviceContext* dc = context(hdc, &core);
  if (coreOut) *coreOut = core;
  if (dc) prepareWindowContext(*core, *dc);
  return dc;
}
}  // namespace

DeviceContext* gdiContext(Hdc hdc, WindowCore** coreOut) { return drawingContext(hdc, coreOut); }

Hpen selectObject(Hdc hdc, Hpen pen) {
  // The order matters: the context is prepared first, so the handle returned as the previous pen
  // is the stock pen and can be selected back later. The kind check is here because swapSelection
  // does not make it.
  if (!drawingContext(hdc) || !object<PenObject>(pen)) return Hpen();
  return swapSelection(hdc, pen, &DcState::pen);
}
Hbrush selectObject(Hdc hdc, Hbrush brush) {
  if (!drawingContext(hdc) || !object<BrushObject>(brush)) return Hbrush();
  return swapSelection(hdc, brush, &DcState::brush);
}
Hfont selectObject(Hdc hdc, Hfont font) {
  if (!drawingContext(hdc) || !object<FontObject>(font)) return Hfont();
  return swapSelection(hdc, font, &DcState::font);
}
Hbitmap selectObject(Hdc hdc, Hbitmap bitmap) {
  WindowCore* core = nullptr;
  DeviceContext* dc = drawingContext(hdc, &core);
  GdiObject* record = core ? core->gdi().record(bitmap.raw()) : nullptr;
  // The test below uses the selection count, which includes saved states, and exempts the stock
  // bitmap because every new memory context shares it. Selecting the bitmap that is already
  // current is allowed.
  if (!dc || dc->kind != DcKind::Memory || !object<BitmapObject>(bitmap)) return Hbitmap();
  // A bitmap lives in one memory context at a time.
  if (record->selections > 0 && !record->stock && dc->state.bitmap != bitmap) return Hbitmap();
  return swapSelection(hdc, bitmap, &DcState::bitmap);
}
int32_t selectObject(Hdc hdc, Hrgn region) { return selectClipRgn(hdc, region); }

Hpalette selectPalette(Hdc hdc, Hpalette palette, bool) {
  // The unnamed flag, which asks for a background palette in GDI, has no effect here.
  if (!drawingContext(hdc) || !object<PaletteObject>(palette)) return Hpalette();
  return swapSelection(hdc, palette, &DcState::palette);
}

uint32_t realizePalette(Hdc hdc) { return drawingContext(hdc) ? 0 : GDI_ERROR; }

int32_t getDeviceCaps(Hdc hdc, int32_t index) {
  WindowCore* core = nullptr;
  DeviceContext* dc = drawingContext(hdc, &core);
  if (!dc) return 0;
  int32_t depth = core->gdi().displayDepth;
  bool paletteDevice = depth <= 8;
  if (dc->kind == DcKind::Memory) {
    // A memory context reports the depth of its bitmap and is not a palette device, even when the
    // display is one. Fresh from createCompatibleDC it reports 1 bit and therefore 2 colours.
    paletteDevice = false;
    if (const Surface* s = sourceSurfaceOf(*core, *dc)) depth = s->depth();
  }
  switch (index) {
    case BITSPIXEL: return depth;
    case PLANES: return 1;
    case NUMCOLORS: return depth <= 8 ? (1 << depth) : -1;
    case RASTERCAPS: return paletteDevice ? RC_PALETTE : 0;
    case SIZEPALETTE: return paletteDevice ? (1 << depth) : 0;
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    case HORZRES: return getSystemMetrics(SM_CXSCREEN);
    case VERTRES: return getSystemMetrics(SM_CYSCREEN);
    default: return 0;
  }
}

namespace {
// The classic static colours of a 256-colour display, as 0x00RRGGBB.
constexpr uint32_t kSystemLow[10] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080,
                                     0x800080, 0x008080, 0xC0C0C0, 0xC0DCC0, 0xA6CAF0};
constexpr uint32_t kSystemHigh[10] = {0xFFFBF0, 0xA0A0A4, 0x808080, 0xFF0000, 0x00FF00,
                                      0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
}  // namespace

uint32_t getSystemPaletteEntries(Hdc hdc, uint32_t start, uint32_t count, PaletteEntry* out) {
  // An unknown context ends here too, because getDeviceCaps answers 0 for it.
  if (getDeviceCaps(hdc, RASTERCAPS) != RC_PALETTE || !out) return 0;
  const uint32_t size = static_cast<uint32_t>(getDeviceCaps(hdc, SIZEPALETTE));
  uint32_t written = 0;
  for (uint32_t i = start; i < size && written < count; ++i, ++written) {
    uint32_t rgb = 0;
    if (i < 10) rgb = kSystemLow[i];
    // The static colours sit at both ends of the table. With 256 entries the low ten are 0 to 9
    // and the high ten 246 to 255, so index 250 takes kSystemHigh[4], pure green. Entries between
    // them are reported black.
    if (i >= size - 10) rgb = kSystemHigh[i - (size - 10)];
    out[written] = PaletteEntry{static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb), 0};
  }
  return written;
}

// MM_TEXT is the one mapping mode, with one unit to a pixel. That is why the two conversions below
// leave the points as they are.
int32_t setMapMode(Hdc hdc, int32_t mode) { return drawingContext(hdc) && mode == MM_TEXT ? MM_TEXT : 0; }
int32_t getMapMode(Hdc hdc) { return drawingContext(hdc) ? MM_TEXT : 0; }
bool dpToLP(Hdc hdc, Point* points, int32_t count) { return drawingContext(hdc) && (points || count == 0); }
bool lpToDP(Hdc hdc, Point* points, int32_t count) { return drawingContext(hdc) && (points || count == 0); }

int32_t saveDC(Hdc hdc) {
  WindowCore* core = nullptr;
  DeviceContext* dc = drawingContext(hdc, &core);
  if (!dc) return 0;
  // The saved copy counts as another holder, so an object that is deselected and deleted after the
  // save still exists when restoreDC brings it back.
  retainState(core->gdi(), dc->state);
  dc->saved.push_back(dc->state);
  // The new depth is the level number that restoreDC accepts, starting at 1.
  return static_cast<int32_t>(dc->saved.size());
}

bool restoreDC(Hdc hdc, int32_t saved) {
  WindowCore* core = nullptr;
  DeviceContext* dc = drawingContext(hdc, &core);
  if (!dc || dc->saved.empty()) return false;
  const int32_t depth = static_cast<int32_t>(dc->saved.size());
  // Negative values count back from the newest level: with three saved, -1 means level 3 and -2
  // level 2. Restoring level 2 discards level 3 and leaves level 1 saved.
  const int32_t target = saved < 0 ? depth + saved + 1 : saved;
  if (target < 1 || target > depth) return false;
  GdiState& g = core->gdi();
  while (static_cast<int32_t>(dc->saved.size()) > target) {
    releaseState(g, dc->saved.back());
    dc->saved.pop_back();
  }
  releaseState(g, dc->state);
  // The counts taken by saveDC pass to the live state together with the handles, so nothing is
  // retained again. The state being replaced had to be released just before.
  dc->state = dc->saved.back();
  dc->saved.pop_back();
  return true;
}

namespace {
template <typename V>
V exchange(Hdc hdc, V DcState::*field, V value, V failure) {
  DeviceContext* dc = drawingContext(hdc);
  if (!dc) return failure;
  const V old = dc->state.*field;
  dc->state.*field = value;
  return old;
}
template <typename V>
V read(Hdc hdc, V DcState::*field, V failure) {
  const DeviceContext* dc = drawingContext(hdc);
  return dc ? dc->state.*field : failure;
}
}  // namespace

ColorRef setTextColor(Hdc hdc, ColorRef c) { return exchange(hdc, &DcState::textColor, c, CLR_INVALID); }
ColorRef getTextColor(Hdc hdc) { return read(hdc, &DcState::textColor, CLR_INVALID); }
ColorRef setBkColor(Hdc hdc, ColorRef c) { return exchange(hdc, &DcState::bkColor, c, CLR_INVALID); }
ColorRef getBkColor(Hdc hdc) { return read(hdc, &DcState::bkColor, CLR_INVALID); }
int32_t setBkMode(Hdc hdc, int32_t mode) {
  // An unknown mode is refused before the state is touched. The result 0 is not a valid mode, so
  // it cannot be mistaken for a previous one; the setters below follow the same pattern.
  if (mode != TRANSPARENT && mode != OPAQUE) return 0;
  return exchange(hdc, &DcState::bkMode, mode, 0);
}
int32_t getBkMode(Hdc hdc) { return read(hdc, &DcState::bkMode, 0); }
int32_t setROP2(Hdc hdc, int32_t mode) {
  if (mode < R2_BLACK || mode > R2_WHITE) return 0;
  return exchange(hdc, &DcState::rop2, mode, 0);
}
int32_t getROP2(Hdc hdc) { return read(hdc, &DcState::rop2, 0); }
Hpen getCurrentPen(Hdc hdc) { return read(hdc, &DcState::pen, Hpen()); }
Hbrush getCurrentBrush(Hdc hdc) { return read(hdc, &DcState::brush, Hbrush()); }
Hfont getCurrentFont(Hdc hdc) { return read(hdc, &DcState::font, Hfont()); }
Hbitmap getCurrentBitmap(Hdc hdc) { return read(hdc, &DcState::bitmap, Hbitmap()); }
uint32_t setTextAlign(Hdc hdc, uint32_t align) { return exchange(hdc, &DcState::textAlign, align, GDI_ERROR); }
uint32_t getTextAlign(Hdc hdc) { return read(hdc, &DcState::textAlign, GDI_ERROR); }
int32_t setPolyFillMode(Hdc hdc, int32_t mode) {
  if (mode != ALTERNATE && mode != WINDING) return 0;
  return exchange(hdc, &DcState::polyFillMode, mode, 0);
}
int32_t setStretchBltMode(Hdc hdc, int32_t mode) {
  if (mode < BLACKONWHITE || mode > HALFTONE) return 0;
  return exchange(hdc, &DcState::stretchMode, mode, 0);
}
int32_t getStretchBltMode(Hdc hdc) { return read(hdc, &DcState::stretchMode, 0); }
int32_t setArcDirection(Hdc hdc, int32_t direction) {
  if (direction != AD_COUNTERCLOCKWISE && direction != AD_CLOCKWISE) return 0;
  return exchange(hdc, &DcState::arcDirection, direction, 0);
}
bool setBrushOrgEx(Hdc hdc, int32_t x, int32_t y, Point* previous) {
  DeviceContext* dc = drawingContext(hdc);
  if (!dc) return false;
  if (previous) *previous = dc->state.brushOrigin;
  dc->state.brushOrigin = Point{x, y};
  return true;
}

// ---- clipping -----------------------------------------------------------------------------------

int32_t extSelectClipRgn(Hdc hdc, Hrgn region, int32_t mode) {
  WindowCore* core = nullptr;
  DeviceContext* dc = drawingContext(hdc, &core);
  if (!dc) return ERROR_REGION;
  DcState& s = dc->state;
  if (!region) {
    // A null region removes the clip, which makes sense only as a copy; the other modes need a
    // region to combine with.
    if (mode != RGN_COPY) return ERROR_REGION;
    s.hasClip = false;
    s.clip.clear();
    return SIMPLEREGION;
  }
  const RegionObject* r = core->gdi().find<RegionObject>(region);
  if (!r) return ERROR_REGION;
  // Combining with "no clip region" combines with the whole area.
  Region current = s.hasClip ? s.clip : areaOf(*core, *dc);
  // The work is done on a copy, so an unknown mode returns with the context's clip unchanged.
  switch (mode) {
    case RGN_COPY: current = r->region; break;
    case RGN_AND: current.intersect(r->region); break;
    case RGN_OR: current.unite(r->region); break;
    case RGN_XOR: current.exclusiveOr(r->region); break;
    case RGN_DIFF: current.subtract(r->region); break;
    default: return ERROR_REGION;
  }
  // The context stores the region's value and not its handle. The caller may delete the region
  // afterwards, as clipWithRect does with its temporary one.
  s.clip = current;
  s.hasClip = true;
  return clipResult(*dc);
}

int32_t selectClipRgn(Hdc hdc, Hrgn region) { return extSelectClipRgn(hdc, region, RGN_COPY); }

namespace {
int32_t clipWithRect(Hdc hdc, const Rect& r, int32_t mode) {
  const Hrgn region = createRectRgnIndirect(r);
  const int32_t out = extSelectClipRgn(hdc, region, mode);
  deleteObject(region);
  return out;
}
}  // namespace

int32_t intersectClipRect(Hdc hdc, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  return clipWithRect(hdc, Rect{left, top, right, bottom}, RGN_AND);
}

int32_t excludeClipRect(Hdc hdc, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  return clipWithRect(hdc, Rect{left, top, right, bottom}, RGN_DIFF);
}

int32_t getClipBox(Hdc hdc, Rect& out) {
  WindowCore* core = nullptr;
  DeviceContext* dc = drawingContext(hdc, &core);
  if (!dc) return ERROR_REGION;
  // The box covers what can really be painted, the clip region cut by the context's own area,
  // whereas getClipRgn reports the selected clip alone.
  const Region r = effectiveClip(*core, *dc);
  out = r.bounds();
  return r.complexity();
}

int32_t getClipRgn(Hdc hdc, Hrgn into) {
  WindowCore* core = nullptr;
  DeviceContext* dc = drawingContext(hdc, &core);
  RegionObject* r = core ? core->gdi().find<RegionObject>(into) : nullptr;
  // Three answers: -1 for a bad handle, 0 when no clip is set, with the region left as it was, and
  // 1 when the clip was copied.
  if (!dc || !r) return -1;
  if (!dc->state.hasClip) return 0;
  r->region = dc->state.clip;
  return 1;
}

// ---- regions ------------------------------------------------------------------------------------

int32_t combineRgn(Hrgn destination, Hrgn a, Hrgn b, int32_t mode) {
  RegionObject* d = object<RegionObject>(destination);
  const RegionObject* ra = object<RegionObject>(a);
  // A copy uses one source, so b may be null in that mode; ra stands in for it to pass the check
  // below.
  const RegionObject* rb = mode == RGN_COPY ? ra : object<RegionObject>(b);
  if (!d || !ra || !rb) return ERROR_REGION;
  // The result is built apart from its sources, so the destination may be the same region as a or
  // b, and a bad mode leaves it unchanged.
  Region out = ra->region;
  switch (mode) {
    case RGN_COPY: break;
    case RGN_AND: out.intersect(rb->region); break;
    case RGN_OR: out.unite(rb->region); break;
    case RGN_XOR: out.exclusiveOr(rb->region); break;
    case RGN_DIFF: out.subtract(rb->region); break;
    default: return ERROR_REGION;
  }
  d->region = out;
  return d->region.complexity();
}

int32_t offsetRgn(Hrgn region, int32_t dx, int32_t dy) {
  RegionObject* r = object<RegionObject>(region);
  if (!r) return ERROR_REGION;
  r->region.offset(dx, dy);
  return r->region.complexity();
}

bool setRectRgn(Hrgn region, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  RegionObject* r = object<RegionObject>(region);
  if (!r) return false;
  // Replaces the contents under the same handle, so holders of the handle see the new rectangle.
  r->region = Region(ordered(left, top, right, bottom));
  return true;
}

bool equalRgn(Hrgn a, Hrgn b) {
  const RegionObject* ra = object<RegionObject>(a);
  const RegionObject* rb = object<RegionObject>(b);
  return ra && rb && ra->region == rb->region;
}

bool ptInRegion(Hrgn region, int32_t x, int32_t y) {
  const RegionObject* r = object<RegionObject>(region);
  return r && r->region.contains(Point{x, y});
}

bool rectInRegion(Hrgn region, const Rect& rect) {
  const RegionObject* r = object<RegionObject>(region);
  return r && r->region.overlaps(rect);
}

int32_t getRgnBox(Hrgn region, Rect& out) {
  const RegionObject* r = object<RegionObject>(region);
  if (!r) return ERROR_REGION;
  out = r->region.bounds();
  return r->region.complexity();
}

std::vector<Rect> regionRects(Hrgn region) {
  const RegionObject* r = object<RegionObject>(region);
  return r ? r->region.rects() : std::vector<Rect>{};
}

bool invalidateRgn(Hwnd hwnd, Hrgn region, bool erase) {
  WindowCore* core = ownerCore();
  WindowRecord* w = core ? core->find(hwnd) : nullptr;
  if (!w) return false;
  // No region means the whole client area, which invalidateRect handles.
  if (!region) return invalidateRect(hwnd, nullptr, erase);
  const RegionObject* r = core->gdi().find<RegionObject>(region);
  if (!r) return false;
  Region add = r->region;
  // Parts outside the client area are dropped, so they cannot leave the window with an update
  // region that no painting would clear.
  add.intersect(w->clientRect());
  w->update.unite(add);
  // An erase request stays once made: a later call without erase must not cancel it.
  w->erasePending = w->erasePending || erase;
  return true;
}

bool alphaBlendAvailable() {
  GdiState* g = state();
  return g && g->alphaBlendAvailable;
}

bool transparentBltAvailable() {
  GdiState* g = state();
  return g && g->transparentBltAvailable;
}

}  // namespace plat::ui
