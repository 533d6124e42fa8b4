// The stream-based XML reader: character buffer, tokenizer and the element loop.
#include "framework/persistence/FXmlParser.h"

#include <cstdio>
#include <cstring>

#include "framework/core/FStream.h"
#include "framework/persistence/FXmlEntityTable.h"

namespace {

// Reads XML from a stream and reports it through virtual callbacks. Bytes pass from the read
// buffer through an optional lookahead string to nextToken, and parse hands each token to the
// matching read or skip method. The stack of open elements is shared: readStartTag pushes,
// readEndTag pops, and nextToken consults it to decide where text ends, so it must be up to date
// before the next token is read. Helpers report failure by setting errorCode, which parse checks
// after each token.
bool isBlank(int c) { return c == ' ' || c == '\t'; }
bool isLineEnd(int c) { return c == '\r' || c == '\n'; }
bool isSpace(int c) { return isBlank(c) || isLineEnd(c); }
bool isLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The characters the CDATA and DOCTYPE openings take after "<![" and "<!D": the rest of the keyword
// and its bracket, never a byte of the content (an empty "<![CDATA[]]>" must still find its end).
constexpr int kOpeningTail = 6;

}  // namespace

// With `buffered` false the buffer is one byte, so the stream is never read further ahead than the
// lookahead requires. setMaxValueLength must run here because it allocates tagToken.
FXmlParser::FXmlParser(FStream* stream, bool buffered)
    : buffer(buffered ? kBufferSize : 1), token(kTokenSize) {
  setMaxValueLength(kMaxAttributeValueLength);
  setStream(stream);
}

void FXmlParser::setMaxValueLength(int32_t length) {
  maxValueLength = length > 0 ? length : 0;
  // Name, blanks around '=' and the two quotes; blanks beyond this much are not worth keeping.
  tagTokenLimit = maxValueLength + kMaxAttributeNameLength + 64;
  // Starts no larger than kTokenSize even when long values are allowed; growTagToken enlarges it
  // when a tag needs more.
  tagTokenSize = tagTokenLimit < kTokenSize ? tagTokenLimit : kTokenSize;
  tagToken.reset(new char[static_cast<size_t>(tagTokenSize)]);
}

bool FXmlParser::growTagToken(char*& out, int32_t& capacity) {
  // Only the tag buffer may grow. For the fixed text buffer this answers false, and the token
  // simply runs out of room.
  if (out != tagToken.get() || tagTokenSize >= tagTokenLimit) return false;
  // Doubles the size, but goes straight to the limit once doubling would pass it, which also rules
  // out overflow.
  const int32_t size = tagTokenSize > tagTokenLimit / 2 ? tagTokenLimit : tagTokenSize * 2;
  std::unique_ptr<char[]> grown(new char[static_cast<size_t>(size)]);
  std::memcpy(grown.get(), tagToken.get(), static_cast<size_t>(tagTokenSize));
  tagToken = std::move(grown);
  tagTokenSize = size;
  // The move freed the old block, so the caller's pointer and capacity must follow the new one.
  out = tagToken.get();
  capacity = size;
  return true;
}

FXmlParser::~FXmlParser() { setStream(nullptr); }

void FXmlParser::setStream(FStream* newStream) {
  // The new stream is retained before the old one is released, so setting the same stream again
  // cannot destroy it.
  if (newStream) newStream->addRef();
  if (stream) stream->release();
  stream = newStream;
  readIndex = fillCount = 0;
  lookahead.clear();
}

bool FXmlParser::onStartElement(const char*, const FXmlAttributeList&, bool, void*) { return true; }
bool FXmlParser::onEndElement(const char*, void*) { return true; }
void FXmlParser::onText(const char*, int32_t, void*) {}
void FXmlParser::onComment(const char*, void*, bool) {}

