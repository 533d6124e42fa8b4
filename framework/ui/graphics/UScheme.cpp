// UScheme: the tables of colours, fonts and metrics with their defaults, entry access, the
// default loaders and the process-wide scheme references.
#include "framework/ui/graphics/UScheme.h"

#include <cassert>
#include <cstring>

#include "framework/ui/graphics/ITranslator.h"
#include "platform/ui/Window.h"

namespace {

using namespace plat::ui;

// One colour entry and its three possible sources; loadColors picks which one applies.
struct ColorRow {
  const char* name;
  // System colour 0 is a valid index, which is why -1 marks the absence of one.
  int32_t systemColor;  // a system colour, or -1: the named colour below
  int32_t named;        // without a system colour
  int32_t gray;         // the named colour of the grey scheme
};

// The row position is the scheme index: row i fills pens[i] and brushes[i], so rows must stay in
// the order of the index constants. If kColorCount grew without a new row, the last row would have
// a null name, which indexOfName would hand to strcmp.
constexpr ColorRow kColors[UScheme::kColorCount] = {
    {"buttonface", COLOR_BTNFACE, 0, UColor::kGray50},
    {"buttonhilight", COLOR_BTNHIGHLIGHT, 0, UColor::kGray20},
    {"buttontop", COLOR_3DLIGHT, 0, UColor::kGray20},
    {"buttonbottom", COLOR_BTNSHADOW, 0, UColor::kGray80},
    {"buttontop2", COLOR_BTNHIGHLIGHT, 0, UColor::kWhite},
    {"buttonbottom2", COLOR_3DDKSHADOW, 0, UColor::kGray80},
    {"frame", COLOR_WINDOWFRAME, 0, UColor::kBlack},
    {"frametop", COLOR_BTNHIGHLIGHT, 0, UColor::kGray20},
    {"framebottom", COLOR_BTNSHADOW, 0, UColor::kGray70},
    {"frame2", COLOR_WINDOWFRAME, 0, UColor::kBlack},
    {"frametop2", COLOR_BTNHIGHLIGHT, 0, UColor::kGray20},
    {"framebottom2", COLOR_BTNSHADOW, 0, UColor::kGray70},
    {"datafieldback", COLOR_WINDOW, 0, UColor::kGray10},
    {"datafieldfore", COLOR_WINDOWTEXT, 0, UColor::kBlack},
    {"datafieldforeinactive", COLOR_GRAYTEXT, 0, UColor::kGray50},
    {"datafieldtop", COLOR_BTNSHADOW, 0, UColor::kGray20},
    {"datafieldbottom", COLOR_BTNHIGHLIGHT, 0, UColor::kGray80},
    {"windowback", COLOR_BTNFACE, 0, UColor::kGray50},
    {"dialogback", COLOR_BTNFACE, 0, UColor::kGray50},
    {"panelback", COLOR_BTNFACE, 0, UColor::kGray50},
    {"labelcolor", COLOR_WINDOWTEXT, 0, UColor::kBlack},
    {"labelcolorinactive", COLOR_GRAYTEXT, 0, UColor::kGray70},
    {"workarea", COLOR_WINDOW, 0, UColor::kGray20},
    {"multipane", COLOR_WINDOW, 0, UColor::kGray20},
    {"focus", COLOR_HIGHLIGHT, 0, UColor::kLightBlue},
    {"select", COLOR_HIGHLIGHT, 0, UColor::kRed},
    {"text", COLOR_WINDOWTEXT, 0, UColor::kBlack},
    {"textselect", COLOR_HIGHLIGHTTEXT, 0, UColor::kBlack},
    {"listback", COLOR_WINDOW, 0, UColor::kGray10},
    {"listfore", COLOR_WINDOWTEXT, 0, UColor::kBlack},
    {"listselect", COLOR_HIGHLIGHT, 0, UColor::kBlue},
    {"listselecttext", COLOR_HIGHLIGHTTEXT, 0, UColor::kLightBlue},
    {"tooltipback", COLOR_INFOBK, 0, UColor::kLightYellow},
    {"tooltipfore", COLOR_INFOTEXT, 0, UColor::kBlack},
    {"menuback", COLOR_MENU, 0, UColor::kGray20},
    {"hyperlink", -1, UColor::kBlue, UColor::kBlue},
    {"preferenceheader", -1, UColor::kGray70, UColor::kGray70},
    {"sortmarker", COLOR_BTNFACE, 0, UColor::kGray50},
    {"datafieldledback", -1, UColor::kBlack, UColor::kBlack},
};

// One default font. The size is the base value, which loadDefaultFonts lowers by one for two
// entries on Asian systems.
struct FontRow {
  const char* name;
  const char* face;
  int32_t size;
  int16_t style;
};

// Ordered by font index, like the colour table, because loadDefaultFonts compares the row number
// with kSmallLabelFont and kDataFont.
constexpr FontRow kFonts[UScheme::kFontCount] = {
    {"message", "MS Sans Serif", 12, 0},
    {"label", "MS Sans Serif", 12, 0},
    {"smalllabel", "Arial", 11, 0},
    {"tinylabel", "Arial", 9, 0},
    {"data", "Arial", 12, UFont::kBold},
    {"smalldata", "Arial", 11, 0},
    {"largedata", "Arial", 16, UFont::kBold},
    {"monospaced", "Courier New", 12, UFont::kBold},
    {"smallmonospaced", "Courier New", 10, UFont::kBold},
    {"list", "MS Sans Serif", 12, 0},
    {"tab", "MS Sans Serif", 12, 0},
    {"column", "MS Sans Serif", 11, 0},
    {"songpos", "Arial", 11, UFont::kBold},
    {"smallsongpos", "Arial", 11, 0},
};

struct MetricRow {
  const char* name;
  int32_t value;
};

// The constructor copies these values, so metrics are usable before any loader runs. The scrollbar
// width of 18 is only a starting value, which loadDefaultFonts replaces when the system reports
// one.
constexpr MetricRow kMetrics[UScheme::kMetricCount] = {
    {"margin", 8},          {"buttonheight", 22},      {"buttonwidth", 80},  {"datafieldheight", 20},
    {"datafieldwidth", 80}, {"datafieldborder", 2},    {"scrollbarwidth", 18}, {"listrowheight", 16},
    {"radiobuttonheight", 20}, {"checkboxheight", 20}, {"texteditframe", 2}, {"listboxframe", 2},
    {"tabheight", 20},      {"tabwidth", 50},          {"taboverlap", 2},    {"columnheaderheight", 16},
};

template <class Row, size_t N>
int32_t indexOfName(const Row (&rows)[N], const char* name) {
  // strcmp must not be given null, so a null name counts as not found.
  if (!name) return -1;
  // The comparison is exact, case included: "buttonface" gives 0 and "ButtonFace" gives -1. With
  // duplicate names the first row would win.
  for (size_t i = 0; i < N; ++i)
    if (std::strcmp(rows[i].name, name) == 0) return static_cast<int32_t>(i);
  return -1;
}

template <class Row, size_t N>
const char* nameAt(const Row (&rows)[N], int32_t index) {
  // Unlike checkedIndex, an index outside the table gives null and not entry 0. The names are
  // string literals, so the pointer stays valid for the whole run.
  return index >= 0 && static_cast<size_t>(index) < N ? rows[index].name : nullptr;
}

// The four process-wide references, each holding one reference.
struct ProcessSchemes {
  UScheme* defaultScheme = nullptr;
  UScheme* dialogScheme = nullptr;
  UScheme* menuScheme = nullptr;
  UScheme* currentScheme = nullptr;
};
// Plain pointers without a destructor: the references are given up through replaceReference or
// releaseProcessSchemes, not at program exit.
ProcessSchemes processSchemes;

void replaceReference(UScheme*& slot, UScheme* scheme) {
  // Taken before the old reference is dropped: if the slot already holds this scheme with the last
  // reference, releasing first would destroy the object about to be stored. A null scheme just
  // clears the slot.
  if (scheme) scheme->addRef();
  cmRelease(slot);
  slot = scheme;
}

// Leaves a scheme that was set earlier in place, which lets prepareProcessSchemes run more than
// once.
void fillIfEmpty(UScheme*& slot, UScheme* scheme) {
  if (!slot) replaceReference(slot, scheme);
}

}  // namespace

