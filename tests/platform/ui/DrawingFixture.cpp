// Canvases, snapshots and pixel comparisons for the drawing tests.
#include "tests/platform/ui/DrawingFixture.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/ui/Headless.h"
#include "platform/ui/ImageCodec.h"
#include "platform/ui/Png.h"
#include "tests/common/TestFolders.h"

namespace ui_test {

// Makes GDI canvases for the drawing tests and judges pictures pixel by pixel. A canvas is a DIB
// section selected into its own memory context and kept in the fixture's deque, so that teardown
// can take it apart. Pictures are compared as 32-bit surfaces, read from a context, filled with
// one colour or decoded from a golden file. The public checks share one comparison, which counts
// differing pixels and writes PNGs only when a picture of the right size exceeds its allowance.
std::string testData(const std::string& relative) { return std::string(VARNIX_TEST_DATA) + "/" + relative; }

Hbitmap makeDib(int32_t width, int32_t height, int32_t bitsPerPixel, bool bottomUp, const std::vector<uint32_t>& table, void** bits) {
  // Room for the header and 256 colours, the most an 8-bit DIB can use. The table must not be
  // longer, as the loop below copies every entry.
  std::vector<uint8_t> block(sizeof(BitmapInfoHeader) + 256 * sizeof(RgbQuad), 0);
  auto* info = reinterpret_cast<BitmapInfo*>(block.data());
  info->bmiHeader = BitmapInfoHeader{};
  info->bmiHeader.biWidth = width;
  // A negative height in a DIB header means top-down rows, with the top row first in memory.
  info->bmiHeader.biHeight = bottomUp ? height : -height;
  info->bmiHeader.biBitCount = static_cast<uint16_t>(bitsPerPixel);
  info->bmiHeader.biClrUsed = static_cast<uint32_t>(table.size());
  for (size_t i = 0; i < table.size(); ++i) {
    // RgbQuad stores blue first, so 0x112233 becomes {0x33, 0x22, 0x11, 0}.
    info->bmiColors[i] = RgbQuad{static_cast<uint8_t>(table[i]), static_cast<uint8_t>(table[i] >> 8), static_cast<uint8_t>(table[i] >> 16), 0};
  }
  return createDIBSection(Hdc(), info, DIB_RGB_COLORS, bits);
}

Canvas& DrawingTest::canvas(int32_t width, int32_t height, int32_t bitsPerPixel, bool bottomUp, uint32_t fill) {
  Canvas c;
  void* bits = nullptr;
  c.bitmap = makeDib(width, height, bitsPerPixel, bottomUp, {}, &bits);
  c.bits = static_cast<uint8_t*>(bits);
  c.dc = createCompatibleDC(Hdc());
  // The bitmap that was selected before is kept because release must put it back: a bitmap can't
  // be deleted while a context still holds it.
  c.previous = selectObject(c.dc, c.bitmap);
  c.width = width;
  c.height = height;
  c.bitsPerPixel = bitsPerPixel;
  if (bitsPerPixel >= 16) fillRect(c.dc, Rect{0, 0, width, height}, Surface::colorRefOf(fill));
  // push_back on a deque leaves references to its elements valid, so a test may hold several
  // canvases at once.
  canvases.push_back(c);
  return canvases.back();
}

void DrawingTest::release(Canvas& c) {
  if (!c.dc) return;
  selectObject(c.dc, c.previous);
  deleteDC(c.dc);
  deleteObject(c.bitmap);
  // Clearing the handle turns a second release into a no-op, so a test may release a canvas early
  // although TearDown visits it again.
  c.dc = Hdc();
}

void DrawingTest::TearDown() {
  for (Canvas& c : canvases) release(c);
  // With the canvases gone, whatever is still counted was made by the test itself and not deleted.
  EXPECT_EQ(headless::countGdiObjects(), 0u) << "GDI objects left behind";
  HeadlessTest::TearDown();
}

Surface snapshot(Hdc dc, int32_t width, int32_t height) {
  Surface out = Surface::make(width, height, 32, false, {}, 32);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) out.setValue(x, y, Surface::pixelOf(getPixel(dc, x, y)) & 0xFFFFFFu);
  }
  return out;
}

