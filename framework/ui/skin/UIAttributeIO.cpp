// UIAttributeIO: attribute values of skin elements in both directions.
#include "framework/ui/skin/UIAttributeIO.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "framework/core/CmStr.h"
#include "framework/persistence/FXmlAttributeList.h"
#include "framework/ui/graphics/ITranslator.h"
#include "framework/ui/graphics/UScheme.h"

namespace {
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

std::string formatted(const char* format, int32_t a) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, format, a);
  return buffer;
}

std::string fourNumbers(int32_t a, int32_t b, int32_t c, int32_t d) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%d,%d,%d,%d", a, b, c, d);
  return buffer;
}

// Every "*" becomes the largest 32-bit integer: unlimited.
std::string unlimitedStars(const char* text) {
  std::string out;
  for (const char* p = text; *p != 0; ++p) {
    if (*p == '*') {
      out += "2147483647";
    } else {
      out += *p;
    }
  }
  return out;
}

bool fourInts(const char* text, int32_t out[4]) {
  const std::string expanded = unlimitedStars(text);
  int a = 0, b = 0, c = 0, d = 0;
  if (std::sscanf(expanded.c_str(), "%d,%d,%d,%d", &a, &b, &c, &d) != 4) return false;
  out[0] = a;
  out[1] = b;
  out[2] = c;
  out[3] = d;
  return true;
}

constexpr UISkinWord kJustWords[] = {{"left", 1}, {"right", 2}, {"top", 16}, {"bottom", 32}};
constexpr UISkinWord kAttachWords[] = {{"left", 256}, {"top", 512}, {"right", 1024}, {"bottom", 2048}};
}  // namespace

bool UIAttributeIO::has(const char* name) const { return raw(name) != nullptr; }

const char* UIAttributeIO::raw(const char* name) const { return in != nullptr ? in->find(name) : nullptr; }

void UIAttributeIO::put(const char* name, const char* value) {
  if (out != nullptr) out->add(name, value != nullptr ? value : "");
}

void UIAttributeIO::text(const char* name, std::string& value) {
  if (in == nullptr) {
    put(name, value.c_str());
  } else if (const char* t = raw(name)) {
    value = t;
  }
}

void UIAttributeIO::translated(const char* name, std::string& value, bool untranslate) {
  if (in == nullptr) {
    const char* key = untranslate ? ITranslator::get().findKey(value.c_str()) : nullptr;
    put(name, key != nullptr ? key : value.c_str());
  } else if (const char* t = raw(name)) {
    const char* translation = ITranslator::get().translate(t);
    value = translation != nullptr ? translation : t;
  }
}

void UIAttributeIO::path(const char* name, std::string& value) {
  if (in == nullptr) {
    put(name, value.c_str());
  } else if (const char* t = raw(name)) {
    // Stored skins use either separator; the file layer takes "/".
    value = t;
    for (char& c : value)
      if (c == '\\') c = '/';
  }
}

void UIAttributeIO::integer(const char* name, int32_t& value) {
  if (in == nullptr) {
    put(name, formatted("%d", value).c_str());
  } else if (const char* t = raw(name)) {
    parseInteger(t, value);
  }
}

void UIAttributeIO::intOrHex(const char* name, int32_t& value, bool writeHex) {
  if (in == nullptr) {
    put(name, formatted(writeHex ? "#%X" : "%d", value).c_str());
  } else if (const char* t = raw(name)) {
    parseIntOrHex(t, value);
  }
}

void UIAttributeIO::point(const char* name, UPointCoords& value) {
  if (in == nullptr) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%d,%d", value.x, value.y);
    put(name, buffer);
  } else if (const char* t = raw(name)) {
    parsePoint(t, value);
  }
}

void UIAttributeIO::size(const char* name, URectCoords& value) {
  if (in == nullptr) {
    put(name, fourNumbers(value.left, value.top, value.width(), value.height()).c_str());
  } else if (const char* t = raw(name)) {
    parseSize(t, value);
  }
}

void UIAttributeIO::rect(const char* name, URectCoords& value) {
  if (in == nullptr) {
    put(name, fourNumbers(value.left, value.top, value.right, value.bottom).c_str());
  } else if (const char* t = raw(name)) {
    parseRect(t, value);
  }
}

void UIAttributeIO::color(const char* name, UColor& value) {
  if (in == nullptr) {
    std::string written;
    formatColor(value, written);
    put(name, written.c_str());
  } else if (const char* t = raw(name)) {
    parseColor(t, value);
  }
}

void UIAttributeIO::optionalColor(const char* name, std::optional<UColor>& value) {
  if (in == nullptr) {
    if (value) color(name, *value);
  } else if (const char* t = raw(name)) {
    UColor read;
    if (parseColor(t, read)) value = read;
  }
}

void UIAttributeIO::words(const char* name, int32_t& value, UISkinWords table) {
  if (in == nullptr) {
    put(name, formatWords(static_cast<uint32_t>(value), table).c_str());
  } else if (const char* t = raw(name)) {
    value = static_cast<int32_t>(parseWords(t, table));
  }
}

void UIAttributeIO::choice(const char* name, int32_t& value, UISkinWords table) {
  if (in == nullptr) {
    put(name, formatChoice(value, table));
  } else if (const char* t = raw(name)) {
    value = static_cast<int32_t>(parseChoice(t, table));
  }
}

