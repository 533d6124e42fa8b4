// Text: metrics from the font's OS/2 table, extents as sums of advances, face aliases, weights and
// styles, alignment, opaque backgrounds, monochrome and grey glyphs, narrow text decoding, symbol
// fonts, the family list and private fonts, and a glyph run against its golden picture.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <cmath>
#include <cstring>
#include <fstream>
#include <set>

#include "tests/common/TestFolders.h"
#include "tests/platform/ui/DrawingFixture.h"

namespace ui_test {
namespace {

// The metrics are checked against these very files, so the Liberation fonts must be installed at
// these paths.
const char* const kSans = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
const char* const kMono = "/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf";

// The font file read with FreeType directly, as the oracle of the layer's metrics.
class FontFile {
 public:
  explicit FontFile(const char* path) {
    FT_Init_FreeType(&library);
    FT_New_Face(library, path, 0, &face);
  }
  ~FontFile() {
    // The face belongs to the library, so it is released first.
    FT_Done_Face(face);
    FT_Done_FreeType(library);
  }
  int32_t upem() const { return face->units_per_EM; }
  // The table belongs to the face, so the reference is good only as long as this object lives.
  const TT_OS2& os2() const { return *static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2)); }
  // Sets the face's pixel size on each call, so calls with different sizes may be mixed. The
  // advance is in 64ths of a pixel and is rounded to the nearest whole one: 672 (10.5 pixels) plus
  // 32, shifted by 6, gives 11, while 671 gives 10.
  int32_t advance(uint32_t cp, int32_t ppem) {
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(ppem));
    FT_Load_Char(face, cp, FT_LOAD_DEFAULT);
    return static_cast<int32_t>((face->glyph->advance.x + 32) >> 6);
  }

 private:
  FT_Library library = nullptr;
  FT_Face face = nullptr;
};

// Follows the sign rule of lfHeight: negative is the em, positive the whole cell. The default
// quality gives grey glyph edges, so tests of two-colour text must ask for another one.
LogFont logFont(const char* face, int32_t height, int32_t weight = FW_NORMAL, uint8_t quality = ANTIALIASED_QUALITY) {
  LogFont lf;
  lf.lfHeight = height;
  lf.lfWeight = weight;
  lf.lfQuality = quality;
  std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return lf;
}

class TextTest : public DrawingTest {
 protected:
  // Selects a new font into the canvas; the fixture frees it.
  void useFont(Canvas& c, const LogFont& lf) {
    const Hfont f = createFontIndirect(lf);
    const Hfont old = selectObject(c.dc, f);
    // The canvas is kept by its address until TearDown, so the reference passed in must stay valid
    // while further canvases are made.
    selections.push_back({&c, old, f});
  }
  void TearDown() override {
    // Newest first, so a canvas that was given two fonts gets back the first of them and then its
    // original one. Each font is deselected before it is deleted, and the base class is torn down
    // last because the loop still needs the canvases' DCs.
    for (auto it = selections.rbegin(); it != selections.rend(); ++it) {
      selectObject(it->canvas->dc, it->old);
      deleteObject(it->font);
    }
    DrawingTest::TearDown();
  }
  // A failed call is reported but does not end the test; the caller goes on with the size as it
  // stands.
  Size extent(Canvas& c, std::string_view text) {
    Size s;
    EXPECT_TRUE(getTextExtentPoint32(c.dc, text, s));
    return s;
  }
  TextMetric metrics(Canvas& c) {
    TextMetric tm;
    EXPECT_TRUE(getTextMetrics(c.dc, tm));
    return tm;
  }
  struct Selection {
    Canvas* canvas;
    Hfont old;
    Hfont font;
  };
  std::vector<Selection> selections;
};

