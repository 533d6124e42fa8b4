// The drawing layers: a full repaint of an editor-sized page of about a hundred views through
// ports and the shared offscreen, the instrument's page of film-strip knobs, nine-part panels and
// a bitmap-font display, the software blend against the layer's, pattern tiling, and
// loading a large BMP against decoding the same picture as PNG.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "framework/runtime/FMemoryStream.h"
#include "framework/ui/graphics/UBitmapFileHandler.h"
#include "framework/ui/graphics/UBitmapFont.h"
#include "framework/ui/graphics/UBitmapKinds.h"
#include "framework/ui/graphics/UDIBitmap.h"
#include "framework/ui/graphics/UDrawPort.h"
#include "framework/ui/graphics/UGraphicFileHandler.h"
#include "framework/ui/graphics/UPhysicalDrawDevice.h"
#include "framework/ui/graphics/UScreen.h"
#include "framework/ui/windows/UWindow.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Headless.h"
#include "platform/ui/ImageCodec.h"
#include "platform/ui/Window.h"

namespace {

// The 10 × 10 grid of cells fits this size with a margin: its last cell ends at 9 * 76 + 74 = 758
// across and 9 * 45 + 44 = 449 down.
constexpr int32_t kPageWidth = 769;
constexpr int32_t kPageHeight = 460;

// The initializer of the function's static runs once per process, on the first call. Each
// benchmark calls this before it makes a bitmap, so one picked out by a filter still finds the
// layer set up.
void startLayer() {
  static const bool started = [] {
    plat::ui::init(plat::ui::BackendKind::Headless);
    UOffscreen::createSharedBitmap();
    UBitmapFileHandler::registerHandler();
    GDIGraphicHandler::startUp();
    return true;
  }();
  (void)started;
}

// A control-sized view: a filled, framed rectangle with a label.
class CellView : public UView {
 public:
  CellView(const URectCoords& frame, uint32_t rgb) : UView(frame), color(rgb) {}
  // The update rectangle is ignored and the whole view is painted. The frame is drawn after the
  // fill, which covers the same rectangle and would otherwise paint over it.
  bool draw(const URectCoords&) override {
    UDrawPort port(*this);
    port.setBrush(UBrush(UColor(color)));
    port.fillRect(getSizeRect());
    port.setPenColor(0);
    port.frameRect(getSizeRect());
    port.drawString("knob", UPointCoords{4, 14});
    return true;
  }

 private:
  uint32_t color;
};

// An editor-sized window drawing into the shared offscreen; `repaint` redraws it whole each round
// through a fresh offscreen, as an expose of the editor does.
struct Page {
  // The handle is asked for here, before an offscreen is built on the bitmap, and its value is not
  // needed. The caller's CmRef takes the returned pointer.
  static UBitmap* madeWindow() {
    auto* bitmap = new UBitmap(kPageWidth, kPageHeight);
    bitmap->getHandle();
    return bitmap;
  }
  // Members are built in the order of their declaration, not of this list, so `window` must stay
  // declared before `screen`, whose offscreen draws into it.
  Page() : window(madeWindow()), root(URectCoords{0, 0, kPageWidth, kPageHeight}), screen(new UOffscreen(*window)) {
    root.setDrawDevice(screen.get());
  }
  // `screen` is destroyed before `root`, being declared after it. Detaching the device first keeps
  // the window from holding a pointer to a released offscreen.
  ~Page() { root.setDrawDevice(nullptr); }

  // Making the offscreen and the port is part of each timed round. The inner braces end the port
  // before the round does, so its destructor is timed too.
  void repaint(benchmark::State& state) {
    const URectCoords area{0, 0, kPageWidth, kPageHeight};
    for (auto _ : state) {
      auto* offscreen = new UOffscreen(root, area);
      {
        UDrawPort port(root, offscreen, nullptr, 0);
        port.setBrush(UBrush(1));
        port.fillRect(area);
        root.draw(area);
      }
      benchmark::ClobberMemory();
    }
  }

  CmRef<UBitmap> window;
  UWindow root;
  CmRef<UOffscreen> screen;
};

void BM_PageRepaintThroughTheSharedOffscreen(benchmark::State& state) {
  startLayer();
  Page page;
  UWindow& root = page.root;
  // Cells are 70 × 40 on a pitch of 76 × 45, so they never overlap. Each gets its own colour:
  // number 99 has 0x203040 + 99 * 0x010203 = 0x83f769, still within 24 bits.
  for (int32_t row = 0; row < 10; ++row)
    for (int32_t column = 0; column < 10; ++column)
      root.addSubview(new CellView(URectCoords{column * 76 + 4, row * 45 + 4, column * 76 + 74, row * 45 + 44},
                                   0x203040u + static_cast<uint32_t>(row * 10 + column) * 0x010203u));
  page.repaint(state);
  state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_PageRepaintThroughTheSharedOffscreen)->Unit(benchmark::kMillisecond);

// One 32-bit image with a gradient and an alpha ramp, as the skin's art is.
CmRef<UDIBitmap> artImage(int32_t width, int32_t height) {
  CmRef<UDIBitmap> image(new UDIBitmap(UPointCoords{width, height}, 32, nullptr));
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      uint8_t* p = image->getRow(y) + 4 * x;
      // The casts wrap the gradients modulo 256: column 86 gives 258, stored as 2. Alpha climbs
      // from 128 to 255 and starts again every 128 columns, so no pixel is fully transparent.
      p[0] = static_cast<uint8_t>(x * 3), p[1] = static_cast<uint8_t>(y), p[2] = 0x90, p[3] = static_cast<uint8_t>(0x80 + (x & 0x7f));
    }
  // This has to follow the loop, because it scales the colours by the alpha written there.
  image->premultiply();
  return image;
}

