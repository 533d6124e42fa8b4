// UFont, the text description every device and scheme holds (size, style, mode, colour and a
// face it does not own), UFontDesc, a font that owns its face name and stores itself, and text
// measuring without a view.
#pragma once

#include <cstdint>

#include "framework/core/CmObject.h"
#include "framework/core/CmStr.h"
#include "framework/ui/graphics/UColor.h"
#include "platform/ui/GdiConstants.h"

class URect;

// Height, ascent, descent and external leading of a device's font, in its pixels.
struct FontMetrics {
  int32_t height = 0;
  int32_t ascent = 0;
  int32_t descent = 0;
  int32_t leading = 0;
};

class UFont : public CmObject {
 public:
  CM_DECLARE_CLASS(UFont, CmObject)

  enum Style : int16_t { kBold = 1, kItalic = 2, kUnderline = 4, kStrikeOut = 8 };
  // Any other mode draws transparent text.
  static constexpr int16_t kModeOpaque = 1;
  // This family code makes the face point to a complete logical font of the drawing layer.
  static constexpr int16_t kLogFontFamily = -1;
  static constexpr int32_t kFamilyCount = 6;
  static constexpr int16_t kSymbolCharSet = 2;

  // Size 12, plain, transparent, black, family code 0, no face.
  UFont() = default;
  // A family of the family table (an index outside it gives "System").
  UFont(int32_t familyIndex, int32_t size, int16_t style, int16_t mode, float scale);
  UFont(int16_t familyCode, const char* face, int32_t size, int16_t style, int16_t mode, float scale);
  UFont(const UFont& other) = default;
  UFont& operator=(const UFont& other) { return assign(other); }

  // Colour, family code, face, mode, size, style, scale and extra.
  UFont& assign(const UFont& other);

  void setFamily(int32_t familyIndex);
  // The face is not copied: it must outlive the font (see internedFace).
  void setFace(int16_t familyCode, const char* face);
  // The font becomes the logical font, which must outlive it.
  void setLogFont(const plat::ui::LogFont* logFont);
  void setSize(int32_t value) { size = value; }
  void setStyle(int16_t value) { style = value; }
  void addStyle(int16_t bits) { style = static_cast<int16_t>(style | bits); }
  void setMode(int16_t value) { mode = value; }
  void setScale(float value) { scale = value; }
  void setColor(const UColor& newColor) { color = newColor; }

  int32_t getSize() const { return size; }
  int16_t getStyle() const { return style; }
  int16_t getMode() const { return mode; }
  float getScale() const { return scale; }
  int16_t getFamilyCode() const { return familyCode; }
  UColor& getColor() { return color; }
  const UColor& getColor() const { return color; }
  // The face as set (for the logical-font family, the block's address); may be null.
  const char* getFace() const { return face; }
  // The face, or the face of the logical font; null when there is none.
  const char* getFaceName() const;
  bool hasFace() const { return face != nullptr; }

  // The logical font the drawing layer creates the font from; a font of the logical-font family
  // gives a copy of its block.
  void toLogFont(plat::ui::LogFont& out) const;
  // A new font object of the drawing layer; the caller deletes it.
  plat::ui::Hfont createFont() const;

  // A process-lifetime copy of a face name, one per distinct text: fonts taken from outside
  // descriptions point there, so they never outlive their face.
  static const char* internedFace(const char* face);
  // The family table: family code and face of index 0-5.
  static int16_t familyCodeOf(int32_t familyIndex);
  static const char* familyFaceOf(int32_t familyIndex);

 protected:
  int32_t size = 12;
  int16_t style = 0;
  int16_t mode = 0;
  float scale = 1.0f;
  int32_t extra = 0;
  UColor color;
  int16_t familyCode = 0;
  const char* face = nullptr;
};

class UFontDesc : public UFont {
 public:
  CM_DECLARE_CLASS(UFontDesc, UFont)

  // The face "Quillmark Notation" of older archives reads as its present name.
  static constexpr const char* kLegacyFace = "Quillmark Notation";
  static constexpr const char* kLegacyFaceRenamed = "Quillmark Notat Legacy";

  UFontDesc();
  // Size 12, plain, transparent, scale 1; the face is a copy of the name.
  UFontDesc(int16_t familyCode, const char* faceName);
  UFontDesc(const UFontDesc& other);
  UFontDesc& operator=(const UFontDesc&) = delete;

  const char* getName() const { return name.text(); }

  // Equal to any font with the same face name, byte for byte.
  bool isEqual(const CmObject* other) const override;
  // -1 for null or a non-font, else the byte order of the face names.
  int32_t compare(const CmObject* other) const override;

  // The family code as 32 bits, then the name.
  bool loadFromArchive(FBinaryArchive& archive) override;
  bool storeToArchive(FBinaryArchive& archive) const override;

 private:
  void setName(const char* text);

  CmCharString name;
};

// Measuring on the process-wide measuring device, with the font set on it first.
// 0 for a null text, which leaves the device alone.
int32_t measureTextWidth(const UFont& font, const char* text);
// (0, 0, width, font height).
void measureTextExtent(const UFont& font, const char* text, URect& out);
void measureFontMetrics(const UFont& font, FontMetrics& out);
