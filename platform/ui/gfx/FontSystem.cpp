// The font system over FreeType and a fontconfig configuration of our own (never the process's
// current one), freed with the system so that leak checks stay on.
#include "platform/ui/gfx/FontSystem.h"

#include <dirent.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <set>

#include "platform/ui/gfx/TextDecoding.h"

namespace plat::ui::gfx {

namespace {

// Turns logical font requests into FreeType faces and answers with GDI-style metrics, advances and
// glyph pixels. A request is looked up by a cache key, then passes through the alias table and a
// fontconfig match that yields a file and face index; the opened face is wrapped in a font object
// that the system owns. Cached fonts depend on the current configuration, so a successful change
// to the private fonts empties the cache and ends the life of pointers handed out earlier. Face
// names are compared after lowercasing them byte by byte.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// One Windows face name and the family that stands in for it. With `symbol` set, the realized font
// decodes narrow text through the symbol encoding and reports SYMBOL_CHARSET.
struct Alias {
  const char* face;
  const char* family;
  bool symbol;
};
constexpr Alias kAliases[] = {
    {"Arial", "Liberation Sans", false},
    {"Helv", "Liberation Sans", false},
    {"MS Sans Serif", "Liberation Sans", false},
    {"MS Shell Dlg", "Liberation Sans", false},
    {"System", "Liberation Sans", false},
    {"Courier New", "Liberation Mono", false},
    {"Courier", "Liberation Mono", false},
    {"Times New Roman", "Liberation Serif", false},
    {"Symbol", "DejaVu Sans", true},
    {"Wingdings", "DejaVu Sans", false},
};
// Used for an empty face name and as the second attempt when the requested family has no match.
constexpr const char* kDefaultFamily = "Liberation Sans";

constexpr int64_t kMaxPixels = 2048;

// Font units to pixels, halves rounded away from zero, so positive and negative distances round
// alike.
int32_t roundScaled(int64_t units, double scale) { return static_cast<int32_t>(std::lround(units * scale)); }

// Takes over the FT_Face it is given and closes it in the destructor. The face has a single glyph
// slot that each load overwrites, so measuring and drawing share that state.
class FtFont final : public RealizedFont {
 public:
  FtFont(FT_Face f, const LogFont& lf, bool symbolMap, std::string path) : face(f), symbol(symbolMap), file(std::move(path)) {
    mono = lf.lfQuality == NONANTIALIASED_QUALITY;
    // A face without outlines can report zero units per em, and this value is a divisor below.
    const int upem = face->units_per_EM ? face->units_per_EM : 2048;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
    const auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST));
    // The Windows ascent and descent define the cell. FreeType's descender is negative below the
    // baseline, hence the sign change in the fallback.
    const int64_t winAscent = os2 ? os2->usWinAscent : face->ascender;
    const int64_t winDescent = os2 ? os2->usWinDescent : -face->descender;
    const int64_t cellUnits = std::max<int64_t>(winAscent + winDescent, 1);
    int32_t ascent, descent;
    // Sizes beyond any screen are held at kMaxPixels, so that a wild height cannot ask FreeType
    // for glyphs of gigabytes.
    const int64_t height = std::clamp<int64_t>(lf.lfHeight, -kMaxPixels, kMaxPixels);
    // A positive height is the whole cell, so the em size is worked back from it. With 2048 units
    // per em, ascent 1854 and descent 434, height 16 gives ppem 16 * 2048 / 2288 = 14, ascent 13
    // and descent 3. Taking the descent as the remainder keeps the sum exactly at the requested
    // height.
    if (height > 0) {
      const int32_t cell = static_cast<int32_t>(height);
      ppem = std::max(1, static_cast<int32_t>(std::lround(double(cell) * upem / cellUnits)));
      ascent = static_cast<int32_t>(std::lround(double(winAscent) * cell / cellUnits));
      descent = cell - ascent;
    } else {
      // A negative height is the em size itself and zero falls back to 12. For -13 with the same
      // font units, ppem is 13, ascent 12 and descent 3, so the cell becomes 15 pixels high.
      ppem = height < 0 ? static_cast<int32_t>(-height) : 12;
      const double s = double(ppem) / upem;
      ascent = roundScaled(winAscent, s);
      descent = roundScaled(winDescent, s);
    }
    // Taken from the rounded ppem, so the remaining metrics fit the size the glyphs are really
    // loaded at.
    scale = double(ppem) / upem;
    // Width 0 tells FreeType to use the height for both. This has to precede any glyph load on the
    // face.
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(ppem));
    wantBold = lf.lfWeight >= 600;
    wantItalic = lf.lfItalic != 0;
    const int faceWeight = os2 ? os2->usWeightClass : ((face->style_flags & FT_STYLE_FLAG_BOLD) ? 700 : 400);
    // Bold is only synthesized when the matched face is not heavy enough already; otherwise a real
    // bold face would be thickened twice.
    synthBold = wantBold && faceWeight < 600;
    synthItalic = wantItalic && !(face->style_flags & FT_STYLE_FLAG_ITALIC);