// A view that draws one bitmap kind at its frame: a knob's strip frame for its value, a panel
// stretched over its frame, or the display's text.
class ArtView : public UView {
 public:
  // The pointers are kept as they come, without a reference, so the caller must hold the bitmaps
  // and the font for as long as the view is drawn. Each view of the page below gets exactly one
  // that is not null.
  ArtView(const URectCoords& frame, UFilmStrip* strip, UBitmap* panel, UBitmapFont* font, float value)
      : UView(frame), strip(strip), panel(panel), font(font), value(value) {}
  bool draw(const URectCoords&) override {
    UDrawPort port(*this);
    UDrawDevice& device = *port.getDevice();
    if (strip) strip->drawFrameForValue(device, UPointCoords{0, 0}, value);
    // The source is the whole panel and the target the whole view, so a 40 × 40 panel is stretched
    // to the view's 186 × 204.
    if (panel) device.drawBitmap(panel, URectCoords{0, 0, panel->getWidth(), panel->getHeight()}, getSizeRect(), 4);
    if (font) font->drawAligned("VOICES 064  PEAK -3.0", device, getSizeRect(), 0x22, 4, 4);
    return true;
  }

 private:
  UFilmStrip* strip;
  UBitmap* panel;
  UBitmapFont* font;
  float value;
};

void BM_InstrumentPageRepaint(benchmark::State& state) {
  startLayer();
  Page page;
  UWindow& root = page.root;
  // A 64-frame 48-pixel knob strip, a 40 × 40 panel with a 10-pixel border, LED digits 10 × 24.
  CmRef<UDIBitmap> knobArt = artImage(48, 48 * 64);
  // The art is 48 * 64 = 3072 pixels high, which gives each of the 64 frames a 48-pixel square.
  CmRef<UFilmStrip> knob(new UFilmStrip(*knobArt, 64, false, 0, 0));
  CmRef<UDIBitmap> panelArt = artImage(40, 40);
  CmRef<UDynamicBitmap> panel(new UDynamicBitmap(*panelArt, 0, URectCoords{10, 10, 30, 30}));
  // 950 pixels shared by 95 glyphs make each one 10 wide.
  CmRef<UDIBitmap> digits = artImage(950, 24);
  CmRef<UBitmapFont> font(createBitmapFont(*digits, "standard", 95, 0, 1));
  // Four columns by two rows. Panel 5 is column 1, row 1: {194, 250, 380, 454}, inside the page's
  // height of 460.
  for (int32_t i = 0; i < 8; ++i)
    root.addSubview(new ArtView(URectCoords{4 + (i % 4) * 190, 40 + (i / 4) * 210, 190 + (i % 4) * 190, 244 + (i / 4) * 210},
                                nullptr, panel.get(), nullptr, 0.0f));
  // Sixteen knobs to a row, four rows. Dividing by 63 spreads the values from 0 to 1 inclusive, so
  // the knobs do not all show the same frame. The pitch of 47 makes neighbours share one pixel
  // column; the last knob ends at x = 765.
  for (int32_t i = 0; i < 64; ++i) {
    const int32_t x = 12 + (i % 16) * 47, y = 60 + (i / 16) * 100;
    root.addSubview(new ArtView(URectCoords{x, y, x + 48, y + 48}, knob.get(), nullptr, nullptr, static_cast<float>(i) / 63.0f));
  }
  root.addSubview(new ArtView(URectCoords{4, 4, 400, 32}, nullptr, nullptr, font.get(), 0.0f));
  page.repaint(state);
  // 8 panels, 64 knobs and one display make 73 views a round.
  state.SetItemsProcessed(state.iterations() * 73);
}
BENCHMARK(BM_InstrumentPageRepaint)->Unit(benchmark::kMillisecond);

