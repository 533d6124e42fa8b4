// VstXmlElementWriter: writes a preset item's flat elements, one a line, into a stream.
#pragma once

#include <cstdint>

class VstFileStream;

// Names and values are written as given, without character references: entry names are
// made legal before they are stored and the items write numbers.
class VstXmlElementWriter {
 public:
  // A line (indent, element, attributes, line end) or one attribute piece holds at most this
  // many characters.
  static constexpr int32_t kLineLimit = 1023;

  // The stream is not owned; the indent is copied (at most 63 characters are kept).
  VstXmlElementWriter(VstFileStream* stream, const char* indent);
  virtual ~VstXmlElementWriter() = default;

  // False, and nothing written, when the line would not fit the limit or the stream refuses it.
  virtual bool writeElement(const char* name, int32_t count, const char* const* names, const char* const* values);

 private:
  VstFileStream* stream;
  char indent[64];
};
