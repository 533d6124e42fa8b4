// A bitmap font for the display tests: every glyph is 8 pixels wide and each aligned draw is
// recorded (text and alignment) instead of blitted.
#pragma once

#include <string>
#include <vector>

#include "framework/core/CmObject.h"
#include "framework/ui/graphics/UBitmap.h"
#include "framework/ui/graphics/UBitmapFont.h"

namespace bitmap_text_test {

inline constexpr int32_t kGlyphWidth = 8;

class RecordingBitmapFont final : public UBitmapFont {
  CM_DECLARE_CLASS_NAME(RecordingBitmapFont, UBitmapFont)

 public:
  explicit RecordingBitmapFont(UBitmap& bitmap) : UBitmapFont(bitmap, "standard", 10, kGlyphWidth, 80, 60) {}
  RecordingBitmapFont(const RecordingBitmapFont& other) = default;

  void drawAligned(const char* text, UDrawDevice& device, const URectCoords& rect, int32_t alignment, int32_t margin,
                   int16_t mode) override {
    (void)device;
    (void)rect;
    (void)margin;
    drawn.emplace_back(text);
    alignments.push_back(alignment);
    modes.push_back(mode);
  }
  void drawText(const char* text, UDrawDevice& device, const UPointCoords& point, int16_t mode) override {
    (void)device;
    (void)point;
    (void)mode;
    drawn.emplace_back(text);
  }

  std::vector<std::string> drawn;
  std::vector<int32_t> alignments;
  std::vector<int16_t> modes;
};

// A recording font on its own 80 x 60 bitmap; one reference for the caller.
inline RecordingBitmapFont* newRecordingFont() {
  CmRef<UBitmap> bitmap(new UBitmap(80, 60));
  return new RecordingBitmapFont(*bitmap);
}

}  // namespace bitmap_text_test
