// The reader and writer made by id and driven through their component interfaces.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/FHostClassEntry.h"
#include "framework/persistence/FXmlParserComponent.h"
#include "framework/persistence/FXmlWriter.h"
#include "framework/runtime/FMemoryStream.h"

namespace {

// Creates the XML reader and writer by GUID through the class registry and drives them with
// interface calls, comparing return codes, recorded events and stream bytes with fixed
// expectations. Each object comes from made(), which turns an id into a counted interface
// reference, or an empty one on failure. During xpParse the parser calls back into Recorder, which
// turns each callback into a short string, so order and content can be compared as one list. A
// parser needs a stream and a handler from xpInitialize before xpParse; until then parsing reports
// E_UNEXPECTED.
template <class Face>
CmRef<Face> made(const GUID& id) {
  // Runs before the lookup, so that classes whose registration was deferred can be found by id.
  runDeferredRegistrations();
  IUnknown* object = createInstanceForUid(id);
  if (!object) return CmRef<Face>();
  void* face = nullptr;
  // A successful query adds its own reference, so the one from creation can be released right
  // after, whatever the result.
  const HRESULT result = object->queryInterface(id, &face);
  object->release();
  return result == S_OK ? CmRef<Face>(static_cast<Face*>(face)) : CmRef<Face>();
}

class Recorder : public IXmlElementHandler {
 public:
  bool startElement(IXmlParser* parser, const char* name, int32_t count, const char* const* names,
                    const char* const* values, bool isEmpty, void*) override {
    std::string event = std::string("S:") + name;
    for (int32_t i = 0; i < count; ++i) event += std::string(" ") + names[i] + "=" + values[i];
    events.push_back(event + (isEmpty ? "/" : ""));
    char current[8];
    // Asks the parser back from inside the callback. An empty element does not become the current
    // one: for <b/> inside <a> this records "@a".
    parser->xpCurrentElementName(current, sizeof current);
    events.push_back(std::string("@") + current);
    // The callback still returns true, so a stop comes from xpAbort and not from a refusal. With
    // abortAt left empty no element name matches and the parse runs on.
    if (abortAt == name) parser->xpAbort(1);
    return true;
  }
  bool endElement(IXmlParser*, const char* name, void*) override {
    events.push_back(std::string("E:") + name);
    return true;
  }
  void text(IXmlParser*, const char* text, int32_t length, void*) override {
    // Calls of length zero carry no characters and are skipped. Pieces are not joined here, so
    // text delivered in two calls would give two "T:" events.
    if (length) events.push_back(std::string("T:") + std::string(text, static_cast<size_t>(length)));
  }
  std::vector<std::string> events;
  std::string abortAt;
};

}  // namespace

TEST(FXmlComponent, WriterByIdWritesThroughTheStreamItIsGiven) {
  CmRef<IXmlWriter> writer = made<IXmlWriter>(IID_IXmlWriter);
  ASSERT_TRUE(writer);
  CmRef<FMemoryStream> stream(new FMemoryStream);
  EXPECT_EQ(writer->xwSetStream(stream->asByteStream()), S_OK);
  const char* names[] = {"v"};
  const char* values[] = {"a&b"};
  EXPECT_EQ(writer->xwStartElement("e", 1, names, values, 0), S_OK);
  // Text is passed by length, so a length of zero writes nothing and is answered with S_FALSE even
  // though the pointer is valid.
  EXPECT_EQ(writer->xwWriteText("x", 0), S_FALSE);
  EXPECT_EQ(writer->xwWriteText("t", 1), S_OK);
  // The name must match the open element; a mismatch writes nothing and leaves "e" open for the
  // next call.
  EXPECT_EQ(writer->xwEndElement("other"), S_FALSE);
  EXPECT_EQ(writer->xwEndElement("e"), S_OK);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream->getBuffer()), static_cast<size_t>(stream->getSize())),
            "<e v=\"a&amp;b\">\r\n\tt\r\n</e>\r\n");
  // Anything but a stream leaves the writer without one.
  EXPECT_EQ(writer->xwSetStream(nullptr), S_OK);
  EXPECT_EQ(writer->xwStartElement("e", 0, nullptr, nullptr, 1), S_FALSE);
}