TEST_F(TextTest, MetricsFollowTheFontsWindowsAscentAndDescent) {
  FontFile file(kSans);
  // These are in font design units. Multiplying by the em in pixels and dividing by upem turns
  // them into pixels.
  const double winAscent = file.os2().usWinAscent, winDescent = file.os2().usWinDescent, upem = file.upem();
  for (const int32_t em : {11, 16, 24}) {
    Canvas& c = canvas(4, 4);
    useFont(c, logFont("Liberation Sans", -em));
    const TextMetric tm = metrics(c);
    // Ascent and descent are rounded one by one and then added. With 14.4 and 3.4 that makes 14 +
    // 3 = 17, where rounding their sum would give 18, so the height must not be derived from the
    // sum.
    const int32_t ascent = static_cast<int32_t>(std::lround(winAscent * em / upem));
    const int32_t descent = static_cast<int32_t>(std::lround(winDescent * em / upem));
    EXPECT_EQ(tm.tmAscent, ascent) << em;
    EXPECT_EQ(tm.tmDescent, descent) << em;
    EXPECT_EQ(tm.tmHeight, ascent + descent) << em;
    // The internal leading is what the cell has beyond the em.
    EXPECT_EQ(tm.tmInternalLeading, ascent + descent - em) << em;
    EXPECT_EQ(tm.tmAveCharWidth, std::lround(file.os2().xAvgCharWidth * em / upem)) << em;
    EXPECT_EQ(tm.tmWeight, 400);
  }
  // A positive height is the cell: ascent and descent share it in the font's proportion.
  Canvas& cell = canvas(4, 4);
  useFont(cell, logFont("Liberation Sans", 20));
  const TextMetric tm = metrics(cell);
  EXPECT_EQ(tm.tmHeight, 20);
  // Here the ascent is a share of the 20 pixels and not a scaled em, so upem does not enter.
  EXPECT_EQ(tm.tmAscent, std::lround(winAscent * 20 / (winAscent + winDescent)));
}

TEST_F(TextTest, ExtentsAreSumsOfAdvancesWithoutKerning) {
  FontFile file(kSans);
  Canvas& c = canvas(4, 4);
  useFont(c, logFont("Liberation Sans", -16));
  // Holds pairs such as "AV" and "To" that kerning would draw together, so a kerned extent would
  // come out different from the sum.
  const std::string text = "AVATAR To, Wave 0123";
  int32_t sum = 0;
  // The 16 has to match the em of the selected font. The cast to unsigned char keeps a byte above
  // 127 from becoming a huge code point where char is signed.
  for (const char ch : text) sum += file.advance(static_cast<unsigned char>(ch), 16);
  const Size s = extent(c, text);
  EXPECT_EQ(s.cx, sum);
  EXPECT_EQ(s.cy, metrics(c).tmHeight);
  EXPECT_EQ(extent(c, "AV").cx, extent(c, "A").cx + extent(c, "V").cx);
  EXPECT_EQ(extent(c, "").cx, 0);
}

TEST_F(TextTest, WildHeightsAreHeldAtAScreensSize) {
  Canvas& c = canvas(8, 8);
  // INT32_MIN has no positive counterpart in int32_t, so simply negating it to get the em would
  // overflow.
  useFont(c, logFont("Arial", INT32_MIN));
  const TextMetric tm = metrics(c);
  // A range and not an exact value: a negative height names the em, and the cell is somewhat
  // taller than that.
  EXPECT_GT(tm.tmHeight, 2048);
  EXPECT_LT(tm.tmHeight, 2048 * 2);
  // Drawing must work at this size too, though the glyph is far larger than the canvas.
  EXPECT_TRUE(textOut(c.dc, 0, 0, "W"));
}

