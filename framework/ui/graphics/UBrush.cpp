// UBrush: construction with its pattern bitmap reference, comparison and the stored forms.
#include "framework/ui/graphics/UBrush.h"

#include "framework/core/FAttributes.h"
#include "framework/core/FBinaryArchive.h"
#include "framework/ui/graphics/UBitmap.h"

// A brush is a set of plain values plus one reference-counted pattern bitmap. The bitmap pointer
// changes only in setPatternBitmap, which the bitmap constructor, the copy constructor and assign
// share, so a brush holds one reference that its destructor gives back. Comparison and both stored
// forms deal with the plain values alone, and loading therefore leaves the current bitmap in
// place.
CM_DEFINE_CLASS_VERSION(UBrush, CmObject, UBrush::kArchiveVersion)

UBrush::UBrush() : color(UColor::named(UColor::kWhite)) {}

UBrush::UBrush(int32_t namedIndex) : color(UColor::named(namedIndex)) {}

UBrush::UBrush(const UColor& color) : color(color) {}

UBrush::UBrush(UBitmap* patternBitmap) { setPatternBitmap(patternBitmap); }

UBrush::UBrush(const UBrush& other)
    : CmObject(other), mode(other.mode), pattern(other.pattern), color(other.color), alpha(other.alpha),
      antialias(other.antialias) {
  // The pointer is null until here, and going through the setter gives the copy a reference of its
  // own.
  setPatternBitmap(other.patternBitmap);
}

UBrush::~UBrush() { cmRelease(patternBitmap); }

void UBrush::setPatternBitmap(UBitmap* bitmap) {
  // Referenced before the old one goes, so handing in the bitmap already held keeps it alive.
  if (bitmap) bitmap->addRef();
  cmRelease(patternBitmap);
  patternBitmap = bitmap;
}

UBrush& UBrush::assign(const UBrush& other) {
  color = other.color;
  mode = other.mode;
  pattern = other.pattern;
  setPatternBitmap(other.patternBitmap);
  alpha = other.alpha;
  antialias = other.antialias;
  return *this;
}

// Alpha is compared exactly, and the colours must agree in kind as well as in value.
bool UBrush::isEqual(const UBrush& other) const {
  return color.isEqual(other.color) && mode == other.mode && pattern == other.pattern && alpha == other.alpha &&
         antialias == other.antialias;
}

bool UBrush::storeToArchive(FBinaryArchive& archive) const {
  FStream* s = archive.getStream();
  return s && color.storeToArchive(archive) && s->writeInt16(mode) && s->writeInt16(pattern) && s->writeFloat(alpha) &&
         s->writeUInt8(antialias ? 1 : 0) && archive.getError() == 0;
}

bool UBrush::loadFromArchive(FBinaryArchive& archive) {
  FStream* s = archive.getStream();
  UColor readColor;
  int16_t readMode = 0, readPattern = 0;
  float readAlpha = 0;
  // Starts from the current setting, so an archive of version 1, which has no flag byte, leaves
  // antialiasing as it was.
  uint8_t flag = antialias ? 1 : 0;
  // Everything is read into locals in the order storeToArchive writes it, so a read that fails
  // halfway leaves the brush unchanged.
  if (!s || !readColor.loadFromArchive(archive) || !s->readInt16(readMode) || !s->readInt16(readPattern) ||
      !s->readFloat(readAlpha) || (archive.getVersion() >= 2 && !s->readUInt8(flag)))
    return false;
  color = readColor;
  mode = readMode;
  pattern = readPattern;
  alpha = readAlpha;
  antialias = flag != 0;
  return archive.getError() == 0;
}

bool UBrush::storeAttributes(FAttributes& attributes) const {
  return attributes.storeObject("Color", color) && attributes.setInt64("Mode", mode) &&
         attributes.setInt64("Pattern", pattern) && attributes.setDouble("Alpha", alpha) &&
         attributes.setInt64("Antialias", antialias ? 1 : 0);
}

bool UBrush::loadAttributes(FAttributes& attributes) {
  attributes.restoreObject("Color", color);
  attributes.queryInt16("Mode", mode);
  attributes.queryInt16("Pattern", pattern);
  attributes.queryFloat("Alpha", alpha);
  // The field is a bool, so the number goes through a local, and any nonzero value turns
  // antialiasing on.
  int64_t flag = 0;
  if (attributes.queryInt64("Antialias", flag)) antialias = flag != 0;
  return true;
}
