// VstSizedSection: the 32-bit size field in front of every chunk record.
#pragma once

#include <cstdint>

class VstFileStream;

// The size counts the bytes after the field, in the stream's byte order.
class VstSizedSection {
 public:
  explicit VstSizedSection(VstFileStream* stream) : stream(stream) {}

  void beginWrite();
  // Patches the size field; 0 and nothing written without beginWrite.
  int32_t endWrite();
  void beginRead();
  // Lands after the section, whatever of its content the reader took.
  void skipToEnd();
  int64_t end() const { return position; }

 private:
  VstFileStream* stream;
  int64_t position = -1;
};