void BM_Blend256(benchmark::State& state) {
  startLayer();
  const bool software = state.range(0) == 0;
  // This switch is global to the headless backend, so it is set back after the loop; otherwise the
  // benchmarks that run later would inherit the software path.
  plat::ui::headless::setBlendingFunctions(!software, true);
  CmRef<UDIBitmap> source(new UDIBitmap(UPointCoords{256, 256}, 32, nullptr));
  for (int32_t y = 0; y < 256; ++y)
    for (int32_t x = 0; x < 256; ++x) {
      uint8_t* p = source->getRow(y) + 4 * x;
      // For a fixed row, x ^ y takes each value from 0 to 255 once, so every row holds
      // transparent, opaque and all partial alphas.
      p[0] = static_cast<uint8_t>(x), p[1] = static_cast<uint8_t>(y), p[2] = 0x80, p[3] = static_cast<uint8_t>(x ^ y);
    }
  source->premultiply();
  CmRef<UBitmap> target(new UBitmap(256, 256));
  target->getHandle();
  CmRef<UOffscreen> device(new UOffscreen(*target));
  const URectCoords whole{0, 0, 256, 256};
  for (auto _ : state) {
    device->drawBitmapBlended(source.get(), whole, whole, 200, 4);
    benchmark::ClobberMemory();
  }
  plat::ui::headless::setBlendingFunctions(true, true);
  state.SetLabel(software ? "software" : "layer alphaBlend");
}
BENCHMARK(BM_Blend256)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_PatternTilingOverAPage(benchmark::State& state) {
  startLayer();
  CmRef<UDIBitmap> tile(new UDIBitmap(UPointCoords{16, 16}, 24, nullptr));
  tile->setConstantAlpha(-1);
  tile->fill(UColor(0x406080u));
  CmRef<UBitmap> target(new UBitmap(kPageWidth, kPageHeight));
  target->getHandle();
  CmRef<UOffscreen> device(new UOffscreen(*target));
  // The brush is made once, outside the loop, so only the fill is timed. 769 × 460 is no multiple
  // of 16: the last column of tiles shows 1 pixel and the last row 12.
  device->setBrush(UBrush(tile.get()));
  for (auto _ : state) {
    device->fillRect(URectCoords{0, 0, kPageWidth, kPageHeight});
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PatternTilingOverAPage)->Unit(benchmark::kMicrosecond);

// One 1024 × 1024 picture as a 24-bit BMP and as a PNG.
struct LargePicture {
  std::vector<uint8_t> bmp;
  std::string png;
};
// Built by the first caller and then shared by both loading benchmarks. They fetch it before their
// loops, so making and encoding the picture is never timed.
const LargePicture& largePicture() {
  static const LargePicture picture = [] {
    LargePicture p;
    CmRef<UDIBitmap> b(new UDIBitmap(UPointCoords{1024, 1024}, 24, nullptr));
    for (int32_t y = 0; y < 1024; ++y)
      for (int32_t x = 0; x < 1024; ++x) {
        uint8_t* px = b->getRow(y) + 3 * x;
        // The third channel keeps the low byte of the shifted product: at x = y = 1023 that is
        // 16352, stored as 0xe0.
        px[0] = static_cast<uint8_t>(x), px[1] = static_cast<uint8_t>(y), px[2] = static_cast<uint8_t>((x * y) >> 6);
      }
    FMemoryStream stream;
    UBitmapFileHandler().save(*b, stream, nullptr);
    // The bytes are copied out because the stream, and its buffer with it, ends with this lambda.
    p.bmp.assign(stream.getBuffer(), stream.getBuffer() + stream.getSize());
    plat::ui::Image image;
    plat::ui::imageFromBitmap(b->getHandle(), image, false);
    plat::ui::encodePng(image, p.png);
    return p;
  }();
  return picture;
}

void BM_LoadLargeBmp(benchmark::State& state) {
  startLayer();
  const LargePicture& picture = largePicture();
  for (auto _ : state) {
    // The cast is there for the constructor's parameter type. The bytes belong to a const picture
    // used by every round, so nothing may write through this stream. A new stream each round
    // starts reading at the beginning again.
    FMemoryStream stream(const_cast<uint8_t*>(picture.bmp.data()), static_cast<int64_t>(picture.bmp.size()));
    CmRef<UDIBitmap> loaded(new UDIBitmap(stream, 24));
    // SkipWithError only marks the run as failed; the break is what leaves the loop.
    if (loaded->isMissing()) {
      state.SkipWithError("the BMP did not load");
      break;
    }
    benchmark::DoNotOptimize(loaded->getPixels());
  }
}
BENCHMARK(BM_LoadLargeBmp)->Unit(benchmark::kMillisecond);

void BM_DecodeLargePng(benchmark::State& state) {
  startLayer();
  const LargePicture& picture = largePicture();
  for (auto _ : state) {
    // A new image each round keeps the allocation of its pixels in the timing, as the BMP case
    // does with its bitmap.
    plat::ui::Image image;
    if (!plat::ui::decodeImage(reinterpret_cast<const uint8_t*>(picture.png.data()), picture.png.size(), image)) {
      state.SkipWithError("the PNG did not decode");
      break;
    }
    benchmark::DoNotOptimize(image.pixels.data());
  }
}
BENCHMARK(BM_DecodeLargePng)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
