// The stream XML reader: events, nesting, skipped constructs, entity decoding and error reports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/persistence/FXmlParser.h"
#include "framework/runtime/FMemoryStream.h"

namespace {

// Records every event as one short line; text pieces of one run are joined.
class RecordingParser : public FXmlParser {
 public:
  explicit RecordingParser(FStream* stream, bool buffered = true) : FXmlParser(stream, buffered) {}

  bool onStartElement(const char* name, const FXmlAttributeList& attributes, bool isEmpty, void*) override {
    std::string event = std::string("S:") + name;
    for (int32_t i = 0; i < attributes.count(); ++i)
      event += std::string(" ") + attributes.getName(i) + "=" + attributes.getValue(i);
    if (isEmpty) event += "/";
    events.push_back(event);
    // The event is stored before the decision, so a refused element still appears in the list. An
    // empty refuse accepts every element.
    return refuse.empty() || refuse != name;
  }
  bool onEndElement(const char* name, void*) override {
    events.push_back(std::string("E:") + name);
    return true;
  }
  void onText(const char* text, int32_t length, void*) override {
    // Text may arrive in several pieces, which are collected in text_. The call with length zero
    // closes the run and turns it into one "T:" event; without that call the collected text would
    // never show up.
    if (length > 0) {
      text_ += std::string(text, static_cast<size_t>(length));
      return;
    }
    events.push_back("T:" + text_);
    text_.clear();
  }
  void onComment(const char* text, void*, bool isLast) override {
    // A trailing "|" marks the last piece of a comment, "+" one that is followed by more.
    events.push_back(std::string("C:") + text + (isLast ? "|" : "+"));
  }
  // Call this before parsing; with the flags left alone, comments produce no events.
  void reportComments(bool split) {
    setFlag(kReportComments, true);
    setFlag(kSplitNestedComments, split);
  }

  std::vector<std::string> events;
  std::string refuse;

 private:
  std::string text_;
};

struct Parsed {
  bool ok;
  int32_t error;
  std::vector<std::string> events;
  int32_t open;
};

Parsed parseText(const std::string& text, bool buffered = true) {
  FMemoryStream* stream = new FMemoryStream;
  stream->write(text.data(), static_cast<int64_t>(text.size()));
  // Writing leaves the position at the end, so without the rewind the parser would find no input.
  stream->rewind();
  RecordingParser parser(stream, buffered);
  // The parser keeps its own reference, so the stream lives on until the parser is destroyed.
  stream->release();
  const bool ok = parser.parse(nullptr);
  return {ok, parser.getErrorCode(), parser.events, parser.openElementCount()};
}

using Events = std::vector<std::string>;

}  // namespace

// Several rows pin down edge cases: a "<" followed by a space stays text, white space alone
// between tags gives no text event, an unknown entity such as &nope; is kept as written, a ">"
// inside a quoted entity value does not end the DOCTYPE, and CDATA sections are skipped together
// with their content.
TEST(FXmlParser, ReportsElementsAttributesAndText) {
  struct Case {
    const char* input;
    Events expected;
  } cases[] = {
      {"<a x = \"1\"/>", {"S:a x=1/"}},
      {"<a>x < y</a>", {"S:a", "T:x < y", "E:a"}},
      {"<a b='q\"r' c=\"\"><b/>\r\n</a>", {"S:a b=q\"r c=", "S:b/", "E:a"}},
      {"<a v=\"&#x41;&lt;&nope;\"/>", {"S:a v=A<&nope;/"}},
      {"<a v=\"&#65;&amp;&gt;&quot;&apos;&half;&nl;&cr;\"/>", {"S:a v=A&>\"'\xBD\n\r/"}},
      {"<a><!-- <!-- x --> --></a>", {"S:a", "E:a"}},
      {"<?xml version=\"1.0\"\r\n encoding=\"x\"?><!DOCTYPE r [<!ENTITY e \"a>b\">]>"
       "<r><![CDATA[<x>]]><![CDATA[]]></r>",
       {"S:r", "E:r"}},
      // Inside an element, text runs to that element's own end tag.
      {"<s>if (a<b) c();</s>", {"S:s", "T:if (a<b) c();", "E:s"}},
  };
  for (const Case& c : cases) {
    // Reading with and without the buffer must give identical events.
    for (bool buffered : {true, false}) {
      const Parsed result = parseText(c.input, buffered);
      EXPECT_TRUE(result.ok) << c.input;
      EXPECT_EQ(result.events, c.expected) << c.input << " buffered " << buffered;
    }
  }
}