UScheme::UScheme() : transparentColor(UColor::named(UColor::kWhite)) {
  skinColors.setOwnership(kCmOwned);
  // Only the metrics get their defaults here; colours and fonts wait for loadDefaultColors and
  // loadDefaultFonts.
  for (int32_t i = 0; i < kMetricCount; ++i) metrics[i] = kMetrics[i].value;
}

// Written out by hand, so a member added to the class must be added here too or copies will lack
// its value.
UScheme::UScheme(const UScheme& other)
    : CmObject(other), transparentColor(other.transparentColor), skinned(other.skinned), skinColors(other.skinColors) {
  for (int32_t i = 0; i < kColorCount; ++i) {
    pens[i] = other.pens[i];
    brushes[i] = other.brushes[i];
  }
  for (int32_t i = 0; i < kFontCount; ++i) fonts[i] = other.fonts[i];
  for (int32_t i = 0; i < kMetricCount; ++i) metrics[i] = other.metrics[i];
}

UScheme::~UScheme() = default;

int32_t UScheme::checkedIndex(int32_t index, int32_t count) {
  assert(index >= 0 && index < count && "scheme index outside its table");
  // With asserts compiled out, a bad index falls back to entry 0: getMetric(-1) then returns the
  // margin, and a setter changes entry 0.
  return index >= 0 && index < count ? index : 0;
}

