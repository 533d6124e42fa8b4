// Lines, dotted and wide pens, frames, fills, pattern tiling, inverting, polygons by the alternate
// and winding rules, paths, and ellipses, arcs and rounded rectangles against analytic shapes.
#include <cmath>
#include <set>

#include "tests/platform/ui/DrawingFixture.h"

namespace ui_test {
namespace {

constexpr uint32_t kWhite = 0xFFFFFF, kBlack = 0x000000;

std::set<std::pair<int32_t, int32_t>> inked(const Canvas& c, uint32_t background = kWhite) {
  std::set<std::pair<int32_t, int32_t>> out;
  for (int32_t y = 0; y < c.height; ++y) {
    for (int32_t x = 0; x < c.width; ++x) {
      if (c.rgbAt(x, y) != background) out.insert({x, y});
    }
  }
  return out;
}

class ShapeTest : public DrawingTest {
 protected:
  // Selects a pen (and the hollow brush) for the test's lifetime of the canvas.
  void usePen(Canvas& c, uint32_t style, int32_t width, ColorRef colour = 0) {
    pen = createPen(style, width, colour);
    oldPen = selectObject(c.dc, pen);
    oldBrush = selectObject(c.dc, getStockBrush(NULL_BRUSH));
    penCanvas = &c;
  }
  // Puts the context's own pen and brush back and frees the pen.
  void dropPen() {
    if (!penCanvas) return;
    selectObject(penCanvas->dc, oldPen);
    selectObject(penCanvas->dc, oldBrush);
    deleteObject(pen);
    penCanvas = nullptr;
  }
  void TearDown() override {
    dropPen();
    DrawingTest::TearDown();
  }
  Hpen pen, oldPen;
  Hbrush oldBrush;
  Canvas* penCanvas = nullptr;
};

// From the centre to the edge in all eight octants (and along the axes and diagonals).
TEST_F(ShapeTest, LinesSetTheirFirstPixelAndLeaveOutTheLast) {
  const Point ends[] = {{30, 24}, {24, 30}, {16, 30}, {10, 24}, {10, 16}, {16, 10}, {24, 10}, {30, 16},
                        {30, 20}, {20, 30}, {10, 20}, {20, 10}, {30, 30}, {10, 10}, {10, 30}, {30, 10}};
  for (const Point end : ends) {
    Canvas& c = canvas(41, 41);
    usePen(c, PS_SOLID, 1);
    moveToEx(c.dc, 20, 20, nullptr);
    lineTo(c.dc, end.x, end.y);
    const auto pixels = inked(c);
    const int32_t dx = end.x - 20, dy = end.y - 20;
    EXPECT_EQ(pixels.size(), size_t(std::max(std::abs(dx), std::abs(dy)))) << end.x << "," << end.y;
    EXPECT_TRUE(pixels.count({20, 20})) << end.x << "," << end.y;
    EXPECT_FALSE(pixels.count({end.x, end.y})) << end.x << "," << end.y;
    // Every pixel lies within half a pixel of the ideal line, across its minor axis.
    const double len = std::hypot(dx, dy);
    for (const auto& [x, y] : pixels) {
      const double distance = std::fabs(double(dy) * (x - 20) - double(dx) * (y - 20)) / len;
      EXPECT_LE(distance, 0.75) << x << "," << y << " towards " << end.x << "," << end.y;
    }
    dropPen();
    release(c);
  }
}

TEST_F(ShapeTest, DottedPensSetEveryOtherPixel) {
  Canvas& c = canvas(12, 12);
  usePen(c, PS_DOT, 1);
  setBkMode(c.dc, TRANSPARENT);
  moveToEx(c.dc, 0, 0, nullptr);
  lineTo(c.dc, 10, 0);
  moveToEx(c.dc, 11, 1, nullptr);
  lineTo(c.dc, 11, 8);
  std::set<std::pair<int32_t, int32_t>> expected;
  for (int32_t x = 0; x < 10; x += 2) expected.insert({x, 0});
  for (int32_t y = 1; y < 8; y += 2) expected.insert({11, y});
  EXPECT_EQ(inked(c), expected);

  // In opaque mode the gaps take the background colour.
  Canvas& opaque = canvas(8, 1);
  selectObject(opaque.dc, pen);
  setBkMode(opaque.dc, OPAQUE);
  setBkColor(opaque.dc, rgb(0, 0, 255));
  moveToEx(opaque.dc, 0, 0, nullptr);
  lineTo(opaque.dc, 6, 0);
  for (int32_t x = 0; x < 6; ++x) EXPECT_EQ(opaque.rgbAt(x, 0), x % 2 ? 0x0000FFu : kBlack) << x;
  EXPECT_EQ(opaque.rgbAt(6, 0), kWhite);
  selectObject(opaque.dc, getStockPen(BLACK_PEN));
}

TEST_F(ShapeTest, WidePensAreCentredOnTheLineWithTheirEnds) {
  // Flat ends: exactly the line's length, the pen's width across it.
  Canvas& flat = canvas(16, 12);
  LogBrush brush{BS_SOLID, 0, 0};
  const Hpen geometric = extCreatePen(PS_GEOMETRIC | PS_ENDCAP_FLAT | PS_SOLID, 4, brush);
  const Hpen old = selectObject(flat.dc, geometric);
  moveToEx(flat.dc, 2, 5, nullptr);
  lineTo(flat.dc, 12, 5);
  std::set<std::pair<int32_t, int32_t>> expected;
  for (int32_t y = 3; y < 7; ++y) {
    for (int32_t x = 2; x < 12; ++x) expected.insert({x, y});
  }
  EXPECT_EQ(inked(flat), expected);
  selectObject(flat.dc, old);
  deleteObject(geometric);

  // Round ends reach half the width beyond the centres of both end pixels.
  Canvas& round = canvas(16, 12);
  usePen(round, PS_SOLID, 4);
  moveToEx(round.dc, 4, 5, nullptr);
  lineTo(round.dc, 10, 5);
  const auto pixels = inked(round);
  EXPECT_TRUE(pixels.count({2, 5}) && pixels.count({11, 5}));
  EXPECT_FALSE(pixels.count({1, 5}) || pixels.count({12, 5}));
  EXPECT_TRUE(pixels.count({7, 3}) && pixels.count({7, 6}));
  EXPECT_FALSE(pixels.count({7, 2}) || pixels.count({7, 7}));
}

TEST_F(ShapeTest, FramesFillsAndInvertingAreExact) {
  Canvas& c = canvas(12, 12);
  usePen(c, PS_SOLID, 1);
  rectangle(c.dc, 1, 1, 11, 9);
  std::set<std::pair<int32_t, int32_t>> frame;
  for (int32_t x = 1; x < 11; ++x) frame.insert({x, 1}), frame.insert({x, 8});
  for (int32_t y = 1; y < 9; ++y) frame.insert({1, y}), frame.insert({10, y});
  EXPECT_EQ(inked(c), frame);

  const Hbrush red = createSolidBrush(rgb(255, 0, 0));
  fillRect(c.dc, Rect{2, 2, 10, 8}, red);
  Surface expected = solid(12, 12, kWhite);
  for (const auto& [x, y] : frame) expected.setValue(x, y, kBlack);
  expected.fill(Rect{2, 2, 10, 8}, 0xFF0000);
  EXPECT_TRUE(pixelsEqual(snapshot(c.dc, 12, 12), expected));

  invertRect(c.dc, Rect{0, 0, 6, 12});
  for (int32_t y = 0; y < 12; ++y) {
    for (int32_t x = 0; x < 6; ++x) expected.setValue(x, y, ~expected.value(x, y) & 0xFFFFFFu);
  }
  EXPECT_TRUE(pixelsEqual(snapshot(c.dc, 12, 12), expected));

  // frameRect draws one pixel inside the rectangle with a brush.
  frameRect(c.dc, Rect{3, 3, 9, 7}, red);
  EXPECT_EQ(c.rgbAt(3, 3), 0xFF0000u);
  EXPECT_EQ(c.rgbAt(8, 6), 0xFF0000u);
  deleteObject(red);
}

TEST_F(ShapeTest, PatternBrushesTileFromTheBrushOrigin) {
  // A 3 × 2 pattern of distinct colours, tiled into an area that cuts it at every edge.
  Canvas& pattern = canvas(3, 2, 24);
  const uint32_t colours[6] = {0x100000, 0x200000, 0x300000, 0x001000, 0x002000, 0x003000};
  for (int32_t i = 0; i < 6; ++i) setPixel(pattern.dc, i % 3, i / 3, Surface::colorRefOf(colours[i]));
  const Hbrush brush = createPatternBrush(pattern.bitmap);
  Canvas& c = canvas(12, 9);
  setBrushOrgEx(c.dc, 1, 2, nullptr);
  fillRect(c.dc, Rect{2, 1, 10, 8}, brush);
  Surface expected = solid(12, 9, kWhite);
  for (int32_t y = 1; y < 8; ++y) {
    for (int32_t x = 2; x < 10; ++x) expected.setValue(x, y, colours[((y - 2 + 4) % 2) * 3 + (x - 1) % 3]);
  }
  EXPECT_TRUE(pixelsEqual(snapshot(c.dc, 12, 9), expected));

  // A monochrome pattern paints 0 with the text colour and 1 with the background colour.
  const uint8_t checker[4] = {0x80, 0, 0x40, 0};  // rows of 2 bits, word-aligned
  const Hbitmap monoBits = createBitmap(2, 2, 1, 1, checker);
  const Hbrush monoBrush = createPatternBrush(monoBits);
  Canvas& m = canvas(4, 2);
  setTextColor(m.dc, rgb(255, 0, 0));
  setBkColor(m.dc, rgb(0, 0, 255));
  fillRect(m.dc, Rect{0, 0, 4, 2}, monoBrush);
  EXPECT_EQ(m.rgbAt(0, 0), 0x0000FFu);
  EXPECT_EQ(m.rgbAt(1, 0), 0xFF0000u);
  EXPECT_EQ(m.rgbAt(0, 1), 0xFF0000u);
  EXPECT_EQ(m.rgbAt(1, 1), 0x0000FFu);
  EXPECT_EQ(m.rgbAt(2, 0), 0x0000FFu);
  deleteObject(brush);
  deleteObject(monoBrush);
  deleteObject(monoBits);
}

TEST_F(ShapeTest, PolygonsFillByTheAlternateRuleUnlessWindingIsAsked) {
  // A five-pointed star drawn in one stroke: its centre is inside twice.
  const Point star[5] = {{20, 2}, {31, 36}, {2, 14}, {38, 14}, {9, 36}};
  Canvas& c = canvas(41, 41);
  const Hbrush black = createSolidBrush(0);
  const Hbrush oldBrush = selectObject(c.dc, black);
  const Hpen oldPen = selectObject(c.dc, getStockPen(NULL_PEN));
  polygon(c.dc, star, 5);
  EXPECT_EQ(c.rgbAt(20, 20), kWhite) << "alternate leaves the centre out";
  EXPECT_EQ(c.rgbAt(20, 6), kBlack);
  setPolyFillMode(c.dc, WINDING);
  polygon(c.dc, star, 5);
  EXPECT_EQ(c.rgbAt(20, 20), kBlack);

  // A rectangle polygon covers exactly the pixels between its corners, right and bottom out.
  Canvas& r = canvas(10, 10);
  selectObject(r.dc, black);
  selectObject(r.dc, getStockPen(NULL_PEN));
  const Point box[4] = {{2, 3}, {7, 3}, {7, 8}, {2, 8}};
  polygon(r.dc, box, 4);
  Surface expected = solid(10, 10, kWhite);
  expected.fill(Rect{2, 3, 7, 8}, kBlack);
  EXPECT_TRUE(pixelsEqual(snapshot(r.dc, 10, 10), expected));

  // The same figure as a path fills the same pixels and makes the same region.
  Canvas& p = canvas(10, 10);
  selectObject(p.dc, black);
  beginPath(p.dc);
  moveToEx(p.dc, 2, 3, nullptr);
  lineTo(p.dc, 7, 3);
  lineTo(p.dc, 7, 8);
  lineTo(p.dc, 2, 8);
  closeFigure(p.dc);
  endPath(p.dc);
  EXPECT_EQ(p.rgbAt(2, 3), kWhite) << "nothing is drawn while the path records";
  fillPath(p.dc);
  EXPECT_TRUE(pixelsEqual(snapshot(p.dc, 10, 10), expected));
  beginPath(p.dc);
  polygon(p.dc, box, 4);
  endPath(p.dc);
  const Hrgn fromPath = pathToRegion(p.dc);
  const Hrgn fromPoints = createPolygonRgn(box, 4, ALTERNATE);
  EXPECT_TRUE(equalRgn(fromPath, fromPoints));
  Rect bounds;
  EXPECT_EQ(getRgnBox(fromPath, bounds), SIMPLEREGION);
  EXPECT_EQ(bounds, (Rect{2, 3, 7, 8}));
  deleteObject(fromPath);
  deleteObject(fromPoints);
  selectObject(c.dc, oldBrush);
  selectObject(c.dc, oldPen);
  selectObject(r.dc, oldBrush);
  selectObject(r.dc, oldPen);
  selectObject(p.dc, oldBrush);
  deleteObject(black);
}

// How far a point lies from the ellipse inscribed in `box`, in pixels, to a few hundredths.
double distanceToEllipse(const Rect& box, double x, double y) {
  const double cx = (box.left + box.right) / 2.0, cy = (box.top + box.bottom) / 2.0;
  const double rx = box.width() / 2.0, ry = box.height() / 2.0;
  double best = 1e9;
  for (int i = 0; i < 4000; ++i) {
    const double a = i * 6.283185307179586 / 4000;
    best = std::min(best, std::hypot(x - (cx + rx * std::cos(a)), y - (cy + ry * std::sin(a))));
  }
  return best;
}

TEST_F(ShapeTest, EllipsesStayWithinAPixelOfTheTrueCurve) {
  const Rect boxes[] = {{2, 2, 38, 28}, {5, 3, 16, 36}, {1, 1, 40, 40}};
  for (const Rect& box : boxes) {
    Canvas& c = canvas(42, 42);
    usePen(c, PS_SOLID, 1);
    ellipse(c.dc, box.left, box.top, box.right, box.bottom);
    const auto outline = inked(c);
    for (const auto& [x, y] : outline) EXPECT_LE(distanceToEllipse(box, x + 0.5, y + 0.5), 1.0) << x << "," << y;
    // The outline is closed: every point of the true curve has a pixel within one pixel.
    for (int i = 0; i < 360; ++i) {
      const double a = i * 3.14159265358979 / 180;
      const double x = (box.left + box.right) / 2.0 + (box.width() / 2.0 - 0.5) * std::cos(a);
      const double y = (box.top + box.bottom) / 2.0 + (box.height() / 2.0 - 0.5) * std::sin(a);
      bool near = false;
      for (int32_t dy = -1; dy <= 1 && !near; ++dy) {
        for (int32_t dx = -1; dx <= 1 && !near; ++dx) near = outline.count({int32_t(std::floor(x)) + dx, int32_t(std::floor(y)) + dy}) > 0;
      }
      EXPECT_TRUE(near) << "gap at " << i << " degrees";
    }
    // Filled with the brush inside the outline: the pixels inside the true ellipse, up to the rim.
    const Hbrush grey = createSolidBrush(rgb(128, 128, 128));
    selectObject(c.dc, grey);
    ellipse(c.dc, box.left, box.top, box.right, box.bottom);
    for (int32_t y = 0; y < c.height; ++y) {
      for (int32_t x = 0; x < c.width; ++x) {
        const double d = distanceToEllipse(box, x + 0.5, y + 0.5);
        const double cx = (box.left + box.right) / 2.0, cy = (box.top + box.bottom) / 2.0;
        const double u = (x + 0.5 - cx) / (box.width() / 2.0), v = (y + 0.5 - cy) / (box.height() / 2.0);
        const bool inside = u * u + v * v <= 1;
        if (inside && d > 1.5) {
          EXPECT_EQ(c.rgbAt(x, y), 0x808080u) << x << "," << y;
        }
        if (!inside && d > 1.0) {
          EXPECT_EQ(c.rgbAt(x, y), kWhite) << x << "," << y;
        }
      }
    }
    selectObject(c.dc, getStockBrush(NULL_BRUSH));
    deleteObject(grey);
    dropPen();
    release(c);
  }
}

TEST_F(ShapeTest, ArcsRunCounterClockwiseFromStartToEnd) {
  const Rect box{4, 4, 36, 36};
  Canvas& c = canvas(40, 40);
  usePen(c, PS_SOLID, 1);
  // From the right (3 o'clock) to the top (12 o'clock): the upper right quarter.
  arc(c.dc, box.left, box.top, box.right, box.bottom, 36, 20, 20, 0);
  const auto pixels = inked(c);
  ASSERT_FALSE(pixels.empty());
  for (const auto& [x, y] : pixels) {
    EXPECT_GE(x, 19) << x << "," << y;
    EXPECT_LE(y, 20) << x << "," << y;
    EXPECT_LE(distanceToEllipse(box, x + 0.5, y + 0.5), 1.0);
  }
  EXPECT_TRUE(pixels.count({35, 19}) || pixels.count({35, 20}));
  EXPECT_TRUE(pixels.count({19, 4}) || pixels.count({20, 4}));
  // Clockwise the same radials take the other three quarters.
  Canvas& cw = canvas(40, 40);
  selectObject(cw.dc, pen);
  setArcDirection(cw.dc, AD_CLOCKWISE);
  arc(cw.dc, box.left, box.top, box.right, box.bottom, 36, 20, 20, 0);
  EXPECT_EQ(cw.rgbAt(4, 20), kBlack);
  EXPECT_EQ(cw.rgbAt(20, 35), kBlack);
  EXPECT_EQ(cw.rgbAt(30, 8), kWhite);
  selectObject(cw.dc, getStockPen(BLACK_PEN));
}

TEST_F(ShapeTest, RoundedRectanglesHaveStraightSidesAndEllipticCorners) {
  const Rect box{2, 2, 30, 22};
  Canvas& c = canvas(32, 24);
  usePen(c, PS_SOLID, 1);
  roundRect(c.dc, box.left, box.top, box.right, box.bottom, 10, 8);
  const auto pixels = inked(c);
  for (int32_t x = 7; x < 25; ++x) EXPECT_TRUE(pixels.count({x, 2}) && pixels.count({x, 21})) << x;
  for (int32_t y = 6; y < 18; ++y) EXPECT_TRUE(pixels.count({2, y}) && pixels.count({29, y})) << y;
  EXPECT_FALSE(pixels.count({2, 2})) << "the corner is cut";
  // Corner pixels lie within a pixel of their corner ellipse (10 × 8 in the box's corner).
  const Rect corner{2, 2, 12, 10};
  for (const auto& [x, y] : pixels) {
    if (x < 7 && y < 6) {
      EXPECT_LE(distanceToEllipse(corner, x + 0.5, y + 0.5), 1.0) << x << "," << y;
    }
  }
}

// Shapes far larger than the bitmap cost only what shows, and show what the whole shape would.
TEST_F(ShapeTest, HugeCoordinatesCostOnlyWhatShows) {
  Canvas& c = canvas(10, 10);
  usePen(c, PS_DOT, 1);
  setBkMode(c.dc, TRANSPARENT);
  moveToEx(c.dc, -2000000001, 3, nullptr);
  lineTo(c.dc, 2000000000, 3);
  for (int32_t x = 0; x < 10; ++x) EXPECT_EQ(c.rgbAt(x, 3), x % 2 ? kBlack : kWhite) << "the dots keep their phase: " << x;
  const Hbrush grey = createSolidBrush(rgb(128, 128, 128));
  selectObject(c.dc, grey);
  selectObject(c.dc, getStockPen(NULL_PEN));
  ellipse(c.dc, -1000000000, -1000000000, 1000000000, 1000000000);
  EXPECT_EQ(c.rgbAt(0, 0), 0x808080u);
  EXPECT_EQ(c.rgbAt(9, 9), 0x808080u);
  const Point wedge[3] = {{-1000000000, -1000000000}, {2000000000, -1000000000}, {-1000000000, 2000000000}};
  const Hbrush black = createSolidBrush(0);
  selectObject(c.dc, black);
  polygon(c.dc, wedge, 3);
  EXPECT_EQ(c.rgbAt(9, 9), 0u);
  selectObject(c.dc, getStockBrush(NULL_BRUSH));
  deleteObject(grey);
  deleteObject(black);
}

}  // namespace
}  // namespace ui_test