const char* FXmlParser::errorTextFor(int32_t code) {
  switch (code) {
    case kErrorMalformed: return "Xml data malformed!";
    case kErrorUnexpectedTag: return "Unexpected tag or invalid attributes!";
    case kErrorEndOfFile: return "Unexpected end of file!";
    case kErrorMissingAttributes: return "Not enough actual attributes in tag!";
    case kErrorUnexpectedElement: return "Unexpected Tag!";
    default: return "";
  }
}

const char* FXmlParser::getErrorText() const { return errorTextFor(errorCode); }

void FXmlParser::getErrorLine(CmStr& text) const {
  char line[32];
  std::snprintf(line, sizeof line, "Line %d", static_cast<int>(lineCounter + 1));
  text = line;
}

const char* FXmlParser::currentElementName() const { return elements.empty() ? nullptr : elements.back().c_str(); }

// --- Reading characters -------------------------------------------------------------------------

int FXmlParser::rawByte() {
  if (readIndex >= fillCount) {
    readIndex = fillCount = 0;
    if (!stream) return -1;
    const int64_t got = stream->read(buffer.data(), static_cast<int64_t>(buffer.size()));
    if (got <= 0) return -1;
    fillCount = static_cast<int32_t>(got);
  }
  return buffer[static_cast<size_t>(readIndex++)];
}

int FXmlParser::peekChar(size_t ahead) {
  while (lookahead.size() <= ahead) {
    const int byte = rawByte();
    // End of input is reported as 0, so a zero byte in the stream looks like the end to the
    // tokenizer.
    if (byte < 0) return 0;
    lookahead.push_back(static_cast<char>(byte));
  }
  return static_cast<uint8_t>(lookahead[ahead]);
}

bool FXmlParser::peekMatches(const char* text, size_t ahead) {
  // Stops at the first difference and so reads no further ahead than needed.
  for (size_t i = 0; text[i]; ++i)
    if (peekChar(ahead + i) != static_cast<uint8_t>(text[i])) return false;
  return true;
}

int FXmlParser::nextChar() {
  int c;
  if (!lookahead.empty()) {
    c = static_cast<uint8_t>(lookahead.front());
    lookahead.erase(0, 1);
  } else {
    c = rawByte();
    if (c < 0) return 0;
  }
  // Lines are counted when a character is consumed, not when it is peeked at, so each one counts
  // once.
  countLine(c);
  return c;
}

int FXmlParser::nextInsideMarkup() {
  const int c = nextChar();
  // Running out of data is an error inside a comment, CDATA section or DOCTYPE, whereas a plain
  // nextChar leaves that decision to its caller.
  if (c == 0) errorCode = kErrorEndOfFile;
  return c;
}

void FXmlParser::skipChars(size_t count) {
  while (count-- > 0 && nextChar() != 0) {
  }
}

// CR, LF, CR LF and LF CR are one line end each.
void FXmlParser::countLine(int c) {
  if (!isLineEnd(c)) {
    lastLineEnd = 0;
  } else if (lastLineEnd != 0 && lastLineEnd != c) {
    // The second half of a pair is not counted and ends the pair: CR LF CR LF gives two lines, and
    // so does CR CR.
    lastLineEnd = 0;
  } else {
    ++lineCounter;
    lastLineEnd = c;
  }
}

void FXmlParser::syncStream() {
  if (!stream) return;
  // The stream is ahead of the parser by what lies in both buffers. With the stream at 4096, 96
  // bytes unread in the buffer and 4 in the lookahead, it goes back to 3996.
  const int64_t unread = static_cast<int64_t>(fillCount - readIndex) + static_cast<int64_t>(lookahead.size());
  stream->seek(stream->tell() - unread, 0);
  readIndex = fillCount = 0;
  lookahead.clear();
}

// --- Tokens -------------------------------------------------------------------------------------

int32_t FXmlParser::takeLineEnd(int first, char* out, int32_t capacity) {
  int32_t length = 0;
  out[length++] = static_cast<char>(first);
  const int second = peekChar();
  if (isLineEnd(second) && second != first && capacity > 2) out[length++] = static_cast<char>(nextChar());
  out[length] = 0;
  return kTokenLineEnd;
}

