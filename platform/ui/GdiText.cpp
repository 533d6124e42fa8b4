// Text through a context: the selected font realized by the font system, alignment, opaque
// backgrounds, grey or monochrome glyphs, underline and strike-out, metrics, extents, font families
// and private fonts.
#include <algorithm>
#include <cstring>

#include "platform/ui/Gdi.h"
#include "platform/ui/WindowCore.h"

namespace plat::ui {

namespace {

gfx::RealizedFont* fontOf(WindowCore& core, const DeviceContext& dc) {
  const FontObject* f = core.gdi().find<FontObject>(dc.state.font);
  if (!f) return nullptr;
  return core.gdi().fonts().realize(f->font);
}

int32_t widthOf(gfx::RealizedFont& font, const std::vector<uint32_t>& cps) {
  int32_t w = 0;
  for (uint32_t cp : cps) w += font.advance(cp);
  return w;
}

void fillSolid(const std::vector<gfx::Target>& targets, const Rect& r, uint32_t rgb) {
  gfx::Paint p;
  p.rgb = rgb;
  for (const gfx::Target& t : targets) {
    gfx::Painter painter(t, p);
    for (int32_t y = r.top; y < r.bottom; ++y) painter.span(y, r.left, r.right);
  }
}

// Glyph coverage over the destination: monochrome text sets pixels, grey text mixes by coverage.
void plotGlyphs(const std::vector<gfx::Target>& targets, gfx::RealizedFont& font, const std::vector<uint32_t>& cps, int32_t x,
                int32_t baseline, uint32_t rgb, const Rect* clip) {
  for (const gfx::Target& t : targets) {
    Surface& s = *t.surface;
    const uint32_t ink = s.encode(rgb);
    font.render(cps, x, baseline, [&](int32_t gx, int32_t gy, uint8_t c) {
      if (clip && !clip->contains(Point{gx, gy})) return;
      const int32_t sx = gx + t.offset.x, sy = gy + t.offset.y;
      bool inside = false;
      for (const Rect& r : t.clip) {
        if (r.contains(Point{sx, sy})) {
          inside = true;
          break;
        }
      }
      if (!inside) return;
      if (c == 255 || s.bitsPerPixel() < 16) {
        if (c >= 128) s.setValue(sx, sy, ink);
        return;
      }
      const uint32_t d = s.rgbAt(sx, sy);
      uint32_t mixed = 0;
      for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t v = ((rgb >> shift & 0xFF) * c + (d >> shift & 0xFF) * (255u - c) + 127) / 255;
        mixed |= v << shift;
      }
      s.setValue(sx, sy, s.encode(mixed));
    });
  }
}

}  // namespace

bool extTextOut(Hdc hdc, int32_t x, int32_t y, uint32_t options, const Rect* rect, std::string_view text) {
  WindowCore* core = nullptr;
  DeviceContext* dc = gdiContext(hdc, &core);
  if (!dc) return false;
  gfx::RealizedFont* font = fontOf(*core, *dc);
  if (!font) return false;
  const std::vector<gfx::Target> targets = targetsOf(*core, *dc);
  const uint32_t align = dc->state.textAlign;
  if (align & TA_UPDATECP) {
    x = dc->state.position.x;
    y = dc->state.position.y;
  }
  const std::vector<uint32_t> cps = font->decode(text);
  const int32_t width = widthOf(*font, cps);
  const TextMetric& tm = font->metrics();
  int32_t left = x;
  if ((align & TA_HORIZONTAL_MASK) == TA_CENTER) {
    left = x - width / 2;
  } else if ((align & TA_HORIZONTAL_MASK) == TA_RIGHT) {
    left = x - width;
  }
  int32_t baseline = y + tm.tmAscent;
  if ((align & TA_VERTICAL_MASK) == TA_BASELINE) {
    baseline = y;
  } else if ((align & TA_VERTICAL_MASK) == TA_BOTTOM) {
    baseline = y - tm.tmDescent;
  }
  const uint32_t textRgb = rgbOf(*core, *dc, dc->state.textColor);
  const uint32_t backRgb = rgbOf(*core, *dc, dc->state.bkColor);
  if ((options & ETO_OPAQUE) && rect) fillSolid(targets, *rect, backRgb);
  const Rect* clip = (options & ETO_CLIPPED) ? rect : nullptr;
  const Rect cell{left, baseline - tm.tmAscent, left + width, baseline + tm.tmDescent};
  if (dc->state.bkMode == OPAQUE) fillSolid(targets, clip ? intersectRects(cell, *clip) : cell, backRgb);
  plotGlyphs(targets, *font, cps, left, baseline, textRgb, clip);
  auto line = [&](std::pair<int32_t, int32_t> l) {
    Rect r{left, baseline + l.first, left + width, baseline + l.first + l.second};
    if (clip) r = intersectRects(r, *clip);
    fillSolid(targets, r, textRgb);
  };
  if (tm.tmUnderlined) line(font->underline());
  if (tm.tmStruckOut) line(font->strikeOut());
  if (align & TA_UPDATECP) {
    if ((align & TA_HORIZONTAL_MASK) == TA_LEFT) dc->state.position.x = x + width;
    if ((align & TA_HORIZONTAL_MASK) == TA_RIGHT) dc->state.position.x = x - width;
  }
  return true;
}

