// UIAttributeIO: one pass over a node's attributes that either reads them from an element's
// attribute list or writes them into one, so each node class names its attributes once, with
// their syntax and default, for both directions.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "framework/ui/graphics/UColor.h"
#include "framework/ui/graphics/UPoint.h"
#include "framework/ui/graphics/URect.h"

class FXmlAttributeList;

// One word of a word list or a choice and the bits (or value) it stands for.
struct UISkinWord {
  const char* word;
  int64_t bits;
};
using UISkinWords = std::span<const UISkinWord>;

class UIAttributeIO {
 public:
  explicit UIAttributeIO(const FXmlAttributeList& in) : in(&in) {}
  explicit UIAttributeIO(FXmlAttributeList& out) : out(&out) {}

  bool isReading() const { return in != nullptr; }
  // Reading: whether the attribute is present (possibly empty); writing: false.
  bool has(const char* name) const;
  // Reading: the present text, else null.
  const char* raw(const char* name) const;
  // Writing: appends the pair as it stands.
  void put(const char* name, const char* value);

  void text(const char* name, std::string& value);
  // Title-like texts: translated when read; with untranslate, written as their keys again.
  void translated(const char* name, std::string& value, bool untranslate);
  // Either separator reads; "\" is kept as "/".
  void path(const char* name, std::string& value);
  void integer(const char* name, int32_t& value);
  // "#" then hexadecimal, else decimal; written decimal, or "#%X" when asked.
  void intOrHex(const char* name, int32_t& value, bool writeHex = false);
  void point(const char* name, UPointCoords& value);
  // Left, top, width and height; "*" is unlimited. Kept as a rectangle.
  void size(const char* name, URectCoords& value);
  void rect(const char* name, URectCoords& value);
  // False (value untouched) when the text names no colour.
  void color(const char* name, UColor& value);
  void optionalColor(const char* name, std::optional<UColor>& value);
  void words(const char* name, int32_t& value, UISkinWords table);
  void choice(const char* name, int32_t& value, UISkinWords table);
  // A choice ORed with words in one value; absent leaves the default.
  void choiceWords(const char* name, int32_t& value, UISkinWords choices, UISkinWords table);
  void justification(const char* name, int32_t& value, int32_t defaultValue);
  void attachment(const char* name, int32_t& value);

  // --- The syntaxes on their own ---------------------------------------------------------------
  static bool parseInteger(const char* text, int32_t& out);
  static bool parseIntOrHex(const char* text, int32_t& out);
  static bool parsePoint(const char* text, UPointCoords& out);
  // Left, top, width, height as stored (a rectangle converted when asked).
  static bool parseSize(const char* text, URectCoords& out);
  static bool parseRect(const char* text, URectCoords& out);
  static bool parseColor(const char* text, UColor& out);
  static void formatColor(const UColor& color, std::string& out);
  // Whole-word occurrences: neither preceded nor followed by a letter.
  static bool containsWord(const char* text, const char* word);
  static int64_t parseWords(const char* text, UISkinWords table);
  static int64_t parseChoice(const char* text, UISkinWords table);
  static std::string formatWords(int64_t bits, UISkinWords table);
  static const char* formatChoice(int64_t value, UISkinWords table);
  static std::string formatChoiceWords(int64_t value, UISkinWords choices, UISkinWords table);

  static constexpr int32_t kAttachAll = 3840;

 private:
  const FXmlAttributeList* in = nullptr;
  FXmlAttributeList* out = nullptr;
};

// The layout words of "frame", "row", "col", "rowcol" and "rack".
extern const UISkinWord kUIRowStyleWords[];
extern const size_t kUIRowStyleWordCount;
