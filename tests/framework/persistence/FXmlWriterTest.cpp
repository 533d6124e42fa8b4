// The line-per-element XML writer and the shared entity table, checked against the reader.
#include <gtest/gtest.h>

#include <string>

#include "framework/persistence/FXmlEntityTable.h"
#include "framework/persistence/FXmlParser.h"
#include "framework/persistence/FXmlWriter.h"
#include "framework/runtime/FMemoryStream.h"

namespace {

// Compares the bytes the XML writer puts into a memory stream with expected text, and feeds them
// back to the reader. contentOf() takes the whole buffer whatever the stream position is, while
// the reader starts at the position, so the stream must be rewound between writing and parsing.
// Writer and reader both depend on the entity table, which is why its rows are checked here too.
std::string contentOf(FMemoryStream& stream) {
  return std::string(reinterpret_cast<const char*>(stream.getBuffer()), static_cast<size_t>(stream.getSize()));
}

// Writes a single element and cuts the value out of the line: 6 bytes of head, <a v=", and 5 bytes
// of tail, "/> with CR LF.
std::string escapedValue(const std::string& value, int32_t flags = FXmlWriter::kEscapeValues) {
  CmRef<FMemoryStream> stream(new FMemoryStream);
  FXmlWriter writer(stream.get(), flags);
  FXmlAttributeList attributes;
  attributes.add("v", value.c_str());
  EXPECT_TRUE(writer.startElement("a", &attributes, true));
  const std::string line = contentOf(*stream);
  const std::string head = "<a v=\"", tail = "\"/>\r\n";
  // Guards the subtraction below, which is unsigned and would wrap around if the line were too
  // short.
  if (line.size() < head.size() + tail.size()) return "?";
  return line.substr(head.size(), line.size() - head.size() - tail.size());
}

// The value the reader gives back for one attribute written by the writer.
class ValueReader : public FXmlParser {
 public:
  using FXmlParser::FXmlParser;
  bool onStartElement(const char*, const FXmlAttributeList& attributes, bool, void*) override {
    // A missing attribute gives null and leaves value as it was.
    if (const char* v = attributes.find("v")) value = v;
    return true;
  }
  std::string value;
};

}  // namespace

TEST(FXmlWriter, NestedElementsAreTabIndentedWithCrLf) {
  CmRef<FMemoryStream> stream(new FMemoryStream);
  FXmlWriter writer(stream.get(), 0);
  EXPECT_TRUE(writer.startElement("a", nullptr, false));
  EXPECT_TRUE(writer.startElement("b", nullptr, true));
  // "b" was written as an empty element and never opened, so "a" is still the innermost one and
  // any other name is refused without output.
  EXPECT_FALSE(writer.endElement("x"));
  // The text is split at its line breaks, each line gets the indent of the current depth, and the
  // blank line between them disappears.
  EXPECT_TRUE(writer.writeText("one\r\n\ntwo"));
  EXPECT_TRUE(writer.writeComment("note"));
  EXPECT_TRUE(writer.endElement("a"));
  EXPECT_FALSE(writer.endElement("a"));
  EXPECT_EQ(contentOf(*stream), "<a>\r\n\t<b/>\r\n\tone\r\n\ttwo\r\n\t<!-- note -->\r\n</a>\r\n");
}

// Bytes with a name in the table are written by that name, others from the upper half as
// hexadecimal references, such as 0x80 as &#x80;. Plain characters like the apostrophe and
// backslash pass through unchanged.
TEST(FXmlWriter, EscapingFollowsTheEntityTable) {
  struct Case {
    std::string value;
    const char* expected;
  } cases[] = {
      {"\"&<\xE9", "&quot;&amp;&lt;&eacute;"},
      {"\xC0", "&#xc0;"},
      {"\xC1", "&Agrave;"},
      {"\xC2\xC3", "&Aacute;&Atilde;"},
      {"\x80", "&#x80;"},
      {"\xAD", "&#xad;"},
      {"\xBD\xBF", "&frac12;&iquest;"},
      {"'\\!#", "'\\!#"},
      {"$^`>", "&dollar;&circ;&grave;&gt;"},
      {"a\nb\r", "a&nl;b&cr;"},
  };
  for (const Case& c : cases) EXPECT_EQ(escapedValue(c.value), c.expected) << c.expected;
  // Without the escape flag the bytes go out untouched, markup characters included.
  EXPECT_EQ(escapedValue("\"&<\xE9", 0), "\"&<\xE9");
}