TEST_F(TextTest, FaceAliasesWeightsAndFallbacks) {
  FontFile mono(kMono);
  Canvas& arial = canvas(4, 4);
  useFont(arial, logFont("Arial", -14));
  Canvas& liberation = canvas(4, 4);
  useFont(liberation, logFont("Liberation Sans", -14));
  Canvas& unknown = canvas(4, 4);
  // A face that does not exist still gives a usable font; the checks below show which one.
  useFont(unknown, logFont("No Such Face At All", -14));
  Canvas& courier = canvas(4, 4);
  useFont(courier, logFont("Courier New", -14));
  Canvas& bold = canvas(4, 4);
  useFont(bold, logFont("Arial", -14, FW_BOLD));
  const std::string text = "Quick brown fox";
  EXPECT_EQ(extent(arial, text), extent(liberation, text)) << "Arial is Liberation Sans";
  EXPECT_EQ(extent(unknown, text), extent(liberation, text)) << "unknown faces fall back to it";
  // The narrowest and widest letters take equal space only in a fixed-pitch font.
  EXPECT_EQ(extent(courier, "iiii").cx, extent(courier, "WWWW").cx) << "Courier New is fixed pitch";
  // The equal widths alone would fit any fixed-pitch font; the advance from the file ties it to
  // Liberation Mono.
  EXPECT_EQ(extent(courier, "W").cx, mono.advance('W', 14));
  EXPECT_GT(extent(bold, text).cx, extent(arial, text).cx);
  EXPECT_EQ(metrics(bold).tmWeight, 700);
  EXPECT_EQ(getTextFace(arial.dc), "Arial");
  // Italic takes the italic face: the same advances (the faces share metrics), slanted glyphs.
  Canvas& upright = canvas(30, 24);
  useFont(upright, logFont("Arial", -18));
  Canvas& italic = canvas(30, 24);
  LogFont slanted = logFont("Arial", -18);
  slanted.lfItalic = 1;
  useFont(italic, slanted);
  textOut(upright.dc, 4, 2, "lll");
  textOut(italic.dc, 4, 2, "lll");
  EXPECT_EQ(metrics(italic).tmItalic, 1);
  // Equal extents cannot tell italic from upright, so the pixels are compared next.
  EXPECT_EQ(extent(italic, "lll"), extent(upright, "lll"));
  // Here the tolerance works the other way round: the two pictures must differ by more than it
  // allows.
  EXPECT_FALSE(pixelsNear(snapshot(italic.dc, 30, 24), snapshot(upright.dc, 30, 24), 64, 0.02)) << "the strokes lean";
}

TEST_F(TextTest, NarrowTextIsUtf8WithWindows1252ForOtherBytes) {
  Canvas& c = canvas(4, 4);
  useFont(c, logFont("Arial", -16));
  // The two UTF-8 bytes and the single byte 0xE9 must lead to the same character, seen here by its
  // width.
  EXPECT_EQ(extent(c, "\xC3\xA9").cx, extent(c, "\xE9").cx) << "é either way";
  EXPECT_EQ(extent(c, "\xE2\x82\xAC").cx, extent(c, "\x80").cx) << "the euro sign of 1252";
  // These are the first two of the euro sign's three UTF-8 bytes. Without the third, each byte is
  // read on its own and their widths add up.
  EXPECT_EQ(extent(c, "\xE2\x82").cx, extent(c, "\xE2").cx + extent(c, "\x82").cx) << "a cut sequence is two 1252 bytes";
  // Symbol fonts read bytes through the symbol encoding: 'a' is alpha.
  Canvas& symbol = canvas(4, 4);
  LogFont lf = logFont("Symbol", -16);
  // The charset goes with the face name, so the bytes are read as symbols and not as Latin
  // letters.
  lf.lfCharSet = SYMBOL_CHARSET;
  useFont(symbol, lf);
  Canvas& dejavu = canvas(4, 4);
  useFont(dejavu, logFont("DejaVu Sans", -16));
  // The UTF-8 bytes spell alpha, beta and pi, which the symbol encoding has at 'a', 'b' and 'p'.
  // DejaVu Sans gives the widths to compare with.
  EXPECT_EQ(extent(symbol, "abp").cx, extent(dejavu, "\xCE\xB1\xCE\xB2\xCF\x80").cx);
  EXPECT_EQ(metrics(symbol).tmCharSet, SYMBOL_CHARSET);
}

