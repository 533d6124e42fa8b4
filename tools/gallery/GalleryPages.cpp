// The pages of the drawing devices and bitmaps.
#include "tools/gallery/GalleryPages.h"

#include "framework/ui/graphics/UBitmap.h"
#include "framework/ui/graphics/UDIBitmap.h"
#include "framework/ui/graphics/UScheme.h"

namespace gallery {
namespace {

// A UPen is made from its colour alone and the rest is set afterwards, so a caller names just what
// differs from a solid, one pixel wide copy pen.
UPen pen(uint32_t rgb, int32_t width = 1, int16_t style = UPen::kStyleSolid, int16_t mode = UPen::kModeCopy) {
  UPen p{UColor(rgb)};
  p.setWidth(width);
  p.setStyle(style);
  p.setMode(mode);
  return p;
}

void line(UDrawDevice& d, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  d.moveTo(UPointCoords{x0, y0});
  d.lineTo(UPointCoords{x1, y1});
}

// A 16 × 16 two-colour checker for pattern brushes.
CmRef<UDIBitmap> checker() {
  CmRef<UDIBitmap> tile(new UDIBitmap(UPointCoords{16, 16}, 24, nullptr));
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 16; ++x) {
      // Three bytes a pixel, to match the depth of 24 above; another depth needs another factor.
      // The row address comes from the bitmap, so no row length is assumed here.
      uint8_t* p = tile->getRow(y) + 3 * x;
      // Squares of 4 pixels: (5, 2) gives 1 + 0, odd, so light; (5, 6) gives 1 + 1, even, so dark.
      // The pattern repeats after 8 pixels, so the 16 pixel tile joins itself without a seam.
      const bool dark = ((x / 4) + (y / 4)) % 2 == 0;
      p[0] = dark ? 0x90 : 0xF0;
      p[1] = dark ? 0x40 : 0xE0;
      p[2] = dark ? 0x20 : 0xD0;
    }
  return tile;
}

void drawDevices(UDrawDevice& d) {
  d.setPen(pen(0x000000));
  line(d, 10, 10, 110, 10);
  d.setPen(pen(0x000000, 1, UPen::kStyleDotted));
  line(d, 10, 20, 110, 20);
  line(d, 10, 26, 60, 60);
  d.setPen(pen(0x2040C0, 4));
  line(d, 10, 34, 110, 34);
  d.setPen(pen(0xC02020, 1));
  line(d, 20, 70, 110, 44);

  d.setPen(pen(0x0000FF));
  d.frameRect(URectCoords{130, 10, 190, 50});
  d.setBrush(UBrush(UColor(0xE03030u)));
  d.fillRect(URectCoords{200, 10, 250, 50});
  // The local reference holds the bitmap through the fill; the brush is handed a bare pointer.
  CmRef<UDIBitmap> tile = checker();
  d.setBrush(UBrush(tile.get()));
  d.fillRect(URectCoords{260, 10, 310, 60});

  d.setPen(pen(0x000000));
  d.setBrush(UBrush(UColor(0xF0D020u)));
  d.drawRoundRect(URectCoords{130, 60, 190, 100}, 16);
  d.setPen(pen(0x008000));
  d.frameEllipse(URectCoords{200, 60, 250, 100});
  d.setBrush(UBrush(UColor(0x30B040u)));
  d.fillEllipse(URectCoords{260, 70, 310, 110});

  int32_t y = 130;
  for (const int32_t size : {9, 12, 18}) {
    UFont font(int16_t{0}, "Arial", size, 0, 0, 1.0f);
    font.setColor(UColor(0x101010u));
    d.setFont(font);
    d.drawString("Varnix draws", UPointCoords{10, y});
    // The step grows with the font: the lines are placed at y 130, 149 and 171.
    y += size + 10;
  }

  // The fill below is 120 × 40 but shows just the 50 × 20 part inside this clip.
  d.setClipRect(URectCoords{10, 190, 60, 210});
  d.setBrush(UBrush(UColor(0x203080u)));
  d.fillRect(URectCoords{0, 180, 120, 220});
  // Opens the clip to far more than the page; left as it was, it would cut away the outlines that
  // follow, which start at x 130.
  d.setClipRect(URectCoords{-30000, -30000, 30000, 30000});

  // Not-xor: drawn twice the outer outline is gone again, the inner one stays.
  d.setPen(pen(0x000000, 1, UPen::kStyleSolid, UPen::kModeNotXor));
  d.frameRect(URectCoords{130, 120, 230, 200});
  d.frameRect(URectCoords{130, 120, 230, 200});
  d.frameRect(URectCoords{140, 130, 220, 190});
}

// 32 × 32: a gradient with a square of the key colour; the 32-bit one fades out to the right.
CmRef<UDIBitmap> sample(int32_t depth) {
  CmRef<UDIBitmap> b(new UDIBitmap(UPointCoords{32, 32}, depth, nullptr));
  b->setConstantAlpha(-1);
  UScheme* scheme = UScheme::getDefault();
  // The square takes the scheme's own transparent colour, so it follows a change of scheme;
  // magenta stands in when there is no default scheme.
  const uint32_t key = scheme ? scheme->getTransparentColor().toRgb() : 0xFF00FF;
  // 3 or 4 bytes a pixel. The loop writes three colour bytes, and a fourth at depth 32, so other
  // depths do not fit it.
  const int32_t step = depth / 8;
  for (int32_t y = 0; y < 32; ++y)
    for (int32_t x = 0; x < 32; ++x) {
      uint8_t* p = b->getRow(y) + step * x;
      const bool keyed = x >= 8 && x < 16 && y >= 8 && y < 16;
      // The lowest byte of the key goes first: 0xFF00FF is stored as 255, 0, 255. The gradients
      // stay within a byte: at x 31 they give 248 here and 131 in p[2], and the alpha ends at 69.
      p[0] = keyed ? static_cast<uint8_t>(key) : static_cast<uint8_t>(x * 8);
      p[1] = keyed ? static_cast<uint8_t>(key >> 8) : static_cast<uint8_t>(y * 8);
      p[2] = keyed ? static_cast<uint8_t>(key >> 16) : static_cast<uint8_t>(255 - x * 4);
      if (depth == 32) p[3] = keyed ? 255 : static_cast<uint8_t>(255 - x * 6);
    }
  // Has to follow the loop, since it scales the colours by the alpha written there.
  if (depth == 32) b->premultiply();
  return b;
}

void drawBitmaps(UDrawDevice& d) {
  d.setBrush(UBrush(UColor(0xC8C8C8u)));
  d.fillRect(URectCoords{0, 0, 440, 200});
  const URectCoords whole{0, 0, 32, 32};
  int32_t y = 10;
  for (const int32_t depth : {24, 32}) {
    CmRef<UDIBitmap> b = sample(depth);
    // Cells are 32 pixels wide with gaps of 8: the four modes at x 10, 50, 90 and 130, the blended
    // one at 170 and the fitted one at 210. The second depth starts at y 60.
    int32_t x = 10;
    for (const int16_t mode : {4, 3, 5, 8}) {
      d.drawBitmap(b.get(), whole, URectCoords{x, y, x + 32, y + 32}, mode);
      x += 40;
    }
    d.drawBitmapBlended(b.get(), whole, URectCoords{x, y, x + 32, y + 32}, 128, 4);
    x += 40;
    drawBitmapFitted(d, b.get(), URectCoords{x, y, x + 80, y + 40}, true);
    y += 50;
  }
  CmRef<UDIBitmap> b = sample(24);
  drawBitmapTiled(d, b.get(), URectCoords{10, 110, 200, 142}, URectCoords{10, 110, 200, 142});
  drawBitmapTiledMargin(d, URectCoords{220, 110, 430, 190}, b.get(), URectCoords{8, 8, 8, 8});
  CmRef<UDIBitmap> deep = sample(32);
  drawBitmapTiledBoth(d, deep.get(), URectCoords{10, 150, 200, 190}, URectCoords{10, 150, 200, 190});
}

}  // namespace

const std::vector<Page>& pages() {
  // Built at the first call and unchanged afterwards, so pointers from findPage and the references
  // views keep to a page stay valid until the program ends.
  static const std::vector<Page> all = {
      {"devices", 320, 220, &drawDevices},
      {"bitmaps", 440, 200, &drawBitmaps},
      elementsPage(),
      stripsPage(),
      windowsPage(),
      controlsPage(),
      listsPage(),
      listsSelectedPage(),
      dragDropPage(),
      switchesPage(),
      switchesPressedPage(),
      choicesPage(),
      displaysPage(),
      editorPage(),
      boxesPage(),
      colorsPage(),
      containersPage(),
      themesPage(),
      treesPage(),
      crossHairPage(),
      toolsPage(),
  };
  return all;
}

// The match is exact, case included; an unknown name gives null, which the caller has to test.
const Page* findPage(const std::string& name) {
  for (const Page& p : pages())
    if (p.name == name) return &p;
  return nullptr;
}

}  // namespace gallery