int32_t FXmlParser::nextToken(char* out, int32_t capacity, bool inTag) {
  if (!out || capacity < 4) return kTokenMalformed;
  int32_t length = 0;
  out[0] = 0;
  auto put = [&](int c) {
    // One byte is kept for the terminator, and the token is terminated after each character, so it
    // is a valid string even when this fails.
    if (length >= capacity - 1 && !growTagToken(out, capacity)) return false;
    out[length++] = static_cast<char>(c);
    out[length] = 0;
    return true;
  };
  auto putAll = [&](const char* text) {
    for (; *text; ++text)
      if (!put(*text)) return false;
    return true;
  };

  const int c = nextChar();
  if (c == 0) return kTokenEnd;
  if (isLineEnd(c)) return takeLineEnd(c, out, capacity);
  // When whitespace is kept, blanks between tags fall through and become text instead.
  if (isBlank(c) && (inTag || !keepsWhitespace())) {
    put(c);
    while (isBlank(peekChar()))
      if (!put(nextChar())) return kTokenMalformed;
    return kTokenBlanks;
  }

  if (inTag) {
    if (c == '/' || c == '?') {
      // Inside a tag, '/' and '?' are accepted here only directly before '>'.
      if (peekChar() != '>') return kTokenMalformed;
      nextChar();
      putAll(c == '/' ? "/>" : "?>");
      return c == '/' ? kTokenEmptyTagClose : kTokenInstructionClose;
    }
    if (c == '>') {
      put(c);
      return kTokenTagClose;
    }
    if (c == '<' || c == '"' || c == '\'' || c == '=') return kTokenMalformed;
    // An attribute, kept as written; parseAttribute splits and decodes it.
    put(c);
    for (int n = peekChar(); n && !isSpace(n) && n != '=' && n != '>' && n != '/' && n != '<' && n != '"' && n != '\'';
         n = peekChar())
      if (!put(nextChar())) return kTokenMalformed;
    // Line ends are allowed around '=' too; they stay in the token and parseAttribute skips them.
    while (isSpace(peekChar()))
      if (!put(nextChar())) return kTokenMalformed;
    if (peekChar() != '=') return kTokenMalformed;
    put(nextChar());
    while (isSpace(peekChar()))
      if (!put(nextChar())) return kTokenMalformed;
    const int quote = peekChar();
    if (quote != '"' && quote != '\'') return kTokenMalformed;
    put(nextChar());
    for (int previous = 0;;) {
      const int v = nextChar();
      if (v == 0 || !put(v)) return kTokenMalformed;
      // When backslashes protect quotes, a quote right after a backslash belongs to the value.
      // parseAttribute repeats this test, and both must agree on where the value ends.
      if (v == quote && !(backslashKeepsQuote() && previous == '\\')) return kTokenAttribute;
      previous = v;
    }
  }

  if (c == '<') {
    const int n = peekChar();
    if (n == '/') {
      put(c);
      put(nextChar());
      for (;;) {
        const int v = nextChar();
        if (v == 0) return kTokenEnd;
        // No white space is accepted in an end tag, so "</a >" is malformed.
        if (isSpace(v) || !put(v)) return kTokenMalformed;
        if (v == '>') return kTokenEndTag;
      }
    }
    if (n == '?') {
      put(c);
      put(nextChar());
      for (int v = peekChar(); v && !isSpace(v) && v != '?' && v != '>'; v = peekChar())
        if (!put(nextChar())) return kTokenMalformed;
      return kTokenInstructionOpen;
    }
    if (n == '!') {
      if (peekMatches("!--")) {
        skipChars(3);
        putAll("<!--");
        return kTokenCommentOpen;
      }
      // The '<' is already consumed and '!' is at position 0, so position 1 tells CDATA from
      // DOCTYPE.
      const int third = peekChar(1);
      if (third != '[' && third != 'D' && third != 'd') return kTokenMalformed;
      put(c);
      // Takes "![" and "CDATA[", or "!D" and "OCTYPE", eight characters either way. The keyword
      // itself is not compared.
      for (int i = 0; i < 2 + kOpeningTail; ++i) {
        const int v = nextChar();
        // If the input ends here, the skip method that follows meets the end as well and sets the
        // error.
        if (v == 0) break;
        put(v);
      }
      return third == '[' ? kTokenCDataOpen : kTokenDoctypeOpen;
    }
    put(c);
    for (int v = peekChar(); v && !isSpace(v) && v != '/' && v != '>'; v = peekChar())
      if (!put(nextChar())) return kTokenMalformed;
    // A '<' with no name after it is not a tag.
    return length > 1 ? kTokenStartTag : kTokenMalformed;
  }

  // Text. Inside an element it runs to that element's end tag, so a '<' in script-like text stays
  // text; at the top level it ends before any '<'. A text too long for the buffer ends at the
  // buffer's end and readText reports the rest.
  put(c);
  for (;;) {
    const int n = peekChar();
    if (n == 0) break;
    if (n == '<') {
      if (elements.empty()) break;
      // Other tags do not end the text: in "<a>x<b>y</b></a>" the text of "a" is "x<b>y</b>". Only
      // the start of the name is compared here; readEndTag checks the rest.
      if (peekChar(1) == '/' && peekMatches(elements.back().c_str(), 2)) break;
    }
    if (length >= capacity - 1) break;  // the byte stays for readText
    put(nextChar());
  }
  return kTokenText;
}