TEST(FXmlWriter, EveryByteReadsBackThroughTheParser) {
  std::string all;
  // Zero is left out because the value is passed as a C string and would end there.
  for (int byte = 1; byte < 256; ++byte) all += static_cast<char>(byte);
  CmRef<FMemoryStream> stream(new FMemoryStream);
  FXmlWriter writer(stream.get(), FXmlWriter::kEscapeValues);
  FXmlAttributeList attributes;
  attributes.add("v", all.c_str());
  ASSERT_TRUE(writer.startElement("a", &attributes, true));
  stream->rewind();
  ValueReader reader(stream.get());
  ASSERT_TRUE(reader.parse(nullptr));
  // This needs every name the writer uses to be read back as the same byte: 0xC1 goes out as
  // &Agrave; and must return as 193.
  EXPECT_EQ(reader.value, all);
}

TEST(FXmlWriter, SkipsEmptyValuesWhenAsked) {
  CmRef<FMemoryStream> stream(new FMemoryStream);
  FXmlWriter writer(stream.get(), FXmlWriter::kSkipEmptyValues);
  FXmlAttributeList attributes;
  attributes.add("a", "");
  attributes.add("b", "2");
  ASSERT_TRUE(writer.startElement("e", &attributes, true));
  EXPECT_EQ(contentOf(*stream), "<e b=\"2\"/>\r\n");
}

TEST(FXmlWriter, CloneKeepsStreamAndOpenElements) {
  CmRef<FMemoryStream> stream(new FMemoryStream);
  FXmlWriter writer(stream.get(), 0);
  writer.startElement("a", nullptr, false);
  // The copy is taken while "a" is open, so it must know that element to be able to close it; its
  // end tag lands in the same stream.
  CmRef<FXmlWriter> copy(static_cast<FXmlWriter*>(writer.clone()));
  EXPECT_TRUE(copy->isKindOf("FXmlWriter"));
  EXPECT_TRUE(copy->endElement("a"));
  EXPECT_EQ(contentOf(*stream), "<a>\r\n</a>\r\n");
}

TEST(FXmlEntityTable, ShiftedRowsStayAsTheyAre) {
  const FXmlEntity* rows = FXmlEntityTable::entries();
  int byteCount[256] = {};
  // Counts the rows for each byte, which shows bytes without a name and bytes with several.
  for (int i = 0; i < FXmlEntityTable::kEntryCount; ++i) ++byteCount[rows[i].byte];
  // Bytes 173 and 192 have no row, hence their numeric form in the escaping test. Byte 189 has
  // two: "frac12" is the one written, and "half" is understood as well.
  EXPECT_EQ(byteCount[173], 0);
  EXPECT_EQ(byteCount[192], 0);
  EXPECT_EQ(byteCount[189], 2);
  EXPECT_EQ(FXmlEntityTable::byteForName("Agrave", 6), 193);
  EXPECT_EQ(FXmlEntityTable::byteForName("Aacute", 6), 194);
  // An unknown name gives -1, which cannot be mistaken for a byte from 0 to 255.
  EXPECT_EQ(FXmlEntityTable::byteForName("Acirc", 5), -1);
  EXPECT_EQ(FXmlEntityTable::byteForName("half", 4), 189);
  EXPECT_EQ(FXmlEntityTable::byteForName("yuml", 4), 255);
  // Only understood when reading.
  EXPECT_EQ(FXmlEntityTable::byteForName("bsol", 4), '\\');
  EXPECT_EQ(FXmlEntityTable::writingNameForByte('\\'), nullptr);
}
