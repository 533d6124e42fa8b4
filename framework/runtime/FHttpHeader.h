// FHttpHeader: the reader of an HTTP/1.0 response header block. It reads line by line and stops
// at the first line that decides what the client does next, leaving the stream right behind it.
#pragma once

#include <atomic>
#include <cstdint>

#include "framework/core/CmStr.h"

class FStream;

class FHttpHeader {
 public:
  // A longer line, or a longer block, is refused: a server cannot make the client buffer without end.
  static constexpr int32_t kMaxLine = 8 * 1024;
  static constexpr int32_t kMaxBlock = 64 * 1024;

  enum Outcome : int32_t {
    kEnded,            // a blank line (or the end of the data) closed the block
    kRedirect,         // "Location:" under status 301, 302 or 307; `location` holds its value
    kProxyChallenge,   // "Proxy-Authenticate: Basic ..." under status 407
    kServerChallenge,  // "WWW-Authenticate: Basic ..." under status 401
    kTooLong,          // a line or the block passed its limit
    kAborted,          // the stream was aborted
  };

  // Reads from the stream's position; the line rule is the socket stream's (NStream::readLine).
  Outcome read(FStream& in, const std::atomic<bool>* abortFlag = nullptr);

  // What a finished block means: true unless the header text is empty or the status is an error
  // (400 to 599).
  bool succeeded() const;

  int32_t status = 0;
  int64_t contentLength = 0;
  CmStr text;      // every non-empty line received, each followed by "\n"
  CmStr location;  // the redirect target, trimmed

 private:
  void takeContentLength(const char* value);
};

// When `line` starts with the header name (case-insensitive, the colon included), the value after
// it with leading blanks skipped; else null.
const char* httpHeaderValue(const char* line, const char* name);
