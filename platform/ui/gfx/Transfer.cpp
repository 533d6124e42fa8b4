// Block transfers: pixel mapping with mirroring and source clipping, format conversion, ternary
// raster operations, halftone resampling through pixman, colour keys and alpha blending.
#include "platform/ui/gfx/Transfer.h"

#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/ui/gfx/Rop.h"

namespace plat::ui::gfx {

namespace {

// One axis of a transfer: destination index i of n maps to source index `at(i)` of m.
struct Axis {
  int32_t d0 = 0, n = 0;  // normalized destination start and length
  int32_t s0 = 0, m = 0;  // normalized source start and length
  bool flip = false;

  Axis(int32_t d, int32_t dn, int32_t s, int32_t sm) {
    if (dn < 0) {
      d += dn;
      dn = -dn;
      flip = !flip;
    }
    if (sm < 0) {
      s += sm;
      sm = -sm;
      flip = !flip;
    }
    d0 = d;
    n = dn;
    s0 = s;
    m = sm;
  }
  // The source pixel whose span holds the destination pixel's centre.
  int32_t at(int32_t i) const {
    const int64_t j = (n == m) ? i : ((2 * int64_t{i} + 1) * m) / (2 * int64_t{n});
    return s0 + static_cast<int32_t>(flip ? m - 1 - j : j);
  }
};

// Calls visit(dstSurfaceX, dstSurfaceY, drawX, drawY, srcSurfaceX, srcSurfaceY) for each destination
// pixel inside the clip whose source pixel lies on the source surface.
template <typename Visit>
void forEachMapped(const Target& target, const TransferRequest& r, Visit&& visit) {
  const Axis ax(r.dx, r.dw, r.sx, r.sw);
  const Axis ay(r.dy, r.dh, r.sy, r.sh);
  if (ax.n == 0 || ay.n == 0) return;
  const Rect box{ax.d0 + target.offset.x, ay.d0 + target.offset.y, ax.d0 + ax.n + target.offset.x, ay.d0 + ay.n + target.offset.y};
  for (const Rect& c : target.clip) {
    const Rect part = intersectRects(box, c);
    for (int32_t ty = part.top; ty < part.bottom; ++ty) {
      const int32_t drawY = ty - target.offset.y;
      const int32_t srcY = r.source ? ay.at(drawY - ay.d0) + r.sourceOffset.y : 0;
      if (r.source && (srcY < 0 || srcY >= r.source->height())) continue;
      for (int32_t tx = part.left; tx < part.right; ++tx) {
        const int32_t drawX = tx - target.offset.x;
        const int32_t srcX = r.source ? ax.at(drawX - ax.d0) + r.sourceOffset.x : 0;
        if (r.source && (srcX < 0 || srcX >= r.source->width())) continue;
        visit(tx, ty, drawX, drawY, srcX, srcY);
      }
    }
  }
}

// A source value in the destination's terms, by the monochrome rules where either end is one.
uint32_t convert(const Surface& src, uint32_t v, const Surface& dst, const TransferColours& colours) {
  if (src.isMono() && dst.isMono()) return v;
  if (src.isMono()) return dst.encode(v ? colours.destinationBack : colours.destinationText);
  if (dst.isMono()) return src.decode(v) == (colours.sourceBack & 0xFFFFFFu) ? 1u : 0u;
  if (src.bitsPerPixel() == dst.bitsPerPixel() && src.depth() == dst.depth() &&
      (src.bitsPerPixel() >= 16 || src.colourTable() == dst.colourTable())) {
    return v;
  }
  return dst.encode(src.decode(v));
}

// The source rectangle resampled with pixman's separable box filter to dw × dh, as 32-bit values
// top-down (alpha kept for 32-bit sources); only the part `part` of the result is made, so a huge
// stretch costs what shows of it.
Surface halftoneResample(const Surface& src, int32_t sx, int32_t sy, int32_t sw, int32_t sh, int32_t dw, int32_t dh, const Rect& part) {
  Surface copy = Surface::make(sw, sh, 32, false, {}, 32);
  for (int32_t y = 0; y < sh; ++y) {
    for (int32_t x = 0; x < sw; ++x) {
      const int32_t px = std::clamp(sx + x, 0, src.width() - 1), py = std::clamp(sy + y, 0, src.height() - 1);
      const uint32_t v = src.value(px, py);
      const uint32_t alpha = src.bitsPerPixel() == 32 && src.depth() == 32 ? (v & 0xFF000000u) : 0xFF000000u;
      copy.setValue(x, y, src.decode(v) | alpha);
    }
  }
  Surface out = Surface::make(part.width(), part.height(), 32, false, {}, 32);
  pixman_image_t* from = pixman_image_create_bits(PIXMAN_a8r8g8b8, sw, sh, reinterpret_cast<uint32_t*>(copy.bits()), copy.pitchBytes());
  pixman_image_t* to = pixman_image_create_bits(PIXMAN_a8r8g8b8, part.width(), part.height(), reinterpret_cast<uint32_t*>(out.bits()), out.pitchBytes());
  pixman_transform_t t;
  pixman_transform_init_scale(&t, pixman_double_to_fixed(double(sw) / dw), pixman_double_to_fixed(double(sh) / dh));
  // The part's offset goes into the transform in source units: pixman's 16.16 coordinates would
  // overflow for a part far into a large stretch.
  t.matrix[0][2] = pixman_double_to_fixed(part.left * double(sw) / dw);
  t.matrix[1][2] = pixman_double_to_fixed(part.top * double(sh) / dh);
  pixman_image_set_transform(from, &t);
  int params = 0;
  pixman_fixed_t* filter = pixman_filter_create_separable_convolution(
      &params, pixman_double_to_fixed(std::max(1.0, double(sw) / dw)), pixman_double_to_fixed(std::max(1.0, double(sh) / dh)),
      PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, 4, 4);
  pixman_image_set_filter(from, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, filter, params);
  free(filter);
  pixman_image_set_repeat(from, PIXMAN_REPEAT_PAD);
  pixman_image_composite32(PIXMAN_OP_SRC, from, nullptr, to, 0, 0, 0, 0, 0, 0, part.width(), part.height());
  pixman_image_unref(from);
  pixman_image_unref(to);
  return out;
}

uint8_t mul255(uint32_t a, uint32_t b) { return static_cast<uint8_t>((a * b + 127) / 255); }

}  // namespace

void transfer(const Target& target, const TransferRequest& r) {
  Surface& dst = *target.surface;
  const uint8_t rop = r.rop;
  const uint32_t mask = dst.valueMask();
  std::unique_ptr<Painter> pattern;
  if (rop3UsesPattern(rop) && r.pattern) pattern = std::make_unique<Painter>(target, *r.pattern);
  const bool needsSource = rop3UsesSource(rop);
  if (needsSource && !r.source) return;

  const Axis ax(r.dx, r.dw, r.sx, r.sw);
  const Axis ay(r.dy, r.dh, r.sy, r.sh);
  const bool resample = needsSource && r.halftone && (ax.n != ax.m || ay.n != ay.m) && !ax.flip && !ay.flip;
  if (resample) {
    // Resample the part of the source that lies on its surface, then copy it 1:1 to the
    // matching destination part.
    const Rect srcBox = intersectRects(Rect{ax.s0 + r.sourceOffset.x, ay.s0 + r.sourceOffset.y, ax.s0 + ax.m + r.sourceOffset.x, ay.s0 + ay.m + r.sourceOffset.y},
                                       Rect{0, 0, r.source->width(), r.source->height()});
    if (srcBox.isEmpty()) return;
    const double kx = double(ax.n) / ax.m, ky = double(ay.n) / ay.m;
    const int32_t left = static_cast<int32_t>(std::lround((srcBox.left - r.sourceOffset.x - ax.s0) * kx));
    const int32_t top = static_cast<int32_t>(std::lround((srcBox.top - r.sourceOffset.y - ay.s0) * ky));
    const int32_t right = static_cast<int32_t>(std::lround((srcBox.right - r.sourceOffset.x - ax.s0) * kx));
    const int32_t bottom = static_cast<int32_t>(std::lround((srcBox.bottom - r.sourceOffset.y - ay.s0) * ky));
    if (right <= left || bottom <= top) return;
    // Only what the clip lets through, in the resampled picture's coordinates.
    Rect shown{};
    for (const Rect& c : target.clip) shown = unionRects(shown, c);
    shown = offsetRect(shown, -target.offset.x - (ax.d0 + left), -target.offset.y - (ay.d0 + top));
    shown = intersectRects(shown, Rect{0, 0, right - left, bottom - top});
    if (shown.isEmpty()) return;
    const Surface scaled =
        halftoneResample(*r.source, srcBox.left, srcBox.top, srcBox.width(), srcBox.height(), right - left, bottom - top, shown);
    TransferRequest plain = r;
    plain.dx = ax.d0 + left + shown.left;
    plain.dy = ay.d0 + top + shown.top;
    plain.dw = shown.width();
    plain.dh = shown.height();
    plain.source = &scaled;
    plain.sourceOffset = Point{};
    plain.sx = 0;
    plain.sy = 0;
    plain.sw = plain.dw;
    plain.sh = plain.dh;
    plain.halftone = false;
    // The resampled copy is true colour: a monochrome destination still keys on the source's background.
    transfer(target, plain);
    return;
  }

  // Plain copies between 32-bit surfaces of one depth go row by row.
  if (rop == 0xCC && ax.n == ax.m && ay.n == ay.m && !ax.flip && !ay.flip && r.source->bitsPerPixel() == 32 &&
      dst.bitsPerPixel() == 32 && r.source->depth() == dst.depth()) {
    const Rect srcOnDest = offsetRect(Rect{0, 0, r.source->width(), r.source->height()},
                                      ax.d0 - ax.s0 - r.sourceOffset.x + target.offset.x, ay.d0 - ay.s0 - r.sourceOffset.y + target.offset.y);
    const Rect box = intersectRects(Rect{ax.d0 + target.offset.x, ay.d0 + target.offset.y, ax.d0 + ax.n + target.offset.x, ay.d0 + ay.n + target.offset.y}, srcOnDest);
    for (const Rect& c : target.clip) {
      const Rect part = intersectRects(box, c);
      for (int32_t ty = part.top; ty < part.bottom; ++ty) {
        const uint32_t* from = r.source->row(ty - srcOnDest.top) + (part.left - srcOnDest.left);
        std::copy_n(from, part.width(), dst.row(ty) + part.left);
      }
    }
    return;
  }

  TransferRequest mapped = r;
  if (!needsSource) mapped.source = nullptr;
  forEachMapped(target, mapped, [&](int32_t tx, int32_t ty, int32_t drawX, int32_t drawY, int32_t srcX, int32_t srcY) {
    const uint32_t s = needsSource ? convert(*r.source, r.source->value(srcX, srcY), dst, r.colours) : 0;
    const uint32_t p = pattern ? pattern->valueAt(drawX, drawY) : 0;
    const uint32_t d = dst.value(tx, ty);
    dst.setValue(tx, ty, rop3(rop, p, s, d) & mask);
  });
}

void transparentTransfer(const Target& target, const TransferRequest& r, uint32_t keyRgb) {
  if (!r.source) return;
  Surface& dst = *target.surface;
  forEachMapped(target, r, [&](int32_t tx, int32_t ty, int32_t, int32_t, int32_t srcX, int32_t srcY) {
    const uint32_t v = r.source->value(srcX, srcY);
    if (r.source->decode(v) == (keyRgb & 0xFFFFFFu)) return;
    dst.setValue(tx, ty, convert(*r.source, v, dst, r.colours));
  });
}

void alphaTransfer(const Target& target, const TransferRequest& r, uint8_t constantAlpha, bool perPixel) {
  if (!r.source) return;
  Surface& dst = *target.surface;
  const bool destinationAlpha = dst.bitsPerPixel() == 32 && dst.depth() == 32;
  forEachMapped(target, r, [&](int32_t tx, int32_t ty, int32_t, int32_t, int32_t srcX, int32_t srcY) {
    const uint32_t sv = r.source->value(srcX, srcY);
    const uint32_t s = r.source->decode(sv);
    const uint32_t dv = dst.value(tx, ty);
    const uint32_t d = dst.decode(dv);
    uint32_t out = 0;
    uint32_t sa;
    if (perPixel) {
      sa = mul255(sv >> 24, constantAlpha);
      for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t sc = mul255((s >> shift) & 0xFF, constantAlpha);
        const uint32_t dc = mul255((d >> shift) & 0xFF, 255 - sa);
        out |= std::min<uint32_t>(sc + dc, 255) << shift;
      }
    } else {
      sa = constantAlpha;
      for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t v = ((s >> shift & 0xFF) * sa + (d >> shift & 0xFF) * (255 - sa) + 127) / 255;
        out |= v << shift;
      }
    }
    uint32_t value = dst.encode(out);
    if (destinationAlpha) value |= uint32_t{std::min<uint32_t>(sa + mul255(dv >> 24, 255 - sa), 255)} << 24;
    dst.setValue(tx, ty, value);
  });
}

}  // namespace plat::ui::gfx
