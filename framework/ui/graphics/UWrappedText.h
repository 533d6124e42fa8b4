// Multi-line labels and single-line fitting: UWrappedText breaks a text into lines that fit a
// width in a font and draws them aligned in a rectangle; elideText shortens a line with "..." at
// its end or in its middle. Both follow the user-interface language's characters: in Japanese,
// Chinese and Korean a lead byte and its trail byte are one character, and wrapping goes
// character by character instead of word by word.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "framework/core/CmStr.h"
#include "framework/ui/graphics/UFont.h"
#include "framework/ui/graphics/URect.h"

class UDrawDevice;

class UWrappedText {
 public:
  // Only the rectangle's width, left, top and bottom count. A null text gives no lines.
  UWrappedText(const char* text, const URectCoords& rect, const UFont& font);

  // Horizontal alignment in the low two bits (0 centred, 1 left, 2 right); 0x10 from the top,
  // 0x20 from the bottom upwards; without either the block is centred vertically.
  void draw(UDrawDevice& device, int32_t flags) const;
  int32_t getHeight() const { return static_cast<int32_t>(lines.size()) * lineHeight; }
  int32_t getMaxLineWidth() const;

  int32_t countLines() const { return static_cast<int32_t>(lines.size()); }
  const CmStr& lineAt(int32_t index) const { return lines[static_cast<size_t>(index)]; }
  int32_t getLineHeight() const { return lineHeight; }

  static bool isLineBreak(char c) { return c == '\r' || c == '\n'; }
  static bool isTab(char c) { return c == '\t'; }
  static bool isSpace(char c) { return c == ' '; }

 private:
  void layout(const char* text);
  // Where the line starting at `start` ends, word by word or character by character.
  size_t endOfWordLine(const char* text, size_t start, size_t length) const;
  size_t endOfCharacterLine(const char* text, size_t start, size_t length, int32_t language) const;
  int32_t measureLine(const char* text, size_t start, size_t end) const;
  void storeLine(const char* text, size_t start, size_t end, bool characterMode);

  std::vector<CmStr> lines;
  int32_t lineHeight = 0;
  UFont font;
  URectCoords rect;
};

// Lays out and draws; answers the height of the lines.
int32_t drawWrappedText(UDrawDevice& device, const char* text, const URectCoords& rect, const UFont& font,
                        int32_t flags);
// The height of the text wrapped at `width`.
int32_t getWrappedTextHeight(const char* text, int32_t width, const UFont& font);
// The natural size (widest line, height of the lines) with no width limit; true when neither is
// zero.
bool getWrappedTextSize(const char* text, const UFont& font, UPointCoords& size);

// Shortens `text` with "..." to fit the rectangle's width in the device's font: mode 0 at the
// end (keeping the last two characters), mode 1 in the middle. A text that fits, or for which no
// shortened form fits, stays as it is. False for texts shorter than 8 characters, which are never
// shortened; true otherwise.
bool elideText(UDrawDevice& device, CmStr& text, const URectCoords& rect, int32_t mode);
// The same rule for a width in pixels with any measure of a text's width (a bitmap font's).
bool elideText(CmStr& text, int32_t width, int32_t mode, const std::function<int32_t(const char*)>& measure);