TEST(FXmlComponent, ParserByIdReportsToItsHandler) {
  // made() casts the queried pointer straight to IXmlParser, so for the second id this relies on
  // IXmlParser2 being usable through an IXmlParser pointer.
  for (const GUID* id : {&IID_IXmlParser, &IID_IXmlParser2}) {
    CmRef<IXmlParser> parser = made<IXmlParser>(*id);
    ASSERT_TRUE(parser);
    EXPECT_EQ(parser->xpParse(nullptr), E_UNEXPECTED);
    const char* input = "<a k=\"1\"><b/>t</a>rest";
    CmRef<FMemoryStream> stream(new FMemoryStream(const_cast<char*>(input), static_cast<int64_t>(strlen(input))));
    Recorder handler;
    // The failed call without a stream leaves the parser uninitialized, so the next one still
    // succeeds; the third gets S_FALSE because a stream is already set.
    EXPECT_EQ(parser->xpInitialize(nullptr, &handler), E_INVALIDARG);
    EXPECT_EQ(parser->xpInitialize(stream->asByteStream(), &handler), S_OK);
    EXPECT_EQ(parser->xpInitialize(stream->asByteStream(), &handler), S_FALSE);
    // Has to be set before parsing, since "rest" lies outside the root and is to stay unread.
    EXPECT_EQ(parser->xpSetStopAfterRoot(), S_OK);
    EXPECT_EQ(parser->xpParse(nullptr), S_OK);
    EXPECT_EQ(handler.events, (std::vector<std::string>{"S:a k=1", "@a", "S:b/", "@a", "T:t", "E:a"}));
    EXPECT_EQ(parser->xpSyncStream(), S_OK);
    // The root takes 9 bytes for its start tag, 4 for <b/>, 1 for the text and 4 for its end tag,
    // which makes 18. The sync puts the stream there even if the parser has read ahead.
    EXPECT_EQ(stream->tell(), 18);
  }
}

TEST(FXmlComponent, AbortAndTooManyAttributesStopTheParse) {
  CmRef<IXmlParser> parser = made<IXmlParser>(IID_IXmlParser);
  ASSERT_TRUE(parser);
  const char* input = "<a><b/><c/></a>";
  CmRef<FMemoryStream> stream(new FMemoryStream(const_cast<char*>(input), static_cast<int64_t>(strlen(input))));
  Recorder handler;
  handler.abortAt = "b";
  ASSERT_EQ(parser->xpInitialize(stream->asByteStream(), &handler), S_OK);
  EXPECT_EQ(parser->xpParse(nullptr), S_FALSE);
  // An abort ends with the same code 2 that a refusing handler produces.
  EXPECT_EQ(static_cast<FXmlParserComponent*>(parser.get())->getErrorCode(), 2);

  std::string wide = "<a";
  // The names run from n0 to n50. The parse fails before the start tag is reported, so the handler
  // sees no event at all, not a shortened attribute list.
  for (int i = 0; i < 51; ++i) wide += " n" + std::to_string(i) + "=\"1\"";
  wide += "/>";
  CmRef<IXmlParser> second = made<IXmlParser>(IID_IXmlParser);
  CmRef<FMemoryStream> wideStream(new FMemoryStream(wide.data(), static_cast<int64_t>(wide.size())));
  Recorder quiet;
  ASSERT_EQ(second->xpInitialize(wideStream->asByteStream(), &quiet), S_OK);
  EXPECT_EQ(second->xpParse(nullptr), S_FALSE);
  EXPECT_TRUE(quiet.events.empty());
}
