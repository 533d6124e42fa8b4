// UIAttributeIO: one pass over a node's attributes that either reads them from an element's
// attribute list or writes them into one, so each node class names its attributes once, with
// their syntax and default, for both directions. The syntaxes are UIAttributes'.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "framework/ui/graphics/UColor.h"
#include "framework/ui/graphics/UPoint.h"
#include "framework/ui/graphics/URect.h"
#include "framework/ui/skin/UIAttributes.h"

class UIAttributeIO {
 public:
  explicit UIAttributeIO(const UIAttributes& in) : in(&in) {}
  explicit UIAttributeIO(UIAttributes& out) : out(&out) {}

  bool isReading() const { return in != nullptr; }
  // Reading: whether the attribute is present (possibly empty); writing: false.
  bool has(const char* name) const { return raw(name) != nullptr; }
  // Reading: the present text, else null.
  const char* raw(const char* name) const { return in != nullptr ? in->find(name) : nullptr; }
  // Writing: sets the pair as it stands.
  void put(const char* name, const char* value) {
    if (out != nullptr) out->setText(name, value);
  }
  const UIAttributes* input() const { return in; }

  void text(const char* name, std::string& value);
  // Title-like texts: translated when read; with untranslate, written as their keys again.
  void translated(const char* name, std::string& value, bool untranslate);
  void path(const char* name, std::string& value);
  void integer(const char* name, int32_t& value);
  // "#" then hexadecimal, else decimal; written decimal, or "#%X" when asked.
  void intOrHex(const char* name, int32_t& value, bool writeHex = false);
  void point(const char* name, UPointCoords& value);
  // Left, top, width and height ("*" unlimited), kept as a rectangle.
  void size(const char* name, URectCoords& value);
  void rect(const char* name, URectCoords& value);
  void color(const char* name, UColor& value);
  void optionalColor(const char* name, std::optional<UColor>& value);
  void words(const char* name, int32_t& value, UIWordTable table);
  void choice(const char* name, int32_t& value, UIWordTable table);
  // A choice ORed with words in one value; written as the choice's word, "|" and the words.
  void choiceWords(const char* name, int32_t& value, UIWordTable choices, UIWordTable table);
  void justification(const char* name, int32_t& value, int32_t defaultValue);
  void attachment(const char* name, int32_t& value);

  static std::string formatWords(int32_t bits, UIWordTable table);
  static std::string formatChoice(int32_t value, UIWordTable table);
  static std::string formatChoiceWords(int32_t value, UIWordTable choices, UIWordTable table);

 private:
  const UIAttributes* in = nullptr;
  UIAttributes* out = nullptr;
};

// The layout words of "frame", "row", "col", "rowcol" and "rack".
extern const UIWord kUIRowStyleWords[8];
