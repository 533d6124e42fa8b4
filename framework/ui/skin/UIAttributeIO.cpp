// UIAttributeIO: attribute values of skin elements in both directions.
#include "framework/ui/skin/UIAttributeIO.h"

#include "framework/core/CmStr.h"

namespace {
// Carries values between a node's variables and an attribute list, one call per attribute, in the
// direction the constructor fixed: with `out` set the call writes, otherwise it reads from `in`.
// When reading, an absent attribute leaves the variable as it was, so a node sets its defaults
// before the pass. The static format functions build the same texts without a list.
void toString(const CmStr& text, std::string& out) { out = text.text() != nullptr ? text.text() : ""; }

UIGeometry geometryOf(const URectCoords& r) { return UIGeometry{r.left, r.top, r.width(), r.height()}; }

// Uses the saturating edges of the geometry, so an unlimited width gives a right edge of
// 2147483647 instead of wrapping to a negative one.
void setFromGeometry(URectCoords& r, const UIGeometry& g) { r.setCoords(g.left, g.top, g.right(), g.bottom()); }
}  // namespace

// Words are written in table order, and a search looks only at a word's first occurrence. "clip"
// must therefore stay before "clipfirst": in "clip|clipfirst" both are found, while in the reverse
// order "clip" would be missed.
const UIWord kUIRowStyleWords[8] = {{"horizontal", 1}, {"vertical", 2},  {"noautosize", 8}, {"wordwrap", 16},
                                    {"clip", 32},      {"clipfirst", 64}, {"equalsize", 256}, {"table", 1024}};

void UIAttributeIO::text(const char* name, std::string& value) {
  if (out != nullptr) {
    out->setText(name, value.c_str());
    return;
  }
  // Read into a local because getText empties its output when the attribute is absent, which would
  // wipe the default in `value`.
  CmStr read;
  if (in->getText(name, read)) toString(read, value);
}

void UIAttributeIO::translated(const char* name, std::string& value, bool untranslate) {
  if (out != nullptr) {
    if (untranslate) {
      out->setUntranslatedText(name, value.c_str());
    } else {
      out->setText(name, value.c_str());
    }
    return;
  }
  CmStr read;
  if (in->getTranslatedText(name, read)) toString(read, value);
}

void UIAttributeIO::path(const char* name, std::string& value) {
  if (out != nullptr) {
    out->setText(name, value.c_str());
    return;
  }
  CmStr read;
  if (in->getPath(name, read)) toString(read, value);
}

void UIAttributeIO::integer(const char* name, int32_t& value) {
  if (out != nullptr) {
    out->setInt(name, value);
  } else {
    in->getInt(name, value);
  }
}

void UIAttributeIO::intOrHex(const char* name, int32_t& value, bool writeHex) {
  if (out == nullptr) {
    in->getIntOrHex(name, value);
  } else if (writeHex) {
    out->setHex(name, value);
  } else {
    out->setInt(name, value);
  }
}

void UIAttributeIO::point(const char* name, UPointCoords& value) {
  if (out != nullptr) {
    out->setPoint(name, value);
  } else {
    in->getPoint(name, value);
  }
}

void UIAttributeIO::size(const char* name, URectCoords& value) {
  if (out != nullptr) {
    out->setSize(name, geometryOf(value));
    return;
  }
  UIGeometry read;
  if (in->getSize(name, read)) setFromGeometry(value, read);
}

// Differs from size only in the text: "10,20,110,70" is read as width 100 and height 50 and
// becomes the same corners again.
void UIAttributeIO::rect(const char* name, URectCoords& value) {
  if (out != nullptr) {
    out->setRect(name, geometryOf(value));
    return;
  }
  UIGeometry read;
  if (in->getRect(name, read)) setFromGeometry(value, read);
}

void UIAttributeIO::color(const char* name, UColor& value) {
  if (out != nullptr) {
    out->setColor(name, value);
  } else {
    in->getColor(name, value);
  }
}

void UIAttributeIO::optionalColor(const char* name, std::optional<UColor>& value) {
  if (out != nullptr) {
    // An empty optional writes nothing, so it reads back as empty.
    if (value) out->setColor(name, *value);
    return;
  }
  UColor read;
  if (in->getColor(name, read)) value = read;
}

void UIAttributeIO::words(const char* name, int32_t& value, UIWordTable table) {
  if (out != nullptr) {
    out->setWords(name, table, value);
  } else {
    in->getWords(name, table, value);
  }
}

void UIAttributeIO::choice(const char* name, int32_t& value, UIWordTable table) {
  if (out != nullptr) {
    out->setChoice(name, table, value);
  } else {
    in->getChoice(name, table, value);
  }
}

void UIAttributeIO::choiceWords(const char* name, int32_t& value, UIWordTable choices, UIWordTable table) {
  if (out != nullptr) {
    out->setText(name, formatChoiceWords(value, choices, table).c_str());
  } else if (const char* t = raw(name)) {
    // Both tables search the same text, so the order of choice and words in it does not matter.
    value = UIAttributes::choiceIn(t, choices) | UIAttributes::wordsIn(t, table);
  }
}

void UIAttributeIO::justification(const char* name, int32_t& value, int32_t defaultValue) {
  if (out != nullptr) {
    // The default is written as an empty text, which the reading branch turns back into
    // `defaultValue`; an absent attribute leaves `value` alone.
    out->setJustification(name, value, defaultValue);
  } else if (in->has(name)) {
    // A text without a known word keeps the element's default.
    value = defaultValue;
    in->getJustification(name, value);
  }
}

void UIAttributeIO::attachment(const char* name, int32_t& value) {
  if (out != nullptr) {
    // The presence test below matters because getAttachment sets its output to 0 for an absent
    // attribute.
    out->setAttachment(name, value);
  } else if (in->has(name)) {
    in->getAttachment(name, value);
  }
}

std::string UIAttributeIO::formatWords(int32_t bits, UIWordTable table) {
  CmStr text;
  UIAttributes::formatWords(bits, table, text);
  std::string out;
  toString(text, out);
  return out;
}

std::string UIAttributeIO::formatChoice(int32_t value, UIWordTable table) {
  CmStr text;
  UIAttributes::formatChoice(value, table, text);
  std::string out;
  toString(text, out);
  return out;
}

std::string UIAttributeIO::formatChoiceWords(int32_t value, UIWordTable choices, UIWordTable table) {
  // Choices may share bits with the words (the window styles do): the widest choice that the
  // value holds is its choice, and the bits it leaves are the words.
  const UIWord* best = nullptr;
  // A choice of 0 fits every value but loses to any larger match. With choices 1 and 3 and a word
  // for 4, the value 7 picks 3 and leaves 4 for the words.
  for (const UIWord& c : choices)
    if ((value & c.value) == c.value && (best == nullptr || c.value > best->value)) best = &c;
  std::string out = best != nullptr ? best->word : "";
  const std::string flags = formatWords(best != nullptr ? value & ~best->value : value, table);
  // Without a choice word the text starts with "|", which still reads back, since any non-letter
  // separates words.
  if (!flags.empty()) out += "|" + flags;
  return out;
}
