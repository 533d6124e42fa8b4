// Drawing constants and records with the Windows numbers and layouts the drawing code relies on.
#pragma once

#include <cstdint>

#include "platform/system/Handle.h"
#include "platform/ui/WinConstants.h"

namespace plat::ui {

// The tags are only declared here. Each one gives Handle its own instantiation, so that an Hpen
// and an Hbrush are different types to the compiler.
struct PenTag;
struct BrushTag;
struct FontTag;
struct BitmapTag;
struct RegionTag;
struct PaletteTag;
using Hpen = Handle<PenTag>;
using Hbrush = Handle<BrushTag>;
using Hfont = Handle<FontTag>;
using Hbitmap = Handle<BitmapTag>;
using Hrgn = Handle<RegionTag>;
using Hpalette = Handle<PaletteTag>;

// A ColorRef keeps red in the lowest byte: 0x00FF8040 gives red 0x40, green 0x80 and blue 0xFF.
// The narrowing cast drops the higher bytes.
constexpr uint8_t getRValue(ColorRef c) { return static_cast<uint8_t>(c); }
constexpr uint8_t getGValue(ColorRef c) { return static_cast<uint8_t>(c >> 8); }
constexpr uint8_t getBValue(ColorRef c) { return static_cast<uint8_t>(c >> 16); }
// The top byte is set, so it differs from a colour made of three channels alone, white
// (0x00FFFFFF) included. setPixel() and getPixel() return it when there is no pixel to report.
constexpr ColorRef CLR_INVALID = 0xFFFFFFFFu;

// Pens.
enum : uint32_t {
  // A pen style packs four fields, each to be read through its mask. 0x00010201 is a geometric pen
  // with a flat cap and dashes: masking with 0x0F gives 1 and with 0xF00 gives 0x200.
  PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_DASHDOTDOT = 4, PS_NULL = 5,
  PS_INSIDEFRAME = 6, PS_STYLE_MASK = 0x0F,
  PS_ENDCAP_ROUND = 0x000, PS_ENDCAP_SQUARE = 0x100, PS_ENDCAP_FLAT = 0x200, PS_ENDCAP_MASK = 0xF00,
  PS_JOIN_ROUND = 0x0000, PS_JOIN_BEVEL = 0x1000, PS_JOIN_MITER = 0x2000, PS_JOIN_MASK = 0xF000,
  PS_COSMETIC = 0x00000, PS_GEOMETRIC = 0x10000, PS_TYPE_MASK = 0xF0000,
};

// Brushes.
enum : uint32_t { BS_SOLID = 0, BS_NULL = 1, BS_HOLLOW = 1, BS_HATCHED = 2, BS_PATTERN = 3 };
// The defaults describe a solid black brush. lbHatch is pointer-sized, so it can hold a handle as
// well as a small number.
struct LogBrush {
  uint32_t lbStyle = BS_SOLID;
  ColorRef lbColor = 0;
  uintptr_t lbHatch = 0;
};

// Stock objects.
enum : int32_t {
  // The numbers are fixed by Windows and leave 9 unused. NULL_BRUSH and HOLLOW_BRUSH are two names
  // for one object.
  WHITE_BRUSH = 0, LTGRAY_BRUSH = 1, GRAY_BRUSH = 2, DKGRAY_BRUSH = 3, BLACK_BRUSH = 4,
  NULL_BRUSH = 5, HOLLOW_BRUSH = 5, WHITE_PEN = 6, BLACK_PEN = 7, NULL_PEN = 8,
  OEM_FIXED_FONT = 10, ANSI_FIXED_FONT = 11, ANSI_VAR_FONT = 12, SYSTEM_FONT = 13,
  DEVICE_DEFAULT_FONT = 14, DEFAULT_PALETTE = 15, SYSTEM_FIXED_FONT = 16, DEFAULT_GUI_FONT = 17,
  DC_BRUSH = 18, DC_PEN = 19,
};

// Binary raster operations (ROP2) and background modes.
enum : int32_t {
  // Each code less one is a four-bit truth table over pen (1100) and destination (1010). R2_XORPEN
  // is 7, and 6 is 0110, the exclusive or of the two; R2_NOT is 6, and 5 is 0101, the inverted
  // destination.
  R2_BLACK = 1, R2_NOTMERGEPEN = 2, R2_MASKNOTPEN = 3, R2_NOTCOPYPEN = 4, R2_MASKPENNOT = 5,
  R2_NOT = 6, R2_XORPEN = 7, R2_NOTMASKPEN = 8, R2_MASKPEN = 9, R2_NOTXORPEN = 10, R2_NOP = 11,
  R2_MERGENOTPEN = 12, R2_COPYPEN = 13, R2_MERGEPENNOT = 14, R2_MERGEPEN = 15, R2_WHITE = 16,
};
// penOf() compares with OPAQUE to decide whether the gaps of a styled line are painted in the
// background colour.
enum : int32_t { TRANSPARENT = 1, OPAQUE = 2 };

// Ternary raster operations of the block transfers: the high word's low byte is the truth table
// over pattern (0xF0), source (0xCC) and destination (0xAA).
enum : uint32_t {
  // SRCAND has the table 0x88, which is 0xCC & 0xAA, and PATINVERT has 0x5A, which is 0xF0 ^ 0xAA.
  // DSTINVERT is 0x55, the inverse of 0xAA alone, so it needs neither source nor pattern.
  SRCCOPY = 0x00CC0020, SRCPAINT = 0x00EE0086, SRCAND = 0x008800C6, SRCINVERT = 0x00660046,
  SRCERASE = 0x00440328, NOTSRCCOPY = 0x00330008, NOTSRCERASE = 0x001100A6, MERGECOPY = 0x00C000CA,
  MERGEPAINT = 0x00BB0226, PATCOPY = 0x00F00021, PATPAINT = 0x00FB0A09, PATINVERT = 0x005A0049,
  DSTINVERT = 0x00550009, BLACKNESS = 0x00000042, WHITENESS = 0x00FF0062,
};

// drawEdge: the edge kinds and the sides drawn.
enum : uint32_t {
  // The raised and sunken bits come in pairs per ring, so EDGE_RAISED is 1 | 4 = 5 and EDGE_SUNKEN
  // is 2 | 8 = 10. The BF_ bits reuse the same values but travel in a separate argument.
  BDR_RAISEDOUTER = 0x1, BDR_SUNKENOUTER = 0x2, BDR_RAISEDINNER = 0x4, BDR_SUNKENINNER = 0x8,
  EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER, EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER,
  BF_LEFT = 0x1, BF_TOP = 0x2, BF_RIGHT = 0x4, BF_BOTTOM = 0x8, BF_RECT = 0xF,
};

// Layered windows.
enum : uint32_t { LWA_COLORKEY = 0x1, LWA_ALPHA = 0x2 };

// Mapping modes: only MM_TEXT (one logical unit is one pixel, y down) is offered.
enum : int32_t { MM_TEXT = 1 };

// Polygon fill modes, stretch modes, arc directions.
enum : int32_t { ALTERNATE = 1, WINDING = 2 };
// transferWith() tests for HALFTONE only, so the other three modes lead to the same request.
enum : int32_t { BLACKONWHITE = 1, WHITEONBLACK = 2, COLORONCOLOR = 3, HALFTONE = 4 };
enum : int32_t { AD_COUNTERCLOCKWISE = 1, AD_CLOCKWISE = 2 };

// Text alignment.
enum : uint32_t {
  // These are fields and not independent bits: TA_CENTER (6) contains TA_RIGHT (2), and
  // TA_BASELINE (24) contains TA_BOTTOM (8). Mask first and compare the result, since testing the
  // TA_RIGHT bit would also match centred text.
  TA_NOUPDATECP = 0, TA_UPDATECP = 1, TA_LEFT = 0, TA_RIGHT = 2, TA_CENTER = 6,
  TA_TOP = 0, TA_BOTTOM = 8, TA_BASELINE = 24, TA_HORIZONTAL_MASK = 6, TA_VERTICAL_MASK = 24,
};
constexpr uint32_t GDI_ERROR = 0xFFFFFFFFu;
enum : uint32_t { ETO_OPAQUE = 0x2, ETO_CLIPPED = 0x4 };

// Regions.
enum : int32_t { RGN_AND = 1, RGN_OR = 2, RGN_XOR = 3, RGN_DIFF = 4, RGN_COPY = 5 };
// An empty region is NULLREGION and still a success, so failure has to be tested against
// ERROR_REGION, as selectClipPath() does.
enum : int32_t { ERROR_REGION = 0, NULLREGION = 1, SIMPLEREGION = 2, COMPLEXREGION = 3 };

// Device capabilities.
enum : int32_t {
  HORZRES = 8, VERTRES = 10, BITSPIXEL = 12, PLANES = 14, NUMCOLORS = 24, LOGPIXELSX = 88,
  LOGPIXELSY = 90, SIZEPALETTE = 104, RASTERCAPS = 38,
};
enum : int32_t { RC_PALETTE = 0x0100 };

// Bitmaps and device-independent bitmaps.
enum : uint32_t { BI_RGB = 0, BI_BITFIELDS = 3 };
enum : uint32_t { DIB_RGB_COLORS = 0, DIB_PAL_COLORS = 1 };

// Blue comes first in memory, the reverse of PaletteEntry and of the bytes of a ColorRef on a
// little-endian machine. Copying between them without swapping exchanges red and blue.
struct RgbQuad {
  uint8_t rgbBlue = 0;
  uint8_t rgbGreen = 0;
  uint8_t rgbRed = 0;
  uint8_t rgbReserved = 0;
};

struct BitmapInfoHeader {
  uint32_t biSize = 40;
  int32_t biWidth = 0;
  int32_t biHeight = 0;  // positive: bottom-up rows; negative: top-down
  uint16_t biPlanes = 1;
  uint16_t biBitCount = 0;
  uint32_t biCompression = BI_RGB;
  uint32_t biSizeImage = 0;
  int32_t biXPelsPerMeter = 0;
  int32_t biYPelsPerMeter = 0;
  uint32_t biClrUsed = 0;
  uint32_t biClrImportant = 0;
};
// The header is read and written as raw bytes in bitmap data, so any padding or a changed field
// type would shift what follows it.
static_assert(sizeof(BitmapInfoHeader) == 40);

// The header followed by its colour table (biClrUsed entries, or 2^depth when 0, below 16 bits).
struct BitmapInfo {
  BitmapInfoHeader bmiHeader;
  // The length of one only marks where the table starts. An 8-bit bitmap with biClrUsed = 0 needs
  // 40 + 256 * 4 = 1064 bytes, far more than sizeof(BitmapInfo), so allocate by the real entry
  // count.
  RgbQuad bmiColors[1];
};

struct Bitmap {
  int32_t bmType = 0;
  int32_t bmWidth = 0;
  int32_t bmHeight = 0;
  int32_t bmWidthBytes = 0;
  uint16_t bmPlanes = 1;
  uint16_t bmBitsPixel = 0;
  void* bmBits = nullptr;  // DIB sections only
};

// Alpha blending.
enum : uint8_t { AC_SRC_OVER = 0, AC_SRC_ALPHA = 1 };
// The defaults give a plain opaque copy. alphaBlend() refuses a BlendOp other than AC_SRC_OVER,
// reads only the AC_SRC_ALPHA bit of AlphaFormat and does not look at BlendFlags.
struct BlendFunction {
  uint8_t BlendOp = AC_SRC_OVER;
  uint8_t BlendFlags = 0;
  uint8_t SourceConstantAlpha = 255;
  uint8_t AlphaFormat = 0;
};

// Palettes.
enum : uint8_t { PC_RESERVED = 1, PC_EXPLICIT = 2, PC_NOCOLLAPSE = 4 };
struct PaletteEntry {
  uint8_t peRed = 0;
  uint8_t peGreen = 0;
  uint8_t peBlue = 0;
  uint8_t peFlags = 0;
};

// Fonts.
enum : int32_t { FW_DONTCARE = 0, FW_NORMAL = 400, FW_BOLD = 700 };
enum : uint8_t {
  ANSI_CHARSET = 0, DEFAULT_CHARSET = 1, SYMBOL_CHARSET = 2, SHIFTJIS_CHARSET = 128,
  RUSSIAN_CHARSET = 204,
};
enum : uint8_t {
  DEFAULT_QUALITY = 0, DRAFT_QUALITY = 1, PROOF_QUALITY = 2, NONANTIALIASED_QUALITY = 3,
  ANTIALIASED_QUALITY = 4,
};
// Pitch sits in the low bits and family in the high four, combined in one byte: a fixed-pitch
// modern face is 0x30 | 0x01 = 0x31.
enum : uint8_t {
  DEFAULT_PITCH = 0, FIXED_PITCH = 1, VARIABLE_PITCH = 2,
  FF_DONTCARE = 0x00, FF_ROMAN = 0x10, FF_SWISS = 0x20, FF_MODERN = 0x30, FF_SCRIPT = 0x40,
  FF_DECORATIVE = 0x50,
};
constexpr uint32_t FR_PRIVATE = 0x10;
constexpr int32_t LF_FACESIZE = 32;

struct LogFont {
  int32_t lfHeight = 0;  // < 0: the em size in pixels; > 0: the cell height
  int32_t lfWidth = 0;
  int32_t lfEscapement = 0;
  int32_t lfOrientation = 0;
  int32_t lfWeight = FW_NORMAL;
  uint8_t lfItalic = 0;
  uint8_t lfUnderline = 0;
  uint8_t lfStrikeOut = 0;
  uint8_t lfCharSet = ANSI_CHARSET;
  uint8_t lfOutPrecision = 0;
  uint8_t lfClipPrecision = 0;
  uint8_t lfQuality = DEFAULT_QUALITY;
  uint8_t lfPitchAndFamily = 0;
  // As a C string it has room for 31 characters and the closing zero.
  char lfFaceName[LF_FACESIZE] = {};
};

struct TextMetric {
  int32_t tmHeight = 0;
  int32_t tmAscent = 0;
  int32_t tmDescent = 0;
  int32_t tmInternalLeading = 0;
  int32_t tmExternalLeading = 0;
  int32_t tmAveCharWidth = 0;
  int32_t tmMaxCharWidth = 0;
  int32_t tmWeight = 0;
  int32_t tmOverhang = 0;
  int32_t tmDigitizedAspectX = 96;
  int32_t tmDigitizedAspectY = 96;
  uint8_t tmFirstChar = 0x20;
  uint8_t tmLastChar = 0xFF;
  uint8_t tmDefaultChar = 0x1F;
  uint8_t tmBreakChar = 0x20;
  uint8_t tmItalic = 0;
  uint8_t tmUnderlined = 0;
  uint8_t tmStruckOut = 0;
  uint8_t tmPitchAndFamily = 0;
  uint8_t tmCharSet = 0;
};

struct Size {
  int32_t cx = 0;
  int32_t cy = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

}  // namespace plat::ui
