// UIAttributes: the attribute list and the skin value syntaxes.
#include "framework/ui/skin/UIAttributes.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "framework/persistence/FXmlAttributeList.h"
#include "framework/ui/graphics/ITranslator.h"
#include "framework/ui/graphics/UColor.h"
#include "framework/ui/graphics/UPoint.h"
#include "framework/ui/graphics/UScheme.h"

namespace {

// Stores a skin element's attributes as owned name and value pairs and converts the values between
// text and typed form. Readers look the text up with find and pass it to a parser that also works
// on bare texts; writers format a text and hand it to set, which replaces or appends. Parsers
// collect numbers in locals and assign the output only on success, so that a caller's default
// survives a bad value. Word lists are matched and written through tables whose order decides both
// the written order and which choice wins.
class UIAttribute : public CmObject {
  CM_DECLARE_CLASS_NAME(UIAttribute, CmObject)

 public:
  UIAttribute(const char* name, const char* value) : name(name), value(value) {}
  UIAttribute(const UIAttribute& other) = default;

  CmCharString name;
  CmCharString value;
};

// The unchecked cast holds because only UIAttribute objects are ever appended. find depends on a
// null result for index -1, which indexOf gives for an unknown name.
UIAttribute* entryAt(const CmArray& entries, int32_t index) { return static_cast<UIAttribute*>(entries.at(index)); }

// One "%d" conversion at `p`: blanks, a sign, at least one digit. Advances `p` past the number.
bool scanInt(const char*& p, int32_t& out) {
  while (*p != 0 && std::isspace(static_cast<unsigned char>(*p))) ++p;
  // Looks past the sign without moving `p`, so that strtoll still sees it. A text without a digit
  // is refused here, since strtoll would answer 0 for it.
  const char* digits = p;
  if (*digits == '+' || *digits == '-') ++digits;
  if (!std::isdigit(static_cast<unsigned char>(*digits))) return false;
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(p, &end, 10);
  // strtoll clamps to 64 bits and this to 32, so "9999999999" gives 2147483647.
  out = UIAttributes::saturate(value);
  p = end;
  return true;
}

// "%d,%d,...": `count` numbers separated by single commas.
bool scanInts(const char* text, int32_t* out, int32_t count) {
  // Blanks may stand before a number but not before a comma: "1, 2" reads, "1 ,2" fails. Text
  // after the last number is ignored. A failure can leave `out` partly filled, which is why
  // callers pass a local array.
  const char* p = text;
  for (int32_t i = 0; i < count; ++i) {
    if (i > 0) {
      if (*p != ',') return false;
      ++p;
    }
    if (!scanInt(p, out[i])) return false;
  }
  return true;
}

}  // namespace

const UIWord UIAttributes::kJustificationWords[4] = {
    {"left", kJustLeft}, {"right", kJustRight}, {"top", kJustTop}, {"bottom", kJustBottom}};
const UIWord UIAttributes::kAttachmentWords[4] = {
    {"left", kAttachLeft}, {"top", kAttachTop}, {"right", kAttachRight}, {"bottom", kAttachBottom}};