    tm.tmAscent = ascent;
    tm.tmDescent = descent;
    tm.tmHeight = ascent + descent;
    tm.tmInternalLeading = tm.tmHeight - ppem;
    if (hhea) {
      // The hhea descender is negative, so subtracting it adds its size. Ascender 1854, descender
      // -434 and gap 67 span 2355 units, 67 more than a cell of 2288; at ppem 32 that is one pixel
      // of external leading. A span smaller than the cell gives zero.
      const int64_t hheaSpan = int64_t{hhea->Ascender} - hhea->Descender + hhea->Line_Gap;
      tm.tmExternalLeading = std::max(0, roundScaled(hheaSpan - cellUnits, scale));
    }
    tm.tmAveCharWidth = os2 ? roundScaled(os2->xAvgCharWidth, scale) : ppem / 2;
    tm.tmMaxCharWidth = roundScaled(face->bbox.xMax - face->bbox.xMin, scale);
    tm.tmWeight = synthBold ? 700 : faceWeight;
    tm.tmItalic = wantItalic ? 1 : 0;
    tm.tmUnderlined = lf.lfUnderline ? 1 : 0;
    tm.tmStruckOut = lf.lfStrikeOut ? 1 : 0;
    tm.tmCharSet = symbol ? SYMBOL_CHARSET : lf.lfCharSet == SYMBOL_CHARSET ? SYMBOL_CHARSET : ANSI_CHARSET;
    const bool fixed = FT_IS_FIXED_WIDTH(face);
    // The low bit set means variable pitch; vector and TrueType bits as GDI reports outline fonts.
    tm.tmPitchAndFamily = static_cast<uint8_t>((fixed ? 0 : 1) | 2 | 4 | (fixed ? FF_MODERN : FF_SWISS));
    tm.tmBreakChar = 0x20;
    tm.tmDefaultChar = 0x1F;