// The ink of a rendering: its bounding box and how many pixel values it holds.
struct Ink {
  // Right and bottom are exclusive: a single ink pixel at (3, 4) gives {3, 4, 4, 5}.
  Rect box;
  std::set<uint32_t> values;
};
Ink inkOf(const Canvas& c, uint32_t background) {
  Ink ink;
  // Starts inside out, so the first ink pixel sets all four sides. A canvas without ink leaves it
  // that way, with right less than left.
  ink.box = Rect{c.width, c.height, -1, -1};
  for (int32_t y = 0; y < c.height; ++y) {
    for (int32_t x = 0; x < c.width; ++x) {
      const uint32_t v = c.rgbAt(x, y);
      // Added before the background is skipped, so the background's own value counts among the
      // values.
      ink.values.insert(v);
      if (v == background) continue;
      ink.box = Rect{std::min(ink.box.left, x), std::min(ink.box.top, y), std::max(ink.box.right, x + 1), std::max(ink.box.bottom, y + 1)};
    }
  }
  return ink;
}

TEST_F(TextTest, AlignmentPlacesTheRunAroundItsPoint) {
  struct Case {
    uint32_t align;
    bool above;       // all ink above y (baseline or bottom alignment)
    // 0 is left, 1 centred and 2 right aligned. For a run 40 wide at x = 60 the starts are 60, 40
    // and 20.
    int32_t shift;    // the run starts at x − shift × width / 2
  };
  const Case cases[] = {{TA_TOP | TA_LEFT, false, 0}, {TA_BASELINE | TA_LEFT, true, 0}, {TA_BOTTOM | TA_RIGHT, true, 2},
                        {TA_TOP | TA_CENTER, false, 1}};
  for (const Case& k : cases) {
    Canvas& c = canvas(120, 60);
    useFont(c, logFont("Arial", -16));
    // Without a filled cell, only the glyphs themselves can count as ink.
    setBkMode(c.dc, TRANSPARENT);
    setTextAlign(c.dc, k.align);
    // The H gives a tall stem near the start of the run, and the q gives ink below the baseline.
    textOut(c.dc, 60, 30, "Hxxxxq");
    const Ink ink = inkOf(c, 0xFFFFFF);
    const int32_t width = extent(c, "Hxxxxq").cx;
    if (k.above) {
      // The baseline leaves the descender of q below the point.
      EXPECT_LE(ink.box.bottom, 30 + ((k.align & TA_VERTICAL_MASK) == TA_BASELINE ? metrics(c).tmDescent : 0)) << k.align;
      // Being above the point is not enough: the H must reach more than 8 pixels up, so a run
      // moved only slightly would fail.
      EXPECT_LT(ink.box.top, 30 - 8) << k.align;
    } else {
      EXPECT_GE(ink.box.top, 30) << k.align;
    }
    // Multiplies before it halves, so shift 2 takes off the exact width, even an odd one. A
    // centred run 45 wide starts 22 pixels to the left.
    const int32_t start = 60 - k.shift * width / 2;
    EXPECT_GE(ink.box.left, start) << k.align;
    // Allows for the small gap between the start of the run and the stem of the H.
    EXPECT_LE(ink.box.left, start + 3) << k.align;
    EXPECT_LE(ink.box.right, start + width) << k.align;
  }
  // With TA_UPDATECP the run starts at the current position and moves it along.
  Canvas& c = canvas(120, 40);
  useFont(c, logFont("Arial", -16));
  setTextAlign(c.dc, TA_UPDATECP);
  moveToEx(c.dc, 5, 5, nullptr);
  // The point (100, 100) must be ignored; the text starts at (5, 5).
  textOut(c.dc, 100, 100, "ab");
  Point at;
  // Moving hands back the position it replaces, which is how the place the text left is read. Its
  // y has not changed.
  moveToEx(c.dc, 0, 0, &at);
  EXPECT_EQ(at, (Point{5 + extent(c, "ab").cx, 5}));
}

