// UFont and UFontDesc: the family table, the logical font, face names, the descriptor's
// comparison and archive form, and measuring text on the measuring device.
#include "framework/ui/graphics/UFont.h"

#include <cstring>
#include <set>
#include <string>

#include "framework/core/FBinaryArchive.h"
#include "framework/ui/graphics/ITranslator.h"
#include "framework/ui/graphics/UScreen.h"
#include "framework/ui/graphics/URect.h"
#include "platform/ui/Gdi.h"

// Describes text in two forms and turns either into a logical font for the drawing layer. A font
// holds a family code and a borrowed face pointer; under the code kLogFontFamily that pointer is
// the address of a LogFont block, so getFaceName and toLogFont test the code before they read it.
// The descriptor subclass owns its name and keeps the face pointing at it, which is why a change
// of name goes through setName. The measuring functions at the end set the font on one shared
// device and then question that device.
CM_DEFINE_CLASS(UFont, CmObject)
CM_DEFINE_CLASS(UFontDesc, UFont)

namespace {

struct Family {
  int16_t code;  // character set × 256 + pitch and family
  const char* face;
};

constexpr Family kFamilies[UFont::kFamilyCount] = {
    {0x0020, "System"},       {0x0022, "Arial"},           {0x0022, "Helv"},
    {0x0030, "Courier New"},  {0x0012, "Times New Roman"}, {0x0250, "Wingdings"},
};

// An index outside 0 to 5 reads entry 0, so -1 and 6 both give the first family instead of running
// off the table.
const Family& familyAt(int32_t index) { return kFamilies[index >= 0 && index < UFont::kFamilyCount ? index : 0]; }

// A null face counts as empty text, and the result of strcmp, whose size is unspecified, is
// reduced to -1, 0 or 1.
int32_t compareFaces(const char* a, const char* b) {
  const int32_t order = std::strcmp(a ? a : "", b ? b : "");
  return order < 0 ? -1 : order > 0 ? 1 : 0;
}

}  // namespace

// --- UFont -------------------------------------------------------------------------------------

UFont::UFont(int32_t familyIndex, int32_t size, int16_t style, int16_t mode, float scale)
    : size(size), style(style), mode(mode), scale(scale) {
  setFamily(familyIndex);
}

UFont::UFont(int16_t familyCode, const char* face, int32_t size, int16_t style, int16_t mode, float scale)
    : size(size), style(style), mode(mode), scale(scale), familyCode(familyCode), face(face) {}

// The face pointer is copied, not the text behind it, so afterwards both fonts depend on the same
// storage.
UFont& UFont::assign(const UFont& other) {
  color = other.color;
  familyCode = other.familyCode;
  face = other.face;
  mode = other.mode;
  size = other.size;
  style = other.style;
  scale = other.scale;
  extra = other.extra;
  return *this;
}

int16_t UFont::familyCodeOf(int32_t familyIndex) { return familyAt(familyIndex).code; }
const char* UFont::familyFaceOf(int32_t familyIndex) { return familyAt(familyIndex).face; }

void UFont::setFamily(int32_t familyIndex) { setFace(familyCodeOf(familyIndex), familyFaceOf(familyIndex)); }

void UFont::setFace(int16_t newFamilyCode, const char* newFace) {
  familyCode = newFamilyCode;
  face = newFace;
}

// Size, style and the other members keep their values but no longer affect toLogFont, which copies
// the block whole.
void UFont::setLogFont(const plat::ui::LogFont* logFont) {
  familyCode = kLogFontFamily;
  face = reinterpret_cast<const char*>(logFont);
}

const char* UFont::getFaceName() const {
  if (familyCode == kLogFontFamily && face) return reinterpret_cast<const plat::ui::LogFont*>(face)->lfFaceName;
  return face;
}

void UFont::toLogFont(plat::ui::LogFont& out) const {
  if (familyCode == kLogFontFamily && face) {
    out = *reinterpret_cast<const plat::ui::LogFont*>(face);
    return;
  }
  out = plat::ui::LogFont{};
  // A negative height asks for the character height without internal leading, so size 12 becomes
  // -12. The scale is not applied here.
  out.lfHeight = -size;
  out.lfWeight = (style & kBold) ? plat::ui::FW_BOLD : plat::ui::FW_NORMAL;
  out.lfItalic = (style & kItalic) ? 1 : 0;
  out.lfUnderline = (style & kUnderline) ? 1 : 0;
  out.lfStrikeOut = (style & kStrikeOut) ? 1 : 0;
  // The family code is taken apart again: 0x0250 gives character set 2, the symbol set, and 0x50
  // for pitch and family.
  const uint8_t charSet = static_cast<uint8_t>(static_cast<uint16_t>(familyCode) >> 8);
  out.lfCharSet = charSet;
  out.lfPitchAndFamily = static_cast<uint8_t>(familyCode & 0xFF);
  // Symbol faces keep their own set, because another one could make the font mapper pick a
  // different face. For the rest, a Japanese system language wins over a Russian user interface,
  // and other languages keep the set from the family code.
  if (charSet != kSymbolCharSet) {
    ITranslator& languages = ITranslator::get();
    if (languages.getSystemLanguage() == ITranslator::kJapanese)
      out.lfCharSet = plat::ui::SHIFTJIS_CHARSET;
    else if (languages.getUILanguage() == ITranslator::kRussian)
      out.lfCharSet = plat::ui::RUSSIAN_CHARSET;
  }
  out.lfOutPrecision = 1;  // string
  out.lfClipPrecision = 2;  // stroke
  out.lfQuality = charSet == kSymbolCharSet ? plat::ui::NONANTIALIASED_QUALITY : plat::ui::ANTIALIASED_QUALITY;
  // At most LF_FACESIZE - 1 characters are copied into a block that was cleared above, so a longer
  // face is cut and still ends in a zero.
  if (face) std::strncpy(out.lfFaceName, face, plat::ui::LF_FACESIZE - 1);
}

