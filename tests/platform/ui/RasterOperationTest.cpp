// Every binary raster operation against its truth table: the sixteen pen modes, the block transfer
// codes with their monochrome conversions, and all 256 ternary codes.
#include <functional>

#include "tests/platform/ui/DrawingFixture.h"

namespace ui_test {
namespace {

// Per byte, 0xCC and 0xAA (and 0xF0 for the pattern) hold every combination of their bits, so
// one pixel shows a whole truth table.
constexpr uint32_t kPen = 0xCCCCCC, kDst = 0xAAAAAA;
// At each bit position the pattern, source and destination bits spell that position's number: bit
// 5 has pattern 1, source 0 and destination 1, binary 101. The byte an operation leaves is
// therefore its own eight-entry truth table, which the ternary test relies on.
constexpr uint32_t kPat = 0xF0F0F0, kSrc = 0xCCCCCC;

// The truth functions apply ~ to 32 bits, which also sets the top byte, so the mask keeps just the
// 24 colour bits that rgbAt is compared with. For NOTSRCCOPY, ~0x00CCCCCC is 0xFF333333 and
// becomes 0x333333.
uint32_t byteWise(const std::function<uint32_t(uint32_t, uint32_t, uint32_t)>& f, uint32_t p, uint32_t s, uint32_t d) {
  return f(p, s, d) & 0xFFFFFFu;
}

// The function takes the pen first and the destination second. Its result is unmasked, so the test
// has to cut it to 24 bits before comparing.
struct Rop2Case {
  int32_t mode;
  const char* name;
  std::function<uint32_t(uint32_t, uint32_t)> truth;
};

class RasterOperationTest : public DrawingTest {};

TEST_F(RasterOperationTest, PenModesFollowTheirTruthTables) {
  const Rop2Case cases[] = {
      {R2_BLACK, "R2_BLACK", [](uint32_t, uint32_t) { return 0u; }},
      {R2_NOTMERGEPEN, "R2_NOTMERGEPEN", [](uint32_t p, uint32_t d) { return ~(p | d); }},
      {R2_MASKNOTPEN, "R2_MASKNOTPEN", [](uint32_t p, uint32_t d) { return ~p & d; }},
      {R2_NOTCOPYPEN, "R2_NOTCOPYPEN", [](uint32_t p, uint32_t) { return ~p; }},
      {R2_MASKPENNOT, "R2_MASKPENNOT", [](uint32_t p, uint32_t d) { return p & ~d; }},
      {R2_NOT, "R2_NOT", [](uint32_t, uint32_t d) { return ~d; }},
      {R2_XORPEN, "R2_XORPEN", [](uint32_t p, uint32_t d) { return p ^ d; }},
      {R2_NOTMASKPEN, "R2_NOTMASKPEN", [](uint32_t p, uint32_t d) { return ~(p & d); }},
      {R2_MASKPEN, "R2_MASKPEN", [](uint32_t p, uint32_t d) { return p & d; }},
      {R2_NOTXORPEN, "R2_NOTXORPEN", [](uint32_t p, uint32_t d) { return ~(p ^ d); }},
      {R2_NOP, "R2_NOP", [](uint32_t, uint32_t d) { return d; }},
      {R2_MERGENOTPEN, "R2_MERGENOTPEN", [](uint32_t p, uint32_t d) { return ~p | d; }},
      {R2_COPYPEN, "R2_COPYPEN", [](uint32_t p, uint32_t) { return p; }},
      {R2_MERGEPENNOT, "R2_MERGEPENNOT", [](uint32_t p, uint32_t d) { return p | ~d; }},
      {R2_MERGEPEN, "R2_MERGEPEN", [](uint32_t p, uint32_t d) { return p | d; }},
      {R2_WHITE, "R2_WHITE", [](uint32_t, uint32_t) { return ~0u; }},
  };
  for (const int32_t bpp : {32, 24}) {
    for (const Rop2Case& c : cases) {
      // Each case needs a fresh canvas: a mode that reads the destination must find kDst there,
      // not the result of the mode before it.
      Canvas& canvas = this->canvas(4, 2, bpp, false, kDst);
      const Hpen pen = createPen(PS_SOLID, 1, Surface::colorRefOf(kPen));
      const Hpen old = selectObject(canvas.dc, pen);
      setROP2(canvas.dc, c.mode);
      moveToEx(canvas.dc, 0, 0, nullptr);
      // The line covers x = 0 to 2. The checks take its first and last drawn pixels, then the end
      // point and the row below, which must still hold kDst.
      lineTo(canvas.dc, 3, 0);
      // For R2_MASKNOTPEN, ~0xCC is 0x33 per byte and 0x33 & 0xAA is 0x22, so 0x222222 is
      // expected.
      const uint32_t expected = c.truth(kPen, kDst) & 0xFFFFFFu;
      EXPECT_EQ(canvas.rgbAt(0, 0), expected) << c.name << " at " << bpp << " bits";
      EXPECT_EQ(canvas.rgbAt(2, 0), expected) << c.name;
      EXPECT_EQ(canvas.rgbAt(3, 0), kDst) << c.name << ": the end point is left out";
      EXPECT_EQ(canvas.rgbAt(0, 1), kDst) << c.name;
      // The old pen goes back before the new one is deleted, so the context is not left holding a
      // deleted pen.
      selectObject(canvas.dc, old);
      deleteObject(pen);
      release(canvas);
    }
  }
}

struct BlitCase {
  // Bits 16 to 23 of a code hold its truth table. For 0x00990066 that byte is 0x99, and ~(0xCC ^
  // 0xAA) gives the same 0x99.
  uint32_t rop;
  const char* name;
  std::function<uint32_t(uint32_t, uint32_t, uint32_t)> truth;  // pattern, source, destination
};

TEST_F(RasterOperationTest, BlockTransferCodesFollowTheirTruthTables) {
  const BlitCase cases[] = {
      {SRCCOPY, "SRCCOPY", [](uint32_t, uint32_t s, uint32_t) { return s; }},
      {NOTSRCCOPY, "NOTSRCCOPY", [](uint32_t, uint32_t s, uint32_t) { return ~s; }},
      {SRCAND, "SRCAND", [](uint32_t, uint32_t s, uint32_t d) { return s & d; }},
      {SRCPAINT, "SRCPAINT", [](uint32_t, uint32_t s, uint32_t d) { return s | d; }},
      {SRCINVERT, "SRCINVERT", [](uint32_t, uint32_t s, uint32_t d) { return s ^ d; }},
      {SRCERASE, "SRCERASE", [](uint32_t, uint32_t s, uint32_t d) { return s & ~d; }},
      {NOTSRCERASE, "NOTSRCERASE", [](uint32_t, uint32_t s, uint32_t d) { return ~(s | d); }},
      {MERGECOPY, "MERGECOPY", [](uint32_t p, uint32_t s, uint32_t) { return p & s; }},
      {MERGEPAINT, "MERGEPAINT", [](uint32_t, uint32_t s, uint32_t d) { return ~s | d; }},
      {PATCOPY, "PATCOPY", [](uint32_t p, uint32_t, uint32_t) { return p; }},
      {PATPAINT, "PATPAINT", [](uint32_t p, uint32_t s, uint32_t d) { return p | ~s | d; }},
      {PATINVERT, "PATINVERT", [](uint32_t p, uint32_t, uint32_t d) { return p ^ d; }},
      {DSTINVERT, "DSTINVERT", [](uint32_t, uint32_t, uint32_t d) { return ~d; }},
      {BLACKNESS, "BLACKNESS", [](uint32_t, uint32_t, uint32_t) { return 0u; }},
      {WHITENESS, "WHITENESS", [](uint32_t, uint32_t, uint32_t) { return ~0u; }},
      {0x00990066, "DSxn", [](uint32_t, uint32_t s, uint32_t d) { return ~(s ^ d); }},
  };
  // The source is only read, so all cases share it. It has 32 bits per pixel and the targets 24,
  // so each transfer also crosses colour depths.
  Canvas& source = canvas(3, 3, 32, false, kSrc);
  for (const BlitCase& c : cases) {
    Canvas& target = canvas(3, 3, 24, true, kDst);
    const Hbrush brush = createSolidBrush(Surface::colorRefOf(kPat));
    const Hbrush old = selectObject(target.dc, brush);
    // One pixel in the middle of the 3 × 3 target is written; the corner checked below shows that
    // the transfer stays inside its rectangle.
    ASSERT_TRUE(bitBlt(target.dc, 1, 1, 1, 1, source.dc, 0, 0, c.rop)) << c.name;
    EXPECT_EQ(target.rgbAt(1, 1), byteWise(c.truth, kPat, kSrc, kDst)) << c.name;
    EXPECT_EQ(target.rgbAt(0, 0), kDst) << c.name;
    selectObject(target.dc, old);
    deleteObject(brush);
    release(target);
  }
}

// The brush, source and destination hold kPat, kSrc and kDst, so the pixel read back must spell
// out the code that produced it.
TEST_F(RasterOperationTest, EveryTernaryCodeIsItsOwnTruthTable) {
  Canvas& source = canvas(1, 1, 32, false, kSrc);
  Canvas& target = canvas(1, 1, 32, false, kDst);
  const Hbrush brush = createSolidBrush(Surface::colorRefOf(kPat));
  const Hbrush old = selectObject(target.dc, brush);
  for (uint32_t table = 0; table < 256; ++table) {
    // The previous code's result is still in the pixel; without this reset, codes that read the
    // destination would start from the wrong value.
    setPixel(target.dc, 0, 0, Surface::colorRefOf(kDst));
    // The low word stays zero, so the operation has to be worked out from the table byte alone.
    ASSERT_TRUE(bitBlt(target.dc, 0, 0, 1, 1, source.dc, 0, 0, table << 16));
    // The multiplication copies the code into all three colour bytes. Code 0x5A is pattern XOR
    // destination: 0xF0 ^ 0xAA is 0x5A, and the pixel must be 0x5A5A5A.
    EXPECT_EQ(target.rgbAt(0, 0), table * 0x010101u) << "code " << std::hex << table;
  }
  selectObject(target.dc, old);
  deleteObject(brush);
}

// To monochrome the source's background colour gives 1 (white); from monochrome 0 gives the
// destination's text colour and 1 its background colour, before the operation runs.
TEST_F(RasterOperationTest, MonochromeConversionsFeedTheOperations) {
  constexpr uint32_t kBack = 0x123456, kOther = 0x654321;
  Canvas& colour = canvas(2, 1, 32, false, kOther);
  setPixel(colour.dc, 0, 0, Surface::colorRefOf(kBack));
  setBkColor(colour.dc, Surface::colorRefOf(kBack));

  const Hdc mono = createCompatibleDC(Hdc());
  // No initial bits are given, so the contents mean nothing until the transfer below writes both
  // pixels.
  const Hbitmap maskBits = createBitmap(2, 1, 1, 1, nullptr);
  const Hbitmap oldMask = selectObject(mono, maskBits);
  // Pixel 0 holds kBack, the source context's background colour, and pixel 1 holds kOther, so the
  // mask becomes 1, 0. The cases below read this mask and depend on that order.
  ASSERT_TRUE(bitBlt(mono, 0, 0, 2, 1, colour.dc, 0, 0, SRCCOPY));
  EXPECT_EQ(getPixel(mono, 0, 0), rgb(255, 255, 255)) << "the background colour becomes 1";
  EXPECT_EQ(getPixel(mono, 1, 0), rgb(0, 0, 0));
  Bitmap info;
  ASSERT_TRUE(getObject(maskBits, info));
  EXPECT_EQ(info.bmBitsPixel, 1);

  // The digits in expect0 and expect1 are x positions, not mask bits: pixel 0 is the one whose
  // mask bit is 1.
  struct MonoCase {
    uint32_t rop;
    uint32_t dst;
    uint32_t expect0;  // where the mono pixel is 1 (background colour) ...
    uint32_t expect1;  // ... and where it is 0 (text colour)
  };
  // kDstColour shares just the low four blue bits with kBk, so AND, OR and XOR give different
  // results at pixel 0: 0x00000F, 0x00FFFF and 0x00FFF0.
  constexpr uint32_t kText = 0xFF0000, kBk = 0x0000FF, kDstColour = 0x00FF0F;
  // NOTSRCCOPY shows the order of the steps. Inverting the converted colour gives ~kBk, 0xFFFF00,
  // at pixel 0; inverting the mask bit first would give kText, 0xFF0000.
  const MonoCase cases[] = {
      {SRCCOPY, kDstColour, kBk, kText},
      {SRCAND, kDstColour, kBk & kDstColour, kText & kDstColour},
      {SRCPAINT, kDstColour, kBk | kDstColour, kText | kDstColour},
      {SRCINVERT, kDstColour, kBk ^ kDstColour, kText ^ kDstColour},
      {NOTSRCCOPY, kDstColour, ~kBk & 0xFFFFFFu, ~kText & 0xFFFFFFu},
  };
  for (const MonoCase& c : cases) {
    Canvas& target = canvas(2, 1, 32, false, c.dst);
    // The colours are set on the target, because a transfer from monochrome takes them from the
    // destination context.
    setTextColor(target.dc, Surface::colorRefOf(kText));
    setBkColor(target.dc, Surface::colorRefOf(kBk));
    ASSERT_TRUE(bitBlt(target.dc, 0, 0, 2, 1, mono, 0, 0, c.rop));
    EXPECT_EQ(target.rgbAt(0, 0), c.expect0) << std::hex << c.rop;
    EXPECT_EQ(target.rgbAt(1, 0), c.expect1) << std::hex << c.rop;
    release(target);
  }
  // The mask bitmap is taken out of its context before either is deleted.
  selectObject(mono, oldMask);
  deleteDC(mono);
  deleteObject(maskBits);
}

}  // namespace
}  // namespace ui_test
