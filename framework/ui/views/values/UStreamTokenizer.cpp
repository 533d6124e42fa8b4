// Character-by-character reading and the expansion of "%" placeholders.
#include "framework/ui/views/values/UStreamTokenizer.h"

#include <cctype>
#include <cstring>

#include "framework/core/FStream.h"

namespace {

bool tokenizerIsLineBreak(char c) { return c == '\r' || c == '\n'; }

char tokenizerClosingOf(char c) {
  switch (c) {
    case '(': return ')';
    case '[': return ']';
    case '{': return '}';
    // Zero doubles as the answer "not an opening bracket", also for the end of the stream.
    default: return 0;
  }
}

}  // namespace

UStreamTokenizer::UStreamTokenizer(FStream* from) { setStream(from); }

void UStreamTokenizer::setStream(FStream* from) {
  stream = from;
  current = 0;
  advance();
}

void UStreamTokenizer::rewind() {
  if (stream) stream->rewind();
  current = 0;
  advance();
}

void UStreamTokenizer::advance() {
  char c = 0;
  // A zero byte in the stream looks the same as its end, so every reading loop stops there.
  current = stream && stream->read(&c, 1) == 1 ? c : 0;
}

bool UStreamTokenizer::accept(char c) {
  if (current == 0 || current != c) return false;
  advance();
  return true;
}

// The test for 0 is needed because strchr also finds the terminating zero of the set; without it
// the end of the stream would count as a delimiter and skipDelimiters would never finish.
bool UStreamTokenizer::isDelimiter(char c) const { return c != 0 && std::strchr(delimiters.text(), c) != nullptr; }

bool UStreamTokenizer::isIdentifierChar(char c) const {
  return c != 0 && (std::isalnum(static_cast<unsigned char>(c)) || std::strchr(identifierChars.text(), c) != nullptr);
}

bool UStreamTokenizer::readIdentifier(CmStr& out) {
  if (!isIdentifierChar(current)) return false;
  while (isIdentifierChar(current)) {
    out.append(&current, 1);
    advance();
  }
  return true;
}

int32_t UStreamTokenizer::readChars(CmStr& out, int32_t n) {
  int32_t count = 0;
  for (; count < n && current; ++count) {
    out.append(&current, 1);
    advance();
  }
  return count;
}

// Collects characters and compares the tail after each one. With terminator "ab" and input "xab",
// the match comes at length 3 and out gets the first 3 - 2 = 1 character, "x". A null or empty
// terminator consumes nothing and gives an empty text and true.
bool UStreamTokenizer::readUntil(const char* terminator, CmStr& out) {
  const int32_t size = terminator ? static_cast<int32_t>(std::strlen(terminator)) : 0;
  CmStr read;
  while (size > 0) {
    // Tested before the end of the stream, so a terminator made of the very last characters still
    // counts.
    if (read.length() >= size && std::memcmp(read.text() + read.length() - size, terminator, size) == 0) {
      out.assign(read.text(), read.length() - size);
      return true;
    }
    if (!current) {
      out = read;
      return false;
    }
    read.append(&current, 1);
    advance();
  }
  out = "";
  return true;
}

void UStreamTokenizer::skipDelimiters() {
  while (isDelimiter(current)) advance();
}

bool UStreamTokenizer::acceptLineBreak() {
  if (accept('\r')) {
    accept('\n');  // CR LF is one break
    return true;
  }
  return accept('\n');
}

bool UStreamTokenizer::skipLine() {
  while (current && !tokenizerIsLineBreak(current)) advance();
  return acceptLineBreak();
}

bool UStreamTokenizer::readLine(CmStr& out) {
  CmStr line;
  while (current && !tokenizerIsLineBreak(current)) {
    line.append(&current, 1);
    advance();
  }
  out = line;
  // An empty line that has a break is still a line; false comes only when nothing was left to
  // read.
  return acceptLineBreak() || !line.isEmpty();
}

bool UStreamTokenizer::readToken(CmStr& out, bool skipAfter) {
  bool any = false;
  while (current && !isDelimiter(current)) {
    out.append(&current, 1);
    advance();
    any = true;
  }
  // Runs for an empty token too, so leading delimiters are skipped while the answer is false.
  if (skipAfter) skipDelimiters();
  return any;
}

bool UStreamTokenizer::splitKeyValue(const char* text, CmStr& key, CmStr& value) {
  const char* equals = text ? std::strchr(text, '=') : nullptr;
  if (!equals) return false;
  // Only the first "=" splits: "a=b=c" gives key "a" and value "b=c".
  key.assign(text, static_cast<int32_t>(equals - text));
  value = equals + 1;
  return true;
}

// --- UPatternExpander -------------------------------------------------------------------------

int32_t UPatternExpander::findFunction(const char* name) {
  (void)name;
  return 0;
}

void UPatternExpander::callFunction(int32_t number, const CmStr& argument, CmStr& result) {
  (void)number;
  (void)argument;
  (void)result;
}

bool UPatternExpander::findVariable(const char* name, CmStr& text) {
  (void)name;
  (void)text;
  return false;
}

void UPatternExpander::onLiteral(char c) { (void)c; }

bool UPatternExpander::expand(CmStr& out) {
  while (const char c = getCurrent()) {
    // Only the innermost closing bracket ends an argument. At the top level the list is empty, so
    // brackets there are ordinary text.
    if (!brackets.isEmpty() && c == brackets.text()[brackets.length() - 1]) return true;
    if (c == '%') {
      advance();
      expandPlaceholder(out);
      continue;
    }
    onLiteral(c);
    out.append(&c, 1);
    advance();
  }
  return false;
}

// Called with the percent sign already consumed. Recurses through expand for a function's
// argument, so placeholders inside it are replaced before the function sees it.
void UPatternExpander::expandPlaceholder(CmStr& out) {
  if (accept('%')) {
    onLiteral('%');
    out.append("%");
    return;
  }
  // In "%gain%_dB" the second percent sign ends the name, and this drops the "%_", so the value's
  // text is followed directly by "dB".
  if (accept('_')) return;
  CmStr name;
  if (!readIdentifier(name)) return;  // the percent sign alone is dropped
  // Functions are asked first, so a function's name hides a variable of the same name.
  const int32_t function = findFunction(name.text());
  if (function == 0) {
    CmStr text;
    if (findVariable(name.text(), text)) out.appendString(text);
    return;
  }
  const char closing = tokenizerClosingOf(getCurrent());
  if (!closing) return;  // a function without its argument disappears
  // The limit bounds the recursion between expand and this method, whose depth the pattern would
  // otherwise decide.
  if (brackets.length() >= kMaxNesting) {
    // Too deep to follow: the placeholder stays as it is written.
    out.append("%");
    out.appendString(name);
    return;
  }
  advance();
  brackets.append(&closing, 1);
  CmStr argument;
  const bool closed = expand(argument);
  // Removed whether or not the argument was closed, so the list again matches the argument the
  // caller is expanding.
  brackets.remove(brackets.length() - 1, 1);
  if (!closed) return;  // the pattern ended inside the argument
  // expand stops on the closing bracket without consuming it; left there, it would be copied as
  // text or end the enclosing argument.
  advance();
  CmStr result;
  callFunction(function, argument, result);
  out.appendString(result);
}
