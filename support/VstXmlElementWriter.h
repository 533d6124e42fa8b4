// VstXmlElementWriter: writes a preset item's flat elements, one a line, into a stream.
#pragma once

#include <cstdint>

class VstFileStream;

// Names are written as given; values are escaped ('&', '<', '>', '"' and '\'' as the standard
// entities), so names and paths the items carry read back whole.
class VstXmlElementWriter {
 public:
  // A line (indent, element, attributes, line end) or one attribute piece holds at most this
  // many characters: what the store's reader takes in one element.
  static constexpr int32_t kLineLimit = 4095;

  // The stream is not owned; the indent is copied (at most 63 characters are kept).
  VstXmlElementWriter(VstFileStream* stream, const char* indent);
  virtual ~VstXmlElementWriter() = default;

  // False, and nothing written, when the line would not fit the limit or the stream refuses it.
  virtual bool writeElement(const char* name, int32_t count, const char* const* names, const char* const* values);

 private:
  VstFileStream* stream;
  char indent[64];
};