bool textOut(Hdc hdc, int32_t x, int32_t y, std::string_view text) { return extTextOut(hdc, x, y, 0, nullptr, text); }

bool getTextExtentPoint32(Hdc hdc, std::string_view text, Size& out) {
  WindowCore* core = nullptr;
  DeviceContext* dc = gdiContext(hdc, &core);
  gfx::RealizedFont* font = dc ? fontOf(*core, *dc) : nullptr;
  if (!font) return false;
  out = Size{widthOf(*font, font->decode(text)), font->metrics().tmHeight};
  return true;
}

bool getTextMetrics(Hdc hdc, TextMetric& out) {
  WindowCore* core = nullptr;
  DeviceContext* dc = gdiContext(hdc, &core);
  gfx::RealizedFont* font = dc ? fontOf(*core, *dc) : nullptr;
  if (!font) return false;
  out = font->metrics();
  return true;
}

std::string getTextFace(Hdc hdc) {
  WindowCore* core = nullptr;
  DeviceContext* dc = gdiContext(hdc, &core);
  const FontObject* f = dc ? core->gdi().find<FontObject>(dc->state.font) : nullptr;
  return f ? std::string(f->font.lfFaceName, strnlen(f->font.lfFaceName, LF_FACESIZE)) : std::string();
}

int32_t enumFontFamilies(Hdc hdc, const FontFamilyProc& proc) {
  WindowCore* core = nullptr;
  DeviceContext* dc = gdiContext(hdc, &core);
  if (!dc || !proc) return 0;
  int32_t last = 1;
  for (const gfx::FontFamily& family : core->gdi().fonts().families()) {
    LogFont lf;
    lf.lfHeight = -12;
    lf.lfCharSet = family.charSet;
    lf.lfPitchAndFamily = family.pitchAndFamily;
    std::strncpy(lf.lfFaceName, family.face.c_str(), LF_FACESIZE - 1);
    TextMetric tm;
    if (gfx::RealizedFont* font = core->gdi().fonts().realize(lf)) tm = font->metrics();
    constexpr uint32_t kTrueTypeFont = 4;
    last = proc(lf, tm, kTrueTypeFont);
    if (last == 0) break;
  }
  return last;
}

int32_t addFontResourceEx(const std::string& path, uint32_t flags) {
  WindowCore* core = ownerCore();
  if (!core || !(flags & FR_PRIVATE)) return 0;
  return core->gdi().fonts().addPrivateFont(path) ? 1 : 0;
}

bool removeFontResourceEx(const std::string& path, uint32_t flags) {
  WindowCore* core = ownerCore();
  if (!core || !(flags & FR_PRIVATE)) return false;
  return core->gdi().fonts().removePrivateFont(path);
}

}  // namespace plat::ui
