// UColor: kinds and packed forms, the named-colour table with its palette remap, the text form
// and the archive and attribute forms.
#include "framework/ui/graphics/UColor.h"

#include <cstdio>
#include <cstring>

#include "framework/core/FAttributes.h"
#include "framework/core/FBinaryArchive.h"
#include "framework/ui/graphics/ISkinLookup.h"
#include "framework/ui/graphics/ITranslator.h"
#include "framework/ui/graphics/UPalette.h"

// Converts a colour between its 16-bit channels with a kind, the packed 0xRRGGBB form, the drawing
// layer's reference with red in the low byte, and text. Named colours come from a process-wide
// table of references: setNamed fetches an entry through namedColorRef and decodes it with
// fromColorRef. After remapNamedColors the same calls yield palette indexes until
// restoreNamedColors runs, while colours built earlier keep what they hold. The archive and
// attribute forms carry the channels but not the kind.
CM_DEFINE_CLASS(UColor, CmObject)

namespace {

struct NamedColor {
  const char* name;
  const char* displayName;
  uint32_t rgb;  // 0xRRGGBB
};

// Rows must stand in the order of UColor::Named, because lookups go by position: kOrange is 27 and
// row 27 is "orange". A missing row would still compile and leave a null name at the end for parse
// and format to trip over.
constexpr NamedColor kNamedColors[UColor::kNamedColorCount] = {
    {"black", "Black", 0x000000},
    {"white", "White", 0xFFFFFF},
    {"gray5", "Gray 5", 0xF0F0F0},
    {"gray10", "Gray 10", 0xEBEBEB},
    {"gray20", "Gray 20", 0xDEDEDE},
    {"gray30", "Gray 30", 0xC8C8C8},
    {"gray40", "Gray 40", 0xB4B4B4},
    {"gray50", "Gray 50", 0xA0A0A0},
    {"gray60", "Gray 60", 0x8C8C8C},
    {"gray70", "Gray 70", 0x787878},
    {"gray80", "Gray 80", 0x6E6E6E},
    {"gray90", "Gray 90", 0x505050},
    {"red", "Red", 0xFF0000},
    {"lightred", "Light Red", 0xFF7D7D},
    {"darkred", "Dark Red", 0x5A0000},
    {"green", "Green", 0x00FF00},
    {"lightgreen", "Light Green", 0x8CFF8C},
    {"darkgreen", "Dark Green", 0x005A00},
    {"blue", "Blue", 0x0000FF},
    {"lightblue", "Light Blue", 0x99C1FF},
    {"darkblue", "Dark Blue", 0x00005A},
    {"magenta", "Magenta", 0xFF00FF},
    {"lightmagenta", "Light Magenta", 0xFFA3FF},
    {"darkmagenta", "Dark Magenta", 0x700070},
    {"yellow", "Yellow", 0xFFFF00},
    {"lightyellow", "Light Yellow", 0xFFFFC8},
    {"darkyellow", "Dark Yellow", 0x646400},
    {"orange", "Orange", 0xFFA500},
    {"lightorange", "Light Orange", 0xFFD564},
    {"darkorange", "Dark Orange", 0x9F6700},
    {"gold", "Gold", 0xFFCC66},
    {"black50", "Black 50", 0x323232},
    {"black70", "Black 70", 0x464646},
};

// 0xRRGGBB to a colour reference (red in the low byte).
constexpr uint32_t refOfRgb(uint32_t rgb) {
  // Swaps the outer bytes and leaves green in place: orange, 0xFFA500, becomes 0x00A5FF.
  return ((rgb >> 16) & 0xFF) | (rgb & 0x00FF00) | ((rgb & 0xFF) << 16);
}

struct NamedTable {
  uint32_t refs[UColor::kNamedColorCount];
  // Being constexpr, this lets the table be filled before any code runs, so static objects
  // elsewhere can already use named colours.
  constexpr NamedTable() : refs() { reset(); }
  constexpr void reset() {
    for (int32_t i = 0; i < UColor::kNamedColorCount; ++i) refs[i] = refOfRgb(kNamedColors[i].rgb);
  }
};

// Process-wide; changed only by the palette remap (user-interface thread).
constinit NamedTable namedTable;

bool isNamedIndex(int32_t i) { return i >= 0 && i < UColor::kNamedColorCount; }

// The byte lands in the high half and the low half stays zero, so 0xFF becomes 0xFF00, not 0xFFFF.
// The mask lets callers pass a shifted packed value without trimming it.
uint16_t channelOf(uint32_t byte) { return static_cast<uint16_t>((byte & 0xFF) << 8); }
uint32_t highByte(uint16_t channel) { return channel >> 8; }

uint16_t blendChannel(uint16_t first, uint16_t second, float t) {
  // Worked in double so that a falling channel gives a negative difference: from 0xFF00 to 0 at t
  // 0.5 the result is 32640, or 0x7F80. t is not clamped, so callers keep it within 0 to 1.
  const double value = first + (static_cast<double>(second) - first) * static_cast<double>(t);
  return static_cast<uint16_t>(static_cast<int32_t>(value));
}

}  // namespace

