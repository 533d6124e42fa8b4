// Feeds arbitrary bytes to the HTTP client's response header reader, as a server's answer would
// arrive, and reads on to the end of the data the way a caller reads the body.
#include <cstddef>
#include <cstdint>

#include "framework/runtime/FHttpHeader.h"
#include "framework/runtime/FMemoryStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 18)) return 0;
  CmRef<FMemoryStream> input(new FMemoryStream(const_cast<uint8_t*>(data), static_cast<int64_t>(size)));
  FHttpHeader header;
  const FHttpHeader::Outcome outcome = header.read(*input);
  if (header.text.length() > FHttpHeader::kMaxBlock) __builtin_trap();
  if (outcome == FHttpHeader::kEnded) header.succeeded();
  char rest[256];
  while (input->read(rest, sizeof(rest)) > 0) {
  }
  return 0;
}
