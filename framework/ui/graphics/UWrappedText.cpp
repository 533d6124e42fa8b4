// Line breaking, aligned drawing of the lines, and shortening with "...".
#include "framework/ui/graphics/UWrappedText.h"

#include <cstring>
#include <string>

#include "framework/ui/graphics/ITranslator.h"
#include "framework/ui/graphics/UDrawDevice.h"

namespace {

// Spaces that stand for one tab, both in measuring and at the start of a stored line.
constexpr int32_t kWrapTabSpaces = 5;
// Line width used when the natural size is wanted, so that in practice only line breaks end a
// line.
constexpr int32_t kWrapNoLimit = 100000;

int32_t wrapLanguage() { return ITranslator::get().getUILanguage(); }

// Bytes of the character at `at`: a lead byte takes its trail byte along, unless it ends the text.
size_t wrapCharLength(const char* text, size_t at, size_t length, int32_t language) {
  return ITranslator::isLeadByte(language, static_cast<uint8_t>(text[at])) && at + 1 < length ? 2 : 1;
}

// The byte offsets where characters start, and the length as the last entry.
std::vector<size_t> wrapCharStarts(const char* text, size_t length) {
  // The language decides which bytes count as lead bytes. A two-byte character followed by a
  // single one gives 0, 2, 3: always one entry more than there are characters.
  const int32_t language = wrapLanguage();
  std::vector<size_t> starts;
  for (size_t at = 0; at < length; at += wrapCharLength(text, at, length, language)) starts.push_back(at);
  starts.push_back(length);
  return starts;
}

}  // namespace

UWrappedText::UWrappedText(const char* text, const URectCoords& area, const UFont& textFont)
    : font(textFont), rect(area) {
  layout(text);
}

// Measures the bytes from `start` up to, but not including, `end`, with the tabs widened first.
int32_t UWrappedText::measureLine(const char* text, size_t start, size_t end) const {
  std::string line;
  for (size_t i = start; i < end; ++i) {
    if (isTab(text[i]))
      line.append(kWrapTabSpaces, ' ');
    else
      line.push_back(text[i]);
  }
  return measureTextWidth(font, line.c_str());
}

// Tries one more word each round and falls back to the last break that fitted. If "one two" fits
// and "one two three" does not, the line ends at 7, before the space. `previous > start` refuses a
// break at the very start, such as a leading tab, which would give an empty line and no progress.
size_t UWrappedText::endOfWordLine(const char* text, size_t start, size_t length) const {
  const int32_t width = rect.width();
  size_t previous = start;
  bool hadBreak = false;
  size_t at = start;
  for (;;) {
    while (at < length && !isSpace(text[at]) && !isTab(text[at]) && !isLineBreak(text[at])) ++at;
    if (measureLine(text, start, at) > width) return hadBreak && previous > start ? previous : at;  // a long word stays whole
    if (at >= length || isLineBreak(text[at])) return at;
    previous = at;
    hadBreak = true;
    ++at;
  }
}

// Steps by whole characters, so a lead byte is never parted from its trail byte.
size_t UWrappedText::endOfCharacterLine(const char* text, size_t start, size_t length, int32_t language) const {
  const int32_t width = rect.width();
  size_t at = start;
  while (at < length && !isLineBreak(text[at])) {
    const size_t next = at + wrapCharLength(text, at, length, language);
    // A first character wider than the line still makes a line, so the layout always advances.
    if (at > start && measureLine(text, start, next) > width) return at;
    at = next;
  }
  return at;
}

// Only leading tabs become spaces here; the rest is copied as it is. The first line stored sets
// the height that all lines share, with 2 extra pixels in character mode and 1 in word mode.
void UWrappedText::storeLine(const char* text, size_t start, size_t end, bool characterMode) {
  CmStr line;
  size_t at = start;
  for (; at < end && isTab(text[at]); ++at) line.appendFilled(kWrapTabSpaces, ' ');
  if (at < end) line.append(text + at, static_cast<int32_t>(end - at));
  if (lines.empty()) {
    URect extent;
    measureTextExtent(font, line.text(), extent);
    lineHeight = extent.height() + (characterMode ? 2 : 1);
  }
  lines.push_back(line);
}

// Alternates between finding the end of a line and consuming the breaks after it. Wrapping depends
// on the rectangle's width alone, so the position and height do not matter here.
void UWrappedText::layout(const char* text) {
  lines.clear();
  lineHeight = 0;
  if (!text) return;
  const int32_t language = wrapLanguage();
  const bool characterMode = ITranslator::isAsianLanguage(language);
  const size_t length = std::strlen(text);
  size_t at = 0;
  while (at < length) {
    const size_t end =
        characterMode ? endOfCharacterLine(text, at, length, language) : endOfWordLine(text, at, length);
    storeLine(text, at, end, characterMode);
    at = end;
    // CR LF and LF CR are one break; each break after the first adds an empty line.
    int32_t breaks = 0;
    // "a\r\n\r\nb" counts two breaks and so gives "a", an empty line and "b". In word mode the
    // spaces at a wrap or after a break are dropped, while character mode keeps them; tabs stay in
    // both.
    for (;;) {
      if (!characterMode)
        while (at < length && isSpace(text[at])) ++at;
      if (at >= length || !isLineBreak(text[at])) break;
      const char first = text[at++];
      if (at < length && isLineBreak(text[at]) && text[at] != first) ++at;
      ++breaks;
    }
    for (int32_t i = 1; i < breaks; ++i) storeLine("", 0, 0, characterMode);
  }
}