void UIAttributeIO::choiceWords(const char* name, int32_t& value, UISkinWords choices, UISkinWords table) {
  if (in == nullptr) {
    put(name, formatChoiceWords(static_cast<uint32_t>(value), choices, table).c_str());
  } else if (const char* t = raw(name)) {
    value = static_cast<int32_t>(parseChoice(t, choices) | parseWords(t, table));
  }
}

void UIAttributeIO::justification(const char* name, int32_t& value, int32_t defaultValue) {
  if (in == nullptr) {
    if (value == defaultValue) {
      put(name, "");
    } else if (value == 0) {
      put(name, "center");
    } else {
      put(name, formatWords(value, kJustWords).c_str());
    }
    return;
  }
  const char* t = raw(name);
  if (t == nullptr) return;
  if (std::strcmp(t, "center") == 0) {
    value = 0;
    return;
  }
  const int64_t bits = parseWords(t, kJustWords);
  value = bits != 0 ? static_cast<int32_t>(bits) : defaultValue;
}

void UIAttributeIO::attachment(const char* name, int32_t& value) {
  if (in == nullptr) {
    put(name, value == kAttachAll ? "all" : formatWords(value, kAttachWords).c_str());
  } else if (const char* t = raw(name)) {
    value = std::strcmp(t, "all") == 0 ? kAttachAll : static_cast<int32_t>(parseWords(t, kAttachWords));
  }
}

// --- Syntaxes ---------------------------------------------------------------------------------

bool UIAttributeIO::parseInteger(const char* text, int32_t& out) {
  int value = 0;
  if (text == nullptr || std::sscanf(text, "%d", &value) != 1) return false;
  out = value;
  return true;
}

bool UIAttributeIO::parseIntOrHex(const char* text, int32_t& out) {
  if (text == nullptr) return false;
  if (text[0] != '#') return parseInteger(text, out);
  unsigned value = 0;
  if (std::sscanf(text + 1, "%x", &value) != 1) return false;
  out = static_cast<int32_t>(value);
  return true;
}

bool UIAttributeIO::parsePoint(const char* text, UPointCoords& out) {
  int x = 0, y = 0;
  if (text == nullptr || std::sscanf(text, "%d,%d", &x, &y) != 2) return false;
  out.set(x, y);
  return true;
}

bool UIAttributeIO::parseSize(const char* text, URectCoords& out) {
  int32_t n[4];
  if (text == nullptr || !fourInts(text, n)) return false;
  // Right = left + width in 64 bits, saturated: "*" widths would overflow the 32-bit sum.
  auto saturated = [](int64_t v) {
    return static_cast<int32_t>(v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : v);
  };
  out.setCoords(n[0], n[1], saturated(int64_t{n[0]} + n[2]), saturated(int64_t{n[1]} + n[3]));
  return true;
}

bool UIAttributeIO::parseRect(const char* text, URectCoords& out) {
  int32_t n[4];
  if (text == nullptr || !fourInts(text, n)) return false;
  out.setCoords(n[0], n[1], n[2], n[3]);
  return true;
}

bool UIAttributeIO::parseColor(const char* text, UColor& out) {
  if (text == nullptr || text[0] == 0) return false;
  if (text[0] == '#' && std::strlen(text) != 7) {
    // Not the hexadecimal form: only a name could match.
  } else if (UColor::parse(text, out)) {
    return true;
  }
  UScheme* scheme = UScheme::getCurrent();
  if (scheme == nullptr) return false;
  const int32_t index = UScheme::findColorIndex(text);
  if (index >= 0) {
    out = scheme->getColor(index);
    return true;
  }
  return scheme->findSkinColor(text, out);
}

void UIAttributeIO::formatColor(const UColor& color, std::string& out) {
  CmStr text;
  UColor::format(color, text);
  out = text.text();
}

bool UIAttributeIO::containsWord(const char* text, const char* word) {
  if (text == nullptr || word == nullptr || word[0] == 0) return false;
  // Only the first occurrence counts.
  const char* at = std::strstr(text, word);
  if (at == nullptr) return false;
  const char after = at[std::strlen(word)];
  return (at == text || !isLetter(at[-1])) && !isLetter(after);
}

int64_t UIAttributeIO::parseWords(const char* text, UISkinWords table) {
  int64_t bits = 0;
  for (const UISkinWord& w : table)
    if (containsWord(text, w.word)) bits |= w.bits;
  return bits;
}

int64_t UIAttributeIO::parseChoice(const char* text, UISkinWords table) {
  for (const UISkinWord& w : table)
    if (containsWord(text, w.word)) return w.bits;
  return 0;
}

std::string UIAttributeIO::formatWords(int64_t bits, UISkinWords table) {
  std::string out;
  for (const UISkinWord& w : table) {
    if (w.bits == 0 || (bits & w.bits) != w.bits) continue;
    if (!out.empty()) out += "|";
    out += w.word;
  }
  return out;
}

const char* UIAttributeIO::formatChoice(int64_t value, UISkinWords table) {
  for (const UISkinWord& w : table)
    if (w.bits == value) return w.word;
  return "";
}

std::string UIAttributeIO::formatChoiceWords(int64_t value, UISkinWords choices, UISkinWords table) {
  // Choices may share bits with the words (the window styles do): the widest choice that the
  // value holds is its choice, and the bits it leaves are the words.
  const UISkinWord* best = nullptr;
  for (const UISkinWord& c : choices)
    if ((value & c.bits) == c.bits && (best == nullptr || c.bits > best->bits)) best = &c;
  std::string out = best != nullptr ? best->word : "";
  const std::string flags = formatWords(best != nullptr ? value & ~best->bits : value, table);
  if (!flags.empty()) out += "|" + flags;
  return out;
}