TEST_F(TextTest, QualityBackgroundUnderlineAndStrikeOut) {
  // Quality 3 gives only the two colours; quality 4 mixes them at the glyph edges.
  Canvas& mono = canvas(80, 24);
  useFont(mono, logFont("Arial", -16, FW_NORMAL, NONANTIALIASED_QUALITY));
  setBkMode(mono.dc, TRANSPARENT);
  textOut(mono.dc, 2, 2, "Sphinx");
  // The set includes the white of the canvas, so a single mixed edge pixel would already add a
  // third value.
  EXPECT_EQ(inkOf(mono, 0xFFFFFF).values, (std::set<uint32_t>{0x000000, 0xFFFFFF}));
  Canvas& grey = canvas(80, 24);
  useFont(grey, logFont("Arial", -16));
  setBkMode(grey.dc, TRANSPARENT);
  textOut(grey.dc, 2, 2, "Sphinx");
  // Black and white are two of the values, so at least three mixed ones are needed.
  EXPECT_GT(inkOf(grey, 0xFFFFFF).values.size(), 4u);

  // Opaque mode fills the text's cell with the background colour.
  Canvas& opaque = canvas(80, 24);
  useFont(opaque, logFont("Arial", -16));
  // The background mode is not set here: a new DC starts out opaque.
  setBkColor(opaque.dc, rgb(0, 0, 255));
  textOut(opaque.dc, 2, 2, "ii");
  const TextMetric tm = metrics(opaque);
  const int32_t width = extent(opaque, "ii").cx;
  EXPECT_EQ(opaque.rgbAt(2, 2), 0x0000FFu);
  // The last filled pixel is at width - 1 and height - 1; one step further, the two checks below
  // expect untouched canvas.
  EXPECT_EQ(opaque.rgbAt(2 + width - 1, 2 + tm.tmHeight - 1), 0x0000FFu);
  EXPECT_EQ(opaque.rgbAt(2 + width, 2), 0xFFFFFFu);
  EXPECT_EQ(opaque.rgbAt(2, 2 + tm.tmHeight), 0xFFFFFFu);

  // Underline and strike-out run the whole width of the text, in the text colour.
  LogFont lf = logFont("Arial", -16);
  lf.lfUnderline = 1;
  lf.lfStrikeOut = 1;
  Canvas& lines = canvas(80, 24);
  useFont(lines, lf);
  setBkMode(lines.dc, TRANSPARENT);
  setTextColor(lines.dc, rgb(255, 0, 0));
  // Spaces have no ink of their own, so any red pixel comes from the two lines.
  textOut(lines.dc, 2, 2, "    ");
  int32_t fullRows = 0;
  for (int32_t y = 0; y < 24; ++y) {
    bool full = true;
    // A row counts only if it is pure red over the whole advance width, so a gap or a mixed pixel
    // rules it out.
    for (int32_t x = 2; x < 2 + extent(lines, "    ").cx; ++x) full = full && lines.rgbAt(x, y) == 0xFF0000u;
    fullRows += full ? 1 : 0;
  }
  // At least one row for each line; how thick the lines are is left open.
  EXPECT_GE(fullRows, 2) << "spaces alone show both lines";
  EXPECT_EQ(metrics(lines).tmUnderlined, 1);
}

TEST_F(TextTest, AGlyphRunMatchesItsGoldenPicture) {
  Canvas& c = canvas(128, 40, 24);
  useFont(c, logFont("Arial", -16));
  setBkMode(c.dc, TRANSPARENT);
  textOut(c.dc, 3, 2, "Varnix 0123");
  // Selected by hand and not through useFont, because it is put back and deleted before the
  // picture is taken. The text it drew stays in the pixels.
  const Hfont bold = createFontIndirect(logFont("Courier New", -13, FW_BOLD, NONANTIALIASED_QUALITY));
  const Hfont old = selectObject(c.dc, bold);
  setTextColor(c.dc, rgb(160, 0, 40));
  textOut(c.dc, 3, 21, "Mono [ok]");
  selectObject(c.dc, old);
  deleteObject(bold);
  // Anti-aliased edges may move with FreeType's version: a few channel steps, a few pixels.
  EXPECT_TRUE(matchesGolden(snapshot(c.dc, 128, 40), "text_run", 48, 0.02));
}

