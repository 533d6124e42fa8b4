// FUrlStream: a socket stream that remembers the URL it was opened for.
#pragma once

#include "framework/runtime/NStream.h"

class FUrl;

class FUrlStream : public NStream {
 public:
  CM_DECLARE_CLASS(FUrlStream, NStream)

  FUrlStream() = default;
  // The copy names the same URL.
  FUrlStream(const FUrlStream& other) = default;

  // Not counted: the handler that opens the stream belongs to the URL, which outlives both.
  void setUrl(FUrl* value) { url = value; }
  FUrl* getUrl() const { return url; }

 private:
  FUrl* url = nullptr;
};