// Takes 64 bits so that callers can add or subtract two 32-bit values first and clamp the exact
// result.
int32_t UIAttributes::saturate(int64_t value) {
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

int32_t UIGeometry::right() const { return UIAttributes::saturate(int64_t{left} + width); }
int32_t UIGeometry::bottom() const { return UIAttributes::saturate(int64_t{top} + height); }

// --- The list ---------------------------------------------------------------------------------------

UIAttributes::UIAttributes() { entries.setOwnership(kCmOwned); }

// Goes through set, so a repeated name keeps its first place and takes the last value. Null names
// and values become empty texts.
UIAttributes::UIAttributes(const FXmlAttributeList& list) : UIAttributes() {
  for (int32_t i = 0; i < list.count(); ++i) {
    const char* name = list.getName(i);
    const char* value = list.getValue(i);
    set(name != nullptr ? name : "", value != nullptr ? value : "");
  }
}

// Delegates to the default constructor first, because the array must own its entries before the
// assignment appends to it.
UIAttributes::UIAttributes(const UIAttributes& other) : UIAttributes() { *this = other; }

UIAttributes& UIAttributes::operator=(const UIAttributes& other) {
  // Without this test, clear would destroy the entries about to be copied.
  if (this == &other) return *this;
  clear();
  for (int32_t i = 0; i < other.count(); ++i) {
    auto* copy = new (std::nothrow) UIAttribute(*entryAt(other.entries, i));
    // A refused entry is not held by the array, so the reference from `new` is given back here.
    // When memory runs out the pair is left out and copying goes on.
    if (copy != nullptr && !entries.append(copy)) copy->release();
  }
  return *this;
}

UIAttributes::~UIAttributes() = default;

const char* UIAttributes::nameAt(int32_t index) const {
  UIAttribute* entry = entryAt(entries, index);
  return entry != nullptr ? entry->name.text() : nullptr;
}

const char* UIAttributes::valueAt(int32_t index) const {
  UIAttribute* entry = entryAt(entries, index);
  return entry != nullptr ? entry->value.text() : nullptr;
}

int32_t UIAttributes::indexOf(const char* name) const {
  if (name == nullptr) return -1;
  for (int32_t i = 0; i < entries.count(); ++i)
    if (entryAt(entries, i)->name.compare(name, kCmCompareDefault) == 0) return i;
  return -1;
}

// The pointer leads into the stored entry, so it must not be kept across a set of that name or a
// clear.
const char* UIAttributes::find(const char* name) const { return valueAt(indexOf(name)); }

void UIAttributes::set(const char* name, const char* value) {
  if (name == nullptr) return;
  if (value == nullptr) value = "";
  const int32_t index = indexOf(name);
  // Replacing in place keeps the attribute's position, and so the document order.
  if (index >= 0) {
    entryAt(entries, index)->value.assign(value);
    return;
  }
  auto* entry = new (std::nothrow) UIAttribute(name, value);
  if (entry != nullptr && !entries.append(entry)) entry->release();
}

void UIAttributes::clear() { entries.removeAll(); }

// --- Bare texts -------------------------------------------------------------------------------------

bool UIAttributes::containsWord(const char* text, const char* word) {
  // An empty word is refused because strstr finds it at the start of any text.
  if (text == nullptr || word == nullptr || word[0] == 0) return false;
  const char* at = std::strstr(text, word);
  if (at == nullptr) return false;
  const char* after = at + std::strlen(word);
  // The test for the start of the text comes first, so at[-1] is never read before the buffer.
  // Digits and signs count as separators: "left" is found in "left2" but not in "leftmost".
  return (at == text || !isLetter(at[-1])) && !isLetter(*after);
}

int32_t UIAttributes::wordsIn(const char* text, UIWordTable table) {
  int32_t bits = 0;
  for (const UIWord& entry : table)
    if (entry.value != 0 && containsWord(text, entry.word)) bits |= entry.value;
  return bits;
}

int32_t UIAttributes::choiceIn(const char* text, UIWordTable table) {
  // Table order decides, not text order: if the text holds two of the words, the one listed first
  // in the table wins. A result of 0 may also be a real choice whose value is 0.
  for (const UIWord& entry : table)
    if (containsWord(text, entry.word)) return entry.value;
  return 0;
}

void UIAttributes::formatWords(int32_t bits, UIWordTable table, CmStr& out) {
  out.assign("");
  for (const UIWord& entry : table) {
    // An entry of several bits needs all of them set. Bits that no entry covers are dropped from
    // the text. With the attachment words, 768 is 256 + 512 and gives "left|top".
    if (entry.value == 0 || (bits & entry.value) != entry.value) continue;
    if (!out.isEmpty()) out.append("|");
    out.append(entry.word);
  }
}

void UIAttributes::formatChoice(int32_t value, UIWordTable table, CmStr& out) {
  out.assign("");
  for (const UIWord& entry : table) {
    if (entry.value == value) {
      out.assign(entry.word);
      return;
    }
  }
}

bool UIAttributes::parseInt(const char* text, int32_t& out) {
  if (text == nullptr) return false;
  const char* p = text;
  return scanInt(p, out);
}

bool UIAttributes::parseSize(const char* text, UIGeometry& out) {
  if (text == nullptr) return false;
  std::string expanded;
  // Replaces "*" in the text before parsing, so "0,0,*,20" is scanned as "0,0,2147483647,20" and
  // needs no special case in the number scanner.
  for (const char* p = text; *p != 0; ++p) {
    if (*p == '*')
      expanded += "2147483647";
    else
      expanded += *p;
  }
  int32_t numbers[4] = {};
  if (!scanInts(expanded.c_str(), numbers, 4)) return false;
  out = UIGeometry{numbers[0], numbers[1], numbers[2], numbers[3]};
  return true;
}

// Tries the sources in a fixed order: a number or named colour, then the scheme's indexed colours,
// then its skin colours. A seven-character text starting with "#" is settled by UColor::parse
// alone; "#FFF" goes on to the scheme lookups.
bool UIAttributes::parseColor(const char* text, UColor& out) {
  if (text == nullptr || text[0] == 0) return false;
  if (text[0] == '#') {
    // Only the seven-character form is a number; anything else is tried as a name below.
    if (std::strlen(text) == 7) return UColor::parse(text, out);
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

bool UIAttributes::propertyValue(const char* text, bool defaultValue) {
  if (text == nullptr) return defaultValue;
  // Any "1" in the text is enough, so "10" is true as well. An empty text is false; the default
  // stands in for null only.
  if (std::strchr(text, '1') != nullptr) return true;
  CmStr lower(text);
  lower.makeLower();
  return std::strstr(lower.text(), "yes") != nullptr || std::strstr(lower.text(), "true") != nullptr;
}

// --- Readers ------------------------------------------------------------------------------------------

bool UIAttributes::getText(const char* name, CmStr& out) const {
  const char* value = find(name);
  out.assign(value != nullptr ? value : "");
  return value != nullptr;
}

bool UIAttributes::getTranslatedText(const char* name, CmStr& out) const {
  const bool present = getText(name, out);
  if (present && !out.isEmpty()) {
    const char* translated = ITranslator::get().translate(out.text());
    // The pointer comparison avoids assigning the string's own buffer to itself when translate
    // returns its argument.
    if (translated != nullptr && translated != out.text()) out.assign(translated);
  }
  return present;
}

bool UIAttributes::getPath(const char* name, CmStr& out) const {
  const bool present = getText(name, out);
  out.replaceChar('\\', '/');
  return present;
}

bool UIAttributes::getInt(const char* name, int32_t& out) const { return parseInt(find(name), out); }

bool UIAttributes::getIntOrHex(const char* name, int32_t& out) const {
  const char* value = find(name);
  if (value == nullptr) return false;
  if (value[0] != '#') return parseInt(value, out);
  const char* digits = value + 1;
  // Demands a hexadecimal digit right after "#", since strtoull would also accept blanks or a sign
  // there and would give 0 for no digits.
  if (!std::isxdigit(static_cast<unsigned char>(*digits))) return false;
  // "%x" keeps the low 32 bits of a longer number.
  out = static_cast<int32_t>(static_cast<uint32_t>(std::strtoull(digits, nullptr, 16)));
  return true;
}

bool UIAttributes::getPoint(const char* name, UPointCoords& out) const {
  const char* value = find(name);
  int32_t numbers[2] = {};
  if (value == nullptr || !scanInts(value, numbers, 2)) return false;
  out.set(numbers[0], numbers[1]);
  return true;
}

bool UIAttributes::getSize(const char* name, UIGeometry& out) const { return parseSize(find(name), out); }

// getSize leaves the right and bottom edges in the width and height fields, and the subtraction
// turns them into extents: "10,20,110,70" becomes 10, 20, 100, 50. A right edge left of the left
// edge gives a negative width.
bool UIAttributes::getRect(const char* name, UIGeometry& out) const {
  UIGeometry corners;
  if (!getSize(name, corners)) return false;
  out = UIGeometry{corners.left, corners.top, saturate(int64_t{corners.width} - corners.left),
                   saturate(int64_t{corners.height} - corners.top)};
  return true;
}

bool UIAttributes::getViewGeometry(UIGeometry& out, CmStr& deferred) const {
  deferred.assign("");
  // An unreadable "size" still lets a readable "rect" win, with `deferred` left empty. When the
  // text is deferred, `out` is untouched although the answer is true, so callers must look at
  // `deferred` first.
  if (getSize("size", out) || getRect("rect", out)) return true;
  const char* size = find("size");
  if (size == nullptr) return false;
  deferred.assign(size);
  return true;
}

bool UIAttributes::getColor(const char* name, UColor& out) const { return parseColor(find(name), out); }

bool UIAttributes::getWords(const char* name, UIWordTable table, int32_t& out) const {
  const char* value = find(name);
  if (value == nullptr) return false;
  out = wordsIn(value, table);
  return true;
}

bool UIAttributes::getChoice(const char* name, UIWordTable table, int32_t& out) const {
  const char* value = find(name);
  if (value == nullptr) return false;
  out = choiceIn(value, table);
  return true;
}

bool UIAttributes::getJustification(const char* name, int32_t& out) const {
  const char* value = find(name);
  if (value == nullptr) return false;
  // "center" has no entry in the word table and must be the whole text; "center|left" falls
  // through to the words and gives left.
  if (std::strcmp(value, "center") == 0) {
    out = kJustCenter;
    return true;
  }
  const int32_t bits = wordsIn(value, kJustificationWords);
  if (bits == 0) return false;
  out = bits;
  return true;
}

bool UIAttributes::getAttachment(const char* name, int32_t& out) const {
  const char* value = find(name);
  if (value == nullptr) {
    out = 0;
    return false;
  }
  // "all" counts only as the whole text. "left|right" gives 256 + 1024 = 1280, and a present text
  // without known words gives 0 and true.
  out = std::strcmp(value, "all") == 0 ? kAttachAll : wordsIn(value, kAttachmentWords);
  return true;
}

bool UIAttributes::getFocus(const char* name, bool& takesFocus) const {
  const char* value = find(name);
  // This is a plain substring test, not a word match, so "none" refuses the focus too. An empty
  // value accepts it.
  takesFocus = value == nullptr || std::strstr(value, "no") == nullptr;
  return value != nullptr;
}

// --- Writers ------------------------------------------------------------------------------------------

void UIAttributes::setUntranslatedText(const char* name, const char* text) {
  // Null and empty texts skip the lookup; a text the translator has no key for is written as it
  // stands.
  const char* key = text != nullptr && text[0] != 0 ? ITranslator::get().untranslate(text) : nullptr;
  setText(name, key != nullptr ? key : text);
}

void UIAttributes::setInt(const char* name, int32_t value) {
  CmStr text;
  text.printf("%d", value);
  set(name, text.text());
}

void UIAttributes::setHex(const char* name, int32_t value) {
  CmStr text;
  // Negative values are written as their 32-bit pattern: -1 becomes "#FFFFFFFF", which getIntOrHex
  // reads back as -1.
  text.printf("#%X", static_cast<uint32_t>(value));
  set(name, text.text());
}

void UIAttributes::setPoint(const char* name, const UPointCoords& point) {
  CmStr text;
  text.printf("%d,%d", point.x, point.y);
  set(name, text.text());
}

void UIAttributes::setSize(const char* name, const UIGeometry& size) {
  CmStr text;
  // An unlimited extent is written as 2147483647, not as "*"; both read back to the same number.
  text.printf("%d,%d,%d,%d", size.left, size.top, size.width, size.height);
  set(name, text.text());
}

void UIAttributes::setRect(const char* name, const UIGeometry& size) {
  CmStr text;
  // The inverse of getRect: 10, 20, 100, 50 is written as "10,20,110,70".
  text.printf("%d,%d,%d,%d", size.left, size.top, size.right(), size.bottom());
  set(name, text.text());
}

void UIAttributes::setViewSize(const char* name, const UIGeometry& size) {
  // getSize fails on the empty text, so reading it back leaves the caller's geometry unchanged.
  if (size.isZero())
    set(name, "");
  else
    setSize(name, size);
}

void UIAttributes::setColor(const char* name, const UColor& color) {
  CmStr text;
  UColor::format(color, text);
  set(name, text.text());
}

void UIAttributes::setWords(const char* name, UIWordTable table, int32_t bits) {
  CmStr text;
  formatWords(bits, table, text);
  set(name, text.text());
}

void UIAttributes::setChoice(const char* name, UIWordTable table, int32_t value) {
  CmStr text;
  formatChoice(value, table, text);
  set(name, text.text());
}

void UIAttributes::setJustification(const char* name, int32_t value, int32_t elementDefault) {
  // The default is tested before the centre, so an element centred by default writes an empty text
  // for 0. With left (1) as default, 1 gives an empty text, 0 gives "center" and 17 gives
  // "left|top".
  if (value == elementDefault) {
    set(name, "");
  } else if (value == kJustCenter) {
    set(name, "center");
  } else {
    setWords(name, kJustificationWords, value);
  }
}

void UIAttributes::setAttachment(const char* name, int32_t bits) {
  if (bits == kAttachAll)
    set(name, "all");
  else
    setWords(name, kAttachmentWords, bits);
}

void UIAttributes::setFocus(const char* name, bool takesFocus) {
  // An absent attribute already reads as taking the focus, so only the refusal needs a text.
  if (!takesFocus) set(name, "no");
}