    const int32_t thickness = std::max(1, post ? roundScaled(post->underlineThickness, scale) : 1);
    // Font units count upwards from the baseline and the result counts downwards, hence the
    // negation. The underline is kept at least one pixel below the baseline, while the strike-out
    // offset normally comes out negative, that is, above it.
    underlineLine = {std::max(1, post ? -roundScaled(post->underlinePosition, scale) : 1), thickness};
    const int32_t strikeSize = std::max(1, os2 ? roundScaled(os2->yStrikeoutSize, scale) : thickness);
    strikeLine = {os2 ? -roundScaled(os2->yStrikeoutPosition, scale) : -ascent / 3, strikeSize};
  }
  ~FtFont() override { FT_Done_Face(face); }

  const TextMetric& metrics() const override { return tm; }

  std::vector<uint32_t> decode(std::string_view text) const override {
    return symbol ? decodeSymbolText(text) : decodeNarrowText(text);
  }

  int32_t advance(uint32_t cp) override {
    // Advances are cached per code point, a failed load as 0, so it is not tried again. A code
    // point the face lacks takes the advance of its missing-glyph shape.
    const auto it = advances.find(cp);
    if (it != advances.end()) return it->second;
    int32_t a = 0;
    if (FT_Load_Char(face, cp, FT_LOAD_DEFAULT) == 0) {
      // FreeType advances are in 1/64 pixel; adding 32 before the shift rounds to the nearest
      // pixel, so 480 (7.5 pixels) becomes 8. The extra pixel makes room for the synthetic
      // emboldening.
      a = static_cast<int32_t>((face->glyph->advance.x + 32) >> 6);
      if (synthBold) a += 1;
    }
    advances.emplace(cp, a);
    return a;
  }

  void render(const std::vector<uint32_t>& cps, int32_t x, int32_t baseline,
              const std::function<void(int32_t, int32_t, uint8_t)>& plot) override {
    int32_t pen = x;
    for (const uint32_t cp : cps) {
      // Must come before the load below: on a cache miss `advance` loads a glyph itself and would
      // overwrite the slot being drawn. Using its result also keeps drawn text as wide as measured
      // text.
      const int32_t step = advance(cp);
      const FT_Int32 flags = mono ? (FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO) : FT_LOAD_DEFAULT;
      if (FT_Load_Char(face, cp, flags) == 0) {
        FT_GlyphSlot slot = face->glyph;
        // Both effects reshape the outline, so they have to run before the slot is rendered to a
        // bitmap.
        if (synthBold) FT_GlyphSlot_Embolden(slot);
        if (synthItalic) FT_GlyphSlot_Oblique(slot);
        if (FT_Render_Glyph(slot, mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) == 0) {
          const FT_Bitmap& bm = slot->bitmap;
          for (unsigned row = 0; row < bm.rows; ++row) {
            // Rows are `pitch` bytes apart, which can be more than the pixels of a row need.
            const unsigned char* line = bm.buffer + static_cast<ptrdiff_t>(row) * bm.pitch;
            for (unsigned col = 0; col < bm.width; ++col) {
              uint8_t c;
              if (bm.pixel_mode == FT_PIXEL_MODE_MONO) {
                // Monochrome rows hold eight pixels per byte, leftmost in the high bit: column 10
                // is bit 0x20 of byte 1. Set bits become full coverage, so `plot` sees one scale
                // in both modes.
                c = (line[col >> 3] & (0x80u >> (col & 7))) ? 255 : 0;
              } else {
                c = line[col];
              }
              // `bitmap_top` counts up from the baseline to the first row: with baseline 20 and
              // top 9, row 0 lands on y 11. Pixels without coverage are not reported.
              if (c) plot(pen + slot->bitmap_left + static_cast<int32_t>(col), baseline - slot->bitmap_top + static_cast<int32_t>(row), c);
            }
          }
        }
      }
      // The pen moves even when the glyph could not be loaded or rendered, so later glyphs stay at
      // their measured places.
      pen += step;
    }
  }

  std::pair<int32_t, int32_t> underline() const override { return underlineLine; }
  std::pair<int32_t, int32_t> strikeOut() const override { return strikeLine; }
  std::string fileName() const override { return file; }

 private:
  FT_Face face;
  bool symbol;
  std::string file;
  bool mono = false;
  int32_t ppem = 12;
  double scale = 1;
  bool wantBold = false, wantItalic = false, synthBold = false, synthItalic = false;
  TextMetric tm;
  std::pair<int32_t, int32_t> underlineLine{1, 1}, strikeLine{-3, 1};
  std::map<uint32_t, int32_t> advances;
};

// Owns the FreeType library, the fontconfig configuration and the realized fonts. The
// configuration is replaced as a whole by `rebuild`, which works from `folders` and
// `privateFonts`.
class FcFontSystem final : public FontSystem {
 public:
  explicit FcFontSystem(const std::vector<std::string>& dirs) : folders(dirs) {
    FT_Init_FreeType(&library);
    rebuild();
  }
  ~FcFontSystem() override {
    // The fonts go first, because their destructors close faces that belong to the library.
    // FT_Done_FreeType would close those faces itself, and closing them again afterwards would
    // touch freed memory.
    realized.clear();
    if (config) FcConfigDestroy(config);
    FT_Done_FreeType(library);
  }

