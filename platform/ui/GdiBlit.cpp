// Block transfers between contexts, colour-keyed and blended copies, scrolling and image drawing.
#include <memory>

#include "platform/ui/Gdi.h"
#include "platform/ui/WindowCore.h"
#include "platform/ui/gfx/Rop.h"
#include "platform/ui/gfx/Transfer.h"

namespace plat::ui {

namespace {

// Everything one transfer needs, gathered by open(). The source pointer may point into snapshot,
// so an Ends has to stay alive until the last transfer built from it is done.
struct Ends {
  WindowCore* core = nullptr;
  DeviceContext* dst = nullptr;
  DeviceContext* src = nullptr;
  const Surface* source = nullptr;
  std::unique_ptr<Surface> snapshot;  // a copy when source and destination share pixels
  std::vector<gfx::Target> targets;
};

// False when the destination is missing, or a source is needed and missing.
bool open(Hdc dst, Hdc src, bool needsSource, Ends& e) {
  // The core comes from the destination alone. The source context is looked up without one, and
  // both are then resolved against e.core.
  e.dst = gdiContext(dst, &e.core);
  if (!e.dst) return false;
  e.targets = targetsOf(*e.core, *e.dst);
  // For an operation such as BLACKNESS the source handle is never looked up, so it may be null;
  // src and source then stay null as well.
  if (!needsSource) return true;
  e.src = gdiContext(src, nullptr);
  if (!e.src) return false;
  Surface* s = sourceSurfaceOf(*e.core, *e.src);
  if (!s) return false;
  // A single target on the source's own surface is enough to need the copy. Moving a bitmap one
  // pixel to the right within itself could otherwise read pixels that were just written and smear
  // the first column across.
  for (const gfx::Target& t : e.targets) {
    if (t.surface == s) {
      e.snapshot = std::make_unique<Surface>(*s);
      s = e.snapshot.get();
      break;
    }
  }
  e.source = s;
  return true;
}

// Fills in the geometry and the colours only. The raster operation, pattern and halftone flag are
// set by transferWith(), because the keyed and blended copies do not set them.
gfx::TransferRequest request(const Ends& e, int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx, int32_t sy, int32_t sw,
                             int32_t sh) {
  gfx::TransferRequest r;
  r.dx = x;
  r.dy = y;
  r.dw = w;
  r.dh = h;
  r.source = e.source;
  r.sx = sx;
  r.sy = sy;
  r.sw = sw;
  r.sh = sh;
  r.colours.destinationText = rgbOf(*e.core, *e.dst, e.dst->state.textColor);
  r.colours.destinationBack = rgbOf(*e.core, *e.dst, e.dst->state.bkColor);
  // src is null when open() was told that no source is needed, so there is no source background to
  // resolve.
  if (e.src) r.colours.sourceBack = rgbOf(*e.core, *e.src, e.src->state.bkColor);
  return r;
}

bool transferWith(Hdc dst, int32_t x, int32_t y, int32_t w, int32_t h, Hdc src, int32_t sx, int32_t sy, int32_t sw,
                  int32_t sh, uint32_t rop) {
  const uint8_t table = gfx::rop3Table(rop);
  Ends e;
  if (!open(dst, src, gfx::rop3UsesSource(table), e)) return false;
  gfx::TransferRequest r = request(e, x, y, w, h, sx, sy, sw, sh);
  r.rop = table;
  // Declared outside the if because r.pattern points at it until the last target is done.
  gfx::Paint brush;
  if (brushPaint(*e.core, *e.dst, e.dst->state.brush, brush)) {
    // The ternary table already decides how pattern and destination combine, so the context's own
    // pen mode must not be applied a second time.
    brush.rop2 = R2_COPYPEN;
    r.pattern = &brush;
  }
  r.halftone = e.dst->state.stretchMode == HALFTONE;
  for (const gfx::Target& t : e.targets) gfx::transfer(t, r);
  return true;
}

}  // namespace

// Passes the same size for both ends, which makes it the unscaled case of stretchBlt().
bool bitBlt(Hdc dst, int32_t x, int32_t y, int32_t width, int32_t height, Hdc src, int32_t sx, int32_t sy, uint32_t rop) {
  return transferWith(dst, x, y, width, height, src, sx, sy, width, height, rop);
}

bool stretchBlt(Hdc dst, int32_t x, int32_t y, int32_t width, int32_t height, Hdc src, int32_t sx, int32_t sy, int32_t sw,
                int32_t sh, uint32_t rop) {
  return transferWith(dst, x, y, width, height, src, sx, sy, sw, sh, rop);
}

bool transparentBlt(Hdc dst, int32_t x, int32_t y, int32_t width, int32_t height, Hdc src, int32_t sx, int32_t sy, int32_t sw,
                    int32_t sh, ColorRef key) {
  // Zero and negative sizes are refused here, whereas stretchBlt() hands them on to the transfer
  // unchecked.
  if (!transparentBltAvailable() || width <= 0 || height <= 0 || sw <= 0 || sh <= 0) return false;
  Ends e;
  if (!open(dst, src, true, e)) return false;
  const gfx::TransferRequest r = request(e, x, y, width, height, sx, sy, sw, sh);
  // The key names a colour of the source, so it is resolved through the source context and not the
  // destination's.
  const uint32_t keyRgb = rgbOf(*e.core, *e.src, key);
  for (const gfx::Target& t : e.targets) gfx::transparentTransfer(t, r, keyRgb);
  return true;
}

bool alphaBlend(Hdc dst, int32_t x, int32_t y, int32_t width, int32_t height, Hdc src, int32_t sx, int32_t sy, int32_t sw,
                int32_t sh, BlendFunction blend) {
  if (!alphaBlendAvailable() || blend.BlendOp != AC_SRC_OVER || width <= 0 || height <= 0 || sw <= 0 || sh <= 0) return false;
  Ends e;
  if (!open(dst, src, true, e)) return false;
  // Only this bit is tested; other bits in AlphaFormat are ignored.
  const bool perPixel = (blend.AlphaFormat & AC_SRC_ALPHA) != 0;
  // Per-pixel alpha lives only in 32-bit bitmaps.
  if (perPixel && !(e.source->bitsPerPixel() == 32 && e.source->depth() == 32)) return false;
  const gfx::TransferRequest r = request(e, x, y, width, height, sx, sy, sw, sh);
  for (const gfx::Target& t : e.targets) gfx::alphaTransfer(t, r, blend.SourceConstantAlpha, perPixel);
  return true;
}

bool scrollDC(Hdc hdc, int32_t dx, int32_t dy, const Rect* scroll, const Rect* clip, Hrgn update, Rect* updateRect) {
  WindowCore* core = nullptr;
  DeviceContext* dc = gdiContext(hdc, &core);
  if (!dc || dc->kind == DcKind::Display) return false;
  Surface* surface = sourceSurfaceOf(*core, *dc);
  if (!surface) return false;
  Region area = effectiveClip(*core, *dc);
  // Keeps every later read and write inside the surface, whatever the caller's rectangles say.
  area.intersect(Rect{0, 0, surface->width(), surface->height()});
  if (scroll) area.intersect(*scroll);
  if (clip) area.intersect(*clip);
  // What lands: the readable pixels moved, inside the area.
  Region landed = area;
  // With an area from 0 to 100 across and dx = 10, the landed part is 10 to 100 and the strip 0 to
  // 10 is uncovered. With dx = 100 nothing lands and the whole area is uncovered.
  landed.offset(dx, dy);
  landed.intersect(area);
  // Reading from a copy makes the loop order irrelevant when the old and new places overlap.
  const Surface before = *surface;
  for (const Rect& r : landed.rects()) {
    for (int32_t y = r.top; y < r.bottom; ++y) {
      // landed is a part of the area shifted by (dx, dy), so stepping back by that much always
      // reads from inside the area.
      for (int32_t x = r.left; x < r.right; ++x) surface->setValue(x, y, before.value(x - dx, y - dy));
    }
  }
  Region uncovered = area;
  uncovered.subtract(landed);
  if (update) {
    RegionObject* u = core->gdi().find<RegionObject>(update);
    if (!u) return false;
    u->region = uncovered;
  }
  if (updateRect) *updateRect = uncovered.bounds();
  return true;
}

bool drawImage(Hdc hdc, const Image& image, int32_t x, int32_t y) {
  WindowCore* core = nullptr;
  DeviceContext* dc = gdiContext(hdc, &core);
  // The product is taken in size_t so that large dimensions do not overflow 32 bits, and the exact
  // match keeps the indexing below within the pixel array.
  if (!dc || image.width <= 0 || image.height <= 0 || image.pixels.size() != size_t(image.width) * size_t(image.height)) return false;
  Surface source = Surface::make(image.width, image.height, 32, false, {}, 32);
  for (int32_t row = 0; row < image.height; ++row) {
    for (int32_t col = 0; col < image.width; ++col) source.setValue(col, row, image.pixels[size_t(row) * size_t(image.width) + size_t(col)]);
  }
  gfx::TransferRequest r;
  r.dx = x;
  r.dy = y;
  r.dw = image.width;
  r.dh = image.height;
  r.source = &source;
  r.sw = image.width;
  r.sh = image.height;
  // A constant alpha of 255 adds no fading, which leaves the image's own alpha in control.
  for (const gfx::Target& t : targetsOf(*core, *dc)) gfx::alphaTransfer(t, r, 255, true);
  return true;
}

}  // namespace plat::ui
