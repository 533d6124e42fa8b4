// Reading an HTTP/1.0 response header block.
#include "framework/runtime/FHttpHeader.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "framework/runtime/NStream.h"

// Parses a response header one line at a time, collecting the text and acting on the few fields
// that matter to the client. The status line comes first, because its number decides whether a
// later redirect or challenge line ends the reading. Field names are compared by prefix without
// regard to case, and a null result lets the caller try the next name.
const char* httpHeaderValue(const char* line, const char* name) {
  const size_t n = std::char_traits<char>::length(name);
  if (strncasecmp(line, name, n) != 0) return nullptr;
  const char* value = line + n;
  while (*value == ' ' || *value == '\t') ++value;
  return value;
}

namespace {
bool beginsWithBasic(const char* value) {
  return value && strncasecmp(value, "Basic", 5) == 0;
}
}  // namespace

// Stops at the first non-digit, so "120 bytes" gives 120 and text without a leading digit gives 0.
void FHttpHeader::takeContentLength(const char* value) {
  int64_t n = 0;
  for (const char* p = value; *p >= '0' && *p <= '9'; ++p) {
    if (n > (INT64_MAX - 9) / 10) break;  // a length no body can have stays where it got
    n = n * 10 + (*p - '0');
  }
  contentLength = n;
}

FHttpHeader::Outcome FHttpHeader::read(FStream& in, const std::atomic<bool>* abortFlag) {
  status = 0;
  contentLength = 0;
  text = "";
  location = "";
  bool first = true;
  for (;;) {
    CmStr line;
    const int32_t n = NStream::readLineFrom(in, line, kMaxLine, abortFlag);
    if (n == NStream::kLineTooLong) return kTooLong;
    // Tested before the end-of-data check, so an aborted read is not reported as a finished block.
    if (abortFlag && abortFlag->load(std::memory_order_acquire)) return kAborted;
    if (n <= 0) return kEnded;  // a blank line, or the end of the data
    if (!first && line.length() == 1 && line.text()[0] == '\n') return kEnded;
    // The extra 1 is the newline appended below; checking first keeps `text` within its limit.
    if (text.length() + line.length() + 1 > kMaxBlock) return kTooLong;
    text.appendString(line);
    text.append("\n");
    if (first) {
      first = false;
      // The number after the first blank, read as atoi reads it.
      const char* blank = std::strchr(line.text(), ' ');
      const long code = blank ? std::strtol(blank + 1, nullptr, 10) : 0;
      // "HTTP/1.0 404 Not Found" gives 404; a line without a blank, or a number outside 0 to 999,
      // gives 0.
      status = code < 0 || code > 999 ? 0 : static_cast<int32_t>(code);
      continue;
    }
    if (const char* value = httpHeaderValue(line.text(), "Content-Length:")) {
      takeContentLength(value);
    } else if (const char* target = httpHeaderValue(line.text(), "Location:");
               target && (status == 301 || status == 302 || status == 307)) {
      location = target;
      location.trim();
      return kRedirect;
    } else if (status == 407 && beginsWithBasic(httpHeaderValue(line.text(), "Proxy-Authenticate:"))) {
      return kProxyChallenge;
    } else if (status == 401 && beginsWithBasic(httpHeaderValue(line.text(), "WWW-Authenticate:"))) {
      return kServerChallenge;
    }
  }
}

bool FHttpHeader::succeeded() const { return !text.isEmpty() && (status < 400 || status > 599); }