Surface solid(int32_t width, int32_t height, uint32_t rgb) {
  Surface out = Surface::make(width, height, 32, false, {}, 32);
  out.fill(Rect{0, 0, width, height}, rgb);
  return out;
}

namespace {

int32_t channelDistance(uint32_t a, uint32_t b) {
  int32_t worst = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    // The largest channel gap counts, not the sum: 0x102030 against 0x122C30 has gaps 2, 12 and 0
    // and gives 12.
    worst = std::max(worst, std::abs(int32_t(a >> shift & 0xFF) - int32_t(b >> shift & 0xFF)));
  }
  return worst;
}

std::string leaveFailure(const Surface& actual, const Surface& expected) {
  const std::string folder = testing_support::makeTempFolder("pixels");
  Surface diff = Surface::make(actual.width(), actual.height(), 32, false, {}, 32);
  for (int32_t y = 0; y < actual.height() && y < expected.height(); ++y) {
    for (int32_t x = 0; x < actual.width() && x < expected.width(); ++x) {
      // Red marks any inequality, including pixels within the tolerance, so the picture can show
      // more red than the failure message counts.
      diff.setValue(x, y, actual.rgbAt(x, y) == expected.rgbAt(x, y) ? 0xFFFFFFu : 0xFF0000u);
    }
  }
  writePng(actual, folder + "/actual.png");
  writePng(expected, folder + "/expected.png");
  writePng(diff, folder + "/diff.png");
  return folder;
}

::testing::AssertionResult compare(const Surface& actual, const Surface& expected, int32_t delta, double share) {
  if (actual.width() != expected.width() || actual.height() != expected.height()) {
    return ::testing::AssertionFailure() << "size " << actual.width() << "x" << actual.height() << ", expected "
                                         << expected.width() << "x" << expected.height();
  }
  int64_t differing = 0;
  std::ostringstream first;
  for (int32_t y = 0; y < actual.height(); ++y) {
    for (int32_t x = 0; x < actual.width(); ++x) {
      const uint32_t a = actual.rgbAt(x, y), e = expected.rgbAt(x, y);
      if (channelDistance(a, e) <= delta) continue;
      if (differing++ == 0) first << std::hex << "first at (" << std::dec << x << ", " << y << "): " << std::hex << a << " for " << e;
    }
  }
  // The share is a fraction of the area: 0.01 of a 200x100 picture allows 200 pixels, and 0.0
  // allows none.
  const double allowed = share * actual.width() * actual.height();
  if (differing <= allowed) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << differing << " pixels differ beyond " << delta << "; " << first.str()
                                       << "; pictures in " << leaveFailure(actual, expected);
}

}  // namespace

::testing::AssertionResult pixelsEqual(const Surface& actual, const Surface& expected) { return compare(actual, expected, 0, 0.0); }

::testing::AssertionResult pixelsNear(const Surface& actual, const Surface& expected, int32_t delta, double share) {
  return compare(actual, expected, delta, share);
}

::testing::AssertionResult matchesGolden(const Surface& actual, const std::string& name, int32_t delta, double share) {
  const std::string path = testData("golden/" + name + ".png");
  const char* update = std::getenv("VARNIX_UPDATE_GOLDEN");
  if (update && std::strcmp(update, "1") == 0) {
    return writePng(actual, path) ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "cannot write " << path;
  }
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Image image;
  if (!decodeImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), image)) {
    return ::testing::AssertionFailure() << "no golden picture " << path;
  }
  Surface expected = Surface::make(image.width, image.height, 32, false, {}, 32);
  for (int32_t y = 0; y < image.height; ++y) {
    // The mask drops the top byte, so only the colour channels of the golden picture count.
    for (int32_t x = 0; x < image.width; ++x) expected.setValue(x, y, image.pixels[size_t(y) * size_t(image.width) + size_t(x)] & 0xFFFFFFu);
  }
  return compare(actual, expected, delta, share);
}

}  // namespace ui_test
