// The tokenizer's steps: markup, names, character data, attribute values and entities.
#include "support/FxmlParser.h"

#include <cstring>

namespace {
bool isWhitespace(int32_t c) { return c == ' ' || c == 9 || c == 10 || c == 13; }
bool isAlnum(int32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
// Characters are held as signed values, so bytes from 0x80 up are negative and the c < 0 test lets
// UTF-8 letters into names.
bool isNameStart(int32_t c) { return isAlnum(c) || c == '_' || c == ':' || c < 0; }
bool isNameChar(int32_t c) { return isNameStart(c) || c == '-' || c == '.'; }

struct Entity {
  const char* name;
  char replacement;
};
constexpr Entity kEntities[] = {
    {"excl", '!'},   {"quot", '"'},   {"num", '#'},    {"dollar", '$'}, {"percnt", '%'}, {"amp", '&'},
    {"apos", '\''},  {"lpar", '('},   {"rpar", ')'},   {"ast", '*'},    {"plus", '+'},   {"comma", ','},
    {"hyphen", '-'}, {"period", '.'}, {"sol", '/'},    {"colon", ':'},  {"semi", ';'},   {"lt", '<'},
    {"equals", '='}, {"gt", '>'},     {"quest", '?'},  {"commat", '@'}, {"lsqb", '['},   {"bsol", '\\'},
    {"rsqb", ']'},   {"circ", '^'},   {"horbar", '_'}, {"grave", '`'},  {"lcub", '{'},   {"verbar", '|'},
    {"rcub", '}'},   {"tilde", '~'},
};

// The -1 for anything that is not a hex digit ends the digit loop in decodeToken.
int32_t hexValue(int32_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

FxmlParser::FxmlParser(const char* text, int32_t length)
    : textStart(text), textEnd(text ? text + (length == 0 ? static_cast<int32_t>(std::strlen(text)) : length) : text),
      cursor(text) {
  moveTo(text);
}

// Keeps current in step with cursor; code that sets cursor directly must refresh current too. At
// the end of the text current is 0.
void FxmlParser::moveTo(const char* at) {
  cursor = at;
  current = cursor && cursor < textEnd ? static_cast<signed char>(*cursor) : 0;
}

// Stops at textEnd, so further calls there are harmless and keep giving 0.
int32_t FxmlParser::nextChar() {
  if (cursor < textEnd) ++cursor;
  current = cursor < textEnd ? static_cast<signed char>(*cursor) : 0;
  return current;
}

void FxmlParser::advance(int32_t n) {
  while (n-- > 0) nextChar();
}

bool FxmlParser::lookingAt(const char* sequence) const {
  const size_t n = std::strlen(sequence);
  // The length test comes first because the text need not be zero-terminated, and memcmp must not
  // read past its end.
  return cursor && static_cast<size_t>(textEnd - cursor) >= n && std::memcmp(cursor, sequence, n) == 0;
}

bool FxmlParser::fail(const char* text) {
  // The first message wins, so the innermost cause survives while outer levels fail in turn.
  if (!message) message = text;
  return false;
}

int32_t FxmlParser::skipWhitespace() {
  while (isWhitespace(current)) nextChar();
  return current;
}

// Copies a name with its terminator and returns the next free byte, letting the caller pack
// strings one after another: "info" fills five bytes and returns buffer + 5. Null means failure,
// with the message set.
char* FxmlParser::readName(char* buffer, char* end) {
  if (!isNameStart(current)) return fail("Name is not legal"), nullptr;
  char* p = buffer;
  while (isNameChar(current)) {
    // Leaves one byte for the terminator.
    if (p >= end - 1) return fail("Name too longDONT"), nullptr;
    *p++ = static_cast<char>(current);
    nextChar();
  }
  *p++ = 0;
  return p;
}

// Turns one plain character or one entity into exactly one output byte: "&lt;" gives '<' and
// "&#x41;" gives 4 * 16 + 1 = 65, 'A'. A reference must end in ';', so a bare '&' in the text
// fails.
bool FxmlParser::decodeToken(char*& out) {
  if (current != '&') {
    *out++ = static_cast<char>(current);
    nextChar();
    return true;
  }
  nextChar();
  // An entity name missing from the table comes out as a question mark and is not an error.
  int32_t value = '?';
  if (current == '#') {
    nextChar();
    value = 0;
    if (current == 'x') {
      nextChar();
      // The mask keeps a long run of digits from overflowing value.
      for (int32_t digit; (digit = hexValue(current)) >= 0; nextChar()) value = (value * 16 + digit) & 0xFFFF;
    } else {
      for (; current >= '0' && current <= '9'; nextChar()) value = (value * 10 + (current - '0')) & 0xFFFF;
    }
  } else {
    char name[64];
    int32_t length = 0;
    for (; isAlnum(current); nextChar())
      if (length < 63) name[length++] = static_cast<char>(current);
    name[length] = 0;
    for (const Entity& entity : kEntities)
      if (std::strcmp(entity.name, name) == 0) value = entity.replacement;
  }
  if (current != ';') return false;
  nextChar();
  *out++ = static_cast<char>(value & 0xFF);
  return true;
}

char* FxmlParser::readCharData(char* buffer, char* end) {
  char* p = buffer;
  while (current != '<' && current != 0) {
    if (lookingAt("]]>")) {
      // Nothing consumes the sequence, so standing on it must not loop.
      if (p == buffer) return fail("Bad token encountered"), nullptr;
      // Text before the sequence is delivered first; the next call then starts on it and fails.
      break;
    }
    // With a buffer of 4096 bytes a piece ends after 4093 characters, so a handler may get one
    // long text in several onText calls.
    if (end - p < 4) break;  // the rest comes as the next piece
    if (!decodeToken(p)) return fail("Bad token encountered"), nullptr;
  }
  *p++ = 0;
  return p;
}

char* FxmlParser::readAttributeValue(char* buffer, char* end) {
  if (current != '"' && current != '\'') return fail("Attribute value invalid"), nullptr;
  // The value ends at the same kind of quote that opened it, so the other kind may appear inside.
  const int32_t closing = current;
  nextChar();
  char* p = buffer;
  while (current != closing && current != '<' && current != 0) {
    // Unlike character data, a value cannot be handed over in pieces, so running out of room is an
    // error.
    if (end - p < 4) return fail("Attribute value too longDONT"), nullptr;
    if (!decodeToken(p)) return fail("Bad token encountered"), nullptr;
  }
  nextChar();
  *p++ = 0;
  return p;
}

bool FxmlParser::readDelimited(char* buffer, char* end, const char* closing, const char* notClosed,
                               const char* tooLong) {
  char* p = buffer;
  for (;;) {
    // A zero byte inside the text also makes current 0; only the cursor test tells it from the
    // real end.
    if (current == 0 && cursor >= textEnd) return fail(notClosed);
    if (lookingAt(closing)) {
      advance(static_cast<int32_t>(std::strlen(closing)));
      *p = 0;
      return true;
    }
    if (p >= end - 1) return fail(tooLong);
    *p++ = static_cast<char>(current);
    nextChar();
  }
}

// Wraps parseLevel so that its many exits all give the depth back. With 8-byte pointers a level's
// arrays take 4096 + 2 * 512 = 5120 bytes of stack, about 500 KB at the limit of 100 levels.
bool FxmlParser::parse(const char* expectedEnd) {
  if (depth >= kMaxDepth) return fail("Elements nested too deeply");
  ++depth;
  const bool result = parseLevel(expectedEnd);
  --depth;
  return result;
}

bool FxmlParser::parseLevel(const char* expectedEnd) {
  char buffer[kBufferSize];
  char* const end = buffer + kBufferSize;
  const char* names[kMaxAttributes];
  const char* values[kMaxAttributes];
  if (!textStart) return expectedEnd == nullptr;
  for (;;) {
    const char* mark = cursor;
    skipWhitespace();
    // Running out of text is success only at the top level; inside an element it means the end tag
    // is missing.
    if (current == 0) return expectedEnd == nullptr;
    if (current != '<') {
      moveTo(mark);  // leading whitespace belongs to the text
      if (!readCharData(buffer, end)) return expectedEnd == nullptr;
      if (!onText(buffer)) return false;
      continue;
    }
    nextChar();
    if (current == '!') {
      // The cursor already stands on '!', so the test leaves out '<'. Other declarations, such as
      // DOCTYPE or CDATA, are refused.
      if (!lookingAt("!--")) return fail("Non supported '<!' tag");
      advance(3);
      if (!readDelimited(buffer, end, "-->", "Non closed comment", "Too longDONT comment")) return false;
      onComment(buffer);
      continue;
    }
    if (current == '?') {
      nextChar();
      if (!readDelimited(buffer, end, "?>", "Non closed processing instruction ( '<? ... ?>')",
                         "Too longDONT processing instruction"))
        return false;
      onProcessingInstruction(buffer);
      continue;
    }
    if (current == '/') {
      nextChar();
      const char* saved = message;
      if (!readName(buffer, end)) {
        // Drops the message readName has just set, so that the end-tag message can take its place.
        message = saved;
        return fail("Non expected end tag");
      }
      // expectedEnd may point into the calling level's buffer; this level has its own, so reading
      // the end tag does not overwrite it.
      if (!expectedEnd || std::strcmp(buffer, expectedEnd) != 0) return fail("Non expected end tag");
      skipWhitespace();
      if (current != '>') return fail("syntax error at end tag");
      nextChar();
      return true;
    }
    // The tag name, attribute names and values are packed into one buffer, with position at the
    // next free byte. For <info name="a"> they start at offsets 0, 5 and 10, and position ends at
    // 12. One tag's strings must therefore fit in kBufferSize together.
    char* position = readName(buffer, end);
    if (!position) return false;
    int32_t count = 0;
    bool isEmpty = false;
    for (;;) {
      skipWhitespace();
      if (current == '>') {
        nextChar();
        break;
      }
      if (current == '/' && lookingAt("/>")) {
        advance(2);
        isEmpty = true;
        break;
      }
      // Checked before the arrays are written: 64 pairs fit, and a 65th fails.
      if (count == kMaxAttributes) return fail("Too many attribute/value pairs");
      names[count] = position;
      position = readName(position, end);
      if (!position) return false;
      skipWhitespace();
      if (current != '=') return fail("Attribute field not valid");
      nextChar();
      skipWhitespace();
      values[count] = position;
      position = readAttributeValue(position, end);
      if (!position) return false;
      ++count;
    }
    // For an element that is not empty, the handler is expected to call parse(name) and consume
    // the content. Otherwise this level goes on into the children and checks their parent's end
    // tag against its own expectedEnd. The strings are overwritten once the loop continues.
    if (!onStartElement(buffer, isEmpty, count, names, values)) return false;
  }
}