// --- Elements -----------------------------------------------------------------------------------

bool FXmlParser::parse(void* context) {
  errorCode = kErrorNone;
  // Lets a handler call parse for its own element: started at depth 2, the call returns once an
  // end tag brings the depth down to 1.
  const size_t startDepth = elements.size();
  for (;;) {
    const int32_t kind = nextToken(token.data(), kTokenSize, false);
    switch (kind) {
      // Elements still open are not looked at here, so a caller that needs a complete document
      // must check that itself.
      case kTokenEnd: return errorCode == kErrorNone;
      case kTokenStartTag: {
        // Skips the '<'. The copy is needed because a nested parse would overwrite `token`.
        const std::string name(token.data() + 1);
        readStartTag(name, context);
        break;
      }
      case kTokenEndTag:
        readEndTag(token.data(), context);
        if (errorCode != kErrorNone) return false;
        if (stopsAfterRoot() && elements.empty()) return true;
        if (elements.size() < startDepth) return true;
        break;
      case kTokenText: readText(token.data(), context); break;
      case kTokenLineEnd:
      case kTokenBlanks: break;
      case kTokenInstructionOpen: readInstruction(); break;
      case kTokenCommentOpen:
        readComment(context, reportsComments());
        break;
      case kTokenCDataOpen: skipCData(); break;
      case kTokenDoctypeOpen: skipDoctype(); break;
      default: errorCode = kErrorMalformed; break;
    }
    if (errorCode != kErrorNone) return false;
  }
}

bool FXmlParser::parseSilently() {
  // Restoring the former value keeps reporting off when a silent parse runs inside another.
  const bool was = noReport;
  noReport = true;
  const bool ok = parse(nullptr);
  noReport = was;
  return ok;
}

void FXmlParser::readStartTag(const std::string& name, void* context) {
  attributes.clear();
  bool isEmpty = false;
  for (bool open = true; open;) {
    // The pointer is fetched anew for each token, since growth may have replaced the buffer.
    switch (nextToken(tagToken.get(), tagTokenSize, true)) {
      case kTokenAttribute:
        if (!parseAttribute(tagToken.get(), attributes.add())) {
          errorCode = kErrorMalformed;
          return;
        }
        break;
      case kTokenLineEnd:
      case kTokenBlanks: break;
      case kTokenEmptyTagClose:
        isEmpty = true;
        open = false;
        break;
      case kTokenTagClose: open = false; break;
      default: errorCode = kErrorMalformed; return;
    }
  }
  // Pushed before the callback, so currentElementName already gives this element there. An empty
  // element is never pushed and gets no onEndElement call; handlers learn of it from `isEmpty`.
  if (!isEmpty) elements.push_back(name);
  // An error code set by the handler itself is kept.
  if (!onStartElement(name.c_str(), attributes, isEmpty, context) && errorCode == kErrorNone)
    errorCode = kErrorUnexpectedTag;
}

