// Contexts and objects: selection and deferred deletion, saved states, stock objects, palettes,
// window and paint contexts, and the display context reaching our windows by z-order.
#include "platform/ui/Headless.h"
#include "tests/platform/ui/DrawingFixture.h"

namespace ui_test {
namespace {

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class ContextTest : public DrawingTest {};

// Deleting a selected object succeeds but only marks it: it is freed when the last context lets go
// of it. The object count shows when that happens.
TEST_F(ContextTest, ObjectsSelectedSomewhereAreFreedWhenDeselected) {
  const size_t base = headless::countGdiObjects();
  const Hdc dc = createCompatibleDC(Hdc());
  const Hpen pen = createPen(PS_SOLID, 1, rgb(1, 2, 3));
  const Hbrush brush = createSolidBrush(rgb(4, 5, 6));
  // The count was taken before the context was made, yet only the pen and the brush add to it:
  // contexts are not counted.
  EXPECT_EQ(headless::countGdiObjects(), base + 2);
  EXPECT_EQ(selectObject(dc, pen), getStockPen(BLACK_PEN));
  EXPECT_EQ(selectObject(dc, brush), getStockBrush(WHITE_BRUSH));
  EXPECT_TRUE(deleteObject(pen));
  EXPECT_EQ(headless::countGdiObjects(), base + 2) << "still selected";
  EXPECT_EQ(getCurrentPen(dc), pen);
  // Selecting another pen ends the last use of the deleted one, so it is freed here and the count
  // falls from base + 2 to base + 1.
  selectObject(dc, getStockPen(WHITE_PEN));
  EXPECT_EQ(headless::countGdiObjects(), base + 1);
  EXPECT_FALSE(deleteObject(pen)) << "a freed handle names nothing";
  // Deleting the context releases what it still holds.
  EXPECT_TRUE(deleteObject(brush));
  // The brush was deleted while still selected, so it is this call that frees it and brings the
  // count back to base.
  EXPECT_TRUE(deleteDC(dc));
  EXPECT_EQ(headless::countGdiObjects(), base);
  EXPECT_TRUE(deleteObject(getStockBrush(BLACK_BRUSH))) << "stock objects stay";
  EXPECT_TRUE(getStockBrush(BLACK_BRUSH));
}

TEST_F(ContextTest, ABitmapLivesInOneMemoryContextAtATime) {
  Canvas& c = canvas(4, 4);
  const Hdc other = createCompatibleDC(Hdc());
  // The canvas has its bitmap selected in its own context, so a second context is refused and gets
  // a null handle.
  EXPECT_FALSE(selectObject(other, c.bitmap));
  deleteDC(other);
}

TEST_F(ContextTest, SavedStatesComeBack) {
  Canvas& c = canvas(4, 4);
  setTextColor(c.dc, rgb(1, 1, 1));
  const Hpen pen = createPen(PS_DOT, 1, 0);
  selectObject(c.dc, pen);
  // The return value is the level of the saved state, counted from 1.
  const int32_t depth = saveDC(c.dc);
  EXPECT_EQ(depth, 1);
  setTextColor(c.dc, rgb(2, 2, 2));
  setROP2(c.dc, R2_XORPEN);
  selectObject(c.dc, getStockPen(NULL_PEN));
  intersectClipRect(c.dc, 0, 0, 1, 1);
  // The pen is no longer selected, but the saved state still refers to it, so the deletion has to
  // wait.
  EXPECT_TRUE(deleteObject(pen));
  // -1 means the state saved last, whatever its level; a positive number names a level.
  EXPECT_TRUE(restoreDC(c.dc, -1));
  EXPECT_EQ(getTextColor(c.dc), rgb(1, 1, 1));
  EXPECT_EQ(getROP2(c.dc), R2_COPYPEN);
  EXPECT_EQ(getCurrentPen(c.dc), pen) << "the saved state kept the pen alive";
  Rect box;
  getClipBox(c.dc, box);
  EXPECT_EQ(box, (Rect{0, 0, 4, 4}));
  // Restoring took the only saved state off the stack, so level 1 no longer exists.
  EXPECT_FALSE(restoreDC(c.dc, 1));
  // Deselects the pen deleted earlier; nothing else holds it now, so it can go.
  selectObject(c.dc, getStockPen(BLACK_PEN));
}

TEST_F(ContextTest, PalettesHoldTheirEntries) {
  // LogPalette already has room for one entry, so four entries need space for three more behind
  // it.
  std::vector<uint8_t> block(sizeof(LogPalette) + 3 * sizeof(PaletteEntry));
  auto* logical = reinterpret_cast<LogPalette*>(block.data());
  logical->palVersion = 0x300;
  logical->palNumEntries = 4;
  const PaletteEntry entries[4] = {{0, 0, 0, 0}, {255, 0, 0, PC_NOCOLLAPSE}, {0, 255, 0, 0}, {10, 20, 30, 0}};
  for (int i = 0; i < 4; ++i) logical->palPalEntry[i] = entries[i];
  const Hpalette palette = createPalette(logical);
  ASSERT_TRUE(palette);
  // Without a buffer the call returns the size of the palette and copies nothing.
  EXPECT_EQ(getPaletteEntries(palette, 0, 0, nullptr), 4u);
  PaletteEntry read[4];
  // Four entries are asked for from index 2, but only 2 and 3 exist, so the count is cut to two
  // and read[1] is entry 3.
  EXPECT_EQ(getPaletteEntries(palette, 2, 4, read), 2u);
  EXPECT_EQ(read[1].peBlue, 30);
  const PaletteEntry changed{1, 2, 3, 0};
  EXPECT_EQ(setPaletteEntries(palette, 3, 1, &changed), 1u);
  EXPECT_EQ(getNearestPaletteIndex(palette, rgb(250, 10, 10)), 1u);
  // Entry 3 is now (1, 2, 3), at a squared distance of 1 + 0 + 1 = 2 from the colour; black in
  // entry 0 is at 12. The change above therefore decides the answer.
  EXPECT_EQ(getNearestPaletteIndex(palette, rgb(2, 2, 2)), 3u);
  Canvas& c = canvas(2, 2);
  EXPECT_EQ(selectPalette(c.dc, palette, true), getStockPalette());
  EXPECT_EQ(realizePalette(c.dc), 0u) << "a true-colour device maps nothing";
  // Palette-index colours resolve through the selected palette.
  setPixel(c.dc, 0, 0, 0x01000001u);
  // The top byte 1 marks the colour as a palette index and the low bits give entry 1, which is
  // pure red.
  EXPECT_EQ(c.rgbAt(0, 0), 0xFF0000u);
  // Puts the stock palette back first, so that the palette is no longer in use when it is deleted.
  selectPalette(c.dc, getStockPalette(), true);
  deleteObject(palette);
}

TEST_F(ContextTest, WindowContextsDrawIntoTheWindowSurface) {
  const Hwnd w = topLevel(Rect{100, 100, 140, 130});
  pump();
  const Hdc dc = getDC(w);
  const Hbrush blue = createSolidBrush(rgb(0, 0, 255));
  const Hbrush old = selectObject(dc, blue);
  // Without an outline pen the rectangle is brush colour alone, so no border pixel can disturb the
  // checks.
  const Hpen oldPen = selectObject(dc, getStockPen(NULL_PEN));
  rectangle(dc, 5, 5, 15, 15);
  selectObject(dc, old);
  selectObject(dc, oldPen);
  releaseDC(w, dc);
  deleteObject(blue);
  const Surface shot = headless::capture(w);
  // Captured pixels are counted from the window's own corner, not the screen's: (6, 6) lies in the
  // rectangle, (20, 20) outside it on the untouched black surface.
  EXPECT_EQ(shot.pixel(6, 6), 0x0000FFu);
  EXPECT_EQ(shot.pixel(20, 20), 0u);
}

// The windows overlap in x 30 to 60 and y 20 to 40, and the one created later is in front. A line
// at screen height 30 crosses both.
TEST_F(ContextTest, TheDisplayContextReachesWindowsByZOrder) {
  const Hwnd back = topLevel(Rect{0, 0, 60, 40});
  const Hwnd front = topLevel(Rect{30, 20, 90, 60});
  pump();
  const Hdc screen = getDC(Hwnd());
  ASSERT_TRUE(screen);
  // R2_NOT inverts what is there and ignores the pen colour: black turns white, and a second pass
  // turns it black again.
  setROP2(screen, R2_NOT);
  moveToEx(screen, 0, 30, nullptr);
  lineTo(screen, 100, 30);
  // Where the front window covers the back one, only the front one is drawn on.
  EXPECT_EQ(headless::capture(back).pixel(10, 30), 0xFFFFFFu);
  EXPECT_EQ(headless::capture(back).pixel(40, 30), 0u);
  // The front window starts at (30, 20), so its pixel (10, 10) is screen point (40, 30), the same
  // point that stayed black in the back window.
  EXPECT_EQ(headless::capture(front).pixel(10, 10), 0xFFFFFFu);
  const Surface screenShot = headless::captureScreen();
  EXPECT_EQ(screenShot.pixel(95, 30), 0u) << "nothing lands outside our windows";
  // Drawing the same line again erases it.
  moveToEx(screen, 0, 30, nullptr);
  lineTo(screen, 100, 30);
  EXPECT_EQ(headless::capture(back).pixel(10, 30), 0u);
  EXPECT_EQ(headless::capture(front).pixel(10, 10), 0u);
  EXPECT_TRUE(releaseDC(Hwnd(), screen));
}

// Both windows cover the same square, with the shaped one on top, so whatever its region leaves
// out must show the lower window and pass the point on to it.
TEST_F(ContextTest, ShapedAndLayeredWindowsShowAndTakeInputOnlyWhereTheyAre) {
  const Hwnd below = topLevel(Rect{0, 0, 40, 40});
  const Hwnd shaped = topLevel(Rect{0, 0, 40, 40});
  pump();
  const Hdc dc = getDC(below);
  fillRect(dc, Rect{0, 0, 40, 40}, rgb(255, 255, 255));
  releaseDC(below, dc);
  const Hdc top = getDC(shaped);
  fillRect(top, Rect{0, 0, 40, 40}, rgb(0, 0, 255));
  releaseDC(shaped, top);
  ASSERT_TRUE(setWindowRgn(shaped, createEllipticRgn(0, 0, 40, 40), false));
  // The shape is a circle of radius 20 around (20, 20); (1, 1) is about 27 away from the centre.
  EXPECT_EQ(windowFromPoint(Point{1, 1}), below) << "the corner lies outside the shape";
  EXPECT_EQ(windowFromPoint(Point{20, 20}), shaped);
  Surface screen = headless::captureScreen();
  EXPECT_EQ(screen.pixel(1, 1), 0xFFFFFFu);
  EXPECT_EQ(screen.pixel(20, 20), 0x0000FFu);
  // getWindowRgn fills a region that already exists, so an empty one is made first; it stays the
  // test's to delete.
  const Hrgn copy = createRectRgn(0, 0, 0, 0);
  EXPECT_EQ(getWindowRgn(shaped, copy), COMPLEXREGION);
  EXPECT_TRUE(ptInRegion(copy, 20, 1));
  // A null region takes the shape away, after which asking for it gives ERROR_REGION.
  ASSERT_TRUE(setWindowRgn(shaped, Hrgn(), false));
  EXPECT_EQ(getWindowRgn(shaped, copy), ERROR_REGION);
  deleteObject(copy);

  // Layered: half opacity blends with what lies below; the key colour shows it unchanged.
  const Hwnd layered = createWindowEx(WS_EX_LAYERED, "Logger", "", WS_POPUP | WS_VISIBLE, 50, 0, 20, 10, Hwnd());
  const Hwnd plain = topLevel(Rect{0, 50, 10, 60});
  EXPECT_FALSE(setLayeredWindowAttributes(plain, 0, 128, LWA_ALPHA)) << "needs WS_EX_LAYERED";
  const Hdc l = getDC(layered);
  // The left half, screen x 50 to 59, is white for the opacity check; the right half, 60 to 69, is
  // filled with the key colour.
  fillRect(l, Rect{0, 0, 10, 10}, rgb(255, 255, 255));
  fillRect(l, Rect{10, 0, 20, 10}, rgb(255, 0, 255));
  releaseDC(layered, l);
  ASSERT_TRUE(setLayeredWindowAttributes(layered, rgb(255, 0, 255), 128, LWA_ALPHA | LWA_COLORKEY));
  EXPECT_TRUE(layeredAvailable());
  screen = headless::captureScreen();
  // White at opacity 128 over the black screen: 255 x 128 / 255 = 128, or 0x80 in each channel.
  EXPECT_EQ(screen.pixel(55, 5), 0x808080u);
  EXPECT_EQ(screen.pixel(65, 5), 0u) << "the keyed part shows the empty screen";
  uint8_t alpha = 0;
  uint32_t flags = 0;
  // A null pointer leaves out the key colour; only the opacity and the flags are asked for.
  EXPECT_TRUE(getLayeredWindowAttributes(layered, nullptr, &alpha, &flags));
  EXPECT_EQ(alpha, 128);
  EXPECT_EQ(flags, LWA_ALPHA | LWA_COLORKEY);
}

}  // namespace
}  // namespace ui_test
