// ChunkIo: the chunk walk of RIFF and IFF files, fixed-record fields, four-character ids and AIFF's 80-bit rates.
#pragma once

#include <cstdint>
#include <cstring>

#include "support/VstFileStream.h"

namespace chunk_io {
inline bool readId(VstFileStream* s, char id[4]) { return s->readFully(id, 4); }
inline bool isId(const char id[4], const char* name) { return std::memcmp(id, name, 4) == 0; }
inline bool writeId(VstFileStream* s, const char* name) { return s->writeFully(name, 4); }

// One field of a fixed record, in the stream's byte order; the type says the width.
inline bool readField(VstFileStream* s, uint8_t* v) { return s->readUChar(v); }
inline bool readField(VstFileStream* s, int16_t* v) { return s->readInt16(v); }
inline bool readField(VstFileStream* s, uint16_t* v) { return s->readUInt16(v); }
inline bool readField(VstFileStream* s, int32_t* v) { return s->readInt32(v); }
inline bool readField(VstFileStream* s, uint32_t* v) { return s->readUInt32(v); }
inline bool writeField(VstFileStream* s, uint8_t v) { return s->writeUChar(v); }
inline bool writeField(VstFileStream* s, int16_t v) { return s->writeInt16(v); }
inline bool writeField(VstFileStream* s, uint16_t v) { return s->writeUInt16(v); }
inline bool writeField(VstFileStream* s, int32_t v) { return s->writeInt32(v); }
inline bool writeField(VstFileStream* s, uint32_t v) { return s->writeUInt32(v); }

// The fields of a record in order; false from the first that could not be read or written
// (the later ones are then left alone).
template <typename... Fields>
bool readFields(VstFileStream* s, Fields*... fields) {
  return (readField(s, fields) && ...);
}
template <typename... Fields>
bool writeFields(VstFileStream* s, Fields... fields) {
  return (writeField(s, fields) && ...);
}

// A chunk's header and, after it, the id and size of the next chunk.
inline bool writeChunkHeader(VstFileStream* s, const char* id, uint32_t size) {
  return writeId(s, id) && s->writeUInt32(size);
}

// Walks a RIFF or IFF file from its start: first the container ("RIFF" or "FORM") with its form
// type, then each chunk inside it, word-aligned. Every step seeks to the next chunk's header, so
// the caller may read and write anywhere in between. The walk ends at the first header that
// cannot be read, and at once when the file does not begin with the container.
class ChunkWalk {
 public:
  ChunkWalk(VstFileStream* stream, const char* container) : stream(stream), container(container) {}

  bool next();

  bool isContainer() const { return atContainer; }
  bool is(const char* name) const { return isId(chunkId, name); }
  // The container's form type ("WAVE", "AIFF", "AIFC").
  bool formIs(const char* name) const { return isId(formType, name); }
  bool isEmpty() const;  // an all-zero header: padding after the last chunk
  uint32_t size() const { return chunkSize; }
  int64_t position() const { return chunkPosition; }  // of the chunk's header
  int64_t dataPosition() const { return chunkPosition + 8; }
  // Steps over `size` bytes of data from here on: a chunk whose size the caller rewrote.
  void resize(uint32_t size) { chunkSize = size; }
  // Where the next chunk's header is.
  int64_t end() const { return atContainer ? chunkPosition + 12 : chunkPosition + 8 + chunkSize + (chunkSize & 1); }

 private:
  VstFileStream* stream;
  const char* container;
  char chunkId[4] = {};
  char formType[4] = {};
  uint32_t chunkSize = 0;
  int64_t chunkPosition = 0;
  bool started = false;
  bool atContainer = false;
};

// IEEE 754 extended precision, big-endian: sign and 15-bit exponent, 64-bit mantissa.
double fromExtended(const uint8_t bytes[10]);
void toExtended(double value, uint8_t bytes[10]);
}  // namespace chunk_io