TEST(FXmlParser, UnclosedInputEndsWithTrueAndTheElementOpen) {
  // Input that ends after a complete tag, or inside an end tag, is not an error. In "<a></a" the
  // missing ">" means the element was never closed, so one stays open. Callers who need a complete
  // document must check the open count as well as the result.
  for (const char* input : {"<a>", "<a></a"}) {
    const Parsed result = parseText(input);
    EXPECT_TRUE(result.ok) << input;
    EXPECT_EQ(result.open, 1) << input;
  }
}

TEST(FXmlParser, ErrorsCarryTheirTextAndLine) {
  struct Case {
    const char* input;
    int32_t code;
    const char* text;
    const char* line;
  } cases[] = {
      {"<a></b>", 1, "Xml data malformed!", "Line 1"},
      {"<a>\r\n<b>\n\r</ab>", 1, "Xml data malformed!", "Line 3"},
      {"<a>\n\n<!-- never closed", 3, "Unexpected end of file!", "Line 3"},
      {"<a>text", 3, "Unexpected end of file!", "Line 1"},
      {"<a b>", 1, "Xml data malformed!", "Line 1"},
      {"</a>", 1, "Xml data malformed!", "Line 1"},
  };
  for (const Case& c : cases) {
    // A stream built over existing bytes starts at their beginning, so no rewind is needed here.
    FMemoryStream* stream = new FMemoryStream(const_cast<char*>(c.input), static_cast<int64_t>(strlen(c.input)));
    RecordingParser parser(stream);
    stream->release();
    EXPECT_FALSE(parser.parse(nullptr)) << c.input;
    EXPECT_EQ(parser.getErrorCode(), c.code) << c.input;
    EXPECT_STREQ(parser.getErrorText(), c.text) << c.input;
    CmStr line;
    parser.getErrorLine(line);
    EXPECT_STREQ(line.text(), c.line) << c.input;
  }
}

TEST(FXmlParser, ErrorTextTable) {
  const char* expected[] = {"",
                            "Xml data malformed!",
                            "Unexpected tag or invalid attributes!",
                            "Unexpected end of file!",
                            "Not enough actual attributes in tag!",
                            "Unexpected Tag!",
                            ""};
  // Codes 1 to 5 have a text. Code 0 and the first code past the table both give an empty string,
  // not null.
  for (int32_t code = 0; code < 7; ++code) EXPECT_STREQ(FXmlParser::errorTextFor(code), expected[code]);
}

TEST(FXmlParser, RefusingHandlerStopsWithCodeTwo) {
  const char* input = "<a><b/><c/></a>";
  FMemoryStream* stream = new FMemoryStream(const_cast<char*>(input), static_cast<int64_t>(strlen(input)));
  RecordingParser parser(stream);
  stream->release();
  parser.refuse = "b";
  EXPECT_FALSE(parser.parse(nullptr));
  EXPECT_EQ(parser.getErrorCode(), FXmlParser::kErrorUnexpectedTag);
  // Neither <c/> nor the end of <a> is reported once the handler has refused <b/>.
  EXPECT_EQ(parser.events, (Events{"S:a", "S:b/"}));
}

TEST(FXmlParser, AttributeLimits) {
  // Each pair sits on both sides of a limit: names of 47 characters pass and 48 fail, values of
  // 2046 pass and 2047 fail. Longer ones are refused, not cut short.
  const std::string name47(47, 'n'), name48(48, 'n'), value2046(2046, 'v'), value2047(2047, 'v');
  EXPECT_TRUE(parseText("<a " + name47 + "=\"1\"/>").ok);
  EXPECT_FALSE(parseText("<a " + name48 + "=\"1\"/>").ok);
  EXPECT_TRUE(parseText("<a v=\"" + value2046 + "\"/>").ok);
  EXPECT_FALSE(parseText("<a v=\"" + value2047 + "\"/>").ok);
}

