// The pages of the scheme's standard elements and of the image kinds skins use: film strips,
// sections, nine-part bitmaps, bitmap fonts, icons and a rotated knob. Every image is drawn here
// in code, so the pages need no files.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "framework/ui/graphics/UAnimation.h"
#include "framework/ui/graphics/UBitmapFont.h"
#include "framework/ui/graphics/UBitmapKinds.h"
#include "framework/ui/graphics/UDIBitmap.h"
#include "framework/ui/graphics/UScheme.h"
#include "tools/gallery/GalleryPages.h"

namespace gallery {
namespace {

// --- Pixels of images made in code (24 or 32 bits, rows as the DIB keeps them) ------------------

void put(UDIBitmap& b, int32_t x, int32_t y, uint32_t rgb) {
  if (x < 0 || y < 0 || x >= b.getWidth() || y >= b.getHeight()) return;
  const int32_t step = b.getDepth() / 8;
  uint8_t* p = b.getRow(y) + step * x;
  p[0] = static_cast<uint8_t>(rgb);
  p[1] = static_cast<uint8_t>(rgb >> 8);
  p[2] = static_cast<uint8_t>(rgb >> 16);
  if (step == 4) p[3] = 255;
}

void box(UDIBitmap& b, int32_t l, int32_t t, int32_t r, int32_t bottom, uint32_t rgb) {
  for (int32_t y = t; y < bottom; ++y)
    for (int32_t x = l; x < r; ++x) put(b, x, y, rgb);
}

CmRef<UDIBitmap> image(int32_t w, int32_t h, uint32_t rgb, int32_t depth = 24) {
  CmRef<UDIBitmap> b(new UDIBitmap(UPointCoords{w, h}, depth, nullptr));
  b->setConstantAlpha(-1);
  box(*b, 0, 0, w, h, rgb);
  return b;
}

// A knob strip of `frames` 32 × 32 frames in a column: a grey disc whose pointer turns from
// lower left (-135°) to lower right (+135°).
constexpr int32_t kKnob = 32, kKnobFrames = 8;
CmRef<UDIBitmap> knobStrip() {
  CmRef<UDIBitmap> strip = image(kKnob, kKnob * kKnobFrames, 0xC8C8C8u);
  for (int32_t f = 0; f < kKnobFrames; ++f) {
    const int32_t top = f * kKnob;
    UDIBitmap& b = *strip;
    for (int32_t y = 0; y < kKnob; ++y)
      for (int32_t x = 0; x < kKnob; ++x) {
        const double dx = x + 0.5 - 16, dy = y + 0.5 - 16, d2 = dx * dx + dy * dy;
        if (d2 <= 14 * 14) put(b, x, top + y, d2 >= 12 * 12 ? 0x303030u : 0x707880u - static_cast<uint32_t>(y) * 0x010101u);
      }
    const double angle = (-135.0 + 270.0 * f / (kKnobFrames - 1)) * 3.14159265358979 / 180.0;
    for (int32_t r = 3; r < 12; ++r) {
      const int32_t x = static_cast<int32_t>(std::lround(16 + r * std::sin(angle)));
      const int32_t y = static_cast<int32_t>(std::lround(16 - r * std::cos(angle)));
      box(b, x - 1, top + y - 1, x + 1, top + y + 1, 0xF0F0F0u);
    }
  }
  return strip;
}

// A 24 × 24 panel for the nine-part bitmap: dark corners, striped edges (so stretching and
// tiling look different) and a dotted centre; the inner rectangle is (6, 6, 18, 18).
CmRef<UDIBitmap> panel() {
  CmRef<UDIBitmap> b = image(24, 24, 0x203040u);
  for (int32_t i = 6; i < 18; ++i) {
    const uint32_t stripe = (i / 2) % 2 ? 0x4080C0u : 0x80C0F0u;
    box(*b, i, 0, i + 1, 6, stripe);
    box(*b, i, 18, i + 1, 24, stripe);
    box(*b, 0, i, 6, i + 1, stripe);
    box(*b, 18, i, 24, i + 1, stripe);
  }
  box(*b, 6, 6, 18, 18, 0xE8E0C8u);
  box(*b, 11, 11, 13, 13, 0xC04020u);
  return b;
}

// Seven-segment digits and ":", "-", "." in 10 × 16 cells on black; `turned` gives the
// bottom-to-top layout (each glyph a quarter turn to the left, the first glyph at the bottom).
constexpr const char* kLedSet = "0123456789:-.";
constexpr int32_t kLedWidth = 10, kLedHeight = 16;
CmRef<UDIBitmap> ledFont(bool turned) {
  const int32_t n = static_cast<int32_t>(std::strlen(kLedSet));
  CmRef<UDIBitmap> flat = image(n * kLedWidth, kLedHeight, 0x000000u);
  // Segments a-g as bits 0-6.
  static const uint8_t digits[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
  const uint32_t lit = 0x40F060u;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t l = i * kLedWidth;
    const char c = kLedSet[i];
    const uint8_t s = c >= '0' && c <= '9' ? digits[c - '0'] : c == '-' ? 0x40 : 0;
    if (s & 0x01) box(*flat, l + 2, 1, l + 8, 2, lit);
    if (s & 0x02) box(*flat, l + 7, 2, l + 8, 7, lit);
    if (s & 0x04) box(*flat, l + 7, 9, l + 8, 14, lit);
    if (s & 0x08) box(*flat, l + 2, 14, l + 8, 15, lit);
    if (s & 0x10) box(*flat, l + 2, 9, l + 3, 14, lit);
    if (s & 0x20) box(*flat, l + 2, 2, l + 3, 7, lit);
    if (s & 0x40) box(*flat, l + 2, 7, l + 8, 9, lit);
    if (c == ':') {
      box(*flat, l + 4, 4, l + 6, 6, lit);
      box(*flat, l + 4, 10, l + 6, 12, lit);
    }
    if (c == '.') box(*flat, l + 4, 13, l + 6, 15, lit);
  }
  if (!turned) return flat;
  const int32_t w = flat->getWidth();
  CmRef<UDIBitmap> up = image(kLedHeight, w, 0x000000u);
  for (int32_t y = 0; y < kLedHeight; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const uint8_t* p = flat->getRow(y) + 3 * x;
      put(*up, y, w - 1 - x, static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16);
    }
  return up;
}

// --- The elements page ---------------------------------------------------------------------------

struct GalleryMenuItem final : ISchemeMenuItem {
  GalleryMenuItem(const char* title, const char* key, UBitmap* icon = nullptr, bool subMenu = false)
      : title(title), key(key), icon(icon), subMenu(subMenu) {}
  const char* getMenuItemTitle() override { return title; }
  UBitmap* getMenuItemIcon() override { return icon; }
  bool hasMenuItemSubMenu() override { return subMenu; }
  CmStr getMenuItemKeyText() override { return CmStr(key); }
  const char* title;
  const char* key;
  UBitmap* icon;
  bool subMenu;
};

URectCoords cell(int32_t x, int32_t y, int32_t w, int32_t h) { return URectCoords{x, y, x + w, y + h}; }

// One scheme's column: every element kind, every drawing operation, menu items and glyphs.
void drawSchemeColumn(UDrawDevice& d, UScheme& scheme, int32_t left, const char* name) {
  d.setFont(scheme.getFont(UScheme::kLabelFont));
  scheme.drawLabel(d, cell(left, 4, 372, 18), name);

  static const char* const titles[18] = {nullptr, nullptr, "Box", "Etched", "OK", "Push", "Lit"};
  for (int32_t kind = 0; kind < 18; ++kind)
    scheme.drawElement(d, cell(left + (kind % 6) * 62, 26 + (kind / 6) * 34, 58, 30), kind, titles[kind]);

  int32_t y = 130;
  d.setBrush(UBrush(UColor(0x6090C0u)));
  scheme.drawElement(d, cell(left, y, 40, 24), -1, nullptr);
  d.setPen(UPen(UColor(0xC03030u)));
  scheme.drawElement(d, cell(left + 46, y, 40, 24), -2, nullptr);
  scheme.drawButtonBevel(d, cell(left + 92, y, 40, 24), true);
  scheme.drawButtonBevel(d, cell(left + 138, y, 40, 24), false);
  scheme.drawDataFieldFrame(d, cell(left + 184, y, 40, 24), false);
  scheme.drawDataFieldFrame(d, cell(left + 230, y, 40, 24), true);
  scheme.drawRaisedBevel(d, cell(left + 276, y, 40, 24));
  scheme.drawGroupBoxFrame(d, cell(left + 322, y, 50, 24), true);

  y = 162;
  scheme.drawValueBar(d, cell(left, y, 100, 18), 0.3f, "30%");
  scheme.drawValueBar(d, cell(left + 106, y, 60, 18), 1.0f, nullptr);
  scheme.drawValueBar(d, cell(left + 172, y, 60, 18), -1.0f, "hidden");
  scheme.drawSeparator(d, cell(left + 240, y, 2, 18));
  scheme.drawSeparator(d, cell(left + 248, y + 8, 60, 2));
  scheme.drawArrowGlyph(d, cell(left + 318, y, 12, 12), true);
  scheme.drawArrowGlyph(d, cell(left + 340, y + 4, 12, 12), false);

  y = 190;
  const UColor ink(0x000000u);
  scheme.drawCheck(d, cell(left, y, 16, 16), ink);
  scheme.drawCheckBox(d, cell(left + 24, y, 16, 16), true, ink, 14);
  scheme.drawCheckBox(d, cell(left + 48, y, 16, 16), false, ink, 14);
  scheme.drawSmallCheck(d, cell(left + 72, y, 16, 16), ink);
  scheme.renderFrameControl(d, cell(left + 96, y, 14, 14), UScheme::kFrameMenu, UScheme::kMenuCheck);
  scheme.drawBar(d, cell(left + 120, y, 120, 16), 0.75f, "bar", UBrush(UColor(0x40A040u)), scheme.getFont(UScheme::kLabelFont));

  CmRef<UIconBitmap> icon(new UIconBitmap(UPointCoords{16, 16}, UIconBitmap::kInformation));
  GalleryMenuItem open("Open", "Ctrl+O"), recent("Recent", "", nullptr, true), separator("~-~", "");
  GalleryMenuItem iconic("Export", "Ctrl+E", icon.get());
  struct Row {
    GalleryMenuItem* item;
    int32_t flags;
  };
  const Row rows[] = {{&open, 0},    {&open, 0x10},      {&open, 0x14},   {&open, 0x01},       {&open, 0x08},
                      {&open, 0x02}, {&iconic, 0},       {&iconic, 0x10}, {&recent, 0x11},     {&separator, 0}};
  for (int32_t i = 0; i < 10; ++i) {
    // Each row as high as the item measures.
    UPointCoords size;
    scheme.measureMenuItem(rows[i].item, size);
    scheme.drawMenuItem(rows[i].item, d, cell(left + (i % 2) * 186, 214 + (i / 2) * 24, 180, size.y), rows[i].flags);
  }
}

void drawElements(UDrawDevice& d) {
  d.setBrush(UBrush(UColor(0xD8D8D8u)));
  d.fillRect(URectCoords{0, 0, 769, 340});
  // Both with the colours and fonts an application loads at start-up.
  CmRef<UScheme> standard(new UScheme);
  CmRef<USystemScheme> system(new USystemScheme);
  for (UScheme* scheme : {standard.get(), static_cast<UScheme*>(system.get())}) {
    scheme->loadDefaultColors();
    scheme->loadDefaultFonts();
  }
  drawSchemeColumn(d, *standard, 8, "UScheme");
  drawSchemeColumn(d, *system, 389, "USystemScheme");
}

// --- The strips page -----------------------------------------------------------------------------

void drawStrips(UDrawDevice& d) {
  d.setBrush(UBrush(UColor(0xC8C8C8u)));
  d.fillRect(URectCoords{0, 0, 769, 300});

  // Every frame of a knob strip, then by value, and two sections of the same image.
  CmRef<UDIBitmap> knobs = knobStrip();
  CmRef<UFilmStrip> strip(new UFilmStrip(*knobs, kKnobFrames, false, 50, 0));
  for (int32_t f = 0; f < kKnobFrames; ++f) strip->drawFrame(d, UPointCoords{10 + f * 40, 10}, f);
  strip->drawFrameForValue(d, UPointCoords{340, 10}, 0.5f);
  CmRef<UBitmapSection> one(new UBitmapSection(*knobs, URectCoords{0, 2 * kKnob, kKnob, 3 * kKnob}));
  CmRef<UBitmapSection> two(new UBitmapSection(*knobs, URectCoords{0, 5 * kKnob, kKnob, 7 * kKnob}));
  d.drawBitmap(one.get(), URectCoords{0, 0, kKnob, kKnob}, cell(400, 10, kKnob, kKnob), UBitmap::kModeNormal);
  d.drawBitmap(two.get(), URectCoords{0, 0, kKnob, 2 * kKnob}, cell(440, 10, kKnob, 2 * kKnob), UBitmap::kModeNormal);

  // A nine-part panel in each repeat style at its natural size, wider and taller.
  CmRef<UDIBitmap> art = panel();
  for (uint32_t style = 0; style < 4; ++style) {
    CmRef<UDynamicBitmap> nine(new UDynamicBitmap(*art, style, URectCoords{6, 6, 18, 18}));
    const int32_t x = 10 + static_cast<int32_t>(style) * 150;
    int32_t at = x;
    for (const UPointCoords size : {UPointCoords{24, 24}, UPointCoords{64, 24}, UPointCoords{40, 58}}) {
      d.drawBitmap(nine.get(), URectCoords{0, 0, size.x, size.y}, cell(at, 90, size.x, size.y), UBitmap::kModeNormal);
      at += size.x + 6;
    }
  }

  // LED digits left to right and bottom to top, each at the far end and side (0x22).
  CmRef<UDIBitmap> flat = ledFont(false), turned = ledFont(true);
  CmRef<UBitmapFont> across(createBitmapFont(*flat, kLedSet, static_cast<int32_t>(std::strlen(kLedSet)), 0, 0));
  CmRef<UBitmapFont> upward(createBitmapFont(*turned, kLedSet, static_cast<int32_t>(std::strlen(kLedSet)), 0,
                                             UBitmapFont::kBottomToTop));
  d.setPen(UPen(UColor(0x000000u)));
  const URectCoords line = cell(10, 170, 240, 40), column = cell(270, 170, 40, 120);
  d.frameRect(line);
  d.frameRect(column);
  across->drawAligned("12:34.5-6", d, line, 0x22, 4, UBitmap::kModeNormal);
  upward->drawAligned("120.5", d, column, 0x22, 4, UBitmap::kModeNormal);

  // The layer's question, warning and information icons.
  for (int32_t kind = UIconBitmap::kQuestion; kind <= UIconBitmap::kInformation; ++kind) {
    CmRef<UIconBitmap> sign(new UIconBitmap(kind));
    d.drawBitmap(sign.get(), URectCoords{0, 0, 32, 32}, cell(340 + kind * 40, 170, 32, 32), UBitmap::kModeNormal);
  }

  // A knob frame as a rotation animation draws it five steps into its turn, beside the frame.
  CmRef<UDIBitmap> frame = image(kKnob, kKnob, 0xC8C8C8u, 32);
  frame->copyFromBitmap(*knobs, URectCoords{0, 0, kKnob, kKnob}, URectCoords{0, 0, kKnob, kKnob});
  CmRef<UAnimatedBitmap> animated(new UAnimatedBitmap(*frame));
  CmRef<UAnimation> spin(createAnimation("rotate", nullptr, animated.get()));
  for (int32_t i = 0; i < 5; ++i) spin->step();
  d.drawBitmap(frame.get(), URectCoords{0, 0, kKnob, kKnob}, cell(480, 170, kKnob, kKnob), UBitmap::kModeNormal);
  spin->draw(d, URectCoords{0, 0, kKnob, kKnob}, cell(520, 170, kKnob, kKnob));
}

}  // namespace

const Page& elementsPage() {
  static const Page page{"elements", 769, 340, &drawElements};
  return page;
}

const Page& stripsPage() {
  static const Page page{"strips", 769, 300, &drawStrips};
  return page;
}

}  // namespace gallery
