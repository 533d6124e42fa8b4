/*
 * Forwards positions and transfers to the borrowed stream and turns its status codes into plain
 * numbers: -1 for a position that could not be had, 0 for a length or transfer. With a null stream
 * each call returns without touching anything.
 */
#include "dxi/VstComStream.h"

#include <algorithm>
#include <cstdint>

int64_t VstComStream::tell() {
  uint64_t at = 0;
  return stream && SUCCEEDED(stream->Seek(0, 1, &at)) ? static_cast<int64_t>(at) : -1;
}

void VstComStream::rewind() {
  if (stream) stream->Seek(0, 0, nullptr);
}

int64_t VstComStream::seek(int64_t offset, int32_t origin) {
  uint64_t at = 0;
  return stream && SUCCEEDED(stream->Seek(offset, static_cast<uint32_t>(origin), &at)) ? static_cast<int64_t>(at) : -1;
}

// The stream's length, from its end, keeping the position.
int64_t VstComStream::size() {
  if (!stream) return 0;
  uint64_t here = 0, end = 0;
  // Seek origin 1 is the current position and 2 the end, so the place is noted before moving.
  if (FAILED(stream->Seek(0, 1, &here)) || FAILED(stream->Seek(0, 2, &end))) return 0;
  stream->Seek(static_cast<int64_t>(here), 0, nullptr);
  return static_cast<int64_t>(end);
}

int64_t VstComStream::read(void* data, int64_t count) {
  if (!stream || count <= 0) return 0;
  int64_t total = 0;
  auto* bytes = static_cast<uint8_t*>(data);
  while (total < count) {
    // One COM call takes a 32-bit count, so 3,000,000,000 bytes go as 2,147,483,647 and then
    // 852,516,353.
    const uint32_t ask = static_cast<uint32_t>(std::min<int64_t>(count - total, INT32_MAX));
    uint32_t got = 0;
    if (FAILED(stream->Read(bytes + total, ask, &got)) || got == 0) break;
    total += got;
  }
  return total;
}

int64_t VstComStream::write(const void* data, int64_t count) {
  if (!stream || count <= 0) return 0;
  int64_t total = 0;
  const auto* bytes = static_cast<const uint8_t*>(data);
  while (total < count) {
    const uint32_t ask = static_cast<uint32_t>(std::min<int64_t>(count - total, INT32_MAX));
    uint32_t put = 0;
    // A failure or an empty write ends the loop; the bytes of earlier rounds still count.
    if (FAILED(stream->Write(bytes + total, ask, &put)) || put == 0) break;
    total += put;
  }
  return total;
}
