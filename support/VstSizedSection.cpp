// Size-prefixed sections inside any support stream.
#include "support/VstSizedSection.h"

#include "support/VstFileStream.h"

// Writes a zero placeholder, which endWrite patches with the real size; beginRead turns the stored
// size into an end position for skipToEnd.
void VstSizedSection::beginWrite() {
  position = stream->tell();
  stream->writeInt32(0);
}

int32_t VstSizedSection::endWrite() {
  if (position < 0) return 0;
  const int64_t here = stream->tell();
  // With the field at 100 and the stream at 120, the size is 16.
  const auto size = static_cast<int32_t>(here - position - 4);
  stream->seek(position, 0);
  stream->writeInt32(size);
  stream->seek(here, 0);
  return size;
}

void VstSizedSection::beginRead() {
  const int64_t start = stream->tell();
  uint32_t size = 0;
  if (!stream->readUInt32(&size)) size = 0;
  position = start + static_cast<int64_t>(size) + 4;
}

void VstSizedSection::skipToEnd() {
  if (position >= 0) stream->seek(position, 0);
}