UColor::UColor() { setNamed(kBlack); }

UColor::UColor(uint16_t red, uint16_t green, uint16_t blue) : red(red), green(green), blue(blue) {}

UColor::UColor(uint32_t packedRgb) { setRgb(packedRgb); }

UColor::UColor(const char* name, int32_t fallbackIndex) {
  ISkinLookup* skin = ISkinLookup::get();
  // The skin fills this object directly; no skin, a null name and an unknown name all end at the
  // fallback.
  if (skin && name && skin->findColor(name, *this)) return;
  setNamed(fallbackIndex);
}

UColor::UColor(const UColor& first, const UColor& second, float t)
    : red(blendChannel(first.red, second.red, t)),
      green(blendChannel(first.green, second.green, t)),
      blue(blendChannel(first.blue, second.blue, t)) {}

UColor UColor::named(int32_t namedIndex) {
  UColor color;
  color.setNamed(namedIndex);
  return color;
}

void UColor::setRaw(uint16_t newRed, uint16_t newGreen, uint16_t newBlue) {
  index = kRgb;
  red = newRed;
  green = newGreen;
  blue = newBlue;
}

void UColor::setRgb(uint32_t packedRgb) {
  setRaw(channelOf(packedRgb >> 16), channelOf(packedRgb >> 8), channelOf(packedRgb));
}

// An index outside the table gives black, through namedColorRef.
void UColor::setNamed(int32_t namedIndex) { fromColorRef(namedColorRef(namedIndex)); }

void UColor::fromColorRef(uint32_t colorRef) {
  // Tested first, so a reference carrying both flags counts as palette-relative RGB.
  if (colorRef & kPaletteRgbFlag) {
    setRaw(channelOf(colorRef), channelOf(colorRef >> 8), channelOf(colorRef >> 16));
    // Must follow setRaw, which sets the kind to plain RGB.
    index = kPaletteRgb;
  } else if (colorRef & kPaletteIndexFlag) {
    // A palette index has no channels of its own, so toRgb on such a colour gives 0.
    red = green = blue = 0;
    // Indexes have to stay at or below 0x7FFF, since negative values of this field denote the RGB
    // kinds.
    index = static_cast<int16_t>(colorRef & 0xFFFF);
  } else {
    setRaw(channelOf(colorRef), channelOf(colorRef >> 8), channelOf(colorRef >> 16));
  }
}

uint32_t UColor::toColorRef() const {
  // Palette index 5 becomes 0x01000005; the channels play no part.
  if (index >= 0) return static_cast<uint32_t>(index) + kPaletteIndexFlag;
  const uint32_t ref = highByte(blue) << 16 | highByte(green) << 8 | highByte(red);
  return index == kPaletteRgb ? ref | kPaletteRgbFlag : ref;
}

uint32_t UColor::toRgb() const { return highByte(red) << 16 | highByte(green) << 8 | highByte(blue); }

bool UColor::isEqual(const UColor& other) const {
  if (index != other.index) return false;
  // For a palette index the index is the whole value, so the channels are not looked at.
  if (index >= 0) return true;
  return red == other.red && green == other.green && blue == other.blue;
}

void UColor::invert() {
  if (index != kRgb) return;
  // Subtracting from 0xFF00 rather than 0xFFFF keeps the low byte zero for channels made from
  // bytes: 0x4000 (64) becomes 0xBF00 (191).
  red = static_cast<uint16_t>(0xFF00 - red);
  green = static_cast<uint16_t>(0xFF00 - green);
  blue = static_cast<uint16_t>(0xFF00 - blue);
}