// --- Entries -------------------------------------------------------------------------------------

const UColor& UScheme::getColor(int32_t index) { return brushes[checkedIndex(index, kColorCount)].getColor(); }
UBrush& UScheme::getBrush(int32_t index) { return brushes[checkedIndex(index, kColorCount)]; }
// This is the scheme's own pen. Recolouring it directly leaves the brush, and so getColor, with
// the old colour; setColor changes both.
UPen& UScheme::getPen(int32_t index) { return pens[checkedIndex(index, kColorCount)]; }
UFont& UScheme::getFont(int32_t index) { return fonts[checkedIndex(index, kFontCount)]; }
int32_t UScheme::getMetric(int32_t index) { return metrics[checkedIndex(index, kMetricCount)]; }
void UScheme::setMetric(int32_t index, int32_t value) { metrics[checkedIndex(index, kMetricCount)] = value; }

void UScheme::setColor(int32_t index, const UColor& color) {
  const int32_t i = checkedIndex(index, kColorCount);
  // Pen and brush of one index carry the same colour, and getColor reads it from the brush alone.
  pens[i].setColor(color);
  brushes[i].setColor(color);
}

void UScheme::setFont(int32_t index, const UFont& font) {
  UFont& entry = fonts[checkedIndex(index, kFontCount)];
  entry = font;
  // Runs after the assignment because it replaces only the face, with the pointer internedFace
  // returns; the other attributes come from the copy. Fonts of kLogFontFamily keep the face as
  // assigned.
  if (font.getFamilyCode() != UFont::kLogFontFamily) entry.setFace(font.getFamilyCode(), UFont::internedFace(font.getFace()));
}

UColor UScheme::getSkinColor(const char* name, int32_t schemeIndex) {
  UColor color;
  // A colour found under the name wins over the scheme entry. The index is checked only when the
  // lookup fails, so a wrong one can go unnoticed while the name is found.
  if (!findSkinColor(name, color)) color = getColor(schemeIndex);
  return color;
}

UColor UScheme::getSkinColorOrNamed(const char* name, int32_t namedIndex) {
  UColor color;
  // This fallback does not use the scheme's tables, so setColor and the loaders have no effect on
  // it.
  if (!findSkinColor(name, color)) color.setNamed(namedIndex);
  return color;
}

UColor UScheme::getSkinColorOrRgb(const char* name, uint32_t packedRgb) {
  UColor color;
  if (!findSkinColor(name, color)) color.setRgb(packedRgb);
  return color;
}

// --- Names ---------------------------------------------------------------------------------------

int32_t UScheme::findColorIndex(const char* name) { return indexOfName(kColors, name); }
// Gives -1 for an unknown name. Test for it before calling getFont, where checkedIndex would
// assert or turn it into entry 0.
int32_t UScheme::findFontIndex(const char* name) { return indexOfName(kFonts, name); }
int32_t UScheme::findMetricIndex(const char* name) { return indexOfName(kMetrics, name); }
const char* UScheme::colorName(int32_t index) { return nameAt(kColors, index); }
const char* UScheme::fontName(int32_t index) { return nameAt(kFonts, index); }
const char* UScheme::metricName(int32_t index) { return nameAt(kMetrics, index); }

// --- Default loaders -----------------------------------------------------------------------------

bool UScheme::loadColors(bool gray) {
  // Grey is decided first and never asks the system. "buttonface" becomes kGray50 in grey and the
  // system's COLOR_BTNFACE otherwise; "hyperlink" has no system colour and is kBlue both ways.
  for (int32_t i = 0; i < kColorCount; ++i) {
    const ColorRow& row = kColors[i];
    UColor color;
    if (gray)
      color.setNamed(row.gray);
    else if (row.systemColor >= 0)
      color.fromColorRef(getSysColor(row.systemColor));
    else
      color.setNamed(row.named);
    // Stores a snapshot: later changes to the system colours show only after another load.
    setColor(i, color);
  }
  return true;
}