int32_t UWrappedText::getMaxLineWidth() const {
  int32_t widest = 0;
  for (const CmStr& line : lines) {
    if (line.isEmpty()) continue;
    const int32_t width = measureTextWidth(font, line.text());
    if (width > widest) widest = width;
  }
  return widest;
}

void UWrappedText::draw(UDrawDevice& device, int32_t flags) const {
  device.setFont(font);
  const int32_t alignment = flags & 3;
  URectCoords line;
  // Starts with the last line on the bottom edge and goes upwards, so a block that is too tall
  // runs over at the top.
  if (flags & UDrawDevice::kAlignBottom) {
    line.setCoords(rect.left, rect.bottom - lineHeight, rect.right, rect.bottom);
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
      if (!it->isEmpty()) device.drawTextInRect(it->text(), line, alignment, 1);
      line.offset(0, -lineHeight);
    }
    return;
  }
  int32_t top = rect.top;
  const int32_t total = getHeight();
  // Centres only when no bit beyond the alignment is set and the block is lower than the
  // rectangle: three lines of 12 in a height of 50 start 7 down. A taller block starts at the top,
  // which keeps its first lines in place.
  if ((flags & ~3) == 0 && total < rect.height()) top += (rect.height() - total) / 2;
  line.setCoords(rect.left, top, rect.right, top + lineHeight);
  for (const CmStr& text : lines) {
    if (!text.isEmpty()) device.drawTextInRect(text.text(), line, alignment, 1);
    line.offset(0, lineHeight);
  }
}

int32_t drawWrappedText(UDrawDevice& device, const char* text, const URectCoords& rect, const UFont& font,
                        int32_t flags) {
  const UWrappedText wrapped(text, rect, font);
  wrapped.draw(device, flags);
  return wrapped.getHeight();
}

int32_t getWrappedTextHeight(const char* text, int32_t width, const UFont& font) {
  // The height of 10 has no effect, since the layout reads only the width.
  return UWrappedText(text, URectCoords{0, 0, width, 10}, font).getHeight();
}

bool getWrappedTextSize(const char* text, const UFont& font, UPointCoords& size) {
  const UWrappedText wrapped(text, URectCoords{0, 0, kWrapNoLimit, 10}, font);
  size.set(wrapped.getMaxLineWidth(), wrapped.getHeight());
  return size.x != 0 && size.y != 0;
}

bool elideText(UDrawDevice& device, CmStr& text, const URectCoords& rect, int32_t mode) {
  return elideText(text, rect.width(), mode, [&device](const char* line) { return device.getTextWidth(line); });
}

bool elideText(CmStr& text, int32_t width, int32_t mode, const std::function<int32_t(const char*)>& measure) {
  const char* bytes = text.text();
  const std::vector<size_t> starts = wrapCharStarts(bytes, static_cast<size_t>(text.length()));
  // Characters, not bytes: the last entry of `starts` is the end of the text.
  const int32_t n = static_cast<int32_t>(starts.size()) - 1;
  if (n < 8) return false;
  if (width >= measure(bytes)) return true;
  const auto at = [&](int32_t index) { return starts[static_cast<size_t>(index)]; };
  // Joins the first `headChars` characters, the dots and everything from character `tailFrom`. The
  // result must be narrower than the width; an equal one is refused. The text is replaced only on
  // success, after which the loops stop, because `bytes` points into the old text.
  const auto fits = [&](int32_t headChars, int32_t tailFrom) {
    std::string candidate(bytes, at(headChars));
    candidate += "...";
    candidate.append(bytes + at(tailFrom));
    if (measure(candidate.c_str()) >= width) return false;
    text.assign(candidate.c_str());
    return true;
  };
  // Drops at least three characters and keeps at least three in front: "abcdefghij" is tried as
  // "abcde...ij", "abcd...ij" and "abc...ij".
  if (mode == 0) {
    for (int32_t k = n - 5; k >= 3; --k)
      if (fits(k, n - 2)) break;
    return true;
  }
  // The middle form widens the gap around the middle; once no head is left the text stays.
  const int32_t half = n / 2;
  // Ten characters give half 5, so "abcdefghij" is tried as "abc...hij", "ab...ij", "a...j" and
  // finally "...".
  for (int32_t i = 2; i < n && half - i >= 0; ++i)
    if (fits(half - i, half + i < n ? half + i : n)) break;
  return true;
}