// --- Text form -----------------------------------------------------------------------------

bool UColor::parse(const char* text, UColor& out) {
  if (!text || !text[0]) return false;
  // Only the full seven-character form counts as hex; "#FFF" falls through to the name search and
  // is rejected there.
  if (std::strlen(text) == 7 && text[0] == '#') {
    char hash = 0;
    unsigned r = 0, g = 0, b = 0;
    std::sscanf(text, "%c%2x%2x%2x", &hash, &r, &g, &b);
    // A pair such as "-1" scans as a negative number; only its low byte is a channel.
    out.setRgb((r & 0xFF) << 16 | (g & 0xFF) << 8 | (b & 0xFF));
    return true;
  }
  for (int32_t i = 0; i < kNamedColorCount; ++i) {
    if (std::strcmp(text, kNamedColors[i].name) == 0) {
      out.setNamed(i);
      return true;
    }
  }
  return false;
}

void UColor::format(const UColor& color, CmStr& text) {
  for (int32_t i = 0; i < kNamedColorCount; ++i) {
    // Compares with the table as it is now. While the table is remapped its entries are palette
    // indexes, so an RGB colour matches none of them and is written as hex.
    if (named(i).isEqual(color)) {
      text = kNamedColors[i].name;
      return;
    }
  }
  // Only the high bytes are written, so the fraction of an 8.8 channel is lost in the text.
  text.printf("#%02X%02X%02X", highByte(color.red), highByte(color.green), highByte(color.blue));
}

const char* UColor::namedColorName(int32_t i) {
  if (!isNamedIndex(i)) return "Unknown Color";
  return ITranslator::get().translate(kNamedColors[i].displayName);
}

const char* UColor::namedColorKey(int32_t i) { return isNamedIndex(i) ? kNamedColors[i].name : nullptr; }

// --- The named-colour table --------------------------------------------------------------

uint32_t UColor::namedColorRef(int32_t i) { return isNamedIndex(i) ? namedTable.refs[i] : namedTable.refs[kBlack]; }

void UColor::remapNamedColors(const UPalette& screenPalette) {
  for (int32_t i = 0; i < kNamedColorCount; ++i) {
    // Searches with the original RGB value, not the current table entry, so remapping again for
    // another palette starts afresh.
    const int32_t nearest = screenPalette.findNearestInUse(kNamedColors[i].rgb);
    // A negative result means no match and becomes index 0; a nearest index of 7 is stored as
    // 0x01000007.
    namedTable.refs[i] = kPaletteIndexFlag | static_cast<uint32_t>(nearest < 0 ? 0 : nearest);
  }
}

void UColor::restoreNamedColors() { namedTable.reset(); }

// --- Persistence -----------------------------------------------------------------------------

bool UColor::storeToArchive(FBinaryArchive& archive) const {
  FStream* s = archive.getStream();
  // Blue goes before green here, and loadFromArchive reads in that same order; changing one side
  // alone would swap the two channels.
  return s && s->writeUInt16(red) && s->writeUInt16(blue) && s->writeUInt16(green) && archive.getError() == 0;
}

bool UColor::loadFromArchive(FBinaryArchive& archive) {
  FStream* s = archive.getStream();
  uint16_t r = 0, g = 0, b = 0;
  if (!s || !s->readUInt16(r) || !s->readUInt16(b) || !s->readUInt16(g)) return false;
  // Reached only after all three reads succeed, so a short stream leaves the colour as it was.
  // setRaw also drops any palette kind.
  setRaw(r, g, b);
  return archive.getError() == 0;
}

bool UColor::storeAttributes(FAttributes& attributes) const {
  return attributes.setInt64("Red", red) && attributes.setInt64("Green", green) && attributes.setInt64("Blue", blue);
}

bool UColor::loadAttributes(FAttributes& attributes) {
  const char* const keys[3] = {"Red", "Green", "Blue"};
  uint16_t* const channels[3] = {&red, &green, &blue};
  for (int32_t i = 0; i < 3; ++i) {
    int64_t value = 0;
    // Written straight to the channel, cut to 16 bits, without touching the kind, unlike the
    // archive form.
    if (attributes.queryInt64(keys[i], value)) *channels[i] = static_cast<uint16_t>(value);
  }
  return true;
}