// Overwrites every colour entry, including those set through setColor; the skin colours are not
// touched.
bool UScheme::loadDefaultColors() { return loadColors(false); }

bool UScheme::loadDefaultFonts() {
  // Asked once before the loop, since the answer holds for all rows.
  const bool asian = ITranslator::isAsianLanguage(ITranslator::get().getSystemLanguage());
  for (int32_t i = 0; i < kFontCount; ++i) {
    const FontRow& row = kFonts[i];
    UFont& font = fonts[i];
    font.setColor(UColor::named(UColor::kBlack));
    // Family code, mode, scale and extra stay as they are.
    font.setFace(font.getFamilyCode(), row.face);
    // On an Asian system language these two entries are one smaller, so a row size of 12 is set as
    // 11.
    font.setSize(asian && (i == kSmallLabelFont || i == kDataFont) ? row.size - 1 : row.size);
    font.setStyle(row.style);
  }
  // Before the window layer runs the system answers 0; the width then stays as it was.
  const int32_t scrollArrow = getSystemMetrics(SM_CXHSCROLL);
  // Loading fonts therefore also replaces a scrollbar width given through setMetric, whenever the
  // system reports a positive value.
  if (scrollArrow > 0) metrics[kScrollbarWidth] = scrollArrow;
  return true;
}

// --- Process-wide schemes ------------------------------------------------------------------------

UScheme* UScheme::getDefault() { return processSchemes.defaultScheme; }
// Slots that prepareProcessSchemes filled with the earlier default hold references of their own
// and keep that scheme.
void UScheme::setDefault(UScheme* scheme) { replaceReference(processSchemes.defaultScheme, scheme); }
// No fallback to the default here, unlike getMenu and getCurrent: null until a dialog scheme is
// set or prepared. The getters add no reference, so a caller that keeps the scheme must take its
// own.
UScheme* UScheme::getDialog() { return processSchemes.dialogScheme; }
void UScheme::setDialog(UScheme* scheme) { replaceReference(processSchemes.dialogScheme, scheme); }
UScheme* UScheme::getMenu() { return processSchemes.menuScheme ? processSchemes.menuScheme : processSchemes.defaultScheme; }
void UScheme::setMenu(UScheme* scheme) { replaceReference(processSchemes.menuScheme, scheme); }
UScheme* UScheme::getCurrent() {
  return processSchemes.currentScheme ? processSchemes.currentScheme : processSchemes.defaultScheme;
}
// Passing null makes getCurrent fall back to the default scheme.
void UScheme::setCurrent(UScheme* scheme) { replaceReference(processSchemes.currentScheme, scheme); }

// Makes sure the four slots are filled, without loading colours or fonts; loadProcessDefaults does
// that and has to come after it.
void UScheme::prepareProcessSchemes() {
  if (!processSchemes.defaultScheme) {
    if (UScheme* made = new (std::nothrow) UScheme) {
      setDefault(made);
      // setDefault took a reference for the slot, so the one from creation is dropped and the slot
      // alone keeps the scheme alive.
      made->release();
    }
  }
  UScheme* scheme = processSchemes.defaultScheme;
  // If the allocation failed, scheme is null, empty slots stay empty and a later call tries again.
  fillIfEmpty(processSchemes.dialogScheme, scheme);
  fillIfEmpty(processSchemes.menuScheme, scheme);
  fillIfEmpty(processSchemes.currentScheme, scheme);
}

void UScheme::loadProcessDefaults() {
  // The current scheme is not in this list, so one that is in none of the three slots is not
  // loaded.
  UScheme* loaded[3] = {processSchemes.defaultScheme, processSchemes.dialogScheme, processSchemes.menuScheme};
  for (int32_t i = 0; i < 3; ++i) {
    UScheme* scheme = loaded[i];
    // Loads a shared scheme once. When prepareProcessSchemes filled every slot with the default,
    // the passes for 1 and 2 are skipped.
    if (!scheme || (i > 0 && scheme == loaded[0]) || (i > 1 && scheme == loaded[1])) continue;
    scheme->loadDefaultColors();
    scheme->loadDefaultFonts();
  }
}

// One release per slot, even where slots share a scheme, because each slot took its own reference;
// a shared scheme lives until the last of them goes.
void UScheme::releaseProcessSchemes() {
  cmRelease(processSchemes.currentScheme);
  cmRelease(processSchemes.menuScheme);
  cmRelease(processSchemes.dialogScheme);
  cmRelease(processSchemes.defaultScheme);
}
