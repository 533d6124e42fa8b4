// RecordReader and RecordWriter: the typed reads and writes of the zone and program records,
// each keeping one flag of whether everything so far went through.
#pragma once

#include <cstdint>

#include "support/VstFileStream.h"

// A read that comes up short leaves its target as it was and marks the reader failed; every
// later read then fails too, so a record cut anywhere stops changing fields at the cut.
class RecordReader {
 public:
  explicit RecordReader(VstFileStream& stream) : stream(stream) {}

  bool ok() const { return good; }
  void fail() { good = false; }
  VstFileStream& source() { return stream; }

  bool get(int32_t& target) { return take(target, &VstFileStream::readInt32); }
  bool get(int16_t& target) { return take(target, &VstFileStream::readInt16); }
  bool get(uint16_t& target) { return take(target, &VstFileStream::readUInt16); }
  bool get(float& target) { return take(target, &VstFileStream::readFloat); }
  bool get(double& target) { return take(target, &VstFileStream::readDouble); }
  bool get(uint32_t& target) { return take(target, &VstFileStream::readUInt32); }
  bool getByte(uint8_t& target) { return take(target, &VstFileStream::readUInt8); }
  // An int32 stored in a byte field; values outside 0..255 keep the field.
  bool getByteOf32(uint8_t& target) {
    int32_t value = 0;
    if (!get(value)) return false;
    if (value >= 0 && value <= 255) target = static_cast<uint8_t>(value);
    return true;
  }
  // An int32 flag into one bit of a flag word.
  bool getFlag(uint32_t& word, uint32_t bit) {
    int32_t value = 0;
    if (!get(value)) return false;
    word = value != 0 ? (word | bit) : (word & ~bit);
    return true;
  }
  int32_t int32() {
    int32_t value = 0;
    get(value);
    return value;
  }
  int16_t int16() {
    int16_t value = 0;
    get(value);
    return value;
  }
  // `count` bytes dropped.
  bool skip(int32_t count) {
    if (!good) return false;
    const int64_t before = stream.tell();
    if (stream.seek(count, 1) != before + count || before + count > stream.size()) good = false;
    return good;
  }
  // Characters up to a NUL, keeping at most size - 1 of them; more than `limit` characters
  // without a NUL fail, so a damaged record cannot make the read run through the whole stream.
  bool text(char* buffer, int32_t size, int32_t limit);
  // Exactly `count` raw bytes holding a text that may lack its NUL; the kept text ends at the
  // first NUL or after size - 1 characters.
  bool fixedText(char* buffer, int32_t size, int32_t count);

 private:
  template <typename T>
  bool take(T& target, bool (VstFileStream::*read)(T*)) {
    if (!good) return false;
    T value{};
    if (!(stream.*read)(&value)) {
      good = false;
      return false;
    }
    target = value;
    return true;
  }

  VstFileStream& stream;
  bool good = true;
};

class RecordWriter {
 public:
  explicit RecordWriter(VstFileStream& stream) : stream(stream) {}

  bool ok() const { return good; }
  void fail() { good = false; }
  VstFileStream& target() { return stream; }

  RecordWriter& i32(int32_t value) { return step(stream.writeInt32(value)); }
  RecordWriter& i16(int16_t value) { return step(stream.writeInt16(value)); }
  RecordWriter& u16(uint16_t value) { return step(stream.writeUInt16(value)); }
  RecordWriter& f32(float value) { return step(stream.writeFloat(value)); }
  RecordWriter& f64(double value) { return step(stream.writeDouble(value)); }
  RecordWriter& byte(uint8_t value) { return step(stream.writeUInt8(value)); }
  RecordWriter& flag(bool on) { return i32(on ? 1 : 0); }
  RecordWriter& bytes(const void* data, int64_t count) { return step(stream.writeFully(data, count)); }
  RecordWriter& text(const char* value);
  // A write made elsewhere (an envelope's own record) joins the flag.
  RecordWriter& step(bool done) {
    good = good && done;
    return *this;
  }

 private:

  VstFileStream& stream;
  bool good = true;
};

// A recorded end beyond the data of a cut stream stops at the data's end.
inline void seekWithin(VstFileStream& stream, int64_t position) {
  const int64_t size = stream.size();
  stream.seek(position < size ? position : size, 0);
}

// Tags are written as one int32 with the first character in the most significant byte.
constexpr uint32_t recordTag(const char (&text)[5]) {
  return (static_cast<uint32_t>(static_cast<uint8_t>(text[0])) << 24) |
         (static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 8) | static_cast<uint32_t>(static_cast<uint8_t>(text[3]));
}

constexpr uint32_t swappedTag(uint32_t tag) {
  return (tag >> 24) | ((tag >> 8) & 0xFF00u) | ((tag << 8) & 0xFF0000u) | (tag << 24);
}

// Reads the fields in order; false from the first that fails on (the rest keep their values).
template <typename... Fields>
bool getAll(RecordReader& reader, Fields&... fields) {
  return (reader.get(fields) && ...);
}
