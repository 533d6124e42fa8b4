// FXmlEntityTable: the one entity table that the XML reader decodes with and the XML writer
// escapes with. Its Latin-1 rows are shifted against the usual names in a few places; documents
// already written depend on that, so the rows must stay exactly as they are.
#pragma once

#include <cstdint>
#include <string>

struct FXmlEntity {
  uint8_t byte;
  const char* name;
  bool usedForWriting;  // the other rows are only understood when reading
};

class FXmlEntityTable {
 public:
  static constexpr int32_t kEntryCount = 129;
  // References longer than this between '&' and ';' are never decoded.
  static constexpr int32_t kMaxReferenceLength = 10;

  static const FXmlEntity* entries();
  // The byte of the first row named exactly `name` (`length` bytes), or -1.
  static int32_t byteForName(const char* name, int32_t length);
  // The name the writer uses for `byte`, or null when the byte is written some other way.
  static const char* writingNameForByte(uint8_t byte);

  // Appends `text` with every byte that has a writing row as "&name;", every other byte of 0x80
  // and above as "&#x%x;" (lower case) and the rest unchanged.
  static void escape(std::string& output, const char* text);

  // Decodes the reference that starts with the '&' at `text` (at most `available` bytes to read):
  // by name, "&#x" hexadecimal or "&#" decimal, kept to 8 bits. Answers the number of bytes the
  // reference takes and stores its byte, or 0 when it is not one this table decodes (the caller
  // then copies it unchanged). A reference that would decode to 0 is left as written, so it cannot
  // cut the text short.
  static int32_t decodeReference(const char* text, int32_t available, uint8_t& byte);
};