void FXmlParser::readEndTag(const char* text, void* context) {
  if (elements.empty()) {
    errorCode = kErrorMalformed;
    return;
  }
  // The name is moved out before the pop destroys its slot; during onEndElement the current
  // element is already the parent.
  const std::string name = std::move(elements.back());
  elements.pop_back();
  // The whole name must match: "</ab>" does not close "a".
  const char* closing = text + 2;
  if (std::strncmp(closing, name.c_str(), name.size()) != 0 || std::strcmp(closing + name.size(), ">") != 0) {
    errorCode = kErrorMalformed;
    return;
  }
  if (!noReport && !onEndElement(name.c_str(), context) && errorCode == kErrorNone) errorCode = kErrorUnexpectedTag;
}

void FXmlParser::readText(const char* text, void* context) {
  if (!noReport) onText(text, static_cast<int32_t>(std::strlen(text)), context);
  std::string piece;
  auto flushPiece = [&] {
    if (!piece.empty() && !noReport) onText(piece.c_str(), static_cast<int32_t>(piece.size()), context);
    piece.clear();
  };
  for (;;) {
    const int n = peekChar();
    if (n == 0) {
      // Text must be followed by markup, so even top-level text that runs to the end of input is
      // an error.
      errorCode = kErrorEndOfFile;
      return;
    }
    if (n == '<') {
      if (!elements.empty()) {
        // The same test as in nextToken, so a long text ends at the same place whether or not it
        // filled the token buffer.
        if (peekChar(1) == '/' && peekMatches(elements.back().c_str(), 2)) break;
      } else {
        // At the top level a '<' that cannot open markup, as in "a < b", is taken as text.
        const int m = peekChar(1);
        if (m == '!' || m == '/' || m == '?' || m == '_' || isLetter(m)) break;
      }
    }
    piece.push_back(static_cast<char>(nextChar()));
    // Long text arrives in several onText calls, so handlers must append rather than replace.
    if (piece.size() >= static_cast<size_t>(kTokenSize)) flushPiece();
  }
  flushPiece();
  // A call with length 0 marks the end of this text.
  if (!noReport) onText("", 0, context);
}

void FXmlParser::readInstruction() {
  for (;;) {
    switch (nextToken(tagToken.get(), tagTokenSize, true)) {
      // Attributes are checked for their outer form and then dropped.
      case kTokenAttribute:
      case kTokenBlanks:
      case kTokenLineEnd: break;
      case kTokenInstructionClose: return;
      default: errorCode = kErrorMalformed; return;
    }
  }
}

// Reads to the end of a comment, counting the ones nested in it. Only a reported comment hands
// on its text and, when asked, splits at a nested opening instead of counting it.
void FXmlParser::readComment(void* context, bool reported) {
  std::string piece;
  auto report = [&](bool last) {
    if (reported && !noReport) onComment(piece.c_str(), context, last);
    piece.clear();
  };
  for (int depth = 1;;) {
    const int c = nextInsideMarkup();
    if (c == 0) return;
    if (c == '<' && peekMatches("!--")) {
      skipChars(3);
      if (reported && splitsNestedComments()) {
        report(false);
        // `depth` is not raised after a split, so the next "-->" ends the whole comment.
        continue;
      }
      ++depth;
      piece += "<!--";
    } else if (c == '-' && peekMatches("->")) {
      skipChars(2);
      // In "a<!--b-->c-->" the first "-->" only lowers the depth from 2 to 1 and is kept as text;
      // the second one ends the comment.
      if (--depth == 0) {
        report(true);
        return;
      }
      piece += "-->";
    } else {
      piece.push_back(static_cast<char>(c));
    }
    // Long comments are handed on in parts with `last` false. For an unreported comment this only
    // empties the piece and so bounds the memory used.
    if (piece.size() >= static_cast<size_t>(kCommentPieceSize)) report(false);
  }
}

