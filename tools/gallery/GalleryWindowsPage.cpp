// The "windows" page: the views that framework windows carry, built in code as a tree: labels in
// each alignment, every image kind `UImage::create` makes, a view with a tool tip and an embedded
// base view. Its bitmaps are drawn here at start-up, so the page reads no files.
#include <cstdint>

#include "framework/ui/graphics/UBitmapKinds.h"
#include "framework/ui/graphics/UDIBitmap.h"
#include "framework/ui/graphics/UDrawPort.h"
#include "framework/ui/windows/controls/UImage.h"
#include "framework/ui/windows/controls/ULabel.h"
#include "framework/ui/windows/UBaseView.h"
#include "tools/gallery/GalleryPages.h"

namespace gallery {

// Bands of colour that change along both axes, with a light grid every `step` pixels, so that
// stretching, tiling and cutting each leave their own trace.
CmRef<UDIBitmap> swatch(int32_t w, int32_t h, int32_t step) {
  CmRef<UDIBitmap> b(new UDIBitmap(UPointCoords{w, h}, 24, nullptr));
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* p = b->getRow(y);
    for (int32_t x = 0; x < w; ++x, p += 3) {
      const bool grid = x % step == 0 || y % step == 0;
      p[0] = grid ? 0xE8 : static_cast<uint8_t>(0x50 + 0x90 * y / h);
      p[1] = grid ? 0xE8 : static_cast<uint8_t>(0x30 + 0x60 * ((x / step + y / step) % 2));
      p[2] = grid ? 0xE8 : static_cast<uint8_t>(0xD0 - 0x90 * x / w);
    }
  }
  return b;
}

namespace {

constexpr int32_t kWindowsWidth = 500, kWindowsHeight = 300;

void addLabels(UView& page) {
  const char* columns[3] = {"left", "centre", "right"};
  const char* rows[3] = {"top", "middle", "bottom"};
  const int32_t horizontal[3] = {ULabel::kLeft, 0, ULabel::kRight};
  const int32_t vertical[3] = {ULabel::kTop, 0, ULabel::kBottom};
  for (int32_t row = 0; row < 3; ++row)
    for (int32_t column = 0; column < 3; ++column) {
      const int32_t x = 10 + column * 160, y = 10 + row * 30;
      page.addSubview(new Backdrop(URectCoords{x, y, x + 150, y + 26}, 0x485468, 0x6A7890));
      const std::string text = std::string(columns[column]) + " " + rows[row];
      page.addSubview(new ULabel(URectCoords{x + 1, y + 1, x + 149, y + 25}, text.c_str(),
                                 horizontal[column] | vertical[row], 0));
    }
}

void addImages(UView& page) {
  CmRef<UDIBitmap> tile = swatch(20, 12, 5);
  CmRef<UDIBitmap> frame = swatch(48, 40, 6);
  // Four frames of 20 × 12; a slow interval, so the capture shows the first one.
  CmRef<UDIBitmap> frames = swatch(80, 12, 10);
  CmRef<UFilmStrip> strip(new UFilmStrip(*frames, 4, true, 1000, 0));
  struct Kind {
    const char* caption;
    UBitmap* bitmap;
    int32_t type;
  };
  const Kind kinds[] = {
      {"plain", tile.get(), 0},       {"scaled", tile.get(), UImage::kScaled},
      {"smooth", tile.get(), UImage::kScaled | 0x100}, {"across", tile.get(), UImage::kRepeatedHorizontally},
      {"down", tile.get(), UImage::kRepeatedVertically}, {"both", tile.get(), UImage::kRepeatedBoth},
      {"film", strip.get(), UImage::kAnimated}, {"custom", tile.get(), UImage::kCustom},
      {"fitted", tile.get(), UImage::kCustomScaled}, {"margin", frame.get(), UImage::kTiledMargin},
      {"border", frame.get(), UImage::kTiledBorder},
  };
  int32_t i = 0;
  for (const Kind& k : kinds) {
    const int32_t x = 10 + (i % 6) * 80, y = 110 + (i / 6) * 80;
    page.addSubview(new Backdrop(URectCoords{x - 2, y - 2, x + 68, y + 68}, 0x485468, 0x6A7890));
    if (UImage* image = UImage::create(URectCoords{x + 1, y + 1, x + 65, y + 49}, k.bitmap, k.type)) page.addSubview(image);
    page.addSubview(new ULabel(URectCoords{x, y + 50, x + 66, y + 66}, k.caption, 0, 0));
    ++i;
  }
}

void buildWindowsPage(UView& page) {
  page.addSubview(new Backdrop(URectCoords{0, 0, kWindowsWidth, kWindowsHeight}, 0x303848, 0x303848));
  addLabels(page);
  addImages(page);
  // The view that shows a tool tip after a hover; the tip display joins it once the controls'
  // tool-tip collection exists.
  page.addSubview(new Backdrop(URectCoords{10, 272, 240, 294}, 0x485468, 0xA0B0C8));
  auto* tipped = new ULabel(URectCoords{11, 273, 239, 293}, "hover for a tool tip", 0, 0);
  tipped->setHelpText("A tool tip");
  page.addSubview(tipped);
  // A base view, embedded (its setWindowMode would move it into a window of its own).
  auto* base = new UBaseView(URectCoords{250, 272, 490, 294}, 0, "gallery.base");
  base->addSubview(new Backdrop(URectCoords{0, 0, 240, 22}, 0x485468, 0xA0B0C8));
  base->addSubview(new ULabel(URectCoords{1, 1, 239, 21}, "base view", 0, 0));
  page.addSubview(base);
}

}  // namespace

const Page& windowsPage() {
  static const Page page{"windows", kWindowsWidth, kWindowsHeight, [](UDrawDevice&) {}, &buildWindowsPage};
  return page;
}

}  // namespace gallery