plat::ui::Hfont UFont::createFont() const {
  plat::ui::LogFont logFont;
  toLogFont(logFont);
  return plat::ui::createFontIndirect(logFont);
}

const char* UFont::internedFace(const char* newFace) {
  if (!newFace) return nullptr;
  // Node-based: the texts never move while the set grows.
  static std::set<std::string> faces;
  // Inserting a text that is already there yields the existing element, so equal names get the
  // same pointer.
  return faces.insert(newFace).first->c_str();
}

// --- UFontDesc -----------------------------------------------------------------------------------

UFontDesc::UFontDesc() : UFontDesc(0, "") {}

// The base is built before the name member exists, so it gets a null face first and setName
// supplies the real one.
UFontDesc::UFontDesc(int16_t familyCode, const char* faceName) : UFont(familyCode, nullptr, 12, 0, 0, 1.0f) {
  setName(faceName);
}

// The base copy brings along a face that points into the other descriptor's name. It is aimed at
// the own copy here, or it would dangle once the other one is gone.
UFontDesc::UFontDesc(const UFontDesc& other) : UFont(other), name(other.name) { face = name.text(); }

// The face is fetched again after the assignment, since the name may then keep its text at another
// address.
void UFontDesc::setName(const char* text) {
  name = text ? text : "";
  face = name.text();
}

// Size, style and family code do not count: a bold and a plain font with the same face are equal.
bool UFontDesc::isEqual(const CmObject* other) const {
  if (!other || !other->isKindOf("UFont")) return false;
  return compareFaces(getFaceName(), static_cast<const UFont*>(other)->getFaceName()) == 0;
}

int32_t UFontDesc::compare(const CmObject* other) const {
  if (!other || !other->isKindOf("UFont")) return -1;
  return compareFaces(getFaceName(), static_cast<const UFont*>(other)->getFaceName());
}

bool UFontDesc::storeToArchive(FBinaryArchive& archive) const {
  FStream* s = archive.getStream();
  return s && s->writeInt32(familyCode) && name.writeToArchive(archive) && archive.getError() == 0;
}

// A failed read or a refused family code returns before a member changes; the last error check
// comes after the new values are set.
bool UFontDesc::loadFromArchive(FBinaryArchive& archive) {
  FStream* s = archive.getStream();
  int32_t code = 0;
  CmCharString stored;
  if (!s || !s->readInt32(code) || !stored.readFromArchive(archive)) return false;
  // A descriptor's face is always its name; the logical-font family would make the name's bytes
  // read as a logical-font block, so no descriptor ever stores it.
  if (static_cast<int16_t>(code & 0xFFFF) == kLogFontFamily) return false;
  familyCode = static_cast<int16_t>(code & 0xFFFF);
  // The old name is replaced while reading, so storing the descriptor again writes the new one.
  setName(stored.compare(kLegacyFace, kCmCompareDefault) == 0 ? kLegacyFaceRenamed : stored.text());
  return archive.getError() == 0;
}

// --- Measuring without a view ------------------------------------------------------------------

namespace {
// The measuring device with the font set; a font without a face keeps the one it has.
UOffscreen* measuringWith(const UFont& font) {
  UOffscreen* device = UOffscreen::measuringDevice();
  if (device && font.hasFace()) device->setFont(font);
  return device;
}
}  // namespace

int32_t measureTextWidth(const UFont& font, const char* text) {
  if (!text) return 0;
  UOffscreen* device = measuringWith(font);
  return device ? device->getTextWidth(text) : 0;
}

void measureTextExtent(const UFont& font, const char* text, URect& out) {
  UOffscreen* device = measuringWith(font);
  if (!device) {
    out.setCoords(0, 0, 0, 0);
    return;
  }
  URectCoords extent;
  device->getTextExtent(text, extent);
  out = extent;
}

void measureFontMetrics(const UFont& font, FontMetrics& out) {
  UOffscreen* device = measuringWith(font);
  if (!device) {
    out = FontMetrics{};
    return;
  }
  device->getFontMetrics(out);
}