TEST_F(TextTest, FamiliesAreListedOnceWithTheirAliases) {
  Canvas& c = canvas(2, 2);
  std::vector<std::string> faces;
  LogFont arial;
  enumFontFamilies(c.dc, [&](const LogFont& lf, const TextMetric&, uint32_t) {
    faces.push_back(lf.lfFaceName);
    if (faces.back() == "Arial") arial = lf;
    // Any answer but zero asks for the next family.
    return 1;
  });
  const std::set<std::string> unique(faces.begin(), faces.end());
  // A family listed twice would make the set smaller than the list.
  EXPECT_EQ(unique.size(), faces.size());
  for (const char* face : {"Liberation Sans", "Liberation Mono", "DejaVu Sans", "Arial", "Courier New", "Symbol"}) {
    EXPECT_TRUE(unique.count(face)) << face;
  }
  // The high four bits hold the family; the mask drops the pitch bits below them.
  EXPECT_EQ(arial.lfPitchAndFamily & 0xF0, FF_SWISS);
  int32_t calls = 0;
  // The listing returns the callback's last answer, so stopping at the second family gives 0.
  EXPECT_EQ(enumFontFamilies(c.dc, [&](const LogFont&, const TextMetric&, uint32_t) { return ++calls == 2 ? 0 : 1; }), 0);
  EXPECT_EQ(calls, 2) << "a zero answer stops the listing";
}

// A font the configuration does not hold yet: Liberation Mono renamed in its name table.
std::string privateFontFile() {
  std::ifstream in(kMono, std::ios::binary);
  // The extra parentheses around the first argument keep this from being read as a function
  // declaration.
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto rename = [&](const std::string& from, const std::string& to) {
    // Overwrites in place. The search goes on one byte after each hit and ends because the new
    // name does not contain the old one.
    for (size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + 1)) bytes.replace(at, to.size(), to);
  };
  // Both names are 15 bytes long. A different length would shift all that follows and break the
  // offsets in the font's tables.
  const std::string from = "Liberation Mono", to = "Varnixprobe Mon";
  rename(from, to);
  std::string wideFrom, wideTo;
  for (size_t i = 0; i < from.size(); ++i) {
    // The name table also holds names as big-endian UTF-16, where a zero byte comes before each of
    // these ASCII letters.
    wideFrom += '\0', wideFrom += from[i];
    wideTo += '\0', wideTo += to[i];
  }
  rename(wideFrom, wideTo);
  const std::string path = testing_support::makeTempFolder("fonts") + "/probe.ttf";
  testing_support::writeFile(path, bytes);
  return path;
}

TEST_F(TextTest, PrivateFontsJoinTheLayersConfigurationOnly) {
  const std::string path = privateFontFile();
  Canvas& c = canvas(2, 2);
  auto listed = [&] {
    bool found = false;
    enumFontFamilies(c.dc, [&](const LogFont& lf, const TextMetric&, uint32_t) {
      // Keeps an earlier hit, as the listing runs on to its end and later families must not clear
      // it.
      found = found || std::string(lf.lfFaceName) == "Varnixprobe Mon";
      return 1;
    });
    return found;
  };
  auto fixedPitch = [&] {
    // Made anew for each probe, so the name is looked up against the fonts known at that moment.
    const Hfont f = createFontIndirect(logFont("Varnixprobe Mon", -14));
    const Hfont old = selectObject(c.dc, f);
    const bool fixed = extent(c, "iiii").cx == extent(c, "WWWW").cx;
    selectObject(c.dc, old);
    deleteObject(f);
    return fixed;
  };
  EXPECT_FALSE(listed());
  EXPECT_FALSE(fixedPitch()) << "unknown until added: the proportional fallback";
  // The result counts the fonts added: 1 now, then 0 for a repeat or a file that does not exist.
  EXPECT_EQ(addFontResourceEx(path, FR_PRIVATE), 1);
  EXPECT_TRUE(listed());
  EXPECT_TRUE(fixedPitch());
  EXPECT_EQ(addFontResourceEx(path, FR_PRIVATE), 0) << "already there";
  EXPECT_EQ(addFontResourceEx(path + ".missing", FR_PRIVATE), 0);
  // A single removal is enough, since the repeated add did not count; removing once more is
  // refused.
  EXPECT_TRUE(removeFontResourceEx(path, FR_PRIVATE));
  EXPECT_FALSE(listed());
  EXPECT_FALSE(removeFontResourceEx(path, FR_PRIVATE));
}

}  // namespace
}  // namespace ui_test