void FXmlParser::skipCData() {
  for (;;) {
    const int c = nextInsideMarkup();
    if (c == 0) return;
    // Only one ']' is consumed per round, so "]]]>" is still recognised from its second bracket.
    if (c == ']' && peekMatches("]>")) {
      skipChars(2);
      return;
    }
  }
}

void FXmlParser::skipDoctype() {
  bool quoted = false;
  int brackets = 0;
  for (;;) {
    const int c = nextInsideMarkup();
    if (c == 0) return;
    if (c == '"') {
      quoted = !quoted;
    } else if (!quoted) {
      if (c == '[') ++brackets;
      if (c == ']' && brackets > 0) --brackets;
      // A '>' inside double quotes or the bracketed part does not end the DOCTYPE.
      if (c == '>' && brackets == 0) return;
    }
  }
}

// --- Attribute values and text ------------------------------------------------------------------

bool FXmlParser::parseAttribute(const char* text, FXmlAttributeList::Pair& pair) const {
  pair.name.clear();
  pair.value.clear();
  const char* p = text;
  while (*p && !isSpace(*p) && *p != '=') pair.name.push_back(*p++);
  if (pair.name.empty() || static_cast<int32_t>(pair.name.size()) > kMaxAttributeNameLength) return false;
  while (isSpace(*p)) ++p;
  if (*p++ != '=') return false;
  while (isSpace(*p)) ++p;
  const char quote = *p++;
  if (quote != '"' && quote != '\'') return false;
  const char* raw = p;
  for (char previous = 0; *p && !(*p == quote && !(backslashKeepsQuote() && previous == '\\')); previous = *p++) {
  }
  if (*p != quote) return false;
  const int32_t rawLength = static_cast<int32_t>(p - raw);
  // The limit applies to the value as written: "&amp;" counts as five characters, not one.
  if (rawLength > maxValueLength) return false;
  for (int32_t i = 0; i < rawLength;) {
    uint8_t byte = 0;
    // Passing the remaining length keeps the decoder from reading past the closing quote. An '&'
    // that starts no known reference is copied as it stands.
    const int32_t taken = raw[i] == '&' ? FXmlEntityTable::decodeReference(raw + i, rawLength - i, byte) : 0;
    if (taken > 0) {
      pair.value.push_back(static_cast<char>(byte));
      i += taken;
    } else {
      pair.value.push_back(raw[i++]);
    }
  }
  return true;
}

// `output` needs room for `length` + 1 bytes; it never needs more, because a reference shrinks to
// one byte. Flag 1 turns line ends into spaces and flag 2 decodes references. Blanks at the start
// of a line are dropped: with flag 1, "a", CR LF, two blanks and "b" become "a b", and the answer
// is 3.
int32_t FXmlParser::decodeText(const char* text, int32_t length, char* output, int32_t decodeFlags) {
  if (!output) return 0;
  int32_t out = 0;
  bool lineStart = true;
  for (int32_t i = 0; text && i < length;) {
    const char c = text[i];
    if (isLineEnd(c)) {
      ++i;
      // A CR LF or LF CR pair gives one output character, while two equal line ends give two.
      if (i < length && isLineEnd(text[i]) && text[i] != c) ++i;
      output[out++] = (decodeFlags & 1) ? ' ' : '\n';
      lineStart = true;
      continue;
    }
    if (lineStart && isBlank(c)) {
      ++i;
      continue;
    }
    lineStart = false;
    uint8_t byte = 0;
    const int32_t taken =
        (decodeFlags & 2) && c == '&' ? FXmlEntityTable::decodeReference(text + i, length - i, byte) : 0;
    if (taken > 0) {
      output[out++] = static_cast<char>(byte);
      i += taken;
    } else {
      output[out++] = c;
      ++i;
    }
  }
  output[out] = 0;
  return out;
}
