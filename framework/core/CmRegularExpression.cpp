// Wildcard matching by a dynamic programme over (text position, pattern
// element), so runs of stars cost no more than any other pattern.
#include "framework/core/CmRegularExpression.h"

#include <vector>

#include "framework/core/FBinaryArchive.h"
#include "framework/core/FStream.h"

CM_DEFINE_CLASS(CmRegularExpression, CmObject)

namespace {

// Longest counted text accepted from an archive; larger counts mark damaged data.
constexpr int32_t kMaxArchivedText = 50000;

// Byte length of the UTF-8 character that starts with `lead`, cut at the terminator.
int32_t characterLength(const char* s) {
  const auto lead = static_cast<unsigned char>(s[0]);
  int32_t n = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  for (int32_t k = 1; k < n; ++k)
    if ((static_cast<unsigned char>(s[k]) & 0xC0) != 0x80) return k;
  return n;
}

// One character packed into a number (its bytes), ASCII letters lowered when asked.
uint32_t packCharacter(const char* s, int32_t length, bool fold) {
  if (length == 1) return static_cast<unsigned char>(fold ? toLowerChar(s[0]) : s[0]);
  uint32_t value = 0;
  for (int32_t k = 0; k < length; ++k) value = (value << 8) | static_cast<unsigned char>(s[k]);
  return value | 0x80000000u;
}

enum class ElementKind : uint8_t { Literal, AtMostOne, AnyRun };

struct Element {
  ElementKind kind;
  bool lastInPattern;  // an unescaped star that is the pattern's final character
  uint32_t character;
};

std::vector<Element> parsePattern(const char* p, int32_t position, bool fold) {
  std::vector<Element> elements;
  const int32_t length = static_cast<int32_t>(std::strlen(p));
  int32_t i = position;
  while (i < length) {
    if (p[i] == '*') {
      elements.push_back({ElementKind::AnyRun, i == length - 1, 0});
      ++i;
    } else if (p[i] == '?') {
      elements.push_back({ElementKind::AtMostOne, false, 0});
      ++i;
    } else {
      if (p[i] == '\\') {
        ++i;
        if (i >= length) break;  // escapes nothing: the end of the text is required anyway
      }
      const int32_t n = characterLength(p + i);
      elements.push_back({ElementKind::Literal, false, packCharacter(p + i, n, fold)});
      i += n;
    }
  }
  return elements;
}

std::vector<uint32_t> splitText(const char* t, bool fold) {
  std::vector<uint32_t> characters;
  for (int32_t i = 0; t[i];) {
    const int32_t n = characterLength(t + i);
    characters.push_back(packCharacter(t + i, n, fold));
    i += n;
  }
  return characters;
}

bool readCountedText(FStream& stream, CmStr& out) {
  int32_t size = 0;
  if (!stream.readInt32(size) || size < 0 || size > kMaxArchivedText) return false;
  if (size == 0) {
    out.assign(nullptr);
    return true;
  }
  std::vector<char> bytes(static_cast<size_t>(size));
  if (stream.read(bytes.data(), size) != size) return false;
  bytes[static_cast<size_t>(size) - 1] = 0;
  return out.assign(bytes.data());
}

}  // namespace

bool CmRegularExpression::isWildcardPattern(const char* p) {
  if (!p) return true;
  for (int32_t i = 0; p[i]; ++i) {
    if (p[i] == '\\') {
      if (!p[i + 1]) break;
      ++i;  // the escaped character is never a star of a pair
    } else if (p[i] == '*' && p[i + 1] == '*') {
      return false;
    }
  }
  return true;
}

bool CmRegularExpression::matches(const char* text) const {
  if (isWildcardPattern(pattern.text())) return matchFrom(text, 0);
  if (!caseSensitive) return pattern.compare(text, kCmCaseInsensitive) == 0;
  return pattern.compare(text, kCmCompareDefault) == 0;
}

bool CmRegularExpression::matchFrom(const char* text, int32_t position) const {
  const bool fold = !caseSensitive;
  const std::vector<Element> elements = parsePattern(pattern.text(), position < 0 ? 0 : position, fold);
  const std::vector<uint32_t> t = splitText(text ? text : "", fold);
  const size_t n = t.size();
  const size_t count = elements.size();

  // Row i holds, per element e, whether text from i matches the pattern from
  // e (`match`) and whether some text position j >= i does (`anyLater`).
  std::vector<uint8_t> match(count + 1), anyLater(count + 1);
  std::vector<uint8_t> nextMatch(count + 1, 0), nextAnyLater(count + 1, 0);
  for (size_t i = n + 1; i-- > 0;) {
    const bool atEnd = i == n;
    match[count] = atEnd;
    anyLater[count] = match[count] || nextAnyLater[count];
    for (size_t e = count; e-- > 0;) {
      const Element& el = elements[e];
      bool m = false;
      switch (el.kind) {
        case ElementKind::Literal:
          m = !atEnd && t[i] == el.character && nextMatch[e + 1];
          break;
        case ElementKind::AtMostOne:
          m = match[e + 1] || (!atEnd && nextMatch[e + 1]);
          break;
        case ElementKind::AnyRun:
          // Only a final star may match at the very end of the text.
          m = atEnd ? el.lastInPattern : anyLater[e + 1];
          break;
      }
      match[e] = m;
      anyLater[e] = m || nextAnyLater[e];
    }
    match.swap(nextMatch);
    anyLater.swap(nextAnyLater);
  }
  return nextMatch[0] != 0;
}

bool CmRegularExpression::storeToArchive(FBinaryArchive& archive) const {
  FStream* stream = archive.getStream();
  if (!stream) return false;
  return stream->writeString(pattern.text()) && stream->writeBool(caseSensitive);
}

bool CmRegularExpression::loadFromArchive(FBinaryArchive& archive) {
  FStream* stream = archive.getStream();
  if (!stream) return false;
  CmStr text;
  if (!readCountedText(*stream, text)) return false;
  bool flag = true;
  if (!stream->readBool(flag)) return false;
  pattern = text;
  caseSensitive = flag;
  return true;
}