TEST(FXmlParser, LongTextArrivesWhole) {
  std::string body;
  // The repeating alphabet makes pieces that are lost or swapped show up in the comparison, and
  // RecordingParser joins however many pieces arrive.
  for (int i = 0; i < 10000; ++i) body += static_cast<char>('a' + i % 26);
  const Parsed result = parseText("<a>" + body + "</a>");
  ASSERT_TRUE(result.ok);
  EXPECT_TRUE(result.events == (Events{"S:a", "T:" + body, "E:a"}));
}

TEST(FXmlParser, CommentsWhenReported) {
  struct Case {
    bool split;
    Events expected;
  } cases[] = {
      {false, {"C: x <!-- y --> z |"}},
      {true, {"C: x +", "C: y |"}},
  };
  for (const Case& c : cases) {
    const char* input = "<!-- x <!-- y --> z -->";
    FMemoryStream* stream = new FMemoryStream(const_cast<char*>(input), static_cast<int64_t>(strlen(input)));
    RecordingParser parser(stream);
    stream->release();
    parser.reportComments(c.split);
    // The result is not checked. In the split case the comment ends at the first closing, which
    // leaves " z -->" behind as text outside any element.
    parser.parse(nullptr);
    // With splitting the nested opening does not nest, so the first closing ends the comment.
    EXPECT_EQ(parser.events, c.expected);
  }
}

TEST(FXmlParser, StopAfterRootLeavesTheRestForTheCaller) {
  const char* input = "<a><b/></a>REST";
  FMemoryStream* stream = new FMemoryStream(const_cast<char*>(input), static_cast<int64_t>(strlen(input)));
  RecordingParser parser(stream);
  parser.setStopAfterRoot(true);
  EXPECT_TRUE(parser.parse(nullptr));
  // The parser may have buffered bytes past the root; this moves the stream back to the first byte
  // it did not use, so the read below gets exactly the four bytes of "REST".
  parser.syncStream();
  char rest[8] = {};
  EXPECT_EQ(stream->read(rest, 7), 4);
  EXPECT_STREQ(rest, "REST");
  // Released only now, because the test itself reads from the stream after the parse.
  stream->release();
}

TEST(FXmlParser, SilentParseSkipsTextAndEndTags) {
  const char* input = "<a>t<b/></a>";
  FMemoryStream* stream = new FMemoryStream(const_cast<char*>(input), static_cast<int64_t>(strlen(input)));
  RecordingParser parser(stream);
  stream->release();
  EXPECT_TRUE(parser.parseSilently());
  // The nested <b/> gives no event either; the root's start tag is all the handler hears, although
  // the parse succeeds.
  EXPECT_EQ(parser.events, (Events{"S:a"}));
}

// With flags 0 the text is copied as it is. With 2, entities are decoded, white space at the start
// of a line is dropped and each CR LF or LF CR pair becomes one LF. With 3, the line break becomes
// a space instead, giving "a b & c d". Unknown names, over-long names and the empty reference
// "&#;" are kept literally under either mode.
TEST(FXmlParser, DecodeText) {
  struct Case {
    const char* input;
    int32_t flags;
    const char* expected;
  } cases[] = {
      {"  a\r\n\tb &amp; c\n\r  d", 2, "a\nb & c\nd"},
      {"  a\r\n\tb &amp; c\n\r  d", 3, "a b & c d"},
      {"x &amp; &#x41; &unknown; &#;", 0, "x &amp; &#x41; &unknown; &#;"},
      {"x &amp; &#x41; &unknown; &#;", 2, "x & A &unknown; &#;"},
      {"&verylongname;", 2, "&verylongname;"},
  };
  for (const Case& c : cases) {
    // The caller provides the room, terminator included; 64 bytes exceed every input here, and no
    // expected result is longer than its input.
    char out[64];
    const int32_t length = FXmlParser::decodeText(c.input, static_cast<int32_t>(strlen(c.input)), out, c.flags);
    EXPECT_STREQ(out, c.expected) << c.input;
    // The returned length leaves out the terminator.
    EXPECT_EQ(length, static_cast<int32_t>(strlen(c.expected)));
  }
}