  // Returns a cached font or opens a new one. The pointer belongs to `realized` and stays valid
  // until a private font is added or removed, or the system is destroyed.
  RealizedFont* realize(const LogFont& lf) override {
    const std::string key = keyOf(lf);
    const auto it = realized.find(key);
    if (it != realized.end()) return it->second.get();
    bool symbol = false;
    std::string family = resolveFaceAlias(std::string_view(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE)), &symbol);
    std::string file;
    int index = 0;
    // Tries the aliased family, then the default family, then whatever fontconfig ranks best.
    // `match` writes `file` and `index` only on success, so a failed attempt leaves nothing behind
    // for the next.
    if (!match(family, lf, file, index) && !match(kDefaultFamily, lf, file, index) && !match("", lf, file, index)) return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Face(library, file.c_str(), index, &face) != 0) return nullptr;
    auto font = std::make_unique<FtFont>(face, lf, symbol, file);
    RealizedFont* out = font.get();
    realized.emplace(key, std::move(font));
    return out;
  }

  bool addPrivateFont(const std::string& path) override {
    if (std::find(privateFonts.begin(), privateFonts.end(), path) != privateFonts.end()) return false;
    // Opened only to prove that FreeType can read the file, then closed; the configuration is not
    // touched when this fails.
    FT_Face probe = nullptr;
    if (FT_New_Face(library, path.c_str(), 0, &probe) != 0) return false;
    FT_Done_Face(probe);
    if (!FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(path.c_str()))) return false;
    privateFonts.push_back(path);
    // The new file may be a better match for requests already answered with a fallback, so those
    // answers are dropped.
    realized.clear();
    return true;
  }

  bool removePrivateFont(const std::string& path) override {
    const auto it = std::find(privateFonts.begin(), privateFonts.end(), path);
    if (it == privateFonts.end()) return false;
    // The path has to leave the list before `rebuild`, which adds back the files still listed in
    // it.
    privateFonts.erase(it);
    rebuild();
    return true;
  }

  std::vector<FontFamily> families() override {
    std::vector<FontFamily> out;
    std::set<std::string> seen;
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_SPACING, nullptr);
    // An empty pattern lists the fonts of the configuration; the object set limits the result to
    // family and spacing.
    FcFontSet* set = FcFontList(config, pattern, objects);
    if (set) {
      for (int i = 0; i < set->nfont; ++i) {
        FcChar8* name = nullptr;
        if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &name) != FcResultMatch) continue;
        const std::string face(reinterpret_cast<const char*>(name));
        // Styles of one family come as separate entries; the first spelling is kept and later ones
        // are skipped regardless of case.
        if (!seen.insert(lower(face)).second) continue;
        int spacing = FC_PROPORTIONAL;
        FcPatternGetInteger(set->fonts[i], FC_SPACING, 0, &spacing);
        const std::string l = lower(face);
        // The family bits are guessed from the name, "mono" first. "Liberation Serif" becomes
        // FF_ROMAN, but a name holding both "sans" and "serif" stays FF_SWISS.
        uint8_t family = l.find("mono") != std::string::npos ? FF_MODERN : l.find("serif") != std::string::npos && l.find("sans") == std::string::npos ? FF_ROMAN : FF_SWISS;
        out.push_back(FontFamily{face, ANSI_CHARSET, static_cast<uint8_t>((spacing == FC_MONO ? FIXED_PITCH : VARIABLE_PITCH) | family)});
      }
      FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    std::vector<FontFamily> aliases;
    for (const Alias& a : kAliases) {
      // An alias is left out when a real font already carries its name, or when the family behind
      // it is not present.
      if (seen.count(lower(a.face)) || !seen.count(lower(a.family))) continue;
      const bool mono = std::string_view(a.family) == "Liberation Mono";
      const bool serif = std::string_view(a.family) == "Liberation Serif";
      const uint8_t pitch = static_cast<uint8_t>((mono ? FIXED_PITCH : VARIABLE_PITCH) | (mono ? FF_MODERN : serif ? FF_ROMAN : FF_SWISS));
      aliases.push_back(FontFamily{a.face, a.symbol ? SYMBOL_CHARSET : ANSI_CHARSET, pitch});
      seen.insert(lower(a.face));
    }
    out.insert(out.end(), aliases.begin(), aliases.end());
    return out;
  }

 private:
  // The key holds the fields that `match` and `FtFont` read; a further field used there must be
  // added here, or differing requests would share one font. Weight is reduced to bold or not, so
  // 400 and 500 share an entry. "Arial" at -13, weight 700, other fields zero and ordinary
  // quality, gives "arial|-13|1|0|0|0|0|0". The length limit on the name allows for a full array
  // without a terminator.
  static std::string keyOf(const LogFont& lf) {
    std::string key = lower(std::string_view(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE)));
    key += '|' + std::to_string(lf.lfHeight) + '|' + std::to_string(lf.lfWeight >= 600) + '|' + std::to_string(lf.lfItalic != 0) +
           '|' + std::to_string(lf.lfUnderline != 0) + '|' + std::to_string(lf.lfStrikeOut != 0) + '|' +
           std::to_string(lf.lfQuality == NONANTIALIASED_QUALITY) + '|' + std::to_string(lf.lfCharSet);
    return key;
  }

  // The file of the best face of `family` (any family when empty); false when the best match
  // belongs to another family.
  bool match(const std::string& family, const LogFont& lf, std::string& file, int& index) {
    FcPattern* pattern = FcPatternCreate();
    if (!family.empty()) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, lf.lfWeight >= 600 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, lf.lfItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // FcFontMatch expects a pattern that has been through both substitutions, the configuration's
    // rules first and then the defaults for what is still unset.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* found = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    if (!found) return false;
    bool ok = false;
    FcChar8* name = nullptr;
    FcChar8* path = nullptr;
    if (FcPatternGetString(found, FC_FILE, 0, &path) == FcResultMatch) {
      // Fontconfig returns its nearest font even when the family is absent, so the family name is
      // compared to tell a real match from a substitute.
      ok = family.empty() || (FcPatternGetString(found, FC_FAMILY, 0, &name) == FcResultMatch &&
                              lower(reinterpret_cast<const char*>(name)) == lower(family));
      if (ok) {
        // `path` points into `found`, so the text is copied before that pattern is destroyed. The
        // index selects a face within a collection file and stays 0 if the pattern has none.
        file = reinterpret_cast<const char*>(path);
        index = 0;
        FcPatternGetInteger(found, FC_INDEX, 0, &index);
      }
    }
    FcPatternDestroy(found);
    return ok;
  }

  void addFolderFiles(const std::string& dir) {
    DIR* d = opendir(dir.c_str());
    // A folder that cannot be opened adds no fonts and does not stop the others.
    if (!d) return;
    std::vector<std::string> files;
    while (const dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      const std::string l = lower(name);
      // The length test rejects a file named only by its extension, such as ".ttf".
      const bool font = l.size() > 4 && (l.ends_with(".ttf") || l.ends_with(".otf") || l.ends_with(".ttc"));
      if (font) files.push_back(dir + "/" + name);
    }
    closedir(d);
    // Sorted, so that which of two equal faces wins never depends on the folder's order.
    std::sort(files.begin(), files.end());
    for (const std::string& f : files) FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(f.c_str()));
  }

  // Builds the configuration from scratch, on construction and after a removal. Realized fonts are
  // dropped because they reflect matches in the old configuration, and private fonts are added
  // last since the new configuration knows nothing of them.
  void rebuild() {
    realized.clear();
    if (config) FcConfigDestroy(config);
    if (folders.empty()) {
      // Returns a fresh configuration without making it the process's current one, so this object
      // has to destroy it.
      config = FcInitLoadConfigAndFonts();
    } else {
      config = FcConfigCreate();
      // File by file: adding a folder would ask for a cache folder this configuration has none of.
      for (const std::string& dir : folders) addFolderFiles(dir);
    }
    for (const std::string& path : privateFonts) FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(path.c_str()));
  }

  std::vector<std::string> folders;
  FT_Library library = nullptr;
  FcConfig* config = nullptr;
  std::vector<std::string> privateFonts;
  std::map<std::string, std::unique_ptr<RealizedFont>> realized;
};

}  // namespace

// The comparison ignores case, so "ARIAL" gives "Liberation Sans". An unknown name comes back as
// spelled, and `symbol` may be null.
std::string resolveFaceAlias(std::string_view face, bool* symbol) {
  if (symbol) *symbol = false;
  if (face.empty()) return kDefaultFamily;
  const std::string l = lower(face);
  for (const Alias& a : kAliases) {
    if (l == lower(a.face)) {
      if (symbol) *symbol = a.symbol;
      return a.family;
    }
  }
  return std::string(face);
}

std::unique_ptr<FontSystem> FontSystem::create(const std::vector<std::string>& folders) {
  return std::make_unique<FcFontSystem>(folders);
}

}  // namespace plat::ui::gfx
